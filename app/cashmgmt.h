// The module's client of cash management ("CM"): through three objects of that module it checks
// that a new deposit is not yet known to cash management, validates a deposit for its bank
// account and date, tells cash management about changed or removed deposits, and finds an
// existing deposit. Without cash management the objects are missing; callers test for them (the
// operations then accept and do nothing).
#pragma once

#include <string>

#include "platform/base/value.h"
#include "suite/interfaces/cashmgmt.h"

class arCMInterface {
 public:
  // Asks cash management for its application object; when it has one, starts it for the
  // command id and asks for the bank-account and deposit objects.
  explicit arCMInterface(short command_id);
  ~arCMInterface() { Release(); }
  arCMInterface(const arCMInterface&) = delete;
  arCMInterface& operator=(const arCMInterface&) = delete;

  // Gives the objects back.
  void Release();

  IcmBankAccount* BankAccount() const { return bank_account_; }
  IcmApplication* Application() const { return application_; }
  IcmDeposit* Deposit() const { return deposit_; }
  // zc_create_entries ("", "CM") answered 1.
  short CreateEntries() const { return create_entries_; }

  // True when cash management takes part in the batch.
  bool Check(void* batch);
  // True when a new deposit is acceptable: not known to cash management (message 10237), valid
  // for its bank account and date, and, when entries are made in cash management, from "AR".
  // The module's reasons are shown as stop messages.
  bool CheckNew(const std::string& bank, const x_date_type& date, const std::string& id);
  // 1 when cash management does not know the deposit, otherwise its status (CM_DEPOSIT_*).
  short QueryDeposit(const std::string& bank, const x_date_type& date, const std::string& id);
  // Tells cash management about a changed or removed deposit (only when entries are made in
  // it): the bank when not empty, the date and id when given, or the values set before.
  void Update(const std::string& bank, const x_date_type* date, const std::string* id);
  // True when an action on the deposit may go on: the bank is known, and the deposit is unknown
  // (unless it must exist: "Deposit not found") or may still change; the reasons are shown.
  bool FindDeposit(const std::string& bank, const x_date_type& date, const std::string& id, bool must_exist,
                   bool long_status);

 private:
  // Sets bank account, date and id on the deposit object; answers its base part.
  IcmDepositRecord* Set(const std::string& bank, const x_date_type& date, const std::string& id);

  IcmBankAccount* bank_account_ = nullptr;
  IcmApplication* application_ = nullptr;
  IcmDeposit* deposit_ = nullptr;
  short create_entries_ = 0;
};

// Cash management ("CM") as its callers see it: the class-object export and the application,
// bank-account and deposit objects it makes, with their operations in slot order from 0
// (QV_UNUSED_SLOT keeps the numbers of the slots after one no caller uses). The objects are no
// component-model objects: Release (slot 1) deletes one.
//
// The module keeps bank accounts, each with its general-ledger cash account, and a register of
// deposits keyed by bank, date and id, with their status and source application, in the
// company's file "CMM".
#pragma once

#include <string>

#include "platform/base/value.h"
#include "platform/modules/com.h"
#include "suite/interfaces/posting.h"

inline constexpr CLSID CLSID_cmApplication = qv_guid("{6F071D58-A9C2-11D2-8226-00A0C99241A1}");
inline constexpr CLSID CLSID_cmBankAccount = qv_guid("{6F071D59-A9C2-11D2-8226-00A0C99241A1}");
inline constexpr CLSID CLSID_cmDeposit = qv_guid("{6F071D5B-A9C2-11D2-8226-00A0C99241A1}");
inline constexpr IID IID_IcmApplication = qv_guid("{6F071D51-A9C2-11D2-8226-00A0C99241A1}");
inline constexpr IID IID_IcmBankAccount = qv_guid("{C918FE65-A727-11D2-8220-00A0C99241A1}");
inline constexpr IID IID_IcmDeposit = qv_guid("{C918FE62-A727-11D2-8220-00A0C99241A1}");

// The module's one export, its class object (exports.h): a new object of the class with the
// interface iid (the class's own); E_NOINTERFACE for another interface,
// CLASS_E_CLASSNOTAVAILABLE for another class.
inline constexpr const char* CM_GET_CLASS_OBJECT = "_qvcmdllgetclassobject";
using _qvcmdllgetclassobject_fn = HRESULT(REFCLSID clsid, REFIID iid, void** object);
#define CM_EXPORTS(X) X(_qvcmdllgetclassobject)

// The answer of an operation that may refuse: code 0 accepted, else why not in text.
struct cmResult {
  int code = 0;
  std::string text;
};

// The verification's refusal (Verify).
inline constexpr short CM_VERIFY_REFUSED = 15;

// Deposit statuses in the register.
enum : short { CM_DEPOSIT_OUTSTANDING = 1, CM_DEPOSIT_CLEARED = 2, CM_DEPOSIT_RECONCILED = 3 };

// Questions to the application object (Query).
enum : short {
  CM_QUERY_STARTED = 1,   // 1 when started for a task
  CM_QUERY_DEPOSITS = 7,  // 1 when deposits can be entered: started, and an active bank account exists
};

struct IcmApplication {
  virtual short Start(short command_id) = 0;             // 0: 1 when started (cash management is set up)
  virtual void Release() = 0;                            // 1
  virtual short Query(short question, short reserved) = 0;  // 2: CM_QUERY_*
  // 3: the deposits of a posted batch enter the register (or add to a deposit there) as
  // outstanding, inside the caller's data-file transaction; 0, or the engine's status.
  virtual short PostDeposits(const arCmDeposit* deposits, int count) = 0;
  // 4: whether a task may use cash management (mode, reserved, check, reserved, what, reserved):
  // 0 usable, CM_VERIFY_REFUSED when the task must not go on, any other answer not set up.
  virtual short Verify(short mode, short reserved1, short check, short reserved2, const char* what,
                       short reserved3) = 0;

 protected:
  ~IcmApplication() = default;
};

// Bank accounts. Most operations work on the current bank account (SetBankAccount, Find).
struct IcmBankAccount {
  virtual bool Check(IcmApplication* application) = 0;  // 0: true when bank accounts can be used
  virtual void Release() = 0;                           // 1
  virtual std::string Description() = 0;                // 2
  QV_UNUSED_SLOT(3)
  QV_UNUSED_SLOT(4)
  QV_UNUSED_SLOT(5)
  virtual short CashAccount(std::string* account, short reserved1, short reserved2) = 0;  // 6: 0 with the account
  QV_UNUSED_SLOT(7) QV_UNUSED_SLOT(8) QV_UNUSED_SLOT(9) QV_UNUSED_SLOT(10) QV_UNUSED_SLOT(11)
  QV_UNUSED_SLOT(12) QV_UNUSED_SLOT(13) QV_UNUSED_SLOT(14) QV_UNUSED_SLOT(15) QV_UNUSED_SLOT(16)
  QV_UNUSED_SLOT(17) QV_UNUSED_SLOT(18) QV_UNUSED_SLOT(19) QV_UNUSED_SLOT(20) QV_UNUSED_SLOT(21)
  QV_UNUSED_SLOT(22) QV_UNUSED_SLOT(23)
  virtual void SetBankAccount(const std::string& bank) = 0;  // 24
  QV_UNUSED_SLOT(25)
  virtual bool AttachmentsExist() = 0;  // 26
  virtual bool HasAttachments() = 0;    // 27
  QV_UNUSED_SLOT(28)
  virtual void ShowAttachments(void* holder, short window, short a3, short a4, short a5, short a6, short a7) = 0;  // 29
  QV_UNUSED_SLOT(30)
  QV_UNUSED_SLOT(31)
  // 32: the bank-account list; from_window 1 puts the chosen bank into field `field` of the
  // active window. True when one was chosen.
  virtual bool List(short from_window, short field, const std::string& start, short reserved) = 0;
  QV_UNUSED_SLOT(33)
  QV_UNUSED_SLOT(34)
  QV_UNUSED_SLOT(35)
  // 36: finds the bank (from field `field` of the active window when from_window is 1), which
  // becomes the current one; false with the reason in result.
  virtual bool Find(cmResult* result, short from_window, short field, const std::string& bank) = 0;
  QV_UNUSED_SLOT(37) QV_UNUSED_SLOT(38) QV_UNUSED_SLOT(39) QV_UNUSED_SLOT(40) QV_UNUSED_SLOT(41)
  QV_UNUSED_SLOT(42) QV_UNUSED_SLOT(43)
  virtual short Summary(std::string* text, short reserved) = 0;  // 44: "BANK  Description"; 0 when current

 protected:
  ~IcmBankAccount() = default;
};

// The deposit object's base part: the deposit as a record of the register.
struct IcmDepositRecord {
  QV_UNUSED_SLOT(0)
  QV_UNUSED_SLOT(1)
  // 2: true when the application, started, may take part in a batch of entries.
  virtual bool CheckBatch(void* batch, IcmApplication* application, short create_entries) = 0;
  QV_UNUSED_SLOT(3) QV_UNUSED_SLOT(4) QV_UNUSED_SLOT(5) QV_UNUSED_SLOT(6) QV_UNUSED_SLOT(7)
  QV_UNUSED_SLOT(8) QV_UNUSED_SLOT(9) QV_UNUSED_SLOT(10) QV_UNUSED_SLOT(11) QV_UNUSED_SLOT(12)
  QV_UNUSED_SLOT(13) QV_UNUSED_SLOT(14) QV_UNUSED_SLOT(15) QV_UNUSED_SLOT(16)
  // 17: the application the registered deposit came from ("AR" ...), "CM" for one not registered.
  virtual std::string ApplicationName() = 0;
  QV_UNUSED_SLOT(18) QV_UNUSED_SLOT(19) QV_UNUSED_SLOT(20) QV_UNUSED_SLOT(21)
  virtual short Status() = 0;  // 22: CM_DEPOSIT_*, 0 when not registered
  QV_UNUSED_SLOT(23)
  virtual void SetBankAccount(const std::string& bank) = 0;  // 24
  QV_UNUSED_SLOT(25) QV_UNUSED_SLOT(26) QV_UNUSED_SLOT(27) QV_UNUSED_SLOT(28) QV_UNUSED_SLOT(29)
  QV_UNUSED_SLOT(30) QV_UNUSED_SLOT(31) QV_UNUSED_SLOT(32)
  virtual void SetSourceApplication(const std::string& application) = 0;  // 33
  QV_UNUSED_SLOT(34) QV_UNUSED_SLOT(35) QV_UNUSED_SLOT(36) QV_UNUSED_SLOT(37) QV_UNUSED_SLOT(38)
  QV_UNUSED_SLOT(39) QV_UNUSED_SLOT(40) QV_UNUSED_SLOT(41) QV_UNUSED_SLOT(42) QV_UNUSED_SLOT(43)
  QV_UNUSED_SLOT(44) QV_UNUSED_SLOT(45) QV_UNUSED_SLOT(46) QV_UNUSED_SLOT(47) QV_UNUSED_SLOT(48)
  QV_UNUSED_SLOT(49)
  virtual bool IsUnknown(short reserved) = 0;  // 50: true when the register does not hold the deposit
  // 51: the registered deposit's status as a text of `width` (40 long, 8 short) with the date
  // of that status; true when the deposit may still be changed (outstanding, or not registered).
  virtual bool StatusText(x_date_type* date, short width, std::string* text) = 0;

 protected:
  ~IcmDepositRecord() = default;
};

// A deposit of a bank account, date and id.
struct IcmDeposit {
  virtual IcmDepositRecord* Record() = 0;  // 0: the deposit's base part
  virtual void Release() = 0;              // 1
  QV_UNUSED_SLOT(2)
  virtual void SetDate(const x_date_type& date) = 0;  // 3
  virtual void SetId(const std::string& id) = 0;      // 4
  QV_UNUSED_SLOT(5)
  // 6: true when bank account, date and id make a deposit cash management accepts.
  virtual bool Validate(cmResult* result, IcmBankAccount* bank, short reserved1, short reserved2) = 0;
  // 7: true (an error) when cash management takes no deposits from the source application.
  virtual bool CheckSource(cmResult* result, IcmBankAccount* bank) = 0;
  // 8: true (an error) when the registered deposit may no longer change (cleared, reconciled).
  virtual bool Update(cmResult* result, IcmBankAccount* bank) = 0;

 protected:
  ~IcmDeposit() = default;
};

/*
 * Works through one shared deposit object: Set puts bank account, date and id on it, and the
 * status, validation or update call that follows acts on those values. The constructor leaves the
 * bank-account and deposit pointers null when no application object comes back, so the public
 * operations test deposit_ before using it. CheckNew and FindDeposit show the reason for a refusal
 * as a stop message and answer false.
 */
#include "app/cashmgmt.h"

#include "app/binding.h"
#include "platform/control/control.h"
#include "platform/text/rcstring.h"
#include "platform/ui/message_box.h"

namespace {

enum : int { kMsgDepositKnown = 10237 };

void Stop(const std::string& text) { xw_wr_message(0, XW_MSG_STOP, text.c_str(), 0); }

template <class I>
I* ClassObject(const CLSID& clsid, const IID& iid) {
  void* object = nullptr;
  return SUCCEEDED(ar_cm_get_class_object(clsid, iid, &object)) ? static_cast<I*>(object) : nullptr;
}

}  // namespace

arCMInterface::arCMInterface(short command_id) {
  application_ = ClassObject<IcmApplication>(CLSID_cmApplication, IID_IcmApplication);
  if (!application_) return;
  application_->Start(command_id);
  create_entries_ = zc_create_entries("", "CM") == 1 ? 1 : 0;
  bank_account_ = ClassObject<IcmBankAccount>(CLSID_cmBankAccount, IID_IcmBankAccount);
  deposit_ = ClassObject<IcmDeposit>(CLSID_cmDeposit, IID_IcmDeposit);
}

// The pointers are cleared so that a second call, such as the destructor's after an explicit
// Release, gives nothing back twice.
void arCMInterface::Release() {
  if (bank_account_) bank_account_->Release();
  if (deposit_) deposit_->Release();
  if (application_) application_->Release();
  bank_account_ = nullptr;
  deposit_ = nullptr;
  application_ = nullptr;
}

IcmDepositRecord* arCMInterface::Set(const std::string& bank, const x_date_type& date, const std::string& id) {
  IcmDepositRecord* record = deposit_->Record();
  record->SetBankAccount(bank);
  deposit_->SetDate(date);
  deposit_->SetId(id);
  return record;
}

// Missing objects answer false here, while CheckNew and FindDeposit answer true: without cash
// management nothing takes part, but nothing is refused either.
bool arCMInterface::Check(void* batch) {
  if (!bank_account_ || !deposit_ || !bank_account_->Check(application_)) return false;
  return deposit_->Record()->CheckBatch(batch, application_, create_entries_);
}

bool arCMInterface::CheckNew(const std::string& bank, const x_date_type& date, const std::string& id) {
  if (!bank_account_ || !deposit_) return true;
  IcmDepositRecord* record = Set(bank, date, id);
  if (!record->IsUnknown(0)) {
    wklRCString().Display(XW_MSG_STOP, kMsgDepositKnown, record->ApplicationName());
    return false;
  }
  cmResult result;
  // Validate answers nonzero for a good deposit, CheckSource below nonzero for a refused one, so
  // the two tests read in opposite senses.
  if (!deposit_->Validate(&result, bank_account_, 0, 0)) {
    Stop(result.text);
    return false;
  }
  if (create_entries_) {
    record->SetSourceApplication("AR");
    if (deposit_->CheckSource(&result, bank_account_)) {
      Stop(result.text);
      return false;
    }
  }
  return true;
}

short arCMInterface::QueryDeposit(const std::string& bank, const x_date_type& date, const std::string& id) {
  if (!deposit_) return 1;
  IcmDepositRecord* record = Set(bank, date, id);
  return record->IsUnknown(0) ? 1 : record->Status();
}

void arCMInterface::Update(const std::string& bank, const x_date_type* date, const std::string* id) {
  if (!create_entries_ || !deposit_) return;
  // An empty bank or a null pointer leaves the value already on the deposit object in place.
  if (!bank.empty()) deposit_->Record()->SetBankAccount(bank);
  if (date) deposit_->SetDate(*date);
  if (id) deposit_->SetId(*id);
  cmResult result;
  if (deposit_->Update(&result, bank_account_)) Stop(result.text);
}

bool arCMInterface::FindDeposit(const std::string& bank, const x_date_type& date, const std::string& id,
                                bool must_exist, bool long_status) {
  if (!bank_account_ || !deposit_) return true;
  cmResult result;
  if (!bank_account_->Find(&result, 0, 1, bank)) {
    Stop(result.text);
    return false;
  }
  IcmDepositRecord* record = Set(bank, date, id);
  if (record->IsUnknown(0)) {
    if (must_exist) Stop("Deposit not found");
    // With must_exist the answer is false after the message; without it an unknown deposit passes
    // silently as true.
    return !must_exist;
  }
  x_date_type on{};
  std::string text;
  if (record->StatusText(&on, long_status ? 40 : 8, &text)) return true;
  Stop(text);
  return false;
}

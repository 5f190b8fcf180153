// Cash management: a sibling module of the suite, loaded by the module code "CM". Its
// class-object export makes the application, bank-account and deposit objects; the application
// object also takes the deposits of posted receivables batches into the register.
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/control/control.h"
#include "platform/modules/module_identity.h"
#include "suite/cm/internal.h"
#include "suite/support/support.h"

// Opens the cash management file, adds posted deposits to its register and hands out the module's
// objects by class id. An application object must be started before it answers queries or takes
// deposits; Start opens the file and the object keeps it until released. PostDeposits passes each
// deposit to post(), which either adds to a registered one or inserts a new one, all inside one
// sib::all_or_nothing step. MasterFile and the cursors defined here also serve the bank-account
// and deposit objects.
QV_MODULE_IDENTITY("CM", QV_SUITE_MODULE_VERSION, "CM")

namespace cm {

namespace {

// The module's file is known from the moment it is loaded.
[[maybe_unused]] const bool files_defined = [] {
  xio_define_prenamed("CMM", 1, "BANK.CMM", "cm_master");
  return true;
}();

// Fixed-size fields may be filled to the last character with no terminator, so the length is
// bounded by the array size.
template <size_t N>
std::string text_of(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

class Application final : public IcmApplication, Alive {
 public:
  short Start(short) override {
    // A second Start answers 1 without opening the file again. After a failed one, a later call
    // tries afresh.
    if (started_ || xa_appl_installed("CM") != 1) return started_ ? 1 : 0;
    master_ = std::make_unique<MasterFile>();
    started_ = master_->file() != 0;
    return started_ ? 1 : 0;
  }

  void Release() override { delete this; }

  // Cash management installed with its file: usable. Its file held by another user's work
  // (locked): refused. Anything else: not set up.
  short Verify(short, short, short, short, const char*, short) override {
    if (xa_appl_installed("CM") != 1) return 1;
    if (started_) return 0;
    // Opened only to see whether it can be; it closes on return, so Verify does not start the
    // object.
    const MasterFile probe;
    if (probe.file() != 0) return 0;
    return probe.status() == XIO_LOCKED ? CM_VERIFY_REFUSED : 1;
  }

  short Query(short question, short) override {
    if (!started_) return 0;
    if (question == CM_QUERY_STARTED) return 1;
    if (question != CM_QUERY_DEPOSITS) return 0;
    BankCursor bank(master_->file());
    // Deposits can be taken once at least one bank account is active.
    bank.AddCondition("KSTAT", qvioCursor::Equal, qvChoice(kBankActive));
    return bank.FetchFirst() == XIO_OK ? 1 : 0;
  }

  short PostDeposits(const arCmDeposit* deposits, int count) override {
    if (!started_) return XIO_NOT_OPEN;
    // An empty batch may come with a null pointer; a count above 0 may not.
    if (count < 0 || (count > 0 && !deposits)) return XIO_BAD_VALUE;
    return sib::all_or_nothing([&]() -> short {
      // The first deposit that fails ends the loop, and its status becomes that of the whole
      // batch.
      for (int i = 0; i < count; ++i)
        if (const short status = post(deposits[i]); status != XIO_OK) return status;
      return XIO_OK;
    });
  }

 private:
  // A deposit enters the register as outstanding; receipts posted later add to it.
  short post(const arCmDeposit& deposit) {
    // Only finite whole numbers are accepted: 1250 passes, 12.5 and NaN do not. The sign is not
    // checked.
    if (!std::isfinite(deposit.amount) || deposit.amount != std::floor(deposit.amount)) return XIO_BAD_VALUE;
    DepositCursor registered(master_->file());
    registered.bank.Set(text_of(deposit.bank));
    registered.date.Set(deposit.date);
    registered.id.Set(text_of(deposit.deposit_id));
    const short found = registered.Fetch(true);
    if (found == XIO_OK) {
      // Same bank, date and id: 500 registered and 250 posted give 750. Source, batch and status
      // stay those of the first posting.
      registered.amount.Set(registered.amount.Get() + deposit.amount);
      return registered.Update();
    }
    // Only a missing record leads to an insert; a locked one or a read error goes back to the
    // caller.
    if (found != XIO_NO_RECORD) return found;
    // The key is set again, so that the insert does not depend on what the failed fetch left in
    // the fields.
    registered.bank.Set(text_of(deposit.bank));
    registered.date.Set(deposit.date);
    registered.id.Set(text_of(deposit.deposit_id));
    registered.source.Set(text_of(deposit.application));
    registered.batch.Set(text_of(deposit.batch_id));
    registered.amount.Set(deposit.amount);
    registered.status.Set(CM_DEPOSIT_OUTSTANDING);
    registered.status_date.Set(deposit.date);
    return registered.Insert();
  }

  std::unique_ptr<MasterFile> master_;
  bool started_ = false;
};

}  // namespace

// A constructor has no return value, so the outcome is kept in status_, and file_ stays 0 unless
// both steps succeed.
MasterFile::MasterFile() {
  xio_open_def def;
  status_ = xio_open_prenamed_def(&def, "CMM", 1, XIO_UPDATE);
  if (status_ == XIO_OK) status_ = xio_open_prenamed_file(&def, false);
  if (status_ == XIO_OK) file_ = def.file;
}

MasterFile::~MasterFile() {
  if (file_ != 0) xio_cls_file(file_);
}

// Called from the BankCursor constructor itself, as virtual calls in a base constructor do not
// reach the derived class.
void BankCursor::Initialize() {
  AttachColumn("KBANK", bank);
  AttachColumn("KDESC", description);
  AttachColumn("KCASH", cash_account);
  AttachColumn("KSTAT", status);
}

void DepositCursor::Initialize() {
  AttachColumn("DRBANK", bank);
  AttachColumn("DRDATE", date);
  AttachColumn("DRID", id);
  AttachColumn("DRSRC", source);
  AttachColumn("DRBATCH", batch);
  AttachColumn("DRAMT", amount);
  AttachColumn("DRSTAT", status);
  AttachColumn("DRSTDT", status_date);
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  const auto last = text.find_last_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

IcmApplication* new_application() { return new Application; }

}  // namespace cm

// The objects are not reference counted: the caller gets the only pointer and ends the object with
// its Release. Each class answers to exactly one interface id, and *object stays null on failure.
extern "C" HRESULT _qvcmdllgetclassobject(REFCLSID clsid, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  struct Class {
    const CLSID& clsid;
    const IID& iid;
    void* (*make)();
  };
  static const Class classes[] = {
      {CLSID_cmApplication, IID_IcmApplication, [] { return static_cast<void*>(cm::new_application()); }},
      {CLSID_cmBankAccount, IID_IcmBankAccount, [] { return static_cast<void*>(cm::new_bank_account()); }},
      {CLSID_cmDeposit, IID_IcmDeposit, [] { return static_cast<void*>(cm::new_deposit()); }},
  };
  for (const Class& c : classes) {
    if (!(c.clsid == clsid)) continue;
    if (!(c.iid == iid)) return E_NOINTERFACE;
    *object = c.make();
    return S_OK;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

QV_SERVER_CAN_UNLOAD_NOW()

// The deposit object: a deposit of a bank account, date and id, checked against the register.
#include "platform/base/date.h"
#include "platform/control/control.h"
#include "platform/text/format.h"
#include "platform/text/rcstring.h"
#include "suite/cm/internal.h"

namespace cm {

namespace {

// Holds the key of one deposit, set piece by piece, and looks it up in the register anew for each
// question, so answers follow changes made by others. Bank, date and id must be set before the
// lookups mean anything; the source application matters only to CheckSource. Validate, CheckSource
// and Update report through a cmResult whose code 0 means no objection, but their return values
// differ: Validate returns true when all is well, the other two when they refuse. The record
// interface is the same object, so it ends with Release.
class Deposit final : public IcmDeposit, public IcmDepositRecord, Alive {
 public:
  IcmDepositRecord* Record() override { return this; }
  void Release() override { delete this; }
  void SetDate(const x_date_type& date) override { date_ = date; }
  void SetId(const std::string& id) override { id_ = trimmed(id); }
  void SetBankAccount(const std::string& bank) override { bank_ = trimmed(bank); }
  void SetSourceApplication(const std::string& application) override { source_ = trimmed(application); }

  bool CheckBatch(void*, IcmApplication* application, short create_entries) override {
    if (!application || application->Query(CM_QUERY_STARTED, 0) != 1) return false;
    // The file is needed only if entries are to be created.
    return create_entries == 0 || master_.file() != 0;
  }

  std::string ApplicationName() override {
    DepositCursor registered(master_.file());
    // A deposit not in the register is credited to cash management itself.
    return find(registered) ? registered.source.Get() : "CM";
  }

  short Status() override {
    DepositCursor registered(master_.file());
    return find(registered) ? registered.status.Get() : 0;
  }

  bool IsUnknown(short) override {
    DepositCursor registered(master_.file());
    return !find(registered);
  }

  bool StatusText(x_date_type* date, short width, std::string* text) override {
    DepositCursor registered(master_.file());
    const bool known = find(registered);
    if (date) *date = known ? registered.status_date.Get() : x_date_type{0, 0, 0};
    // Callers may pass no text and use only the result, which is true for a deposit that is
    // outstanding or not registered.
    if (!text) return !known || registered.status.Get() == CM_DEPOSIT_OUTSTANDING;
    text->clear();
    if (!known) return true;
    const short status = registered.status.Get();
    // Below 40 characters there is room only for a mark: "c" for cleared, "r" for reconciled,
    // nothing for outstanding. At 40 or more the full message is given.
    if (width < 40) {
      *text = status == CM_DEPOSIT_CLEARED ? "c" : status == CM_DEPOSIT_RECONCILED ? "r" : "";
    } else {
      const std::string on = xk_format_date(registered.status_date.Get());
      *text = status == CM_DEPOSIT_CLEARED      ? wklRCString("CM").Get(kMsgCleared, on)
              : status == CM_DEPOSIT_RECONCILED ? wklRCString("CM").Get(kMsgReconciled, on)
                                                : wklRCString("CM").Get(kMsgOutstanding);
    }
    return status == CM_DEPOSIT_OUTSTANDING;
  }

  bool Validate(cmResult* result, IcmBankAccount* bank, short, short) override {
    cmResult answer;
    if (!bank || bank_.empty() || id_.empty() || !xd_valid_date(date_)) {
      answer = {kMsgDepositIncomplete, wklRCString("CM").Get(kMsgDepositIncomplete)};
    } else {
      // Find fills the answer, so a bank that is missing or inactive is reported with its own
      // message. It also changes the current account of the bank object passed in.
      bank->Find(&answer, 0, 0, bank_);
    }
    if (result) *result = answer;
    return answer.code == 0;
  }

  bool CheckSource(cmResult* result, IcmBankAccount*) override {
    cmResult answer;
    if (source_.empty() || zc_create_entries(source_, "CM") != 1)
      answer = {kMsgSourceRefused, wklRCString("CM").Get(kMsgSourceRefused, source_.empty() ? "?" : source_)};
    if (result) *result = answer;
    return answer.code != 0;
  }

  bool Update(cmResult* result, IcmBankAccount*) override {
    cmResult answer;
    DepositCursor registered(master_.file());
    // An unregistered deposit may be changed, as may an outstanding one; this only checks and
    // writes nothing.
    if (find(registered) && registered.status.Get() != CM_DEPOSIT_OUTSTANDING) {
      const char* status = registered.status.Get() == CM_DEPOSIT_CLEARED ? "cleared" : "reconciled";
      answer = {kMsgNoLongerChanged, wklRCString("CM").Get(kMsgNoLongerChanged, status)};
    }
    if (result) *result = answer;
    return answer.code != 0;
  }

 private:
  // Reads the deposit of the set bank, date and id from the register.
  bool find(DepositCursor& registered) {
    // The cursor may have been built on file 0 when there is no master file, so stop before
    // reading through it.
    if (master_.file() == 0) return false;
    registered.bank.Set(bank_);
    registered.date.Set(date_);
    registered.id.Set(id_);
    return registered.Fetch() == XIO_OK;
  }

  MasterFile master_;
  std::string bank_, id_, source_;
  x_date_type date_{0, 0, 0};
};

}  // namespace

// The class table in cm.cpp turns this pointer into void*, so it must already be the IcmDeposit
// address, which callers will cast it back to.
IcmDeposit* new_deposit() { return static_cast<IcmDeposit*>(new Deposit); }

}  // namespace cm

// The bank-account object: finds, lists and describes the bank accounts of cash management.
#include <memory>

#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/record_list.h"
#include "platform/ui/window.h"
#include "suite/cm/internal.h"

namespace cm {

namespace {

// Keeps one bank account as the current one and answers questions about it from the cursor that
// read it. SetBankAccount, List and Find choose the account through read(), which drops the former
// one first; Description, CashAccount and Summary then use it and give empty text when there is
// none. The object opens the master file for its own lifetime, and Release deletes it, so it has a
// single owner.
class BankAccount final : public IcmBankAccount, Alive {
 public:
  // Needs both a started application object and this object's own open file.
  bool Check(IcmApplication* application) override {
    return application && application->Query(CM_QUERY_STARTED, 0) == 1 && master_.file() != 0;
  }

  void Release() override { delete this; }

  std::string Description() override { return current_ ? current_->description.Get() : std::string(); }

  short CashAccount(std::string* account, short, short) override {
    if (!account) return XIO_BAD_VALUE;
    account->clear();
    if (!current_) return XIO_NO_RECORD;
    *account = current_->cash_account.Get();
    return XIO_OK;
  }

  void SetBankAccount(const std::string& bank) override { read(trimmed(bank)); }

  // Cash management keeps no attachments of bank accounts here.
  bool AttachmentsExist() override { return false; }
  bool HasAttachments() override { return false; }
  void ShowAttachments(void*, short, short, short, short, short, short) override {}

  bool List(short from_window, short field, const std::string& start, short) override {
    if (master_.file() == 0) return false;
    xio_clr_record(master_.file(), 1);
    x_value_def value;
    x_clear_value(value);
    x_set_alpha(value, trimmed(start));
    // The start value goes into the key field of the record buffer before the list opens; the
    // chosen bank is read back from the same field.
    xio_put_field(master_.file(), 1, xio_num(master_.file(), 2, 1, "KBANK"), &value);
    const std::string title = wklRepTermCode("<7IP>");
    // Returning here leaves the current account as it was, since read() has not run yet.
    if (!xl_list_records(0, master_.file(), 1, 0, "KBANK", "KDESC", title.c_str(), 0)) return false;
    xio_get_field(master_.file(), 1, xio_num(master_.file(), 2, 1, "KBANK"), &value);
    read(value.alpha);
    if (from_window == 1) {
      const short window = xw_active_window();
      xw_put_field(window, field, &value);
      xw_wr_fields(window, field, field);
    }
    return true;
  }

  bool Find(cmResult* result, short from_window, short field, const std::string& bank_text) override {
    std::string bank = bank_text;
    // With from_window 1 the bank comes from the field of the active window, and bank_text is
    // ignored.
    if (from_window == 1) {
      x_value_def value;
      x_clear_value(value);
      xw_get_field(xw_active_window(), field, &value);
      bank = value.alpha;
    }
    bank = trimmed(bank);
    cmResult answer;
    // Unlike List and SetBankAccount, Find also demands an active account.
    if (!read(bank)) {
      answer = {kMsgBankNotFound, wklRCString("CM").Get(kMsgBankNotFound, bank)};
    } else if (current_->status.Get() != kBankActive) {
      answer = {kMsgBankInactive, wklRCString("CM").Get(kMsgBankInactive, bank)};
      // An inactive account must not stay current, or Description and the others would go on
      // answering for a refused bank.
      current_.reset();
    }
    if (result) *result = answer;
    return answer.code == 0;
  }

  short Summary(std::string* text, short) override {
    if (!text) return XIO_BAD_VALUE;
    text->clear();
    if (!current_) return XIO_NO_RECORD;
    *text = current_->bank.Get() + "  " + current_->description.Get();
    return XIO_OK;
  }

 private:
  // Makes the bank the current one; false (none current) when cash management lacks it.
  bool read(const std::string& bank) {
    current_.reset();
    if (master_.file() == 0 || bank.empty()) return false;
    auto cursor = std::make_unique<BankCursor>(master_.file());
    cursor->bank.Set(bank);
    // The cursor becomes current only after a successful fetch, so current_ never points to one
    // without a record.
    if (cursor->Fetch() != XIO_OK) return false;
    current_ = std::move(cursor);
    return true;
  }

  MasterFile master_;
  // Declared after master_ so that it is destroyed first, while the file its cursor uses is still
  // open.
  std::unique_ptr<BankCursor> current_;
};

}  // namespace

IcmBankAccount* new_bank_account() { return new BankAccount; }

}  // namespace cm

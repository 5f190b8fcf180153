/*
 * Runs the panel where a cash receipts deposit is keyed, looked up, accepted or deleted, and keeps
 * the deposits accepted in this run. Leaving the bank, date and id fields leads to LookUpDeposit,
 * which locks the deposit and batch records and sets lookup_. OK then goes through AcceptDeposit,
 * which makes or reuses an entry in deposits_, writes both files and tells the main window to load
 * it. From then on ItemAdded and ItemRemoved move the counters of current_ and of its record.
 * current_ and context_->batch point into deposits_, so both are reset whenever their entry goes.
 * Release deletes the deposits that stayed empty.
 */
#include "payments/deposit_window.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>

#include <fmt/format.h>

#include "app/binding.h"
#include "app/cashmgmt.h"
#include "app/gl_account_helper.h"
#include "app/panel_fields.h"
#include "app/settings.h"
#include "entry/entry_run.h"
#include "entry/write_off.h"
#include "platform/base/date.h"
#include "platform/base/debug.h"
#include "platform/base/fatal.h"
#include "platform/control/control.h"
#include "platform/io/io.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"
#include "platform/ui/record_list.h"
#include "platform/ui/window.h"

namespace {

constexpr short kBatchRecord = 2;
constexpr short kBatchKey = 1;         // BAPPL, BATCH, BSOURCE
constexpr short kBatchDepositKey = 4;  // BBANK, BDDATE, BDID
constexpr short kDepositKey = 0;       // DBANK, DDATE, DID
constexpr short kBatchTypeCashReceipts = 1;
constexpr int kMsgChangingDeposit = 10200, kMsgAddingDeposit = 10201, kMsgDepositRecordMissing = 10202,
              kMsgDepositPosted = 10203, kMsgDepositInUse = 10204, kMsgCancelChanges = 10205,
              kMsgCashAccountInvalid = 10217, kMsgDeleteDeposit = 10219, kMsgEmptyDeposits = 10230,
              kMsgPartiallyPosted = 10238, kMsgBeyondYearEnd = 10742;

// The batch record of a deposit (transaction file, record type 2), read in key 1 or key 4.
class BatchRecord : public qvioCursor {
 public:
  // The key chosen here decides which members must be set before Fetch: application, batch and
  // source for key 1, or bank, date and id for key 4.
  BatchRecord(short file, short key) : qvioCursor(qvioDataFileReference(file), kBatchRecord, key) {
    AttachColumn("BAPPL", application);
    AttachColumn("BATCH", batch);
    AttachColumn("BSOURCE", source);
    AttachColumn("BBANK", bank);
    AttachColumn("BDDATE", deposit_date);
    AttachColumn("BDID", deposit_id);
  }
  qvAlpha application, batch;
  qvNum<short int> source;
  qvAlpha bank, deposit_id;
  qvDate deposit_date;
};

// Reads the batch record of a deposit in key 1, locked.
short fetch_batch_record(const arDepositEntry& deposit, BatchRecord& record) {
  record.application.Set("AR");
  record.batch.Set(deposit.batch->BatchID());
  record.source.Set(AR_SOURCE_CASH_RECEIPTS);
  // The status goes back unjudged: inside a transaction the callers roll back on it, while
  // RelockLookup ignores it.
  return record.Fetch(true);
}

// Case is ignored, so "main" and "MAIN" count as one code when an entry is searched for in
// deposits_.
bool same_code(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

void show_io_error(short file, short status) {
  const std::string text = xio_io_error(file, status);
  xw_wr_message(0, XW_MSG_STOP, text.c_str(), 0);
}

}  // namespace

// ---- the deposit record and the entries --------------------------------------------------------

arDepositRecord::arDepositRecord(short activity_file)
    : qvioCursor(qvioDataFileReference(activity_file), AR_DEPOSIT_RECORD, kDepositKey) {
// The field list is expanded once per column, and #name makes the member name the column name. A
// field added to the list is therefore bound without a change here, provided both names agree.
#define AR_DEPOSIT_ATTACH(type, name) AttachColumn(#name, name);
  AR_DEPOSIT_FIELDS(AR_DEPOSIT_ATTACH)
#undef AR_DEPOSIT_ATTACH
}

// The item count matters only if one was expected. With 500.00 expected and 0 remaining, the
// deposit balances at 0 expected items even if remaining_items is -3, but not at 3 expected and 1
// remaining. An expected amount of zero is never in balance.
bool arDepositEntry::InBalance() const {
  return remaining_amount == 0 && expected_amount != 0 && (remaining_items == 0 || expected_items == 0);
}

// This is not the plain opposite of InBalance: a deposit with nothing expected and no amount
// remaining is neither, and DepositState then counts it on neither side.
bool arDepositEntry::OutOfBalance() const {
  return !InBalance() && (expected_amount != 0 || remaining_amount != 0 || expected_items != 0);
}

// Like InBalance but without asking for an expected amount, so a deposit of zero with nothing
// remaining passes.
bool arDepositEntry::Postable() const {
  return remaining_amount == 0 && (remaining_items == 0 || expected_items == 0);
}

// Remaining starts equal to expected and each item moves it by one, so 5 expected and 3 remaining
// means entries exist. The flag covers a deposit of write-offs alone; DepositState fills it, so
// that has to run first.
bool arDepositEntry::HasEntries() const {
  return remaining_items != expected_items || (batch_flags & AR_BATCH_ONLY_WRITE_OFFS) != 0;
}

// ---- the window ---------------------------------------------------------------------------------

arDepositWindow::arDepositWindow(arActivityInfo* context, arCMInterface* cash_management,
                                 arGLAccountHelper* account_helper, short screen)
    : context_(context),
      cash_management_(cash_management),
      account_helper_(account_helper),
      application_id_(context->command_id),
      screen_(screen),
      deposit_(std::make_unique<arDepositRecord>(context->activity_file)),
      run_batch_(context->batch) {}

// Release may delete records and writes to context_, so the context and the cash management object
// must outlive this window.
arDepositWindow::~arDepositWindow() { Release(); }

short arDepositWindow::Open(short main_window) {
  main_window_ = main_window;
  // The last argument becomes the window's data, from which ar_deposit_proc finds this object
  // again; the object must stay alive as long as the panel.
  window_ = xw_display_panel(screen_, "EP", "DEPOSIT", application_id_, ar_deposit_proc, this);
  // The deposit and its payments are one window to the user.
  if (window_) xw_draw_in(window_, main_window);
  xw_refresh();
  return window_;
}

short ar_deposit_proc(short window, short message, short field, short type, short id, long a5, long a6) {
  auto* deposits = static_cast<arDepositWindow*>(xw_get_data(window));
  if (!deposits) return 1;
  // The handle is taken from the message itself, so later handlers need not wait until Open has
  // stored the return value of xw_display_panel.
  if (message == XW_MSG_CREATED) deposits->window_ = window;
  return deposits->OnMessage(message, field, type, id, a5, a6);
}

void arDepositWindow::SetLookup(Lookup lookup) {
  // Two moves are barred: from Created to Created and from Existing to Created. Either would lose
  // track of records still held, so a new lookup has to pass through NoDeposit.
  X_DEBUG_CHECK(lookup == Lookup::NoDeposit || lookup_ == Lookup::NoDeposit ||
                    (lookup_ == Lookup::Created && lookup == Lookup::Existing) ||
                    (lookup_ == Lookup::Existing && lookup == Lookup::Existing),
                "a deposit is looked up from none, or a new one is accepted");
  lookup_ = lookup;
}

// Button presses handled here and refused field moves return 0; messages that are only noted
// return 1.
short arDepositWindow::OnMessage(short message, short field, short type, short id, long a5, long /*a6*/) {
  switch (message) {
    case XW_MSG_BUILT:
      ShowWindow();
      return 1;
    case XW_MSG_FIELD_ENTERED:
      // The value on entry is the baseline from which AdjustRemaining works out the change when
      // the field is left.
      if (field == kExpectedItems) saved_expected_items_ = ar_field_value(window_, field).number;
      if (field == kExpectedAmount) saved_expected_amount_ = ar_field_value(window_, field).number;
      UpdateButtons(field);
      return 1;
    case XW_MSG_VALUE_CHANGING:
      KeyChanging(field);
      return 1;
    case XW_MSG_BUTTON:
      switch (id) {
        case kCancelButton:
          CancelChanges(false);
          return 0;
        case kCloseButton:
          // Once a deposit has been accepted this button does nothing; UpdateButtons shows Cancel
          // in its place.
          if (!deposits_.empty()) return 0;
          // An unaccepted new record and any locks must go before the main window hears that the
          // user is closing.
          DropLookup();
          Close();
          xw_send_message(main_window_, XW_MSG_CLOSING, 0, 0, 0, 0, 0);
          return 0;
        case kListButton:
          if (xw_active_field(window_) == kBank) ListBanks();
          else ListDeposits();
          return 0;
        case kDeleteButton:
          DeleteDeposit();
          return 0;
        default:
          return 1;
      }
    case XW_MSG_CLOSE_REQUEST:
      // With nothing accepted, closing the panel takes the Close button's path and so closes the
      // main window too. With accepted deposits only this panel goes, after a question if
      // something was changed.
      if (deposits_.empty()) return OnMessage(XW_MSG_BUTTON, 0, XW_EVENT_BUTTON, kCloseButton, 0, 0);
      if (changed_) CancelChanges(true);
      else Close();
      return 0;
    case XW_MSG_FIELD_EVENT: {
      const auto next = static_cast<short>(a5);
      if (type == XW_EVENT_KEY || type == XW_EVENT_EXIT) {
        if (field == kBank && !ValidateBank(true)) return 0;
        // The lookup waits until the key is left for a later field: going from id to type runs it,
        // going from bank to date does not. The test relies on the field numbers running from
        // kBank through kId to the rest.
        if (field >= kBank && field <= kId && next > kId && !LookUpDeposit()) return 0;
      }
      // Changes to the expected values are carried over before OK is tested, because
      // StoreDepositFields reads the remaining values from the panel.
      if (field == kExpectedItems) AdjustRemaining(kExpectedItems, kRemainingItems, saved_expected_items_);
      if (field == kExpectedAmount) AdjustRemaining(kExpectedAmount, kRemainingAmount, saved_expected_amount_);
      // Enter in the expected amount counts as OK; UpdateButtons highlights the button there to
      // show it.
      const bool ok = (type == XW_EVENT_BUTTON && id == kOkButton) ||
                      (type == XW_EVENT_KEY && id == XW_KEY_ENTER && field == kExpectedAmount);
      // If accepting fails, the panel stays open with its values and the main window is not told
      // to load anything.
      if (ok && AcceptDeposit()) {
        Close();
        xw_send_message(main_window_, AR_MSG_LOAD_DEPOSIT, 0, 0, 0, 0, 0);
        return 0;
      }
      return ok ? 0 : 1;
    }
    default:
      return 1;
  }
}

// The handle is cleared before the window is closed, so UpdateButtons returns at once if it is
// reached meanwhile, and a second Close does nothing.
void arDepositWindow::Close() {
  const short window = window_;
  window_ = 0;
  if (window) xw_cls_window(window);
}

// ---- showing --------------------------------------------------------------------------------

void arDepositWindow::ShowWindow() {
  if (current_) {
    // The record supplies the stored fields, then the entry's counters overwrite the remaining
    // values that ShowDeposit derived. The read takes no lock, as it is only for display.
    arDepositRecord shown(context_->activity_file);
    shown.DBANK.Set(current_->bank);
    shown.DDATE.Set(current_->date);
    shown.DID.Set(current_->id);
    if (shown.Fetch(false) == XIO_OK) ShowDeposit(shown);
    ar_put_field_number(window_, kRemainingItems, current_->remaining_items);
    ar_put_field_number(window_, kRemainingAmount, current_->remaining_amount);
    ValidateBank(false);
  } else {
    // With no current deposit, the panel starts from the bank in the settings, today's date and
    // type 0. If the settings cannot be read, the bank is left as it is.
    arSettings settings(context_->master_file);
    if (settings.AttachColumns(false) == XIO_OK) ar_put_field_text(window_, kBank, settings.SBANK.Get());
    ValidateBank(false);
    x_date_type today;
    xd_get_date(&today);
    ar_put_field_date(window_, kDate, today);
    ar_put_field_number(window_, kType, 0);
  }
  xw_draw_button(window_, kOkButton, "~OK", 0, 0, XW_BUTTON_DEFAULT);
  xw_draw_button(window_, kDeleteButton, "~Delete", 0, 0, 0);
  xw_draw_button(window_, kListButton, "~List...", 0, 0, 0);
  xw_wr_panel(window_);
  // Filling the panel is not a change by the user, so the flag is cleared after the fields have
  // been written.
  changed_ = false;
  xw_set_active_field(window_, kBank);
  UpdateButtons(kBank);
}

void arDepositWindow::ShowDeposit(const arDepositRecord& deposit) {
  ar_put_field_text(window_, kBank, deposit.DBANK.Get());
  ar_put_field_date(window_, kDate, deposit.DDATE.Get());
  ar_put_field_text(window_, kId, deposit.DID.Get());
  ar_put_field_number(window_, kType, deposit.DDTYPEN.Get());
  ar_put_field_number(window_, kExpectedItems, deposit.DITEMS.Get());
  ar_put_field_number(window_, kExpectedAmount, deposit.DAMT.Get());
  // The record stores expected and entered totals, not the remainder: 5 items expected and 2
  // entered show as 3 remaining.
  ar_put_field_number(window_, kRemainingItems, deposit.DITEMS.Get() - deposit.DITMENT.Get());
  ar_put_field_number(window_, kRemainingAmount, deposit.DAMT.Get() - deposit.DAMTENT.Get());
  xw_wr_fields(window_, kBank, kRemainingAmount);
}

// The field is passed in by the caller, and the buttons follow from it together with lookup_,
// deposits_ and changed_. Call this after any of them changes.
void arDepositWindow::UpdateButtons(short field) {
  if (!window_) return;
  if (!deposits_.empty()) {
    // Close and Cancel replace each other: Close while no deposit is accepted, Cancel afterwards,
    // enabled only when there is a change to undo.
    xw_clr_button(window_, kCloseButton);
    xw_draw_button(window_, kCancelButton, "Cancel", 0, 0, 0);
    if (changed_) xw_enable_button(window_, kCancelButton);
    else xw_disable_button(window_, kCancelButton);
  } else {
    xw_clr_button(window_, kCancelButton);
    xw_draw_button(window_, kCloseButton, "~Close", 0, 0, 0);
  }
  const bool locked = lookup_ != Lookup::NoDeposit;
  // OK needs both a finished lookup and a cursor beyond the key fields; without the lookup there
  // would be no locked record to write to.
  if (field >= kType && locked) xw_enable_button(window_, kOkButton);
  else xw_disable_button(window_, kOkButton);
  if (field == kExpectedAmount && locked) xw_highlight_button(window_, kOkButton);
  else xw_unhighlight_button(window_, kOkButton);
  if (field < kType) xw_enable_button(window_, kListButton);
  else xw_disable_button(window_, kListButton);
  if (field >= kType && locked) xw_enable_button(window_, kDeleteButton);
  else xw_disable_button(window_, kDeleteButton);
}

// ---- the key ----------------------------------------------------------------------------------

void arDepositWindow::KeyChanging(short field) {
  // A changed bank, date or id no longer matches the records looked up, so they are given up at
  // once. Other fields leave the lookup standing.
  if (field >= kBank && field <= kId) DropLookup();
  changed_ = true;
  UpdateButtons(field);
}

// How a lookup is given up depends on its kind: a created record is deleted, an existing one is
// only unlocked. The key comes from deposit_, so this works even when the panel already shows
// another one.
void arDepositWindow::DropLookup() {
  if (lookup_ == Lookup::Created) {
    // A new deposit record not accepted goes again; it was never more than that record.
    if (deposit_->Fetch(false) == XIO_OK) deposit_->Delete();
    cash_management_->Update("", nullptr, nullptr);
  } else if (lookup_ == Lookup::Existing) {
    xio_unlock_record(context_->activity_file, AR_DEPOSIT_RECORD);
    // The unlock call names only a file and a record type, so the batch record is read by its
    // deposit key first.
    BatchRecord batch(context_->transaction_file, kBatchDepositKey);
    batch.bank.Set(deposit_->DBANK.Get());
    batch.deposit_date.Set(deposit_->DDATE.Get());
    batch.deposit_id.Set(deposit_->DID.Get());
    if (batch.Fetch(false) == XIO_OK) xio_unlock_record(context_->transaction_file, kBatchRecord);
  }
  SetLookup(Lookup::NoDeposit);
}

// Returns true without a check when cash management has no bank accounts to offer. Otherwise the
// bank must be found and, if asked for, have a valid cash account.
bool arDepositWindow::ValidateBank(bool check_cash_account) {
  const std::string bank = ar_field_value(window_, kBank).alpha;
  IcmBankAccount* accounts = cash_management_->BankAccount();
  if (!accounts) return true;
  cmResult result;
  if (accounts->Find(&result, 0, kBank, bank)) {
    // CashAccount passes no bank code, so the account it returns depends on the bank set here; the
    // cash account and date checks both build on that.
    accounts->SetBankAccount(bank);
    std::string summary;
    accounts->Summary(&summary, 0);
    ar_put_field_text(window_, kBankDescription, accounts->Description());
    xw_wr_fields(window_, kBankDescription, kBankDescription);
    return !check_cash_account || CheckCashAccount(XW_MSG_STOP);
  }
  // An empty bank is refused without a message; only a code that was typed and not found gets one.
  if (bank.empty()) return false;
  xw_wr_message(window_, XW_MSG_STOP, result.text.c_str(), 0);
  ar_put_field_text(window_, kBankDescription, wklRepTermCode("Invalid <7I>"));
  xw_wr_fields(window_, kBankDescription, kBankDescription);
  return false;
}

std::string arDepositWindow::CashAccount() const {
  std::string account;
  if (IcmBankAccount* accounts = cash_management_->BankAccount()) accounts->CashAccount(&account, 1, 0);
  return account;
}

bool arDepositWindow::CheckCashAccount(short message_type) {
  // Without an active general ledger interface there is no account to check, so every bank passes.
  if (!zc_interface_active("AR", "GL")) return true;
  const std::string account = CashAccount();
  if (!account.empty() && account_helper_->ValidateAccount(account.c_str(), 1, 1)) return true;
  wklRCString().Display(message_type, kMsgCashAccountInvalid);
  return false;
}

void arDepositWindow::KeyFromFields(arDepositRecord& deposit) const {
  deposit.DBANK.Set(ar_field_value(window_, kBank).alpha);
  deposit.DDATE.Set(ar_field_value(window_, kDate).date);
  deposit.DID.Set(ar_field_value(window_, kId).alpha);
}

// Reads both records with locks and decides from the two statuses: neither found means a new
// deposit, both found a change, and only one a refusal. On true the locks stay held for the
// window; the refusals release whichever lock was obtained.
bool arDepositWindow::LookUpDeposit() {
  // A created deposit has no batch until it is accepted. Looking it up again would find the
  // deposit without a batch and report it as posted.
  if (lookup_ == Lookup::Created) return true;
  arDepositRecord key(context_->activity_file);
  KeyFromFields(key);
  BatchRecord batch(context_->transaction_file, kBatchDepositKey);
  batch.bank.Set(key.DBANK.Get());
  batch.deposit_date.Set(key.DDATE.Get());
  batch.deposit_id.Set(key.DID.Get());
  const short batch_status = batch.Fetch(true);
  deposit_ = std::make_unique<arDepositRecord>(context_->activity_file);
  KeyFromFields(*deposit_);
  const short deposit_status = deposit_->Fetch(true);
  // The state starts from none, so every failing branch below leaves nothing looked up.
  SetLookup(Lookup::NoDeposit);
  const auto unlock_batch = [&] { xio_unlock_record(context_->transaction_file, kBatchRecord); };
  const auto unlock_deposit = [&] { xio_unlock_record(context_->activity_file, AR_DEPOSIT_RECORD); };
  if (batch_status == XIO_LOCKED || deposit_status == XIO_LOCKED) {
    wklRCString().Display(XW_MSG_STOP, kMsgDepositInUse);
    // Only the lock that was really obtained is released: if the batch was read and the deposit
    // was locked elsewhere, just the batch is let go.
    if (batch_status == XIO_OK) unlock_batch();
    if (deposit_status == XIO_OK) unlock_deposit();
    return false;
  }
  if (batch_status == XIO_NO_RECORD && deposit_status == XIO_NO_RECORD) {
    const std::string bank = key.DBANK.Get(), id = key.DID.Get();
    // The order matters: the date and cash management are checked before the record is created, so
    // a refusal writes nothing.
    if (!CheckDepositDate() || !cash_management_->CheckNew(bank, key.DDATE.Get(), id) || !CreateDepositRecord())
      return false;
    ShowDeposit(*deposit_);
    wklRCString().Display(XW_MSG_STATUS, kMsgAddingDeposit);
    SetLookup(Lookup::Created);
    return true;
  }
  if (batch_status == XIO_NO_RECORD && deposit_status == XIO_OK) {
    wklRCString().Display(XW_MSG_STOP, kMsgDepositPosted);
    unlock_deposit();
    return false;
  }
  if (batch_status == XIO_OK && deposit_status == XIO_NO_RECORD) {
    wklRCString().Display(XW_MSG_STOP, kMsgDepositRecordMissing);
    unlock_batch();
    return false;
  }
  if (batch_status == XIO_OK && deposit_status == XIO_OK) {
    if (deposit_->DPSTSTA.Get() == AR_DEPOSIT_PARTIALLY_POSTED) {
      wklRCString().Display(XW_MSG_STOP, kMsgPartiallyPosted);
      unlock_batch();
      unlock_deposit();
      return false;
    }
    // OpenDepositBatch needs this id to select the deposit's own batch instead of a new one.
    looked_up_batch_ = batch.batch.Get();
    ShowDeposit(*deposit_);
    // The result is not used: the bank's description and any message appear, but the deposit still
    // opens for change.
    ValidateBank(true);
    wklRCString().Display(XW_MSG_STATUS, kMsgChangingDeposit);
    SetLookup(Lookup::Existing);
    return true;
  }
  // Anything else is a read error. A missing batch is not an error in itself, so if the batch is
  // missing and the deposit read failed, the deposit's status and file are reported.
  const short failed = batch_status != XIO_OK && batch_status != XIO_NO_RECORD ? batch_status : deposit_status;
  show_io_error(failed == batch_status ? context_->transaction_file : context_->activity_file, failed);
  if (batch_status == XIO_OK) unlock_batch();
  if (deposit_status == XIO_OK) unlock_deposit();
  return false;
}

bool arDepositWindow::CheckDepositDate() {
  const x_date_type date = ar_field_value(window_, kDate).date;
  x_value_def year_end;
  x_clear_value(year_end);
  // Without a stored year end the limit is skipped. A date beyond the moved-on year end only
  // raises a question, and just the answer no refuses it.
  if (AR_GET_SETTINGS_VALUE(context_->master_file, "SYED", &year_end, 0) != 0 && !xd_empty_date(year_end.date)) {
    x_date_type limit = year_end.date;
    xd_offset_date(&limit, 12, 0);
    if (xd_compare_dates(&date, &limit) > 0 &&
        wklRCString().Display(XW_MSG_YES_NO_DEFAULT_NO, kMsgBeyondYearEnd) == XW_ANSWER_NO)
      return false;
  }
  const std::string account = CashAccount();
  // Only a result of 1 lets the date through.
  return account_helper_->CheckGLDate(account.c_str(), date, false) == 1;
}

// Inserting the record right away claims the key before any amount is entered. DropLookup deletes
// it again if the deposit is not accepted.
bool arDepositWindow::CreateDepositRecord() {
  xio_init_record(context_->activity_file, AR_DEPOSIT_RECORD);
  deposit_ = std::make_unique<arDepositRecord>(context_->activity_file);
  KeyFromFields(*deposit_);
  deposit_->DPSTSTA.Set(AR_DEPOSIT_OPEN);
  short status = deposit_->Insert();
  // The record is read back with a lock, so a created deposit is held in the same way as one found
  // by a lookup.
  if (status == XIO_OK) status = deposit_->Fetch(true);
  if (status == XIO_OK) return true;
  show_io_error(context_->activity_file, status);
  return false;
}

// ---- accepting ---------------------------------------------------------------------------------

bool arDepositWindow::AcceptDeposit() {
  if (lookup_ == Lookup::NoDeposit) return false;
  // The state before is kept for undoing: a longer list afterwards shows that OpenDepositBatch
  // added an entry rather than reusing one.
  arDepositEntry* before = current_;
  const size_t deposits = deposits_.size();
  if (!OpenDepositBatch()) return false;
  if (!StoreDepositFields()) {
    // A deposit accepted for the first time leaves nothing behind: its new entry and batch go.
    if (deposits_.size() > deposits) {
      if (lookup_ == Lookup::Created) current_->batch->SetOldReleaseMethod(false);
      // This destroys the entry that current_ points to, so its batch has to be dealt with before
      // and current_ set back after.
      deposits_.pop_back();
    }
    current_ = before;
    // The context must not keep pointing at the batch of a removed entry, so it returns to the
    // earlier deposit's batch or to the run's own.
    context_->batch = current_ ? current_->batch.get() : run_batch_;
    context_->batch->FillBatchStruct(context_->batch_info);
    return false;
  }
  account_helper_->SetDefaultDate(current_->date);
  return true;
}

bool arDepositWindow::OpenDepositBatch() {
  // This entry first serves only as a search key. If the deposit is already in the list, it is
  // dropped and the existing entry with its counters is used.
  auto entry = std::make_unique<arDepositEntry>();
  entry->bank = ar_field_value(window_, kBank).alpha;
  entry->date = ar_field_value(window_, kDate).date;
  entry->id = ar_field_value(window_, kId).alpha;
  const auto same = std::find_if(deposits_.begin(), deposits_.end(), [&](const auto& d) {
    return same_code(d->bank, entry->bank) && xd_compare_dates(&d->date, &entry->date) == 0 && same_code(d->id, entry->id);
  });
  if (same != deposits_.end()) {
    current_ = same->get();
  } else {
    entry->batch = std::make_unique<zzBatch>("AR", application_id_, 0);
    zzBatch& batch = *entry->batch;
    batch.SetOldReleaseMethod(true);
    // A created deposit passes no batch id; an existing one names the batch that the lookup found.
    const arBatchRequest request{AR_SOURCE_CASH_RECEIPTS, kBatchTypeCashReceipts, ZZ_SELECT_NEW,
                                 lookup_ == Lookup::Created ? nullptr : looked_up_batch_.c_str()};
    if (ar_select_batch(batch, context_->master_file, context_->transaction_file, request) != ZZ_SELECT_CHOSEN)
      return false;
    // The list holds pointers, so entries stay where they are when it grows and current_ remains
    // valid.
    deposits_.push_back(std::move(entry));
    current_ = deposits_.back().get();
  }
  current_->batch->LoadInfo();
  context_->batch = current_->batch.get();
  current_->batch->FillBatchStruct(context_->batch_info);
  return true;
}

bool arDepositWindow::StoreDepositFields() {
  const auto type = static_cast<short>(ar_field_value(window_, kType).number);
  char type_text[X_ALPHA_LEN + 1] = "";
  if (type > 0) xw_get_combo_alpha(window_, kType, type_text, sizeof type_text);
  const double items = ar_field_value(window_, kExpectedItems).number;
  const double amount = ar_field_value(window_, kExpectedAmount).number;
  current_->expected_items = static_cast<short>(items);
  current_->remaining_items = static_cast<short>(ar_field_value(window_, kRemainingItems).number);
  current_->expected_amount = amount;
  current_->remaining_amount = ar_field_value(window_, kRemainingAmount).number;
  // A new deposit's batch record takes the deposit's key with the deposit's fields: both or
  // neither.
  const bool new_batch = lookup_ == Lookup::Created;
  short status = xio_start_transaction();
  if (status != XIO_OK) {
    show_io_error(context_->activity_file, status);
    return false;
  }
  if (new_batch) {
    // The new batch does not carry the deposit's key yet, so it can only be found by its batch id
    // through key 1.
    BatchRecord batch(context_->transaction_file, kBatchKey);
    status = fetch_batch_record(*current_, batch);
    if (status == XIO_OK) {
      batch.bank.Set(current_->bank);
      batch.deposit_date.Set(current_->date);
      batch.deposit_id.Set(current_->id);
      status = batch.Update();
    }
  }
  // StoreEnteredTotals writes this record through its own cursor, so it is read afresh before the
  // update. The fields are set after the fetch because it fills the attached columns.
  if (status == XIO_OK) status = deposit_->Fetch(true);
  if (status == XIO_OK) {
    deposit_->DDTYPEN.Set(type);
    deposit_->DDTYPEA.Set(type_text);
    deposit_->DITEMS.Set(items);
    deposit_->DAMT.Set(amount);
    status = deposit_->Update();
  }
  // A failed commit is turned into an error status; any earlier failure rolls back the batch and
  // deposit changes together.
  if (status == XIO_OK) status = xio_commit_transaction() == 0 ? XIO_OK : XIO_ERROR;
  else xio_rollback_transaction();
  RelockLookup();
  if (status != XIO_OK) {
    show_io_error(context_->activity_file, status);
    return false;
  }
  // From here on the record belongs to an accepted deposit. Left as Created, the next key change
  // would make DropLookup delete it.
  if (new_batch) SetLookup(Lookup::Existing);
  return true;
}

// A rewrite lets go of the record's lock; the window keeps its records locked while it holds
// them.
void arDepositWindow::RelockLookup() {
  deposit_->Fetch(true);
  if (current_ && current_->batch) {
    BatchRecord batch(context_->transaction_file, kBatchKey);
    fetch_batch_record(*current_, batch);
  }
}

// Works by difference so that what was already entered stays put: raising the expected amount from
// 100 to 120 turns a remainder of 40 into 60, and 60 are still entered.
void arDepositWindow::AdjustRemaining(short from, short to, double saved) {
  const double difference = ar_field_value(window_, from).number - saved;
  if (difference == 0) return;
  ar_put_field_number(window_, to, ar_field_value(window_, to).number + difference);
  xw_wr_fields(window_, to, to);
  // The baseline moves along, so a second event on the same field finds no difference and does not
  // add it again.
  if (from == kExpectedItems) saved_expected_items_ += difference;
  else saved_expected_amount_ += difference;
}

// ---- the counters --------------------------------------------------------------------------------

void arDepositWindow::ItemAdded(double amount) {
  // With 3 items and 100.00 expected, an item of 25.00 leaves 2 and 75.00. The values may fall
  // below zero when more is entered than expected.
  if (!current_) return;
  --current_->remaining_items;
  current_->remaining_amount -= amount;
  StoreEnteredTotals();
}

void arDepositWindow::ItemRemoved(double amount) {
  if (!current_) return;
  ++current_->remaining_items;
  current_->remaining_amount += amount;
  StoreEnteredTotals();
}

// Entered totals are derived as expected minus remaining, so 3 expected and 2 remaining store 1.
// The entry's counters lead and the record follows them.
void arDepositWindow::StoreEnteredTotals() {
  if (!current_) return;
  arDepositRecord deposit(context_->activity_file);
  deposit.DBANK.Set(current_->bank);
  deposit.DDATE.Set(current_->date);
  deposit.DID.Set(current_->id);
  short status = deposit.Fetch(true);
  if (status == XIO_OK) {
    deposit.DITMENT.Set(current_->expected_items - current_->remaining_items);
    deposit.DAMTENT.Set(current_->expected_amount - current_->remaining_amount);
    status = deposit.Update();
  }
  // The update releases the lock, so the record is fetched again to keep it held.
  if (status == XIO_OK) status = deposit.Fetch(true);
  if (status != XIO_OK) show_io_error(context_->activity_file, status);
}

std::string arDepositWindow::CurrentBank() const { return current_ ? current_->bank : std::string(); }
x_date_type arDepositWindow::CurrentDate() const { return current_ ? current_->date : x_date_type{}; }
std::string arDepositWindow::CurrentDepositId() const { return current_ ? current_->id : std::string(); }

short arDepositWindow::DepositState() {
  // The write-off flag starts true only if there are deposits, and a single entry without
  // AR_BATCH_ONLY_WRITE_OFFS clears it.
  bool balanced = false, unbalanced = false, only_write_offs = !deposits_.empty();
  for (const auto& entry : deposits_) {
    if (entry->InBalance()) balanced = true;
    else if (entry->OutOfBalance()) unbalanced = true;
    // The batch is searched only while its flags are zero; once something is found, the stored
    // flags are reused on later calls.
    if (entry->batch_flags == 0) {
      arBatchInfo info{};
      entry->batch->FillBatchStruct(&info);
      entry->batch_flags = ar_batch_has_entries(context_->transaction_file, info,
                                                AR_BATCH_WRITE_OFFS | AR_BATCH_ONLY_WRITE_OFFS);
    }
    if ((entry->batch_flags & AR_BATCH_ONLY_WRITE_OFFS) == 0) only_write_offs = false;
  }
  const short state = balanced && unbalanced ? AR_DEPOSITS_MIXED
                      : balanced            ? AR_DEPOSITS_BALANCED
                      : unbalanced          ? AR_DEPOSITS_UNBALANCED
                                            : AR_DEPOSITS_NONE;
  // This relies on the numeric order of the states: one above AR_DEPOSITS_UNBALANCED is kept even
  // if all batches hold only write-offs.
  return state <= AR_DEPOSITS_UNBALANCED && only_write_offs ? short{AR_DEPOSITS_WRITE_OFFS} : state;
}

// Reads the flags stored by DepositState and does not fill them itself, so call that first.
bool arDepositWindow::HasWriteOffs() const {
  return std::any_of(deposits_.begin(), deposits_.end(),
                     [](const auto& entry) { return (entry->batch_flags & AR_BATCH_WRITE_OFFS) != 0; });
}

// Asks once, however many deposits are empty, and returns false only if the user does not confirm.
bool arDepositWindow::ConfirmEmptyDeposits() const {
  const bool empty = std::any_of(deposits_.begin(), deposits_.end(), [](const auto& entry) {
    return entry->remaining_items == entry->expected_items;
  });
  return !empty || wklRCString().Display(XW_MSG_OK_CANCEL, kMsgEmptyDeposits) == XW_ANSWER_OK;
}

// The pointers still belong to deposits_; they are good only until DeleteDeposit or Release
// removes the entries.
std::vector<const arDepositEntry*> arDepositWindow::DepositsToPost() const {
  std::vector<const arDepositEntry*> handed;
  for (const auto& entry : deposits_)
    if (entry->HasEntries()) handed.push_back(entry.get());
  return handed;
}

// ---- deleting ------------------------------------------------------------------------------------

void arDepositWindow::DeleteDeposit() {
  if (wklRCString().Display(XW_MSG_YES_NO_DEFAULT_NO, kMsgDeleteDeposit) != XW_ANSWER_YES) return;
  if (lookup_ == Lookup::Created) {
    // A created deposit has neither entry nor batch yet, so giving up the lookup removes all there
    // is.
    DropLookup();
  } else if (lookup_ == Lookup::Existing) {
    // The deposit may have been looked up but never accepted. This makes it current, so the
    // deletion below has an entry and a batch to work on.
    if (!OpenDepositBatch()) return;
    // Called for its side effect: it fills batch_flags, from which DeleteDepositRecords decides
    // whether the batch record stays.
    DepositState();
    // The deposit-item grid deletes the deposit's items, then its records go.
    if (xw_send_message(main_window_, AR_MSG_DELETE_DEPOSIT_ITEMS, 0, 0, 0, 0, 0) == 0 || !DeleteDepositRecords(false))
      return;
    const x_date_type date = current_->date;
    cash_management_->Update(current_->bank, &date, &current_->id);
    std::erase_if(deposits_, [&](const auto& entry) { return entry.get() == current_; });
    // The entry and its batch are gone now, so both pointers to them are replaced before anything
    // else uses them.
    current_ = nullptr;
    context_->batch = run_batch_;
    lookup_ = Lookup::NoDeposit;
  }
  xw_init_fields(window_, kExpectedItems, kRemainingAmount);
  xw_wr_panel(window_);
  xw_set_active_field(window_, kBank);
  changed_ = false;
  UpdateButtons(kBank);
}

// With reread set, the first entry of the list is removed and cash management is told here, as
// Release needs. Otherwise it is the current entry, and DeleteDeposit tells cash management after
// success.
bool arDepositWindow::DeleteDepositRecords(bool reread) {
  arDepositEntry* removed = reread ? (deposits_.empty() ? nullptr : deposits_.front().get()) : current_;
  if (!removed) return false;
  if (reread) {
    const x_date_type date = removed->date;
    cash_management_->Update(removed->bank, &date, &removed->id);
  }
  arBatchInfo info{};
  removed->batch->FillBatchStruct(&info);
  // A batch that still holds transactions (write-offs) keeps its record without the deposit key.
  const bool keep_batch = (removed->batch_flags & AR_BATCH_WRITE_OFFS) != 0 || removed->batch->HasEntries();
  // Both records change in one transaction, because a deposit left without its batch would be
  // taken for posted by LookUpDeposit.
  short status = xio_start_transaction();
  if (status != XIO_OK) {
    show_io_error(context_->transaction_file, status);
    return false;
  }
  BatchRecord batch(context_->transaction_file, kBatchKey);
  status = fetch_batch_record(*removed, batch);
  if (status == XIO_OK && keep_batch) {
    batch.bank.Set("");
    batch.deposit_date.Set(x_date_type{});
    batch.deposit_id.Set("");
    status = batch.Update();
  } else if (status == XIO_OK) {
    status = batch.Delete();
  }
  arDepositRecord deposit(context_->activity_file);
  deposit.DBANK.Set(removed->bank);
  deposit.DDATE.Set(removed->date);
  deposit.DID.Set(removed->id);
  if (status == XIO_OK) status = deposit.Fetch(true);
  if (status == XIO_OK) status = deposit.Delete();
  if (status == XIO_OK) status = xio_commit_transaction() == 0 ? XIO_OK : XIO_ERROR;
  else xio_rollback_transaction();
  if (status == XIO_OK) return true;
  // Nothing was deleted: the deposit stays locked as before.
  if (deposit.Fetch(true) == XIO_OK) fetch_batch_record(*removed, batch);
  show_io_error(context_->activity_file, status);
  return false;
}

void arDepositWindow::Release() {
  // Accepted deposits have left the Created state, so this deletes only a new record that was
  // never accepted.
  if (lookup_ == Lookup::Created) DropLookup();
  lookup_ = Lookup::NoDeposit;
  while (!deposits_.empty()) {
    arDepositEntry& first = *deposits_.front();
    // Equal counts mean that no items are entered, so the records go. DeleteDepositRecords takes
    // the front entry, which is why this loop works from the front.
    if (first.remaining_items == first.expected_items) DeleteDepositRecords(true);
    if (current_ == &first) current_ = nullptr;
    // The entry leaves the list even if its records could not be deleted; otherwise the loop would
    // not end.
    deposits_.erase(deposits_.begin());
  }
  context_->batch = run_batch_;
}

// ---- cancelling and lists --------------------------------------------------------------------

void arDepositWindow::CancelChanges(bool close) {
  if (wklRCString().Display(XW_MSG_OK_CANCEL, kMsgCancelChanges) != XW_ANSWER_OK) return;
  // This must come before the lookup below, which returns at once while the state is still
  // Created.
  if (lookup_ == Lookup::Created) DropLookup();
  if (current_) {
    ar_put_field_text(window_, kBank, current_->bank);
    ar_put_field_date(window_, kDate, current_->date);
    ar_put_field_text(window_, kId, current_->id);
    // Reading the deposit again puts its stored amounts back on the panel and locks its records.
    // With no current deposit there is nothing to restore.
    LookUpDeposit();
  }
  if (close) return Close();
  changed_ = false;
  UpdateButtons(xw_active_field(window_));
}

void arDepositWindow::ListBanks() {
  IcmBankAccount* accounts = cash_management_->BankAccount();
  const std::string before = ar_field_value(window_, kBank).alpha;
  if (!accounts || !accounts->List(1, kBank, before, 0)) return;
  // The choice arrives in the panel field, so an unchanged value means nothing new was picked and
  // the lookup can stay.
  if (ar_field_value(window_, kBank).alpha == before) return;
  changed_ = true;
  if (ValidateBank(true)) {
    KeyChanging(kBank);
    xw_set_active_field(window_, kDate);
  }
}

void arDepositWindow::ListDeposits() {
  if (lookup_ == Lookup::Created) DropLookup();
  const short file = context_->transaction_file;
  xio_clr_record(file, kBatchRecord);
  if (!xl_list_records(application_id_, file, kBatchRecord, kBatchDepositKey, "BBANK,BDDATE,BDID", "BAMT", "Deposits", 0))
    return;
  changed_ = true;
  // The list leaves the chosen batch in the record area, from which the three key fields are
  // copied to the panel.
  ar_put_field_text(window_, kBank, ar_record_value(file, kBatchRecord, "BBANK").alpha);
  ar_put_field_date(window_, kDate, ar_record_value(file, kBatchRecord, "BDDATE").date);
  ar_put_field_text(window_, kId, ar_record_value(file, kBatchRecord, "BDID").alpha);
  xw_wr_fields(window_, kBank, kId);
  // The old records are released by the key in deposit_, not by the fields just overwritten, so
  // this still frees the right ones before the new lookup.
  DropLookup();
  // The bank is checked first, so a bad one stops here without locking records, and the cursor
  // returns to the bank field.
  const bool found = ValidateBank(true) && LookUpDeposit();
  xw_set_active_field(window_, found ? kType : kBank);
}

/*
 * Moves a deposited payment to another customer by voiding the activities of its deposit item and
 * creating one payment on account for the new customer. The window validates the customer;
 * ChangeCustomer then sets the loaded payment aside, and Change rebuilds the activity lists from
 * the file, adds the new payment, checks the accounting periods and writes inside a transaction.
 * These steps share the session's activity lists and the files' record buffers, so lists are
 * emptied and record positions put back around them. Release does the last of this when the window
 * is destroyed.
 */
#include "adjustments/change_customer_window.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "adjustments/adjust_rows.h"
#include "adjustments/adjust_session.h"
#include "adjustments/void_entry.h"
#include "app/activity.h"
#include "app/binding.h"
#include "app/cashmgmt.h"
#include "app/gl_account_helper.h"
#include "app/messages.h"
#include "app/panel_fields.h"
#include "app/task.h"
#include "entry/activity_records.h"
#include "platform/base/date.h"
#include "platform/base/money.h"
#include "platform/base/stop_point.h"
#include "platform/control/control.h"
#include "platform/io/io.h"
#include "platform/text/format.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "suite/interfaces/gl_types.h"

namespace {

enum : int {
  kMsgSameCustomer = 703, kMsgNotLocked = 705, kMsgNoAccount = 706, kMsgCannotChange = 707,
  kMsgAlreadyAdjusted = 715, kMsgFuturePeriod = 10324, kMsgNotFound = 10409, kMsgAppliedToMany = 10417,
  kMsgNoTransaction = 11041,
};
constexpr short kDepositItemRecord = 5;
constexpr short kDepositKey = 5;  // APMTBNK APMTDDT APMTDID APMTDIM of the activity record
constexpr short kUnappliedAccount = 3, kUnappliedRevenueAccount = 25;  // SUPACT, SUPRACT
constexpr int kAppliedToManyHelp = 712, kAppliedToManyTopic = 44;
constexpr short kCustomerTerm = 300;

// Message 707 and another one under it, as a stop.
void show_refusal(int second, std::string_view a1 = wklReplacementNotSet) {
  const std::string text = wklRCString().Get(kMsgCannotChange) + wklRCString().Get(second, a1);
  xw_wr_message(0, XW_MSG_STOP, text.c_str(), 0);
}

// Whether the activity record in the buffer belongs to the payment's deposit item.
bool same_deposit_key(short file, const arActivityNode& payment) {
  constexpr short A = AR_ACTIVITY_RECORD;
  const x_date_type date = ar_record_value(file, A, "APMTDDT").date;
  return std::string(ar_record_value(file, A, "APMTBNK").alpha) == payment.APMTBNK &&
         xd_compare_dates(&date, &payment.APMTDDT) == 0 &&
         std::string(ar_record_value(file, A, "APMTDID").alpha) == payment.APMTDID &&
         static_cast<short>(ar_record_value(file, A, "APMTDIM").number) == payment.APMTDIM;
}

void add_accounts(std::vector<std::string>& accounts, const arTransactionNode& line) {
  for (const char* account : {line.TCA, line.TDA, line.TCA2, line.TDA2})
    if (account[0] != '\0') accounts.emplace_back(account);
}

}  // namespace

// ---- the transaction guard ---------------------------------------------------------------------

short arTransactionGuard::Start() {
  // Starting a guard that is already active answers 0 and opens no second transaction.
  if (state_ == State::Active) return 0;
  const short answer = xio_start_transaction();
  // XIO_RETRY is kept apart as Busy, and any other refusal leaves the guard Idle; in both states
  // Commit and Rollback do nothing.
  state_ = answer == XIO_OK ? State::Active : answer == XIO_RETRY ? State::Busy : State::Idle;
  return answer;
}

short arTransactionGuard::Commit() {
  if (state_ != State::Active) return 0;
  // The state changes before the call, so a transaction gets at most one commit or rollback
  // through this guard, whatever the call answers.
  state_ = State::Idle;
  return xio_commit_transaction();
}

short arTransactionGuard::Rollback() {
  if (state_ != State::Active) return 0;
  state_ = State::Idle;
  return xio_rollback_transaction();
}

// ---- the window --------------------------------------------------------------------------------

arChangeCustomerWindow::arChangeCustomerWindow(arAdjustSession& session, std::string list_customer)
    : session_(session), list_customer_(std::move(list_customer)) {
  // The payment is copied by value because the activity lists are freed while the customer is
  // changed.
  if (const arActivityNode* loaded = session_.Context()->current) {
    payment_ = *loaded;
    // The copy gives up its pointers: lines, neighbours and attachments belong to the node on the
    // session's list, and kept here they would dangle once that list is freed.
    payment_.lines = payment_.second_lines = nullptr;
    payment_.previous = payment_.next = nullptr;
    payment_.attachments = nullptr;
  }
  // Validating or listing customers can replace the record in the master file's buffer, so the
  // current one is saved for Release to put back.
  saved_customer_ = xio_save_record(session_.Context()->master_file, 1);
}

bool arChangeCustomerWindow::Open() {
  panel_ = session_.DisplayPanel("CHGCUST", ar_chgcust_proc, this);
  if (panel_ == 0) {
    // The panel never opened, so the saved record is only dropped; clearing the member keeps it
    // from being dropped twice.
    if (saved_customer_) xio_unsave_record(session_.Context()->master_file, saved_customer_);
    saved_customer_ = 0;
    return false;
  }
  xw_refresh();
  return true;
}

short ar_chgcust_proc(short window, short message, short field, short type, short id, long a5, long a6) {
  return ar_adjust_window_proc<arChangeCustomerWindow>(window, message, field, type, id, a5, a6);
}

short arChangeCustomerWindow::OnMessage(short message, short field, short type, short id) {
  switch (message) {
    case XW_MSG_BUILT:
      Init();
      return 1;
    case XW_MSG_FIELD_ENTERED:
      DrawButtons(field);
      return 1;
    case XW_MSG_BUTTON:
      if (id == kCancelButton) {
        Close();
        return 0;
      }
      if (id == kListButton) {
        ListCustomers();
        return 0;
      }
      // OK carries on as a button event of the active field, so that the button and leaving the
      // customer field go through the same validation.
      return OnMessage(XW_MSG_FIELD_EVENT, xw_active_field(panel_), XW_EVENT_BUTTON, id);
    case XW_MSG_FIELD_EVENT: {
      const bool ok = type == XW_EVENT_BUTTON && id == kOkButton;
      if (!ok && !(type == XW_EVENT_KEY || type == XW_EVENT_EXIT)) return 1;
      // Events in the other fields need no check, but OK validates the customer from whichever
      // field is active.
      if (field != kCustomer && !ok) return 1;
      if (!ValidateCustomer()) {
        xw_set_active_field(panel_, kCustomer);
        return 0;
      }
      if (!ok) return 1;
      // xw_edit_panel answers with the number of the field it refuses, or 0, and the cursor goes
      // to that field.
      if (const short refused = xw_edit_panel(panel_); refused != 0) {
        xw_set_active_field(panel_, refused);
        return 0;
      }
      if (ChangeCustomer()) {
        // Read before Close, because the XW_MSG_DESTROYED that follows closing deletes this
        // object.
        const short main_window = session_.MainWindow();
        Close();
        if (main_window) xw_send_message(main_window, XW_MSG_PROGRAM, 0, 0, 0, 0, 0);
      }
      return 0;
    }
    case XW_MSG_CLOSE_REQUEST:
      Close();
      return 0;
    case XW_MSG_DESTROYED:
      Release();
      delete this;
      return 1;
    default:
      return 1;
  }
}

void arChangeCustomerWindow::Close() {
  if (panel_) xw_cls_window(panel_);
}

void arChangeCustomerWindow::Init() {
  const arActivityNode& payment = payment_;
  xw_wr_text_at(panel_, 2, 3, wklRepTermCode("Changing the <300> on a <307> will void all").c_str());
  xw_wr_text_at(panel_, 3, 3, wklRepTermCode("existing <307P> for the selected <399> and").c_str());
  xw_wr_text_at(panel_, 4, 3, wklRepTermCode("create a <300> <307> for the new <300>.").c_str());
  xw_wr_text_at(panel_, 8, 3, wklRepTermCode("All transactions created by changing the <300> will").c_str());
  const std::string dated = "be made to the original accounting date of " + xk_format_date(payment.APMTDDT) + ".";
  xw_wr_text_at(panel_, 9, 3, dated.c_str());
  wklExpandTextForField(panel_, kCustomer, 0);
  wklExpandTextForField(panel_, kPayment, 0);
  xw_draw_box(panel_, 21, 5, 33, 92, "<399I> Information");
  ar_put_field_text(panel_, kBank, payment.APMTBNK);
  ar_put_field_date(panel_, kDepositDate, payment.APMTDDT);
  ar_put_field_text(panel_, kDepositId, payment.APMTDID);
  ar_put_field_text(panel_, kPayment, payment.APMT);
  // Read without a lock, as the amount is only shown here and kept for Change, which compares the
  // sum of the activities with it.
  if (ReadDepositItem(false)) {
    deposit_amount_ = ar_record_value(session_.Context()->activity_file, kDepositItemRecord, "PAMT").number;
    ar_put_field_number(panel_, kAmount, deposit_amount_);
  }
  xw_wr_panel(panel_);
  xw_set_active_field(panel_, kCustomer);
}

void arChangeCustomerWindow::DrawButtons(short field) {
  xw_clr_button(panel_, 0);
  xw_draw_button(panel_, kOkButton, "~OK", 0, 0, XW_BUTTON_DEFAULT);
  xw_draw_button(panel_, kCancelButton, "Cancel", 0, 0, 0);
  xw_draw_button(panel_, kListButton, "~List...", 0, 0, 0);
  if (field == kCustomer) xw_enable_button(panel_, kListButton);
  else xw_disable_button(panel_, kListButton);
}

bool arChangeCustomerWindow::ValidateCustomer() {
  const arActivityNode& payment = payment_;
  std::string typed = ar_field_value(panel_, kCustomer).alpha;
  // The typed code is brought to its stored form before the comparison. Case is ignored, so abc1
  // is refused when the payment belongs to ABC1.
  xk_unformat_field(kCustomerTerm, 0, &typed);
  if (strcasecmp(typed.c_str(), payment.ACUST) == 0) {
    wklRCString().Display(XW_MSG_STOP, kMsgSameCustomer);
    return false;
  }
  char work[AR_CODE_LEN]{};
  // Only the lowest bit of the answer counts as acceptance: 3 would pass, 2 would not.
  return (AR_VALID_CUSTOMER(session_.Context()->master_file, panel_, kCustomer, nullptr, 1, 1, work, 0, 0) & 1) != 0;
}

void arChangeCustomerWindow::ListCustomers() {
  // The customer picked goes into field 1 of this window.
  char work[AR_CODE_LEN]{};
  AR_LIST_CUSTOMERS(static_cast<short>(session_.Task().ID()), session_.Context()->master_file, work, kCustomer, 1);
  xw_refresh();
}

void arChangeCustomerWindow::PutDepositItemKey() {
  const arActivityNode& payment = payment_;
  const short file = session_.Context()->activity_file;
  // Clearing first keeps values of an earlier record out of the key, which is made of the four
  // values below.
  xio_clr_record(file, kDepositItemRecord);
  ar_put_record_text(file, kDepositItemRecord, "PBANK", payment.APMTBNK);
  ar_put_record_date(file, kDepositItemRecord, "PDEPDAT", payment.APMTDDT);
  ar_put_record_text(file, kDepositItemRecord, "PDEPID", payment.APMTDID);
  ar_put_record_number(file, kDepositItemRecord, "PDEPSEQ", payment.APMTDIM);
}

bool arChangeCustomerWindow::ReadDepositItem(bool lock) {
  PutDepositItemKey();
  const short read = xio_rd_record(session_.Context()->activity_file, kDepositItemRecord, 0, lock ? 1 : 0);
  if (read == XIO_OK) return true;
  // A locked item gets its own message; any other failed read is reported as not found.
  show_refusal(read == XIO_LOCKED ? kMsgNotLocked : kMsgNotFound);
  return false;
}

bool arChangeCustomerWindow::UpdateDepositItemCustomer() {
  // The item is read again, with a lock, right before it is rewritten, so the replacement changes
  // PCUST and keeps the other values as they are stored now.
  if (!ReadDepositItem(true)) return false;
  std::string customer = ar_field_value(panel_, kCustomer).alpha;
  xk_unformat_field(kCustomerTerm, 0, &customer);
  const short file = session_.Context()->activity_file;
  ar_put_record_text(file, kDepositItemRecord, "PCUST", customer);
  const short written = xio_rep_record(file, kDepositItemRecord);
  if (written == XIO_OK) return true;
  const std::string text = wklRCString().Get(kMsgCannotChange) + xio_status_string(written);
  xw_wr_message(xw_active_window(), XW_MSG_STOP, text.c_str(), 0);
  return false;
}

void arChangeCustomerWindow::VoidActivity() {
  arActivityInfo& context = *session_.Context();
  arActivityNode* activity = context.current;
  // Copied by value before the void works on the node, since the lines get this date afterwards.
  const x_date_type deposit_date = activity->APMTDDT;
  ar_void_loaded_activity(session_, session_.ReverseOnVoid());
  // The void comes first and the deposit date is set over its result, as the panel's text
  // announces. The accounts are collected on the way for CheckPeriods.
  for (arTransactionNode* line = ar_first_line(activity->lines); line; line = line->next) {
    line->TADATE = deposit_date;
    line->customer_changed = 1;
    add_accounts(accounts_, *line);
  }
}

// Takes the payment's identity from the context's current activity and finds the accounts of the
// new line. The amounts stay unset until Change knows the total. A false result can come with a
// node already made, which then still belongs to the caller through created.
bool arChangeCustomerWindow::CreatePayment(arActivityNode*& created) {
  arActivityInfo& context = *session_.Context();
  const arActivityNode& payment = *context.current;
  const arTransactionNode* first = ar_first_line(payment.lines);
  std::string customer = ar_field_value(panel_, kCustomer).alpha;
  xk_unformat_field(kCustomerTerm, 0, &customer);

  // The node is handed to created at once, so that ChangeCustomer can free it when a later step
  // fails.
  arActivityNode* node = created = ar_new_activity_node();
  ar_put_fixed(node->ACUST, customer);
  node->ASTYPE = AR_STATUS_UNAPPLIED;
  node->ATYPE = AR_ACTIVITY_PAYMENT;
  node->ADATE = node->ADUEDAT = node->AACTDAT = payment.APMTDDT;
  node->APMTTYP = AR_PAYMENT_ON_ACCOUNT;
  std::memcpy(node->APMT, payment.APMT, sizeof node->APMT);
  std::memcpy(node->APMTBNK, payment.APMTBNK, sizeof node->APMTBNK);
  node->APMTDDT = payment.APMTDDT;
  std::memcpy(node->APMTDID, payment.APMTDID, sizeof node->APMTDID);
  node->APMTDIM = payment.APMTDIM;
  std::memcpy(node->AREF, payment.AREF, sizeof node->AREF);
  std::memcpy(node->ADESC, payment.ADESC, sizeof node->ADESC);
  node->state = AR_NODE_ADDED;

  arTransactionNode* line = ar_new_transaction_node();
  std::memcpy(line->TCUST, node->ACUST, sizeof line->TCUST);
  xd_get_date(&line->TDATE);
  line->RSTYPE = AR_STATUS_UNAPPLIED;
  line->RDATE = payment.APMTDDT;
  line->TYPE = AR_TRAN_PAYMENT;
  line->TATYPE = AR_AMOUNT_ON_ACCOUNT;
  line->state = AR_LINE_ADDED;
  ar_link_line(&node->lines, line);

  bool ok = true;
  // Without ledger updates or an account helper no account is looked up or validated, and the
  // payment can still be created.
  if (session_.LedgerUpdate() && session_.AccountHelper()) {
    const arGLAccountHelper& helper = *session_.AccountHelper();
    arAccountText prefix{}, account{};
    helper.ChoosePrefix3("", "", ar_record_value(context.master_file, 1, "CGLPREF").alpha, prefix);
    xc_control_def control{};
    xc_get_control_def(&control);
    // Method 1 fills only TCA and TDA, method 2 only TCA2 and TDA2, and any other value both
    // pairs.
    const short method = control.accounting_method;
    // Reports a missing default account itself; a found one is stored in the line first, and
    // ValidateAccount then decides the result.
    const auto default_account = [&](short index, const char* kind, char (&target)[AR_ACCOUNT_LEN]) {
      helper.GetDefaultAccount(index, prefix, true, account, nullptr);
      if (account[0] == '\0') {
        show_refusal(kMsgNoAccount, wklRepTermCode(kind));
        return false;
      }
      ar_put_fixed(target, account);
      return helper.ValidateAccount(account, 1, 1);
    };
    if (method != 2) ok = default_account(kUnappliedAccount, "<300> <307>", line->TCA);
    if (ok && method != 1) ok = default_account(kUnappliedRevenueAccount, "<300> <307> revenue", line->TCA2);
    // The bank's cash account; without cash management, the account the payment's cash went to.
    // A missing account above was told already.
    std::string bank_account;
    bool bank_known = true;
    // The bank is asked only while ok still holds; CashAccount answers 0 when it knows the
    // account, and any other answer leads to the refusal below.
    if (arCMInterface* cash = session_.CashManagement(); ok && cash && cash->BankAccount()) {
      cash->BankAccount()->SetBankAccount(payment.APMTBNK);
      bank_known = cash->BankAccount()->CashAccount(&bank_account, 0, 0) == 0;
    } else if (first) {
      bank_account = method == 2 ? first->TDA2 : first->TDA;
    }
    if (ok && (!bank_known || bank_account.empty())) {
      show_refusal(kMsgNoAccount, wklRepTermCode("accounts receivable cash"));
      ok = false;
    }
    ok = ok && helper.ValidateAccount(bank_account.c_str(), 1, 1);
    if (ok && method != 2) ar_put_fixed(line->TDA, bank_account);
    if (ok && method != 1) ar_put_fixed(line->TDA2, bank_account);
  }
  add_accounts(accounts_, *line);

  line->TADATE = line->TREFDAT = payment.APMTDDT;
  line->customer_changed = 1;
  std::memcpy(line->TBANK, payment.APMTBNK, sizeof line->TBANK);
  line->TDEPDAT = payment.APMTDDT;
  std::memcpy(line->TDEPID, payment.APMTDID, sizeof line->TDEPID);
  line->TDEPSEQ = payment.APMTDIM;
  if (first) {
    line->TDEPTYN = first->TDEPTYN;
    std::memcpy(line->TPMT, first->TPMT, sizeof line->TPMT);
    std::memcpy(line->TDESC, first->TDESC, sizeof line->TDESC);
    std::memcpy(line->TREF, first->TREF, sizeof line->TREF);
  }
  line->TGLJRN = session_.PaymentJournal();
  line->TPMTTYP = AR_PAYMENT_ON_ACCOUNT;
  if (!ReadDepositItem(false)) return false;
  const short file = context.activity_file;
  line->TDEPTYN = static_cast<short>(ar_record_value(file, kDepositItemRecord, "PPTYPEN").number);
  ar_put_fixed(line->TDEPTYA, ar_record_value(file, kDepositItemRecord, "PPTYPEA").alpha);
  return ok;
}

// Checks each collected account at the given date and lets the user accept warnings, accept closed
// periods or choose another date. False means that the user declined or that a period takes no
// entries. Without an account helper there is nothing to check and the answer is true.
bool arChangeCustomerWindow::CheckPeriods(const x_date_type& date) {
  // Sorting brings equal accounts together for unique, so the user is not asked about the same
  // account once for each line that uses it.
  std::sort(accounts_.begin(), accounts_.end());
  accounts_.erase(std::unique(accounts_.begin(), accounts_.end()), accounts_.end());
  arGLAccountHelper* helper = session_.AccountHelper();
  if (!helper) return true;
  x_date_type working = date;
  bool ask_future = true, closed_accepted = false;
  for (size_t i = 0; i < accounts_.size(); ++i) {
    if (helper->CheckGLDateAndYear(accounts_[i].c_str(), working, true) == 1) continue;
    xw_stop_wait();
    short kind = 0, severity = 0;
    helper->GetPeriodResult(&kind, &severity, nullptr);
    // Milder results than a closed period do not stop the change: a future period asks once per
    // date, and the others pass silently.
    if (severity < GL_STATUS_CLOSED) {
      if (kind == GL_PERIOD_FUTURE && ask_future) {
        bool ask = true;
        if (!helper->AskWarning("FUTGLM", wklRCString().Get(kMsgFuturePeriod), &ask, false)) return false;
        ask_future = false;
      }
      continue;
    }
    // A period that takes no entries is never passed; "continue" covers closed periods only.
    if (severity != GL_STATUS_CLOSED) {
      std::string text;
      helper->GetPeriodResult(nullptr, nullptr, &text);
      xw_wr_message(0, XW_MSG_STOP, text.empty() ? wklRCString().Get(kMsgCannotChange).c_str() : text.c_str(), 0);
      return false;
    }
    // One acceptance covers the closed periods of the remaining accounts too.
    if (closed_accepted) continue;
    x_date_type chosen = session_.SessionDate();
    const short answer = helper->AskClosedPeriod(working, &chosen, true);
    if (answer == 2) return false;
    if (answer == 1) closed_accepted = true;
    // A newly chosen date has to be checked against all accounts again, also those already passed.
    // The index is set to the largest size_t, which the loop's ++i wraps round to 0, and the
    // question about future periods may be asked again for the new date.
    if (answer == 3) {
      working = chosen;
      ask_future = true;
      i = static_cast<size_t>(-1);
    }
  }
  // The lines carry the original date already, so they are touched only when another one was
  // chosen. It then goes into both lists and both line chains of each node, so that voids and new
  // payment share one accounting date.
  if (xd_compare_dates(&working, &date) != 0) {
    arActivityInfo& context = *session_.Context();
    session_.RewindActivityList(true);
    for (arActivityNode* list : {context.current, context.previous})
      for (arActivityNode* node = ar_first_activity(list); node; node = node->next)
        for (arTransactionNode* lines : {node->lines, node->second_lines})
          for (arTransactionNode* line = ar_first_line(lines); line; line = line->next) line->TADATE = working;
  }
  return true;
}

bool arChangeCustomerWindow::ChangeCustomer() {
  arActivityInfo& context = *session_.Context();
  xw_start_wait("");
  // The main window's payment is held aside; what else is on the lists is freed.
  arActivityNode* payment = context.current;
  // Taking the payment out of its neighbours' links keeps FreeActivityLists from reaching and
  // freeing it.
  if (payment) {
    if (payment->previous) payment->previous->next = payment->next;
    if (payment->next) payment->next->previous = payment->previous;
    payment->previous = payment->next = nullptr;
  }
  context.current = nullptr;
  session_.FreeActivityLists();
  accounts_.clear();
  arActivityNode* created = nullptr;
  const bool changed = payment && Change(payment, created);
  if (changed) {
    // Change has read the activities from the file again, so the node held aside is no longer
    // needed.
    AR_FREE_ACTIVITY_TRANSACTIONS(&payment, 1);
  } else {
    // After a failure the rebuilt lists go, a new payment not yet linked into them is freed on its
    // own, and the old payment becomes current again so that the user can try once more.
    session_.FreeActivityLists();
    if (created) AR_FREE_ACTIVITY_TRANSACTIONS(&created, 1);
    context.current = payment;
  }
  xw_stop_wait();
  return changed;
}

// On return created is set only while the lists do not own the new payment; ChangeCustomer relies
// on this to free it exactly once.
bool arChangeCustomerWindow::Change(arActivityNode* payment, arActivityNode*& created) {
  arActivityInfo& context = *session_.Context();
  const short file = context.activity_file;
  constexpr short A = AR_ACTIVITY_RECORD;
  if (!ReadDepositItem(false)) return false;

  // Every activity of the deposit item that is not hidden: voided, and its amount (with the
  // retainage it paid) moves to the new payment.
  double total = 0;
  bool ok = true;
  xio_clr_record(file, A);
  ar_put_record_text(file, A, "APMTBNK", payment->APMTBNK);
  ar_put_record_date(file, A, "APMTDDT", payment->APMTDDT);
  ar_put_record_text(file, A, "APMTDID", payment->APMTDID);
  ar_put_record_number(file, A, "APMTDIM", payment->APMTDIM);
  // The read starts at the first record with this key or after it and goes on in key order, so the
  // first activity of another deposit item ends the loop.
  for (short read = xio_rd_ge(file, A, kDepositKey, 0); ok && read == XIO_OK && same_deposit_key(file, *payment);
       read = xio_rd_next(file, A, kDepositKey, 0)) {
    if (static_cast<short>(ar_record_value(file, A, "ASTAT").number) == AR_ACTIVITY_HIDDEN) continue;
    // The work in the body uses the same file, so the loop's place is saved here and put back
    // before xio_rd_next goes on from it.
    const short position = xio_save_record(file, A);
    if (AR_READ_ACTIVITY_INFORMATION(&context) != 0) {
      ok = false;
    } else {
      arActivityNode& activity = *context.current;
      session_.LoadDistributions(true);
      // Added up before the void works on the activity. An AAMT of 60000 with 5000 retainage and a
      // second activity of 35000 give 100000, which has to equal the deposit item's amount after
      // rounding.
      total += activity.AAMT + activity.ARETHLD;
      arAdjustRow row{};
      row.status_type = activity.ASTYPE;
      row.status_date = activity.ADATE;
      row.status_sequence = activity.ASSEQ;
      row.activity_sequence = activity.ASEQ;
      row.kind = static_cast<short>(activity.ATYPE);
      row.adjustment_type = activity.AADJTYN;
      row.payment_type = activity.APMTTYP;
      // One activity that was adjusted already refuses the whole change.
      if (ar_payment_adjusted(session_, list_customer_, row)) {
        show_refusal(kMsgAlreadyAdjusted);
        ok = false;
      } else {
        // Only the first activity makes the new payment, and it does so before it is voided,
        // because CreatePayment copies texts and accounts from its lines.
        if (!created) ok = CreatePayment(created);
        VoidActivity();
      }
    }
    if (position) {
      xio_restore_record(file, position);
      xio_unsave_record(file, position);
    }
  }
  // Also after a refusal in the loop: what was read up to it may not add up either.
  if (zc_round(total) != zc_round(deposit_amount_)) {
    ar_message_box_id(kMsgAppliedToMany, MB_ICONSTOP, kAppliedToManyHelp, kAppliedToManyTopic);
    ok = false;
  }
  // When no activity was found that is not hidden, created is still null and there is nothing to
  // move.
  if (!ok || !created) return false;

  created->AAMT = total;
  ar_first_line(created->lines)->TAMT = total;
  arActivityNode* last = session_.RewindActivityList(false);
  if (last) {
    last->next = created;
    created->previous = last;
  }
  context.current = created;
  // The lists own it from here.
  const x_date_type deposit_date = created->APMTDDT;
  created = nullptr;
  // Runs after the new payment is linked, so that a newly chosen date reaches its line too.
  if (!CheckPeriods(deposit_date)) return false;

  // The activities and the deposit item are written together or not at all.
  session_.RewindActivityList(true);
  // The questions about periods are over by now, so the transaction is not held open while they
  // wait for an answer.
  arTransactionGuard transaction;
  if (transaction.Start() != XIO_OK) {
    wklRCString().Display(XW_MSG_STOP, kMsgNoTransaction);
    return false;
  }
  if (AR_UPDATE_ARA_INFORMATION(&context, 0, session_.PrintFile(ZP_ADDITIONAL_INFORMATION), 0, 0) != 0) return false;
  x_stop_point("deposit item", "AR_CHGCUST_STOP_AT", "AR_CHGCUST_STOP_FD");
  if (!UpdateDepositItemCustomer()) return false;
  // The commit comes last, once both the activities and the deposit item have been written.
  const short committed = transaction.Commit();
  if (committed != XIO_OK) {
    xw_wr_message(0, XW_MSG_STOP, xio_io_error(file, committed).c_str(), 0);
    return false;
  }
  return true;
}

// Puts back the customer record that was current when the window was built, whatever validation
// and listing have read since, and frees the lists that a successful change left in the session.
void arChangeCustomerWindow::Release() {
  if (saved_customer_) {
    xio_restore_record(session_.Context()->master_file, saved_customer_);
    xio_unsave_record(session_.Context()->master_file, saved_customer_);
  }
  saved_customer_ = 0;
  session_.FreeActivityLists();
  accounts_.clear();
}

/*
 * Runs the action picked for the list's selected row: adjust, edit, apply or unapply, void, or
 * change customer. RunAction first has CheckAction refuse what the row, date, deposit or retainage
 * does not allow. LoadRow then locks the row's activity and status records and reads the activity
 * into the session's context, and a window for the action is opened on that context. The lock, the
 * row copied for it and the context's lists are shared state, so a path that ends without an open
 * window must release the row. With a window open the lock stays until ReleaseRow is called later.
 */
#include "adjustments/adjust_main_window.h"

#include <fmt/format.h>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string_view>

#include "adjustments/activity_filter.h"
#include "adjustments/adjust_session.h"
#include "adjustments/adjustment_edit_window.h"
#include "adjustments/apply_credit.h"
#include "adjustments/change_customer_window.h"
#include "adjustments/invoice_adjust_window.h"
#include "adjustments/invoice_edit_window.h"
#include "adjustments/payment_adjust_window.h"
#include "adjustments/payment_edit_window.h"
#include "adjustments/payment_unapply.h"
#include "adjustments/void_window.h"
#include "app/activity.h"
#include "app/binding.h"
#include "app/cashmgmt.h"
#include "app/contracts.h"
#include "app/messages.h"
#include "app/panel_fields.h"
#include "app/task.h"
#include "entry/activity_records.h"
#include "entry/attachment_list.h"
#include "entry/invoice_selection.h"
#include "entry/tax_lines.h"
#include "platform/base/date.h"
#include "platform/base/debug.h"
#include "platform/base/money.h"
#include "platform/batch/batch.h"
#include "platform/control/control.h"
#include "platform/framework/progress.h"
#include "platform/io/io.h"
#include "platform/io/qvio.h"
#include "platform/print/print_file.h"
#include "platform/text/custom_lists.h"
#include "platform/text/format.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/attachments_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace {

enum : int {
  kMsgAlreadyAdjusted = 704,
  kMsgRequiredEntry = 10304,
  kMsgCannotAdjustAdjustments = 10378,
  kMsgLaterActivity = 10380,
  kMsgBillingChangesOff = 10405,
  kMsgBillingChangesHelp = 10406,
  kMsgInUse = 10407,
  kMsgDepositNotFound = 10409,
  kMsgNegativeDeposit = 10410,
  kMsgNegativePayment = 10415,
  kMsgRetainageBilledVoid = 10416,
  kMsgRetainageReleasedMissing = 10420,
  kMsgServiceChangesOff = 11003,
  kMsgServiceChangesHelp = 11004,
};
constexpr int kRetainageBilledHelp = 711;

// The adjustment type of an NSF adjustment, whose deposit the action checks as a payment's.
constexpr short kNsf = 9;
// The distribution records by their original: RCUST, RORTYPE, RORDATE, RORSSEQ, RORASEQ.
constexpr short kDistributionByOriginalKey = 9;
// The deposit record type, found by bank, date and deposit ID together.
constexpr short kDepositRecord = 4;

// The cast to unsigned char is needed because std::tolower is undefined for a negative char, which
// accented letters can be.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void show(short message_type, int id, std::string_view argument = wklReplacementNotSet) {
  wklRCString().Display(message_type, id, argument);
}

}  // namespace

// Makes its tests with unlocked reads, so a refusal leaves nothing to release. A session date it
// has accepted stays set even when a later test refuses the action.
bool arAdjustMainWindow::CheckAction(Action action) {
  const arAdjustRow* row = SelectedRow();
  if (!row || row->inactive) {
    xw_beep();
    return false;
  }
  const short file = session_.Context()->activity_file;
  constexpr short A = AR_ACTIVITY_RECORD;
  const bool activity_list = mode_ > AR_ADJUST_ALL_INVOICES;
  // Only the activity lists hold payment and adjustment rows, so the tests of AAMT and the deposit
  // fields need the activity record in the file's buffer in those modes alone. A failed read ends
  // the action without a message from this method.
  if (activity_list && ReadRowRecord(0) != XIO_OK) return false;
  if (action == Action::Adjust && row->kind == AR_ROW_ADJUSTMENT) {
    show(XW_MSG_STOP, kMsgCannotAdjustAdjustments);
    return false;
  }
  // A normal payment has a negative AAMT: 100.00 received is -10000 cents. An amount above zero is
  // therefore a negative payment, which cannot be adjusted.
  if (action == Action::Adjust && row->kind == AR_ROW_PAYMENT && ar_record_number(file, A, "AAMT") > 0) {
    show(XW_MSG_STOP, kMsgNegativePayment);
    return false;
  }
  if (action == Action::ChangeCustomer && PaymentAdjusted()) {
    show(XW_MSG_STOP, kMsgAlreadyAdjusted);
    return false;
  }
  const x_value_def date = ar_field_value(panel_, kDate);
  if (xd_empty_date(date.date)) {
    show(XW_MSG_STATUS, kMsgRequiredEntry);
    xw_beep();
    xw_set_active_field(panel_, kDate);
    return false;
  }
  // A change of customer still needs a date, but not one that passes this validation. For the
  // other actions the session date is set only after it has passed.
  if (action != Action::ChangeCustomer && !AR_VALIDATE_DATE(session_.Context()->master_file, date.date)) {
    xw_set_active_field(panel_, kDate);
    return false;
  }
  session_.SetSessionDate(date.date);
  // The row's record is read again so that the deposit fields below come from this row, whatever
  // the calls since the first read have left in the buffer.
  if (activity_list && ReadRowRecord(0) != XIO_OK) return false;
  const std::string bank = activity_list ? ar_record_text(file, A, "APMTBNK") : "";
  const x_date_type deposit_date = activity_list ? ar_record_date(file, A, "APMTDDT") : x_date_type{};
  const std::string deposit = activity_list ? ar_record_text(file, A, "APMTDID") : "";
  if (action == Action::Void && row->kind == AR_ROW_PAYMENT) {
    const double amount = ar_record_number(file, A, "AAMT");
    // The buffer is cleared before bank, date and ID are filled in, so no field of an earlier
    // deposit remains in the key. With DAMT 50000, voiding a payment of -20000 leaves 30000 and
    // passes, while one of -60000 would leave -10000 and is refused.
    xio_clr_record(file, kDepositRecord);
    ar_put_record_text(file, kDepositRecord, "DBANK", bank);
    x_value_def value{};
    value.date = deposit_date;
    xio_put_field(file, kDepositRecord, xio_num(file, 2, kDepositRecord, "DDATE"), &value);
    ar_put_record_text(file, kDepositRecord, "DID", deposit);
    if (xio_rd_record(file, kDepositRecord, 0, 0) != XIO_OK) {
      show(XW_MSG_STOP, kMsgDepositNotFound);
      return false;
    }
    // The record's AAMT is in receivable terms: a payment lowers the deposit by its amount.
    if (ar_record_number(file, kDepositRecord, "DAMT") + amount < 0) {
      show(XW_MSG_STOP, kMsgNegativeDeposit);
      return false;
    }
  }
  // An NSF adjustment carries a deposit too, so it gets the payment's check. The last argument of
  // FindDeposit is true for Adjust only, and a false result stops the action.
  const bool by_deposit = row->kind == AR_ROW_PAYMENT || (row->kind == AR_ROW_ADJUSTMENT && row->adjustment_type == kNsf);
  if (by_deposit && (action == Action::Adjust || action == Action::Edit || action == Action::Void) &&
      !session_.CashManagement()->FindDeposit(bank, deposit_date, deposit, false, action == Action::Adjust))
    return false;
  // A retainage billing may be voided or edited only when the distribution records that make up
  // the billing can be found in full. The sums below are compared with the billed amount to prove
  // that.
  if (row->kind == AR_ROW_RETAINAGE_BILLED && (action == Action::Void || action == Action::Edit)) {
    if (ReadRowRecord(0) != XIO_OK) return false;
    const double billed =
        activity_list ? ar_record_number(file, A, "ARETBLD") : ar_record_number(file, AR_STATUS_RECORD, "SRETBLD");
    // Rows of the invoice lists are built without an activity sequence, so the item's activity 1
    // stands for the billing there.
    const short sequence = activity_list ? row->activity_sequence : short{1};
    const arStatusKey key = ar_row_key(customer_, *row);
    // Adds up RRETAMT over the distribution records that name this activity as their original. The
    // read starts at the first key not below the wanted one and ends at the first record that
    // differs in customer, type, date or either sequence, since the index runs on into other
    // originals. A file number of zero, as when there is no history file, gives 0.
    const auto referring = [&](short activity_file) {
      double sum = 0;
      if (activity_file == 0) return sum;
      xio_clr_record(activity_file, AR_DISTRIBUTION_RECORD);
      ar_put_record_text(activity_file, AR_DISTRIBUTION_RECORD, "RCUST", customer_);
      ar_put_record_number(activity_file, AR_DISTRIBUTION_RECORD, "RORTYPE", key.status_type);
      x_value_def value{};
      value.date = key.status_date;
      xio_put_field(activity_file, AR_DISTRIBUTION_RECORD, xio_num(activity_file, 2, AR_DISTRIBUTION_RECORD, "RORDATE"),
                    &value);
      ar_put_record_number(activity_file, AR_DISTRIBUTION_RECORD, "RORSSEQ", key.status_sequence);
      ar_put_record_number(activity_file, AR_DISTRIBUTION_RECORD, "RORASEQ", sequence);
      for (short read = xio_rd_ge(activity_file, AR_DISTRIBUTION_RECORD, kDistributionByOriginalKey, 0);
           read == XIO_OK; read = xio_rd_next(activity_file, AR_DISTRIBUTION_RECORD, kDistributionByOriginalKey, 0)) {
        const x_date_type original = ar_record_date(activity_file, AR_DISTRIBUTION_RECORD, "RORDATE");
        if (!ar_same_customer(ar_record_text(activity_file, AR_DISTRIBUTION_RECORD, "RCUST"), customer_) ||
            ar_record_short(activity_file, AR_DISTRIBUTION_RECORD, "RORTYPE") != key.status_type ||
            xd_compare_dates(&original, &key.status_date) != 0 ||
            ar_record_short(activity_file, AR_DISTRIBUTION_RECORD, "RORSSEQ") != key.status_sequence ||
            ar_record_short(activity_file, AR_DISTRIBUTION_RECORD, "RORASEQ") != sequence)
          break;
        sum += ar_record_number(activity_file, AR_DISTRIBUTION_RECORD, "RRETAMT");
      }
      return sum;
    };
    // Adds up the overbilled retainage among the activity's own distribution records, which do not
    // name it as their original and so are missed by the sum above. Other amount types are passed
    // over.
    const auto own_overbilled = [&] {
      double sum = 0;
      ar_put_item_key(file, AR_DISTRIBUTION_RECORD, key);
      ar_put_record_number(file, AR_DISTRIBUTION_RECORD, "RASEQ", sequence);
      for (short read = xio_rd_ge(file, AR_DISTRIBUTION_RECORD, 0, 0);
           read == XIO_OK && ar_record_of_item(file, AR_DISTRIBUTION_RECORD, key) &&
           ar_record_short(file, AR_DISTRIBUTION_RECORD, "RASEQ") == sequence;
           read = xio_rd_next(file, AR_DISTRIBUTION_RECORD, 0, 0)) {
        const short type = ar_record_short(file, AR_DISTRIBUTION_RECORD, "RTYPE");
        if (type == AR_AMOUNT_RETAINAGE_OVERBILLED || type == AR_AMOUNT_TAX_RETAINAGE_OVERBILLED)
          sum += ar_record_number(file, AR_DISTRIBUTION_RECORD, "RRETAMT");
      }
      return sum;
    };
    // Released and overbilled retainage is stored as what it takes off the retainage held:
    // the releases of a billing add up to minus what it bills.
    double found = -referring(file);
    // The billing is complete with or without its own overbilled part. If it bills 10000 and the
    // releases add up to -10000, found is 10000 and matches. If they add up to -8000 and -2000 is
    // overbilled, 8000 - (-2000) gives 10000. Both sides are rounded because the sums are doubles.
    bool complete = zc_round(found) == zc_round(billed) || zc_round(found - own_overbilled()) == zc_round(billed);
    // An edit may also count releases that have moved to the history file; a void may not. With
    // 5000 found and -5000 in history, found becomes 10000 and a billing of 10000 can be edited,
    // though voiding it is refused.
    if (action == Action::Edit && !complete) {
      found -= own_overbilled() + referring(session_.Context()->history_activity_file);
      complete = zc_round(found) == zc_round(billed);
    }
    if (!complete) {
      if (action == Action::Void)
        ar_message_box_id(kMsgRetainageBilledVoid, ar_message_type_flags(XW_MSG_STOP), kRetainageBilledHelp, 0);
      else
        show(XW_MSG_STOP, kMsgRetainageReleasedMissing);
      return false;
    }
  }
  return true;
}

// On success the activity and status records are both locked and the context holds the activity.
// On failure the message is shown, the lists are freed and any lock taken is dropped, so the
// caller can simply return.
bool arAdjustMainWindow::LoadRow() {
  const arAdjustRow* row = SelectedRow();
  if (!row) return false;
  arActivityInfo& context = *session_.Context();
  const short file = context.activity_file;
  const bool activity_list = mode_ > AR_ADJUST_ALL_INVOICES;
  const arStatusKey key = ar_row_key(customer_, *row);
  // A copy is kept because the selected row belongs to the list, which can be rebuilt or selected
  // differently before ReleaseRow needs the key again.
  locked_row_ = *row;
  short status = XIO_OK;
  if (activity_list) {
    status = ReadRowRecord(1);
  } else {
    // An invoice list row knows only its item, so the item's first activity is located and locked.
    // The read can land on the next item's activity; that lock is given back and the row counts as
    // not found. The sequence found is stored for the later reads by key.
    ar_put_item_key(file, AR_ACTIVITY_RECORD, key);
    status = xio_rd_ge(file, AR_ACTIVITY_RECORD, 0, 1);
    if (status == XIO_OK && !ar_record_of_item(file, AR_ACTIVITY_RECORD, key)) {
      xio_unlock_record(file, AR_ACTIVITY_RECORD);
      status = XIO_NO_RECORD;
    }
    if (status == XIO_OK) locked_row_.activity_sequence = ar_record_short(file, AR_ACTIVITY_RECORD, "ASEQ");
  }
  const std::string activity_type =
      activity_list
          ? lower(ar_choice_text(file, AR_ACTIVITY_RECORD, "ATYPE", ar_record_short(file, AR_ACTIVITY_RECORD, "ATYPE")))
          : wklRepTermCode("<306>");
  // The row is marked locked as soon as the first record is, so that if the status record is in
  // use, ReleaseRow still gives back the activity. Were the first read to fail, the mark stays
  // free and ReleaseRow does nothing.
  if (status == XIO_OK) {
    SetRowLock(RowLock::Locked);
    ar_put_item_key(file, AR_STATUS_RECORD, key);
    status = xio_rd_record(file, AR_STATUS_RECORD, 0, 1);
    if (status == XIO_OK) {
      // The activity is read back at the activity record's position.
      ar_put_item_key(file, AR_ACTIVITY_RECORD, key);
      ar_put_record_number(file, AR_ACTIVITY_RECORD, "ASEQ", locked_row_.activity_sequence);
      status = xio_rd_record(file, AR_ACTIVITY_RECORD, 0, 0);
      if (status == XIO_OK && AR_READ_ACTIVITY_INFORMATION(&context) != 0) status = XIO_NO_RECORD;
    }
  }
  if (status == XIO_OK) return true;
  if (status == XIO_LOCKED) show(XW_MSG_STOP, kMsgInUse, activity_type);
  else xw_wr_message(0, XW_MSG_STOP, xio_io_error(file, status).c_str(), 0);
  session_.FreeActivityLists();
  ReleaseRow();
  return false;
}

void arAdjustMainWindow::SetRowLock(RowLock state) {
  X_DEBUG_CHECK(state != row_lock_, "a row is locked once and released once");
  row_lock_ = state;
}

// Does nothing unless a row is locked, so it may be called on each activation, failure or close.
// The unlock call takes no key, so each record is first read back by the saved key, without a new
// lock.
void arAdjustMainWindow::ReleaseRow() {
  if (row_lock_ != RowLock::Locked) return;
  const short file = session_.Context()->activity_file;
  const arStatusKey key = ar_row_key(customer_, locked_row_);
  ar_put_item_key(file, AR_ACTIVITY_RECORD, key);
  ar_put_record_number(file, AR_ACTIVITY_RECORD, "ASEQ", locked_row_.activity_sequence);
  if (xio_rd_record(file, AR_ACTIVITY_RECORD, 0, 0) == XIO_OK) xio_unlock_record(file, AR_ACTIVITY_RECORD);
  ar_put_item_key(file, AR_STATUS_RECORD, key);
  if (xio_rd_record(file, AR_STATUS_RECORD, 0, 0) == XIO_OK) xio_unlock_record(file, AR_STATUS_RECORD);
  SetRowLock(RowLock::Free);
}

bool arAdjustMainWindow::Refuse() {
  session_.FreeActivityLists();
  ReleaseRow();
  return false;
}

// After a window has opened, this method keeps no pointer to it and leaves the row locked while
// the user works. A window that fails to open is deleted, and Refuse frees the lists and the lock.
void arAdjustMainWindow::RunAction(Action action) {
  if (!CheckAction(action) || !LoadRow()) return;
  arActivityNode* activity = session_.Context()->current;
  switch (action) {
    case Action::Adjust: {
      if (activity->attachments) {
        delete activity->attachments;
        activity->attachments = nullptr;
      }
      if (locked_row_.kind == AR_ROW_PAYMENT) {
        if (!arPaymentAdjustWindow::OpenFor(session_, customer_, locked_row_)) Refuse();
        return;
      }
      auto* window = new arInvoiceAdjustWindow(session_, locked_row_.billing_invoice);
      if (!window->Open()) {
        delete window;
        Refuse();
      }
      return;
    }
    case Action::Void:
      VoidAction();
      return;
    case Action::Apply:
      // The button's current label decides between the two actions, so it must match the selected
      // row; UpdateButtons keeps it so. Unapplying is done by constructing the object, after which
      // the lists and the row are released at once.
      if (!apply_label_) {
        const arPaymentUnapply unapply(session_);
        session_.FreeActivityLists();
        ReleaseRow();
        return;
      }
      // Held in a member because the user's selection ends after this method has returned; the
      // message for that end commits and drops it. Filter conditions are passed only in the filter
      // mode, otherwise 0.
      apply_ = std::make_unique<arApplyCredit>(
          session_, mode_ == AR_ADJUST_FILTER_ACTIVITY && filter_ ? filter_->BuildConditions() : short{0});
      if (!apply_->Opened()) {
        apply_.reset();
        ReleaseRow();
      }
      return;
    case Action::ChangeCustomer:
      if (auto* window = new arChangeCustomerWindow(session_, customer_); !window->Open()) {
        delete window;
        Refuse();
      }
      return;
    case Action::Edit: {
      if (locked_row_.kind != AR_ROW_ADJUSTMENT) {
        if (!ar_open_edit_window(session_)) Refuse();
        return;
      }
      auto window = std::make_unique<arAdjustmentEditWindow>(session_);
      if (window->Open()) window.release();
      else Refuse();
      return;
    }
  }
}

// Opens the invoice or payment edit window by ATYPE and returns false for other types, when there
// is no current activity, or when the window does not open. The caller then has to release the
// row.
bool ar_open_edit_window(arAdjustSession& session) {
  arActivityNode* activity = session.Context()->current;
  if (!activity) return false;
  delete activity->attachments;
  activity->attachments = nullptr;
  // The current node is fetched again after the rewind, since rewinding may change which node is
  // current. Its lines pointer is cleared once the list is freed, so nothing can follow it into
  // freed memory.
  session.RewindActivityList(true);
  ar_free_transaction_list(session.Context()->current->lines);
  session.Context()->current->lines = nullptr;
  if (activity->ATYPE == AR_ACTIVITY_INVOICE) {
    auto* window = new arInvoiceEditWindow(session);
    if (window->Open()) return true;
    delete window;
  } else if (activity->ATYPE == AR_ACTIVITY_PAYMENT) {
    auto* window = new arPaymentEditWindow(session);
    if (window->Open()) return true;
    delete window;
  }
  return false;
}

// Relies on LoadRow having left the item's status record in the buffer. Only invoices go through
// the tests on origin and later activity; other activity goes straight to the void window. Each
// way out without a window passes through Refuse.
void arAdjustMainWindow::VoidAction() {
  arActivityInfo& context = *session_.Context();
  arActivityNode& activity = *context.current;
  const short file = context.activity_file;
  bool billing = false, service = false;
  short later = AR_NO_LATER_ACTIVITY;
  if (activity.ATYPE == AR_ACTIVITY_INVOICE) {
    billing = ar_record_short(file, AR_STATUS_RECORD, "SBLINV") == 1;
    service = ar_record_short(file, AR_STATUS_RECORD, "SSMINV") == 1;
    // The question comes up only for a service invoice whose SM link is gone. Any answer other
    // than yes ends the void.
    if (service && (xa_appl_installed("SM") != 1 || zc_interface_active("SM", "AR") != 1) &&
        xw_wr_message(0, XW_MSG_YES_NO,
                      "This <306> originated in SM and the SM is no longer installed or the interface from SM to "
                      "AR has been deactivated.\n\nDo you want to continue voiding without voiding the <306> in SM?",
                      0) != XW_ANSWER_YES) {
      Refuse();
      return;
    }
    // The settings may keep invoices of Billing or service management from being voided here.
    const bool billing_refused = billing && !session_.BillingChangesAllowed();
    if (billing_refused || (service && !session_.ServiceChangesAllowed())) {
      wklRCString message;
      message.Set(billing_refused ? kMsgBillingChangesOff : kMsgServiceChangesOff);
      message.AddString(billing_refused ? kMsgBillingChangesHelp : kMsgServiceChangesHelp);
      message.Display(XW_MSG_STOP);
      Refuse();
      return;
    }
    // Only AR_LATER_ACTIVITY stops the void; any other state is handed to the void window.
    later = session_.LaterActivityState();
    if (later == AR_LATER_ACTIVITY) {
      show(XW_MSG_STOP, kMsgLaterActivity);
      Refuse();
      return;
    }
  }
  session_.RewindActivityList(true);
  ar_free_transaction_list(context.current->lines);
  context.current->lines = nullptr;
  auto* window = new arVoidWindow(session_, later, billing, service);
  if (!window->Open()) {
    delete window;
    Refuse();
  }
}

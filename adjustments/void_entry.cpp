/*
 * Turns the session's loaded activity into its voided form in memory and deals with the NSF charge
 * that may hang on it. The lines are loaded, moved to the adjustment journal and reversed; the
 * activity then stays in the current list as a reversal or moves to the previous list. The charge
 * is found through the deposit item named by the activity's payment fields, and its reversal is
 * linked in as an activity of its own with one line. Setting the stored charge to zero is a
 * separate call, which the void window makes after the lists are stored and inside its
 * transaction.
 */
#include "adjustments/void_entry.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "adjustments/adjust_session.h"
#include "app/activity.h"
#include "app/gl_account_helper.h"
#include "entry/activity_records.h"
#include "platform/base/date.h"
#include "platform/io/io.h"
#include "platform/print/print_file.h"
#include "platform/text/format.h"
#include "platform/text/rcstring.h"
#include "platform/ui/message_box.h"

namespace {

enum : int { kMsgVoidedEmpty = 10408 };
// The type number that AADJTYN and TADJTYN hold for an NSF adjustment. void_window.cpp has its own
// constant of this name, so the two must stay equal.
constexpr short kNsfAdjustment = 9;
constexpr short kDepositItemRecord = 5;
constexpr short kNsfAccountIndex = 22;  // SNSFACT
constexpr const char* kVoidedText = "voided";

void put_date(short file, short record_type, const char* name, const x_date_type& date) {
  x_value_def value{};
  value.date = date;
  xio_put_field(file, record_type, xio_num(file, 2, record_type, name), &value);
}

// Zeroes the whole field first, so nothing of a longer old text stays behind the new one, and
// copies at most N - 1 characters to keep a final zero. In a field of 5, "voided" becomes "void";
// an empty text just clears the field.
template <size_t N>
void put(char (&target)[N], std::string_view text) {
  std::memset(target, 0, N);
  std::memcpy(target, text.data(), std::min(text.size(), N - 1));
}

// Nothing is summed: two lines of 50 and -50 still count as carrying amounts. A null list gives
// false.
bool has_amounts(const arTransactionNode* line) {
  for (; line; line = line->next)
    if (line->TAMT != 0 || line->retainage != 0 || line->RUNTBIL != 0) return true;
  return false;
}

}  // namespace

// Requires a current activity. The node itself survives both ways, so a pointer taken before the
// call stays good, but after a void in place context.current is a neighbour or null.
void ar_void_loaded_activity(arAdjustSession& session, bool reverses) {
  arActivityInfo& context = *session.Context();
  arActivityNode* activity = context.current;
  // The lines, their amounts taken back.
  session.LoadDistributions(true);
  session.MoveOutstandingToAmounts(true);
  ar_reverse_tran_sign(ar_first_line(activity->lines));
  activity->state = reverses ? AR_NODE_REVERSED : AR_NODE_REPLACED;
  for (arTransactionNode* line = ar_first_line(activity->lines); line; line = line->next) {
    line->TGLJRN = session.AdjustmentJournal();
    line->line_mark = AR_LINE_MARK_VOIDED;
  }
  // Only a notice, the void goes on either way. The customer is formatted in a copy because ACUST
  // must keep the form the records use.
  if (!has_amounts(ar_first_line(activity->lines))) {
    std::string customer = activity->ACUST;
    xk_format_field(300, 0, &customer);
    const zp_print_file_def* list = session.PrintFile(ZP_ADDITIONAL_INFORMATION);
    zp_put_info(list->handle, 1, nullptr, 0, wklRCString().Get(kMsgVoidedEmpty, activity->AINV, customer));
  }
  if (reverses) {
    for (arTransactionNode* line = ar_first_line(activity->lines); line; line = line->next) {
      // The lines of a reversing activity are in record terms.
      const int sign = ar_line_sign(*line, *activity);
      // All three amounts take the same factor: where ar_line_sign gives -1, a TAMT of -100
      // becomes 100.
      line->TAMT *= sign;
      line->retainage *= sign;
      line->RUNTBIL *= sign;
      line->state = AR_LINE_VOIDED;
      put(line->TDESC, kVoidedText);
    }
    return;
  }
  // Voided in place: the stored image goes to the front of the previous list.
  if (activity->previous) activity->previous->next = activity->next;
  if (activity->next) activity->next->previous = activity->previous;
  // With A, B, C and B voided, A and C are joined and A becomes current; without an A it is C, and
  // for a single activity null. This has to come before the activity's own links are overwritten
  // below.
  context.current = activity->previous ? activity->previous : activity->next;
  activity->previous = nullptr;
  // The first node is looked up, so the activity lands ahead of the whole list wherever
  // context.previous points in it.
  activity->next = ar_first_activity(context.previous);
  if (activity->next) activity->next->previous = activity;
  context.previous = activity;
}

namespace {

// Bank, deposit date, deposit id and sequence form the key. NsfCharge only looks and passes lock
// 0; ClearNsfCharge passes 1 because it writes the record back. On success the callers go on with
// PNSFCHG in the record just read.
short read_deposit_item(arAdjustSession& session, const arActivityNode& voided, short lock) {
  const short file = session.Context()->activity_file;
  xio_clr_record(file, kDepositItemRecord);
  ar_put_record_text(file, kDepositItemRecord, "PBANK", voided.APMTBNK);
  put_date(file, kDepositItemRecord, "PDEPDAT", voided.APMTDDT);
  ar_put_record_text(file, kDepositItemRecord, "PDEPID", voided.APMTDID);
  ar_put_record_number(file, kDepositItemRecord, "PDEPSEQ", voided.APMTDIM);
  return xio_rd_record(file, kDepositItemRecord, 0, lock);
}

}  // namespace

bool ar_put_nsf_charge_accounts(arAdjustSession& session, const arActivityNode& reversal, arTransactionNode& line) {
  if (!session.LedgerUpdate() || !session.AccountHelper()) return false;
  const arGLAccountHelper& helper = *session.AccountHelper();
  const short master = session.Context()->master_file;
  xio_clr_record(master, 1);
  ar_put_record_text(master, 1, "CUST", reversal.ACUST);
  // A customer that cannot be read counts as having no prefix, and the account is still looked up.
  const std::string customer_prefix =
      xio_rd_record(master, 1, 0, 0) == XIO_OK ? ar_record_text(master, 1, "CGLPREF") : "";
  arAccountText prefix{}, account{};
  helper.ChoosePrefix3(customer_prefix.c_str(), "", "", prefix);
  helper.GetDefaultAccount(kNsfAccountIndex, prefix, true, account, nullptr);
  // A reversal without lines leaves the debit accounts as they are in the line; the credit
  // accounts are put all the same.
  const arTransactionNode* first = reversal.lines ? ar_first_line(reversal.lines) : nullptr;
  const short method = session.Defaults().accounting_method;
  // Method 1 fills only TDA and TCA, method 2 only TDA2 and TCA2, and any other value fills both
  // pairs.
  if (method != 2) {
    if (first) std::memcpy(line.TDA, first->TDA, sizeof line.TDA);
    put(line.TCA, account);
  }
  if (method != 1) {
    if (first) std::memcpy(line.TDA2, first->TDA2, sizeof line.TDA2);
    put(line.TCA2, account);
  }
  line.TADATE = session.SessionDate();
  line.TGLJRN = session.AdjustmentJournal();
  return true;
}

// A failed read also gives 0, which the void window takes as no charge to reverse.
double NsfCharge(arAdjustSession& session, const arActivityNode& voided) {
  if (read_deposit_item(session, voided, 0) != XIO_OK) return 0;
  return ar_record_value(session.Context()->activity_file, kDepositItemRecord, "PNSFCHG").number;
}

// The charge is changed only after a successful read, and one status carries the failure of either
// the read or the replace to the message and the caller.
short ClearNsfCharge(arAdjustSession& session, const arActivityNode& voided) {
  const short file = session.Context()->activity_file;
  short status = read_deposit_item(session, voided, 1);
  if (status == XIO_OK) {
    ar_put_record_number(file, kDepositItemRecord, "PNSFCHG", 0);
    status = xio_rep_record(file, kDepositItemRecord);
  }
  if (status != XIO_OK) xw_wr_message(0, XW_MSG_STOP, xio_io_error(file, status).c_str(), 0);
  return status;
}

// Starts from a byte copy of the voided activity, so its customer and payment fields carry over,
// then clears what belongs to the invoice. For a charge of 25 the activity and its single line
// both get -25, and the other amounts are 0.
void AddNsfReversal(arAdjustSession& session, arActivityNode& voided, double c) {
  arActivityInfo& context = *session.Context();
  arActivityNode* node = ar_new_activity_node();
  std::memcpy(node, &voided, sizeof *node);
  node->ASEQ = 0;
  put(node->AINV, "");
  put(node->ADRAW, "");
  node->AINVDAT = node->ADUEDAT = node->ADISDAT = x_date_type{};
  for (auto* code : {&node->ACNTRT, &node->ACNTRTI, &node->AJOB, &node->AEXTRA}) put(*code, "");
  put(node->APHASE, "");
  put(node->ADESC, kVoidedText);
  node->state = AR_NODE_UNCHANGED;
  node->AAMT = -c;
  node->AFCAMT = node->balance = node->ARETHLD = node->ARETBLD = node->APPAMT = node->ADISAMT = 0;
  // The byte copy took the pointers along. They are dropped so that the two nodes do not share
  // lines or attachments and the copy does not claim the other's neighbours.
  node->attachments = nullptr;
  node->lines = node->second_lines = nullptr;
  node->previous = node->next = nullptr;

  arTransactionNode* line = ar_new_transaction_node();
  std::memcpy(line->TCUST, voided.ACUST, sizeof line->TCUST);
  xd_get_date(&line->TDATE);
  line->TREFDAT = voided.AACTDAT;
  line->TYPE = AR_TRAN_OTHER_ADJUSTMENT;
  line->TATYPE = AR_AMOUNT_NSF_CHARGE;
  // These are the four values read_deposit_item uses as its key, so the line names the deposit
  // item the charge came from.
  std::memcpy(line->TBANK, voided.APMTBNK, sizeof line->TBANK);
  line->TDEPDAT = voided.APMTDDT;
  std::memcpy(line->TDEPID, voided.APMTDID, sizeof line->TDEPID);
  line->TDEPSEQ = voided.APMTDIM;
  line->TADJTYN = kNsfAdjustment;
  std::memcpy(line->adjustment_type_text, voided.AADJTYA, sizeof line->adjustment_type_text);
  std::memcpy(line->adjustment_id, voided.AADJ, sizeof line->adjustment_id);
  std::memcpy(line->TREF, voided.AREF, sizeof line->TREF);
  std::memcpy(line->TDESC, voided.ADESC, sizeof line->TDESC);
  // Without the general ledger the line gets no accounts and no voided mark, but it is still added
  // with its amount.
  if (ar_put_nsf_charge_accounts(session, voided, *line)) line->line_mark = AR_LINE_MARK_VOIDED;
  line->TAMT = -c;
  line->state = AR_LINE_ADDED;
  ar_link_line(&node->lines, line);

  // Before the voided activity, which stays the current one.
  arActivityNode* current = context.current;
  // Voiding the only activity in place leaves no current one, and the node then becomes the whole
  // list.
  if (!current) {
    context.current = node;
    return;
  }
  node->next = current;
  node->previous = current->previous;
  if (current->previous) current->previous->next = node;
  current->previous = node;
}

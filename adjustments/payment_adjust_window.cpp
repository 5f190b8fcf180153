/*
 * Adjusts a stored payment in one of two ways: a refund takes back part or all of it, a reversal
 * takes back the whole check with its applications and can charge the customer for its return.
 * OnMessage validates the fields and hands OK to Finish, which fills the session context's
 * activity list through FinishRefund or FinishReversal and stores it with UpdateActivity. That
 * list is shared state which the filling changes in place, so a failed Finish reads the payment
 * again. payment_, copied at construction, supplies the keys for that and outlives the list.
 */
#include "adjustments/payment_adjust_window.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "adjustments/adjust_rows.h"
#include "adjustments/adjust_session.h"
#include "adjustments/adjustment_notes.h"
#include "adjustments/void_entry.h"
#include "adjustments/window_parts.h"
#include "app/activity.h"
#include "app/binding.h"
#include "app/gl_account_helper.h"
#include "app/messages.h"
#include "app/panel_fields.h"
#include "app/task.h"
#include "entry/activity_records.h"
#include "entry/grid.h"
#include "platform/base/date.h"
#include "platform/base/memory.h"
#include "platform/io/io.h"
#include "platform/io/qvio.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace {

// Message numbers: those shown through wklRCString().Display or ar_message_box_id, and the last
// two, which are texts of ARCOMMON used both as the choices of the type field and as the type text
// stored with the adjustment.
enum : int {
  kMsgAlreadyAdjusted = 704,
  kMsgNotLocked = 705,
  kMsgAppliedElsewhere = 715,
  kMsgInvalidType = 10384,
  kMsgAppliedToInvoice = 10385,
  kMsgAboveOriginal = 10386,
  kMsgNotDistributed = 10387,
  kMsgPrepaymentExceeds = 10400,
  kMsgAppliedToMany = 10417,
  kMsgRefundText = 10054,
  kMsgReversalText = 10055,
};
constexpr int kAppliedToManyHelp = 712, kAppliedToManyTopic = 44;

// The deposit item within the activity file, keyed by PBANK, PDEPDAT, PDEPID and PDEPSEQ. Its PAMT
// is the amount of the whole check, and PNSFCHG takes the charge of a reversal.
constexpr short kDepositItemRecord = 5;
// The activities of a deposit item: APMTBNK, APMTDDT, APMTDID, APMTDIM.
constexpr short kActivityByDepositItem = 5;
// Default accounts of the settings (arGLAccountHelper): the refund and the returned-check charge.
constexpr short kRefundAccount = 21;
// Right of the amount fields.
constexpr short kAttachmentIconRow = 4, kAttachmentIconColumn = 51;
// The deposit state in which the whole check may still be reversed.
constexpr short kDepositOpen = 1;

// What an adjustment of a payment tells of the item it adjusts (AADJTA): an invoice's payment,
// a payment on account, a prepayment.
constexpr short kAdjustsInvoicePayment = 3, kAdjustsOnAccount = 4, kAdjustsPrepayment = 5;

// The result goes into AADJTA and from there into each line's adjustment_kind. A type that is
// neither a prepayment nor on account counts as an invoice's payment.
short adjusts_kind(short payment_type) {
  switch (payment_type) {
    case AR_PAYMENT_PREPAYMENT: return kAdjustsPrepayment;
    case AR_PAYMENT_ON_ACCOUNT: return kAdjustsOnAccount;
    default: return kAdjustsInvoicePayment;
  }
}

// A copy of the node with copies of its lines; attachments and removed lines stay behind.
arActivityNode* copy_node(const arActivityNode& node) {
  arActivityNode* copy = ar_new_activity_node();
  *copy = node;
  // The assignment above copied the pointers too. They are cleared so that two nodes never own the
  // same lines or attachments and the copy is in no list until append_activity links it.
  copy->previous = copy->next = nullptr;
  copy->lines = copy->second_lines = nullptr;
  copy->attachments = nullptr;
  for (const arTransactionNode* line : ar_lines_of(node)) {
    arTransactionNode* made = ar_new_transaction_node();
    *made = *line;
    made->previous = made->next = nullptr;
    made->attachments = nullptr;
    ar_link_line(&copy->lines, made);
  }
  // The node must point at the first of its lines, wherever the linking left the pointer.
  copy->lines = ar_first_line(copy->lines);
  return copy;
}

// Links node after the last node of the list current belongs to.
void append_activity(arActivityNode* current, arActivityNode* node) {
  // current may stand anywhere in its list but must not be null. Two calls with the same current
  // give the order of the calls: ar_split_payment gets the changed payment first, then the rest.
  arActivityNode* last = current;
  while (last->next) last = last->next;
  last->next = node;
  node->previous = last;
}

}  // namespace

// --- the computations ----------------------------------------------------------------------

double ar_payment_amount(const arActivityNode& payment) {
  // A prepayment keeps its amount in APPAMT, other payments in AAMT. Reading and writing go
  // through this pair of functions, so that callers need not know which field holds the amount.
  return payment.APMTTYP == AR_PAYMENT_PREPAYMENT ? payment.APPAMT : payment.AAMT;
}

void ar_set_payment_amount(arActivityNode& payment, double amount) {
  (payment.APMTTYP == AR_PAYMENT_PREPAYMENT ? payment.APPAMT : payment.AAMT) = amount;
}

// Amounts are doubles that count cents, so rounding to whole numbers before comparing keeps a tiny
// binary remainder from making equal amounts differ.
bool ar_same_cents(double a, double b) { return std::llround(a) == std::llround(b); }

// Fills the lines in list order, each up to its outstanding amount, and returns what found no
// room. With 6000 and 7000 outstanding, a refund of 10000 puts 6000 and 4000 on the lines and
// returns 0; one of 15000 puts 6000 and 7000 and returns 2000. Lines after the amount is used up
// get 0. Retainage is cleared because a refund gives none back.
double ar_spread_refund(arActivityNode& refund, double amount) {
  long long rest = std::llround(amount);
  for (arTransactionNode* line : ar_lines_of(refund)) {
    const long long open = std::llround(line->outstanding);
    const long long taken = open < rest ? open : rest;
    line->TAMT = static_cast<double>(taken);
    line->retainage = 0;
    rest -= taken;
  }
  return static_cast<double>(rest);
}

// Divides a partly refunded payment into two nodes appended to its list, while the payment's own
// node is left for the caller to turn into the refund. For a payment of 13000 with lines of 6000
// and 7000 and a refund of 10000, the changed payment gets 10000 with 6000 and 4000, the new one
// 3000 with 0 and 3000. Call it before the payment's node is filled as an adjustment, since both
// copies and the whole amount are taken from it.
void ar_split_payment(arActivityInfo& context, double amount) {
  arActivityNode& payment = *context.current;
  const double whole = ar_payment_amount(payment);

  arActivityNode* changed = copy_node(payment);
  changed->state = AR_NODE_ADJUSTED;
  ar_set_payment_amount(*changed, amount);
  arActivityNode* rest = copy_node(payment);
  rest->state = AR_NODE_ADDED;
  // Zero sequence numbers, here and on the lines below, mark the rest as not yet on file. The
  // changed copy keeps its numbers, because it stands for the payment already stored.
  rest->ASEQ = 0;
  rest->ASTAT = AR_ACTIVITY_UNPOSTED;
  ar_set_payment_amount(*rest, whole - amount);
  // The refunded part keeps the lines' first amounts, the new payment what is left of each.
  long long left = std::llround(amount);
  // Both copies were made from the same lines in the same order, so index i names the same
  // original line in each and the two shares add up to what was outstanding on it.
  const std::vector<arTransactionNode*> kept = ar_lines_of(*changed), made = ar_lines_of(*rest);
  for (size_t i = 0; i < kept.size(); ++i) {
    const long long open = std::llround(kept[i]->outstanding);
    const long long taken = open < left ? open : left;
    left -= taken;
    kept[i]->TAMT = kept[i]->outstanding = static_cast<double>(taken);
    kept[i]->state = AR_LINE_ADJUSTED;
    made[i]->TAMT = made[i]->outstanding = static_cast<double>(open - taken);
    made[i]->RASEQ = made[i]->RDSEQ = 0;
    made[i]->TRUN = made[i]->TSEQ = 0;
    made[i]->state = AR_LINE_ADDED;
  }
  append_activity(&payment, changed);
  append_activity(&payment, rest);
}

// Takes back what is outstanding on each line, not what was first entered, and rebuilds the node's
// amount and retainage from those lines so that the header agrees with their sum.
void ar_take_back_lines(arActivityNode& reversal) {
  double amount = 0, retainage = 0;
  for (arTransactionNode* line : ar_lines_of(reversal)) {
    line->TAMT = line->outstanding;
    line->retainage = line->outstanding_retainage;
    amount += line->TAMT;
    retainage += line->retainage;
  }
  ar_set_payment_amount(reversal, amount);
  reversal.ARETHLD = retainage;
}

// --- the window ------------------------------------------------------------------------------

// Cancel and Attach are answered as in every window of the session (ar_window_ask).
static_assert(short{arPaymentAdjustWindow::kCancelButton} == short{C3_BUTTON_CANCEL} &&
              short{arPaymentAdjustWindow::kAttachButton} == short{C3_BUTTON_ATTACH});

// The copy of the payment drops its links and attachments, which belong to the context's list. Its
// plain fields stay usable after FreeActivityLists, when the payment has to be found on file
// again.
arPaymentAdjustWindow::arPaymentAdjustWindow(arAdjustSession& session, std::string list_customer, bool type_fixed)
    : arActivityWindow(session, "PMTADJ"), list_customer_(std::move(list_customer)), type_fixed_(type_fixed) {
  if (const arActivityNode* payment = session_.Context()->current) {
    payment_ = *payment;
    payment_.lines = payment_.second_lines = nullptr;
    payment_.previous = payment_.next = nullptr;
    payment_.attachments = nullptr;
  }
}

arPaymentAdjustWindow::~arPaymentAdjustWindow() = default;

// Refuses before a window exists. Once the deposit is no longer open only a refund is possible,
// and an invoice's payment cannot be refunded, so that combination has nothing to offer. In the
// other cases the deposit state decides whether the type is fixed. A window that fails to open is
// deleted here.
bool arPaymentAdjustWindow::OpenFor(arAdjustSession& session, const std::string& list_customer,
                                    const arAdjustRow& row) {
  if (ar_payment_adjusted(session, list_customer, row)) {
    wklRCString().Display(XW_MSG_STOP, kMsgAlreadyAdjusted);
    return false;
  }
  if (row.deposit_state != kDepositOpen && row.payment_type == AR_PAYMENT_INVOICE) {
    wklRCString().Display(XW_MSG_WARNING, kMsgAppliedToInvoice);
    return false;
  }
  auto* window = new arPaymentAdjustWindow(session, list_customer, row.deposit_state != kDepositOpen);
  if (window->Open()) return true;
  delete window;
  return false;
}

// Closed is final, and Filled is reached only from Typing. A failed Finish therefore has to go
// back to Typing before OK can be pressed again.
void arPaymentAdjustWindow::SetStep(Step step) {
  assert(step_ != Step::Closed);
  assert(step != Step::Filled || step_ == Step::Typing);
  step_ = step;
}

short arPaymentAdjustWindow::OnMessage(short message, short field, short type, short id, long /*a5*/, long /*a6*/) {
  if (const std::optional<short> answer = OnCommonMessage(message, id)) return *answer;
  switch (message) {
    case XW_MSG_FIELD_ENTERED: DrawButtons(); return 1;
    case XW_MSG_VALUE_CHANGING:
      if (field == PMTADJ_FIELD_TYPE) {
        // A choice below the refund, as from an empty field, becomes the first entry before the
        // amount fields are set up, since SetAmountFields depends on the type.
        if (AdjustmentType() < AR_ADJUST_REFUND) ar_put_field_number(panel_, PMTADJ_FIELD_TYPE, 1);
        SetAmountFields(true);
        DrawButtons();
      }
      return 1;
    case XW_MSG_FIELD_EVENT: {
      // OK checks the field the cursor is in, because that field has not been left yet; a key or
      // an exit checks the field of the event. xw_edit_panel then checks the whole panel, and its
      // nonzero result is the field to return to.
      const bool ok = type == XW_EVENT_BUTTON && id == kOkButton;
      if (type != XW_EVENT_KEY && type != XW_EVENT_EXIT && !ok) return 1;
      if (!ValidateField(ok ? xw_active_field(panel_) : field)) return 0;
      if (!ok) return 1;
      if (const short failing = xw_edit_panel(panel_)) {
        xw_set_active_field(panel_, failing);
        return 0;
      }
      if (!Finish()) return 0;
      // The main window's number goes into a local first, so that nothing of this object is read
      // after its panel is closed. The message is posted only once the adjustment is stored.
      const short main_window = session_.MainWindow();
      SetStep(Step::Closed);
      xw_cls_window(panel_);
      ar_post_adjustment_stored(main_window);
      return 0;
    }
    default: return 1;
  }
}

// --- fields --------------------------------------------------------------------------------

short arPaymentAdjustWindow::AdjustmentType() const {
  // The field holds the position in the list and the stored types start 7 higher: position 1 gives
  // 8 and position 2 gives 9. An empty field gives 7, below AR_ADJUST_REFUND, which the callers
  // test for.
  return static_cast<short>(ar_field_value(panel_, PMTADJ_FIELD_TYPE).number + 7);
}

double arPaymentAdjustWindow::FieldAmount(short field) const { return ar_field_value(panel_, field).number; }

void arPaymentAdjustWindow::PutAmount(short field, double amount) { ar_put_field_number(panel_, field, amount); }

// The type is set before SetAmountFields, which reads it to choose the field to open. That call
// writes nothing itself, because xw_wr_panel shows the whole panel afterwards. A fixed type starts
// on the refund, a free one on the reversal. The adjustment id issued here is given back by
// Cancel.
void arPaymentAdjustWindow::Init() {
  for (short field : {PMTADJ_FIELD_TYPE, PMTADJ_FIELD_ID, PMTADJ_FIELD_DATE, PMTADJ_FIELD_REFERENCE})
    wklExpandTextForField(panel_, field, 0);
  for (int text : {kMsgRefundText, kMsgReversalText})
    xw_ins_combo(panel_, PMTADJ_FIELD_TYPE, 0, wklRCString("ARCOMMON").Get(text).c_str());
  ar_put_field_number(panel_, PMTADJ_FIELD_TYPE, type_fixed_ ? 1 : 2);
  if (type_fixed_) wklDisableFieldWithText(panel_, PMTADJ_FIELD_TYPE, 1);
  ar_issue_adjustment_id(session_, panel_, PMTADJ_FIELD_ID, adjustment_id_);
  x_date_type today{};
  xd_get_date(&today);
  ar_put_field_date(panel_, PMTADJ_FIELD_DATE, today);
  SetAmountFields(false);
  xw_set_active_window(panel_);
  xw_wr_panel(panel_);
  xw_set_active_field(panel_, PMTADJ_FIELD_TYPE);
}

// Finds the payment by its item key and ASEQ from payment_, so it works with an empty activity
// list. On success the record is left in the file's buffer, where SetAmountFields takes the
// amounts and ReloadPayment starts its reading.
bool arPaymentAdjustWindow::ReadPaymentRecord() {
  const short file = session_.Context()->activity_file;
  ar_put_item_key(file, AR_ACTIVITY_RECORD, ar_item_key(payment_));
  ar_put_record_number(file, AR_ACTIVITY_RECORD, "ASEQ", payment_.ASEQ);
  return xio_rd_record(file, AR_ACTIVITY_RECORD, 0, 0) == XIO_OK;
}

// Only one of the two fields is open at a time. A refund lets the amount be entered and offers the
// payment's own; a reversal shows the whole deposit item, which can't be changed, and opens the
// charge. With AAMT -50000 and APPAMT 0 on file the refund offers 50000. An amount that can't be
// read is left empty for a refund and shown as 0 for a reversal.
void arPaymentAdjustWindow::SetAmountFields(bool write) {
  xw_init_fields(panel_, PMTADJ_FIELD_AMOUNT, PMTADJ_FIELD_CHARGE);
  wklDisableFieldWithText(panel_, PMTADJ_FIELD_AMOUNT, 1);
  wklDisableFieldWithText(panel_, PMTADJ_FIELD_CHARGE, 1);
  const short file = session_.Context()->activity_file;
  if (AdjustmentType() == AR_ADJUST_REFUND) {
    wklDisableFieldWithText(panel_, PMTADJ_FIELD_AMOUNT, 0);
    // The record holds receivable terms: the payment's amount is its negation.
    if (ReadPaymentRecord())
      PutAmount(PMTADJ_FIELD_AMOUNT, -ar_record_value(file, AR_ACTIVITY_RECORD, "AAMT").number -
                                         ar_record_value(file, AR_ACTIVITY_RECORD, "APPAMT").number);
  } else {
    wklDisableFieldWithText(panel_, PMTADJ_FIELD_CHARGE, 0);
    PutAmount(PMTADJ_FIELD_AMOUNT,
              FindDepositItem() == XIO_OK ? ar_record_value(file, kDepositItemRecord, "PAMT").number : 0);
  }
  if (write) xw_wr_panel(panel_);
}

// Clearing the record first keeps values of an earlier read out of the key. The result is the
// read's status, which callers must tell apart: XIO_LOCKED means another user holds the item, and
// only XIO_OK leaves its values in the buffer.
short arPaymentAdjustWindow::FindDepositItem(short lock) {
  const short file = session_.Context()->activity_file;
  xio_clr_record(file, kDepositItemRecord);
  ar_put_record_text(file, kDepositItemRecord, "PBANK", payment_.APMTBNK);
  ar_put_record_date(file, kDepositItemRecord, "PDEPDAT", payment_.APMTDDT);
  ar_put_record_text(file, kDepositItemRecord, "PDEPID", payment_.APMTDID);
  ar_put_record_number(file, kDepositItemRecord, "PDEPSEQ", payment_.APMTDIM);
  return xio_rd_record(file, kDepositItemRecord, 0, lock);
}

// Redraws everything, because the icon depends on whether the current activity has notes, which
// EditAttachments can change.
void arPaymentAdjustWindow::DrawButtons() {
  xw_clr_button(panel_, 0);
  xw_draw_button(panel_, kOkButton, "~OK", 0, 0, XW_BUTTON_DEFAULT);
  xw_draw_button(panel_, kCancelButton, "Cancel", 0, 0, 0);
  xw_draw_button(panel_, kAttachButton, "~Attach...", 0, 0, 0);
  const arActivityNode* payment = session_.Context()->current;
  ar_draw_attachment_icon(panel_, icon_, kAttachmentIconRow, kAttachmentIconColumn,
                          payment && payment->attachments && !payment->attachments->IsNull());
}

// Checks one field against the chosen type; fields without a rule pass. A refused value is
// replaced by one that would be accepted, so the user is not held in the field by the same error.
bool arPaymentAdjustWindow::ValidateField(short field) {
  const short type = AdjustmentType();
  if (field == PMTADJ_FIELD_TYPE) {
    if (type < AR_ADJUST_REFUND) {
      wklRCString().Display(XW_MSG_WARNING, kMsgInvalidType);
      return false;
    }
    if (type == AR_ADJUST_REFUND && payment_.APMTTYP == AR_PAYMENT_INVOICE) {
      wklRCString().Display(XW_MSG_WARNING, kMsgAppliedToInvoice);
      // Back to the reversal, so that the window can be left or finished.
      ar_put_field_number(panel_, PMTADJ_FIELD_TYPE, AR_ADJUST_REVERSAL - 7);
      SetAmountFields(true);
      return false;
    }
    return true;
  }
  if (field == PMTADJ_FIELD_AMOUNT && type == AR_ADJUST_REFUND) {
    // The limit comes from the copy made at opening, not from the list, which a failed Finish may
    // have emptied. For a payment of 50000, entering 50001 warns and puts 50000 back; 50000 itself
    // passes.
    const double limit = ar_payment_amount(payment_);
    const double amount = FieldAmount(PMTADJ_FIELD_AMOUNT);
    // A refund takes back more than nothing and at most the payment.
    const bool above = std::llround(amount) > std::llround(limit);
    if (!above && std::llround(amount) > 0) return true;
    if (above) wklRCString().Display(XW_MSG_WARNING, kMsgAboveOriginal);
    else xw_wr_message(0, XW_MSG_WARNING, wklRepTermCode("The amount to refund must be more than zero.").c_str(), 0);
    PutAmount(PMTADJ_FIELD_AMOUNT, limit);
    xw_wr_fields(panel_, PMTADJ_FIELD_AMOUNT, PMTADJ_FIELD_AMOUNT);
    return false;
  }
  if (field == PMTADJ_FIELD_CHARGE && type == AR_ADJUST_REVERSAL && std::llround(FieldAmount(field)) < 0) {
    xw_wr_message(0, XW_MSG_WARNING, "The charge for the returned check can't be negative.", 0);
    PutAmount(PMTADJ_FIELD_CHARGE, 0);
    xw_wr_fields(panel_, PMTADJ_FIELD_CHARGE, PMTADJ_FIELD_CHARGE);
    return false;
  }
  return true;
}

// --- building the adjustment ------------------------------------------------------------------

void arPaymentAdjustWindow::FillActivity(arActivityNode& node, short adjustment_type, short status_word) {
  node.ASEQ = 0;
  node.ATYPE = AR_ACTIVITY_ADJUSTMENT;
  node.ASTAT = AR_ACTIVITY_UNPOSTED;
  const x_date_type date = ar_field_value(panel_, PMTADJ_FIELD_DATE).date;
  node.AACTDAT = node.AADJDAT = date;
  node.AADJTA = status_word;
  node.AADJTYN = adjustment_type;
  ar_put_fixed(node.AADJTYA, wklRCString("ARCOMMON").Get(adjustment_type == AR_ADJUST_REFUND ? kMsgRefundText
                                                                                             : kMsgReversalText));
  ar_put_fixed(node.AADJ, ar_field_value(panel_, PMTADJ_FIELD_ID).alpha);
  ar_put_fixed(node.AREF, ar_field_value(panel_, PMTADJ_FIELD_REFERENCE).alpha);
  ar_put_fixed(node.ADESC, ar_field_value(panel_, PMTADJ_FIELD_DESCRIPTION).alpha);
  node.state = AR_NODE_ADDED;
}

// Gives the node's lines its header values and makes them new entries. TDATE is today, TREFDAT the
// adjustment's date and TADATE the session's date, so the three can differ.
void arPaymentAdjustWindow::FillLines(arActivityNode& node) {
  const bool ledger = session_.LedgerUpdate() && session_.AccountHelper();
  const short method = session_.Defaults().accounting_method;
  for (arTransactionNode* line : ar_lines_of(node)) {
    xd_get_date(&line->TDATE);
    line->TREFDAT = node.AADJDAT;
    line->TRUN = line->TSEQ = 0;
    line->TYPE = AR_TRAN_OTHER_ADJUSTMENT;
    line->TDEPTYN = node.deposit_type;
    std::memcpy(line->TDEPTYA, node.deposit_type_text, sizeof line->TDEPTYA);
    line->TPMTTYP = node.APMTTYP;
    std::memcpy(line->TPMT, node.APMT, sizeof line->TPMT);
    std::memcpy(line->TBANK, node.APMTBNK, sizeof line->TBANK);
    line->TDEPDAT = node.APMTDDT;
    std::memcpy(line->TDEPID, node.APMTDID, sizeof line->TDEPID);
    line->TDEPSEQ = node.APMTDIM;
    line->adjustment_kind = node.AADJTA;
    line->TADJTYN = node.AADJTYN;
    std::memcpy(line->adjustment_type_text, node.AADJTYA, sizeof line->adjustment_type_text);
    std::memcpy(line->adjustment_id, node.AADJ, sizeof line->adjustment_id);
    std::memcpy(line->TREF, node.AREF, sizeof line->TREF);
    std::memcpy(line->TDESC, node.ADESC, sizeof line->TDESC);
    line->RRETA[0] = line->RTXRTA[0] = '\0';
    if (ledger) {
      // Accounting method 1 keeps only the first pair of accounts and method 2 only the second;
      // another method keeps both. Without the ledger update both pairs are emptied. The later
      // account steps work on what is left here.
      if (method == 2) line->TDA[0] = line->TCA[0] = '\0';
      if (method == 1) line->TDA2[0] = line->TCA2[0] = '\0';
      line->TADATE = session_.SessionDate();
      line->TGLJRN = session_.AdjustmentJournal();
    } else {
      line->TDA[0] = line->TCA[0] = line->TDA2[0] = line->TCA2[0] = '\0';
      line->TADATE = x_date_type{};
      line->TGLJRN = 0;
    }
    line->RASEQ = 0;
    line->TENTLIN = 0;
    line->state = AR_LINE_ADDED;
  }
}

void arPaymentAdjustWindow::SplitPayment(double amount) { ar_split_payment(*session_.Context(), amount); }

bool arPaymentAdjustWindow::FillRefund() {
  arActivityNode& refund = *session_.Context()->current;
  // What the lines hold decides the refund before anything is split.
  double amount = FieldAmount(PMTADJ_FIELD_AMOUNT);
  // The spread works on the lines of the payment itself and must come before the split, which
  // needs the final amount. If 15000 was entered but 13000 is outstanding, 2000 is missing: the
  // user is told, the field shows 13000 and the refund goes on with that.
  const double missing = ar_spread_refund(refund, amount);
  if (std::llround(missing) != 0) {
    amount -= missing;
    wklRCString().Display(XW_MSG_WARNING, kMsgNotDistributed);
    PutAmount(PMTADJ_FIELD_AMOUNT, amount);
    xw_wr_fields(panel_, PMTADJ_FIELD_AMOUNT, PMTADJ_FIELD_AMOUNT);
  }
  if (std::llround(amount) <= 0) {
    xw_wr_message(0, XW_MSG_WARNING, wklRepTermCode("Nothing of this <307> is left to refund.").c_str(), 0);
    return false;
  }
  // A refund of the whole payment leaves nothing to carry on, so it needs no split. The split has
  // to come before FillActivity, while the node still describes the payment.
  if (!ar_same_cents(amount, ar_payment_amount(refund))) SplitPayment(amount);

  FillActivity(refund, AR_ADJUST_REFUND, adjusts_kind(refund.APMTTYP) == kAdjustsOnAccount ? kAdjustsOnAccount
                                                                                           : kAdjustsPrepayment);
  ar_set_payment_amount(refund, amount);
  refund.ARETHLD = 0;
  FillLines(refund);
  if (session_.LedgerUpdate() && session_.AccountHelper()) {
    // The refund takes the money off the payment's credit account into the refund account.
    const arGLAccountHelper& helper = *session_.AccountHelper();
    arAccountText account{};
    // The credit account must be copied to the debit side before it is overwritten. A pair without
    // a credit account is skipped, so one that FillLines emptied gets no refund account.
    for (arTransactionNode* line : ar_lines_of(refund)) {
      if (line->TCA[0]) {
        std::memcpy(line->TDA, line->TCA, sizeof line->TDA);
        helper.GetDefaultAccount(kRefundAccount, line->TDA, false, account, nullptr);
        ar_put_fixed(line->TCA, account);
      }
      if (line->TCA2[0]) {
        std::memcpy(line->TDA2, line->TCA2, sizeof line->TDA2);
        helper.GetDefaultAccount(kRefundAccount, line->TDA2, false, account, nullptr);
        ar_put_fixed(line->TCA2, account);
      }
    }
  }
  return true;
}

// Works on the context's current activity, so FinishReversal calls it once for each application
// just read. The accounts are swapped to undo the original posting, after FillLines has emptied
// the pair that is not used.
void arPaymentAdjustWindow::FillReversal() {
  arActivityNode& reversal = *session_.Context()->current;
  FillActivity(reversal, AR_ADJUST_REVERSAL, adjusts_kind(reversal.APMTTYP));
  FillLines(reversal);
  if (session_.LedgerUpdate() && session_.AccountHelper())
    for (arTransactionNode* line : ar_lines_of(reversal)) {
      ar_swap_accounts(line->TDA, line->TCA);
      ar_swap_accounts(line->TDA2, line->TCA2);
    }
  ar_take_back_lines(reversal);
}

// Starts from a copy of the last reversal, so the charge shares its customer, check, adjustment id
// and texts, then clears the invoice, draw, contract and job, since the charge belongs to none of
// them. The new node goes right behind the reversal and becomes current. It must run after
// FillReversal, whose values it copies.
void arPaymentAdjustWindow::AddCharge() {
  arActivityInfo& context = *session_.Context();
  arActivityNode& current = *context.current;
  arActivityNode* charge = ar_new_activity_node();
  *charge = current;
  charge->previous = charge->next = nullptr;
  charge->lines = charge->second_lines = nullptr;
  charge->attachments = nullptr;
  charge->ASEQ = 0;
  charge->AINV[0] = charge->ADRAW[0] = '\0';
  charge->AINVDAT = charge->ADUEDAT = charge->ADISDAT = x_date_type{};
  charge->ACNTRT[0] = charge->ACNTRTI[0] = charge->AJOB[0] = charge->AEXTRA[0] = charge->APHASE[0] = '\0';
  const double amount = FieldAmount(PMTADJ_FIELD_CHARGE);
  charge->AAMT = amount;
  charge->AFCAMT = charge->ARETHLD = charge->ARETBLD = charge->APPAMT = charge->ADISAMT = 0;
  charge->state = AR_NODE_ADDED;

  // The charge gets a single new line instead of copies of the reversal's lines, whose amounts
  // belong to the items taken back.
  arTransactionNode* line = ar_new_transaction_node();
  std::memcpy(line->TCUST, charge->ACUST, sizeof line->TCUST);
  xd_get_date(&line->TDATE);
  line->TREFDAT = charge->AACTDAT;
  line->TYPE = AR_TRAN_OTHER_ADJUSTMENT;
  line->TATYPE = AR_AMOUNT_NSF_CHARGE;
  std::memcpy(line->TBANK, charge->APMTBNK, sizeof line->TBANK);
  line->TDEPDAT = charge->APMTDDT;
  std::memcpy(line->TDEPID, charge->APMTDID, sizeof line->TDEPID);
  line->TDEPSEQ = charge->APMTDIM;
  line->adjustment_kind = kAdjustsInvoicePayment;
  line->TADJTYN = AR_ADJUST_REVERSAL;
  std::memcpy(line->adjustment_type_text, charge->AADJTYA, sizeof line->adjustment_type_text);
  std::memcpy(line->adjustment_id, charge->AADJ, sizeof line->adjustment_id);
  std::memcpy(line->TREF, charge->AREF, sizeof line->TREF);
  std::memcpy(line->TDESC, charge->ADESC, sizeof line->TDESC);
  // The customer owes the charge: the receivable the reversal debits, against the charge account.
  ar_put_nsf_charge_accounts(session_, current, *line);
  line->TAMT = amount;
  line->state = AR_LINE_ADDED;
  charge->lines = line;

  charge->next = current.next;
  if (current.next) current.next->previous = charge;
  current.next = charge;
  charge->previous = &current;
  context.current = charge;
}

// Takes the notes off the first activity and hands them to the caller, who must pass them to
// GiveNotes. This lets them survive FreeActivityLists.
qvioAttachments* arPaymentAdjustWindow::TakeNotes() {
  arActivityNode* first = ar_first_activity(session_.Context()->current);
  if (!first) return nullptr;
  qvioAttachments* notes = first->attachments;
  first->attachments = nullptr;
  return notes;
}

// Takes ownership in each case: the first activity gets the notes if it has none, otherwise they
// are deleted. The caller must not use the pointer afterwards.
void arPaymentAdjustWindow::GiveNotes(qvioAttachments* notes) {
  arActivityNode* first = ar_first_activity(session_.Context()->current);
  if (first && !first->attachments) first->attachments = notes;
  else delete notes;
}

// Discards an adjustment that was filled but not stored and reads the payment as it is on file,
// keeping the notes entered so far. If the payment can't be read the list stays empty, and the
// next Finish tries again.
void arPaymentAdjustWindow::ReloadPayment() {
  arActivityInfo& context = *session_.Context();
  qvioAttachments* notes = TakeNotes();
  session_.FreeActivityLists();
  if (ReadPaymentRecord()) AR_READ_ACTIVITY_INFORMATION(&context);
  GiveNotes(notes);
}

// Both ways change the list in place, so after a failure it is reloaded; otherwise a second OK
// would adjust nodes that are already adjustments. The notes are written last, once the adjustment
// they belong to is on file.
bool arPaymentAdjustWindow::Finish() {
  if (!session_.Context()->current) ReloadPayment();
  if (!session_.Context()->current) return false;
  SetStep(Step::Filled);
  const bool stored = AdjustmentType() == AR_ADJUST_REFUND ? FinishRefund() : FinishReversal();
  if (!stored) {
    ReloadPayment();
    SetStep(Step::Typing);
    return false;
  }
  if (const arActivityNode* adjustment = ar_first_activity(session_.Context()->current))
    ar_write_adjustment_notes(session_, *adjustment);
  return true;
}

// The lines are loaded before FillRefund spreads the amount over them. The list is then rewound to
// its first activity, and UpdateActivity stores it as a whole: the refund and, after a split, both
// parts of the payment.
bool arPaymentAdjustWindow::FinishRefund() {
  session_.LoadDistributions(true);
  if (!FillRefund()) return false;
  session_.RewindActivityList(true);
  session_.Context()->current = ar_first_activity(session_.Context()->current);
  if (!session_.ConfirmPrepaymentExcess(kMsgPrepaymentExceeds)) return false;
  xw_start_wait("");
  const short stored = session_.UpdateActivity(false);
  xw_stop_wait();
  return stored == XIO_OK;
}

bool arPaymentAdjustWindow::FinishReversal() {
  arActivityInfo& context = *session_.Context();
  const short file = context.activity_file;
  // The whole check is taken back: no one else changes its deposit item meanwhile.
  const short held = FindDepositItem(1);
  if (held == XIO_LOCKED) {
    wklRCString().Display(XW_MSG_STOP, kMsgNotLocked);
    return false;
  }
  // Releases the deposit item on each way out, after the commit or rollback too. If the item could
  // not be read nothing was locked, so nothing is unlocked; its amount then counts as 0 and no
  // charge is recorded on it.
  struct Unlock {
    short file;
    bool locked;
    ~Unlock() {
      if (locked) xio_unlock_record(file, kDepositItemRecord);
    }
  } unlock{file, held == XIO_OK};
  const double deposit_item = held == XIO_OK ? ar_record_value(file, kDepositItemRecord, "PAMT").number : 0;

  // Every application of the check that is not hidden.
  std::vector<arAdjustRow> applications;
  xio_clr_record(file, AR_ACTIVITY_RECORD);
  ar_put_record_text(file, AR_ACTIVITY_RECORD, "APMTBNK", payment_.APMTBNK);
  ar_put_record_date(file, AR_ACTIVITY_RECORD, "APMTDDT", payment_.APMTDDT);
  ar_put_record_text(file, AR_ACTIVITY_RECORD, "APMTDID", payment_.APMTDID);
  ar_put_record_number(file, AR_ACTIVITY_RECORD, "APMTDIM", payment_.APMTDIM);
  // Reading starts at the first activity at or after the key and stops at the first one of another
  // deposit item. The rows are collected before any is processed, because the next loop reads the
  // same record by another key and would lose the place in this walk.
  for (short read = xio_rd_ge(file, AR_ACTIVITY_RECORD, kActivityByDepositItem, 0); read == XIO_OK;
       read = xio_rd_next(file, AR_ACTIVITY_RECORD, kActivityByDepositItem, 0)) {
    const auto value = [&](const char* name) { return ar_record_value(file, AR_ACTIVITY_RECORD, name); };
    const x_date_type deposited = value("APMTDDT").date;
    if (ar_record_text(file, AR_ACTIVITY_RECORD, "APMTBNK") != payment_.APMTBNK ||
        xd_compare_dates(&deposited, &payment_.APMTDDT) != 0 ||
        ar_record_text(file, AR_ACTIVITY_RECORD, "APMTDID") != payment_.APMTDID ||
        static_cast<short>(value("APMTDIM").number) != payment_.APMTDIM)
      break;
    if (static_cast<short>(value("ASTAT").number) == AR_ACTIVITY_HIDDEN) continue;
    arAdjustRow row;
    row.status_type = static_cast<short>(value("ASTYPE").number);
    row.status_date = value("ADATE").date;
    row.status_sequence = static_cast<short>(value("ASSEQ").number);
    row.activity_sequence = static_cast<short>(value("ASEQ").number);
    const short activity_type = static_cast<short>(value("ATYPE").number);
    row.kind = activity_type == AR_ACTIVITY_PAYMENT ? AR_ROW_PAYMENT : AR_ROW_ADJUSTMENT;
    row.adjustment_type = static_cast<short>(value("AADJTYN").number);
    row.payment_type = static_cast<short>(value("APMTTYP").number);
    if (activity_type == AR_ACTIVITY_PAYMENT) applications.push_back(row);
  }

  qvioAttachments* notes = TakeNotes();
  session_.FreeActivityLists();
  double total = 0;
  for (const arAdjustRow& row : applications) {
    arStatusKey key{};
    ar_put_fixed(key.customer, payment_.ACUST);
    key.status_type = row.status_type;
    key.status_date = row.status_date;
    key.status_sequence = row.status_sequence;
    ar_put_item_key(file, AR_ACTIVITY_RECORD, key);
    ar_put_record_number(file, AR_ACTIVITY_RECORD, "ASEQ", row.activity_sequence);
    if (xio_rd_record(file, AR_ACTIVITY_RECORD, 0, 0) != XIO_OK || AR_READ_ACTIVITY_INFORMATION(&context) != 0) {
      GiveNotes(notes);
      return false;
    }
    session_.LoadDistributions(true);
    // The retainage a payment paid is part of the check.
    total += ar_payment_amount(*context.current) + context.current->ARETHLD;
    if (ar_payment_adjusted(session_, list_customer_, row)) {
      GiveNotes(notes);
      wklRCString().Display(XW_MSG_STOP, kMsgAppliedElsewhere);
      return false;
    }
    FillReversal();
  }
  GiveNotes(notes);
  // With no applications the list is still empty, and there is nothing to reverse.
  if (!context.current) return false;
  if (std::llround(FieldAmount(PMTADJ_FIELD_CHARGE)) != 0) AddCharge();
  // The applications read must make up the whole check, or part of it would stay applied after the
  // reversal. The charge is not in the total, so adding it before this test does not disturb the
  // comparison.
  if (!ar_same_cents(deposit_item, total)) {
    ar_message_box_id(kMsgAppliedToMany, ar_message_type_flags(XW_MSG_STOP), kAppliedToManyHelp, kAppliedToManyTopic);
    return false;
  }
  session_.RewindActivityList(true);
  context.current = ar_first_activity(context.current);
  if (!session_.ConfirmPrepaymentExcess(kMsgPrepaymentExceeds)) return false;
  // The reversal and its charge on the deposit item, where a void of the reversal finds the
  // charge to take back, are written together or not at all.
  if (xio_start_transaction() != XIO_OK) {
    xw_wr_message(panel_, XW_MSG_STOP, xio_io_error(file, XIO_RETRY).c_str(), 0);
    return false;
  }
  xw_start_wait("");
  short stored = session_.UpdateActivity(false);
  // The charge is recorded even when it is 0, which replaces an amount left on the item. It is
  // skipped if the item was not found. A failure of either step rolls both back.
  if (stored == XIO_OK && held == XIO_OK) stored = RecordCharge(FieldAmount(PMTADJ_FIELD_CHARGE));
  xw_stop_wait();
  if (stored != XIO_OK) {
    xio_rollback_transaction();
    return false;
  }
  const short committed = xio_commit_transaction();
  if (committed != XIO_OK) xw_wr_message(panel_, XW_MSG_STOP, xio_io_error(file, committed).c_str(), 0);
  return committed == XIO_OK;
}

// Reads the item again just before rewriting it, so the other fields go back as they are on file.
// The charge replaces PNSFCHG and is not added to it. An error is shown here, and the returned
// status makes the caller roll back.
short arPaymentAdjustWindow::RecordCharge(double charge) {
  const short file = session_.Context()->activity_file;
  short status = FindDepositItem(0);
  if (status == XIO_OK) {
    ar_put_record_number(file, kDepositItemRecord, "PNSFCHG", charge);
    status = xio_rep_record(file, kDepositItemRecord);
  }
  if (status != XIO_OK) xw_wr_message(panel_, XW_MSG_STOP, xio_io_error(file, status).c_str(), 0);
  return status;
}

// Gives back the adjustment id issued in Init. Nothing has to be undone on file, since only Finish
// stores the adjustment.
void arPaymentAdjustWindow::Cancel() {
  if (arDocNumber* numbers = session_.AdjustmentNumbers()) numbers->Rollback();
  SetStep(Step::Closed);
  xw_cls_window(panel_);
}

bool arPaymentAdjustWindow::EditAttachments() {
  arActivityNode* node = session_.Context()->current;
  if (!node) return true;
  // The activity is written only on Finish: the notes stay with the node until then.
  ar_edit_adjustment_notes(session_, panel_, *node);
  DrawButtons();
  return true;
}

bool arPaymentAdjustWindow::ShowAttachmentList() {
  if (arActivityNode* node = session_.Context()->current) ar_list_adjustment_notes(session_, *node, attachment_entry_);
  return true;
}

// The attachment entry is dropped before the activity lists are freed.
void arPaymentAdjustWindow::Release() {
  ar_drop_adjustment_notes(session_, attachment_entry_);
  session_.FreeActivityLists();
}

/*
 * Edits a stored payment in place: Init shows the session's current activity on the panel and in a
 * distribution grid, and Finish checks and stores the result. OpenDistributions turns the loaded
 * lines into editable amounts and, for a payment of an invoice, adds the invoice's other open
 * distributions at zero. Finish compares the typed amount with the line total, checks the deposit,
 * drops untouched zero lines and derives the node states that the session's update works from. The
 * deposit records then move by the difference from the amount noted at opening. Money is compared
 * in whole cents throughout.
 */
#include "adjustments/payment_edit_window.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "adjustments/adjp_dist_grid.h"
#include "adjustments/adjust_session.h"
#include "adjustments/change_customer_window.h"
#include "adjustments/window_parts.h"
#include "app/activity.h"
#include "app/binding.h"
#include "app/panel_fields.h"
#include "app/task.h"
#include "entry/activity_records.h"
#include "entry/grid_layout.h"
#include "entry/views.h"
#include "platform/base/date.h"
#include "platform/base/memory.h"
#include "platform/base/money.h"
#include "platform/io/io.h"
#include "platform/io/qvio.h"
#include "platform/text/format.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace {

// All of these but kMsgNoChanges refuse the entry and keep the user in the window; kMsgNoChanges
// is a warning after which Finish still answers true.
enum : int {
  kMsgNoChanges = 10390,
  kMsgNotBalanced = 10391,
  kMsgPrepaymentApplied = 10398,
  kMsgDepositNotFound = 10409,
  kMsgNegativeDeposit = 10411,
};

constexpr short kDepositRecord = 4, kDepositItemRecord = 5;
constexpr short kAttachmentIconRow = 14, kAttachmentIconColumn = 174;

// Amounts are doubles that count cents. Comparing them as integers keeps a remainder of double
// arithmetic, such as 9999.9999999 against 10000, from looking like a difference.
long long cents(double amount) { return std::llround(zc_round(amount)); }

// Drops the distributions offered at zero that the user left at zero: they are no change.
void drop_untouched_offers(arActivityNode& payment) {
  // The loop runs over a vector of pointers taken beforehand, so a line can be unlinked and freed
  // without losing the way to the next one. Only added lines qualify: a loaded line that the user
  // set to zero is a real change and stays.
  for (arTransactionNode* line : ar_lines_of(payment)) {
    if (line->state != AR_LINE_ADDED || cents(line->TAMT) != 0 || cents(line->retainage) != 0) continue;
    if (line->previous) line->previous->next = line->next;
    if (line->next) line->next->previous = line->previous;
    // payment.lines must not point at a freed line. It moves to a neighbour, or becomes null when
    // the last line goes, and is rewound to the head of the list after the loop.
    if (payment.lines == line) payment.lines = line->next ? line->next : line->previous;
    delete line->attachments;
    x_free(line);
  }
  payment.lines = payment.lines ? ar_first_line(payment.lines) : nullptr;
}

// An empty code stays empty instead of being run through the format. TakePanelChanges undoes the
// formatting of the contract before comparing it with the stored one.
std::string code_text(short format, const char* code) {
  std::string text = code;
  if (!text.empty()) xk_format_field(format, 0, &text);
  return text;
}

}  // namespace

// Example: an invoice payment with an ordinary line of 10000 plus 500 retainage and a credit line
// of 2000 distributes 10500 - 2000 = 8500. With any other payment type the same lines add up to
// 12500.
long long ar_payment_distributed_cents(const arActivityNode& payment) {
  long long total = 0;
  for (const arTransactionNode* line : ar_lines_of(payment.lines)) {
    const long long amount = cents(line->TAMT) + cents(line->retainage);
    const bool taken_off = line->TPMTTYP == AR_PAYMENT_INVOICE &&
                           (line->TATYPE == AR_AMOUNT_CREDIT || line->TATYPE == AR_AMOUNT_PREPAYMENT);
    total += taken_off ? -amount : amount;
  }
  return total;
}

// --- the window ----------------------------------------------------------------------------

arPaymentEditWindow::arPaymentEditWindow(arAdjustSession& session)
    : arEditWindow(session, "PMTEDT",
                   {.first_field = PMTEDT_FIELD_TYPE,
                    .last_field = PMTEDT_FIELD_AMOUNT,
                    .notes_term = "<307F>",
                    .icon_row = kAttachmentIconRow,
                    .icon_column = kAttachmentIconColumn}) {}

// Defined here because the header only declares ADJPdistGrid, and the unique_ptr needs the
// complete type to delete it.
arPaymentEditWindow::~arPaymentEditWindow() = default;

// Null before Init has built the grid and after DropGrid, which is why Finish tests grid_ before
// using it.
c3Grid* arPaymentEditWindow::LinesGrid() const { return grid_.get(); }

void arPaymentEditWindow::DropGrid() { grid_.reset(); }

void arPaymentEditWindow::Init() {
  for (short field = PMTEDT_FIELD_TYPE; field <= PMTEDT_FIELD_DEPOSIT; ++field) wklExpandTextForField(panel_, field, 0);
  for (short field : {PMTEDT_FIELD_CONTRACT, PMTEDT_FIELD_CONTRACT_ITEM}) {
    if (session_.ContractsActive()) wklExpandTextForField(panel_, field, 0);
    else wklHideFieldWithText(panel_, field, 1);
  }
  for (short field : {PMTEDT_FIELD_JOB, PMTEDT_FIELD_EXTRA}) {
    if (session_.JobCostActive()) wklExpandTextForField(panel_, field, 0);
    else wklHideFieldWithText(panel_, field, 1);
  }
  for (short field : {PMTEDT_FIELD_REFERENCE, PMTEDT_FIELD_AMOUNT}) wklExpandTextForField(panel_, field, 0);

  arActivityInfo& context = *session_.Context();
  arActivityNode& payment = *context.current;
  const short file = context.activity_file;
  const short type_field = xio_num(file, 2, AR_ACTIVITY_RECORD, "APMTTYP");
  char text[64];
  // The items are numbered from 1 and read until the file has no more, so the list follows the
  // field's definition and APMTTYP can be put as an item number.
  for (short item = 1; xio_get_item_alpha(file, type_field, item, text, sizeof text) == XIO_OK; ++item)
    xw_ins_combo(panel_, PMTEDT_FIELD_TYPE, item, text);
  ar_put_field_number(panel_, PMTEDT_FIELD_TYPE, payment.APMTTYP);
  ar_put_field_text(panel_, PMTEDT_FIELD_PAYMENT, payment.APMT);
  ar_put_field_text(panel_, PMTEDT_FIELD_INVOICE, payment.AINV);
  ar_put_field_text(panel_, PMTEDT_FIELD_BANK, payment.APMTBNK);
  ar_put_field_date(panel_, PMTEDT_FIELD_DEPOSIT_DATE, payment.APMTDDT);
  ar_put_field_text(panel_, PMTEDT_FIELD_DEPOSIT, payment.APMTDID);
  ar_put_field_text(panel_, PMTEDT_FIELD_CONTRACT, code_text(XK_CONTRACT, payment.ACNTRT));
  ar_put_field_text(panel_, PMTEDT_FIELD_CONTRACT_ITEM, code_text(XK_CONTRACT_ITEM, payment.ACNTRTI));
  ar_put_field_text(panel_, PMTEDT_FIELD_JOB, code_text(XK_JOB, payment.AJOB));
  ar_put_field_text(panel_, PMTEDT_FIELD_EXTRA, payment.AEXTRA);
  ar_put_field_text(panel_, PMTEDT_FIELD_REFERENCE, payment.AREF);
  ar_put_field_text(panel_, PMTEDT_FIELD_DESCRIPTION, payment.ADESC);
  // A prepayment keeps its amount in APPAMT and other payments in AAMT, so the sum serves both.
  // Finish measures the change for the deposit against this value, which therefore must not follow
  // later typing.
  opening_amount_ = payment.APPAMT + payment.AAMT;
  ar_put_field_number(panel_, PMTEDT_FIELD_AMOUNT, opening_amount_);

  grid_ = std::make_unique<ADJPdistGrid>(static_cast<short>(session_.Task().ID()), session_.Screen(), panel_, "ADJUST",
                                         "PMTFGRD", "PMTSGRD", 1, &context, session_.LedgerUpdate(),
                                         session_.JobCostUpdate(), session_.Contracts(), nullptr,
                                         session_.PrintFile(201), session_.PrintFile(202));
  if (session_.PaymentView()) grid_->SetupColumns(*session_.PaymentView());
  ar_place_grid_below_panel(panel_, *grid_);
  // The grid must exist by now, since loading the distributions ends by resetting its lines.
  OpenDistributions(false);
  // Only a prepayment may change its contract, so its field is opened for input here. The opening
  // prepayment is kept for the check in CheckFieldLeft.
  if (payment.APMTTYP == AR_PAYMENT_PREPAYMENT) {
    xw_field_def def{};
    xw_get_field_def(panel_, PMTEDT_FIELD_CONTRACT, &def);
    def.output_only = 0;
    xw_chg_field(panel_, PMTEDT_FIELD_CONTRACT, &def);
    opening_prepayment_ = payment.APPAMT;
  }
  xw_set_active_window(panel_);
  xw_wr_panel(panel_);
  xw_set_active_field(panel_, PMTEDT_FIELD_REFERENCE);
  DrawAttachmentIcon();
}

// With entered true this only moves the focus into the grid, leaving the edited lines alone. With
// false it loads the lines again from the session.
void arPaymentEditWindow::OpenDistributions(bool entered) {
  if (entered) {
    focus_.EnterGrid(panel_, *grid_);
    return;
  }
  xw_clr_button(panel_, 0);
  // The loaded lines carry the payment's own amounts in entry terms; they become what the grid
  // edits.
  session_.LoadDistributions(false);
  // The order matters: the outstanding values must be in the amounts before other distributions
  // join at zero, and the grid is reset last so that it shows the complete list.
  session_.MoveOutstandingToAmounts(true);
  arActivityNode& payment = *session_.Context()->current;
  if (payment.APMTTYP == AR_PAYMENT_INVOICE) OfferOtherDistributions(payment);
  grid_->ResetLines();
}

// A payment of an invoice may move onto the invoice's other distributions: each open one joins
// the lines at zero, as a line of this payment, and every line shows what was open before it.
void arPaymentEditWindow::OfferOtherDistributions(arActivityNode& payment) {
  ADDBALANCEANDZERODISTRIBUTIONS(session_.Context(), 1, 0);
  const std::vector<arTransactionNode*> lines = ar_lines_of(payment);
  if (lines.empty()) return;
  const arTransactionNode& first = *lines.front();
  x_date_type today;
  xd_get_date(&today);
  for (arTransactionNode* line : lines) {
    const bool taken_off = line->TATYPE == AR_AMOUNT_CREDIT || line->TATYPE == AR_AMOUNT_PREPAYMENT;
    // The sign is turned and the retainage folded in. With 100 outstanding and 10 retainage, an
    // ordinary line gets -100 - 10 = -110, and a credit or prepayment line gets -100 + 10 = -90.
    // The retainage is then zeroed so that it does not count twice.
    line->outstanding = -line->outstanding + (taken_off ? line->outstanding_retainage : -line->outstanding_retainage);
    line->outstanding_retainage = 0;
    // Loaded lines already carry the payment's identity. Only the joined ones copy type, deposit,
    // debit accounts, dates and texts from the first line.
    if (line->state != AR_LINE_ADDED) continue;
    line->TYPE = first.TYPE;
    line->TPMTTYP = first.TPMTTYP;
    line->TREFDAT = first.TREFDAT;
    line->TDEPTYN = first.TDEPTYN;
    std::memcpy(line->TDEPTYA, first.TDEPTYA, sizeof line->TDEPTYA);
    std::memcpy(line->TBANK, first.TBANK, sizeof line->TBANK);
    line->TDEPDAT = first.TDEPDAT;
    std::memcpy(line->TDEPID, first.TDEPID, sizeof line->TDEPID);
    line->TDEPSEQ = first.TDEPSEQ;
    // The first line's debits were loaded by the accounting method: one it leaves out is empty.
    std::memcpy(line->TDA, first.TDA, sizeof line->TDA);
    std::memcpy(line->TDA2, first.TDA2, sizeof line->TDA2);
    line->TADATE = line->original_accounting_date = first.TADATE;
    line->TGLJRN = first.TGLJRN;
    std::memcpy(line->TPMT, first.TPMT, sizeof line->TPMT);
    std::memcpy(line->TREF, first.TREF, sizeof line->TREF);
    std::memcpy(line->TDESC, first.TDESC, sizeof line->TDESC);
    line->TENTLIN = first.TENTLIN;
    line->TDATE = today;
  }
}

// Only the amount is checked. Leaving it forwards enters the grid; leaving it backwards does not.
bool arPaymentEditWindow::CheckFieldLeft(short field, short next_field, short /*type*/) {
  if (field != PMTEDT_FIELD_AMOUNT) return true;
  arActivityNode& payment = *session_.Context()->current;
  const double entered = ar_field_value(panel_, PMTEDT_FIELD_AMOUNT).number;
  if (payment.APMTTYP == AR_PAYMENT_PREPAYMENT) {
    if (cents(opening_prepayment_) > cents(entered)) {
      // While the question is asked, APPAMT holds only the reduction: 50000 lowered to 30000 gives
      // -20000. A refusal restores the opening amount and keeps the cursor in the field; otherwise
      // the entered amount is stored below.
      payment.APPAMT = entered - opening_prepayment_;
      if (!session_.ConfirmPrepaymentExcess(0)) {
        wklRCString().Display(XW_MSG_STOP, kMsgPrepaymentApplied, "changed");
        payment.APPAMT = opening_prepayment_;
        xw_set_active_field(panel_, PMTEDT_FIELD_AMOUNT);
        return false;
      }
    }
    payment.APPAMT = entered;
  }
  if (next_field > field) OpenDistributions(true);
  return true;
}

void arPaymentEditWindow::TakePanelChanges() {
  arActivityNode& payment = *session_.Context()->current;
  bool contract_changed = false, text_changed = false;
  if (ar_field_changed(panel_, PMTEDT_FIELD_CONTRACT)) {
    std::string contract = ar_field_value(panel_, PMTEDT_FIELD_CONTRACT).alpha;
    xk_unformat_field(XK_CONTRACT, 0, &contract);
    // The typed value is compared as well as the field's changed flag, so retyping the same
    // contract is no change.
    if (contract != payment.ACNTRT) {
      ar_put_fixed(payment.ACNTRT, contract.c_str());
      contract_changed = true;
    }
  }
  const struct {
    short field;
    char* text;
    size_t size;
  } texts[] = {{PMTEDT_FIELD_REFERENCE, payment.AREF, sizeof payment.AREF},
               {PMTEDT_FIELD_DESCRIPTION, payment.ADESC, sizeof payment.ADESC}};
  for (const auto& [field, text, size] : texts) {
    if (!ar_field_changed(panel_, field)) continue;
    const std::string typed = ar_field_value(panel_, field).alpha;
    if (typed == text) continue;
    // Text longer than the node's field is cut to fit, with its terminating null kept.
    std::snprintf(text, size, "%s", typed.c_str());
    text_changed = true;
  }
  // A contract change outranks a text change, and a changed line outranks both in the loop below.
  payment.state = contract_changed ? AR_NODE_CHANGED : text_changed ? AR_NODE_REFERENCE : AR_NODE_UNCHANGED;
  for (arTransactionNode* line : ar_lines_of(payment)) {
    // Each line's state is tested before a contract change marks that line as changed. A contract
    // change alone thus leaves the payment at AR_NODE_CHANGED rather than AR_NODE_ADJUSTED.
    if (line->state != AR_LINE_UNCHANGED) payment.state = AR_NODE_ADJUSTED;
    std::memcpy(line->TREF, payment.AREF, sizeof line->TREF);
    std::memcpy(line->TDESC, payment.ADESC, sizeof line->TDESC);
    std::memcpy(line->TCNTRT, payment.ACNTRT, sizeof line->TCNTRT);
    if (contract_changed) line->state = AR_LINE_CHANGED;
  }
}

bool arPaymentEditWindow::Finish() {
  if (grid_) grid_->SetExitStatus(C3_EXIT_STAY);
  arActivityInfo& context = *session_.Context();
  // Remembered before the list is rewound, so that a refusal can put the context back on the
  // activity the window was showing.
  arActivityNode* const kept = context.current;
  arActivityNode& payment = *session_.RewindActivityList(true);
  for (arTransactionNode* line : ar_lines_of(payment)) {
    line->TGLJRN = session_.AdjustmentJournal();
    line->line_mark = AR_LINE_MARK_EDITED;
  }
  const double entered = ar_field_value(panel_, PMTEDT_FIELD_AMOUNT).number;
  const auto stay = [&] {
    context.current = kept;
    return false;
  };
  // Example: 15000 entered against lines of 10000 and 4000 is refused, because 1000 is not
  // distributed.
  if (cents(entered) != ar_payment_distributed_cents(payment)) {
    const std::string term = wklRepTermCode("<307F>");
    wklRCString().Display(XW_MSG_STOP, kMsgNotBalanced, term, term);
    return stay();
  }
  if (payment.APMTTYP == AR_PAYMENT_PREPAYMENT) payment.APPAMT = entered;
  else payment.AAMT = entered;

  const short file = context.activity_file;
  if (!ar_read_activity_record(session_)) return stay();
  const double stored_amount = ar_record_value(file, AR_ACTIVITY_RECORD, "AAMT").number;
  // The buffer is cleared and filled with bank, date and deposit id, the key the deposit is found
  // by. This reading serves only the check; MoveDepositAmounts reads the deposit again inside the
  // transaction before changing it.
  xio_clr_record(file, kDepositRecord);
  ar_put_record_text(file, kDepositRecord, "DBANK", payment.APMTBNK);
  x_value_def date{};
  date.date = payment.APMTDDT;
  xio_put_field(file, kDepositRecord, xio_num(file, 2, kDepositRecord, "DDATE"), &date);
  ar_put_record_text(file, kDepositRecord, "DID", payment.APMTDID);
  if (xio_rd_record(file, kDepositRecord, 0, 0) != XIO_OK) {
    wklRCString().Display(XW_MSG_STOP, kMsgDepositNotFound);
    return stay();
  }
  // The record's AAMT is in receivable terms (a payment lowers it), the node's as entered.
  if (cents(payment.AAMT) + cents(stored_amount) + cents(ar_record_value(file, kDepositRecord, "DAMT").number) < 0) {
    wklRCString().Display(XW_MSG_STOP, kMsgNegativeDeposit);
    return stay();
  }
  // Done only after the checks above, so that a refusal there leaves the offered lines in the
  // grid. It must come before TakePanelChanges, where an added line left at zero would make the
  // payment count as adjusted.
  drop_untouched_offers(payment);
  // The grid shows the lines again without the dropped ones when the window stays open.
  const auto stay_on_lines = [&] {
    const bool finished = stay();
    if (grid_) grid_->ResetLines();
    return finished;
  };
  TakePanelChanges();
  if (payment.state == AR_NODE_UNCHANGED) {
    wklRCString().Display(XW_MSG_WARNING, kMsgNoChanges);
    return true;
  }
  // The payment, its deposit and its deposit item are written together or not at all.
  arTransactionGuard transaction;
  if (transaction.Start() != XIO_OK) {
    xw_wr_message(panel_, XW_MSG_STOP, xio_io_error(file, XIO_RETRY).c_str(), 0);
    return stay_on_lines();
  }
  xw_start_wait("");
  // Every changed line's accounts are checked at its date before anything is written.
  bool stored = session_.UpdateActivity(false) == XIO_OK && MoveDepositAmounts(entered - opening_amount_);
  if (stored && transaction.Commit() != XIO_OK) {
    xw_wr_message(panel_, XW_MSG_STOP, xio_io_error(file, XIO_RETRY).c_str(), 0);
    stored = false;
  }
  xw_stop_wait();
  return stored ? true : stay_on_lines();
}

// The deposit (DAMT) and the deposit item (PAMT) hold the payment's amount among others: an
// edited amount moves both by the difference.
bool arPaymentEditWindow::MoveDepositAmounts(double change) {
  if (cents(change) == 0) return true;
  const arActivityNode& payment = *session_.Context()->current;
  const short file = session_.Context()->activity_file;
  // Expects the record's key already in the buffer. It reads the record, adds the change to the
  // one field and writes it back, telling the user of any failure.
  const auto move = [&](short record_type, const char* amount_field) {
    const short read = xio_rd_record(file, record_type, 0, 1);
    if (read != XIO_OK) {
      if (read == XIO_NO_RECORD) wklRCString().Display(XW_MSG_STOP, kMsgDepositNotFound);
      else xw_wr_message(panel_, XW_MSG_STOP, xio_io_error(file, read).c_str(), 0);
      return false;
    }
    ar_put_record_number(file, record_type, amount_field,
                         zc_round(ar_record_value(file, record_type, amount_field).number + change));
    const short written = xio_rep_record(file, record_type);
    if (written != XIO_OK) xw_wr_message(panel_, XW_MSG_STOP, xio_io_error(file, written).c_str(), 0);
    return written == XIO_OK;
  };
  xio_clr_record(file, kDepositRecord);
  ar_put_record_text(file, kDepositRecord, "DBANK", payment.APMTBNK);
  ar_put_record_date(file, kDepositRecord, "DDATE", payment.APMTDDT);
  ar_put_record_text(file, kDepositRecord, "DID", payment.APMTDID);
  // When the deposit cannot be moved, its item is not tried.
  if (!move(kDepositRecord, "DAMT")) return false;
  xio_clr_record(file, kDepositItemRecord);
  ar_put_record_text(file, kDepositItemRecord, "PBANK", payment.APMTBNK);
  ar_put_record_date(file, kDepositItemRecord, "PDEPDAT", payment.APMTDDT);
  ar_put_record_text(file, kDepositItemRecord, "PDEPID", payment.APMTDID);
  // The item's key is the deposit's key plus the payment's sequence number within it.
  ar_put_record_number(file, kDepositItemRecord, "PDEPSEQ", payment.APMTDIM);
  return move(kDepositItemRecord, "PAMT");
}

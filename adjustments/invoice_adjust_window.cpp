/*
 * Runs the entry of one adjustment against the session's current invoice, from the first field to
 * the stored activity. Init works out the open balances and fills the fields. Leaving the last
 * amount calls OpenDistributions, which spreads the entered amounts over the invoice's lines and
 * gives the focus to the grid. Finish turns the same invoice node into the adjustment activity,
 * checks its balance and stores it. The fields, the node in the session's context and the
 * session's distribution balance must agree, so SetBalanceContext copies the fields to the balance
 * before lines are built or the grid is entered again.
 */
#include "adjustments/invoice_adjust_window.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>
#include <vector>

#include "adjustments/adji_dist_grid.h"
#include "adjustments/adjust_session.h"
#include "adjustments/adjustment_notes.h"
#include "adjustments/grid_focus.h"
#include "app/activity.h"
#include "app/binding.h"
#include "app/gl_account_helper.h"
#include "entry/activity_records.h"
#include "entry/grid_layout.h"
#include "platform/base/date.h"
#include "platform/base/memory.h"
#include "platform/io/io.h"
#include "platform/text/custom_lists.h"
#include "platform/text/format.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace {

enum : int {
  kMsgAboveBalance = 10382,
  kMsgNotDistributed = 10395,
  kMsgPrepaymentExceeds = 10396,
  kMsgTaxesOff = 10403,
  kMsgAmountAboveBalance = 10421,
  kMsgAmountWithoutRetainageAboveBalance = 10422,
  kMsgRetainageHeldAboveBalance = 10423,
  kMsgRetainageBilledAboveBalance = 10424,
};

// Indexes of the settings' default accounts (arGLAccountHelper).
enum : short {
  kReceivable = 0,
  kWriteOff = 16,
  kBadDebt = 17,
  kUnappliedCredit = 19,
  kUnappliedCharge = 20,
  kUnappliedReceivable = 26,
  kFinanceChargeWriteOff = 23,
};

constexpr short kAttachmentIconRow = 10, kAttachmentIconColumn = 80;

bool retainage_line(short t) { return ar_retainage_billing_line(t); }

// Takes up to what the pool holds, and lowers the pool by what was taken.
double take(double wanted, double& pool) {
  // With 60 wanted from a pool of 100, 60 is taken and 40 stays; a further 70 wanted then gets the
  // remaining 40 and leaves the pool at 0.
  const double taken = std::min(wanted, pool);
  pool = wanted >= pool ? 0 : pool - taken;
  return taken;
}

void free_line(arTransactionNode* line) {
  // The attachments are owned by the line and go first. The node itself is released with x_free,
  // not delete, so lines must not be freed in any other way.
  delete line->attachments;
  x_free(line);
}

x_value_def money(double amount) {
  x_value_def v{};
  v.number = amount;
  return v;
}

}  // namespace

// --- the computations ----------------------------------------------------------------------

int ar_limit_adjustment_field(short field, arAdjustAmounts& e, const arAdjustAmounts& b) {
  // The balance amount includes the retainage held. An entry must fit twice: the whole amount
  // within the balance, and the amount less its retainage within this part. With a balance of 100
  // and 20 held, this is 80.
  const double open_without_retainage = b.amount - b.retainage_held;
  switch (field) {
    case ADJ_FIELD_AMOUNT:
      if (b.amount >= e.amount) {
        if (e.amount - e.retainage_held <= open_without_retainage) return 0;
        // With 80 open without retainage and 5 of retainage entered, an amount of 90 would take 85
        // from the 80, so it is lowered to 85.
        e.amount = open_without_retainage + e.retainage_held;
        return kMsgAmountWithoutRetainageAboveBalance;
      }
      // The corrected amount must also pass the second limit. With a balance of 100, 20 of it
      // held, an entry of 120 becomes 85 if 5 of retainage is entered, and 100 if the full 20 is.
      e.amount = e.retainage_held < b.retainage_held ? e.retainage_held + open_without_retainage : b.amount;
      return kMsgAmountAboveBalance;
    case ADJ_FIELD_RETAINAGE_HELD:
      if (b.retainage_held >= e.retainage_held) {
        if (e.amount - e.retainage_held <= open_without_retainage) return 0;
        // Here the amount stands and the retainage is raised to fit it: 90 entered with 5 held,
        // against 80 open without retainage, gives 10 held.
        e.retainage_held = e.amount - open_without_retainage;
        return kMsgAmountWithoutRetainageAboveBalance;
      }
      e.retainage_held = b.retainage_held;
      return kMsgRetainageHeldAboveBalance;
    case ADJ_FIELD_RETAINAGE_BILLED:
      if (e.retainage_billed <= b.retainage_billed) return 0;
      e.retainage_billed = b.retainage_billed;
      return kMsgRetainageBilledAboveBalance;
    case ADJ_FIELD_PREPAYMENT:
      if (e.prepayment <= b.prepayment) return 0;
      e.prepayment = b.prepayment;
      return kMsgAboveBalance;
    default: return 0;
  }
}

void ar_spread_adjustment(arActivityNode& invoice, arAdjustAmounts pools, short adjustment_type) {
  // Credit lines hold their amounts with the opposite sign, so the sign is turned for comparing
  // and for the pools only. What is stored in the line keeps the line's own sign.
  const auto value = [](const arTransactionNode& line, double open) {
    return line.TATYPE == AR_AMOUNT_CREDIT ? -open : open;
  };
  const std::vector<arTransactionNode*> lines = ar_lines_of(invoice);
  // What lowers the balance is taken whole, and leaves more for the other lines.
  for (arTransactionNode* line : lines) {
    if (retainage_line(line->TATYPE)) {
      if (line->outstanding_retainage <= 0) pools.retainage_billed -= line->outstanding_retainage;
    } else if (line->TATYPE == AR_AMOUNT_PREPAYMENT) {
      if (line->outstanding <= 0) {
        pools.prepayment += line->outstanding;
        line->TAMT = line->outstanding;
      }
    } else {
      // With a pool of 100 and a credit line of 20 outstanding, the value is -20: the line takes
      // its 20 whole and the pool grows to 120. The other lines then share 120, and the net is
      // still 100.
      if (value(*line, line->outstanding) <= 0) {
        pools.amount -= value(*line, line->outstanding);
        line->TAMT = line->outstanding;
      }
      if (value(*line, line->outstanding_retainage) <= 0) {
        pools.retainage_held -= value(*line, line->outstanding_retainage);
        line->retainage = line->outstanding_retainage;
      }
    }
  }
  // The second pass needs the pools as the first pass left them, so the two loops can't be merged.
  // Lines are served in list order until a pool is empty, and later lines then get 0.
  for (arTransactionNode* line : lines) {
    if (retainage_line(line->TATYPE)) {
      if (line->outstanding_retainage > 0) line->retainage = take(line->outstanding_retainage, pools.retainage_billed);
      else if (adjustment_type == ADJ_TYPE_WRITE_OFF) line->retainage = line->outstanding_retainage;
    } else if (line->TATYPE == AR_AMOUNT_PREPAYMENT) {
      if (line->outstanding > 0) line->TAMT = take(line->outstanding, pools.prepayment);
    } else {
      if (value(*line, line->outstanding) > 0) line->TAMT = take(line->outstanding, pools.amount);
      if (value(*line, line->outstanding_retainage) > 0)
        line->retainage = take(line->outstanding_retainage, pools.retainage_held);
      // RUNTBIL is kept only when the line's whole outstanding amount is taken; a partial amount
      // no longer matches it.
      if (line->TAMT != line->outstanding) line->RUNTBIL = 0;
    }
  }
}

void ar_reverse_adjustment_accounts(arActivityNode& invoice, short method) {
  // An adjustment posts against the invoice, so debit and credit change places. Method 2 does not
  // use the first pair of accounts and method 1 does not use the second, so that pair is emptied;
  // with another method both pairs are swapped.
  for (arTransactionNode* line : ar_lines_of(invoice)) {
    if (method == 2) line->TDA[0] = line->TCA[0] = '\0';
    else ar_swap_accounts(line->TDA, line->TCA);
    if (method == 1) line->TDA2[0] = line->TCA2[0] = '\0';
    else ar_swap_accounts(line->TDA2, line->TCA2);
  }
}

void ar_set_adjustment_default_accounts(arActivityNode& invoice, short type, short method, const char* customer_prefix,
                                        arGLAccountHelper& helper) {
  arAccountText out{};
  // The default of the index with the line's own debit account's prefix.
  const auto debit_default = [&](arTransactionNode& line, short index) {
    helper.GetDefaultAccount(index, line.TDA, false, out, nullptr);
    ar_put_fixed(line.TDA, out);
  };
  arAccountText prefix{};
  // One prefix serves all lines of the unapplied types. The write-off and bad debt types take the
  // prefix from each line's own debit account instead, so they depend on what the line already
  // holds.
  helper.ChoosePrefix3("", "", customer_prefix, prefix);
  const auto with_prefix = [&](short index, char(&account)[AR_ACCOUNT_LEN], bool normalize) {
    helper.GetDefaultAccount(index, prefix, true, out, nullptr);
    if (normalize) helper.NormalizeAccount(out);
    ar_put_fixed(account, out);
  };
  for (arTransactionNode* line : ar_lines_of(invoice)) {
    const short t = line->TATYPE;
    const bool revenue = (t >= 1 && t <= 8) || t == AR_AMOUNT_CREDIT;
    switch (type) {
      case ADJ_TYPE_WRITE_OFF_AMOUNT:
        // Method 2 has no first pair of accounts, which ar_reverse_adjustment_accounts has already
        // emptied, so there is no debit account to replace.
        if (method == 2) break;
        if (t == AR_AMOUNT_FINANCE_CHARGE) debit_default(*line, kFinanceChargeWriteOff);
        else if (revenue) debit_default(*line, kWriteOff);
        break;
      case ADJ_TYPE_BAD_DEBT:
        if (method != 2) debit_default(*line, kBadDebt);
        break;
      case ADJ_TYPE_WRITE_OFF:
        if (method == 2) break;
        if (t == AR_AMOUNT_FINANCE_CHARGE) {
          debit_default(*line, kFinanceChargeWriteOff);
        } else if (revenue || t == AR_AMOUNT_RETAINAGE_BILLED) {
          // debit_default takes its prefix from the debit account. When that is empty, the credit
          // account is copied in first to supply one, and the default then replaces it.
          if (!line->TDA[0]) std::memcpy(line->TDA, line->TCA, sizeof line->TDA);
          debit_default(*line, kWriteOff);
        }
        break;
      case ADJ_TYPE_UNAPPLIED_CREDIT:
      case ADJ_TYPE_UNAPPLIED_DEBIT: {
        // The credit moves the amount from the receivable to unapplied credits; the debit back.
        const bool credit = type == ADJ_TYPE_UNAPPLIED_CREDIT;
        if (method != 2) {
          // The receivable is on the credit side for an unapplied credit and on the debit side for
          // an unapplied debit. The flag passed last follows it, so the receivable account is the
          // one normalized in both cases.
          with_prefix(credit ? kUnappliedCredit : kReceivable, line->TDA, !credit);
          with_prefix(credit ? kReceivable : kUnappliedCharge, line->TCA, credit);
        }
        // The second pair gets only one side here: the debit for a credit, the credit for a debit.
        // The other side stays as BuildLines cleared it.
        if (method != 1) with_prefix(kUnappliedReceivable, credit ? line->TDA2 : line->TCA2, false);
        break;
      }
      default: break;
    }
  }
}

// --- the window ----------------------------------------------------------------------------

arInvoiceAdjustWindow::arInvoiceAdjustWindow(arAdjustSession& session, short /*flag*/)
    : arActivityWindow(session, "INVADJ") {}

arInvoiceAdjustWindow::~arInvoiceAdjustWindow() = default;

void arInvoiceAdjustWindow::SetStep(Step step) {
  // Closed is final, and once the lines are built there is no way back to typing, because the
  // accounts and amounts in them belong to the chosen type.
  assert(step_ != Step::Closed);
  assert(!(step_ == Step::Distributing && step == Step::Typing));
  step_ = step;
}

short arInvoiceAdjustWindow::OnMessage(short message, short field, short type, short id, long a5, long a6) {
  // The grid's share is taken out first. An answer of 0 is still an answer: the test is whether
  // the optional holds a value, not what the value is. The grid pointer is null until Init has
  // made the grid.
  if (const std::optional<short> answer = focus_.OnMessage(panel_, grid_.get(), message, field, type, id, a5, a6))
    return *answer;
  if (const std::optional<short> answer = OnCommonMessage(message, id)) return *answer;
  switch (message) {
    case XW_MSG_FIELD_ENTERED:
      // The buttons were cleared when the grid took the focus, so they are drawn again as soon as
      // one of the window's own fields is entered.
      if (field >= ADJ_FIELD_TYPE && field <= ADJ_FIELD_PREPAYMENT_BALANCE) {
        focus_.BackToFields();
        DrawButtons();
      }
      return 1;
    case XW_MSG_VALUE_CHANGING:
      if (field == ADJ_FIELD_TYPE) TypeChanged();
      return 1;
    case XW_MSG_FIELD_EVENT:
      switch (ar_check_field_event(panel_, field, type, id, a5,
                                   [&](short left, short next) { return ValidateAmountField(left, next); })) {
        case arFieldEvent::Pass: return 1;
        case arFieldEvent::Refused: return 0;
        // Opening the distributions and finishing answer 0, the same as a refused field: the event
        // has been dealt with here and the cursor movement it asked for must not follow.
        case arFieldEvent::Distributions: OpenDistributions(); return 0;
        case arFieldEvent::Finish: Finish(); return 0;
      }
      return 0;
    default: return 1;
  }
}

// --- fields --------------------------------------------------------------------------------

short arInvoiceAdjustWindow::AdjustmentType() const {
  x_value_def v{};
  xw_get_field(panel_, ADJ_FIELD_TYPE, &v);
  return static_cast<short>(v.number);
}

arAdjustAmounts arInvoiceAdjustWindow::EnteredAmounts() const { return ar_panel_amounts(panel_, ADJ_FIELD_AMOUNT); }

void arInvoiceAdjustWindow::PutAmount(short field, double amount) {
  const x_value_def v = money(amount);
  xw_put_field(panel_, field, &v);
}

void arInvoiceAdjustWindow::SetEnterable(short field, bool enterable) {
  // The definition is read first so that only output_only changes and the field's other settings
  // are written back as they were. If it can't be read, the field is left alone.
  xw_field_def def{};
  if (xw_get_field_def(panel_, field, &def) != XW_OK) return;
  def.output_only = enterable ? 0 : 1;
  xw_chg_field(panel_, field, &def);
}

void arInvoiceAdjustWindow::Init() {
  for (short field : {ADJ_FIELD_TYPE, ADJ_FIELD_ID, ADJ_FIELD_DATE, ADJ_FIELD_RETAINAGE_HELD,
                      ADJ_FIELD_RETAINAGE_BILLED, ADJ_FIELD_REFERENCE, ADJ_FIELD_PREPAYMENT})
    wklExpandTextForField(panel_, field, 0);
  xk_custom_list_put_field(panel_, ADJ_FIELD_TYPE, XK_ADJUSTMENT_TYPES);
  x_value_def type = money(ADJ_TYPE_CREDIT);
  xw_put_field(panel_, ADJ_FIELD_TYPE, &type);
  // TypeChanged falls back to this value, so it must be set along with the field here and again
  // when the type is forced to a write-off below.
  previous_type_ = ADJ_TYPE_CREDIT;
  ar_issue_adjustment_id(session_, panel_, ADJ_FIELD_ID, adjustment_id_);
  x_value_def today{};
  xd_get_date(&today.date);
  xw_put_field(panel_, ADJ_FIELD_DATE, &today);

  arActivityInfo& context = *session_.Context();
  arActivityNode& invoice = *context.current;
  const short file = context.activity_file;
  const arStatusKey key = ar_item_key(invoice);
  ar_put_item_key(file, AR_STATUS_RECORD, key);
  xio_rd_record(file, AR_STATUS_RECORD, 0, 0);
  const auto status = [&](const char* name) { return ar_record_value(file, AR_STATUS_RECORD, name).number; };
  // Retainage already released or adjusted is summed from the activity records, and is taken off
  // both the amount and the retainage held below.
  const double released = AdjustedRetainageHeld();
  // The three totals carry their own signs. With 1000 invoiced, payments of -300, adjustments of
  // -100 and 50 released, 550 is left. The retainage held is stored negative: -150 with 50
  // released gives 100.
  balances_.amount = status("SINVAMT") + status("SPMTAMT") + status("SADJAMT") - released;
  balances_.retainage_held = -status("SRETHLD") - released;
  balances_.retainage_billed = status("SRETBLD");
  balances_.prepayment = -status("SPPAMT");

  // The lines must be loaded before the test below and before the retainage lines are summed.
  session_.LoadDistributions(true);
  if (!invoice.lines) {
    // Nothing to spread the adjustment over.
    xw_wr_message(panel_, XW_MSG_STOP, wklRepTermCode("This <306> has no distributions to adjust.").c_str(), 0);
    // The close is posted rather than done here, so Init can return first. The grid has not been
    // made at this point, which is why its pointer is tested elsewhere.
    xw_post_message(panel_, XW_MSG_CLOSE_REQUEST, 0, 0, 0, 0, 0);
    return;
  }
  if (balances_.retainage_billed != 0) {
    // The billed retainage is taken from the lines instead of the status record. Each retainage
    // line's outstanding amount also leaves the main balance, so that it isn't offered twice: a
    // balance of 500 with one such line of 60 becomes 440 and 60.
    ADDBALANCEANDZERODISTRIBUTIONS(&context, 0, 1);
    balances_.retainage_billed = 0;
    for (arTransactionNode* line : ar_lines_of(invoice))
      if (retainage_line(line->TATYPE)) {
        balances_.retainage_billed += line->outstanding_retainage;
        balances_.amount -= line->outstanding;
      }
  }
  invoice.lines = ar_first_line(invoice.lines);
  short first_field = ADJ_FIELD_TYPE;
  // Only a write-off keeps amounts on retainage lines; the other full balance types set them to 0
  // in OpenDistributions. With no other lines the type is therefore fixed, and entry starts at the
  // memo field.
  if (AllRetainageLines()) {
    type.number = ADJ_TYPE_WRITE_OFF;
    xw_put_field(panel_, ADJ_FIELD_TYPE, &type);
    previous_type_ = ADJ_TYPE_WRITE_OFF;
    SetEnterable(ADJ_FIELD_TYPE, false);
    first_field = ADJ_FIELD_MEMO;
  }
  SetAmountFields(false);

  grid_ = ar_make_invoice_grid(session_, panel_, ADJI_ADJUST_INVOICE);
  ar_place_grid_below_panel(panel_, *grid_);
  // Placing the grid comes before this, so the window is made active again before its panel is
  // written and the cursor is set.
  xw_set_active_window(panel_);
  xw_wr_panel(panel_);
  xw_set_active_field(panel_, first_field);
}

double arInvoiceAdjustWindow::AdjustedRetainageHeld() const {
  const arActivityInfo& context = *session_.Context();
  const arActivityNode& invoice = *context.current;
  const short file = context.activity_file;
  const arStatusKey key = ar_item_key(invoice);
  // The scan moves through the activity file, so the record that was current is saved and put back
  // afterwards. A result of 0 means there is nothing to restore.
  const short saved = xio_save_record(file, AR_ACTIVITY_RECORD);
  double sum = 0;
  ar_put_item_key(file, AR_ACTIVITY_RECORD, key);
  // Starts at the first record at or after the item's key and stops at the first one of another
  // item. A read that fails ends the sum in the same way as the end of the file.
  for (short read = xio_rd_ge(file, AR_ACTIVITY_RECORD, 0, 0);
       read == XIO_OK && ar_record_of_item(file, AR_ACTIVITY_RECORD, key);
       read = xio_rd_next(file, AR_ACTIVITY_RECORD, 0, 0)) {
    const double type = ar_record_value(file, AR_ACTIVITY_RECORD, "ATYPE").number;
    if (type == AR_ACTIVITY_RETAINAGE_RELEASED || type == 5)
      sum += ar_record_value(file, AR_ACTIVITY_RECORD, "ARETHLD").number;
  }
  if (saved != 0) {
    xio_restore_record(file, saved, 1, 0);
    xio_unsave_record(file, saved);
  }
  return sum;
}

bool arInvoiceAdjustWindow::AllRetainageLines() const {
  // Without an invoice or without lines the answer is true. Init asks only after it has made sure
  // that there are lines.
  const arActivityNode* invoice = session_.Context()->current;
  for (const arTransactionNode* line = invoice && invoice->lines ? ar_first_line(invoice->lines) : nullptr; line;
       line = line->next)
    if (!retainage_line(line->TATYPE)) return false;
  return true;
}

void arInvoiceAdjustWindow::SetAmountFields(bool write) {
  const short type = AdjustmentType();
  const auto clear = [&](short from, short to) {
    for (short field = from; field <= to; ++field) PutAmount(field, 0);
  };
  // An unapplied credit or debit does not draw on the invoice's balance, so no balances are shown
  // and the amount is entered freely.
  if (type == ADJ_TYPE_UNAPPLIED_CREDIT || type == ADJ_TYPE_UNAPPLIED_DEBIT) {
    clear(ADJ_FIELD_AMOUNT, ADJ_FIELD_PREPAYMENT_BALANCE);
    SetEnterable(ADJ_FIELD_AMOUNT, true);
    for (short field : {ADJ_FIELD_RETAINAGE_HELD, ADJ_FIELD_RETAINAGE_BILLED, ADJ_FIELD_PREPAYMENT_BALANCE})
      SetEnterable(field, false);
  } else if (type >= ADJ_TYPE_CREDIT && (type <= ADJ_TYPE_BAD_DEBT || type == ADJ_TYPE_WRITE_OFF)) {
    SetEnterable(ADJ_FIELD_AMOUNT, true);
    SetEnterable(ADJ_FIELD_RETAINAGE_HELD, true);
    clear(ADJ_FIELD_RETAINAGE_BILLED, ADJ_FIELD_RETAINAGE_BILLED);
    SetEnterable(ADJ_FIELD_RETAINAGE_BILLED, type == ADJ_TYPE_WRITE_OFF);
    PutAmount(ADJ_FIELD_AMOUNT_BALANCE, balances_.amount);
    PutAmount(ADJ_FIELD_AMOUNT_BALANCE + 1, balances_.retainage_held);
    PutAmount(ADJ_FIELD_AMOUNT_BALANCE + 2, balances_.retainage_billed);
    PutAmount(ADJ_FIELD_PREPAYMENT_BALANCE, balances_.prepayment);
    // The full balance types start from everything that is open, and the user lowers it. The
    // others start from 0.
    if (ar_full_balance_adjustment(type)) {
      PutAmount(ADJ_FIELD_AMOUNT, balances_.amount);
      PutAmount(ADJ_FIELD_RETAINAGE_HELD, balances_.retainage_held);
      if (type == ADJ_TYPE_WRITE_OFF) {
        // The field was opened for the write-off above; with no billed retainage to write off it
        // is closed again.
        if (balances_.retainage_billed != 0) PutAmount(ADJ_FIELD_RETAINAGE_BILLED, balances_.retainage_billed);
        else SetEnterable(ADJ_FIELD_RETAINAGE_BILLED, false);
      }
      PutAmount(ADJ_FIELD_PREPAYMENT, balances_.prepayment);
    } else {
      clear(ADJ_FIELD_AMOUNT, ADJ_FIELD_PREPAYMENT);
    }
  } else {
    clear(ADJ_FIELD_AMOUNT, ADJ_FIELD_PREPAYMENT);
    for (short field :
         {ADJ_FIELD_AMOUNT, ADJ_FIELD_RETAINAGE_HELD, ADJ_FIELD_RETAINAGE_BILLED, ADJ_FIELD_PREPAYMENT_BALANCE})
      SetEnterable(field, false);
  }
  // Init passes false because it writes the whole panel itself once the grid is in place.
  if (write) xw_wr_panel(panel_);
}

void arInvoiceAdjustWindow::DrawButtons() {
  ar_draw_window_buttons(panel_, true);
  // A full balance type has nothing to distribute when both balances are 0. ValidateAmountField
  // and Finish make the same test, and the three must be changed together.
  if (balances_.amount == 0 && balances_.retainage_billed == 0 && ar_full_balance_adjustment(AdjustmentType()))
    xw_disable_button(panel_, ADJ_BUTTON_DISTRIBUTIONS);
  const arActivityNode* invoice = session_.Context()->current;
  ar_draw_attachment_icon(panel_, icon_, kAttachmentIconRow, kAttachmentIconColumn,
                          invoice && invoice->attachments && !invoice->attachments->IsNull());
}

void arInvoiceAdjustWindow::TypeChanged() {
  short type = AdjustmentType();
  // The valid types run up to the unapplied debit, with the write-off as the one value beyond
  // them. An invalid choice is put back to the last accepted type, and the rest then runs for that
  // type.
  if (type > ADJ_TYPE_UNAPPLIED_DEBIT && type != ADJ_TYPE_WRITE_OFF) {
    xw_wr_message(panel_, XW_MSG_STOP, "Invalid adjustment type.", 0);
    const x_value_def previous = money(previous_type_);
    xw_put_field(panel_, ADJ_FIELD_TYPE, &previous);
    type = previous_type_;
  }
  // This replaces all amounts already typed, since their limits and starting values depend on the
  // type.
  SetAmountFields(true);
  DrawButtons();
  previous_type_ = type;
}

bool arInvoiceAdjustWindow::ValidateAmountField(short field, short next_field) {
  const short type = AdjustmentType();
  if (ar_full_balance_adjustment(type)) {
    arAdjustAmounts entered = EnteredAmounts();
    if (const int message = ar_limit_adjustment_field(field, entered, balances_)) {
      wklRCString().Display(XW_MSG_WARNING, message);
      const double corrected[] = {entered.amount, entered.retainage_held, entered.retainage_billed, entered.prepayment};
      // The array follows the order of the four amount fields, so the field's distance from the
      // first is its index, 1 for the retainage held. A message comes back only for one of these
      // four fields, which keeps the index within 0 to 3.
      PutAmount(field, corrected[field - ADJ_FIELD_AMOUNT]);
      xw_wr_fields(panel_, field, field);
      xw_set_active_field(panel_, field);
      return false;
    }
  } else if ((type == ADJ_TYPE_DEBIT || type == ADJ_TYPE_DEBIT_TO_ACCOUNT) && field == ADJ_FIELD_PREPAYMENT) {
    // The node gets the entered prepayment before the session asks its question, the same order as
    // in Finish, where FillActivity sets it.
    session_.Context()->current->APPAMT = EnteredAmounts().prepayment;
    if (!session_.ConfirmPrepaymentExcess(kMsgPrepaymentExceeds)) return false;
  }
  // Leaving the last amount forward opens the distributions.
  xw_field_def billed{};
  xw_get_field_def(panel_, ADJ_FIELD_RETAINAGE_BILLED, &billed);
  const bool unapplied = type == ADJ_TYPE_UNAPPLIED_CREDIT || type == ADJ_TYPE_UNAPPLIED_DEBIT;
  const bool last_amount =
      (field >= ADJ_FIELD_RETAINAGE_HELD && field <= ADJ_FIELD_PREPAYMENT) || (unapplied && field == ADJ_FIELD_AMOUNT);
  const bool open = balances_.amount != 0 || balances_.retainage_billed != 0 || !ar_full_balance_adjustment(type);
  // Only a move forward counts. From the retainage held the cursor goes on to the retainage billed
  // if that field can be entered, and the grid waits until that one is left. An unapplied type has
  // just the one amount, so leaving it is enough.
  if (next_field > field && !(next_field == ADJ_FIELD_RETAINAGE_BILLED && !billed.output_only) && last_amount && open)
    OpenDistributions();
  return true;
}

// --- distributions -------------------------------------------------------------------------

void arInvoiceAdjustWindow::OpenDistributions() {
  arActivityInfo& context = *session_.Context();
  arActivityNode& invoice = *context.current;
  // The lines are built once. Coming back after changing an amount only refreshes the totals the
  // lines are compared with; the distributions stay as the user left them and are not spread
  // again.
  if (distributions_entered_) {
    SetBalanceContext();
    session_.Defaults().balance.Recalculate();
    focus_.EnterGrid(panel_, *grid_);
    return;
  }
  xw_clr_button(panel_, 0);
  const short type = AdjustmentType();
  session_.LoadDistributions(true);
  ADDBALANCEANDZERODISTRIBUTIONS(&context, 0, 1);
  invoice.lines = invoice.lines ? ar_first_line(invoice.lines) : nullptr;
  for (arTransactionNode* line : ar_lines_of(invoice)) {
    // The billed retainage is taken off what a line has open before the spreading: 100 outstanding
    // with 10 billed leaves 90 for the amount pool.
    if (ar_full_balance_adjustment(type)) line->outstanding -= line->retainage_billed;
    if (type == ADJ_TYPE_DEBIT || type == ADJ_TYPE_DEBIT_TO_ACCOUNT) line->TTAXABL = 0;
  }
  // Returning here leaves the type open and distributions_entered_ false, so Finish will refuse
  // until the distributions have been opened.
  if (session_.TaxesNotUsed() && session_.HasTaxLines()) {
    wklRCString().Display(XW_MSG_WARNING, kMsgTaxesOff);
    return;
  }
  SetEnterable(ADJ_FIELD_TYPE, false);
  invoice.AADJTYN = type;
  SetStep(Step::Distributing);
  // BuildLines reads its pools from the balance totals, so these must be loaded from the fields
  // first.
  SetBalanceContext();
  BuildLines();
  if (ar_full_balance_adjustment(type))
    for (arTransactionNode* line : ar_lines_of(invoice)) {
      if (!retainage_line(line->TATYPE)) continue;
      line->outstanding = 0;
      if (type == ADJ_TYPE_WRITE_OFF) line->RRETA[0] = line->RTXRTA[0] = '\0';
      else line->retainage = 0;
    }
  session_.Defaults().balance.Recalculate();
  distributions_entered_ = true;
  ar_set_contract_context(session_, invoice);
  focus_.GiveToGrid();
  grid_->ResetLines();
}

void arInvoiceAdjustWindow::BuildLines() {
  arActivityNode& invoice = *session_.Context()->current;
  invoice.lines = invoice.lines ? ar_first_line(invoice.lines) : nullptr;
  const short type = AdjustmentType();
  const short method = session_.Defaults().accounting_method;
  const arDistributionBalance& balance = session_.Defaults().balance;
  const arAdjustAmounts pools{balance.Total(1), balance.Total(2), balance.Total(3), balance.Total(4)};
  // Default accounts are needed only when the ledger is updated, and can be found only with an
  // account helper. Otherwise the lines keep the accounts they have.
  const auto defaults = [&] {
    if (session_.LedgerUpdate() && session_.AccountHelper())
      ar_set_adjustment_default_accounts(invoice, type, method, session_.Defaults().CGLPREF, *session_.AccountHelper());
  };
  switch (type) {
    case ADJ_TYPE_CREDIT:
    case ADJ_TYPE_WRITE_OFF_AMOUNT:
    case ADJ_TYPE_BAD_DEBT:
    case ADJ_TYPE_WRITE_OFF:
      // The order matters. The defaults go into the debit account, so a swap made after them would
      // move them to the credit side. A plain credit keeps the reversed accounts of the invoice.
      ar_reverse_adjustment_accounts(invoice, method);
      if (type != ADJ_TYPE_CREDIT) defaults();
      ar_spread_adjustment(invoice, pools, type);
      break;
    case ADJ_TYPE_UNAPPLIED_CREDIT:
    case ADJ_TYPE_UNAPPLIED_DEBIT: {
      // All lines but one are dropped, and that node is wiped and used again as the single
      // on-account line. Wiping also clears its links, which leaves a list of one.
      KeepLastLine();
      arTransactionNode* line = invoice.lines;
      std::memset(static_cast<void*>(line), 0, sizeof *line);
      line->state = AR_LINE_ADDED;
      line->TATYPE = AR_AMOUNT_ON_ACCOUNT;
      line->TAMT = EnteredAmounts().amount;
      defaults();
      break;
    }
    // The types not named above get neither accounts nor amounts here; only their dates are set.
    default: break;
  }
  // Done last, because wiping the line for an unapplied type would erase its date.
  SetLineDates();
}

void arInvoiceAdjustWindow::KeepLastLine() {
  arActivityNode& invoice = *session_.Context()->current;
  std::vector<arTransactionNode*> lines = ar_lines_of(invoice);
  if (lines.empty()) return;
  arTransactionNode* last = lines.back();
  lines.pop_back();
  for (arTransactionNode* line : lines) free_line(line);
  // The lines before it have been freed, so the link back must be cut before the list starts at
  // this line.
  last->previous = nullptr;
  invoice.lines = last;
}

void arInvoiceAdjustWindow::SetLineDates() {
  for (arTransactionNode* line : ar_lines_of(*session_.Context()->current)) line->TADATE = session_.SessionDate();
}

void arInvoiceAdjustWindow::SetBalanceContext() {
  arActivityNode& invoice = *session_.Context()->current;
  // The totals are loaded last, from the defaults and amounts set just before. The lines are not
  // summed here: callers run Recalculate once the lines are ready.
  ar_set_balance_defaults(session_, invoice);
  ar_set_balance_amounts(session_, invoice, EnteredAmounts());
  session_.Defaults().balance.LoadTotals();
}

// --- finishing -----------------------------------------------------------------------------

void arInvoiceAdjustWindow::FillActivity() {
  // The invoice's own node is changed in place into the adjustment, so from here on its amounts,
  // dates and type are no longer those of the invoice.
  arActivityNode& node = *session_.Context()->current;
  const short type = AdjustmentType();
  const auto text = [&](short field) {
    x_value_def v{};
    xw_get_field(panel_, field, &v);
    return v;
  };
  node.ASEQ = 0;
  node.ATYPE = AR_ACTIVITY_ADJUSTMENT;
  node.ASTAT = AR_ACTIVITY_UNPOSTED;
  node.AACTDAT = node.AADJDAT = text(ADJ_FIELD_DATE).date;
  node.AADJTA = 2;
  node.AADJTYN = type;
  char type_text[AR_LONG_TEXT_LEN]{};
  xw_get_combo_alpha(panel_, ADJ_FIELD_TYPE, type_text, sizeof type_text);
  ar_put_fixed(node.AADJTYA, type_text);
  ar_put_fixed(node.AADJ, text(ADJ_FIELD_ID).alpha);
  ar_put_fixed(node.AREF, text(ADJ_FIELD_REFERENCE).alpha);
  ar_put_fixed(node.ADESC, text(ADJ_FIELD_DESCRIPTION).alpha);
  const arAdjustAmounts entered = EnteredAmounts();
  node.AAMT = entered.amount;
  node.ARETHLD = entered.retainage_held;
  node.ARETBLD = entered.retainage_billed;
  node.APPAMT = entered.prepayment;
  node.state = AR_NODE_ADDED;
  // Summed again from the finance charge lines below. It starts from 0 on each call, because
  // Finish can be run again after an adjustment was not stored.
  node.AFCAMT = 0;
  if (type == ADJ_TYPE_UNAPPLIED_CREDIT || type == ADJ_TYPE_UNAPPLIED_DEBIT) {
    // A new open item of its own, dated as the adjustment: an open item is known by its date.
    node.ASTYPE = AR_STATUS_UNAPPLIED;
    node.ADATE = node.AACTDAT;
    node.AINVDAT = node.ADUEDAT = node.ADISDAT = x_date_type{};
    node.ASSEQ = 0;
    // The references to the invoice are emptied before the line loop, which copies the invoice and
    // draw from the node into added lines.
    for (char* field : {node.AINV, node.ADRAW}) std::memset(field, 0, AR_DOCUMENT_LEN);
    for (char* field : {node.ACNTRT, node.ACNTRTI, node.AJOB, node.AEXTRA}) std::memset(field, 0, AR_CODE_LEN);
    std::memset(node.APHASE, 0, sizeof node.APHASE);
    node.AADJTA = 4;
  } else if (type == ADJ_TYPE_WRITE_OFF) {
    // Replaces any description typed in the window, and must come before the loop that copies it
    // to the lines.
    ar_put_fixed(node.ADESC, "Write Off");
  }
  session_.RewindActivityList(true);
  x_date_type today{};
  xd_get_date(&today);
  std::vector<arTransactionNode*> lines = ar_lines_of(node);
  // Lines added in the grid take their status key from the first line. The copy also gives an
  // empty list a zeroed line to stand on.
  const arTransactionNode first = lines.empty() ? arTransactionNode{} : *lines.front();
  for (arTransactionNode* line : lines) {
    line->TDATE = today;
    line->TREFDAT = node.AACTDAT;
    line->TYPE = AR_TRAN_ADJUSTMENT;
    line->adjustment_kind = node.AADJTA;
    line->TADJTYN = node.AADJTYN;
    std::memcpy(line->adjustment_type_text, node.AADJTYA, sizeof line->adjustment_type_text);
    std::memcpy(line->adjustment_id, node.AADJ, sizeof line->adjustment_id);
    std::memcpy(line->TREF, node.AREF, sizeof line->TREF);
    std::memcpy(line->TDESC, node.ADESC, sizeof line->TDESC);
    line->TGLJRN = session_.AdjustmentJournal();
    line->RASEQ = 0;
    // Tests the state as the grid or BuildLines left it. The state is set anew further down, so
    // this must stay ahead of that.
    if (line->state == AR_LINE_ADDED) {
      std::memcpy(line->TCUST, node.ACUST, sizeof line->TCUST);
      std::memcpy(line->TINV, node.AINV, sizeof line->TINV);
      std::memcpy(line->TDRAW, node.ADRAW, sizeof line->TDRAW);
      line->due_date = node.ADUEDAT;
      line->discount_date = node.ADISDAT;
      line->RSTYPE = first.RSTYPE;
      line->RDATE = first.RDATE;
      line->RSSEQ = first.RSSEQ;
      if (type == ADJ_TYPE_UNAPPLIED_CREDIT || type == ADJ_TYPE_UNAPPLIED_DEBIT) line->RDSEQ = 0;
    }
    if (line->TATYPE == AR_AMOUNT_RETAINAGE_OVERBILLED || line->TATYPE == AR_AMOUNT_TAX_RETAINAGE_OVERBILLED)
      line->RRETA[0] = '\0';
    // From here the state only says whether a line goes into the adjustment. Billed retainage goes
    // in for a write-off alone, and a tax line with neither amount nor retainage is left out.
    if (line->TATYPE == AR_AMOUNT_RETAINAGE_BILLED || line->TATYPE == AR_AMOUNT_TAX_RETAINAGE_BILLED)
      line->state = type == ADJ_TYPE_WRITE_OFF ? AR_LINE_ADDED : AR_LINE_UNCHANGED;
    else if (line->TATYPE == AR_AMOUNT_TAX && line->TAMT == 0 && line->retainage == 0) line->state = AR_LINE_UNCHANGED;
    else line->state = AR_LINE_ADDED;
    if (line->TATYPE == AR_AMOUNT_FINANCE_CHARGE) node.AFCAMT += line->TAMT;
  }
  // The library writes every line of a new activity: lines left unchanged are not the
  // adjustment's.
  for (arTransactionNode* line : lines) {
    if (line->state != AR_LINE_UNCHANGED) continue;
    if (line->previous) line->previous->next = line->next;
    if (line->next) line->next->previous = line->previous;
    // The node must not point at a line about to be freed. It moves to the next line, or to the
    // previous one at the end of the list, and becomes null when the last remaining line goes.
    if (node.lines == line) node.lines = line->next ? line->next : line->previous;
    free_line(line);
  }
  for (arTransactionNode* line = node.second_lines; line;) {
    // The second list is walked backwards from its pointer, so the link is read before the line
    // that holds it is freed.
    arTransactionNode* previous = line->previous;
    free_line(line);
    line = previous;
  }
  node.second_lines = nullptr;
  // Removing lines may have left the pointer in the middle of the list.
  if (node.lines) node.lines = ar_first_line(node.lines);
}

void arInvoiceAdjustWindow::Finish() {
  const short type = AdjustmentType();
  if (balances_.amount == 0 && balances_.retainage_billed == 0 && ar_full_balance_adjustment(type)) {
    // With nothing open to adjust, finishing is the same as cancelling. The button is posted, so
    // the window closes in a later message and not inside this one.
    xw_post_message(panel_, XW_MSG_BUTTON, 0, XW_EVENT_BUTTON, C3_BUTTON_CANCEL, 0, 0);
    return;
  }
  if (grid_) grid_->SetExitStatus(C3_EXIT_STAY);
  if (!distributions_entered_) {
    wklRCString().Display(XW_MSG_STOP, kMsgNotDistributed);
    return;
  }
  arActivityInfo& context = *session_.Context();
  // Kept so that the context points at the same node again on every path that stores nothing, and
  // the user can go on with the entry.
  arActivityNode* const kept = context.current;
  FillActivity();
  arActivityNode& node = *context.current;
  // The check uses a balance of its own over the changed node, not the one in the session's
  // defaults.
  arDistributionBalance check(&context);
  bool stored = false;
  switch (check.Check()) {
    case AR_BALANCE_ACCEPTED: {
      if (!session_.ConfirmPrepaymentExcess(kMsgPrepaymentExceeds)) break;
      // An adjustment with all its amounts at 0 is not stored, but cancelled through the window's
      // own button.
      if (node.AAMT == 0 && node.ARETHLD == 0 && node.ARETBLD == 0 && node.APPAMT == 0 && node.ADISAMT == 0) {
        xw_post_message(panel_, XW_MSG_BUTTON, 0, XW_EVENT_BUTTON, C3_BUTTON_CANCEL, 0, 0);
        break;
      }
      x_value_def memo{};
      xw_get_field(panel_, ADJ_FIELD_MEMO, &memo);
      xw_start_wait("");
      // The lines' accounts are checked first; the memo is queued only for a stored adjustment.
      stored = session_.UpdateActivity(memo.number != 0) == 0;
      xw_stop_wait();
      break;
    }
    case AR_BALANCE_ACCEPTED_OTHER:
      // The balance was accepted with other amounts than those typed. They are shown in the fields
      // and nothing is stored, so the user has to finish once more.
      ar_show_activity_amounts(panel_, ADJ_FIELD_AMOUNT, node);
      break;
    default: break;
  }
  if (!stored) {
    context.current = kept;
    return;
  }
  // The notes are written only now, when the activity they belong to exists. The grid goes before
  // the window is closed, as in Cancel.
  ar_write_adjustment_notes(session_, node);
  grid_.reset();
  ar_post_adjustment_stored(session_.MainWindow());
  SetStep(Step::Closed);
  xw_cls_window(panel_);
}

void arInvoiceAdjustWindow::Cancel() {
  // The adjustment's ID was issued in Init, so giving up has to roll the numbering back. There may
  // be no numbering object.
  if (arDocNumber* numbers = session_.AdjustmentNumbers()) numbers->Rollback();
  grid_.reset();
  SetStep(Step::Closed);
  xw_cls_window(panel_);
}

// --- attachments ---------------------------------------------------------------------------

bool arInvoiceAdjustWindow::EditAttachments() {
  // The activity is written only on Finish: the notes stay with the node until then.
  ar_edit_adjustment_notes(session_, panel_, *session_.Context()->current);
  // The attachment icon is drawn together with the buttons and depends on whether the node now has
  // notes.
  DrawButtons();
  return true;
}

bool arInvoiceAdjustWindow::ShowAttachmentList() {
  ar_list_adjustment_notes(session_, *session_.Context()->current, attachment_entry_);
  return true;
}

void arInvoiceAdjustWindow::Release() {
  ar_drop_adjustment_notes(session_, attachment_entry_);
  // Finish and Cancel may already have dropped the grid, and a second reset does nothing. It has
  // to be gone before the session frees the lists whose lines it shows.
  grid_.reset();
  session_.FreeActivityLists();
}

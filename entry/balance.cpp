/*
 * Finds what an activity's distribution lines leave unaccounted for and lets the user settle it.
 * Check runs the whole path: it loads the activity's four amounts into totals_, subtracts the
 * lines, turns the totals that are not 0 into flags and hands them to ShowMessage. ApplyLine can
 * also keep totals_ up to date one line at a time, so its callers and Recalculate share that
 * state. Accepting changes the activity node to fit the lines, while the lines stay as they are.
 */
#include "entry/balance.h"

#include <cmath>

#include "platform/base/fatal.h"
#include "platform/text/rcstring.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "suite/interfaces/wire.h"

namespace {

constexpr short kBackChoice = 1;
constexpr short kAcceptChoice = 3;
constexpr int kTooManyDigits = 10332;
// The largest amount of 9.2 digits, in cents.
constexpr double kLargestAmount = 99'999'999'999.0;
// Fields of the panel: entered, distributed and difference for each amount, a row each.
constexpr short kRowFields = 3;
constexpr short kRows = 4;

bool is_retainage_billed(short amount_type) {
  return amount_type == AR_AMOUNT_RETAINAGE_BILLED || amount_type == AR_AMOUNT_TAX_RETAINAGE_BILLED ||
         amount_type == AR_AMOUNT_RETAINAGE_OVERBILLED || amount_type == AR_AMOUNT_TAX_RETAINAGE_OVERBILLED;
}

void put_money(short window, short field, double cents) {
  x_value_def value;
  x_clear_value(value);
  value.number = cents;
  xw_put_field(window, field, &value);
}

}  // namespace

arDistributionBalance::arDistributionBalance(arActivityInfo* context) : context_(context) {}

// The old totals describe the previous context's activity, so they restart at 0 until LoadTotals
// or Recalculate runs.
void arDistributionBalance::SetContext(arActivityInfo* context) {
  context_ = context;
  for (double& total : totals_) total = 0;
}

// Without a current node the totals keep what they held.
void arDistributionBalance::LoadTotals() {
  const arActivityNode* node = context_ ? context_->current : nullptr;
  if (!node) return;
  totals_[0] = node->AAMT;
  totals_[1] = node->ARETHLD;
  totals_[2] = node->ARETBLD;
  totals_[3] = node->APPAMT;
}

// Lines count against the activity's amount, but a credit counts for it: an activity of 1000 with
// a line of 1100 and a credit of 100 leaves 1000 - 1100 + 100 = 0.
void arDistributionBalance::ApplyLine(arTransactionNode* line, short add) {
  if (!line) return;
  const double sign = add ? 1.0 : -1.0;
  const double amount = sign * line->TAMT;
  const double retainage = sign * line->retainage;
  const short type = line->TATYPE;
  if (type == AR_AMOUNT_CREDIT) totals_[0] += amount;
  else if (type != AR_AMOUNT_PREPAYMENT) totals_[0] -= amount;
  // A line's retainage goes into one total only: the billed types into retainage billed, the
  // others into retainage held, where a credit again has the opposite sign.
  if (is_retainage_billed(type)) totals_[2] -= retainage;
  else if (type == AR_AMOUNT_CREDIT) totals_[1] += retainage;
  else totals_[1] -= retainage;
  if (type == AR_AMOUNT_PREPAYMENT) totals_[3] -= amount;
}

void arDistributionBalance::Recalculate() {
  LoadTotals();
  arActivityNode* node = context_ ? context_->current : nullptr;
  if (!node) return;
  // The node's pointer may stand in the middle of the list; starting there would miss the lines
  // before it.
  arTransactionNode* line = node->lines;
  while (line && line->previous) line = line->previous;
  for (; line; line = line->next) ApplyLine(line, 1);
}

short arDistributionBalance::DifferenceFlags() const {
  short flags = 0;
  if (totals_[0] != 0) flags |= AR_OFF_AMOUNT;
  if (totals_[1] != 0) flags |= AR_OFF_RETAINAGE_HELD;
  if (totals_[2] != 0) flags |= AR_OFF_RETAINAGE_BILLED;
  if (totals_[3] != 0) flags |= AR_OFF_PREPAYMENT;
  return flags;
}

// Each total is entered less distributed, so subtracting it leaves the distributed amount: 1000
// entered with 900 distributed has a total of 100 and becomes 900.
void arDistributionBalance::AcceptDistributedAmounts() {
  arActivityNode* node = context_ ? context_->current : nullptr;
  if (node) {
    node->AAMT -= totals_[0];
    node->ARETHLD -= totals_[1];
    node->ARETBLD -= totals_[2];
    node->APPAMT -= totals_[3];
  }
  for (double& total : totals_) total = 0;
}

// The flags are only tested for 0; the figures shown come from totals_, which must therefore be
// current.
short arDistributionBalance::ShowMessage(short flags) {
  if (flags == 0) return AR_BALANCE_ACCEPTED;
  const arActivityNode* node = context_ ? context_->current : nullptr;
  if (!node) return AR_BALANCE_BACK;
  const short window = xw_display_panel(0, "CB", "MESSAGE", context_->command_id, nullptr, nullptr);
  if (window == 0) {
    x_log("AR", "The out-of-balance panel CB/MESSAGE cannot be opened; the entry stays unsaved.");
    return AR_BALANCE_BACK;
  }
  // The labels carry the company's words for retainage and prepayments.
  for (short field = 1; field <= kRows * kRowFields; ++field) {
    xw_field_def def;
    if (xw_get_field_def(window, field, &def) == XW_OK && def.label[0]) xw_chg_title(window, &field, def.label);
  }
  const double entered[kRows] = {node->AAMT, node->ARETHLD, node->ARETBLD, node->APPAMT};
  double distributed[kRows];
  for (short row = 0; row < kRows; ++row) {
    distributed[row] = entered[row] - totals_[row];
    // The rows begin at fields 1, 4, 7 and 10.
    const short first = static_cast<short>(row * kRowFields + 1);
    put_money(window, first, entered[row]);
    put_money(window, static_cast<short>(first + 1), distributed[row]);
    put_money(window, static_cast<short>(first + 2), totals_[row]);
  }
  xw_wr_panel(window);
  xw_refresh();
  xw_set_active_window(window);

  short choice = 0;
  for (;;) {
    short value = 0;
    const short read = xw_rd_key(window, &value);
    if (read == XW_READ_ESCAPE) break;
    if (read != XW_READ_BUTTON) continue;
    choice = value;
    if (choice == kBackChoice) break;
    // Every accepting choice makes the distributed amounts the activity's: each must fit.
    bool fits = true;
    for (const double amount : distributed) fits = fits && std::fabs(amount) <= kLargestAmount;
    if (fits) break;
    wklRCString().Display(XW_MSG_WARNING, kTooManyDigits);
    // Without this reset, an escape after a refused acceptance would leave the loop with the
    // refused choice and be taken as accepting.
    choice = 0;
  }
  xw_cls_window(window);
  if (choice == 0 || choice == kBackChoice) return AR_BALANCE_BACK;
  AcceptDistributedAmounts();
  return choice == kAcceptChoice ? AR_BALANCE_ACCEPTED : AR_BALANCE_ACCEPTED_OTHER;
}

short arDistributionBalance::Check() {
  Recalculate();
  return ShowMessage(DifferenceFlags());
}

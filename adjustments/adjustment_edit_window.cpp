/*
 * Fills the edit panel from the session's current adjustment, lets the user change its texts,
 * amounts and distribution lines, and stores the result. Init creates the grid and loads the lines
 * through OpenDistributions; from then on panel and grid are edited separately until Finish calls
 * TakePanelChanges, which brings both into the activity node and sets its state. The balance,
 * prepayment and account checks in Finish read that merged node, so they have to come after it and
 * before the update. The prepayment found at opening is kept for comparison.
 */
#include "adjustments/adjustment_edit_window.h"

#include <string>
#include <vector>

#include "adjustments/adji_dist_grid.h"
#include "adjustments/adjust_session.h"
#include "adjustments/window_parts.h"
#include "app/activity.h"
#include "app/binding.h"
#include "app/gl_account_helper.h"
#include "app/panel_fields.h"
#include "entry/activity_records.h"
#include "entry/grid_layout.h"
#include "platform/base/date.h"
#include "platform/io/io.h"
#include "platform/text/format.h"
#include "platform/text/rcstring.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace {

enum : int { kMsgNoChanges = 10390, kMsgPrepaymentExceeds = 10396 };
constexpr short kContractTerm = 303, kContractItemTerm = 304, kJobTerm = 16;

// Formats a copy of the code, since xk_format_field works in place and the node has to keep its
// stored form.
std::string formatted(short term, const char* code) {
  std::string text = code;
  xk_format_field(term, 0, &text);
  return text;
}

}  // namespace

arAdjustmentEditWindow::arAdjustmentEditWindow(arAdjustSession& session)
    : arEditWindow(session, "ADJEDT", {.first_field = kKind, .last_field = kPrepayment}) {}

// Defined here, where ADJIdistGrid is a complete type: the header only declares the class, and the
// unique_ptr needs the full definition to delete the grid.
arAdjustmentEditWindow::~arAdjustmentEditWindow() = default;

c3Grid* arAdjustmentEditWindow::LinesGrid() const { return grid_.get(); }

void arAdjustmentEditWindow::DropGrid() { grid_.reset(); }

void arAdjustmentEditWindow::Init() {
  arActivityInfo& context = *session_.Context();
  arActivityNode& adjustment = *context.current;
  for (short field : {kType, kId, kDate, kContract, kContractItem, kJob, kExtra, kRetainageHeld, kReference})
    wklExpandTextForField(panel_, field, 0);
  char kind[64] = "";
  const short file = context.activity_file;
  xio_get_item_alpha(file, xio_num(file, 2, AR_ACTIVITY_RECORD, "AADJTA"), adjustment.AADJTA, kind, sizeof kind);
  ar_put_field_text(panel_, kKind, kind);
  ar_put_field_text(panel_, kType, adjustment.AADJTYA);
  ar_put_field_text(panel_, kId, adjustment.AADJ);
  ar_put_field_date(panel_, kDate, adjustment.AADJDAT);
  ar_put_field_text(panel_, kContract, formatted(kContractTerm, adjustment.ACNTRT));
  ar_put_field_text(panel_, kContractItem, formatted(kContractItemTerm, adjustment.ACNTRTI));
  ar_put_field_text(panel_, kJob, formatted(kJobTerm, adjustment.AJOB));
  ar_put_field_text(panel_, kExtra, adjustment.AEXTRA);
  ar_put_field_text(panel_, kReference, adjustment.AREF);
  ar_put_field_text(panel_, kDescription, adjustment.ADESC);
  ar_put_field_number(panel_, kAmount, adjustment.AAMT);
  ar_put_field_number(panel_, kRetainageHeld, adjustment.ARETHLD);
  ar_put_field_number(panel_, kRetainageBilled, adjustment.ARETBLD);
  ar_put_field_number(panel_, kPrepayment, adjustment.APPAMT);
  // Both CheckFieldLeft and Finish compare with this value, so a confirmation is asked only when
  // the prepayment differs from what was loaded.
  opening_prepayment_ = adjustment.APPAMT;

  // The grid has to exist before OpenDistributions, which ends by resetting the grid's lines.
  grid_ = ar_make_invoice_grid(session_, panel_, ADJI_EDIT_ADJUSTMENT);
  OpenDistributions(false);
  ar_place_grid_windows(panel_, {grid_.get()});
  xw_set_active_window(panel_);
  xw_wr_panel(panel_);
  xw_set_active_field(panel_, kReference);
}

// With entered set, the lines are already loaded and may have been edited, so nothing is read
// again: the balance is refreshed and the focus moves into the grid. Init passes false to load
// them.
void arAdjustmentEditWindow::OpenDistributions(bool entered) {
  if (entered) {
    SetBalanceContext();
    focus_.EnterGrid(panel_, *grid_);
    return;
  }
  xw_clr_button(panel_, 0);
  arActivityNode& adjustment = *session_.Context()->current;
  // The lines as their distributions hold them, at their own accounting dates; the loader gives
  // them in entry terms already.
  session_.LoadDistributions(false);
  session_.MoveOutstandingToAmounts(true);
  SetBalanceContext();
  ar_set_contract_context(session_, adjustment);
  grid_->ResetLines();
}

void arAdjustmentEditWindow::SetBalanceContext() {
  arActivityNode& adjustment = *session_.Context()->current;
  ar_set_balance_defaults(session_, adjustment);
  // The amounts come from the panel and not from the node, because the node gets the typed amounts
  // only in TakePanelChanges.
  ar_set_balance_amounts(session_, adjustment, ar_panel_amounts(panel_, kAmount));
  session_.Defaults().balance.Recalculate();
}

bool arAdjustmentEditWindow::CheckFieldLeft(short field, short next_field, short /*type*/) {
  arActivityNode& adjustment = *session_.Context()->current;
  if (field == kPrepayment) {
    const double entered = ar_field_value(panel_, kPrepayment).number;
    if (entered != opening_prepayment_ &&
        !ar_confirm_prepayment_change(session_, adjustment, entered, opening_prepayment_, kMsgPrepaymentExceeds))
      return false;
  }
  // Only a forward move enters the grid: leaving kAmount (12) for field 13 does, going back from
  // kPrepayment (15) to 12 does not.
  if ((field == kPrepayment || field == kAmount) && next_field > field) OpenDistributions(true);
  return true;
}

void arAdjustmentEditWindow::TakePanelChanges() {
  arActivityNode& adjustment = *session_.RewindActivityList(true);
  bool reference = false, amounts = false;
  const auto changed = [&](short field) { return ar_field_changed(panel_, field); };
  if (changed(kReference)) ar_put_fixed(adjustment.AREF, ar_field_value(panel_, kReference).alpha);
  if (changed(kDescription)) ar_put_fixed(adjustment.ADESC, ar_field_value(panel_, kDescription).alpha);
  reference = changed(kReference) || changed(kDescription);
  double* amount_fields[] = {&adjustment.AAMT, &adjustment.ARETHLD, &adjustment.ARETBLD, &adjustment.APPAMT};
  // The array follows the order of the field numbers: kAmount (12) gives index 0, AAMT, and
  // kPrepayment (15) gives index 3, APPAMT.
  for (short field = kAmount; field <= kPrepayment; ++field) {
    if (!changed(field)) continue;
    *amount_fields[field - kAmount] = ar_field_value(panel_, field).number;
    amounts = true;
  }
  // Built up again from zero out of the finance charge lines in the loop below, so a second Finish
  // after a refused one does not count them twice.
  adjustment.AFCAMT = 0;
  x_date_type today{};
  xd_get_date(&today);
  const std::vector<arTransactionNode*> lines = ar_lines_of(adjustment);
  for (arTransactionNode* line : lines) {
    // A touched line counts as a change of amounts even when the four amounts on the panel are as
    // before.
    if (line->state != AR_LINE_UNCHANGED) amounts = true;
    line->TYPE = AR_TRAN_ADJUSTMENT;
    line->due_date = adjustment.ADUEDAT;
    line->discount_date = adjustment.ADISDAT;
    ar_put_fixed(line->TREF, adjustment.AREF);
    ar_put_fixed(line->TDESC, adjustment.ADESC);
    line->TDATE = today;
    line->TGLJRN = session_.AdjustmentJournal();
    if (line->state == AR_LINE_ADDED) {
      std::memcpy(line->TCUST, adjustment.ACUST, sizeof line->TCUST);
      std::memcpy(line->TINV, adjustment.AINV, sizeof line->TINV);
      std::memcpy(line->TDRAW, adjustment.ADRAW, sizeof line->TDRAW);
      line->adjustment_kind = adjustment.AADJTA;
      line->TADJTYN = adjustment.AADJTYN;
      std::memcpy(line->adjustment_type_text, adjustment.AADJTYA, sizeof line->adjustment_type_text);
      std::memcpy(line->adjustment_id, adjustment.AADJ, sizeof line->adjustment_id);
      // An added line takes these keys from the first line of the adjustment; front() is valid
      // here because the loop body runs only when there are lines.
      line->RSTYPE = lines.front()->RSTYPE;
      line->RDATE = lines.front()->RDATE;
      line->RSSEQ = lines.front()->RSSEQ;
      line->RASEQ = lines.front()->RASEQ;
      line->RDSEQ = 0;
    }
    if (line->TATYPE == AR_AMOUNT_FINANCE_CHARGE) adjustment.AFCAMT += line->TAMT;
  }
  // Both kinds of change rewrite the whole activity; the reference alone, only the texts.
  adjustment.state = reference && amounts ? AR_NODE_CHANGED
                     : amounts            ? AR_NODE_ADJUSTED
                     : reference          ? AR_NODE_REFERENCE
                                          : AR_NODE_UNCHANGED;
}

bool arAdjustmentEditWindow::ChangedAccountsValid() {
  arGLAccountHelper* helper = session_.AccountHelper();
  if (!helper || !session_.LedgerUpdate()) return true;
  for (const arTransactionNode* line : ar_lines_of(*session_.Context()->current)) {
    // Lines left as they were are not checked, so an edit elsewhere is not held up by an account
    // that was stored earlier.
    if (line->state == AR_LINE_UNCHANGED) continue;
    std::vector<std::string> accounts;
    for (const char* account : {line->TDA, line->TCA, line->RRETA, line->RTXRTA, line->TDA2, line->TCA2})
      if (account[0] != '\0') accounts.emplace_back(account);
    if (!accounts.empty() && helper->ValidateAccountList(accounts, line->TADATE, false) == 0) return false;
  }
  return true;
}

bool arAdjustmentEditWindow::Finish() {
  if (grid_) grid_->SetExitStatus(C3_EXIT_STAY);
  arActivityInfo& context = *session_.Context();
  // TakePanelChanges rewinds the activity list, which can move the current pointer; the node is
  // remembered so that an attempt that stores nothing can put it back.
  arActivityNode* const kept = context.current;
  TakePanelChanges();
  arActivityNode& adjustment = *context.current;
  if (adjustment.state == AR_NODE_UNCHANGED) {
    wklRCString().Display(XW_MSG_WARNING, kMsgNoChanges);
    return true;
  }
  bool stored = false;
  arDistributionBalance check(&context);
  switch (check.Check()) {
    case AR_BALANCE_ACCEPTED: {
      if (adjustment.APPAMT != opening_prepayment_ &&
          !ar_confirm_prepayment_change(session_, adjustment, adjustment.APPAMT, opening_prepayment_,
                                        kMsgPrepaymentExceeds))
        break;
      if (!ChangedAccountsValid()) break;
      xw_start_wait("");
      stored = session_.UpdateActivity(false) == XIO_OK;
      xw_stop_wait();
      break;
    }
    // This answer stores nothing: the activity's amounts are shown on the panel again, and the
    // false result keeps the window open for another Finish.
    case AR_BALANCE_ACCEPTED_OTHER:
      ar_show_activity_amounts(panel_, kAmount, adjustment);
      break;
    default: break;
  }
  if (!stored) context.current = kept;
  return stored;
}

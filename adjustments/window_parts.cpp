/*
 * Gives the windows that work on one activity their common steps: making the distribution grid,
 * filling the defaults it balances against, moving amounts between panel, activity and defaults,
 * and sorting messages and field events. The grid is handed the address of the session's defaults,
 * the same object the balance functions fill. The four amounts keep one order throughout: amount,
 * retainage held, retainage billed, prepayment. The functions keep no state of their own; it lives
 * in the session, the activity and the panel.
 */
#include "adjustments/window_parts.h"

#include <cstring>

#include "adjustments/adji_dist_grid.h"
#include "adjustments/adjust_session.h"
#include "app/activity.h"
#include "app/contracts.h"
#include "app/panel_fields.h"
#include "app/task.h"
#include "entry/activity_records.h"
#include "entry/grid.h"
#include "entry/views.h"
#include "platform/io/io.h"
#include "platform/ui/window.h"

// A snapshot of pointers that owns nothing: a line linked in later is missing from it, and a line
// freed later must not be reached through it.
std::vector<arTransactionNode*> ar_lines_of(arTransactionNode* any) {
  std::vector<arTransactionNode*> lines;
  for (arTransactionNode* line = any ? ar_first_line(any) : nullptr; line; line = line->next) lines.push_back(line);
  return lines;
}

// The customer is copied at the key field's full size, so ACUST must be at least that long.
// arVoidWindow::Void fills the same four parts itself, and a change to the key concerns both.
arStatusKey ar_item_key(const arActivityNode& activity) {
  arStatusKey key{};
  std::memcpy(key.customer, activity.ACUST, sizeof key.customer);
  key.status_type = activity.ASTYPE;
  key.status_date = activity.ADATE;
  key.status_sequence = activity.ASSEQ;
  return key;
}

// Swaps the full length, including whatever follows the final zero. The array references make the
// compiler refuse a field of another length.
void ar_swap_accounts(char (&a)[AR_ACCOUNT_LEN], char (&b)[AR_ACCOUNT_LEN]) {
  char kept[AR_ACCOUNT_LEN];
  std::memcpy(kept, a, sizeof kept);
  std::memcpy(a, b, sizeof kept);
  std::memcpy(b, kept, sizeof kept);
}

// The caller owns the grid, but it is built on pointers taken from the session, so the session
// must outlive it.
std::unique_ptr<ADJIdistGrid> ar_make_invoice_grid(arAdjustSession& session, short panel, short mode,
                                                   JcInterface* job_cost, bool billing_invoice) {
  auto grid = std::make_unique<ADJIdistGrid>(mode, static_cast<short>(session.Task().ID()), session.Screen(), panel,
                                             "ADJUST", "INVFGRD", "INVSGRD", 1, session.Context(),
                                             session.LedgerUpdate(), session.JobCostUpdate(), session.Contracts(),
                                             job_cost, session.PrintFile(201), session.PrintFile(202),
                                             session.TaxFile(), billing_invoice);
  grid->SetContext(&session.Defaults(), session.AccountHelper());
  // Without an invoice view the grid keeps the columns it was constructed with.
  if (session.InvoiceView()) grid->SetupColumns(*session.InvoiceView());
  return grid;
}

// Sets the codes and the date but none of the amounts, which ar_set_balance_amounts fills. As a
// side effect the master file's record 1 is cleared and read again for this customer.
void ar_set_balance_defaults(arAdjustSession& session, const arActivityNode& activity) {
  arInvoiceDefaults& defaults = session.Defaults();
  ar_put_fixed(defaults.customer, activity.ACUST);
  ar_put_fixed(defaults.contract, activity.ACNTRT);
  ar_put_fixed(defaults.contract_item, activity.ACNTRTI);
  ar_put_fixed(defaults.job, activity.AJOB);
  ar_put_fixed(defaults.extra, activity.AEXTRA);
  ar_put_fixed(defaults.cost_code, activity.APHASE);
  defaults.invoice_date = session.SessionDate();
  const short master = session.Context()->master_file;
  xio_clr_record(master, 1);
  ar_put_record_text(master, 1, "CUST", activity.ACUST);
  // Emptied before the read, so a customer that cannot be read does not inherit the prefix of the
  // one before.
  defaults.CGLPREF[0] = '\0';
  if (xio_rd_record(master, 1, 0, 0) == XIO_OK)
    ar_put_fixed(defaults.CGLPREF, ar_record_value(master, 1, "CGLPREF").alpha);
}

// Both sides are set in one step; if only the activity changed, the defaults would still hold the
// old amounts to balance against. An amount of 100 with 10 held gives 100 in AAMT and
// defaults.amount, 10 in ARETHLD and defaults.retainage_held.
void ar_set_balance_amounts(arAdjustSession& session, arActivityNode& activity, const arAdjustAmounts& amounts) {
  arInvoiceDefaults& defaults = session.Defaults();
  activity.AAMT = defaults.amount = amounts.amount;
  activity.ARETHLD = defaults.retainage_held = amounts.retainage_held;
  activity.ARETBLD = defaults.retainage_billed = amounts.retainage_billed;
  activity.APPAMT = defaults.prepayment_applied = amounts.prepayment;
}

void ar_set_contract_context(arAdjustSession& session, const arActivityNode& activity) {
  ContractInterface* contracts = session.Contracts();
  // Windows may call this without asking first whether the session has contracts.
  if (!contracts) return;
  contracts->SetCustomer(activity.ACUST);
  contracts->SetContract(activity.ACNTRT);
  contracts->SetItem(activity.ACNTRTI);
}

arAdjustAmounts ar_panel_amounts(short panel, short first_field) {
  // With first_field 5 the offsets 0 to 3 read fields 5 to 8, so a panel must number its amount
  // fields without gaps.
  const auto number = [&](short offset) { return ar_field_value(panel, static_cast<short>(first_field + offset)).number; };
  return {number(0), number(1), number(2), number(3)};
}

void ar_show_activity_amounts(short panel, short first_field, const arActivityNode& activity) {
  const double amounts[] = {activity.AAMT, activity.ARETHLD, activity.ARETBLD, activity.APPAMT};
  for (short offset = 0; offset < 4; ++offset)
    ar_put_field_number(panel, static_cast<short>(first_field + offset), amounts[offset]);
  // Drawn in one call after all four are filled, the range including its last field.
  xw_wr_fields(panel, first_field, static_cast<short>(first_field + 3));
}

bool ar_confirm_prepayment_change(arAdjustSession& session, arActivityNode& activity, double entered, double opening,
                                  int message_id) {
  // With 200 before and 250 entered the check sees 50, with 150 entered it sees -50. The full
  // amount must go back before the return, or the activity would keep only the difference.
  activity.APPAMT = entered - opening;
  const bool confirmed = session.ConfirmPrepaymentExcess(message_id);
  activity.APPAMT = entered;
  return confirmed;
}

void ar_draw_window_buttons(short panel, bool attach) {
  xw_clr_button(panel, 0);
  xw_draw_button(panel, C3_BUTTON_FINISH, "~Finish", 0, 0, XW_BUTTON_DEFAULT);
  xw_draw_button(panel, C3_BUTTON_CANCEL, "Cancel", 0, 0, 0);
  if (attach) xw_draw_button(panel, C3_BUTTON_ATTACH, "~Attach...", 0, 0, 0);
  xw_draw_button(panel, ADJ_BUTTON_DISTRIBUTIONS, "D~istributions", 0, 0, 0);
}

void ar_draw_attachment_icon(short panel, short& icon, short row, short column, bool has_notes) {
  constexpr short kNoAttachmentsIcon = 15500, kAttachmentsIcon = 15501;
  // icon is 0 until the first drawing and then holds the handle to clear. The caller must keep it
  // between calls, or the old icon would not be removed.
  if (icon) xw_clr_icon(panel, icon);
  icon = xw_draw_icon(panel, row, column, has_notes ? kAttachmentsIcon : kNoAttachmentsIcon, 0, 0);
}

arFieldEvent ar_check_field_event(short panel, short field, short type, short id, long a5,
                                  const std::function<bool(short field, short next_field)>& check) {
  const bool button = type == XW_EVENT_BUTTON && (id == C3_BUTTON_FINISH || id == ADJ_BUTTON_DISTRIBUTIONS);
  if (!button && type != XW_EVENT_KEY && type != XW_EVENT_EXIT) return arFieldEvent::Pass;
  // A button event does not name the field being left, so the active field is asked for; for a key
  // or exit event a5 carries the next field.
  if (!check(button ? xw_active_field(panel) : field, button ? 0 : static_cast<short>(a5))) return arFieldEvent::Refused;
  if (!button) return arFieldEvent::Pass;
  // Only the two buttons get this far. A nonzero answer is the number of a field that failed, and
  // the cursor is put there for the user to correct it.
  if (const short failing = xw_edit_panel(panel)) {
    xw_set_active_field(panel, failing);
    return arFieldEvent::Refused;
  }
  return id == ADJ_BUTTON_DISTRIBUTIONS ? arFieldEvent::Distributions : arFieldEvent::Finish;
}

bool ar_show_window(arAdjustSession& session, const char* panel, xw_window_proc proc, void* window) {
  if (session.DisplayPanel(panel, proc, window) == 0) return false;
  xw_refresh();
  return true;
}

arWindowAsk ar_window_ask(short message, short id) {
  switch (message) {
    case XW_MSG_CLOSE_REQUEST: return arWindowAsk::Cancel;
    case XW_MSG_ATTACHMENTS: return arWindowAsk::EditNotes;
    case XW_MSG_BUTTON:
      if (id == C3_BUTTON_CANCEL) return arWindowAsk::Cancel;
      if (id == C3_BUTTON_ATTACH) return arWindowAsk::ListNotes;
      // Finish and Distributions come out as Other as well; ar_check_field_event is what tells
      // them apart.
      return arWindowAsk::Other;
    default: return arWindowAsk::Other;
  }
}

// This message is posted, while the void window reports to the main window with xw_send_message
// and XW_MSG_PROGRAM.
void ar_post_adjustment_stored(short main_window) {
  if (main_window) xw_post_message(main_window, AR_MSG_ADJUSTMENT_STORED, 0, 0, 0, 0, 0);
}

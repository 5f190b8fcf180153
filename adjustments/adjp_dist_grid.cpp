/*
 * Adapts the general distribution grid to the lines of a stored payment. The row being edited is a
 * copy, work_, which is compared with the line under the cursor to decide the state it is stored
 * with. Buttons and commands are cut down to what such a payment allows, and a reset puts the
 * cursor on the first line before the base class does its own reset.
 */
#include "adjustments/adjp_dist_grid.h"

#include <strings.h>

#include "app/activity.h"
#include "platform/ui/window.h"

namespace {

bool same_account(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

}  // namespace

short ar_edited_payment_line_state(const arTransactionNode& edited, const arTransactionNode& loaded,
                                   short payment_type) {
  // The accounts play no part here, so a line already in state 2, 3 or 4 keeps that state.
  if (payment_type != AR_PAYMENT_ON_ACCOUNT) return edited.state == AR_LINE_UNCHANGED ? AR_LINE_ADJUSTED : edited.state;
  const bool same_credits = same_account(edited.TCA, loaded.TCA) && same_account(edited.TCA2, loaded.TCA2);
  if (!same_credits) return AR_LINE_CHANGED;
  return edited.state == AR_LINE_ADDED || edited.state == AR_LINE_CHANGED ? edited.state : AR_LINE_ADJUSTED;
}

ADJPdistGrid::ADJPdistGrid(short application_id, short screen, short button_window, const char* library,
                           const char* header_panel, const char* grid_panel, short grid_option, arActivityInfo* entry,
                           arGlUpdateContext* gl, arJcUpdateContext* jc, ContractInterface* contracts,
                           JcInterface* jc_interface, void* edit_list, void* distribution_edit_list)
    : distGrid(application_id, screen, button_window, library, header_panel, grid_panel, grid_option, entry, gl, jc,
               contracts, jc_interface, edit_list, distribution_edit_list, 0) {}

// The state goes on the edited copy, since the line under the cursor is the loaded side of the
// comparison. Without a line there the state is left alone and the row still passes; 0 is returned
// only when there is no edited row.
short ADJPdistGrid::ValidateRow() {
  if (!work_) return 0;
  if (const arTransactionNode* loaded = Cursor()) {
    const short payment_type = Activity() ? Activity()->APMTTYP : 0;
    work_->state = ar_edited_payment_line_state(*work_, *loaded, payment_type);
  }
  return 1;
}

void ADJPdistGrid::DrawExtraButtons() {
  distGrid::DrawExtraButtons();
  const short buttons = cb_->button_window;
  if (!cb_->line_in_edit) {
    xw_draw_button(buttons, C3_BUTTON_FINISH, "~Finish", 0, 0, XW_BUTTON_DEFAULT);
    xw_draw_button(buttons, C3_BUTTON_CANCEL, "Cancel", 0, 0, 0);
  }
  // Stored lines may be deleted, though none may be added.
  if (Cursor()) xw_enable_button(buttons, C3_BUTTON_DELETE);
}

// The base class is not called, so whatever commands it handles have no effect in this grid.
short ADJPdistGrid::OnCommand(short /*id*/, short* exit_status) {
  *exit_status = C3_EXIT_STAY;
  return 0;
}

void ADJPdistGrid::SetupColumns(VIEW_RECORD& view) {
  info_->SetFieldRange(1, 1, 11);
  distGrid::SetupColumns(view);
  DisplayGrid();
}

void ADJPdistGrid::ResetLines() {
  // The activity's line pointer may stand anywhere in its list, so it is taken back to the first
  // line; without lines the cursor is not moved.
  if (Activity() && Activity()->lines) SetCursor(ar_first_line(Activity()->lines));
  cb_->append_line = 0;
  distGrid::ResetLines();
}

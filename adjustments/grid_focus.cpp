/*
 * Splits a window's messages between its own fields and one grid, using a single flag for which of
 * them has the focus. OnMessage sets the flag when the window is deactivated in favour of the
 * grid, and then passes field events to the grid. When the grid has ended, OnGridEnded clears the
 * flag and posts the button event on which the window acts.
 */
#include "adjustments/grid_focus.h"

#include "entry/grid.h"
#include "platform/ui/window.h"

std::optional<short> arGridFocus::OnMessage(short panel, c3Grid* grid, short message, short field, short type, short id,
                                            long a5, long a6) {
  switch (message) {
    case XW_MSG_BUTTON:
      if (grid_) return 1;  // the grid's own button: its event follows
      return std::nullopt;
    case XW_MSG_ACTIVATED:
      if (grid) OnGridEnded(panel, *grid);
      return std::nullopt;
    case XW_MSG_DEACTIVATED:
      if (grid && id == 2 &&
          (field == grid->ControlBlock()->grid_window || field == grid->ControlBlock()->header_window)) {
        xw_clr_button(panel, 0);
        grid_ = true;
      }
      return std::nullopt;
    case XW_MSG_FIELD_EVENT:
      if (!grid_ || !grid) return std::nullopt;
      grid->OnWindowMessage(panel, message, field, type, id, a5, a6);
      OnGridEnded(panel, *grid);
      return 1;
    default: return std::nullopt;
  }
}

void arGridFocus::EnterGrid(short panel, c3Grid& grid) {
  xw_clr_button(panel, 0);
  grid.SetExitStatus(C3_EXIT_STAY);
  grid_ = true;
  grid.SetActiveField();
}

void arGridFocus::OnGridEnded(short panel, c3Grid& grid) {
  const short status = grid.ExitStatus();
  if (status != C3_EXIT_CANCEL && status != C3_EXIT_NOTHING_ENTERED) return;
  // Reset before posting, so that the next activation or field event does not report the same
  // ending again.
  grid.SetExitStatus(C3_EXIT_STAY);
  grid_ = false;
  if (status == C3_EXIT_CANCEL) xw_post_message(panel, XW_MSG_BUTTON, 0, XW_EVENT_BUTTON, C3_BUTTON_CANCEL, 0, 0);
  else xw_post_message(panel, XW_MSG_FIELD_EVENT, 0, XW_EVENT_BUTTON, C3_BUTTON_FINISH, 0, 0);
}

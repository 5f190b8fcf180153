/*
 * Answers the messages that the windows on one activity have in common and leaves the others to
 * the window itself by an empty answer; Init runs when the panel is built, and the panel's
 * destruction ends the object.
 */
#include "adjustments/activity_window.h"

#include "adjustments/adjust_session.h"
#include "adjustments/window_parts.h"
#include "platform/ui/window.h"

namespace {

short activity_window_proc(short window, short message, short field, short type, short id, long a5, long a6) {
  return ar_adjust_window_proc<arActivityWindow>(window, message, field, type, id, a5, a6);
}

}  // namespace

bool arActivityWindow::Open() { return ar_show_window(session_, panel_name_, activity_window_proc, this); }

std::optional<short> arActivityWindow::OnCommonMessage(short message, short id) {
  switch (ar_window_ask(message, id)) {
    case arWindowAsk::Cancel: Cancel(); return 0;
    case arWindowAsk::EditNotes:
      if (!EditAttachments()) return 1;
      return 0;
    case arWindowAsk::ListNotes:
      if (!ShowAttachmentList()) return 1;
      return 0;
    case arWindowAsk::Other: break;
  }
  switch (message) {
    case XW_MSG_BUILT: Init(); return 1;
    case XW_MSG_DESTROYED:
      // Release comes first, while the object is still whole; nothing may touch it after the
      // delete.
      Release();
      delete this;
      return 1;
    default: return std::nullopt;
  }
}

/*
 * Saves the status line's wait state when a wait is first reported and restores it at the end;
 * later reports in between only check for a cancel.
 */
#include "platform/ui/database_wait.h"

#include "platform/ui/desktop.h"

namespace ui {

bool DatabaseWait::Waiting(std::chrono::milliseconds) {
  Desktop& desktop = Desktop::Get();
  if (!shown_) {
    was_waiting_ = desktop.Waiting();
    was_text_ = desktop.WaitText();
    desktop.SetWait(true, kText);
    shown_ = true;
  }
  return desktop.TakeCancel();
}

void DatabaseWait::Ended(std::chrono::milliseconds, bool) {
  if (!shown_) return;
  shown_ = false;
  Desktop::Get().SetWait(was_waiting_, was_text_);
}

}  // namespace ui

/*
 * Starts the adjustments task: it builds a session and, once set-up and batch selection succeed,
 * opens the main window on it; after a failed set-up or window the session is given up through its
 * Free.
 */
#include "adjustments/tasks.h"

#include <string>

#include "adjustments/adjust_main_window.h"
#include "adjustments/adjust_session.h"
#include "app/application.h"
#include "app/messages.h"
#include "platform/base/fatal.h"
#include "platform/ui/window.h"

void AdjustmentsTask::Start() {
  xw_start_wait("");
  // Without an application object the screen handle is 0.
  const short screen = ar_application() ? ar_application()->ScreenFile().Handle() : 0;
  auto* session = new arAdjustSession(*this, screen);
  if (!session->SetUp()) session->Free();
  else if (session->SelectBatch()) OpenMainWindow(*session);
  xw_stop_wait();
}

void AdjustmentsTask::OpenMainWindow(arAdjustSession& session) {
  auto* window = new arAdjustMainWindow(session);
  if (window->Open()) return;
  delete window;
  x_log(std::to_string(ID()), "The panel ADJUST/MAIN cannot be opened.");
  session.Free();
}

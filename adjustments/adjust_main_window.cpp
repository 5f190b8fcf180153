#include "adjustments/adjust_main_window.h"

arAdjustMainWindow::arAdjustMainWindow(arAdjustSession& session) : session_(session) {}

bool arAdjustMainWindow::Open() { return false; }

short ar_adjust_main_proc(short /*window*/, short /*message*/, short /*field*/, short /*type*/, short /*id*/,
                          long /*a5*/, long /*a6*/) {
  return 1;
}

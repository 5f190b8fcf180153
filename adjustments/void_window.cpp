#include "adjustments/void_window.h"

arVoidWindow::arVoidWindow(arAdjustSession& session, short later_state, bool billing_invoice, bool service_invoice)
    : session_(session), later_state_(later_state), billing_invoice_(billing_invoice), service_invoice_(service_invoice) {}

bool arVoidWindow::Open() { return false; }

short ar_void_proc(short /*window*/, short /*message*/, short /*field*/, short /*type*/, short /*id*/, long /*a5*/,
                   long /*a6*/) {
  return 1;
}

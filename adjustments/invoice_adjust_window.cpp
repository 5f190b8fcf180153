#include "adjustments/invoice_adjust_window.h"

arInvoiceAdjustWindow::arInvoiceAdjustWindow(arAdjustSession& session, short /*flag*/) : session_(session) {}

bool arInvoiceAdjustWindow::Open() { return false; }

short ar_invadj_proc(short /*window*/, short /*message*/, short /*field*/, short /*type*/, short /*id*/, long /*a5*/,
                     long /*a6*/) {
  return 1;
}

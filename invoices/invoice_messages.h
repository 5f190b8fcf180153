// The program messages the two grids of the Enter Invoices window send its main (button) window.
// They are sent: the main window handles them before the sender goes on.
#pragma once

#include "entry/dist_grid.h"  // AR_MSG_LEFT_DISTRIBUTIONS (1003): the focus left the distribution grid

inline constexpr short AR_MSG_INVOICE_ROW_DONE = 1001;  // an invoice row was stored, deleted or cancelled
inline constexpr short AR_MSG_TO_DISTRIBUTIONS = 1002;  // the focus went into the distribution grid

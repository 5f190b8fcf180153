// The print layer's devices in Qt (xp_set_devices): a report's pages in Qt's preview window (page
// by page, zoomed, printed from there) or on a printer the user chooses in Qt's print dialog, and
// the page and printer set-up. One printer keeps the user's set-up for the whole run; the PDF
// writer draws its pages the same way.
#pragma once

#include <string>

#include "platform/print/printer.h"

class QPagedPaintDevice;
class QPrinter;
class QWidget;

namespace qtui {

// The printer of the run: what Print Setup chose, what the print dialog and the preview print on.
QPrinter& ReportPrinter();

// Draws pages first to last (from 1) of a report on a paged device (a printer, a PDF writer) in a
// fixed-pitch font sized so that the report's width and a full page fit the printable area, wide
// reports across the paper;
// false when the device cannot be painted on.
bool DrawReport(QPagedPaintDevice& device, const xp_report& report, int first, int last);

// The devices the front end installs: the preview window and the print dialog, over `parent`.
const xp_devices* ReportDevices(QWidget* parent);

}  // namespace qtui

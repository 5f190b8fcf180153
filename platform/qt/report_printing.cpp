/*
 * Sends a report's text pages to Qt's preview or to a printer, and paints them on whatever paged
 * device is given. ReportDevices hands out Output and Setup and remembers the parent widget for
 * their dialogs. Both work on the one printer of ReportPrinter, so a set-up chosen once holds for
 * later reports. Output ends in DrawReport, which picks the orientation, scales the font and
 * paints line by line.
 */
#include "platform/qt/report_printing.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>

namespace qtui {

namespace {

// Turns null by itself when the widget is destroyed, so a later dialog opens without a parent
// instead of using a dangling pointer.
QPointer<QWidget> parent_window;

short Output(const xp_report& report, short device, std::string* error) {
  QPrinter& printer = ReportPrinter();
  printer.setDocName(QString::fromStdString(report.title));
  const int pages = static_cast<int>(report.pages.size());
  bool drawn = true;
  // The pages the user chose in the print dialog (none chosen: all of them).
  const auto draw = [&](QPrinter* on) {
    const int first = on->fromPage() > 0 ? on->fromPage() : 1;
    const int last = on->toPage() > 0 ? std::min(on->toPage(), pages) : pages;
    // The preview can ask for painting more than once. DrawReport stands left of && so that it
    // still runs after a failure, while one failure stays recorded.
    drawn = DrawReport(*on, report, first, last) && drawn;
  };
  if (device == XP_TO_PREVIEW) {
    QPrintPreviewDialog preview(&printer, parent_window);
    preview.setWindowTitle(QString::fromStdString(report.title));
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, draw);
    preview.exec();
  } else {
    QPrintDialog dialog(&printer, parent_window);
    dialog.setWindowTitle(QStringLiteral("Print ") + QString::fromStdString(report.title));
    dialog.setMinMax(1, pages);
    if (dialog.exec() != QDialog::Accepted) return XP_CANCELLED;
    draw(&printer);
  }
  // A preview closed without printing also counts as ready.
  if (drawn) return XP_READY;
  *error = "the printer " + printer.printerName().toStdString() + " cannot be opened";
  return XP_FAILED;
}

void Setup() {
  QPageSetupDialog dialog(&ReportPrinter(), parent_window);
  dialog.exec();
}

}  // namespace

QPrinter& ReportPrinter() {
  // Kept to the end of the process: a printer must not outlive Qt's application at exit.
  static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
  return *printer;
}

bool DrawReport(QPagedPaintDevice& device, const xp_report& report, int first, int last) {
  // Wide reports print across the paper.
  device.setPageOrientation(report.columns > XP_NARROW ? QPageLayout::Landscape : QPageLayout::Portrait);
  // The page layout is set before painting begins, so that it holds from the first page and the
  // viewport read below already reflects it.
  device.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
  QPainter painter;
  if (!painter.begin(&device)) return false;
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  const QRect area = painter.viewport();
  // The widest line and the longest page fit the printable area.
  font.setPointSizeF(10);
  const QFontMetricsF measure(font, &device);
  // The tighter of the two ratios wins: if the width would allow 1.2 and the height 0.9, the font
  // becomes 9 points.
  const double scale = std::min(area.width() / (measure.horizontalAdvance(QLatin1Char('M')) * report.columns),
                                area.height() / (measure.lineSpacing() * XP_PAGE_LINES));
  font.setPointSizeF(10 * scale);
  painter.setFont(font);
  const QFontMetricsF metrics(font, &device);
  first = std::max(first, 1);
  // An empty report gives last = 0, so the loop draws nothing.
  last = std::min(last, static_cast<int>(report.pages.size()));
  for (int page = first; page <= last; ++page) {
    // Beginning to paint has already opened the first page.
    if (page > first) device.newPage();
    // drawText places the baseline, so the first line starts one ascent below the top edge.
    double y = metrics.ascent();
    for (const std::string& line : report.pages[page - 1]) {
      painter.drawText(QPointF(0, y), QString::fromStdString(line));
      y += metrics.lineSpacing();
    }
  }
  return painter.end();
}

const xp_devices* ReportDevices(QWidget* parent) {
  static const xp_devices devices{Output, Setup};
  parent_window = parent;
  return &devices;
}

}  // namespace qtui

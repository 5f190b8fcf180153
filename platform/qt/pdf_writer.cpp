#include "platform/qt/pdf_writer.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "platform/print/printer.h"

bool qt_write_pdf(const std::filesystem::path& file, const std::vector<std::vector<std::string>>& pages,
                  short columns, std::string* error) {
  QPdfWriter writer(QString::fromStdString(file.string()));
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageOrientation(columns > XP_NARROW ? QPageLayout::Landscape : QPageLayout::Portrait);
  writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
  QPainter painter;
  if (!painter.begin(&writer)) {
    *error = "the PDF file cannot be opened";
    return false;
  }
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  const QRect area = painter.viewport();
  // The widest line and the longest page fit the printable area.
  font.setPointSizeF(10);
  painter.setFont(font);
  const QFontMetricsF measure(font, &writer);
  const double scale = std::min(area.width() / (measure.horizontalAdvance(QLatin1Char('M')) * columns),
                                area.height() / (measure.lineSpacing() * XP_PAGE_LINES));
  font.setPointSizeF(10 * scale);
  painter.setFont(font);
  const double line_height = QFontMetricsF(font, &writer).lineSpacing();
  for (size_t page = 0; page < pages.size(); ++page) {
    if (page > 0) writer.newPage();
    double y = QFontMetricsF(font, &writer).ascent();
    for (const std::string& line : pages[page]) {
      painter.drawText(QPointF(0, y), QString::fromStdString(line));
      y += line_height;
    }
  }
  if (!painter.end()) {
    *error = "the PDF file cannot be written";
    return false;
  }
  return true;
}

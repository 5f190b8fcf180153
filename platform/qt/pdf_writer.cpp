/*
 * Paints a report's text pages into an A4 PDF file through the page drawing that printers share,
 * and answers false with an error text when painting cannot begin or finish.
 */
#include "platform/qt/pdf_writer.h"

#include <QPageSize>
#include <QPdfWriter>

#include "platform/qt/report_printing.h"

bool qt_write_pdf(const std::filesystem::path& file, const std::vector<std::vector<std::string>>& pages,
                  short columns, std::string* error) {
  QPdfWriter writer(QString::fromStdString(file.string()));
  writer.setPageSize(QPageSize(QPageSize::A4));
  // The title stays empty because DrawReport reads just the columns and the pages.
  const xp_report report{"", columns, pages};
  if (!qtui::DrawReport(writer, report, 1, static_cast<int>(pages.size()))) {
    *error = "the PDF file cannot be written";
    return false;
  }
  return true;
}

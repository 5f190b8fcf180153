// An interactive run with the Qt front end.
#include "platform/qt/run.h"

#include <QApplication>
#include <QStyleFactory>

#include "platform/print/printer.h"
#include "platform/qt/front_end.h"
#include "platform/qt/main_window.h"
#include "platform/qt/pdf_writer.h"
#include "platform/qt/report_printing.h"

int qt_run_interactive(int argc, char** argv, const std::function<int(ui::InputSource& input)>& run) {
  int qt_argc = argc;  // Qt keeps a reference for the application's life
  QApplication application(qt_argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  qtui::FrontEnd front;
  // Reports of an interactive run come out as PDF files beside their text, and go to the preview
  // and to printers.
  xp_set_pdf_writer(qt_write_pdf);
  xp_set_devices(qtui::ReportDevices(&front.Main()));
  const int status = run(front);
  xp_set_devices(nullptr);
  xp_set_pdf_writer(nullptr);
  return status;
}

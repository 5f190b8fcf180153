// An interactive run with the Qt front end.
#include "platform/qt/run.h"

#include <QApplication>
#include <QStyleFactory>

#include "platform/qt/front_end.h"

int qt_run_interactive(int argc, char** argv, const std::function<int(ui::InputSource& input)>& run) {
  int qt_argc = argc;  // Qt keeps a reference for the application's life
  QApplication application(qt_argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  qtui::FrontEnd front;
  return run(front);
}

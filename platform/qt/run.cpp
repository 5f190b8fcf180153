// An interactive run with the Qt front end.
#include <QApplication>
#include <QStyleFactory>

#include <cstdlib>

#include "platform/qt/front_end.h"

bool qt_display_available() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

int qt_run_interactive(int argc, char** argv, const std::function<bool()>& start_up) {
  int qt_argc = argc;  // Qt keeps a reference for the application's life
  QApplication application(qt_argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  qtui::FrontEnd front;
  ui::SetInput(&front);
  struct Detach {
    ~Detach() { ui::SetInput(nullptr); }
  } detach;
  try {
    if (start_up && !start_up()) return 1;
    ui::Run();
  } catch (const ui::input_error&) {
    // A run asked for a picture ends once it is taken, whatever window still waits.
    if (qEnvironmentVariable("AR_SCREENSHOT").isEmpty() || !front.Ended()) throw;
  }
  return 0;
}

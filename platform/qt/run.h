// Starting the Qt front end from a program that includes no Qt: the program asks whether windows
// can be opened here and hands the front end's input to its event loop. The entry has a C name,
// so that a program may load the front end's library (kQtFrontEndLibrary) only for a run with
// windows and start a run without them without loading Qt.
#pragma once

#include <cstdlib>
#include <functional>

namespace ui {
class InputSource;
}

inline constexpr const char* kQtFrontEndLibrary = "libplatform_qt.so";

// True when Qt can open windows here: a display, or a platform named in QT_QPA_PLATFORM.
inline bool qt_display_available() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// An interactive run: the QApplication and the front end; `run` hands the front end's input to
// the event loop it runs (an application's Run) and answers the exit status, which this answers.
// With AR_SCREENSHOT=FILE.png in the environment the front end writes a picture of the windows
// to that file as soon as the program first waits for the user, and the process ends there with
// status 0.
extern "C" int qt_run_interactive(int argc, char** argv, const std::function<int(ui::InputSource& input)>& run);

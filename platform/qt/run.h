// Starting the Qt front end from a program that includes no Qt: the program asks whether windows
// can be opened here and hands the front end's input to its event loop.
#pragma once

#include <functional>

namespace ui {
class InputSource;
}

// True when Qt can open windows here: a display, or a platform named in QT_QPA_PLATFORM.
bool qt_display_available();
// An interactive run: the QApplication and the front end; `run` hands the front end's input to
// the event loop it runs (an application's Run) and answers the exit status, which this answers.
// With AR_SCREENSHOT=FILE.png in the environment the front end writes a picture of the windows
// to that file as soon as the program first waits for the user, and the process ends there with
// status 0.
int qt_run_interactive(int argc, char** argv, const std::function<int(ui::InputSource& input)>& run);

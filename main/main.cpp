// ar: the accounts-receivable module.
//
//   ar --company DIR                  the main window on the company (needs a display)
//   ar --company DIR --play FILE      the same windows without a display, the input from FILE
//   ar --company DIR --macro FILE     replays a macro without windows
//   ar --company DIR --background JOB a background run of a task
//   ar --help                         the usage
//
// The one application object is made here, before main runs; the framework's start-up then runs
// it in the mode the command line asks for. Only a run with a display loads the Qt front end:
// every other mode starts without loading Qt.
#include <dlfcn.h>

#include <filesystem>
#include <iostream>
#include <system_error>

#include "platform/qt/run.h"
#include "shell/app.h"

namespace {

CARApp the_app;

}  // namespace

int main(int argc, char** argv) {
  const auto command_line = qvCommandLine::Parse(argc, argv, nullptr);
  if (!command_line || command_line->mode != qvRunMode::Interactive) return qvRunApplication(argc, argv);
  if (!qt_display_available()) {
    std::cerr << "ar: there is no display to open the main window on (DISPLAY is not set).\n"
                 "  Run it on a desktop, or on a virtual display:  xvfb-run -a ar --company DIR\n"
                 "  or play a user's input from a file:             ar --company DIR --play FILE\n";
    return QV_EXIT_NOT_STARTED;
  }
  // The front end's library lies beside the program, as the sibling modules do.
  std::error_code unreadable;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", unreadable);
  void* front_end = dlopen((program.parent_path() / kQtFrontEndLibrary).c_str(), RTLD_NOW | RTLD_GLOBAL);
  auto* run_interactive =
      front_end ? reinterpret_cast<decltype(&qt_run_interactive)>(dlsym(front_end, "qt_run_interactive")) : nullptr;
  if (!run_interactive) {
    std::cerr << "ar: the Qt front end cannot be loaded: " << dlerror() << "\n";
    return QV_EXIT_NOT_STARTED;
  }
  return run_interactive(argc, argv, [&](ui::InputSource& input) {
    the_app.SetInput(&input);
    return qvRunApplication(argc, argv);
  });
}

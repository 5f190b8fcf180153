// ar: the accounts-receivable module.
//
//   ar --company DIR                  the main window on the company (needs a display)
//   ar --company DIR --macro FILE     replays a macro without windows
//   ar --company DIR --background JOB a background run of a task
#include <iostream>
#include <memory>
#include <string>

#include "platform/app/application.h"
#include "platform/qt/front_end.h"
#include "platform/ui/menu.h"

namespace {

// The main window of the framework alone: its File and Window commands.
class ShellFrame : public qvAppFrame {
 public:
  int OnCreate() override {
    qvMenu& bar = xw_main_menu();
    bar.Clear();
    auto file = std::make_unique<qvMenu>();
    file->AppendItem(QV_ID_NEW_COMPANY, "&New Company...");
    file->AppendItem(QV_ID_OPEN_COMPANY, "&Open Company...");
    file->AppendSeparator();
    file->AppendItem(QV_ID_EXIT, "E&xit");
    bar.AppendPopup("&File", std::move(file));
    auto tools = std::make_unique<qvMenu>();
    tools->AppendItem(QV_ID_FORMULAS, "&Formulas...");
    tools->AppendItem(QV_ID_MACROS, "Mac&ros...");
    bar.AppendPopup("Too&ls", std::move(tools));
    auto window = std::make_unique<qvMenu>();
    window->AppendItem(QV_ID_CASCADE, "&Cascade");
    window->AppendItem(QV_ID_TILE, "&Tile");
    window->AppendItem(QV_ID_ARRANGE_ICONS, "&Arrange Icons");
    bar.AppendPopup("&Window", std::move(window));
    return 0;
  }
};

// The program's application object until the module's own start-up takes its place: the
// framework's commands in a main window on the company, and the framework's run modes.
class ShellApp : public qvMainApp {
 public:
  ShellApp() : qvMainApp("Accounts Receivable", "AR", qvVersion("9.8.45"), qvVersion("9.8.10")) {}

  BOOL InitInstance() override {
    if (!qvMainApp::InitInstance()) return FALSE;
    NewCommonCommands(false);
    if (InBackground() || MacroStatus() == QV_MACRO_REPLAY) {
      ProcessMacro();
      return FALSE;
    }
    qvSplashScreen splash;
    auto frame = std::make_unique<ShellFrame>();
    if (!frame->LoadFrame(1, 0)) return FALSE;
    SetMainWindow(std::move(frame));
    if (!InitForeground()) return FALSE;
    MainWindow()->ShowWindow();
    return TRUE;
  }

};

ShellApp the_app;

}  // namespace

int main(int argc, char** argv) {
  const auto command_line = qvCommandLine::Parse(argc, argv, nullptr);
  if (!command_line || command_line->mode != qvRunMode::Interactive) return qvRunApplication(argc, argv);
  if (!qt_display_available()) {
    std::cerr << "ar: there is no display to open the main window on (DISPLAY is not set).\n"
                 "  Run it on a desktop, or on a virtual display:  xvfb-run -a ar --company DIR\n"
                 "  or replay a macro without windows:              ar --company DIR --macro FILE\n";
    return QV_EXIT_NOT_STARTED;
  }
  return qt_run_interactive(argc, argv, [&](ui::InputSource& input) {
    the_app.SetInput(&input);
    return qvRunApplication(argc, argv);
  });
}

// The framework's own commands and tasks, and the check of the interfaces before posting.
#include <array>
#include <cstdio>

#include <fmt/format.h>

#include "platform/framework/application.h"
#include "platform/framework/menu_commands.h"
#include "platform/base/fatal.h"
#include "platform/control/control.h"
#include "platform/db/company.h"
#include "platform/io/io.h"
#include "platform/modules/modules.h"
#include "platform/ui/menu.h"
#include "platform/ui/model.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace {

// File > Exit: ends the run (refused while a task is open). It never runs itself.
class ExitCommand : public qvTask {
 public:
  // RequestExit refuses while a task runs, so qvTask::Start is not called here: once started, this
  // command would itself count as an open task.
  ExitCommand() : qvTask("E&xit", QV_FLAG_COMMON, QV_ID_EXIT, 0, "", "") {}
  void Start() override {
    if (QVGetApp()) QVGetApp()->RequestExit();
  }
};

// File > New Company and Open Company: the run goes on in another company folder.
class CompanyTask : public qvTask {
 public:
  CompanyTask(unsigned short id, const char* name, bool create)
      : qvTask(name, QV_FLAG_COMMON | QV_FLAG_EXCLUSIVE, id, 0, "", ""), create_(create) {}
  void Start() override {
    qvTask::Start();
    End(Open() ? QV_TASK_SUCCEEDED : QV_TASK_CANCELLED);
  }

 private:
  bool Open() {
    // The dialog is handed the folder that holds the open company's folder: with /data/acme open
    // it gets /data, where a neighbouring company can be picked. With no company open it gets an
    // empty path.
    std::string folder = db::Company::is_open() ? db::Company::folder().parent_path().string() : std::string();
    if (!xw_folder_dialog(0, create_ ? "New Company" : "Open Company", &folder)) return false;
    const std::filesystem::path path(folder);
    const bool exists = std::filesystem::exists(path / db::kCompanyDatabaseName);
    // One test serves both commands: New Company refuses a folder that has the database (true ==
    // true), Open Company one that lacks it (false == false). It stands before xio_close_all, so a
    // refused folder leaves the open files as they are.
    if (exists == create_) {
      const std::string text = create_ ? fmt::format("{} holds a company already.", folder)
                                       : fmt::format("{} is not a company folder.", folder);
      xw_wr_message(0, XW_MSG_STOP, text.c_str(), 0);
      return false;
    }
    xio_close_all();
    try {
      db::Company::open(path, create_ ? db::FolderMissing::Create : db::FolderMissing::Refuse);
    } catch (const std::exception& e) {
      const std::string text = fmt::format("The company {} cannot be opened: {}", folder, e.what());
      xw_wr_message(0, XW_MSG_STOP, text.c_str(), 0);
      return false;
    }
    x_log(QVGetApp()->Abbreviation(), fmt::format("Company {} opened.", db::Company::folder().string()));
    return QVGetApp()->OnCompanyOpen(true);
  }
  bool create_;
};

}  // namespace

// The id is kept before OnCreate runs, so an override can read ResourceID(). Only -1 stops the
// frame; any other answer lets it go on to its title and menus.
BOOL qvAppFrame::LoadFrame(unsigned resource_id, unsigned /*style*/) {
  resource_id_ = resource_id;
  if (OnCreate() == -1) return FALSE;
  // The frame exists from here on, titled but not shown yet.
  UpdateTitle();
  UpdateMenus();
  return TRUE;
}

// Changes the title on a copy of the current frame and hands the whole copy back, so the shown
// flag and the splash text keep their values. Without an open company the title is the
// application's name alone.
void qvAppFrame::UpdateTitle() {
  ui::MainFrame frame = ui::Frame();
  frame.title = QVGetApp() ? QVGetApp()->Name() : "";
  if (db::Company::is_open()) frame.title += " - " + xc_company_name();
  ui::SetFrame(frame);
}

void qvAppFrame::UpdateMenus() { xw_draw_menu_bar(); }

void qvAppFrame::UpdateStatusBar() { ui::SetFrame(ui::Frame()); }

void qvAppFrame::ShowWindow() {
  ui::MainFrame frame = ui::Frame();
  frame.shown = true;
  ui::SetFrame(frame);
}

qvSplashScreen::qvSplashScreen() {
  ui::MainFrame frame = ui::Frame();
  if (const qvMainApp* app = QVGetApp()) frame.splash = app->Name() + "\nVersion " + app->ProgramVersion().Text();
  ui::SetFrame(frame);
}

// The frame is read anew, not kept from the constructor, so a title or shown flag set during
// start-up survives when the splash text goes.
qvSplashScreen::~qvSplashScreen() {
  ui::MainFrame frame = ui::Frame();
  frame.splash.clear();
  ui::SetFrame(frame);
}

void NewInqRptCommands(short, short) {}
void AddInqRptDropDowns(short) {}

qvFormulasTask::qvFormulasTask() : qvTask("&Formulas...", QV_FLAG_MTI, QV_ID_FORMULAS, 0, "", "") {}

void qvFormulasTask::Start() {
  qvTask::Start();
  xw_wr_message(0, XW_MSG_INFORMATION, "This application has no formulas.", 0);
  End(QV_TASK_SUCCEEDED);
}

qvMacrosTask::qvMacrosTask() : qvTask("Mac&ros...", QV_FLAG_MTI, QV_ID_MACROS, 0, "", "") {}

void qvMacrosTask::Start() {
  qvTask::Start();
  std::string file, error;
  const bool asked = xw_file_dialog(0, "Macros", "Macros (*.mac)", 0, &file) != 0;
  // The macro runs after this task has ended, as input of the event loop.
  End(asked ? QV_TASK_SUCCEEDED : QV_TASK_CANCELLED);
  // The task has ended by now, so a macro that QueueMacro refuses is told to the user without
  // changing the task's status.
  if (asked && !QVGetApp()->QueueMacro(file, &error)) {
    xw_wr_message(0, XW_MSG_STOP, error.c_str(), 0);
  }
}

// The new objects are not kept here: construction registers each command under its id, and
// ExitInstance deletes them. The test before each one leaves in place a command registered earlier
// under that id, and lets a second call add nothing.
void qvMainApp::NewCommonCommands(bool /*desktop*/) {
  if (!qvFindCommand(QV_ID_NEW_COMPANY)) new CompanyTask(QV_ID_NEW_COMPANY, "&New Company...", true);
  if (!qvFindCommand(QV_ID_OPEN_COMPANY)) new CompanyTask(QV_ID_OPEN_COMPANY, "&Open Company...", false);
  if (!qvFindCommand(QV_ID_EXIT)) new ExitCommand;
  const std::array<std::pair<unsigned short, const char*>, 3> window_commands{
      {{QV_ID_CASCADE, "&Cascade"}, {QV_ID_TILE, "&Tile"}, {QV_ID_ARRANGE_ICONS, "&Arrange Icons"}}};
  for (const auto& [id, name] : window_commands) {
    if (!qvFindCommand(id)) new qvCommand(name, QV_FLAG_COMMON, id, 0, "");
  }
  if (!qvFindCommand(QV_ID_FORMULAS)) new qvFormulasTask;
  if (!qvFindCommand(QV_ID_MACROS)) new qvMacrosTask;
  qv_new_menu_commands();
}

bool wklCheckUpdateInterfaces(unsigned short task, unsigned short settings_task, const char* module) {
  qvMainApp* app = QVGetApp();
  const std::string from = app ? app->Abbreviation() : "";
  qvTask* settings = app ? app->FindTask(settings_task) : nullptr;
  for (const char* to : {"GL", "JC", "CN", "CM", "TX", "BL", "SM"}) {
    // Compares the text, not the pointers. A module outside the list skips every round, and the
    // answer is then true.
    if (module && std::string_view(module) != to) continue;
    // A module stops the posting only when zc_create_entries answers exactly 1 and the module is
    // not loaded. The first such module ends the check; later ones are not named.
    if (zc_create_entries(from, to) != 1 || xdll_dll_loaded(to)) continue;
    const std::string text = fmt::format(
        "{} creates entries in {}, but {} is not available.\n\nInstall {}, or turn the interface off in {}.",
        from, to, to, to, settings ? settings->Name() : "the settings");
    x_log(std::to_string(task), text);
    xw_wr_message(0, XW_MSG_STOP, text.c_str(), 0);
    return false;
  }
  return true;
}

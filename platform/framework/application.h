// The application framework: the one application object of the program, its run mode, its
// tasks, and the start of background runs.
//
// Run modes, from the command line (qvRunApplication):
//   --company DIR                  interactive: the main window and its event loop
//   --company DIR --play FILE      the interactive road (start-up questions, main frame, every
//                                  task and window) on the window model without a front end; the
//                                  user's input comes from FILE, a macro file
//   --company DIR --macro FILE     macro replay without windows (MacroStatus() == 3)
//   --company DIR --background JOB a background run: reads the job a task of an interactive
//                                  run saved, and runs that task without windows
//   --help                         the usage
//
// Every mode takes one start-up road: the company is opened, today's date fixed when AR_TODAY
// asks for it, and the company's control file (terms and field formats) read in InitInstance
// before the application starts any task. A test that starts the application in process calls
// the same InitInstance.
//
// Exit status of a macro replay and of a played file: QV_EXIT_TASK_FAILED when a line failed
// (its file, line and reason on standard error) or a task ended with QV_TASK_FAILED.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/options.h"
#include "platform/framework/task.h"

namespace ui {
class InputSource;
}

using BOOL = int;
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// MacroStatus() answers.
enum : short {
  QV_MACRO_NONE = 0,
  QV_MACRO_RECORDING = 1,  // a macro is being recorded (never by this framework)
  QV_MACRO_PLAYING = 2,    // an interactive run plays a macro (QueueMacro) before the user's input
  QV_MACRO_REPLAY = 3,
};

// Exit statuses of the program.
enum : int {
  QV_EXIT_OK = 0,
  QV_EXIT_FATAL = 1,         // a fatal error ended the run
  QV_EXIT_USAGE = 2,         // the command line is wrong
  QV_EXIT_NOT_STARTED = 3,   // the company or the application could not be started
  QV_EXIT_JOB_REFUSED = 4,   // the background job was refused
  QV_EXIT_TASK_FAILED = 5,   // the task of a background run, or the macro, did not succeed
};

// The variable that fixes today's date (YYYY-MM-DD) for every run mode: scripts and tests that
// must give the same result on any day.
inline constexpr const char* QV_TODAY_VARIABLE = "AR_TODAY";

// A dotted version ("9.8.45").
class qvVersion {
 public:
  explicit qvVersion(std::string_view text) : text_(text) {}
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

enum class qvRunMode { Interactive, Play, Macro, Background, Help };

struct qvCommandLine {
  qvRunMode mode = qvRunMode::Interactive;
  std::filesystem::path company;
  std::filesystem::path macro;  // --macro FILE or --play FILE
  std::filesystem::path job;    // --background JOB
  // nullopt, with the reason in *error, for a command line that is not one of the run modes.
  static std::optional<qvCommandLine> Parse(int argc, const char* const* argv, std::string* error);
  // What each mode is for, as `ar --help` prints it.
  static const char* Usage();
};

// The suite's desktop, when the program runs inside it; absent by default.
class qvDesktop {
 public:
  explicit qvDesktop(unsigned short current_task) : current_task_(current_task) {}
  unsigned short CurrentTaskID() const { return current_task_; }

 private:
  unsigned short current_task_;
};

// The main window: the menu bar and tool bar of the window model (platform/ui/menu.h) that the
// front end draws around the open task windows. An application derives its frame from it.
class qvAppFrame {
 public:
  qvAppFrame() = default;
  qvAppFrame(const qvAppFrame&) = delete;
  qvAppFrame& operator=(const qvAppFrame&) = delete;
  virtual ~qvAppFrame() = default;
  // Creates the frame: OnCreate builds its menus; FALSE when OnCreate answers -1. The resource
  // id names the frame for the front end; the style is the front end's to choose.
  BOOL LoadFrame(unsigned resource_id, unsigned style);
  virtual int OnCreate() { return 0; }
  unsigned ResourceID() const { return resource_id_; }
  // Tells the front end to draw the menu bar and tool bar again.
  void UpdateMenus();
  // Tells the front end to draw the status bar again.
  void UpdateStatusBar();
  // Shows the main window, titled with the application's name and the company.
  void ShowWindow();
  // Titles the main window anew with the application's name and the company's name.
  void UpdateTitle();

 private:
  unsigned resource_id_ = 0;
};

// Shown while an interactive run starts: the front end shows the application's name and version
// until the object goes.
class qvSplashScreen {
 public:
  qvSplashScreen();
  qvSplashScreen(const qvSplashScreen&) = delete;
  qvSplashScreen& operator=(const qvSplashScreen&) = delete;
  ~qvSplashScreen();
};

class qvApplication {
 public:
  qvApplication(std::string_view name, std::string_view abbreviation, qvVersion program_version,
                qvVersion minimum_data_version);
  qvApplication(const qvApplication&) = delete;
  qvApplication& operator=(const qvApplication&) = delete;
  virtual ~qvApplication() = default;

  // TRUE lets Run follow; the exit status is ExitInstance's answer in every case.
  virtual BOOL InitInstance() = 0;
  virtual int ExitInstance() = 0;
  virtual int Run() = 0;

  const std::string& Name() const { return name_; }
  const std::string& Abbreviation() const { return abbreviation_; }
  const qvVersion& ProgramVersion() const { return program_version_; }
  const qvVersion& MinimumDataVersion() const { return minimum_data_version_; }

 private:
  std::string name_;
  std::string abbreviation_;
  qvVersion program_version_;
  qvVersion minimum_data_version_;
};

class qvMainApp : public qvApplication {
 public:
  // Becomes the application QVGetApp answers.
  qvMainApp(std::string_view name, std::string_view abbreviation, qvVersion program_version,
            qvVersion minimum_data_version);
  ~qvMainApp() override;

  // The framework's part of start-up: in a background run it reads and validates the job.
  BOOL InitInstance() override;
  // The framework's part of an interactive start, after the main window exists: the menus
  // show which commands can start.
  BOOL InitForeground();
  // Waits for the background runs this process started, closes every window, deletes every
  // command and answers the exit status.
  int ExitInstance() override;
  // The event loop of an interactive run: takes the front end's input (SetInput) until it ends
  // or the user exits; a chosen command id starts its task.
  int Run() override;
  // The front end's input of an interactive run; it also answers what the start-up asks (a
  // reminder, an upgrade) before the event loop runs.
  void SetInput(ui::InputSource* input);
  // Ends the event loop after the current input (File > Exit); refused while a task runs.
  bool RequestExit();

  void SetCommandLine(const qvCommandLine& command_line) { command_line_ = command_line; }
  const qvCommandLine& CommandLine() const { return command_line_; }
  bool InBackground() const { return command_line_.mode == qvRunMode::Background; }
  // The user's input comes from a file on the interactive road (--play).
  bool Playing() const { return command_line_.mode == qvRunMode::Play; }
  short MacroStatus() const;
  // Inside the suite's desktop the desktop starts tasks; null runs on its own (the default).
  void SetDesktop(std::unique_ptr<qvDesktop> desktop) { desktop_ = std::move(desktop); }
  bool DesktopMode() const { return desktop_ != nullptr; }
  qvDesktop* Desktop() const { return desktop_.get(); }
  // The main window of an interactive run; null before it is made, and in other runs.
  qvAppFrame* MainWindow() const { return main_window_.get(); }
  void SetMainWindow(std::unique_ptr<qvAppFrame> frame) { main_window_ = std::move(frame); }

  qvTask* FindTask(unsigned short id) const;
  int ActiveTasks() const { return qvActiveTaskCount(); }
  // Starts the task of a command id (a menu item, a tool-bar button, a macro line) when it is
  // registered and enabled; false otherwise.
  bool StartTask(unsigned short id);
  // A chosen command: starts its task, or tells the user why it cannot start. False for an
  // id that is not registered.
  bool HandleCommand(unsigned short id);
  // Registers the framework's own commands: File > New Company, Open Company and Exit, the
  // Window commands (drawn by the front end), the formulas and macros tasks, and the commands of
  // menu_commands.h (printing, Edit, Help, the log, the background tasks, About).
  void NewCommonCommands(bool desktop);
  // A macro replay plays its macro file; a background run runs the task of its job. The job is
  // refused, and kept, when its task does not run in the background (no QV_FLAG_BACKGROUND), its
  // handed files cannot be opened, or its task's Start ran nothing (never became active).
  void ProcessMacro();
  // Plays a macro file as input until it ends: true when it ran through, else false with the
  // reason it stopped (a line that cannot be read, an action refused, an assertion that
  // failed) in *error. Besides the window model's assertions a macro may check the registered
  // commands: "expect task ID" (registered), "expect task ID absent", "expect task ID "NAME"".
  bool PlayMacro(const std::filesystem::path& file, std::string* error);
  // In an interactive run: plays a macro file before the front end's input goes on.
  bool QueueMacro(const std::filesystem::path& file, std::string* error);

  // Notifications the application answers; the framework's answers do nothing and say yes.
  virtual bool OnDataFolderChanged() { return true; }
  virtual bool OnCompanyOpen(bool /*reopen*/) { return true; }
  virtual bool ReloadModules(bool /*release*/) { return true; }
  virtual bool OnRefreshNames(bool /*refresh*/) { return true; }
  virtual void TaskStarted(qvTask* task);
  virtual void TaskEnded(qvTask* task);
  // Enables each command's menu item and tool-bar button as the command's IsEnabled answers
  // now; the framework calls it whenever a task starts or ends.
  void UpdateCommandStates();

  // Whether interactive runs hand work to background runs (off by default).
  bool BackgroundRuns() const { return background_runs_; }
  void SetBackgroundRuns(bool on) { background_runs_ = on; }
  // The program that runs background jobs: this program.
  virtual std::filesystem::path BackgroundProgram() const;
  // Writes the job file into the company's "background" folder and starts the program on it
  // as a separate process.
  void StartBackgroundRun(qvBackgroundJob job);
  // Waits for every background run started by this process; logs how each ended.
  void WaitForBackgroundRuns();

  void SetExitStatus(int status) { exit_status_ = status; }
  int ExitStatus() const { return exit_status_; }

 private:
  void RunBackgroundJob();
  // A line of a macro or played file failed, or a task it started failed: logged, said on
  // standard error, and the run's exit status is QV_EXIT_TASK_FAILED.
  void ReportScriptFailure(const std::string& reason);
  // The input of the event loop: a macro being played first, then the front end's input.
  class Input;

  qvCommandLine command_line_;
  ui::InputSource* input_ = nullptr;
  std::unique_ptr<qvAppFrame> main_window_;
  std::unique_ptr<ui::InputSource> queued_macro_;
  bool exit_requested_ = false;
  bool background_runs_ = false;
  std::vector<pid_t> background_processes_;
  int exit_status_ = QV_EXIT_OK;
  std::unique_ptr<qvDesktop> desktop_;
};

qvMainApp* QVGetApp();

// The status file of a background job (qvTask::UpdateBackgroundStatus).
std::filesystem::path qvBackgroundStatusFile(const std::filesystem::path& job);

// The framework's formulas (7100) and macros (7110) tasks, and the File and Window commands.
inline constexpr unsigned short QV_ID_NEW_COMPANY = 1100;
inline constexpr unsigned short QV_ID_OPEN_COMPANY = 1110;
inline constexpr unsigned short QV_ID_EXIT = 1999;
inline constexpr unsigned short QV_ID_CASCADE = 8010;
inline constexpr unsigned short QV_ID_TILE = 8020;
inline constexpr unsigned short QV_ID_ARRANGE_ICONS = 8030;
inline constexpr unsigned short QV_ID_FORMULAS = 7100;
inline constexpr unsigned short QV_ID_MACROS = 7110;

class qvFormulasTask : public qvTask {
 public:
  qvFormulasTask();
  void Start() override;
};

class qvMacrosTask : public qvTask {
 public:
  qvMacrosTask();
  void Start() override;
};

// The inquiry and report library: this system has no inquiries or report drop-downs of its own,
// so both register nothing.
void NewInqRptCommands(short application, short kind);
void AddInqRptDropDowns(short application);

// Before entries are posted: every interface from this application that creates entries in
// another module needs that module loaded; otherwise the user is told (naming the settings
// task `settings_task` where the interface is turned off) and the answer is false. `module`
// limits the check to one module ("GL"); null checks them all.
bool wklCheckUpdateInterfaces(unsigned short task, unsigned short settings_task, const char* module);

// The program's main: parses the command line, opens the company and runs the application
// (InitInstance, then Run when it answers TRUE, then ExitInstance). Answers the exit status.
int qvRunApplication(int argc, const char* const* argv);

// The application framework: the one application object of the program, its run mode, its
// tasks, and the start of background runs.
//
// Run modes, from the command line (qvRunApplication):
//   --company DIR                  interactive: the main window and its event loop
//   --company DIR --macro FILE     macro replay without windows (MacroStatus() == 3)
//   --company DIR --background JOB a background run: reads the job a task of an interactive
//                                  run saved, and runs that task without windows
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/options.h"
#include "platform/app/task.h"

using BOOL = int;
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// MacroStatus() answers.
enum : short {
  QV_MACRO_NONE = 0,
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

// A dotted version ("9.8.45").
class qvVersion {
 public:
  explicit qvVersion(std::string_view text) : text_(text) {}
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

enum class qvRunMode { Interactive, Macro, Background };

struct qvCommandLine {
  qvRunMode mode = qvRunMode::Interactive;
  std::filesystem::path company;
  std::filesystem::path macro;  // --macro FILE
  std::filesystem::path job;    // --background JOB
  // nullopt, with the reason in *error, for a command line that is not one of the run modes.
  static std::optional<qvCommandLine> Parse(int argc, const char* const* argv, std::string* error);
};

// The suite's desktop, when the program runs inside it; absent by default.
class qvDesktop {
 public:
  explicit qvDesktop(unsigned short current_task) : current_task_(current_task) {}
  unsigned short CurrentTaskID() const { return current_task_; }

 private:
  unsigned short current_task_;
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
  // The framework's part of an interactive start, after the main window exists.
  BOOL InitForeground();
  // Waits for the background runs this process started, deletes every command and answers
  // the exit status.
  int ExitInstance() override;
  int Run() override;

  void SetCommandLine(const qvCommandLine& command_line) { command_line_ = command_line; }
  const qvCommandLine& CommandLine() const { return command_line_; }
  bool InBackground() const { return command_line_.mode == qvRunMode::Background; }
  short MacroStatus() const;
  bool DesktopMode() const { return false; }
  qvDesktop* Desktop() const { return nullptr; }

  qvTask* FindTask(unsigned short id) const;
  int ActiveTasks() const { return qvActiveTaskCount(); }
  // Starts the task of a command id (a menu item, a tool-bar button, a macro line) when it is
  // registered and enabled; false otherwise.
  bool StartTask(unsigned short id);
  // A macro replay plays its macro file; a background run runs the task of its job.
  void ProcessMacro();

  // Notifications the application answers; the framework's answers do nothing and say yes.
  virtual bool OnDataFolderChanged() { return true; }
  virtual bool OnCompanyOpen(bool /*reopen*/) { return true; }
  virtual bool ReloadModules(bool /*release*/) { return true; }
  virtual bool OnRefreshNames(bool /*refresh*/) { return true; }
  virtual void TaskStarted(qvTask* task);
  virtual void TaskEnded(qvTask* task);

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

  qvCommandLine command_line_;
  bool background_runs_ = false;
  std::vector<pid_t> background_processes_;
  int exit_status_ = QV_EXIT_OK;
};

qvMainApp* QVGetApp();

// The program's main: parses the command line, opens the company and runs the application
// (InitInstance, then Run when it answers TRUE, then ExitInstance). Answers the exit status.
int qvRunApplication(int argc, const char* const* argv);

/*
 * Runs an accounting application from command line to exit status. qvRunApplication parses the
 * options, opens the company, then takes the one application object through InitInstance, Run and
 * ExitInstance before the company is closed. Input reaches the user-interface loop through a
 * wrapper that puts a queued macro ahead of the front end, and commands come back through
 * HandleCommand, which starts tasks. A task can also be handed to a second process: one run writes
 * a job file and spawns this program on it, and that run checks the job and carries it out. Both
 * ends share the job's stamped fields and the exit status.
 */
#include "platform/framework/application.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include <fmt/format.h>

#include "platform/base/date.h"
#include "platform/base/fatal.h"
#include "platform/control/control.h"
#include "platform/db/company.h"
#include "platform/print/hub.h"
#include "platform/text/format.h"
#include "platform/ui/database_wait.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/model.h"
#include "platform/ui/script.h"

extern char** environ;

namespace {

// Set by the qvMainApp constructor and cleared by its destructor; not owned. QVGetApp returns null
// while no application object exists.
qvMainApp* the_app = nullptr;
// Counts the job files of this process, so that two jobs for the same task get different names.
int jobs_written = 0;

constexpr const char* kUsage =
    "usage: ar --company DIR [--play FILE | --macro FILE | --background JOB]\n"
    "       ar --help\n"
    "\n"
    "  --company DIR      the company folder; alone, the main window on it (needs a display)\n"
    "  --play FILE        plays the user's input from FILE, a macro file, on the program's\n"
    "                     windows without a display; exit status 5 when a line fails or a\n"
    "                     task ends with an error\n"
    "  --macro FILE       replays a macro without windows (the suite's macro replay)\n"
    "  --background JOB   runs a job an interactive run handed over\n"
    "\n"
    "AR_TODAY=YYYY-MM-DD fixes today's date, for scripts and tests that must give the same\n"
    "result on any day.";

}  // namespace

const char* qvCommandLine::Usage() { return kUsage; }

// Reads the arguments as option and value pairs. On failure the result is empty and the reason,
// followed by the usage text, goes to error if the caller passed one.
std::optional<qvCommandLine> qvCommandLine::Parse(int argc, const char* const* argv, std::string* error) {
  qvCommandLine line;
  auto fail = [&](const std::string& why) -> std::optional<qvCommandLine> {
    if (error) *error = why + "\n" + kUsage;
    return std::nullopt;
  };
  // Help is accepted only as the sole argument. In "--help --company X" the loop below takes
  // "--company" as the value of "--help" and refuses the option.
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    line.mode = qvRunMode::Help;
    return line;
  }
  // Interactive doubles as "no mode option seen yet", so the first mode option wins and a second
  // one is refused. With "--play a --macro b" the mode becomes Play, then "--macro" finds it
  // changed, returns false and the whole line fails.
  const auto take_file = [&](qvRunMode mode, std::filesystem::path& file, const std::filesystem::path& value) {
    if (line.mode != qvRunMode::Interactive) return false;
    line.mode = mode;
    file = value;
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // The word after an option is its value whatever it looks like: "--company --play f" makes
    // "--play" the folder and then reports that "f" needs a value.
    if (i + 1 >= argc) return fail("\"" + option + "\" needs a value.");
    const std::filesystem::path value = argv[++i];
    bool taken = false;
    if (option == "--company") {
      taken = line.company.empty();
      if (taken) line.company = value;
    } else if (option == "--play") {
      taken = take_file(qvRunMode::Play, line.macro, value);
    } else if (option == "--macro") {
      taken = take_file(qvRunMode::Macro, line.macro, value);
    } else if (option == "--background") {
      taken = take_file(qvRunMode::Background, line.job, value);
    }
    if (!taken) return fail("\"" + option + "\" is unknown, repeated or not allowed with the other options.");
  }
  // Every mode except help needs a company, including a background run, whose job is later
  // compared with this folder.
  if (line.company.empty()) return fail("The company folder is missing.");
  return line;
}

// ---- qvApplication -------------------------------------------------------------------------

qvApplication::qvApplication(std::string_view name, std::string_view abbreviation,
                             qvVersion program_version, qvVersion minimum_data_version)
    : name_(name), abbreviation_(abbreviation), program_version_(std::move(program_version)),
      minimum_data_version_(std::move(minimum_data_version)) {}

// ---- qvMainApp -----------------------------------------------------------------------------

qvMainApp::qvMainApp(std::string_view name, std::string_view abbreviation,
                     qvVersion program_version, qvVersion minimum_data_version)
    : qvApplication(name, abbreviation, std::move(program_version), std::move(minimum_data_version)) {
  the_app = this;
}

// The loop's input: a queued macro first, then the front end's input; nothing once the user
// asked to exit. Each step is also the safe point where tasks deleted while they ran and ended
// since are deleted.
class qvMainApp::Input : public ui::InputSource {
 public:
  Input(qvMainApp& app, ui::InputSource* front) : app_(app), front_(front) {}
  std::optional<ui::InputEvent> Next() override {
    qvDeleteEndedTasks();
    // Tested before the queued macro, so an exit request also cuts off the rest of a macro.
    if (app_.exit_requested_) return std::nullopt;
    if (app_.queued_macro_) {
      if (auto event = app_.queued_macro_->Next()) return event;
      // A macro that has run out is dropped and the same call goes on to the front end, so the
      // loop sees no gap between the two.
      app_.queued_macro_.reset();
    }
    return front_ ? front_->Next() : std::nullopt;
  }
  void Refused(const ui::InputEvent& event, const std::string& reason) override {
    // The macro is kept until the Next call that finds it exhausted, so a refusal of its last
    // event is still reported to the macro and not to the front end.
    if (app_.queued_macro_) return app_.queued_macro_->Refused(event, reason);
    if (front_) front_->Refused(event, reason);
  }
  std::string Where() const override {
    if (app_.queued_macro_) return app_.queued_macro_->Where();
    return front_ ? front_->Where() : "";
  }
  const ui::InputEvent* Peek() override {
    if (app_.queued_macro_) return app_.queued_macro_->Peek();
    return front_ ? front_->Peek() : nullptr;
  }

 private:
  qvMainApp& app_;
  ui::InputSource* front_;
};

namespace {
// How a run with a user sees a wait for another user's work.
ui::DatabaseWait database_wait;
}  // namespace

qvMainApp::~qvMainApp() {
  // A later object may have taken the place since; the pointer is cleared only if it still means
  // this one.
  if (the_app == this) the_app = nullptr;
}

qvMainApp* QVGetApp() { return the_app; }

// The command line's macro mode takes precedence over a queued macro. A played file counts as
// neither, which is why InitInstance leaves windows on for it.
short qvMainApp::MacroStatus() const {
  if (command_line_.mode == qvRunMode::Macro) return QV_MACRO_REPLAY;
  return queued_macro_ ? QV_MACRO_PLAYING : QV_MACRO_NONE;
}

// Prepares the run; false means that it must not go on. The part after the early return concerns
// background runs only: the job is read, checked against this program and company, and then handed
// over as the running job.
BOOL qvMainApp::InitInstance() {
  // The company's terms and field formats, before anything is shown, stored or printed: every
  // run mode reads and writes the same texts and codes.
  if (xc_open_control_file(0) != -1) xc_cls_control_file();
  if (xk_format_def account; xk_get_format(XK_GL_ACCOUNT, &account)) {
    x_log(Abbreviation(), fmt::format("Account format in force: {} ({} prefix sections).", account.mask,
                                      account.prefix_sections));
  }
  ui::SetApplicationTitle(Name());
  ui::SetBackground(InBackground());
  xh_set_windows(!InBackground() && MacroStatus() == QV_MACRO_NONE);
  if (!InBackground()) {
    // Set for each run that is not in the background; ExitInstance takes the observer away again.
    db::set_wait_observer(&database_wait);
    return TRUE;
  }
  std::string error;
  auto job = qvBackgroundJob::Read(command_line_.job, Abbreviation(), &error);
  if (job) {
    // Options are laid out by the program that saved them: only the same version reads them.
    std::error_code ec;
    if (job->program_version != ProgramVersion().Text()) {
      error = fmt::format("The background job {} is refused: it was written by version {}, this is version {}.",
                          command_line_.job.string(), job->program_version, ProgramVersion().Text());
      // Dropping the job here leads to the common refusal below, which logs the error text just
      // built.
      job.reset();
    } else if (!std::filesystem::equivalent(job->company, db::Company::folder(), ec)) {
      error = fmt::format("The background job {} is refused: it was written for the company {}.",
                          command_line_.job.string(), job->company);
      job.reset();
    }
  }
  if (!job) {
    x_log(Abbreviation(), error);
    SetExitStatus(QV_EXIT_JOB_REFUSED);
    return FALSE;
  }
  // From here the job is reached through xm_running_job, as RunBackgroundJob does, until
  // ExitInstance clears it.
  xm_set_running_job(std::move(job));
  return TRUE;
}

BOOL qvMainApp::InitForeground() {
  UpdateCommandStates();
  return TRUE;
}

// Blocks until the background processes started by this run have ended. Their results are only
// logged; they do not change the exit status returned here. Input is detached before the window
// and the commands are destroyed.
int qvMainApp::ExitInstance() {
  db::set_wait_observer(nullptr);
  WaitForBackgroundRuns();
  ui::SetInput(nullptr);
  ui::Reset();
  main_window_.reset();
  qvDeleteAllCommands();
  xm_set_running_job(std::nullopt);
  return exit_status_;
}

// Keeps only the pointer: the source must outlive its use by Run, which wraps it together with any
// queued macro.
void qvMainApp::SetInput(ui::InputSource* input) {
  input_ = input;
  ui::SetInput(input);
}

int qvMainApp::Run() {
  if (!input_) {
    x_log(Abbreviation(), "An interactive run needs a front end; none is attached.");
    SetExitStatus(QV_EXIT_NOT_STARTED);
    return exit_status_;
  }
  ui::SetCommandHandler([this](short id) { return HandleCommand(static_cast<unsigned short>(id)); });
  // A local object that the user interface points to, so the ways out of the loop below detach it
  // before it is destroyed.
  Input input(*this, input_);
  ui::SetInput(&input);
  // One pass is a whole session of the interface loop. Only a failed queued macro leads to another
  // pass; a normal end and a failed line of the played file both stop the loop, and a failing
  // front end rethrows.
  for (bool running = true; running;) {
    try {
      ui::Run();
      running = false;
    } catch (const ui::input_error& e) {
      if (Playing() && !queued_macro_) {  // a line of the played file failed: the run ends there
        ReportScriptFailure(e.what());
        running = false;
        continue;
      }
      if (!queued_macro_) {  // the front end's input failed: the run cannot go on
        ui::SetInput(nullptr);
        throw;
      }
      // Dropped before the message is shown, so that input read from now on comes from the front
      // end and not from the macro that stopped.
      queued_macro_.reset();
      const std::string text = std::string("The macro stopped: ") + e.what();
      x_log(Abbreviation(), text);
      xw_wr_message(0, XW_MSG_STOP, text.c_str(), 0);
    }
  }
  ui::SetInput(nullptr);
  return exit_status_;
}

// Only sets a flag. The loop ends when it next asks Input for an event and gets none; with tasks
// still open the flag stays unset and the user is told why.
bool qvMainApp::RequestExit() {
  if (ActiveTasks() > 0) {
    xw_wr_message(0, XW_MSG_STOP, "Close the open tasks before you exit.", 0);
    return false;
  }
  exit_requested_ = true;
  return true;
}

// False means that no command has this id. A task that may not start still counts as handled,
// because the user has been given the reason.
bool qvMainApp::HandleCommand(unsigned short id) {
  qvCommand* command = qvFindCommand(id);
  if (!command) return false;
  auto* task = dynamic_cast<qvTask*>(command);
  if (!task) return true;  // a command the front end carries out (the Window commands)
  if (!task->IsEnabled()) {
    // The reasons are tried in order: missing rights first, then a task that is already open;
    // whatever else disables a task is reported as a conflict with other open tasks.
    const std::string why =
        !task->SecurityAccessAllowed() ? fmt::format("You may not use \"{}\".", task->Name())
        : task->IsActive()             ? fmt::format("\"{}\" is open already.", task->Name())
                                       : fmt::format("\"{}\" can start only when no other task is open.", task->Name());
    xw_wr_message(0, XW_MSG_STOP, why.c_str(), 0);
    return true;
  }
  StartTask(id);
  return true;
}

namespace {

// "expect task ID [absent | NAME]": whether a command is registered, and its name.
std::string expect_task(const std::vector<std::string>& words) {
  if (words.empty() || words.size() > 2) return "expect task ID [absent | \"NAME\"]";
  unsigned long id = 0;
  try {
    id = std::stoul(words[0]);
  } catch (const std::exception&) {
    return "\"" + words[0] + "\" is not a command id";
  }
  // The range check comes before the cast, which would turn 65536 into 0 and find the wrong
  // command. A larger id counts as not registered, so "expect task 65536 absent" holds.
  qvCommand* command = id <= 0xFFFF ? qvFindCommand(static_cast<unsigned short>(id)) : nullptr;
  const bool absent = words.size() == 2 && words[1] == "absent";
  if (absent) return command ? fmt::format("expected no command {}, found \"{}\"", id, command->Name()) : "";
  if (!command) return fmt::format("expected command {}, found none", id);
  const std::string& name = command->Name();
  if (words.size() == 2 && name != words[1]) return fmt::format("command {}: expected \"{}\", found \"{}\"", id, words[1], name);
  return "";
}

}  // namespace

// Replays a file with the script standing in for the front end; a macro queued by a task meanwhile
// is still read first, through Input. Returns false with the message of the first input error.
bool qvMainApp::PlayMacro(const std::filesystem::path& file, std::string* error) {
  try {
    ui::Script script = ui::Script::FromFile(file.string());
    script.AddAssertion("task", expect_task);
    ui::SetCommandHandler([this](short id) { return HandleCommand(static_cast<unsigned short>(id)); });
    Input input(*this, &script);
    ui::SetInput(&input);
    ui::Run();
    ui::SetInput(nullptr);
    return true;
  } catch (const ui::input_error& e) {
    // The script and its wrapper are already destroyed at this point, so the interface must let go
    // of its pointer before anything reads input.
    ui::SetInput(nullptr);
    if (error) *error = e.what();
    return false;
  }
}

bool qvMainApp::QueueMacro(const std::filesystem::path& file, std::string* error) {
  try {
    // The file is loaded before the assignment, so a file that fails leaves an earlier queued
    // macro in place, while one that loads replaces it. Playing begins when the loop next asks for
    // input.
    queued_macro_ = std::make_unique<ui::Script>(ui::Script::FromFile(file.string()));
    return true;
  } catch (const ui::input_error& e) {
    if (error) *error = e.what();
    return false;
  }
}

// Null both for an id that is not registered and for a command that is not a task.
qvTask* qvMainApp::FindTask(unsigned short id) const {
  return dynamic_cast<qvTask*>(qvFindCommand(id));
}

// True means that Start was called, not that the task did any work; RunBackgroundJob therefore
// also compares the start counter. Refusals go only to the log, whereas HandleCommand tells the
// user.
bool qvMainApp::StartTask(unsigned short id) {
  qvTask* task = FindTask(id);
  if (!task) {
    x_log(Abbreviation(), fmt::format("Command {} is not a task of this application.", id));
    return false;
  }
  if (!task->IsEnabled()) {
    x_log(Abbreviation(), fmt::format("Task {} cannot start now.", id));
    return false;
  }
  task->Start();
  return true;
}

// Does the work of the runs without a user: the handed-over job or the macro replay. In other
// modes it only deletes ended tasks.
void qvMainApp::ProcessMacro() {
  if (InBackground()) {
    RunBackgroundJob();
  } else if (MacroStatus() == QV_MACRO_REPLAY) {
    std::string error;
    if (PlayMacro(command_line_.macro, &error)) {
      x_log(Abbreviation(), fmt::format("Macro {} replayed.", command_line_.macro.string()));
    } else {
      ReportScriptFailure(fmt::format("The macro {} stopped: {}", command_line_.macro.string(), error));
    }
  }
  qvDeleteEndedTasks();
}

std::filesystem::path qvBackgroundStatusFile(const std::filesystem::path& job) {
  std::filesystem::path status = job;
  // Appends to the name without a separator and keeps the old extension: "7-4120-2.job" becomes
  // "7-4120-2.job.status", next to the job.
  status += ".status";
  return status;
}

// Runs the job that InitInstance accepted. The outcome is a refusal, a failure or a success, and
// only success removes the job file; the other two set their own exit status.
void qvMainApp::RunBackgroundJob() {
  const qvBackgroundJob* job = xm_running_job();
  if (!job) return;
  const unsigned short id = job->task;
  const std::string job_file = command_line_.job.string();
  // A refused job is kept, as it came, for the user to see.
  const auto refuse = [&](const std::string& why) {
    x_log(Abbreviation(), fmt::format("The background job {} is refused: {}.", job_file, why));
    SetExitStatus(QV_EXIT_JOB_REFUSED);
  };
  qvTask* task = FindTask(id);
  if (!task) return refuse(fmt::format("{} has no task {}", Name(), id));
  if ((task->Flags() & QV_FLAG_BACKGROUND) == 0) {
    return refuse(fmt::format("task {} \"{}\" does not run in the background", id, task->CommonName()));
  }
  std::string error;
  if (!xm_open_handed_files(&error)) return refuse(error);
  x_log(Abbreviation(), fmt::format("Background run of task {} \"{}\" from {}.", id, task->CommonName(), job_file));
  // Taken before the start, to tell afterwards whether the task really began.
  const int starts = task->Starts();
  const bool started = StartTask(id);
  // A task still active once Start has returned is waiting for something that a run without
  // windows cannot give. Ending it as failed leads to the failure branch below, so the job is
  // kept.
  if (started && task->IsActive()) {
    x_log(Abbreviation(), fmt::format("Task {} did not finish without windows.", id));
    task->End(QV_TASK_FAILED);
  }
  xm_close_handed_files();
  // An unchanged counter means that Start came back without beginning the task. That is a refusal,
  // not a failure, and the handed files are already closed by then.
  if (started && task->Starts() == starts) {
    return refuse(fmt::format("task {} \"{}\" has nothing to do in a background run", id, task->CommonName()));
  }
  if (!started || task->LastStatus() != QV_TASK_SUCCEEDED) {
    x_log(Abbreviation(), fmt::format("Task {} ended with status {}; the job {} is kept.", id,
                                      task->LastStatus(), job_file));
    SetExitStatus(QV_EXIT_TASK_FAILED);
    return;
  }
  // Errors in removing the files are ignored: the task has succeeded, and a status file that was
  // never written is no problem.
  std::error_code ec;
  std::filesystem::remove(command_line_.job, ec);
  std::filesystem::remove(qvBackgroundStatusFile(command_line_.job), ec);
  x_log(Abbreviation(), fmt::format("Background run of task {} succeeded.", id));
}

void qvMainApp::TaskStarted(qvTask* task) {
  x_log(std::to_string(task->ID()), fmt::format("\"{}\" started.", task->Name()));
  // A running task can change which other commands are enabled, so the menu and tool bar are
  // refreshed here and again when it ends.
  UpdateCommandStates();
}

void qvMainApp::TaskEnded(qvTask* task) {
  x_log(std::to_string(task->ID()),
        fmt::format("\"{}\" ended with status {}.", task->Name(), task->LastStatus()));
  // A script that drove a task into a failure has not done what it says: its run fails too.
  if (task->LastStatus() == QV_TASK_FAILED && (Playing() || MacroStatus() == QV_MACRO_REPLAY)) {
    ReportScriptFailure(fmt::format("task {} \"{}\" ended with status {}", task->ID(), task->Name(),
                                    task->LastStatus()));
  }
  UpdateCommandStates();
}

// Records the failure in the log, on standard error and in the exit status. It does not stop the
// script itself; that is up to the caller.
void qvMainApp::ReportScriptFailure(const std::string& reason) {
  x_log(Abbreviation(), reason);
  std::cerr << reason << "\n";
  SetExitStatus(QV_EXIT_TASK_FAILED);
}

void qvMainApp::UpdateCommandStates() {
  for (qvCommand* command : qvRegisteredCommands()) {
    // Asked once per command, so the menu and the tool bar show the same state. The menu bar is
    // drawn once, after the whole pass.
    const bool enabled = command->IsEnabled();
    xw_main_menu().EnableCommand(static_cast<short>(command->ID()), enabled);
    xw_tool_bar().Enable(static_cast<short>(command->ID()), enabled);
  }
  xw_draw_menu_bar();
}

std::filesystem::path qvMainApp::BackgroundProgram() const {
  // On Linux this link names the executable of the running process, so the background run uses the
  // same program and passes the version check in InitInstance.
  return std::filesystem::read_symlink("/proc/self/exe");
}

// Writes the job file and starts this program on it without waiting. The job is taken by value
// because its application, version and company are filled in here, for the new process to check.
void qvMainApp::StartBackgroundRun(qvBackgroundJob job) {
  if (!db::Company::is_open()) {
    x_log(Abbreviation(), fmt::format("Task {} cannot run in the background: no company is open.", job.task));
    return;
  }
  job.application = Abbreviation();
  job.program_version = ProgramVersion().Text();
  job.company = db::Company::folder().string();
  // Built from task, process and counter: the second job written by process 4120, for task 7, is
  // "7-4120-2.job". The process id keeps concurrent runs apart, the counter the jobs within one
  // run.
  const auto path = db::Company::folder() / "background" /
                    fmt::format("{}-{}-{}.job", job.task, getpid(), ++jobs_written);
  try {
    job.Write(path);
  } catch (const std::exception& e) {
    x_log(Abbreviation(), fmt::format("Task {} cannot run in the background: {}.", job.task, e.what()));
    return;
  }
  // Named strings, because the argument array below holds only pointers into them; they must live
  // until the spawn call returns.
  const std::string program = BackgroundProgram().string();
  const std::string company = job.company;
  const std::string job_file = path.string();
  const char* args[] = {program.c_str(), "--company", company.c_str(), "--background",
                        job_file.c_str(), nullptr};
  pid_t pid = 0;
  // The error number is the return value, not errno. The new process gets this one's environment,
  // so a date fixed through AR_TODAY holds there too.
  const int error = posix_spawn(&pid, program.c_str(), nullptr, nullptr,
                                const_cast<char* const*>(args), environ);
  if (error != 0) {
    x_log(Abbreviation(), fmt::format("The background run of task {} cannot be started ({}); the "
                                      "job stays in {}.", job.task, std::strerror(error), job_file));
    return;
  }
  // Remembered so that ExitInstance can wait for the process and log its result.
  background_processes_.push_back(pid);
  x_log(Abbreviation(), fmt::format("Background run of task {} started as process {} on {}.",
                                    job.task, pid, job_file));
}

void qvMainApp::WaitForBackgroundRuns() {
  for (pid_t pid : background_processes_) {
    int status = 0;
    // A process that cannot be waited for is passed over without a log line.
    if (waitpid(pid, &status, 0) != pid) continue;
    // A process ended by a signal has no exit code; as in shells, 128 plus the signal number is
    // shown, so signal 9 gives 137.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    x_log(Abbreviation(), fmt::format("Background process {} ended with exit status {}.", pid, code));
  }
  background_processes_.clear();
}

namespace {

// Fixes today's date from AR_TODAY; false, with the reason on standard error, for a value that is
// not a date.
bool fix_today_from_environment() {
  const char* today = std::getenv(QV_TODAY_VARIABLE);
  // An unset or empty variable is no error: the date is simply not fixed.
  if (!today || !*today) return true;
  const auto date = xd_from_iso(today);
  if (!date || xd_empty_date(*date)) {
    std::cerr << QV_TODAY_VARIABLE << "=" << today << " is not a date of the form YYYY-MM-DD.\n";
    return false;
  }
  xd_fix_date(*date);
  return true;
}

}  // namespace

// Returns the process exit status. Usage errors, help and a bad date are settled before the
// company is opened.
int qvRunApplication(int argc, const char* const* argv) {
  qvMainApp* app = QVGetApp();
  std::string error;
  const auto command_line = qvCommandLine::Parse(argc, argv, &error);
  if (!command_line) {
    std::cerr << error << "\n";
    return QV_EXIT_USAGE;
  }
  if (command_line->mode == qvRunMode::Help) {
    std::cout << kUsage << "\n";
    return QV_EXIT_OK;
  }
  if (!fix_today_from_environment()) return QV_EXIT_USAGE;
  const bool playing = command_line->mode == qvRunMode::Play;
  try {
    if (!app) x_abort("The program has no application object.");
    // The played file is the user: its lines are read before the company opens, so a file that
    // cannot be read changes nothing.
    std::optional<ui::Script> played;
    if (playing) {
      played.emplace(ui::Script::FromFile(command_line->macro.string()));
      played->AddAssertion("task", expect_task);
      app->SetInput(&*played);
    }
    try {
      db::Company::open(command_line->company);
    } catch (const std::exception& e) {
      std::cerr << "The company " << command_line->company.string() << " cannot be opened: "
                << e.what() << "\n";
      return QV_EXIT_NOT_STARTED;
    }
    // Must come before InitInstance, which reads the mode and the job path from it.
    app->SetCommandLine(*command_line);
    try {
      if (app->InitInstance()) {
        app->Run();
      } else if (command_line->mode == qvRunMode::Interactive && app->ExitStatus() == QV_EXIT_OK) {
        app->SetExitStatus(QV_EXIT_NOT_STARTED);
      }
    } catch (const ui::input_error& e) {
      // Only a played run turns this into an ordinary failure that still goes through
      // ExitInstance; in other modes the error goes on to the outer handler.
      if (!playing) throw;
      // Start-up asked something the file does not answer.
      std::cerr << e.what() << "\n";
      app->SetExitStatus(QV_EXIT_TASK_FAILED);
    }
    // Comes before the company is closed, since it waits for background runs and destroys the
    // window and the commands.
    const int status = app->ExitInstance();
    db::Company::close();
    return status;
  } catch (const ui::input_error& e) {
    std::cerr << e.what() << "\n";
    db::Company::close();
    return playing ? QV_EXIT_TASK_FAILED : QV_EXIT_FATAL;
  } catch (const x_fatal_error& e) {
    std::cerr << "ar: fatal: " << e.what() << "\n";
  } catch (const std::exception& e) {
    std::cerr << "ar: " << e.what() << "\n";
  }
  // Shared by the two handlers above that only print; it is also reached when the failure came
  // before a company was opened.
  db::Company::close();
  return QV_EXIT_FATAL;
}

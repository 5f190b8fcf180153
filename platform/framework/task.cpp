/*
 * Registers commands under unique ids and carries a task through its run. A command enters the
 * registry in its constructor and leaves it in its destructor; a task deleted while active moves
 * to a second list and waits there until it has ended. Start makes the task active and End
 * inactive; between them InitBackground may prepare a background job under the task's id, which
 * End takes and either starts or drops. The lists are plain globals without a lock, so calls must
 * not overlap between threads.
 */
#include "platform/framework/task.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "platform/framework/application.h"
#include "platform/framework/options.h"
#include "platform/base/fatal.h"
#include "platform/ui/menu.h"

namespace {

std::vector<qvCommand*> registered;  // in registration order
// Delete moves a running task here from the registry, so a lookup by id no longer finds it;
// ~qvTask takes it out again.
std::vector<qvTask*> retired;        // deleted while running

void register_command(qvCommand* command) {
  if (qvFindCommand(command->ID())) {
    x_abort(fmt::format("Command {} is registered twice.", command->ID()));
  }
  registered.push_back(command);
}

void unregister_command(qvCommand* command) { std::erase(registered, command); }

}  // namespace

// ---- qvCommand -----------------------------------------------------------------------------

qvCommand::qvCommand(std::string_view name, FlagsType flags, unsigned short id, int bitmap,
                     std::string_view tip)
    : name_(name), flags_(flags), id_(id), bitmap_(bitmap), tip_(tip) {
  register_command(this);
  registered_ = true;
}

qvCommand::~qvCommand() {
  if (registered_) unregister_command(this);
}

bool qvCommand::SecurityAccessAllowed() { return true; }
void qvCommand::SetName(std::string_view name) { name_ = name; }
const std::string& qvCommand::Name() { return name_; }
int qvCommand::ToolItemSize(unsigned) { return QV_TOOL_BUTTON_WIDTH; }
bool qvCommand::DefaultToolItem() { return (flags_ & QV_FLAG_DEFAULT_TOOL) != 0; }
bool qvCommand::VariableID() { return (flags_ & QV_FLAG_VARIABLE_ID) != 0; }
bool qvCommand::Common() { return (flags_ & QV_FLAG_COMMON) != 0; }
bool qvCommand::IsEnabled() { return SecurityAccessAllowed(); }
bool qvCommand::AllowInMTI() { return (flags_ & QV_FLAG_MTI) != 0; }

void qvCommand::SetToolItemInfo(qvToolBar& bar, int index, int) {
  bar.SetButton(index, static_cast<short>(id_), tip_.empty() ? name_ : tip_, static_cast<short>(bitmap_),
                ToolItemSize(bar.Style()));
}

void qvCommand::DeleteToolItem() {}

// The registry holds pointers and compares their current ids, so a new id needs no new entry.
void qvCommand::SetID(unsigned short id) {
  if (id == id_) return;
  if (registered_ && qvFindCommand(id)) x_abort(fmt::format("Command {} is registered twice.", id));
  id_ = id;
}

const std::string& qvCommand::CommonName() { return name_; }

void qvCommand::Delete() {
  auto* task = dynamic_cast<qvTask*>(this);
  if (task && task->IsActive()) {
    unregister_command(this);
    registered_ = false;
    task->retired_ = true;
    retired.push_back(task);
    x_log(std::to_string(id_), "Deleted while it runs: it is deleted when it ends.");
    return;
  }
  delete this;
}

// ---- qvTask --------------------------------------------------------------------------------

qvTask::qvTask(std::string_view name, FlagsType flags, unsigned short id, int bitmap,
               std::string_view tip, std::string_view background_name)
    : qvCommand(name, flags, id, bitmap, tip), background_name_(background_name) {}

qvTask::~qvTask() { std::erase(retired, this); }

bool qvTask::IsEnabled() {
  if (active_ || !qvCommand::IsEnabled()) return false;
  // This task is inactive here, so a count above 0 means another task, retired ones included. Only
  // the exclusive task is held back: one without the flag may start beside it.
  return (Flags() & QV_FLAG_EXCLUSIVE) == 0 || qvActiveTaskCount() == 0;
}

const std::string& qvTask::CommonName() {
  return background_name_.empty() ? qvCommand::CommonName() : background_name_;
}

void qvTask::Start() {
  // A second Start during a run changes nothing: the status is not reset and starts_ does not
  // count it.
  if (active_) return;
  active_ = true;
  ++starts_;
  status_ = 0;
  xm_note_batch(ID(), "");
  NotifyStart();
}

void qvTask::End(short status) {
  if (!active_) return;
  active_ = false;
  last_status_ = status;
  // The job is taken whatever the status, so none stays under this id for the next run.
  // End(QV_TASK_CANCELLED) takes it and drops it; End(QV_TASK_SUCCEEDED) on a task that is not
  // retired starts it.
  if (auto job = xm_take_prepared_job(ID())) {
    // A task deleted while it ran may have had its id given to another task since: the
    // background run would run that one, so its job is dropped.
    if (status == QV_TASK_SUCCEEDED && !retired_ && QVGetApp()) {
      QVGetApp()->StartBackgroundRun(*job);
    } else {
      x_log(std::to_string(ID()), "The prepared background run is dropped: the task did not succeed.");
    }
  }
  // By now the task is inactive and has its last status, so qvActiveTaskCount no longer counts it
  // while the application handles the end.
  NotifyEnd();
}

std::string qvTask::BackgroundTaskAppl() {
  return QVGetApp() ? QVGetApp()->Abbreviation() : std::string();
}

void qvTask::NotifyStart() {
  if (QVGetApp()) QVGetApp()->TaskStarted(this);
}

void qvTask::NotifyEnd() {
  if (QVGetApp()) QVGetApp()->TaskEnded(this);
}

void qvTask::InitBackground() {
  qvMainApp* app = QVGetApp();
  // A background run or a macro replay prepares no job, and neither does a task that is not
  // active. The return is silent: the run learns the outcome from AllowBackground.
  if (!active_ || (Flags() & QV_FLAG_BACKGROUND) == 0 || !app || !app->BackgroundRuns() ||
      app->InBackground() || app->MacroStatus() == QV_MACRO_REPLAY) {
    return;
  }
  qvBackgroundJob job;
  job.task = ID();
  xm_prepare_job(job);
}

bool qvTask::AllowBackground() const { return xm_job_prepared(ID()); }

void qvTask::TermBackground() { xm_drop_prepared_job(ID()); }

void qvTask::UpdateBackgroundStatus(short percent, std::string_view text) {
  const qvMainApp* app = QVGetApp();
  if (!app || !app->InBackground()) return;
  // Written whole and renamed, so that a reader never sees half a line.
  const std::filesystem::path status = qvBackgroundStatusFile(app->CommandLine().job);
  std::filesystem::path written = status;
  written += ".new";
  {
    std::ofstream out(written, std::ios::trunc);
    out << percent << ' ' << text << '\n';
    // A failed write leaves the previous status file standing. The inner block closes the stream
    // before the rename.
    if (!out) return;
  }
  std::error_code ec;
  std::filesystem::rename(written, status, ec);
}

// ---- The registry --------------------------------------------------------------------------

qvCommand* qvFindCommand(unsigned short id) {
  const auto it = std::find_if(registered.begin(), registered.end(),
                               [&](qvCommand* c) { return c->ID() == id; });
  return it == registered.end() ? nullptr : *it;
}

std::vector<qvCommand*> qvRegisteredCommands() { return registered; }

int qvActiveTaskCount() {
  int count = 0;
  for (qvCommand* command : registered) {
    if (auto* task = dynamic_cast<qvTask*>(command); task && task->IsActive()) ++count;
  }
  for (qvTask* task : retired) count += task->IsActive() ? 1 : 0;
  return count;
}

void qvDeleteEndedTasks() {
  std::vector<qvTask*> ended;
  // Collected first, since each delete erases the task from retired through ~qvTask and would
  // upset a loop over that list.
  std::copy_if(retired.begin(), retired.end(), std::back_inserter(ended),
               [](qvTask* t) { return !t->IsActive(); });
  for (qvTask* task : ended) delete task;
}

// Each destructor removes its own entry, which is what ends these loops. The last registered goes
// first, and retired tasks are deleted here even when still active.
void qvDeleteAllCommands() {
  while (!retired.empty()) delete retired.back();
  while (!registered.empty()) delete registered.back();
}

void zc_set_prog_status(unsigned short task_id, short status) {
  if (auto* task = dynamic_cast<qvTask*>(qvFindCommand(task_id))) task->SetStatus(status);
}

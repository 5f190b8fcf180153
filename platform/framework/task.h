// Commands and tasks. Every function a user can start is a command with a command id; a task
// is a command that runs: it is started, may hand its work to a background run, and ends with
// a status. Constructing a command registers it under its id; Delete() unregisters it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class qvToolBar;

// Flag bits of a command (FlagsType). Bits not listed are kept as given.
using FlagsType = unsigned;
enum : FlagsType {
  QV_FLAG_EXCLUSIVE = 0x01,     // starts only when no other task is active
  QV_FLAG_DEFAULT_TOOL = 0x02,  // on the default tool bar (DefaultToolItem)
  QV_FLAG_BACKGROUND = 0x04,    // may hand its work to a background run (InitBackground)
  QV_FLAG_MTI = 0x08,           // may stay open beside other tasks in the main window (AllowInMTI)
  QV_FLAG_VARIABLE_ID = 0x10,   // its command id is given at run time, e.g. one per entry view
  QV_FLAG_COMMON = 0x20,        // one of the framework's own commands (File, Exit, Window)
};

// End statuses of a task.
enum : short {
  QV_TASK_SUCCEEDED = 0,
  QV_TASK_CANCELLED = 2,  // the user cancelled at a question
  QV_TASK_FAILED = 3,     // failed, or cancelled after a failure
};

// Program status of a run the user asked to stop.
inline constexpr short QV_STATUS_CANCELLED = 3;

class qvCommand {
 public:
  // `tip` is the tool-bar tip; empty shows the name.
  qvCommand(std::string_view name, FlagsType flags, unsigned short id, int bitmap,
            std::string_view tip);
  qvCommand(const qvCommand&) = delete;
  qvCommand& operator=(const qvCommand&) = delete;

  // The virtual operations, in their order.
  virtual ~qvCommand();                                         // 0: unregisters
  virtual bool SecurityAccessAllowed();                         // 1
  virtual void SetName(std::string_view name);                  // 2
  virtual const std::string& Name();                            // 3
  virtual int ToolItemSize(unsigned bar_style);                 // 4: the width of its tool-bar item
  virtual bool DefaultToolItem();                               // 5
  virtual bool VariableID();                                    // 6
  virtual bool Common();                                        // 7
  virtual bool IsEnabled();                                     // 8
  virtual bool AllowInMTI();                                    // 9
  // 10: makes the bar's item at index (appending at the end) its command button; x is where the
  // item starts.
  virtual void SetToolItemInfo(qvToolBar& bar, int index, int x);
  virtual void DeleteToolItem();                                // 11: a plain button has nothing to hide
  virtual void SetID(unsigned short id);                        // 12: registers under the new id
  virtual const std::string& CommonName();                      // 13: the name in lists

  unsigned short ID() const { return id_; }
  FlagsType Flags() const { return flags_; }
  int Bitmap() const { return bitmap_; }
  const std::string& ToolTip() const { return tip_; }
  void SetDescription(std::string_view description) { description_ = description; }
  const std::string& Description() const { return description_; }

  // Deletes the command. A task that is running is unregistered at once (its id is free for a
  // new command) and deleted once it has ended, so that its run never loses its task.
  void Delete();

 private:
  std::string name_;
  FlagsType flags_;
  unsigned short id_;
  int bitmap_;
  std::string tip_;
  std::string description_;
  bool registered_ = false;
};

class qvTask : public qvCommand {
 public:
  qvTask(std::string_view name, FlagsType flags, unsigned short id, int bitmap,
         std::string_view tip, std::string_view background_name);
  ~qvTask() override;

  bool IsEnabled() override;         // not while it runs, nor (exclusive) beside another task
  const std::string& CommonName() override;  // the background name when it has one

  virtual void Start();              // 14: the task is active
  virtual void End(short status);    // 15: the task has ended with a QV_TASK_* status
  virtual std::string BackgroundTaskAppl();  // 16: the application that runs it in the background
  virtual void NotifyStart();        // 17: tells the application the task started
  virtual void NotifyEnd();          // 18: tells the application the task ended

  void SetBackgroundName(std::string_view name) { background_name_ = name; }
  const std::string& BackgroundName() const { return background_name_; }
  bool IsActive() const { return active_; }
  short LastStatus() const { return last_status_; }
  // How often the task became active: a Start that never calls qvTask::Start ran nothing.
  int Starts() const { return starts_; }

  // Program status of the current run (zc_set_prog_status), 0 at each start;
  // QV_STATUS_CANCELLED when the user asked a long run to stop (wklPercentageComplete).
  void SetStatus(short status) { status_ = status; }
  short Status() const { return status_; }

  // Background hand-over. InitBackground prepares a background job for this run when the
  // task may run in the background and the application lets it (qvMainApp::BackgroundRuns);
  // AllowBackground tells whether one is prepared, and the run then hands its files and
  // options to it (xm_add_file, xm_put_options). Ending the run with success starts the
  // background run; TermBackground, or any other end, drops the job.
  void InitBackground();
  bool AllowBackground() const;
  void TermBackground();
  // In a background run: how far the run is, for whoever watches it, in the job's status file
  // (the job file's name with ".status": the percentage, a space and the text). Nothing in other
  // runs.
  void UpdateBackgroundStatus(short percent, std::string_view text);

 private:
  std::string background_name_;
  bool active_ = false;
  int starts_ = 0;
  short last_status_ = QV_TASK_SUCCEEDED;
  short status_ = 0;
  bool retired_ = false;  // deleted while running: deleted when it ends
  friend class qvCommand;
};

// The registry.
qvCommand* qvFindCommand(unsigned short id);
// Every registered command, in the order they were registered.
std::vector<qvCommand*> qvRegisteredCommands();
// Number of tasks running now (registered or deleted while running).
int qvActiveTaskCount();
// Deletes the tasks that were deleted while they ran and have ended since.
void qvDeleteEndedTasks();
// Deletes every command (at the end of the process).
void qvDeleteAllCommands();

// Sets the program status of the task `task_id`; nothing when no such task is registered.
void zc_set_prog_status(unsigned short task_id, short status);

/*
 * Closes the year by moving each customer's next-year totals into the this-year fields and storing
 * the new year end in the settings, in one transaction. A self-deleting object carries the run:
 * the start confirms and opens the master file, the hub calls back for the date and the close, and
 * the end callback frees it. status_ is the shared outcome: kRunning means nothing has gone wrong
 * yet, and if it is still set at the end the task succeeds. Any other value makes the roll undo
 * its work.
 */
#include "processing/close_year.h"

#include "app/application.h"
#include "app/binding.h"
#include "app/messages.h"
#include "app/settings.h"
#include "app/task.h"
#include "entry/entry_run.h"
#include "platform/framework/application.h"
#include "platform/framework/options.h"
#include "platform/framework/progress.h"
#include "platform/base/date.h"
#include "platform/base/fatal.h"
#include "platform/base/debug.h"
#include "platform/base/stop_point.h"
#include "platform/io/io.h"
#include "platform/print/printer.h"
#include "platform/text/rcstring.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "processing/processing_hub.h"
#include "processing/tasks.h"

namespace {

constexpr short kTotals = 2;  // master file
constexpr short kPrimaryKey = 0;
// The pairs a close rolls: this year, next year.
constexpr std::pair<const char*, const char*> kYearPairs[] = {
    {"CTBYTD", "CTBNY"}, {"CTPYTD", "CTPNY"}, {"CTTBILY", "CTTBILN"}, {"CTAADJY", "CTAADJN"}};

// A missing application object counts as a run with windows, so the questions are asked.
bool with_windows() {
  const qvMainApp* app = QVGetApp();
  return !app || (!app->InBackground() && app->MacroStatus() != QV_MACRO_REPLAY);
}

}  // namespace

// Neither call leaves a usable pointer: a failed start frees the object here, and otherwise the
// end callback does so during RunHub.
void CloseYearTask::Start() {
  auto* close = new arCloseYear(*this);
  if (!close->Start()) return close->Free();
  close->RunHub();
}

// Names qvTask's version explicitly, since CloseYearTask::Start is the function that creates this
// object.
arCloseYear::arCloseYear(arTask& task) : task_(task) { task_.qvTask::Start(); }

arCloseYear::~arCloseYear() {
  if (master_file_ > 0) xio_cls_file(master_file_);
  task_.End(status_ == kRunning ? short{QV_TASK_SUCCEEDED} : status_);
}

void arCloseYear::Free() {
  SetStage(Stage::Ended);
  delete this;
}

// Checked before stage_ changes. Closing needs Ready, so the close callback can run only once;
// Ended may follow any stage.
void arCloseYear::SetStage(Stage stage) {
  X_DEBUG_CHECK(stage == Stage::Ended || stage_ != Stage::Ended, "an ended run does nothing more");
  X_DEBUG_CHECK(stage != Stage::Ready || stage_ == Stage::Starting, "the hub runs once, after the start");
  X_DEBUG_CHECK(stage != Stage::Closing || stage_ == Stage::Ready, "the close runs in the hub");
  stage_ = stage;
}

// Sets the outcome as well as reporting it, so callers only need to return. Without windows the
// text goes to the log under the task's number.
void arCloseYear::Fail(short io_status) {
  status_ = kFailed;
  if (with_windows()) xw_wr_message(0, XW_MSG_STOP, xio_status_string(io_status), 0);
  else x_log(std::to_string(task_.ID()), xio_status_string(io_status));
}

bool arCloseYear::Start() {
  const unsigned short id = task_.ID();
  // Every run with a user confirms the backup first; a run without windows cannot be asked and
  // was confirmed by the run that handed it over.
  if (with_windows() && wklRCString().Display(XW_MSG_YES_NO_DEFAULT_NO, 10750) != XW_ANSWER_YES) {
    wklRCString().Display(XW_MSG_STOP, 10751);
    task_.SetStatus(QV_TASK_CANCELLED);
    status_ = kCancelled;
    return false;
  }
  if (!with_windows()) xm_get_options(id, 1, sizeof new_year_end_, &new_year_end_);
  return OpenMaster();
}

// Keeps the year end found in the settings, which Dialog uses for its proposal and AcceptDate as
// the lower limit.
bool arCloseYear::OpenMaster() {
  const unsigned short id = task_.ID();
  short status = 0;
  master_file_ = ar_open_entry_file(AR_OPEN_MASTER_FILE, static_cast<short>(id), 0, 0, &status);
  if (status != 0 || master_file_ <= 0) {
    status_ = kFailed;
    return false;
  }
  arSettings settings(master_file_);
  if (const short read = settings.AttachColumns(false); read != XIO_OK) {
    Fail(read);
    return false;
  }
  old_year_end_ = settings.SYED.Get();
  return true;
}

void arCloseYear::RunHub() {
  SetStage(Stage::Ready);
  xh_hub_def hub = ar_processing_hub(task_, "Close Year", this);
  hub.title = "Date Selection";
  hub.noun = "close year";
  hub.report_noun = "close year report";
  hub.library = "CLOSE";
  hub.panel = "HUB";
  hub.run = ar_close_print;
  hub.end = ar_close_done;
  hub.dialog = ar_close_dialog;
  task_.InitBackground();
  if (task_.AllowBackground()) xm_add_file(task_.ID(), master_file_, 1120);
  // The end callback deletes this object inside the call, so no member may be used after it.
  xh_process_hub(&hub);
}

short arCloseYear::Dialog(short window, short step) {
  x_value_def value{};
  if (step == 1) {
    value.date = old_year_end_;
    xw_put_field(window, AR_CLOSE_FIELD_OLD, &value);
    value.date = old_year_end_;
    // Proposes the date twelve months on: 31 December 2023 gives 31 December 2024. An empty old
    // date stays empty rather than being moved.
    if (!xd_empty_date(value.date)) xd_offset_date(&value.date, 12, 0);
    xw_put_field(window, AR_CLOSE_FIELD_NEW, &value);
    return 1;
  }
  xw_get_field(window, AR_CLOSE_FIELD_NEW, &value);
  // new_year_end_ is set only after acceptance; returning 0 rejects the entry.
  if (!AcceptDate(value.date)) return 0;
  new_year_end_ = value.date;
  return 1;
}

// With an old year end of 31 December 2024, 30 December is refused with a message, the same day
// needs a yes, and 1 January 2025 passes without a question. An empty date is refused silently.
bool arCloseYear::AcceptDate(const x_date_type& date) {
  if (xd_empty_date(date)) return false;
  const short order = xd_compare_dates(&date, &old_year_end_);
  if (order < 0) {
    wklRCString().Display(XW_MSG_STOP, 10752);
    return false;
  }
  return order > 0 || wklRCString().Display(XW_MSG_YES_NO_DEFAULT_NO, 10753) == XW_ANSWER_YES;
}

bool arCloseYear::RollYear() {
  if (const short started = xio_start_transaction(); started != XIO_OK) {
    // Rolled in part, the year would be closed twice for some customers: no pass without one.
    Fail(started);
    return false;
  }
  const short m = master_file_;
  long count = 0;
  for (short r = xio_rd_first(m, kTotals, kPrimaryKey, 0); r == XIO_OK; r = xio_rd_next(m, kTotals, kPrimaryKey, 0)) ++count;
  wklPercentageComplete progress(&task_, "Closing the year", count);
  // Paired with xio_end_writes below; the loop leaves by break, never by return, so that call is
  // always reached.
  xio_start_writes(m);
  // Inside the transaction no other user writes: each record is locked as it is taken.
  short read = xio_rd_first(m, kTotals, kPrimaryKey, 0);
  for (; read == XIO_OK; read = xio_rd_next(m, kTotals, kPrimaryKey, 0)) {
    // read carries the lock's status too. The breaks keep a failure in it, which the loop's next
    // read would overwrite.
    if ((read = xio_lock_record(m, kTotals)) != XIO_OK) break;
    for (const auto& [this_year, next_year] : kYearPairs) {
      const short next = xio_num(m, 2, kTotals, next_year);
      x_value_def value{};
      // The next-year value must be fetched before it is zeroed: with CTBYTD 500 and CTBNY 120,
      // the record ends with 120 and 0. All four pairs change in the buffer and are written by one
      // replace.
      xio_get_field(m, kTotals, next, &value);
      xio_put_field(m, kTotals, xio_num(m, 2, kTotals, this_year), &value);
      value.number = 0;
      xio_put_field(m, kTotals, next, &value);
    }
    read = xio_rep_record(m, kTotals);
    // Unlocks even after a failed replace, but its own status counts only when the replace
    // succeeded, so the first error is the one reported.
    if (const short unlocked = xio_unlock_record(m, kTotals); read == XIO_OK) read = unlocked;
    if (read != XIO_OK) break;
    x_stop_point("customer", "AR_CLOSE_STOP_AT", "AR_CLOSE_STOP_FD");
    if (!progress.Advance()) {
      status_ = kCancelled;
      break;
    }
  }
  // Reaching the end, or finding no records, is the normal finish, and only then may a failure to
  // end the writes replace it. A cancelled run has left kRunning, so it is not reported as an
  // error.
  if (const short ended = xio_end_writes(m); ended != XIO_OK && (read == XIO_END || read == XIO_EMPTY)) read = ended;
  if (status_ == kRunning && read != XIO_END && read != XIO_EMPTY) Fail(read);
  // The year end moves only after every record has been rolled, and also when there were none.
  if (status_ == kRunning) {
    arSettings settings(m);
    short written = settings.AttachColumns(true);
    if (written == XIO_OK) {
      settings.SYED.Set(new_year_end_);
      written = settings.UpdateHeader();
    }
    if (written != XIO_OK) Fail(written);
  }
  // Covers cancelling as well as failure: the records already rewritten return to their old
  // totals.
  if (status_ != kRunning) {
    xio_rollback_transaction();
    return false;
  }
  x_stop_point("commit", "AR_CLOSE_STOP_AT", "AR_CLOSE_STOP_FD");
  if (const short committed = xio_commit_transaction(); committed != XIO_OK) {
    Fail(committed);
    return false;
  }
  return true;
}

short arCloseYear::Close(xh_print_def* print) {
  SetStage(Stage::Closing);
  const unsigned short id = task_.ID();
  // With windows, Dialog has already accepted the date; a date taken from the saved options is
  // checked here.
  if (!task_.AllowBackground() && (with_windows() || AcceptDate(new_year_end_))) {
    if (RollYear()) {
      const std::string line = "The year was closed: the new year end is " + xd_to_iso(new_year_end_) + ".";
      xp_wr_line(print->printer, 1, line.c_str(), 0);
    }
  } else if (!task_.AllowBackground()) {
    // A date equal to the old year end counts as cancelled; any other refused date, such as an
    // earlier one, counts as failed.
    status_ = xd_compare_dates(&new_year_end_, &old_year_end_) == 0 ? kCancelled : kFailed;
  }
  // The background run closes to the date of this run.
  if (task_.AllowBackground()) xm_put_options(id, 1, sizeof new_year_end_, 0, &new_year_end_);
  return xp_status(print->printer) == XP_READY ? 0 : 1;
}

// A hub failure does not replace an outcome already set, so a cancelled run stays cancelled.
void arCloseYear::End(short hub_result) {
  if (hub_result == XH_FAILED && status_ == kRunning) status_ = kFailed;
  Free();
}

// The cast relies on RunHub having passed this, an arCloseYear, as the hub's object.
short ar_close_dialog(void* close, short window, short step) {
  return static_cast<arCloseYear*>(close)->Dialog(window, step);
}
short ar_close_print(void* close, xh_print_def* print) { return static_cast<arCloseYear*>(close)->Close(print); }
void ar_close_done(void* close, short hub_result) { static_cast<arCloseYear*>(close)->End(hub_result); }

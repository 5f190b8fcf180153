/*
 * Creates the missing transactions for released retainage in the current and history files, once
 * per master file. The task's Start makes the conversion object, which opens the files and asks
 * the user; the hub then calls it back to convert and, at the end, to delete itself. Convert runs
 * a pass over each open pair of activity and transaction files, taking back an earlier run's
 * transactions before writing new ones. Both passes and the flag in the master header belong to
 * one file transaction, so a failure or a cancel rolls them back together. The first failure and
 * the task's status decide how the run ends.
 */
#include "retainage/released_conversion.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include <fmt/format.h>

#include "app/application.h"
#include "app/binding.h"
#include "app/messages.h"
#include "entry/activity_records.h"
#include "entry/entry_run.h"
#include "platform/base/date.h"
#include "platform/base/debug.h"
#include "platform/base/fatal.h"
#include "platform/base/memory.h"
#include "platform/base/stop_point.h"
#include "platform/batch/batch.h"
#include "platform/framework/application.h"
#include "platform/framework/progress.h"
#include "platform/framework/task.h"
#include "platform/io/io.h"
#include "platform/io/qvio.h"
#include "platform/print/printer.h"
#include "platform/text/custom_lists.h"
#include "platform/text/format.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "retainage/tasks.h"

namespace {

// Record types within a transaction file. The keys below are counted per record type, so the same
// number can mean different keys for different records.
constexpr short kTransaction = 1, kBatch = 2;
constexpr short kPrimaryKey = 0;
constexpr short kBatchKey = 1;     // TAPPL, TBATCH, TSOURCE, TENTLIN; BAPPL, BATCH, BSOURCE
constexpr short kActivityKey = 2;  // TCUST, TSTATYP, TACTDAT, TSTASEQ, TACTSEQ
constexpr short kFlagsHeader = 1;  // master file: RRTCRT, LASTBAT
// Written into TREF of the transactions created here and looked for by Clear to take them back.
// With another text, transactions written under this one would no longer be found, and their
// releases would be skipped as already done.
constexpr const char* kUpgrade = "Upgrade";

// Where a comment names a range, the message is spread over consecutive ids, and the code reaches
// the later ones by adding to the first: kMsgRemoved + 1 is 10760. Such ids must stay together.
enum : int {
  kMsgConfirm = 10725,
  kMsgNoMaster = 10726,
  kMsgNoActivity = 10727,
  kMsgNoTransactions = 10728,
  kMsgNoHistory = 10729,
  kMsgNoHistoryTransactions = 10730,
  kMsgNoPair = 10731,
  kMsgCreated = 10732,
  kMsgStopped = 10733,
  kMsgComplete = 10755,
  kMsgActivityMissing = 10756,  // 10756 to 10758
  kMsgRemoved = 10759,          // 10759, 10760
  kMsgBlankDate = 10761,        // 10761, 10762
  kMsgCancelled = 10763,        // 10763, 10764
  kMsgIoError = 10765,          // 10765 to 10768
  kMsgCancelPrompt = 10769,
  kMsgOtherWork = 10770,
  kMsgNothingChanged = 10771,
};

std::string text(int id) { return wklRCString().Get(id); }

// Serves both sides of the conversion: RTYPE of a distribution when releases are looked for, and
// TATYPE of a transaction when earlier ones are taken back.
bool released(short amount_type) {
  return amount_type == AR_AMOUNT_RETAINAGE_RELEASED || amount_type == AR_AMOUNT_TAX_RETAINAGE_RELEASED;
}

// The key of one distribution record.
struct DistributionKey {
  std::string customer;
  short type = 0;
  x_date_type date{};
  short status_sequence = 0;
  short activity_sequence = 0;
  short sequence = 0;

  // Ties references to the members, so the result must not outlive the key. The date is compared
  // as year, month, day, which makes the order chronological.
  auto tie() const {
    return std::tie(customer, type, date.year, date.month, date.day, status_sequence, activity_sequence, sequence);
  }
  bool operator<(const DistributionKey& o) const { return tie() < o.tie(); }
  // Leaves out the activity and distribution sequences. Keys that differ only there belong to one
  // status, and Process writes their transactions together.
  bool same_status(const DistributionKey& o) const {
    return customer == o.customer && type == o.type && date == o.date && status_sequence == o.status_sequence;
  }
  // Leaves out the distribution sequence alone, so it also works for keys built with sequence 0,
  // as the billing keys in Process are.
  bool same_activity(const DistributionKey& o) const {
    return same_status(o) && activity_sequence == o.activity_sequence;
  }
};

// This and the two helpers below take a field from the record last read into the file's buffer. A
// later read of the same record type replaces it, so values needed afterwards must be copied out
// first.
std::string value_text(short file, short type, const char* name) { return ar_record_value(file, type, name).alpha; }
short value_short(short file, short type, const char* name) {
  return static_cast<short>(ar_record_value(file, type, name).number);
}
x_date_type value_date(short file, short type, const char* name) { return ar_record_value(file, type, name).date; }

// The activity of a key read into the file's buffer: 0, 11 when there is none, else the status.
short read_activity(short file, const std::string& customer, short type, const x_date_type& date, short sseq,
                    short aseq, short lock = 0) {
  // The buffer is cleared so that nothing of the record read before is left beside the new key.
  // Whatever the caller still needed from that record is gone after this call.
  xio_clr_record(file, AR_ACTIVITY_RECORD);
  ar_put_record_text(file, AR_ACTIVITY_RECORD, "ACUST", customer);
  ar_put_record_number(file, AR_ACTIVITY_RECORD, "ASTYPE", type);
  ar_put_record_date(file, AR_ACTIVITY_RECORD, "ADATE", date);
  ar_put_record_number(file, AR_ACTIVITY_RECORD, "ASSEQ", sseq);
  ar_put_record_number(file, AR_ACTIVITY_RECORD, "ASEQ", aseq);
  return xio_rd_record(file, AR_ACTIVITY_RECORD, kPrimaryKey, lock);
}

// Takes the full key, sequence included, and returns the read's status. With lock set, the caller
// must rewrite, delete or unlock the record.
short read_distribution(short file, const DistributionKey& key, short lock = 0) {
  xio_clr_record(file, AR_DISTRIBUTION_RECORD);
  ar_put_record_text(file, AR_DISTRIBUTION_RECORD, "RCUST", key.customer);
  ar_put_record_number(file, AR_DISTRIBUTION_RECORD, "RSTYPE", key.type);
  ar_put_record_date(file, AR_DISTRIBUTION_RECORD, "RDATE", key.date);
  ar_put_record_number(file, AR_DISTRIBUTION_RECORD, "RSSEQ", key.status_sequence);
  ar_put_record_number(file, AR_DISTRIBUTION_RECORD, "RASEQ", key.activity_sequence);
  ar_put_record_number(file, AR_DISTRIBUTION_RECORD, "RDSEQ", key.sequence);
  return xio_rd_record(file, AR_DISTRIBUTION_RECORD, kPrimaryKey, lock);
}

// The distribution sequences of an activity's transactions in the transaction file.
std::set<short> distributions_with_transaction(short transaction_file, const DistributionKey& activity) {
  // Positions on the first transaction at or after the activity's key and reads on in key order;
  // the first one of another activity ends the walk. TDSTSEQ is not part of this key, so it is
  // collected from each record.
  const short t = transaction_file;
  xio_clr_record(t, kTransaction);
  ar_put_record_text(t, kTransaction, "TCUST", activity.customer);
  ar_put_record_number(t, kTransaction, "TSTATYP", activity.type);
  ar_put_record_date(t, kTransaction, "TACTDAT", activity.date);
  ar_put_record_number(t, kTransaction, "TSTASEQ", activity.status_sequence);
  ar_put_record_number(t, kTransaction, "TACTSEQ", activity.activity_sequence);
  std::set<short> sequences;
  for (short read = xio_rd_ge(t, kTransaction, kActivityKey, 0); read == XIO_OK;
       read = xio_rd_next(t, kTransaction, kActivityKey, 0)) {
    if (value_text(t, kTransaction, "TCUST") != activity.customer ||
        value_short(t, kTransaction, "TSTATYP") != activity.type ||
        !(value_date(t, kTransaction, "TACTDAT") == activity.date) ||
        value_short(t, kTransaction, "TSTASEQ") != activity.status_sequence ||
        value_short(t, kTransaction, "TACTSEQ") != activity.activity_sequence)
      break;
    sequences.insert(value_short(t, kTransaction, "TDSTSEQ"));
  }
  return sequences;
}

// The activity that billed a release, as much of it as the transaction takes.
struct BilledActivity {
  std::string invoice, draw;
  x_date_type invoice_date{}, due_date{};
};

// Copies the fields out of the buffer, so it must follow a successful read_activity on the same
// file. The copy stays good when the buffer is read over.
BilledActivity billed_from(short file) {
  return {value_text(file, AR_ACTIVITY_RECORD, "AINV"), value_text(file, AR_ACTIVITY_RECORD, "ADRAW"),
          value_date(file, AR_ACTIVITY_RECORD, "AINVDAT"), value_date(file, AR_ACTIVITY_RECORD, "ADUEDAT")};
}

// The batch of a pass: a new batch of source 5, type 1, in the pass's transaction file.
struct PassBatch {
  // The caller must test selected before using the batch. The info is filled after the selection,
  // and both members are lent to the pass's context by address, so this object has to outlive that
  // context.
  PassBatch(unsigned short task, short master, short transaction) : batch("AR", task, 0) {
    selected = ar_select_batch(batch, master, transaction, {AR_SOURCE_RETAINAGE_BILLING, 1, ZZ_SELECT_NEW}) ==
               ZZ_SELECT_CHOSEN;
    batch.FillBatchStruct(&info);
  }
  // Runs on each way out of Process once the batch has been made, including the early returns
  // after a failure.
  ~PassBatch() { batch.Terminate(); }
  zzBatch batch;
  zzBatchInfo info{};
  bool selected = false;
};

}  // namespace

void CreateRetainageReleasedTransactionsTask::Start() {
  // The object owns itself: Finish deletes it, either here when the start fails or from the hub's
  // end callback. It must not be touched after RunHub.
  auto* conversion = new arReleasedConversion(*this);
  if (!conversion->Start()) return conversion->Finish();
  conversion->RunHub();
  xw_refresh();
}

arReleasedConversion::arReleasedConversion(qvTask& task) : task_(task) { task_.qvTask::Start(); }

// The order matters: files are closed before the application is told of the header, and the
// settings are refreshed only after the task has ended. converted_ is also true when the start
// finds the conversion already done.
arReleasedConversion::~arReleasedConversion() {
  for (short file : {history_.transaction, history_.activity, current_.transaction, current_.activity, master_})
    if (file > 0) xio_cls_file(file);
  arApplication* app = ar_application();
  if (converted_ && app) app->NotifySettingsHeaderWritten();
  task_.End(failed_ ? QV_TASK_FAILED : QV_TASK_SUCCEEDED);
  if (converted_ && app) app->RefreshAfterSettings();
}

// Stages only move forward: Starting, then Ready for the hub, then Running. Ended can be entered
// from any stage, since a failed start finishes without having reached the hub.
void arReleasedConversion::SetStage(Stage stage) {
  X_DEBUG_CHECK(stage == Stage::Ended || stage_ != Stage::Ended, "an ended run does nothing more");
  X_DEBUG_CHECK(stage != Stage::Ready || stage_ == Stage::Starting, "the hub runs once, after the start");
  X_DEBUG_CHECK(stage != Stage::Running || stage_ == Stage::Ready || stage_ == Stage::Starting, "the conversion runs once");
  stage_ = stage;
}

void arReleasedConversion::Fail(const std::string& what) {
  failed_ = true;
  // The first reason is kept. Callers further up can therefore call Fail with a general text, as
  // Convert does, without hiding the precise one from below.
  if (failure_.empty()) failure_ = what;
}

bool arReleasedConversion::Start() {
  if (!OpenMaster()) return false;
  // Asked in every run: a run without windows takes the box's default, No.
  if (wklRCString().Display(XW_MSG_YES_NO_DEFAULT_NO, kMsgConfirm) != XW_ANSWER_YES) {
    // A refusal marks the run failed but records no reason, since nothing went wrong that needs
    // reporting.
    failed_ = true;
    return false;
  }
  return OpenFiles();
}

bool arReleasedConversion::OpenMaster() {
  const short id = static_cast<short>(task_.ID());
  short status = 0;
  master_ = ar_open_entry_file(AR_OPEN_MASTER_FILE, id, 0, 0, &status);
  if (master_ <= 0) {
    wklRCString().Display(XW_MSG_STOP, kMsgNoMaster);
    Fail("master file");
    return false;
  }
  // Read without a lock, as the flag is only looked at here. SetConverted reads the header again
  // with a lock before changing it.
  if (xio_rd_header(master_, kFlagsHeader, 0) != XIO_OK) {
    Fail("header of the master file");
    return false;
  }
  x_value_def done{};
  xio_get_field(master_, 0, xio_num(master_, 1, kFlagsHeader, "RRTCRT"), &done);
  if (done.number != 0) {
    wklRCString().Display(XW_MSG_STOP, kMsgComplete);
    // The flag is already set, so there is nothing to do. The start returns false to skip the hub,
    // but without Fail, and the task ends as succeeded.
    converted_ = true;
    return false;
  }
  return true;
}

bool arReleasedConversion::OpenFiles() {
  const short id = static_cast<short>(task_.ID());
  short status = 0;
  // Each pair is optional, and its activity file decides whether it is there: with no such file
  // the pair is skipped without a message. If the activity file exists but one of the two cannot
  // be opened, the start fails.
  if (xio_file_exists("ARA", 1)) {
    current_.activity = ar_open_entry_file(AR_OPEN_ACTIVITY_FILE, id, 1, 0, &status);
    if (current_.activity <= 0) {
      wklRCString().Display(XW_MSG_STOP, kMsgNoActivity);
      Fail("current activity file");
      return false;
    }
    current_.transaction = ar_open_entry_file(AR_OPEN_TRANSACTION_FILE, id, 2, 0, &status);
    if (current_.transaction <= 0) {
      wklRCString().Display(XW_MSG_STOP, kMsgNoTransactions);
      Fail("current transaction file");
      return false;
    }
  }
  if (xio_file_exists("ARA", 2)) {
    history_.activity = ar_open_entry_file(AR_OPEN_ACTIVITY_FILE, id, 2, 1, &status);
    if (history_.activity <= 0) {
      wklRCString().Display(XW_MSG_STOP, kMsgNoHistory);
      Fail("history activity file");
      return false;
    }
    history_.transaction = ar_open_entry_file(AR_OPEN_TRANSACTION_FILE, id, 4, 0, &status);
    if (history_.transaction <= 0) {
      wklRCString().Display(XW_MSG_STOP, kMsgNoHistoryTransactions);
      Fail("history transaction file");
      return false;
    }
  }
  // Reached with no failed open, so this means that neither activity file exists.
  if (current_.activity <= 0 && history_.activity <= 0) {
    wklRCString().Display(XW_MSG_STOP, kMsgNoPair);
    Fail("activity files");
    return false;
  }
  return true;
}

void arReleasedConversion::RunHub() {
  SetStage(Stage::Ready);
  xh_hub_def hub;
  hub.screen_file = ar_application() ? ar_application()->ScreenFile().Handle() : 0;
  hub.title = "Create Transactions";
  hub.noun = "journal";
  hub.report_noun = "Journal";
  hub.application_id = static_cast<short>(task_.ID());
  hub.task = task_.Name();
  std::snprintf(hub.setup.title, sizeof hub.setup.title, "%s", wklRepTermCode("<64I> Released").c_str());
  hub.setup.preferences = static_cast<unsigned short>(xp_get_preferences(0) | 0x41);
  hub.setup.columns = XP_WIDE;
  // The hub gets plain functions and this object as their context. The run function leads to
  // Convert and the end function to Finish, which deletes the object, so the context is dead after
  // the end call.
  hub.run = ar_released_conversion_run;
  hub.end = ar_released_conversion_end;
  hub.context = this;
  xh_process_hub(&hub);
}

std::string arReleasedConversion::OtherWork() {
  // This task counts as one, so only a count above one means that another is active.
  if (qvActiveTaskCount() > 1) return "another task";
  // Another user's entry task holds the batch it enters into.
  for (const Files& files : {current_, history_}) {
    if (files.transaction <= 0) continue;
    for (short read = xio_rd_first(files.transaction, kBatch, kBatchKey, 0); read == XIO_OK;
         read = xio_rd_next(files.transaction, kBatch, kBatchKey, 0)) {
      // The lock is only a probe: it is given back at once on the line below, and only XIO_LOCKED
      // counts as a batch in use.
      if (xio_lock_record(files.transaction, kBatch) == XIO_LOCKED)
        return "batch " + value_text(files.transaction, kBatch, "BATCH");
      xio_unlock_record(files.transaction, kBatch);
    }
  }
  // The same probe on the master header, which SetConverted must be able to lock at the end.
  // Finding out now avoids doing both passes only to roll them back.
  if (xio_rd_header(master_, kFlagsHeader, 1) == XIO_LOCKED) return "the master file";
  xio_free_header(master_, kFlagsHeader);
  return "";
}

bool arReleasedConversion::Convert(short printer) {
  SetStage(Stage::Running);
  printer_ = printer;
  // Checked before the transaction starts, so that a refusal here leaves nothing to roll back.
  if (const std::string other = OtherWork(); !other.empty()) {
    wklRCString().Display(XW_MSG_STOP, kMsgOtherWork, other);
    Fail("another task or user");
    return false;
  }
  if (const short started = xio_start_transaction(); started != XIO_OK) {
    wklRCString().Display(XW_MSG_STOP, kMsgNothingChanged, xio_status_string(started));
    Fail("no transaction");
    return false;
  }
  progress_ = std::make_unique<ccTerminatableProgressDialog>(task_);
  progress_->SuppressBackwardProgress();
  progress_->SetTerminatePromptText(text(kMsgCancelPrompt));
  progress_->SetWindowTitle("Creating <64I> Released Transactions");
  progress_->Create();
  // The results of the passes are read from here, not from what Pass returns: errors set failed_
  // through Fail, and a cancel shows in the task's status.
  auto going_on = [&] { return !failed_ && task_.Status() != QV_STATUS_CANCELLED; };
  if (current_.activity > 0) Pass(current_, history_, true, printer);
  if (going_on() && history_.activity > 0) Pass(history_, current_, false, printer);
  // The flag is set only after both passes came through and before the commit. A cancel or failure
  // at any step up to here takes the rollback.
  if (!going_on() || !SetConverted()) {
    xio_rollback_transaction();
    // A cancel is written to the report and the log but shows no message box, since the user asked
    // for it. The task still ends as failed.
    if (!failed_ && task_.Status() == QV_STATUS_CANCELLED) {
      Entry(printer, "ERROR: ", {kMsgCancelled, kMsgCancelled + 1}, "");
      failed_ = true;
      return false;
    }
    // Has an effect on the text only if nothing more precise was recorded, so the entry below
    // names the first cause.
    Fail("the conversion");
    Entry(printer, "ERROR: ", {kMsgIoError, kMsgIoError + 1, kMsgIoError + 2, kMsgIoError + 3}, failure_);
    wklRCString().Display(XW_MSG_STOP, kMsgStopped);
    return false;
  }
  x_stop_point("commit", "AR_CONVERT_STOP_AT", "AR_CONVERT_STOP_FD");
  if (const short committed = xio_commit_transaction(); committed != XIO_OK) {
    Fail(std::string("commit: ") + xio_status_string(committed));
    Entry(printer, "ERROR: ", {kMsgIoError, kMsgIoError + 1, kMsgIoError + 2, kMsgIoError + 3}, failure_);
    wklRCString().Display(XW_MSG_STOP, kMsgStopped);
    return false;
  }
  // Set only once the commit has succeeded, because the destructor tells the application about the
  // changed header on the strength of it.
  converted_ = true;
  progress_->SetRange(0, 100);
  progress_->Progress(100);
  wklRCString().Display(XW_MSG_INFORMATION, kMsgCreated);
  return true;
}

bool arReleasedConversion::Pass(const Files& files, const Files& other, bool current, short printer) {
  const char* heading = current ? "Processing ACTIVITY.ARA..." : "Processing HISTORY.ARA...";
  Line(printer, heading, current ? 2 : 4);
  x_log(std::to_string(task_.ID()), heading);
  progress_->SetText(current ? "Preparing current .art file..." : "Preparing history .art file...");
  progress_->Progress(0);
  // Must come before Process, which skips a release that has a transaction. If an \"Upgrade\"
  // transaction of an earlier run were still there, its release would keep that old transaction
  // and not get a new one.
  if (!Clear(files, current)) return false;
  progress_->SetText(heading);
  progress_->Progress(0);
  if (!Process(files, other)) return false;
  if (task_.Status() != QV_STATUS_CANCELLED) Entry(printer, "INFO: ", {kMsgCreated}, "");
  return true;
}

// Takes back the "Upgrade" transactions of an earlier run, and in the current file their batch
// records. Released transactions that Bill Retainage wrote stay.
bool arReleasedConversion::Clear(const Files& files, bool current) {
  const short t = files.transaction;
  // Two lists in step: entry i of both describes the same transaction. They are filled in a first
  // walk and the deletes follow, so no record is deleted while that walk is still running.
  std::vector<std::tuple<std::string, std::string, short, double>> upgrades;  // batch key, entry line
  std::vector<std::tuple<double, double>> runs;                               // TRUN, TSEQ
  progress_->SetRange(0, 100);
  for (short read = xio_rd_first(t, kTransaction, kBatchKey, 0); read == XIO_OK;
       read = xio_rd_next(t, kTransaction, kBatchKey, 0)) {
    progress_->RecordRead(t, kTransaction);
    if (progress_->CheckTerminate()) return false;
    // Both conditions are needed. The type alone would also take transactions written by Bill
    // Retainage, and the reference alone could match transactions of other amount types.
    if (!released(value_short(t, kTransaction, "TATYPE")) || value_text(t, kTransaction, "TREF") != kUpgrade) continue;
    upgrades.emplace_back(value_text(t, kTransaction, "TAPPL"), value_text(t, kTransaction, "TBATCH"),
                          value_short(t, kTransaction, "TSOURCE"), ar_record_value(t, kTransaction, "TENTLIN").number);
    runs.emplace_back(ar_record_value(t, kTransaction, "TRUN").number, ar_record_value(t, kTransaction, "TSEQ").number);
  }
  progress_->Progress(100);
  if (progress_->CheckTerminate()) return false;
  std::map<std::tuple<std::string, std::string, short>, bool> batches;
  for (size_t i = 0; i < upgrades.size(); ++i) {
    const auto& [application, batch, source, line] = upgrades[i];
    xio_clr_record(t, kTransaction);
    ar_put_record_text(t, kTransaction, "TAPPL", application);
    ar_put_record_text(t, kTransaction, "TBATCH", batch);
    ar_put_record_number(t, kTransaction, "TSOURCE", source);
    ar_put_record_number(t, kTransaction, "TENTLIN", line);
    // The batch key does not single out one record: Process gives its lines TENTLIN 1, so many can
    // share it. The walk starts at the key and goes on until TRUN and TSEQ match too. Reaching the
    // end of the file without a match is a failure.
    short read = xio_rd_ge(t, kTransaction, kBatchKey, 0);
    for (; read == XIO_OK; read = xio_rd_next(t, kTransaction, kBatchKey, 0))
      if (ar_record_value(t, kTransaction, "TRUN").number == std::get<0>(runs[i]) &&
          ar_record_value(t, kTransaction, "TSEQ").number == std::get<1>(runs[i]))
        break;
    if (read != XIO_OK || xio_del_record(t, kTransaction) != XIO_OK) {
      Fail("an earlier transaction could not be removed");
      return false;
    }
    ++counts_.cleared;
    // The map serves as a set of batch keys. Three transactions removed from one batch leave one
    // entry, and the batch record is deleted once.
    batches[{application, batch, source}] = true;
  }
  if (!current) return true;
  for (const auto& [key, unused] : batches) {
    xio_clr_record(t, kBatch);
    ar_put_record_text(t, kBatch, "BAPPL", std::get<0>(key));
    ar_put_record_text(t, kBatch, "BATCH", std::get<1>(key));
    ar_put_record_number(t, kBatch, "BSOURCE", std::get<2>(key));
    const short read = xio_rd_record(t, kBatch, kBatchKey, 1);
    // A batch record that is already gone is no failure; the aim is only that it is not there.
    if (read == XIO_NO_RECORD) continue;
    if (read != XIO_OK || xio_del_record(t, kBatch) != XIO_OK) {
      Fail("the batch of an earlier run could not be removed");
      return false;
    }
  }
  return true;
}

bool arReleasedConversion::Process(const Files& files, const Files& other) {
  const short a = files.activity;
  const unsigned short id = task_.ID();
  std::vector<DistributionKey> keys;
  long records = 0;
  progress_->SetRange(0, 100);
  {
    // The releases are found by their amount type; the records are read whole again to convert.
    const qvioFieldReads type_and_keys(a, AR_DISTRIBUTION_RECORD, {"RTYPE"});
    for (short read = xio_rd_first(a, AR_DISTRIBUTION_RECORD, kPrimaryKey, 0); read == XIO_OK;
         read = xio_rd_next(a, AR_DISTRIBUTION_RECORD, kPrimaryKey, 0)) {
      ++records;
      progress_->RecordRead(a, AR_DISTRIBUTION_RECORD);
      if (progress_->CheckTerminate()) return false;
      if (!released(value_short(a, AR_DISTRIBUTION_RECORD, "RTYPE"))) continue;
      keys.push_back({value_text(a, AR_DISTRIBUTION_RECORD, "RCUST"), value_short(a, AR_DISTRIBUTION_RECORD, "RSTYPE"),
                      value_date(a, AR_DISTRIBUTION_RECORD, "RDATE"), value_short(a, AR_DISTRIBUTION_RECORD, "RSSEQ"),
                      value_short(a, AR_DISTRIBUTION_RECORD, "RASEQ"),
                      value_short(a, AR_DISTRIBUTION_RECORD, "RDSEQ")});
    }
  }
  // The releases found are then converted one by one.
  progress_->SetRange(0, static_cast<long>(keys.size()));
  long converted = 0;

  // Made after the search, so a cancel during the search leaves no new batch behind.
  PassBatch batch(id, master_, files.transaction);
  if (!batch.selected) {
    Fail("no batch for the transactions");
    return false;
  }
  arActivityInfo context{};
  context.command_id = static_cast<short>(id);
  context.posting_flag = 1;
  context.master_file = master_;
  context.activity_file = a;
  context.transaction_file = files.transaction;
  context.next_entry_line = 1;
  context.batch = &batch.batch;
  context.batch_info = &batch.info;
  // One run number serves the whole pass, so all groups written by it share the run.
  context.run = zc_increment_lastrun(id, files.transaction, 1);
  if (context.run <= 0) {
    Fail("no run number");
    return false;
  }

  // Owns the nodes of the status being gathered until write hands them over and frees them. Nodes
  // still here when the loop ends are freed after it.
  std::vector<arTransactionNode*> lines;
  bool written = false;
  // Chains the gathered nodes in order, hands over the first and frees them whether or not the
  // write worked. With lines A, B and C, B gets A as previous and C as next, and the outer ends
  // are null. An empty list counts as success and leaves written false.
  auto write = [&]() {
    if (lines.empty()) return true;
    for (size_t i = 0; i < lines.size(); ++i) {
      lines[i]->previous = i ? lines[i - 1] : nullptr;
      lines[i]->next = i + 1 < lines.size() ? lines[i + 1] : nullptr;
    }
    context.transactions = lines.front();
    const short status = AR_PROCESS_TRANSACTIONS(files.transaction, &context, 0, 0);
    context.transactions = nullptr;
    for (arTransactionNode* line : lines) x_free(line);
    const size_t count = lines.size();
    lines.clear();
    if (status != XIO_OK) {
      Fail(std::string("transactions not written: ") + xio_status_string(status));
      return false;
    }
    counts_.created += static_cast<int>(count);
    written = true;
    x_stop_point("status", "AR_CONVERT_STOP_AT", "AR_CONVERT_STOP_FD");
    return true;
  };

  // Both descriptions are the same for the whole pass, so they are built once, shortened to fit
  // the description field.
  const std::string released_text = x_abbreviate(wklRepTermCode("<64F> released"), 30, AR_DESCRIPTION_LEN);
  const std::string tax_released_text = x_abbreviate(wklRepTermCode("<36F> <64> released"), 30, AR_DESCRIPTION_LEN);
  std::optional<DistributionKey> status_of_lines;
  // The releases of one activity come together and mostly share their billing: what was found
  // for the release before is kept while the keys it was found for are the same. The activity's
  // distributions that have a transaction are looked for once.
  std::optional<DistributionKey> activity_of_transactions;
  std::set<short> with_transaction;
  struct BilledLookup {
    DistributionKey billing, own;  // the keys asked about (sequence unused)
    std::optional<BilledActivity> billed;
  };
  std::optional<BilledLookup> last_billed;
  std::optional<std::pair<DistributionKey, x_date_type>> own_due;  // an activity whose due date is set
  bool ok = true;
  // A cancel leaves the loop with ok still true; the lines gathered so far are then dropped, not
  // written, and Convert does the rollback.
  for (const DistributionKey& key : keys) {
    progress_->Progress(++converted);
    if (progress_->CheckTerminate()) break;
    // A key of another status closes the group before it. With status sequences 1, 1, 2, the third
    // key writes the first two lines, and its own line starts the next group.
    if (status_of_lines && !status_of_lines->same_status(key) && !(ok = write())) break;
    status_of_lines = key;
    const std::string key_text = fmt::format("{} {} {} {} {} {}", key.customer, key.type, xd_to_iso(key.date),
                                             key.status_sequence, key.activity_sequence, key.sequence);
    // A release that has its transaction already (Bill Retainage wrote it) is left alone. The
    // transactions written by this pass are of statuses passed already.
    if (!activity_of_transactions || !activity_of_transactions->same_activity(key)) {
      activity_of_transactions = key;
      with_transaction = distributions_with_transaction(files.transaction, key);
    }
    if (with_transaction.count(key.sequence)) continue;

    if (read_distribution(a, key, 1) != XIO_OK) {
      Fail("released distribution " + key_text);
      ok = false;
      break;
    }
    // What the transaction needs is copied out of the buffer here, because the reads of billed
    // distributions below go through the same buffer.
    arTransactionNode record{};
    ar_read_distribution_line(a, record);
    const double retainage = ar_record_value(a, AR_DISTRIBUTION_RECORD, "RRETAMT").number;
    const x_date_type accounting = value_date(a, AR_DISTRIBUTION_RECORD, "RADATE");
    const short or_type = value_short(a, AR_DISTRIBUTION_RECORD, "RORTYPE");
    const x_date_type or_date = value_date(a, AR_DISTRIBUTION_RECORD, "RORDATE");
    const short or_sseq = value_short(a, AR_DISTRIBUTION_RECORD, "RORSSEQ");
    const short or_aseq = value_short(a, AR_DISTRIBUTION_RECORD, "RORASEQ");
    const short or_dseq = value_short(a, AR_DISTRIBUTION_RECORD, "RORDSEQ");
    xio_unlock_record(a, AR_DISTRIBUTION_RECORD);

    // The activity that billed the release: in this file, then the other; else the release's own.
    const DistributionKey billing{key.customer, or_type, or_date, or_sseq, or_aseq, 0};
    // Both keys must match for the last answer to be reused: the billing activity for the normal
    // case, and the release's own activity for the fallback.
    if (!last_billed || !last_billed->billing.same_activity(billing) || !last_billed->own.same_activity(key)) {
      std::optional<BilledActivity> found;
      bool billed_exists = false;
      for (const short file : {a, other.activity}) {
        if (file <= 0) continue;
        if (read_activity(file, key.customer, or_type, or_date, or_sseq, or_aseq) != XIO_OK) continue;
        // The first file that has the activity decides. If its status is neither unposted nor
        // posted, found stays empty and the release is removed below; neither the other file nor
        // the release's own activity is tried then.
        billed_exists = true;
        const short stat = value_short(file, AR_ACTIVITY_RECORD, "ASTAT");
        if (stat == AR_ACTIVITY_UNPOSTED || stat == AR_ACTIVITY_POSTED) found = billed_from(file);
        break;
      }
      // Only when no file has the billing activity does the release's own activity stand in for
      // it. If that cannot be read either, the release counts as not billed.
      if (!billed_exists &&
          read_activity(a, key.customer, key.type, key.date, key.status_sequence, key.activity_sequence) == XIO_OK)
        found = billed_from(a);
      last_billed = BilledLookup{billing, key, found};
    }
    // A copy, not a reference: last_billed can be reset below while the billing's values are still
    // needed for the line.
    const std::optional<BilledActivity> billed = last_billed->billed;
    if (!billed) {
      Entry(printer_, "INFO: ", {kMsgRemoved, kMsgRemoved + 1}, key_text);
      // Read again with a lock, since the record was unlocked after its values were taken. No
      // transaction is made for a removed release.
      if (read_distribution(a, key, 1) != XIO_OK || xio_del_record(a, AR_DISTRIBUTION_RECORD) != XIO_OK) {
        Fail("released distribution " + key_text + " not removed");
        ok = false;
        break;
      }
      ++counts_.removed;
      continue;
    }
    // The release's own activity falls due with its billing, unless it was given that date for
    // the release before.
    if (!own_due || !own_due->first.same_activity(key) || !(own_due->second == billed->due_date)) {
      const short own =
          read_activity(a, key.customer, key.type, key.date, key.status_sequence, key.activity_sequence, 1);
      // A missing activity is reported but does not stop the conversion; the release still gets
      // its transaction. As own_due is not set then, the next release of that activity reports it
      // too.
      if (own == XIO_NO_RECORD) {
        Entry(printer_, "INFO: ", {kMsgActivityMissing, kMsgActivityMissing + 1, kMsgActivityMissing + 2}, key_text);
      } else if (own != XIO_OK) {
        Fail("activity of " + key_text);
        ok = false;
        break;
      } else if (!(value_date(a, AR_ACTIVITY_RECORD, "ADUEDAT") == billed->due_date)) {
        ar_put_record_date(a, AR_ACTIVITY_RECORD, "ADUEDAT", billed->due_date);
        if (xio_rep_record(a, AR_ACTIVITY_RECORD) != XIO_OK) {
          Fail("activity of " + key_text + " not rewritten");
          ok = false;
          break;
        }
        ++counts_.repaired;
        // The activity may bill other releases: what was found of it is read again.
        if (last_billed && last_billed->billing.same_activity(key)) last_billed.reset();
      } else {
        xio_unlock_record(a, AR_ACTIVITY_RECORD);
      }
      if (own == XIO_OK) own_due = {key, billed->due_date};
    }

    auto* line = static_cast<arTransactionNode*>(x_alloc(sizeof(arTransactionNode)));
    *line = record;
    xd_get_date(&line->TDATE);
    line->TYPE = AR_TRAN_INVOICE;
    ar_put_fixed(line->TINV, billed->invoice);
    ar_put_fixed(line->TDRAW, billed->draw);
    line->TREFDAT = billed->invoice_date;
    line->due_date = billed->due_date;
    ar_put_fixed(line->TDEPTYA, "Not Used");
    line->TPMTTYP = 1;
    line->adjustment_kind = 1;
    ar_put_fixed(line->adjustment_type_text, "Not Used");
    line->line_mark = 1;
    ar_put_fixed(line->TREF, kUpgrade);
    ar_put_fixed(line->TDESC, line->TATYPE == AR_AMOUNT_RETAINAGE_RELEASED ? released_text : tax_released_text);
    // An empty string in each account field, so that none taken over from the distribution reaches
    // the transaction.
    for (char* account : {line->TDA, line->TCA, line->RRETA, line->RTXRTA, line->TDA2, line->TCA2, line->RICP, line->RICR})
      account[0] = 0;
    line->retainage = retainage;  // as the distribution holds it
    line->TENTLIN = 1;
    line->RORTYPE = or_type;
    line->RORDATE = or_date;
    line->RORSSEQ = or_sseq;
    line->RORASEQ = or_aseq;
    line->RORDSEQ = or_dseq;
    line->TADATE = accounting;
    line->state = AR_LINE_ADDED;
    // A blank accounting date is the billed distribution's, written into the release too.
    if (xd_empty_date(line->TADATE) && or_dseq != 0) {
      const DistributionKey billed_line{key.customer, or_type, or_date, or_sseq, or_aseq, or_dseq};
      for (const short file : {a, other.activity}) {
        if (file <= 0) continue;
        const short read = read_distribution(file, billed_line);
        // Only a missing record sends the search to the other file. Any other bad status ends it
        // as a failure.
        if (read == XIO_NO_RECORD) continue;
        if (read != XIO_OK) {
          Fail("billed distribution of " + key_text);
          ok = false;
          break;
        }
        line->TADATE = value_date(file, AR_DISTRIBUTION_RECORD, "RADATE");
        break;
      }
      // The break inside the search leaves only that inner loop, so the failure is passed on here.
      // The line is not in the list yet and must be freed by hand; the same holds for the failures
      // below.
      if (!ok) {
        x_free(line);
        break;
      }
      if (!xd_empty_date(line->TADATE)) {
        // The search may have put the billed distribution into this file's buffer. The release is
        // read again, with a lock, so that the date goes into the right record.
        if (read_distribution(a, key, 1) != XIO_OK) {
          Fail("released distribution " + key_text);
          x_free(line);
          ok = false;
          break;
        }
        ar_put_record_date(a, AR_DISTRIBUTION_RECORD, "RADATE", line->TADATE);
        if (xio_rep_record(a, AR_DISTRIBUTION_RECORD) != XIO_OK) {
          Fail("released distribution " + key_text + " not rewritten");
          x_free(line);
          ok = false;
          break;
        }
        ++counts_.repaired;
      }
    }
    // Still blank after the search: the release is reported, and its transaction is written with
    // the blank date.
    if (xd_empty_date(line->TADATE)) Entry(printer_, "INFO: ", {kMsgBlankDate, kMsgBlankDate + 1}, key_text);
    lines.push_back(line);
  }
  // The loop writes a group only when the next status begins, so the last group is written here.
  if (ok && task_.Status() != QV_STATUS_CANCELLED) ok = write();
  for (arTransactionNode* line : lines) x_free(line);
  lines.clear();
  if (!ok) return false;
  // A batch that took no transaction is not kept.
  if (!written) {
    xio_clr_record(files.transaction, kBatch);
    ar_put_record_text(files.transaction, kBatch, "BAPPL", batch.batch.BatchAppl());
    ar_put_record_text(files.transaction, kBatch, "BATCH", batch.batch.BatchID());
    ar_put_record_number(files.transaction, kBatch, "BSOURCE", batch.batch.Source());
    // No record is accepted, as there is then nothing to remove. Only a delete that fails makes
    // the pass fail.
    const short read = xio_rd_record(files.transaction, kBatch, kBatchKey, 1);
    if (read == XIO_OK && xio_del_record(files.transaction, kBatch) != XIO_OK) {
      Fail("empty batch not removed");
      return false;
    }
  }
  return true;
}

bool arReleasedConversion::SetConverted() {
  x_value_def one{};
  one.number = 1;
  // The three steps depend on each other: the header is read with a lock, the flag is put into
  // that buffer, and the buffer is written back. When one fails, the header is freed so that no
  // lock stays on it.
  if (xio_rd_header(master_, kFlagsHeader, 1) != XIO_OK ||
      xio_put_field(master_, 0, xio_num(master_, 1, kFlagsHeader, "RRTCRT"), &one) != XIO_OK ||
      xio_wr_header(master_, kFlagsHeader) != XIO_OK) {
    xio_free_header(master_, kFlagsHeader);
    x_log(std::to_string(task_.ID()), "Unable to update the RRTCRT flag in ARM.");
    Fail("Unable to update the RRTCRT flag in ARM.");
    return false;
  }
  return true;
}

void arReleasedConversion::Line(short printer, const std::string& line, short advance) {
  // A printer of 0 means a run without a report; the line is then dropped without an error.
  if (printer > 0) xp_wr_line(printer, advance, line.c_str(), 0);
}

// Writes one entry to the report, line by line, and to the log as a single text. The ids must not
// be empty. Later lines are indented by the prefix's length, so with \"INFO: \" they start six
// blanks in, under the first line's text; the report adds two more.
void arReleasedConversion::Entry(short printer, const char* prefix, std::vector<int> ids, const std::string& key) {
  const std::string indent(std::strlen(prefix), ' ');
  std::string log = prefix + wklRepTermCode(text(ids.front()));
  Line(printer, "  " + log, 2);
  for (size_t i = 1; i < ids.size(); ++i) {
    const std::string more = wklRepTermCode(text(ids[i]));
    log += "\r" + indent + more;
    Line(printer, "  " + indent + more, 1);
  }
  if (!key.empty()) {
    log += "\r" + indent + key;
    Line(printer, "  " + indent + key, 1);
  }
  x_log(std::to_string(task_.ID()), log);
}

// Deletes the object, so a caller must not use it afterwards.
void arReleasedConversion::Finish() {
  SetStage(Stage::Ended);
  delete this;
}

short ar_released_conversion_run(void* conversion, xh_print_def* print) {
  auto* self = static_cast<arReleasedConversion*>(conversion);
  // The result of Convert is not passed to the hub; the object keeps it and the destructor reports
  // it to the task. What the hub gets back is only whether the printer is still ready.
  self->Convert(print ? print->printer : 0);
  return print && xp_status(print->printer) != XP_READY ? 1 : 0;
}

void ar_released_conversion_end(void* conversion, short) { static_cast<arReleasedConversion*>(conversion)->Finish(); }

/*
 * Lets the user pick entered batches in a print hub, posts them or hands them to a background run,
 * and prints the outcome of each. PostTask::Start creates one session on the heap, which opens the
 * files and prepares the updates before it runs the hub. The hub calls back into Print, which
 * reads the batch records, passes them to the posting object and builds the report from the ids
 * left unposted. The steps share the context with its file numbers, and failed_ carries a failure
 * at any step to the task's final status. The session deletes itself through Free, so nobody may
 * use it after the hub or a failed start.
 */
#include "processing/post_entries.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>

#include "app/activity.h"
#include "app/application.h"
#include "app/binding.h"
#include "app/cashmgmt.h"
#include "app/contracts.h"
#include "app/messages.h"
#include "app/task.h"
#include "entry/entry_run.h"
#include "entry/posting.h"
#include "platform/framework/application.h"
#include "platform/base/date.h"
#include "platform/base/fatal.h"
#include "platform/base/debug.h"
#include "platform/batch/batch.h"
#include "platform/control/control.h"
#include "platform/framework/options.h"
#include "platform/io/io.h"
#include "platform/io/qvio.h"
#include "platform/print/printer.h"
#include "platform/print/ranges.h"
#include "platform/ui/message_box.h"
#include "processing/processing_hub.h"
#include "processing/tasks.h"

namespace {

constexpr short kBatchRecord = 2;  // transaction file
constexpr short kBatchKey = 1;     // BAPPL, BATCH, BSOURCE

// The batch list handed to a background run: the count, then one option a batch. Option 1 is
// the run every entry task's background run reads.
constexpr short kCountOption = 2, kFirstBatchOption = 3;
// Stored and read back as raw bytes, hence the fixed arrays instead of strings. A changed layout
// would misread a list that is already stored. With the closing null there is room for 3
// characters of application, 15 of id and 7 of location.
struct HandedBatch {
  char application[4];
  char id[16];
  char location[8];
  short source;
};

// Zeroing the number makes a second call harmless, and numbers of zero or below count as not open.
void close_file(short* file) {
  if (*file > 0) xio_cls_file(*file);
  *file = 0;
}

// The field's own type decides the form: a date becomes ISO text, or empty text when there is
// none, and a number loses its fraction, so 3.7 gives "3". BatchesInRanges relies on that form
// when it turns BSOURCE back into a number.
std::string field_text(short file, short record_type, const char* name) {
  x_value_def value{};
  const short field = xio_num(file, 2, record_type, name);
  xio_get_field(file, record_type, field, &value);
  xio_fld_def def{};
  xio_get_fld_def(file, field, &def);
  if (def.type == XIO_DATE) return xd_empty_date(value.date) ? std::string() : xd_to_iso(value.date);
  if (def.type == XIO_ALPHA || def.type == XIO_TEXT) return value.alpha;
  return std::to_string(static_cast<long>(value.number));
}

}  // namespace

void PostTask::Start() {
  auto* session = new arPostSession(*this);
  if (!session->Start()) return session->Free();
  session->RunHub();
}

arPostSession::arPostSession(arTask& task) : task_(task) {
  // The qualified name skips the override. A plain Start() would call PostTask::Start again, which
  // would build another session, and so on without end.
  task_.qvTask::Start();
  const unsigned short id = task_.ID();
  context_ = ar_new_activity_info(id);
  context_->batch->SetOldReleaseMethod(true);
  ar_new_update_contexts(id, context_, &jc_update_, &gl_update_);
  if (zc_interface_active("AR", "CN")) {
    contracts_ = std::make_unique<ContractInterface>();
    contracts_->Open(static_cast<short>(id));
  }
  if (zc_interface_active("AR", "CM")) {
    cash_management_ = std::make_unique<arCMInterface>(static_cast<short>(id));
    // Cash management takes deposits only once it started for the task (installed, with its file).
    if (!cash_management_->Application() || cash_management_->Application()->Query(CM_QUERY_STARTED, 0) != 1)
      cash_management_.reset();
  }
  // Built last because it takes the contexts and a bare pointer to the contracts interface, which
  // is null when that interface is not active. The destructor therefore has to drop it before any
  // of them.
  posting_ = std::make_unique<arEntryPosting>(id, context_, gl_update_, jc_update_, contracts_.get());
}

// Tears down in order of use: the posting first, while the contexts and contracts it points to
// still exist, then the files, whose numbers are held in context_, and only then the context
// itself. The task ends last, when failed_ is final.
arPostSession::~arPostSession() {
  posting_->Term();
  posting_.reset();
  for (short* file : {&context_->master_file, &context_->activity_file, &context_->transaction_file})
    close_file(file);
  ar_free_update_contexts(&jc_update_, &gl_update_);
  cash_management_.reset();
  ar_free_activity_info(context_);
  contracts_.reset();
  // Only a batch part that could not be added gets this box, and a background run does not show
  // it.
  if (failed_ && parts_failed_ && !QVGetApp()->InBackground())
    ar_message_box("Unable to initialize post", xw_message_flags(XW_MSG_STOP), 0, 0);
  task_.End(failed_ ? QV_TASK_FAILED : QV_TASK_SUCCEEDED);
}

// A hub failure adds to failed_ and a good result does not clear it, so an earlier failed posting
// still fails the task.
void arPostSession::End(short hub_result) {
  if (hub_result == XH_FAILED) failed_ = true;
  Free();
}

void arPostSession::Free() {
  SetStage(Stage::Ended);
  delete this;
}

// Ended can be reached from any stage, which lets Free serve a failed start as well as a finished
// hub. A second Print would find the stage at Posting instead of Ready and trip the third check.
void arPostSession::SetStage(Stage stage) {
  X_DEBUG_CHECK(stage == Stage::Ended || stage_ != Stage::Ended, "an ended session does nothing more");
  X_DEBUG_CHECK(stage != Stage::Ready || stage_ == Stage::Starting, "the hub runs once, after the start");
  X_DEBUG_CHECK(stage != Stage::Posting || stage_ == Stage::Ready, "one posting, in the hub");
  stage_ = stage;
}

// The three entry files are required. Each number goes into the context before it is checked, so
// when a later file fails the destructor still closes the ones already open.
bool arPostSession::OpenFiles() {
  const short id = static_cast<short>(task_.ID());
  short status = 0;
  context_->master_file = ar_open_entry_file(AR_OPEN_MASTER_FILE, id, 0, 0, &status);
  if (status != 0 || context_->master_file <= 0) return false;
  context_->activity_file = ar_open_entry_file(AR_OPEN_ACTIVITY_FILE, id, 1, 0, &status);
  if (status != 0 || context_->activity_file <= 0) return false;
  context_->transaction_file = ar_open_entry_file(AR_OPEN_TRANSACTION_FILE, id, 2, 0, &status);
  if (status != 0 || context_->transaction_file <= 0) return false;
  // The ledger's master: a missing one (3) or one in use (7) posts without it.
  if (gl_update_ && gl_update_->master_file <= 0 && zc_create_entries("AR", "GL")) {
    const short file = ar_open_entry_file(GL_OPEN_MASTER_FILE, gl_update_->command_id, 0, 0, &status);
    if (file > 0) gl_update_->master_file = file;
    else if (status != XIO_NOT_FOUND && status != XIO_LOCKED) return false;
  }
  // Job cost is more lenient than the ledger above: only a cancelled open stops the start, and
  // after any other failure the master file simply stays unset.
  if (jc_update_ && jc_update_->master_file <= 0) {
    arFileOpenRequest request{};
    request.command_id = jc_update_->command_id;
    status = JC_OPEN_MASTER_FILE(&request, 0);
    const short file = ar_opened_file(status, request);
    if (file > 0) jc_update_->master_file = file;
    else if (status == XIO_CANCELLED) return false;
  }
  return true;
}

// A ledger or job cost part is added only when its master file is open, and a part that already
// exists is reused and given the file number. Cash management's part gets no file number. The
// batch structure is filled last, once all parts are in place.
bool arPostSession::AddBatchParts() {
  zzBatch& batch = *context_->batch;
  for (auto [application, file] : {std::pair{"JC", jc_update_ ? jc_update_->master_file : short{0}},
                                   std::pair{"GL", gl_update_ ? gl_update_->master_file : short{0}}}) {
    if (file <= 0) continue;
    if (!batch.ApplPart(application) && batch.AddAlienPart(application) != 1) return false;
    batch.ApplPart(application)->SetFileNumber(file);
  }
  if (cash_management_ && !batch.ApplPart("CM") && batch.AddAlienPart("CM") != 1) return false;
  batch.FillBatchStruct(context_->batch_info);
  return true;
}

bool arPostSession::Start() {
  const unsigned short id = task_.ID();
  // The modules start their runs for the entries they are to take: the flags go with the
  // contexts before the init calls; the printer follows in the hub.
  posting_->TakePrinter(0);
  // The tests run from left to right and stop at the first failure. The files come first because
  // OpenFiles puts the master files into the update contexts that the posting was built with.
  if (!OpenFiles() || !wklCheckUpdateInterfaces(id, AR_ID_SETTINGS, nullptr) || !posting_->Init() ||
      (cash_management_ && !cash_management_->Check(context_->batch))) {
    failed_ = true;
    return false;
  }
  if (!AddBatchParts()) {
    // parts_failed_ is what makes the destructor show its message; the failures above leave it
    // unset.
    failed_ = parts_failed_ = true;
    return false;
  }
  return true;
}

void arPostSession::RunHub() {
  SetStage(Stage::Ready);
  PrepareBackgroundRun();
  xh_hub_def hub = ar_processing_hub(task_, "Post Entries Report", this);
  hub.noun = "posting entries";
  hub.report_noun = "post entries report";
  hub.ranges = xr_init_ranges(context_->transaction_file, kBatchRecord, kBatchKey, "BAPPL,BATCH,BSOURCE", 1);
  hub.range_field = 2;  // the user picks batches by their ids
  hub.run = ar_post_print;
  hub.end = ar_post_done;
  // Copied to a local because the ranges must be released after the hub, when the session that
  // started it no longer exists.
  const short ranges = hub.ranges;
  // The end callback frees the session: nothing of it is used after the hub.
  xh_process_hub(&hub);
  if (ranges) xr_term_ranges(ranges);
}

// Walks the batch records in key order, so the list and the report come out by application, batch
// and source. Without ranges (0) each record passes the range test.
std::vector<arPostSession::Batch> arPostSession::BatchesInRanges(short ranges) const {
  const short file = context_->transaction_file;
  std::vector<Batch> batches;
  qvioReadTransaction reads;
  for (short read = xio_rd_first(file, kBatchRecord, kBatchKey, 0); read == XIO_OK;
       read = xio_rd_next(file, kBatchRecord, kBatchKey, 0)) {
    if (ranges && xr_in_ranges(ranges) != 1) continue;
    Batch batch;
    batch.application = field_text(file, kBatchRecord, "BAPPL");
    batch.id = field_text(file, kBatchRecord, "BATCH");
    // std::stoi throws on text without digits; field_text supplies digits for a numeric field.
    batch.source = static_cast<short>(std::stoi(field_text(file, kBatchRecord, "BSOURCE")));
    batch.location = field_text(file, kBatchRecord, "BDPLOC");
    batch.date = field_text(file, kBatchRecord, "BDATE");
    batch.description = field_text(file, kBatchRecord, "BDESC");
    // The transaction file holds the receivables' batches; another application's are not ours.
    if (batch.application == context_->batch_info->application) batches.push_back(std::move(batch));
  }
  return batches;
}

// Only an interactive run prepares a hand-over: a background run and a macro replay return at
// once. A master file that is not open is handed on as 0.
void arPostSession::PrepareBackgroundRun() {
  const qvMainApp* app = QVGetApp();
  if (!app || app->InBackground() || app->MacroStatus() == QV_MACRO_REPLAY) return;
  task_.InitBackground();
  if (!task_.AllowBackground()) return;
  ar_hand_entry_files(task_.ID(), *context_, gl_update_ ? gl_update_->master_file : short{0},
                      jc_update_ ? jc_update_->master_file : short{0});
}

// For three batches option 2 holds the count 3, and options 3, 4 and 5 hold the batches in list
// order. KeepHanded reads them back by the same numbering.
void arPostSession::HandOver(const std::vector<Batch>& batches) const {
  const unsigned short id = task_.ID();
  const short count = static_cast<short>(batches.size());
  xm_put_options(id, kCountOption, sizeof count, 0, &count);
  for (short i = 0; i < count; ++i) {
    const Batch& batch = batches[static_cast<size_t>(i)];
    HandedBatch handed{};
    std::snprintf(handed.application, sizeof handed.application, "%s", batch.application.c_str());
    std::snprintf(handed.id, sizeof handed.id, "%s", batch.id.c_str());
    std::snprintf(handed.location, sizeof handed.location, "%s", batch.location.c_str());
    handed.source = batch.source;
    xm_put_options(id, static_cast<short>(kFirstBatchOption + i), sizeof handed, 0, &handed);
  }
}

// Replaces the list only on success, keeping the order in which the batches were handed over. A
// stored count of 0 is a valid, empty list and returns true, while a missing count or batch
// returns false and leaves the caller's list as it was.
bool arPostSession::KeepHanded(std::vector<Batch>* batches) const {
  const unsigned short id = task_.ID();
  short count = 0;
  if (xm_get_options(id, kCountOption, sizeof count, &count) != XM_OK) return false;
  std::vector<Batch> handed_batches;
  for (short i = 0; i < count; ++i) {
    HandedBatch handed{};
    if (xm_get_options(id, static_cast<short>(kFirstBatchOption + i), sizeof handed, &handed) != XM_OK) return false;
    // The bytes come from storage, so both texts are closed before they are compared. The location
    // needs no such care: it is not read here, because the batch kept is the one from the current
    // record.
    handed.id[sizeof handed.id - 1] = '\0';
    handed.application[sizeof handed.application - 1] = '\0';
    // A batch posted since (by an earlier run of the same job) has no record any more.
    const auto waiting = std::find_if(batches->begin(), batches->end(), [&](const Batch& b) {
      return b.application == handed.application && b.id == handed.id && b.source == handed.source;
    });
    if (waiting != batches->end()) handed_batches.push_back(*waiting);
  }
  *batches = std::move(handed_batches);
  return true;
}

// Takes one of three ways: hand the batches over and post nothing, post those handed to this
// background run, or post the whole selection directly. The return value speaks only for the
// printer; a failed posting reaches the task through failed_.
short arPostSession::Print(xh_print_def* print) {
  SetStage(Stage::Posting);
  const qvMainApp* app = QVGetApp();
  const short macro = app ? app->MacroStatus() : short{QV_MACRO_NONE};
  if (macro != QV_MACRO_NONE && macro != QV_MACRO_REPLAY) return 0;
  context_->ranges_selected = xr_ranges_selected(print->ranges);
  std::vector<Batch> batches = BatchesInRanges(print->ranges);
  if (task_.AllowBackground()) {
    HandOver(batches);
    PrintReport(print->printer, batches, true);
    return xp_status(print->printer) == XP_READY ? 0 : 1;
  }
  if (app && app->InBackground() && !KeepHanded(&batches)) {
    // Never every batch in place of the user's choice.
    x_log(std::to_string(task_.ID()), "The background run was handed no list of batches; nothing is posted.");
    failed_ = true;
    return 0;
  }
  posting_->TakePrinter(print->printer);
  for (const Batch& batch : batches) posting_->AddBatch(batch.id.c_str(), batch.source, batch.location.c_str());
  // The report marks batches by this list, so it must hold only what the coming posting leaves
  // behind.
  unposted_.clear();
  // A failure does not skip the report, which then shows which batches were left.
  if (!posting_->Post(print->printer, cash_management_ ? cash_management_->Application() : nullptr, &unposted_))
    failed_ = true;
  PrintReport(print->printer, batches, false);
  return xp_status(print->printer) == XP_READY ? 0 : 1;
}

// Heading and rows use the same column widths, so change both together. The widths are minimums: a
// description longer than 30 characters is printed in full and pushes its outcome to the right.
void arPostSession::PrintReport(short printer, const std::vector<Batch>& batches, bool handed) const {
  const auto line = [&](const std::string& text) { xp_wr_line(printer, 1, text.c_str(), 0); };
  line(fmt::format("{:<5}{:<12}{:>6}  {:<10}  {:<30}  {}", "Appl", "Batch", "Source", "Date", "Description",
                   "Outcome"));
  line("");
  if (batches.empty()) line("No batches within the ranges.");
  for (const Batch& batch : batches) {
    const bool left = std::find(unposted_.begin(), unposted_.end(), batch.id) != unposted_.end();
    line(fmt::format("{:<5}{:<12}{:>6}  {:<10}  {:<30}  {}", batch.application, batch.id, batch.source, batch.date,
                     batch.description, handed ? "Handed to a background run" : left ? "Not posted" : "Posted"));
  }
  if (unposted_.empty()) return;
  line("");
  // One batch reads "1 batch is left unposted; post it again", three read "3 batches are left
  // unposted; post them again".
  line(fmt::format("{} batch{} left unposted; post {} again once the reason shown is mended.", unposted_.size(),
                   unposted_.size() == 1 ? " is" : "es are", unposted_.size() == 1 ? "it" : "them"));
}

short ar_post_print(void* session, xh_print_def* print) { return static_cast<arPostSession*>(session)->Print(print); }

// The session is deleted in this call, so the hub's context pointer is dead once it returns.
void ar_post_done(void* session, short hub_result) { static_cast<arPostSession*>(session)->End(hub_result); }

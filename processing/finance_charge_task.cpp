/*
 * Charges finance charges to customers and prints the journal of them, either as a trial run that
 * is undone or as a run that writes entries into a batch and can post them. The task's Start makes
 * one working object, which opens the files, hands itself to the processing hub and is driven from
 * there by callbacks: dialog, window, run and end. The dialog's dates, mode and answers are
 * members that the run reads; for a background job they travel as saved options. Inside the run, a
 * list manager generates the charges and calls back for each customer, so an entry is stored and
 * its journal lines printed in one pass. Entries and the new generation date are committed
 * together, and posting comes after that. The end callback deletes the object, which closes the
 * files and reports the result.
 */
#include "processing/finance_charge_task.h"

#include <algorithm>
#include <cstring>

#include "app/activity.h"
#include "app/application.h"
#include "app/binding.h"
#include "app/contracts.h"
#include "app/settings.h"
#include "app/task.h"
#include "entry/entry_run.h"
#include "entry/posting.h"
#include "platform/framework/application.h"
#include "platform/framework/options.h"
#include "platform/base/date.h"
#include "platform/base/debug.h"
#include "platform/base/fatal.h"
#include "platform/base/stop_point.h"
#include "platform/batch/batch.h"
#include "platform/control/control.h"
#include "platform/io/io.h"
#include "platform/print/printer.h"
#include "platform/print/ranges.h"
#include "platform/text/format.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"
#include "platform/ui/record_list.h"
#include "platform/ui/window.h"
#include "processing/finance_charge_context.h"
#include "processing/processing_hub.h"
#include "processing/tasks.h"

namespace {

constexpr short kCustomerRecord = 1;      // master file
constexpr short kDistributionRecord = 3;  // activity file
constexpr short kActivityRecord = 2;
constexpr short kBatchType = 3;
// Saved options of a background run.
enum : short {
  // Saving and reading must agree on the number and on the size of the value, so a number given to
  // another field, or a field of another type, breaks the hand-over to the background job.
  kOptionRun = 1,
  kOptionJcFile = 2,
  kOptionGlFile = 3,
  kOptionGenerationDate = 4,
  kOptionAccountingDate = 5,
  kOptionAgeBasis = 6,
  kOptionMode = 7,
  kOptionContracts = 8,
  kOptionChargeAgain = 9,
  kOptionPostAnswer = 10,
};
// The module's own messages: the question before charging a date again, and the refusal.
constexpr int kChargeAgainQuestion = 10703;
constexpr int kChargeAgainRefused = 10738;

// The journal's columns: start (from 1) and width.
struct Column {
  short start, width;
};
// A width may be smaller than the distance to the next start, which leaves the gap between
// columns. The first column fills positions 1 to 12 and the second starts at 15, so 13 and 14 stay
// blank.
constexpr Column kColumns[11] = {{1, 12},   {15, 20},  {37, 15},  {54, 15},  {71, 15}, {88, 10},
                                 {100, 12}, {114, 10}, {126, 12}, {140, 12}, {154, 15}};

// Starts are counted from 1 and string positions from 0, hence the minus one: column 1 starts at
// 15 and is written at index 14. The line grows with blanks just as far as the text needs, so
// columns may be filled in any order.
void put(std::string& line, int column, const std::string& text, size_t width) {
  const size_t at = static_cast<size_t>(kColumns[column].start - 1);
  std::string cut = text.substr(0, width);
  if (line.size() < at + cut.size()) line.resize(at + cut.size(), ' ');
  line.replace(at, cut.size(), cut);
}
void put(std::string& line, int column, const std::string& text) {
  put(line, column, text, static_cast<size_t>(kColumns[column].width));
}
// An amount right-aligned in its column.
void put_amount(std::string& line, int column, double cents) {
  // Padding on the left makes the amounts end at the same position: 8 characters in column 2,
  // which is 15 wide, get 7 blanks in front and end at position 51. A longer text is cut at its
  // right end by put.
  std::string text = xk_format_amount(cents);
  const size_t width = static_cast<size_t>(kColumns[column].width);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  put(line, column, text);
}

// A line of the ranges in the trial run's heading: from, then to.
std::string fmt_line(const std::string& from, const std::string& to) {
  // The second text starts at index 20, or two blanks after the first when that is longer than 18
  // characters: "From" is padded to 20, a start of 25 characters to 27.
  std::string line = from;
  line.resize(std::max<size_t>(line.size() + 2, 20), ' ');
  return line + to;
}

// Zeroing the handle makes a second call harmless, and a handle that was not opened (0 or less) is
// left alone, so this also serves a start that failed halfway.
void close_file(short* file) {
  if (*file > 0) xio_cls_file(*file);
  *file = 0;
}

// The size must be that of the receiving array: a longer text is cut to size - 1 characters and
// the end mark is still written.
void copy_text(char* to, size_t size, const std::string& text) { std::snprintf(to, size, "%s", text.c_str()); }

// The suite's control file open to read for a scope: the files opened meanwhile (each invoice
// number looks into the activity file) find their folders in it without reading it again.
class ControlFileRead {
 public:
  // The result of the open is kept so that the destructor closes the control file just when this
  // object opened it. Copying is forbidden because two copies would close it twice.
  ControlFileRead() : open_(xc_open_control_file(0) == 1) {}
  ~ControlFileRead() {
    if (open_) xc_cls_control_file();
  }
  ControlFileRead(const ControlFileRead&) = delete;
  ControlFileRead& operator=(const ControlFileRead&) = delete;

 private:
  bool open_;
};

template <class T>
void save_option(unsigned short task, short number, const T& value) {
  // The bytes of the value are stored as they are, with their count taken from its type, so this
  // suits plain numbers and dates but not strings or anything that holds a pointer.
  xm_put_options(task, number, static_cast<short>(sizeof value), 0, &value);
}

template <class T>
void read_option(unsigned short task, short number, T* value) {
  xm_get_options(task, number, static_cast<short>(sizeof *value), value);
}

}  // namespace

// ---- the task -------------------------------------------------------------------------------

void GenerateFinanceChargesTask::Start() {
  // The object owns itself: a failed start frees it here, and after a good one the hub's end
  // callback does, so it must not be touched once RunHub returns.
  auto* run = new GenerateFinanceCharges(*this);
  if (!run->Start()) return run->Free();
  run->RunHub();
}

GenerateFinanceCharges::GenerateFinanceCharges(arTask& task) : task_(task) {
  // The qualified name calls the base Start; the task's own Start is what is creating this object.
  task_.qvTask::Start();
  context_ = ar_new_activity_info(task_.ID());
  // The batch is made only by a run that writes: a trial run leaves no batch behind.
  context_->batch->SetOldReleaseMethod(false);
}

GenerateFinanceCharges::~GenerateFinanceCharges() {
  // Runs after a failed start as well as after a full run, so each step has to cope with what was
  // not opened or made. The batch is released while the files are still open, the context goes
  // after the update contexts that were made from it, and the task ends last, with the result in
  // ok_.
  ar_close_edit_lists(&edited_list_, &additional_list_, &recap_list_);
  if (context_->batch) context_->batch->Release();
  for (short* file : {&context_->master_file, &context_->activity_file, &context_->transaction_file}) close_file(file);
  ar_free_update_contexts(&jc_update_, &gl_update_);
  ar_free_activity_info(context_);
  contracts_.reset();
  task_.End(ok_ ? QV_TASK_SUCCEEDED : QV_TASK_FAILED);
}

void GenerateFinanceCharges::Free() {
  // The stage is set before the delete so that the debug checks see a legal end; no member may be
  // used after this call.
  SetStage(Stage::Ended);
  delete this;
}

void GenerateFinanceCharges::SetStage(Stage stage) {
  // The stages go Starting, Ready, Running, Ended, and Ended may be reached from any of them, as a
  // failed start or a cancelled dialog skips the rest. Running needs Ready before it, so one
  // object carries out one run.
  X_DEBUG_CHECK(stage == Stage::Ended || stage_ != Stage::Ended, "an ended run does nothing more");
  X_DEBUG_CHECK(stage != Stage::Ready || stage_ == Stage::Starting, "the hub runs once, after the start");
  X_DEBUG_CHECK(stage != Stage::Running || stage_ == Stage::Ready, "the run is the hub's");
  stage_ = stage;
}

bool GenerateFinanceCharges::Interactive() const {
  const qvMainApp* app = QVGetApp();
  // A macro replay counts as not interactive although it is in the foreground: it takes its
  // answers from the saved options and is asked nothing. Without an application object the run
  // counts as interactive.
  return !app || (!app->InBackground() && app->MacroStatus() != QV_MACRO_REPLAY);
}

bool GenerateFinanceCharges::OpenFiles() {
  const short id = static_cast<short>(task_.ID());
  short status = 0;
  // Each handle goes straight into the context, so when a later file fails to open, the destructor
  // still closes the earlier ones.
  context_->master_file = ar_open_entry_file(AR_OPEN_MASTER_FILE, id, 0, 0, &status);
  if (status != 0 || context_->master_file <= 0) return false;
  context_->activity_file = ar_open_entry_file(AR_OPEN_ACTIVITY_FILE, id, 1, 0, &status);
  if (status != 0 || context_->activity_file <= 0) return false;
  context_->transaction_file = ar_open_entry_file(AR_OPEN_TRANSACTION_FILE, id, 2, 0, &status);
  return status == 0 && context_->transaction_file > 0;
}

bool GenerateFinanceCharges::Start() {
  const unsigned short id = task_.ID();
  // A company whose receivables were never set up has no settings to charge by; opening the
  // files would make them empty.
  if (!ar_data_file_exists("ARM", "MASTER")) {
    const std::string text = wklRepTermCode(
        "The receivables of this company are not set up yet: turn on <311P> in File > Company Settings > AR "
        "Settings and save the settings before you generate them.");
    xw_wr_message(0, XW_MSG_STOP, text.c_str(), 0);
    return ok_ = false;
  }
  gl_active_ = zc_interface_active("AR", "GL") == 1;
  jc_active_ = zc_interface_active("AR", "JC") == 1;
  cn_active_ = zc_interface_active("AR", "CN") == 1;
  if (!OpenFiles()) return ok_ = false;
  // The update contexts are made from the activity context, after its files are open. Either of
  // the two may be null afterwards, which is why later code tests them before use.
  ar_new_update_contexts(id, context_, &jc_update_, &gl_update_);
  if (cn_active_) {
    contracts_ = std::make_unique<ContractInterface>();
    contracts_->Open(static_cast<short>(id));
  }
  // The options must be read before the job cost and ledger files are opened below, since their
  // saved flags decide whether a run without the dialog opens them.
  if (!Interactive()) ReadOptions();
  // The contracts module must let the task read its contracts (3: the module is not there).
  if (cn_active_ && Interactive()) {
    // The status is kept because it goes to the charge generation later. A run that is not
    // interactive does not ask again but uses the status from its options.
    contracts_status_ = contracts_->WriteEntry(static_cast<short>(id), "CNC", 0, 0, nullptr);
    if (contracts_status_ != XIO_OK && contracts_status_ != XIO_NOT_FOUND) return ok_ = false;
  }
  // Without the dialog the file is opened just when the saved flag is set. A file that is not
  // found leaves the run going without it; any other failure ends the start.
  if (jc_update_ && (Interactive() || background_jc_file_)) {
    arFileOpenRequest request{};
    request.command_id = static_cast<short>(id);
    const short status = JC_OPEN_MASTER_FILE(&request, 0);
    const short file = ar_opened_file(status, request);
    if (file > 0) jc_update_->master_file = file;
    else if (status != XIO_NOT_FOUND && status != XIO_OK) return ok_ = false;
  }
  if (gl_update_ && (Interactive() || background_gl_file_)) {
    short status = 0;
    const short file = ar_open_entry_file(GL_OPEN_MASTER_FILE, static_cast<short>(id), 0, 0, &status);
    if (file > 0) gl_update_->master_file = file;
    else if (status != XIO_NOT_FOUND && status != XIO_OK) return ok_ = false;
  }
  return true;
}

void GenerateFinanceCharges::ReadOptions() {
  const unsigned short id = task_.ID();
  // Reads into members of the same types that were saved. The dates are checked again in Run,
  // because a replay or a job may have no such options.
  read_option(id, kOptionJcFile, &background_jc_file_);
  read_option(id, kOptionGlFile, &background_gl_file_);
  read_option(id, kOptionGenerationDate, &generation_date_);
  read_option(id, kOptionAccountingDate, &accounting_date_);
  read_option(id, kOptionAgeBasis, &age_basis_);
  read_option(id, kOptionMode, &mode_);
  read_option(id, kOptionContracts, &contracts_status_);
  read_option(id, kOptionChargeAgain, &charge_again_);
  read_option(id, kOptionPostAnswer, &post_answer_);
}

void GenerateFinanceCharges::SaveOptions() {
  const unsigned short id = task_.ID();
  // The flags of the job cost and ledger files are missing here because RunHub saves them before
  // the dialog is shown.
  save_option(id, kOptionGenerationDate, generation_date_);
  save_option(id, kOptionAccountingDate, accounting_date_);
  save_option(id, kOptionAgeBasis, age_basis_);
  save_option(id, kOptionMode, mode_);
  save_option(id, kOptionContracts, contracts_status_);
  save_option(id, kOptionChargeAgain, charge_again_);
  save_option(id, kOptionPostAnswer, post_answer_);
}

void GenerateFinanceCharges::RunHub() {
  SetStage(Stage::Ready);
  const unsigned short id = task_.ID();
  // The hub gets this object as the data of its callbacks, so the object has to live until the end
  // callback.
  xh_hub_def hub = ar_processing_hub(task_, "Generate Finance Charges", this);
  hub.title = wklRepTermCode("Generate <311IP>");
  hub.noun = "journal";
  hub.report_noun = "journal";
  hub.setup.columns = XP_EXTRA_WIDE;
  hub.library = "GFC";
  hub.panel = "HUB";
  hub.field_base = AR_GFC_FIELD_LAST_DATE;
  // Ranges select customers in the master file, while conditions are tested on distribution
  // records of the activity file; the two selections reach the run as separate handles.
  hub.ranges = xr_init_ranges(context_->master_file, kCustomerRecord, 0, "CUST", 1);
  hub.conditions_file = context_->activity_file;
  hub.conditions_record_type = kDistributionRecord;
  hub.dialog = ar_gfc_dialog;
  hub.window = ar_gfc_window;
  hub.run = ar_gfc_run;
  hub.end = ar_gfc_done;
  task_.InitBackground();
  // The open files are named to the task for a background run. A flag is set just when its file is
  // open here, so the background run tries to open the optional files that the foreground had.
  if (Interactive() && task_.AllowBackground()) {
    xm_add_file(id, context_->activity_file, 1111);
    xm_add_file(id, context_->master_file, 1120);
    xm_add_file(id, context_->transaction_file, 1131);
    if (jc_update_ && jc_update_->master_file > 0) {
      xm_add_file(id, jc_update_->master_file, 410);
      background_jc_file_ = 1;
    }
    if (gl_update_ && gl_update_->master_file > 0) {
      xm_add_file(id, gl_update_->master_file, 310);
      background_gl_file_ = 1;
    }
    save_option(id, kOptionJcFile, background_jc_file_);
    save_option(id, kOptionGlFile, background_gl_file_);
  }
  // A local copy of the handle can still be released after the hub, when the members are gone.
  const short ranges = hub.ranges;
  // The end callback frees the working object: nothing of it is used after the hub.
  xh_process_hub(&hub);
  if (ranges) xr_term_ranges(ranges);
}

// ---- the dialog -----------------------------------------------------------------------------

namespace {

void set_accounting_date_state(short window, short mode) {
  // A trial run writes no entries, so its accounting date is locked and blanked; in the other mode
  // the field can be typed in again. The mode is a parameter because the window calls this while
  // the choice is changing, before mode_ is set.
  xw_field_def def{};
  xw_get_field_def(window, AR_GFC_FIELD_ACCOUNTING_DATE, &def);
  def.output_only = mode == GenerateFinanceCharges::kTrialRun ? 1 : 0;
  xw_chg_field(window, AR_GFC_FIELD_ACCOUNTING_DATE, &def);
  if (mode == GenerateFinanceCharges::kTrialRun) {
    x_value_def empty{};
    xw_put_field(window, AR_GFC_FIELD_ACCOUNTING_DATE, &empty);
  }
  xw_wr_fields(window, AR_GFC_FIELD_ACCOUNTING_DATE, AR_GFC_FIELD_ACCOUNTING_DATE);
}

bool valid_date(const x_date_type& date) {
  // A zeroed date fails because its month is below 1, so this also answers whether a date was
  // given at all.
  return date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 31;
}

}  // namespace

// Step 1 fills the fields; any other step takes the values and checks them. A return of 0 keeps
// the dialog from being accepted, with the cursor put in the field at fault, and 1 lets the run go
// on.
short GenerateFinanceCharges::Dialog(short window, short step) {
  x_value_def value{};
  if (step == 1) {
    arSettings settings(context_->master_file);
    if (settings.AttachColumns(false) == XIO_OK) {
      last_generation_date_ = settings.SFCDATE.Get();
      age_basis_ = settings.SAGEBAS.Get();
    }
    value.date = last_generation_date_;
    xw_put_field(window, AR_GFC_FIELD_LAST_DATE, &value);
    x_clear_value(value);
    value.number = mode_;
    xw_put_field(window, AR_GFC_FIELD_MODE, &value);
    set_accounting_date_state(window, mode_);
    xw_wr_fields(window, AR_GFC_FIELD_MODE, AR_GFC_FIELD_LAST_DATE);
    xw_set_active_field(window, AR_GFC_FIELD_MODE);
    return 1;
  }
  xw_get_field(window, AR_GFC_FIELD_MODE, &value);
  // Any value but kCreateEntries becomes a trial run, so an unexpected one leads to a run that
  // writes nothing.
  mode_ = static_cast<short>(value.number) == kCreateEntries ? kCreateEntries : kTrialRun;
  xw_get_field(window, AR_GFC_FIELD_GENERATION_DATE, &value);
  generation_date_ = value.date;
  dialog_error_ = 0;
  if (!valid_date(generation_date_)) {
    dialog_error_ = 1;
    wklRCString().Display(XW_MSG_STOP, 10500);
    xw_set_active_field(window, AR_GFC_FIELD_GENERATION_DATE);
    return 0;
  }
  // Cleared first so that a trial run carries no accounting date from an earlier attempt in the
  // same dialog.
  accounting_date_ = {};
  if (mode_ == kCreateEntries) {
    xw_get_field(window, AR_GFC_FIELD_ACCOUNTING_DATE, &value);
    accounting_date_ = value.date;
    if (!valid_date(accounting_date_)) {
      dialog_error_ = 2;
      wklRCString().Display(XW_MSG_STOP, 10501);
      xw_set_active_field(window, AR_GFC_FIELD_ACCOUNTING_DATE);
      return 0;
    }
    // The finance charges of a date already charged would be charged twice.
    charge_again_ = 0;
    // Equal dates count as charged: with a last date of June 30, generating for June 30 or earlier
    // asks, and July 1 does not. charge_again_ is reset before the test, so a yes given for one
    // date does not carry over to the next attempt.
    if (!xd_empty_date(last_generation_date_) && xd_compare_dates(&generation_date_, &last_generation_date_) <= 0) {
      if (wklRCString().Display(XW_MSG_YES_NO_DEFAULT_NO, kChargeAgainQuestion, xk_format_date(last_generation_date_),
                                xk_format_date(generation_date_)) != XW_ANSWER_YES)
        return 0;
      charge_again_ = 1;
    }
  }
  return 1;
}

short GenerateFinanceCharges::Window(short window, short message, short field) {
  // Keeps the accounting date in step with the mode while the user is still choosing; other
  // messages pass through with 1.
  if (message == XW_MSG_VALUE_CHANGING && field == AR_GFC_FIELD_MODE) {
    x_value_def value{};
    xw_get_field(window, AR_GFC_FIELD_MODE, &value);
    set_accounting_date_state(window, static_cast<short>(value.number) == kCreateEntries ? kCreateEntries : kTrialRun);
  }
  return 1;
}

// ---- the run --------------------------------------------------------------------------------

bool GenerateFinanceCharges::SelectBatch() {
  // A new batch is made for the run, and any result but a chosen batch stops it before something
  // is charged.
  return ar_select_run_batch(*context_, this, {AR_SOURCE_FINANCE_CHARGES, kBatchType, ZZ_SELECT_NEW}) ==
         ZZ_SELECT_CHOSEN;
}

short GenerateFinanceCharges::Run(xh_print_def* print) {
  // Puts the run's steps in order: check the dates, ask about posting, hand over to the background
  // or go on, generate within a transaction, print the problems and the recap, then post. status_
  // is 1 while all goes well, 2 when the run was cancelled or posting could not be prepared, and 3
  // when printing or posting failed; 3 also fails the task.
  SetStage(Stage::Running);
  // The dialog refuses a run without its dates; a run without the dialog (a macro replay, a job
  // whose options hold none) is refused the same way, before anything is charged.
  const long missing_date = !valid_date(generation_date_)                                  ? 10500
                            : mode_ == kCreateEntries && !valid_date(accounting_date_) ? 10501
                                                                                         : 0;
  if (missing_date != 0) {
    wklRCString().Display(XW_MSG_STOP, missing_date);
    ok_ = false;
    return 1;
  }
  const unsigned short id = task_.ID();
  const short printer = print->printer;
  zc_set_prog_status(id, 1);
  // When true, this foreground pass just asks its questions and saves the answers; the background
  // job selects the batch and does the charging.
  const bool handed_over = Interactive() && task_.AllowBackground();
  status_ = 1;
  // An answer of 1 posts the batch after printing, 4 cancels, and any other leaves the entries
  // unposted. Without a user the answer saved by the foreground is used.
  short answer = Interactive() ? 2 : post_answer_;
  arEntryPosting posting(id, context_, gl_update_, jc_update_, contracts_.get());
  posting.TakePrinter(printer);
  if (mode_ == kCreateEntries) {
    // The run's batch (source 7) and run number; a batch left empty goes again when released.
    if (!handed_over && !SelectBatch()) {
      ok_ = false;
      return 1;
    }
    if (Interactive()) context_->run = zc_increment_lastrun(id, context_->transaction_file, 1);
    if (handed_over) save_option(id, kOptionRun, context_->run);
    if (Interactive()) answer = zu_ask_update(id, context_->batch_info, "entries", AR_ID_POST, 0);
    // Cancel ends the run: nothing is charged.
    if (answer == 4) {
      status_ = 2;
      if (handed_over) task_.TermBackground();
      return 0;
    }
    // Stored before SaveOptions below, so that the background job posts or not as the user
    // answered here.
    post_answer_ = answer;
    // Posting is prepared before charging. If that fails, status_ becomes 2: the entries are still
    // written and printed, but the test for status 1 further down skips the posting.
    if (answer == 1 && !handed_over && (!wklCheckUpdateInterfaces(id, AR_ID_SETTINGS, nullptr) || !posting.Init()))
      status_ = 2;
  }
  if (handed_over) {
    SaveOptions();
    return 0;
  }
  // The edit lists of the entries written: the recap of the batch (203) follows the journal.
  if (mode_ == kCreateEntries &&
      ar_open_edit_lists(id, context_, jc_update_, gl_update_, &edited_list_, &additional_list_, &recap_list_) == 0)
    x_log(std::to_string(id), "The edit lists cannot be opened; the journal is printed without them.");
  CARFCGenerationParameters parameters;
  parameters.command_id = static_cast<short>(id);
  parameters.master_file = context_->master_file;
  parameters.activity_file = context_->activity_file;
  // A handle of 0 stands for a file that is not in use, and the contracts count as not found when
  // their interface is off.
  parameters.gl_master_file = gl_update_ ? gl_update_->master_file : short{0};
  parameters.jc_master_file = jc_update_ ? jc_update_->master_file : short{0};
  parameters.contracts_status = cn_active_ ? contracts_status_ : short{XIO_NOT_FOUND};
  parameters.generation_date = generation_date_;
  parameters.conditions = print->conditions;
  parameters.ranges = print->ranges;
  // The manager must live until its problems are printed: they and the generation context belong
  // to it, and Destroy comes after both uses.
  CARFCListManager* manager = CARFCListManager::Create(&parameters);
  xp_set_num_columns(printer, XP_EXTRA_WIDE);
  if (mode_ == kCreateEntries) PrintHeading("Create Entries Journal", printer, 0, 0);
  else PrintHeading("Trial Run Journal", printer, print->ranges, print->conditions);
  // Set when entries were committed; the recap and the posting depend on it.
  bool written = false;
  // A run reads one state of the files, in one data-file transaction: a create-entries run writes
  // in it and charges the balances it read (a run of the same date waits for it, then finds the
  // date charged); a trial run's is undone.
  const bool writing = mode_ == kCreateEntries;
  // A create-entries run stops with an error when no transaction can be started. A trial run goes
  // on reading without one, and open then stays false, so nothing is rolled back.
  bool open = xio_start_transaction() == XIO_OK;
  if (writing && !open) {
    problems_.AddError(10705, "");
  } else {
    const ControlFileRead control;
    arSettings settings(context_->master_file);
    // The last date is read again inside the transaction because another run may have charged
    // since the dialog. If the dialog saw February 28 and a second run has since charged March 31,
    // this run for March 31 now compares as equal and is refused, as its user never agreed to
    // charge again.
    if (settings.AttachColumns(false) == XIO_OK) last_generation_date_ = settings.SFCDATE.Get();
    const bool again =
        !xd_empty_date(last_generation_date_) && xd_compare_dates(&generation_date_, &last_generation_date_) <= 0;
    if (writing && again && !charge_again_) {
      problems_.AddError(kChargeAgainRefused, xk_format_date(last_generation_date_));
    } else if (manager->Run()) {
      written = Charge(printer, manager->Context(), writing);
      // A writing run has ended its transaction inside Charge, by commit or rollback, so it must
      // not be rolled back again below. A trial run leaves open as it was and is undone there, as
      // is a writing run that was refused or whose manager failed.
      open = open && !writing;
    }
  }
  if (open) xio_rollback_transaction();
  if (!manager->Problems().Empty() || !problems_.Empty()) PrintProblems(printer, &manager->Problems());
  CARFCListManager::Destroy();
  if (written) {
    AR_PRINT_RECAP(context_, &recap_list_);
    zp_print_edit_lists(static_cast<short>(id), printer);
    if (answer == 1) xp_wr_line(printer, 1, "", 0);
    // The entries are already committed here, so a printer that stopped does not undo them; it
    // keeps the batch from being posted and marks the run as failed.
    if (xp_status(printer) != XP_READY) {
      status_ = 3;
    } else if (answer == 1 && status_ == 1) {
      posting.AddBatch(context_->batch_info->batch_id, AR_SOURCE_FINANCE_CHARGES, "");
      // A posting that fails turns the task into a failure just when no user is present.
      if (!posting.Post(printer, nullptr) && !Interactive()) status_ = 3;
    }
  }
  posting.Term();
  if (status_ == 3) ok_ = false;
  return xp_status(printer) == XP_READY ? 0 : 1;
}

void GenerateFinanceCharges::End(short hub_result) {
  // ok_ must be settled before Free, because the destructor reports it as the task's result.
  if (hub_result == XH_FAILED) ok_ = false;
  Free();
}

// ---- entries --------------------------------------------------------------------------------

short GenerateFinanceCharges::WriteGenerationDate() {
  // Called before the commit, in the same transaction as the entries, so the new last date is
  // committed together with them.
  arSettings settings(context_->master_file);
  const short read = settings.AttachColumns(true);
  if (read != XIO_OK) return read;
  settings.SFCDATE.Set(generation_date_);
  return settings.UpdateHeader();
}

// Builds the entry in memory and stores nothing. Per customer it is a new invoice with the total
// of the lines; otherwise it is the charged invoice's own first activity, read from the file and
// raised by that total. Lines of 1250 and 750 give a new invoice of 2000, or raise an existing
// 100000 to 102000. Returns null when the existing activity cannot be read.
arActivityNode* GenerateFinanceCharges::BuildNode(const CARFCInvoice& charge, bool per_customer,
                                                  const std::string& invoice_id) {
  arActivityNode* node = nullptr;
  double sum = 0;
  for (const auto& line : charge.lines) sum += line->amount;
  if (per_customer) {
    node = ar_new_activity_node();
    copy_text(node->ACUST, sizeof node->ACUST, charge.customer);
    node->ASTYPE = AR_STATUS_INVOICE;
    node->ADATE = generation_date_;
    node->ATYPE = AR_ACTIVITY_INVOICE;
    // Posting takes only new entries (status 1).
    node->ASTAT = AR_ACTIVITY_UNPOSTED;
    copy_text(node->AINV, sizeof node->AINV, invoice_id);
    node->AINVDAT = node->AACTDAT = generation_date_;
    node->ADUEDAT = charge.due_date;
    node->APMTTYP = 1;
    node->AADJTA = 1;
    copy_text(node->AADJTYA, sizeof node->AADJTYA, "Not Used");
    copy_text(node->ADESC, sizeof node->ADESC, wklRepTermCode("<311F>"));
    node->AAMT = node->AFCAMT = sum;
    node->state = AR_NODE_ADDED;
  } else {
    // The invoice's first activity, as the library reads it, receives the lines.
    const short a = context_->activity_file;
    // The record is cleared before the key is filled in, so nothing left from an earlier read can
    // take part in the search.
    xio_clr_record(a, kActivityRecord);
    x_value_def value{};
    x_set_alpha(value, charge.customer);
    xio_put_field(a, kActivityRecord, xio_num(a, 2, kActivityRecord, "ACUST"), &value);
    x_clear_value(value);
    value.number = charge.status_type;
    xio_put_field(a, kActivityRecord, xio_num(a, 2, kActivityRecord, "ASTYPE"), &value);
    x_clear_value(value);
    value.date = charge.status_date;
    xio_put_field(a, kActivityRecord, xio_num(a, 2, kActivityRecord, "ADATE"), &value);
    x_clear_value(value);
    value.number = charge.status_sequence;
    xio_put_field(a, kActivityRecord, xio_num(a, 2, kActivityRecord, "ASSEQ"), &value);
    // ASEQ is always 1 here, which picks the first activity of the status found by the four fields
    // above.
    value.number = 1;
    xio_put_field(a, kActivityRecord, xio_num(a, 2, kActivityRecord, "ASEQ"), &value);
    if (xio_rd_record(a, kActivityRecord, 0, 0) != XIO_OK || AR_READ_ACTIVITY_INFORMATION(context_) != 0)
      return nullptr;
    // The node is taken out of the context, and the caller puts it back as the current one before
    // storing, so both kinds of entry go the same way from there.
    node = context_->current;
    context_->current = nullptr;
    // The library reads the activity alone: the node has no lines yet.
    node->previous = node->next = nullptr;
    node->AAMT += sum;
    node->AFCAMT += sum;
    node->state = AR_NODE_ADJUSTED;
  }
  // The lines carry three dates: today as the transaction date, the generation date as the
  // reference date and the accounting date from the dialog.
  x_date_type today{};
  xd_get_date(&today);
  for (const auto& fc : charge.lines) {
    arTransactionNode* line = ar_new_transaction_node();
    copy_text(line->TCUST, sizeof line->TCUST, fc->customer);
    line->TDATE = today;
    line->TYPE = AR_TRAN_INVOICE;
    line->TATYPE = AR_AMOUNT_FINANCE_CHARGE;
    // Taken from the node and not from the charge, so the line fits both the new invoice number
    // and an existing one.
    copy_text(line->TINV, sizeof line->TINV, node->AINV);
    copy_text(line->TDRAW, sizeof line->TDRAW, node->ADRAW);
    line->TREFDAT = generation_date_;
    line->due_date = node->ADUEDAT;
    copy_text(line->TDEPTYA, sizeof line->TDEPTYA, "Not Used");
    line->TPMTTYP = 1;
    line->adjustment_kind = 1;
    copy_text(line->adjustment_type_text, sizeof line->adjustment_type_text, "Not Used");
    line->line_mark = 1;
    copy_text(line->TTAXGP, sizeof line->TTAXGP, fc->tax_group);
    copy_text(line->TTAXEX, sizeof line->TTAXEX, "Non-Taxable");
    copy_text(line->TDESC, sizeof line->TDESC, wklRepTermCode("<311F>"));
    copy_text(line->TDA, sizeof line->TDA, fc->accrual_debit);
    copy_text(line->TCA, sizeof line->TCA, fc->accrual_credit);
    copy_text(line->TDA2, sizeof line->TDA2, fc->cash_debit);
    copy_text(line->TCA2, sizeof line->TCA2, fc->cash_credit);
    line->TADATE = accounting_date_;
    line->TGLJRN = fc->journal;
    line->TAMT = fc->amount;
    line->RDSEQ = fc->distribution_sequence;
    line->word72 = 1;
    line->state = AR_LINE_ADDED;
    ar_link_line(&node->lines, line);
  }
  // Linking may leave node->lines elsewhere in the chain, so it is set back to the first line
  // before the node is handed on.
  node->lines = ar_first_line(node->lines);
  return node;
}

// Takes a number for a new invoice, builds the node, stores it and frees it whether or not that
// worked. A failure adds a problem and returns false, and the caller goes on with the next charge.
bool GenerateFinanceCharges::WriteInvoice(const CARFCInvoice& charge, bool per_customer, std::string* invoice_id) {
  const short master = context_->master_file;
  if (per_customer) {
    char id[AR_DOCUMENT_LEN] = {};
    if (AR_NEXT_INVOICE_ID(master, id) == 0) {
      problems_.AddError(10709);
      return false;
    }
    *invoice_id = id;
  }
  arActivityNode* node = BuildNode(charge, per_customer, *invoice_id);
  // Starting as an error lets a node that could not be built take the same path as a failed store.
  short status = XIO_ERROR;
  if (node) {
    context_->current = node;
    status = ar_store_entry(context_, per_customer, nullptr);
    if (status == 0 && !per_customer) context_->next_entry_line += 1;
  }
  // The node is freed through the context, which holds it since the assignment above; without that
  // assignment a built node would not be reached from here.
  AR_FREE_ACTIVITY_TRANSACTIONS(&context_->current, 1);
  if (status != 0) {
    problems_.AddError(10705, per_customer ? *invoice_id : charge.invoice);
    // Only an id this run took goes back.
    if (per_customer && AR_ROLLBACK_INVOICE_ID(master, invoice_id->c_str()) != 0)
      problems_.AddWarning(10710, *invoice_id);
    return false;
  }
  return true;
}

// At level 2 each invoice in the list is a charge of its own. Otherwise the first one of a
// customer is the charge and those after it are the invoices it was made on: for customers A, A,
// A, B the first A and the B are written, and the two other A are just printed. If the first A
// cannot be stored, its two invoices are not printed either, and B is still tried.
void GenerateFinanceCharges::Entries(short printer, const CARFCCustomerEntry& customer, CARFCInvoiceList& list,
                                     short level, bool write) {
  const bool per_customer = level != 2;
  std::string marker;
  bool charge_written = false;
  for (auto& invoice : list.invoices) {
    const bool is_charge = !per_customer || !ar_fc_same_text(invoice->customer, marker);
    if (!is_charge) {
      // An invoice the customer's finance charge was made on.
      if (charge_written) InvoiceLine(printer, *invoice);
      continue;
    }
    marker = invoice->customer;
    std::string id;
    // A trial run counts as written without storing anything, so it prints the same journal lines.
    charge_written = !write || WriteInvoice(*invoice, per_customer, &id);
    if (write) x_stop_point("invoice", "AR_FC_STOP_AT", "AR_FC_STOP_FD");
    if (!charge_written) continue;
    if (per_customer) {
      ++count_;
      // The new number replaces the one in the list so that the journal shows it; in a trial run
      // the id is still empty and the number stays blank.
      invoice->invoice = id;
    }
    CustomerLine(printer, customer);
    if (per_customer) InvoiceLine(printer, *invoice);
    ChargeLines(printer, *invoice);
    if (!per_customer) {
      ++count_;
      InvoiceLine(printer, *invoice);
    }
  }
}

// Has three outcomes. With no customer to charge it reports 10704 and prints no totals; with
// charges of which none could be stored it rolls back and prints the totals; with at least one
// stored it writes the generation date and commits. When write is set, the transaction is ended
// here and not by the caller.
bool GenerateFinanceCharges::Charge(short printer, CARFCGenerationContext& context, bool write) {
  count_ = 0;
  total_ = 0;
  const short level = context.Settings().level;
  bool charged = false;
  context.Generate([&](const CARFCCustomerEntry& customer, CARFCInvoiceList& charges) {
    // Tells that there was something to charge, which differs from count_, the number of charges
    // that went through.
    charged = true;
    Entries(printer, customer, charges, level, write);
  });
  if (!charged) {
    if (write) xio_rollback_transaction();
    problems_.AddError(10704);
    return false;
  }
  if (write && count_ > 0 && WriteGenerationDate() != XIO_OK) problems_.AddError(10706);
  if (write && count_ > 0) {
    x_stop_point("commit", "AR_FC_STOP_AT", "AR_FC_STOP_FD");
    if (xio_commit_transaction() != XIO_OK) {
      problems_.AddError(10705, "");
      // After a failed commit nothing was charged, so the counters go back to 0; the totals then
      // agree with that and the result is false, which skips the recap and the posting.
      count_ = 0;
      total_ = 0;
    }
  } else if (write) {
    xio_rollback_transaction();
  }
  Totals(printer);
  return count_ > 0 && write;
}

// ---- the journal ----------------------------------------------------------------------------

void GenerateFinanceCharges::Line(short printer, const std::string& text) {
  // The column headings come with the first line, so a journal without lines has none, and again
  // when fewer than two lines are left on the page.
  if (!headed_ || xp_lines_left(printer) < 2) Headings(printer);
  xp_wr_line(printer, 1, text.c_str(), 0);
}

void GenerateFinanceCharges::Headings(short printer) {
  // Writes straight to the printer and not through Line, which would call back into this method
  // while the page is still short.
  headed_ = true;
  const std::string captions[11] = {"<300I>",
                                    "Amount Type",
                                    "<311I>",
                                    "<306I>",
                                    "<19I>",
                                    age_basis_ == 1 ? "<389I>" : "Due Date",
                                    "<16I>",
                                    "<15I>",
                                    "<303I>",
                                    "<303I> <304I>",
                                    "Outstanding Amount"};
  std::string line;
  // The terms are replaced before measuring, since the printed word and not the code decides the
  // length. In column 0 the room is 15 - 1 - 1 = 13, one more than its width, which keeps a blank
  // before the next caption; the last column has no neighbour and prints its caption in full.
  for (int c = 0; c < 11; ++c) {
    const std::string caption = wklRepTermCode(captions[c]);
    // A caption longer than its column runs on, but never into the next column.
    const size_t room = c < 10 ? static_cast<size_t>(kColumns[c + 1].start - kColumns[c].start - 1) : caption.size();
    put(line, c, caption, std::min(std::max(static_cast<size_t>(kColumns[c].width), caption.size()), room));
  }
  xp_wr_line(printer, 1, line.c_str(), 0);
  xp_wr_line(printer, 1, "", 0);
}

void GenerateFinanceCharges::CustomerLine(short printer, const CARFCCustomerEntry& customer) {
  // The name is printed once for a run of entries of the same customer, so it relies on a
  // customer's charges coming one after another.
  if (ar_fc_same_text(customer.customer, last_customer_)) return;
  std::string line;
  put(line, 0, customer.customer);
  put(line, 1, customer.name);
  Line(printer, line);
  Line(printer, "");
  last_customer_ = customer.customer;
}

void GenerateFinanceCharges::InvoiceLine(short printer, const CARFCInvoice& invoice) {
  std::string line;
  put(line, 3, invoice.invoice);
  put(line, 4, invoice.draw);
  // The same test on age_basis_ picks the caption of this column in Headings, so both must change
  // together.
  put(line, 5, xk_format_date(age_basis_ == 1 ? invoice.status_date : invoice.due_date));
  // These four texts are cut at 10 characters, although three of their columns are 12 wide.
  put(line, 6, invoice.job, 10);
  put(line, 7, invoice.extra, 10);
  put(line, 8, invoice.contract, 10);
  put(line, 9, invoice.item, 10);
  put_amount(line, 10, invoice.balance);
  Line(printer, line);
}

void GenerateFinanceCharges::ChargeLines(short printer, const CARFCInvoice& charge) {
  char type[X_ALPHA_LEN + 1] = "";
  const short a = context_->activity_file;
  // The wording of the amount type comes from the item list of the file's RTYPE field and may hold
  // a term code, which is replaced before printing.
  xio_get_item_alpha(a, xio_num(a, 2, kDistributionRecord, "RTYPE"), AR_AMOUNT_FINANCE_CHARGE, type, sizeof type);
  const std::string text = wklRepTermCode(type);
  for (const auto& fc : charge.lines) {
    std::string line;
    put(line, 1, text);
    put_amount(line, 2, fc->amount);
    // The total grows as the lines are printed, so a charge that could not be stored, and is
    // therefore not printed, is not in it.
    total_ += fc->amount;
    Line(printer, line);
  }
}

void GenerateFinanceCharges::Totals(short printer) {
  const std::string count_label = wklRepTermCode("Number of <306P> ");
  const std::string total_label = wklRepTermCode("Total <311> amount ");
  // Both labels are padded to the longer one plus two blanks, measured after the terms are
  // replaced, so the two figures start in the same position.
  const size_t width = std::max(count_label.size(), total_label.size()) + 2;
  const auto pad = [&](std::string text) {
    text.resize(width, ' ');
    return text;
  };
  Line(printer, "");
  if (count_ > 0) Line(printer, pad(count_label) + std::to_string(count_));
  Line(printer, pad(total_label) + xk_format_amount(total_));
}

void GenerateFinanceCharges::PrintHeading(const char* title, short printer, short ranges, short conditions) {
  const auto centred = [&](const std::string& text) {
    // A text as wide as the page or wider gets no margin; the test also keeps the subtraction from
    // going below zero.
    const size_t margin = text.size() < XP_EXTRA_WIDE ? (XP_EXTRA_WIDE - text.size()) / 2 : 0;
    xp_wr_line(printer, 1, (std::string(margin, ' ') + text).c_str(), 0);
  };
  centred(title);
  xp_wr_line(printer, 1, "", 0);
  centred("Generation Date: " + xk_format_date(generation_date_));
  xp_wr_line(printer, 1, "", 0);
  // The title decides whether ranges and conditions are listed, so the wording here and in Run
  // must stay the same. It is compared as a string because two char pointers would be compared by
  // address.
  if (std::string(title) != "Trial Run Journal") return;
  if (ranges && xr_ranges_selected(ranges)) {
    xp_wr_line(printer, 1, "Ranges", 0);
    xp_wr_line(printer, 1, fmt_line("From", "To").c_str(), 0);
    while (xr_next_range(ranges) == 0) {
      const auto trimmed = [](std::string text) {
        // For a text of blanks alone the search finds nothing, and the erase then removes the
        // whole text.
        text.erase(0, text.find_first_not_of(' '));
        return text;
      };
      xp_wr_line(printer, 1, fmt_line(trimmed(xr_range_start(ranges, 1)), trimmed(xr_range_end(ranges, 1))).c_str(), 0);
    }
    // The loop has stepped through the ranges to their end, so they are set back to the start for
    // whoever reads them next.
    xr_reset_ranges(ranges);
  } else {
    xp_wr_line(printer, 1, "No ranges selected", 0);
  }
  xp_wr_line(printer, 1, "", 0);
  // Without a conditions handle the list stays empty and the heading says that none were selected.
  const std::vector<std::string> texts = conditions ? xc_condition_texts(conditions) : std::vector<std::string>{};
  if (texts.empty()) {
    xp_wr_line(printer, 1, "No conditions selected", 0);
  } else {
    xp_wr_line(printer, 1, "Conditions", 0);
    for (const std::string& text : texts) xp_wr_line(printer, 1, text.c_str(), 0);
  }
  xp_wr_line(printer, 1, "", 0);
}

void GenerateFinanceCharges::PrintProblems(short printer, const CARFCProblemList* manager_problems) {
  std::string heading = wklRepTermCode("Problem Type");
  heading.resize(14, ' ');
  heading += "Problem Description";
  xp_wr_line(printer, 1, "", 0);
  xp_wr_line(printer, 1, heading.c_str(), 0);
  xp_wr_line(printer, 1, "", 0);
  // The manager's problems come before the run's own, and within each list the errors come before
  // the warnings. The cast gives both pointers the same type, which the braced list needs.
  for (const CARFCProblemList* list : {manager_problems, static_cast<const CARFCProblemList*>(&problems_)}) {
    if (!list) continue;
    for (const auto& [kind, texts] : {std::pair{"ERROR", &list->Errors()}, std::pair{"WARNING", &list->Warnings()}})
      for (const std::string& text : *texts) {
        std::string line = kind;
        // The kind is padded to 14 characters like the heading, so the descriptions line up; they
        // are cut at 150, which keeps a line within 164.
        line.resize(14, ' ');
        xp_wr_line(printer, 1, (line + text.substr(0, 150)).c_str(), 0);
      }
  }
}

// The hub knows the run as an untyped pointer, the one RunHub gave it; the cast is right just as
// long as that is a GenerateFinanceCharges.
short ar_gfc_dialog(void* run, short window, short step) {
  return static_cast<GenerateFinanceCharges*>(run)->Dialog(window, step);
}
short ar_gfc_window(short window, short message, short field, short, short, long, long) {
  // The window callback gets no run pointer, so the object is fetched from the window's data;
  // while none is set there, the message is accepted as it is.
  auto* run = static_cast<GenerateFinanceCharges*>(xw_get_data(window));
  return run ? run->Window(window, message, field) : 1;
}
short ar_gfc_run(void* run, xh_print_def* print) { return static_cast<GenerateFinanceCharges*>(run)->Run(print); }
// The object is deleted inside this call, so the hub's pointer to it is dead afterwards.
void ar_gfc_done(void* run, short hub_result) { static_cast<GenerateFinanceCharges*>(run)->End(hub_result); }

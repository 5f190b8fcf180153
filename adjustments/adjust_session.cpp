/*
 * Builds, sets up and tears down one adjustment run, with windows in the foreground or without
 * them in the background. The constructor makes the context, SetUp opens the files and checks the
 * designs, and SelectBatch leads to the entry windows or straight to the journal hub. A foreground
 * run leaves its batch id, design names, module flags and memo keys as numbered options, which the
 * background run's constructor reads before its own set-up. Later steps use handles and settings
 * that earlier ones stored, so the order matters. Free deletes the session, and nothing may use it
 * afterwards.
 */
#include "adjustments/adjust_session.h"

#include <cstring>
#include <string>

#include <fmt/format.h>

#include "app/activity.h"
#include "app/application.h"
#include "app/billing.h"
#include "app/binding.h"
#include "app/cashmgmt.h"
#include "app/contracts.h"
#include "app/doc_number.h"
#include "app/gl_account_helper.h"
#include "app/helpers.h"
#include "app/jc_interface.h"
#include "app/messages.h"
#include "app/settings.h"
#include "app/task.h"
#include "entry/attachment_list.h"
#include "entry/entry_run.h"
#include "entry/posting.h"
#include "entry/views.h"
#include "platform/base/fatal.h"
#include "platform/batch/batch.h"
#include "platform/control/control.h"
#include "platform/framework/application.h"
#include "platform/framework/options.h"
#include "platform/io/io.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"
#include "platform/ui/model.h"
#include "platform/ui/window.h"

namespace {

constexpr short kBatchTypeAdjustments = 1;
constexpr short kConversionHeader = 1;
constexpr int kMsgRetainageNotConverted = 714, kHelpRetainageNotConverted = 713;
constexpr int kMessageHelpGroup = 44;
constexpr short kFirstMemoOption = 9;

// What the foreground run saves for its background run, by option number (8 is the memo key
// count, 9 up the memo keys). Options carry values only; the background run is another process.
#define AR_ADJUST_RUN_OPTIONS(X)           \
  X(1, context_->run)                      \
  X(2, context_->batch_info->batch_id)     \
  X(3, journal_design_name_)               \
  X(4, memo_design_name_)                  \
  X(5, background_jc_)                     \
  X(6, background_gl_)                     \
  X(7, background_cn_)

// Zeroing the handle makes a second call harmless, and a handle of 0 or less counts as not open.
void close_file(short* file) {
  if (*file > 0) xio_cls_file(*file);
  *file = 0;
}

// Loads the view of the name; a view the file does not hold yet is added with every column the
// company offers, so that the task works on a company that never customised its adjustments.
bool load_or_add_view(VIEW_RECORD& view, const char* name) {
  if (view.Load(name, false) == XIO_OK) return true;
  // Only a view reported as new is built below. Any other load failure ends here, so a stored view
  // that could not be read is not overwritten.
  if (!view.IsNew()) return false;
  short position = 0;
  // The position advances only for fields the company has, which leaves no gaps: if the second of
  // three fields is unavailable, the first and third become columns 1 and 2. Fields beyond
  // AR_VIEW_COLUMNS are left out.
  for (short index = 1; index <= view.AvailableCount() && position < AR_VIEW_COLUMNS; ++index)
    if (view.FieldAvailable(view.GetAvailable(index).name)) view.CopyAvailableToColumn(++position, index);
  view.SetName(name);
  return view.Save() == XIO_OK;
}

}  // namespace

// ---- construction and the end ------------------------------------------------------------------

arAdjustSession::arAdjustSession(arTask& task, short screen) : task_(task), screen_(screen) {
  defaults_.Init();
  // The qualified name calls the base class's Start even if arTask overrides it.
  task_.qvTask::Start();
  CreateContext();
}

// Everything else hangs on the context made here. The job-cost client exists only when that module
// is active, so JobCost() can answer null, and users of the two update contexts test them for null
// as well.
void arAdjustSession::CreateContext() {
  const unsigned short id = task_.ID();
  context_ = ar_new_activity_info(id);
  context_->batch->SetOldReleaseMethod(true);
  context_->next_entry_line = 1.0;
  gl_active_ = zc_interface_active("AR", "GL") ? 1 : 0;
  jc_active_ = zc_interface_active("AR", "JC") ? 1 : 0;
  cn_active_ = zc_interface_active("AR", "CN") ? 1 : 0;
  if (jc_active_) {
    job_cost_ = std::make_unique<JcInterface>();
    job_cost_->Create();
  }
  ar_new_update_contexts(id, context_, &jc_update_, &gl_update_);
  billings_ = std::make_unique<IBillings>();
  cash_management_ = std::make_unique<arCMInterface>(static_cast<short>(id));
  defaults_.balance.SetContext(context_);
  std::string term = wklRepTermCode("<306>");
  // The term is cut to one less than the field, so the copy of size() + 1 bytes takes the
  // terminator along and still fits: a field of 20 bytes would get at most 19 characters and the
  // null.
  ar_cut_text(term, sizeof defaults_.invoice_term - 1);
  std::memcpy(defaults_.invoice_term, term.c_str(), term.size() + 1);
  defaults_.accounting_method = ar_get_accounting_method();
  // Has to come after the context is made, because the batch id and run number are read straight
  // into it.
  if (!Interactive()) ReadBackgroundOptions();
}

// Views, helpers and attachments go first, since they were given file handles or the context. The
// batch is terminated and the files are closed while the context still exists, because both are
// reached through it. The task ends last, when nothing of the session is in use.
arAdjustSession::~arAdjustSession() {
  // The window may already be gone, so its handle is closed only when the window is still found.
  if (main_window_ && ui::FindWindow(main_window_)) xw_cls_window(main_window_);
  main_window_ = 0;
  FreeActivityLists();
  invoice_view_.reset();
  payment_view_.reset();
  account_helper_.reset();
  adjustment_numbers_.reset();
  if (attachments_) attachments_->FreeItems();
  attachments_.reset();
  // OpenPrintFiles opens the edit lists in the foreground only, so they are closed under the same
  // condition.
  if (Interactive()) ar_close_edit_lists(&edited_list_, &additional_list_, &recap_list_);
  context_->batch->Terminate();
  CloseFiles();
  AR_FREE_RECAP_INFO(context_);
  ar_free_activity_info(context_);
  ar_free_update_contexts(&jc_update_, &gl_update_);
  job_cost_.reset();
  billings_.reset();
  contracts_.reset();
  cash_management_.reset();
  // The user always sees the task end with status 0; a background run that did not post its batch
  // fails, so that its job is kept with the reason in the log.
  task_.End(Interactive() || background_posted_ ? QV_TASK_SUCCEEDED : QV_TASK_FAILED);
}

void arAdjustSession::CloseFiles() {
  for (short* file : {&context_->master_file, &context_->transaction_file, &context_->history_activity_file,
                      &context_->activity_file, &view_file_, &context_->standard_file, &tax_file_,
                      &context_->file4, &context_->file8, &context_->file9})
    close_file(file);
  // The tax master's handle is held twice, here and in tax_file_. The loop closed it through
  // tax_file_, so this copy is only cleared; closing it too would close the same handle twice.
  context_->tax_master_file = 0;
}

// The session must have been created with new, and the caller must drop its pointer: the
// destructor runs here and ends the task.
void arAdjustSession::Free() {
  SetStage(Stage::Ended);
  delete this;
}

bool arAdjustSession::Interactive() const { return ar_entry_run_interactive(); }

void arAdjustSession::SetStage(Stage stage) {
  // The check needs both the old and the new stage, so it runs before the member changes.
  ar_check_entry_stage(stage_, stage);
  stage_ = stage;
}

short arAdjustSession::DisplayPanel(const char* panel, xw_window_proc proc, void* data) const {
  return xw_display_panel(screen_, "ADJUST", panel, static_cast<short>(task_.ID()), proc, data);
}

// Answers 0 both without an update context and when its master was not opened, so callers need
// only test for a handle above 0.
short arAdjustSession::JobCostFile() const { return jc_update_ ? jc_update_->master_file : 0; }
short arAdjustSession::LedgerFile() const { return gl_update_ ? gl_update_->master_file : 0; }

zp_print_file_def* arAdjustSession::PrintFile(short id) {
  switch (id) {
    case ZP_EDITED_TRANSACTIONS: return &edited_list_;
    case ZP_ADDITIONAL_INFORMATION: return &additional_list_;
    case ZP_RECAP: return &recap_list_;
    default: return nullptr;
  }
}

void arAdjustSession::SetMainWindow(short panel) { main_window_ = panel; }

// The key is copied by value, so it stays usable after the activity lists are freed and can be
// saved for another process. The last byte of the customer is forced to null in case the source
// fills the whole field.
void arAdjustSession::AddMemoKey(const arActivityNode& activity) {
  arAdjustMemoKey key{};
  std::memcpy(key.customer, activity.ACUST, sizeof key.customer);
  key.customer[sizeof key.customer - 1] = '\0';
  key.status_type = activity.ASTYPE;
  key.status_date = activity.ADATE;
  key.status_sequence = activity.ASSEQ;
  key.activity_sequence = activity.ASEQ;
  memo_keys_.push_back(key);
}

short arAdjustSession::UpdateActivity(bool add_memo_key) {
  if (!ValidateLineAccounts()) return XIO_BAD_VALUE;
  const short status = AR_UPDATE_ARA_INFORMATION(context_, 0, &additional_list_, 0, 0);
  // A retried store must not queue the memo of an adjustment that was never written.
  if (status == XIO_OK && add_memo_key && context_->current) AddMemoKey(*context_->current);
  return status;
}

// ---- options of a background run --------------------------------------------------------------

void arAdjustSession::ReadBackgroundOptions() {
  const unsigned short id = task_.ID();
// SaveBackgroundOptions expands the same list, so number, member and size agree on both sides. A
// new value belongs in the list, under a number that collides neither with 8 nor with the memo
// keys from 9 up.
#define AR_READ_OPTION(number, member) xm_get_options(id, number, sizeof member, &member);
  AR_ADJUST_RUN_OPTIONS(AR_READ_OPTION)
#undef AR_READ_OPTION
  context_->batch_info->batch_id[sizeof context_->batch_info->batch_id - 1] = '\0';
  // The options are read as raw bytes, so the last byte of each name is set to null before the
  // name is used as text.
  journal_design_name_[sizeof journal_design_name_ - 1] = '\0';
  memo_design_name_[sizeof memo_design_name_ - 1] = '\0';
  short count = 0;
  if (xm_get_options(id, 8, sizeof count, &count) != XM_OK) return;
  // A count of 3 reads options 9, 10 and 11. The first key that cannot be read ends the loop, and
  // the keys before it are kept.
  for (short i = 0; i < count; ++i) {
    arAdjustMemoKey key{};
    if (xm_get_options(id, static_cast<short>(kFirstMemoOption + i), sizeof key, &key) != XM_OK) break;
    key.customer[sizeof key.customer - 1] = '\0';
    memo_keys_.push_back(key);
  }
}

void arAdjustSession::SaveBackgroundOptions() {
  if (!Interactive()) return;
  task_.InitBackground();
  if (!task_.AllowBackground()) return;
  const unsigned short id = task_.ID();
  ar_hand_entry_files(id, *context_, LedgerFile(), JobCostFile());
  // The history file is optional, so it is handed over only when it was opened.
  if (context_->history_activity_file > 0) xm_add_file(id, context_->history_activity_file, 1112);
  // The three flags must be set before the option list below is written, because it saves their
  // values. A 0 makes the background run skip opening that module's files.
  background_gl_ = LedgerFile() > 0 ? 1 : 0;
  background_jc_ = JobCostFile() > 0 ? 1 : 0;
  background_cn_ = 0;
  const short task = static_cast<short>(id);
  // Both entries that OpenContractInterface writes must exist; with only one of them the
  // background run leaves contracts closed.
  background_cn_ = contracts_ && contracts_->EntryExists(task, "CNC", 0) && contracts_->EntryExists(task, "CNT", 0)
                       ? 1
                       : 0;
#define AR_SAVE_OPTION(number, member) xm_put_options(id, number, sizeof member, 0, &member);
  AR_ADJUST_RUN_OPTIONS(AR_SAVE_OPTION)
#undef AR_SAVE_OPTION
  const short count = static_cast<short>(memo_keys_.size());
  xm_put_options(id, 8, sizeof count, 0, &count);
  for (short i = 0; i < count; ++i)
    xm_put_options(id, static_cast<short>(kFirstMemoOption + i), sizeof(arAdjustMemoKey), 0, &memo_keys_[i]);
}

// ---- the set-up chain -------------------------------------------------------------------------

short arAdjustSession::SetUp() {
  using Step = bool (arAdjustSession::*)();
  // The order is part of the logic. The master file comes first because its settings decide
  // whether billing tables are checked and taxes opened. The view file and the job-cost master
  // precede LoadEntryViews, which passes their handles to the views.
  constexpr Step kSteps[] = {
      &arAdjustSession::OpenMasterFile,       &arAdjustSession::CheckRetainageConverted,
      &arAdjustSession::OpenActivityFile,     &arAdjustSession::OpenHistoryFile,
      &arAdjustSession::OpenStandardFile,     &arAdjustSession::OpenViewFile,
      &arAdjustSession::OpenTransactionFile,  &arAdjustSession::CheckBillingInterface,
      &arAdjustSession::OpenContractInterface, &arAdjustSession::OpenJobFiles,
      &arAdjustSession::OpenGLFiles,          &arAdjustSession::OpenTaxFiles,
      &arAdjustSession::CheckCashManagement,  &arAdjustSession::LoadEntryViews,
      &arAdjustSession::OpenPrintFiles,
  };
  // The first step that answers false ends the chain. Files opened until then stay open and are
  // closed by the destructor.
  for (const Step step : kSteps)
    if (!(this->*step)()) return 0;
  // The designs are checked after the chain because their names may come from the settings and
  // then from the entry view; a background run has them from its options.
  if (!ValidateJournalDesign(InitDesign(journal_design_name_), true)) return 0;
  if (!ValidateMemoDesign(InitDesign(memo_design_name_), true)) return 0;
  return 1;
}

bool arAdjustSession::OpenMasterFile() {
  short status = 0;
  context_->master_file = ar_open_entry_file(AR_OPEN_MASTER_FILE, static_cast<short>(task_.ID()), 0, 0, &status);
  if (status != 0 || context_->master_file <= 0) return false;
  // A background run must not read the settings, as they would replace the design names its
  // foreground run handed over.
  if (Interactive()) ReadSettings();
  return true;
}

void arAdjustSession::ReadSettings() {
  arSettings settings(context_->master_file);
  // When the columns cannot be attached, the members keep their initial values and set-up still
  // goes on.
  if (settings.AttachColumns(false) != XIO_OK) return;
  ar_copy_text_256(journal_design_name_, settings.SADJDSN.Get().c_str());
  ar_copy_text_256(memo_design_name_, settings.SADJFRM.Get().c_str());
  payment_journal_ = settings.SPMTJRN.Value();
  adjustment_journal_ = settings.SADJJRN.Value();
  billing_changes_ = settings.SBLICHG.Get();
  service_changes_ = settings.SSMICHG.Get();
  reverse_on_void_ = settings.SRVOID.Get();
  auto_apply_cash_ = settings.SAPPCAS.Get();
  cash_order_ = settings.SCASORD.Get();
  defaults_.taxes_used = settings.STAXES.Get() ? 1 : 0;
  defaults_.tax_retainage_tracked = settings.STAXRET.Get() ? 1 : 0;
  defaults_.duplicate_invoices = settings.SDUPINV.Get();
  defaults_.finance_charges = settings.SFCS.Get();
}

// Two failures differ here: an unreadable header stops set-up without a message, while a header
// that was read but does not show the conversion tells the user why.
bool arAdjustSession::CheckRetainageConverted() {
  const short master = context_->master_file;
  if (xio_rd_header(master, kConversionHeader, 0) != XIO_OK) return false;
  x_value_def value;
  x_clear_value(value);
  // The field must be readable and hold exactly 1; anything else counts as not converted.
  const bool converted =
      xio_get_field(master, kConversionHeader, xio_num(master, 1, kConversionHeader, "RRTCRT"), &value) == XIO_OK &&
      value.number == 1;
  // Freed before the message box, so the header is not held while the user reads it.
  xio_free_header(master, kConversionHeader);
  if (!converted)
    ar_message_box_id(kMsgRetainageNotConverted, ar_message_type_flags(XW_MSG_STOP), kHelpRetainageNotConverted,
                      kMessageHelpGroup);
  return converted;
}

bool arAdjustSession::OpenActivityFile() {
  short status = 0;
  context_->activity_file = ar_open_entry_file(AR_OPEN_ACTIVITY_FILE, static_cast<short>(task_.ID()), 1, 0, &status);
  return status == 0 && context_->activity_file > 0;
}

// History is optional: with no file at all, or with the status not found, set-up goes on without a
// handle. Any other failure stops it.
bool arAdjustSession::OpenHistoryFile() {
  if (!ar_data_file_exists("ARA", "HISTORY")) return true;
  short status = 0;
  const short history = ar_open_entry_file(AR_OPEN_ACTIVITY_FILE, static_cast<short>(task_.ID()), 2, 1, &status);
  if (status == XIO_OK && history > 0) context_->history_activity_file = history;
  return status == XIO_OK || status == XIO_NOT_FOUND;
}

bool arAdjustSession::OpenStandardFile() {
  if (!Interactive()) return true;
  short status = 0;
  const short file = ar_open_entry_file(AR_OPEN_STANDARD_FILE, static_cast<short>(task_.ID()), 0, 0, &status);
  if (file > 0) context_->standard_file = file;
  // Only a cancel stops set-up. Any other failure leaves the standard file closed and the task
  // continues.
  return status != XIO_CANCELLED;
}

bool arAdjustSession::OpenViewFile() {
  if (!Interactive()) return true;
  short status = 0;
  view_file_ = ar_open_entry_file(AR_OPEN_VIEW_FILE, static_cast<short>(task_.ID()), 0, 0, &status);
  return status == 0 && view_file_ > 0;
}

bool arAdjustSession::OpenTransactionFile() {
  short status = 0;
  context_->transaction_file =
      ar_open_entry_file(AR_OPEN_TRANSACTION_FILE, static_cast<short>(task_.ID()), 2, 0, &status);
  if (status != 0 || context_->transaction_file <= 0) return false;
  // The run number is drawn once, in the foreground. The background run got it as option 1, so
  // both work under the same number.
  if (Interactive()) context_->run = zc_increment_lastrun(task_.ID(), context_->transaction_file, 1);
  return true;
}

bool arAdjustSession::CheckBillingInterface() {
  if (!Interactive()) return true;
  billings_->Initialize();
  // The tables matter only when the settings allow billing changes; otherwise their check is
  // skipped.
  return !billing_changes_ || billings_->CheckTables(&task_);
}

bool arAdjustSession::OpenContractInterface() {
  const short id = static_cast<short>(task_.ID());
  // The interface is created even when contracts are not used, so Contracts() is not null once
  // this step has run.
  contracts_ = std::make_unique<ContractInterface>();
  if (!cn_active_ || (!Interactive() && !background_cn_)) return true;
  // A failed open is no reason to stop: the task goes on without contracts.
  if (contracts_->Open(id) != 1) return true;
  // The second entry is tried only after the first succeeded, and of all the answers only a cancel
  // ends set-up.
  short answer = contracts_->WriteEntry(id, "CNC", 0, 0, nullptr);
  if (answer == XIO_OK) {
    const std::string text = wklRepTermCode("<303> <309P>");
    answer = contracts_->WriteEntry(id, "CNT", 0, 0, text.c_str());
  }
  return answer != XIO_CANCELLED;
}

bool arAdjustSession::OpenJobFiles() {
  // A background run opens the job-cost master only if its foreground run had it open, as the flag
  // tells.
  if (!jc_update_ || (!Interactive() && !background_jc_)) return true;
  return ar_open_job_cost_master(jc_update_, &defaults_.job_cost_flag) != XIO_CANCELLED;
}

bool arAdjustSession::OpenGLFiles() {
  if (!gl_update_ || (!Interactive() && !background_gl_)) return true;
  short status = 0;
  // The file is opened under the update context's own command id, and the handle is kept there,
  // where LedgerFile looks for it.
  const short file = ar_open_entry_file(GL_OPEN_MASTER_FILE, gl_update_->command_id, 0, 0, &status);
  if (file > 0) gl_update_->master_file = file;
  return status != XIO_CANCELLED;
}

bool arAdjustSession::OpenTaxFiles() {
  if (!Interactive() || !defaults_.taxes_used) return true;
  short status = 0;
  const short file = ar_open_entry_file(TX_OPEN_MASTER_FILE, static_cast<short>(task_.ID()), 0, 0, &status);
  if (file > 0) tax_file_ = context_->tax_master_file = file;
  return status != XIO_CANCELLED;
}

bool arAdjustSession::CheckCashManagement() {
  arCMInterface& cm = *cash_management_;
  // The tests run left to right, so the application is known to exist before it is queried. Unlike
  // the ledger, job cost or contracts, this module is required: without it set-up stops, in both
  // kinds of run.
  const bool usable = cm.Application() && cm.BankAccount() && cm.Deposit() &&
                      cm.Application()->Query(CM_QUERY_STARTED, 0) == 1 && cm.Check(context_->batch);
  if (!usable) x_log(std::to_string(task_.ID()), "Cash Management is not set up for this company or refused the batch.");
  return usable;
}

bool arAdjustSession::LoadEntryViews() {
  if (!Interactive()) return true;
  const std::string log_id = std::to_string(task_.ID());
  invoice_view_ = std::make_unique<ADJUST_INV_VIEW>(view_file_, JobCostFile(), context_->master_file);
  if (!load_or_add_view(*invoice_view_, "Adjustment")) {
    x_log(log_id, "The entry view \"Adjustment\" cannot be read.");
    return false;
  }
  char design[256];
  invoice_view_->GetDesignName(design);
  // A design named by the view takes precedence over the one from the settings; an empty name
  // leaves the setting in place. SetUp checks whichever name remains.
  if (design[0]) ar_copy_text_256(journal_design_name_, design);
  payment_view_ = std::make_unique<ADJUST_PMT_VIEW>(view_file_, JobCostFile(), context_->master_file);
  if (!load_or_add_view(*payment_view_, "Adj")) {
    x_log(log_id, "The entry view \"Adj\" cannot be read.");
    return false;
  }
  return true;
}

bool arAdjustSession::OpenPrintFiles() {
  if (!Interactive()) return true;
  return ar_open_edit_lists(task_.ID(), context_, jc_update_, gl_update_, &edited_list_, &additional_list_,
                            &recap_list_) != 0;
}

// ---- the batch ------------------------------------------------------------------------------

short arAdjustSession::ChooseBatch() {
  return ar_select_run_batch(*context_, this, {AR_SOURCE_ADJUSTMENTS, kBatchTypeAdjustments, ZZ_SELECT_OPEN_OR_NEW});
}

// Runs only after a batch was chosen in the foreground. The file handles are passed as they are
// now, so the set-up chain must have finished.
void arAdjustSession::CreateEntryObjects() {
  account_helper_ = std::make_unique<arGLAccountHelper>(context_, gl_update_, additional_list_.handle);
  attachments_ = std::make_unique<arAttachmentList>();
  attachments_->Init();
  attachments_->AddRecord(context_->master_file, 1, nullptr);
  attachments_->AddRecord(context_->standard_file, 1, nullptr);
  if (jc_update_) {
    attachments_->AddRecord(JobCostFile(), 1, nullptr);
    attachments_->AddRecord(JobCostFile(), 2, nullptr);
  }
  attachments_->AddRecord(context_->activity_file, 1, nullptr);
  attachments_->AddRecord(context_->activity_file, 2, nullptr);
  // The numbering gets a plain pointer to the contract interface, which the session owns; the
  // destructor therefore releases the numbering first.
  adjustment_numbers_ =
      std::make_unique<arDocNumber>(arDocNumber::kAdjustment, context_->master_file, &task_, contracts_.get());
}

bool arAdjustSession::SelectBatch() {
  // A background run posts the batch of its foreground run, never a new one.
  const qvBackgroundJob* job = Interactive() ? nullptr : xm_running_job();
  // Tested before the selection, so that a background run without a handed-over batch ends instead
  // of reaching the batch choice.
  if (!Interactive() && (!job || job->batch.empty())) {
    x_log(std::to_string(task_.ID()), "The background run has no batch of its foreground run to post.");
    // Free deletes this object, so the log line is written before it and only the return follows.
    Free();
    return false;
  }
  if (ChooseBatch() != ZZ_SELECT_CHOSEN) {
    Free();
    return false;
  }
  if (!Interactive()) {
    // The hub's end can free the session, so no member may be used after this call.
    RunJournalHub();
    return false;
  }
  // The objects must exist before the stage changes, since the caller opens the main window as
  // soon as it gets true.
  CreateEntryObjects();
  SetStage(Stage::Entering);
  return true;
}

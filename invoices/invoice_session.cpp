/*
 * Takes invoice entry from opening the files to a printed, posted batch. Start puts a session on
 * the heap, runs its set-up steps and selects a batch; after that either window messages drive two
 * grids until the user finishes, or the run goes straight to the journal hub. The hub calls back
 * twice, once to print and post and once to end. Set-up, grids and posting share one run context,
 * and the grids also share one set of defaults. The session deletes itself through Free, so no
 * member may be touched after a call that can end the run.
 */
#include "invoices/invoice_session.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "app/activity.h"
#include "app/application.h"
#include "app/binding.h"
#include "app/contracts.h"
#include "app/doc_number.h"
#include "app/gl_account_helper.h"
#include "app/helpers.h"
#include "app/jc_interface.h"
#include "app/messages.h"
#include "app/settings.h"
#include "entry/entry_run.h"
#include "entry/grid_layout.h"
#include "entry/invoice_dist_grid.h"
#include "entry/journal_design.h"
#include "entry/posting.h"
#include "entry/views.h"
#include "invoices/invoice_grid.h"
#include "invoices/invoice_messages.h"
#include "platform/framework/application.h"
#include "platform/framework/options.h"
#include "platform/base/fatal.h"
#include "platform/batch/batch.h"
#include "platform/control/control.h"
#include "platform/io/io.h"
#include "platform/print/printer.h"
#include "platform/print/ranges.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"
#include "platform/ui/model.h"
#include "platform/ui/window.h"

namespace {

constexpr short kBatchTypeInvoices = 3;
constexpr short kTransactionRecord = 1, kBatchRecord = 2;
constexpr short kBatchKey = 1;                // BAPPL, BATCH, BSOURCE
constexpr short kEntryKey = 1;                // TAPPL, TBATCH, TSOURCE, TENTLIN
constexpr short kJournalKey = 5;              // TAPPL, TBATCH, TSOURCE, TRDPLOC, TENTLIN
constexpr int kMsgJournalDesignInvalid = 10314;
constexpr int kMsgTaxColumnsMissing = 10326;
constexpr int kMsgJournalDesignUnreadable = 10361;
constexpr int kJournalDesignHelp = 3;

// What a run saves for its background run, by option number: the run number, the journal
// design's name, the files handed over and the contract entries registered. Options carry
// values only; the background run is another process.
#define AR_INVOICE_RUN_OPTIONS(X) \
  X(1, context_->run)             \
  X(2, design_name_)              \
  X(3, job_cost_handed_)          \
  X(4, ledger_handed_)            \
  X(5, contract_entry_cnc_)       \
  X(6, contract_entry_cnt_)

std::string text_field(short file, short record_type, const char* name) {
  std::string text;
  xio_get_text(file, record_type, xio_num(file, 2, record_type, name), &text);
  return text;
}

// The value starts zeroed, so a read that leaves it untouched gives 0 and not a random number.
double number_field(short file, short record_type, const char* name) {
  x_value_def value{};
  xio_get_field(file, record_type, xio_num(file, 2, record_type, name), &value);
  return value.number;
}

// Sets a field in the current record only. Callers clear the record first, put the key fields and
// then read by key.
void put_number(short file, short record_type, const char* name, double number) {
  x_value_def value{};
  value.number = number;
  xio_put_field(file, record_type, xio_num(file, 2, record_type, name), &value);
}

void put_text_field(short file, short record_type, const char* name, std::string_view text) {
  xio_put_text(file, record_type, xio_num(file, 2, record_type, name), text);
}

// The handle is zeroed after closing, so a second call on the same variable does nothing. Handles
// of 0 or less count as not open.
void close_file(short* file) {
  if (*file > 0) xio_cls_file(*file);
  *file = 0;
}

}  // namespace

// ---- the task ----------------------------------------------------------------------------------

void EnterInvoicesTask::Start() {
  // Without an application object the screen is 0, which is what runs without windows pass on.
  const short screen = ar_application() ? ar_application()->ScreenFile().Handle() : 0;
  auto* session = new arInvoiceEntrySession(*this, screen);
  // SetUp has already set the failed end status. Free hands it on through the destructor, which
  // ends the task.
  if (!session->SetUp()) return session->Free();
  session->SelectBatch();
}

// ---- construction and the end ------------------------------------------------------------------

arInvoiceEntrySession::arInvoiceEntrySession(arTask& task, short screen) : task_(task), screen_(screen) {
  defaults_.Init();
  // The qualified name calls the base version directly. A virtual call would land in
  // EnterInvoicesTask::Start, which is just building this session, and would recurse.
  task_.qvTask::Start();
  // This numbering holds until ReadSettings replaces it, which happens in an interactive run whose
  // settings can be attached.
  defaults_.draw_numbering = 3;
  const unsigned short id = task_.ID();
  context_ = ar_new_activity_info(id);
  // When this interface is not active, job_cost_ stays null and the grids are given a null
  // pointer.
  if (zc_interface_active("AR", "JC")) {
    job_cost_ = std::make_unique<JcInterface>();
    job_cost_->Create();
  }
  ar_new_update_contexts(id, context_, &jc_update_, &gl_update_);
  // The options must be read before SetUp runs: the contract, job cost and ledger steps decide
  // from them what to open, and the journal step takes the design name from them.
  if (!Interactive()) {
    ReadRunOptions();
    return;
  }
  defaults_.balance.SetContext(context_);
  std::string term = wklRepTermCode("<306>");
  // Cutting to one less than the field leaves room for the terminating zero, which the copy of
  // size() + 1 bytes brings along.
  ar_cut_text(term, sizeof defaults_.invoice_term - 1);
  std::memcpy(defaults_.invoice_term, term.c_str(), term.size() + 1);
  defaults_.accounting_method = ar_get_accounting_method();
}

// The order matters: the batch and the grids go first while files and context still exist, then
// the files are closed through the context's fields, and only then is the context freed. Ending
// the task comes last, with the status the run has gathered.
arInvoiceEntrySession::~arInvoiceEntrySession() {
  context_->batch->Terminate();
  view_.reset();
  account_helper_.reset();
  if (distributions_) distributions_->CloseGrid(0);
  draw_numbers_.reset();
  invoice_numbers_.reset();
  invoices_.reset();
  distributions_.reset();
  // The window may already be gone by now, so it is closed only if it can still be found.
  if (main_window_ && ui::FindWindow(main_window_)) xw_cls_window(main_window_);
  if (Interactive()) ar_close_edit_lists(&edited_list_, &additional_list_, &recap_list_);
  for (short* file : {&context_->master_file, &context_->transaction_file, &context_->activity_file,
                      &context_->history_activity_file, &context_->file4, &context_->file8, &context_->file9,
                      &context_->standard_file, &view_file_, &tax_file_})
    close_file(file);
  // This is a copy of the handle in tax_file_, which the loop has just closed. It is cleared, not
  // closed a second time.
  context_->tax_master_file = 0;
  contracts_.reset();
  AR_FREE_RECAP_INFO(context_);
  ar_free_activity_info(context_);
  ar_free_update_contexts(&jc_update_, &gl_update_);
  job_cost_.reset();
  task_.End(end_status_);
}

// The stage is set before the delete, so window messages that arrive during the destructor are
// ignored. Callers return at once after this call.
void arInvoiceEntrySession::Free() {
  SetStage(Stage::Ended);
  delete this;
}

bool arInvoiceEntrySession::Interactive() const { return ar_entry_run_interactive(); }

// The check needs both the old and the new stage, so it runs before the stage is changed.
void arInvoiceEntrySession::SetStage(Stage stage) {
  ar_check_entry_stage(stage_, stage);
  stage_ = stage;
}

short arInvoiceEntrySession::JobCostFile() const { return jc_update_ ? jc_update_->master_file : 0; }
short arInvoiceEntrySession::LedgerFile() const { return gl_update_ ? gl_update_->master_file : 0; }

// An id other than the first two gives the recap list.
const zp_print_file_def& arInvoiceEntrySession::PrintFile(short id) const {
  return id == ZP_EDITED_TRANSACTIONS ? edited_list_ : id == ZP_ADDITIONAL_INFORMATION ? additional_list_ : recap_list_;
}

// ---- options of a background run --------------------------------------------------------------

void arInvoiceEntrySession::ReadRunOptions() {
  const unsigned short id = task_.ID();
// Reading and saving expand the same option list, so number, member and size stay in step. Values
// travel as raw bytes of the member's size; the design name gets its last byte set to zero
// afterwards, so it ends even if the stored bytes do not.
#define AR_READ_OPTION(number, member) xm_get_options(id, number, sizeof member, &member);
  AR_INVOICE_RUN_OPTIONS(AR_READ_OPTION)
#undef AR_READ_OPTION
  design_name_[sizeof design_name_ - 1] = '\0';
}

void arInvoiceEntrySession::SaveRunOptions() {
  const unsigned short id = task_.ID();
#define AR_SAVE_OPTION(number, member) xm_put_options(id, number, sizeof member, 0, &member);
  AR_INVOICE_RUN_OPTIONS(AR_SAVE_OPTION)
#undef AR_SAVE_OPTION
}

// ---- the set-up chain -------------------------------------------------------------------------

short arInvoiceEntrySession::SetUp() {
  using Step = short (arInvoiceEntrySession::*)();
  // The order carries dependencies. The master file comes first because the settings read there
  // decide on history, taxes and the design name. The view needs the view file and the job cost
  // handle, the print files need the account helper, and the journal design comes last because
  // settings and view can both name it.
  constexpr Step kSteps[] = {
      &arInvoiceEntrySession::OpenMasterFile,      &arInvoiceEntrySession::OpenActivityFiles,
      &arInvoiceEntrySession::OpenTransactionFile, &arInvoiceEntrySession::OpenViewFile,
      &arInvoiceEntrySession::OpenContractInterface, &arInvoiceEntrySession::OpenJobCost,
      &arInvoiceEntrySession::OpenGeneralLedger,   &arInvoiceEntrySession::OpenTax,
      &arInvoiceEntrySession::LoadEntryView,       &arInvoiceEntrySession::CreateAccountHelper,
      &arInvoiceEntrySession::OpenPrintFiles,      &arInvoiceEntrySession::InitJournalDesign,
  };
  // The first step that answers 0 ends the chain. What earlier steps opened stays open until the
  // destructor closes it.
  for (const Step step : kSteps) {
    if ((this->*step)() == 0) {
      end_status_ = QV_TASK_FAILED;
      return 0;
    }
  }
  // An interactive run only tries the design here, so that a bad one is reported before the user
  // enters anything. It is released again and loaded anew when the journal is printed.
  if (CheckJournalDesign(true) == 0) {
    end_status_ = QV_TASK_FAILED;
    return 0;
  }
  return 1;
}

short arInvoiceEntrySession::OpenMasterFile() {
  short status = 0;
  context_->master_file = ar_open_entry_file(AR_OPEN_MASTER_FILE, static_cast<short>(task_.ID()), 0, 0, &status);
  if (status != 0 || context_->master_file <= 0) return 0;
  // A background run skips the settings and works with the design name from its options.
  if (Interactive()) ReadSettings();
  return 1;
}

void arInvoiceEntrySession::ReadSettings() {
  arSettings settings(context_->master_file);
  // Settings that cannot be attached do not stop the run: the defaults set so far stay in force.
  if (settings.AttachColumns(false) != XIO_OK) return;
  ar_copy_text_256(design_name_, settings.SINVDSN.Get().c_str());
  invoices_gl_journal_ = settings.SINVJRN.Value();
  defaults_.draw_numbering = settings.SDRWNUM.Get();
  defaults_.taxes_used = settings.STAXES.Get() ? 1 : 0;
  defaults_.tax_retainage_tracked = settings.STAXRET.Get() ? 1 : 0;
  defaults_.duplicate_invoices = settings.SDUPINV.Get();
  defaults_.search_history = settings.SCHKHIS.Get();
  defaults_.finance_charges = settings.SFCS.Get();
}

short arInvoiceEntrySession::OpenActivityFiles() {
  const short id = static_cast<short>(task_.ID());
  short status = 0;
  context_->activity_file = ar_open_entry_file(AR_OPEN_ACTIVITY_FILE, id, 1, 0, &status);
  if (status != 0 || context_->activity_file <= 0) return 0;
  // The history file is optional. Only a cancel while opening it stops the run; after another
  // failure the handle is simply not stored.
  if (!defaults_.search_history) return 1;
  const short history = ar_open_entry_file(AR_OPEN_ACTIVITY_FILE, id, 2, 1, &status);
  if (status == XIO_CANCELLED) return 0;
  if (history > 0) context_->history_activity_file = history;
  return 1;
}

short arInvoiceEntrySession::OpenTransactionFile() {
  short status = 0;
  context_->transaction_file = ar_open_entry_file(AR_OPEN_TRANSACTION_FILE, static_cast<short>(task_.ID()), 2, 0, &status);
  if (status != 0 || context_->transaction_file <= 0) return 0;
  // Only an interactive run draws a new run number. A background run keeps the one it read from
  // its options, so both work under the same number.
  if (Interactive()) context_->run = zc_increment_lastrun(task_.ID(), context_->transaction_file, 1);
  return 1;
}

short arInvoiceEntrySession::OpenViewFile() {
  // A background run has no entry view, and LoadEntryView returns early for the same reason.
  if (!Interactive()) return 1;
  short status = 0;
  view_file_ = ar_open_entry_file(AR_OPEN_VIEW_FILE, static_cast<short>(task_.ID()), 0, 0, &status);
  return status == 0 && view_file_ > 0 ? 1 : 0;
}

short arInvoiceEntrySession::OpenContractInterface() {
  const short id = static_cast<short>(task_.ID());
  contracts_ = std::make_unique<ContractInterface>();
  if (contracts_->Open(id) != 1) return 0;
  short answer = 0;
  // An interactive run tries both entries, a background run only those its options say were
  // registered. The second is written only when the first answered 0 or was skipped. Any answer
  // except a cancel lets the chain go on.
  if (Interactive() || contract_entry_cnt_) {
    const std::string text = wklRepTermCode("<303> <309P>");
    answer = contracts_->PostEntry(id, "CNT", 0, 0, text.c_str(), true, true);
  }
  if (answer == 0 && (Interactive() || contract_entry_cnc_)) answer = contracts_->WriteEntry(id, "CNC", 0, 0, nullptr);
  return answer == XIO_CANCELLED ? 0 : 1;
}

short arInvoiceEntrySession::OpenJobCost() {
  // Nothing is opened without an update context, or in a background run whose interactive run had
  // no job cost file open. Only a cancel stops the chain; after another failure the run goes on.
  if (!jc_update_ || (!Interactive() && !job_cost_handed_)) return 1;
  return ar_open_job_cost_master(jc_update_, &defaults_.job_cost_flag) == XIO_CANCELLED ? 0 : 1;
}

short arInvoiceEntrySession::OpenGeneralLedger() {
  if (!gl_update_ || (!Interactive() && !ledger_handed_)) return 1;
  short status = 0;
  // The ledger is opened under the command id of its own update context, not under the task's id.
  const short file = ar_open_entry_file(GL_OPEN_MASTER_FILE, gl_update_->command_id, 0, 0, &status);
  if (status == XIO_CANCELLED) return 0;
  if (file > 0) gl_update_->master_file = file;
  return 1;
}

short arInvoiceEntrySession::OpenTax() {
  if (!Interactive() || !defaults_.taxes_used) return 1;
  short status = 0;
  const short file = ar_open_entry_file(TX_OPEN_MASTER_FILE, static_cast<short>(task_.ID()), 0, 0, &status);
  if (status == XIO_CANCELLED) return 0;
  // One handle is kept in two places, for the session and for the context. The destructor closes
  // it through tax_file_ alone.
  if (file > 0) tax_file_ = context_->tax_master_file = file;
  return 1;
}

short arInvoiceEntrySession::LoadEntryView() {
  if (!Interactive()) return 1;
  // JobCostFile() is read at this moment, so the job cost step must have run before.
  view_ = std::make_unique<INVOICE_VIEW>(view_file_, JobCostFile(), context_->master_file);
  if (view_->Load(task_.ViewName(), false) != XIO_OK) {
    x_log(std::to_string(task_.ID()), "The entry view \"" + ar_loggable(task_.ViewName()) + "\" cannot be read.");
    return 0;
  }
  char design[256];
  view_->GetDesignName(design);
  // A design named by the view wins over the one from the settings. If the view names none, the
  // settings' design stays.
  if (design[0]) ar_copy_text_256(design_name_, design);
  // With taxes in use the view must have both columns: a view with TTAXID but no TTAXGP is
  // refused. FindColumn answers 0 for a missing column.
  if (defaults_.taxes_used && (view_->FindColumn("TTAXID") == 0 || view_->FindColumn("TTAXGP") == 0)) {
    wklRCString().Display(XW_MSG_WARNING, kMsgTaxColumnsMissing);
    return 0;
  }
  return 1;
}

short arInvoiceEntrySession::CreateAccountHelper() {
  if (Interactive()) account_helper_ = std::make_unique<arGLAccountHelper>(context_, gl_update_, 0);
  return 1;
}

short arInvoiceEntrySession::OpenPrintFiles() {
  if (!Interactive()) return 1;
  const short opened = ar_open_edit_lists(task_.ID(), context_, jc_update_, gl_update_, &edited_list_,
                                          &additional_list_, &recap_list_);
  // The helper exists here because the step before created it in interactive runs, and other runs
  // have already returned.
  if (additional_list_.handle) account_helper_->SetEditList(additional_list_.handle);
  return opened;
}

short arInvoiceEntrySession::InitJournalDesign() {
  // Called at set-up and again for the hub and for printing, so it starts from an empty
  // definition. Printer and ranges of an earlier print are lost here and must be set after this
  // call.
  design_def_ = {};
  static_assert(sizeof design_def_.name == sizeof design_name_);
  // The check and the added folder path work on this copy. design_name_ stays as it was, so later
  // calls start from the plain name and messages show it without a path.
  std::memcpy(design_def_.name, design_name_, sizeof design_name_);
  // Only a plain name of the design folder is taken, wherever the name came from.
  if (!wklValidateDesignNameAndAddPath(design_def_.name, 1)) design_def_.name[0] = '\0';
  design_def_.task = static_cast<short>(task_.ID());
  design_def_.kind = 1;
  design_def_.files[0] = context_->transaction_file;
  // Four bytes take the three letters and the terminating zero.
  std::memcpy(design_def_.codes[0], "ART", 4);
  design_def_.files[1] = context_->master_file;
  std::memcpy(design_def_.codes[1], "ARM", 4);
  // A rejected name gives 0 just like a design that cannot be read, so both end in the same
  // message.
  journal_design_ = design_def_.name[0] ? tr_init_design(&design_def_) : 0;
  if (journal_design_ != 0) return 1;
  x_log(std::to_string(task_.ID()), "The journal design \"" + ar_loggable(design_name_) + "\" cannot be read.");
  wklRCString().Display(XW_MSG_STOP, kMsgJournalDesignUnreadable, design_name_);
  return 0;
}

short arInvoiceEntrySession::CheckJournalDesign(bool terminate) {
  if (!Interactive()) return 1;
  static constexpr arJournalNeeds kNeeds{"ART", kTransactionRecord, kJournalKey, kMsgJournalDesignInvalid,
                                         "transaction", "appl, batch, source entry", kJournalDesignHelp};
  const short valid = ar_check_journal_design(journal_design_, design_def_, design_name_, kNeeds);
  // An invalid design is released whatever the caller asked. A valid one stays open only with
  // terminate false, which RunJournalHub uses because it still needs the handle.
  if (terminate || !valid) {
    tr_term_design(journal_design_);
    journal_design_ = 0;
  }
  return valid;
}

// ---- the batch ------------------------------------------------------------------------------

short arInvoiceEntrySession::ChooseBatch() {
  return ar_select_run_batch(*context_, this, {AR_SOURCE_INVOICES, kBatchTypeInvoices, ZZ_SELECT_OPEN_OR_NEW});
}

void arInvoiceEntrySession::SelectBatch() {
  // A background run works in the batch of its interactive run, never in a new one.
  const qvBackgroundJob* job = Interactive() ? nullptr : xm_running_job();
  // Without a batch in the job there is nothing to post, and the run ends as failed before a
  // selection is tried.
  if (!Interactive() && (!job || job->batch.empty())) {
    x_log(std::to_string(task_.ID()), "The background run has no batch of its interactive run to post.");
    end_status_ = QV_TASK_FAILED;
    return Free();
  }
  const short answer = ChooseBatch();
  // A cancelled selection ends the task as cancelled, any other answer but a chosen batch as
  // failed.
  if (answer != ZZ_SELECT_CHOSEN) {
    end_status_ = answer == ZZ_SELECT_CANCELLED ? QV_TASK_CANCELLED : QV_TASK_FAILED;
    return Free();
  }
  // A macro replay also runs without windows but counts as interactive, so it reaches the hub
  // without the check of a handed-over batch.
  if (!ar_runs_without_windows()) return OpenWindow();
  if (!Interactive() && !HandedBatchMayBePosted()) {
    end_status_ = QV_TASK_FAILED;
    return Free();
  }
  RunJournalHub();
}

bool arInvoiceEntrySession::HandedBatchMayBePosted() const {
  const std::string log_id = std::to_string(task_.ID());
  const std::string selected = context_->batch->BatchID();
  // The selection found the batch of invoice entry and locked it: nobody else works in it.
  const short file = context_->transaction_file;
  // The record is cleared and then given the three fields of the batch key, so nothing left from
  // an earlier record takes part in the read.
  xio_clr_record(file, kBatchRecord);
  put_text_field(file, kBatchRecord, "BAPPL", "AR");
  put_text_field(file, kBatchRecord, "BATCH", selected);
  put_number(file, kBatchRecord, "BSOURCE", AR_SOURCE_INVOICES);
  const short read = xio_rd_record(file, kBatchRecord, kBatchKey, 0);
  // Status and type are looked at only after a successful read. A missing batch, one that is not
  // open and one of a type other than 3 all give false.
  const bool open = read == XIO_OK && number_field(file, kBatchRecord, "BSTATUS") == static_cast<double>(ZZ_BATCH_OPEN) &&
                    number_field(file, kBatchRecord, "BTYPE") == kBatchTypeInvoices;
  if (!open)
    x_log(log_id, "The batch " + ar_loggable(selected) + " handed to the background run is not an open batch of " +
                      "invoice entry; nothing is posted.");
  return open;
}

// ---- the window -----------------------------------------------------------------------------

void arInvoiceEntrySession::OpenWindow() {
  SetStage(Stage::Entering);
  const short id = static_cast<short>(task_.ID());
  // The session itself is stored as the window's data, where ar_invoice_main_proc finds it again.
  main_window_ = xw_display_panel(screen_, "EI", "MAIN", id, ar_invoice_main_proc, this);
  if (main_window_ == 0) {
    x_log(std::to_string(id), "The panel EI/MAIN cannot be opened.");
    end_status_ = QV_TASK_FAILED;
    return Free();
  }
  // Both grids keep working with addresses of session members such as the edit lists and the
  // defaults, so the session must outlive them.
  distributions_ = std::make_unique<EIdistGrid>(id, screen_, main_window_, "EP", "DFGRID", "DSGRID", 1, context_,
                                                gl_update_, jc_update_, contracts_.get(), job_cost_.get(),
                                                &edited_list_, &additional_list_, tax_file_);
  distributions_->SetContext(&defaults_, account_helper_.get());
  distributions_->SetupColumns(*view_);
  // Notes for distributions are set up only when a job cost or a ledger file is open.
  if (JobCostFile() > 0 || LedgerFile() > 0) distributions_->InitNotes(0, 0, 0, 0, "");
  invoices_ = std::make_unique<InvoiceGrid>(id, C3_FILE_MODE, screen_, main_window_, "EI", "FGRID", "SGRID", 1,
                                            context_, gl_update_, jc_update_, contracts_.get(), job_cost_.get(),
                                            &edited_list_, &additional_list_, invoices_gl_journal_, tax_file_);
  invoices_->SetDefaults(&defaults_);
  invoices_->SetupColumns(*view_);
  invoices_->InitNotes(31, 10, context_->activity_file, 2, wklRepTermCode("<306I>").c_str());
  ar_place_grid_windows(main_window_, {invoices_.get(), distributions_.get()});
  xw_set_active_window(main_window_);
  distributions_->InfoPanel().Clear();
  invoices_->SetWindowTitle();
  draw_numbers_ = std::make_unique<arDocNumber>(arDocNumber::kDraw, context_->master_file, &task_, contracts_.get());
  invoice_numbers_ = std::make_unique<arDocNumber>(arDocNumber::kInvoice, context_->master_file, nullptr, nullptr);
  invoices_->SetNumberGenerators(draw_numbers_.get(), invoice_numbers_.get());
  invoices_->FillInvoices();
  current_grid_ = 1;
  xw_refresh();
}

short ar_invoice_main_proc(short window, short message, short field, short type, short id, long a5, long a6) {
  auto* session = static_cast<arInvoiceEntrySession*>(xw_get_data(window));
  // Messages are dropped in every other stage. While the hub prints, the user cannot work in the
  // grids, and while the session is freed, the grids are gone before the window is closed.
  if (!session || session->CurrentStage() != arInvoiceEntrySession::Stage::Entering) return 1;
  return session->OnMainWindowMessage(message, field, type, id, a5, a6);
}

short arInvoiceEntrySession::OnMainWindowMessage(short message, short field, short type, short id, long a5, long a6) {
  switch (message) {
    case XW_MSG_ACTIVATED:
      // For this message the field argument carries a window handle, which decides the current
      // grid before its event is handled.
      IdentifyGrid(field);
      if (current_grid_ == 1) OnInvoiceGridEvent(id);
      else if (current_grid_ == 3) OnDistributionGridEvent(id);
      return 1;
    case XW_MSG_RESIZED:
      invoices_->ResizeGrid(AR_GRID_ROWS_AFTER_RESIZE);
      distributions_->ResizeGrid(AR_GRID_ROWS_AFTER_RESIZE);
      return 1;
    case XW_MSG_CLOSE_REQUEST:
      // Closing after Finish keeps the window; otherwise the run ends with what is stored.
      invoices_->SetExitStatus(invoices_->ExitStatus() == C3_EXIT_FINISHED ? C3_EXIT_CONFIRMED : C3_EXIT_DONE);
      // A finished run was set to confirmed above, so EndOrStay keeps the window. Otherwise the
      // session is deleted here, and the return after it uses no member.
      EndOrStay();
      return 0;
    case XW_MSG_FIELD_EVENT: {
      // The buttons of the window are the current grid's.
      c3Grid& grid = current_grid_ == 3 ? static_cast<c3Grid&>(*distributions_) : static_cast<c3Grid&>(*invoices_);
      grid.OnWindowMessage(main_window_, message, field, type, id, a5, a6);
      // The current grid is read again on purpose: while the grid handled the message it may have
      // sent one that moved the focus and changed the number.
      if (current_grid_ == 3) OnDistributionGridEvent(0);
      else OnInvoiceGridEvent(1);
      return 1;
    }
    case AR_MSG_INVOICE_ROW_DONE:
      // The lines shown belonged to the row that is now done, so the distribution grid is emptied
      // for the next one.
      distributions_->ResetGrid();
      distributions_->ClearIcon();
      return 1;
    case AR_MSG_TO_DISTRIBUTIONS:
      // The grid that loses the focus is told first, then the one that gets it, and the number
      // changes last. The message for leaving the distributions runs the same way in reverse.
      invoices_->HandOverToDistributions();
      distributions_->ResumeEditing(false);
      current_grid_ = 3;
      return 1;
    case AR_MSG_LEFT_DISTRIBUTIONS:
      distributions_->LeaveToInvoiceGrid();
      invoices_->ReturnFromDistributions(false);
      current_grid_ = 1;
      return 1;
    default:
      return 1;
  }
}

void arInvoiceEntrySession::IdentifyGrid(short window) {
  // A grid owns two windows, its header and its body. Window 0 is ruled out so that it cannot
  // match a handle that is not set.
  const auto owns = [window](const c3Grid& grid) {
    return window != 0 && (window == grid.ControlBlock()->header_window || window == grid.ControlBlock()->grid_window);
  };
  // A window that belongs to neither grid leaves the current grid as it was.
  if (owns(*invoices_)) current_grid_ = 1;
  else if (owns(*distributions_)) current_grid_ = 3;
}

void arInvoiceEntrySession::OnInvoiceGridEvent(short id) {
  if (invoices_->DistributionsRequested() == IG_DISTRIBUTIONS_REQUESTED) {
    invoices_->InfoPanel().Clear();
    // The row goes into the shared defaults first, because the distribution grid reads the invoice
    // it works for from there.
    invoices_->CopyRowToDefaults();
    distributions_->SetDistributionsTitle();
    distributions_->InfoPanel().Redraw();
    // Lines the user left part-way are taken up again; otherwise the grid starts with fresh lines.
    if (defaults_.distribution_grid_left) distributions_->ResumeEditing(true);
    else distributions_->ResetLines();
    // Without clearing the request, the next event would send the user to the distributions again.
    invoices_->ClearDistributionsRequested();
    current_grid_ = 3;
    return;
  }
  // Leaving and finishing can both delete the session, so each of these cases returns straight
  // away.
  switch (invoices_->NextTaskStep(id)) {
    case c3Grid::TaskStep::Leave: return EndOrStay();
    case c3Grid::TaskStep::Finish: return RunJournalHub();
    case c3Grid::TaskStep::FinishTakenBack: run_result_ = 2; return;
    case c3Grid::TaskStep::Stay: return;
  }
}

void arInvoiceEntrySession::OnDistributionGridEvent(short /*id*/) {
  switch (distributions_->ExitStatus()) {
    case C3_EXIT_CANCEL:
    case C3_EXIT_DONE:
    case C3_EXIT_NOTHING_ENTERED:
    case C3_EXIT_CONFIRMED:
      // The status goes back to stay, otherwise the next event would count as another end of the
      // distributions.
      distributions_->SetExitStatus(C3_EXIT_STAY);
      xw_clr_button(main_window_, 0);
      distributions_->InfoPanel().Clear();
      invoices_->SetActiveField();
      invoices_->ReturnFromDistributions(true);
      current_grid_ = 1;
      return;
    default:
      return;
  }
}

void arInvoiceEntrySession::EndOrStay() {
  const short status = invoices_->ExitStatus();
  // This status comes from a close request after Finish. It is used up here, so that a second
  // close request ends the run.
  if (status == C3_EXIT_CONFIRMED) {
    invoices_->SetExitStatus(C3_EXIT_STAY);
    return;
  }
  if (status == C3_EXIT_CANCEL || status == C3_EXIT_DONE) zc_set_prog_status(task_.ID(), 2);
  invoices_->SetExitStatus(C3_EXIT_NOTHING_ENTERED);
  Free();
}

// ---- printing and posting -------------------------------------------------------------------

void arInvoiceEntrySession::RunJournalHub() {
  // From here on the window procedure ignores messages until HubDone puts the stage back to
  // entering.
  SetStage(Stage::Printing);
  run_result_ = 1;
  xh_hub_def hub =
      ar_journal_hub(task_, "Enter Invoice Journal", ar_invoice_print_and_post, ar_invoice_hub_done, this);
  // The design is loaded again because set-up released it. CheckJournalDesign gets false so that
  // the handle survives for the hub's set-up.
  if (InitJournalDesign() == 0 || CheckJournalDesign(false) == 0) {
    run_result_ = 3;
    // Result 3 makes HubDone free the session, so nothing may follow this call.
    return HubDone(XH_FAILED);
  }
  tr_setup_user_hub(journal_design_, &hub.setup);
  tr_term_design(journal_design_);
  journal_design_ = 0;
  // The hand-over must be complete before the hub starts, since the background run knows only what
  // was saved.
  PrepareBackgroundRun();
  // The end callback may free the session: nothing of it is used after the hub.
  xh_process_hub(&hub);
}

void arInvoiceEntrySession::PrepareBackgroundRun() {
  if (!Interactive()) return;
  task_.InitBackground();
  if (!task_.AllowBackground()) return;
  const unsigned short id = task_.ID();
  ar_hand_entry_files(id, *context_, LedgerFile(), JobCostFile());
  // The flags tell the background run whether to open ledger and job cost. They must be set before
  // SaveRunOptions stores them.
  ledger_handed_ = LedgerFile() > 0 ? 1 : 0;
  job_cost_handed_ = JobCostFile() > 0 ? 1 : 0;
  const short task = static_cast<short>(id);
  contract_entry_cnt_ = contracts_ && contracts_->EntryExists(task, "CNT", 0) ? 1 : 0;
  contract_entry_cnc_ = contracts_ && contracts_->EntryExists(task, "CNC", 0) ? 1 : 0;
  SaveRunOptions();
}

bool arInvoiceEntrySession::PrintAndPost(xh_print_def* print) {
  const unsigned short id = task_.ID();
  zc_set_prog_status(id, 1);
  arEntryPosting posting(id, context_, gl_update_, jc_update_, contracts_.get());
  posting.TakePrinter(print->printer);
  run_result_ = 1;
  const bool entries = HasEntries(false, false);
  short answer = 0;
  // An empty batch raises no question: the answer stays 0, so the journal is still printed but
  // nothing is posted. A false return is a cancel and skips both.
  if (entries && !posting.AskToPost(answer)) run_result_ = 2;
  if (run_result_ == 1) {
    if (Interactive()) AR_PRINT_RECAP(context_, &recap_list_);
    // Only posting goes to a background run: what the user does not post is not handed over.
    const bool posted_later = task_.AllowBackground() && answer == 1;
    // If the user prints without posting, the background run prepared earlier has no work and is
    // called off. With answer 1 it stays, and this run prints but leaves the posting to it.
    if (task_.AllowBackground() && !posted_later) task_.TermBackground();
    PrintJournal(print);
    // The result is tested again because PrintJournal sets it to 3 on failure, and a batch without
    // its journal must not be posted.
    if (run_result_ == 1 && answer == 1 && !posted_later) {
      posting.AddBatch(context_->batch_info->batch_id, AR_SOURCE_INVOICES, context_->batch_info->location);
      posting.Post(print->printer, nullptr);
    }
  }
  // This also runs after a cancel, since AskToPost may already have started the modules.
  if (entries) posting.Term();
  // A failed journal (3) also gives true here. HubDone turns it into a failed end of the task.
  return run_result_ != 2;
}

void arInvoiceEntrySession::PrintJournal(xh_print_def* print) {
  const short printer = print->printer;
  // Never the journal of every batch: without this batch's ranges nothing is printed.
  if (SetJournalRanges(print) == 0 || InitJournalDesign() == 0) {
    // The ranges may exist although the design failed, so they are released here if they were
    // made.
    if (print->ranges) xr_term_ranges(print->ranges);
    print->ranges = 0;
    run_result_ = 3;
    return;
  }
  // Printer and ranges can be set only now, because InitJournalDesign has just emptied the
  // definition.
  design_def_.printer = printer;
  design_def_.ranges = print->ranges;
  const short printed = tr_print_design(journal_design_, &design_def_);
  tr_term_design(journal_design_);
  journal_design_ = 0;
  xr_term_ranges(print->ranges);
  // Both fields hold the same released handle, so both are cleared.
  print->ranges = design_def_.ranges = 0;
  // The edit lists follow only a journal that came out whole. A result of 0 from the design print
  // means success.
  if (printed == 0 && xp_status(printer) == XP_READY) {
    ar_print_edit_lists(task_.ID(), printer);
  }
  // The printer is asked once more, because it can also fail during the edit lists. That too stops
  // the posting.
  if (printed != 0 || xp_status(printer) != XP_READY) {
    x_log(std::to_string(task_.ID()), "The journal could not be printed; nothing is posted.");
    run_result_ = 3;
  }
}

void arInvoiceEntrySession::HubDone(short hub_result) {
  // Cancelling the print selection is a cancel too: nothing was printed or posted.
  if (hub_result == XH_CANCELLED) run_result_ = 2;
  // Only a run with a window returns to entry. A cancelled run without one falls through and ends
  // as cancelled.
  if (run_result_ == 2 && main_window_ != 0) {
    if (task_.AllowBackground()) task_.TermBackground();
    run_result_ = 1;
    // The stage is set back before the grid is made active, so that messages this causes reach the
    // session again.
    SetStage(Stage::Entering);
    invoices_->SetExitStatus(C3_EXIT_STAY);
    invoices_->SetActiveField();
    return;
  }
  // The end status stays 0 only for result 1 with XH_DONE. Result 2 gives cancelled; result 3, or
  // result 1 with a failed hub, gives failed.
  if (run_result_ != 1 || hub_result != XH_DONE) end_status_ = run_result_ == 2 ? QV_TASK_CANCELLED : QV_TASK_FAILED;
  Free();
}

bool arInvoiceEntrySession::HasEntries(bool with_additional, bool this_run_only) {
  // Runs with a window ask the grid. The others have no grid and look in the transaction file
  // first, then in the print files.
  if (invoices_) return invoices_->HasEntries(with_additional ? 1 : 0, this_run_only ? 1 : 0) != 0;
  return TransactionsOfBatch(this_run_only) || zp_print_file_has_lines(edited_list_.handle) ||
         (with_additional && zp_print_file_has_lines(additional_list_.handle));
}

bool arInvoiceEntrySession::TransactionsOfBatch(bool this_run_only) const {
  const short file = context_->transaction_file;
  const std::string batch = context_->batch->BatchID();
  if (file <= 0 || batch.empty()) return false;
  // The last key field, TENTLIN, stays cleared, so the read for greater or equal lands on the
  // first entry of the batch.
  xio_clr_record(file, kTransactionRecord);
  put_text_field(file, kTransactionRecord, "TAPPL", "AR");
  put_text_field(file, kTransactionRecord, "TBATCH", batch);
  put_number(file, kTransactionRecord, "TSOURCE", AR_SOURCE_INVOICES);
  for (short read = xio_rd_ge(file, kTransactionRecord, kEntryKey, 0); read == XIO_OK;
       read = xio_rd_next(file, kTransactionRecord, kEntryKey, 0)) {
    // Records come in key order, so the first one of another application, batch or source means
    // the batch has no more entries.
    if (text_field(file, kTransactionRecord, "TAPPL") != "AR" ||
        text_field(file, kTransactionRecord, "TBATCH") != batch ||
        number_field(file, kTransactionRecord, "TSOURCE") != AR_SOURCE_INVOICES)
      return false;
    // Any entry will do unless this run's are asked for. With entries of runs 4 and 7 and context
    // run 7, the first is passed over and the second gives true.
    if (!this_run_only || number_field(file, kTransactionRecord, "TRUN") == context_->run) return true;
  }
  return false;
}

short arInvoiceEntrySession::SetJournalRanges(xh_print_def* print) {
  // The caller owns the ranges handle and must release it; PrintJournal does so on both its paths.
  print->ranges = ar_batch_journal_ranges(context_->transaction_file, kJournalKey, "TAPPL,TBATCH,TSOURCE,TRDPLOC",
                                          context_->batch->BatchID(), AR_SOURCE_INVOICES);
  return print->ranges;
}

// ---- the hub's callbacks --------------------------------------------------------------------

short ar_invoice_print_and_post(void* session, xh_print_def* print) {
  // The hub writes the output unless the run was cancelled.
  return static_cast<arInvoiceEntrySession*>(session)->PrintAndPost(print) ? 0 : 1;
}

void ar_invoice_hub_done(void* session, short hub_result) {
  // The session may be deleted when this returns, so the hub's context pointer is not used again.
  static_cast<arInvoiceEntrySession*>(session)->HubDone(hub_result);
}

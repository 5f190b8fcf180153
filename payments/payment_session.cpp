/*
 * Runs one payment entry task from opening its files to posting its deposits. Start builds a
 * session that owns itself: SetUp walks a chain of steps, Run opens the window, and window
 * messages then drive three grids, with current_grid_ deciding whose state is read after an event.
 * Finishing the entries hands control to the journal hub, which calls back into PrintAndPost and
 * then HubDone; both share run_result_ to tell success, cancel and failure apart. The run ends
 * through Free, whose delete reaches the destructor that ends the task, so code that may have
 * freed the session must return without touching it.
 */
#include "payments/payment_session.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "app/activity.h"
#include "app/application.h"
#include "app/binding.h"
#include "app/cashmgmt.h"
#include "app/constants.h"
#include "app/contracts.h"
#include "app/gl_account_helper.h"
#include "app/helpers.h"
#include "app/messages.h"
#include "app/settings.h"
#include "entry/entry_run.h"
#include "entry/grid_layout.h"
#include "entry/invoice_selection.h"
#include "entry/journal_design.h"
#include "entry/posting.h"
#include "entry/views.h"
#include "entry/write_off.h"
#include "payments/deposit_grid.h"
#include "payments/deposit_window.h"
#include "payments/payment_dist_grid.h"
#include "payments/payment_grid.h"
#include "platform/framework/application.h"
#include "platform/base/date.h"
#include "platform/base/fatal.h"
#include "platform/batch/batch.h"
#include "platform/control/control.h"
#include "platform/io/io.h"
#include "platform/print/printer.h"
#include "platform/print/ranges.h"
#include "platform/ui/record_list.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace {

constexpr short kPaymentJournal = 1, kAdjustJournal = 2;
constexpr short kTransactionRecord = 1;
constexpr short kDepositKey = 0;    // DBANK, DDATE, DID
constexpr short kEntryKey = 1;      // TAPPL, TBATCH, TSOURCE, TENTLIN
constexpr int kMsgPaymentDesignInvalid = 10228, kMsgAdjustDesignInvalid = 10376;
constexpr int kMsgJournalDesignUnreadable = 10361;
constexpr int kMsgNoCashManagement = 11030, kMsgNoActiveBank = 11031, kMsgCashManagementRefused = 11032,
              kMsgDepositNotPosted = 11033;

// What each journal needs of its design.
constexpr arJournalNeeds kPaymentNeeds{"ARA", AR_DEPOSIT_RECORD, kDepositKey, kMsgPaymentDesignInvalid, "deposit",
                                       "bank, deposit date, deposit id", 5};
constexpr arJournalNeeds kAdjustNeeds{"ART", kTransactionRecord, kEntryKey, kMsgAdjustDesignInvalid, "transaction",
                                      "appl, batch, source entry", 7};

// Takes a pointer so that the handle is zeroed too: a second call does nothing, and neither does
// one for a file that never opened and left a zero or negative number.
void close_file(short* file) {
  if (*file > 0) xio_cls_file(*file);
  *file = 0;
}

}  // namespace

// ---- the task ----------------------------------------------------------------------------------

void PaymentsTask::Start() {
  xw_start_wait("");
  const short screen = ar_application() ? ar_application()->ScreenFile().Handle() : 0;
  // Made with plain new because the session outlives this call: the window carries its pointer and
  // it deletes itself in Free. Both branches below may already have done so, so nothing after them
  // uses the pointer.
  auto* session = new arPaymentEntrySession(*this, screen);
  if (!session->SetUp()) session->Free();
  else session->Run();
  xw_stop_wait();
}

// ---- construction and the end ------------------------------------------------------------------

arPaymentEntrySession::arPaymentEntrySession(arTask& task, short screen) : task_(task), screen_(screen) {
  // The qualified name calls the base start directly. A virtual call would land in
  // PaymentsTask::Start, which is what built this session, and would go on building sessions
  // without end.
  task_.qvTask::Start();
  const unsigned short id = task_.ID();
  context_ = ar_new_activity_info(id);
  context_->batch->SetOldReleaseMethod(true);
  cash_management_ = std::make_unique<arCMInterface>(static_cast<short>(id));
  // The set-up steps and InitJournal test both update pointers for null before they use them; code
  // added to this class has to do the same.
  ar_new_update_contexts(id, context_, &jc_update_, &gl_update_);
}

// Members are let go by hand because the order matters: the grids and the deposit window were
// given raw pointers to the contexts, the contracts and cash management, so those go after them.
// It also runs after a set-up that stopped halfway, hence the null tests before the grids and
// windows are used.
arPaymentEntrySession::~arPaymentEntrySession() {
  // The grids go before the window they draw their buttons in, and before the deposits they count.
  if (distributions_) distributions_->CloseGrid(0);
  items_.reset();
  payments_.reset();
  distributions_.reset();
  view_.reset();
  // The window is closed only while it still carries this session as its data; a number that no
  // longer leads back here is left alone.
  if (main_window_ && xw_get_data(main_window_) == this) xw_cls_window(main_window_);
  if (deposit_window_) {
    if (deposit_window_->Window()) xw_cls_window(deposit_window_->Window());
    deposit_window_->Release();
    deposit_window_.reset();
  }
  account_helper_.reset();
  context_->batch->Terminate();
  // Matches OpenPrintFiles, which opens the three lists in interactive runs only.
  if (Interactive()) ar_close_edit_lists(&edited_list_, &additional_list_, &recap_list_);
  for (short* file : {&context_->master_file, &context_->transaction_file, &context_->activity_file, &view_file_,
                      &standard_file_, &tax_file_})
    close_file(file);
  // OpenTax put the same handle here and in tax_file_, and the loop has just closed it, so this
  // copy is cleared and not closed a second time.
  context_->tax_master_file = 0;
  AR_FREE_RECAP_INFO(context_);
  ar_free_activity_info(context_);
  cash_management_.reset();
  ar_free_update_contexts(&jc_update_, &gl_update_);
  contracts_.reset();
  // end_status_ keeps its initial 0 unless a step on the way set it to failed or cancelled.
  task_.End(end_status_);
}

// The stage becomes Ended before the delete, so that messages arriving while the windows close are
// turned away by ar_payments_main_proc and do not reach a half-destroyed session.
void arPaymentEntrySession::Free() {
  SetStage(Stage::Ended);
  delete this;
}

bool arPaymentEntrySession::Interactive() const { return ar_entry_run_interactive(); }

void arPaymentEntrySession::SetStage(Stage stage) {
  // The check compares the old stage with the new one, so it has to come before the assignment.
  ar_check_entry_stage(stage_, stage);
  stage_ = stage;
}

// ---- the set-up chain -------------------------------------------------------------------------

short arPaymentEntrySession::SetUp() {
  using Step = short (arPaymentEntrySession::*)();
  // The order carries data. ReadSettings yields the taxes_ that OpenTax tests and the first design
  // names; OpenViewFile and OpenJobCost yield the files that LoadView hands to the view; LoadView
  // may replace the payment design's name before InitPaymentJournal reads it. A new step goes
  // after the ones whose results it needs.
  constexpr Step kSteps[] = {
      &arPaymentEntrySession::OpenActivityFile,   &arPaymentEntrySession::ReadSettings,
      &arPaymentEntrySession::OpenTransactionFile, &arPaymentEntrySession::OpenViewFile,
      &arPaymentEntrySession::OpenContractInterface, &arPaymentEntrySession::CheckCashManagement,
      &arPaymentEntrySession::OpenStandardFile,   &arPaymentEntrySession::OpenJobCost,
      &arPaymentEntrySession::OpenGeneralLedger,  &arPaymentEntrySession::OpenTax,
      &arPaymentEntrySession::LoadView,           &arPaymentEntrySession::OpenPrintFiles,
      &arPaymentEntrySession::InitPaymentJournal,
  };
  for (const Step step : kSteps)
    if ((this->*step)() == 0) {
      end_status_ = QV_TASK_FAILED;
      return 0;
    }
  // With terminate true both designs are only tried out and released; SetUpJournal and
  // PrintJournal open them again when they are needed. The test stops at the first 0, so the
  // adjustment design is not opened after a bad payment design. Freeing the session is left to
  // Start.
  if (ValidatePaymentJournal(true) == 0 || InitAdjustJournal() == 0 || ValidateAdjustJournal(true) == 0) {
    end_status_ = QV_TASK_FAILED;
    return 0;
  }
  return 1;
}

short arPaymentEntrySession::OpenActivityFile() {
  short status = 0;
  context_->activity_file = ar_open_entry_file(AR_OPEN_ACTIVITY_FILE, static_cast<short>(task_.ID()), 1, 0, &status);
  return status == 0 && context_->activity_file > 0 ? 1 : 0;
}

short arPaymentEntrySession::ReadSettings() {
  short status = 0;
  context_->master_file = ar_open_entry_file(AR_OPEN_MASTER_FILE, static_cast<short>(task_.ID()), 0, 0, &status);
  if (status != 0 || context_->master_file <= 0) return 0;
  if (!Interactive()) return 1;
  arSettings settings(context_->master_file);
  // Settings that cannot be attached do not stop the chain: the members keep their declared
  // values, that is empty design names, no taxes and distributions that cannot be changed.
  if (settings.AttachColumns(false) != XIO_OK) return 1;
  ar_copy_text_256(payment_design_name_, settings.SPMTDSN.Get().c_str());
  ar_copy_text_256(adjust_design_name_, settings.SADJDSN.Get().c_str());
  payments_gl_journal_ = settings.SPMTJRN.Value();
  distributions_change_ = settings.SDSTCHG.Get();
  apply_cash_ = settings.SAPPCAS.Get();
  cash_order_ = settings.SCASORD.Get();
  taxes_ = settings.STAXES.Get();
  tax_retainage_ = settings.STAXRET.Get();
  return 1;
}

short arPaymentEntrySession::OpenTransactionFile() {
  short status = 0;
  context_->transaction_file = ar_open_entry_file(AR_OPEN_TRANSACTION_FILE, static_cast<short>(task_.ID()), 2, 0, &status);
  if (status != 0 || context_->transaction_file <= 0) return 0;
  context_->batch->ApplPart("AR")->SetFileNumber(context_->transaction_file);
  // The run number comes out of the transaction file, so that file must be open first.
  // WriteOffConditions later compares TRUN with it to keep this run's write-offs apart from those
  // of other runs.
  if (Interactive()) context_->run = zc_increment_lastrun(task_.ID(), context_->transaction_file, 1);
  return 1;
}

short arPaymentEntrySession::OpenViewFile() {
  if (!Interactive()) return 1;
  short status = 0;
  view_file_ = ar_open_entry_file(AR_OPEN_VIEW_FILE, static_cast<short>(task_.ID()), 0, 0, &status);
  return status == 0 && view_file_ > 0 ? 1 : 0;
}

short arPaymentEntrySession::OpenContractInterface() {
  const short id = static_cast<short>(task_.ID());
  contracts_ = std::make_unique<ContractInterface>();
  // Inactive contracts are no failure. The object is kept all the same, because the grids and the
  // posting are handed its pointer either way.
  if (!contracts_->InterfaceActive()) return 1;
  if (contracts_->Open(id) == 0) return 0;
  const short answer = contracts_->WriteEntry(id, "CNC", 0, 0, nullptr);
  return answer == 0 || answer == 3 ? 1 : 0;
}

short arPaymentEntrySession::CheckCashManagement() {
  // Payments are entered in bank deposits of cash management: without it the task cannot run,
  // and the user is told why.
  arCMInterface& cm = *cash_management_;
  // Holds the first reason that applies, so the user gets one message. The tests depend on their
  // order: Application() is used by the second only after the first has found it non-null.
  int refusal = 0;
  if (!cm.Application() || !cm.BankAccount() || !cm.Deposit()) refusal = kMsgNoCashManagement;
  else if (cm.Application()->Query(CM_QUERY_DEPOSITS, 0) != 1) refusal = kMsgNoActiveBank;
  else if (!cm.Check(context_->batch)) refusal = kMsgCashManagementRefused;
  if (refusal == 0) return 1;
  x_log(std::to_string(task_.ID()), wklRCString().Get(refusal));
  wklRCString().Display(XW_MSG_STOP, refusal);
  return 0;
}

short arPaymentEntrySession::OpenStandardFile() {
  if (!Interactive()) return 1;
  short status = 0;
  standard_file_ = ar_open_entry_file(AR_OPEN_STANDARD_FILE, static_cast<short>(task_.ID()), 0, 0, &status);
  context_->standard_file = standard_file_ > 0 ? standard_file_ : short{0};
  // This file, job cost, the general ledger and tax are optional: only a cancelled open stops the
  // chain. After any other failure the handle is not set and the run goes on without the file,
  // unlike the activity, master, transaction and view files, whose failure ends the set-up.
  return status == XIO_CANCELLED ? 0 : 1;
}

short arPaymentEntrySession::OpenJobCost() {
  if (!jc_update_ || !Interactive()) return 1;
  arFileOpenRequest request{};
  request.command_id = jc_update_->command_id;
  const short status = JC_OPEN_MASTER_FILE(&request, 0);
  const short file = ar_opened_file(status, request);
  if (file > 0) jc_update_->master_file = file;
  return status == XIO_CANCELLED ? 0 : 1;
}

short arPaymentEntrySession::OpenGeneralLedger() {
  if (!gl_update_ || !Interactive()) return 1;
  short status = 0;
  const short file = ar_open_entry_file(GL_OPEN_MASTER_FILE, gl_update_->command_id, 0, 0, &status);
  if (file > 0) gl_update_->master_file = file;
  return status == XIO_CANCELLED ? 0 : 1;
}

short arPaymentEntrySession::OpenTax() {
  if (!Interactive() || !taxes_) return 1;
  short status = 0;
  const short file = ar_open_entry_file(TX_OPEN_MASTER_FILE, static_cast<short>(task_.ID()), 0, 0, &status);
  if (file > 0) tax_file_ = context_->tax_master_file = file;
  return status == XIO_CANCELLED ? 0 : 1;
}

short arPaymentEntrySession::LoadView() {
  if (!Interactive()) return 1;
  view_ = std::make_unique<PAYMENT_VIEW>(view_file_, jc_update_ ? jc_update_->master_file : short{0},
                                         context_->master_file);
  if (view_->Load(task_.ViewName(), false) != XIO_OK) {
    x_log(std::to_string(task_.ID()), "The entry view cannot be read.");
    return 0;
  }
  char design[256];
  view_->GetDesignName(design);
  // A design named by the view wins over the one from the settings; an empty name leaves the
  // settings' design in place. The adjustment design has no such override.
  if (design[0]) ar_copy_text_256(payment_design_name_, design);
  return 1;
}

short arPaymentEntrySession::OpenPrintFiles() {
  if (!Interactive()) return 1;
  return ar_open_edit_lists(task_.ID(), context_, jc_update_, gl_update_, &edited_list_, &additional_list_,
                            &recap_list_);
}

// Both journals share design_def_, so a call wipes what the other journal left there, and one must
// be finished with before the other is opened. The design handle is overwritten without being
// terminated: callers must have terminated the previous one.
short arPaymentEntrySession::InitJournal(short kind) {
  const char* name = kind == kPaymentJournal ? payment_design_name_ : adjust_design_name_;
  short& design = kind == kPaymentJournal ? payment_design_ : adjust_design_;
  design_def_ = {};
  // Copies the whole array, terminator included. This holds only while design_def_.name is no
  // larger than the 256 bytes of the two name members.
  std::memcpy(design_def_.name, name, sizeof design_def_.name);
  // Only a plain name of the design folder is taken, wherever the name came from.
  if (!wklValidateDesignNameAndAddPath(design_def_.name, 1)) design_def_.name[0] = '\0';
  design_def_.task = static_cast<short>(task_.ID());
  design_def_.kind = kind;
  const short files[] = {context_->activity_file, context_->master_file, context_->transaction_file,
                         gl_update_ ? gl_update_->master_file : short{0}};
  const char* codes[] = {"ARA", "ARM", "ART", "GLM"};
  // Stops at the first file that is not open, so the entries fill without gaps: with no ledger
  // file the first three are set and the GLM entry stays zero. A code is three letters and its
  // terminator, hence the 4 bytes.
  for (int i = 0; i < 4 && files[i] > 0; ++i) {
    design_def_.files[i] = files[i];
    std::memcpy(design_def_.codes[i], codes[i], 4);
  }
  design = design_def_.name[0] ? tr_init_design(&design_def_) : 0;
  if (design != 0) return 1;
  x_log(std::to_string(task_.ID()), "A journal design cannot be read.");
  wklRCString().Display(XW_MSG_STOP, kMsgJournalDesignUnreadable, name);
  return 0;
}

short arPaymentEntrySession::ValidateJournal(short kind, bool terminate) {
  short& design = kind == kPaymentJournal ? payment_design_ : adjust_design_;
  short valid = 1;
  // Without a user the design is not checked and valid stays 1.
  if (Interactive())
    valid = ar_check_journal_design(design, design_def_, kind == kPaymentJournal ? payment_design_name_ : adjust_design_name_,
                                    kind == kPaymentJournal ? kPaymentNeeds : kAdjustNeeds);
  // An invalid design is released whatever the caller asked for, so an answer of 0 leaves nothing
  // to terminate. Only a valid design with terminate false stays open, which is what SetUpJournal
  // relies on.
  if (terminate || !valid) {
    tr_term_design(design);
    design = 0;
  }
  return valid;
}

short arPaymentEntrySession::InitPaymentJournal() { return InitJournal(kPaymentJournal); }
short arPaymentEntrySession::ValidatePaymentJournal(bool terminate) { return ValidateJournal(kPaymentJournal, terminate); }
short arPaymentEntrySession::InitAdjustJournal() { return InitJournal(kAdjustJournal); }
short arPaymentEntrySession::ValidateAdjustJournal(bool terminate) { return ValidateJournal(kAdjustJournal, terminate); }

// ---- the window -----------------------------------------------------------------------------

void arPaymentEntrySession::Run() {
  if (!ar_runs_without_windows()) return OpenMainWindow();
  // Deposits are entered in the window only: a run without windows has none to print or post.
  x_log(std::to_string(task_.ID()), "Enter Payments has no deposits to post in a run without windows.");
  // end_status_ is still 0, so the task ends as a completed run does and not as a failed one.
  Free();
}

void arPaymentEntrySession::OpenMainWindow() {
  SetStage(Stage::Entering);
  const short id = static_cast<short>(task_.ID());
  // Made before the deposit window and the grids, which are given its raw pointer; the destructor
  // drops it after them for the same reason.
  account_helper_ = std::make_unique<arGLAccountHelper>(context_, gl_update_, additional_list_.handle);
  deposit_window_ = std::make_unique<arDepositWindow>(context_, cash_management_.get(), account_helper_.get(), screen_);
  main_window_ = xw_display_panel(screen_, "EP", "MAIN", id, ar_payments_main_proc, this);
  if (main_window_ == 0) {
    x_log(std::to_string(id), "The panel EP/MAIN cannot be opened.");
    end_status_ = QV_TASK_FAILED;
    return Free();
  }
  distributions_ = std::make_unique<EPdistGrid>(id, screen_, main_window_, "EP", "DFGRID", "DSGRID", 1, context_,
                                                gl_update_, jc_update_, contracts_.get(), nullptr, &edited_list_,
                                                &additional_list_, tax_file_, account_helper_.get());
  distributions_->SetTaxesUsed(taxes_ ? 1 : 0);
  distributions_->SetTaxRetainage(tax_retainage_ ? 1 : 0);
  const bool tax_id = view_->FindColumn("TTAXID") != 0;
  // The second flag needs all three columns: a view with TTAXID and TTAXGP but no TTAXEX gives
  // true for the first flag and false for the second.
  distributions_->SetViewTaxColumns(tax_id, tax_id && view_->FindColumn("TTAXGP") && view_->FindColumn("TTAXEX"));
  distributions_->SetupColumns(*view_);
  // The job-cost and ledger codes of a distribution take their records' notes.
  if ((jc_update_ && jc_update_->master_file > 0) || (gl_update_ && gl_update_->master_file > 0))
    distributions_->InitNotes(0, 0, 0, 0, "");
  arPaymentGridSettings settings;
  settings.distributions_changeable = distributions_change_;
  settings.automatic = apply_cash_;
  settings.list_order = cash_order_;
  settings.job_column = view_->FindColumn("TJOB") != 0;
  settings.tax_file = tax_file_;
  payments_ = std::make_unique<paymentGrid>(id, screen_, main_window_, "EP", "PFGRID", "PSGRID", 1, context_, gl_update_,
                                            jc_update_, contracts_.get(), nullptr, account_helper_.get(), settings);
  payments_->SetupColumns(*view_);
  items_ = std::make_unique<depositGrid>(id, screen_, main_window_, "EP", "DIFGRID", "DISGRID", 2, context_, gl_update_,
                                         jc_update_, deposit_window_.get(), &edited_list_, &additional_list_,
                                         payments_gl_journal_, contracts_.get(), apply_cash_, cash_order_);
  items_->SetupColumns(*view_);
  items_->InitNotes(31, 10, context_->activity_file, AR_DEPOSIT_ITEM_RECORD, "Deposit Item");
  ar_place_grid_windows(main_window_, {items_.get(), payments_.get(), distributions_.get()});
  current_grid_ = 1;
  xw_set_active_window(main_window_);
  // Opened last, once the grids exist: requests to load a deposit or to delete its items come in
  // as messages of the main window and are served by items_.
  if (deposit_window_->Open(main_window_) == 0) {
    x_log(std::to_string(id), "The panel EP/DEPOSIT cannot be opened.");
    end_status_ = QV_TASK_FAILED;
    return Free();
  }
}

short ar_payments_main_proc(short window, short message, short field, short type, short id, long a5, long a6) {
  // Closing the window ends the run on 204: by 102 its session is gone.
  if (message == XW_MSG_DESTROYED) return 1;
  auto* session = static_cast<arPaymentEntrySession*>(xw_get_data(window));
  // Messages are dropped when the window carries no session and in every stage but Entering, so
  // the grids do not react while the hub prints or the session is being freed.
  if (!session || session->CurrentStage() != arPaymentEntrySession::Stage::Entering) return 1;
  return session->OnMainWindowMessage(message, field, type, id, a5, a6);
}

short arPaymentEntrySession::OnMainWindowMessage(short message, short field, short type, short id, long a5, long a6) {
  switch (message) {
    case XW_MSG_CLOSING:
      // The deposit window closed with no deposit: the run ends.
      EndOrStay();
      return 1;
    case XW_MSG_CLOSE_REQUEST:
      EndOrStay();
      return 0;
    case XW_MSG_ACTIVATED:
      // For an activation, field holds the window that took the focus.
      IdentifyGrid(field);
      if (current_grid_ == 1) OnItemGridEvent(id);
      else if (current_grid_ == 2) OnPaymentGridEvent();
      else OnDistributionGridEvent();
      return 1;
    case XW_MSG_RESIZED:
      for (c3Grid* grid : {static_cast<c3Grid*>(items_.get()), static_cast<c3Grid*>(payments_.get()),
                           static_cast<c3Grid*>(distributions_.get())})
        grid->ResizeGrid(AR_GRID_ROWS_AFTER_RESIZE);
      return 1;
    case XW_MSG_FIELD_EVENT: {
      // The buttons of the window are the current grid's.
      const short grid = current_grid_;
      if (grid == 3) distributions_->OnWindowMessage(main_window_, message, field, type, id, a5, a6);
      else if (grid == 2) payments_->OnWindowMessage(main_window_, message, field, type, id, a5, a6);
      else items_->OnWindowMessage(main_window_, message, field, type, id, a5, a6);
      // The grid's event may have ended the run.
      if (stage_ != Stage::Entering) return 1;
      if (grid == 3) OnDistributionGridEvent();
      else if (grid == 2) OnPaymentGridEvent();
      else OnItemGridEvent(1);
      return 1;
    }
    case AR_MSG_LOAD_DEPOSIT:
      items_->LoadDeposit();
      current_grid_ = 1;
      return 1;
    case AR_MSG_DELETE_DEPOSIT_ITEMS:
      // The deposit window removes the deposit's records only when every item went.
      return items_->DeleteAllItems() ? 1 : 0;
    case AR_MSG_SELECTION_ENDED:
      OnSelectionEnded(field);
      return 1;
    case AR_MSG_LEFT_DISTRIBUTIONS:
      // The focus went from the distributions to another grid.
      payments_->ReturnFromDistributions(0);
      current_grid_ = 2;
      return 1;
    default:
      return 1;
  }
}

// A grid is recognised by either of its two windows. Zero is ruled out first, or it would match a
// grid whose control block still holds a zero. When no grid owns the window, current_grid_ keeps
// its value, so focus elsewhere does not change the grid.
void arPaymentEntrySession::IdentifyGrid(short window) {
  const auto owns = [window](const c3Grid& grid) {
    return window != 0 && (window == grid.ControlBlock()->header_window || window == grid.ControlBlock()->grid_window);
  };
  if (owns(*items_)) current_grid_ = 1;
  else if (owns(*payments_)) current_grid_ = 2;
  else if (owns(*distributions_)) current_grid_ = 3;
}

void arPaymentEntrySession::OnItemGridEvent(short id) {
  // Looked at before the task step: an item that waits for its payments is not done, so the grid
  // is not asked yet whether to leave or finish.
  if (items_->PaymentGridRequest() == DI_PAYMENT_GRID_REQUESTED) return OpenPaymentGrid();
  switch (items_->NextTaskStep(id)) {
    case c3Grid::TaskStep::Leave: return EndOrStay();
    case c3Grid::TaskStep::Finish: return Finish();
    // The window stays open and the 2 is only noted; RunJournalHub puts 1 back before the next
    // printing.
    case c3Grid::TaskStep::FinishTakenBack: run_result_ = 2; return;
    case c3Grid::TaskStep::Stay: return;
  }
}

void arPaymentEntrySession::OpenPaymentGrid() {
  // Cleared at once, otherwise the next event of the item grid would open the payment grid again.
  items_->ClearPaymentGridRequest();
  const arDepositItem& item = items_->Item();
  // The item's fields are fixed arrays that may be full to the last byte with no terminator.
  // Taking the array by reference keeps its size, so strnlen stops in time: a 6-byte field holding
  // 6 characters yields all 6 and reads no further.
  const auto text = [](const auto& field) { return std::string(field, strnlen(field, sizeof field)); };
  payments_->SetDepositItem(text(item.PCUST).c_str(), item.PAMT, text(item.PREF).c_str(), text(item.PDESC).c_str());
  payments_->SetWindowTitle();
  payments_->SetExitStatus(C3_EXIT_STAY);
  current_grid_ = 2;
  payments_->LoadApplications();
}

void arPaymentEntrySession::OnPaymentGridEvent() {
  if (payments_->DistributionsOpen() == PG_DISTRIBUTIONS_OPEN) return OpenDistributions();
  const short status = payments_->ExitStatus();
  if (status == C3_EXIT_STAY || status == C3_EXIT_ACTIVATE_GRID) return;
  // Reset so that this exit is handled once; a status left standing would close the grid again on
  // its next event.
  payments_->SetExitStatus(C3_EXIT_STAY);
  // The item is stored next and its lists freed: the grid's buffer must not keep lines of them.
  payments_->FreeEdited();
  items_->ClearCustomerOfMiscellaneous();
  items_->AfterPaymentGrid();
  current_grid_ = 1;
  items_->SetActiveField();
  // Finished with applications that add up to the item: the item's line is saved where it waited.
  const bool finished = status == C3_EXIT_FINISHED || status == C3_EXIT_CONFIRMED;
  // ItemBalances is asked only after a finishing exit with the applications loaded. A cancel, or
  // applications that do not add up, resumes the item grid with false.
  items_->ResumeAfterApplications(finished && items_->ApplicationsLoaded() && items_->ItemBalances());
}

// The grid is built once in OpenMainWindow and used again for one payment after another, so the
// amount, title, lines and exit status left by the last payment are replaced here before it
// becomes current.
void arPaymentEntrySession::OpenDistributions() {
  distributions_->SetAmount(payments_->CurrentRowAmount());
  distributions_->SetDistributionsTitle();
  distributions_->ResetLines();
  distributions_->SetExitStatus(C3_EXIT_STAY);
  current_grid_ = 3;
}

// The five exits lead back to the payment grid the same way, cancel included; with any other
// status the distributions stay current.
void arPaymentEntrySession::OnDistributionGridEvent() {
  switch (distributions_->ExitStatus()) {
    case C3_EXIT_CANCEL:
    case C3_EXIT_DONE:
    case C3_EXIT_NOTHING_ENTERED:
    case C3_EXIT_FINISHED:
    case C3_EXIT_CONFIRMED:
      distributions_->SetExitStatus(C3_EXIT_STAY);
      xw_clr_button(main_window_, 0);
      current_grid_ = 2;
      payments_->SetActiveField();
      // 1 marks a return through the grid's own exit; when the focus merely moves away,
      // AR_MSG_LEFT_DISTRIBUTIONS passes 0.
      payments_->ReturnFromDistributions(1);
      return;
    default:
      return;
  }
}

// The result does not say who opened the selection, so the current grid decides. The payment grid
// just reloads. The item grid is waiting on a line and has to be resumed: at once when the money
// is used up or the selection failed, or later by OnPaymentGridEvent when the payment grid takes
// over.
void arPaymentEntrySession::OnSelectionEnded(short result) {
  if (current_grid_ == 2) {
    // Select of the payment grid: what was applied joins the item's applications.
    if (result == AR_SELECTION_CANCELLED) return;
    items_->DefaultReferences();
    return payments_->LoadApplications();
  }
  switch (result) {
    case AR_SELECTION_MONEY_LEFT: {
      // Money is left to apply: the payment grid takes the item.
      items_->DefaultReferences();
      short status = C3_EXIT_STAY;
      // The status is not read afterwards: whatever the button answers, the payment grid is opened
      // next.
      items_->OnButton(DI_APPLICATIONS_BUTTON, &status);
      return OpenPaymentGrid();
    }
    case AR_SELECTION_APPLIED:
      items_->DefaultReferences();
      items_->RefreshCustomerColumn();
      return items_->ResumeAfterApplications(true);
    default:
      return items_->ResumeAfterApplications(false);
  }
}

// Always ends the run, so callers may only return after it. The status is cancelled because this
// path goes past the journal hub.
void arPaymentEntrySession::EndOrStay() {
  zc_set_prog_status(task_.ID(), 2);
  end_status_ = QV_TASK_CANCELLED;
  Free();
}

void arPaymentEntrySession::Finish() {
  deposit_window_->DepositState();
  // Settled before the hub is built: the flag makes RunJournalHub add a second print set-up, and
  // PrintAndPost then expects a second printer to go with it.
  adjustment_journal_ = deposit_window_->HasWriteOffs();
  RunJournalHub();
}

// ---- printing and posting -------------------------------------------------------------------

void arPaymentEntrySession::RunJournalHub() {
  SetStage(Stage::Printing);
  run_result_ = 1;
  xh_hub_def hub = ar_journal_hub(task_, wklRepTermCode("Enter <307PI> Journal"), ar_payments_print_and_update,
                                  ar_payments_hub_done, this);
  // SetUpJournal has set run_result_ to 3 by now, so HubDone ends the run as failed and does not
  // go back to the window.
  if (!SetUpJournal(kPaymentJournal, &hub.setup)) return HubDone(XH_FAILED);
  // The write-offs' journal is a report of its own: the user says where it goes.
  if (adjustment_journal_) {
    // Starts as a copy of the payment journal's set-up, which must therefore be filled first; the
    // title and the design's part are then replaced.
    xh_print_setup& adjust = hub.more_setups.emplace_back(hub.setup);
    std::snprintf(adjust.title, sizeof adjust.title, "%s", ar_adjust_journal_title);
    if (!SetUpJournal(kAdjustJournal, &adjust)) return HubDone(XH_FAILED);
  }
  // The deposits are posted here, by this run: a background run would be handed none of them.
  task_.InitBackground();
  if (task_.AllowBackground()) task_.TermBackground();
  // The end callback may free the session: nothing of it is used after the hub.
  xh_process_hub(&hub);
}

// The design is open only while the hub's set-up is filled from it. On failure there is nothing
// left to terminate, because InitJournal opened none or ValidateJournal has released it.
bool arPaymentEntrySession::SetUpJournal(short kind, xh_print_setup* setup) {
  short& design = kind == kPaymentJournal ? payment_design_ : adjust_design_;
  if (InitJournal(kind) == 0 || ValidateJournal(kind, false) == 0) {
    run_result_ = 3;
    return false;
  }
  tr_setup_user_hub(design, setup);
  tr_term_design(design);
  design = 0;
  return true;
}

bool arPaymentEntrySession::HasPostableDeposits() {
  return deposit_window_ && deposit_window_->DepositState() > AR_DEPOSITS_UNBALANCED;
}

// Answers false only for a cancel. A journal that failed still answers true, and HubDone learns of
// the failure from the 3 in run_result_.
bool arPaymentEntrySession::PrintAndPost(xh_print_def* print) {
  const unsigned short id = task_.ID();
  zc_set_prog_status(id, 1);
  arEntryPosting posting(id, context_, gl_update_, jc_update_, contracts_.get());
  posting.TakePrinter(print->printer);
  run_result_ = 1;
  const bool postable = HasPostableDeposits();
  // Steers the rest: 1 posts, 4 cancels, and any other answer prints without posting, as does the
  // 0 that stays when no deposit can be posted.
  short answer = 0;
  if (postable) {
    answer = zu_ask_update(id, context_->batch_info, "entries", AR_ID_POST, 0);
    // A failed interface check or posting.Init after the user agreed counts as a cancel too:
    // nothing is printed yet, so HubDone can return the user to the open window with the entries
    // kept.
    if (answer == 4) run_result_ = 2;
    else if (answer == 1 && (!wklCheckUpdateInterfaces(id, AR_ID_SETTINGS, nullptr) || !posting.Init())) run_result_ = 2;
  }
  const std::vector<const arDepositEntry*> deposits =
      deposit_window_ ? deposit_window_->DepositsToPost() : std::vector<const arDepositEntry*>{};
  if (run_result_ == 1) {
    if (Interactive()) PrintRecaps(deposits);
    if (answer == 1) NameUnbalancedDeposits(deposits);
    // A journal of a posting run lists what is posted; a deposit out of balance stays behind and
    // is named among the additional information. Without posting it lists every deposit entered.
    std::vector<const arDepositEntry*> journal = deposits;
    // Thins the copy only, since the full list is walked again for posting. Of three deposits with
    // one out of balance, a posting run lists two and a run that only prints lists three.
    if (answer == 1) std::erase_if(journal, [](const arDepositEntry* deposit) { return !deposit->Postable(); });
    const short printer = print->printer;
    // The adjustment journal is tried only after the payment journal has printed. It goes to the
    // first additional printer, and having none counts as a failed journal.
    if (!PrintJournal(kPaymentJournal, printer, journal) ||
        (adjustment_journal_ &&
         (print->more_printers.empty() || !PrintJournal(kAdjustJournal, print->more_printers.front(), journal))))
      run_result_ = 3;
    if (run_result_ == 1 && xp_status(printer) == XP_READY) {
      ar_print_edit_lists(id, printer);
    }
    // Asked again because the edit lists went to the same printer: posting starts only when they
    // too have left it ready.
    if (xp_status(printer) != XP_READY) run_result_ = 3;
    if (run_result_ == 1 && answer == 1) {
      for (const arDepositEntry* deposit : deposits)
        if (deposit->Postable()) {
          // A local structure, so the context's batch_info, which describes the current deposit,
          // is not disturbed.
          arBatchInfo info{};
          deposit->batch->FillBatchStruct(&info);
          posting.AddBatch(info.batch_id, AR_SOURCE_CASH_RECEIPTS, info.location);
        }
      posting.Post(printer, cash_management_->Application());
    }
  }
  // Depends on postable and not on the answer: it is called after a cancel or a plain print as
  // well.
  if (postable) posting.Term();
  return run_result_ != 2;
}

void arPaymentEntrySession::PrintRecaps(const std::vector<const arDepositEntry*>& deposits) {
  zzBatch* current = context_->batch;
  for (const arDepositEntry* deposit : deposits) {
    if (!deposit->Postable()) continue;
    // The recap is given the context and no batch, so batch_info is refilled for one deposit after
    // another and set back to the current batch after the loop.
    deposit->batch->FillBatchStruct(context_->batch_info);
    AR_PRINT_RECAP(context_, &recap_list_);
  }
  current->FillBatchStruct(context_->batch_info);
}

void arPaymentEntrySession::NameUnbalancedDeposits(const std::vector<const arDepositEntry*>& deposits) {
  for (const arDepositEntry* deposit : deposits) {
    if (deposit->Postable()) continue;
    const std::string text = wklRCString().Get(kMsgDepositNotPosted, deposit->bank, xd_to_iso(deposit->date), deposit->id);
    x_log(std::to_string(task_.ID()), text);
    // These lines have to be in the list before PrintAndPost prints the edit lists, or they would
    // be missing there. A handle of 0 means there is no list to write to.
    if (additional_list_.handle) zp_put_line(additional_list_.handle, text);
    wklRCString().Display(XW_MSG_INFORMATION, kMsgDepositNotPosted, deposit->bank, xd_to_iso(deposit->date), deposit->id);
  }
}

bool arPaymentEntrySession::PrintJournal(short kind, short printer, const std::vector<const arDepositEntry*>& deposits) {
  if (InitJournal(kind) == 0) return false;
  // The payment journal over the deposits; the adjustment journal over the write-offs of the run.
  design_def_.ranges = kind == kPaymentJournal ? DepositRanges(deposits) : 0;
  design_def_.conditions = kind == kAdjustJournal ? WriteOffConditions() : 0;
  design_def_.printer = printer;
  short& design = kind == kPaymentJournal ? payment_design_ : adjust_design_;
  // Without ranges or conditions the design would have nothing to narrow it to this run, so it is
  // not printed at all. The 1 stands for failure, since an answer of 0 from tr_print_design counts
  // as printed.
  const bool selected = design_def_.ranges != 0 || design_def_.conditions != 0;
  const short printed = selected ? tr_print_design(design, &design_def_) : 1;
  tr_term_design(design);
  design = 0;
  if (design_def_.ranges != 0) xr_term_ranges(design_def_.ranges);
  if (design_def_.conditions != 0) xc_term_conditions(design_def_.conditions);
  design_def_.ranges = design_def_.conditions = 0;
  if (printed == 0) return true;
  x_log(std::to_string(task_.ID()), "A journal could not be printed; nothing is posted.");
  return false;
}

short arPaymentEntrySession::DepositRanges(const std::vector<const arDepositEntry*>& deposits) const {
  const short ranges = xr_init_ranges(context_->activity_file, AR_DEPOSIT_RECORD, kDepositKey, "DBANK,DDATE,DID", 1);
  if (ranges == 0) return 0;
  for (const arDepositEntry* deposit : deposits) {
    const std::string date = xd_to_iso(deposit->date);
    // Low and high are equal in all three parts of the key, so a range matches one deposit
    // exactly: ids 7 and 9 of one bank and day give two ranges, and id 8 between them is not
    // listed. The numbers 1 to 3 follow the order of the field names given to xr_init_ranges.
    xr_put_field(ranges, 1, deposit->bank, deposit->bank);
    xr_put_field(ranges, 2, date, date);
    xr_put_field(ranges, 3, deposit->id, deposit->id);
    xr_put_range(ranges);
  }
  // No deposit: a range that selects nothing, never the journal of every deposit.
  if (deposits.empty()) {
    // The low end lies above the high end, and no bank can be at least B and at most A.
    xr_put_field(ranges, 1, "B", "A");
    xr_put_range(ranges);
  }
  return ranges;
}

short arPaymentEntrySession::WriteOffConditions() const {
  const short conditions = xc_init_conditions(task_.ID(), context_->transaction_file, kTransactionRecord);
  if (conditions == 0) return 0;
  x_value_def value;
  // Passes value as it stands at the call, so it must be filled before each put. It is cleared
  // when it turns from text to number; the later numbers simply overwrite the one before. AND
  // means a record has to meet all four conditions.
  const auto put = [&](const char* field) { xc_put_condition(conditions, field, XC_EQUAL, &value, XC_AND); };
  x_clear_value(value);
  x_set_alpha(value, "AR");
  put("TAPPL");
  x_clear_value(value);
  value.number = AR_SOURCE_CASH_RECEIPTS;
  put("TSOURCE");
  value.number = context_->run;
  put("TRUN");
  value.number = AR_ADJUSTMENT_WRITE_OFF;
  put("TADJTYN");
  return conditions;
}

void arPaymentEntrySession::HubDone(short hub_result) {
  // Cancelling the print selection is a cancel too: nothing was printed or posted.
  if (hub_result == XH_CANCELLED) run_result_ = 2;
  // Only a run with a window has somewhere to go back to. run_result_ returns to 1 so that the
  // cancel does not stick to the next attempt.
  if (run_result_ == 2 && main_window_ != 0) {
    run_result_ = 1;
    SetStage(Stage::Entering);
    return;
  }
  // A result of 1 with XH_DONE leaves the status at 0. A cancel without a window ends as
  // cancelled; all else ends as failed, for example a result of 1 when the hub itself answers
  // XH_FAILED.
  if (run_result_ != 1 || hub_result != XH_DONE) end_status_ = run_result_ == 2 ? QV_TASK_CANCELLED : QV_TASK_FAILED;
  Free();
}

short ar_payments_print_and_update(void* session, xh_print_def* print) {
  // The hub writes the output unless the run was cancelled.
  return static_cast<arPaymentEntrySession*>(session)->PrintAndPost(print) ? 0 : 1;
}

void ar_payments_hub_done(void* session, short hub_result) {
  // The session may be deleted when this returns, so the pointer must not be used after it.
  static_cast<arPaymentEntrySession*>(session)->HubDone(hub_result);
}

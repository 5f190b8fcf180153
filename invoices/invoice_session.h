// Enter Invoices: one task per invoice entry view (ids 3102 up). Its working object, the session,
// opens the files, reads the entry settings and the view, checks the journal design and selects
// the batch (source 2, type 3); the user enters invoices in the window "EI"/"MAIN", and each
// row is stored at once through the AR common library. When the user finishes, the journal hub
// prints the journal and the edit lists and, when the user agrees, posts the batch: the init
// calls of every module before the journal, the updates after it, the term calls whenever the
// receivables' init took the batch. A background run, and a macro replay, open no window: they
// print and post the batch at once, the background run with what its interactive run handed it.
//
// States of a session (checked in debug builds):
//   SettingUp  constructed; the set-up chain runs and the batch is selected
//   Entering   the window is open (interactive runs)
//   Printing   the journal hub runs; the run result is 1 while printing and posting go on,
//              2 when the user or a module cancelled, 3 when the journal could not be printed
//   Ended      the session is being freed: the task ends
// SettingUp -> Entering          an interactive run selected a batch
// SettingUp -> Printing          a background run or a macro replay selected a batch
// Entering  -> Printing          the user finished the entries
// Printing  -> Entering          the user cancelled: the window stays open
// any       -> Ended
#pragma once

#include <memory>

#include "app/task.h"
#include "entry/entry_run.h"
#include "entry/invoice_defaults.h"
#include "platform/print/design.h"
#include "platform/print/hub.h"
#include "platform/print/print_file.h"
#include "suite/interfaces/wire.h"

class arDocNumber;
class arGLAccountHelper;
class ContractInterface;
class EIdistGrid;
class INVOICE_VIEW;
class InvoiceGrid;
class JcInterface;

class EnterInvoicesTask : public arTask {
 public:
  using arTask::arTask;
  // Builds the session, runs its set-up chain and selects the batch; a step that fails frees
  // the session, which ends the task.
  void Start() override;
};

class arInvoiceEntrySession {
 public:
  using Stage = arEntryStage;

  // Starts the task (qvTask::Start) and builds the context of the run; screen is 0 in runs
  // without windows.
  arInvoiceEntrySession(arTask& task, short screen);
  arInvoiceEntrySession(const arInvoiceEntrySession&) = delete;
  arInvoiceEntrySession& operator=(const arInvoiceEntrySession&) = delete;
  // Releases the batch, closes every file and print file, frees the contexts and ends the task.
  ~arInvoiceEntrySession();

  // The set-up chain: each step answers 1 to go on, 0 to stop. SetUp runs them in order and
  // answers 0 at the first that stops.
  short SetUp();
  short OpenMasterFile();
  short OpenActivityFiles();
  short OpenTransactionFile();
  short OpenViewFile();
  short OpenContractInterface();
  short OpenJobCost();
  short OpenGeneralLedger();
  short OpenTax();
  short LoadEntryView();
  short CreateAccountHelper();
  short OpenPrintFiles();
  short InitJournalDesign();
  short CheckJournalDesign(bool terminate);

  // Selects the batch, then opens the window (interactive runs) or runs the journal hub (a
  // background run or a macro replay); without a batch the session is freed.
  void SelectBatch();
  // The batch selection alone: zzBatch::Select's answer (2 selected).
  short ChooseBatch();
  // The window "EI"/"MAIN" with the invoice grid above and the distribution grid below; the
  // invoice grid shows the batch's invoices and a new row.
  void OpenWindow();
  // What the window's procedure does with a message (ar_invoice_main_proc).
  short OnMainWindowMessage(short message, short field, short type, short id, long a5, long a6);
  // The grid whose window the focus came from becomes the current grid (1 invoices, 3
  // distributions).
  void IdentifyGrid(short window);
  // What the invoice grid asked for: the distributions of its row, or by its exit status the end
  // of the run, the journal hub (id 1) or nothing.
  void OnInvoiceGridEvent(short id);
  // The distribution grid finished: back to the invoice grid.
  void OnDistributionGridEvent(short id);
  // Ends the run by the invoice grid's exit status, or keeps the window (10).
  void EndOrStay();

  // Prints the journal and, when the user agrees, posts: the hub's set-up from the design, the
  // background hand-over, then the hub (xh_process_hub), whose callbacks do the work.
  void RunJournalHub();
  // Interactive runs that may hand the work to a background run: the files by code and the
  // options 1 to 6 of the run.
  void PrepareBackgroundRun();
  // The hub's run: print and post (ar_invoice_print_and_post); true unless cancelled (run
  // result 2).
  bool PrintAndPost(xh_print_def* print);
  // The hub's end (ar_invoice_hub_done): the session is freed unless an interactive run was
  // cancelled, in which case the window stays open.
  void HubDone(short hub_result);

  // Whether the batch has entries (of this run only when asked), or print file 201 (and with
  // with_additional 202) holds lines.
  bool HasEntries(bool with_additional, bool this_run_only);
  // The journal's ranges: the transactions of this batch (application "AR", source 2) in key 5;
  // the handle goes into the hub's print definition. 0 when they cannot be made.
  short SetJournalRanges(xh_print_def* print);

  // Deletes the session: the task ends.
  void Free();

  // What the tests and the window read.
  arActivityInfo* Context() const { return context_; }
  arInvoiceDefaults& Defaults() { return defaults_; }
  short RunResult() const { return run_result_; }
  Stage CurrentStage() const { return stage_; }
  const char* DesignName() const { return design_name_; }
  short InvoicesJournal() const { return invoices_gl_journal_; }
  short TaxFile() const { return tax_file_; }
  short JobCostFile() const;
  short LedgerFile() const;
  short MainWindow() const { return main_window_; }
  InvoiceGrid* Invoices() const { return invoices_.get(); }
  EIdistGrid* Distributions() const { return distributions_.get(); }
  int CurrentGrid() const { return current_grid_; }
  const zp_print_file_def& PrintFile(short id) const;

 private:
  bool Interactive() const;
  void SetStage(Stage stage);
  // The steps of PrintAndPost.
  void PrintJournal(xh_print_def* print);
  // A background run posts only a batch the data says may be posted: it exists, is of invoice
  // entry, is open and nobody else works in it (the selection locked it).
  bool HandedBatchMayBePosted() const;
  bool TransactionsOfBatch(bool this_run_only) const;
  void ReadSettings();
  void ReadRunOptions();
  void SaveRunOptions();

  arTask& task_;
  Stage stage_ = Stage::SettingUp;
  short journal_design_ = 0;
  char design_name_[256]{};
  short invoices_gl_journal_ = 0;
  tr_design_def design_def_{};
  short screen_;
  arActivityInfo* context_ = nullptr;
  arJcUpdateContext* jc_update_ = nullptr;
  arGlUpdateContext* gl_update_ = nullptr;
  std::unique_ptr<ContractInterface> contracts_;
  std::unique_ptr<JcInterface> job_cost_;
  // Contract entries registered (options 5 and 6).
  short contract_entry_cnc_ = 0;
  short contract_entry_cnt_ = 0;
  zp_print_file_def edited_list_{};      // 201
  zp_print_file_def additional_list_{};  // 202
  zp_print_file_def recap_list_{};       // 203
  std::unique_ptr<INVOICE_VIEW> view_;
  std::unique_ptr<EIdistGrid> distributions_;
  std::unique_ptr<InvoiceGrid> invoices_;
  std::unique_ptr<arDocNumber> draw_numbers_, invoice_numbers_;
  std::unique_ptr<arGLAccountHelper> account_helper_;
  int current_grid_ = 0;  // 1 invoice grid, 3 distribution grid
  short main_window_ = 0;
  short view_file_ = 0;
  short tax_file_ = 0;
  short run_result_ = 1;
  short end_status_ = 0;  // QV_TASK_*
  // Files handed to the background run (options 3 and 4).
  short job_cost_handed_ = 0;
  short ledger_handed_ = 0;
  arInvoiceDefaults defaults_;
};

// The procedure of the window "EI"/"MAIN"; its data is the session.
short ar_invoice_main_proc(short window, short message, short field, short type, short id, long a5, long a6);
// The hub's callbacks; the context is the session.
short ar_invoice_print_and_post(void* session, xh_print_def* print);
void ar_invoice_hub_done(void* session, short hub_result);

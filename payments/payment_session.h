// Enter Payments: one task per payment entry view (ids 3002 up). Its working object, the session,
// opens the files, reads the payment settings, opens contracts, cash management, job cost, the
// general ledger and tax, loads the view and checks the payment and adjustment journal designs.
// The window "EP"/"MAIN" opens with the deposit window on top: the user opens or creates bank
// deposits, each with a batch of its own (source 4), and enters their items. When the user
// finishes, the journal hub prints the payment journal over the deposits with the edit lists (and
// the adjustment journal, as a report of its own, when write-offs arose) and, when the user
// agrees, posts the batches
// of the deposits in balance; a deposit out of balance is named and stays unposted.
//
// States of a session (checked in debug builds):
//   SettingUp  constructed; the set-up chain runs
//   Entering   the window is open (interactive runs)
//   Printing   the journal hub runs; the run result is 1 while printing and posting go on,
//              2 when the user or a module cancelled, 3 when the journal could not be printed
//   Ended      the session is being freed: the task ends
// SettingUp -> Entering          an interactive run set up
// SettingUp -> Printing          a run without windows set up
// Entering  -> Printing          the user finished the entries
// Printing  -> Entering          the user cancelled: the window stays open
// any       -> Ended
#pragma once

#include <memory>
#include <vector>

#include "app/task.h"
#include "entry/entry_run.h"
#include "platform/print/design.h"
#include "platform/print/hub.h"
#include "platform/print/print_file.h"
#include "suite/interfaces/wire.h"

class arCMInterface;
class arDepositWindow;
class depositGrid;
class EPdistGrid;
class paymentGrid;
class arGLAccountHelper;
class ContractInterface;
class PAYMENT_VIEW;
struct arDepositEntry;

class PaymentsTask : public arTask {
 public:
  using arTask::arTask;
  // Builds the session and runs its set-up chain; a step that fails frees the session, which
  // ends the task.
  void Start() override;
};

class arPaymentEntrySession {
 public:
  using Stage = arEntryStage;

  // Starts the task (qvTask::Start) and builds the context of the run; screen is 0 in runs
  // without windows.
  arPaymentEntrySession(arTask& task, short screen);
  arPaymentEntrySession(const arPaymentEntrySession&) = delete;
  arPaymentEntrySession& operator=(const arPaymentEntrySession&) = delete;
  // Lets go of the deposits (the untouched ones are removed), closes every file and print file,
  // frees the contexts and ends the task.
  ~arPaymentEntrySession();

  // The set-up chain: each step answers 1 to go on, 0 to stop. SetUp runs them in order and
  // answers 0 at the first that stops.
  short SetUp();
  short OpenActivityFile();
  short ReadSettings();
  short OpenTransactionFile();
  short OpenViewFile();
  short OpenContractInterface();
  short CheckCashManagement();
  short OpenStandardFile();
  short OpenJobCost();
  short OpenGeneralLedger();
  short OpenTax();
  short LoadView();
  short OpenPrintFiles();
  short InitPaymentJournal();
  short ValidatePaymentJournal(bool terminate);
  short InitAdjustJournal();
  short ValidateAdjustJournal(bool terminate);

  // After the set-up: the window (interactive runs), or the journal hub at once.
  void Run();
  void OpenMainWindow();
  short OnMainWindowMessage(short message, short field, short type, short id, long a5, long a6);
  // The grids of the window: 1 the deposit items, 2 the payments of the item being entered,
  // 3 the distributions of the current payment.
  depositGrid* Items() const { return items_.get(); }
  paymentGrid* Payments() const { return payments_.get(); }
  EPdistGrid* Distributions() const { return distributions_.get(); }
  short CurrentGrid() const { return current_grid_; }
  // The user finished: the adjustment-journal flag is taken from the deposits, then the hub runs.
  void Finish();

  // Prints the journals and, when the user agrees, posts the balanced deposits.
  void RunJournalHub();
  bool PrintAndPost(xh_print_def* print);
  void HubDone(short hub_result);
  // Whether a deposit may be posted: the deposit state is above 1.
  bool HasPostableDeposits();

  void Free();

  // What the tests and the window read.
  arActivityInfo* Context() const { return context_; }
  arDepositWindow* Deposits() const { return deposit_window_.get(); }
  arCMInterface* CashManagement() const { return cash_management_.get(); }
  short RunResult() const { return run_result_; }
  Stage CurrentStage() const { return stage_; }
  short MainWindow() const { return main_window_; }
  const char* PaymentDesignName() const { return payment_design_name_; }
  const char* AdjustDesignName() const { return adjust_design_name_; }
  short PaymentsJournal() const { return payments_gl_journal_; }
  bool AdjustmentJournal() const { return adjustment_journal_; }
  short TaxFile() const { return tax_file_; }

 private:
  bool Interactive() const;
  void SetStage(Stage stage);
  short InitJournal(short kind);
  short ValidateJournal(short kind, bool terminate);
  // Checks a journal's design and fills the print set-up of its report; false when it cannot print.
  bool SetUpJournal(short kind, xh_print_setup* setup);
  // The payment journal over the deposits handed to posting, the adjustment journal over the
  // write-offs of the run; false when a journal could not be printed.
  bool PrintJournal(short kind, short printer, const std::vector<const arDepositEntry*>& deposits);
  // The ranges of the deposits' records (one that selects nothing without deposits), and the
  // conditions that keep the write-offs of this run's cash receipts; 0 when they cannot be made.
  short DepositRanges(const std::vector<const arDepositEntry*>& deposits) const;
  short WriteOffConditions() const;
  // The recap of the batch of each deposit to be posted (the context's batch is the current
  // deposit's again after).
  void PrintRecaps(const std::vector<const arDepositEntry*>& deposits);
  // The deposits out of balance are named where the run's messages go.
  void NameUnbalancedDeposits(const std::vector<const arDepositEntry*>& deposits);
  // The entry ends without printing: the deposits left without items go.
  void EndOrStay();
  // The grid whose window took the focus becomes the current grid.
  void IdentifyGrid(short window);
  // What a grid asked for or decided, after each of its events.
  void OnItemGridEvent(short id);
  void OnPaymentGridEvent();
  void OnDistributionGridEvent();
  // The selection window ended with its result (AR_SELECTION_*).
  void OnSelectionEnded(short result);
  // The payment grid shows the applications of the deposit item being entered.
  void OpenPaymentGrid();
  void OpenDistributions();

  arTask& task_;
  Stage stage_ = Stage::SettingUp;
  short payment_design_ = 0;
  short adjust_design_ = 0;
  char payment_design_name_[256]{};
  char adjust_design_name_[256]{};
  short payments_gl_journal_ = 0;
  tr_design_def design_def_{};
  short screen_;
  arActivityInfo* context_ = nullptr;
  std::unique_ptr<arCMInterface> cash_management_;
  arJcUpdateContext* jc_update_ = nullptr;
  arGlUpdateContext* gl_update_ = nullptr;
  std::unique_ptr<ContractInterface> contracts_;
  zp_print_file_def edited_list_{};      // 201
  zp_print_file_def additional_list_{};  // 202
  zp_print_file_def recap_list_{};       // 203
  std::unique_ptr<PAYMENT_VIEW> view_;
  std::unique_ptr<arGLAccountHelper> account_helper_;
  std::unique_ptr<arDepositWindow> deposit_window_;
  std::unique_ptr<EPdistGrid> distributions_;
  std::unique_ptr<paymentGrid> payments_;
  std::unique_ptr<depositGrid> items_;
  short current_grid_ = 1;
  short main_window_ = 0;
  short view_file_ = 0;
  short standard_file_ = 0;
  short tax_file_ = 0;
  short run_result_ = 1;
  short end_status_ = 0;  // QV_TASK_*
  // Settings of the run.
  bool distributions_change_ = false;  // SDSTCHG
  bool apply_cash_ = false;            // SAPPCAS
  short cash_order_ = 0;               // SCASORD
  bool taxes_ = false;                 // STAXES
  bool tax_retainage_ = false;         // STAXRET
  // Whether the deposits of this run hold write-offs: the adjustment journal is printed.
  bool adjustment_journal_ = false;
};

// The window procedure of "EP"/"MAIN" and the hub's callbacks; the context is the session.
short ar_payments_main_proc(short window, short message, short field, short type, short id, long a5, long a6);
short ar_payments_print_and_update(void* session, xh_print_def* print);
void ar_payments_hub_done(void* session, short hub_result);

// Adjust Receivables (command 3100): its working object, the session, owns everything the task
// touches: the activity context with the batch of source 3, the data files, the contexts and
// clients of the sibling modules, the two adjustment entry views, the edit lists, the journal and
// memo designs and the memo keys. Every adjustment window reaches the files, the context and the
// settings through it. The set-up chain opens the files and checks both designs; the batch is
// selected, then the main window "ADJUST"/"MAIN" opens (a background run goes straight to the
// journal hub). Finishing runs the hub: memos, journal and edit lists, and posting when the user
// agrees. Freeing the session ends the task, always with status 0 in the foreground; a background
// run that did not post its batch fails, so that its job is kept.
//
// States of a session (checked in debug builds):
//   SettingUp  constructed; the set-up chain runs and the batch is selected
//   Entering   the main window is open
//   Printing   the journal hub runs; the status is 1 while printing and posting go on, 2 when the
//              user or a module cancelled, 3 when printing failed
//   Ended      the session is being freed: the task ends
// SettingUp -> Entering          a batch was selected in the foreground
// SettingUp -> Printing          a background run
// Entering  -> Printing          the user finished
// Printing  -> Entering          the hub was cancelled or a module refused: the window stays open
// any       -> Ended
#pragma once

#include <memory>
#include <vector>

#include "entry/entry_run.h"
#include "entry/invoice_defaults.h"
#include "entry/journal_design.h"
#include "platform/base/value.h"
#include "platform/print/design.h"
#include "platform/print/hub.h"
#include "platform/print/print_file.h"
#include "platform/ui/window.h"
#include "suite/interfaces/wire.h"

class ADJUST_INV_VIEW;
class ADJUST_PMT_VIEW;
class arAttachmentList;
class arCMInterface;
class arDocNumber;
class arGLAccountHelper;
class arTask;
class ContractInterface;
class IBillings;
class JcInterface;

// An invoice adjustment whose memo prints with the journal: the key of its activity record. Saved
// as it stands for a background run (no pointers).
struct arAdjustMemoKey {
  char customer[AR_CODE_LEN];
  short status_type;
  x_date_type status_date;
  short status_sequence;
  short activity_sequence;
};

// What LaterActivityState finds after the current activity within its item.
inline constexpr short AR_NO_LATER_ACTIVITY = 0;
inline constexpr short AR_LATER_ACTIVITY = 1;         // a later activity that is not hidden
inline constexpr short AR_LATER_HIDDEN_ACTIVITY = 2;  // only hidden (ASTAT 3) later activity

// The reports of the journal hub.
inline constexpr short AR_ADJUST_MEMO_REPORT = 1;
inline constexpr short AR_ADJUST_JOURNAL_REPORT = 2;

class arAdjustSession {
 public:
  using Stage = arEntryStage;

  // Starts the task (qvTask::Start) and builds the context (CreateContext); screen is 0 in runs
  // without windows.
  arAdjustSession(arTask& task, short screen);
  arAdjustSession(const arAdjustSession&) = delete;
  arAdjustSession& operator=(const arAdjustSession&) = delete;
  // Closes the main window, releases the batch, closes every file and print file, frees the
  // contexts, clients and memo keys and ends the task.
  ~arAdjustSession();
  // Deletes the session: the task ends.
  void Free();

  // ---- set-up ------------------------------------------------------------------------------
  void CreateContext();
  // Runs the set-up steps and the two design checks in order: 1 when all went on, 0 at the
  // first that stopped.
  short SetUp();
  // The set-up steps: each answers true to go on.
  bool OpenMasterFile();
  bool CheckRetainageConverted();
  bool OpenActivityFile();
  bool OpenHistoryFile();
  bool OpenStandardFile();
  bool OpenViewFile();
  bool OpenTransactionFile();
  bool CheckBillingInterface();
  bool OpenContractInterface();
  bool OpenJobFiles();
  bool OpenGLFiles();
  bool OpenTaxFiles();
  bool CheckCashManagement();
  bool LoadEntryViews();
  bool OpenPrintFiles();
  // Selects the batch (source 3, type 1): true in the foreground with a batch selected, the stage
  // Entering, for the caller to open the main window. A background run goes to the journal hub;
  // without a batch the session is freed. Either way, false.
  bool SelectBatch();
  // The batch selection alone: zzBatch::Select's answer (2 selected).
  short ChooseBatch();
  // What the windows of a selected batch use: the account helper (edit list 202), the attachment
  // list with the attachable records and the numbering of adjustment ids.
  void CreateEntryObjects();
  // Saves what a background run needs (options 1 to 8 and one per memo key) when the task may run
  // in the background.
  void SaveBackgroundOptions();

  // ---- journal, memos and posting -----------------------------------------------------------
  // Runs the hub of the memos, the journal and the edit lists; its callbacks print and post.
  short RunJournalHub();
  // Fills the design definition for the design (a plain name of the design folder) with the
  // files it may read and initialises it: its handle, 0 on failure.
  short InitDesign(const char* design_name);
  // Whether the design is driven by the record and sorted as the report needs (messages 10376,
  // 10375); terminates the design when asked.
  bool ValidateJournalDesign(short design, bool terminate);
  bool ValidateMemoDesign(short design, bool terminate);
  // The report ranges: the memo keys' activities, the batch's transactions. The ranges handle goes
  // into the hub's print record; 0 when none could be made.
  short SetMemoRanges(xh_print_def* print);
  short SetJournalRanges(xh_print_def* print);
  // The hub's print-and-post run: false when cancelled (status 2).
  bool PrintAndPost(xh_print_def* print);
  // The hub's end: frees the session unless the foreground hub was cancelled (the window stays).
  void HubDone(short hub_result);

  // ---- loaders and list helpers of the adjustment windows --------------------------------
  // Replaces the current activity's lines by its distribution records, in RDSEQ order; with
  // use_session_date every line's accounting date is the session date.
  void LoadDistributions(bool use_session_date);
  bool SeekDistributions();
  bool ReadDistributionKey();
  void FillTransactionNode(bool use_session_date);
  // Moves every line's outstanding amount and retainage into its amount and retainage
  // (to_amounts), or back.
  void MoveOutstandingToAmounts(bool to_amounts);
  // Moves the current pointer to the last node (from the first when rewind_lines, setting every
  // node's line pointer to its first line) and answers it.
  arActivityNode* RewindActivityList(bool rewind_lines);
  arActivityNode* RewindPreviousList(bool rewind_lines);
  // Frees both activity lists with their lines and attachments; both pointers end null.
  void FreeActivityLists();
  // AR_NO_LATER_ACTIVITY, AR_LATER_ACTIVITY or AR_LATER_HIDDEN_ACTIVITY for the current activity.
  short LaterActivityState();
  bool TaxesNotUsed();
  bool HasTaxLines();
  // Selects the job and extra of the status (record_type 1) or activity (2) record at the
  // activity file's position in the attachment list.
  void SelectJobAttachments(short record_type);
  // Asked before a change of prepayment is stored (message 10396 or 10400): true goes on.
  bool ConfirmPrepaymentExcess(int message_id);
  // Every new or changed line of the current list passes the account check at its accounting
  // date (with the ledger open: the accounts its books need are there and known to the ledger;
  // the periods take the date): false at the first refusal, which the user was shown.
  bool ValidateLineAccounts();
  // Appends the memo key of the activity (an invoice adjustment just stored).
  void AddMemoKey(const arActivityNode& activity);
  // Stores the context's lists through the common library (AR_UPDATE_ARA_INFORMATION with print
  // file 202) once their lines passed ValidateLineAccounts; with add_memo_key the current
  // activity's memo key joins the memo keys, only when it was stored. 0 stored; the library's
  // status, or XIO_BAD_VALUE for refused accounts, when nothing was stored.
  short UpdateActivity(bool add_memo_key);
  const std::vector<arAdjustMemoKey>& MemoKeys() const { return memo_keys_; }

  // ---- what the windows read ---------------------------------------------------------------
  arTask& Task() const { return task_; }
  short Screen() const { return screen_; }
  // Shows a panel of the ADJUST library as a window of this run's task; 0 when it cannot.
  short DisplayPanel(const char* panel, xw_window_proc proc, void* data) const;
  Stage CurrentStage() const { return stage_; }
  short Status() const { return status_; }
  arActivityInfo* Context() const { return context_; }
  arJcUpdateContext* JobCostUpdate() const { return jc_update_; }
  arGlUpdateContext* LedgerUpdate() const { return gl_update_; }
  short JobCostFile() const;
  short LedgerFile() const;
  short ViewFile() const { return view_file_; }
  short TaxFile() const { return tax_file_; }
  ContractInterface* Contracts() const { return contracts_.get(); }
  JcInterface* JobCost() const { return job_cost_.get(); }
  arCMInterface* CashManagement() const { return cash_management_.get(); }
  IBillings* Billings() const { return billings_.get(); }
  arAttachmentList* Attachments() const { return attachments_.get(); }
  arDocNumber* AdjustmentNumbers() const { return adjustment_numbers_.get(); }
  ADJUST_INV_VIEW* InvoiceView() const { return invoice_view_.get(); }
  ADJUST_PMT_VIEW* PaymentView() const { return payment_view_.get(); }
  arGLAccountHelper* AccountHelper() const { return account_helper_.get(); }
  arInvoiceDefaults& Defaults() { return defaults_; }
  // The edit lists 201, 202 and 203.
  zp_print_file_def* PrintFile(short id);
  const char* JournalDesignName() const { return journal_design_name_; }
  const char* MemoDesignName() const { return memo_design_name_; }
  // The main window's panel, 0 when closed; the window sets it when it knows its handle and
  // clears it when destroyed.
  short MainWindow() const { return main_window_; }
  void SetMainWindow(short panel);
  // The adjustment date of the main window's date field.
  const x_date_type& SessionDate() const { return session_date_; }
  void SetSessionDate(const x_date_type& date) { session_date_ = date; }
  // Settings read at set-up.
  short AdjustmentJournal() const { return adjustment_journal_; }     // SADJJRN
  short PaymentJournal() const { return payment_journal_; }           // SPMTJRN
  bool BillingChangesAllowed() const { return billing_changes_; }     // SBLICHG
  bool ServiceChangesAllowed() const { return service_changes_; }     // SSMICHG
  bool ReverseOnVoid() const { return reverse_on_void_; }             // SRVOID
  bool AutoApplyCash() const { return auto_apply_cash_; }             // SAPPCAS
  short CashOrder() const { return cash_order_; }                     // SCASORD
  bool LedgerActive() const { return gl_active_ != 0; }
  bool JobCostActive() const { return jc_active_ != 0; }
  bool ContractsActive() const { return cn_active_ != 0; }

 private:
  bool Interactive() const;
  void SetStage(Stage stage);
  void ReadSettings();
  void ReadBackgroundOptions();
  void CloseFiles();
  // The memos (when there are memo keys), the journal and, when asked, the edit lists; status 3
  // when one could not be printed.
  void PrintReports(xh_print_def* print, bool edit_lists);
  // One report over its ranges: true when printed.
  bool PrintDesign(xh_print_def* print, const char* design_name, short report_number);
  bool ValidateDesign(short design, const char* name, const arJournalNeeds& needs, bool terminate);

  arTask& task_;
  Stage stage_ = Stage::SettingUp;
  tr_design_def design_def_{};
  arTransactionNode* work_line_ = nullptr;
  short status_ = 1;
  short gl_active_ = 0, jc_active_ = 0, cn_active_ = 0;
  // Whether a background run opens the job-cost master, the ledger master and the contracts
  // files (options 5, 6 and 7).
  short background_jc_ = 0, background_gl_ = 0, background_cn_ = 0;
  short main_window_ = 0;
  short screen_ = 0;
  short adjustment_journal_ = 0;
  short payment_journal_ = 0;
  short view_file_ = 0;
  short tax_file_ = 0;
  char journal_design_name_[256]{};
  short journal_design_ = 0;
  char memo_design_name_[256]{};
  short memo_design_ = 0;
  zp_print_file_def edited_list_{};      // 201
  zp_print_file_def additional_list_{};  // 202
  zp_print_file_def recap_list_{};       // 203
  arActivityInfo* context_ = nullptr;
  arJcUpdateContext* jc_update_ = nullptr;
  std::unique_ptr<JcInterface> job_cost_;
  arGlUpdateContext* gl_update_ = nullptr;
  std::unique_ptr<ContractInterface> contracts_;
  std::unique_ptr<arCMInterface> cash_management_;
  std::unique_ptr<IBillings> billings_;
  std::unique_ptr<arAttachmentList> attachments_;
  std::unique_ptr<arDocNumber> adjustment_numbers_;
  std::unique_ptr<ADJUST_INV_VIEW> invoice_view_;
  std::unique_ptr<ADJUST_PMT_VIEW> payment_view_;
  std::unique_ptr<arGLAccountHelper> account_helper_;
  arInvoiceDefaults defaults_;
  x_date_type session_date_{};
  std::vector<arAdjustMemoKey> memo_keys_;
  bool billing_changes_ = false;
  bool service_changes_ = false;
  bool reverse_on_void_ = false;
  bool auto_apply_cash_ = false;
  short cash_order_ = 0;
  // A background run printed and posted its batch.
  bool background_posted_ = false;
};

// The hub's callbacks; the context is the session.
short ar_adjust_print_and_post(void* session, xh_print_def* print);
void ar_adjust_hub_done(void* session, short hub_result);

// The procedure of a window of Adjust Receivables that keeps its panel and takes every message
// itself: it learns its panel when the window is created.
template <class Window>
short ar_adjust_window_proc(short window, short message, short field, short type, short id, long a5, long a6) {
  auto* self = static_cast<Window*>(xw_get_data(window));
  if (!self) return 1;
  if (message == XW_MSG_CREATED) self->SetPanel(window);
  if constexpr (requires { self->OnMessage(message, field, type, id, a5, a6); })
    return self->OnMessage(message, field, type, id, a5, a6);
  else
    return self->OnMessage(message, field, type, id);
}

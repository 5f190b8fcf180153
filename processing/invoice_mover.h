// Moving paid and void receivables between the current and the history files (Current to History,
// History to Current): arInvoiceMover, the working object both tasks share, and its units. A unit
// moves one status record with everything keyed under it (its transactions, distributions and
// activities), one deposit with its items, or one transaction whose activity is gone, inside one
// data-file transaction with the rollback stack inside it: the unit is moved whole or stays
// whole in the source, its notes and file links with it.
//
// Stages of a mover (checked in debug builds):
//   SettingUp  constructed; the set-up chain reads the settings and opens the files
//   Ready      the four files are open: the chain asks to go on, then the hub may run
//   Running    the run callback moves (steps 1 to 4, then the totals)
//   Ended      the clean-up closes the files and ends the task
// SettingUp -> Ready | Ended; Ready -> Running | Ended; Running -> Ready (another run of the hub)
// | Ended.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/value.h"
#include "platform/io/rollback_stack.h"

class qvTask;

enum class arMoveDirection : short { HistoryToCurrent = 0, CurrentToHistory = 1 };

// Reasons of a reject line beside the engine's statuses (0, 5, 6, 7, 11 and others).
inline constexpr short AR_MOVE_NOT_POSTED = 997;              // a transaction's batch is not posted yet
inline constexpr short AR_MOVE_CONDITIONALLY_REJECTED = 998;  // the record fails the conditions
inline constexpr short AR_MOVE_RETAINAGE_NOT_BILLED = 999;    // held retainage is left on the item
// The key fields of the status records a move's ranges go by.
inline constexpr const char* AR_MOVE_RANGE_FIELDS = "SCUST,STYPE,SDATE,SSEQ";

// The text of a reject line's reason.
std::string ar_move_reason_text(short reason);

// The counts of a run: X(member).
#define AR_MOVE_COUNTS(X) \
  X(invoices_moved) \
  X(payments_moved) \
  X(payments_rejected) \
  X(invoices_rejected) \
  X(activities) \
  X(distributions) \
  X(transactions) \
  X(unassociated) \
  X(deposits) \
  X(deposit_items) \
  X(batches_deleted) \
  X(void_moved) \
  X(void_rejected)

struct arMoveTotals {
#define AR_MOVE_COUNT_MEMBER(name) int name = 0;
  AR_MOVE_COUNTS(AR_MOVE_COUNT_MEMBER)
#undef AR_MOVE_COUNT_MEMBER
  arMoveTotals& operator+=(const arMoveTotals& other);
  bool operator==(const arMoveTotals&) const = default;
};

// The four files of a move; 0 while not open.
struct arMoveFiles {
  short source_activity = 0;
  short source_transaction = 0;
  short destination_activity = 0;
  short destination_transaction = 0;
};

class arInvoiceMover;

// One status record with its family, by the status key at the source position.
class arMoveStatus {
 public:
  explicit arMoveStatus(short source_activity);
  // Moves the family; the records moved are counted into *counted. 0, or the status that ended
  // the unit (AR_MOVE_NOT_POSTED before anything moved).
  short Move(arInvoiceMover& mover, arMoveTotals* counted) const;

  std::string customer;       // SCUST
  short status_type = 0;      // STYPE
  x_date_type status_date{};  // SDATE
  short status_sequence = 0;  // SSEQ

  // The held retainage of the status's activities (ARETHLD) in whole cents.
  int64_t HeldRetainage(short source_activity) const;

 private:
  short CheckPosted(const arMoveFiles& files) const;
  short MoveTransactions(arInvoiceMover& mover, arMoveTotals* counted) const;
  // Moves every record of the activity file's type keyed under the status (customer, status
  // type, date, sequence named by the four fields), counting each into *count.
  short MoveKeyed(arInvoiceMover& mover, short record_type, const char* const (&fields)[4], int* count) const;
  void PutKey(short file, short record_type, const char* const (&fields)[4]) const;
  bool HasKey(short file, short record_type, const char* const (&fields)[4]) const;
};

// One deposit with its items, by the deposit record (type 4) in the source buffer.
class arMoveDeposit {
 public:
  explicit arMoveDeposit(short source_activity);
  short Move(arInvoiceMover& mover, arMoveTotals* counted) const;
  std::string bank;    // DBANK
  x_date_type date{};  // DDATE
  std::string id;      // DID
};

// One transaction of the source (type 1) whose activity is not in the source activity file.
class arMoveTransaction {
 public:
  explicit arMoveTransaction(short source_transaction);
  short Move(arInvoiceMover& mover, arMoveTotals* counted) const;
  // The same activity as another transaction.
  bool SameActivity(const arMoveTransaction& other) const;
  std::string customer;         // TCUST
  short status_type = 0;        // TSTATYP
  x_date_type activity_date{};  // TACTDAT
  short status_sequence = 0;    // TSTASEQ
  short activity_sequence = 0;  // TACTSEQ
  x_date_type date{};           // TDATE, the date of the scan: TACTDAT, or TDATE when it is empty
  bool handled = false;
};

// One batch record (type 2) of the source transaction file.
class arMoveBatch {
 public:
  explicit arMoveBatch(short source_transaction);
  // Deletes the batch when no transaction of the source is in it and no other user holds it:
  // 0 deleted, 11 when it has transactions, 7 when it is held, else the engine's status.
  short Remove(arInvoiceMover& mover) const;
  std::string application;  // BAPPL
  std::string batch;        // BATCH
  short source = 0;         // BSOURCE
};

class arInvoiceMover {
 public:
  enum class Stage { SettingUp, Ready, Running, Ended };

  // Constructs the mover for the task, counters, files and flags 0, and starts the task.
  arInvoiceMover(qvTask& task, arMoveDirection direction);
  arInvoiceMover(const arInvoiceMover&) = delete;
  arInvoiceMover& operator=(const arInvoiceMover&) = delete;
  ~arInvoiceMover();

  // The set-up chain after construction: the task was started, the list order is read, the four
  // files open, the user agreed. 1 when every step succeeded (Ready).
  short SetUp();

  // Runs the processing hub with the "cutoffs" panel beside it; its end callback finishes.
  void RunHub();
  // Ends the run: closes the files, ends the task (2 when the user declined, 3 when the hub or
  // the set-up failed or the run was cancelled, else 0) and frees the mover.
  void Finish(short hub_result);

  // The chain's steps, in order.
  short CheckTaskStarted();
  short ReadListOrder();
  short OpenFiles();
  short Confirm();

  // The cut-offs of the "cutoffs" panel: first and last date moved, both included, and whether
  // to move unassociated transactions and remove empty batches. An empty begin or end leaves it.
  void SetCutoffs(const x_date_type& begin, const x_date_type& end, bool clean_up);
  // What the run callback does with the hub's printer, ranges and conditions (0: none).
  void Run(short printer, short ranges, short conditions);
  // The four steps and the totals, each on its own.
  void MoveStatusRecords();
  void MoveUnassociatedTransactions();
  void MoveDeposits();
  void RemoveEmptyBatches();
  void PrintTotals();
  // Closes the files, removing a history file left without records; the current files always
  // stay.
  void CloseFiles();

  // A unit run inside one data-file transaction: kept with its counts when unit answers 0,
  // undone whole otherwise. A unit whose transaction cannot start does not run.
  template <class Unit>
  short RunUnit(const Unit& unit);

  // The "cutoffs" panel: a key or button that leaves a field or the panel (message 107); 0
  // refuses it. The hub window's dialog steps (1 built, 2 Print pressed; 0 keeps it open) and
  // its run with the hub's printer, ranges and record filter (0, or 1 when printing failed).
  short CutoffsEvent(short window, short field, short type, short id);
  short HubDialog(short window, short step);
  short RunFromHub(short printer, short ranges, short conditions);

  const arMoveFiles& Files() const { return files_; }
  wklRollbackStack& Stack() { return stack_; }
  const arMoveTotals& Totals() const { return totals_; }
  arMoveDirection Direction() const { return direction_; }
  bool Declined() const { return declined_; }
  bool InDates(const x_date_type& date) const;
  qvTask& Task() { return task_; }

 private:
  void SetStage(Stage stage);
  // Takes the panel's dates and clean-up flag: false (with message 10800) when the begin date
  // is after the end date.
  bool TakeCutoffs(short window);
  void SaveOptions();
  void LoadOptions();
  bool MayGoOn() const;
  // Step 1 on the status record in the source buffer: moved, passed over or rejected.
  void MoveStatusRecord();
  void PrintHeadings();
  // The block of the items not moved, with its column headings, starts at the first of them.
  void PrintRejectHeadings();
  void PrintReject(const arMoveStatus& item, short reason);
  void PrintLine(std::initializer_list<std::pair<int, std::string>> texts);

  wklRollbackStack stack_;
  x_date_type begin_{};
  x_date_type end_{};
  bool clean_up_ = false;
  arMoveTotals totals_;
  arMoveDirection direction_;
  arMoveFiles files_;
  short printer_ = 0;
  bool reject_headings_printed_ = false;
  short ranges_ = 0;
  short conditions_ = 0;
  qvTask& task_;
  short list_order_ = 0;  // SCASORD: 1 items are shown by invoice, else by draw
  bool declined_ = false;
  short cutoffs_window_ = 0;
  Stage stage_ = Stage::SettingUp;
};

// Starts a move: the mover's set-up chain, then the hub when every step succeeded.
void ar_start_invoice_move(qvTask& task, arMoveDirection direction);

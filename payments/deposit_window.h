// The deposit window of Enter Payments, panel "EP"/"DEPOSIT": every cash receipt belongs to a
// bank deposit (bank, deposit date, deposit id), stored as a deposit record (activity file,
// record type 4) that owns one batch of cash receipts (source 4) whose batch record carries the
// deposit's key. The user types or lists a deposit; the window finds it (and locks its deposit
// and batch records) or creates it, and on "~OK" makes it the current deposit of the run. The
// window keeps every deposit accepted in the run, each with its batch, and the counters of
// expected and remaining items and amount that decide whether a deposit is in balance and may
// be posted.
//
// States of the looked-up deposit (checked in debug builds):
//   NoDeposit  nothing looked up: no record of the window is locked
//   Existing   a stored deposit and its batch record are locked
//   Created    the window wrote a new deposit record (posting state 1) and locked it; it is
//              deleted again unless accepted
// NoDeposit -> Existing | Created     the key is left for the fields below it
// Existing | Created -> NoDeposit     the key changes, Cancel, Delete, the run ends
// Created   -> Existing               "~OK": the new deposit is accepted with its new batch
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "payments/deposit_grid.h"
#include "platform/base/typed.h"
#include "platform/batch/batch.h"
#include "platform/io/qvio.h"
#include "suite/interfaces/wire.h"

class arCMInterface;
class arGLAccountHelper;

// The deposit record (activity file, record type 4, key 0 DBANK, DDATE, DID), field by field.
#define AR_DEPOSIT_FIELDS(X) \
  X(qvAlpha, DBANK)          \
  X(qvDate, DDATE)           \
  X(qvAlpha, DID)            \
  X(qvNum<short int>, DDTYPEN) \
  X(qvAlpha, DDTYPEA)        \
  X(qvDouble, DITEMS)        \
  X(qvCurrency, DAMT)        \
  X(qvDouble, DITMENT)       \
  X(qvCurrency, DAMTENT)     \
  X(qvChoice, DPSTSTA)

class arDepositRecord : public qvioCursor {
 public:
  explicit arDepositRecord(short activity_file);
#define AR_DEPOSIT_MEMBER(type, name) type name;
  AR_DEPOSIT_FIELDS(AR_DEPOSIT_MEMBER)
#undef AR_DEPOSIT_MEMBER
};

// One deposit accepted in the run, with its batch.
struct arDepositEntry {
  std::string bank;
  x_date_type date{};
  std::string id;
  std::unique_ptr<zzBatch> batch;
  short expected_items = 0;
  short remaining_items = 0;
  double expected_amount = 0;
  double remaining_amount = 0;
  // AR_BATCH_WRITE_OFFS and AR_BATCH_ONLY_WRITE_OFFS of its batch, once known.
  short batch_flags = 0;

  // Remaining amount 0 of an expected amount, and no items left or none expected.
  bool InBalance() const;
  // Out of balance: not in balance, with an expected amount, a remaining amount or expected
  // items.
  bool OutOfBalance() const;
  // Items entered, or a batch of write-offs only: the run hands it to the journal and posting.
  bool HasEntries() const;
  // Posted on Finish: nothing of its amount remains, and no items remain or none were expected
  // (a deposit of write-offs only expects nothing).
  bool Postable() const;
};

// DepositState: what the deposits of the run hold.
enum : short {
  AR_DEPOSITS_NONE = 0,         // no deposit with content
  AR_DEPOSITS_UNBALANCED = 1,   // deposits out of balance, none in balance
  AR_DEPOSITS_MIXED = 2,        // deposits in balance and out of balance
  AR_DEPOSITS_BALANCED = 3,     // every deposit with content is in balance
  AR_DEPOSITS_WRITE_OFFS = 4,   // none in balance, every batch holds write-offs and nothing else
};

class arDepositWindow : public arCurrentDeposit {
 public:
  enum class Lookup { NoDeposit, Existing, Created };

  // Fields and buttons of the panel.
  enum : short {
    kBank = 1, kBankDescription = 2, kDate = 3, kId = 4, kType = 5, kExpectedItems = 6, kExpectedAmount = 7,
    kRemainingItems = 8, kRemainingAmount = 9,
  };
  enum : short { kCancelButton = 1, kOkButton = 3, kCloseButton = 4, kListButton = 5, kDeleteButton = 7, kAttachButton = 10 };

  friend short ar_deposit_proc(short window, short message, short field, short type, short id, long a5, long a6);

  arDepositWindow(arActivityInfo* context, arCMInterface* cash_management, arGLAccountHelper* account_helper,
                  short screen);
  ~arDepositWindow() override;
  arDepositWindow(const arDepositWindow&) = delete;
  arDepositWindow& operator=(const arDepositWindow&) = delete;

  // Shows the panel; its messages go to main_window. 0 when the panel cannot be opened.
  short Open(short main_window) override;
  short Window() const { return window_; }
  short OnMessage(short message, short field, short type, short id, long a5, long a6);

  // The current deposit, or null.
  arDepositEntry* Current() const { return current_; }
  const std::vector<std::unique_ptr<arDepositEntry>>& Deposits() const { return deposits_; }
  std::string CurrentBank() const override;
  x_date_type CurrentDate() const override;
  std::string CurrentDepositId() const override;
  // The bank's cash account, empty when cash management does not give one.
  std::string CashAccount() const override;
  // The current deposit's remaining counters (0 without one).
  short RemainingItems() const override { return current_ ? current_->remaining_items : short{0}; }
  double RemainingAmount() const override { return current_ ? current_->remaining_amount : 0; }
  Lookup LookedUp() const { return lookup_; }

  // An item added to or removed from the current deposit: the counters, then the deposit record.
  void ItemAdded(double amount) override;
  void ItemRemoved(double amount) override;

  // AR_DEPOSITS_*; learns the batch content flags of the deposits that do not know them yet.
  short DepositState() override;
  // Any deposit whose batch holds write-offs.
  bool HasWriteOffs() const;
  // The grid's finish check: deposits without items will be deleted; true to go on.
  bool ConfirmEmptyDeposits() const override;
  // The deposits handed to the journal and posting, in list order.
  std::vector<const arDepositEntry*> DepositsToPost() const;
  // After the deposit-item grid deleted every item of the deposit being removed: its batch
  // record (kept with its deposit key cleared when it holds write-offs) and its deposit record,
  // in one transaction. With reread, the first deposit of the list is the one removed.
  bool DeleteDepositRecords(bool reread) override;
  // When the run ends: the records locked are let go, and the deposits left without items are
  // removed with their batches.
  void Release();

  // The steps of the window, public for the window procedure and the tests.
  void ShowWindow();
  bool ValidateBank(bool check_cash_account);
  bool LookUpDeposit();
  bool AcceptDeposit();
  void DeleteDeposit();
  void CancelChanges(bool close);
  void ListBanks();
  void ListDeposits();
  void KeyChanging(short field);
  void StoreEnteredTotals();

 private:
  void SetLookup(Lookup lookup);
  bool CheckCashAccount(short message_type);
  bool CheckDepositDate();
  bool CreateDepositRecord();
  bool OpenDepositBatch();
  bool StoreDepositFields();
  // The key of the window's fields into the deposit record (and the batch record's key 4).
  void KeyFromFields(arDepositRecord& deposit) const;
  // Drops a new deposit record not accepted, or lets go of the looked-up records.
  void DropLookup();
  void AdjustRemaining(short from, short to, double saved);
  void UpdateButtons(short field);
  void ShowDeposit(const arDepositRecord& deposit);
  void RelockLookup();
  void Close();

  arActivityInfo* context_;
  arCMInterface* cash_management_;
  arGLAccountHelper* account_helper_;
  short application_id_;
  short screen_;
  short main_window_ = 0;
  short window_ = 0;
  double saved_expected_items_ = 0;
  double saved_expected_amount_ = 0;
  Lookup lookup_ = Lookup::NoDeposit;
  bool changed_ = false;
  std::unique_ptr<arDepositRecord> deposit_;
  // The batch of the looked-up deposit.
  std::string looked_up_batch_;
  std::vector<std::unique_ptr<arDepositEntry>> deposits_;
  arDepositEntry* current_ = nullptr;
  // The context's own batch, back in the context when no deposit is current.
  zzBatch* run_batch_;
};

short ar_deposit_proc(short window, short message, short field, short type, short id, long a5, long a6);

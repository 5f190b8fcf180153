// The deposit-item grid: the upper grid of the Enter Payments window, in file mode over the deposit
// item records of the current deposit (payments/deposit_grid_store.h). One row per item, one
// payment received. Saving a new item first gathers its applications (the open-item selection
// window when the item names a customer and an amount, else the payment grid); saving an item
// whose applications are loaded and add up to its amount stores it with them, all or nothing, and
// counts it against the deposit.
//
// An item's applications (the entry context's lists):
//   not loaded  -- the selection window, the payment grid or the first save -->  loaded
//   loaded      -- saved (ValidateRow stores them with the item) or Cancel Line -->  not loaded
//
// The payment-grid request: 0 -- button 14 --> 2 -- the session opens the payment grid --> 0.
#pragma once

#include <string>

#include "entry/record_grid.h"
#include "payments/deposit_grid_store.h"

class VIEW_RECORD;

// What the deposit-item grid asks of the deposit window: the current deposit, its counters and the
// deposit list's state.
class arCurrentDeposit {
 public:
  virtual ~arCurrentDeposit() = default;
  virtual std::string CurrentBank() const = 0;
  virtual x_date_type CurrentDate() const = 0;
  virtual std::string CurrentDepositId() const = 0;
  // The cash account of the deposit's bank.
  virtual std::string CashAccount() const = 0;
  virtual short RemainingItems() const = 0;
  virtual double RemainingAmount() const = 0;
  // An item was stored (its amount) or removed (its stored amount): the counters follow.
  virtual void ItemAdded(double amount) = 0;
  virtual void ItemRemoved(double amount) = 0;
  // 0 no deposit with entries, 1 only unbalanced ones, 2 both, 3 only balanced, 4 write-offs only.
  virtual short DepositState() = 0;
  // false when the records could not be removed.
  virtual bool DeleteDepositRecords(bool reread) = 0;
  virtual bool ConfirmEmptyDeposits() const = 0;
  // Shows the deposit window over the grids' window; 0 when it cannot be opened.
  virtual short Open(short main_window) = 0;
};

// Codes of the deposit-item columns (ColumnIndex).
enum : short {
  DI_TYPE = 1,
  DI_CUSTOMER = 2,
  DI_CONTACT = 3,
  DI_PAYMENT = 4,
  DI_AMOUNT = 5,
  DI_CUSTOMER_DATE = 6,
  DI_BANK_CODE = 7,
  DI_REFERENCE = 8,
  DI_DESCRIPTION = 9,
};

inline constexpr short DI_APPLICATIONS_BUTTON = 14;
inline constexpr int DI_PAYMENT_GRID_REQUESTED = 2;
// Program messages of the Enter Payments main window handled by this grid.
inline constexpr short AR_MSG_LOAD_DEPOSIT = 1001;
inline constexpr short AR_MSG_DELETE_DEPOSIT_ITEMS = 1004;

class depositGrid : public arRecordGrid {
 public:
  depositGrid(short application_id, short screen, short button_window, const char* library, const char* header_panel,
              const char* grid_panel, short grid_option, arActivityInfo* entry, arGlUpdateContext* gl,
              arJcUpdateContext* jc, arCurrentDeposit* deposit, void* edit_list_201, void* edit_list_202,
              short payments_gl_journal, ContractInterface* contracts, bool automatic, short list_order);
  ~depositGrid() override;

  void SetupColumns(VIEW_RECORD& view);
  // The deposit window accepted a deposit: its items are shown.
  void LoadDeposit();
  // Every item of the deposit is removed; a failure stops it and answers false, so that the
  // deposit window keeps the deposit's records.
  bool DeleteAllItems();
  void SetWindowTitle();
  bool ItemBalances() const;
  bool ApplicationsLoaded() const;
  // Applications without a reference or description take the item's.
  void DefaultReferences();
  // The item's applications were gathered while its line waited: the grid takes keys again; with
  // save (the whole amount applied) the line is saved where it was left.
  void ResumeAfterApplications(bool save);
  // The customer cell shows the applications' customer while they are loaded (and cannot change).
  void RefreshCustomerColumn();
  // Applications that are all miscellaneous receipts leave the item without a customer.
  void ClearCustomerOfMiscellaneous();
  // Back from the payment grid: nothing changed lets the applications go; else the line is in edit.
  void AfterPaymentGrid();
  x_value_def GetColumnValue(short code);
  int PaymentGridRequest() const { return payment_grid_request_; }
  // The session opened the payment grid for the request.
  void ClearPaymentGridRequest() { payment_grid_request_ = 0; }
  const arDepositItem& Item() const { return item_; }
  short HighestSequence() const { return highest_sequence_; }

  short ColumnIndex(short column) const;
  short ColumnPosition(short code);

  // Hooks.
  void AddDetailItems() override;
  short WriteRow() override;
  short DeleteRow(short by_user) override;
  void FillTranDef(double amount1, double amount2) override;
  short RecordBelongsToGrid() override;
  short ReadFirst() override;
  short ReadLast() override;
  short ReadNext() override;
  short ReadPrevious() override;
  // An empty customer is a miscellaneous receipt's; any other code is checked as arGrid does.
  short ValidateField(short linked_file, short window, short field, short format) override;
  short AfterFieldChange(short column, short how) override;
  // The contact column lists the contacts of the row's customer.
  short ListField() override;
  void SpecialLoadRow() override;
  void UpdateRowOutput() override;
  short ValidateRow() override;
  void BeforeCancelLine() override;
  void DrawHeaderButton() override;
  void OnHeaderButton() override;
  short ConfirmFinish() override;
  void DrawExtraButtons() override;
  void OnButton(short id, short* exit_status) override;
  short CanFinish() override;
  short HasEntries(short with_second, short arg) override;

 protected:
  // The rows are the deposit's item records in the activity file.
  short RowFile() const override { return entry_->activity_file; }
  short RowRecordType() const override { return AR_DEPOSIT_ITEM_RECORD; }

 private:
  arDepositKey DepositKey() const;
  arDepositItemStore StoreContext() const;
  void LoadItemFromRecord();
  short LoadItemApplications(bool with_balances);
  void ShowCounters();
  short StoreItem(bool existing);

  arCurrentDeposit* deposit_;
  void* edit_list_202_;
  short payments_gl_journal_;
  bool automatic_;
  short list_order_;
  short highest_sequence_ = 0;
  bool deleting_deposit_ = false;
  arDepositItem item_{};
  double stored_amount_ = 0;
  int payment_grid_request_ = 0;
  // ValidateRow stored the item with its record: the commit's DeleteRow (0) only counts.
  bool stored_by_validate_ = false;
  // Where the line waiting for its applications was left.
  short waiting_window_ = 0, waiting_field_ = 0;
};

// The invoice grid of Enter Invoices: an arGrid in file mode over the batch's transaction
// records, one row per invoice (key TAPPL, TBATCH, TSOURCE, TENTLIN; every line of an invoice
// carries its entry line). The row being edited is the entry context's current activity; its
// distribution lines are edited by the distribution grid below, which works on the same
// activity node and talks to this grid only through the shared arInvoiceDefaults and the main
// window's messages. invoice_grid.cpp edits, checks and stores rows; invoice_grid_navigation.cpp
// reads the batch's rows, keeps a pending new row and hands rows to the distributions and back.
//
// The row's activity node:
//   none      -- a read hook or SpecialLoadRow (LoadRowActivity) -->  loaded (state 0)
//   none      -- FillTranDef on the entry line -->                   built (state 2)
//   loaded    -- FillTranDef -->                                     built (state 4)
//   built     -- WriteRow -->          stored: a new row's node is freed, the next entry line rises
//   built     -- DeleteRow (0), re-keyed: removed and stored anew by one store of the library;
//                the node stays as stored (state 0) and the template's WriteRow does nothing
//   any       -- BeforeCancelLine -->  freed (entry line) or loaded again (stored row)
//
// The pending new row (line copy), while the user looks at other rows:
//   none  -- KeepLineCopy (leaving the entry line) -->  kept: node, defaults, due date held here
//   kept  -- RestoreLineState (back on the entry line) or FillInvoices -->  none
//
// The distributions-requested mark: 0 -- Distributions button --> 3 -- the session hands the
// row over (ClearDistributionsRequested) --> 0.
#pragma once

#include <map>
#include <memory>

#include "app/field_numbers.h"
#include "entry/record_grid.h"
#include "entry/invoice_defaults.h"
#include "invoices/invoice_messages.h"

class arDocNumber;
class IBillings;
class VIEW_RECORD;
struct zp_print_file_def;

// Codes of the invoice columns (ColumnIndex); 13 is no grid column.
enum : short {
  IG_CUSTOMER = 1,
  IG_INVOICE = 2,
  IG_DRAW = 3,
  IG_INVOICE_DATE = 4,
  IG_CONTRACT = 5,
  IG_AMOUNT = 6,
  IG_RETAINAGE_HELD = 7,
  IG_RETAINAGE_BILLED = 8,
  IG_PREPAYMENT = 9,
  IG_REFERENCE = 10,
  IG_DESCRIPTION = 11,
  IG_DUE_DATE = 12,
  IG_DISCOUNT_DATE = 13,
};

inline constexpr short IG_DISTRIBUTIONS_BUTTON = 14;
inline constexpr int IG_DISTRIBUTIONS_REQUESTED = 3;
// The highest entry line a batch's key holds.
inline constexpr double IG_LAST_ENTRY_LINE = 9999;

class InvoiceGrid : public arRecordGrid {
 public:
  InvoiceGrid(short application_id, short storage_mode, short screen, short button_window, const char* library,
              const char* header_panel, const char* grid_panel, short grid_option, arActivityInfo* entry,
              arGlUpdateContext* gl, arJcUpdateContext* jc, ContractInterface* contracts, JcInterface* jc_interface,
              zp_print_file_def* edit_list_201, zp_print_file_def* edit_list_202, short invoices_gl_journal,
              short tax_file);
  ~InvoiceGrid() override;

  // Set-up by the session, in this order (SetNumberGenerators once the session made them).
  void SetDefaults(arInvoiceDefaults* defaults) { defaults_ = defaults; }
  void SetupColumns(VIEW_RECORD& view);
  void SetWindowTitle();
  // Not owned: the session deletes them.
  void SetNumberGenerators(arDocNumber* draws, arDocNumber* invoices) {
    draws_ = draws;
    invoices_ = invoices;
  }
  void FillInvoices();

  // The hand-over to the distribution grid and back (the session's window procedure).
  int DistributionsRequested() const { return distributions_requested_; }
  void ClearDistributionsRequested();
  void CopyRowToDefaults();
  void HandOverToDistributions();
  void ReturnFromDistributions(bool auto_save);

  // The column's code (0 for a column outside the table) and the column of a code (0 none).
  short ColumnIndex(short column) const;
  short ColumnOfCode(short code);
  double CurrentEntryLine() const { return current_entry_line_; }
  bool KeepsLineCopy() const { return line_copy_kept_; }

  // Hooks.
  void AddDetailItems() override;
  short WriteRow() override;
  short DeleteRow(short by_user) override;
  void FillTranDef(double amount1, double amount2) override;
  short ReadFirst() override;
  short ReadLast() override;
  short ReadNext() override;
  short ReadPrevious() override;
  void SaveLineState() override { KeepLineCopy(); }
  void RestoreLineState() override;
  short PreviewKey(short window, short message, short field, short type, short id, long a5, long a6) override;
  // An empty customer is refused by the customer's own rule ("Required entry."), not looked up.
  short ValidateField(short linked_file, short window, short field, short format) override;
  short AfterFieldChange(short column, short how) override;
  void SpecialLoadRow() override;
  short OnEnterCell() override;
  void DefaultCell() override;
  void RecalculateRow(short column) override;
  void UpdateColumnOutput(short column) override;
  void UpdateRowOutput() override;
  void CompleteTranDef() override;
  short ValidateRow() override;
  void BeforeCancelLine() override;
  void DrawExtraButtons() override;
  void OnButton(short id, short* exit_status) override;
  void OnWindowChange(short window, short other, short type, short id, long a5, long a6) override;
  short HasEntries(short with_additional, short this_run_only) override;

 protected:
  // The rows are the batch's transaction records.
  short RowFile() const override { return entry_->transaction_file; }
  short RowRecordType() const override { return 1; }
  void RowRestored() override;

 private:
  // --- rows and their activity (invoice_grid_navigation.cpp) ---
  // The transaction record's key for an entry line (at most 9999).
  void SetTransactionKey(double entry_line);
  double RecordEntryLine() const;
  // The activity of the transaction record into the current activity; 0 found.
  short LoadRowActivity();
  short ReadActivityRecord();
  short ReadActivity();
  // The transaction and activity records of the row the grid is on, for a removal.
  short PositionOnStoredRow();
  void KeepLineCopy();
  void ProtectColumns();
  void UnprotectColumns();
  void RememberFocus();
  void NotifyRowDone();

  // --- editing and storing (invoice_grid.cpp) ---
  arActivityNode* Activity() const { return entry_ ? entry_->current : nullptr; }
  bool Has(short code) { return ColumnOfCode(code) != 0; }
  x_value_def Cell(short code);
  // The node's field of a code as a cell holds it.
  static x_value_def NodeValue(arActivityNode& node, short code);
  // The cell of a code as the row holds it: customer and contract unformatted.
  std::string CodeText(short code);
  double Amount(short code);
  void PutCell(short code, const x_value_def& value);
  short EditState(short code);
  bool ColumnBefore(short first, short second);
  short FailField(int message, short code);
  void LoadCustomerDefaults(const std::string& customer);
  void LoadContractDefaults(const std::string& contract);
  // Who holds an id: AR_BILLING_INVOICE_USED another invoice or Billing, UNCHECKED when Billing
  // could not be asked, FREE no one.
  short IsDuplicateInvoiceId(const char* id);
  // Tells the user that Billing could not be asked about the id (11060); answers 0.
  short RefuseUncheckedInvoiceId(const char* id);
  bool IsOtherInvoice(short activity_file, const char* id);
  bool HasLaterActivity(const arActivityNode& activity);
  bool HasDuplicateManualTaxIds() const;
  bool IsInBalance(short* flags);
  void DiscardDistributions();
  void ClearRowDefaults();
  bool CheckRowRetainage();
  void SetDueDate(const x_date_type& date);
  void RecomputeDueDate();
  short CheckCustomer();
  short CheckInvoiceId();
  short CheckContract();
  short CheckRetainageBilled();
  short CheckPrepayment();
  // The stored invoice of the row read back as the previous activity, the current one kept; 0
  // read, -1 (told) when other activity is applied against it.
  short ReadStoredAsPrevious();
  // Removes the stored invoice of the row (read back as the previous activity); 0 removed.
  short RemoveStoredInvoice();
  // Removes the stored invoice and stores the edited one under its new key, all or nothing.
  short RekeyStoredInvoice();
  void ShowWait(const char* verb);
  qvTask* Task() const;

  arInvoiceDefaults* defaults_ = nullptr;
  x_date_type computed_due_date_{};
  std::unique_ptr<arFieldNumberCache> master_fields_;
  // The pending new row while the user looks at other rows.
  bool line_copy_kept_ = false;
  arActivityNode* kept_activity_ = nullptr;
  arInvoiceDefaults kept_defaults_{};
  x_date_type kept_due_date_{};
  std::unique_ptr<IBillings> billing_;
  arDocNumber* draws_ = nullptr;
  arDocNumber* invoices_ = nullptr;
  int distributions_requested_ = 0;
  std::map<short, short> code_columns_;
  short invoices_gl_journal_;
  short tax_file_;
  zp_print_file_def* edit_list_201_;
  zp_print_file_def* edit_list_202_;
  double current_entry_line_ = 0;
  bool view_has_accounting_date_ = false;
  bool rekeyed_ = false;  // DeleteRow (0) stored the row: the template's WriteRow has nothing to do
  short icon_ = 0;
};

// The invoice distribution grid: the lower grid of the Enter Invoices window. It edits the
// distribution lines of the invoice the invoice grid has current (the entry context's current
// activity), fills a new line with defaults (the amount still to distribute, its share of the
// retainage, accounts, tax group and tax status) from the invoice, the customer, the contract
// item, the job and the AR settings, checks lines, keeps the invoice's distribution balance
// (arInvoiceDefaults::balance) current as lines are stored and deleted, and rebuilds the tax
// lines on its button 16. It reaches the invoice grid only through the shared defaults and the
// main window's messages 1001 to 1003. The invoice-adjustment grid of Adjust Receivables derives
// from it.
//
// Hand-over with the invoice grid (the session calls these):
//
//   editing  -- focus leaves for the invoice grid (1003): LeaveToInvoiceGrid -->  left
//            (a line in edit is kept as the defaults' unsaved distribution row; lines protected)
//   left     -- focus comes back (1002) or Distributions: ResumeEditing -->      editing
//   any      -- a new invoice row handed over: ResetLines -->                     editing
//   any      -- an invoice row stored, deleted or cancelled (1001): ResetGrid, ClearIcon
#pragma once

#include "entry/dist_grid.h"
#include "entry/invoice_defaults.h"
#include "entry/tax_lines.h"

class arGLAccountHelper;

// Amount type 8 (additions); the others are the wire's (AR_AMOUNT_*).
inline constexpr short AR_AMOUNT_ADDITION = 8;

inline constexpr short EI_CALCULATE_TAXES_BUTTON = 16;
inline constexpr short EI_ROW_ICON = 10000;

// The accounts a line of an amount type defaults to, with the kinds the ledger checks them by.
struct arInvoiceLineAccounts {
  bool loaded = false;
  char accrual_debit[AR_ACCOUNT_LEN]{};   // receivable
  char accrual_credit[AR_ACCOUNT_LEN]{};  // revenue
  char retainage[AR_ACCOUNT_LEN]{};       // retainage receivable
  char tax_retainage[AR_ACCOUNT_LEN]{};
  char cash_debit[AR_ACCOUNT_LEN]{};  // stays empty
  char cash_credit[AR_ACCOUNT_LEN]{};
  short accrual_debit_kind = 0, accrual_credit_kind = 0, cash_credit_kind = 0;
};

// What the current line's tax, job and contract item say (reloaded with each line).
struct arInvoiceLineSources {
  // The tax of the line's tax id.
  arTaxRecordFields tax;
  // The job's.
  char job_prefix[23]{}, job_tax_group[23]{}, job_revenue[23]{};
  double job_retainage_percent = 0;  // times 1,000
  // The contract item's.
  char IIPREFX[23]{}, IIJOB[AR_CODE_LEN]{}, IIEXTRA[AR_CODE_LEN]{};
  double IIRPCT = 0;
  char IIARACT[AR_ACCOUNT_LEN]{}, IIRRACT[AR_ACCOUNT_LEN]{};
  char IIREVAD[AR_ACCOUNT_LEN]{};
  char IIREVA[6][AR_ACCOUNT_LEN]{};  // IIREVA1 to IIREVA6
  char IITAXE[7][21]{};              // IITAXE, IITAXE1 to IITAXE6
  char IITAXG[AR_TAX_CODE_LEN]{};
};

// The amount a new line of the type takes: the remaining prepayment for a prepayment line, the
// remaining amount when above 0 (for a credit also its absolute value when below), else 0.
// Amount types the type list of a distribution line leaves out: the user never picks them, but
// stored lines carry them (retainage billed, released and overbilled, finance charges ...).
inline bool ar_amount_type_unlisted(short type) { return type > 10 || type == 15; }

double ar_new_line_amount(short amount_type, const arDistributionBalance& balance);
// A taxable invoice line of types 1 to 8 and 10 gets tax lines.
bool ar_invoice_line_takes_tax_lines(const arTransactionNode& line);
// The retainage share of an amount out of a remaining amount: the remaining retainage when
// nothing remains, else the proportional share, which becomes the remaining retainage when
// within 2 cents of it.
double ar_retainage_share(double retainage, double amount, double of_amount, double remaining_retainage);

class EIdistGrid : public distGrid {
 public:
  EIdistGrid(short application_id, short screen, short button_window, const char* library, const char* header_panel,
             const char* grid_panel, short grid_option, arActivityInfo* entry, arGlUpdateContext* gl,
             arJcUpdateContext* jc, ContractInterface* contracts, JcInterface* jc_interface, void* edit_list,
             void* distribution_edit_list, short tax_file);
  ~EIdistGrid() override;

  // Once, after construction: the session's defaults and GL account helper (may be null).
  void SetContext(arInvoiceDefaults* defaults, arGLAccountHelper* helper);

  // The session's calls.
  void ResumeEditing(bool activate);
  void LeaveToInvoiceGrid();
  void ClearIcon();

  // Slots.
  void SetupColumns(VIEW_RECORD& view) override;
  void GetColumnItemFilter(const char* field_name, arComboItemFilter* filter) override;
  void ResetLines() override;
  void BuildTaxDistributions() override;
  short WriteRow() override;
  short DeleteRow(short by_user) override;
  void SaveLineState() override;
  void RestoreLineState() override;
  void SpecialLoadRow() override;
  // Accounts under the kind of their column; tax ids and groups through the tax module, taking
  // the record's own spelling; the rest as arGrid checks them.
  short ValidateField(short linked_file, short window, short field, short format) override;
  short AfterFieldChange(short column, short how) override;
  void RecalculateRow(short column) override;
  void UpdateColumnOutput(short column) override;
  void UpdateRowOutput() override;
  void CompleteTranDef() override;
  short ValidateRow() override;
  // Accounts listed under their column's kind; jobs through the job-cost interface, cost codes
  // of the line's job; the rest as arGrid lists them.
  short ListField() override;
  void BeforeCancelLine() override;
  void DrawExtraButtons() override;
  void OnButton(short id, short* exit_status) override;
  // Focus went to a window of another grid of the same entry window: message 1003 to the button
  // window (the main window), which hands the row back to the invoice grid.
  void OnWindowChange(short window, short other, short type, short id, long a5, long a6) override;

  // The accounts of a line of the type from the current sources; with clear_cells the account
  // cells are emptied first, and while defaults are being filled the accounts go into them.
  void LoadDefaultAccounts(short amount_type, bool clear_cells);
  // The tax record of the id into the sources; true also when there is none.
  bool ReadTaxRecord(const char* tax);
  // The tax record just read into the sources; false (10316) without a credit account.
  bool LoadTaxFields();
  void LoadJobDefaults(const char* job);
  void LoadContractItemDefaults(const char* item);

  const arInvoiceLineAccounts& Accounts() const { return accounts_; }
  arInvoiceLineSources& Sources() { return sources_; }
  short IconHandle() const { return icon_; }

 protected:
  // Is the amount type one the user may type here (10313 when not).
  bool AmountTypeAllowed(short type) const;
  // The amount type of the current line: the cell's, or the stored line's while the user has
  // not picked another when the type list cannot show it.
  short CurrentType() const;
  short UnlistedStoredType() const;
  bool HasContract() const { return defaults_ && defaults_->contract[0]; }
  bool CashBasis() const { return defaults_ && defaults_->accounting_method == 2; }
  bool TaxRetainage() const { return defaults_ && defaults_->tax_retainage_tracked; }
  bool RetainageTakesNoShare(short type) const;
  double Remaining(int total) const { return defaults_ ? defaults_->balance.Total(total) : 0; }
  x_value_def Cell(short code) const;
  void FillCell(short code, const x_value_def& value, short highest_state);
  void FillText(short code, const char* text);
  void FillNumber(short code, double number, short highest_state);
  short EditState(short code) const;
  void SetEditState(short code, short state);
  void LoadTaxDefaults(short type, bool clear);
  // A text into the code's cell when the grid shows it ("" empties it).
  void PutCode(short code, const char* text);
  // Defaults after a change of the amount type; after a change of the contract item or the
  // job, the tax defaults and the retainage by percent.
  void AmountTypeDefaults(short type);
  void CodeChangeDefaults(short type);
  // A job or contract item changed on a line that had one: the codes under it and the
  // accounts and tax defaults follow.
  void ApplyJobChange();
  void ApplyContractItemChange();
  // The value and the row's cell are both filled and differ (without regard to case).
  bool CellDiffers(short column, const char* value) const;
  // The job takes no cost code (also without the job-cost file or interface).
  bool BilledByJob(const char* job) const;
  // The line's contract item is filled and names a job.
  bool ItemNamesJob() const;
  void JobOutputs();
  // Field checks through job cost: the job by its entry logic (and against the contract
  // item's job), the cost code of the line's job and extra; each takes job cost's spelling.
  bool ValidateJob(short window, short field, const x_value_def& value);
  bool ValidateCostCode(short window, short field, const x_value_def& value);
  double PercentRetainage(double amount) const;
  double InvoiceShareRetainage(double amount) const;
  void ClearWorkFields();
  void ShowAmounts();
  void ProtectColumns();
  void UnprotectColumns();
  // One account check of ValidateRow: false when refused (reported).
  bool CheckAccount(const char* account, short code, short kind, bool required, const char* label);
  // The kind the ledger checks and lists a distribution column's account by (0: any).
  short AccountKindOf(short code) const;
  // The line's job and extra into the job-cost context; the code information of that job.
  short CostCodeInfoOfLine(bool has_code);

  arInvoiceDefaults* defaults_ = nullptr;
  arGLAccountHelper* helper_ = nullptr;
  VIEW_RECORD* view_ = nullptr;
  arInvoiceLineSources sources_, saved_sources_;
  arInvoiceLineAccounts accounts_;
  bool filling_defaults_ = false;
  short saved_line_ = 0;
  short unlisted_type_ = 0;  // the loaded line's amount type when the type list leaves it out
  short icon_ = 0;
};

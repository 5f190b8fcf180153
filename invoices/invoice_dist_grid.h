// The invoice distribution grid: the lower grid of the Enter Invoices window. It edits the
// distribution lines of the invoice the invoice grid has current (the entry context's current
// activity), fills a new line with defaults (the amount still to distribute, its share of the
// retainage, accounts, tax group and tax status) from the invoice, the customer, the contract
// item, the job and the AR settings, checks lines, keeps the invoice's distribution balance
// (arInvoiceDefaults::balance) current as lines are stored and deleted, and rebuilds the tax
// lines on its button 16. It reaches the invoice grid only through the shared defaults and the
// main window's messages 1001 to 1003.
//
// Hand-over with the invoice grid (the session calls these):
//
//   editing  -- focus leaves for the invoice grid (1003): LeaveToInvoiceGrid -->  left
//            (a line in edit is kept as the defaults' unsaved distribution row; lines protected)
//   left     -- focus comes back (1002) or Distributions: ResumeEditing -->      editing
//   any      -- a new invoice row handed over: ResetLines -->                     editing
//   any      -- an invoice row stored, deleted or cancelled (1001): ResetGrid, ClearIcon
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

#include "entry/dist_grid.h"
#include "entry/invoice_defaults.h"

class arGLAccountHelper;

// Amount type 8 (additions); the others are the wire's (AR_AMOUNT_*).
inline constexpr short AR_AMOUNT_ADDITION = 8;

inline constexpr short EI_CALCULATE_TAXES_BUTTON = 16;
// The main window's message that the focus left the distribution grid for another window of the
// entry window (the invoice grid's).
inline constexpr short EI_MSG_LEFT_DISTRIBUTIONS = 1003;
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
  double TRATE = 0;
  char TCACCT[AR_CODE_LEN]{}, TRCACCT[AR_CODE_LEN]{};
  char TSTATE[21]{};
  short TARRETH = 0;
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

// A text into a fixed-width field of a line, cut to fit, the rest zeros.
template <size_t N>
void ar_put_text(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// The amount a new line of the type takes: the remaining prepayment for a prepayment line, the
// remaining amount when above 0 (for a credit also its absolute value when below), else 0.
double ar_new_line_amount(short amount_type, const arDistributionBalance& balance);
// The retainage share of an amount out of a remaining amount: the remaining retainage when
// nothing remains, else the proportional share, which becomes the remaining retainage when
// within 2 cents of it.
double ar_retainage_share(double retainage, double amount, double of_amount, double remaining_retainage);

// Tax distribution lines. The list helpers work on any line of a list.
// Removes every tax line (type 9), freeing it; answers a line of what remains, or null.
arTransactionNode* ar_remove_tax_lines(arTransactionNode* list);
// Every field of source into target, with no attachments and no neighbours.
void ar_copy_transaction_node(arTransactionNode* target, const arTransactionNode* source);
// A copy of the whole list, in order; answers its first line.
arTransactionNode* ar_clone_transaction_list(const arTransactionNode* any);
void ar_free_transaction_list(arTransactionNode* any);
char* ar_copy_tax_id(char* buffer, const char* id);
// Rebuilds the tax lines of the activity: stored lines go to its second lines to be removed, the
// old tax lines leave the list and the balance, every line becomes new, and behind each taxable
// line of types 1 to 8 and 10 comes one tax line per level of its tax group (read from the tax
// file; none without it), entered in the balance. accounts fills a tax line's accounts.
void ar_build_tax_lines(arActivityNode* activity, short tax_file, arDistributionBalance& balance,
                        const std::function<void(arTransactionNode&)>& accounts);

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

 private:
  // Is the amount type one the user may type here (10313 when not).
  bool AmountTypeAllowed(short type) const;
  short CurrentType() const;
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
  double PercentRetainage(double amount) const;
  double InvoiceShareRetainage(double amount) const;
  void ClearWorkFields();
  void ShowAmounts();
  void ProtectColumns();
  void UnprotectColumns();
  // One account check of ValidateRow: false when refused (reported).
  bool CheckAccount(const char* account, short code, short kind, bool required, const char* label);

  arInvoiceDefaults* defaults_ = nullptr;
  arGLAccountHelper* helper_ = nullptr;
  VIEW_RECORD* view_ = nullptr;
  arInvoiceLineSources sources_, saved_sources_;
  arInvoiceLineAccounts accounts_;
  bool filling_defaults_ = false;
  short saved_line_ = 0;
  short icon_ = 0;
};

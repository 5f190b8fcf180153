// The payment distribution grid: the lower grid of the Enter Payments window. It edits the
// distribution lines of the application the payment grid has current (the entry context's current
// activity): which accounts, jobs and taxes a received payment is spread over. What the user may
// change depends on the application's payment type (APMTTYP): a miscellaneous receipt (5 general
// ledger, 6 job cost) is entered line by line as miscellaneous (17) or tax (9) lines; the other
// types only change the amounts (and, on account, the credit accounts) of the lines they came
// with. The grid keeps the amount still to distribute (REMAMT) as lines are stored and deleted,
// and rebuilds the tax lines on its button 16.
//
// The session sets the amount (SetAmount) and calls ResetLines on each opening; the grid tells the
// session through message 1003 (AR_MSG_LEFT_DISTRIBUTIONS) that the focus went to another grid.
#pragma once

#include "entry/dist_grid.h"
#include "entry/tax_lines.h"

class arGLAccountHelper;

inline constexpr short EP_CALCULATE_TAXES_BUTTON = 16;

// A receipt entered against general-ledger accounts or jobs (payment types 5 and 6), not against a
// customer's open items.
inline bool ar_miscellaneous_payment(short payment_type) {
  return payment_type == AR_PAYMENT_GL_MISCELLANEOUS || payment_type == AR_PAYMENT_JC_MISCELLANEOUS;
}

// What a line takes off the amount to distribute: its amount (negated for a credit line) and
// its retainage.
double ar_payment_line_total(const arTransactionNode& line, short payment_type);

class EPdistGrid : public distGrid {
 public:
  EPdistGrid(short application_id, short screen, short button_window, const char* library, const char* header_panel,
             const char* grid_panel, short grid_option, arActivityInfo* entry, arGlUpdateContext* gl,
             arJcUpdateContext* jc, ContractInterface* contracts, JcInterface* jc_interface, void* edit_list,
             void* distribution_edit_list, short tax_file, arGLAccountHelper* helper);

  // Set by the session after construction.
  void SetTaxesUsed(short used) { taxes_used_ = used; }
  void SetTaxRetainage(short tracked) { tax_retainage_ = tracked; }
  // The payment view has a TTAXID column; it has TTAXGP, TTAXID and TTAXEX.
  void SetViewTaxColumns(short tax_id, short all_tax_columns) {
    view_has_tax_id_ = tax_id;
    view_has_tax_columns_ = all_tax_columns;
  }
  // The application's total, before each opening.
  void SetAmount(double amount) { amount_ = amount; }
  double Amount() const { return amount_; }
  double Remaining() const { return remaining_; }
  const char* DefaultCreditAccount() const { return default_account_; }

  // Slots.
  void SetupColumns(VIEW_RECORD& view) override;
  void GetColumnItemFilter(const char* field_name, arComboItemFilter* filter) override;
  void ResetLines() override;
  void BuildTaxDistributions() override;
  short WriteRow() override;
  short DeleteRow(short by_user) override;
  short ValidateField(short linked_file, short window, short field, short format) override;
  short AfterFieldChange(short column, short how) override;
  short OnEnterCell() override;
  void RecalculateRow(short column) override;
  void UpdateRowOutput() override;
  void CompleteTranDef() override;
  short ValidateRow() override;
  // Accounts listed by the payment type's kinds (revenue for miscellaneous receipts, else
  // cost); the rest as arGrid lists them.
  short ListField() override;
  void DrawExtraButtons() override;
  void OnButton(short id, short* exit_status) override;
  void OnWindowChange(short window, short other, short type, short id, long a5, long a6) override;

 private:
  short PaymentType() const { return Activity() ? Activity()->APMTTYP : 0; }
  short CurrentAmountType() const;
  bool TaxLinesAllowed() const { return taxes_used_ && tax_retainage_ && tax_file_ > 0 && view_has_tax_id_; }
  short AccountingMethod() const;
  // The miscellaneous receipt account (SMRACT under the default prefix) as the grid's default
  // credit account, shown in the credit cells; false (10319, when reporting) when the ledger refuses it.
  bool TakeMiscellaneousAccount(bool report = true);
  // A receipt's new line offers what remains to distribute, with the receipt account, once after
  // each stored line: the clerk takes it by leaving the line, as if typed.
  void OfferRemaining();
  void ShowAmounts();

  arGLAccountHelper* helper_;
  VIEW_RECORD* view_ = nullptr;
  char default_account_[26]{};
  arTaxRecordFields tax_;
  short taxes_used_ = 0, tax_retainage_ = 0, view_has_tax_id_ = 0, view_has_tax_columns_ = 0;
  double amount_ = 0, remaining_ = 0;
  bool remaining_offered_ = false;  // the new line was offered what remains since a line was stored
};

// The distribution grid of the Adjust Receivables windows that work on an invoice's lines: the
// invoice distribution grid (entry/invoice_dist_grid.h) changed in which lines may be added,
// changed or deleted, which columns may be entered, which amount types are offered, and which
// line state tells the AR common library what changed. The lines are those of the entry
// context's current activity; the distribution balance is the one of the defaults given to
// SetContext.
//
// Modes, fixed at construction:
//   0 adjust invoice         the lines are the adjustment being built; outstanding columns shown;
//                            amounts of the full-balance types (1, 3, 5, 10) within the outstanding
//   1 locked invoice edit    the invoice came from Billing or Service Management: nothing entered
//   2 restricted invoice edit  payments or adjustments were applied: only tax lines' taxable amount
//   3 adjustment edit        changed lines are amount-only changes (line state 3)
//   4 full invoice edit      lines added, changed and deleted; changes classified (3 or 4)
// Lines may be added only in modes 3 and 4 on an invoice (activity type 1).
#pragma once

#include "entry/invoice_dist_grid.h"

enum : short {
  ADJI_ADJUST_INVOICE = 0,
  ADJI_LOCKED_INVOICE = 1,
  ADJI_RESTRICTED_INVOICE = 2,
  ADJI_EDIT_ADJUSTMENT = 3,
  ADJI_FULL_INVOICE = 4,
};

// Adjustment types (AADJTYN) as the invoice windows know them.
enum : short {
  ADJ_TYPE_CREDIT = 1,
  ADJ_TYPE_DEBIT = 2,
  ADJ_TYPE_WRITE_OFF_AMOUNT = 3,
  ADJ_TYPE_DEBIT_TO_ACCOUNT = 4,
  ADJ_TYPE_BAD_DEBT = 5,
  ADJ_TYPE_UNAPPLIED_CREDIT = 6,
  ADJ_TYPE_UNAPPLIED_DEBIT = 7,
  ADJ_TYPE_WRITE_OFF = 10,
};

// The types that start from the invoice's balances and may not exceed them.
inline bool ar_full_balance_adjustment(short type) {
  return type == ADJ_TYPE_CREDIT || type == ADJ_TYPE_WRITE_OFF_AMOUNT || type == ADJ_TYPE_BAD_DEBT ||
         type == ADJ_TYPE_WRITE_OFF;
}
// The amount types of retainage billed and overbilled lines.
inline bool ar_retainage_billing_line(short amount_type) {
  return amount_type == AR_AMOUNT_RETAINAGE_BILLED || amount_type == AR_AMOUNT_TAX_RETAINAGE_BILLED ||
         amount_type == AR_AMOUNT_RETAINAGE_OVERBILLED || amount_type == AR_AMOUNT_TAX_RETAINAGE_OVERBILLED;
}
// Whether the amount-type list of an adjustment grid offers the type: 1 to 12, 14, 16, 21 and 22,
// less the tax types (9, 12, 21) when taxes are not used.
bool ar_adjustment_amount_type_offered(short amount_type, bool taxes_used);
// Whether a line may take the amount type typed for it in an adjustment of the adjustment type
// (10313 when not).
bool ar_adjustment_amount_type_allowed(short amount_type, short adjustment_type, bool taxes_used);

// The line state of a stored line edited in a full invoice edit (mode 4), against the line as
// stored: 3 when only its amounts changed (keys, accounts, taxes, amount type and accounting date
// as before), 4 when its retainage appears or goes, and always 3 for a retainage billed line;
// otherwise the edited line's own state.
short ar_edited_line_state(const arTransactionNode& edited, const arTransactionNode& stored);

class ADJIdistGrid : public EIdistGrid {
 public:
  ADJIdistGrid(short mode, short application_id, short screen, short button_window, const char* library,
               const char* header_panel, const char* grid_panel, short grid_option, arActivityInfo* entry,
               arGlUpdateContext* gl, arJcUpdateContext* jc, ContractInterface* contracts, JcInterface* jc_interface,
               void* edit_list, void* distribution_edit_list, short tax_file, bool billing_invoice);

  short Mode() const { return mode_; }
  // Starts editing the first row (when lines may be added and none is in edit, with rows shown).
  void BeginEdit();

  short WriteRow() override;
  short DeleteRow(short by_user) override;
  short AfterFieldChange(short column, short how) override;
  void UpdateColumnOutput(short column) override;
  void UpdateRowOutput() override;
  void CompleteTranDef() override;
  short ValidateRow() override;
  void DrawExtraButtons() override;
  // Row notes are not offered.
  short OnCommand(short id, short* exit_status) override;
  void SetupColumns(VIEW_RECORD& view) override;
  void GetColumnItemFilter(const char* field_name, arComboItemFilter* filter) override;
  void ResetLines() override;

 private:
  short AdjustmentType() const;
  bool LinesMayBeAdded() const;
  // The checks of a cell the user changed: 0 refused (reported).
  short AmountTypeChanged(short column);
  short WithinOutstanding(short code, const x_value_def& value);
  short TaxableFitsAmount(const x_value_def& value);
  void ProtectAll(short output);
  void ProtectFinanceChargeColumns();
  // The outstanding column added before a view column in mode 0.
  void AddOutstandingColumn(const char* field_name, const char* heading, short column_id);

  short mode_;
  bool billing_invoice_;
  short retainage_lines_ = -1;  // -1 not known yet; 0 the activity has lines of types 11 or 12; 1 none
};

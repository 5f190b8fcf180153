// Edit invoice, the panel "ADJUST"/"INVEDT": a stored invoice (the session context's current
// activity, loaded by the main window) changed in place: its draw, contract, due date, reference,
// description, amounts, open-item status (unpaid or held) and lines in an ADJIdistGrid. An
// invoice from Billing or service management that the settings keep from changing opens locked
// (grid mode 1, nothing entered); an invoice that payments, adjustments or billed retainage were
// applied to opens restricted (mode 2); any other in full (mode 4). The status and the AR common
// library's rewrite are written at Finish in one transaction, after every check. Its steps are
// the edit windows' (edit_window.h); an invoice with tax lines while taxes are off (10403) closes
// it too.
#pragma once

#include <memory>
#include <string>

#include "adjustments/edit_window.h"
#include "suite/interfaces/wire.h"

class ADJIdistGrid;
class arAdjustSession;
class arGLAccountHelper;

// Panel fields of "INVEDT".
enum : short {
  INVEDT_FIELD_INVOICE = 2,
  INVEDT_FIELD_DRAW = 3,
  INVEDT_FIELD_DATE = 4,
  INVEDT_FIELD_CONTRACT = 5,
  INVEDT_FIELD_CONTRACT_ITEM = 6,
  INVEDT_FIELD_JOB = 7,
  INVEDT_FIELD_EXTRA = 8,
  INVEDT_FIELD_STATUS = 9,
  INVEDT_FIELD_DUE_DATE = 10,
  INVEDT_FIELD_REFERENCE = 11,
  INVEDT_FIELD_DESCRIPTION = 12,
  INVEDT_FIELD_AMOUNT = 13,
  INVEDT_FIELD_RETAINAGE_HELD = 14,
  INVEDT_FIELD_RETAINAGE_BILLED = 15,
  INVEDT_FIELD_PREPAYMENT = 16,
  INVEDT_FIELD_FINANCE_CHARGE = 17,
};

// Asks for the accounting dates of the changed and deleted lines of the context's current
// activity whose dates fall in other ledger periods than the dates they are compared with (the
// session date, or the line's original date), the panel "ADJUST"/"ACCTDT" once per pair of dates:
// the date on file is kept, or the lines take the later date. Without the ledger's periods dates
// differ by being different. False when the user cancelled: every line's dates are as before.
bool ar_confirm_accounting_dates(arActivityInfo* context, arGLAccountHelper* helper, const x_date_type& session_date);

// The retained billing of an edited invoice may shrink, never grow past nor change sign from what
// it was: 0 when it fits, else the message id (10418 larger, 10419 of the other sign).
int ar_check_retainage_billed(double entered, double opening);

class arInvoiceEditWindow : public arEditWindow {
 public:
  explicit arInvoiceEditWindow(arAdjustSession& session);
  ~arInvoiceEditWindow() override;

  bool Locked() const { return locked_; }
  ADJIdistGrid* Grid() const { return grid_.get(); }

 private:
  c3Grid* LinesGrid() const override;
  void DropGrid() override;
  std::optional<short> OnOwnMessage(short message, short type, short id) override;
  void Init() override;
  void DrawButtons(short field) override;
  bool ListContract();
  // A button, or leaving a field forward, checks the retainage against the amount too.
  bool CheckFieldLeft(short field, short next_field, short type) override;
  bool ValidateField(short field, short next_field);
  bool CheckRetainage();
  void OpenDistributions(bool entered) override;
  void SetBalanceContext();
  // The panel's changes into the activity and its lines; the status chosen, 0 when unchanged.
  short TakePanelChanges();
  bool HasDuplicateManualTaxIds() const;
  bool Finish() override;
  // A locked invoice's Finish stores nothing: the main window's list stays.
  bool TellsMainWindow() const override { return !locked_; }
  // The status record rewritten with the status, within the caller's transaction.
  bool WriteStatus(short status);
  void SetOutput(short field, bool output);

  std::unique_ptr<ADJIdistGrid> grid_;
  double opening_retainage_billed_ = 0;
  short opening_status_ = 0;  // SSTAT when the window opened
  bool locked_ = false;
  bool billing_invoice_ = false;
  std::string contract_;
};

// Edit invoice, the panel "ADJUST"/"INVEDT": a stored invoice (the session context's current
// activity, loaded by the main window) changed in place: its draw, contract, due date, reference,
// description, amounts, open-item status (unpaid or held) and lines in an ADJIdistGrid. An
// invoice from Billing or service management that the settings keep from changing opens locked
// (grid mode 1, nothing entered); an invoice that payments, adjustments or billed retainage were
// applied to opens restricted (mode 2); any other in full (mode 4). The status and the AR common
// library's rewrite are written at Finish in one transaction, after every check.
//
// The window's steps (checked in debug builds):
//   Editing  the fields and the grid are entered
//   Closed   finished or cancelled: the object is deleted with its panel
// Editing -> Closed   Cancel, a stored Finish, a Finish that found nothing to store, or an invoice
//                     with tax lines while taxes are off (10403)
#pragma once

#include <memory>
#include <string>

#include "adjustments/grid_focus.h"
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

// Opens the edit window of the loaded activity (an invoice or a payment): its lines are freed
// first, the window loads them again. False when the window could not be opened.
bool ar_open_edit_window(arAdjustSession& session);

class arInvoiceEditWindow {
 public:
  enum class Step { Editing, Closed };

  explicit arInvoiceEditWindow(arAdjustSession& session);
  ~arInvoiceEditWindow();
  arInvoiceEditWindow(const arInvoiceEditWindow&) = delete;
  arInvoiceEditWindow& operator=(const arInvoiceEditWindow&) = delete;

  // Displays the panel; the object then belongs to the panel, which deletes it when destroyed.
  // False when the panel could not be displayed: the caller still owns the object.
  bool Open();
  void SetPanel(short window) { panel_ = window; }
  short Panel() const { return panel_; }
  Step CurrentStep() const { return step_; }
  bool Locked() const { return locked_; }
  ADJIdistGrid* Grid() const { return grid_.get(); }

  short OnMessage(short message, short field, short type, short id, long a5, long a6);

 private:
  void Init();
  void DrawButtons(short field);
  void DrawAttachmentIcon();
  bool ListContract();
  bool ValidateField(short field, short next_field);
  bool CheckRetainage();
  void OpenDistributions(bool entered);
  void SetBalanceContext();
  // The panel's changes into the activity and its lines; the status chosen, 0 when unchanged.
  short TakePanelChanges();
  bool HasDuplicateManualTaxIds() const;
  bool Finish();
  // The status record rewritten with the status, within the caller's transaction.
  bool WriteStatus(short status);
  void SetOutput(short field, bool output);
  void Cancel();
  void Close();

  arAdjustSession& session_;
  std::unique_ptr<ADJIdistGrid> grid_;
  short panel_ = 0;
  short icon_ = 0;
  double opening_prepayment_ = 0;
  double opening_retainage_billed_ = 0;
  short opening_status_ = 0;  // SSTAT when the window opened
  bool locked_ = false;
  bool billing_invoice_ = false;
  arGridFocus focus_;
  std::string contract_;
  Step step_ = Step::Editing;
};

// The procedure of the panel "ADJUST"/"INVEDT"; its data is the window object.
short ar_invedt_proc(short window, short message, short field, short type, short id, long a5, long a6);

// Adjust invoice, the panel "ADJUST"/"INVADJ": one adjustment of the invoice the main window
// loaded into the session's context (its current activity), a credit, debit or write-off of the
// invoice's amount, retainage and prepayment balances spread over its distribution lines in an
// ADJIdistGrid (mode 0), written as a new adjustment activity by the AR common library.
//
// The window's steps (checked in debug builds):
//   Typing       the type and amounts are typed; the type may change
//   Distributing the lines are built and shown in the grid; the type is fixed
//   Closed       finished or cancelled: the object is deleted with its panel
// Typing -> Distributing      "D~istributions", or leaving the last amount field forward
// Distributing -> Typing      never: the grid's lines stay; the window's fields stay enterable
// Typing | Distributing -> Closed   Cancel (the adjustment id is given back), or a stored Finish
//
// An invoice without distribution lines cannot be adjusted: the window says so and closes.
#pragma once

#include <memory>

#include "adjustments/activity_window.h"
#include "adjustments/grid_focus.h"
#include "adjustments/window_parts.h"
#include "app/doc_number.h"
#include "suite/interfaces/wire.h"

class ADJIdistGrid;
class arAdjustSession;
class arGLAccountHelper;

// Panel fields of "INVADJ".
enum : short {
  ADJ_FIELD_TYPE = 3,
  ADJ_FIELD_MEMO = 4,
  ADJ_FIELD_ID = 5,
  ADJ_FIELD_DATE = 6,
  ADJ_FIELD_REFERENCE = 7,
  ADJ_FIELD_DESCRIPTION = 8,
  ADJ_FIELD_AMOUNT = 9,
  ADJ_FIELD_RETAINAGE_HELD = 10,
  ADJ_FIELD_RETAINAGE_BILLED = 11,
  ADJ_FIELD_PREPAYMENT = 12,
  ADJ_FIELD_AMOUNT_BALANCE = 13,  // 13 to 16: the four balances, output only
  ADJ_FIELD_PREPAYMENT_BALANCE = 16,
};

// The check of an amount field of a full-balance adjustment (types 1, 3, 5, 10) as it is left:
// the message id of the limit broken (10421 amount above its balance, 10422 the amount without
// retainage above the balance without it, 10423 retainage held above its balance, 10424
// retainage billed above its balance, 10382 prepayment above its balance) with the field set to
// the largest value allowed, or 0 when the amounts fit.
int ar_limit_adjustment_field(short field, arAdjustAmounts& entered, const arAdjustAmounts& balances);

// The amounts of a full-balance adjustment spread over the invoice's lines (SpreadBalances):
// lines that lower the balance are taken whole first, then each line takes what is left of its
// pool, in list order, up to its outstanding amount; a line taking part of its amount loses its
// units. pools are the activity's amounts less what the lines already account for.
void ar_spread_adjustment(arActivityNode& invoice, arAdjustAmounts pools, short adjustment_type);
// The lines' debit and credit accounts exchanged for an adjustment that takes the invoice back;
// accounts the accounting method does not keep emptied (1 accrual only, 2 cash only).
void ar_reverse_adjustment_accounts(arActivityNode& invoice, short accounting_method);
// The settings' accounts of the adjustment type (write-off, bad debt, unapplied credit or debit)
// on the lines, the line's own prefix kept (the customer's for types 6 and 7).
void ar_set_adjustment_default_accounts(arActivityNode& invoice, short adjustment_type, short accounting_method,
                                        const char* customer_prefix, arGLAccountHelper& helper);

class arInvoiceAdjustWindow : public arActivityWindow {
 public:
  enum class Step { Typing, Distributing, Closed };

  // flag is the main window's billing-invoice mark; it changes nothing here.
  arInvoiceAdjustWindow(arAdjustSession& session, short flag);
  ~arInvoiceAdjustWindow() override;

  Step CurrentStep() const { return step_; }
  const arAdjustAmounts& Balances() const { return balances_; }
  ADJIdistGrid* Grid() const { return grid_.get(); }

  short OnMessage(short message, short field, short type, short id, long a5, long a6) override;

 private:
  void SetStep(Step step);
  void Init() override;
  short AdjustmentType() const;
  arAdjustAmounts EnteredAmounts() const;
  void PutAmount(short field, double amount);
  void SetEnterable(short field, bool enterable);
  void SetAmountFields(bool write);
  void DrawButtons();
  bool ValidateAmountField(short field, short next_field);
  void TypeChanged();
  void OpenDistributions();
  void BuildLines();
  void SetLineDates();
  void KeepLastLine();
  void SetBalanceContext();
  void FillActivity();
  void Finish();
  void Cancel() override;
  bool EditAttachments() override;
  bool ShowAttachmentList() override;
  void Release() override;
  double AdjustedRetainageHeld() const;
  bool AllRetainageLines() const;
  // The grid ended with Cancel or Finish: the window takes over.

  std::unique_ptr<ADJIdistGrid> grid_;
  short attachment_entry_ = 0;
  short icon_ = 0;  // the attachments icon drawn last
  bool distributions_entered_ = false;
  arGridFocus focus_;
  arDocumentText adjustment_id_{};
  arAdjustAmounts balances_;
  short previous_type_ = 1;
  Step step_ = Step::Typing;
};

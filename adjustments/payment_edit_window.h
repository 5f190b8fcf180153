// Edit payment, the panel "ADJUST"/"PMTEDT": a stored payment (the session context's current
// activity, loaded by the main window) changed in place: its reference, description, a
// prepayment's contract and amount, and the accounts and amounts of its lines in an ADJPdistGrid,
// as long as the lines add up to the payment amount and the deposit does not become negative.
// The AR common library rewrites what changed; the batch carries the difference.
//
// The window's steps (checked in debug builds):
//   Editing  the fields and the grid are entered
//   Closed   finished or cancelled: the object is deleted with its panel
// Editing -> Closed   Cancel, or a Finish that stored the change or found none
#pragma once

#include <memory>

#include "adjustments/grid_focus.h"
#include "suite/interfaces/wire.h"

class ADJPdistGrid;
class arAdjustSession;

// Panel fields of "PMTEDT".
enum : short {
  PMTEDT_FIELD_TYPE = 2,
  PMTEDT_FIELD_PAYMENT = 3,
  PMTEDT_FIELD_INVOICE = 4,
  PMTEDT_FIELD_BANK = 5,
  PMTEDT_FIELD_DEPOSIT_DATE = 6,
  PMTEDT_FIELD_DEPOSIT = 7,
  PMTEDT_FIELD_CONTRACT = 8,
  PMTEDT_FIELD_CONTRACT_ITEM = 9,
  PMTEDT_FIELD_JOB = 10,
  PMTEDT_FIELD_EXTRA = 11,
  PMTEDT_FIELD_REFERENCE = 12,
  PMTEDT_FIELD_DESCRIPTION = 13,
  PMTEDT_FIELD_AMOUNT = 14,
};

// The lines of a stored activity that an edit marks for the AR common library (the word after
// the adjustment id).
inline constexpr short AR_LINE_MARK_EDITED = 3;

// What the lines of a payment distribute, in whole cents: each line's amount and retainage, taken
// off instead for a credit or prepayment line (amount types 10 and 15) of a payment of invoices.
long long ar_payment_distributed_cents(const arActivityNode& payment);

class arPaymentEditWindow {
 public:
  enum class Step { Editing, Closed };

  explicit arPaymentEditWindow(arAdjustSession& session);
  ~arPaymentEditWindow();
  arPaymentEditWindow(const arPaymentEditWindow&) = delete;
  arPaymentEditWindow& operator=(const arPaymentEditWindow&) = delete;

  // Displays the panel; the object then belongs to the panel, which deletes it when destroyed.
  // False when the panel could not be displayed: the caller still owns the object.
  bool Open();
  void SetPanel(short window) { panel_ = window; }
  short Panel() const { return panel_; }
  Step CurrentStep() const { return step_; }
  ADJPdistGrid* Grid() const { return grid_.get(); }

  short OnMessage(short message, short field, short type, short id, long a5, long a6);

 private:
  void Init();
  void DrawAttachmentIcon();
  void EditAttachments();
  void ShowAttachmentList();
  void OpenDistributions(bool entered);
  bool ValidateField(short field, short next_field);
  void TakePanelChanges();
  bool Finish();
  void Cancel();
  void Close();

  arAdjustSession& session_;
  std::unique_ptr<ADJPdistGrid> grid_;
  short panel_ = 0;
  short icon_ = 0;
  short attachment_entry_ = 0;
  arGridFocus focus_;
  double opening_prepayment_ = 0;
  Step step_ = Step::Editing;
};

// The procedure of the panel "ADJUST"/"PMTEDT"; its data is the window object.
short ar_pmtedt_proc(short window, short message, short field, short type, short id, long a5, long a6);

// The notes of the session's current activity, a stored one, for the edit windows: whether it
// has any, the notes dialog titled by the term (its icon redrawn by the caller), and the
// attachment list of its customer, job and item.
bool ar_activity_has_attachments(arAdjustSession& session);
bool ar_edit_activity_attachments(arAdjustSession& session, short panel, const char* title_term);
void ar_show_activity_attachment_list(arAdjustSession& session);

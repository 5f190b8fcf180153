// Adjust payment, the modal panel "ADJUST"/"PMTADJ": one adjustment of the payment the main
// window loaded into the session's context (its current activity), written by the AR common
// library:
//   - a refund (type 8) takes part or all of a prepayment or a payment on account back to the
//     refund account; a part splits the payment into the refunded part (changed) and the rest (a
//     new payment), so that each keeps its own lines;
//   - a reversal (type 9) takes back the whole deposit item, every application of the check,
//     and may add a charge for the returned check.
// Nothing is written unless everything checks: a refused Finish keeps the window open with the
// payment as it was loaded, and the adjustment id stays the window's until Cancel gives it back.
//
// The window's steps (checked in debug builds):
//   Typing    the fields are typed; the context holds the payment as loaded
//   Filled    a Finish built the adjustment in the context (refused or failed: back to Typing)
//   Closed    stored or cancelled: the object is deleted with its panel
// Typing -> Filled        Finish built the lines
// Filled -> Typing        the Finish was refused or its update failed: the payment is read again
// Filled -> Closed        stored
// Typing -> Closed        Cancel
#pragma once

#include <string>

#include "adjustments/activity_window.h"
#include "app/doc_number.h"
#include "suite/interfaces/wire.h"

class qvioAttachments;
class arAdjustSession;
struct arAdjustRow;

// Panel fields of "PMTADJ".
enum : short {
  PMTADJ_FIELD_TYPE = 1,
  PMTADJ_FIELD_ID = 2,
  PMTADJ_FIELD_DATE = 3,
  PMTADJ_FIELD_AMOUNT = 4,
  PMTADJ_FIELD_CHARGE = 5,
  PMTADJ_FIELD_REFERENCE = 6,
  PMTADJ_FIELD_DESCRIPTION = 7,
};

// The two adjustments of a payment (AADJTYN): the type field's items 1 and 2 less 7.
inline constexpr short AR_ADJUST_REFUND = 8;
inline constexpr short AR_ADJUST_REVERSAL = 9;

// The amount of a payment (or of an adjustment of one): its prepayment for a prepayment, else
// its amount.
double ar_payment_amount(const arActivityNode& payment);
void ar_set_payment_amount(arActivityNode& payment, double amount);

// Whether two amounts (doubles of cents) are the same number of whole cents.
bool ar_same_cents(double a, double b);

// Spreads a refund over the lines of the payment: each line takes its outstanding amount while
// the rest exceeds it, then the rest. Answers what the lines could not take (0 when all of it).
double ar_spread_refund(arActivityNode& refund, double amount);

// Appends two copies of the context's current payment to the end of its list, the current node
// staying current: the payment changed to its first `amount` (node and lines state 3) and a new
// payment of the rest (state 2, its lines new in the same item).
void ar_split_payment(arActivityInfo& context, double amount);

// The lines of a reversal: each takes back its outstanding amount and retainage; the activity's
// payment amount and retainage are their sums.
void ar_take_back_lines(arActivityNode& reversal);

class arPaymentAdjustWindow : public arActivityWindow {
 public:
  enum class Step { Typing, Filled, Closed };
  enum : short { kOkButton = 3, kCancelButton = 1, kAttachButton = 10 };

  // list_customer: the customer of the main window's list, whose rows the payment's applications
  // are. type_fixed: only a refund may be chosen (the payment's deposit is cleared or reconciled).
  arPaymentAdjustWindow(arAdjustSession& session, std::string list_customer, bool type_fixed);
  ~arPaymentAdjustWindow() override;

  // The main window's Adjust on a payment row, the row loaded and locked: refuses an adjusted
  // payment (704) and a payment of an invoice whose deposit cannot be reversed (10385), else
  // opens the window. False when nothing opened (the user was told): the caller releases the row.
  static bool OpenFor(arAdjustSession& session, const std::string& list_customer, const arAdjustRow& row);

  Step CurrentStep() const { return step_; }

  short OnMessage(short message, short field, short type, short id, long a5, long a6) override;

  // ---- filling, checking and storing the adjustment -------------------------------------------
  void Init() override;
  void SetAmountFields(bool write);
  void DrawButtons();
  // The check of a field as it is left: false keeps the cursor in it (the user was told).
  bool ValidateField(short field);
  // Reads the payment's deposit item (record type 5) into its buffer, with a lock when asked:
  // XIO_OK, or the reading's status.
  short FindDepositItem(short lock = 0);
  void SplitPayment(double amount);
  // False when nothing can be refunded (the user was told).
  bool FillRefund();
  void FillReversal();
  void AddCharge();
  // Writes the charge of a reversal into the deposit item of the check (held by this window):
  // XIO_OK, or the failure, shown.
  short RecordCharge(double charge);
  // Builds and stores the adjustment: true when stored.
  bool Finish();
  bool EditAttachments() override;
  bool ShowAttachmentList() override;
  void Release() override;

 private:
  void SetStep(Step step);
  short AdjustmentType() const;
  double FieldAmount(short field) const;
  void PutAmount(short field, double amount);
  // The payment's activity record read into its buffer by the payment's key.
  bool ReadPaymentRecord();
  // The context back to the payment as loaded (after a refused or failed Finish).
  void ReloadPayment();
  // The notes typed for the adjustment, taken off the context's first activity while the lists
  // are freed, and given to the first activity of the lists built again (deleted without one).
  qvioAttachments* TakeNotes();
  void GiveNotes(qvioAttachments* notes);
  // The adjustment fields of a new activity of this window and the common fill of its lines.
  void FillActivity(arActivityNode& node, short adjustment_type, short status_word);
  void FillLines(arActivityNode& node);
  bool FinishRefund();
  bool FinishReversal();
  void Cancel() override;

  std::string list_customer_;
  bool type_fixed_;
  short attachment_entry_ = 0;
  short icon_ = 0;
  arDocumentText adjustment_id_{};
  // The loaded payment's key, kept for reading it again.
  arActivityNode payment_{};
  Step step_ = Step::Typing;
};

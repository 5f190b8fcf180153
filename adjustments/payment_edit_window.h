// Edit payment, the panel "ADJUST"/"PMTEDT": a stored payment (the session context's current
// activity, loaded by the main window) changed in place: its reference, description, a
// prepayment's contract and amount, and the accounts and amounts of its lines in an ADJPdistGrid,
// as long as the lines add up to the payment amount and the deposit does not become negative.
// The AR common library rewrites what changed; the batch carries the difference. Its steps are
// the edit windows' (edit_window.h).
#pragma once

#include <memory>

#include "adjustments/edit_window.h"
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

// What the lines of a payment distribute, in whole cents: each line's amount and retainage, taken
// off instead for a credit or prepayment line (amount types 10 and 15) of a payment of invoices.
long long ar_payment_distributed_cents(const arActivityNode& payment);

class arPaymentEditWindow : public arEditWindow {
 public:
  explicit arPaymentEditWindow(arAdjustSession& session);
  ~arPaymentEditWindow() override;

  ADJPdistGrid* Grid() const { return grid_.get(); }

 private:
  c3Grid* LinesGrid() const override;
  void DropGrid() override;
  void Init() override;
  void OpenDistributions(bool entered) override;
  void OfferOtherDistributions(arActivityNode& payment);
  bool CheckFieldLeft(short field, short next_field, short type) override;
  void TakePanelChanges();
  bool MoveDepositAmounts(double change);
  bool Finish() override;

  std::unique_ptr<ADJPdistGrid> grid_;
  // The payment's amount as it was opened (field 14).
  double opening_amount_ = 0;
};

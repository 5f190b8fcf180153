// Unapply: a payment applied to an invoice becomes an unapplied payment of its customer (an item
// of status type 4 on the unapplied-payment account), and the invoice is open by that much again.
#pragma once

class arAdjustSession;

class arPaymentUnapply {
 public:
  // Asks the user and, on yes, unapplies the payment that is the session context's current
  // activity; the caller frees the activity lists afterwards.
  explicit arPaymentUnapply(arAdjustSession& session);
  // Whether something was stored.
  bool Stored() const { return stored_; }

 private:
  // Builds the unapplied payment and stores it; false when an account refused it (the user
  // was told) or the store failed.
  bool Unapply();

  arAdjustSession& session_;
  bool stored_ = false;
};

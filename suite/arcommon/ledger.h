// How the amounts of the activity transaction become the amounts of the records, and what the
// records say about an open item.
//
// Records carry amounts in receivable terms: positive raises what the customer owes, negative
// lowers it. Invoices and adjustments that raise the item are stored as the nodes carry them; a
// payment's amounts are stored negated (a payment of 400.00 is an activity of -400.00), and so
// are those of an adjustment that credits the receivable account (a credit of 500.00 is an
// activity of -500.00) and a credit line (amount type 10, or 15 outside a prepayment). A line's amount and its retainage are separate
// parts (the line is worth TAMT + retainage); a line of amount type 15 holds prepayment.
//
// Each activity's distribution records hold that activity's own part of the open item: the open
// amounts of a distribution line (one RDSEQ of a status) are the sums over the activities of the
// status, and the balance of a status is the sum of the open amounts of all its distributions.
// A line that names a distribution of another open item (RORTYPE, RORDATE, RORSSEQ, RORASEQ,
// RORDSEQ) moves that distribution's open amounts the other way: applying a credit consumes it.
//
// Lines in state 5 (taken from the records by a void and reversed) are in record terms already.
#pragma once

#include "suite/arcommon/arcommon.h"
#include "suite/arcommon/internal.h"
#include "suite/arcommon/records.h"

namespace arc {

// +1, or -1 for a payment and for an adjustment that credits the receivable account.
inline int activity_sign(const arActivityNode& node) { return ar_activity_sign(node.ATYPE, node.AADJTYN); }

inline bool released_retainage(short amount_type) {
  return amount_type == AR_AMOUNT_RETAINAGE_RELEASED || amount_type == AR_AMOUNT_TAX_RETAINAGE_RELEASED;
}

inline bool billed_retainage(short amount_type) {
  return amount_type == AR_AMOUNT_RETAINAGE_BILLED || amount_type == AR_AMOUNT_TAX_RETAINAGE_BILLED ||
         amount_type == AR_AMOUNT_RETAINAGE_OVERBILLED || amount_type == AR_AMOUNT_TAX_RETAINAGE_OVERBILLED;
}

// The open amounts of one distribution record (or a line's share of them): amount, prepayment,
// retainage and units.
struct OpenAmounts {
  AR_DISTRIBUTION_RECORD(AR_NO_FIELD, AR_NO_FIELD, AR_CENTS_MEMBER)

  OpenAmounts operator-() const {
    return {.amount = -amount, .prepayment = -prepayment, .retainage = -retainage, .units = -units};
  }
  OpenAmounts& operator+=(const OpenAmounts& o) {
    amount += o.amount;
    prepayment += o.prepayment;
    retainage += o.retainage;
    units += o.units;
    return *this;
  }
  bool zero() const { return amount == 0 && prepayment == 0 && retainage == 0 && units == 0; }
};

// What a distribution adds to the balance of its status. A release of retainage (-R) takes what
// a billing invoice now bills out of the holding invoice, so that it is owed once.
inline Cents open_balance(const OpenAmounts& open, short) { return open.amount + open.prepayment + open.retainage; }

// The record amounts of a line of the given activity.
inline OpenAmounts line_amounts(const arTransactionNode& line, const arActivityNode& activity) {
  const int sign = ar_line_sign(line, activity);
  OpenAmounts open;
  const Cents amount = sign * cents(line.TAMT);
  (line.TATYPE == AR_AMOUNT_PREPAYMENT ? open.prepayment : open.amount) = amount;
  open.retainage = sign * cents(line.retainage);
  open.units = sign * cents(line.RUNTBIL);
  return open;
}

// A line's amounts from record amounts (its amount type and payment type set): the other way.
inline void set_line_amounts(arTransactionNode& line, const OpenAmounts& open, const arActivityNode& activity) {
  const int sign = ar_line_sign(line, activity);
  line.TAMT = static_cast<double>(sign * (open.amount + open.prepayment));
  line.retainage = static_cast<double>(sign * open.retainage);
  line.RUNTBIL = static_cast<double>(sign * open.units);
}

// The totals of an activity as the activity record holds them: amount, finance charge,
// retainage held and billed, prepayment and discount.
struct ActivityAmounts {
  AR_ACTIVITY_RECORD(AR_NO_FIELD, AR_CENTS_MEMBER)
};

// The record amounts of a node; sign: activity_sign of the activity, or its negation for a
// reversing activity.
inline ActivityAmounts activity_amounts(const arActivityNode& node, int sign) {
  return {.amount = sign * cents(node.AAMT),
          .finance_charge = sign * cents(node.AFCAMT),
          .retainage_held = sign * cents(node.ARETHLD),
          .retainage_billed = sign * cents(node.ARETBLD),
          .prepayment = sign * cents(node.APPAMT),
          .discount = sign * cents(node.ADISAMT)};
}
// The node's amounts from the record amounts: the other way.
inline void set_node_amounts(arActivityNode& node, const ActivityAmounts& a, int sign) {
  node.AAMT = static_cast<double>(sign * a.amount);
  node.AFCAMT = static_cast<double>(sign * a.finance_charge);
  node.ARETHLD = static_cast<double>(sign * a.retainage_held);
  node.ARETBLD = static_cast<double>(sign * a.retainage_billed);
  node.APPAMT = static_cast<double>(sign * a.prepayment);
  node.ADISAMT = static_cast<double>(sign * a.discount);
}

}  // namespace arc

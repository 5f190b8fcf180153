// The rows of the main window's list as the windows of the actions on them see them: a row is
// an open item (invoice lists) or one activity of it (activity lists) of the customer shown.
#pragma once

#include <string>

#include "entry/activity_records.h"
#include "platform/base/value.h"

class arAdjustSession;

// Kinds of a list row.
enum : short { AR_ROW_INVOICE = 1, AR_ROW_PAYMENT = 2, AR_ROW_ADJUSTMENT = 3, AR_ROW_RETAINAGE_BILLED = 4 };

// Cash-management states of a payment's deposit that the list marks.
enum : short { AR_DEPOSIT_CLEARED = 2, AR_DEPOSIT_RECONCILED = 3 };

// The data of one list row, kept with the list line.
struct arAdjustRow {
  short status_type = 0;
  x_date_type status_date{};
  short status_sequence = 0;
  short activity_sequence = 0;  // 0 in invoice lists
  short kind = 0;               // AR_ROW_*
  short adjustment_type = 0;    // AADJTYN
  short payment_type = 0;       // APMTTYP
  short billing_invoice = 0;    // SBLINV
  short deposit_state = 0;      // arCMInterface::QueryDeposit of a payment's deposit
  bool inactive = false;        // an unposted or void item, an unposted activity not adjusted
};

// The text of a choice field's value in the activity file, as the data dictionary names it.
std::string ar_choice_text(short file, short record_type, const char* name, short item);
// Whether two customer codes are the same one (codes are kept without regard to case).
bool ar_same_customer(const std::string& a, const std::string& b);

// The key of the row's open item; the customer is the main window's.
arStatusKey ar_row_key(const std::string& customer, const arAdjustRow& row);

// Whether a payment row was adjusted after it: an adjustment of a payment (AADJTA 3 to 5) later
// in its item names the payment's deposit item, or, for a prepayment or a payment on account,
// adjusts its first distribution. Any other row: false. The activity file's buffers are used.
bool ar_payment_adjusted(arAdjustSession& session, const std::string& customer, const arAdjustRow& row);

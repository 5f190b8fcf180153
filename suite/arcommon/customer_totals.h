// The customer-totals record (master file record type 2, key CTCUST) as posting keeps it: what
// the customer owes (the open balances of its posted items, their retainage and prepayments),
// recomputed from its items whenever a posting touches the customer, and what was billed, paid
// and adjusted in this year and the next, by the activity's date against the year end (SYED).
// Ageing writes the buckets and the average balance; Close Year rolls the year amounts.
#pragma once

#include <map>
#include <string>

#include "platform/base/value.h"
#include "suite/arcommon/records.h"

namespace arc {

// The amounts posting keeps, one member per field of the record's list.
struct PostedTotals {
  AR_CUSTOMER_TOTALS_RECORD(AR_NO_FIELD, AR_CENTS_MEMBER, AR_CENTS_MEMBER)
};

class CustomerTotals {
 public:
  CustomerTotals(short master_file, short activity_file);

  // An activity that the posting marks posted, in the activity buffer: its amounts go into its
  // customer's year amounts.
  void add_posted(const ActivityRecord& activity);
  // A customer whose items the posting changed.
  void touch(const std::string& customer);
  // Writes the totals record of every customer touched, creating a missing one: the year amounts
  // added, the balances recomputed from its items. Runs inside the posting's transaction; a record
  // in another user's hands throws IoFailure{XIO_LOCKED}.
  void write();

 private:
  PostedTotals balances_of(const std::string& customer) const;

  short master_;
  short activity_;
  x_date_type year_end_{};
  std::map<std::string, PostedTotals> added_;  // by customer: the year amounts to add
};

}  // namespace arc

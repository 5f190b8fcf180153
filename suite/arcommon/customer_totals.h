// The customer-totals record (master file record type 2, key CTCUST) as posting keeps it: what
// the customer owes (the open balances of its posted items, their retainage and prepayments),
// recomputed from its items whenever a posting touches the customer, and what was billed, paid
// and adjusted in this year and the next, by the activity's date against the year end (SYED).
// Ageing writes the buckets and the average balance; Close Year rolls the year amounts.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/base/value.h"
#include "suite/arcommon/records.h"

namespace arc {

// The amounts posting keeps, one member per field of the record's list.
struct PostedTotals {
  AR_CUSTOMER_TOTALS_RECORD(AR_NO_FIELD, AR_CENTS_MEMBER, AR_CENTS_MEMBER)
};

// The balances of customers' posted items over the batches of one posting run: a customer's items
// are read the first time a batch asks for it; after that each batch adds the change of the items
// it posted, so that a customer of many items is not read again for every batch. What is kept is
// dropped when another process has committed since (xio_company_version), and after a batch that
// did not commit.
class PostedBalances {
 public:
  explicit PostedBalances(short activity_file) : activity_(activity_file) {}

  // At the start of each batch's transaction.
  void begin_batch();
  // An item whose status the batch changed from `was` to the one in the buffer.
  void restated(const StatusRecord& item, short was);
  // The batch did not commit.
  void forget() { kept_.clear(); }
  // The balances of the customer's posted items as they are now.
  const PostedTotals& of(const std::string& customer);

 private:
  short activity_;
  int64_t version_ = -1;
  std::map<std::string, PostedTotals> kept_;
};

class CustomerTotals {
 public:
  CustomerTotals(short master_file, PostedBalances& balances);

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
  short master_;
  PostedBalances& balances_;
  x_date_type year_end_{};
  std::map<std::string, PostedTotals> added_;  // by customer: the year amounts to add
};

}  // namespace arc

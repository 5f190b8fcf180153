// Open items: the status record of an item and how its totals follow from its activities and
// distributions.
#pragma once

#include <string>

#include "platform/base/value.h"
#include "suite/arcommon/ledger.h"
#include "suite/arcommon/records.h"

namespace arc {

// The key of an open item: SCUST, STYPE, SDATE, SSEQ.
struct StatusKey {
  std::string customer;
  short type = 0;
  x_date_type date{};
  short sequence = 0;

  bool operator<(const StatusKey& o) const;
  bool operator==(const StatusKey& o) const;
};

// Puts the key into the leading fields of a status, activity or distribution buffer (their
// first four fields are the key in the same order).
void put_status_key(Record& record, const StatusKey& key);
// The key in the leading fields of a status, activity or distribution buffer.
StatusKey status_key_of(const Record& record);

// The totals of an open item as its status record holds them, and the last activity and
// distribution sequences given out in it.
struct StatusTotals {
  AR_STATUS_RECORD(AR_NO_FIELD, AR_NO_FIELD, AR_CENTS_MEMBER, AR_SHORT_MEMBER)

  // An activity's share: invoices, payments and adjustments into their own total; retainage
  // held is counted against the balance (an invoice holding 100.00 gives -100.00); a release of
  // retainage gives back what it released (a release of 40.00 gives +40.00).
  void add_activity(short activity_type, const ActivityAmounts& amounts);
  // A distribution's share of the balances.
  void add_distribution(short amount_type, const OpenAmounts& open);
};

// The status an item takes from its totals: void as it is, held while it is owed, unposted while
// its first activity is, otherwise paid at a zero balance and unpaid else.
short item_status(short stored_status, bool first_activity_unposted, Cents balance);

// Writes the status record of an item that this call created, from the totals of what was
// written for it and the descriptive fields of its first activity.
void write_new_status(short activity_file, const StatusKey& key, const arActivityNode& first,
                      const StatusTotals& totals);

// What the activity and distribution records of an open item give.
struct ItemRecords {
  StatusTotals totals;     // SACTSEQ and SNDID the highest sequences in use
  int activities = 0;
  int distributions = 0;
  short first_activity = 0;  // ASEQ of its first activity
  bool first_unposted = false;
};
ItemRecords read_item(short activity_file, const StatusKey& key);

// Reads every activity and distribution of an open item and rewrites its status record from them
// (the descriptive fields from its first activity); deletes the status when no activity is left.
// The status record must exist unless no activity exists either.
void recompute_status(short activity_file, const StatusKey& key);

}  // namespace arc

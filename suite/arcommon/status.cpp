/*
 * Keeps the status record of an open item in step with the activities and distributions stored
 * under the same four-part key. read_item walks both sets and sums them; recompute_status puts the
 * sums, the first activity's description and a fresh status into the existing record, or removes
 * it when no activity is left. write_new_status creates the record from totals its caller
 * supplies, and has to come first, since recompute_status throws when activities exist without a
 * status record.
 */
#include "suite/arcommon/status.h"

#include <tuple>

#include "platform/base/date.h"
#include "suite/arcommon/record_members.h"

namespace arc {

namespace {

// Year comes before month and day, so keys sort by calendar date. The tuple holds references into
// k and must not outlive it.
auto tie_key(const StatusKey& k) { return std::tie(k.customer, k.type, k.date.year, k.date.month, k.date.day, k.sequence); }

// The descriptive fields of an item come from its first activity, here in the activity buffer.
void put_description(StatusRecord& status, const ActivityRecord& first) {
  // The node is the go-between, as both field lists name its members: AJOB goes to node.AJOB and
  // from there to SCJOB.
  arActivityNode node{};
  get_members(first, node, kActivityNodeFields);
  put_members(status, node, kStatusFirstActivityFields);
}

}  // namespace

bool StatusKey::operator<(const StatusKey& o) const { return tie_key(*this) < tie_key(o); }
bool StatusKey::operator==(const StatusKey& o) const { return tie_key(*this) == tie_key(o); }

// Numbers 0 to 3 fit the status, activity and distribution records alike, because their field
// lists all begin with customer, type, date and sequence. Other record types do not, so they must
// not be passed here.
void put_status_key(Record& record, const StatusKey& key) {
  record.put(0, key.customer);
  record.put(1, key.type);
  record.put(2, key.date);
  record.put(3, key.sequence);
}

StatusKey status_key_of(const Record& record) {
  return {record.text(0), record.whole(1), record.date(2), record.whole(3)};
}

// Ordinary activities carry held retainage with the opposite sign to the total: an invoice with
// -1000 raises it to 1000, and a release with -1000 brings it back to 0. A release counts for
// nothing else, and other activity types change no total.
void StatusTotals::add_activity(short activity_type, const ActivityAmounts& a) {
  switch (activity_type) {
    case AR_ACTIVITY_INVOICE: invoices += a.amount; break;
    case AR_ACTIVITY_PAYMENT: payments += a.amount; break;
    case AR_ACTIVITY_ADJUSTMENT: adjustments += a.amount; break;
    // A release lowers the retainage its item holds by what was billed.
    case AR_ACTIVITY_RETAINAGE_RELEASED: retainage_held += a.retainage_held; return;
    default: return;
  }
  retainage_held -= a.retainage_held;
  retainage_billed += a.retainage_billed;
  discounts += a.discount;
  finance_charges += a.finance_charge;
  prepayments += a.prepayment;
}

void StatusTotals::add_distribution(short amount_type, const OpenAmounts& open) {
  const Cents open_here = open_balance(open, amount_type);
  balance += open_here;
  // Finance charges are counted in both, so finance_balance is a part of balance and not an
  // addition to it.
  if (amount_type == AR_AMOUNT_FINANCE_CHARGE) finance_balance += open_here;
}

short item_status(short stored_status, bool first_activity_unposted, Cents balance) {
  // A held item stays held while it is owed; paid in full it is paid like any other.
  if (stored_status == AR_ITEM_VOID || (stored_status == AR_ITEM_HELD && balance != 0)) return stored_status;
  // Posting is tested before the balance, so an unposted item with balance 0 is not yet paid. Once
  // posted, any balance but 0 is unpaid, a credit of -200 included.
  if (first_activity_unposted) return AR_ITEM_UNPOSTED;
  return balance == 0 ? AR_ITEM_PAID : AR_ITEM_UNPAID;
}

void write_new_status(short file, const StatusKey& key, const arActivityNode& first, const StatusTotals& totals) {
  using namespace status;
  StatusRecord status(file);
  status.clear();
  put_status_key(status, key);
  put_members(status, first, kStatusFirstActivityFields);
  put_members(status, totals, kStatusTotalFields);
  // There is no stored status yet; passing unposted, which is neither void nor held, leaves the
  // choice to the first activity and the balance.
  status.put(SSTAT, item_status(AR_ITEM_UNPOSTED, first.ASTAT != AR_ACTIVITY_POSTED, totals.balance));
  status.write();
}

ItemRecords read_item(short file, const StatusKey& key) {
  ItemRecords item;
  StatusTotals& totals = item.totals;
  ActivityRecord activity(file);
  activity.clear();
  put_status_key(activity, key);
  activity.put(activity::ASEQ, 0.0);
  short read = activity.read_ge(kPrimaryKey);
  while (read == XIO_OK && status_key_of(activity) == key) {
    const short sequence = activity.whole(activity::ASEQ);
    if (item.activities++ == 0) {
      // Reading in key order makes this the lowest sequence, which recompute_status uses to read
      // the first activity again.
      item.first_activity = sequence;
      item.first_unposted = activity.whole(activity::ASTAT) == AR_ACTIVITY_UNPOSTED;
    }
    ActivityAmounts amounts;
    get_members(activity, amounts, kActivityAmountFields);
    totals.add_activity(activity.whole(activity::ATYPE), amounts);
    if (sequence > totals.last_activity) totals.last_activity = sequence;
    read = activity.read_next(kPrimaryKey);
  }
  // XIO_OK here means the loop stopped at another item's record, and the other two that there were
  // no more records. Anything else throws, so partial sums are never returned.
  if (read != XIO_OK && read != XIO_END && read != XIO_EMPTY) throw IoFailure{read};

  DistributionRecord distribution(file);
  distribution.clear();
  put_status_key(distribution, key);
  read = distribution.read_ge(kPrimaryKey);
  while (read == XIO_OK && status_key_of(distribution) == key) {
    ++item.distributions;
    OpenAmounts open;
    get_members(distribution, open, kDistributionOpenFields);
    // The balance comes from the distributions alone; the activities gave the other amounts.
    totals.add_distribution(distribution.whole(distribution::RTYPE), open);
    const short sequence = distribution.whole(distribution::RDSEQ);
    if (sequence > totals.last_distribution) totals.last_distribution = sequence;
    read = distribution.read_next(kPrimaryKey);
  }
  if (read != XIO_OK && read != XIO_END && read != XIO_EMPTY) throw IoFailure{read};
  return item;
}

void recompute_status(short file, const StatusKey& key) {
  ItemRecords item = read_item(file, key);
  StatusTotals& totals = item.totals;
  StatusRecord status(file);
  status.clear();
  put_status_key(status, key);
  const short found = status.read(kPrimaryKey);
  if (found != XIO_OK && found != XIO_NO_RECORD) throw IoFailure{found};
  if (item.activities == 0) {
    if (found == XIO_OK) status.remove();
    return;
  }
  if (found != XIO_OK) throw IoFailure{XIO_NO_RECORD};
  // A distribution sequence once given out is never given again, also after its line went.
  if (status.whole(status::SNDID) > totals.last_distribution) totals.last_distribution = status.whole(status::SNDID);
  if (status.whole(status::SACTSEQ) > totals.last_activity) totals.last_activity = status.whole(status::SACTSEQ);

  ActivityRecord activity(file);
  activity.clear();
  put_status_key(activity, key);
  activity.put(activity::ASEQ, item.first_activity);
  check(activity.read(kPrimaryKey));
  put_description(status, activity);
  put_members(status, totals, kStatusTotalFields);
  // The stored status must still be in the buffer here, since a void or held item keeps it. Fields
  // not put above go back as they were read.
  status.put(status::SSTAT, item_status(status.whole(status::SSTAT), item.first_unposted, totals.balance));
  status.replace();
}

}  // namespace arc

/*
 * Carries a posting's effect into its customers' totals records. CustomerTotals gathers year
 * amounts per customer in memory, and write() then merges them into the file one customer at a
 * time. Year amounts are added to what the record holds, while balances are overwritten with what
 * PostedBalances returns. PostedBalances sums a customer's items once and then adjusts that sum as
 * items change status, so begin_batch() has to run before the batch uses it.
 */
#include "suite/arcommon/customer_totals.h"

#include "platform/base/date.h"
#include "suite/arcommon/ledger.h"
#include "suite/arcommon/settings.h"
#include "suite/arcommon/status.h"

namespace arc {

namespace {

// The record's field list is expanded twice with different groups dropped, so that write() can add
// the year amounts but overwrite the balances.
#define AR_TOTALS_FIELD(field, member) bound<PostedTotals, &PostedTotals::member>(totals::field),
constexpr MemberField<PostedTotals> kYearFields[] = {AR_CUSTOMER_TOTALS_RECORD(AR_NO_FIELD, AR_TOTALS_FIELD, AR_NO_FIELD)};
constexpr MemberField<PostedTotals> kBalanceFields[] = {
    AR_CUSTOMER_TOTALS_RECORD(AR_NO_FIELD, AR_NO_FIELD, AR_TOTALS_FIELD)};
#undef AR_TOTALS_FIELD

// Both the full read in of() and the adjustment in restated() use this test; if they differed,
// kept balances would drift from the items.
bool posted_item(short status) { return status != AR_ITEM_UNPOSTED && status != AR_ITEM_VOID; }

// A posted item's share of its customer's balances, `sign` times: the status record is in the buffer.
void add_item(PostedTotals& t, const StatusRecord& item, Cents sign) {
  using namespace status;
  // With sign 1, an item with SRETHLD -50 raises retainage by 50; sign -1 takes the same amounts
  // out again.
  t.receivable += sign * item.amount(SBALAMT);
  // The item's totals count retainage held against it (negative).
  t.retainage -= sign * item.amount(SRETHLD);
  t.customer_prepayments += sign * item.amount(SPPAMT);
  if (!item.text(SCNTRT).empty()) t.contract_prepayments += sign * item.amount(SPPAMT);
  t.retainage_for_entry = t.retainage;
}

}  // namespace

CustomerTotals::CustomerTotals(short master_file, PostedBalances& balances)
    : master_(master_file), balances_(balances) {
  x_value_def year_end{};
  // Without the setting the date stays empty, and add_posted() counts everything in this year.
  if (read_setting(master_file, "SYED", &year_end)) year_end_ = year_end.date;
}

void CustomerTotals::add_posted(const ActivityRecord& a) {
  using namespace activity;
  PostedTotals& t = added_[a.text(ACUST)];
  x_date_type date = a.date(AACTDAT);
  if (xd_empty_date(date)) date = a.date(ADATE);
  // An activity dated on the year end itself still belongs to this year.
  const bool next_year = !xd_empty_date(year_end_) && xd_compare_dates(&date, &year_end_) > 0;
  // Record amounts: an invoice's are positive, a payment's negative; retainage is on top of them.
  const Cents with_retainage = a.amount(AAMT) + a.amount(ARETHLD);
  // An invoice with AAMT 900 and ARETHLD 100 adds 900 to billed and 1000 to total billed; a
  // payment of -300 adds 300 to paid.
  switch (a.whole(ATYPE)) {
    case AR_ACTIVITY_INVOICE:
      (next_year ? t.billed_next_year : t.billed_this_year) += a.amount(AAMT);
      (next_year ? t.total_billed_next_year : t.total_billed_this_year) += with_retainage;
      break;
    case AR_ACTIVITY_PAYMENT: (next_year ? t.paid_next_year : t.paid_this_year) -= with_retainage; break;
    case AR_ACTIVITY_ADJUSTMENT: (next_year ? t.adjusted_next_year : t.adjusted_this_year) += with_retainage; break;
    default: break;
  }
}

// Amounts already gathered are kept; a new entry has none, so write() just refreshes that
// customer's balances.
void CustomerTotals::touch(const std::string& customer) { added_.try_emplace(customer); }

void PostedBalances::begin_batch() {
  const int64_t version = xio_company_version();
  // A negative version never counts as a match, so the balances are read afresh.
  if (version < 0 || version != version_) kept_.clear();
  version_ = version;
}

void PostedBalances::restated(const StatusRecord& item, short was) {
  using namespace status;
  const bool posted = posted_item(item.whole(SSTAT));
  // Only a move into or out of the posted statuses changes the sums.
  if (posted == posted_item(was)) return;
  const auto kept = kept_.find(item.text(SCUST));
  if (kept == kept_.end()) return;  // read whole when asked for
  add_item(kept->second, item, posted ? 1 : -1);
}

const PostedTotals& PostedBalances::of(const std::string& customer) {
  using namespace status;
  const auto kept = kept_.find(customer);
  if (kept != kept_.end()) return kept->second;
  PostedTotals t;
  StatusRecord s(activity_);
  const FieldReads balances(s, {SSTAT, SBALAMT, SRETHLD, SPPAMT, SCNTRT});
  s.clear();
  s.put(SCUST, customer);
  for (short read = s.read_ge(kPrimaryKey); read != XIO_END && read != XIO_EMPTY; read = s.read_next(kPrimaryKey)) {
    check(read);
    if (s.text(SCUST) != customer) break;
    if (posted_item(s.whole(SSTAT))) add_item(t, s, 1);
  }
  // Stored only after the whole read, so a failure midway leaves no partial sum behind.
  return kept_.emplace(customer, t).first->second;
}

void CustomerTotals::write() {
  CustomerTotalsRecord record(master_);
  for (const auto& [customer, added] : added_) {
    record.clear();
    record.put(totals::CTCUST, customer);
    // Read, then locked: no other user writes inside the posting's transaction, but one may
    // hold the record (ageing it).
    const short read = record.read(kPrimaryKey);
    if (read != XIO_OK && read != XIO_NO_RECORD) throw IoFailure{read};
    const bool exists = read == XIO_OK;
    if (!exists) {
      record.clear();
      record.put(totals::CTCUST, customer);
    } else {
      check(xio_lock_record(master_, kCustomerTotalsRecord));
    }
    // Whatever happens, the lock goes with this customer.
    struct Unlock {
      // Built after the lock is obtained, so a failed lock releases nothing.
      short file;
      bool locked;
      ~Unlock() {
        if (locked) xio_unlock_record(file, kCustomerTotalsRecord);
      }
    } unlock{master_, exists};
    PostedTotals year;
    get_members(record, year, kYearFields);
// 500 on record plus 200 gathered gives 700. The gathered amounts are not cleared, so write() may
// run only once per object.
#define AR_ADD_YEAR(field, member) year.member += added.member;
    AR_CUSTOMER_TOTALS_RECORD(AR_NO_FIELD, AR_ADD_YEAR, AR_NO_FIELD)
#undef AR_ADD_YEAR
    put_members(record, year, kYearFields);
    // The batch's item statuses must be on file by now, because of() may read them here for the
    // first time.
    put_members(record, balances_.of(customer), kBalanceFields);
    if (exists) record.replace();
    else record.write();
  }
}

}  // namespace arc

/*
 * Recomputes what the stored receivables should say and returns each disagreement as a line of
 * text. One half works item by item, comparing a status record with the sums of its activities and
 * distributions. The other needs the transaction and ledger files: it gathers the batches of the
 * transaction lines, reads the ledger entries of those batches, and compares the accrual postings
 * with the posted open items, customer by customer. The check functions run these rules in builds
 * without NDEBUG and abort on the first violation; the violations functions only report. An
 * unreadable file throws IoFailure instead of counting as a violation.
 */
#include "suite/arcommon/books.h"

#include <cstdio>
#include <initializer_list>
#include <map>
#include <tuple>
#include <utility>

#include "platform/text/format.h"
#include "suite/arcommon/ledger.h"
#include "suite/arcommon/transactions.h"
#include "suite/interfaces/posting.h"
#include "suite/interfaces/prenamed.h"

namespace arc {

namespace {

using BatchOf = std::tuple<std::string, std::string, short>;  // application, batch, source
using DistributionOf = std::tuple<StatusKey, short, short>;    // item, activity and line sequence

std::string name_of(const StatusKey& key) {
  char rest[48];
  std::snprintf(rest, sizeof rest, " %d %04d-%02d-%02d/%d", key.type, key.date.year, key.date.month, key.date.day,
                key.sequence);
  return key.customer + rest;
}

// Application "AR", batch "12" and source 3 give "AR 12/3".
std::string name_of(const BatchOf& batch) {
  return std::get<0>(batch) + " " + std::get<1>(batch) + "/" + std::to_string(std::get<2>(batch));
}

// Reads every record of a record type in the order of a key; visit(record) sees each in turn.
template <class R, class Visit>
void each(R& record, short key, Visit&& visit) {
  short read = record.read_first(key);
  for (; read == XIO_OK; read = record.read_next(key)) visit(record);
  // The end of the file and an empty file are normal ends. Any other status throws, so that a read
  // broken off halfway is not compared as if it were the whole file.
  if (read != XIO_END && read != XIO_EMPTY) throw IoFailure{read};
}

// Compares one item's status record with what read_item derives from its other records, adding a
// message to out for each difference; it does not stop at the first one.
void check_item(short file, const StatusKey& key, std::vector<std::string>& out) {
  using namespace status;
  const ItemRecords records = read_item(file, key);
  const std::string item = name_of(key);
  StatusRecord status(file);
  status.clear();
  put_status_key(status, key);
  const short found = status.read(kPrimaryKey);
  if (found == XIO_NO_RECORD || found == XIO_EMPTY) {
    // A key with no records at all passes. Only activities or distributions left without a status
    // are a violation, and the remaining comparisons need the status, so the check ends here.
    if (records.activities + records.distributions > 0)
      out.push_back(item + ": activities or distributions without their status");
    return;
  }
  check(found);
  if (records.activities == 0) out.push_back(item + ": a status without activities");
  const StatusTotals& t = records.totals;
  const std::pair<Field, Cents> sums[] = {
      {SINVAMT, t.invoices},         {SPMTAMT, t.payments},         {SADJAMT, t.adjustments},
      {SRETHLD, t.retainage_held},   {SRETBLD, t.retainage_billed}, {SDISAMT, t.discounts},
      {SFCAMT, t.finance_charges},   {SPPAMT, t.prepayments},       {SBALAMT, t.balance},
      {SBALFC, t.finance_balance}};
  // Amounts are whole cents and must match exactly: a stored 1500 against a sum of 1400 is
  // reported as "is 1500, its records give 1400".
  for (const auto& [field, sum] : sums)
    if (status.amount(field) != sum)
      out.push_back(item + ": " + status_names()[field] + " is " + std::to_string(status.amount(field)) +
                    ", its records give " + std::to_string(sum));
  // The two counters may run ahead of the highest sequence in use but not fall behind it: with a
  // last activity of 4, a SACTSEQ of 4 or 6 passes and 3 is reported.
  if (status.whole(SACTSEQ) < t.last_activity) out.push_back(item + ": SACTSEQ is below an activity's sequence");
  if (status.whole(SNDID) < t.last_distribution) out.push_back(item + ": SNDID is below a distribution's sequence");
  const short stat = status.whole(SSTAT);
  // The stored state is itself an input, so this asks whether item_status would leave it as it is,
  // given the first unposted activity and the balance.
  const short made = item_status(stat, records.first_unposted, t.balance);
  // Without activities the missing records were already reported above, so the state is not
  // reported as well.
  if (records.activities > 0 && stat != made)
    out.push_back(item + ": SSTAT is " + std::to_string(stat) + ", its records make it " + std::to_string(made));
}

// An account of a line in the form the ledger keeps it.
std::string ledger_account(const std::string& typed) {
  std::string key = typed;
  // Falls back to the text as typed when it cannot be unformatted, so the account still takes part
  // in the comparison instead of being dropped.
  return xk_unformat_field(XK_GL_ACCOUNT, XK_WHOLE, &key) == XK_OK ? key : typed;
}

// Whether a distribution applies to a distribution of another open item (a release of
// retainage names the billing that bills it, without applying to it).
bool applies_elsewhere(const DistributionRecord& d) {
  using namespace distribution;
  const StatusKey own = status_key_of(d);
  // A reference counts only when both its type and sequence are above 0 and the key differs from
  // the item's own. For an item of sequence 1, a reference to sequence 2 applies elsewhere; one to
  // sequence 1 with the same type and date does not.
  return !released_retainage(d.whole(RTYPE)) && d.whole(RORTYPE) > 0 && d.whole(RORSSEQ) > 0 &&
         !(StatusKey{own.customer, d.whole(RORTYPE), d.date(RORDATE), d.whole(RORSSEQ)} == own);
}

// The AR batches, and the batch of each line that has an open item.
struct Lines {
  struct Line {
    BatchOf batch;
    bool payment = false;
    bool credits_receivable = false;  // a payment's, or an adjustment's that credits the receivable
  };
  std::set<BatchOf> batches;
  std::map<DistributionOf, Line> of_distribution;
};

void read_lines(short transaction_file, Lines& lines) {
  TransactionRecord transaction(transaction_file);
  each(transaction, kTransactionBatchKey, [&](const TransactionRecord& t) {
    using namespace transaction;
    const BatchOf batch{t.text(TAPPL), t.text(TBATCH), t.whole(TSOURCE)};
    // The batch is noted before lines without an open item are left out, because read_ledger must
    // still find the entries of a batch made only of such lines.
    lines.batches.insert(batch);
    const StatusKey item{t.text(TCUST), t.whole(TSTATYP), t.date(TACTDAT), t.whole(TSTASEQ)};
    if (item.sequence <= 0) return;
    const bool payment = t.whole(TYPE) == AR_TRAN_PAYMENT;
    // A later line with the same item, activity and line sequence replaces the earlier one.
    lines.of_distribution[{item, t.whole(TACTSEQ), t.whole(TDSTSEQ)}] = {
        batch, payment, payment || ar_credits_receivable(t.whole(TADJTYN))};
  });
}

// The ledger's entries of the AR batches, and their accrual lines.
struct Ledger {
  struct Entry {
    BatchOf batch;
    short basis = 0;
    Cents debits = 0, credits = 0;
  };
  struct Posting {
    std::string account, customer;
    Cents net = 0;  // debit less credit
  };
  std::map<double, Entry> entries;  // by entry number
  std::vector<Posting> accrual;
};

// Reads the entries before their lines, since a line finds its batch and basis only through its
// entry number. Entries of batches outside the given set are dropped, and their lines with them.
Ledger read_ledger(short ledger_file, const std::set<BatchOf>& batches) {
  Ledger ledger;
  sib::Record entry(ledger_file, AR_GL_ENTRY_RECORD);
  each(entry, 0, [&](const sib::Record& e) {
    const BatchOf batch{e.text("EAPPL"), e.text("EBATCH"), e.whole("ESOURCE")};
    if (batches.count(batch)) ledger.entries[e.number("ENUM")] = {batch, e.whole("EBASIS")};
  });
  sib::Record line(ledger_file, AR_GL_ENTRY_LINE_RECORD);
  each(line, 0, [&](const sib::Record& l) {
    const auto it = ledger.entries.find(l.number("LNUM"));
    if (it == ledger.entries.end()) return;
    // Debits and credits are summed for entries of every basis, but only accrual lines are kept as
    // postings. A debit of 500 is kept as a net of 500, a credit of 500 as -500.
    const auto debit = static_cast<Cents>(l.number("LDEBIT")), credit = static_cast<Cents>(l.number("LCREDIT"));
    it->second.debits += debit;
    it->second.credits += credit;
    if (it->second.basis == AR_BASIS_ACCRUAL)
      ledger.accrual.push_back({l.text("LACCT"), l.text("LCUST"), debit - credit});
  });
  return ledger;
}

// The posted-batches rule; answers the batches posted to the ledger on the accrual basis.
std::set<BatchOf> check_batches(short transaction_file, const Ledger& ledger, std::vector<std::string>& out) {
  std::set<BatchOf> in_ledger, accrual;
  for (const auto& [number, e] : ledger.entries) {
    if (e.debits != e.credits)
      out.push_back("entry " + std::to_string(static_cast<long>(number)) + " of batch " + name_of(e.batch) +
                    " has debits " + std::to_string(e.debits) + " and credits " + std::to_string(e.credits));
    in_ledger.insert(e.batch);
    if (e.basis == AR_BASIS_ACCRUAL) accrual.insert(e.batch);
  }
  BatchRecord record(transaction_file);
  for (const BatchOf& batch : in_ledger) {
    record.clear();
    record.put(batch::BAPPL, std::get<0>(batch));
    record.put(batch::BATCH, std::get<1>(batch));
    record.put(batch::BSOURCE, std::get<2>(batch));
    const short found = record.read(kBatchKey);
    // Finding the batch record is the violation here: a batch that has reached the ledger must no
    // longer be in the batch file, so "no record" is the expected answer.
    if (found == XIO_OK) out.push_back("batch " + name_of(batch) + " has entries in the ledger but waits to be posted");
    else if (found != XIO_NO_RECORD && found != XIO_EMPTY) throw IoFailure{found};
  }
  return accrual;
}

// The rule of the receivables in the ledger.
void check_receivables(const std::vector<short>& activity_files, const Lines& lines, const Ledger& ledger,
                       const std::set<BatchOf>& posted, std::vector<std::string>& out) {
  // open sums the posted distributions and held the ledger's postings; the two must agree for each
  // customer. The distributions also supply the receivable accounts, so they must all be read
  // before the postings are filtered.
  std::map<std::string, Cents> open, held;  // by customer
  std::set<std::string> receivable, left_out;
  const auto add = [&](const DistributionRecord& d) {
    using namespace distribution;
    const StatusKey item = status_key_of(d);
    // Done before the test for a posted batch, so even an unposted distribution of this kind takes
    // its customer out of the comparison: its amount belongs to another item than the one it is
    // stored under.
    if (applies_elsewhere(d)) left_out.insert(item.customer);
    // A release of retainage posts nothing itself: it is in the ledger as the billed line that
    // names it is (older data made its releases without a transaction).
    const bool names_billing = released_retainage(d.whole(RTYPE)) && d.whole(RORTYPE) > 0 && d.whole(RORSSEQ) > 0;
    const DistributionOf posted_as =
        names_billing ? DistributionOf{{item.customer, d.whole(RORTYPE), d.date(RORDATE), d.whole(RORSSEQ)},
                                       d.whole(RORASEQ),
                                       d.whole(RORDSEQ)}
                      : DistributionOf{item, d.whole(RASEQ), d.whole(RDSEQ)};
    const auto line = lines.of_distribution.find(posted_as);
    // Distributions with no transaction line, or whose batch has no accrual entry in the ledger,
    // are not expected in the ledger balance.
    if (line == lines.of_distribution.end() || !posted.count(line->second.batch)) return;
    open[item.customer] += open_balance({d.amount(RAMT), d.amount(RPPAMT), d.amount(RRETAMT), 0}, d.whole(RTYPE));
    // The receivable is on the credit side for payments and crediting adjustments, and on the
    // debit side otherwise.
    receivable.insert(ledger_account(d.text(line->second.credits_receivable ? RACA : RADA)));
    if (line->second.payment) return;
    if (const std::string retainage = retainage_account(d); !retainage.empty())
      receivable.insert(ledger_account(retainage));
  };
  for (const short file : activity_files) {
    DistributionRecord distribution(file);
    each(distribution, kPrimaryKey, add);
  }
  // The account set is shared by all customers: an account that is a receivable for one counts in
  // the postings of each.
  for (const Ledger::Posting& p : ledger.accrual)
    if (receivable.count(p.account)) held[p.customer] += p.net;
  // Gives customers known only from the ledger an open amount of 0, so a balance left there
  // without posted items is reported. The loop below covers the reverse, as held[customer] yields
  // 0 for a customer without postings.
  for (const auto& [customer, amount] : held) open.try_emplace(customer, 0);
  for (const auto& [customer, amount] : open)
    if (!left_out.count(customer) && held[customer] != amount)
      out.push_back("customer " + customer + ": the receivable accounts hold " + std::to_string(held[customer]) +
                    " in the ledger, the posted open items " + std::to_string(amount));
}

// A history file of the company open now, read only; none (0) when the company has not made it.
class HistoryFile {
 public:
  explicit HistoryFile(const char* code) {
    if (!xio_file_exists(code, AR_HISTORY_FILE)) return;
    xio_open_def def;
    short status = xio_open_prenamed_def(&def, code, AR_HISTORY_FILE, XIO_READ_ONLY);
    if (status == XIO_OK) status = xio_open_prenamed_file(&def, false);
    // The destructor does not run after a throwing constructor, so file_ is set only once the file
    // is open.
    if (status != XIO_OK) throw IoFailure{status};
    file_ = def.file;
  }
  HistoryFile(const HistoryFile&) = delete;
  HistoryFile& operator=(const HistoryFile&) = delete;
  ~HistoryFile() {
    if (file_ > 0) xio_cls_file(file_);
  }
  short file() const { return file_; }

 private:
  short file_ = 0;
};

// The open items that have a status, an activity or a distribution in the activity file.
std::set<StatusKey> items_of(short activity_file) {
  std::set<StatusKey> items;
  StatusRecord status(activity_file);
  ActivityRecord activity(activity_file);
  DistributionRecord distribution(activity_file);
  // The union of all three record types is needed: keys from the status records alone would never
  // show an activity or distribution whose status is gone.
  for (Record* records : std::initializer_list<Record*>{&status, &activity, &distribution})
    each(*records, kPrimaryKey, [&](const Record& r) { items.insert(status_key_of(r)); });
  return items;
}

#ifndef NDEBUG
// Logs every violation before aborting, as the abort message carries only the first.
void report(const std::vector<std::string>& violations) {
  if (violations.empty()) return;
  for (const std::string& violation : violations) x_log(kModule, "the books do not hold: " + violation);
  x_abort("The books of the receivables do not hold: " + violations.front());
}
#endif

}  // namespace

std::vector<std::string> item_violations(short activity_file, const std::set<StatusKey>& items) {
  std::vector<std::string> out;
  for (const StatusKey& key : items) check_item(activity_file, key, out);
  return out;
}

std::vector<std::string> books_violations(const BooksFiles& files) {
  // Both history files stay open until the function returns or throws, and their destructors then
  // close them.
  const HistoryFile history_activity("ARA"), history_transaction("ART");
  std::vector<std::string> out = item_violations(files.activity, items_of(files.activity));
  std::vector<short> activity_files{files.activity};
  if (history_activity.file() > 0) {
    for (const std::string& violation : item_violations(history_activity.file(), items_of(history_activity.file())))
      out.push_back("history " + violation);
    activity_files.push_back(history_activity.file());
  }
  // The item rules above need only the activity file; without a transaction file and a ledger the
  // comparison with the ledger is skipped.
  if (files.transaction > 0 && files.ledger > 0) {
    Lines lines;
    read_lines(files.transaction, lines);
    // History lines join the live ones before the ledger is read, since read_ledger takes only
    // entries whose batch is in lines.batches.
    if (history_transaction.file() > 0) read_lines(history_transaction.file(), lines);
    const Ledger ledger = read_ledger(files.ledger, lines.batches);
    const std::set<BatchOf> posted = check_batches(files.transaction, ledger, out);
    check_receivables(activity_files, lines, ledger, posted, out);
  }
  return out;
}

// With NDEBUG defined the body is empty and nothing is read, so callers must not rely on this
// check to stop bad data in such a build.
void check_books([[maybe_unused]] const BooksFiles& files) {
#ifndef NDEBUG
  report(books_violations(files));
#endif
}

// The narrower check: it reads only the given items and leaves out the history files and the
// ledger.
void check_items([[maybe_unused]] short activity_file, [[maybe_unused]] const std::set<StatusKey>& items) {
#ifndef NDEBUG
  report(item_violations(activity_file, items));
#endif
}

}  // namespace arc

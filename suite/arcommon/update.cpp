// AR_UPDATE_ARA_INFORMATION: stores an activity transaction.
//
// In one atomic unit: the activities of the previous list that the current list does not
// replace are removed, or, when voided in place, hidden and taken back; every node of the current list is stored by its state; every open item
// touched is brought up to date. The keys given out are written back into the nodes. Any failure
// takes everything back, puts the nodes back as they were and shows the reason.
// What a posted batch gave the ledger is never deleted: the transactions of a changed or removed
// line that were posted stay, and this call's batch carries the difference.
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "platform/base/date.h"
#include "platform/base/stop_point.h"
#include "suite/arcommon/arcommon.h"
#include "suite/arcommon/books.h"
#include "suite/arcommon/messages.h"
#include "suite/arcommon/nodes.h"
#include "suite/arcommon/record_members.h"
#include "suite/arcommon/records.h"
#include "suite/arcommon/status.h"
#include "suite/arcommon/transactions.h"

namespace arc {

namespace {

// An activity transaction refused before anything is written; the message id names why.
struct Refusal {
  int reason;
};

// The key of one activity.
struct ActivityKey {
  StatusKey status;
  short sequence = 0;
  bool operator==(const ActivityKey& o) const { return status == o.status && sequence == o.sequence; }
};

ActivityKey key_of(const arActivityNode& node) {
  return {{text_of(node.ACUST), node.ASTYPE, node.ADATE, node.ASSEQ}, node.ASEQ};
}

// A distribution record's full key; sequence 0 of the status is no distribution.
struct DistributionKey {
  ActivityKey activity;
  short sequence = 0;
};

// The distribution that a line applies to, when it names one completely. A release of retainage
// names the billing that bills it, which it does not apply to.
std::optional<DistributionKey> applied_to(const arTransactionNode& line) {
  if (released_retainage(line.TATYPE) || line.RORTYPE <= 0 || line.RORSSEQ <= 0 || line.RORASEQ <= 0 ||
      line.RORDSEQ <= 0 || !xd_valid_date(line.RORDATE))
    return std::nullopt;
  return DistributionKey{{{text_of(line.TCUST), line.RORTYPE, line.RORDATE, line.RORSSEQ}, line.RORASEQ},
                         line.RORDSEQ};
}

class Store {
 public:
  // An open item that this call touches.
  struct Item {
    StatusTotals totals;
    bool fresh = false;   // created by this call: its totals are what was written for it
    bool rescan = false;  // changed otherwise: recomputed from its records at the end
    bool voided = false;  // the activity that made it was voided in place
    const arActivityNode* first = nullptr;
  };

  Store(arActivityInfo& context)
      : context_(context),
        status_(checked_file(context.activity_file)),
        activity_(context.activity_file),
        distribution_(context.activity_file),
        transaction_(checked_file(context.transaction_file)),
        batch_(batch_of(context)) {
    xd_get_date(&today_);
  }

  void run() {
    const auto current = activity_list(context_.current);
    const auto previous = activity_list(context_.previous);
    std::vector<arActivityNode*> voided;
    for (arActivityNode* node : previous)
      if (node->ASEQ != 0 && !miscellaneous_receipt(*node) && voided_in_place(*node) && !replaced_by(*node, current))
        voided.push_back(node);
    for (arActivityNode* node : current)
      if (consumed(*node)) consume(*node);
    for (arActivityNode* node : current) check_node(*node);
    for (arActivityNode* node : voided) check_node(*node);
    // A removed activity may take posted amounts back in the batch.
    if (!current.empty() || !previous.empty()) ensure_batch();
    for (arActivityNode* node : previous) {
      if (miscellaneous_receipt(*node)) {
        remove_receipt_lines(*node);
        continue;
      }
      if (node->ASEQ == 0 || replaced_by(*node, current)) continue;
      if (voided_in_place(*node)) void_in_place(*node);
      else remove_activity(*node);
    }
    for (arActivityNode* node : current) store(*node);
    finish_items();
    std::set<StatusKey> touched;
    for (const auto& [key, item] : items_) touched.insert(key);
    check_items(context_.activity_file, touched);
  }

  // The customer of the entry being stored, for the message of a failure.
  const std::string& customer() const { return customer_; }

 private:
  static short checked_file(short file) {
    if (file <= 0) throw IoFailure{XIO_NOT_OPEN};
    return file;
  }

  // Refuses a node that cannot be stored, before anything is written, with the reason: a
  // missing customer, open-item type or date; a customer code that is not text or not on file;
  // an open-item type other than invoice, prepayment and unapplied payment; an activity type,
  // amount type or state outside the vocabularies; an invoice without lines; amounts that are
  // not whole cents or beyond what the files hold; an activity whose amount is not the sum of
  // its lines.
  void check_node(const arActivityNode& node) {
    customer_ = text_of(node.ACUST);
    if (!known_node_state(node.state)) throw Refusal{kMsgUnknownState};
    if (node.state == AR_NODE_UNCHANGED && !has_marked_line(node)) return;
    if (miscellaneous_receipt(node)) {
      // Only transaction lines: no open item, and the customer is not needed.
      for (const arTransactionNode* line : line_list(node.lines)) {
        if (!known_line_state(line->state)) throw Refusal{kMsgUnknownState};
        if (!known_amount_type(line->TATYPE)) throw Refusal{kMsgUnknownAmountType};
      }
      return;
    }
    if (customer_.empty() || node.ASTYPE <= 0 || !xd_valid_date(node.ADATE)) throw Refusal{kMsgEntryIncomplete};
    // The customer's code and the open item's type are keys of every record written: a code that
    // is not text, no customer of that code, or a type no open item has would store records that
    // no window can read back.
    if (!x_valid_utf8(customer_)) throw Refusal{kMsgCustomerNotText};
    if (!known_item_type(node.ASTYPE)) throw Refusal{kMsgUnknownItemType};
    if (context_.master_file > 0 && !customer_on_file(context_.master_file, customer_))
      throw Refusal{kMsgCustomerNotOnFile};
    if (node.ATYPE < AR_ACTIVITY_INVOICE || node.ATYPE > AR_ACTIVITY_RETAINAGE_RELEASED)
      throw Refusal{kMsgUnknownActivityType};
    const std::vector<arTransactionNode*> lines = line_list(node.lines);
    if (node.ATYPE == AR_ACTIVITY_INVOICE && node.state != AR_NODE_REFERENCE && lines.empty())
      throw Refusal{kMsgInvoiceWithoutLines};
    for (const arTransactionNode* line : lines) {
      if (!known_line_state(line->state)) throw Refusal{kMsgUnknownState};
      if (!known_amount_type(line->TATYPE)) throw Refusal{kMsgUnknownAmountType};
    }
    try {
      check_amounts(node, lines);
    } catch (const IoFailure&) {
      throw Refusal{kMsgAmountOutOfRange};  // an amount that cents() does not take
    }
  }

  // An invoice's, payment's or adjustment's amount, as stored, is the sum of the amounts its kept
  // lines put into their distributions (RAMT; prepayment and retainage are parts of their own):
  // an open item's invoice, payment and adjustment totals come from its activities and its
  // balance from its distributions, and the two tell one story only so. A release of retainage
  // counts in no total. The running sums of amounts and of the open balance stay within what
  // the files hold.
  static void check_amounts(const arActivityNode& node, const std::vector<arTransactionNode*>& lines) {
    const bool reversing = (node.state == AR_NODE_REVERSED || voided_in_place(node)) && node.ASEQ != 0;
    const ActivityAmounts activity =
        activity_amounts(node, reversing ? -activity_sign(node) : activity_sign(node));
    for (arTransactionNode* line : line_list(node.second_lines)) line_amounts(*line, node);
    // A changed activity loses its voided lines; a new or reversing one is written with all.
    const bool keeps_voided = node.state == AR_NODE_ADDED || node.ASEQ == 0 || reversing;
    Cents amount = 0, balance = 0;
    for (const arTransactionNode* line : lines) {
      const OpenAmounts open = line_amounts(*line, node);
      if (line->state == AR_LINE_VOIDED && !keeps_voided) continue;
      amount = checked_sum(amount, open.amount);
      balance = checked_sum(balance, open_balance(open, line->TATYPE));
    }
    const bool totalled = node.ATYPE != AR_ACTIVITY_RETAINAGE_RELEASED;
    if (totalled && node.state != AR_NODE_REFERENCE && activity.amount != amount) throw Refusal{kMsgAmountNotItsLines};
  }

  // a + b, refused beyond what the files hold. Both are within a few times that bound, so the
  // sum itself is exact: a running sum is refused as soon as it leaves the bound, long before
  // it could overflow.
  static Cents checked_sum(Cents a, Cents b) {
    const Cents sum = a + b;
    if (!zc_in_range(static_cast<double>(sum))) throw Refusal{kMsgAmountOutOfRange};
    return sum;
  }

  static bool known_node_state(short state) { return state >= AR_NODE_UNCHANGED && state <= AR_NODE_REFERENCE; }
  static bool known_item_type(short type) {
    return type == AR_STATUS_INVOICE || type == AR_STATUS_PREPAYMENT || type == AR_STATUS_UNAPPLIED;
  }

  // A consumed line is known only on a consumed credit, which run() took as adjusted to nothing.
  static bool known_line_state(short state) {
    return state == AR_LINE_UNCHANGED || (state >= AR_LINE_ADDED && state <= AR_LINE_VOIDED);
  }

  // A credit applied in full: every line of an existing activity consumed.
  static bool consumed(const arActivityNode& node) {
    if (node.state != AR_NODE_REPLACED || node.ASEQ == 0 || !node.lines) return false;
    for (const arTransactionNode* line : line_list(node.lines))
      if (line->state != AR_LINE_CONSUMED) return false;
    return true;
  }

  // A consumed credit keeps its records with nothing left in them: its amounts and its lines'
  // go to nothing, and the batch takes back what its posted lines gave the ledger.
  static void consume(arActivityNode& node) {
    node.AAMT = node.ARETHLD = node.ARETBLD = node.APPAMT = node.ADISAMT = node.AFCAMT = 0;
    node.state = AR_NODE_ADJUSTED;
    for (arTransactionNode* line : line_list(node.lines)) {
      line->TAMT = line->retainage = line->RUNTBIL = 0;
      line->state = AR_LINE_ADJUSTED;
    }
  }

  // Amount types 1 to 8 are the categories of billed work; the named types follow them.
  static bool known_amount_type(short type) {
    return (type >= 1 && type <= AR_AMOUNT_NSF_CHARGE) ||
           (type >= AR_AMOUNT_TAX_RETAINAGE_RELEASED && type <= AR_AMOUNT_FINANCE_CHARGE);
  }

  // A stored image on the previous list that a void takes back in place: every line marked
  // voided, its amounts reversed by the caller.
  static bool voided_in_place(const arActivityNode& node) {
    if (node.state != AR_NODE_REPLACED || !node.lines) return false;
    for (const arTransactionNode* line : line_list(node.lines))
      if (line->line_mark != AR_LINE_MARK_VOIDED) return false;
    return true;
  }

  static bool has_marked_line(const arActivityNode& node) {
    for (arTransactionNode* line : line_list(node.lines))
      if (line->state != AR_LINE_UNCHANGED) return true;
    return false;
  }

  // A stored image on the previous list is replaced, not removed, when the current list holds
  // the same activity as an existing one.
  static bool replaced_by(const arActivityNode& old, const std::vector<arActivityNode*>& current) {
    const ActivityKey key = key_of(old);
    for (const arActivityNode* node : current)
      if (node->state != AR_NODE_ADDED && node->ASEQ != 0 && key_of(*node) == key) return true;
    return false;
  }

  // --- the batch --------------------------------------------------------------------------

  // Every batch with entries has its batch record until it is posted; a posted batch (entries
  // but no batch record) takes no further entries. Storing into a batch marks it in use by this
  // entry context (read_batch), so that no posting takes it while entries go on; a mark another
  // user holds keeps it from posting as well.
  void ensure_batch() {
    if (batch_.id.empty()) return;
    BatchRecord record(context_.transaction_file);
    const short found = read_batch(record, batch_.application, batch_.id, batch_.source, 0);
    if (found == XIO_OK) return mark_in_use();
    if (found != XIO_NO_RECORD && found != XIO_EMPTY) throw IoFailure{found};
    if (batch_has_transactions()) {
      show_batch_posted(batch_.id);
      throw IoFailure{XIO_NOT_AUTHORIZED};
    }
    record.clear();
    record.put(batch::BAPPL, batch_.application);
    record.put(batch::BATCH, batch_.id);
    record.put(batch::BSOURCE, batch_.source);
    record.put(batch::BDPLOC, batch_.location);
    record.put(batch::BTYPE, batch_.type);
    record.put(batch::BSTATUS, 1.0);
    record.put(batch::BDATE, today_);
    record.write();
    mark_in_use();
  }

  // Marks the batch record just read or written in use by this entry context.
  void mark_in_use() {
    const short marked = xio_lock_record(context_.transaction_file, kBatchRecord);
    if (marked != XIO_OK && marked != XIO_LOCKED) throw IoFailure{marked};
  }

  bool batch_has_transactions() {
    using namespace transaction;
    transaction_.clear();
    transaction_.put(TAPPL, batch_.application);
    transaction_.put(TBATCH, batch_.id);
    transaction_.put(TSOURCE, batch_.source);
    const short read = transaction_.read_ge(kTransactionBatchKey);
    if (read == XIO_END || read == XIO_EMPTY) return false;
    check(read);
    return transaction_.text(TAPPL) == batch_.application && transaction_.text(TBATCH) == batch_.id &&
           transaction_.whole(TSOURCE) == batch_.source;
  }

  // --- one node ---------------------------------------------------------------------------

  void store(arActivityNode& node) {
    customer_ = text_of(node.ACUST);
    if (node.state == AR_NODE_UNCHANGED && !has_marked_line(node)) return;
    if (miscellaneous_receipt(node)) return store_receipt(node);
    if (node.state == AR_NODE_ADDED || node.ASEQ == 0) {
      add_activity(node, activity_sign(node), node.ATYPE == AR_ACTIVITY_INVOICE || node.ASSEQ == 0);
      return;
    }
    switch (node.state) {
      case AR_NODE_REVERSED: reverse_activity(node); break;
      case AR_NODE_REFERENCE: rewrite_reference(node); break;
      default: change_activity(node); break;
    }
  }

  // A miscellaneous receipt (payment types 5 and 6) is only its transaction lines, posted to the
  // ledger or job cost: a changed one has its stored lines written anew.
  static bool miscellaneous_receipt(const arActivityNode& node) {
    return node.ATYPE == AR_ACTIVITY_PAYMENT &&
           (node.APMTTYP == AR_PAYMENT_GL_MISCELLANEOUS || node.APMTTYP == AR_PAYMENT_JC_MISCELLANEOUS);
  }

  void store_receipt(arActivityNode& node) {
    if (node.state != AR_NODE_ADDED) remove_receipt_lines(node);
    for (arTransactionNode* line : line_list(node.lines)) {
      if (line->state == AR_LINE_VOIDED) continue;
      stamp_line(*line, context_, batch_, today_);
      write_transaction(transaction_, *line, line_amounts(*line, node), batch_.location);
    }
  }

  // Deletes the stored transaction record of each line of a receipt that has one (its run and
  // sequence, under its batch and entry line), and of its removed lines.
  void remove_receipt_lines(const arActivityNode& node) {
    using namespace transaction;
    for (arTransactionNode* list : {node.lines, node.second_lines}) {
      for (const arTransactionNode* line : line_list(list)) {
        if (line->TRUN == 0) continue;
        transaction_.clear();
        transaction_.put_field(TAPPL, line->TAPPL);
        transaction_.put_field(TBATCH, line->TBATCH);
        transaction_.put(TSOURCE, line->TSOURCE);
        transaction_.put(TENTLIN, line->TENTLIN);
        for (short read = transaction_.read_ge(kTransactionBatchKey);; read = transaction_.read_next(kTransactionBatchKey)) {
          if (read == XIO_END || read == XIO_EMPTY) break;
          check(read);
          if (transaction_.number(TENTLIN) != line->TENTLIN || transaction_.text(TBATCH) != text_of(line->TBATCH)) break;
          if (transaction_.number(TRUN) == line->TRUN && transaction_.number(TSEQ) == line->TSEQ) {
            transaction_.remove();
            break;
          }
        }
      }
    }
  }

  // A new activity, of a new open item (an invoice, or any node without a status sequence) or of
  // the existing item that its status key names.
  void add_activity(arActivityNode& node, int sign, bool new_item) {
    StatusKey item{text_of(node.ACUST), node.ASTYPE, node.ADATE, node.ASSEQ};
    if (new_item) {
      item.sequence = next_status_sequence(item);
      items_[item].fresh = true;
    } else {
      read_status(item);
    }
    Item& state = items_[item];
    const short sequence = ++state.totals.last_activity;
    const ActivityKey key{item, sequence};
    node.ASSEQ = item.sequence;
    node.ASEQ = sequence;
    const ActivityAmounts amounts = activity_amounts(node, sign);
    activity_.clear();
    write_activity_fields(node, amounts, node.ASTAT ? node.ASTAT : AR_ACTIVITY_UNPOSTED);
    activity_.write();
    state.totals.add_activity(node.ATYPE, amounts);
    if (state.fresh && !state.first) state.first = &node;

    std::set<short> used;
    for (arTransactionNode* line : line_list(node.lines)) {
      // A line keeps the distribution sequence it names in its item (a payment of one line of an
      // invoice); a line of a new item, or one without, takes the next one.
      short dseq = line->RDSEQ;
      if (state.fresh || dseq <= 0 || !used.insert(dseq).second) dseq = ++state.totals.last_distribution;
      used.insert(dseq);
      add_line(node, *line, DistributionKey{key, dseq}, state);
    }
    if (node.ATYPE == AR_ACTIVITY_INVOICE && new_item) billing_ = &node;
  }

  // A release of retainage stored with its billing names the billing invoice (stored before it
  // in this call) by the number of its billed line; it takes the billing's key and that line's
  // distribution sequence.
  void name_billing(arTransactionNode& line) const {
    if (!released_retainage(line.TATYPE) || line.RORTYPE <= 0 || line.RORSSEQ > 0 || !billing_) return;
    const std::vector<arTransactionNode*> billed = line_list(billing_->lines);
    if (line.RORDSEQ <= 0 || static_cast<size_t>(line.RORDSEQ) > billed.size()) return;
    line.RORTYPE = billing_->ASTYPE;
    line.RORDATE = billing_->ADATE;
    line.RORSSEQ = billing_->ASSEQ;
    line.RORASEQ = billing_->ASEQ;
    line.RORDSEQ = billed[line.RORDSEQ - 1]->RDSEQ;
  }

  // The releases of retainage that name a billing invoice's activity follow what its billed
  // lines bill now (record terms, by distribution sequence; none when it is voided or removed):
  // a billed line lowered or gone puts retainage back on hold in the invoices it came from, last
  // release first; one raised releases more from its first release's distribution, no more
  // than that holds.
  void settle_releases(const ActivityKey& billing, const std::map<short, Cents>& billed) {
    using namespace distribution;
    struct Release {
      DistributionKey key;
      short billed_line = 0;
      Cents retainage = 0;
    };
    std::vector<Release> releases;
    DistributionRecord d(context_.activity_file);
    d.clear();
    d.put(RCUST, billing.status.customer);
    d.put(RORTYPE, billing.status.type);
    d.put(RORDATE, billing.status.date);
    d.put(RORSSEQ, billing.status.sequence);
    d.put(RORASEQ, billing.sequence);
    for (short read = d.read_ge(kDistributionByOriginalKey);; read = d.read_next(kDistributionByOriginalKey)) {
      if (read == XIO_END || read == XIO_EMPTY) break;
      check(read);
      if (d.text(RCUST) != billing.status.customer || d.whole(RORTYPE) != billing.status.type ||
          !(d.date(RORDATE) == billing.status.date) || d.whole(RORSSEQ) != billing.status.sequence ||
          d.whole(RORASEQ) != billing.sequence)
        break;
      if (!released_retainage(d.whole(RTYPE))) continue;
      releases.push_back({{{status_key_of(d), d.whole(RASEQ)}, d.whole(RDSEQ)}, d.whole(RORDSEQ), d.amount(RRETAMT)});
    }
    // The change of each release, in record terms.
    std::map<std::tuple<StatusKey, short, short>, Cents> changes;
    std::map<short, std::vector<const Release*>> by_line;
    for (const Release& r : releases) by_line[r.billed_line].push_back(&r);
    for (const auto& [line, of_line] : by_line) {
      Cents released = 0;
      for (const Release* r : of_line) released += r->retainage;
      const auto now = billed.find(line);
      Cents change = -(now == billed.end() ? 0 : now->second) - released;
      for (auto r = of_line.rbegin(); change > 0 && r != of_line.rend(); ++r) {
        const Cents back = std::min(change, -(*r)->retainage);
        if (back <= 0) continue;
        changes[{(*r)->key.activity.status, (*r)->key.activity.sequence, (*r)->key.sequence}] += back;
        change -= back;
      }
      if (change < 0) {
        const Release& first = *of_line.front();
        if (held_retainage(first.key) < -change) throw Refusal{kMsgRetainageOverBilled};
        changes[{first.key.activity.status, first.key.activity.sequence, first.key.sequence}] += change;
      }
    }
    // Each release activity changed once, its lines by the amounts.
    std::map<ActivityKey, std::map<short, Cents>, ActivityOrder> by_activity;
    for (const auto& [key, change] : changes)
      by_activity[{std::get<0>(key), std::get<1>(key)}][std::get<2>(key)] = change;
    for (const auto& [key, lines] : by_activity) change_release(key, lines);
  }

  struct ActivityOrder {
    bool operator()(const ActivityKey& a, const ActivityKey& b) const {
      return std::tie(a.status, a.sequence) < std::tie(b.status, b.sequence);
    }
  };

  // The retainage a distribution holds still: its open retainage, what the releases of it left.
  Cents held_retainage(const DistributionKey& release) {
    using namespace distribution;
    DistributionRecord d(context_.activity_file);
    Cents held = 0;
    d.clear();
    put_status_key(d, release.activity.status);
    for (short read = d.read_ge(kPrimaryKey); read == XIO_OK && status_key_of(d) == release.activity.status;
         read = d.read_next(kPrimaryKey))
      if (d.whole(RDSEQ) == release.sequence) held += d.amount(RRETAMT);
    return held;
  }

  // A release activity whose lines (by distribution sequence) change their retainage by the
  // amounts, in record terms.
  void change_release(const ActivityKey& key, const std::map<short, Cents>& lines) {
    read_activity(key);
    arActivityNode* node = read_stored_activity(context_, activity_);
    struct Free {
      arActivityNode* node;
      ~Free() { AR_FREE_ACTIVITY_TRANSACTIONS(&node, 1); }
    } free{node};
    node->state = AR_NODE_ADJUSTED;
    Cents held = 0;
    for (arTransactionNode* line : line_list(node->lines)) {
      seek_distribution({key, line->RDSEQ});
      check(distribution_.read(kPrimaryKey));
      OpenAmounts open;
      get_members(distribution_, open, kDistributionOpenFields);
      if (const auto change = lines.find(line->RDSEQ); change != lines.end()) {
        open.retainage += change->second;
        line->state = AR_LINE_ADJUSTED;
        line->TDATE = today_;
      }
      set_line_amounts(*line, open, *node);
      held -= open.retainage;
    }
    node->ARETHLD = static_cast<double>(held);
    change_activity(*node);
  }

  // What the billed lines of a billing invoice's activity bill as stored, by distribution
  // sequence, in record terms.
  std::map<short, Cents> billed_lines(const ActivityKey& key) {
    using namespace distribution;
    std::map<short, Cents> billed;
    DistributionRecord d(context_.activity_file);
    d.clear();
    put_status_key(d, key.status);
    d.put(RASEQ, key.sequence);
    for (short read = d.read_ge(kPrimaryKey);
         read == XIO_OK && status_key_of(d) == key.status && d.whole(RASEQ) == key.sequence;
         read = d.read_next(kPrimaryKey))
      if (billed_retainage(d.whole(RTYPE))) billed[d.whole(RDSEQ)] += d.amount(RRETAMT);
    return billed;
  }

  // An existing activity changed: its record rewritten from the node, its lines by their states,
  // its removed lines deleted.
  void change_activity(arActivityNode& node) {
    const ActivityKey key = key_of(node);
    read_status(key.status);
    Item& state = items_[key.status];
    state.rescan = true;
    read_activity(key);
    const ActivityAmounts amounts = activity_amounts(node, activity_sign(node));
    if (node.state == AR_NODE_ADJUSTED) {
      put_members(activity_, amounts, kActivityAmountFields);
    } else {
      const short posted = activity_.whole(activity::ASTAT);
      write_activity_fields(node, amounts, node.ASTAT ? node.ASTAT : posted);
    }
    activity_.replace();
    for (arTransactionNode* line : line_list(node.second_lines))
      if (line->RDSEQ > 0) remove_line(DistributionKey{key, line->RDSEQ}, node);
    for (arTransactionNode* line : line_list(node.lines)) {
      switch (line->state) {
        case AR_LINE_UNCHANGED: break;
        case AR_LINE_ADDED: {
          short dseq = line->RDSEQ;
          if (dseq <= 0 || distribution_exists(DistributionKey{key, dseq})) dseq = ++state.totals.last_distribution;
          add_line(node, *line, DistributionKey{key, dseq}, state);
          break;
        }
        case AR_LINE_VOIDED: remove_line(DistributionKey{key, line->RDSEQ}, node); break;
        case AR_LINE_ADJUSTED: {
          // Only the amounts changed: the batch takes what the line's posted transactions lack.
          const DistributionKey line_key{key, line->RDSEQ};
          remove_distribution(line_key);
          OpenAmounts posted;
          for (const PostedLine& p : settle_transactions(line_key)) posted += p.amounts;
          add_line(node, *line, line_key, state, posted);
          break;
        }
        default:
          remove_line(DistributionKey{key, line->RDSEQ}, node);
          add_line(node, *line, DistributionKey{key, line->RDSEQ}, state);
          break;
      }
    }
    if (node.ATYPE == AR_ACTIVITY_INVOICE) settle_releases(key, billed_lines(key));
  }

  // A void that reverses: the activity is marked reversed and a reversing activity with the
  // node's lines (already reversed, in record terms) is added to its item. As in a void in place,
  // the item becomes void when the activity reversed is the one that made it.
  void reverse_activity(arActivityNode& node) {
    const ActivityKey key = key_of(node);
    read_status(key.status);
    Item& item = items_[key.status];
    item.rescan = true;
    if (key.sequence == first_activity_of(key.status)) item.voided = true;
    read_activity(key);
    activity_.put(activity::ASTAT, AR_ACTIVITY_HIDDEN);
    activity_.replace();
    const short original = node.ASEQ;
    add_activity(node, -activity_sign(node), false);
    node.ASEQ = original;
    if (node.ATYPE == AR_ACTIVITY_INVOICE) settle_releases(key, {});
  }

  // A void in place keeps every record, so that what was posted is taken back in the ledger,
  // never deleted from it: the activity is hidden, and a hidden activity with the node's lines
  // (reversed by the caller) takes its amounts back in this call's batch. The item becomes void
  // when the activity voided is the one that made it.
  void void_in_place(arActivityNode& node) {
    const ActivityKey key = key_of(node);
    read_status(key.status);
    Item& item = items_[key.status];
    item.rescan = true;
    if (key.sequence == first_activity_of(key.status)) item.voided = true;
    read_activity(key);
    activity_.put(activity::ASTAT, AR_ACTIVITY_HIDDEN);
    activity_.replace();
    const short status = node.ASTAT;
    node.ASTAT = AR_ACTIVITY_HIDDEN;
    add_activity(node, -activity_sign(node), false);
    node.ASEQ = key.sequence;
    node.ASTAT = status;
    if (node.ATYPE == AR_ACTIVITY_INVOICE) settle_releases(key, {});
  }

  // The sequence of an item's first activity, the one that made it.
  short first_activity_of(const StatusKey& item) {
    activity_.clear();
    put_status_key(activity_, item);
    activity_.put(activity::ASEQ, 0.0);
    check(activity_.read_ge(kPrimaryKey));
    return status_key_of(activity_) == item ? activity_.whole(activity::ASEQ) : 0;
  }

  // Only the due date, reference and description change: in the activity and its transactions,
  // and an invoice's due date in its item too.
  void rewrite_reference(arActivityNode& node) {
    const ActivityKey key = key_of(node);
    read_activity(key);
    activity_.put_field(activity::AREF, node.AREF);
    activity_.put_field(activity::ADESC, node.ADESC);
    activity_.put(activity::ADUEDAT, node.ADUEDAT);
    activity_.replace();
    for (bool more = first_transaction(key); more; more = next_transaction(key)) {
      transaction_.put_field(transaction::TREF, node.AREF);
      transaction_.put_field(transaction::TDESC, node.ADESC);
      transaction_.put(transaction::TDUEDAT, node.ADUEDAT);
      transaction_.replace();
    }
    if (node.ATYPE != AR_ACTIVITY_INVOICE) return;
    status_.clear();
    put_status_key(status_, key.status);
    check(status_.read(kPrimaryKey));
    status_.put(status::SDUEDAT, node.ADUEDAT);
    status_.replace();
  }

  // --- the records of one activity ----------------------------------------------------------

  void read_activity(const ActivityKey& key) {
    activity_.clear();
    put_status_key(activity_, key.status);
    activity_.put(activity::ASEQ, key.sequence);
    check(activity_.read(kPrimaryKey));
  }

  // The node's fields with its amounts in record terms and the activity status given, into the
  // activity buffer; the node carries the activity's key.
  void write_activity_fields(const arActivityNode& node, const ActivityAmounts& amounts, short posted) {
    put_members(activity_, node, kActivityNodeFields);
    activity_.put(activity::ASTAT, posted);
    put_members(activity_, amounts, kActivityAmountFields);
  }

  // Gives a line its distribution key and writes its distribution and transaction. The
  // transaction carries the line's amounts less what posted transactions of the distribution
  // gave the ledger already (in transaction terms); none when that is all of it.
  void add_line(const arActivityNode& node, arTransactionNode& line, const DistributionKey& key, Item& state,
                const OpenAmounts& posted = {}) {
    const OpenAmounts open = line_amounts(line, node);
    name_billing(line);
    // The distribution a line applies to is in an item of the customer the line names.
    const auto target = applied_to(line);
    set_text(line.TCUST, key.activity.status.customer);
    line.RSTYPE = key.activity.status.type;
    line.RDATE = key.activity.status.date;
    line.RSSEQ = key.activity.status.sequence;
    line.RASEQ = key.activity.sequence;
    line.RDSEQ = key.sequence;
    distribution_.clear();
    put_members(distribution_, line, kDistributionLineFields);
    put_members(distribution_, open, kDistributionOpenFields);
    distribution_.write();
    state.totals.add_distribution(line.TATYPE, open);
    if (target && !(target->activity.status == key.activity.status)) move_open(*target, -open);

    const OpenAmounts rest{.amount = open.amount + open.prepayment - posted.amount,
                           .retainage = open.retainage - posted.retainage,
                           .units = open.units - posted.units};
    if (rest.zero() && !posted.zero()) return;
    stamp_line(line, context_, batch_, today_);
    write_transaction(transaction_, line, rest, batch_.location);
  }

  bool distribution_exists(const DistributionKey& key) {
    seek_distribution(key);
    const short read = distribution_.read(kPrimaryKey);
    if (read == XIO_NO_RECORD) return false;
    check(read);
    return true;
  }

  void seek_distribution(const DistributionKey& key) {
    distribution_.clear();
    put_status_key(distribution_, key.activity.status);
    distribution_.put(distribution::RASEQ, key.activity.sequence);
    distribution_.put(distribution::RDSEQ, key.sequence);
  }

  // Deletes a stored line: its distribution (taking back what it moved in another item) and
  // its transactions.
  void remove_line(const DistributionKey& key, const arActivityNode& node) {
    // Transactions written before they named their retainage account take the distribution's back.
    seek_distribution(key);
    check(distribution_.read(kPrimaryKey));
    const std::string retainage = retainage_account(distribution_);
    remove_distribution(key);
    remove_transactions(key.activity, node, key.sequence, retainage);
  }

  void remove_distribution(const DistributionKey& key) {
    seek_distribution(key);
    check(distribution_.read(kPrimaryKey));
    take_back_move(distribution_);
    distribution_.remove();
  }

  // The other item's distribution that a stored distribution applied to gets back what the
  // distribution took from it.
  void take_back_move(const DistributionRecord& d) {
    using namespace distribution;
    const StatusKey own = status_key_of(d);
    const short type = d.whole(RORTYPE), sseq = d.whole(RORSSEQ), aseq = d.whole(RORASEQ), dseq = d.whole(RORDSEQ);
    const x_date_type date = d.date(RORDATE);
    if (released_retainage(d.whole(RTYPE)) || type <= 0 || sseq <= 0 || aseq <= 0 || dseq <= 0 || !xd_valid_date(date))
      return;
    const DistributionKey target{{{own.customer, type, date, sseq}, aseq}, dseq};
    if (target.activity.status == own) return;
    OpenAmounts open;
    get_members(d, open, kDistributionOpenFields);
    move_open(target, open);
  }

  // Adds to the open amounts of a distribution of another item.
  void move_open(const DistributionKey& target, const OpenAmounts& change) {
    using namespace distribution;
    DistributionRecord d(context_.activity_file);
    d.clear();
    put_status_key(d, target.activity.status);
    d.put(RASEQ, target.activity.sequence);
    d.put(RDSEQ, target.sequence);
    check(d.read(kPrimaryKey));
    OpenAmounts open;
    get_members(d, open, kDistributionOpenFields);
    open += change;
    put_members(d, open, kDistributionOpenFields);
    d.replace();
    read_status(target.activity.status);
    items_[target.activity.status].rescan = true;
  }

  // Removes a stored activity with its distributions and transactions.
  void remove_activity(const arActivityNode& node) {
    const ActivityKey key = key_of(node);
    customer_ = key.status.customer;
    read_status(key.status);
    items_[key.status].rescan = true;
    read_activity(key);
    DistributionRecord& d = distribution_;
    while (true) {
      d.clear();
      put_status_key(d, key.status);
      d.put(distribution::RASEQ, key.sequence);
      const short read = d.read_ge(kPrimaryKey);
      if (read == XIO_END || read == XIO_EMPTY) break;
      check(read);
      if (!(status_key_of(d) == key.status) || d.whole(distribution::RASEQ) != key.sequence) break;
      take_back_move(d);
      d.remove();
    }
    remove_transactions(key, node);
    read_activity(key);
    activity_.remove();
    if (node.ATYPE == AR_ACTIVITY_INVOICE) settle_releases(key, {});
  }

  // Positions the transaction buffer on the first transaction of an activity; false when it
  // has none.
  bool first_transaction(const ActivityKey& key) {
    using namespace transaction;
    transaction_.clear();
    transaction_.put(TCUST, key.status.customer);
    transaction_.put(TSTATYP, key.status.type);
    transaction_.put(TACTDAT, key.status.date);
    transaction_.put(TSTASEQ, key.status.sequence);
    transaction_.put(TACTSEQ, key.sequence);
    return holds_transaction_of(key, transaction_.read_ge(kTransactionActivityKey));
  }

  bool next_transaction(const ActivityKey& key) {
    return holds_transaction_of(key, transaction_.read_next(kTransactionActivityKey));
  }

  bool holds_transaction_of(const ActivityKey& key, short read) {
    using namespace transaction;
    if (read == XIO_END || read == XIO_EMPTY) return false;
    check(read);
    return transaction_.text(TCUST) == key.status.customer && transaction_.whole(TSTATYP) == key.status.type &&
           transaction_.date(TACTDAT) == key.status.date && transaction_.whole(TSTASEQ) == key.status.sequence &&
           transaction_.whole(TACTSEQ) == key.sequence;
  }

  // A transaction of a posted batch: its line and what it gave the ledger, in transaction terms.
  struct PostedLine {
    arTransactionNode line{};
    OpenAmounts amounts;
    std::string retainage_account;  // as the transaction names it
  };

  // The transactions of an activity, or only those of one distribution sequence, that are gone
  // with their lines: what the ledger has from a posted batch is taken back in this call's batch,
  // never deleted from it; the others are deleted. A take-back is dated and journalled as the
  // node's line of that distribution says, else it keeps its date and takes the batch's journal;
  // it is entered today, whenever the line it takes back was.
  void remove_transactions(const ActivityKey& key, const arActivityNode& node, short only = 0,
                           const std::string& retainage_account = {}) {
    for (PostedLine& posted : settle_transactions({key, only})) {
      // The take-back posts its retainage to the account the posted line did.
      if (posted.retainage_account.empty()) posted.retainage_account = retainage_account;
      set_text(posted.line.RRETA, posted.retainage_account);
      posted.line.RTXRTA[0] = '\0';
      posted.line.TGLJRN = 0;
      posted.line.TDATE = today_;
      for (const arTransactionNode* line : line_list(node.lines))
        if (line->RDSEQ == posted.line.RDSEQ) {
          if (xd_valid_date(line->TADATE)) posted.line.TADATE = line->TADATE;
          posted.line.TGLJRN = line->TGLJRN;
        }
      stamp_line(posted.line, context_, batch_, today_);
      write_transaction(transaction_, posted.line, -posted.amounts, batch_.location);
    }
  }

  // Deletes the transactions of an activity (a distribution sequence of 0), or of one of its
  // distributions, whose batch is not posted yet, and answers those of posted batches, which stay.
  // Reading a batch record moves the file's position, so the batches are looked at after the scan.
  std::vector<PostedLine> settle_transactions(const DistributionKey& key) {
    using namespace transaction;
    struct Found {
      PostedLine posted;
      std::pair<double, double> run_and_sequence;
    };
    std::vector<Found> found;
    for (bool more = first_transaction(key.activity); more; more = next_transaction(key.activity)) {
      if (key.sequence != 0 && transaction_.whole(TDSTSEQ) != key.sequence) continue;
      Found& f = found.emplace_back();
      get_members(transaction_, f.posted.line, kTransactionLineFields);
      f.posted.amounts = {.amount = transaction_.amount(TAMT),
                          .retainage = transaction_.amount(TRETAMT),
                          .units = transaction_.amount(TUNTBIL)};
      f.posted.retainage_account = transaction_.text(TRETACT);
      f.run_and_sequence = {transaction_.number(TRUN), transaction_.number(TSEQ)};
    }
    std::vector<PostedLine> posted;
    std::set<std::pair<double, double>> unposted;
    for (const Found& f : found) {
      const arTransactionNode& line = f.posted.line;
      if (posted_batch(text_of(line.TAPPL), text_of(line.TBATCH), line.TSOURCE)) posted.push_back(f.posted);
      else unposted.insert(f.run_and_sequence);
    }
    // The scan starts again after each deletion.
    bool more = !unposted.empty() && first_transaction(key.activity);
    while (more) {
      if (unposted.count({transaction_.number(TRUN), transaction_.number(TSEQ)})) {
        transaction_.remove();
        more = first_transaction(key.activity);
      } else {
        more = next_transaction(key.activity);
      }
    }
    return posted;
  }

  // A batch with transactions but no batch record was posted (ensure_batch).
  bool posted_batch(const std::string& application, const std::string& id, short source) {
    const auto key = std::make_tuple(application, id, source);
    if (const auto known = posted_batches_.find(key); known != posted_batches_.end()) return known->second;
    BatchRecord record(context_.transaction_file);
    const short found = read_batch(record, application, id, source, 0);
    if (found != XIO_OK && found != XIO_NO_RECORD && found != XIO_EMPTY) throw IoFailure{found};
    return posted_batches_[key] = found != XIO_OK;
  }

  // --- open items ---------------------------------------------------------------------------

  // The next status sequence of a customer, status type and date: after those on file and those
  // this call has made already.
  short next_status_sequence(const StatusKey& item) {
    short sequence = next_stored_sequence(item);
    for (const auto& [key, state] : items_)
      if (state.fresh && key.customer == item.customer && key.type == item.type && key.date == item.date &&
          key.sequence >= sequence)
        sequence = static_cast<short>(key.sequence + 1);
    return sequence;
  }

  short next_stored_sequence(const StatusKey& item) {
    status_.clear();
    put_status_key(status_, {item.customer, item.type, item.date, 32767});
    const short after = status_.read_ge(kPrimaryKey);
    if (after != XIO_OK && after != XIO_END && after != XIO_EMPTY) throw IoFailure{after};
    if (after == XIO_EMPTY) return 1;
    const short before = status_.read_previous(kPrimaryKey);
    if (before == XIO_END || before == XIO_EMPTY) return 1;
    check(before);
    const StatusKey found = status_key_of(status_);
    if (found.customer != item.customer || found.type != item.type || !(found.date == item.date)) return 1;
    if (found.sequence >= 32767) throw IoFailure{XIO_BAD_VALUE};
    return static_cast<short>(found.sequence + 1);
  }

  // Reads an existing item once per call and keeps its sequences.
  void read_status(const StatusKey& item) {
    if (items_.count(item)) return;
    status_.clear();
    put_status_key(status_, item);
    check(status_.read(kPrimaryKey));
    Item& state = items_[item];
    state.totals.last_activity = status_.whole(status::SACTSEQ);
    state.totals.last_distribution = status_.whole(status::SNDID);
  }

  void finish_items() {
    for (auto& [key, item] : items_) {
      if (item.fresh && !item.rescan) {
        write_new_status(context_.activity_file, key, *item.first, item.totals);
      } else {
        if (item.fresh) write_new_status(context_.activity_file, key, *item.first, item.totals);
        recompute_status(context_.activity_file, key);
      }
      if (item.voided) mark_void(key);
    }
  }

  void mark_void(const StatusKey& item) {
    status_.clear();
    put_status_key(status_, item);
    check(status_.read(kPrimaryKey));
    status_.put(status::SSTAT, AR_ITEM_VOID);
    status_.replace();
  }

  arActivityInfo& context_;
  StatusRecord status_;
  ActivityRecord activity_;
  DistributionRecord distribution_;
  TransactionRecord transaction_;
  BatchIdentity batch_;
  x_date_type today_{};
  std::map<StatusKey, Item> items_;
  std::map<std::tuple<std::string, std::string, short>, bool> posted_batches_;
  std::string customer_;
  const arActivityNode* billing_ = nullptr;  // the billing invoice stored last in this call
};

}  // namespace

}  // namespace arc

extern "C" short AR_UPDATE_ARA_INFORMATION(arActivityInfo* context, short, void*, short, short) {
  using namespace arc;
  if (!context) return XIO_ERROR;
  return guarded("AR_UPDATE_ARA_INFORMATION", [&]() -> short {
    std::optional<NodeSnapshot> snapshot;
    std::string customer;
    try {
      snapshot.emplace(*context);
      db::Scope writes = sib::begin_writes();
      Store store(*context);
      try {
        store.run();
        // Tests kill a process here: everything written, nothing committed.
        x_stop_point("stored", "AR_UPDATE_STOP_AT", "AR_UPDATE_STOP_FD");
        sib::keep(writes);  // a commit that fails names the customer as a failed write does
      } catch (...) {
        customer = store.customer();
        throw;
      }
      return XIO_OK;
    } catch (const Refusal& refusal) {
      if (snapshot) snapshot->restore();
      show_refusal(refusal.reason, customer);
      return XIO_BAD_VALUE;
    } catch (const IoFailure& failure) {
      if (snapshot) snapshot->restore();
      show_store_failure(customer, failure.status);
      return failure.status;
    } catch (...) {
      if (snapshot) snapshot->restore();
      throw;
    }
  });
}

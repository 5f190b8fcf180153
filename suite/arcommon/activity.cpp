// The exports that read, free and rework node lists, and the writer of loose transactions.
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_set>

#include "platform/base/date.h"
#include "platform/base/fatal.h"
#include "platform/base/memory.h"
#include "suite/arcommon/arcommon.h"
#include "suite/arcommon/nodes.h"
#include "suite/arcommon/record_members.h"
#include "suite/arcommon/status.h"
#include "suite/arcommon/transactions.h"

namespace arc {

namespace {

// Reads the activity record in the buffer into a node, amounts in the terms of the entry
// windows (a payment's positive).
void fill_node(arActivityNode& node, const ActivityRecord& a) {
  get_members(a, node, kActivityNodeFields);
  ActivityAmounts amounts;
  get_members(a, amounts, kActivityAmountFields);
  set_node_amounts(node, amounts, activity_sign(node));
  node.state = AR_NODE_UNCHANGED;
}

void free_line_list(arTransactionNode* designated) {
  for (arTransactionNode* line : line_list(designated)) x_free(line);
}

// The open amounts of the distribution lines of an item by distribution sequence, leaving out
// one activity's own share (sequence 0: none left out).
struct SlotBalance {
  Cents open = 0;       // RAMT + RPPAMT
  Cents retainage = 0;  // RRETAMT, released retainage left out
  Cents billed = 0;     // retainage billed
  Cents units = 0;      // RUNTBIL
};

std::map<short, SlotBalance> slot_balances(short file, const StatusKey& item, short leave_out) {
  using namespace distribution;
  std::map<short, SlotBalance> slots;
  DistributionRecord d(file);
  d.clear();
  put_status_key(d, item);
  short read = d.read_ge(kPrimaryKey);
  while (read == XIO_OK && status_key_of(d) == item) {
    if (leave_out == 0 || d.whole(RASEQ) != leave_out) {
      SlotBalance& slot = slots[d.whole(RDSEQ)];
      const short type = d.whole(RTYPE);
      OpenAmounts open;
      get_members(d, open, kDistributionOpenFields);
      slot.open += open.amount + open.prepayment;
      slot.retainage += open.retainage;
      if (billed_retainage(type)) slot.billed += open.retainage;
      slot.units += open.units;
    }
    read = d.read_next(kPrimaryKey);
  }
  if (read != XIO_OK && read != XIO_END && read != XIO_EMPTY) throw IoFailure{read};
  return slots;
}

// The open amounts of its distribution into each line, in the line's own terms (a payment line
// shows the balance as it would pay it).
void put_open_amounts(const std::vector<arTransactionNode*>& lines, const std::map<short, SlotBalance>& slots) {
  for (arTransactionNode* line : lines) {
    const auto it = slots.find(line->RDSEQ);
    const SlotBalance slot = it == slots.end() ? SlotBalance{} : it->second;
    const int sign = line->TYPE == AR_TRAN_PAYMENT ? -1 : 1;
    line->outstanding = static_cast<double>(sign * slot.open);
    line->outstanding_retainage = static_cast<double>(sign * slot.retainage);
    line->retainage_billed = static_cast<double>(sign * slot.billed);
    line->outstanding_units = static_cast<double>(sign * slot.units);
  }
}

// A new payment line at zero for each distribution of the item that the payment has no line
// for, in distribution order: made from the distribution's first record (the invoice's), it
// credits what that debited (a prepayment line what it credited). The caller links them.
std::vector<arTransactionNode*> other_payment_lines(short file, const arActivityNode& payment,
                                                    const std::map<short, SlotBalance>& slots) {
  using namespace distribution;
  std::set<short> present;
  for (const arTransactionNode* line : line_list(payment.lines)) present.insert(line->RDSEQ);
  const StatusKey item{text_of(payment.ACUST), payment.ASTYPE, payment.ADATE, payment.ASSEQ};
  std::vector<arTransactionNode*> added;
  try {
    DistributionRecord d(file);
    d.clear();
    put_status_key(d, item);
    short read = d.read_ge(kPrimaryKey);
    for (; read == XIO_OK && status_key_of(d) == item; read = d.read_next(kPrimaryKey)) {
      const short sequence = d.whole(RDSEQ);
      if (!slots.contains(sequence) || !present.insert(sequence).second) continue;
      auto* line = static_cast<arTransactionNode*>(x_alloc(sizeof(arTransactionNode)));
      added.push_back(line);
      get_members(d, *line, kDistributionLineFields);
      const std::string receivable = text_of(line->TATYPE == AR_AMOUNT_PREPAYMENT ? line->TCA : line->TDA);
      for (char* account : {line->TDA, line->TCA, line->RRETA, line->RTXRTA, line->TDA2, line->RICP, line->RICR})
        account[0] = '\0';
      std::snprintf(line->TCA, sizeof line->TCA, "%s", receivable.c_str());
      line->TYPE = AR_TRAN_PAYMENT;
      line->TPMTTYP = payment.APMTTYP;
      line->RASEQ = payment.ASEQ;
      std::memcpy(line->TINV, payment.AINV, sizeof line->TINV);
      std::memcpy(line->TDRAW, payment.ADRAW, sizeof line->TDRAW);
      line->due_date = payment.ADUEDAT;
      line->discount_date = payment.ADISDAT;
      line->RUNTBIL = line->TTAXABL = 0;
      line->RORTYPE = line->RORSSEQ = line->RORASEQ = line->RORDSEQ = 0;
      line->RORDATE = {};
      line->state = AR_LINE_ADDED;
    }
    if (read != XIO_OK && read != XIO_END && read != XIO_EMPTY) throw IoFailure{read};
  } catch (...) {
    for (arTransactionNode* line : added) x_free(line);
    throw;
  }
  return added;
}

// The stored lines of the activity of a node, in distribution order: each from its distribution
// record and the transaction written for it, its amounts as entered (the transaction's; the
// distribution's own part when the transaction is gone) and the open amounts of its distribution.
std::vector<arTransactionNode*> read_lines(const arActivityInfo& context, const arActivityNode& node) {
  using namespace distribution;
  const StatusKey item{text_of(node.ACUST), node.ASTYPE, node.ADATE, node.ASSEQ};
  std::map<short, arTransactionNode*> by_sequence;
  std::vector<arTransactionNode*> lines;
  try {
    DistributionRecord d(context.activity_file);
    d.clear();
    put_status_key(d, item);
    d.put(RASEQ, node.ASEQ);
    short read = d.read_ge(kPrimaryKey);
    for (; read == XIO_OK && status_key_of(d) == item && d.whole(RASEQ) == node.ASEQ; read = d.read_next(kPrimaryKey)) {
      auto* line = static_cast<arTransactionNode*>(x_alloc(sizeof(arTransactionNode)));
      lines.push_back(line);
      get_members(d, *line, kDistributionLineFields);
      OpenAmounts own;
      get_members(d, own, kDistributionOpenFields);
      set_line_amounts(*line, own, node);
      line->original_accounting_date = line->TADATE;
      by_sequence[line->RDSEQ] = line;
    }
    if (read != XIO_OK && read != XIO_END && read != XIO_EMPTY) throw IoFailure{read};
    if (context.transaction_file > 0 && !lines.empty()) {
      using namespace transaction;
      TransactionRecord t(context.transaction_file);
      t.clear();
      t.put(TCUST, item.customer);
      t.put(TSTATYP, item.type);
      t.put(TACTDAT, item.date);
      t.put(TSTASEQ, item.sequence);
      t.put(TACTSEQ, node.ASEQ);
      for (read = t.read_ge(kTransactionActivityKey);
           read == XIO_OK && t.text(TCUST) == item.customer && t.whole(TSTATYP) == item.type &&
           t.date(TACTDAT) == item.date && t.whole(TSTASEQ) == item.sequence && t.whole(TACTSEQ) == node.ASEQ;
           read = t.read_next(kTransactionActivityKey)) {
        const auto it = by_sequence.find(t.whole(TDSTSEQ));
        if (it == by_sequence.end()) continue;
        get_members(t, *it->second, kTransactionLineFields);
        set_line_amounts(*it->second,
                         {.amount = t.amount(TAMT), .retainage = t.amount(TRETAMT), .units = t.amount(TUNTBIL)},
                         node);
      }
      if (read != XIO_OK && read != XIO_END && read != XIO_EMPTY) throw IoFailure{read};
    }
    put_open_amounts(lines, slot_balances(context.activity_file, item, 0));
  } catch (...) {
    for (arTransactionNode* line : lines) x_free(line);
    throw;
  }
  for (size_t i = 1; i < lines.size(); ++i) {
    lines[i - 1]->next = lines[i];
    lines[i]->previous = lines[i - 1];
  }
  return lines;
}

}  // namespace

arActivityNode* read_stored_activity(const arActivityInfo& context, const ActivityRecord& record) {
  arActivityNode read{};
  fill_node(read, record);
  // The balance of the item as it stands now.
  StatusRecord status(context.activity_file);
  status.clear();
  put_status_key(status, {text_of(read.ACUST), read.ASTYPE, read.ADATE, read.ASSEQ});
  if (status.read(kPrimaryKey) == XIO_OK) read.balance = status.number(status::SBALAMT);
  const std::vector<arTransactionNode*> lines = read_lines(context, read);
  read.lines = lines.empty() ? nullptr : lines.front();
  arActivityNode* node = new_activity_node();
  *node = read;
  return node;
}

}  // namespace arc

using namespace arc;

extern "C" short AR_READ_ACTIVITY_INFORMATION(arActivityInfo* context) {
  if (!context) return XIO_ERROR;
  return guarded("AR_READ_ACTIVITY_INFORMATION", [&]() -> short {
    ActivityRecord record(context->activity_file);
    const auto list = activity_list(context->current);
    arActivityNode* node = read_stored_activity(*context, record);
    if (!list.empty()) {
      node->previous = list.back();
      list.back()->next = node;
    }
    context->current = node;
    return XIO_OK;
  });
}

extern "C" void AR_FREE_ACTIVITY_TRANSACTIONS(arActivityNode** list, short with_nodes) {
  if (!list) return;
  guarded("AR_FREE_ACTIVITY_TRANSACTIONS", [&]() -> short {
    for (arActivityNode* node : activity_list(*list)) {
      free_line_list(node->lines);
      free_line_list(node->second_lines);
      node->lines = node->second_lines = nullptr;
      if (with_nodes) x_free(node);
    }
    if (with_nodes) *list = nullptr;
    return XIO_OK;
  });
}

extern "C" void ADDBALANCEANDZERODISTRIBUTIONS(arActivityInfo* context, short add_other_distributions, short) {
  if (!context || !context->current) return;
  guarded("ADDBALANCEANDZERODISTRIBUTIONS", [&]() -> short {
    arActivityNode& node = *context->current;
    const StatusKey item{text_of(node.ACUST), node.ASTYPE, node.ADATE, node.ASSEQ};
    // A payment is offered what was open before it; any other activity what is open now.
    const short leave_out = node.ATYPE == AR_ACTIVITY_PAYMENT ? node.ASEQ : 0;
    const std::map<short, SlotBalance> slots = slot_balances(context->activity_file, item, leave_out);
    const bool adding = add_other_distributions != 0 && node.ATYPE == AR_ACTIVITY_PAYMENT &&
                        node.APMTTYP == AR_PAYMENT_INVOICE;
    if (!adding) {
      const auto lines = line_list(node.lines);
      put_open_amounts(lines, slots);
      for (arTransactionNode* line : lines) {
        line->TAMT = 0;
        line->retainage = 0;
      }
      return XIO_OK;
    }
    // The payment keeps its own amounts; the item's other open distributions join it at zero.
    std::vector<arTransactionNode*> added = other_payment_lines(context->activity_file, node, slots);
    std::vector<arTransactionNode*> lines = line_list(node.lines);
    put_open_amounts(lines, slots);
    put_open_amounts(added, slots);
    arTransactionNode* last = lines.empty() ? nullptr : lines.back();
    for (arTransactionNode* line : added) {
      if (line->outstanding == 0 && line->outstanding_retainage == 0) {
        x_free(line);
        continue;
      }
      line->previous = last;
      if (last) last->next = line;
      else node.lines = line;
      last = line;
    }
    return XIO_OK;
  });
}

extern "C" void ar_reverse_tran_sign(arTransactionNode* first) {
  // Walks forward only, as the callers hand the first line; zero stays a plain zero.
  auto negate = [](double& v) { v = v == 0 ? 0.0 : -v; };
  std::unordered_set<arTransactionNode*> seen;
  for (arTransactionNode* line = first; line && seen.insert(line).second; line = line->next) {
    negate(line->TAMT);
    negate(line->retainage);
    negate(line->RUNTBIL);
    negate(line->TTAXABL);
    negate(line->outstanding);
    negate(line->outstanding_retainage);
    negate(line->retainage_billed);
    negate(line->outstanding_units);
  }
}

extern "C" short AR_PROCESS_TRANSACTIONS(short transaction_file, arActivityInfo* context, short, short) {
  if (!context) return XIO_ERROR;
  return guarded("AR_PROCESS_TRANSACTIONS", [&]() -> short {
    const auto lines = line_list(context->transactions);
    std::vector<arTransactionNode> copies;
    for (const arTransactionNode* line : lines) copies.push_back(*line);
    const double last_sequence = context->last_sequence;
    try {
      db::Scope writes = sib::begin_writes();
      TransactionRecord record(transaction_file);
      const BatchIdentity batch = batch_of(*context);
      x_date_type today;
      xd_get_date(&today);
      for (arTransactionNode* line : lines) {
        stamp_line(*line, *context, batch, today);
        write_transaction(record, *line,
                          {.amount = cents(line->TAMT), .retainage = cents(line->retainage), .units = cents(line->RUNTBIL)}, batch.location);
      }
      sib::keep(writes);
      return XIO_OK;
    } catch (...) {
      for (size_t i = 0; i < lines.size(); ++i) *lines[i] = copies[i];
      context->last_sequence = last_sequence;
      throw;
    }
  });
}

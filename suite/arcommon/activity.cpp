// The exports that read, free and rework node lists, and the writer of loose transactions.
#include <map>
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
      if (!released_retainage(type)) slot.retainage += open.retainage;
      if (billed_retainage(type)) slot.billed += open.retainage;
    }
    read = d.read_next(kPrimaryKey);
  }
  if (read != XIO_OK && read != XIO_END && read != XIO_EMPTY) throw IoFailure{read};
  return slots;
}

}  // namespace

}  // namespace arc

using namespace arc;

extern "C" short AR_READ_ACTIVITY_INFORMATION(arActivityInfo* context) {
  if (!context) return XIO_ERROR;
  return guarded("AR_READ_ACTIVITY_INFORMATION", [&]() -> short {
    ActivityRecord record(context->activity_file);
    const auto list = activity_list(context->current);
    arActivityNode* node = new_activity_node();
    fill_node(*node, record);
    // The balance of the item as it stands now.
    StatusRecord status(context->activity_file);
    status.clear();
    put_status_key(status, {text_of(node->ACUST), node->ASTYPE, node->ADATE, node->ASSEQ});
    if (status.read(kPrimaryKey) == XIO_OK) node->balance = status.number(status::SBALAMT);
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

extern "C" void ADDBALANCEANDZERODISTRIBUTIONS(arActivityInfo* context, short, short) {
  if (!context || !context->current) return;
  guarded("ADDBALANCEANDZERODISTRIBUTIONS", [&]() -> short {
    arActivityNode& node = *context->current;
    const StatusKey item{text_of(node.ACUST), node.ASTYPE, node.ADATE, node.ASSEQ};
    // A payment is offered what was open before it; any other activity what is open now.
    const short leave_out = node.ATYPE == AR_ACTIVITY_PAYMENT ? node.ASEQ : 0;
    const auto slots = slot_balances(context->activity_file, item, leave_out);
    for (arTransactionNode* line : line_list(node.lines)) {
      const auto it = slots.find(line->RDSEQ);
      const SlotBalance slot = it == slots.end() ? SlotBalance{} : it->second;
      // A payment line shows the balance in its own terms, as it would pay it.
      const int sign = line->TYPE == AR_TRAN_PAYMENT ? -1 : 1;
      line->outstanding = static_cast<double>(sign * slot.open);
      line->outstanding_retainage = static_cast<double>(sign * slot.retainage);
      line->retainage_billed = static_cast<double>(sign * slot.billed);
      line->TAMT = 0;
      line->retainage = 0;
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

/*
 * Rebuilds the tax lines of an activity from its taxable lines, and reads the tax records and
 * groups this needs. ar_build_tax_lines works from a snapshot of the lines: it queues copies of
 * stored lines on the second list, drops the old tax lines, then inserts new ones behind the line
 * each belongs to. An optional balance follows both steps, and the caller's callbacks decide which
 * lines are taxed and fill in accounts. Lines own their attachments, so copies are made without
 * them.
 */
#include "entry/tax_lines.h"

#include <strings.h>

#include <array>
#include <cstring>
#include <map>
#include <string>

#include "app/activity.h"
#include "app/binding.h"
#include "app/constants.h"
#include "platform/base/date.h"
#include "platform/base/memory.h"
#include "platform/base/money.h"
#include "platform/io/io.h"
#include "platform/io/qvio.h"
#include "platform/text/rcstring.h"
#include "platform/ui/message_box.h"
#include "suite/interfaces/tx_types.h"

namespace {

constexpr int kMsgNoCreditAccount = 10316;

arTransactionNode* new_line() {
  return static_cast<arTransactionNode*>(x_alloc(sizeof(arTransactionNode)));
}

// The line owns its attachments. It must already be out of its list, since the neighbours' links
// are not touched.
void free_line(arTransactionNode* line) {
  delete line->attachments;
  x_free(line);
}

// The tax groups of the lines, read from the tax file (only the id without it).
using TaxGroups = std::map<std::string, txTaxGroup>;

TaxGroups read_groups(const arTransactionNode* first, short tax_file) {
  TaxGroups groups;
  for (const arTransactionNode* line = first; line; line = line->next) {
    if (line->TATYPE == AR_AMOUNT_TAX || !ar_line_taxable(*line)) continue;
    txTaxGroup group{};
    ar_copy_tax_id(reinterpret_cast<char*>(group.bytes), line->TTAXGP);
    // emplace ignores an id already present, so a group shared by many lines is read from the file
    // once.
    groups.emplace(tx_group_id(group), group);
  }
  if (tax_file <= 0) return groups;
  for (auto& [id, group] : groups) {
    x_value_def key{};
    x_set_alpha(key, id);
    xio_clr_record(tax_file, 2);
    xio_put_field(tax_file, 2, TXM_NUM(tax_file, 2, 2, 1), &key);
    if (xio_rd_record(tax_file, 2, 0, 0) != XIO_OK) {
      // After a failed read the record is initialised and given the key again, so the group call
      // below still works on the id asked for.
      xio_init_record(tax_file, 2);
      xio_put_field(tax_file, 2, TXM_NUM(tax_file, 2, 2, 1), &key);
    }
    TX_GET_TAX_GROUP(tax_file, &group);
  }
  return groups;
}

const txTaxGroup* group_of(const TaxGroups& groups, const char* id) {
  // A plain find would compare case, while ids are matched here without it; hence the walk over
  // the whole map.
  for (const auto& [key, group] : groups)
    if (strcasecmp(key.c_str(), id) == 0) return &group;
  return nullptr;
}

// A tax line of one level of the taxable line's group.
arTransactionNode* tax_line(const arTransactionNode& taxed, const txTaxGroup& group, int level, double base,
                            double retainage_base) {
  arTransactionNode* t = new_line();
  // Whatever is not overwritten below is inherited from the taxed line, so a new field of the node
  // that belongs to one line only must be reset here too.
  ar_copy_transaction_node(t, &taxed);
  xd_get_date(&t->TDATE);
  t->TRUN = t->TSEQ = 0;
  t->TATYPE = AR_AMOUNT_TAX;
  ar_put_text(t->TTAXGP, "");
  ar_copy_tax_id(t->TTAXID, tx_level_tax(group, level));
  // Marked non-taxable and without a group, so a later rebuild does not tax the tax.
  ar_put_text(t->TTAXEX, ar_tax_status_non_taxable);
  const double rate = tx_level_rate(group, level);
  t->RTAXRAT = rate;
  t->RUNTBIL = 0;
  const double sign = taxed.TATYPE == AR_AMOUNT_CREDIT ? -1 : 1;
  // The rate is a percentage times 10000: 82500 on a base of 200 gives 200 / 100 * 8.25 = 16.5
  // before rounding. On a credit line the result is negative.
  t->TAMT = sign * zc_round(base / 100 * (rate / 10000));
  t->TTAXABL = sign * base;
  t->retainage = tx_level_retainage(group, level) && taxed.retainage != 0
                     ? sign * zc_round(retainage_base / 100 * (rate / 10000))
                     : 0;
  t->outstanding = t->outstanding_retainage = t->retainage_billed = t->outstanding_units = 0;
  t->RDSEQ = 0;
  t->state = AR_LINE_ADDED;
  // What the library keeps of a stored distribution is not the new line's.
  t->RORTYPE = t->RORSSEQ = t->RORASEQ = t->RORDSEQ = 0;
  t->RORDATE = t->date71 = x_date_type{};
  t->word72 = 0;
  t->word80 = 0;
  t->amount81 = t->amount82 = 0;
  std::memset(t->words83, 0, sizeof t->words83);
  t->original_accounting_date = x_date_type{};
  t->customer_changed = 0;
  return t;
}

// The old follower is relinked before at->next is overwritten, as that field is the only way to
// reach it.
void link_after(arTransactionNode* at, arTransactionNode* line) {
  line->previous = at;
  line->next = at->next;
  if (at->next) at->next->previous = line;
  at->next = line;
}

}  // namespace

// Reads the record currently held for the tax file, so the caller must have read it first. On
// false, out is already partly filled.
bool ar_load_tax_fields(short tax_file, bool tax_retainage, arTaxRecordFields& out) {
  auto field = [&](const char* name) {
    x_value_def v{};
    xio_get_field(tax_file, 1, xio_num(tax_file, 2, 1, name), &v);
    return v;
  };
  out.TRATE = field("TRATE").number;
  ar_put_text(out.TCACCT, field("TCACCT").alpha);
  ar_put_text(out.TRCACCT, field("TRCACCT").alpha);
  ar_put_text(out.TSTATE, field("TSTATE").alpha);
  out.TARRETH = static_cast<short>(field("TARRETH").number);
  if (!out.TCACCT[0]) {
    wklRCString().Display(XW_MSG_WARNING, kMsgNoCreditAccount, field("TAX").alpha);
    return false;
  }
  // Without a retainage account of its own, the tax uses its credit account for retainage as well.
  if (tax_retainage && !out.TRCACCT[0]) ar_put_text(out.TRCACCT, out.TCACCT);
  return true;
}

// True does not mean a record was read: with no file, no tax or no matching record, out stays as
// the caller set it. False comes only from a missing credit account.
bool ar_read_tax_record(short tax_file, const char* tax, bool tax_retainage, arTaxRecordFields& out) {
  if (tax_file <= 0 || !tax || !tax[0]) return true;
  x_value_def key{};
  x_set_alpha(key, tax);
  xio_clr_record(tax_file, 1);
  xio_put_field(tax_file, 1, xio_num(tax_file, 2, 1, "TAX"), &key);
  if (xio_rd_record(tax_file, 1, 0, 0) != XIO_OK) return true;
  return ar_load_tax_fields(tax_file, tax_retainage, out);
}

bool ar_line_taxable(const arTransactionNode& line) {
  return strcasecmp(line.TTAXEX, std::string(ar_tax_status_taxable).c_str()) == 0;
}

// The buffer must hold AR_TAX_CODE_LEN bytes and is cleared first, so id must not point into it. A
// longer id is cut and the result is terminated in every case; null gives an empty id.
char* ar_copy_tax_id(char* buffer, const char* id) {
  std::memset(buffer, 0, AR_TAX_CODE_LEN);
  std::strncpy(buffer, id ? id : "", AR_TAX_CODE_LEN - 1);
  return buffer;
}

// The target's old links and attachments are overwritten, not released, so it should be a new or
// emptied node.
void ar_copy_transaction_node(arTransactionNode* target, const arTransactionNode* source) {
  std::memcpy(static_cast<void*>(target), source, sizeof *target);
  target->attachments = nullptr;
  target->next = target->previous = nullptr;
}

arTransactionNode* ar_clone_transaction_list(const arTransactionNode* any) {
  arTransactionNode* copy = nullptr;
  for (const arTransactionNode* line = ar_first_line(const_cast<arTransactionNode*>(any)); line; line = line->next) {
    arTransactionNode* c = new_line();
    ar_copy_transaction_node(c, line);
    ar_link_line(&copy, c);
  }
  return ar_first_line(copy);
}

void ar_free_transaction_list(arTransactionNode* any) {
  for (arTransactionNode* line = ar_first_line(any); line;) {
    arTransactionNode* next = line->next;
    free_line(line);
    line = next;
  }
}

// Pointers to tax lines are dead afterwards, so the caller must go on with the returned head,
// which is null when only tax lines were there.
arTransactionNode* ar_remove_tax_lines(arTransactionNode* list) {
  arTransactionNode* kept = nullptr;
  for (arTransactionNode* line = ar_first_line(list); line;) {
    arTransactionNode* next = line->next;
    if (line->TATYPE == AR_AMOUNT_TAX) {
      if (line->previous) line->previous->next = line->next;
      if (line->next) line->next->previous = line->previous;
      free_line(line);
    } else {
      // The last surviving line is remembered because the original head may itself be a freed tax
      // line.
      kept = line;
    }
    line = next;
  }
  return kept ? ar_first_line(kept) : nullptr;
}

void ar_build_tax_lines(arActivityNode* activity, short tax_file, arDistributionBalance* balance,
                        const std::function<bool(const arTransactionNode&)>& takes_tax_lines,
                        const std::function<void(arTransactionNode&)>& accounts) {
  if (!activity) return;
  // Holds the lines as they were, tax lines included, and supplies the amounts to be taxed while
  // the real list is being changed.
  arTransactionNode* snapshot = ar_clone_transaction_list(activity->lines);
  activity->lines = ar_first_line(activity->lines);
  // Stored lines are removed by the update and added again as new ones.
  arTransactionNode* second = activity->second_lines;
  while (second && second->next) second = second->next;
  for (arTransactionNode* line = activity->lines; line; line = line->next) {
    if (line->state == AR_LINE_ADDED) continue;
    arTransactionNode* stored = new_line();
    ar_copy_transaction_node(stored, line);
    ar_link_line(&second, stored);
    // Only an unchanged activity becomes changed; one in another state keeps it.
    activity->state = activity->state == AR_NODE_UNCHANGED ? AR_NODE_CHANGED : activity->state;
  }
  // The old tax lines reach the balance with 0 before they are freed; the new ones go in with 1
  // further down.
  for (arTransactionNode* line = activity->lines; line; line = line->next)
    if (balance && line->TATYPE == AR_AMOUNT_TAX) balance->ApplyLine(line, 0);
  arTransactionNode* first = ar_remove_tax_lines(activity->lines);
  for (arTransactionNode* line = first; line; line = line->next) {
    line->TRUN = line->TSEQ = 0;
    line->RDSEQ = 0;
    line->state = AR_LINE_ADDED;
  }
  if (first) {
    const TaxGroups groups = read_groups(snapshot, tax_file);
    arTransactionNode* at = first;
    // b and at advance together over the non-tax lines, so at is the real line that b is a copy
    // of.
    for (const arTransactionNode* b = snapshot; b && at; b = b->next) {
      if (b->TATYPE == AR_AMOUNT_TAX) continue;
      const txTaxGroup* group = takes_tax_lines(*b) ? group_of(groups, b->TTAXGP) : nullptr;
      std::array<double, TX_LEVELS> taxes{}, retainage_taxes{};
      const bool compound = group && tx_group_compound(*group);
      // Taken before tax lines are inserted behind at, so the walk resumes at the next original
      // line and not at a new tax line.
      arTransactionNode* next = at->next;
      for (int level = 0; group && level < TX_LEVELS; ++level) {
        if (!tx_level_tax(*group, level)[0] || tx_level_rate(*group, level) == 0) continue;
        double base = b->TAMT, retainage_base = b->retainage;
        // In a compound group a level also taxes the earlier levels' taxes. On 1000 with rates
        // 100000 and 50000 the first tax is 100 and the second is 5 percent of 1100, 55; without
        // compounding it is 50.
        for (int earlier = 0; compound && earlier < level; ++earlier) {
          base += taxes[static_cast<size_t>(earlier)];
          retainage_base += retainage_taxes[static_cast<size_t>(earlier)];
        }
        arTransactionNode* t = tax_line(*b, *group, level, base, retainage_base);
        const double sign = b->TATYPE == AR_AMOUNT_CREDIT ? -1 : 1;
        // The sign is taken off again, since bases are summed unsigned: a credit's tax of -100
        // counts as 100 for the next level.
        taxes[static_cast<size_t>(level)] = sign * t->TAMT;
        retainage_taxes[static_cast<size_t>(level)] = sign * t->retainage;
        // Accounts are filled in before the balance sees the line.
        accounts(*t);
        if (balance) balance->ApplyLine(t, 1);
        link_after(at, t);
        at = t;
      }
      at = next;
    }
  }
  ar_free_transaction_list(snapshot);
  // The new head is stored only here, so the callbacks must not walk activity->lines during the
  // rebuild.
  activity->lines = first;
  activity->second_lines = second ? ar_first_line(second) : activity->second_lines;
}

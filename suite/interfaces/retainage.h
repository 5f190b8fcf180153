// Billing of held retainage, shared by the AR common library's bill-retainage engine and the
// program's billing of picked items: the items of held retainage, how an amount is spread over
// them, and how the selected items become a billing invoice with its released-retainage
// activities. One way to bill, whichever side picks the amounts.
//
// Signs are the records': a distribution holding retainage has RRETAMT +R, a line that releases
// it -R. An item's held and billed-to-date are both positive.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/date.h"
#include "platform/base/memory.h"
#include "platform/modules/object_id.h"
#include "platform/text/custom_lists.h"
#include "platform/text/terms.h"
#include "suite/interfaces/wire.h"

class zzBatch;

// --- the engine of the common library ---------------------------------------------------------

// Made by the library's factory "_ar_new_bill_retainage" (module "ARCOMMON"), interface ("AR", 1).
// Codes in stored form; amounts whole cents.
class arBillRetainageEngine {
 public:
  virtual void Initialize(short activity_file) = 0;      // 0
  virtual void SetCustomer(const char* customer) = 0;    // 1
  virtual void SetContract(const char* contract) = 0;    // 2
  virtual void SetContractItem(const char* item) = 0;    // 3
  virtual void SetJob(const char* job) = 0;              // 4
  virtual void SetExtra(const char* extra) = 0;          // 5
  virtual void SetCostCode(const char* cost_code) = 0;   // 6
  // 7: retainage held, retainage billed, tax retainage held, tax retainage billed of the
  // distributions that meet the criteria set (all positive as held and billed).
  virtual void GetTotals(double* held, double* billed, double* tax_held, double* tax_billed) = 0;
  virtual void SetInvoice(const char* invoice) = 0;                // 8
  virtual void SetDraw(const char* draw) = 0;                      // 9
  virtual void SetAccountingDate(const x_date_type* date) = 0;     // 10
  virtual void SetTransactionDate(const x_date_type* date) = 0;    // 11
  virtual void SetRetainageAmount(double amount) = 0;              // 12
  virtual void SetTaxRetainageAmount(double amount) = 0;           // 13
  virtual void SetDaysDue(unsigned short days) = 0;                // 14
  virtual void SetJournal(short journal) = 0;                      // 15
  // 16: true when the amounts set can be billed for the criteria; otherwise the engine has
  // said why.
  virtual bool CanBill(short reserved) = 0;
  // 17: spreads the amounts over the items of the criteria and fills node with the billing
  // invoice, the released activities chained after it (x_alloc'd, the caller frees them with
  // AR_FREE_ACTIVITY_TRANSACTIONS). The billing invoice's lines carry entry_line, the released
  // activities entry_line + 1, + 2 ... False, node untouched, when nothing could be built.
  virtual bool BuildActivity(arActivityNode* node, zzBatch* batch, double entry_line) = 0;
  virtual void Release() = 0;  // 18

 protected:
  ~arBillRetainageEngine() = default;
};

inline constexpr qvpoInterfaceID ar_bill_retainage_interface_id{"AR", 1};

// --- items of held retainage -------------------------------------------------------------------

// One distribution whose held retainage can be billed.
struct arRetainageItem {
  char customer[AR_CODE_LEN] = {};
  short status_type = 0;
  x_date_type status_date{};
  short status_sequence = 0;
  short activity_sequence = 0;
  short distribution_sequence = 0;
  char invoice[AR_DOCUMENT_LEN] = {};
  char draw[AR_DOCUMENT_LEN] = {};
  short amount_type = 0;  // of the distribution's first line
  double held = 0, billed = 0, to_bill = 0;
  double tax_held = 0, tax_billed = 0, tax_to_bill = 0;
  bool selected = false;
  char contract[AR_CODE_LEN] = {};
  char contract_item[AR_CODE_LEN] = {};
  char job[AR_CODE_LEN] = {};
  char extra[AR_CODE_LEN] = {};
  char cost_code[AR_COST_CODE_LEN] = {};
  char accrual_debit[AR_ACCOUNT_LEN] = {};
  char accrual_credit[AR_ACCOUNT_LEN] = {};
  char retainage_account[AR_ACCOUNT_LEN] = {};
  char tax_retainage_account[AR_ACCOUNT_LEN] = {};
  char cash_credit[AR_ACCOUNT_LEN] = {};
  char cash_debit[AR_ACCOUNT_LEN] = {};
  char tax_group[AR_TAX_CODE_LEN] = {};
  char tax_id[AR_TAX_CODE_LEN] = {};
  char tax_status[AR_LONG_TEXT_LEN] = {};
  char tax_exempt[AR_LONG_TEXT_LEN] = {};
  double tax_rate = 0;
  x_date_type accounting_date{};

  double available() const { return held - billed; }
  double tax_available() const { return tax_held - tax_billed; }
  bool same_invoice(const arRetainageItem& o) const {
    return std::strcmp(customer, o.customer) == 0 && status_type == o.status_type && status_date == o.status_date &&
           status_sequence == o.status_sequence;
  }
};

// What one line of a distribution adds to its item, by the line's amount type (retainage R in
// record terms): billed work holds R, tax holds tax retainage, released and overbilled lines
// have billed -R. Amount types that never enter the list add nothing.
inline void ar_add_retainage_line(arRetainageItem& item, short amount_type, double retainage) {
  if ((amount_type >= 1 && amount_type <= 8) || amount_type == AR_AMOUNT_CREDIT) item.held += retainage;
  else if (amount_type == AR_AMOUNT_TAX) item.tax_held += retainage;
  else if (amount_type == AR_AMOUNT_RETAINAGE_RELEASED || amount_type == AR_AMOUNT_RETAINAGE_OVERBILLED)
    item.billed -= retainage;
  else if (amount_type == AR_AMOUNT_TAX_RETAINAGE_RELEASED || amount_type == AR_AMOUNT_TAX_RETAINAGE_OVERBILLED)
    item.tax_billed -= retainage;
}

// Whether a line of the amount type enters the list at all.
inline bool ar_retainage_listed(short amount_type) {
  switch (amount_type) {
    case AR_AMOUNT_RETAINAGE_BILLED: case AR_AMOUNT_TAX_RETAINAGE_BILLED: case AR_AMOUNT_PREPAYMENT:
    case AR_AMOUNT_ON_ACCOUNT: case AR_AMOUNT_MISCELLANEOUS: case AR_AMOUNT_NSF_CHARGE: case 19: return false;
    default: return true;
  }
}

// Spreads an amount over the items in list order, each taking what it has available of the
// same sign, until nothing is left; the items that take a part are selected. Answers what could
// not be placed. tax: the tax retainage, else the retainage.
inline double ar_spread_retainage(std::vector<arRetainageItem*>& items, double amount, bool tax) {
  double remaining = amount;
  for (arRetainageItem* item : items) {
    if (remaining == 0) break;
    const double available = tax ? item->tax_available() : item->available();
    double take = 0;
    if (remaining > 0 && available > 0) take = available < remaining ? available : remaining;
    else if (remaining < 0 && available < 0) take = available > remaining ? available : remaining;
    else continue;
    (tax ? item->tax_to_bill : item->to_bill) = take;
    item->selected = true;
    remaining -= take;
  }
  return remaining;
}

// --- the billing invoice ---------------------------------------------------------------------------

// What a billing takes besides its items. The four descriptions come with the company's terms
// replaced and shortened to a description's width.
struct arRetainageBillTerms {
  char invoice[AR_DOCUMENT_LEN] = {};
  char draw[AR_DOCUMENT_LEN] = {};
  x_date_type accounting_date{};
  x_date_type transaction_date{};
  x_date_type due_date{};
  x_date_type today{};
  short journal = 0;
  char batch_application[AR_APPLICATION_LEN] = {};
  char batch_id[AR_CODE_LEN] = {};
  short batch_source = AR_SOURCE_RETAINAGE_BILLING;
  std::string_view released, tax_released, billed, tax_billed;
};

// The four descriptions of a billing, the company's terms replaced and shortened to a
// description's width; they outlive the terms they are put into.
struct arRetainageBillTexts {
  static std::string Description(std::string_view text) {
    return x_abbreviate(wklRepTermCode(text), AR_DESCRIPTION_LEN - 1, AR_DESCRIPTION_LEN);
  }
  std::string released = Description("<64F> released"), tax_released = Description("<36F> <64> released"),
              billed = Description("<64F> billed"), tax_billed = Description("<36F> <64> billed");
  void Into(arRetainageBillTerms& terms) const {
    terms.released = released;
    terms.tax_released = tax_released;
    terms.billed = billed;
    terms.tax_billed = tax_billed;
  }
};

namespace ar_retainage_detail {

template <size_t N>
void copy(char (&to)[N], std::string_view from) {
  const size_t n = from.size() < N - 1 ? from.size() : N - 1;
  std::memset(to, 0, N);
  if (n > 0) std::memcpy(to, from.data(), n);
}
// A fixed field's text: read no further than the target can hold.
template <size_t N>
void copy(char (&to)[N], const char* from) {
  copy(to, std::string_view(from, strnlen(from, N - 1)));
}

inline bool same_text(const char* a, const char* b, bool without_case = false) {
  if (!without_case) return std::strcmp(a, b) == 0;
  for (; *a && *b; ++a, ++b)
    if ((*a | 0x20) != (*b | 0x20) && !(*a == *b)) return false;
  return *a == *b;
}

// A code shared by everything merged keeps its value; one that differs is emptied, and with it
// the codes that depend on it.
inline void merge_codes(arActivityNode& into, const char* contract, const char* item, const char* job,
                        const char* extra, const char* cost_code) {
  if (!same_text(into.ACNTRT, contract)) {
    into.ACNTRT[0] = into.ACNTRTI[0] = 0;
  } else if (!same_text(into.ACNTRTI, item)) {
    into.ACNTRTI[0] = 0;
  }
  if (!same_text(into.AJOB, job)) {
    into.AJOB[0] = into.AEXTRA[0] = into.APHASE[0] = 0;
  } else if (!same_text(into.AEXTRA, extra)) {
    into.AEXTRA[0] = into.APHASE[0] = 0;
  } else if (!same_text(into.APHASE, cost_code)) {
    into.APHASE[0] = 0;
  }
}

inline void append(arActivityNode*& head, arActivityNode* node) {
  arActivityNode* last = head;
  while (last && last->next) last = last->next;
  if (last) {
    last->next = node;
    node->previous = last;
  } else {
    head = node;
  }
}

// Lines are designated by their last one.
inline void append(arActivityNode& node, arTransactionNode* line) {
  arTransactionNode* last = node.lines;
  while (last && last->next) last = last->next;
  if (last) {
    last->next = line;
    line->previous = last;
  }
  node.lines = line;
}

inline arTransactionNode* first_line(arTransactionNode* line) {
  while (line && line->previous) line = line->previous;
  return line;
}

// Billed lines group the released lines of one holding invoice that go to the same accounts.
inline bool same_billed_line(const arTransactionNode& a, const arTransactionNode& b) {
  const bool taxed = a.TTAXID[0] != 0;
  return a.TENTLIN == b.TENTLIN && same_text(a.TCNTRT, b.TCNTRT) && same_text(a.TCNTRTI, b.TCNTRTI) &&
         same_text(a.TJOB, b.TJOB) && same_text(a.TEXTRA, b.TEXTRA) && same_text(a.TPHASE, b.TPHASE) &&
         same_text(a.TDA, b.TDA, true) && same_text(a.RRETA, b.RRETA, true) &&
         same_text(a.RTXRTA, b.RTXRTA, true) && same_text(a.TCA2, b.TCA2, true) && same_text(a.TTAXID, b.TTAXID) &&
         (!taxed || same_text(a.TCA, b.TCA, true));
}

inline void free_list(arActivityNode* head) {
  while (head) {
    arActivityNode* next = head->next;
    for (arTransactionNode* line = first_line(head->lines); line;) {
      arTransactionNode* after = line->next;
      x_free(line);
      line = after;
    }
    x_free(head);
    head = next;
  }
}

}  // namespace ar_retainage_detail

// Builds the billing of the selected items: a billing invoice (first) with one billed line per
// holding invoice and group of accounts, then one released activity per holding invoice with one
// released line per item. The billing invoice's lines carry entry_line, the released activities
// entry_line + 1, + 2 ...; entry_line is left on the last one used. Null when no item is selected
// (or an allocation failed: nothing is kept then).
inline arActivityNode* ar_build_retainage_bill(std::vector<arRetainageItem>& items, const arRetainageBillTerms& terms,
                                               double& entry_line) {
  using namespace ar_retainage_detail;
  arActivityNode* released = nullptr;
  arActivityNode* current = nullptr;
  const arRetainageItem* current_item = nullptr;
  double line_number = entry_line;
  for (const arRetainageItem& item : items) {
    if (!item.selected) continue;
    if (!current_item || !item.same_invoice(*current_item)) {
      current = static_cast<arActivityNode*>(x_alloc(sizeof(arActivityNode)));
      copy(current->ACUST, item.customer);
      current->ASTYPE = item.status_type;
      current->ADATE = item.status_date;
      current->ASSEQ = item.status_sequence;
      current->ATYPE = AR_ACTIVITY_RETAINAGE_RELEASED;
      current->ASTAT = AR_ACTIVITY_UNPOSTED;
      copy(current->AINV, terms.invoice);
      copy(current->ADRAW, terms.draw);
      current->AINVDAT = current->AACTDAT = terms.transaction_date;
      current->ADUEDAT = terms.due_date;
      copy(current->ACNTRT, item.contract);
      copy(current->ACNTRTI, item.contract_item);
      copy(current->AJOB, item.job);
      copy(current->AEXTRA, item.extra);
      copy(current->APHASE, item.cost_code);
      copy(current->ADESC, terms.released);
      current->state = AR_NODE_ADDED;
      append(released, current);
      current_item = &item;
      line_number += 1;
    } else {
      merge_codes(*current, item.contract, item.contract_item, item.job, item.extra, item.cost_code);
    }
    current->ARETHLD += item.to_bill + item.tax_to_bill;
    // A tax distribution releases tax retainage, any other retainage.
    {
      const bool tax = item.amount_type == AR_AMOUNT_TAX;
      const double amount = tax ? item.tax_to_bill : item.to_bill;
      auto* line = static_cast<arTransactionNode*>(x_alloc(sizeof(arTransactionNode)));
      copy(line->TCUST, item.customer);
      line->TDATE = terms.today;
      line->TYPE = AR_TRAN_INVOICE;
      line->TATYPE = tax ? AR_AMOUNT_TAX_RETAINAGE_RELEASED : AR_AMOUNT_RETAINAGE_RELEASED;
      copy(line->TDESC, tax ? terms.tax_released : terms.released);
      copy(line->TINV, terms.invoice);
      copy(line->TDRAW, terms.draw);
      line->TREFDAT = terms.transaction_date;
      line->due_date = terms.due_date;
      copy(line->TCNTRT, item.contract);
      copy(line->TCNTRTI, item.contract_item);
      copy(line->TJOB, item.job);
      copy(line->TEXTRA, item.extra);
      copy(line->TPHASE, item.cost_code);
      copy(line->TTAXGP, item.tax_group);
      copy(line->TTAXID, item.tax_id);
      copy(line->RTAXST, item.tax_status);
      copy(line->TTAXEX, item.tax_exempt);
      line->RTAXRAT = item.tax_rate;
      copy(line->TDA, item.accrual_debit);
      copy(line->TCA, item.accrual_credit);
      copy(line->RRETA, item.retainage_account);
      copy(line->RTXRTA, item.tax_retainage_account);
      copy(line->TDA2, item.cash_debit);
      copy(line->TCA2, item.cash_credit);
      line->TADATE = terms.accounting_date;
      line->TGLJRN = terms.journal;
      line->retainage = -amount;
      line->RDSEQ = item.distribution_sequence;
      copy(line->TAPPL, terms.batch_application);
      copy(line->TBATCH, terms.batch_id);
      line->TSOURCE = terms.batch_source;
      line->TENTLIN = line_number;
      line->state = AR_LINE_ADDED;
      append(*current, line);
    }
  }
  if (!released) return nullptr;

  auto* bill = static_cast<arActivityNode*>(x_alloc(sizeof(arActivityNode)));
  *bill = *released;
  bill->ASTYPE = AR_STATUS_INVOICE;
  bill->ADATE = terms.transaction_date;
  bill->ASSEQ = bill->ASEQ = 0;
  bill->ATYPE = AR_ACTIVITY_INVOICE;
  bill->ARETHLD = 0;
  bill->ARETBLD = 0;
  bill->lines = bill->second_lines = nullptr;
  bill->previous = bill->next = nullptr;
  copy(bill->ADESC, terms.billed);
  for (arActivityNode* activity = released; activity; activity = activity->next) {
    if (activity != released)
      merge_codes(*bill, activity->ACNTRT, activity->ACNTRTI, activity->AJOB, activity->AEXTRA, activity->APHASE);
    bill->ARETBLD += activity->ARETHLD;
    for (arTransactionNode* line = first_line(activity->lines); line; line = line->next) {
      arTransactionNode* billed = first_line(bill->lines);
      short billed_number = 1;
      for (; billed && !same_billed_line(*billed, *line); billed = billed->next) ++billed_number;
      if (!billed) {
        billed = static_cast<arTransactionNode*>(x_alloc(sizeof(arTransactionNode)));
        *billed = *line;
        billed->previous = billed->next = nullptr;
        billed->retainage = 0;
        billed->RDSEQ = 0;
        const bool taxed = line->TTAXID[0] != 0;
        billed->TATYPE = taxed ? AR_AMOUNT_TAX_RETAINAGE_BILLED : AR_AMOUNT_RETAINAGE_BILLED;
        copy(billed->TDESC, taxed ? terms.tax_billed : terms.billed);
        if (!taxed) billed->TCA[0] = 0;
        append(*bill, billed);
      }
      billed->retainage -= line->retainage;
      // The released line names the billed line that bills it: the billing's item and activity
      // are numbered when it is stored (AR_UPDATE_ARA_INFORMATION fills them in), its lines in
      // list order.
      line->RORTYPE = AR_STATUS_INVOICE;
      line->RORDATE = terms.transaction_date;
      line->RORSSEQ = line->RORASEQ = 0;
      line->RORDSEQ = billed_number;
    }
  }
  // The billing invoice's lines stand on the entry line before the released activities'; each
  // remembers the released activity it bills.
  for (arTransactionNode* line = first_line(bill->lines); line; line = line->next) {
    line->amount81 = line->TENTLIN;
    line->TENTLIN = entry_line;
  }
  bill->next = released;
  released->previous = bill;
  entry_line = line_number;
  return bill;
}

// Frees a list built by ar_build_retainage_bill (nodes and lines).
inline void ar_free_retainage_bill(arActivityNode* first) { ar_retainage_detail::free_list(first); }

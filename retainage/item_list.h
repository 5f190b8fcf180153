// The items of held retainage a customer's billing can take, in the order of their invoices and
// distributions: one per distribution with its held and billed-to-date totals, with the texts
// the billing windows show. Built once per run of Bill Retainage; the windows pick what to bill
// in the items themselves.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "suite/interfaces/retainage.h"

class ContractInterface;

// The texts the windows show beside an item's codes. Items of the same codes share one.
struct ItemTexts {
  std::string customer_name, job_description, contract_description, item_description, cost_code_description,
      extra_description;
};

// One distribution: the item the billing builder takes (codes as shown, in display form) and
// the texts and figures only the windows show. A list holds one for every open distribution of
// a customer: what is the same for many items is shared, not copied into each.
struct Items {
  arRetainageItem item;
  double distribution_retainage = 0;  // RRETAMT of the item's first line
  double invoice_amount = 0;          // SINVAMT of the holding invoice
  std::shared_ptr<const ItemTexts> texts;  // null: no texts

  const ItemTexts& Texts() const;
};

class ItemList {
 public:
  // A scratch list without a company.
  ItemList() = default;
  // A list of the context's activity file; contracts may be null (no contract descriptions).
  ItemList(arActivityInfo* context, ContractInterface* contracts);
  virtual ~ItemList() = default;
  ItemList(const ItemList&) = default;
  ItemList& operator=(const ItemList&) = default;

  // Builds the items for the criteria (display form, as typed) unless the list holds items
  // already. False, the list empty and the user told why, when there is nothing to bill, an
  // overbilled line is met, or tax retainage is found while it is not tracked.
  bool Build(std::string customer, std::string contract, std::string contract_item, std::string job,
             std::string extra, std::string cost_code);

  // Folds raw items, one per distribution line in key order, into one item per distribution,
  // appended to the list; distributions billed in full, and job distributions while job cost
  // is not interfaced, are left out.
  void Consolidate(std::vector<Items> raw);

  std::vector<Items> items;
  bool tax_retainage_tracked = true;

 private:
  // Consolidation one line at a time: the totals of the distribution whose item is the list's
  // last, while one is open.
  struct Folding {
    explicit Folding(bool interfaced) : job_cost(interfaced) {}
    bool job_cost;  // job cost is interfaced
    bool open = false;
    arRetainageItem totals;
  };
  // A line of the open distribution adds to its totals; another ends it and starts the next.
  void Fold(Folding& folding, Items line);
  // Gives the open distribution's item its totals, or drops it (see Consolidate).
  void EndFold(Folding& folding);

  arActivityInfo* context_ = nullptr;
  ContractInterface* contracts_ = nullptr;
};

// The billing of the items picked from the item list: the shared builder of the billing invoice
// and its released activities (suite/interfaces/retainage.h), fed with the selected items in
// stored form and the billing's invoice, draw, dates and journal.
#pragma once

#include <string>

#include "retainage/item_list.h"

class RetainageBillBuilder {
 public:
  RetainageBillBuilder(ItemList& list, arActivityInfo* context);

  void SetInvoice(std::string_view invoice);
  void SetDraw(std::string_view draw);
  void SetAccountingDate(const x_date_type& date) { terms_.accounting_date = date; }
  // Set before the due date, which counts from it.
  void SetTransactionDate(const x_date_type& date) { terms_.transaction_date = date; }
  void SetJournal(short journal) { terms_.journal = journal; }
  // The due date: the transaction date and the customer's days due.
  void SetDueDate(unsigned short days);

  // The billing invoice, first of the list it heads, which becomes the context's current list;
  // null, the context's list untouched, when no item is selected.
  arActivityNode* Build();
  // The last entry line a released activity took; the billing after this one starts past it.
  double NextEntryLine() const { return next_entry_line_; }

 private:
  // An item's codes in stored form.
  static arRetainageItem UnformatItem(const arRetainageItem& item);

  ItemList& list_;
  arActivityInfo* context_;
  double next_entry_line_;
  arRetainageBillTerms terms_;
};

// An amount that covers retainage and tax retainage together (tax retainage not tracked apart)
// split in the ratio of what is available of each, to the cent, the retainage part rounded half
// up. available is the two together. False when the amount cannot be split: nothing is
// available to split by while tax retainage is.
bool ar_split_retainage(double amount, double available, double tax_available, double* retainage, double* tax);

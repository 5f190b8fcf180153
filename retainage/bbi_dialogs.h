// The two small dialogs of the Bill By Invoice window: Amount To Bill (the retainage and tax
// retainage to bill for the current row of the current page) and Date Filter (the item list built
// again, keeping only the items dated within a range).
//
// They reach the window only through BBIDialogOwner, and the rows they change only through
// BBIAmountTarget: plain interfaces the window and its pages implement.
#pragma once

#include <memory>
#include <vector>

#include "platform/base/typed.h"
#include "platform/ui/dialog.h"
#include "retainage/item_list.h"

// Dialog resources.
enum : short {
  BBI_DATE_FILTER_DIALOG = 152,
  BBI_AMOUNT_DIALOG = 153,
};

// The figures of the row a dialog acts on, whole cents: an invoice of the invoice page or a
// distribution of the distribution page.
struct BBIRowAmounts {
  double total_retainage = 0, retainage_billed = 0, retainage_to_bill = 0;
  double total_tax_retainage = 0, tax_retainage_billed = 0, tax_retainage_to_bill = 0;

  double available() const { return total_retainage - retainage_billed; }
  double tax_available() const { return total_tax_retainage - tax_retainage_billed; }
};

// The current row of a page and the two ways the Amount To Bill dialog changes it, with its items
// and the page's totals: the invoice grid (ClearInvoice, SetInvoiceAmounts) or the distribution
// grid (ClearAmounts, ApplyAmounts with mode 1).
class BBIAmountTarget {
 public:
  virtual ~BBIAmountTarget() = default;
  virtual BBIRowAmounts CurrentRow() const = 0;
  // Nothing to bill for the row: both amounts zero, its items not selected.
  virtual void Clear() = 0;
  // The amounts to bill for the row (at least one not zero).
  virtual void Apply(double retainage, double tax_retainage) = 0;
};

// The date filter the window keeps between showings of the dialog.
struct BBIDateFilterState {
  qvDate beginning, ending;
  qvNum<short> date_type;  // 0 invoice date, 1 accounting date
};

// What the dialogs need of the Bill By Invoice window.
class BBIDialogOwner {
 public:
  virtual ~BBIDialogOwner() = default;
  virtual short Window() const = 0;
  virtual short CurrentPage() const = 0;  // 0 invoices, 1 distributions
  virtual bool TaxRetainageTracked() const = 0;
  virtual BBIAmountTarget& InvoiceTarget() = 0;
  virtual BBIAmountTarget& DistributionTarget() = 0;
  virtual BBIDateFilterState& DateFilter() = 0;
  // A new list built with the window's selection values; a build that finds nothing has told the
  // user and answers an empty list.
  virtual std::unique_ptr<ItemList> RebuildItemList() = 0;
  virtual ItemList& List() = 0;
  virtual ItemList& BackupList() = 0;
  // The invoice rows again from the item list: the page's totals from 0, the rows filled, the
  // grid given their number, the totals shown.
  virtual void RefillInvoices() = 0;
};

// The Amount To Bill checks that hold for an entry (1 to 8, in order); none when it is accepted:
// each amount between zero and its available amount, whichever the sign of that.
std::vector<int> bbi_amount_refusals(double retainage, double available, double tax_retainage, double tax_available);

class BBIAmountWindow : public qvDialog {
 public:
  BBIAmountWindow(short resource, BBIDialogOwner& owner);

  // Reads and checks the edits against the current row, then gives the row the amounts (or clears
  // it when both are zero). 1 when applied; 0 when refused (told, nothing changed).
  int ApplyToInvoice();
  int ApplyToDistribution();

 protected:
  void DoDataExchange(qvDataExchange& dx) override;
  int OnInitDialog() override;
  void OnOK() override;

 private:
  int Apply(BBIAmountTarget& target);

  BBIDialogOwner& owner_;
  qvEdit retainage_edit_, tax_edit_;
  qvCurrency retainage_, tax_retainage_;
  qvButton ok_, cancel_;
};

// Whether a date lies in the range, both bounds included; an empty bound leaves that side open.
bool bbi_date_in_range(const x_date_type& date, const qvDate& beginning, const qvDate& ending);

class BBIDateFilterWindow : public qvDialog {
 public:
  BBIDateFilterWindow(short resource, BBIDialogOwner& owner);

  // The item list built again and kept to the items dated in the range (the accounting date, else
  // the invoice date); it and the backup list replaced, the invoice rows rebuilt. 0 when no item
  // is left (told; the list and the window as they were).
  int ApplyFilter(bool by_accounting_date);

 protected:
  void DoDataExchange(qvDataExchange& dx) override;
  int OnInitDialog() override;
  void OnOK() override;
  // A typed date is shown again in the date's own form.
  void OnKillFocus(short id) override;

 private:
  BBIDialogOwner& owner_;
  int date_type_ = 0;
  qvEdit beginning_edit_, ending_edit_;
  qvDate beginning_, ending_;
  qvButton ok_, cancel_, first_radio_;
};

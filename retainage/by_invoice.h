// Bill By Invoice: the notebook in which the user of Bill Retainage picks, invoice by invoice or
// distribution by distribution, the retainage and tax retainage to bill. Every choice goes at
// once into the items of the item list (their amounts to bill and selected flag), into the rows
// shown and into the running totals of the page.
//
// The invoice page shows one row per invoice of the list, the distribution page one row per
// distribution of the invoice that was current when the user turned to it. Leaving the
// distribution page writes its totals back into the invoice row; the page stays when they are
// outside what the invoice has available.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/data_manager.h"
#include "retainage/bbi_dialogs.h"
#include "retainage/item_list.h"

// What the pages read of the settings and the interfaces, once per showing of the window.
struct BBISettings {
  bool tax_retainage = true;  // tax retainage is tracked: its columns and totals show
  short order = 1;            // 1: invoices by invoice number, else by draw number
  bool job_cost = false;      // the job-cost interface is active
  bool contracts = false;     // the contracts interface is active
  // The two flags as given, the interfaces as the control file has them now.
  static BBISettings Current(bool tax_retainage, short order);
};

// The columns of an invoice row, in order: name and prototype type.
#define BBI_INVOICE_COLUMNS(X)                                                                                 \
  X(CheckBox, qvBool) X(Invoice, qvAlpha) X(Draw, qvAlpha) X(Tot_Ret_Amount, qvCurrency)                       \
  X(Ret_Billed_To_Date, qvCurrency) X(Ret_Avail_To_Bill, qvCurrency) X(Ret_Amount_To_Bill, qvCurrency)         \
  X(Tot_Tax_Ret_Amount, qvCurrency) X(Tax_Ret_Billed_To_Date, qvCurrency) X(Tax_Ret_Avail_To_Bill, qvCurrency) \
  X(Tax_Ret_Amount_To_Bill, qvCurrency) X(Customer, qvAlpha) X(Rstype, qvNum<short>) X(Rdate, qvDate)          \
  X(Rsseq, qvNum<short>) X(Raseq, qvNum<short>) X(Rdseq, qvNum<short>) X(Contract, qvAlpha) X(Job, qvAlpha)    \
  X(InvoiceAmt, qvCurrency) X(JobDesc, qvAlpha) X(ContractDesc, qvAlpha) X(CustDesc, qvAlpha)                  \
  X(MultipleMsg, qvNum<short>)

// The columns of a distribution row, in order.
#define BBI_DISTRIBUTION_COLUMNS(X)                                                                            \
  X(CheckBox, qvBool) X(Contract_Item, qvAlpha) X(Job, qvAlpha) X(Extra, qvAlpha) X(Phase, qvAlpha)            \
  X(Invoice, qvAlpha) X(Draw, qvAlpha) X(Tot_Ret_Amount, qvCurrency) X(Ret_Billed_To_Date, qvCurrency)         \
  X(Ret_Avail_To_Bill, qvCurrency) X(Ret_Amount_To_Bill, qvCurrency) X(Tot_Tax_Ret_Amount, qvCurrency)         \
  X(Tax_Ret_Billed_To_Date, qvCurrency) X(Tax_Ret_Avail_To_Bill, qvCurrency)                                   \
  X(Tax_Ret_Amount_To_Bill, qvCurrency) X(Customer, qvAlpha) X(Rstype, qvNum<short>) X(Rdate, qvDate)          \
  X(Rsseq, qvNum<short>) X(Raseq, qvNum<short>) X(Rdseq, qvNum<short>) X(JobDesc, qvAlpha)                     \
  X(ContractDesc, qvAlpha) X(CustDesc, qvAlpha) X(InvoiceAmt, qvCurrency) X(ContractItemDesc, qvAlpha)         \
  X(ExtraDesc, qvAlpha) X(PhaseDesc, qvAlpha)

class BBIInvoiceGrid;
class BBIDistributionGrid;

// Control ids of the pages.
enum : short {
  BBI_INVOICE_GRID = 1013,
  BBI_INVOICE_WARNING = 1020,
  BBI_INVOICE_RETAINAGE_TOTAL = 1014,
  BBI_INVOICE_TAX_TOTAL = 1015,
  BBI_DISTRIBUTION_GRID = 1021,
  BBI_DISTRIBUTION_RETAINAGE_TOTAL = 1018,
  BBI_DISTRIBUTION_TAX_TOTAL = 1052,
};

// The first page: one row per invoice and the totals of the whole window (cents).
class BBIInvoicePage : public qvdmNBDialog {
 public:
  BBIInvoicePage(qvdmNotebook* notebook, short resource_id, ItemList* items, const BBISettings& settings);
  ~BBIInvoicePage() override;

  // Builds the rows from the item list and adds their amounts to bill to the totals; creates
  // the data source or replaces its rows. Answers the number of rows.
  int FillRows();
  // The rows, the grid, the detail lines and the totals.
  short OnInitDialog();
  // The totals in 1014 and 1015.
  void ShowTotals();
  // Shows the detail rows the interfaces and settings ask for, hides the others.
  void Layout();

  double retainage_total = 0, tax_total = 0;
  long warning_colour = 255;  // of the warning line: red

  qvdmQVDataMemDataSource* Source() const { return source_.get(); }
  BBIInvoiceGrid* InvoiceGrid() const { return grid_.get(); }
  qvdmGridWnd* Grid() const override;
  const BBISettings& Settings() const { return settings_; }
  ItemList* List() const { return items_; }

  static void AddColumnNames(std::vector<std::string>& names);

 private:
  ItemList* items_;
  BBISettings settings_;
  std::unique_ptr<qvdmQVDataMemDataSource> source_;
  std::unique_ptr<BBIInvoiceGrid> grid_;
};

// The invoice rows' grid: every change of an invoice's amounts goes to its items, its row and the
// page's totals together. The Amount To Bill dialog sets the focused invoice through it.
class BBIInvoiceGrid : public BBIAmountTarget {
 public:
  BBIInvoiceGrid(BBIInvoicePage* page, short control_id, const qvdmGridAttribs& attribs,
                 qvdmQVDataMemDataSource* source, ItemList* items, int rows);
  void Create();

  short ShowMultipleMessage();
  short OnKey(const qvdmKey& key);
  short ToggleInvoice();
  void SelectInvoice();
  void ClearInvoice();
  // Spreads an amount over the invoice's items, from the first; the invoice was cleared before.
  void SetRetainageToBill(double cents);
  void SetTaxRetainageToBill(double cents);
  void SetInvoiceAmounts(double retainage, double tax);
  // Every invoice shown: its items take what they have available; the totals are the rows'.
  void SelectAll();
  // Every item of the list: nothing to bill; every row cleared.
  void DeselectAll();
  void SetRowCount(int rows) { rows_ = rows; }

  BBIRowAmounts CurrentRow() const override;
  void Clear() override { ClearInvoice(); }
  void Apply(double retainage, double tax) override { SetInvoiceAmounts(retainage, tax); }

  qvdmGridWnd& Window() { return window_; }

 private:
  void WriteAmounts(double retainage, double tax, bool ticked);
  void Spread(double cents, bool tax);

  BBIInvoicePage* page_;
  qvdmQVDataMemDataSource* source_;
  ItemList* items_;
  qvdmCallbackMgr callbacks_;
  qvdmControlMgr controls_;
  qvdmGridWnd window_;
  int rows_;
  bool busy_ = false;
};

// The second page: the distributions of one invoice and their totals (cents).
class BBIDistributionPage : public qvdmNBDialog {
 public:
  BBIDistributionPage(qvdmNotebook* notebook, short resource_id, ItemList* items, BBIInvoicePage* invoices);
  ~BBIDistributionPage() override;

  // The rows of the invoice focused in the invoice rows; the first load makes the grid.
  void LoadInvoice(const qvdmQVDataMemDataSource& invoices);
  void FillRows(const qvdmQVDataMemDataSource& invoices);
  static void AddColumnNames(std::vector<std::string>& names);
  static void AddColumnTypes(std::vector<std::unique_ptr<qvData>>& prototypes);
  // The rows' amounts to bill, added up.
  void SumAmountsToBill(double* retainage, double* tax);
  // Shows the detail rows the interfaces and settings ask for, hides the others.
  void Layout();
  void ShowTotals();

  double retainage_total = 0, tax_total = 0;

  qvdmQVDataMemDataSource* Source() const { return source_.get(); }
  BBIDistributionGrid* DistributionGrid() const { return grid_.get(); }
  qvdmGridWnd* Grid() const override;
  const BBISettings& Settings() const { return invoices_->Settings(); }

 private:
  ItemList* items_;
  BBIInvoicePage* invoices_;
  std::unique_ptr<qvdmQVDataMemDataSource> source_;
  std::unique_ptr<BBIDistributionGrid> grid_;
  bool details_created_ = false;
};

// The distribution rows' grid; the Amount To Bill dialog sets the focused distribution through it.
class BBIDistributionGrid : public BBIAmountTarget {
 public:
  BBIDistributionGrid(BBIDistributionPage* page, short control_id, const qvdmGridAttribs& attribs,
                      qvdmQVDataMemDataSource* source, ItemList* items);
  void Create();

  // Mode 1: the amounts given; any other mode: what the focused row has available.
  void ApplyAmounts(short mode, double retainage, double tax);
  void ClearAmounts();
  short ToggleRow();
  short OnKey(const qvdmKey& key);
  // The rows shown: each takes what it has available; the totals are the rows'.
  void SelectAll();
  // The rows shown and every item of the invoice: nothing to bill.
  void DeselectAll();

  BBIRowAmounts CurrentRow() const override;
  void Clear() override { ClearAmounts(); }
  void Apply(double retainage, double tax) override { ApplyAmounts(1, retainage, tax); }

  qvdmGridWnd& Window() { return window_; }

 private:
  BBIDistributionPage* page_;
  qvdmQVDataMemDataSource* source_;
  ItemList* items_;
  qvdmCallbackMgr callbacks_;
  qvdmControlMgr controls_;
  qvdmGridWnd window_;
};

// The notebook of the two pages. Leaving the invoice page loads the distributions of its focused
// invoice; leaving the distribution page writes its totals into that invoice's row, or keeps the
// page when they are outside what the invoice has available.
class BBINoteBook {
 public:
  BBINoteBook(ItemList* items, const BBISettings& settings);
  ~BBINoteBook();
  void Create();
  // 0 lets the notebook leave the page, 1 keeps it.
  short OnPageChanging(int current);

  qvdmNotebook& Notebook() { return notebook_; }
  BBIInvoicePage& InvoicePage() { return *invoices_; }
  BBIDistributionPage& DistributionPage() { return *distributions_; }

 private:
  qvdmNotebook notebook_;
  ItemList* items_;
  BBISettings settings_;
  std::unique_ptr<BBIInvoicePage> invoices_;
  std::unique_ptr<BBIDistributionPage> distributions_;
};

// The modal window of the notebook. Every showing works on the item list; Cancel puts the list
// back as it was when the window opened (a first showing builds the list, and Cancel leaves it
// empty). Buttons: OK 1, Cancel 2, Date Filter 5 and Amount 1018 open their dialogs over the
// window, Select All 6 and Deselect All 3 act on the current page, Help 9.
//
// The date filter replaces the list and the backup alike, so Cancel after a filter leaves the
// filtered list, without the selections made in the window. The filter's dates and date type
// live as long as the object, blank at first.
class BBIMainWindow : public BBIDialogOwner {
 public:
  BBIMainWindow(ItemList* items, arActivityInfo* context, ContractInterface* contracts);
  ~BBIMainWindow() override;
  BBIMainWindow(const BBIMainWindow&) = delete;
  BBIMainWindow& operator=(const BBIMainWindow&) = delete;

  // Shows the window until OK (answers 1) or Cancel (2).
  short DoModal();
  BBINoteBook* NoteBook() const { return notebook_.get(); }

  // What the dialogs reach, while the window is shown.
  short Window() const override { return window_; }
  short CurrentPage() const override;
  bool TaxRetainageTracked() const override { return tax_retainage != 0; }
  BBIAmountTarget& InvoiceTarget() override;
  BBIAmountTarget& DistributionTarget() override;
  BBIDateFilterState& DateFilter() override { return date_filter_; }
  // A new list built with the selection values; the caller owns it.
  std::unique_ptr<ItemList> RebuildItemList() override;
  ItemList& List() override { return *items_; }
  ItemList& BackupList() override { return *backup_; }
  void RefillInvoices() override;

  // The criteria the list is built with, set while the list is empty.
  std::string customer, contract, contract_item, job, extra, cost_code;
  int tax_retainage = 1;
  short order = 1;

 private:
  static short Procedure(short window, short message, short field, short type, short id, long a5, long a6);
  bool OnInitDialog();
  void OnOK();
  void OnCancel();
  void SelectAll(bool select);
  // Amount To Bill over the current row of the current page; nothing when the page has no row.
  void OnAmount();
  void Close();

  ItemList* items_;
  arActivityInfo* context_;
  ContractInterface* contracts_;
  BBIDateFilterState date_filter_;
  std::unique_ptr<ItemList> backup_;
  std::unique_ptr<BBINoteBook> notebook_;
  short window_ = 0;
};

// Whether an amount lies between zero and what is available, on the side of zero the available
// amount is on (cents, rounded).
bool bbi_within_available(double amount, double available);

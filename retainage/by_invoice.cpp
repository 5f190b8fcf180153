/*
 * Shows open retainage in a two-page window and records in a shared item list what to bill. The
 * invoice page folds neighbouring items of one invoice into a row; entering the distribution page
 * loads the rows of the focused invoice. Ticks and typed amounts go straight into the items, the
 * row and the page totals, which have to move together. Leaving the distributions checks their
 * sums against the invoice and writes them back to its row. The main window runs the button loop:
 * OK keeps the items as they stand, while cancel puts back the copy taken at opening.
 */
#include "retainage/by_invoice.h"

#include <cstring>
#include <set>
#include <tuple>

#include "platform/framework/progress.h"
#include "platform/base/money.h"
#include "platform/control/control.h"
#include "platform/text/format.h"
#include "platform/text/terms.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/model.h"
#include "platform/ui/window.h"

namespace {

namespace inv {
// The enum, the column names and the prototype cells are all expanded from one column list, so a
// column has the same index in each. Adding or moving a column is done in the list itself, never
// in one expansion alone.
#define BBI_COLUMN_ENUM(name, type) name,
enum : int { BBI_INVOICE_COLUMNS(BBI_COLUMN_ENUM) Count };
}  // namespace inv
namespace dist {
enum : int { BBI_DISTRIBUTION_COLUMNS(BBI_COLUMN_ENUM) Count };
#undef BBI_COLUMN_ENUM
}  // namespace dist
// put_amounts and put_key rely on one order of these columns in both rows.
static_assert(inv::Tax_Ret_Amount_To_Bill - inv::Tot_Ret_Amount == dist::Tax_Ret_Amount_To_Bill - dist::Tot_Ret_Amount);
// Customer to Rdseq must span six neighbouring cells, because put_key writes them by offset from
// the first. The assertion compares the two ends; the order between them has to stay customer,
// status type, date, status sequence, activity sequence, distribution sequence.
static_assert(inv::Rdseq - inv::Customer == 5 && dist::Rdseq - dist::Customer == 5);

constexpr const char* kNoDistributions = "No Distributions To Bill.";
constexpr const char* kOverAvailable = "Distributions to Bill is greater then the total Invoice Amount to Bill.";
constexpr const char* kMultipleJobs = "multiple jobs exist for this invoice.";
constexpr const char* kInvoiceGridKey = "Accounts Receivable\\Bill Retainage by Invoice\\Invoice Grid";
constexpr const char* kDistributionGridKey = "Accounts Receivable\\Bill Retainage by Invoice\\Distribution";
constexpr short kMainWindowHelp = 46, kInvoicePageHelp = 47, kDistributionPageHelp = 48;

// Amounts are doubles in cents, so they are rounded before the test; a residue left by adding and
// subtracting must not count as an amount to bill or tick a row.
bool nonzero(double cents) { return zc_round(cents) != 0; }

void plain_box(const char* text) { AfxMessageBox(text, MB_OK, 0); }

// Drops trailing blanks only, so "AB  " and "AB" give the same key. The result is a view into the
// caller's text and must not outlive it.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The invoice (and distribution) a row stands for, read from its typed cells.
struct RowKey {
  // Kept without trailing blanks. SameInvoice trims just the item's side of the comparison, so
  // code that fills a key by hand has to trim the customer itself, as SelectAll does.
  std::string customer;
  short status_type = 0;
  x_date_type status_date{};
  short status_sequence = 0;
  // Not part of an invoice's identity: SameInvoice and Tuple ignore both. In an invoice row they
  // come from the last item folded into it, so they must not be used there to find a distribution.
  short activity_sequence = 0, distribution_sequence = 0;

  // The numbers first: most items a row is compared with are of other invoices.
  bool SameInvoice(const arRetainageItem& i) const {
    return i.status_sequence == status_sequence && i.status_type == status_type && i.status_date == status_date &&
           trimmed(i.customer) == customer;
  }
  bool SameDistribution(const arRetainageItem& i) const {
    return SameInvoice(i) && i.activity_sequence == activity_sequence && i.distribution_sequence == distribution_sequence;
  }
  // Gives the invoice's four identifying values an order, so that keys can be kept in a std::set.
  // The date goes in as a day number for that comparison.
  auto Tuple() const { return std::tuple(customer, status_type, xd_to_days(status_date), status_sequence); }
};

// Columns are found by name, and the names are those column_names makes from the column lists. A
// renamed column therefore has to be renamed in the strings of this code too; the compiler does
// not notice a stale one.
const qvdmCell& cell(const qvdmQVDataMemDataSource& source, int row, const char* column) {
  return source.Cell(row, source.IndexForColumn(column));
}

// Rebuilds the key from the cells put_key filled. The sequences and the status type travel through
// the row as doubles and are cast back to short here.
RowKey key_of(const qvdmQVDataMemDataSource& source, int row) {
  RowKey key;
  key.customer = trimmed(cell(source, row, "Customer").text);
  key.status_type = static_cast<short>(cell(source, row, "Rstype").number);
  key.status_date = cell(source, row, "Rdate").date;
  key.status_sequence = static_cast<short>(cell(source, row, "Rsseq").number);
  key.activity_sequence = static_cast<short>(cell(source, row, "Raseq").number);
  key.distribution_sequence = static_cast<short>(cell(source, row, "Rdseq").number);
  return key;
}

// Needs a focused row. The toggles return early when FocusRow is negative, and a new caller has to
// make the same check before it reads or writes the focused row.
RowKey focused_key(const qvdmQVDataMemDataSource& source) { return key_of(source, source.FocusRow()); }

// Cents of a column of the focused row.
double focused(const qvdmQVDataMemDataSource& source, const char* column) {
  return cell(source, source.FocusRow(), column).number;
}

// What the focused row has available: total less billed to date.
double available(const qvdmQVDataMemDataSource& source) {
  return focused(source, "Tot_Ret_Amount") - focused(source, "Ret_Billed_To_Date");
}
double tax_available(const qvdmQVDataMemDataSource& source) {
  return focused(source, "Tot_Tax_Ret_Amount") - focused(source, "Tax_Ret_Billed_To_Date");
}

// The focused row's held, billed and to-bill amounts, as the Amount To Bill dialog reads them.
BBIRowAmounts focused_amounts(const qvdmQVDataMemDataSource& source) {
  return {focused(source, "Tot_Ret_Amount"),     focused(source, "Ret_Billed_To_Date"),
          focused(source, "Ret_Amount_To_Bill"), focused(source, "Tot_Tax_Ret_Amount"),
          focused(source, "Tax_Ret_Billed_To_Date"), focused(source, "Tax_Ret_Amount_To_Bill")};
}

// Writes the focused row's amounts to bill and its tick, then marks it changed and validates it.
void write_row(qvdmQVDataMemDataSource& source, double retainage, double tax, bool ticked) {
  // Only the amounts to bill and the tick are written. Held, billed and available stay as loaded,
  // so available() still gives the full open amount after a row has been selected. The item list
  // is not touched: callers update it with set_item or Spread.
  source.SetValueAsString("Ret_Amount_To_Bill", xk_format_amount(retainage));
  source.SetValueAsString("Tax_Ret_Amount_To_Bill", xk_format_amount(tax));
  source.SetValueAsString("CheckBox", ticked ? "true" : "false");
  source.SetRowChanged();
  source.ValidateRow();
}

// Changes the item in the list, not the grid. Whoever calls it also has to write the row and
// adjust the page total, or the window shows something else than what is kept on OK.
void set_item(arRetainageItem& i, double retainage, double tax, bool selected) {
  i.to_bill = retainage;
  i.tax_to_bill = tax;
  i.selected = selected;
}

template <typename Names>
void column_names(Names& names, int which) {
// The column's identifier itself becomes its name, so the strings used for lookups and bindings
// must match the list's spelling exactly.
#define BBI_COLUMN_NAME(name, type) names.push_back(#name);
  if (which == 0) {
    BBI_INVOICE_COLUMNS(BBI_COLUMN_NAME)
  } else {
    BBI_DISTRIBUTION_COLUMNS(BBI_COLUMN_NAME)
  }
#undef BBI_COLUMN_NAME
}

std::vector<std::unique_ptr<qvData>> invoice_prototypes() {
  std::vector<std::unique_ptr<qvData>> prototypes;
#define BBI_COLUMN_TYPE(name, type) prototypes.push_back(std::make_unique<type>());
  BBI_INVOICE_COLUMNS(BBI_COLUMN_TYPE)
#undef BBI_COLUMN_TYPE
  return prototypes;
}

// The pointers are borrowed: the vector of unique_ptr keeps ownership and has to stay alive while
// they are in use.
std::vector<const qvData*> pointers(const std::vector<std::unique_ptr<qvData>>& values) {
  std::vector<const qvData*> raw;
  for (const auto& v : values) raw.push_back(v.get());
  return raw;
}

// A row of the columns' types, every cell empty: made once a page and copied for each row.
qvdmRow prototype_row(const std::vector<std::unique_ptr<qvData>>& prototypes) {
  qvdmRow row;
  for (const auto& p : prototypes) row.push_back(qvdmMakeCell(*p));
  return row;
}

// A cell of a row made from the prototype row: its value set in place, its type kept.
void put_text(qvdmRow& row, int column, std::string_view text) { row[static_cast<size_t>(column)].SetText(text); }
void put_number(qvdmRow& row, int column, double number) { row[static_cast<size_t>(column)].number = number; }

// The eight amount cells both kinds of row hold in one order, from the total retainage on:
// held, billed, available and to bill, for retainage and then for tax retainage.
void put_amounts(qvdmRow& row, int first, const arRetainageItem& sum) {
  const double amounts[] = {sum.held,     sum.billed,     sum.held - sum.billed,         sum.to_bill,
                            sum.tax_held, sum.tax_billed, sum.tax_held - sum.tax_billed, sum.tax_to_bill};
  // The array order is the column order, since first moves on by one cell for each value. With
  // 10000 held and 4000 billed the third cell gets 6000 available, whatever the amount to bill is.
  for (double cents : amounts) put_number(row, first++, cents);
}

// The six key cells both kinds of row hold in one order, from the customer on.
void put_key(qvdmRow& row, int first, const arRetainageItem& i) {
  put_text(row, first, trimmed(i.customer));
  put_number(row, first + 1, i.status_type);
  row[static_cast<size_t>(first + 2)].date = i.status_date;
  put_number(row, first + 3, i.status_sequence);
  put_number(row, first + 4, i.activity_sequence);
  put_number(row, first + 5, i.distribution_sequence);
}

// A grid column: title (terms replaced), width, the data-source column, the control's id and
// help id, whether it is a check box.
struct ColumnSpec {
  const char* title;
  const char* column;
  short id;
  unsigned long help;
  bool check = false;
};

// A check column takes the fixed heading "Bill", width 25 and no right alignment. Other columns
// get an edit line, width 75, right alignment, and a title whose term codes are replaced by
// wklRepTermCode.
void add_column(qvdmGridWnd& grid, const ColumnSpec& spec) {
  std::unique_ptr<qvdmControl> control;
  if (spec.check) control = std::make_unique<qvdmCheckBox>();
  else control = std::make_unique<qvdmEditLine>();
  control->id = spec.id;
  control->help_id = spec.help;
  control->right_aligned = !spec.check;
  grid.AddColumn(spec.column, qvdmGridColAttribs{spec.check ? std::string("Bill") : wklRepTermCode(spec.title),
                                                 static_cast<short>(spec.check ? 25 : 75), false},
                 std::move(control));
}

// With Alt, Shift or Ctrl held the key does not count, so those combinations never toggle a row.
bool space_alone(const qvdmKey& key) { return key.code == qvdmKey::Space && !key.alt && !key.shift && !key.ctrl; }

qvdmGridAttribs grid_attribs(bool snap) {
  qvdmGridAttribs a;
  a.row_style = qvdmGridAttribs::STD_GRIDROW_STYLE;
  a.col_style = qvdmGridAttribs::STD_GRIDCOL_STYLE | qvdmGridAttribs::COLS_RESIZE | qvdmGridAttribs::COLS_DBLLINEHDR;
  a.grid_style = qvdmGridAttribs::RECSELECT_GRID_STYLE | qvdmGridAttribs::GRID_MULTIROWSELECT |
                 qvdmGridAttribs::GRID_HORZLINES | qvdmGridAttribs::GRID_VERTLINES |
                 qvdmGridAttribs::GRID_ALLOW_HIDESHOW_COLS_UI | (snap ? qvdmGridAttribs::GRID_SNAPTOWHOLEROW : 0u);
  return a;
}

}  // namespace

// Job cost and contracts are looked up when the settings are made, and the pages then use this
// copy for filtering rows and laying out controls.
BBISettings BBISettings::Current(bool tax_retainage, short order) {
  return BBISettings{tax_retainage, order, zc_interface_active("AR", "JC") != 0, zc_interface_active("AR", "CN") != 0};
}

// The amount must have the sign of what is available and not exceed it in size; zero passes in
// both cases. With 10000 available, 12000 and -100 fail; with -500 available, -200 passes and -600
// fails. Both sides are rounded first, so a residue of arithmetic cannot refuse a full billing.
bool bbi_within_available(double amount, double available) {
  const double a = zc_round(amount), limit = zc_round(available);
  return limit >= 0 ? (a >= 0 && a <= limit) : (a <= 0 && a >= limit);
}

// Invoice page.

BBIInvoicePage::BBIInvoicePage(qvdmNotebook* notebook, short resource_id, ItemList* items, const BBISettings& settings)
    : qvdmNBDialog(notebook, resource_id, kInvoicePageHelp), items_(items), settings_(settings) {}

BBIInvoicePage::~BBIInvoicePage() = default;

qvdmGridWnd* BBIInvoicePage::Grid() const { return grid_ ? &grid_->Window() : nullptr; }

void BBIInvoicePage::AddColumnNames(std::vector<std::string>& names) { column_names(names, 0); }

// Adds onto the page totals without zeroing them, so a refill has to zero them first, as
// RefillInvoices does. Returns the number of rows, which the grid is given when it is made and
// again after a refill.
int BBIInvoicePage::FillRows() {
  const auto prototypes = invoice_prototypes();
  const qvdmRow empty_row = prototype_row(prototypes);
  std::vector<qvdmRow> rows;
  const std::vector<Items>& items = items_->items;
  for (size_t first = 0; first < items.size();) {
    arRetainageItem sum{};
    // Comparing neighbours is enough: all items have the same job exactly when each has the job of
    // the one before. For jobs A, A, B the last comparison clears the flag, and nothing sets it
    // again.
    bool same_job = true, same_codes = true;
    size_t end = first;
    // The items of one invoice stand together; only neighbours are compared.
    for (; end < items.size() && items[end].item.same_invoice(items[first].item); ++end) {
      const arRetainageItem& i = items[end].item;
      // Each item already holds its distribution's lines folded by amount type.
      sum.held += i.held;
      sum.billed += i.billed;
      sum.to_bill += i.to_bill;
      sum.tax_held += i.tax_held;
      sum.tax_billed += i.tax_billed;
      sum.tax_to_bill += i.tax_to_bill;
      if (end == first) continue;
      const arRetainageItem& before = items[end - 1].item;
      if (std::strcmp(before.job, i.job) != 0) same_job = false;
      if (std::strcmp(before.extra, i.extra) != 0 || std::strcmp(before.contract_item, i.contract_item) != 0 ||
          std::strcmp(before.cost_code, i.cost_code) != 0)
        same_codes = false;
    }
    const Items& last = items[end - 1];
    retainage_total += sum.to_bill;
    tax_total += sum.tax_to_bill;
    // An invoice over several jobs gets an empty job cell. Through the test below it is then
    // listed even when job cost is off, whereas an invoice with one named job is left out in that
    // case.
    const std::string job = same_job ? last.item.job : "";
    // Retainage and tax retainage are tested apart, because either alone keeps an invoice
    // billable. Held 5000 and billed 5000 with tax held 300 and tax billed 100 still gives a row,
    // with 200 of tax available.
    const bool open = zc_round(sum.held) != zc_round(sum.billed) || zc_round(sum.tax_held) != zc_round(sum.tax_billed);
    if (open && (job.empty() || settings_.job_cost)) {
      qvdmRow& row = rows.emplace_back(empty_row);
      // Ticked when either amount is to be billed: an invoice chosen for its tax retainage
      // alone shows ticked when the window opens again.
      put_number(row, inv::CheckBox, nonzero(sum.to_bill) || nonzero(sum.tax_to_bill));
      put_text(row, inv::Invoice, last.item.invoice);
      put_text(row, inv::Draw, last.item.draw);
      put_amounts(row, inv::Tot_Ret_Amount, sum);
      put_key(row, inv::Customer, last.item);
      put_text(row, inv::Contract, last.item.contract);
      put_text(row, inv::Job, job);
      put_number(row, inv::InvoiceAmt, last.invoice_amount);
      put_text(row, inv::JobDesc, same_job ? std::string_view(last.Texts().job_description) : kMultipleJobs);
      put_text(row, inv::ContractDesc, last.Texts().contract_description);
      put_text(row, inv::CustDesc, last.Texts().customer_name);
      // Read by ShowMultipleMessage to show or hide the warning whenever the focus moves. It is
      // set when any job, extra, contract item or cost code differs within the invoice.
      put_number(row, inv::MultipleMsg, same_job && same_codes ? 0 : 1);
    }
    first = end;
  }
  const int count = static_cast<int>(rows.size());
  // The data source is made once and afterwards only gets new rows. The grid and the bound detail
  // controls hold its raw pointer, so making a new one on a refill would leave them pointing at
  // freed memory.
  if (!source_) {
    std::vector<std::string> names;
    AddColumnNames(names);
    source_ = std::make_unique<qvdmQVDataMemDataSource>(std::move(rows), std::move(names), pointers(prototypes));
  } else {
    source_->ReplaceAllRows(std::move(rows), 0, 1);
  }
  return count;
}

void BBIInvoicePage::ShowTotals() {
  SetText(BBI_INVOICE_TAX_TOTAL, xk_format_amount(tax_total));
  SetText(BBI_INVOICE_RETAINAGE_TOTAL, xk_format_amount(retainage_total));
}

// FillRows has to run first, since it creates the data source that the grid and the bound controls
// are given. The labels and the context help follow before the layout is set.
short BBIInvoicePage::OnInitDialog() {
  const int rows = FillRows();
  if (!grid_) {
    grid_ = std::make_unique<BBIInvoiceGrid>(this, BBI_INVOICE_GRID, grid_attribs(false), source_.get(), items_, rows);
    grid_->Create();
  }
  // The detail field shows the counterpart of the grid's leading column: by invoice the grid lists
  // the invoice and the detail shows the draw, and otherwise the other way round.
  const bool by_invoice = settings_.order == 1;
  const std::pair<short, const char*> bound[] = {
      {1028, "InvoiceAmt"}, {1039, "Customer"}, {1038, "CustDesc"}, {1036, "Contract"}, {1035, "ContractDesc"},
      {1031, by_invoice ? "Draw" : "Invoice"},  {1033, "Job"},      {1034, "JobDesc"},  {1026, "Rdate"}};
  for (const auto& [id, column] : bound) Bind(id, std::make_unique<qvdmDEXProxy>(source_.get(), column));
  SetText(1040, wklRepTermCode("<300F>"));
  SetText(1037, wklRepTermCode("<303F>:"));
  SetText(1030, wklRepTermCode(by_invoice ? "<19F>:" : "<306F>:"));
  SetText(1032, wklRepTermCode("<16F>:"));
  SetText(BBI_INVOICE_WARNING, "Multiple jobs, extras, contract items, or cost codes exist on this invoice.");
  SetText(1041, "Tax Retainage To Bill: ");
  SetText(1017, "Retainage To Bill:");
  SetText(1029, "Amount:");
  SetText(1027, "Date:");
  AttachEdit(BBI_INVOICE_RETAINAGE_TOTAL);
  AttachEdit(BBI_INVOICE_TAX_TOTAL);
  // Context help: minor ids from 1 in this order.
  const short helped[] = {1041, 1015, 1017, 1014, 1040, 1039, 1038, 1037, 1036, 1035, 1032,
                          1033, 1034, 1030, 1031, 1029, 1028, 1027, 1026, BBI_INVOICE_WARNING, BBI_INVOICE_GRID};
  // Help ids follow the position in the array, so inserting a control in the middle shifts the id
  // of each one after it. The grid's columns continue from the next number.
  for (short minor = 1; short id : helped) SetControlHelpId(id, HelpId(minor++));
  SetTextColour(BBI_INVOICE_WARNING, warning_colour_);
  Layout();
  ShowTotals();
  // The warning depends on the focused row, so the focus is put on the first row before
  // ShowMultipleMessage reads it.
  source_->MoveToTop(0, 1, 0);
  grid_->ShowMultipleMessage();
  return 1;
}

std::string BBIInvoicePage::OnDoubleClick(short control) {
  if (control != BBI_INVOICE_WARNING) return "";
  unsigned chosen = 0;
  // When the colour choice is not confirmed, the current colour is kept.
  if (qvChooseColour(Notebook()->WindowHandle(), 0, &chosen)) SetWarningColour(static_cast<long>(chosen));
  return "";
}

// The page keeps the colour as well as showing it, because BBIMainWindow::Close reads it back and
// hands it to the next notebook the same window object opens.
void BBIInvoicePage::SetWarningColour(long colour) {
  warning_colour_ = colour;
  SetTextColour(BBI_INVOICE_WARNING, colour);
}

// Each setting is applied twice, once to show or hide the controls and once to leave their row out
// of the layout. The two conditions have to agree, or a hidden control would still take a row.
void BBIInvoicePage::Layout() {
  for (short id : {1032, 1033, 1034}) ShowControl(id, settings_.job_cost);
  for (short id : {1037, 1036, 1035}) ShowControl(id, settings_.contracts);
  for (short id : {1015, 1041}) ShowControl(id, settings_.tax_retainage);
  std::vector<Row> rows;
  rows.push_back({{BBI_INVOICE_WARNING, 300}});
  Row totals{{0, 0}};
  if (settings_.tax_retainage) totals.insert(totals.end(), {{1041, 75}, {1015, 60}, {0, 9}});
  totals.insert(totals.end(), {{1017, 65}, {1014, 60}});
  rows.push_back(totals);
  rows.push_back({{1040, 75}, {1039, 60}, {0, 15}, {1038, 175}});
  if (settings_.contracts) rows.push_back({{1037, 75}, {1036, 60}, {0, 15}, {1035, 175}});
  if (settings_.job_cost) rows.push_back({{1032, 75}, {1033, 60}, {0, 15}, {1034, 175}});
  rows.push_back({{1030, 75}, {1031, 60}, {0, 0}, {1029, 30}, {1028, 60}, {0, 42}, {1027, 30}, {1026, 60}});
  SetLayout(std::move(rows));
}

// Invoice grid.

BBIInvoiceGrid::BBIInvoiceGrid(BBIInvoicePage* page, short control_id, const qvdmGridAttribs& attribs,
                               qvdmQVDataMemDataSource* source, ItemList* items, int rows)
    : page_(page), source_(source), items_(items), window_(control_id, attribs, source), rows_(rows) {}

void BBIInvoiceGrid::Create() {
  const bool by_invoice = page_->Settings().order == 1;
  // The help ids are the page's help number in the high word plus a minor id: 3080214 is 47 *
  // 65536 + 22. The minor ids go on from the 21 that OnInitDialog gives to the controls.
  const ColumnSpec columns[] = {
      {"Bill", "CheckBox", 10001, 3080214, true},
      {by_invoice ? "<306F>" : "<19F>", by_invoice ? "Invoice" : "Draw", 10002, 3080215},
      {"Total <64F> Amount", "Tot_Ret_Amount", 10003, 3080216},
      {"<64F> Billed to Date", "Ret_Billed_To_Date", 10006, 3080218},
      {"<64F> Available to Bill", "Ret_Avail_To_Bill", 10004, 3080222},
      {"<64F> Amount to Bill", "Ret_Amount_To_Bill", 10005, 3080217},
      {"Total <36F> <64F> Amount", "Tot_Tax_Ret_Amount", 10007, 3080219},
      {"<36F> <64F> Billed to Date", "Tax_Ret_Billed_To_Date", 10008, 3080220},
      {"<36F> <64F> Available to Bill", "Tax_Ret_Avail_To_Bill", 10009, 3080223},
      {"<36F> <64F> Amount to Bill", "Tax_Ret_Amount_To_Bill", 10010, 3080221},
  };
  // Without tax retainage the list is cut after six columns, so the four tax columns have to stay
  // last. A new column that is not about tax goes before them, and the 6 goes up with it.
  const size_t shown = page_->Settings().tax_retainage ? std::size(columns) : 6;
  for (size_t c = 0; c < shown; ++c) add_column(window_, columns[c]);
  window_.SetRegistryKey(kInvoiceGridKey);
  callbacks_.AddRowCallback(QVDM_ROW_EVENT_FOCUS, [this] { return ShowMultipleMessage(); });
  // The data source and the window keep pointers to members of this grid, and the callbacks
  // capture this. The object must therefore stay at its address for as long as they are in use.
  source_->SetCallbacks(&callbacks_, &controls_);
  controls_.SetControlCallback(QVDM_CONTROL_CLICK, [this](const qvdmKey&) { return ToggleInvoice(); });
  controls_.SetControlCallback(QVDM_CONTROL_KEY, [this](const qvdmKey& key) { return OnKey(key); });
  window_.SetControlMgr(&controls_);
  window_.Show();
}

BBIRowAmounts BBIInvoiceGrid::CurrentRow() const { return focused_amounts(*source_); }

// While SelectAll or DeselectAll steps through the rows, busy_ keeps the warning from being
// switched for each row passed. A negative focus row means there is nothing to read.
short BBIInvoiceGrid::ShowMultipleMessage() {
  if (!busy_ && source_->FocusRow() >= 0) page_->ShowControl(BBI_INVOICE_WARNING, focused(*source_, "MultipleMsg") != 0);
  return 1;
}

short BBIInvoiceGrid::OnKey(const qvdmKey& key) {
  if (space_alone(key)) ToggleInvoice();
  return 0;
}

// The new state is written to the check box first, then the items, totals and amounts follow. Any
// check box text other than "false" counts as ticked and is cleared.
short BBIInvoiceGrid::ToggleInvoice() {
  if (source_->FocusRow() < 0) return 1;
  if (source_->NewValueAsString("CheckBox") != "false") {
    source_->SetValueAsString("CheckBox", "false");
    ClearInvoice();
  } else {
    source_->SetValueAsString("CheckBox", "true");
    SelectInvoice();
  }
  page_->ShowTotals();
  source_->SetRowChanged();
  source_->ValidateRow();
  return 1;
}

void BBIInvoiceGrid::WriteAmounts(double retainage, double tax, bool ticked) { write_row(*source_, retainage, tax, ticked); }

// Each item takes its own available amount. These add up to the row's available amount, because
// the row's held and billed sums were folded from the same items.
void BBIInvoiceGrid::SelectInvoice() {
  const RowKey key = focused_key(*source_);
  const double retainage = available(*source_), tax = tax_available(*source_);
  for (Items& i : items_->items)
    if (key.SameInvoice(i.item)) set_item(i.item, i.item.available(), i.item.tax_available(), true);
  // What the row held before gives way to what it bills now.
  page_->retainage_total += retainage - focused(*source_, "Ret_Amount_To_Bill");
  // Has to come before WriteAmounts, which overwrites the old cell. With 2000 already to bill and
  // 5000 available the total rises by 3000, not by 5000.
  page_->tax_total += tax - focused(*source_, "Tax_Ret_Amount_To_Bill");
  WriteAmounts(retainage, tax, true);
}

// The row's old amounts leave the totals before WriteAmounts zeroes the cells. After that,
// clearing the same invoice again subtracts nothing.
void BBIInvoiceGrid::ClearInvoice() {
  const RowKey key = focused_key(*source_);
  page_->retainage_total -= focused(*source_, "Ret_Amount_To_Bill");
  page_->tax_total -= focused(*source_, "Tax_Ret_Amount_To_Bill");
  for (Items& i : items_->items)
    if (key.SameInvoice(i.item)) set_item(i.item, 0, 0, false);
  WriteAmounts(0, 0, false);
  page_->ShowTotals();
}

// Hands an amount out over the invoice's items in list order, each filled to its available amount
// before the next. With 15000 to spread over items with 10000 and 8000 open, the first takes 10000
// and the second 5000. Items it does not reach keep their old amounts, so they have to be cleared
// beforehand. The amount must lie within what the invoice has available, since the page total
// takes all of it at once.
void BBIInvoiceGrid::Spread(double cents, bool tax) {
  const RowKey key = focused_key(*source_);
  double& total = tax ? page_->tax_total : page_->retainage_total;
  total += cents - focused(*source_, tax ? "Tax_Ret_Amount_To_Bill" : "Ret_Amount_To_Bill");
  double remaining = cents;
  for (Items& entry : items_->items) {
    // Once nothing remains, the later items are left alone. An amount of zero ends here at the
    // first item, so it selects nothing.
    if (!nonzero(remaining)) break;
    arRetainageItem& i = entry.item;
    if (!key.SameInvoice(i)) continue;
    const double open = tax ? i.tax_available() : i.available();
    // An item whose open amount has the other sign, or none, is passed over. For negative amounts
    // the smaller in size is the larger number: with -5000 remaining and -3000 open, the item
    // takes -3000 and -2000 goes on.
    double take;
    if (remaining > 0) {
      if (zc_round(open) <= 0) continue;
      take = remaining >= open ? open : remaining;
    } else {
      if (zc_round(open) >= 0) continue;
      take = remaining >= open ? remaining : open;
    }
    (tax ? i.tax_to_bill : i.to_bill) = take;
    i.selected = true;
    // Rounded after each step so that a leftover fraction of a cent does not reach one more item
    // and mark it selected.
    remaining = zc_round(remaining - take);
  }
  page_->ShowTotals();
}

void BBIInvoiceGrid::SetRetainageToBill(double cents) { Spread(cents, false); }
void BBIInvoiceGrid::SetTaxRetainageToBill(double cents) { Spread(cents, true); }

// The order matters. Clearing first zeroes the cells whose old values Spread subtracts from the
// totals, and empties items it may not reach. The row is written last, because Spread compares
// with the cells as they were. Amounts that are both zero leave the invoice unticked.
void BBIInvoiceGrid::SetInvoiceAmounts(double retainage, double tax) {
  ClearInvoice();
  SetRetainageToBill(retainage);
  SetTaxRetainageToBill(tax);
  WriteAmounts(retainage, tax, nonzero(retainage) || nonzero(tax));
}

void BBIInvoiceGrid::SelectAll() {
  wklPercentageComplete progress(nullptr, "Paying All Invoices...", 100);
  // Keeps the warning still while the rows are stepped through. It has to be set back before
  // returning, or the warning would no longer follow the focus.
  busy_ = true;
  page_->retainage_total = page_->tax_total = 0;
  // Only the invoices shown: an invoice the page leaves out is not billed behind the user's back.
  std::set<decltype(RowKey{}.Tuple())> shown;
  for (int r = 0; r < source_->RowCount(); ++r) shown.insert(key_of(*source_, r).Tuple());
  const size_t n = items_->items.size();
  for (size_t k = 0; k < n; ++k) {
    arRetainageItem& i = items_->items[k].item;
    RowKey key;
    // Built by hand because items have no row to read from. The activity and distribution
    // sequences stay zero, as the tuple leaves them out.
    key.customer = trimmed(i.customer);
    key.status_type = i.status_type;
    key.status_date = i.status_date;
    key.status_sequence = i.status_sequence;
    if (shown.count(key.Tuple())) set_item(i, i.available(), i.tax_available(), true);
    // The items fill the first half of the bar and the rows the second: with four items the first
    // step shows 12. An empty list never enters the loop, so nothing is divided by zero.
    progress.MoveTo(static_cast<long>((k + 1) * 50 / n));
  }
  const int rows = source_->RowCount();
  source_->MoveToTop(0, 1, 0);
  // Taken after the move to the top, so the focus ends on the first row rather than on the row the
  // user was on.
  const auto focus = source_->GetBookmark();
  for (int r = 0; r < rows; ++r) {
    source_->MoveTo(r);
    const double retainage = available(*source_), tax = tax_available(*source_);
    page_->retainage_total += retainage;
    page_->tax_total += tax;
    WriteAmounts(retainage, tax, true);
    progress.MoveTo(50 + (r + 1) * 50L / rows);
  }
  source_->GotoBookmark(focus);
  busy_ = false;
  page_->ShowTotals();
}

// Clears the whole list, including items of invoices that have no row; SelectAll, by contrast, is
// held to the invoices shown. The totals can therefore simply be set to zero.
void BBIInvoiceGrid::DeselectAll() {
  page_->retainage_total = page_->tax_total = 0;
  busy_ = true;
  wklPercentageComplete progress(nullptr, "Paying All Invoices...", 100);
  const size_t n = items_->items.size();
  for (size_t k = 0; k < n; ++k) {
    set_item(items_->items[k].item, 0, 0, false);
    progress.MoveTo(static_cast<long>((k + 1) * 50 / n));
  }
  const int rows = source_->RowCount();
  for (int r = 0; r < rows; ++r) {
    source_->MoveTo(r);
    WriteAmounts(0, 0, false);
    progress.MoveTo(50 + (r + 1) * 50L / rows);
  }
  busy_ = false;
  page_->ShowTotals();
}

// Distribution page.

BBIDistributionPage::BBIDistributionPage(qvdmNotebook* notebook, short resource_id, ItemList* items,
                                         BBIInvoicePage* invoices)
    : qvdmNBDialog(notebook, resource_id, kDistributionPageHelp), items_(items), invoices_(invoices) {}

BBIDistributionPage::~BBIDistributionPage() = default;

qvdmGridWnd* BBIDistributionPage::Grid() const { return grid_ ? &grid_->Window() : nullptr; }

void BBIDistributionPage::AddColumnNames(std::vector<std::string>& names) { column_names(names, 1); }

void BBIDistributionPage::AddColumnTypes(std::vector<std::unique_ptr<qvData>>& prototypes) {
#define BBI_COLUMN_TYPE(name, type) prototypes.push_back(std::make_unique<type>());
  BBI_DISTRIBUTION_COLUMNS(BBI_COLUMN_TYPE)
#undef BBI_COLUMN_TYPE
}

// Takes this invoice's amounts out of the invoice page's totals while its distributions are being
// edited; OnPageChanging adds the new sums on the way back. With 10000 in total and 4000 of it
// here, the invoice page holds 6000, and returning with 2500 makes 8500. A second load without
// that return or a reset of the totals would subtract twice.
void BBIDistributionPage::FillRows(const qvdmQVDataMemDataSource& invoices) {
  const RowKey key = focused_key(invoices);
  retainage_total = tax_total = 0;
  std::vector<std::unique_ptr<qvData>> prototypes;
  AddColumnTypes(prototypes);
  const qvdmRow empty_row = prototype_row(prototypes);
  std::vector<qvdmRow> rows;
  const std::vector<Items>& items = items_->items;
  for (size_t first = 0; first < items.size();) {
    if (!key.SameInvoice(items[first].item)) {
      ++first;
      continue;
    }
    // A run: the neighbours of one distribution.
    arRetainageItem sum{};
    size_t end = first;
    // A run ends at another invoice or another distribution sequence, so the items of a
    // distribution have to be neighbours; apart, they would give two rows.
    for (; end < items.size() && key.SameInvoice(items[end].item) &&
           items[end].item.distribution_sequence == items[first].item.distribution_sequence;
         ++end) {
      const arRetainageItem& i = items[end].item;
      sum.held += i.held;
      sum.billed += i.billed;
      sum.tax_held += i.tax_held;
      sum.tax_billed += i.tax_billed;
      sum.to_bill = i.to_bill;
      sum.tax_to_bill = i.tax_to_bill;
    }
    retainage_total += sum.to_bill;
    tax_total += sum.tax_to_bill;
    const Items& f = items[first];
    const bool open = zc_round(sum.held) != zc_round(sum.billed) || zc_round(sum.tax_held) != zc_round(sum.tax_billed);
    // A distribution with a job is left out while job cost is off, and so is one with nothing open
    // in either kind of retainage.
    if (open && (f.item.job[0] == 0 || Settings().job_cost)) {
      qvdmRow& row = rows.emplace_back(empty_row);
      // The tick comes from the item's own flag, unlike the invoice row's, which is worked out
      // from the amounts.
      put_number(row, dist::CheckBox, f.item.selected);
      put_text(row, dist::Contract_Item, f.item.contract_item);
      put_text(row, dist::Job, f.item.job);
      put_text(row, dist::Extra, f.item.extra);
      put_text(row, dist::Phase, f.item.cost_code);
      put_text(row, dist::Invoice, f.item.invoice);
      put_text(row, dist::Draw, f.item.draw);
      put_amounts(row, dist::Tot_Ret_Amount, sum);
      put_key(row, dist::Customer, f.item);
      put_text(row, dist::JobDesc, f.Texts().job_description);
      put_text(row, dist::ContractDesc, f.Texts().contract_description);
      put_text(row, dist::CustDesc, f.Texts().customer_name);
      put_number(row, dist::InvoiceAmt, f.invoice_amount);
      put_text(row, dist::ContractItemDesc, f.Texts().item_description);
      put_text(row, dist::ExtraDesc, f.Texts().extra_description);
      put_text(row, dist::PhaseDesc, f.Texts().cost_code_description);
    }
    first = end;
  }
  if (!source_) {
    std::vector<std::string> names;
    AddColumnNames(names);
    source_ = std::make_unique<qvdmQVDataMemDataSource>(std::move(rows), std::move(names), pointers(prototypes));
  } else {
    source_->ReplaceAllRows(std::move(rows), 0, 1);
  }
  // While this page is current its totals hold the invoice's amounts to bill.
  invoices_->retainage_total -= retainage_total;
  invoices_->tax_total -= tax_total;
}

// Called each time the page is entered and after a refill while it is current. FillRows goes first
// because it creates the data source on the first call; the grid is made once and then only shows
// the new rows.
void BBIDistributionPage::LoadInvoice(const qvdmQVDataMemDataSource& invoices) {
  FillRows(invoices);
  if (!grid_) {
    grid_ = std::make_unique<BBIDistributionGrid>(this, BBI_DISTRIBUTION_GRID, grid_attribs(true), source_.get(), items_);
    grid_->Create();
  }
  // Bindings, labels and help ids are set up a single time. They stay valid for later invoices
  // because FillRows keeps the same data source and replaces just its rows.
  if (!details_created_) {
    const bool by_invoice = Settings().order == 1;
    const std::pair<short, const char*> bound[] = {
        {1008, "Contract_Item"}, {1056, "ContractItemDesc"}, {1011, "Phase"},      {1055, "PhaseDesc"},
        {1009, "Extra"},         {1054, "ExtraDesc"},        {1013, "Job"},        {1053, "JobDesc"},
        {1012, by_invoice ? "Invoice" : "Draw"},             {1010, "InvoiceAmt"}, {1044, "Rdate"}};
    for (const auto& [id, column] : bound) Bind(id, std::make_unique<qvdmDEXProxy>(source_.get(), column));
    SetText(1051, wklRepTermCode("<304F>:"));
    SetText(1050, wklRepTermCode("<18F>:"));
    SetText(1049, wklRepTermCode("<15F>:"));
    SetText(1048, wklRepTermCode("<16F>:"));
    SetText(1047, wklRepTermCode(by_invoice ? "<306F>:" : "<19F>:"));
    SetText(1016, "Tax Retainage To Bill: ");
    SetText(1019, "Retainage To Bill:");
    SetText(1046, "Amount:");
    SetText(1045, "Date:");
    AttachEdit(BBI_DISTRIBUTION_RETAINAGE_TOTAL);
    AttachEdit(BBI_DISTRIBUTION_TAX_TOTAL);
    // Context help: minor ids from 1 in this order.
    const short helped[] = {1051, 1008, 1056, 1050, 1011, 1055, 1049, 1009, 1054, 1048, 1013, 1053,
                            1047, 1012, 1046, 1010, 1045, 1044, BBI_DISTRIBUTION_GRID, 1016, 1052, 1019, 1018};
    for (short minor = 1; short id : helped) SetControlHelpId(id, HelpId(minor++));
    details_created_ = true;
  }
  Layout();
  ShowTotals();
  grid_->Window().Show();
  source_->MoveToTop(0, 1, 0);
}

// The tax, contract and job cost conditions used for showing the controls are repeated when the
// rows are built, and each pair has to stay in step.
void BBIDistributionPage::Layout() {
  const BBISettings& s = Settings();
  for (short id : {1051, 1008, 1056}) ShowControl(id, s.contracts);
  for (short id : {1050, 1011, 1055, 1049, 1009, 1054, 1048, 1013, 1053}) ShowControl(id, s.job_cost);
  for (short id : {1052, 1016}) ShowControl(id, s.tax_retainage);
  std::vector<Row> rows;
  Row totals{{0, 0}};
  if (s.tax_retainage) totals.insert(totals.end(), {{1016, 75}, {1052, 60}, {0, 9}});
  totals.insert(totals.end(), {{1019, 65}, {1018, 60}});
  rows.push_back(totals);
  if (s.contracts) rows.push_back({{1051, 75}, {1008, 60}, {0, 15}, {1056, 175}});
  if (s.job_cost) {
    rows.push_back({{1048, 75}, {1013, 60}, {0, 15}, {1053, 175}});
    rows.push_back({{1049, 75}, {1009, 60}, {0, 15}, {1054, 175}});
    rows.push_back({{1050, 75}, {1011, 60}, {0, 15}, {1055, 175}});
  }
  rows.push_back({{1047, 75}, {1012, 60}, {0, 0}, {1046, 30}, {1010, 60}, {0, 42}, {1045, 30}, {1044, 60}});
  SetLayout(std::move(rows));
}

void BBIDistributionPage::ShowTotals() {
  SetText(BBI_DISTRIBUTION_TAX_TOTAL, xk_format_amount(tax_total));
  SetText(BBI_DISTRIBUTION_RETAINAGE_TOTAL, xk_format_amount(retainage_total));
}

// Adds up the rows on display, not the items, so distributions left out by FillRows do not count.
// Both sums are zero when the page has never been loaded.
void BBIDistributionPage::SumAmountsToBill(double* retainage, double* tax) {
  *retainage = *tax = 0;
  if (!source_) return;
  const int to_bill = source_->IndexForColumn("Ret_Amount_To_Bill");
  const int tax_to_bill = source_->IndexForColumn("Tax_Ret_Amount_To_Bill");
  for (int r = 0; r < source_->RowCount(); ++r) {
    *retainage += source_->Cell(r, to_bill).number;
    *tax += source_->Cell(r, tax_to_bill).number;
  }
}

// Distribution grid.

BBIDistributionGrid::BBIDistributionGrid(BBIDistributionPage* page, short control_id, const qvdmGridAttribs& attribs,
                                         qvdmQVDataMemDataSource* source, ItemList* items)
    : page_(page), source_(source), items_(items), window_(control_id, attribs, source) {}

void BBIDistributionGrid::Create() {
  const BBISettings& s = page_->Settings();
  struct Shown {
    ColumnSpec spec;
    bool shown;
  };
  // Each column carries its own condition here, so the order is free. The help ids start at 24,
  // after the 23 that LoadInvoice gives to the page's controls.
  const Shown columns[] = {
      {{"Bill", "CheckBox", 200, page_->HelpId(24), true}, true},
      {{"<304F>", "Contract_Item", 201, page_->HelpId(25)}, s.contracts},
      {{"<16F>", "Job", 202, page_->HelpId(26)}, s.job_cost},
      {{"<15F>", "Extra", 203, page_->HelpId(27)}, s.job_cost},
      {{"<18F>", "Phase", 204, page_->HelpId(28)}, s.job_cost},
      {{"Total <64F> Amount", "Tot_Ret_Amount", 205, page_->HelpId(29)}, true},
      {{"<64F> Billed to Date", "Ret_Billed_To_Date", 207, page_->HelpId(31)}, true},
      {{"<64F> Available to Bill", "Ret_Avail_To_Bill", 211, page_->HelpId(35)}, true},
      {{"<64F> Amount to Bill", "Ret_Amount_To_Bill", 206, page_->HelpId(30)}, true},
      {{"Total <36F> <64F> Amount", "Tot_Tax_Ret_Amount", 208, page_->HelpId(32)}, s.tax_retainage},
      {{"<36F> <64F> Billed to Date", "Tax_Ret_Billed_To_Date", 209, page_->HelpId(33)}, s.tax_retainage},
      {{"<36F> <64F> Available to Bill", "Tax_Ret_Avail_To_Bill", 212, page_->HelpId(36)}, s.tax_retainage},
      {{"<36F> <64F> Amount to Bill", "Tax_Ret_Amount_To_Bill", 210, page_->HelpId(34)}, s.tax_retainage},
  };
  for (const Shown& c : columns)
    if (c.shown) add_column(window_, c.spec);
  callbacks_.AddRowCallback(QVDM_ROW_EVENT_FOCUS, [] { return short{1}; });
  source_->SetCallbacks(&callbacks_, &controls_);
  controls_.SetControlCallback(QVDM_CONTROL_CLICK, [this](const qvdmKey&) { return ToggleRow(); });
  controls_.SetControlCallback(QVDM_CONTROL_KEY, [this](const qvdmKey& key) { return OnKey(key); });
  window_.SetControlMgr(&controls_);
  window_.SetRegistryKey(kDistributionGridKey);
  window_.Show();
}

BBIRowAmounts BBIDistributionGrid::CurrentRow() const { return focused_amounts(*source_); }

// Mode 1 takes the amounts passed in; any other mode ignores them and takes all that is available.
// With 8000 held and 3000 billed, ToggleRow's mode 0 bills 5000. The old amounts leave the totals
// first, while the row still holds them.
void BBIDistributionGrid::ApplyAmounts(short mode, double retainage, double tax) {
  page_->retainage_total -= focused(*source_, "Ret_Amount_To_Bill");
  page_->tax_total -= focused(*source_, "Tax_Ret_Amount_To_Bill");
  if (mode != 1) {
    retainage = available(*source_);
    tax = tax_available(*source_);
  }
  // The tick follows the amounts: when both are zero the row ends unticked and its items
  // unselected, even if the user has just ticked it.
  const bool billed = nonzero(retainage) || nonzero(tax);
  const RowKey key = focused_key(*source_);
  for (Items& i : items_->items)
    if (key.SameDistribution(i.item)) set_item(i.item, retainage, tax, billed);
  page_->retainage_total += retainage;
  page_->tax_total += tax;
  page_->ShowTotals();
  write_row(*source_, retainage, tax, billed);
}

// The totals are reduced before write_row zeroes the cells they are reduced by. Only the focused
// distribution's items are cleared; the rest of the invoice keeps its amounts.
void BBIDistributionGrid::ClearAmounts() {
  page_->retainage_total -= focused(*source_, "Ret_Amount_To_Bill");
  page_->tax_total -= focused(*source_, "Tax_Ret_Amount_To_Bill");
  const RowKey key = focused_key(*source_);
  for (Items& i : items_->items)
    if (key.SameDistribution(i.item)) set_item(i.item, 0, 0, false);
  page_->ShowTotals();
  write_row(*source_, 0, 0, false);
}

short BBIDistributionGrid::ToggleRow() {
  if (source_->FocusRow() < 0) return 1;
  if (source_->NewValueAsString("CheckBox") != "false") {
    source_->SetValueAsString("CheckBox", "false");
    ClearAmounts();
  } else {
    source_->SetValueAsString("CheckBox", "true");
    // The tick set just before is provisional: ApplyAmounts writes it again and takes it away when
    // nothing is available.
    ApplyAmounts(0, 0, 0);
  }
  page_->ShowTotals();
  source_->SetRowChanged();
  source_->ValidateRow();
  return 1;
}

short BBIDistributionGrid::OnKey(const qvdmKey& key) {
  if (space_alone(key)) ToggleRow();
  return 0;
}

// The totals restart from zero and are built up from the rows, so earlier amounts need no
// subtracting. The focus is left on the last row.
void BBIDistributionGrid::SelectAll() {
  if (source_->FocusRow() < 0) return;
  page_->retainage_total = page_->tax_total = 0;
  // Only the distributions shown take their amounts.
  for (int r = 0; r < source_->RowCount(); ++r) {
    source_->MoveTo(r);
    const double retainage = available(*source_), tax = tax_available(*source_);
    const bool billed = nonzero(retainage) || nonzero(tax);
    const RowKey key = focused_key(*source_);
    for (Items& i : items_->items)
      if (key.SameDistribution(i.item)) set_item(i.item, retainage, tax, billed);
    page_->retainage_total += retainage;
    page_->tax_total += tax;
    write_row(*source_, retainage, tax, billed);
  }
  page_->ShowTotals();
}

void BBIDistributionGrid::DeselectAll() {
  if (source_->FocusRow() < 0) return;
  page_->retainage_total = page_->tax_total = 0;
  // All rows here belong to one invoice, so any focused row gives the right key. Items with a job
  // are left alone while job cost is off, as this page does not show them.
  const RowKey key = focused_key(*source_);
  for (Items& i : items_->items)
    if (key.SameInvoice(i.item) && (i.item.job[0] == 0 || page_->Settings().job_cost)) set_item(i.item, 0, 0, false);
  for (int r = 0; r < source_->RowCount(); ++r) {
    source_->MoveTo(r);
    write_row(*source_, 0, 0, false);
  }
  page_->ShowTotals();
}

// Notebook.

BBINoteBook::BBINoteBook(ItemList* items, const BBISettings& settings) : items_(items), settings_(settings) {}

BBINoteBook::~BBINoteBook() = default;

// The invoice page is filled at once, the distribution page when it is first entered. The
// distribution page is given a pointer to the invoice page, whose settings and totals it uses, so
// the invoice page has to exist first.
void BBINoteBook::Create() {
  invoices_ = std::make_unique<BBIInvoicePage>(&notebook_, 148, items_, settings_);
  invoices_->OnInitDialog();
  notebook_.AddPage(std::make_unique<qvdmNBStdPageMgr>(invoices_.get(),
                                                       wklRepTermCode(settings_.order == 1 ? "<306F>" : "<19F>")));
  distributions_ = std::make_unique<BBIDistributionPage>(&notebook_, 150, items_, invoices_.get());
  notebook_.AddPage(std::make_unique<qvdmNBStdPageMgr>(distributions_.get(), "Distributions"));
  notebook_.SetCallback(QVDM_NB_PAGE_CHANGING, [this](int current) { return OnPageChanging(current); });
  notebook_.Show();
}

// Returning 1 keeps the current page after a message, and 0 lets the change go on. Going to the
// distributions loads the focused invoice; coming back checks their sums and carries them over.
short BBINoteBook::OnPageChanging(int current) {
  qvdmQVDataMemDataSource& invoices = *invoices_->Source();
  if (current == 0) {
    if (invoices.RowCount() == 0) {
      plain_box(kNoDistributions);
      return 1;
    }
    distributions_->LoadInvoice(invoices);
    return 0;
  }
  // Read from the invoice page's focused row, which must still be the invoice that LoadInvoice
  // loaded; its amounts are both the limit here and the ones overwritten below.
  const double open = available(invoices), tax_open = tax_available(invoices);
  if (!distributions_->Source() || distributions_->Source()->RowCount() == 0) {
    plain_box(kNoDistributions);
    return 1;
  }
  double retainage = 0, tax = 0;
  qvdmGridWnd* grid = distributions_->Grid();
  grid->LockDrawing();
  distributions_->SumAmountsToBill(&retainage, &tax);
  grid->UnlockDrawing();
  // Retainage and tax are each held to their own limit, so room in one does not cover the other.
  // With 10000 held and 2000 billed, distributions of 5000 and 4000 come to 9000 against 8000, and
  // the page stays.
  if (!bbi_within_available(retainage, open) || !bbi_within_available(tax, tax_open)) {
    plain_box(kOverAvailable);
    return 1;
  }
  // The items were already changed by the distribution grid, so only the invoice's row and the
  // totals need to catch up.
  write_row(invoices, retainage, tax, nonzero(retainage) || nonzero(tax));
  invoices_->retainage_total += retainage;
  invoices_->tax_total += tax;
  invoices_->ShowTotals();
  return 0;
}

// Main window.

BBIMainWindow::BBIMainWindow(ItemList* items, arActivityInfo* context, ContractInterface* contracts)
    : items_(items), context_(context), contracts_(contracts) {}

BBIMainWindow::~BBIMainWindow() { Close(); }

// Builds a new list from the window's criteria and leaves the current one untouched. The result of
// Build is not passed on, so the caller has to look at the list itself to see whether it has
// items.
std::unique_ptr<ItemList> BBIMainWindow::RebuildItemList() {
  auto list = std::make_unique<ItemList>(context_, contracts_);
  list->tax_retainage_tracked = tax_retainage != 0;
  list->Build(customer, contract, contract_item, job, extra, cost_code);
  return list;
}

// An empty list is built from the criteria here; one that already has items is shown again with
// its selection. False means there is nothing to select from, and DoModal then cancels, which also
// closes a window already opened.
bool BBIMainWindow::OnInitDialog() {
  // What cancel goes back to. It stays empty when the list is built here, so cancelling empties
  // the list again; otherwise it gets a copy of the selection the window was opened with.
  backup_ = std::make_unique<ItemList>(context_, contracts_);
  if (items_->items.empty()) {
    items_->tax_retainage_tracked = tax_retainage != 0;
    if (!items_->Build(customer, contract, contract_item, job, extra, cost_code)) return false;
  } else {
    backup_->items = items_->items;
  }
  // Create fills the invoice rows straight away, so the list has to be complete by now.
  notebook_ = std::make_unique<BBINoteBook>(items_, BBISettings::Current(tax_retainage != 0, order));
  notebook_->Create();
  notebook_->InvoicePage().SetWarningColour(warning_colour_);
  // The window's help number goes into the high word and leaves the low word for the button: 46 *
  // 65536 is 3014656, and button 1 gets 3024659.
  const unsigned long help = kMainWindowHelp * 65536ul;
  notebook_->Notebook().SetButtonHelpIds({{1, help + 10003}, {2, help + 10001}, {9, help + 10002},
                                          {5, help + 1}, {1018, help + 2}, {6, help + 3}, {3, help + 4}});
  window_ = qvdmOpenNotebookWindow(0, "Select <306PI>", &notebook_->Notebook(), Procedure, this);
  const std::pair<short, const char*> buttons[] = {{1, "~OK"},         {2, "~Cancel"},     {5, "Date ~Filter"},
                                                   {1018, "~Amount"},  {6, "~Select All"}, {3, "~Deselect All"},
                                                   {9, "~Help"}};
  for (const auto& [number, caption] : buttons) xw_draw_button(window_, number, caption, 0, 0, 0);
  if (notebook_->InvoicePage().Source()->RowCount() == 0) {
    plain_box(kNoDistributions);
    return false;
  }
  return true;
}

// Returns 1 for OK and 2 for cancel or nothing to show. The other buttons act and go back to
// reading the panel, and their changes stay in the list until one of the two endings.
short BBIMainWindow::DoModal() {
  if (!OnInitDialog()) {
    OnCancel();
    return 2;
  }
  for (;;) {
    short button = 0;
    const short read = xw_rd_panel(window_, &button);
    if (read == XW_READ_BUTTON && button == 1) {
      OnOK();
      return 1;
    }
    // A read that ends without a button, or a window that is no longer there, counts as cancel, so
    // the selection is put back rather than kept by accident.
    if (read != XW_READ_BUTTON || button == 2 || !ui::FindWindow(window_)) {
      OnCancel();
      return 2;
    }
    if (button == 6 || button == 3) SelectAll(button == 6);
    if (button == 5) BBIDateFilterWindow(BBI_DATE_FILTER_DIALOG, *this).DoModal();
    if (button == 1018) OnAmount();
  }
}

short BBIMainWindow::CurrentPage() const { return static_cast<short>(notebook_->Notebook().CurrentPage()); }

BBIAmountTarget& BBIMainWindow::InvoiceTarget() { return *notebook_->InvoicePage().InvoiceGrid(); }

// The grid exists from the first visit to the distribution page on, so this must not be called
// before then.
BBIAmountTarget& BBIMainWindow::DistributionTarget() { return *notebook_->DistributionPage().DistributionGrid(); }

// Without a data source or a focused row there is nothing to apply an amount to, and the dialog is
// not opened.
void BBIMainWindow::OnAmount() {
  const qvdmQVDataMemDataSource* rows =
      CurrentPage() == 1 ? notebook_->DistributionPage().Source() : notebook_->InvoicePage().Source();
  if (!rows || rows->FocusRow() < 0) return;
  BBIAmountWindow(BBI_AMOUNT_DIALOG, *this).DoModal();
}

// For use after the list's items were replaced. The totals are zeroed because FillRows adds to
// them. They then hold the full sums again, which is what lets LoadInvoice take the current
// invoice's share out once more.
void BBIMainWindow::RefillInvoices() {
  BBIInvoicePage& invoices = notebook_->InvoicePage();
  invoices.retainage_total = invoices.tax_total = 0;
  invoices.InvoiceGrid()->SetRowCount(invoices.FillRows());
  invoices.ShowTotals();
  // The distributions shown were those of the list replaced: show the new current invoice's.
  if (CurrentPage() == 1 && invoices.Source()->RowCount() > 0)
    notebook_->DistributionPage().LoadInvoice(*invoices.Source());
}

// Acts on the current page alone: all distributions of one invoice, or all invoices. Drawing is
// locked for the invoices while each row is rewritten, and the grid fetches its rows again
// afterwards.
void BBIMainWindow::SelectAll(bool select) {
  if (notebook_->Notebook().CurrentPage() == 1) {
    BBIDistributionGrid* grid = notebook_->DistributionPage().DistributionGrid();
    if (grid) select ? grid->SelectAll() : grid->DeselectAll();
    return;
  }
  BBIInvoiceGrid& grid = *notebook_->InvoicePage().InvoiceGrid();
  grid.Window().LockDrawing();
  select ? grid.SelectAll() : grid.DeselectAll();
  grid.Window().UnlockDrawing();
  grid.Window().Refetch();
}

// Nothing has to be copied, since the pages work on the caller's list directly.
void BBIMainWindow::OnOK() { Close(); }

// The copy is put back before Close, which frees it. When the window failed to open, the copy may
// be empty, and the list then ends empty too.
void BBIMainWindow::OnCancel() {
  if (backup_) items_->items = backup_->items;
  Close();
}

// Can be called more than once, and the destructor calls it again after OK or cancel: each step is
// skipped or harmless once its object is gone. The colour is read before the notebook is freed,
// and the window is closed before the notebook it shows.
void BBIMainWindow::Close() {
  if (notebook_) warning_colour_ = notebook_->InvoicePage().WarningColour();
  if (window_ && ui::FindWindow(window_)) xw_cls_window(window_);
  window_ = 0;
  notebook_.reset();
  backup_.reset();
}

short BBIMainWindow::Procedure(short, short message, short, short, short id, long, long) {
  // Help is shown over the window; the other buttons end the panel read.
  if (message != XW_MSG_BUTTON || id != 9) return 1;
  qv_show_help(static_cast<unsigned>(kMainWindowHelp) << 16);
  return 0;
}

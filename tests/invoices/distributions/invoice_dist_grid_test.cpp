// The invoice distribution grid: the defaults of a new line (amount, retainage share, accounts by
// accounting method and prefix), the balance kept as lines are stored, the line checks, the tax
// button, and the hand-over to and from the invoice grid.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/gl_account_helper.h"
#include "invoices/invoice_dist_grid.h"
#include "platform/ui/window.h"
#include "tests/invoices/distributions/distributions_company.h"
#include "tests/support/columns_view.h"

namespace distributionstest {
namespace {

using testsupport::ColumnsView;

// Columns of the grid the tests open, after the amount type (1).
constexpr short kCredit = 2, kAmount = 3, kRetainage = 4;

class TestGrid : public EIdistGrid {
 public:
  // Without a button window of its own the grid window holds the buttons.
  TestGrid(arActivityInfo* entry, arGlUpdateContext* gl, short tax_file, short button_window = 0)
      : EIdistGrid(3101, 0, button_window, "EP", "", "DSGRID", 1, entry, gl, nullptr, nullptr, nullptr, nullptr,
                   nullptr, tax_file) {}
  void Open(VIEW_RECORD& view) {
    SetupColumns(view);
    if (!cb_->button_window) cb_->button_window = cb_->grid_window;
    cb_->append_line = 1;
    cb_->grid_active = 1;
    ResetLines();
    DrawButtons(cb_->grid_window);
  }
  short Window() const { return cb_->grid_window; }
  double Number(short line, short column) const {
    x_value_def v{};
    xw_get_field(cb_->grid_window, xg_field_num(cb_->grid, line, column), &v);
    return v.number;
  }
  std::string Text(short line, short column) const {
    x_value_def v{};
    xw_get_field(cb_->grid_window, xg_field_num(cb_->grid, line, column), &v);
    return v.alpha;
  }
};

class InvoiceDistributions : public DistributionsCompany {
 protected:
  void SetUp() override {
    DistributionsCompany::SetUp();
    helper_ = std::make_unique<arGLAccountHelper>(context_, &gl_, 0);
  }
  void TearDown() override {
    grid_.reset();
    helper_.reset();
    DistributionsCompany::TearDown();
  }
  TestGrid& OpenGrid() {
    grid_ = std::make_unique<TestGrid>(context_, &gl_, tax_file_);
    grid_->SetContext(&defaults_, helper_.get());
    grid_->Open(view_);
    return *grid_;
  }
  // The grid made but not shown: only what needs no window.
  TestGrid& Unshown() {
    grid_ = std::make_unique<TestGrid>(context_, &gl_, tax_file_);
    grid_->SetContext(&defaults_, helper_.get());
    return *grid_;
  }

  ColumnsView view_{{"TCA", "TAMT", "ARETHLD"}};
  std::unique_ptr<arGLAccountHelper> helper_;
  std::unique_ptr<TestGrid> grid_;
};

// The revenue, receivable, retainage and cash accounts of a line: the settings' accounts under
// the prefix of the contract item, the contract or the customer (with a contract), or of the job
// or the customer (without), else the default prefix; by accounting method.
TEST_F(InvoiceDistributions, AccountsFollowTheTypePrefixAndAccountingMethod) {
  const struct {
    const char* what;
    short method, type;
    const char* customer_prefix;
    const char* contract;
    const char* contract_prefix;
    const char* item_prefix;
    const char* item_revenue2;  // IIREVA1
    const char* revenue;
    const char* receivable;
    const char* retainage;
    const char* cash;
  } cases[] = {
      {"accrual, the default prefix", 1, 1, "", "", "", "", "", "014000", "011200", "011250", ""},
      {"accrual, the customer's prefix", 1, 2, "02", "", "", "", "", "024100", "021200", "021250", ""},
      {"cash basis: no receivable nor retainage", 2, 1, "02", "", "", "", "", "024000", "", "", "024000"},
      {"both", 3, 1, "02", "", "", "", "", "024000", "021200", "021250", "024000"},
      {"the contract's prefix first", 1, 1, "02", "C1", "03", "", "", "034000", "031200", "031250", ""},
      {"the item's prefix and revenue", 1, 2, "02", "C1", "03", "04", "00-4500", "044500", "041200", "041250", ""},
      {"a credit: the deductions account", 1, 10, "02", "", "", "", "", "024900", "021200", "021250", ""},
      {"retainage billed: no revenue", 3, 11, "02", "", "", "", "", "", "", "", ""},
      {"a prepayment", 1, 15, "02", "", "", "", "", "021200", "022400", "", ""},
  };
  TestGrid& g = Unshown();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    defaults_.accounting_method = c.method;
    testsupport::put_text(defaults_.CGLPREF, c.customer_prefix);
    testsupport::put_text(defaults_.contract, c.contract);
    testsupport::put_text(defaults_.contract_gl_prefix, c.contract_prefix);
    g.Sources() = arInvoiceLineSources{};
    testsupport::put_text(g.Sources().IIPREFX, c.item_prefix);
    testsupport::put_text(g.Sources().IIREVA[0], c.item_revenue2);
    g.LoadDefaultAccounts(c.type, false);
    const arInvoiceLineAccounts& a = g.Accounts();
    EXPECT_TRUE(a.loaded);
    EXPECT_STREQ(a.accrual_credit, c.revenue);
    EXPECT_STREQ(a.accrual_debit, c.receivable);
    EXPECT_STREQ(a.retainage, c.retainage);
    EXPECT_STREQ(a.cash_credit, c.cash);
    EXPECT_STREQ(a.cash_debit, "");
  }
}

TEST_F(InvoiceDistributions, ATaxLineTakesItsTaxsCreditAccount) {
  TestGrid& g = Unshown();
  testsupport::put_text(defaults_.CGLPREF, "02");
  ASSERT_TRUE(g.ReadTaxRecord("ST"));
  g.LoadDefaultAccounts(AR_AMOUNT_TAX, false);
  EXPECT_STREQ(g.Accounts().accrual_credit, "022200");
  EXPECT_EQ(g.Accounts().accrual_credit_kind, 260);
}

TEST_F(InvoiceDistributions, TheRetainageShareIsExactWithinTwoCents) {
  const struct {
    double retainage, amount, of_amount, remaining, share;
  } cases[] = {
      {10000, 60000, 100000, 10000, 6000},  // a share
      {4000, 40000, 40000, 4000, 4000},     // the rest
      {10000, 33333, 100000, 3334, 3334},   // 3333 is within 2 cents of what remains
      {10000, 0, 0, 2500, 2500},            // nothing remains to share
  };
  for (const auto& c : cases)
    EXPECT_EQ(ar_retainage_share(c.retainage, c.amount, c.of_amount, c.remaining), c.share) << c.amount;
}

// A new line takes what remains of the invoice and its share of the retainage; the balance
// follows each stored line.
TEST_F(InvoiceDistributions, NewLinesTakeWhatRemainsAndStoredLinesKeepTheBalance) {
  Invoice(100000, 10000);
  TestGrid& g = OpenGrid();
  Play("type 101 \"Labor\"\nkey Tab\n");
  EXPECT_EQ(g.Number(1, kAmount), 100000);
  EXPECT_EQ(g.Number(1, kRetainage), 10000);
  EXPECT_EQ(g.Text(1, kCredit), "01-4100");
  Play("type 103 \"600.00\"\nkey Tab\n");
  EXPECT_EQ(g.Number(1, kRetainage), 6000) << "the invoice's share of the amount typed";
  Play("button 3\n");
  ASSERT_NE(invoice_->lines, nullptr);
  EXPECT_EQ(defaults_.balance.Total(1), 40000);
  EXPECT_EQ(defaults_.balance.Total(2), 4000);
  const arTransactionNode& first = *ar_first_line(invoice_->lines);
  EXPECT_STREQ(first.TDA, "011200");
  EXPECT_STREQ(first.TCA, "014100");
  EXPECT_STREQ(first.RRETA, "011250") << "a line with retainage carries the retainage account";
  EXPECT_EQ(first.TADATE, D(2024, 3, 1));
  EXPECT_STREQ(first.TTAXEX, "Non-Taxable") << "a line without a tax group";

  Play("type 201 \"Material\"\nkey Tab\n");
  EXPECT_EQ(g.Number(2, kAmount), 40000);
  EXPECT_EQ(g.Number(2, kRetainage), 4000);
  Play("button 3\n");
  EXPECT_EQ(defaults_.balance.DifferenceFlags(), 0);

  // Deleting a line gives its amounts back.
  Play("key Tab\nkey Up\nbutton 11\n");
  EXPECT_EQ(defaults_.balance.Total(1), 40000);
}

TEST_F(InvoiceDistributions, ACreditLineTakesWhatWasDistributedTooMuch) {
  Invoice(100000, 0);
  Line(1, 150000);
  defaults_.balance.Recalculate();
  TestGrid& g = OpenGrid();
  Play("key Down\ntype 201 \"Credit\"\nkey Tab\n");
  EXPECT_EQ(g.Number(2, kAmount), 50000);
}

TEST_F(InvoiceDistributions, ALineWithoutAnAmountOrOfARefusedTypeIsRefused) {
  defaults_.taxes_used = 0;
  OpenGrid();
  Play("type 101 \"Tax\"\nkey Tab\nexpect message 10313\nanswer OK\n");
  Play("type 101 \"Billing\"\nkey Tab\nbutton 3\nexpect message 10311\nanswer OK\n");
  EXPECT_EQ(invoice_->lines, nullptr);
}

// The tax button rebuilds the tax lines and shows them.
TEST_F(InvoiceDistributions, TheTaxButtonAddsTheTaxLines) {
  Invoice(106250, 0);
  testsupport::put_text(defaults_.CGLPREF, "02");
  Line(2, 100000, "ONE");
  defaults_.balance.Recalculate();
  TestGrid& g = OpenGrid();
  short status = 5;
  g.OnButton(EI_CALCULATE_TAXES_BUTTON, &status);
  EXPECT_EQ(status, C3_EXIT_STAY);
  const arTransactionNode* tax = ar_first_line(invoice_->lines)->next;
  ASSERT_NE(tax, nullptr);
  EXPECT_EQ(tax->TAMT, 6250);
  EXPECT_STREQ(tax->TCA, "022200");
  EXPECT_STREQ(tax->TDA, "021200");
  EXPECT_EQ(g.Number(2, kAmount), 6250);
  EXPECT_EQ(defaults_.balance.Total(1), 0);
}

// A tax group typed in any case is the tax module's, spelt as it spells it; one it does not know
// is refused.
TEST_F(InvoiceDistributions, TaxGroupsAreCheckedByTheTaxModule) {
  Invoice(100000, 0);
  ColumnsView view({"TTAXGP", "TAMT"});
  grid_ = std::make_unique<TestGrid>(context_, &gl_, tax_file_);
  grid_->SetContext(&defaults_, helper_.get());
  grid_->Open(view);
  Play("type 101 \"Labor\"\nkey Tab\ntype 102 \"two\"\nkey Tab\n");
  EXPECT_EQ(grid_->Text(1, 2), "TWO");
  Play("key BackTab\ntype 102 \"NONE\"\nkey Tab\nexpect message 102\nanswer OK\n");
  EXPECT_EQ(invoice_->lines, nullptr);
}

// Leaving for the invoice grid keeps a line in edit as the unsaved row and protects the lines;
// coming back clears both.
TEST_F(InvoiceDistributions, LeavingForTheInvoiceGridAndResumingEditing) {
  Invoice(100000, 0);
  TestGrid& g = OpenGrid();
  Play("type 101 \"Labor\"\nkey Tab\n");
  g.LeaveToInvoiceGrid();
  EXPECT_EQ(defaults_.unsaved_distribution_row, 1);
  EXPECT_TRUE(defaults_.distribution_grid_left);
  EXPECT_NE(g.IconHandle(), 0);
  g.ResumeEditing(false);
  EXPECT_EQ(defaults_.unsaved_distribution_row, 0);
  EXPECT_FALSE(defaults_.distribution_grid_left);
  EXPECT_EQ(g.IconHandle(), 0);
  Play("button 3\n");
  EXPECT_NE(invoice_->lines, nullptr) << "the line goes on where it was left";
}

std::vector<short> main_window_messages;

short main_window_proc(short, short message, short, short, short, long, long) {
  if (message >= 1000) main_window_messages.push_back(message);
  return 1;
}

// Only the focus going to another grid of the same entry window tells the main window (1003).
TEST_F(InvoiceDistributions, FocusGoingToTheOtherGridOfTheWindowTellsTheMainWindow) {
  main_window_messages.clear();
  const short main = xw_open_window(3101, "Enter Invoices", 80, 24, main_window_proc, nullptr);
  TestGrid invoices(context_, &gl_, tax_file_, main);  // stands for the invoice grid
  invoices.SetContext(&defaults_, helper_.get());
  invoices.Open(view_);
  grid_ = std::make_unique<TestGrid>(context_, &gl_, tax_file_, main);
  grid_->SetContext(&defaults_, helper_.get());
  grid_->Open(view_);
  const short elsewhere = xw_open_window(3101, "Elsewhere", 20, 5, nullptr, nullptr);
  for (short other : {main, elsewhere, grid_->Window()}) grid_->OnWindowChange(grid_->Window(), other, 5, 1, 0, 0);
  EXPECT_TRUE(main_window_messages.empty());
  grid_->OnWindowChange(grid_->Window(), invoices.Window(), 5, 1, 0, 0);
  EXPECT_EQ(main_window_messages, std::vector<short>{EI_MSG_LEFT_DISTRIBUTIONS});
}

}  // namespace
}  // namespace distributionstest

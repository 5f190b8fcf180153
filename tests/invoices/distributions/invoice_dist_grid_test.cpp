// The invoice distribution grid: the defaults of a new line (amount, retainage share, accounts by
// accounting method and prefix), the balance kept as lines are stored, the line checks, the tax
// button, and the hand-over to and from the invoice grid.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/contracts.h"
#include "app/gl_account_helper.h"
#include "app/jc_interface.h"
#include "entry/invoice_dist_grid.h"
#include "platform/modules/com.h"
#include "platform/print/print_file.h"
#include "platform/text/terms.h"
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
  TestGrid(arActivityInfo* entry, arGlUpdateContext* gl, short tax_file, short button_window = 0,
           arJcUpdateContext* jc = nullptr, ContractInterface* contracts = nullptr, JcInterface* jc_interface = nullptr,
           void* distribution_edit_list = nullptr)
      : EIdistGrid(3101, 0, button_window, "EP", "", "DSGRID", 1, entry, gl, jc, contracts, jc_interface, nullptr,
                   distribution_edit_list, tax_file) {}
  void Open(VIEW_RECORD& view) {
    SetupColumns(view);
    if (!cb_->button_window) cb_->button_window = cb_->grid_window;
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
  bool Protected(short column) const {
    xg_column_def d{};
    xg_get_column_def(cb_->grid, column, &d);
    return d.output != 0;
  }
  bool InEdit() const { return cb_->line_in_edit != 0 && cb_->leaving_line == 0; }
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
  TestGrid& OpenGrid() { return OpenGrid(view_); }
  TestGrid& OpenGrid(VIEW_RECORD& view) {
    grid_ = std::make_unique<TestGrid>(context_, &gl_, tax_file_);
    grid_->SetContext(&defaults_, helper_.get());
    grid_->Open(view);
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

// The account list of a column offers the accounts of the kind the column's account is checked
// by (revenue for the credit account); a pick goes into the line, which is then in edit.
TEST_F(InvoiceDistributions, TheAccountListOffersTheColumnsKindOfAccount) {
  Invoice(100000, 0);
  TestGrid& g = OpenGrid();
  Play("type 101 \"Labor\"\nkey Tab\n");
  Play("button 5\nexpect lines 1 4\nselect 1 3\nbutton OK\n");  // 01-4000 01-4100 02-4000 02-4100
  EXPECT_EQ(g.Text(1, kCredit), "02-4000");
  EXPECT_TRUE(g.InEdit());
  EXPECT_EQ(gl_.account_kind, 0) << "the kind is the list's only";
  Play("button 3\n");
  ASSERT_NE(invoice_->lines, nullptr);
  EXPECT_STREQ(ar_first_line(invoice_->lines)->TCA, "024000");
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
  // With taxes off the tax type, which would be refused (10313), is not offered at all.
  EXPECT_THROW(Play("type 101 \"Tax\"\n"), ui::input_error);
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
  OpenGrid(view);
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
  EXPECT_EQ(main_window_messages, std::vector<short>{AR_MSG_LEFT_DISTRIBUTIONS});
}


// Lines of jobs, cost codes and contract items, with job cost loaded and the contracts server
// started; the invoice is customer C100's.
class JobAndContractLines : public InvoiceDistributions {
 protected:
  void SetUp() override {
    InvoiceDistributions::SetUp();
    ASSERT_EQ(ar_load_jc_module("AR", "JC", ""), 1);
    arFileOpenRequest request{};
    request.command_id = 3101;
    jc_.command_id = 3101;
    jc_.master_file = ar_opened_file(JC_OPEN_MASTER_FILE(&request, 0), request);
    ASSERT_GT(jc_.master_file, 0);
    jc_interface_ = std::make_unique<JcInterface>();
    jc_interface_->Create();
    ASSERT_EQ(InitializeServer(CLSID_ContractsServer, "CN", 1, "AR", "CN", "9.2.18.0"), 1);
    server_ = true;
    contracts_ = std::make_unique<ContractInterface>();
    contracts_->Open(3101);
    ASSERT_EQ(contracts_->WriteEntry(3101, "CNC", 0, 0, ""), 0);
    contracts_->SetCustomer("C100");
    Invoice(100000, 0);
  }
  void TearDown() override {
    grid_.reset();
    contracts_.reset();
    jc_interface_.reset();
    if (server_) TerminateServer(CLSID_ContractsServer);
    InvoiceDistributions::TearDown();
  }
  // The invoice is under contract C1 (or none).
  void Contract(const char* contract) {
    testsupport::put_text(defaults_.contract, contract);
    contracts_->SetContract(contract);
  }
  TestGrid& OpenGrid(const std::vector<std::string>& columns, zp_print_file_def* edit_list = nullptr) {
    grid_.reset();
    view_columns_ = std::make_unique<ColumnsView>(columns);
    grid_ = std::make_unique<TestGrid>(context_, &gl_, tax_file_, 0, &jc_, contracts_.get(), jc_interface_.get(),
                                       edit_list);
    grid_->SetContext(&defaults_, helper_.get());
    grid_->Open(*view_columns_);
    return *grid_;
  }

  arJcUpdateContext jc_{};
  std::unique_ptr<JcInterface> jc_interface_;
  std::unique_ptr<ContractInterface> contracts_;
  std::unique_ptr<ColumnsView> view_columns_;
  bool server_ = false;
};

// A contract item brings its job (which the line then cannot change), its accounts under its
// prefix, its tax group and status and its retainage percent; another item without a job takes
// the job away again and gives the line back the customer's accounts, and the line is noted on
// the distribution edit list as one whose revenue job cost will not see.
TEST_F(JobAndContractLines, AContractItemGivesTheLineItsJobAccountsTaxesAndRetainage) {
  Contract("C1");
  zp_print_file_def list{2, 3101, ZP_ADDITIONAL_INFORMATION, 132, 0};
  ASSERT_EQ(zp_open_print_file(&list), 0);
  // 1 RTYPE, 2 TCNTRTI, 3 TJOB, 4 TTAXGP, 5 TTAXEX, 6 TCA, 7 TAMT, 8 ARETHLD
  TestGrid& g = OpenGrid({"TCNTRTI", "TJOB", "TTAXGP", "TTAXEX", "TCA", "TAMT", "ARETHLD"}, &list);
  Play("type 101 \"Labor\"\nkey Tab\n");
  EXPECT_FALSE(g.Protected(2)) << "an invoice under contract names its items";
  Play("type 102 \"1\"\nkey Tab\n");
  EXPECT_EQ(g.Text(1, 3), "J100");
  EXPECT_TRUE(g.Protected(3)) << "the item's job is the line's";
  EXPECT_EQ(g.Text(1, 4), "ONE");
  EXPECT_EQ(g.Text(1, 5), "Taxable");
  EXPECT_EQ(g.Text(1, 6), "02-4100");
  EXPECT_EQ(g.Number(1, 7), 100000);
  EXPECT_EQ(g.Number(1, 8), 10000) << "10 percent of the amount";

  Play("type 102 \"2\"\nkey Tab\n");
  EXPECT_EQ(g.Text(1, 3), "") << "an item without a job takes the other's away";
  EXPECT_FALSE(g.Protected(3));
  EXPECT_EQ(g.Text(1, 6), "01-4100");
  Play("button 3\nexpect message 10330\nanswer OK\n");  // billed revenue of an item without a job
  ASSERT_NE(invoice_->lines, nullptr);
  const arTransactionNode& line = *ar_first_line(invoice_->lines);
  EXPECT_STREQ(line.TCNTRTI, "2");
  EXPECT_STREQ(line.TJOB, "");
  EXPECT_STREQ(line.TCA, "014100");
  const std::vector<std::string> noted = zp_get_lines(list.handle);
  ASSERT_EQ(noted.size(), 1u);
  EXPECT_THAT(noted[0], testing::HasSubstr(wklRepTermCode("<304I> 2  was posted without a job id")));
  zp_cls_print_file(list.handle);
}

// A job is checked by job cost's entry logic and taken in its spelling; one that bills through a
// contract must be the job of the line's contract item (10436).
TEST_F(JobAndContractLines, JobsAreCheckedByJobCostAndAgainstTheContractItem) {
  const struct {
    const char* contract;
    const char* typed;
    long message;  // 0 accepted
    const char* shown;
  } cases[] = {
      {"C1", "j100", 0, "J100"},
      {"C1", "J200", 10436, "J200"},  // another job than item 1's, billed through the contract
      {"", "J200", 0, "J200"},        // without a contract any job of job cost
      {"C1", "J999", 101, "J999"},    // job cost: not found
      {"", "J300", 102, "J300"},      // job cost: inactive
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Contract(c.contract);
    contracts_->SetItem("1");
    TestGrid& g = OpenGrid({"TJOB", "TAMT"});
    std::string script = std::string("type 101 \"Labor\"\nkey Tab\ntype 102 \"") + c.typed + "\"\nkey Tab\n";
    if (c.message) script += "expect message " + std::to_string(c.message) + "\nanswer OK\n";
    Play(script);
    EXPECT_EQ(g.Text(1, 2), c.shown);
  }
}

// A job billed as a whole takes no cost code; one billed by cost code needs one of its billing
// level that is active.
TEST_F(JobAndContractLines, CostCodesFollowTheJobsBillingLevel) {
  TestGrid& g = OpenGrid({"TJOB", "TPHASE", "TAMT"});
  Play("type 101 \"Labor\"\nkey Tab\ntype 102 \"J200\"\nkey Tab\n");
  EXPECT_FALSE(g.Protected(3));
  Play("type 103 \"110\"\nkey Tab\nexpect message 109\nanswer OK\n"    // below the billing level
       "type 103 \"200\"\nkey Tab\nexpect message 108\nanswer OK\n"    // inactive
       "type 103 \"100\"\nkey Tab\n");
  EXPECT_EQ(g.Text(1, 3), "100");
  Play("type 103 \"\"\nkey Tab\nexpect message 10304\n");
  Play("type 103 \"100\"\ntype 102 \"J100\"\nkey Tab\n");
  EXPECT_EQ(g.Text(1, 3), "") << "J100 is billed as a whole";
  EXPECT_TRUE(g.Protected(3));
}

// Jobs are listed through job cost's interface; cost codes are those of the line's job.
TEST_F(JobAndContractLines, JobsAndTheirCostCodesAreListedForTheLine) {
  TestGrid& g = OpenGrid({"TJOB", "TPHASE", "TAMT"});
  Play("type 101 \"Labor\"\nkey Tab\n");
  Play("button 5\nexpect lines 1 2\nselect 1 2\nbutton OK\n");
  EXPECT_EQ(g.Text(1, 2), "J200");
  EXPECT_TRUE(g.InEdit());
  Play("key Tab\nbutton 5\nexpect lines 1 1\nbutton OK\n");
  EXPECT_EQ(g.Text(1, 3), "100");
}

// A job brings its prefix, tax group and retainage percent; another job on the same line takes
// them back.
TEST_F(JobAndContractLines, AJobGivesTheLineItsPrefixTaxGroupAndRetainage) {
  // 1 RTYPE, 2 TJOB, 3 TTAXGP, 4 TCA, 5 TAMT, 6 ARETHLD
  TestGrid& g = OpenGrid({"TJOB", "TTAXGP", "TCA", "TAMT", "ARETHLD"});
  Play("type 101 \"Labor\"\nkey Tab\n");
  EXPECT_EQ(g.Text(1, 4), "01-4100");
  Play("type 102 \"J100\"\nkey Tab\n");
  EXPECT_EQ(g.Text(1, 4), "02-4100");
  EXPECT_EQ(g.Text(1, 3), "TWO");
  EXPECT_EQ(g.Number(1, 6), 5000) << "5 percent of the amount";
  Play("type 102 \"J200\"\nkey Tab\n");
  EXPECT_EQ(g.Text(1, 4), "01-4100");
  EXPECT_EQ(g.Text(1, 3), "");
  EXPECT_EQ(g.Number(1, 6), 0);
  Play("button 3\n");
  ASSERT_NE(invoice_->lines, nullptr);
  EXPECT_STREQ(ar_first_line(invoice_->lines)->TJOB, "J200");
  EXPECT_STREQ(ar_first_line(invoice_->lines)->TCA, "014100");
}

// Units are kept on lines of the types up to 7; a credit has none.
TEST_F(InvoiceDistributions, UnitsAreKeptOnTheLinesOfTheBillingTypesOnly) {
  Invoice(100000, 0);
  ColumnsView view({"RUNTBIL", "TAMT"});
  OpenGrid(view);
  Play("type 101 \"Billing\"\nkey Tab\n");
  EXPECT_FALSE(grid_->Protected(2));
  Play("type 102 \"12\"\nkey Tab\nbutton 3\n");
  ASSERT_NE(invoice_->lines, nullptr);
  EXPECT_EQ(ar_first_line(invoice_->lines)->RUNTBIL, 12);
  Play("type 201 \"Credit\"\nkey Tab\n");
  EXPECT_TRUE(grid_->Protected(2));
  EXPECT_EQ(grid_->Number(2, 2), 0);
}

// The retainage billed on a stored line of retainage billed (11) or its tax (12) may be lowered
// but not raised nor turned round.
TEST_F(InvoiceDistributions, RetainageBilledCannotExceedOrTurnRoundWhatWasBilled) {
  const struct {
    short type;
    const char* typed;
    long message;  // 0 accepted
  } cases[] = {
      {AR_AMOUNT_RETAINAGE_BILLED, "400.00", 10418},
      {AR_AMOUNT_RETAINAGE_BILLED, "-100.00", 10419},
      {AR_AMOUNT_TAX_RETAINAGE_BILLED, "400.00", 10418},
      {AR_AMOUNT_RETAINAGE_BILLED, "200.00", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    grid_.reset();
    ar_free_transaction_list(invoice_->lines);
    invoice_->lines = nullptr;
    Invoice(0, 0);
    invoice_->ARETBLD = 30000;
    arTransactionNode* billed = Line(c.type, 0, "", 0, 30000);
    billed->retainage_billed = 30000;
    testsupport::put_text(billed->TDA, "011250");
    testsupport::put_text(billed->TTAXID, c.type == AR_AMOUNT_TAX_RETAINAGE_BILLED ? "ST" : "");
    defaults_.balance.Recalculate();
    ColumnsView view({"TDA", "TAMT", "ARETHLD"});
    OpenGrid(view);
    std::string script = std::string("type 104 \"") + c.typed + "\"\n";
    if (c.message) script += "key Tab\nexpect message " + std::to_string(c.message) + "\nanswer OK\n";
    else script += "button 3\n";
    Play(script);
    if (!c.message) {
      EXPECT_EQ(ar_first_line(invoice_->lines)->TATYPE, c.type) << "a type the list cannot show stays the line's";
      EXPECT_EQ(ar_first_line(invoice_->lines)->retainage, 20000);
      EXPECT_EQ(defaults_.balance.Total(3), 10000);
    }
  }
}

// A line left in edit when the focus went to the invoice grid, whose commit was refused, stays in
// edit when the focus comes back; a kept entry line keeps its contract item's defaults while
// another line is visited.
TEST_F(JobAndContractLines, LinesStayInEditAcrossTheHandOverAndAKeptLineKeepsItsItem) {
  Contract("C1");
  Line(1, 0, "", 0);
  defaults_.balance.Recalculate();
  TestGrid& g = OpenGrid({"TCNTRTI", "TJOB", "TCA", "TAMT"});
  // Leaving the changed stored line is refused: it has no amount.
  Play("type 104 \"01-4000\"\nkey Down\nexpect message 10311\nanswer OK\n");
  g.LeaveToInvoiceGrid();
  EXPECT_EQ(defaults_.unsaved_distribution_row, 1);
  g.ResumeEditing(false);
  EXPECT_TRUE(g.InEdit()) << "the line goes on where it was left";
  Play("type 105 \"100.00\"\nbutton 3\n");
  EXPECT_EQ(ar_first_line(invoice_->lines)->TAMT, 10000);

  // A new line with item 1, kept while line 1 is visited, comes back with the item's accounts.
  Play("key Down\ntype 201 \"Labor\"\nkey Tab\ntype 202 \"1\"\nkey Tab\nkey Up\nkey Down\nbutton 3\n");
  const arTransactionNode* second = ar_first_line(invoice_->lines)->next;
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->TJOB, "J100");
  EXPECT_STREQ(second->TCA, "024100");
  EXPECT_STREQ(second->TDA, "021200");
}

}  // namespace
}  // namespace distributionstest

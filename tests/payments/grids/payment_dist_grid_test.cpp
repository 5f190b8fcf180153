// The payment distribution grid: the lines of a miscellaneous receipt with their default account
// and the amount still to distribute, the amount types a receipt may take, and its tax lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/gl_account_helper.h"
#include "payments/payment_dist_grid.h"
#include "platform/ui/window.h"
#include "tests/payments/grids/payments_company.h"
#include "tests/support/columns_view.h"

namespace paymentstest {
namespace {

using testsupport::ColumnsView;

class TestGrid : public EPdistGrid {
 public:
  TestGrid(arActivityInfo* entry, arGlUpdateContext* gl, short tax_file, arGLAccountHelper* helper)
      : EPdistGrid(3002, 0, 0, "EP", "", "DSGRID", 1, entry, gl, nullptr, nullptr, nullptr, nullptr, nullptr,
                   tax_file, helper) {}
  void Open(VIEW_RECORD& view, double amount) {
    SetupColumns(view);
    cb_->button_window = cb_->grid_window;
    cb_->grid_active = 1;
    SetAmount(amount);
    ResetLines();
    DrawButtons(cb_->grid_window);
  }
  x_value_def Cell(short line, short column) const {
    x_value_def v{};
    xw_get_field(cb_->grid_window, xg_field_num(cb_->grid, line, column), &v);
    return v;
  }
};

class PaymentDistributions : public PaymentsCompany {
 protected:
  void SetUp() override {
    PaymentsCompany::SetUp();
    helper_ = std::make_unique<arGLAccountHelper>(context_, &gl_, 0);
    helper_->SetDefaultDate(D(2024, 3, 15));  // the deposit date
  }
  void TearDown() override {
    grid_.reset();
    helper_.reset();
    PaymentsCompany::TearDown();
  }
  TestGrid& OpenGrid(VIEW_RECORD& view, double amount, bool tax_columns = false) {
    grid_ = std::make_unique<TestGrid>(context_, &gl_, tax_file_, helper_.get());
    grid_->SetTaxesUsed(1);
    grid_->SetTaxRetainage(1);
    grid_->SetViewTaxColumns(view.FindColumn("TTAXID") != 0, tax_columns);
    grid_->Open(view, amount);
    return *grid_;
  }
  // The lines of the current application, in order.
  std::vector<const arTransactionNode*> Lines() const {
    std::vector<const arTransactionNode*> out;
    for (const arTransactionNode* l = ar_first_line(context_->current->lines); l; l = l->next) out.push_back(l);
    return out;
  }

  std::unique_ptr<arGLAccountHelper> helper_;
  std::unique_ptr<TestGrid> grid_;
};

// Columns of the grid after the amount type (1).
constexpr short kCredit = 2, kAmount = 3;

// A receipt of 125.00 spread over two lines: each new line takes what remains and the receipt
// account.
TEST_F(PaymentDistributions, AMiscellaneousReceiptTakesWhatRemainsOnTheReceiptAccount) {
  Application(AR_PAYMENT_GL_MISCELLANEOUS);
  ColumnsView view({"TCA", "TAMT"});
  TestGrid& g = OpenGrid(view, 12500);
  Play("type 101 \"Miscellaneous\"\nkey Tab\n");
  EXPECT_EQ(g.Cell(1, kAmount).number, 12500);
  EXPECT_STREQ(g.Cell(1, kCredit).alpha, "01-4700");
  EXPECT_STREQ(g.DefaultCreditAccount(), "014700");
  Play("type 103 \"100.00\"\nkey Tab\n");  // leaving the line stores it
  EXPECT_EQ(g.Remaining(), 2500);
  Play("type 201 \"Miscellaneous\"\nkey Tab\n");
  EXPECT_EQ(g.Cell(2, kAmount).number, 2500);
  Play("button 3\n");
  EXPECT_EQ(g.Remaining(), 0);
  ASSERT_EQ(Lines().size(), 2u);
  for (const arTransactionNode* line : Lines()) {
    EXPECT_EQ(line->TATYPE, AR_AMOUNT_MISCELLANEOUS);
    EXPECT_STREQ(line->TCA, "014700");
    EXPECT_STREQ(line->TCA2, "") << "accrual only: no cash credit";
    EXPECT_STREQ(line->TTAXEX, "Non-Taxable");
    EXPECT_EQ(line->state, AR_LINE_ADDED);
  }

  // Deleting a line gives its amount back.
  Play("key Tab\nkey Up\nbutton 11\n");
  EXPECT_EQ(g.Remaining(), 2500);
  EXPECT_EQ(Lines().size(), 1u);
}

// The account list of a receipt line offers balance-sheet and revenue accounts for a ledger
// receipt, balance-sheet and cost accounts for a job-cost one; a pick goes into the line.
TEST_F(PaymentDistributions, TheAccountListFollowsThePaymentType) {
  const struct {
    short payment_type;
    const char* script;  // the list's lines: 01-2200 01-2400 01-2500 [01-4000 01-4700 01-4800]
    const char* picked;
  } cases[] = {
      {AR_PAYMENT_GL_MISCELLANEOUS, "expect lines 1 6\nselect 1 5\n", "01-4700"},
      {AR_PAYMENT_JC_MISCELLANEOUS, "expect lines 1 3\nselect 1 2\n", "01-2400"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payment_type);
    Application(c.payment_type);
    ColumnsView view({"TCA", "TAMT"});
    TestGrid& g = OpenGrid(view, 12500);
    Play("type 101 \"Miscellaneous\"\nkey Tab\n");
    Play(std::string("button 5\n") + c.script + "button OK\n");
    EXPECT_STREQ(g.Cell(1, kCredit).alpha, c.picked);
    EXPECT_EQ(gl_.account_kind, 0);
  }
}

// A receipt line is a miscellaneous one, or a tax line when taxes are fully set up.
TEST_F(PaymentDistributions, AReceiptTakesOnlyMiscellaneousOrTaxLines) {
  const struct {
    std::vector<std::string> columns;
    const char* typed;
    int message;  // 0: accepted
  } cases[] = {
      {{"TTAXID", "TAMT"}, "Billing", 10262},
      {{"TAMT"}, "Billing", 10225},
      {{"TAMT"}, "Tax", 10225},
      {{"TTAXID", "TAMT"}, "Tax", 0},
  };
  Application(AR_PAYMENT_GL_MISCELLANEOUS);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed + std::to_string(c.columns.size()));
    ColumnsView view(c.columns);
    OpenGrid(view, 5000);
    if (c.message)
      Play("type 101 \"" + std::string(c.typed) + "\"\nkey Tab\nexpect message " + std::to_string(c.message) +
           "\nanswer OK\n");
    else
      Play("type 101 \"" + std::string(c.typed) + "\"\nkey Tab\n");
    grid_.reset();
    ui::Reset();
  }
}

TEST_F(PaymentDistributions, TheRemainingAmountCountsCreditsRetainageAndThePrepaymentsOwnLine) {
  const struct {
    short amount_type, payment_type;
    double amount, retainage, total;
  } cases[] = {
      {AR_AMOUNT_MISCELLANEOUS, 5, 1000, 0, 1000},
      {AR_AMOUNT_CREDIT, 2, 1000, 0, -1000},
      {AR_AMOUNT_PREPAYMENT, 2, 1000, 0, -1000},
      {AR_AMOUNT_PREPAYMENT, 3, 1000, 0, 1000},
      {1, 2, 1000, 200, 1200},
  };
  for (const auto& c : cases) {
    arTransactionNode line{};
    line.TATYPE = c.amount_type;
    line.TAMT = c.amount;
    line.retainage = c.retainage;
    EXPECT_EQ(ar_payment_line_total(line, c.payment_type), c.total) << c.amount_type << "/" << c.payment_type;
  }
}

// Calculate: a taxable miscellaneous line of 100.00 in group ONE (6 percent) gets a tax line of
// 6.00 on the tax's credit account; a stored line goes to the second lines to be replaced.
// With the payment amount in the view the lines of an invoice's payment show what is outstanding
// on them, and an amount applied to a line stays within it, on its side: a credit line takes
// only negative amounts down to its outstanding amount.
TEST_F(PaymentDistributions, AnInvoiceLineTakesNoMoreThanIsOutstandingOnIt) {
  arActivityNode* payment = Application(AR_PAYMENT_INVOICE, "ACME");
  for (const auto& [type, outstanding] : {std::pair<short, double>{1, 10000}, {AR_AMOUNT_CREDIT, -3000}}) {
    arTransactionNode* line = ar_new_transaction_node();
    line->TATYPE = type;
    line->outstanding = outstanding;
    line->state = AR_LINE_UNCHANGED;
    ar_link_line(&payment->lines, line);
  }
  constexpr short kTypedAmount = 2, kOutstanding = 3;
  const struct {
    short line;
    const char* amount;
    bool refused;
  } cases[] = {
      // The amounts taken first: no message has been shown yet.
      {1, "100.00", false}, {2, "-30.00", false}, {1, "150.00", true},
      {1, "-10.00", true},  {2, "-40.00", true},  {2, "10.00", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.line) + " " + c.amount);
    ColumnsView view({"PAMT"});
    TestGrid& g = OpenGrid(view, 7000);
    EXPECT_EQ(g.Cell(1, kOutstanding).number, 10000);
    EXPECT_EQ(g.Cell(2, kOutstanding).number, -3000);
    const std::string cell = std::to_string(c.line * 100 + kTypedAmount);
    Play("type " + cell + " \"" + c.amount + "\"\nkey Tab\n" +
         (c.refused ? "expect message 10210\nanswer OK\n" : "expect message none\n"));
  }
}

TEST_F(PaymentDistributions, CalculateAddsTheTaxLinesOfTaxableMiscellaneousLines) {
  arActivityNode* receipt = Application(AR_PAYMENT_GL_MISCELLANEOUS);
  for (const char* group : {"ONE", ""}) {
    arTransactionNode* line = ar_new_transaction_node();
    line->TATYPE = AR_AMOUNT_MISCELLANEOUS;
    line->TAMT = 10000;
    testsupport::put_text(line->TTAXGP, group);
    testsupport::put_text(line->TTAXEX, group[0] ? "Taxable" : "Non-Taxable");
    testsupport::put_text(line->TCA, "014700");
    line->state = group[0] ? AR_LINE_UNCHANGED : AR_LINE_ADDED;
    line->TRUN = group[0] ? 1 : 0;
    ar_link_line(&receipt->lines, line);
  }
  ColumnsView view({"TTAXGP", "TTAXID", "TTAXEX", "TAMT"});
  TestGrid& g = OpenGrid(view, 20600, true);
  short status = 5;
  g.OnButton(EP_CALCULATE_TAXES_BUTTON, &status);
  EXPECT_EQ(status, C3_EXIT_STAY);
  const std::vector<const arTransactionNode*> lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  const arTransactionNode& tax = *lines[1];
  EXPECT_EQ(tax.TATYPE, AR_AMOUNT_TAX);
  EXPECT_STREQ(tax.TTAXID, "ST");
  EXPECT_EQ(tax.TAMT, 600);
  EXPECT_EQ(tax.TTAXABL, 10000);
  EXPECT_STREQ(tax.TCA, "012200");
  EXPECT_STREQ(tax.TCA2, "012200");
  EXPECT_STREQ(tax.TDA, "");
  EXPECT_EQ(lines[2]->TTAXGP[0], '\0') << "a non-taxable line gets none";
  for (const arTransactionNode* line : lines) EXPECT_EQ(line->state, AR_LINE_ADDED);
  ASSERT_NE(receipt->second_lines, nullptr);
  EXPECT_EQ(receipt->second_lines->next, nullptr) << "only the stored line is replaced";
  EXPECT_EQ(g.Remaining(), 0);
}

}  // namespace
}  // namespace paymentstest

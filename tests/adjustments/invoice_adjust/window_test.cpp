// The invoice-adjustment window on the small company: invoice 1001 adjusted through the panel and
// its distribution grid, and what the AR common library then holds.
#include "adjustments/adji_dist_grid.h"
#include "tests/adjustments/invoice_adjust/adjust_company.h"

namespace adjusttest {
namespace {

using ::testing::SizeIs;

using AdjustInvoice = AdjustInvoiceCompany;

// A credit of 500.00 without retainage, memo on: the amount spread over both lines (400.00 left
// open on the first, 100.00 of the second), the item lowered, the memo key kept.
TEST_F(AdjustInvoice, ACreditSpreadOverTheLinesLowersTheInvoiceAndAsksForAMemo) {
  Adjust("ACME", "1001",
         "expect window ADJUST/INVADJ\nexpect field 13 \"900.00\"\nexpect field 14 \"100.00\"\n"
         "expect field 9 \"900.00\"\nexpect active 3\n"
         "toggle 4\nfocus 9\ntype 9 \"500.00\"\nkey Tab\ntype 10 \"0.00\"\nkey Tab\n"
         // Leaving the last amount opens the distributions.
         "expect window ADJUST/INVSGRD\nbutton ADJUST/INVADJ 4\nexpect closed ADJUST/INVADJ\n");
  const Row item = Status("1001");
  EXPECT_EQ(item.number("SADJAMT"), -50000);
  const std::vector<Row> adjustments = Adjustments();
  ASSERT_THAT(adjustments, SizeIs(1));
  EXPECT_EQ(adjustments[0].number("AADJTYN"), ADJ_TYPE_CREDIT);
  // In receivable terms: a credit lowers the item.
  EXPECT_EQ(adjustments[0].number("AAMT"), -50000);
  std::vector<double> amounts;
  for (const Row& line : AdjustmentLines()) amounts.push_back(line.number("RAMT"));
  EXPECT_EQ(amounts, (std::vector<double>{-40000, -10000}));
  EXPECT_EQ(session_->MemoKeys().size(), 1u);
}

// A write-off of the whole invoice: every line's debit becomes the write-off account and nothing
// is left open.
TEST_F(AdjustInvoice, AWriteOffTakesTheWholeBalanceToTheWriteOffAccount) {
  Adjust("ACME", "1001",
         "select 3 \"Write off\"\nexpect field 9 \"900.00\"\nexpect field 10 \"100.00\"\n"
         "button 21\nexpect window ADJUST/INVSGRD\nbutton ADJUST/INVADJ 4\nexpect closed ADJUST/INVADJ\n");
  const Row item = Status("1001");
  EXPECT_EQ(item.number("SBALAMT"), 0);
  EXPECT_EQ(item.number("SSTAT"), AR_ITEM_PAID);
  const std::vector<Row> adjustments = Adjustments();
  ASSERT_THAT(adjustments, SizeIs(1));
  EXPECT_EQ(adjustments[0].text("ADESC"), "Write Off");
  const std::vector<Row> lines = AdjustmentLines();
  ASSERT_THAT(lines, SizeIs(2));
  for (const Row& line : lines) EXPECT_EQ(line.text("RADA"), "630000");  // as the ledger keeps it
  EXPECT_TRUE(session_->MemoKeys().empty());
}

// Bad input: an amount above the balance is cut back with a message, an adjustment type the
// window does not take returns to the one before, an empty default account stops the Finish;
// nothing is written and the adjustment id is given back on Cancel.
TEST_F(AdjustInvoice, BadInputIsRefusedWithAMessageAndNothingIsWritten) {
  PutSettings({{"SBDACT", ""}}, {});
  Adjust("ACME", "1001",
         "focus 9\ntype 9 \"1000.00\"\nkey Tab\nexpect message 10421\nanswer OK\nexpect field 9 \"900.00\"\n"
         "select 3 \"Refund\"\nexpect message \"Invalid adjustment type.\"\nanswer OK\nexpect field 3 \"Credit\"\n"
         // Bad debt without a bad-debt account in the settings.
         "select 3 \"Bad debt\"\nbutton 21\nexpect window ADJUST/INVSGRD\nbutton ADJUST/INVADJ 4\n"
         "expect message 10319\nanswer OK\nexpect open ADJUST/INVADJ\nclose ADJUST/INVADJ\n"
         "expect closed ADJUST/INVADJ\n");
  EXPECT_THAT(Adjustments(), SizeIs(0));
  EXPECT_THAT(AdjustmentLines(), SizeIs(0));
  EXPECT_EQ(Status("1001").number("SADJAMT"), 0);
  EXPECT_TRUE(session_->MemoKeys().empty());
}

}  // namespace
}  // namespace adjusttest

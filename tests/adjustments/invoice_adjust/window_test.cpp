// The invoice-adjustment window on the small company: invoice 1001 adjusted through the panel and
// its distribution grid, and what the AR common library then holds.
#include "adjustments/adji_dist_grid.h"
#include "platform/db/faults.h"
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
  EXPECT_EQ(adjustments[0].text("AADJ"), "WO0002");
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

// The settings' accounts an adjustment type puts on a revenue line (the lines' accounts already
// exchanged), by the accounting method: 1 accrual books only, 2 cash books only, 3 both.
TEST_F(AdjustInvoice, DefaultAccountsFollowTheTypeAndTheAccountingMethod) {
  PutSettings({{"SUARACT", "121000"}}, {});  // as the settings keep accounts
  LoadInvoice("ACME", "1001");
  struct Case {
    short type, method;
    const char *debit, *credit, *cash_debit, *cash_credit;
  };
  const Case cases[] = {
      {ADJ_TYPE_WRITE_OFF_AMOUNT, 1, "630000", "120000", "", ""},
      {ADJ_TYPE_WRITE_OFF_AMOUNT, 2, "400000", "120000", "", ""},
      {ADJ_TYPE_BAD_DEBT, 3, "610000", "120000", "", ""},
      {ADJ_TYPE_WRITE_OFF, 1, "630000", "120000", "", ""},
      {ADJ_TYPE_UNAPPLIED_CREDIT, 1, "211000", "120000", "", ""},
      {ADJ_TYPE_UNAPPLIED_CREDIT, 2, "400000", "120000", "121000", ""},
      {ADJ_TYPE_UNAPPLIED_DEBIT, 3, "120000", "211000", "", "121000"},
  };
  for (const Case& c : cases) {
    arActivityNode node{};
    arTransactionNode* line = ar_new_transaction_node();
    line->TATYPE = 1;
    put_text(line->TDA, "400000");
    put_text(line->TCA, "120000");
    ar_link_line(&node.lines, line);
    ar_set_adjustment_default_accounts(node, c.type, c.method, "", *session_->AccountHelper());
    EXPECT_STREQ(line->TDA, c.debit) << c.type << " " << c.method;
    EXPECT_STREQ(line->TCA, c.credit) << c.type << " " << c.method;
    EXPECT_STREQ(line->TDA2, c.cash_debit) << c.type << " " << c.method;
    EXPECT_STREQ(line->TCA2, c.cash_credit) << c.type << " " << c.method;
    x_free(line);
  }
}

// A debit of 75.00 typed on the second (material) line only: the invoice rises by it, the first
// line's share is nothing.
TEST_F(AdjustInvoice, ADebitOnOneLineRaisesTheInvoiceByThatLine) {
  Adjust("ACME", "1001",
         "select 3 \"Debit\"\nexpect field 9 \"0.00\"\nfocus 9\ntype 9 \"75.00\"\nkey Tab\nkey Tab\n"
         // The grid opens on the last line; its amount is the third cell after the units.
         "expect window ADJUST/INVSGRD\nexpect active 205\nkey Tab\nexpect active 207\ntype 207 \"75.00\"\n"
         "button ADJUST/INVADJ 3\nbutton ADJUST/INVADJ 4\nexpect closed ADJUST/INVADJ\n");
  EXPECT_EQ(Status("1001").number("SADJAMT"), 7500);
  std::vector<double> amounts;
  for (const Row& line : AdjustmentLines()) amounts.push_back(line.number("RAMT"));
  EXPECT_EQ(amounts, (std::vector<double>{0, 7500}));
}

// Lines that do not add up to the adjustment's amount: the balance panel, and going back to the
// distributions writes nothing.
TEST_F(AdjustInvoice, UnbalancedLinesAreNotWritten) {
  Adjust("ACME", "1001",
         "focus 9\ntype 9 \"500.00\"\nkey Tab\ntype 10 \"0.00\"\nkey Tab\n"
         "expect window ADJUST/INVSGRD\nkey Tab\ntype 207 \"50.00\"\nbutton ADJUST/INVADJ 3\n"
         "button ADJUST/INVADJ 4\nexpect window CB/MESSAGE\nbutton 1\nexpect open ADJUST/INVADJ\n"
         "close ADJUST/INVADJ\nexpect closed ADJUST/INVADJ\n");
  EXPECT_THAT(Adjustments(), ::testing::IsEmpty());
  EXPECT_EQ(Status("1001").number("SADJAMT"), 0);
}

// Lines dated in a closed period of the ledger, or in none: the ledger's check stops the Finish
// with its message or question, nothing is written and no memo is kept.
TEST_F(AdjustInvoice, ALineDatedWhereTheLedgerTakesNoEntriesStopsTheFinish) {
  AddClosedYear(2023);
  struct Case {
    x_date_type date;
    const char* refusal;
  };
  const Case cases[] = {
      {D(2023, 12, 15),
       "expect message \"Period 1 of fiscal year 2023 (01/01/2023 to 12/31/2023) is closed, and the "
       "general ledger does not accept entries in closed periods.\"\nanswer OK\n"},
      {D(2026, 6, 30),
       "expect message \"The accounting date 06/30/2026 lies in no General Ledger accounting period.\"\n"
       "answer OK\n"},
  };
  for (const Case& c : cases) {
    LoadInvoice("ACME", "1001");
    session_->SetSessionDate(c.date);
    PlayWhile("toggle 4\nbutton 21\nexpect window ADJUST/INVSGRD\nbutton ADJUST/INVADJ 4\n" + std::string(c.refusal) +
                  "expect open ADJUST/INVADJ\nclose ADJUST/INVADJ\nexpect closed ADJUST/INVADJ\n",
              [&] { OpenWindow(); });
    EXPECT_THAT(Adjustments(), ::testing::IsEmpty());
    EXPECT_TRUE(session_->MemoKeys().empty());
  }
}

// The memo key joins the session's only when the adjustment was written: a Finish that the
// library refuses (the disk full at its commit) keeps none, and a Finish tried again keeps one.
TEST_F(AdjustInvoice, AFinishTheLibraryRefusesKeepsNoMemoKey) {
  LoadInvoice("ACME", "1001");
  PlayWhile(
      "toggle 4\nfocus 9\ntype 9 \"500.00\"\nkey Tab\ntype 10 \"0.00\"\nkey Tab\n"
      "expect window ADJUST/INVSGRD\nbutton ADJUST/INVADJ 4\n"
      "expect message \"The entry for customer ACME could not be stored: Insufficient Disk Space\"\nanswer OK\n"
      "expect open ADJUST/INVADJ\nbutton ADJUST/INVADJ 4\nexpect closed ADJUST/INVADJ\n",
      [&] {
        OpenWindow();
        db::testing::fail_next_commit();
      });
  EXPECT_EQ(session_->MemoKeys().size(), 1u);
  ASSERT_THAT(Adjustments(), SizeIs(1));
  EXPECT_EQ(Status("1001").number("SADJAMT"), -50000);
}

// An invoice without distribution lines has nothing to spread an adjustment over: the window
// says so and closes, giving its adjustment id back.
TEST_F(AdjustInvoice, AnInvoiceWithoutDistributionsIsNotAdjusted) {
  LoadInvoice("ACME", "1003");
  const short file = session_->Context()->activity_file;
  const x_date_type date = session_->Context()->current->ADATE;
  const short item = session_->Context()->current->ASSEQ;
  for (short read = xio_rd_first(file, AR_DISTRIBUTION_RECORD, 0, 1); read == XIO_OK;
       read = xio_rd_next(file, AR_DISTRIBUTION_RECORD, 0, 1)) {
    const x_date_type of = ar_record_value(file, AR_DISTRIBUTION_RECORD, "RDATE").date;
    if (std::string(ar_record_value(file, AR_DISTRIBUTION_RECORD, "RCUST").alpha) == "ACME" &&
        xd_compare_dates(&of, &date) == 0 && ar_record_value(file, AR_DISTRIBUTION_RECORD, "RSSEQ").number == item)
      ASSERT_EQ(xio_del_record(file, AR_DISTRIBUTION_RECORD), XIO_OK);
    else xio_unlock_record(file, AR_DISTRIBUTION_RECORD);
  }
  PlayWhile(
      "expect message \"This invoice has no distributions to adjust.\"\nanswer OK\n"
      "expect closed ADJUST/INVADJ\n",
      [&] { OpenWindow(); });
  EXPECT_THAT(Adjustments(), ::testing::IsEmpty());
  // The id the window took (the one after the settings' last, WO0001) is offered again.
  arDocumentText next{};
  session_->AdjustmentNumbers()->Next(next);
  EXPECT_STREQ(next, "WO0002");
}

// In the distributions of a full-balance adjustment a line takes at most what is outstanding on
// it; a line taken in part leaves its units.
TEST_F(AdjustInvoice, ALineOfACreditTakesAtMostItsOutstandingAmount) {
  Adjust("BRIGHT", "1004",
         "button 21\nexpect window ADJUST/INVSGRD\nexpect field 105 \"4.00\"\nkey Up\nexpect active 105\nkey Tab\n"
         "expect active 107\ntype 107 \"450.00\"\nkey Tab\nexpect message 10382\nanswer OK\nexpect active 107\n"
         "type 107 \"300.00\"\nkey Tab\nexpect field 105 \"0.00\"\nclose ADJUST/INVADJ\n"
         "expect closed ADJUST/INVADJ\n");
  EXPECT_THAT(Adjustments(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace adjusttest

// Post Entries on the sample company: the program runs with its windows and the user posts from
// the hub; then the batches, the open items, the ledger, the customer totals and the report are
// read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "suite/interfaces/posting.h"
#include "tests/processing/processing_company.h"

namespace {

using artest::Row;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::SizeIs;

class PostEntries : public proctest::ProcessingCompany {
 protected:
  short LastStatus() { return proctest::ProcessingCompany::LastStatus(3203); }
};

// Without ranges every batch waiting is posted: SAMPLE2 (CITY 1003, ACME 1004) and DEP0311
// (BRIGHT's payment). A second run finds nothing more to post.
TEST_F(PostEntries, WithoutRangesEveryBatchWaitingIsPostedOnce) {
  EXPECT_EQ(BatchRecords(), (std::set<std::string>{"DEP0311", "SAMPLE2"}));
  PostAll();
  if (HasFatalFailure()) return;
  EXPECT_EQ(LastStatus(), QV_TASK_SUCCEEDED);
  EXPECT_TRUE(BatchRecords().empty());

  using Open = std::tuple<std::string, std::string, double, double>;  // customer, invoice, balance, status
  std::vector<Open> items;
  for (const Row& s : artest::rows(open(AR_OPEN_ACTIVITY_FILE), 1))
    items.emplace_back(s.text("SCUST"), s.text("SINV"), s.number("SBALAMT"), s.number("SSTAT"));
  EXPECT_THAT(items, ElementsAre(Open{"ACME", "1001", 817500, AR_ITEM_UNPAID}, Open{"ACME", "1004", 100000, AR_ITEM_UNPAID},
                                 Open{"BRIGHT", "1002", 0, AR_ITEM_PAID}, Open{"CITY", "1003", 1038000, AR_ITEM_UNPAID}));

  // One balanced entry per date: SAMPLE2's invoices are of two dates.
  for (const auto& [batch, count] : {std::pair{"SAMPLE2", 2u}, std::pair{"DEP0311", 1u}}) {
    SCOPED_TRACE(batch);
    const std::vector<artest::LedgerEntry> entries = artest::ledger_entries(Ledger(), batch);
    ASSERT_THAT(entries, SizeIs(count));
    for (const artest::LedgerEntry& entry : entries) {
      EXPECT_GT(entry.debits, 0);
      EXPECT_EQ(entry.credits, entry.debits);
    }
  }

  // Posting keeps each customer's totals: what it owes is the balance of its posted items; the
  // invoices and payments posted, by the sample's own postings and here, count in this year
  // (SYED 2026-12-31).
  const std::map<std::string, Row> totals = Totals();
  ASSERT_EQ(totals.count("ACME"), 1u);
  ASSERT_EQ(totals.count("CITY"), 1u);
  ASSERT_EQ(totals.count("BRIGHT"), 1u);
  EXPECT_EQ(totals.at("ACME").number("CTARTOT"), 917500);
  EXPECT_EQ(totals.at("ACME").number("CTBYTD"), 1832500);  // 1001 and 1004
  EXPECT_EQ(totals.at("ACME").number("CTPYTD"), 1080000);
  EXPECT_EQ(totals.at("ACME").number("CTRETBL"), 165000);
  EXPECT_EQ(totals.at("CITY").number("CTARTOT"), 1038000);
  EXPECT_EQ(totals.at("CITY").number("CTBYTD"), 1000000);
  EXPECT_EQ(totals.at("CITY").number("CTTBILY"), 1038000);
  EXPECT_EQ(totals.at("CITY").number("CTRETBL"), 38000);
  EXPECT_EQ(totals.at("CITY").number("CTBNY"), 0);
  EXPECT_EQ(totals.at("BRIGHT").number("CTARTOT"), 0);
  EXPECT_EQ(totals.at("BRIGHT").number("CTTBILY"), 404250);
  EXPECT_EQ(totals.at("BRIGHT").number("CTPYTD"), 404250);
  EXPECT_EQ(totals.at("BRIGHT").number("CTRETBL"), 0);

  const std::string report = Report();
  EXPECT_THAT(report, HasSubstr("SAMPLE2"));
  EXPECT_THAT(report, HasSubstr("DEP0311"));
  EXPECT_THAT(report, Not(HasSubstr("Not posted")));

  PostAll();
  if (HasFatalFailure()) return;
  EXPECT_EQ(LastStatus(), QV_TASK_SUCCEEDED);
  EXPECT_THAT(Report(), HasSubstr("No batches within the ranges."));
  EXPECT_THAT(artest::ledger_entries(Ledger(), "SAMPLE2"), SizeIs(2)) << "posted once";
}

// A batch the receivables refuse (a line without its ledger account) stays whole for a later
// run: nothing of it reaches the ledger, the other batch is posted, the report names it and the
// task ends with status 3.
TEST_F(PostEntries, ABatchThatCannotBePostedIsLeftWholeAndListed) {
  const short transactions = open(AR_OPEN_TRANSACTION_FILE);
  bool blanked = false;
  for (short read = xio_rd_first(transactions, 1, 1, 0); read == XIO_OK && !blanked;
       read = xio_rd_next(transactions, 1, 1, 0)) {
    x_value_def batch{};
    xio_get_field(transactions, 1, xio_num(transactions, 2, 1, "TBATCH"), &batch);
    if (std::string(batch.alpha) != "SAMPLE2") continue;
    ASSERT_EQ(xio_put_text(transactions, 1, xio_num(transactions, 2, 1, "TDA"), ""), XIO_OK);
    ASSERT_EQ(xio_rep_record(transactions, 1), XIO_OK);
    blanked = true;
  }
  ASSERT_TRUE(blanked);
  xio_cls_file(transactions);
  ar_release_ar_common_module();

  Play("command 3203\nexpect window PRINT/HUB\nbutton Print\nanswer OK\nanswer OK\n");
  if (HasFatalFailure()) return;
  EXPECT_EQ(LastStatus(), QV_TASK_FAILED);
  EXPECT_EQ(BatchRecords(), (std::set<std::string>{"SAMPLE2"}));
  EXPECT_TRUE(artest::ledger_entries(Ledger(), "SAMPLE2").empty());
  EXPECT_THAT(artest::ledger_entries(Ledger(), "DEP0311"), SizeIs(1));
  const std::string report = Report();
  EXPECT_THAT(report, HasSubstr("Not posted"));
  EXPECT_THAT(report, HasSubstr("1 batch is left unposted"));
}

}  // namespace

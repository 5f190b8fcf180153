// The month end and year end of the sample company as a user works: the program runs with its
// windows and a macro file posts the batches waiting, ages the receivables, moves BRIGHT's paid
// invoice to history and back and closes the year, checking the files on the way; then the
// ledger, the settings and the reports are read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/task.h"
#include "platform/base/date.h"
#include "tests/processing/processing_company.h"
#include "tests/support/read_file.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::SizeIs;

class MonthEnd : public proctest::ProcessingCompany {
 protected:
  void SetUp() override {
    proctest::ProcessingCompany::SetUp();
    if (HasFatalFailure()) return;
    AgeByInvoiceDateInDays();
  }

  // The text of the report of a task's run (Reports/"task date run".txt).
  std::string ReportOf(const std::string& task, int run) {
    return testsupport::ReadFile(folder_ / "Reports" / (task + " 2026-03-16 " + std::to_string(run) + ".txt"));
  }
  double LastRun() {
    const short transactions = open(AR_OPEN_TRANSACTION_FILE);
    xio_rd_header(transactions, 1, 0);
    x_value_def value{};
    xio_get_field(transactions, 0, xio_num(transactions, 1, 1, "LASTRUN"), &value);
    xio_cls_file(transactions);
    return value.number;
  }
};

TEST_F(MonthEnd, AMacroPostsAgesMovesToHistoryAndBackAndClosesTheYear) {
  if (HasFatalFailure()) return;
  const double run_before = LastRun();
  PlayMacro(SCENARIO_MACRO);
  if (HasFatalFailure()) return;

  // Posted once: one balanced ledger entry per batch and date (SAMPLE2's invoices are of two).
  for (const auto& [batch, count] : {std::pair{"SAMPLE2", 2u}, std::pair{"DEP0311", 1u}}) {
    SCOPED_TRACE(batch);
    const std::vector<artest::LedgerEntry> entries = artest::ledger_entries(Ledger(), batch);
    ASSERT_THAT(entries, SizeIs(count));
    for (const artest::LedgerEntry& entry : entries) {
      EXPECT_GT(entry.debits, 0);
      EXPECT_EQ(entry.credits, entry.debits);
    }
  }
  const std::string posted = ReportOf("Post Entries", 1);
  EXPECT_THAT(posted, HasSubstr("SAMPLE2"));
  EXPECT_THAT(posted, HasSubstr("DEP0311"));
  EXPECT_THAT(posted, Not(HasSubstr("Not posted")));
  EXPECT_THAT(ReportOf("Post Entries", 2), HasSubstr("No batches within the ranges."));

  EXPECT_EQ(Setting([](arSettings& s) { return xd_to_iso(s.SAGEDAT.Get()); }), "2026-04-30");
  const std::string aged = ReportOf("Age Receivable Balances", 1);
  EXPECT_THAT(aged, HasSubstr("Age Receivable Balances"));
  EXPECT_THAT(aged, HasSubstr("ACME       Acme Construction Lt          0.00          0.00      1,200.00      8,175.00"));
  EXPECT_THAT(aged, HasSubstr("10,380.00"));
  // The customers without any posted entry have no totals record to age.
  EXPECT_THAT(aged, HasSubstr("ERRORS ENCOUNTERED\n"
                              "Unable to age balances for customer DORMANT.  Entries have not been posted.\n"
                              "Unable to age balances for customer SLOWPAY.  Entries have not been posted.\n"));

  // 1002's transactions came back under a run of their own, numbered from 1.
  const double run = LastRun();
  EXPECT_GT(run, run_before);
  std::vector<std::pair<double, double>> transactions;
  for (const artest::Row& t : artest::rows(open(AR_OPEN_TRANSACTION_FILE), 1, 2))
    if (t.text("TCUST") == "BRIGHT") transactions.emplace_back(t.number("TRUN"), t.number("TSEQ"));
  EXPECT_THAT(transactions, ElementsAre(std::pair{run, 1.0}, std::pair{run, 2.0}));

  EXPECT_EQ(Setting([](arSettings& s) { return xd_to_iso(s.SYED.Get()); }), "2027-12-31");
}

}  // namespace

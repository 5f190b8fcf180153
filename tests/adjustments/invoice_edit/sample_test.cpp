// An edit of a posted invoice on the sample company, played by a macro in the running program
// and posted: the item grows by what the edit adds, the batch carries only that, and the ledger
// takes it once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/print/printer.h"
#include "suite/interfaces/posting.h"
#include "tests/adjustments/scenario/adjust_sample.h"
#include "tests/support/read_file.h"

namespace {

using adjusttest::AdjustScenario;
using artest::Row;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr const char* kBatch = "1";  // the task's first batch

TEST_F(AdjustScenario, AnEditOfAPostedInvoicePostsOnlyWhatItAdds) {
  PlayMacro(EDIT_MACRO);
  if (HasFatalFailure()) return;

  const Row item = Item("ACME", "1004");
  EXPECT_EQ(item.number("SINVAMT"), 105000) << "1,000.00 and the 50.00 added";
  EXPECT_EQ(item.number("SBALAMT"), 105000);
  for (const Row& a : artest::rows(Activity(), AR_ACTIVITY_RECORD)) {
    if (a.text("AINV") != "1004") continue;
    EXPECT_EQ(a.text("ADESC"), "Change order 2, revised");
    EXPECT_EQ(a.number("AAMT"), 105000);
  }

  // The adjustment batch carries the 50.00, not the invoice again.
  const short transactions = open(AR_OPEN_TRANSACTION_FILE);
  double batch = 0;
  for (const Row& t : artest::rows(transactions, 1, 1))
    if (t.text("TBATCH") == kBatch && t.number("TSOURCE") == AR_SOURCE_ADJUSTMENTS) batch += t.number("TAMT");
  EXPECT_EQ(batch, 5000);

  // Posted once: every entry of the batch balanced, the receivable raised by 50.00; Post Entries
  // finds nothing left.
  const short ledger = OpenThrough(3100, GL_OPEN_MASTER_FILE, short{0}, short{0});
  const std::vector<artest::LedgerEntry> entries = artest::ledger_entries(ledger, kBatch);
  ASSERT_THAT(entries, Not(IsEmpty()));
  std::map<std::string, double> accounts;
  for (const artest::LedgerEntry& entry : entries) {
    EXPECT_EQ(entry.credits, entry.debits);
    for (const auto& [account, amount] : entry.accounts) accounts[account] += amount;
  }
  EXPECT_EQ(accounts["120000"], 5000);
  for (const Row& e : artest::rows(ledger, AR_GL_ENTRY_RECORD)) {
    if (e.number("ESOURCE") != AR_SOURCE_ADJUSTMENTS) continue;
    const x_date_type date = e.date("EDATE");
    EXPECT_EQ(std::tie(date.year, date.month, date.day), std::make_tuple(2026, 4, 15)) << "the date of the change";
  }
  std::vector<std::string> reports;
  for (const auto& entry : std::filesystem::directory_iterator(xp_report_folder()))
    reports.push_back(entry.path().filename().string());
  std::sort(reports.begin(), reports.end());
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_THAT(testsupport::ReadFile(xp_report_folder() / reports[1]), HasSubstr("No batches within the ranges."));
}

// A contract put on an invoice with lines takes its lines (the user agreeing); an invoice without
// lines is not stored, and a cancelled edit leaves the invoice, its lines and the batch as they
// were.
TEST_F(AdjustScenario, AContractChangeTakesTheLinesAndAnInvoiceWithoutLinesIsRefused) {
  PlayMacro(CONTRACT_MACRO);
  if (HasFatalFailure()) return;
  int lines = 0;
  for (const Row& a : artest::rows(Activity(), AR_ACTIVITY_RECORD)) {
    if (a.text("AINV") != "1004") continue;
    EXPECT_EQ(a.text("ACNTRT"), "");
    for (const Row& r : artest::rows(Activity(), AR_DISTRIBUTION_RECORD))
      lines += r.text("RCUST") == "ACME" && r.number("RSSEQ") == a.number("ASSEQ") &&
               r.date("RDATE").day == a.date("ADATE").day && r.date("RDATE").month == a.date("ADATE").month;
  }
  EXPECT_EQ(lines, 2);
  const short transactions = open(AR_OPEN_TRANSACTION_FILE);
  for (const Row& t : artest::rows(transactions, 1, 1)) EXPECT_NE(t.number("TSOURCE"), AR_SOURCE_ADJUSTMENTS);
}

}  // namespace

// Adjust Receivables on the sample company as a user works: a copy of the sample whose retainage
// conversion ran (RRTCRT 1) and whose batches SAMPLE2 and DEP0311 are posted. A macro file plays
// the adjustments in the running program's windows, finishes and posts; then the open items, the
// reports and the books are read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "entry/activity_records.h"
#include "platform/base/paths.h"
#include "platform/print/printer.h"
#include "suite/interfaces/posting.h"
#include "tests/adjustments/scenario/adjust_sample.h"
#include "tests/suite/arcommon/records.h"
#include "tests/support/read_file.h"

namespace {

namespace fs = std::filesystem;
using artest::Row;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr const char* kBatch = "1";  // the task's first batch

using adjusttest::AdjustScenario;

// The sample's 1001 owes 7,975.00 before (200.00 of its retainage billed on 1001R); 1004 1,000.00 of two lines; 1003 10,380.00 with its
// retainage.
TEST_F(AdjustScenario, AMacroCreditsDebitsVoidsAndWritesOffInTheWindowsAndPostsTheBatch) {
  PlayMacro(SCENARIO_MACRO);
  if (HasFatalFailure()) return;

  // 1001 credited 500.00 and debited 75.00.
  const Row credited = Item("ACME", "1001");
  EXPECT_EQ(credited.number("SADJAMT"), -42500);
  EXPECT_EQ(credited.number("SBALAMT"), 797500 - 42500);
  EXPECT_EQ(credited.number("SSTAT"), AR_ITEM_UNPAID);

  // 1004 void, its records kept: the invoice hidden beside its hidden reversal, its lines and
  // transactions still there.
  const Row voided = Item("ACME", "1004");
  EXPECT_EQ(voided.number("SSTAT"), AR_ITEM_VOID);
  std::vector<double> states;
  for (const Row& a : artest::rows(Activity(), AR_ACTIVITY_RECORD))
    if (a.text("AINV") == "1004") states.push_back(a.number("ASTAT"));
  EXPECT_EQ(states, (std::vector<double>{AR_ACTIVITY_HIDDEN, AR_ACTIVITY_HIDDEN}));
  int lines = 0;
  for (const Row& r : artest::rows(Activity(), AR_DISTRIBUTION_RECORD))
    if (r.text("RCUST") == "ACME" && r.date("RDATE").day == 5) ++lines;  // 1004 is of 5 March
  EXPECT_EQ(lines, 4) << "the invoice's two lines and their reversal";

  // 1003 written off whole.
  const Row written_off = Item("CITY", "1003");
  EXPECT_EQ(written_off.number("SBALAMT"), 0);
  EXPECT_EQ(written_off.number("SSTAT"), AR_ITEM_PAID);

  // The memo of the credit, the journal of the four adjustments and the edit lists, as text;
  // then the report of Post Entries, which found nothing to post.
  std::vector<std::string> reports;
  for (const auto& entry : fs::directory_iterator(xp_report_folder())) reports.push_back(entry.path().filename().string());
  std::sort(reports.begin(), reports.end());
  ASSERT_THAT(reports, ElementsAre("Adjust Receivables 2026-03-16 1.txt", ::testing::StartsWith("Post Entries")));
  EXPECT_THAT(testsupport::MeaningfulLines(testsupport::ReadFile(xp_report_folder() / reports[0])),
              ElementsAreArray(testsupport::MeaningfulLines(testsupport::ReadFile(SCENARIO_JOURNAL))));
  EXPECT_THAT(testsupport::ReadFile(xp_report_folder() / reports[1]), HasSubstr("No batches within the ranges."));

  // The ledger's entries of the batch on journal 3, at the session's date, each balanced; the
  // write-off to the write-off account.
  const short ledger = OpenThrough(3100, GL_OPEN_MASTER_FILE, short{0}, short{0});
  std::vector<std::string> dates;
  for (const Row& e : artest::rows(ledger, AR_GL_ENTRY_RECORD)) {
    if (e.number("ESOURCE") != AR_SOURCE_ADJUSTMENTS) continue;
    EXPECT_EQ(e.text("EBATCH"), kBatch);
    EXPECT_EQ(e.number("EJRN"), 3);
    const x_date_type d = e.date("EDATE");
    dates.push_back(fmt::format("{}-{:02}-{:02}", d.year, d.month, d.day));
  }
  EXPECT_THAT(dates, ElementsAre("2026-03-31")) << "one entry: one journal, date and basis";
  const std::vector<artest::LedgerEntry> entries = artest::ledger_entries(ledger, kBatch);
  ASSERT_THAT(entries, Not(IsEmpty()));
  std::map<std::string, double> accounts;
  for (const artest::LedgerEntry& entry : entries) {
    EXPECT_EQ(entry.credits, entry.debits);
    for (const auto& [account, amount] : entry.accounts) accounts[account] += amount;
  }
  EXPECT_EQ(accounts["630000"], 1038000);
}

// Run 1: ACME's 55012 unapplied (1001 open 10,800.00 more, an unapplied payment of 10,800.00 on
// 2110-00); ACME's 1004 edited (its first line 1,250.00 to 1,300.00, a new description: the
// invoice 1,050.00, the batch carrying the 50.00 and not the invoice again); BRIGHT's 9871 moved
// to CITY (1002 open 4,042.50 again, CITY's unapplied payment of 4,042.50 dated 11 March 2026, the
// deposit item naming CITY). Run 2: the 10,800.00 applied as 10,000.00 to 1001 and 800.00 to
// 1004; 1,000.00 of CITY's payment refunded (split into 1,000.00 refunded and 3,042.50 left, the
// refund account credited); ACME's activity filtered on job J100 with unapplied activity hidden.
// The filter lists 1001 and also 1001R, the billing of 1001's retainage: its item has no job of
// its own but its line carries J100, and an item is found through a job on its lines. Each run
// prints its journal and posts its batch once, each ledger entry balanced.
TEST_F(AdjustScenario, TwoRunsUnapplyEditMoveApplyRefundAndFilter) {
  const double open_1001 = Item("ACME", "1001").number("SBALAMT");
  const double open_1002 = Item("BRIGHT", "1002").number("SBALAMT");
  const auto unapplied = [&] {
    std::map<std::string, double> amounts;
    for (const Row& a : artest::rows(Activity(), AR_ACTIVITY_RECORD))
      if (a.number("ASTYPE") == AR_STATUS_UNAPPLIED)
        amounts[a.text("ACUST") + " " + a.text("APMT")] += a.number("AAMT");
    return amounts;
  };
  const auto transactions_of = [&](const char* batch, const char* invoice) {
    double amount = 0;
    for (const Row& t : artest::rows(open(AR_OPEN_TRANSACTION_FILE), 1, 1))
      if (t.text("TBATCH") == batch && t.number("TSOURCE") == AR_SOURCE_ADJUSTMENTS && t.text("TINV") == invoice)
        amount += t.number("TAMT");
    return amount;
  };

  PlayMacro(RUN1_MACRO);
  if (HasFatalFailure()) return;
  EXPECT_EQ(Item("ACME", "1001").number("SBALAMT"), open_1001 + 1080000);
  EXPECT_EQ(Item("BRIGHT", "1002").number("SBALAMT"), open_1002 + 404250);
  const Row edited = Item("ACME", "1004");
  EXPECT_EQ(edited.number("SINVAMT"), 105000);
  EXPECT_EQ(edited.number("SBALAMT"), 105000);
  for (const Row& a : artest::rows(Activity(), AR_ACTIVITY_RECORD))
    if (a.text("AINV") == "1004") {
      EXPECT_EQ(a.text("ADESC"), "Change order 2, revised");
    }
  EXPECT_EQ(transactions_of(kBatch, "1004"), 5000) << "the 50.00 added, not the invoice again";
  EXPECT_EQ(unapplied(), (std::map<std::string, double>{{"ACME 55012", -1080000}, {"CITY 9871", -404250}}));
  std::vector<std::string> payers;
  for (const Row& p : artest::rows(Activity(), 5))
    if (p.text("PAYMENT") == "9871") payers.push_back(p.text("PCUST"));
  EXPECT_THAT(payers, ElementsAre("CITY")) << "the deposit item names CITY";
  for (const Row& a : artest::rows(Activity(), AR_ACTIVITY_RECORD))
    if (a.text("ACUST") == "CITY" && a.number("ASTYPE") == AR_STATUS_UNAPPLIED) {
      const x_date_type date = a.date("ADATE");
      EXPECT_EQ(std::make_tuple(date.year, date.month, date.day), std::make_tuple(2026, 3, 11)) << "the deposit date";
    }

  PlayMacro(RUN2_MACRO);
  if (HasFatalFailure()) return;
  EXPECT_EQ(Item("ACME", "1001").number("SBALAMT"), open_1001 + 1080000 - 1000000);
  EXPECT_EQ(Item("ACME", "1004").number("SBALAMT"), 105000 - 80000);
  EXPECT_EQ(unapplied(), (std::map<std::string, double>{{"ACME 55012", 0}, {"CITY 9871", -304250}}))
      << "the credit applied in full is consumed; CITY keeps what was not refunded";
  std::vector<double> city_payments, refunds;
  for (const Row& a : artest::rows(Activity(), AR_ACTIVITY_RECORD)) {
    if (a.text("ACUST") != "CITY" || a.number("ASTYPE") != AR_STATUS_UNAPPLIED) continue;
    (a.number("ATYPE") == AR_ACTIVITY_PAYMENT ? city_payments : refunds).push_back(a.number("AAMT"));
  }
  EXPECT_THAT(city_payments, ::testing::UnorderedElementsAre(-100000, -304250)) << "the payment split";
  EXPECT_THAT(refunds, ElementsAre(100000));

  // The journal of each run, as text.
  std::vector<std::string> reports;
  for (const auto& entry : fs::directory_iterator(xp_report_folder()))
    reports.push_back(entry.path().filename().string());
  std::sort(reports.begin(), reports.end());
  ASSERT_THAT(reports, ElementsAre("Adjust Receivables 2026-03-16 1.txt", "Adjust Receivables 2026-03-16 2.txt"));
  EXPECT_THAT(testsupport::MeaningfulLines(testsupport::ReadFile(xp_report_folder() / reports[0])),
              ElementsAreArray(testsupport::MeaningfulLines(testsupport::ReadFile(RUN1_JOURNAL))));
  EXPECT_THAT(testsupport::MeaningfulLines(testsupport::ReadFile(xp_report_folder() / reports[1])),
              ElementsAreArray(testsupport::MeaningfulLines(testsupport::ReadFile(RUN2_JOURNAL))));

  // Each run's batch posted once to the ledger, each entry balanced; to the cent what each moved.
  // Run 1: the unapplied payment off receivables, the 50.00 of the edit, 9871's 4,042.50 (with
  // its retainage) back on BRIGHT's receivable and onto CITY's unapplied payment. Run 2: the
  // 10,800.00 applied, the refund off the unapplied payments to the refund account.
  const short ledger = OpenThrough(3100, GL_OPEN_MASTER_FILE, short{0}, short{0});
  const std::map<std::string, std::map<std::string, double>> moved = {
      {"1", {{"120000", 1489250}, {"211000", -1484250}, {"400000", -5000}}},
      {"2", {{"120000", -1080000}, {"211000", 1180000}, {"200000", -100000}}}};
  for (const auto& [batch, expected] : moved) {
    const std::vector<artest::LedgerEntry> entries = artest::ledger_entries(ledger, batch);
    EXPECT_THAT(entries, Not(IsEmpty())) << "batch " << batch;
    std::map<std::string, double> accounts;
    for (const artest::LedgerEntry& entry : entries) {
      EXPECT_EQ(entry.credits, entry.debits) << "batch " << batch;
      for (const auto& [account, amount] : entry.accounts) accounts[account] += amount;
    }
    std::erase_if(accounts, [](const auto& entry) { return entry.second == 0; });
    EXPECT_EQ(accounts, expected) << "batch " << batch;
  }
}

}  // namespace

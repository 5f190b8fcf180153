// Importing invoices on the sample company as the background run does: the clerk's file with a
// good invoice, one with an amount type that does not exist and one for a customer on hold; what
// is written, reported, listed and copied to the reject file; then Post Entries posts the batch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/base/date.h"
#include "suite/interfaces/wire.h"
#include "tests/processing/import/import_company.h"
#include "tests/support/program.h"
#include "tests/support/read_file.h"

namespace imptest {
namespace {

using ::testing::HasSubstr;

using ImportRun = ImportCompany;

const std::string kBright = I("BRIGHT", "", "100.00") + D({.type = "11", .amount = "100.00"});
// SLOWPAY's invoice is 2101: the sample's billing module holds 2001 already, a duplicate.
const std::string kClerksFile =
    I("ACME", "", "1500.00", "150.00") +
    D({.type = "1", .amount = "1000.00", .retainage = "100.00", .job = "J100", .tax_group = ""}) +
    D({.type = "2", .amount = "500.00", .retainage = "50.00", .job = "J100", .tax_group = ""}) + kBright +
    I("SLOWPAY", "2101", "800.00", "", "2026-04-02") + D({.type = "3", .amount = "800.00"});

TEST_F(ImportRun, TheClerksFileImportsTwoInvoicesRejectsOneAndPostsOnce) {
  if (HasFatalFailure()) return;
  PostAll();  // the sample's own batches first
  const std::vector<std::string> before = Invoices();
  const std::set<std::string> batches_before = BatchRecords();
  const arImportTotals totals = Import(kClerksFile);
  EXPECT_EQ(totals.imported, 2);
  EXPECT_EQ(totals.amount, 230000);
  EXPECT_EQ(totals.retainage, 15000);
  std::vector<std::string> after = Invoices();
  EXPECT_EQ(after.size(), before.size() + 2);
  EXPECT_THAT(after, ::testing::IsSupersetOf({"ACME 1005", "SLOWPAY 2101"}));
  EXPECT_EQ(Lines("1005"), (std::vector<std::string>{"1 100000 10000 120000 400000 125000 NH ",
                                                     "2 50000 5000 120000 400000 125000 NH "}));
  EXPECT_EQ(Lines("2101"), (std::vector<std::string>{"3 80000 0 120000 400000  NH "}));
  EXPECT_EQ(rejections_, (std::vector<std::string>{"      2 Invalid amount type.: 11 (629)"}));
  EXPECT_EQ(Rejects(), kBright);
  EXPECT_THAT(report_, HasSubstr("2,300.00"));
  EXPECT_THAT(report_, HasSubstr("150.00"));
  EXPECT_THAT(report_, HasSubstr("is on hold. (627)"));
  EXPECT_THAT(report_, HasSubstr("Number of invoices imported:                2"));

  // The import batch waits for Post Entries, which posts it once, balanced.
  std::set<std::string> batch = BatchRecords();
  for (const std::string& b : batches_before) batch.erase(b);
  ASSERT_EQ(batch.size(), 1u);
  for (const Row& b : artest::rows(open(AR_OPEN_TRANSACTION_FILE), 2, 1))
    if (b.text("BATCH") == *batch.begin()) {
      EXPECT_EQ(b.number("BSOURCE"), AR_SOURCE_IMPORT);
    }
  const std::vector<artest::LedgerEntry> ledger_before = artest::ledger_entries(Ledger(), *batch.begin());
  PostAll();
  EXPECT_EQ(BatchRecords(), batches_before);
  // Batch ids are numbered per source: the ledger may hold older entries of another batch "1".
  std::vector<artest::LedgerEntry> entries = artest::ledger_entries(Ledger(), *batch.begin());
  entries.erase(entries.begin(), entries.begin() + static_cast<long>(ledger_before.size()));
  // One entry per accounting date (1 and 2 April), each balanced.
  ASSERT_EQ(entries.size(), 2u) << *batch.begin();
  std::map<std::string, double> accounts;
  for (const artest::LedgerEntry& e : entries) {
    EXPECT_EQ(e.debits, e.credits);
    for (const auto& [account, amount] : e.accounts) accounts[account] += amount;
  }
  EXPECT_EQ(accounts, (std::map<std::string, double>{{"120000", 230000}, {"125000", 15000}, {"400000", -245000}}));
  for (const Row& a : artest::rows(open(AR_OPEN_ACTIVITY_FILE), 2))
    if (a.text("AINV") == "1005" || a.text("AINV") == "2101") {
      EXPECT_EQ(a.number("ASTAT"), AR_ACTIVITY_POSTED);
    }
}

// The same file imported by the program replaying a macro (a process of its own, as a clerk's
// recorded run): the window takes the files, the run imports, Post Entries posts.
TEST_F(ImportRun, AMacroReplayImportsTheClerksFileAndPostEntriesPostsIt) {
  if (HasFatalFailure()) return;
  std::ofstream(ImportFile(), std::ios::binary) << kClerksFile;
  std::string macro = testsupport::ReadFile(CLERKS_MACRO);
  for (size_t at = macro.find("@FOLDER@"); at != std::string::npos; at = macro.find("@FOLDER@"))
    macro.replace(at, 8, folder_.string());
  const fs::path file = folder_.string() + ".clerk.mac";
  std::ofstream(file) << macro;
  std::string log;
  EXPECT_EQ(testsupport::RunProgram({AR_PROGRAM, "--company", folder_.string(), "--macro", file.string()}, &log),
            QV_EXIT_OK)
      << log;
  fs::remove(file);
  EXPECT_EQ(Rejects(), kBright);
  std::string report;
  for (const auto& entry : fs::directory_iterator(folder_ / "Reports"))
    if (entry.path().filename().string().starts_with("Import Invoices") && entry.path().extension() == ".txt")
      report = testsupport::ReadFile(entry.path());
  for (const char* line :
       {"Number of invoices imported:                2", "Amount:                               2,300.00",
        "Retainage amount:                       150.00", "      2 Invalid amount type.: 11 (629)",
        "Invoice: SLOWPAY 2101 04-02-2026", "Customer SLOWPAY is on hold. (627)"})
    EXPECT_THAT(report, HasSubstr(line)) << report;
  // Posted once: nothing waits, both invoices are posted.
  EXPECT_TRUE(BatchRecords().empty());
  for (const Row& a : artest::rows(open(AR_OPEN_ACTIVITY_FILE), 2))
    if (a.text("AINV") == "1005" || a.text("AINV") == "2101") {
      EXPECT_EQ(a.number("ASTAT"), AR_ACTIVITY_POSTED) << a.text("AINV");
    }
}

// A run that stores nothing leaves no batch of its own: the import file gone by the time the run
// reads it, or every invoice rejected. The batch the user chose keeps what it held.
TEST_F(ImportRun, ARunThatStoresNothingLeavesNoBatchOfItsOwn) {
  if (HasFatalFailure()) return;
  const std::set<std::string> before = BatchRecords();
  fs::remove(ImportFile());
  EXPECT_EQ(ImportAgain().imported, 0);
  EXPECT_THAT(report_, HasSubstr("cannot be read"));
  EXPECT_EQ(BatchRecords(), before) << "the file was missing";
  EXPECT_EQ(Import(kBright).imported, 0);
  EXPECT_EQ(BatchRecords(), before) << "every invoice was rejected";

  const std::string acme = I("ACME", "4301", "100.00") + D({.type = "1", .amount = "100.00"});
  ASSERT_EQ(Import(acme).imported, 1);
  std::set<std::string> chosen = BatchRecords();
  for (const std::string& b : before) chosen.erase(b);
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(Import(kBright, *chosen.begin()).imported, 0);
  EXPECT_TRUE(BatchRecords().count(*chosen.begin())) << "the chosen batch holds ACME's 4301";
  EXPECT_THAT(Invoices(), ::testing::Contains("ACME 4301"));
}

// With the user the window only takes the choices for the background run: nothing is imported.
TEST_F(ImportRun, AnInteractiveRunWritesNothing) {
  if (HasFatalFailure()) return;
  std::ofstream(ImportFile(), std::ios::binary) << kClerksFile;
  const std::vector<std::string> before = Invoices();
  const double last_invoice = LastInvoice();
  Play("command 7045\nexpect window IMPORT/HUB\ntype 1 \"" + ImportFile().string() + "\"\ntype 2 \"" +
       RejectFile().string() + "\"\nbutton Run\nanswer OK\nexpect window none\n");
  EXPECT_EQ(Invoices(), before);
  EXPECT_EQ(LastInvoice(), last_invoice);
  EXPECT_FALSE(fs::exists(RejectFile()));
  EXPECT_EQ(LastStatus(AR_ID_IMPORT_INVOICES), QV_TASK_SUCCEEDED);
}

}  // namespace
}  // namespace imptest

// Generate Finance Charges on the sample company as the credit controller runs it at month end:
// a trial run to read what would be charged, then a create-entries run that writes one
// finance-charge invoice per customer, prints the journal and posts the batch; and what a run
// meets: the same date again, Cancel at the posting question, bad input, a contracts module
// that refuses the task.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/binding.h"
#include "platform/base/date.h"
#include "suite/interfaces/posting.h"
#include "tests/processing/finance_charges/finance_charge_company.h"

namespace {

using artest::Row;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr unsigned short kFinanceCharges = 3201;

class GenerateTask : public fctest::FinanceChargeCompany {
 protected:
  // Runs the hub in a mode (1 trial run, 2 create entries) on the dates; after_print answers
  // what the run asks.
  void Generate(int mode, const std::string& date, const std::string& accounting_date, const std::string& after_print) {
    std::string lines =
        "command 3201\nexpect window GFC/HUB\nselect 1 " + std::to_string(mode) + "\ntype 2 \"" + date + "\"\n";
    if (mode == 2) lines += "type 3 \"" + accounting_date + "\"\n";
    Play(lines + "button Print\n" + after_print);
  }
  void TrialRun(const std::string& date) { Generate(1, date, "", "answer OK\n"); }

  // The finance-charge lines stored (amount type 22), as "customer invoice amount debit credit".
  std::vector<std::string> ChargeLines() {
    std::vector<std::string> found;
    for (const Row& r : artest::rows(open(AR_OPEN_ACTIVITY_FILE), 3))
      if (r.number("RTYPE") == 22)
        found.push_back(r.text("RCUST") + " " + std::to_string(static_cast<long>(r.number("RAMT"))) + " " +
                        r.text("RADA") + " " + r.text("RACA"));
    return found;
  }
  std::vector<std::string> Invoices() {
    std::vector<std::string> found;
    for (const Row& s : artest::rows(open(AR_OPEN_ACTIVITY_FILE), 1))
      found.push_back(s.text("SCUST") + " " + s.text("SINV") + " " + xd_to_iso(s.date("SDUEDAT")));
    return found;
  }
  std::string LastGeneration() {
    return Setting([](arSettings& s) { return xd_to_iso(s.SFCDATE.Get()); });
  }
  double LastInvoice() {
    return Setting([](arSettings& s) { return s.SLSTINV.Get(); });
  }
  static short Ledger() { return OpenThrough(3203, GL_OPEN_MASTER_FILE, short{0}, short{0}); }
  // The batches the ledger took entries from.
  std::set<std::string> LedgerBatches() {
    std::set<std::string> found;
    for (const Row& e : artest::rows(Ledger(), AR_GL_ENTRY_RECORD)) found.insert(e.text("EBATCH"));
    return found;
  }
  std::set<std::string> Batches() {
    std::set<std::string> found;
    for (const Row& b : artest::rows(open(AR_OPEN_TRANSACTION_FILE), 2, 1))
      found.insert(b.text("BATCH") + "/" + std::to_string(static_cast<int>(b.number("BSOURCE"))));
    return found;
  }
};

TEST_F(GenerateTask, ATrialRunShowsTheChargesAndACreateEntriesRunWritesAndPostsThem) {
  if (HasFatalFailure()) return;
  const std::vector<std::string> invoices = Invoices();
  const double last_invoice = LastInvoice();
  const std::set<std::string> batches = Batches();
  const std::set<std::string> ledger_batches = LedgerBatches();
  TrialRun("2026-04-30");
  if (HasFatalFailure()) return;
  std::string journal = Report();
  EXPECT_THAT(journal, HasSubstr("Trial Run Journal"));
  EXPECT_THAT(journal, HasSubstr("Generation Date: 04/30/2026"));
  EXPECT_THAT(journal, HasSubstr("No ranges selected"));
  EXPECT_THAT(journal, HasSubstr("No conditions selected"));
  EXPECT_THAT(journal, HasSubstr("ACME          Acme Construction Lt"));
  EXPECT_THAT(journal, HasSubstr("138.25"));
  EXPECT_THAT(journal, HasSubstr("165.70"));
  EXPECT_THAT(journal, HasSubstr("              Finance Charge                 138.25\n"
                                 "                                                     1001 "));
  EXPECT_THAT(journal, HasSubstr("Number of invoices            2"));
  EXPECT_THAT(journal, HasSubstr("Total finance charge amount   303.95"));
  EXPECT_THAT(journal, Not(HasSubstr("BRIGHT")));
  EXPECT_EQ(Invoices(), invoices) << "a trial run writes nothing";
  EXPECT_EQ(LastInvoice(), last_invoice);
  EXPECT_EQ(LastGeneration(), "");
  EXPECT_EQ(Batches(), batches);

  Generate(2, "2026-04-30", "2026-04-30", "answer Yes\nanswer OK\n");
  if (HasFatalFailure()) return;
  EXPECT_EQ(LastStatus(kFinanceCharges), QV_TASK_SUCCEEDED);
  journal = Report();
  EXPECT_THAT(journal, HasSubstr("Create Entries Journal"));
  EXPECT_THAT(journal, Not(HasSubstr("No ranges selected")));
  EXPECT_THAT(journal, HasSubstr("Number of invoices            2"));
  EXPECT_THAT(journal, HasSubstr("Total finance charge amount   303.95"));
  // The recap of the batch follows the journal, before it is posted.
  EXPECT_THAT(journal, HasSubstr("RECAP OF BATCH"));
  EXPECT_THAT(journal, HasSubstr("1200-00                        303.95             0.00\n"
                                 "4500-00                          0.00           303.95\n"));
  EXPECT_LT(journal.find("Total finance charge amount"), journal.find("RECAP OF BATCH"));
  EXPECT_THAT(Invoices(), ::testing::IsSupersetOf({"ACME 1005 2026-05-30", "CITY 1006 2026-06-14"}));
  EXPECT_EQ(ChargeLines(), (std::vector<std::string>{"ACME 13825 120000 450000", "CITY 16570 120000 450000"}));
  EXPECT_EQ(LastGeneration(), "2026-04-30");
  // The batch of source 7 was posted at once: nothing waits, and the ledger took it balanced.
  EXPECT_EQ(Batches(), batches);
  for (const Row& a : artest::rows(open(AR_OPEN_ACTIVITY_FILE), 2))
    if (a.text("AINV") == "1005" || a.text("AINV") == "1006") {
      EXPECT_EQ(a.number("ASTAT"), AR_ACTIVITY_POSTED);
    }

  std::set<std::string> posted = LedgerBatches();
  for (const std::string& batch : ledger_batches) posted.erase(batch);
  ASSERT_EQ(posted.size(), 1u) << "the run's batch was posted once";
  const std::vector<artest::LedgerEntry> entries = artest::ledger_entries(Ledger(), *posted.begin());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].debits, 30395);
  EXPECT_EQ(entries[0].credits, 30395);

  // The same date again: the dialog asks, and No charges nothing.
  Play(
      "command 3201\nexpect window GFC/HUB\nselect 1 2\ntype 2 \"2026-04-30\"\ntype 3 \"2026-04-30\"\n"
      "button Print\nexpect message \"Finance charges were last generated for 04/30/2026.  Generating them for "
      "04/30/2026 charges them again.  Do you want to generate them?\"\nanswer No\nexpect window GFC/HUB\n"
      "button Cancel\n");
  if (HasFatalFailure()) return;
  EXPECT_EQ(ChargeLines().size(), 2u);
}

// Cancel at "post the entries now?" ends the run without writing; No writes without posting.
TEST_F(GenerateTask, CancelAtThePostingQuestionWritesNothingAndNoWritesWithoutPosting) {
  if (HasFatalFailure()) return;
  const std::set<std::string> batches = Batches();
  Generate(2, "2026-04-30", "2026-04-30", "answer Cancel\nanswer OK\n");
  if (HasFatalFailure()) return;
  EXPECT_TRUE(ChargeLines().empty());
  EXPECT_EQ(LastGeneration(), "");
  EXPECT_EQ(Batches(), batches);

  Generate(2, "2026-04-30", "2026-04-30", "answer No\nanswer OK\n");
  if (HasFatalFailure()) return;
  EXPECT_EQ(ChargeLines().size(), 2u);
  EXPECT_EQ(LastGeneration(), "2026-04-30");
  EXPECT_EQ(Batches().size(), batches.size() + 1) << "the batch waits for Post Entries";
}

// The customers to generate for, typed in the hub's fields after the task's own, narrow a trial
// run, and its heading shows them.
TEST_F(GenerateTask, TheCustomersToGenerateForNarrowATrialRunAndItsHeadingShowsThem) {
  if (HasFatalFailure()) return;
  Play("command 3201\nexpect window GFC/HUB\nselect 1 1\ntype 2 \"2026-04-30\"\ntype 7 \"CITY\"\ntype 8 \"CITY\"\n"
       "button Print\nanswer OK\n");
  if (HasFatalFailure()) return;
  const std::string journal = Report();
  EXPECT_THAT(journal, HasSubstr("Ranges\nFrom                To\nCITY                CITY\n"));
  EXPECT_THAT(journal, HasSubstr("165.70"));
  EXPECT_THAT(journal, Not(HasSubstr("ACME")));
  EXPECT_THAT(journal, HasSubstr("Number of invoices            1"));
}

// Bad input keeps the dialog open with its message and writes nothing.
TEST_F(GenerateTask, MissingDatesAreRefusedInTheDialog) {
  if (HasFatalFailure()) return;
  Play(
      "command 3201\nexpect window GFC/HUB\nselect 1 1\nbutton Print\n"
      "expect message \"Generation date is required for processing.\"\nanswer OK\nexpect window GFC/HUB\n"
      "select 1 2\ntype 2 \"2026-04-30\"\nbutton Print\n"
      "expect message \"Accounting date is required for processing.\"\nanswer OK\nexpect window GFC/HUB\n"
      "button Cancel\n");
  if (HasFatalFailure()) return;
  EXPECT_TRUE(ChargeLines().empty());
  EXPECT_EQ(LastGeneration(), "");
}

}  // namespace

// A run of Bill Retainage prints two reports, each where the user sends it in the hub window: the
// journal of the run's batch, and the billing invoices under a title of their own in files of
// their own. The run bills 120.00 of the 150.00 ACME's 1001 holds on R1 and the 30.00 left on R2,
// then posts. The journal ends with the recap of the batch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/program_company.h"
#include "tests/support/read_file.h"

namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

struct PrintSetupCase {
  const char* journal;         // where the journal goes, chosen in the hub window
  const char* documents;       // where the billing invoices go
  const char* note;            // of where the reports go, said before the post question
  const char* journal_went;    // what the closing message says of the journal before its file
  const char* documents_went;  // and of the billing invoices
};

class BillingPrintSetups : public apptest::ProgramCompany, public ::testing::WithParamInterface<PrintSetupCase> {
 protected:
  BillingPrintSetups() : ProgramCompany(BILLING_COMPANY, "2024-03-20") {}
};

TEST_P(BillingPrintSetups, TheJournalAndTheBillingInvoicesEachGoWhereTheUserSendsThem) {
  const PrintSetupCase& c = GetParam();
  const fs::path reports = folder_ / "Reports";
  const fs::path journal = reports / "Bill Retainage 2024-03-20 1.txt";
  const fs::path documents = reports / "Bill Retainage - Invoice Document 2024-03-20 1.txt";
  Play(std::string("command 3202\nexpect window BILL/BILL\n"
                   "type 1 ACME\nkey Tab\nfocus 7\ntype 7 R1\nfocus 12\ntype 12 120.00\nkey Tab\n"
                   "button Bill\nexpect active 1\n"
                   "focus 7\ntype 7 R2\nfocus 12\nexpect field 14 30.00\ntype 12 30.00\nkey Tab\n"
                   "button Bill\nexpect active 1\n"
                   "button Finish\nexpect window PRINT/HUB\n"
                   "expect value 1 \"Bill Retainage Journal\"\nexpect value 5 \"Invoice Document\"\n"
                   "select 2 \"") +
       c.journal + "\"\nselect 6 \"" + c.documents + "\"\nbutton Print\nexpect message \"" + c.note +
       "\\n\\nDo you want to post the entries now?\\n\\nIf you click No, you can post them later with Post "
       "Entries.\"\nanswer Yes\n"
       "expect message \"The Bill Retainage Journal " +
       c.journal_went + journal.string() + ".\\nThe Invoice Document " + c.documents_went + documents.string() +
       ".\"\nanswer OK\nexpect window none\n");
  if (HasFatalFailure()) return;

  // Each report in its own file under its own title: the batch's lines in the journal, a
  // document line for each billing invoice in the other.
  const std::vector<std::string> journal_lines = testsupport::MeaningfulLines(testsupport::ReadFile(journal));
  const std::vector<std::string> document_lines = testsupport::MeaningfulLines(testsupport::ReadFile(documents));
  ASSERT_GE(journal_lines.size(), 2u);
  ASSERT_GE(document_lines.size(), 2u);
  EXPECT_THAT(journal_lines[1], HasSubstr("Bill Retainage Journal"));
  EXPECT_THAT(journal_lines,
              Contains(AllOf(HasSubstr("ACME"), HasSubstr("R1"), HasSubstr("Retainage billed"), HasSubstr("120.00"))));
  EXPECT_THAT(journal_lines,
              Contains(AllOf(HasSubstr("ACME"), HasSubstr("R2"), HasSubstr("Retainage billed"), HasSubstr("30.00"))));
  EXPECT_THAT(journal_lines, Not(Contains(HasSubstr("Total Customer"))));
  EXPECT_THAT(journal_lines, Not(Contains(HasSubstr("Invoice Document"))));
  EXPECT_THAT(document_lines[1], HasSubstr("Invoice Document"));
  EXPECT_THAT(document_lines, Contains(AllOf(HasSubstr("1250-00"), HasSubstr("120.00"))));
  EXPECT_THAT(document_lines, Contains(AllOf(HasSubstr("1250-00"), HasSubstr("30.00"))));
  EXPECT_THAT(document_lines, Contains(AllOf(HasSubstr("Total Customer ACME"), HasSubstr("150.00"))));
  EXPECT_THAT(document_lines, Not(Contains(HasSubstr("Retainage billed"))));
  EXPECT_THAT(document_lines, Not(Contains(HasSubstr("Bill Retainage Journal"))));

  // Both billings stored and posted: the batch is gone and the books hold.
  EXPECT_EQ(Item("R1").number("SRETBLD"), 12000);
  EXPECT_EQ(Item("R2").number("SRETBLD"), 3000);
  EXPECT_EQ(Item("1001").number("SBALAMT"), 150000 + 15000 - 15000);
  std::vector<std::string> waiting;  // batch records (type 2) left in the transaction file
  for (const artest::Row& batch : artest::rows(Transactions(), 2, 1)) waiting.push_back(batch.text("BATCH"));
  EXPECT_THAT(waiting, IsEmpty()) << "the run's batch is posted";
  ExpectBooksHold();
}

constexpr const char* kNoDevice =
    "could not be printed: there is no preview or printer in this run. It was written to ";

INSTANTIATE_TEST_SUITE_P(
    Destinations, BillingPrintSetups,
    ::testing::Values(
        PrintSetupCase{"Text file", "Preview",
                       "The Bill Retainage Journal goes to the company's Reports folder and the Invoice Document to "
                       "the preview after you answer.",
                       "was printed to ", kNoDevice},
        PrintSetupCase{"Preview", "Text file",
                       "The Bill Retainage Journal goes to the preview and the Invoice Document to the company's "
                       "Reports folder after you answer.",
                       kNoDevice, "was printed to "}));

// The journal of a foreground run ends with the recap of its batch: each account once, with its
// debits and credits, as the ledger takes them when the batch is posted, whether the run posts it
// or leaves it for Post Entries.
struct RecapCase {
  const char* name;
  const char* answer;  // to the post question
  const char* later;   // what posts the batch afterwards, if anything
};

class BillingRecap : public apptest::ProgramCompany, public ::testing::WithParamInterface<RecapCase> {
 protected:
  BillingRecap() : ProgramCompany(BILLING_COMPANY, "2024-03-20") {}

  // The recap's accounts, unformatted as the ledger keeps them, to debits less credits in cents.
  static std::map<std::string, double> RecapAccounts(const std::vector<std::string>& recap) {
    std::map<std::string, double> accounts;
    const auto cents = [](std::string amount) {
      std::erase(amount, ',');
      return std::round(std::stod(amount) * 100);
    };
    for (const std::string& line : recap) {
      std::istringstream in(line);
      std::string account, debit, credit;
      in >> account >> debit >> credit;
      std::erase(account, '-');
      accounts[account] += cents(debit) - cents(credit);
    }
    return accounts;
  }
};

TEST_P(BillingRecap, TheJournalEndsWithTheRecapOfWhatThePostingTakes) {
  Play(std::string("command 3202\nexpect window BILL/BILL\n"
                   "type 1 ACME\nkey Tab\nfocus 7\ntype 7 R1\nfocus 12\ntype 12 120.00\nkey Tab\n"
                   "button Bill\nexpect active 1\n"
                   "focus 7\ntype 7 R2\nfocus 12\ntype 12 30.00\nkey Tab\n"
                   "button Bill\nexpect active 1\n"
                   "button Finish\nexpect window PRINT/HUB\nselect 2 \"Text file\"\nbutton Print\n") +
       GetParam().answer + "expect window none\n");
  if (HasFatalFailure()) return;
  const bool later = *GetParam().later != '\0';
  ASSERT_EQ(artest::ledger_entries(Ledger(), "1").size(), later ? 0u : 1u);
  if (later) Play(GetParam().later);
  if (HasFatalFailure()) return;

  const std::vector<std::string> journal =
      testsupport::MeaningfulLines(testsupport::ReadFile(folder_ / "Reports" / "Bill Retainage 2024-03-20 1.txt"));
  const auto recap = std::find(journal.begin(), journal.end(), "RECAP OF BATCH 1");
  ASSERT_NE(recap, journal.end()) << "no recap in the journal";
  ASSERT_THAT(*(recap - 1), HasSubstr("Report total")) << "the recap follows the journal";
  ASSERT_EQ(journal.end() - recap, 4) << "the heading, the column titles, one line per account";
  EXPECT_THAT(*(recap + 1), AllOf(HasSubstr("Account"), HasSubstr("Debit"), HasSubstr("Credit")));

  // What the ledger took of the batch is what the recap showed.
  const std::vector<artest::LedgerEntry> entries = artest::ledger_entries(Ledger(), "1");
  ASSERT_EQ(entries.size(), 1u);
  const std::map<std::string, double> posted{{"120000", 15000}, {"125000", -15000}};
  EXPECT_EQ(entries[0].accounts, posted);
  EXPECT_EQ(RecapAccounts({recap + 2, journal.end()}), posted);
  EXPECT_EQ(Item("1001").number("SBALAMT"), 150000 + 15000 - 15000);
  ExpectBooksHold();
}

INSTANTIATE_TEST_SUITE_P(Posting, BillingRecap,
                         ::testing::Values(RecapCase{"PostedByTheRun", "answer Yes\nanswer OK\n", ""},
                                           RecapCase{
                                               "LeftForPostEntries", "answer No\nanswer OK\n",
                                               "command 3203\nexpect window PRINT/HUB\nbutton Print\nanswer OK\n"}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace

// The journal of Enter Payments as the clerk gets it in the Reports folder: the recap of a batch
// under each accounting method, and what a posting run lists. Played through the program on a
// small company of the test's own, built with the accounting method of each case.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "entry/activity_records.h"
#include "entry/write_off.h"
#include "platform/print/printer.h"
#include "suite/interfaces/wire.h"
#include "tests/app/program_company.h"
#include "tests/support/read_file.h"

namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;

// The company of the entry tests with another accounting method (1 accrual, 2 cash, 3 both).
std::filesystem::path CompanyWithMethod(int method) {
  std::string text = testsupport::ReadFile(ENTRY_COMPANY);
  const std::string accrual = "\"accounting_method\": 1";
  text.replace(text.find(accrual), accrual.size(), "\"accounting_method\": " + std::to_string(method));
  const auto path = std::filesystem::temp_directory_path() / ("entry_method_" + std::to_string(method) + ".json");
  std::ofstream(path) << text;
  return path;
}

// A deposit of bank FIRST: field 6 items, field 7 amount; BRIGHT's check 77 pays 1002 (300.00) in
// full through the selection window.
std::string DepositPayingBright(const std::string& id, const std::string& items, const std::string& amount) {
  return "command 3002\nexpect window EP/DEPOSIT\ntype 1 \"FIRST\"\nkey Tab Tab\ntype 4 \"" + id +
         "\"\nkey Tab\ntype 6 \"" + items + "\"\nkey Tab\ntype 7 \"" + amount +
         "\"\nbutton 3\nexpect window EP/DIFGRID\ntype 101 \"BRIGHT\"\nkey Tab\ntype 102 \"77\"\nkey Tab\n"
         "type 103 \"300.00\"\nkey Tab\nbutton EP/MAIN 3\nexpect open EP/SELECT\ntoggle 11 1\n"
         "expect field 9 \"0.00\"\nbutton 3\nexpect closed EP/SELECT\n";
}

// The meaningful lines of the one report a run left in the company's Reports folder.
std::vector<std::string> Journal(const std::filesystem::path& company) {
  std::vector<std::filesystem::path> reports;
  for (const auto& entry : std::filesystem::directory_iterator(company / "Reports"))
    if (entry.path().extension() == ".txt") reports.push_back(entry.path());
  EXPECT_EQ(reports.size(), 1u);
  return reports.empty() ? std::vector<std::string>{}
                         : testsupport::MeaningfulLines(testsupport::ReadFile(reports.front()));
}

class PaymentJournal : public apptest::ProgramCompany, public ::testing::WithParamInterface<int> {
 protected:
  PaymentJournal() : ProgramCompany(CompanyWithMethod(GetParam()), "2024-03-20") {}
};

// The recap totals each basis's entry on its own: 300.00 received is 300.00 on cash and on the
// receivable (on revenue under the cash basis), never the two bases added up.
TEST_P(PaymentJournal, TheRecapCountsTheMoneyOnceForEachBasis) {
  Play(DepositPayingBright("D1", "1", "300.00") +
       "button EP/MAIN 4\nbutton Print\nanswer Yes\nanswer OK\nexpect closed EP/MAIN\n");
  if (HasFatalFailure()) return;
  const std::vector<std::string> journal = Journal(folder_);
  std::vector<std::string> recap;
  for (const std::string& line : journal)
    if (line.starts_with("RECAP OF BATCH") || (!recap.empty() && std::isdigit(static_cast<unsigned char>(line[0]))))
      recap.push_back(line);
  const std::string cash = "1000-00                        300.00             0.00";
  const std::string receivable = "1200-00                          0.00           300.00";
  const std::string revenue = "4000-00                          0.00           300.00";
  if (GetParam() == 3)
    EXPECT_EQ(recap, (std::vector<std::string>{"RECAP OF BATCH 1 - ACCRUAL BASIS", cash, receivable,
                                               "RECAP OF BATCH 1 - CASH BASIS", cash, revenue}));
  else
    EXPECT_EQ(recap, (std::vector<std::string>{"RECAP OF BATCH 1", cash, receivable}));
  ExpectBooksHold();
}

INSTANTIATE_TEST_SUITE_P(AccountingMethods, PaymentJournal, ::testing::Values(1, 3));

// Two deposits: D1 balances, D2 expects 200.00 and holds ACME's check of 150.00. A run that posts
// lists what it posts, D1, and names D2 among the additional information; a run that posts
// nothing lists both.
struct PostingCase {
  const char* answer;  // to "post the entries now?"
  std::vector<std::string> listed;
  const char* before_closing;  // what the run shows before its closing message
};

class PostingRun : public apptest::ProgramCompany, public ::testing::WithParamInterface<PostingCase> {
 protected:
  PostingRun() : ProgramCompany(ENTRY_COMPANY, "2024-03-20") {}
};

TEST_P(PostingRun, ListsTheDepositsItPosts) {
  const PostingCase& c = GetParam();
  Play(DepositPayingBright("D1", "1", "300.00") +
       "button EP/MAIN 13\nexpect window EP/DEPOSIT\nkey Tab Tab\ntype 4 \"D2\"\nkey Tab\ntype 6 \"1\"\nkey Tab\n"
       "type 7 \"200.00\"\nbutton 3\nexpect window EP/DIFGRID\ntype 101 \"ACME\"\nkey Tab\ntype 102 \"5120\"\n"
       "key Tab\ntype 103 \"150.00\"\nkey Tab\nbutton EP/MAIN 3\nexpect open EP/SELECT\ntoggle 11 1\n"
       "button 3\nexpect closed EP/SELECT\nbutton EP/MAIN 4\nanswer Yes\nbutton Print\nanswer " +
       c.answer + "\n" + c.before_closing + "answer OK\nexpect closed EP/MAIN\n");
  if (HasFatalFailure()) return;
  std::vector<std::string> listed;
  for (const std::string& line : Journal(folder_))
    for (const char* id : {"D1", "D2"})
      if (line.starts_with("03/20/2024") && line.find(std::string(" ") + id + " ") != std::string::npos)
        listed.push_back(id);
  EXPECT_EQ(listed, c.listed);
  ExpectBooksHold();
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PostingRun,
    ::testing::Values(PostingCase{"Yes", {"D1"},
                                  "expect message \"Deposit FIRST 2024-03-20 D2 is out of balance and was not "
                                  "posted.\"\nanswer OK\n"},
                      PostingCase{"No", {"D1", "D2"}, ""}));

// A run with a write-off prints two reports, each where the user sends it in the hub window: the
// payment journal over the deposit, and the write-off list under its own title in files of its
// own. ACME's check of 975.00 pays 1001 (1,000.00) after 25.00 of it was written off.
struct WriteOffRunCase {
  const char* destination;  // the write-off list's, chosen in the hub window
  const char* note;         // of where the reports go, said before the post question
  const char* shown;        // what the closing message says of the write-off list before its file
};

class WriteOffRun : public apptest::ProgramCompany, public ::testing::WithParamInterface<WriteOffRunCase> {
 protected:
  WriteOffRun() : ProgramCompany(ENTRY_COMPANY, "2024-03-20") {}
};

TEST_P(WriteOffRun, PrintsThePaymentJournalAndTheWriteOffListEachToItsOwnDestination) {
  const WriteOffRunCase& c = GetParam();
  const std::filesystem::path reports = folder_ / "Reports";
  const std::filesystem::path payments = reports / "Enter Payments - Standard 2024-03-20 1.txt";
  const std::filesystem::path write_offs =
      reports / "Enter Payments - Standard - Adjust Receivables Journal 2024-03-20 1.txt";
  Play(std::string("command 3002\nexpect window EP/DEPOSIT\ntype 1 \"FIRST\"\nkey Tab Tab\ntype 4 \"D1\"\nkey Tab\n"
                   "type 6 \"1\"\nkey Tab\ntype 7 \"975.00\"\nbutton 3\nexpect window EP/DIFGRID\ntype 101 \"ACME\"\n"
                   "key Tab\ntype 102 \"5120\"\nkey Tab\ntype 103 \"975.00\"\nkey Tab\nbutton EP/MAIN 3\n"
                   "expect open EP/SELECT\nselect 11 1\nbutton 16\nexpect open EP/SELWAMT\ntype 2 \"25.00\"\nkey Tab\n"
                   "button 3\nanswer Yes\nexpect closed EP/SELWAMT\ntoggle 11 1\nexpect field 9 \"0.00\"\nbutton 3\n"
                   "expect closed EP/SELECT\nbutton EP/MAIN 4\nexpect window PRINT/HUB\n"
                   "expect value 1 \"Enter Payments Journal\"\nexpect value 5 \"Adjust Receivables Journal\"\n"
                   "select 6 \"") +
       c.destination + "\"\nbutton Print\nexpect message \"" + c.note +
       "\\n\\nDo you want to post the entries now?\\n\\nIf you click No, you can post them later with Post "
       "Entries.\"\nanswer Yes\n"
       "expect message \"The Enter Payments Journal was printed to " +
       payments.string() + ".\\nThe Adjust Receivables Journal " + c.shown + write_offs.string() +
       ".\"\nanswer OK\n"
       "expect closed EP/MAIN\n");
  if (HasFatalFailure()) return;

  // Each report in its own file under its own title: the deposit and its recap in the payment
  // journal, the write-off in the list.
  const std::vector<std::string> payment_journal = testsupport::MeaningfulLines(testsupport::ReadFile(payments));
  const std::vector<std::string> write_off_list = testsupport::MeaningfulLines(testsupport::ReadFile(write_offs));
  ASSERT_GE(payment_journal.size(), 2u);
  ASSERT_GE(write_off_list.size(), 2u);
  EXPECT_THAT(payment_journal[1], HasSubstr("Enter Payments Journal"));
  EXPECT_THAT(payment_journal, Contains(HasSubstr(" D1 ")));
  EXPECT_THAT(payment_journal, Contains(HasSubstr("RECAP OF BATCH")));
  EXPECT_THAT(payment_journal, Not(Contains(HasSubstr("Adjust Receivables Journal"))));
  EXPECT_THAT(payment_journal, Not(Contains(HasSubstr("Write off"))));
  EXPECT_THAT(write_off_list[1], HasSubstr("Adjust Receivables Journal"));
  EXPECT_THAT(write_off_list,
              Contains(AllOf(HasSubstr("ACME"), HasSubstr("1001"), HasSubstr("Write off"), HasSubstr("-25.00"))));
  EXPECT_THAT(write_off_list, Not(Contains(HasSubstr("RECAP OF BATCH"))));
  EXPECT_THAT(write_off_list, Not(Contains(HasSubstr(" D1 "))));

  // 1001 is paid: 975.00 received and 25.00 written off, on the write-off account.
  const artest::Row item = Item("1001");
  EXPECT_EQ(item.number("SBALAMT"), 0);
  EXPECT_EQ(item.number("SSTAT"), AR_ITEM_PAID);
  std::vector<double> written_off;
  for (const artest::Row& activity : Rows(AR_ACTIVITY_RECORD))
    if (activity.text("AINV") == "1001" && activity.number("AADJTYN") == AR_ADJUSTMENT_WRITE_OFF)
      written_off.push_back(activity.number("AAMT"));
  EXPECT_EQ(written_off, std::vector<double>{-2500});
  ExpectBooksHold();
}

INSTANTIATE_TEST_SUITE_P(
    Destinations, WriteOffRun,
    ::testing::Values(
        WriteOffRunCase{"Text file",
                        "The Enter Payments Journal and the Adjust Receivables Journal go to the company's Reports "
                        "folder after you answer.",
                        "was printed to "},
        WriteOffRunCase{"Preview",
                        "The Enter Payments Journal goes to the company's Reports folder and the Adjust Receivables "
                        "Journal to the preview after you answer.",
                        "could not be printed: there is no preview or printer in this run. It was written to "}));

}  // namespace

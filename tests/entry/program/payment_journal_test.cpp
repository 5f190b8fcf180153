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

#include "platform/print/printer.h"
#include "tests/app/program_company.h"
#include "tests/support/read_file.h"

namespace {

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

}  // namespace

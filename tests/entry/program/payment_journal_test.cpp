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

class PaymentJournal : public apptest::ProgramCompany, public ::testing::WithParamInterface<int> {
 protected:
  PaymentJournal() : ProgramCompany(CompanyWithMethod(GetParam()), "2024-03-20") {}

  // The meaningful lines of the one report the run left.
  std::vector<std::string> Journal() {
    std::vector<std::filesystem::path> reports;
    for (const auto& entry : std::filesystem::directory_iterator(folder_ / "Reports"))
      if (entry.path().extension() == ".txt") reports.push_back(entry.path());
    EXPECT_EQ(reports.size(), 1u);
    return reports.empty() ? std::vector<std::string>{}
                           : testsupport::MeaningfulLines(testsupport::ReadFile(reports.front()));
  }
};

// The recap totals each basis's entry on its own: 300.00 received is 300.00 on cash and on the
// receivable (on revenue under the cash basis), never the two bases added up.
TEST_P(PaymentJournal, TheRecapCountsTheMoneyOnceForEachBasis) {
  Play(DepositPayingBright("D1", "1", "300.00") +
       "button EP/MAIN 4\nbutton Print\nanswer Yes\nanswer OK\nexpect closed EP/MAIN\n");
  if (HasFatalFailure()) return;
  const std::vector<std::string> journal = Journal();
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

}  // namespace

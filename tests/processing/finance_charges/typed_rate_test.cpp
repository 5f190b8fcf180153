// Finance charges at the rate the user typed, played through the program as a credit controller
// works at month end: the percentage typed in AR Settings and on a customer's Billing page is
// stored as the fraction times 1,000,000 (1.5 % as 15000) and shown again as typed, and the
// charges come out at that rate; the entry and periodic tasks run before give back the contracts
// files they registered, so Generate Finance Charges is not refused for a file in use.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/processing/finance_charges/finance_charge_company.h"
#include "tests/support/program.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class TypedRate : public proctest::ProcessingCompany {
 protected:
  void SetUp() override {
    proctest::ProcessingCompany::SetUp();
    if (HasFatalFailure()) return;
    // Finance charges on, per customer, past due after the first period, a percentage plus
    // 10.00; the percentage itself is typed below.
    change_settings([](arSettings& s) {
      fctest::ChargePerCustomer(s);
      s.SFCTAXG.Set("NH");
      // The accounts the sample leaves out, which AR Settings asks for before it saves.
      s.SOBLACT.Set("2000-00");
      s.STOACT.Set("1900-00");
      s.SFRMACT.Set("2900-00");
      s.SMRACT.Set("4000-00");
      s.SFWOACT.Set("6300-00");
    });
  }

  // Plays the lines through the program; its log into *log. Answers the exit status.
  int PlayLines(const std::string& lines, std::string* log) {
    const std::filesystem::path macro = folder_.string() + ".rate.mac";
    std::ofstream(macro) << lines;
    const int status = testsupport::PlayProgram(folder_, macro, "2026-03-16", log);
    // The sibling modules, to read what the run stored.
    set_command_line("--macro", macro.c_str());
    CoInitialize(nullptr);
    started_ = true;
    EXPECT_TRUE(app_.StartModules());
    return status;
  }

  double CustomerRate(const std::string& customer) {
    for (const artest::Row& c : artest::rows(open(AR_OPEN_MASTER_FILE), 1))
      if (c.text("CUST") == customer) return c.number("CFCPERC");
    return -1;
  }
};

TEST_F(TypedRate, PercentagesTypedAreStoredAndChargedAtTheirRateAfterTheOtherTasksRan) {
  if (HasFatalFailure()) return;
  std::string log;
  const int status = PlayLines(
      // Post Entries, so that the sample's batches are in the balances charged.
      "command 3203\nexpect window PRINT/HUB\nbutton Print\nanswer OK\n"
      // AR Settings shows the stored 15000 as 1.5 percent; 2 is typed.
      "command 1060\nexpect window CONTROL/MAIN\nbutton 16\nexpect window CONTROL/FINCHG\n"
      "expect value 9 \"1.5000\"\n"
      "type 9 \"2\"\nbutton 3\nexpect window CONTROL/MAIN\nbutton 3\nexpect window none\n"
      "command 1060\nexpect window CONTROL/MAIN\nbutton 16\nexpect window CONTROL/FINCHG\nexpect value 9 \"2.0000\"\n"
      "button 1\nexpect window CONTROL/MAIN\nbutton 1\nexpect window none\n"
      // CITY's own rate: 1 percent, no flat amount.
      "command 4001\nexpect window ARM1/KEY\ntype 1 \"CITY\"\nkey Tab\npage Billing\n"
      "select 17 2\ntype 18 \"1\"\nkey Tab\nbutton ARM1/KEY 3\nexpect field 1 \"\"\n"
      "type 1 \"CITY\"\nkey Tab\npage Billing\nexpect value 18 \"1.0000\"\nclose\n"
      // The entry and periodic tasks that register the contracts files, opened and closed.
      "command 3002\nclose\n"
      "command 3100\nclose\n"
      "command 3202\nexpect window BILL/BILL\nclose\n"
      "command 3200\nanswer OK\nexpect window AGE/HUB\nbutton Cancel\n"
      // A trial run on 30 April.
      "command 3201\nexpect window GFC/HUB\nselect 1 1\ntype 2 \"2026-04-30\"\nbutton Print\n"
      "expect message \"The journal was printed to " +
          (folder_ / "Reports" / "Generate Finance Charges 2026-03-16 1.txt").string() + ".\"\nanswer OK\n",
      &log);
  // Every line passed (none is named in the log); Bill Retainage left without billing ends with
  // status 3, which makes the exit status 5.
  EXPECT_EQ(status, 5) << log;
  EXPECT_EQ(log.find(".rate.mac:"), std::string::npos) << log;
  EXPECT_NE(log.find("task 3202 \"Bill Retainage\" ended with status 3"), std::string::npos) << log;
  EXPECT_EQ(Setting([](arSettings& s) { return s.SFCPERC.Get(); }), 20000);
  EXPECT_EQ(CustomerRate("CITY"), 10000);
  const std::string journal = Report();
  EXPECT_THAT(journal, HasSubstr("Trial Run Journal"));
  // ACME owes 8,550.00 past due: 2 % and 10.00. CITY 10,380.00 at its own 1 %, nothing flat.
  EXPECT_THAT(journal, HasSubstr("181.00"));
  EXPECT_THAT(journal, HasSubstr("103.80"));
  EXPECT_THAT(journal, HasSubstr("Total finance charge amount   284.80"));
  EXPECT_THAT(journal, Not(HasSubstr("being used by another task")));
}

}  // namespace

// A returned check as a user takes it back: ACME's check 601 of 600.00 paid invoice 1001 (1,000.00);
// in Adjust Receivables the check is reversed with a charge of 25.00 (an NSF adjustment), and the
// charge is kept on the check's deposit item; then the reversal is voided and takes its charge
// back with it. Played through the program; the books hold after each.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/app/program_company.h"

namespace {

using artest::Row;

// Adjust Receivables on ACME listing all activity: fields 1 customer, 8 date, 9 list mode, 11 the
// list; buttons 3 Finish, 11 Adjust, 14 Void.
constexpr const char* kOpenActivity =
    "command 3100\n"
    "expect window ADJUST/MAIN\n"
    "type 8 \"03/21/2024\"\n"
    "type 1 ACME\n"
    "key Tab\n"
    "select 9 4\n";

constexpr short kDepositItemRecord = 5;

class ReturnedCheck : public apptest::ProgramCompany {
 protected:
  ReturnedCheck() : ProgramCompany(RETURNED_CHECK_COMPANY, "2024-03-20") {}

  double Charge() {
    const std::vector<Row> items = Rows(kDepositItemRecord);
    EXPECT_EQ(items.size(), 1u);
    return items.empty() ? -1 : items[0].number("PNSFCHG");
  }
};

TEST_F(ReturnedCheck, TheChargeIsKeptOnTheDepositItemAndVoidedWithTheReversal) {
  ASSERT_EQ(Charge(), 0);
  Play(std::string(kOpenActivity) +
       "expect line 11 2 \"  Payment 601              03/08/2024           0.00         0.00      -600.00\"\n"
       "select 11 2\n"
       "button 11\n"
       "expect window ADJUST/PMTADJ\n"
       "expect field 1 \"NSF\"\n"
       "focus 5\n"
       "type 5 25.00\n"
       "key Tab\n"
       "button 3\n"
       "expect closed ADJUST/PMTADJ\n" +
       apptest::kAdjustFinishAndPost);
  if (HasFatalFailure()) return;
  EXPECT_EQ(Charge(), 2500);
  EXPECT_EQ(Item("1001").number("SBALAMT"), 100000 + 2500);
  ExpectBooksHold();

  // The reversal voided: the check pays 1001 again, the charge is taken back and leaves the
  // deposit item.
  Play(std::string(kOpenActivity) +
       "expect line 11 3 \"  NSF     AJ0002           03/20/2024           0.00         0.00       600.00\"\n"
       "expect line 11 4 \"  NSF     AJ0002           03/20/2024           0.00         0.00        25.00\"\n"
       "select 11 3\n"
       "button 14\n"
       "expect window ADJUST/VOID\n"
       "button 11\n"
       "expect window ADJUST/MAIN\n" +
       apptest::kAdjustFinishAndPost);
  if (HasFatalFailure()) return;
  EXPECT_EQ(Charge(), 0);
  EXPECT_EQ(Item("1001").number("SBALAMT"), 100000 - 60000);
  ExpectBooksHold();
}

}  // namespace

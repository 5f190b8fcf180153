// A deposit number is unique in cash management: the deposit window refuses a new deposit whose
// bank, date and id cash management already holds (10237), before anything is written, and the
// clerk goes on with another number. Cash management learns of a receivables deposit when it is
// posted, and registers it beside its own. Played through the program on a small company of the
// test's own, with a deposit cash management made itself (CM-7); the deposits and the register are
// read back and the books checked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/date.h"
#include "suite/interfaces/cashmgmt.h"
#include "tests/app/program_company.h"

namespace {

using ::testing::ElementsAre;

class DepositNumber : public apptest::ProgramCompany {
 protected:
  DepositNumber() : ProgramCompany(ENTRY_COMPANY, "2024-03-20") {}

  void SetUp() override {
    ProgramCompany::SetUp();
    if (HasFatalFailure()) return;
    xio_close_all();
    ASSERT_EQ(ar_build_company(folder_, CASH_MANAGEMENT), "");
  }

  // Cash management's register: "bank date id source amount status", in key order.
  static std::vector<std::string> Register() {
    xio_open_def def;
    EXPECT_EQ(xio_open_prenamed_def(&def, "CMM", 1, XIO_READ_ONLY), 0);
    EXPECT_EQ(xio_open_prenamed_file(&def, false), 0);
    std::vector<std::string> found;
    for (const artest::Row& r : artest::rows(def.file, 2))
      found.push_back(r.text("DRBANK") + " " + xd_to_iso(r.date("DRDATE")) + " " + r.text("DRID") + " " +
                      r.text("DRSRC") + " " + std::to_string(static_cast<long>(r.number("DRAMT"))) + " " +
                      std::to_string(static_cast<int>(r.number("DRSTAT"))));
    xio_cls_file(def.file);
    return found;
  }
};

// The clerk types CM-7 for today's deposit at FIRST and is told cash management holds it; D8 is
// taken, holds BRIGHT's check of 300.00 paying 1002, and is posted.
TEST_F(DepositNumber, ANumberCashManagementHoldsIsRefusedAtTheDepositWindow) {
  if (HasFatalFailure()) return;
  Play(R"(command 3002
expect window EP/DEPOSIT
type 1 "FIRST"
key Tab Tab
type 4 "CM-7"
key Tab
expect message 10237
answer OK
expect window EP/DEPOSIT
type 4 "D8"
key Tab
expect message 10201
type 6 "1"
key Tab
type 7 "300.00"
button 3
expect window EP/DIFGRID
type 101 "BRIGHT"
key Tab
type 102 "77"
key Tab
type 103 "300.00"
key Tab
button EP/MAIN 3
expect open EP/SELECT
toggle 11 1
expect field 9 "0.00"
button 3
expect closed EP/SELECT
button EP/MAIN 4
button Print
answer Yes
answer OK
expect closed EP/MAIN
)");
  if (HasFatalFailure()) return;
  std::vector<std::string> deposits;
  constexpr short kDepositRecord = 4;
  for (const artest::Row& d : Rows(kDepositRecord)) deposits.push_back(d.text("DBANK") + " " + d.text("DID"));
  EXPECT_THAT(deposits, ElementsAre("FIRST D8"));
  EXPECT_THAT(Register(), ElementsAre("FIRST 2024-03-20 CM-7 CM 40000 " + std::to_string(CM_DEPOSIT_OUTSTANDING),
                                      "FIRST 2024-03-20 D8 AR 30000 " + std::to_string(CM_DEPOSIT_OUTSTANDING)));
  ExpectBooksHold();
}

}  // namespace

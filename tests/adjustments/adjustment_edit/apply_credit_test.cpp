// Apply in Adjust Receivables: ACME's check 502 (200.00 of deposit DEP3, paying 1003) unapplied,
// then the unapplied payment applied to ACME's open items through the selection window (its
// lines: 1001, 1003, 1004).
#include <gmock/gmock.h>

#include <map>
#include <string>
#include <vector>

#include "app/binding.h"
#include "app/gl_account_helper.h"
#include "platform/io/io.h"
#include "tests/adjustments/adjustment_edit/unapplied_credit.h"

namespace adjusttest {
namespace {

using ::testing::IsEmpty;
using ::testing::SizeIs;

constexpr const char* kDate = "type 8 \"03/20/2024\"\n";
// The unapplied payment in ACME's activity list.
constexpr const char* kApplyCredit = "select 11 5\nbutton 13\nexpect open ADJUST/SELECT\n";

class ApplyCredit : public AdjustWindowCompany {
 protected:
  void SetUp() override {
    AdjustWindowCompany::SetUp();
    if (!HasFatalFailure()) PutSettings({{"SUPACT", "2110-00"}}, {});
  }
  // ACME's activity with check 502 unapplied.
  void Unapplied502() {
    Enter(std::string(kDate) + "type 1 \"ACME\"\nkey Tab\nselect 9 4\nselect 11 4\nbutton 13\nanswer Yes\n");
  }
  // The unapplied payment's activity and item.
  Row Credit() {
    for (const Row& row : Activities())
      if (row.number("ASTYPE") == AR_STATUS_UNAPPLIED) return row;
    ADD_FAILURE() << "no unapplied payment";
    return Row{};
  }
  Row CreditItem() {
    for (const Row& row : Statuses())
      if (row.number("STYPE") == AR_STATUS_UNAPPLIED) return row;
    ADD_FAILURE() << "no unapplied item";
    return Row{};
  }
  // What the adjustment batch's transactions debit (positive) and credit each account, as
  // posting takes them: a payment's amounts are stored negated.
  std::map<std::string, double> LedgerOfTheBatch() {
    std::map<std::string, double> accounts;
    for (const Row& t : artest::rows(TransactionFile(), 1, 1)) {
      if (t.number("TSOURCE") != AR_SOURCE_ADJUSTMENTS) continue;
      const double amount = (t.number("TYPE") == AR_TRAN_PAYMENT ? -1 : 1) * t.number("TAMT");
      // As the ledger compares accounts: unformatted, whatever form a record keeps.
      accounts[ar_unformatted_account(t.text("TDA"))] += amount;
      accounts[ar_unformatted_account(t.text("TCA"))] -= amount;
    }
    std::erase_if(accounts, [](const auto& entry) { return entry.second == 0; });
    return accounts;
  }
};

// 200.00 applied as 150.00 to 1004 and the 50.00 left to 1003 consumes the credit: it keeps its
// records with nothing in them and its item is paid. Applied to 1004 only, the credit keeps the
// 50.00. Either way each invoice is paid by what it took, and the ledger moves only the money
// applied from the unapplied-payment account to receivables.
struct ApplyCase {
  const char* name;
  const char* selection;
  double credit_left;  // record terms
  double balance_1003, balance_1004;
  double applied;
};
class Applied : public ApplyCredit, public ::testing::WithParamInterface<ApplyCase> {};

TEST_P(Applied, EachInvoiceIsPaidByWhatItTookAndTheCreditKeepsTheRest) {
  const ApplyCase& c = GetParam();
  Unapplied502();
  const std::map<std::string, double> unapplied = LedgerOfTheBatch();
  Play(std::string(kApplyCredit) + c.selection + "button 3\nexpect window ADJUST/MAIN\n");
  EXPECT_EQ(Credit().number("AAMT"), c.credit_left);
  EXPECT_EQ(CreditItem().number("SBALAMT"), c.credit_left);
  EXPECT_EQ(CreditItem().number("SSTAT"), c.credit_left == 0 ? AR_ITEM_PAID : AR_ITEM_UNPAID);
  EXPECT_EQ(StatusOf("1003").number("SBALAMT"), c.balance_1003);
  EXPECT_EQ(StatusOf("1004").number("SBALAMT"), c.balance_1004);
  std::map<std::string, double> moved = LedgerOfTheBatch();
  for (const auto& [account, amount] : unapplied) moved[account] -= amount;
  std::erase_if(moved, [](const auto& entry) { return entry.second == 0; });
  EXPECT_EQ(moved, (std::map<std::string, double>{{"120000", -c.applied}, {"211000", c.applied}})) << c.name;
}

INSTANTIATE_TEST_SUITE_P(ApplyCredit, Applied,
                         ::testing::Values(ApplyCase{"InFull", "toggle 11 3\ntoggle 11 2\n", 0, 15000, 0, 20000},
                                           ApplyCase{"InPart", "toggle 11 3\n", -5000, 20000, 0, 15000}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// UC1, 100.00 of an adjustment, posted, applied as 60.00 to 1004 and the 40.00 left to 1001: it
// is consumed, nothing is left in it and its item is paid. Applied as 60.00 to 1004 only, it
// keeps 40.00. Each application is an adjustment under the credit's id: of type 3 for an
// unapplied credit (6), which lowers 1004 and moves nothing in the ledger (the credit and the
// invoice are both receivables); of type 4 for an unapplied debit (7), which raises 1004 on its
// revenue account. What UC1 posted stays: the batch carries only the change.
struct AdjustmentCreditCase {
  const char* name;
  short type;  // of the adjustment that made the credit
  const char* selection;
  double credit_left;  // record terms
  double from_1001, balance_1004;
  short application_type;
  std::map<std::string, double> ledger;  // what the batch moves
};
class AdjustmentCredit : public ApplyCredit, public ::testing::WithParamInterface<AdjustmentCreditCase> {};

TEST_P(AdjustmentCredit, IsAppliedByAdjustmentsOfItsIdAndKeepsTheRest) {
  const AdjustmentCreditCase& c = GetParam();
  StoreUnappliedCredit({Open(AR_OPEN_MASTER_FILE), ActivityFile(), TransactionFile(), 0}, c.type);
  const double open_1001 = StatusOf("1001").number("SBALAMT");
  const std::map<std::string, double> stored = LedgerOfTheBatch();
  Enter(std::string(kDate) +
        "type 1 \"ACME\"\nkey Tab\nselect 9 4\nselect 11 6\nbutton 13\nexpect open ADJUST/SELECT\n" +
        "toggle 11 2\nselect 11 2\nbutton 13\nexpect open ADJUST/SELAMT\ntype 1 \"60.00\"\nbutton 3\n"
        "expect closed ADJUST/SELAMT\n" +
        c.selection + "button 3\nexpect window ADJUST/MAIN\n");

  std::vector<Row> applications;
  Row credit;
  for (const Row& row : Activities()) {
    if (row.text("AADJ") != "UC1") continue;
    if (row.number("ASTYPE") == AR_STATUS_UNAPPLIED) credit = row;
    else applications.push_back(row);
  }
  EXPECT_EQ(credit.number("AAMT"), c.credit_left) << c.name;
  EXPECT_EQ(CreditItem().number("SBALAMT"), c.credit_left);
  EXPECT_EQ(CreditItem().number("SSTAT"), c.credit_left == 0 ? AR_ITEM_PAID : AR_ITEM_UNPAID);
  ASSERT_THAT(applications, SizeIs(c.from_1001 == 0 ? 1 : 2));
  for (const Row& a : applications) {
    EXPECT_EQ(a.number("ATYPE"), AR_ACTIVITY_ADJUSTMENT);
    EXPECT_EQ(a.number("AADJTA"), 2);
    EXPECT_EQ(a.number("AADJTYN"), c.application_type);
  }
  EXPECT_EQ(StatusOf("1004").number("SBALAMT"), c.balance_1004);
  EXPECT_EQ(StatusOf("1001").number("SBALAMT"), open_1001 - c.from_1001);
  std::map<std::string, double> moved = LedgerOfTheBatch();
  for (const auto& [account, amount] : stored) moved[account] -= amount;
  std::erase_if(moved, [](const auto& entry) { return entry.second == 0; });
  EXPECT_EQ(moved, c.ledger);
}

INSTANTIATE_TEST_SUITE_P(
    ApplyCredit, AdjustmentCredit,
    ::testing::Values(AdjustmentCreditCase{"UnappliedCreditInFull", 6, "toggle 11 1\n", 0, 4000, 9000, 3, {}},
                      AdjustmentCreditCase{"UnappliedCreditInPart", 6, "", -4000, 0, 9000, 3, {}},
                      AdjustmentCreditCase{
                          "UnappliedDebitInPart", 7, "", 4000, 0, 21000, 4, {{"120000", 6000}, {"400000", -6000}}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Cancelling the selection, or accepting it with nothing chosen, writes nothing.
TEST_F(ApplyCredit, NothingChosenWritesNothing) {
  Unapplied502();
  const std::vector<std::string> before = ReceivableRecords();
  Play(std::string(kApplyCredit) + "button 1\nexpect window ADJUST/MAIN\n");
  EXPECT_EQ(ReceivableRecords(), before);
  Play(std::string(kApplyCredit) + "button 3\nexpect message \"Nothing applied.\"\nanswer OK\n");
  EXPECT_EQ(ReceivableRecords(), before);
}

}  // namespace
}  // namespace adjusttest

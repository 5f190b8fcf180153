// The module's cash-management client against cash management, and without it.
#include "app/binding.h"
#include "app/cashmgmt.h"
#include "platform/control/control.h"
#include "tests/suite/servers.h"

namespace cashtest {
namespace {

using namespace servertest;

class CashManagementClient : public ServerTest {
 protected:
  void SetUp() override {
    BuildFrom(CM_FIXTURE);
    ASSERT_EQ(ar_load_cm_module("AR", "CM", "9.2.18.0"), 1);
    // Made after the module is loaded, because a client built without cash management holds no
    // objects.
    cm_ = std::make_unique<arCMInterface>(3002);
  }
  void TearDown() override {
    // The client goes before the module, whose code its objects need while they are destroyed.
    cm_.reset();
    ar_release_cm_module();
    ServerTest::TearDown();
  }
  // The text of the message shown last ("" none), and forgets it.
  std::string Shown() {
    const ui::Message* m = ui::LastMessage();
    // Copied before the reset, which forgets the message. Background mode is set again afterwards
    // so that the next message needs no user either.
    std::string text = m ? m->text : "";
    ui::Reset();
    ui::SetBackground(true);
    return text;
  }

  std::unique_ptr<arCMInterface> cm_;
};

TEST_F(CashManagementClient, ADepositCashManagementKnowsIsNotNew) {
  ASSERT_NE(cm_->Deposit(), nullptr);
  EXPECT_EQ(cm_->CreateEntries(), 1);
  EXPECT_TRUE(cm_->Check(nullptr));
  EXPECT_FALSE(cm_->CheckNew("FIRST", {2024, 3, 1}, "D1"));
  EXPECT_EQ(Shown(), "AR document number already exists in CM.  Enter a different document number.");
  EXPECT_FALSE(cm_->CheckNew("SECOND", {2024, 1, 15}, "R1"));
  EXPECT_EQ(Shown(), "PR document number already exists in CM.  Enter a different document number.");
  // N1 is a new number here, so the refusal comes from the bank alone. The same number at FIRST is
  // accepted below.
  EXPECT_FALSE(cm_->CheckNew("OLD", {2024, 4, 1}, "N1"));
  EXPECT_EQ(Shown(), "Bank OLD is inactive in Cash Management.");
  EXPECT_TRUE(cm_->CheckNew("FIRST", {2024, 4, 1}, "N1"));
  EXPECT_EQ(Shown(), "");
}

TEST_F(CashManagementClient, FindingADepositSaysWhyAnActionCannotGoOn) {
  struct Case {
    const char* bank;
    x_date_type date;
    const char* id;
    // must_exist decides whether an unknown deposit is an error: D7 passes without it and fails
    // with it, while an unknown bank fails either way. long_status chooses between a full text and
    // the bare status letter, as in "r" for R1.
    bool must_exist, long_status, answer;
    std::string message;
  };
  const Case cases[] = {
      {"NOPE", {2024, 3, 1}, "D1", false, true, false, "Bank NOPE not found in Cash Management."},
      {"FIRST", {2024, 5, 1}, "D7", false, true, true, ""},
      {"FIRST", {2024, 5, 1}, "D7", true, true, false, "Deposit not found"},
      {"FIRST", {2024, 3, 1}, "D1", true, true, true, ""},
      {"FIRST", {2024, 2, 1}, "D0", true, true, false, "Cleared in CM on 02/10/2024"},
      {"SECOND", {2024, 1, 15}, "R1", true, false, false, "r"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cm_->FindDeposit(c.bank, c.date, c.id, c.must_exist, c.long_status), c.answer) << c.bank << c.id;
    EXPECT_EQ(Shown(), c.message) << c.bank << c.id;
  }
  // 1 is the answer for a deposit that cash management does not have; a known one gives its
  // status.
  EXPECT_EQ(cm_->QueryDeposit("FIRST", {2024, 5, 1}, "D7"), 1);
  EXPECT_EQ(cm_->QueryDeposit("FIRST", {2024, 3, 1}, "D1"), CM_DEPOSIT_OUTSTANDING);
  EXPECT_EQ(cm_->QueryDeposit("FIRST", {2024, 2, 1}, "D0"), CM_DEPOSIT_CLEARED);
  EXPECT_EQ(cm_->QueryDeposit("SECOND", {2024, 1, 15}, "R1"), CM_DEPOSIT_RECONCILED);
}

TEST_F(CashManagementClient, AnUpdateOfADepositThatClearedIsRefused) {
  const x_date_type cleared{2024, 2, 1};
  const std::string id = "D0";
  cm_->Update("FIRST", &cleared, &id);
  EXPECT_EQ(Shown(), "The deposit has been cleared in Cash Management and can no longer be changed.");
  // The query also makes D1 the client's current deposit, which the update below falls back on
  // when it gets an empty bank and null pointers. D1 is outstanding, so no message follows.
  cm_->QueryDeposit("FIRST", {2024, 3, 1}, "D1");
  cm_->Update("", nullptr, nullptr);  // the deposit set before
  EXPECT_EQ(Shown(), "");
}

TEST_F(CashManagementClient, WithoutCashManagementTheClientHoldsNoObjectsAndAccepts) {
  cm_.reset();
  ar_release_cm_module();
  arCMInterface none(3002);
  EXPECT_EQ(none.Application(), nullptr);
  EXPECT_EQ(none.BankAccount(), nullptr);
  EXPECT_EQ(none.Deposit(), nullptr);
  EXPECT_FALSE(none.Check(nullptr));
  // D1 is refused as known when cash management is there. Without it there is nothing to compare
  // with, and the number is accepted.
  EXPECT_TRUE(none.CheckNew("FIRST", {2024, 3, 1}, "D1"));
  // The same 1 as for an unknown deposit, although D0 is a cleared one in the fixture.
  EXPECT_EQ(none.QueryDeposit("FIRST", {2024, 2, 1}, "D0"), 1);
  EXPECT_TRUE(none.FindDeposit("FIRST", {2024, 2, 1}, "D0", true, true));
  none.Update("FIRST", nullptr, nullptr);
  EXPECT_EQ(Shown(), "");
  none.Release();
  ASSERT_EQ(ar_load_cm_module("AR", "CM", "9.2.18.0"), 1);  // for the tear-down
}

}  // namespace
}  // namespace cashtest

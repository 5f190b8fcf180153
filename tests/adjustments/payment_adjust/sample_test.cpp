// A refund of part of an unapplied payment on the sample company, as a user works: a macro
// posts what the sample left unposted, unapplies BRIGHT's check 9871 (3,850.00 and 192.50 of
// retainage) in one batch and refunds 1,000.00 of the unapplied 4,042.50 in another, each
// posted. The payment is split into 1,000.00 refunded and 3,042.50 left; the ledger has each
// batch balanced and the check's cash once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "entry/activity_records.h"
#include "suite/interfaces/posting.h"
#include "tests/app/sample_scenario.h"
#include "tests/suite/arcommon/records.h"

namespace {

using artest::Row;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

class RefundPart : public apptest::SampleScenario {
 protected:
  void SetUp() override {
    apptest::SampleScenario::SetUp();
    if (HasFatalFailure()) return;
    const short master = open(AR_OPEN_MASTER_FILE);
    put_header(master, 1, {{"RRTCRT", 1}});
    xio_cls_file(master);
  }
};

TEST_F(RefundPart, AnUnappliedPaymentIsSplitAndItsRefundPostedOnce) {
  PlayMacro(REFUND_MACRO);
  if (HasFatalFailure()) return;
  const short activity = open(AR_OPEN_ACTIVITY_FILE);

  // 1002 owes the check again; BRIGHT keeps 3,042.50 of it unapplied.
  std::vector<double> unapplied;
  for (const Row& s : artest::rows(activity, AR_STATUS_RECORD)) {
    if (s.text("SCUST") != "BRIGHT") continue;
    if (s.text("SINV") == "1002") {
      EXPECT_EQ(s.number("SBALAMT"), 404250);
    }
    if (s.number("STYPE") == AR_STATUS_UNAPPLIED) unapplied.push_back(s.number("SBALAMT"));
  }
  EXPECT_THAT(unapplied, ElementsAre(-304250));
  std::vector<double> payments, refunds;
  for (const Row& a : artest::rows(activity, AR_ACTIVITY_RECORD)) {
    if (a.text("ACUST") != "BRIGHT" || a.number("ASTYPE") != AR_STATUS_UNAPPLIED) continue;
    (a.number("ATYPE") == AR_ACTIVITY_PAYMENT ? payments : refunds).push_back(a.number("AAMT"));
  }
  EXPECT_THAT(payments, UnorderedElementsAre(-100000, -304250)) << "the payment split";
  EXPECT_THAT(refunds, ElementsAre(100000));

  // Each adjustment batch balanced in the ledger. Together they move no cash: the check was
  // posted once, by its deposit; the refund goes off the unapplied-payment account to SREFACT.
  const short ledger = OpenThrough(3100, GL_OPEN_MASTER_FILE, short{0}, short{0});
  std::vector<std::string> batches;
  for (const Row& e : artest::rows(ledger, AR_GL_ENTRY_RECORD))
    if (e.number("ESOURCE") == AR_SOURCE_ADJUSTMENTS) batches.push_back(e.text("EBATCH"));
  ASSERT_THAT(batches, ElementsAre("1", "2"));
  std::map<std::string, double> unapply, refund;
  for (const auto& [batch, accounts] : {std::pair{"1", &unapply}, std::pair{"2", &refund}})
    for (const artest::LedgerEntry& entry : artest::ledger_entries(ledger, batch)) {
      EXPECT_EQ(entry.credits, entry.debits) << "batch " << batch;
      for (const auto& [account, amount] : entry.accounts) (*accounts)[account] += amount;
    }
  EXPECT_EQ(unapply["211000"], -404250) << "the unapplied payment";
  EXPECT_EQ(refund["211000"], 100000);
  EXPECT_EQ(refund["200000"], -100000) << "SREFACT credited";
  EXPECT_EQ(unapply["100000"] + refund["100000"], 0) << "no cash posted again";
}

}  // namespace

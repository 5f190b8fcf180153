// Finish on the BILL window posts the run's batch; a real second process killed on the way
// (SIGKILL at a named stop point): just before AR_POST ("post"), inside it once the ledger took the
// entries ("ledger") or before its commit ("commit"), and just after it ("posted"). The batch is
// left unposted with the ledger untouched, or posted once; Post Entries afterwards posts it once.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "entry/activity_records.h"
#include "tests/processing/processing_company.h"
#include "tests/support/killed_at.h"

namespace {

using ::testing::SizeIs;

struct KillCase {
  const char* point;
  bool posted;
};

void PrintTo(const KillCase& c, std::ostream* out) { *out << c.point; }

class KilledBillPosting : public proctest::ProcessingCompany, public ::testing::WithParamInterface<KillCase> {
 protected:
  // The billing invoice's batch and the status of its activity, as stored.
  std::pair<std::string, double> Billing() {
    std::string batch;
    const short t = open(AR_OPEN_TRANSACTION_FILE);
    for (const artest::Row& r : artest::rows(t, 1, 1))
      if (r.number("TSOURCE") == AR_SOURCE_RETAINAGE_BILLING && r.text("TINV") == "1005") batch = r.text("TBATCH");
    xio_cls_file(t);
    double status = -1;
    const short a = open(AR_OPEN_ACTIVITY_FILE);
    for (const artest::Row& r : artest::rows(a, AR_ACTIVITY_RECORD))
      if (r.text("AINV") == "1005") status = r.number("ASTAT");
    xio_cls_file(a);
    if (batch.empty()) ADD_FAILURE() << "the billing was not stored";
    return {batch, status};
  }
};

TEST_P(KilledBillPosting, LeavesTheBatchUnpostedOrPostedOnceAndPostEntriesPostsItOnce) {
  const KillCase& c = GetParam();
  // The program runs in this process; the killed child plays on in its copy.
  Play("expect window none\n");
  if (HasFatalFailure()) return;
  const std::string bill =
      "command 3202\nexpect window BILL/BILL\ntype 1 CITY\nkey Tab\nfocus 7\nfocus 12\ntype 12 10\nbutton Bill\n"
      "expect active 1\nbutton Finish\nexpect window PRINT/HUB\nbutton Print\nanswer Yes\nanswer OK\n";
  const std::string reached = testsupport::KillAtStopPoint(folder_, "AR_POST_STOP_AT", "AR_POST_STOP_FD", c.point, [&] {
    const std::filesystem::path macro = folder_.string() + "-child.mac";
    std::ofstream(macro) << bill;
    std::string error;
    app_.PlayMacro(macro, &error);
  });
  ASSERT_EQ(reached, c.point) << "the posting never reached its stop";

  const auto [batch, status] = Billing();
  ASSERT_FALSE(batch.empty());
  EXPECT_EQ(status, c.posted ? AR_ACTIVITY_POSTED : AR_ACTIVITY_UNPOSTED);
  EXPECT_EQ(BatchRecords().count(batch), c.posted ? 0u : 1u);
  EXPECT_THAT(artest::ledger_entries(Ledger(), batch), SizeIs(c.posted ? 1 : 0));

  PostAll();
  if (HasFatalFailure()) return;
  EXPECT_EQ(Billing().second, AR_ACTIVITY_POSTED);
  EXPECT_EQ(BatchRecords().count(batch), 0u);
  const std::vector<artest::LedgerEntry> entries = artest::ledger_entries(Ledger(), batch);
  ASSERT_THAT(entries, SizeIs(1)) << "posted once";
  EXPECT_EQ(entries[0].debits, 1000);
  EXPECT_EQ(entries[0].credits, entries[0].debits);
}

INSTANTIATE_TEST_SUITE_P(Posting, KilledBillPosting,
                         ::testing::Values(KillCase{"post", false}, KillCase{"ledger", false},
                                           KillCase{"commit", false}, KillCase{"posted", true}),
                         [](const auto& param_info) { return std::string(param_info.param.point); });

}  // namespace

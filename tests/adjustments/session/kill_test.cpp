// Posting the adjustment batch in a process killed on the way (a real second process, SIGKILL at
// a named stop point): just before AR_POST ("post"), inside it once the ledger took the entries
// ("ledger") or before its commit ("commit"), and just after it ("posted"). The batch is left
// unposted with the ledger untouched, or posted once; posting it again posts it once.
#include "tests/adjustments/session/adjust_company.h"
#include "tests/support/killed_at.h"

namespace adjusttest {
namespace {

using ::testing::IsEmpty;
using ::testing::SizeIs;

struct KillCase {
  const char* point;
  bool posted;
};

void PrintTo(const KillCase& c, std::ostream* out) { *out << c.point; }

class KilledPosting : public AdjustCompany, public ::testing::WithParamInterface<KillCase> {
 protected:
  // The adjustment's batch and status, as stored.
  std::pair<std::string, double> Adjustment() {
    for (const Row& t : artest::rows(TransactionFile(), 1, 1))
      if (t.number("TSOURCE") == AR_SOURCE_ADJUSTMENTS)
        for (const Row& a : artest::rows(ActivityFile(), AR_ACTIVITY_RECORD))
          if (a.text("AADJ") == "CR1") return {t.text("TBATCH"), a.number("ASTAT")};
    ADD_FAILURE() << "the adjustment was not stored";
    return {};
  }
  void RunHub(arAdjustSession* session, const char* answers = "answer Yes\nanswer OK\n") {
    PlayWhile(std::string("button Print\n") + answers, [&] { session->RunJournalHub(); });
  }
};

TEST_P(KilledPosting, LeavesTheBatchUnpostedOrPostedOnceAndARerunPostsItOnce) {
  const KillCase& c = GetParam();
  const std::string reached = testsupport::KillAtStopPoint(folder_, "AR_POST_STOP_AT", "AR_POST_STOP_FD", c.point, [&] {
    LoadModules();
    arAdjustSession* session = OpenSession();
    StoreAdjustment(*session, 1, 5000, "CR1", false);
    RunHub(session);
  });
  ASSERT_EQ(reached, c.point) << "the posting never reached its stop";
  LoadModules();
  const auto [batch, status] = Adjustment();
  EXPECT_EQ(status, c.posted ? AR_ACTIVITY_POSTED : AR_ACTIVITY_UNPOSTED);
  EXPECT_THAT(BatchRecords(batch), SizeIs(c.posted ? 0 : 1));
  EXPECT_THAT(artest::ledger_entries(LedgerFile(), batch), SizeIs(c.posted ? 1 : 0));

  // The user opens the task again: an unposted batch is chosen and posted; a posted one is not
  // offered, and the new batch has nothing to post.
  auto* session = new arAdjustSession(Adjust(), 0);
  ASSERT_EQ(session->SetUp(), 1);
  short chosen = 0;
  PlayWhile(c.posted ? "" : "select 1 1\nbutton OK\n", [&] { chosen = session->ChooseBatch(); });
  ASSERT_EQ(chosen, ZZ_SELECT_CHOSEN);
  EXPECT_EQ(session->Context()->batch->BatchID() == batch, !c.posted);
  session->CreateEntryObjects();
  RunHub(session, c.posted ? "answer OK\n" : "answer Yes\nanswer OK\n");
  EXPECT_EQ(Adjustment().second, AR_ACTIVITY_POSTED);
  EXPECT_THAT(BatchRecords(batch), IsEmpty());
  const std::vector<artest::LedgerEntry> entries = artest::ledger_entries(LedgerFile(), batch);
  ASSERT_THAT(entries, SizeIs(1)) << "posted once";
  EXPECT_EQ(entries[0].debits, 5000);
  EXPECT_EQ(entries[0].credits, entries[0].debits);
}

INSTANTIATE_TEST_SUITE_P(Posting, KilledPosting,
                         ::testing::Values(KillCase{"post", false}, KillCase{"ledger", false},
                                           KillCase{"commit", false}, KillCase{"posted", true}),
                         [](const auto& param_info) { return std::string(param_info.param.point); });

}  // namespace
}  // namespace adjusttest

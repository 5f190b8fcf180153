// The journal hub of Adjust Receivables: the memos of the adjustments that asked for one, the
// journal of the batch and the edit lists, the posting question and what each answer or refusal
// leaves: posted once, kept for later, or back in the main window. A general ledger that writes
// down its update calls shows their order.
#include <fstream>
#include <map>

#include "platform/print/hub.h"
#include "tests/adjustments/session/adjust_company.h"

namespace adjusttest {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

constexpr const char* kReport = "Adjust Receivables 2024-03-15 1.txt";
using Calls = std::vector<std::pair<std::string, bool>>;

class AdjustJournal : public AdjustCompany {
 protected:
  // Runs the journal hub of a session while the user prints and answers as the script says.
  void RunHub(arAdjustSession* session, std::string_view answers) {
    PlayWhile("button Print\n" + std::string(answers), [&] { session->RunJournalHub(); });
  }

  // The recording ledger's calls, each its name and whether the journal was printed before it.
  Calls LedgerCalls() {
    Calls calls;
    for (const std::string& call : *ledger_calls_) {
      const size_t blank = call.rfind(' ');
      calls.emplace_back(call.substr(0, blank), std::stoi(call.substr(blank + 1)) > 3);
    }
    return calls;
  }

  // The adjustments of invoice 1004 in the activity file with their status, by adjustment id.
  std::map<std::string, double> Adjustments() {
    std::map<std::string, double> found;
    for (const Row& row : artest::rows(ActivityFile(), 2))
      if (row.number("ATYPE") == AR_ACTIVITY_ADJUSTMENT) found[row.text("AADJ")] = row.number("ASTAT");
    return found;
  }

  // A window standing for the main window, so that a cancelled hub has one to go back to.
  static void GiveMainWindow(arAdjustSession* session) {
    session->SetMainWindow(FieldWindow(kAdjust, "Adjust Receivables", 1, XW_ALPHA, 10));
  }
};

// Two adjustments, one with a memo: the memo comes first and names only its own adjustment, then
// the journal of both with the edit lists; the batch is posted once to the receivables and the
// ledger, the write-off account debited.
TEST_F(AdjustJournal, FinishingPrintsTheMemosTheJournalAndTheEditListsAndPostsTheBatch) {
  LoadModules();
  arAdjustSession* session = OpenSession();
  StoreAdjustment(*session, 1, 5000, "ADJ-MEMO", true);
  StoreAdjustment(*session, 2, 700, "ADJ-PLAIN", false);
  ASSERT_THAT(session->MemoKeys(), SizeIs(1));
  RunHub(session, "answer Yes\nanswer OK\n");
  EXPECT_FALSE(Adjust().IsActive());
  EXPECT_EQ(Adjust().LastStatus(), QV_TASK_SUCCEEDED);

  ASSERT_THAT(Reports(), ::testing::ElementsAre(kReport));
  const std::string report = Report(kReport);
  // The memo design's columns, then the journal's group of the batch.
  const size_t memos = report.find("Adjustment      Type");
  const size_t journal = report.find("Batch " + batch_);
  ASSERT_NE(memos, std::string::npos) << report;
  ASSERT_NE(journal, std::string::npos) << report;
  EXPECT_LT(memos, journal);
  const std::string memo_part = report.substr(memos, journal - memos);
  EXPECT_THAT(memo_part, HasSubstr("ADJ-MEMO"));
  EXPECT_THAT(memo_part, Not(HasSubstr("ADJ-PLAIN")));
  const std::string journal_part = report.substr(journal);
  EXPECT_THAT(journal_part, HasSubstr("-50.00"));
  EXPECT_THAT(journal_part, HasSubstr("7.00"));
  EXPECT_THAT(journal_part, Not(HasSubstr("1001"))) << "only this batch's transactions";
  EXPECT_THAT(journal_part, HasSubstr("RECAP OF BATCH " + batch_)) << "the edit lists follow the journal";

  EXPECT_EQ(Adjustments(), (std::map<std::string, double>{{"ADJ-MEMO", AR_ACTIVITY_POSTED},
                                                          {"ADJ-PLAIN", AR_ACTIVITY_POSTED}}));
  const std::vector<artest::LedgerEntry> entries = artest::ledger_entries(LedgerFile(), batch_);
  ASSERT_THAT(entries, SizeIs(1));
  EXPECT_EQ(entries[0].debits, entries[0].credits);
  EXPECT_EQ(entries[0].accounts, (std::map<std::string, double>{{"630000", 5000}, {"120000", -5000 + 700},
                                                                {"400000", -700}}));
}

// What each answer and refusal leaves: the calls the ledger got (and whether after the journal),
// whether the report was written, the batch posted, and the session ended or back in its window.
struct HubCase {
  const char* what;
  bool entries;        // an adjustment in the batch
  short init, post;    // the ledger's init and posting answers
  bool broken_folder;  // the report folder cannot be made: printing fails
  const char* answers;
  Calls calls;
  bool printed, posted, window_stays;
};

void PrintTo(const HubCase& c, std::ostream* out) { *out << c.what; }

class AHubRun : public AdjustJournal, public ::testing::WithParamInterface<HubCase> {};

TEST_P(AHubRun, LeavesTheBatchAndTheSessionAsTheAnswerSays) {
  const HubCase& c = GetParam();
  LoadModules(true);
  arAdjustSession* session = OpenSession();
  GiveMainWindow(session);
  if (c.entries) StoreAdjustment(*session, 1, 5000, "ADJ1", false);
  reset_ledger_(c.init, c.post);
  if (c.broken_folder) std::ofstream(xp_report_folder()) << "a file where the report folder should be";
  RunHub(session, c.answers);
  EXPECT_EQ(LedgerCalls(), c.calls);
  EXPECT_THAT(Reports(), SizeIs(c.printed ? 1 : 0));
  EXPECT_EQ(Adjustments().count("ADJ1") && Adjustments()["ADJ1"] == AR_ACTIVITY_POSTED, c.posted);
  EXPECT_EQ(Adjust().IsActive(), c.window_stays);
  if (c.window_stays) {
    EXPECT_EQ(session->CurrentStage(), arAdjustSession::Stage::Entering);
    EXPECT_EQ(session->Status(), 1);
    session->Free();
  }
  EXPECT_EQ(Adjust().LastStatus(), QV_TASK_SUCCEEDED) << "the task always ends with status 0";
}

const Calls kPosted{{"GL_INIT_UPDATE", false}, {"GL_POST_AR_ENTRIES", true}, {"GL_UPDATE", true},
                    {"GL_TERM_UPDATE", true}};

INSTANTIATE_TEST_SUITE_P(
    Journal, AHubRun,
    ::testing::Values(
        HubCase{"Yes", true, 1, 0, false, "answer Yes\nanswer OK\n", kPosted, true, true, false},
        HubCase{"No", true, 1, 0, false, "answer No\nanswer OK\n", {}, true, false, false},
        HubCase{"Cancel", true, 1, 0, false, "answer Cancel\n", {}, false, false, true},
        HubCase{"EmptyBatch", false, 1, 0, false, "answer OK\n", {}, true, false, false},
        HubCase{"LedgerRefusesItsInit", true, 2, 0, false, "answer Yes\n", {{"GL_INIT_UPDATE", false}}, false,
                false, true},
        HubCase{"LedgerFailsItsInit", true, 4, 0, false, "answer Yes\n", {{"GL_INIT_UPDATE", false}}, false, false,
                true},
        HubCase{"PostingFails", true, 1, XIO_DISK_FULL, false, "answer Yes\nanswer OK\nanswer OK\n",
                {{"GL_INIT_UPDATE", false}, {"GL_POST_AR_ENTRIES", true}, {"GL_TERM_UPDATE", true}}, true, false,
                false},
        HubCase{"PrintingFails", true, 1, 0, true, "answer Yes\nanswer OK\n",
                {{"GL_INIT_UPDATE", false}, {"GL_TERM_UPDATE", true}}, false, false, false}),
    [](const ::testing::TestParamInfo<HubCase>& run) { return std::string(run.param.what); });

// A ledger whose update fails after the receivables posted is named to the user: the batch is
// posted, and the ledger's part has to be brought in by hand.
TEST_F(AdjustJournal, AnUpdateThatFailsAfterThePostingIsReported) {
  LoadModules(true);
  arAdjustSession* session = OpenSession();
  StoreAdjustment(*session, 1, 5000, "ADJ1", false);
  reinterpret_cast<void (*)(short)>(zd_function_address("GL", "RGL_UPDATE_ANSWER"))(4);
  RunHub(session, "answer Yes\nanswer OK\nanswer OK\n");
  EXPECT_EQ(LedgerCalls(), kPosted);
  EXPECT_EQ(Adjustments()["ADJ1"], AR_ACTIVITY_POSTED);
  EXPECT_THAT(logged("Batch " + batch_ + " was posted, but the general ledger was not updated from it."), SizeIs(1));
}

// A journal design that became invalid after the start shows its message at Finish and keeps the
// user in the main window with nothing printed or posted.
TEST_F(AdjustJournal, AJournalDesignInvalidAtFinishKeepsTheMainWindow) {
  const std::string columns = R"("columns": [ { "field": "TINV", "heading": "Invoice", "width": 10 } ] })";
  UseDesigns({{"Mine.RPT", R"({ "title": "J", "file": "ART", "record_type": 1, "key": 1, )" + columns}});
  LoadModules();
  PutSettings({{"SADJDSN", "Mine.RPT"}}, {});
  arAdjustSession* session = OpenSession();
  GiveMainWindow(session);
  StoreAdjustment(*session, 1, 5000, "ADJ1", false);
  std::ofstream(resources_ / "designs" / "Mine.RPT")
      << R"({ "title": "J", "file": "ART", "record_type": 1, "key": 5, )" + columns;
  PlayWhile("answer OK\n", [&] { session->RunJournalHub(); });
  EXPECT_THAT(ui::LastMessage()->text, HasSubstr("Mine.RPT is not valid."));
  EXPECT_TRUE(Adjust().IsActive());
  EXPECT_EQ(session->CurrentStage(), arAdjustSession::Stage::Entering);
  EXPECT_THAT(Reports(), IsEmpty());
  EXPECT_EQ(Adjustments()["ADJ1"], AR_ACTIVITY_UNPOSTED);
  session->Free();
}

}  // namespace
}  // namespace adjusttest

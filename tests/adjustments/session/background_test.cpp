// The posting handed to a background run: the foreground run prints its memos, journal and edit
// lists and saves its options and files; the background run reads the options back, sets up
// without settings or windows and posts the batch it is handed, in this process or in the program
// started on the job.
#include <filesystem>
#include <map>

#include "platform/framework/options.h"
#include "platform/print/hub.h"
#include "tests/adjustments/session/adjust_company.h"

namespace adjusttest {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// The application of the foreground run: it hands work to background runs of the program.
class HandingApp : public apptest::ModuleApp {
 public:
  HandingApp() { SetBackgroundRuns(true); }
  fs::path BackgroundProgram() const override { return AR_PROGRAM; }
};

class AdjustBackground : public AdjustCompanyOf<HandingApp> {
 protected:
  void TearDown() override {
    xm_set_running_job(std::nullopt);
    AdjustCompanyOf<HandingApp>::TearDown();
  }

  // Makes this process the background run of the job.
  void RunAsBackground(const qvBackgroundJob& job) {
    xm_set_running_job(job);
    set_command_line("--background", (folder_ / "job").string());
    ui::SetBackground(true);
    xh_set_windows(false);
  }

  // The job a foreground run prepares after storing two adjustments with memos (ADJ-A, a credit of
  // 50.00, and ADJ-B, a debit of 7.00), handed the batch given; the foreground run is freed.
  qvBackgroundJob PreparedJob(bool with_batch) {
    arAdjustSession* foreground = OpenSession();
    StoreAdjustment(*foreground, 1, 5000, "ADJ-A", true);
    StoreAdjustment(*foreground, 2, 700, "ADJ-B", true);
    memo_keys_ = foreground->MemoKeys();
    run_ = foreground->Context()->run;
    foreground->Task().InitBackground();
    EXPECT_TRUE(foreground->Task().AllowBackground());
    foreground->SaveBackgroundOptions();
    std::optional<qvBackgroundJob> job = xm_take_prepared_job(kAdjust);
    foreground->Free();
    EXPECT_TRUE(job);
    job->task = kAdjust;
    job->company = folder_.string();
    job->batch = with_batch ? batch_ : "";
    return *job;
  }

  // The adjustments in the activity file with their status, by adjustment id.
  std::map<std::string, double> Adjustments() {
    std::map<std::string, double> found;
    for (const Row& row : artest::rows(ActivityFile(), 2))
      if (row.number("ATYPE") == AR_ACTIVITY_ADJUSTMENT) found[row.text("AADJ")] = row.number("ASTAT");
    return found;
  }

  std::vector<arAdjustMemoKey> memo_keys_;
  double run_ = 0;
};

// The options of the foreground run come back in the background run as they were saved: the run,
// the batch, both designs, the files to open and the memo keys in order; the background run reads
// no settings and opens no view, contact, tax or print file.
TEST_F(AdjustBackground, TheBackgroundRunTakesBackWhatTheForegroundRunSavedAndPostsTheBatch) {
  LoadModules();
  const qvBackgroundJob job = PreparedJob(true);
  PutSettings({{"SADJDSN", "Not There.RPT"}}, {{"STAXES", 1}});
  RunAsBackground(job);
  auto* session = new arAdjustSession(Adjust(), 0);
  EXPECT_EQ(session->Context()->run, run_);
  EXPECT_STREQ(session->Context()->batch_info->batch_id, batch_.c_str());
  EXPECT_STREQ(session->JournalDesignName(), "AR Adjust Receivables Journal.RPT");
  EXPECT_STREQ(session->MemoDesignName(), "AR Adjust Receivables Memo.RPT");
  ASSERT_THAT(session->MemoKeys(), SizeIs(2));
  for (size_t i = 0; i < memo_keys_.size(); ++i) {
    EXPECT_STREQ(session->MemoKeys()[i].customer, memo_keys_[i].customer);
    EXPECT_EQ(session->MemoKeys()[i].activity_sequence, memo_keys_[i].activity_sequence);
  }
  ASSERT_EQ(session->SetUp(), 1) << "the settings' design does not matter";
  EXPECT_GT(session->LedgerFile(), 0) << "the ledger's file was handed";
  EXPECT_GT(session->JobCostFile(), 0);
  EXPECT_EQ(session->ViewFile(), 0);
  EXPECT_EQ(session->TaxFile(), 0);
  EXPECT_EQ(session->Context()->standard_file, 0);
  EXPECT_EQ(session->PrintFile(ZP_EDITED_TRANSACTIONS)->handle, 0);
  session->SelectBatch();
  EXPECT_FALSE(Adjust().IsActive());
  EXPECT_EQ(Adjust().LastStatus(), QV_TASK_SUCCEEDED);
  EXPECT_EQ(Adjustments(), (std::map<std::string, double>{{"ADJ-A", AR_ACTIVITY_POSTED},
                                                          {"ADJ-B", AR_ACTIVITY_POSTED}}));
  ASSERT_THAT(Reports(), SizeIs(1));
  EXPECT_THAT(Report(Reports()[0]), HasSubstr("ADJ-A"));
}

// A background run handed no batch posts nothing and fails, so that its job is kept.
TEST_F(AdjustBackground, ABackgroundRunWithoutABatchPostsNothingAndFails) {
  LoadModules();
  RunAsBackground(PreparedJob(false));
  auto* session = new arAdjustSession(Adjust(), 0);
  ASSERT_EQ(session->SetUp(), 1);
  session->SelectBatch();
  EXPECT_FALSE(Adjust().IsActive());
  EXPECT_EQ(Adjust().LastStatus(), QV_TASK_FAILED);
  EXPECT_EQ(Adjustments()["ADJ-A"], AR_ACTIVITY_UNPOSTED);
  EXPECT_THAT(logged("no batch of its foreground run"), SizeIs(1));
  EXPECT_THAT(Reports(), IsEmpty());
}

// The whole hand-over: the foreground run prints and posts nothing; the program, started on the
// job in a process of its own, posts the batch.
TEST_F(AdjustBackground, TheProgramPostsTheHandedBatchInAProcessOfItsOwn) {
  LoadModules();
  arAdjustSession* session = OpenSession();
  StoreAdjustment(*session, 10, 5000, "ADJ-WO", true);
  PlayWhile("button Print\nanswer Yes\nanswer OK\n", [&] { session->RunJournalHub(); });
  EXPECT_EQ(Adjust().LastStatus(), QV_TASK_SUCCEEDED);
  ASSERT_THAT(Reports(), SizeIs(1));
  EXPECT_THAT(Report(Reports()[0]), HasSubstr("RECAP OF BATCH " + batch_));
  EXPECT_EQ(Adjustments()["ADJ-WO"], AR_ACTIVITY_UNPOSTED) << "nothing posted here";
  app_.WaitForBackgroundRuns();

  EXPECT_THAT(logged("ended with exit status"), Contains(HasSubstr("ended with exit status 0")));
  EXPECT_TRUE(fs::is_empty(folder_ / "background")) << "a finished job is removed";
  EXPECT_EQ(Adjustments()["ADJ-WO"], AR_ACTIVITY_POSTED) << "posted by the background run";
  EXPECT_THAT(BatchRecords(batch_), IsEmpty());
  ASSERT_THAT(Reports(), SizeIs(2)) << "the background run's memos and journal beside this run's";
  EXPECT_THAT(Report(Reports()[1]), HasSubstr("ADJ-WO"));
}

}  // namespace
}  // namespace adjusttest

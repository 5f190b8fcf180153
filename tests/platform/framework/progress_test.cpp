// The progress of a long run: shown to a user, whose Escape or Cancel stops the run through the
// task's status; reported to the job's status file in a background run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/framework/application.h"
#include "platform/framework/progress.h"
#include "platform/framework/task.h"
#include "platform/ui/message_box.h"
#include "platform/ui/model.h"
#include "platform/ui/script.h"
#include "platform/ui/window.h"

namespace {

class CountingTask : public qvTask {
 public:
  CountingTask() : qvTask("Counting", 0, 9100, 0, "", "") {}
  void Start() override { qvTask::Start(); }
};

class Progress : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Reset();
    task_ = new CountingTask;
    task_->Start();
  }
  void TearDown() override {
    ui::SetInput(nullptr);
    ui::Reset();
    qvDeleteAllCommands();
  }
  CountingTask* task_ = nullptr;
};

TEST_F(Progress, TheUserSeesTheStepAndStopsTheRunWithEscape) {
  ui::Script script("progress", "key escape\n");
  {
    wklPercentageComplete progress(task_, "Step 1 of 2:  Counting", 200);
    ASSERT_NE(ui::CurrentProgress(), nullptr);
    EXPECT_EQ(ui::CurrentProgress()->title, "Counting");
    EXPECT_EQ(ui::CurrentProgress()->step, "Step 1 of 2:  Counting");
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(progress.Advance());
    EXPECT_EQ(ui::CurrentProgress()->percent, 50);

    // Escape given meanwhile stops the run at the next look at the input.
    ui::SetInput(&script);
    int more = 0;
    while (progress.Advance()) ++more;
    EXPECT_LT(more, 64);
    EXPECT_EQ(task_->Status(), QV_STATUS_CANCELLED);
    EXPECT_FALSE(progress.Advance()) << "it stays stopped";

    progress.Restart("Step 2 of 2:  Again", 0);
    EXPECT_EQ(ui::CurrentProgress()->step, "Step 2 of 2:  Again");
    EXPECT_EQ(ui::CurrentProgress()->percent, 0);
  }
  EXPECT_EQ(ui::CurrentProgress(), nullptr) << "the dialog goes with the object";
}

// A run without a task only shows how far it is: it cannot stop, and an Escape the user gives
// meanwhile stays for what comes after the run.
TEST_F(Progress, WithoutATaskTheRunGoesOnAndLeavesTheEscape) {
  ui::Script script("progress", "key escape\n");
  ui::SetInput(&script);
  {
    wklPercentageComplete progress(nullptr, "Listing", 128);
    for (int i = 0; i < 128; ++i) ASSERT_TRUE(progress.Advance());
    ASSERT_NE(ui::CurrentProgress(), nullptr);
    EXPECT_EQ(ui::CurrentProgress()->percent, 100);
  }
  EXPECT_EQ(ui::CurrentProgress(), nullptr);
  ASSERT_NE(script.Peek(), nullptr) << "the Escape is still to be taken";
  EXPECT_EQ(script.Peek()->kind, ui::InputEvent::Kind::Key);
  EXPECT_EQ(script.Peek()->number, XW_KEY_ESCAPE);
}

// The named dialogs follow a position in a range: the bar shows where in the range the run
// stands, under a title of its own.
TEST_F(Progress, ADialogOverARangeShowsThePositionsShareAndItsTitle) {
  ccProgressDialog dialog;
  dialog.SetWindowTitle("Listing");
  dialog.SetText("Reading...");
  dialog.SetRange(20, 70);
  dialog.Create();
  ASSERT_NE(ui::CurrentProgress(), nullptr);
  EXPECT_EQ(ui::CurrentProgress()->title, "Listing");
  EXPECT_EQ(ui::CurrentProgress()->step, "Reading...");
  EXPECT_EQ(ui::CurrentProgress()->percent, 0);
  dialog.Progress(45);
  EXPECT_EQ(ui::CurrentProgress()->percent, 50);
  dialog.Progress(90);
  EXPECT_EQ(ui::CurrentProgress()->percent, 100) << "a position past the end is the end";
  dialog.Close();
  EXPECT_EQ(ui::CurrentProgress(), nullptr);
}

// Cancel on a run that must not stop by a slip of the hand asks first: No goes on, Yes stops it.
// A scan starting over does not move the bar back when backward progress is suppressed.
TEST_F(Progress, CancelStopsATerminatableRunOnlyWhenTheUserConfirms) {
  ui::Script script("progress", "key escape\nanswer no\nkey escape\nanswer yes\n");
  ui::SetInput(&script);
  ccTerminatableProgressDialog dialog(*task_);
  dialog.SuppressBackwardProgress();
  dialog.SetTerminatePromptText("Are you sure you want to cancel?");
  dialog.SetText("Scanning...");
  dialog.Create();
  dialog.Progress(60);
  dialog.Progress(30);
  EXPECT_EQ(ui::CurrentProgress()->percent, 60);
  int polls = 0;
  while (!dialog.CheckTerminate() && polls < 1000) ++polls;
  ASSERT_NE(ui::LastMessage(), nullptr);
  EXPECT_EQ(ui::LastMessage()->text, "Are you sure you want to cancel?");
  EXPECT_EQ(ui::LastMessage()->answer, IDYES);
  EXPECT_GE(polls, 64) << "the first Cancel, answered No, let the run go on";
  EXPECT_LT(polls, 1000);
  EXPECT_EQ(task_->Status(), QV_STATUS_CANCELLED);
  EXPECT_EQ(script.Peek(), nullptr);
}

TEST_F(Progress, ABackgroundRunWritesItToTheJobsStatusFile) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("progress-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path job = folder / "1.job";
  qvMainApp app("Test", "TA", qvVersion("1.0"), qvVersion("1.0"));
  const std::string job_text = job.string(), company = folder.string();
  const char* args[] = {"ta", "--company", company.c_str(), "--background", job_text.c_str()};
  app.SetCommandLine(*qvCommandLine::Parse(5, args, nullptr));
  {
    wklPercentageComplete progress(task_, "Moving", 4);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(progress.Advance());
    EXPECT_EQ(ui::CurrentProgress(), nullptr) << "no dialog without a user";
  }
  std::ifstream status(qvBackgroundStatusFile(job));
  std::string line;
  std::getline(status, line);
  EXPECT_EQ(line, "75 Moving");
  std::filesystem::remove_all(folder);
}

}  // namespace

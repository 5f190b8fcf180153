// Post Entries handed to a background run: the interactive run lists the batches within its ranges
// and posts nothing; the program, started on the job in a process of its own, posts them. Killed
// (SIGKILL) inside the posting of its second batch, it leaves the first posted whole and the second
// not at all; the job is kept, and run again it posts the second batch only.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/processing/processing_company.h"
#include "tests/support/program.h"

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

class PostInBackground : public proctest::ProcessingCompanyOf<proctest::HandingApp> {
 protected:
  std::vector<fs::path> Jobs() const {
    std::vector<fs::path> jobs;
    for (const auto& entry : fs::directory_iterator(folder_ / "background"))
      if (entry.path().extension() == ".job") jobs.push_back(entry.path());
    return jobs;
  }
};

TEST_F(PostInBackground, AKilledRunLeavesEachBatchWholeAndItsJobPostsTheRestOnce) {
  // The background run stops at the commit of its second batch (SAMPLE2, after DEP0311).
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  setenv("AR_POST_STOP_AT", "commit#2", 1);
  setenv("AR_POST_STOP_FD", std::to_string(report[1]).c_str(), 1);
  PostAll();
  unsetenv("AR_POST_STOP_AT");
  unsetenv("AR_POST_STOP_FD");
  close(report[1]);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(LastStatus(3203), QV_TASK_SUCCEEDED);
  const std::string handed = Report();
  EXPECT_THAT(handed, HasSubstr("DEP0311"));
  EXPECT_THAT(handed, HasSubstr("SAMPLE2"));
  EXPECT_THAT(handed, HasSubstr("Handed to a background run"));
  EXPECT_THAT(handed, Not(HasSubstr("Posted")));

  char stopped[32] = {};
  EXPECT_GT(read(report[0], stopped, sizeof stopped - 1), 0) << "the background run never reached its stop";
  close(report[0]);
  EXPECT_STREQ(stopped, "commit\n");
  const std::vector<std::string> started = logged("started as process ");
  ASSERT_THAT(started, SizeIs(1));
  const pid_t child = std::stoi(started[0].substr(std::string("started as process ").size()));
  ASSERT_EQ(kill(child, SIGKILL), 0);
  app_.WaitForBackgroundRuns();
  EXPECT_THAT(logged("ended with exit status"), ElementsAre(HasSubstr("ended with exit status 137")));

  EXPECT_EQ(BatchRecords(), std::set<std::string>{"SAMPLE2"});
  EXPECT_THAT(artest::ledger_entries(Ledger(), "DEP0311"), SizeIs(1));
  EXPECT_THAT(artest::ledger_entries(Ledger(), "SAMPLE2"), IsEmpty());
  EXPECT_EQ(Totals().at("BRIGHT").number("CTARTOT"), 0) << "BRIGHT's payment was posted";

  const std::vector<fs::path> jobs = Jobs();
  ASSERT_THAT(jobs, SizeIs(1)) << "the killed run's job is kept";
  EXPECT_EQ(testsupport::RunProgram({AR_PROGRAM, "--company", folder_.string(), "--background", jobs[0].string()}), 0);
  EXPECT_THAT(Jobs(), IsEmpty());
  EXPECT_TRUE(BatchRecords().empty());
  EXPECT_THAT(artest::ledger_entries(Ledger(), "DEP0311"), SizeIs(1)) << "posted once";
  EXPECT_THAT(artest::ledger_entries(Ledger(), "SAMPLE2"), SizeIs(2));
  EXPECT_EQ(Totals().at("CITY").number("CTARTOT"), 1038000);
  const std::string rerun = Report();
  EXPECT_THAT(rerun, HasSubstr("SAMPLE2"));
  EXPECT_THAT(rerun, Not(HasSubstr("DEP0311")));
}

}  // namespace

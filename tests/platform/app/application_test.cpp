/*
 * Checks how a program run is set up from its command line, how messages reach subscribers and the
 * log, and how a task's work passes through a job file to a second process. The background tests
 * share one fixture: it opens a company folder named after this process and points the application
 * at it. Work then reaches the runner program either through the application itself or through job
 * files the tests write and run by hand. Both ways are judged by the records found in the company
 * afterwards and by the runner's exit status.
 */
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/app/application.h"
#include "platform/app/message_service.h"
#include "platform/base/fatal.h"
#include "platform/db/company.h"
#include "tests/platform/app/background_task.h"

// POSIX leaves this declaration to the program; it is handed to posix_spawn so that the runner
// inherits this process's environment.
extern char** environ;

namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(CommandLine, NamesTheCompanyAndOneRunMode) {
  // An empty mode marks a command line that must be refused. The file is the macro or the job
  // path, and stays empty for an interactive run.
  struct Case { std::vector<const char*> args; std::optional<qvRunMode> mode; const char* file; };
  const Case cases[] = {
      {{"ar", "--company", "c"}, qvRunMode::Interactive, ""},
      {{"ar", "--company", "c", "--macro", "m.txt"}, qvRunMode::Macro, "m.txt"},
      {{"ar", "--background", "j.job", "--company", "c"}, qvRunMode::Background, "j.job"},
      {{"ar"}, std::nullopt, ""},
      {{"ar", "--company"}, std::nullopt, ""},
      {{"ar", "--macro", "m.txt"}, std::nullopt, ""},
      {{"ar", "--company", "c", "--macro", "m", "--background", "j"}, std::nullopt, ""},
      {{"ar", "--company", "c", "--company", "d"}, std::nullopt, ""},
      {{"ar", "--company", "c", "--verbose", "1"}, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    std::string error;
    // No null pointer follows the last argument here, so parsing has to stop by the count: with
    // "ar --company" the missing value would lie past the end of the array.
    const auto line = qvCommandLine::Parse(static_cast<int>(c.args.size()), c.args.data(), &error);
    // Stops the test on a mismatch, since the lines below read the mode of the case without
    // checking that it has one.
    ASSERT_EQ(line.has_value(), c.mode.has_value()) << c.args.size() << " " << error;
    if (!line) {
      EXPECT_NE(error.find("usage: ar --company DIR"), std::string::npos);
      continue;
    }
    EXPECT_EQ(line->mode, *c.mode);
    EXPECT_EQ(line->company, "c");
    EXPECT_EQ((line->mode == qvRunMode::Macro ? line->macro : line->job).string(), c.file);
  }
}

TEST(MessageService, DeliversToTheChannelsSubscribersAndLogsEveryMessage) {
  const auto log = std::filesystem::temp_directory_path() / ("message_test_" + std::to_string(getpid()) + ".log");
  x_log_to_file(log.string());
  std::vector<std::string> events, others;
  const int on_events = qvMessageService::Subscribe(qvMessageService::EVENT_CHANNEL,
                                                    [&](const std::string& d) { events.push_back(d); });
  const int on_others = qvMessageService::Subscribe("Other", [&](const std::string& d) { others.push_back(d); });

  qvMessageService service(qvMessageService::EVENT_CHANNEL);
  const char* written = "<MessageTypeDescriptor MessageId='FileIO.WriteHeader.ARM' />";
  EXPECT_EQ(service.SendMessage(written), S_OK);
  // Unsubscribing between the two messages lets one comparison prove both delivery and its end:
  // exactly the first message may have arrived, while the log must hold both.
  qvMessageService::Unsubscribe(on_events);
  service.SendMessage("<MessageTypeDescriptor MessageId='TaskInfo.Changed.AR.PVIEW' />");

  EXPECT_EQ(events, std::vector<std::string>{written});
  EXPECT_TRUE(others.empty());
  const std::string logged = read_file(log);
  EXPECT_NE(logged.find(std::string("MESSAGE: Event: ") + written), std::string::npos) << logged;
  EXPECT_NE(logged.find("TaskInfo.Changed.AR.PVIEW"), std::string::npos) << "logged without subscribers";
  qvMessageService::Unsubscribe(on_others);
  std::filesystem::remove(log);
}

// A company folder of its own, with the test application working on it in this process.
class BackgroundRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    company_ = std::filesystem::temp_directory_path() / ("background_test_" + std::to_string(getpid()));
    std::filesystem::remove_all(company_);
    db::Company::open(company_);
    const char* args[] = {"ar", "--company", company_.c_str()};
    app_.SetCommandLine(*qvCommandLine::Parse(3, args, nullptr));
  }
  // The application exits while the company is still open, and the folder goes only after the
  // company is closed.
  void TearDown() override {
    app_.ExitInstance();
    db::Company::close();
    std::filesystem::remove_all(company_);
  }

  // Runs the test application's program on a job and answers its exit status.
  int run_job(const std::filesystem::path& job) {
    // The argument list holds pointers into these two strings, so they must outlive the spawn
    // call. A result of -1 means that the runner did not start or did not exit normally, which no
    // real exit status (0 to 255) can be mistaken for.
    const std::string company = company_.string(), job_file = job.string();
    const char* args[] = {BACKGROUND_RUNNER, "--company", company.c_str(), "--background", job_file.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, BACKGROUND_RUNNER, nullptr, nullptr, const_cast<char* const*>(args), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Builds a job the runner accepts; tests spoil single parts of it. The amount travels as the 8
  // raw bytes of a double, and the text as 16 bytes without a terminator, of which 15 characters
  // come back in the record.
  qvBackgroundJob job_for(unsigned short task) {
    qvBackgroundJob job;
    job.application = "TA";
    job.program_version = "9.8.45";
    job.task = task;
    job.company = company_.string();
    job.files.push_back({1120, 5});
    const double amount = 700;
    job.options.push_back({1, 0, std::vector<uint8_t>(16, 'x')});
    job.options.push_back({2, 1, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&amount),
                                                      reinterpret_cast<const uint8_t*>(&amount) + 8)});
    return job;
  }

  std::filesystem::path company_;
  TestApp app_{BACKGROUND_RUNNER};
};

TEST_F(BackgroundRuns, ATaskHandsItsWorkToASeparateProcessThatWritesTheRecord) {
  auto* task = new RecordWritingTask;
  task->text = "Deposit 7";
  task->amount = 12345;
  app_.SetBackgroundRuns(true);
  ASSERT_TRUE(app_.StartTask(RecordWritingTask::kId));
  // Success here tells only that the work was handed over; the record may be relied on only after
  // the wait below.
  EXPECT_EQ(task->LastStatus(), QV_TASK_SUCCEEDED);
  EXPECT_TRUE(written_records().empty()) << "this process did not do the work";

  app_.WaitForBackgroundRuns();
  EXPECT_EQ(written_records(), std::vector<std::string>{"Deposit 7|12345|5"});
  EXPECT_TRUE(std::filesystem::is_empty(company_ / "background")) << "a finished job is removed";
}

TEST_F(BackgroundRuns, WithoutBackgroundRunsTheTaskDoesTheWorkItself) {
  // Nothing is set on the task, so the expected record comes from its own initial values.
  new RecordWritingTask;
  ASSERT_TRUE(app_.StartTask(RecordWritingTask::kId));
  EXPECT_EQ(written_records(), std::vector<std::string>{"Deposit 7|12345|5"});
  EXPECT_FALSE(std::filesystem::exists(company_ / "background"));
}

TEST_F(BackgroundRuns, ABadJobIsRefusedAndWritesNothing) {
  const auto folder = company_ / "background";
  std::filesystem::create_directories(folder);

  qvBackgroundJob good = job_for(RecordWritingTask::kId);
  good.Write(folder / "good.job");
  qvBackgroundJob unknown_task = job_for(9999);
  unknown_task.Write(folder / "unknown.job");
  qvBackgroundJob other_company = job_for(RecordWritingTask::kId);
  other_company.company = "/tmp";
  other_company.Write(folder / "other.job");
  qvBackgroundJob short_option = job_for(RecordWritingTask::kId);
  // Cuts the double from 8 bytes to 4. The job still reads as a job, so it fails in the task and
  // not at the door, hence the different exit status below.
  short_option.options[1].data.resize(4);
  short_option.Write(folder / "short.job");
  // The temporary stream closes at the end of the statement, so the broken-off text is on disk
  // before the runner reads it.
  std::ofstream(folder / "damaged.job") << "{ \"format\": \"qv-background-job\", ";

  EXPECT_EQ(run_job(folder / "damaged.job"), QV_EXIT_JOB_REFUSED);
  EXPECT_EQ(run_job(folder / "unknown.job"), QV_EXIT_JOB_REFUSED);
  EXPECT_EQ(run_job(folder / "other.job"), QV_EXIT_JOB_REFUSED);
  EXPECT_EQ(run_job(folder / "short.job"), QV_EXIT_TASK_FAILED);
  EXPECT_EQ(run_job(folder / "absent.job"), QV_EXIT_JOB_REFUSED);
  EXPECT_TRUE(written_records().empty());
  EXPECT_TRUE(std::filesystem::exists(folder / "short.job")) << "a failed job is kept";

  // Runs last, because the check for no records above must cover the bad jobs alone; it also shows
  // that the shared job builder was not what made them fail.
  EXPECT_EQ(run_job(folder / "good.job"), QV_EXIT_OK);
  EXPECT_EQ(written_records(), std::vector<std::string>{"xxxxxxxxxxxxxxx|700|5"});
}

}  // namespace

// `ar --company DIR --macro FILE` and `ar --company DIR --background JOB` on the sample company.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "platform/db/company.h"
#include "platform/io/io.h"
#include "suite/arcommon/fixture/fixture.h"
#include "tests/support/program.h"
#include "tests/support/read_file.h"
#include "tests/support/temp_company.h"

namespace {

namespace fs = std::filesystem;

class ArProgram : public testsupport::TempCompany {
 protected:
  void SetUp() override {
    ASSERT_EQ(ar_open_sample_company(folder_), "");
    // The retainage conversion has not run yet in this company.
    ASSERT_EQ(ar_build_company(folder_, PRE_CONVERSION_COMPANY), "");
    xio_close_all();
    db::Company::close();
  }
  // Runs the program in a run mode on the company and answers its exit status; what it logged
  // goes into *log.
  int run(const char* mode, const fs::path& file, std::string* log = nullptr) {
    return testsupport::RunProgram({AR_PROGRAM, "--company", folder_.string(), mode, file.string()}, log);
  }
  int run_macro(const fs::path& macro, std::string* log = nullptr) { return run("--macro", macro, log); }
};

TEST_F(ArProgram, AMacroReplayFindsEveryTaskRegisteredAndNoReminder) {
  EXPECT_EQ(run_macro(STARTUP_MACRO), 0);
  // The same replay fails as soon as an assertion does not hold.
  std::ofstream(folder_ / "views.mac") << "expect task 3002\n";
  EXPECT_EQ(run_macro(folder_ / "views.mac"), 5);
}

// The company's field formats are in force before any task in every run mode: the sample's
// account format "9999-99", not the built-in default.
TEST_F(ArProgram, EveryRunModeStartsWithTheCompanysAccountFormat) {
  const fs::path played = folder_ / "played.mac";
  std::ofstream(played) << "answer OK\nexpect window none\n";
  const fs::path replayed = folder_ / "replayed.mac";
  std::ofstream(replayed) << "expect message none\n";
  const fs::path job = folder_ / "background" / "tax rates.job";
  fs::create_directories(job.parent_path());
  std::ofstream(job) << fmt::format(
      R"({{"format": "qv-background-job", "format_version": 1, "application": "AR", "program_version": "9.8.45",)"
      R"( "task": 4009, "company": "{}", "batch": "", "options": [], "files": []}})",
      folder_.string());
  const struct {
    const char* mode;
    fs::path file;
    int exit_status;
  } runs[] = {{"--play", played, 0}, {"--macro", replayed, 0}, {"--background", job, 4}};
  for (const auto& run_of : runs) {
    SCOPED_TRACE(run_of.mode);
    std::string log;
    EXPECT_EQ(
        testsupport::RunProgram({AR_PROGRAM, "--company", folder_.string(), run_of.mode, run_of.file.string()}, &log),
        run_of.exit_status);
    EXPECT_NE(log.find("Account format in force: 9999-99 (0 prefix sections)."), std::string::npos) << log;
  }
}

// A hub run without its dialog has none of the values the dialog asks for: Close Year, never given
// a year-end date, ends failed; Generate Finance Charges refuses without a generation date. Either
// way the replay fails.
TEST_F(ArProgram, AMacroReplayFailsWhenItsTaskFails) {
  const struct {
    const char* lines;
    const char* said;
  } cases[] = {
      {"command 3204\n", "task 3204 \"Close Year\" ended with status 3"},
      {"command 3201\nexpect message \"Generation date is required for processing.\"\nanswer OK\n",
       "task 3201 \"Generate Finance Charges\" ended with status 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    std::ofstream(folder_ / "task.mac") << c.lines;
    std::string log;
    EXPECT_EQ(run_macro(folder_ / "task.mac", &log), 5);
    EXPECT_NE(log.find(c.said), std::string::npos) << log;
  }
}

// Jobs the program refuses, or whose task fails, end with the reason in the log and are kept; the
// company's data is untouched.
TEST_F(ArProgram, ABackgroundJobThatCannotRunSaysWhyChangesNothingAndIsKept) {
  struct Case {
    const char* name;
    const char* task;
    const char* files;
    int exit_status;
    const char* logged;
  };
  const char* ar_files = R"([{"code": 1111, "file": 3}, {"code": 1120, "file": 4}, {"code": 1131, "file": 5}])";
  const Case cases[] = {
      {"tax rates", "4009", "[]", 4, "task 4009 \"Tax Rates\" has nothing to do in a background run"},
      {"fraction of a task", "4009.7", "[]", 4, "its task is 4009.7, not a whole number from 1 to 65535"},
      {"file code out of range", "3100", R"([{"code": 70000, "file": 3}])", 4,
       "a file code is 70000, not a whole number from 1 to 32767"},
      // The module's files open again: the task itself then says why it cannot run.
      {"the module's files", "3100", ar_files, 5, "Create Retainage Released Transactions"},
  };
  const fs::path company = folder_;
  // The data as a file of its own, without a write-ahead log, to compare with afterwards.
  db::Company::open(company);
  db::Company::database().exec("PRAGMA wal_checkpoint(TRUNCATE)");
  db::Company::close();
  const std::string data = testsupport::ReadFile(company / "company.db");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path job = company / "background" / (std::string(c.name) + ".job");
    fs::create_directories(job.parent_path());
    const std::string text = fmt::format(
        R"({{"format": "qv-background-job", "format_version": 1, "application": "AR", "program_version": "9.8.45",)"
        R"( "task": {}, "company": "{}", "batch": "", "options": [], "files": {}}})",
        c.task, company.string(), c.files);
    std::ofstream(job) << text;
    std::string log;
    EXPECT_EQ(run("--background", job, &log), c.exit_status);
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_EQ(log.find("The data file was not found"), std::string::npos) << log;
    EXPECT_EQ(testsupport::ReadFile(job), text) << "the job is kept as it came";
  }
  EXPECT_TRUE(testsupport::ReadFile(company / "company.db") == data) << "nothing was written";
}

}  // namespace

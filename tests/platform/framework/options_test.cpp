/*
 * Carries options and files through a whole background job: saved into a prepared job, taken,
 * written to disk, read back and installed as the running job, from which the getters then answer.
 * The second test feeds Read job files that are each wrong in one way and checks the reason given.
 * Prepared and running jobs are state outside the fixture, so the order of the steps matters.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>

#include "platform/framework/options.h"

namespace {

// Each test gets a folder of its own process. TearDown also clears the running and the prepared
// job, since a failed ASSERT can end a test before the job is taken, and the next test would find
// it.
class JobFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("options_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    std::filesystem::remove_all(folder_);
    xm_set_running_job(std::nullopt);
    xm_drop_prepared_job(3102);
  }
  // The temporary stream is destroyed at the end of its statement, so the text is flushed and the
  // file closed before the path is returned.
  std::filesystem::path write(const std::string& name, const std::string& text) {
    std::ofstream(folder_ / name) << text;
    return folder_ / name;
  }
  std::filesystem::path folder_;
};

struct DepositEntry {  // a plain record, as the payment task saves one per deposit
  char bank[11];
  char batch[11];
  short items;
  double amount;
};

TEST_F(JobFiles, OptionsAndFilesRoundTripThroughTheJobFile) {
  const double run = 42;
  const char design[256] = "AR Enter Invoices Journal.RPT";
  const DepositEntry deposit{"FIRST", "000123", 3, 150000};
  // Must come before xm_prepare_job: it shows that saving without a prepared job is reported.
  EXPECT_EQ(xm_put_options(3102, 1, sizeof run, 0, &run), XM_NO_JOB) << "no background run prepared";

  // The batch is noted before the job is prepared and never set on the job here, yet it is
  // expected in the job read back.
  xm_note_batch(3102, "17");
  qvBackgroundJob prepared;
  prepared.task = 3102;
  xm_prepare_job(prepared);
  ASSERT_EQ(xm_put_options(3102, 1, sizeof run, 0, &run), XM_OK);
  ASSERT_EQ(xm_put_options(3102, 2, sizeof design, 0, design), XM_OK);
  ASSERT_EQ(xm_put_options(3102, 7, sizeof deposit, 1, &deposit), XM_OK);
  // Options 1, 2 and 7 are saved, 7 twice, so the job must hold 3 options and not 4.
  ASSERT_EQ(xm_put_options(3102, 7, sizeof deposit, 1, &deposit), XM_OK) << "saved again, replaced";
  ASSERT_EQ(xm_add_file(3102, 4, 1111), XM_OK);
  ASSERT_EQ(xm_add_file(3102, 6, 1120), XM_OK);
  // Option number 0 and size 0 are both refused, and neither adds to the count checked later.
  EXPECT_EQ(xm_put_options(3102, 0, sizeof run, 0, &run), XM_BAD_ARGUMENT);
  EXPECT_EQ(xm_put_options(3102, 3, 0, 0, &run), XM_BAD_ARGUMENT);

  // Taking the job also ends its prepared state. The application has to be filled in before Write,
  // because Read compares it with the one it is given.
  auto job = xm_take_prepared_job(3102);
  ASSERT_TRUE(job);
  EXPECT_FALSE(xm_job_prepared(3102));
  job->application = "AR";
  job->program_version = "9.8.45";
  job->company = "/companies/sample";
  job->Write(folder_ / "3102.job");

  std::string error;
  auto read = qvBackgroundJob::Read(folder_ / "3102.job", "AR", &error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->task, 3102);
  EXPECT_EQ(read->company, "/companies/sample");
  EXPECT_EQ(read->batch, "17") << "the batch the run worked in goes along";
  ASSERT_EQ(read->files.size(), 2u);
  // Files keep the order they were added in, so index 1 is the second call, with file 6 under code
  // 1120.
  EXPECT_EQ(read->files[1].code, 1120);
  EXPECT_EQ(read->files[1].file, 6);
  EXPECT_EQ(read->options.size(), 3u);
  // The job is moved away here, so the checks on its fields come first; from now on the getters
  // serve it.
  xm_set_running_job(std::move(read));

  double run_back = 0;
  char design_back[256] = {};
  DepositEntry deposit_back{};
  EXPECT_EQ(xm_get_options(3102, 1, sizeof run_back, &run_back), XM_OK);
  EXPECT_EQ(run_back, 42);
  EXPECT_EQ(xm_get_options(3102, 2, sizeof design_back, design_back), XM_OK);
  EXPECT_STREQ(design_back, design);
  EXPECT_EQ(xm_option_version(3102, 7), 1);
  EXPECT_EQ(xm_option_version(3102, 1), 0);
  // An option that is absent answers -1, which keeps it apart from one saved with version 0.
  EXPECT_EQ(xm_option_version(3102, 8), -1);
  EXPECT_EQ(xm_get_options(3102, 7, sizeof deposit_back, &deposit_back), XM_OK);
  // Comparing raw bytes works where the record has no padding: 11 + 11 + 2 bytes put the amount at
  // offset 24, a multiple of 8.
  EXPECT_EQ(std::memcmp(&deposit_back, &deposit, sizeof deposit), 0);

  // Reading another size, another option or another task's options is refused untouched.
  short short_back = 77;
  EXPECT_EQ(xm_get_options(3102, 7, sizeof short_back, &short_back), XM_WRONG_SIZE);
  EXPECT_EQ(short_back, 77);
  EXPECT_EQ(xm_get_options(3102, 9, sizeof short_back, &short_back), XM_NO_OPTION);
  // The running job belongs to task 3102, so for task 3002 there is no job at all, rather than a
  // missing option.
  EXPECT_EQ(xm_get_options(3002, 1, sizeof run_back, &run_back), XM_NO_JOB);
}

TEST_F(JobFiles, ABadJobFileIsRefusedWithItsReason) {
  // Correct as far as it goes and ending in a comma, so a case that appends to it fails only
  // through what it appends.
  const std::string good_head =
      R"({"format": "qv-background-job", "format_version": 1, "application": "AR", )"
      R"("program_version": "9.8.45", "company": "/c", "batch": "", )";
  struct Case { const char* name; std::string text; const char* reason; };
  // In the size case, for example, "2a00" is four hexadecimal digits, hence 2 bytes against the 8
  // declared.
  const Case cases[] = {
      {"damaged", "{\"format\": ", "it is damaged"},
      {"foreign", R"({"format": "something else"})", "it is not a background job"},
      {"version", R"({"format": "qv-background-job", "format_version": 2})", "it is of version 2"},
      {"other application", good_head + R"("task": 3102, "options": [], "files": []})", "it was written for AR, not GL"},
      {"task", good_head + R"("task": 0, "options": [], "files": []})", "its task is 0, not a whole number from 1 to 65535"},
      {"size", good_head + R"("task": 3102, "options": [{"number": 1, "version": 0, "size": 8, "data": "2a00"}], "files": []})",
       "option 1 declares 8 bytes and holds 2"},
      {"hex", good_head + R"("task": 3102, "options": [{"number": 1, "version": 0, "size": 1, "data": "zz"}], "files": []})",
       "not hexadecimal"},
      {"repeated", good_head + R"("task": 3102, "options": [{"number": 1, "version": 0, "size": 1, "data": "00"},)"
                               R"({"number": 1, "version": 0, "size": 1, "data": "00"}], "files": []})",
       "option 1 is repeated"},
  };
  for (const auto& c : cases) {
    std::string error;
    // The file text says AR in that case too; only the application asked for differs.
    const std::string application = std::string(c.name) == "other application" ? "GL" : "AR";
    EXPECT_FALSE(qvBackgroundJob::Read(write(std::string(c.name) + ".job", c.text), application, &error)) << c.name;
    EXPECT_NE(error.find("is refused"), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
  std::string error;
  // A file that does not exist gets a message of its own.
  EXPECT_FALSE(qvBackgroundJob::Read(folder_ / "absent.job", "AR", &error));
  EXPECT_NE(error.find("cannot be opened"), std::string::npos);
}

}  // namespace

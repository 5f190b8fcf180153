// The sample company with the program running, for the periodic tasks: plays macro lines in it
// and reads back the customer totals, the settings and the last report.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>

#include "app/settings.h"
#include "platform/framework/options.h"
#include "tests/app/sample_scenario.h"
#include "tests/suite/arcommon/records.h"

namespace proctest {

template <class App>
class ProcessingCompanyOf : public apptest::SampleScenarioOf<App> {
 protected:
  // Plays the macro lines in the running program (started in this process on the first call).
  void Play(const std::string& lines) {
    const std::filesystem::path macro = this->folder_.string() + std::to_string(++macros_) + ".mac";
    std::ofstream(macro) << lines;
    this->PlayInProcess(macro.c_str());
  }
  // Ageing by invoice date, in periods of 31, 61, 91 and 121 days.
  void AgeByInvoiceDateInDays() {
    this->change_settings([](arSettings& s) {
      s.SAGEBAS.Set(1);
      s.SAGEDOM.Set(1);
      s.SAP1.Set(31);
      s.SAP2.Set(61);
      s.SAP3.Set(91);
      s.SAP4.Set(121);
    });
  }

  // Post Entries over every batch waiting.
  void PostAll() { Play("command 3203\nexpect window PRINT/HUB\nbutton Print\nanswer OK\n"); }

  // The batch records waiting in the transaction file, by batch id.
  std::set<std::string> BatchRecords() {
    std::set<std::string> found;
    for (const artest::Row& b : artest::rows(this->open(AR_OPEN_TRANSACTION_FILE), 2, 1)) found.insert(b.text("BATCH"));
    return found;
  }
  // The ledger's master, as Post Entries opens it.
  static short Ledger() { return apptest::SampleScenarioOf<App>::OpenThrough(3203, GL_OPEN_MASTER_FILE, short{0}, short{0}); }

  short LastStatus(unsigned short task) { return this->app_.FindTask(task)->LastStatus(); }

  // The customer totals records by customer.
  std::map<std::string, artest::Row> Totals() {
    std::map<std::string, artest::Row> found;
    for (const artest::Row& t : artest::rows(this->open(AR_OPEN_MASTER_FILE), 2)) found.emplace(t.text("CTCUST"), t);
    return found;
  }

  // A value of the settings header as stored.
  template <class Read>
  auto Setting(Read read) {
    const short master = this->open(AR_OPEN_MASTER_FILE);
    arSettings settings(master);
    settings.AttachColumns(false);
    auto value = read(settings);
    xio_cls_file(master);
    return value;
  }

  // The job file of a background run of a task with option 1 (the date the task's interactive run
  // saves).
  std::filesystem::path WriteJob(unsigned short task, const x_date_type& date) {
    qvBackgroundJob job;
    job.application = "AR";
    job.program_version = this->app_.ProgramVersion().Text();
    job.task = task;
    job.company = this->folder_.string();
    const auto* bytes = reinterpret_cast<const uint8_t*>(&date);
    job.options.push_back({1, 0, std::vector<uint8_t>(bytes, bytes + sizeof date)});
    const std::filesystem::path file = this->folder_ / (std::to_string(task) + ".job");
    job.Write(file);
    return file;
  }

  // Runs the program on the job in a process of its own until it reaches the stop point named
  // (environment variables `stop_at` and `stop_fd`), and kills it there (SIGKILL).
  void KillBackgroundRunAt(const char* program, const std::filesystem::path& job, const char* stop_at,
                           const char* stop_fd, const std::string& point) {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    setenv(stop_at, point.c_str(), 1);
    setenv(stop_fd, std::to_string(report[1]).c_str(), 1);
    const std::string company = this->folder_.string(), job_file = job.string();
    const char* argv[] = {program, "--company", company.c_str(), "--background", job_file.c_str(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program, nullptr, nullptr, const_cast<char* const*>(argv), environ);
    unsetenv(stop_at);
    unsetenv(stop_fd);
    close(report[1]);
    char stopped[32] = {};
    const ssize_t got = spawned == 0 ? read(report[0], stopped, sizeof stopped - 1) : 0;
    close(report[0]);
    ASSERT_EQ(spawned, 0);
    EXPECT_GT(got, 0) << "the run never reached its stop";
    EXPECT_EQ(std::string(stopped), point.substr(0, point.find('#')) + "\n");
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  }

  // The last report printed, as text.
  std::string Report() {
    std::vector<std::filesystem::path> texts;
    if (std::filesystem::exists(this->folder_ / "Reports"))
      for (const auto& entry : std::filesystem::directory_iterator(this->folder_ / "Reports"))
        if (entry.path().extension() == ".txt") texts.push_back(entry.path());
    if (texts.empty()) return "";
    const auto newest = std::max_element(texts.begin(), texts.end(), [](const auto& a, const auto& b) {
      return std::make_pair(std::filesystem::last_write_time(a), a) < std::make_pair(std::filesystem::last_write_time(b), b);
    });
    std::ifstream in(*newest);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  int macros_ = 0;
};

using ProcessingCompany = ProcessingCompanyOf<CARApp>;

#ifdef AR_PROGRAM
// The program's application, handing work to background runs of the program.
class HandingApp : public CARApp {
 public:
  HandingApp() { SetBackgroundRuns(true); }
  std::filesystem::path BackgroundProgram() const override { return AR_PROGRAM; }
};
#endif

}  // namespace proctest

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

#include "app/settings.h"
#include "tests/app/sample_scenario.h"
#include "tests/suite/arcommon/records.h"

namespace proctest {

template <class App>
class ProcessingCompanyOf : public apptest::SampleScenarioOf<App> {
 protected:
  // Plays the macro lines in the running program (started on the first call).
  void Play(const std::string& lines) {
    const std::filesystem::path macro = this->folder_.string() + std::to_string(++macros_) + ".mac";
    std::ofstream(macro) << lines;
    if (!started_here_) {
      started_here_ = true;
      this->PlayMacro(macro.c_str());
      return;
    }
    std::string error;
    ASSERT_TRUE(this->app_.PlayMacro(macro, &error)) << error;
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
  bool started_here_ = false;
};

using ProcessingCompany = ProcessingCompanyOf<CARApp>;

}  // namespace proctest

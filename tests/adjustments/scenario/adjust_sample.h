// The sample company as the Adjust Receivables scenarios start from it: a copy of the sample whose
// retainage conversion ran (RRTCRT 1) and whose batches SAMPLE2 and DEP0311 are posted, made from
// resources of the test's own (the program's, with the sample's fixture changed).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "entry/activity_records.h"
#include "platform/base/paths.h"
#include "tests/app/sample_scenario.h"
#include "tests/suite/arcommon/records.h"

namespace adjusttest {

namespace fs = std::filesystem;

class AdjustScenario : public apptest::SampleScenario {
 protected:
  void SetUp() override {
    const fs::path program = x_resource_dir();
    resources_ = folder_.string() + "_resources";
    fs::create_directories(resources_ / "fixtures");
    for (const auto& entry : fs::directory_iterator(program))
      if (entry.path().filename() != "fixtures") fs::create_symlink(entry.path(), resources_ / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(program / "fixtures"))
      if (entry.path().filename() != "sample.json")
        fs::create_symlink(entry.path(), resources_ / "fixtures" / entry.path().filename());
    nlohmann::json sample = nlohmann::json::parse(std::ifstream(program / "fixtures" / "sample.json"));
    sample["master_flags"]["RRTCRT"] = 1;
    sample["post"].push_back("SAMPLE2");
    sample["post"].push_back("DEP0311");
    std::ofstream(resources_ / "fixtures" / "sample.json") << sample.dump(1);
    setenv("AR_RESOURCE_DIR", resources_.c_str(), 1);
    apptest::SampleScenario::SetUp();
  }

  void TearDown() override {
    apptest::SampleScenario::TearDown();
    unsetenv("AR_RESOURCE_DIR");
    fs::remove_all(resources_);
  }

  artest::Row Item(const char* customer, const char* invoice) {
    for (const artest::Row& row : artest::rows(Activity(), 1))
      if (row.text("SCUST") == customer && row.text("SINV") == invoice) return row;
    ADD_FAILURE() << "no item " << invoice;
    return {};
  }
  short Activity() {
    if (!activity_) activity_ = open(AR_OPEN_ACTIVITY_FILE);
    return activity_;
  }

  fs::path resources_;
  short activity_ = 0;
};

}  // namespace adjusttest

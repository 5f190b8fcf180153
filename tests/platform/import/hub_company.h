// A company of the test's own with an import file in it, and the hub's setup of an import task
// (its callbacks are the test's).
#pragma once

#include <filesystem>
#include <fstream>

#include "platform/import/hub.h"
#include "platform/ui/model.h"
#include "tests/support/temp_company.h"

namespace importtest {

class HubCompany : public testsupport::TempCompany {
 protected:
  void SetUp() override {
    OpenCompany();
    FixToday();
    ui::Reset();
    std::ofstream(import_) << "I,ACME\n";
    setup_.task_id = 7045;
    setup_.task = "Import Invoices";
    setup_.batch = "7";
  }
  void TearDown() override {
    ui::Reset();
    TempCompany::TearDown();
  }

  const std::filesystem::path import_ = folder_ / "invoices.txt";
  const std::filesystem::path reject_ = folder_ / "rejects.txt";
  wkl_imp_hub_setup_def setup_;
};

}  // namespace importtest

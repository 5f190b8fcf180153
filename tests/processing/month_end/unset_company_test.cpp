// Generate Finance Charges on a company folder whose receivables were never set up (no master
// file yet), as the user meets it in the menu: the task says what to do first and makes no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/settings.h"
#include "tests/support/program.h"
#include "tests/support/temp_company.h"

namespace {

class UnsetCompany : public testsupport::TempCompany {};

TEST_F(UnsetCompany, GeneratingFinanceChargesSaysToSetUpTheReceivablesFirstAndMakesNoFile) {
  std::filesystem::create_directories(folder_);
  const std::filesystem::path macro = folder_.string() + ".mac";
  std::ofstream(macro) << "expect task 3201\n"
                          "command 3201\n"
                          "expect message \"The receivables of this company are not set up yet: turn on finance "
                          "charges in File > Company Settings > AR Settings and save the settings before you generate "
                          "them.\" type 103\n"
                          "answer OK\n"
                          "expect window none\n";
  std::string log;
  // The task ends failed, which the run reports with status 5; every line of the input passed.
  EXPECT_EQ(testsupport::PlayProgram(folder_, macro, "2026-03-16", &log), 5) << log;
  EXPECT_EQ(log.find(macro.filename().string() + ":"), std::string::npos) << log;
  std::filesystem::remove(macro);
  OpenCompany();
  EXPECT_FALSE(ar_data_file_exists("ARM", "MASTER"));
  EXPECT_FALSE(ar_data_file_exists("ARA", "ACTIVITY"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "Reports"));
}

}  // namespace

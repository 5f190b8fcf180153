// The template-format task (7950) on the sample company: by its command it prints the layout of the
// invoice import's template with the note on amount types; from the import window's button it
// prints the same with the import window hidden meanwhile, and a task made for that printout goes
// with it. The printout stays in the build tree (screenshots/import_template_format.txt).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ui/model.h"
#include "platform/ui/script.h"
#include "platform/ui/window.h"
#include "processing/import_format.h"
#include "tests/processing/processing_company.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kNote = "Only amount types 1 to 10 are valid.  All others will cause rejections.";

class ImportFormat : public proctest::ProcessingCompany {
 protected:
  void SetUp() override {
    // The user's template folder below the test's own data folder.
    setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
    proctest::ProcessingCompany::SetUp();
  }
  void TearDown() override {
    proctest::ProcessingCompany::TearDown();
    unsetenv("XDG_DATA_HOME");
  }
};

// The title is cut to the 30 characters a report title holds, vowels first.
TEST_F(ImportFormat, TheCommandPrintsTheTemplatesLayoutWithTheNoteOnAmountTypes) {
  Play("command 7950\nexpect window PRINT/HUB\nexpect value 1 \"Import Invoices Template Formt\"\n"
       "button Print\nanswer OK\n");
  if (HasFatalFailure()) return;
  EXPECT_EQ(LastStatus(AR_ID_IMPORT_FORMAT), QV_TASK_SUCCEEDED);
  const std::string report = Report();
  EXPECT_THAT(report, HasSubstr("Description: AR invoices with distribution lines"));
  EXPECT_THAT(report, HasSubstr("RTYPE"));
  EXPECT_THAT(report, HasSubstr(kNote));
  EXPECT_THAT(report, Not(HasSubstr("Error in template")));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "data" / "Accounting" / "Template" / "ARARAIMP.TPL"))
      << "the shipped template is the user's to change";
  // The printout as the user reads it, kept in the build tree.
  std::filesystem::create_directories(AR_SCREENSHOT_DIR);
  std::ofstream(AR_SCREENSHOT_DIR "/import_template_format.txt") << report;
}

TEST_F(ImportFormat, TheImportWindowsButtonHidesItWhileTheFormatPrints) {
  Play("");  // the program runs
  if (HasFatalFailure()) return;
  const short import_window = xw_open_window(AR_ID_IMPORT_INVOICES, "Import", 8, 40, nullptr, nullptr);
  ASSERT_NE(import_window, 0);
  std::vector<bool> hidden;
  auto print = [&](const char* what) {
    SCOPED_TRACE(what);
    ui::Script user("user", "expect window PRINT/HUB\nexpect import hidden\nbutton Print\nanswer OK\n");
    user.AddAssertion("import", [&](const std::vector<std::string>&) {
      hidden.push_back(ui::FindWindow(import_window)->def.hidden);
      return std::string();
    });
    ui::SetInput(&user);
    ar_print_import_template(import_window);
    ui::SetInput(nullptr);
    EXPECT_TRUE(user.Finished());
    ASSERT_NE(ui::FindWindow(import_window), nullptr);
    EXPECT_FALSE(ui::FindWindow(import_window)->def.hidden) << "shown again";
    EXPECT_EQ(ui::InputWindow(), import_window);
    EXPECT_THAT(Report(), HasSubstr(kNote));
  };
  print("the registered task");
  EXPECT_EQ(LastStatus(AR_ID_IMPORT_FORMAT), QV_TASK_SUCCEEDED);

  // Without a registered task one is made for the printout and deleted after it.
  qvFindCommand(AR_ID_IMPORT_FORMAT)->Delete();
  print("a task of its own");
  EXPECT_EQ(qvFindCommand(AR_ID_IMPORT_FORMAT), nullptr);
  EXPECT_EQ(hidden, (std::vector<bool>{true, true}));
  xw_cls_window(import_window);
}

}  // namespace

// Every task of the menus started the way a user starts it, through the program itself
// (`ar --play`) on a fresh sample company: it opens its first window or message, the user leaves
// it again, and nothing crashes, logs a fatal error or says the command is not there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/db/company.h"
#include "platform/io/io.h"
#include "suite/arcommon/fixture/fixture.h"
#include "tests/support/program.h"
#include "tests/support/temp_company.h"

namespace {

namespace fs = std::filesystem;

struct FirstWindow {
  unsigned short id;
  // What the user sees first and how the user leaves it.
  const char* lines;
  // The task ends with status 3 where the user leaves it so (a cancel before anything was done
  // that the task counts as failed): the run says so and ends with status 5.
  bool leaving_fails = false;
  // The task is there only before the one-time retainage conversion has run.
  bool before_conversion = false;
};

void PrintTo(const FirstWindow& task, std::ostream* out) { *out << task.id; }

// Ageing and the move to history ask before they start; No (Cancel for ageing) leaves them.
#define AR_POSTED_QUESTION(NO) \
  "expect message \"Have you posted all transactions?  Verify that you have posted before continuing with this " \
  "task.\\n\\nDo you want to continue?\"\nanswer " NO "\n"

const FirstWindow kTasks[] = {
    {1060, "expect window CONTROL/MAIN\nclose\n"},
    {3002, "expect window EP/DEPOSIT\nclose\n"},
    {3100, "expect window ADJUST/MAIN\nclose\n"},
    {3102, "expect window EI/FGRID\nclose EI/MAIN\n"},
    {3200, AR_POSTED_QUESTION("Cancel")},
    {3202, "expect window BILL/BILL\nclose\n", true},
    {3203, "expect window PRINT/HUB\nbutton Cancel\n"},
    {3204,
     "expect message \"Have you backed up the AR Master file?\"\nanswer No\n"
     "expect message \"Backup the AR Master file before running the Close Year process.\"\nanswer OK\n"},
    {3205, "expect message \"Customer correspondence is kept in the suite's address book.\"\nanswer OK\n"},
    {4001, "expect window ARM1/KEY\nclose\n"},
    {4002, ""},
    {4004, "expect window ARS1/KEY\nclose\n"},
    {4005, ""},
    {4009, "expect window \"Setup Tax Rates\"\nclose\n"},
    {4010, "expect window \"Setup Tax Groups\"\nclose\n"},
    {7025, "expect window VIEW/KEY\nclose\n"},
    {7030, "expect window VIEW/KEY\nclose\n"},
    {7041, AR_POSTED_QUESTION("No")},
    // The sample has no history files yet.
    {7043,
     "expect message \"The history activity file cannot be opened: The data file was not found. Nothing was "
     "moved.\"\nanswer OK\n",
     true},
    {7045, "expect window IMPORT/HUB\nbutton Cancel\n"},
    {7046,
     "expect message \"Have you posted all entries in Accounts Receivable and backed up all of your data files?\"\n"
     "answer No\n",
     true, true},
    {7950, "expect window PRINT/HUB\nbutton Cancel\n"},
    {7100, "expect message \"This application has no formulas.\"\nanswer OK\n"},
    {7110, "expect window \"Macros\"\nclose\n"},
    {1100, "expect window \"New Company\"\nclose\n"},
    {1110, "expect window \"Open Company\"\nclose\n"},
};

class EveryTask : public testsupport::TempCompany, public ::testing::WithParamInterface<FirstWindow> {
 protected:
  void SetUp() override {
    ASSERT_EQ(ar_open_sample_company(folder_), "");
    xio_close_all();
    db::Company::close();
  }
};

TEST_P(EveryTask, OpensItsFirstWindowAndIsLeftAgain) {
  const FirstWindow& task = GetParam();
  const fs::path macro = folder_.string() + ".mac";
  if (task.before_conversion) {
    ASSERT_EQ(ar_build_company(folder_, PRE_CONVERSION_COMPANY), "");
    xio_close_all();
    db::Company::close();
  }
  // Before the conversion the program reminds of it first.
  std::ofstream(macro) << (task.before_conversion ? "answer OK\n" : "") << "command " << task.id << "\n"
                       << task.lines << "expect window none\n";
  std::string log;
  const int status = testsupport::PlayProgram(folder_, macro, "2026-03-16", &log);
  fs::remove(macro);
  const std::string failed = "task " + std::to_string(task.id) + " \"";
  if (task.leaving_fails) {
    EXPECT_EQ(status, 5) << log;
    EXPECT_NE(log.find(failed), std::string::npos) << log;
  } else {
    EXPECT_EQ(status, 0) << log;
  }
  for (const char* never : {"fatal", "there is no command", "not available", "ERROR: AddressSanitizer"})
    EXPECT_EQ(log.find(never), std::string::npos) << never << "\n" << log;
}

INSTANTIATE_TEST_SUITE_P(Menus, EveryTask, ::testing::ValuesIn(kTasks));

using FreshSample = EveryTask;

// A new user's first steps on a fresh sample: no reminder at the start, AR Settings' OK saves at
// once, Enter Payments and Adjust Receivables open.
TEST_F(FreshSample, IsReadyForWork) {
  const fs::path macro = folder_.string() + ".mac";
  std::ofstream(macro)
      << "expect message none\n"
         "command 1060\nexpect window CONTROL/MAIN\nbutton 3\nexpect message none\nexpect window none\n"
         "command 3002\nexpect window EP/DEPOSIT\nclose\nexpect window none\n"
         "command 3100\nexpect window ADJUST/MAIN\nclose\nexpect window none\n";
  std::string log;
  EXPECT_EQ(testsupport::PlayProgram(folder_, macro, "2026-03-16", &log), 0) << log;
  EXPECT_NE(log.find("\"AR Settings\" ended with status 0"), std::string::npos) << log;
}

}  // namespace

// Age Receivable Balances and Close Year played through the program on the small company: a run
// that hands nothing to a background run saves no options for one, and its log says nothing of
// options it did not save.
#include <gtest/gtest.h>

#include <string>

#include "tests/app/program_company.h"

namespace {

class SavedOptions : public apptest::ProgramCompany {
 protected:
  SavedOptions() : ProgramCompany(SMALL_COMPANY, "2024-03-20") {}
};

TEST_F(SavedOptions, ARunWithoutABackgroundRunLogsNoOptionNotSaved) {
  const struct {
    const char* task;
    const char* lines;
  } runs[] = {
      {"Age Receivable Balances",
       "command 3200\nanswer OK\nexpect window AGE/HUB\ntype 5 \"2024-03-31\"\nbutton Print\nanswer OK\n"},
      {"Close Year",
       "command 3204\nexpect message \"Have you backed up the AR Master file?\"\nanswer Yes\nexpect window CLOSE/HUB\n"
       "type 6 \"12/31/2024\"\nbutton 3\nanswer OK\n"},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.task);
    Play(std::string(run.lines) + "expect window none\n");
    if (HasFatalFailure()) return;
    EXPECT_EQ(Log().find("not saved"), std::string::npos) << Log();
  }
}

}  // namespace

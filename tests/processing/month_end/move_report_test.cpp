// The report of Current to History as the user prints it, on the small company: the block of the
// invoices not moved is there only when one was not moved, and every label of the totals is
// printed whole.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/app/program_company.h"
#include "tests/support/read_file.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Current to History over 2024 with the clean-up: the posting question, the cut-offs, the
// hub's run and the message that the report was printed.
constexpr const char* kMoveToHistory =
    "command 7041\n"
    "answer Yes\n"
    "expect window MVINV/cutoffs\n"
    "type 1 01/01/2024\n"
    "type 2 12/31/2024\n"
    "expect value 3 1\n"
    "button MVINV/HUB 3\n"
    "answer OK\n"
    "expect window none\n";

class MoveReport : public apptest::ProgramCompany {
 protected:
  MoveReport() : ProgramCompany(SMALL_COMPANY, "2024-03-20") {}

  std::string Report(int run) {
    return testsupport::ReadFile(folder_ / "Reports" / ("Current to History 2024-03-20 " + std::to_string(run) + ".txt"));
  }
};

TEST_F(MoveReport, ListsTheInvoicesNotMovedOnlyWhenThereAreAndKeepsTheLabelsWhole) {
  // BRIGHT's 1002 is paid by a deposit not posted yet: it stays and is listed with its reason.
  Play(kMoveToHistory);
  if (HasFatalFailure()) return;
  const std::string listed = Report(1);
  EXPECT_THAT(listed, HasSubstr("Invoices not moved"));
  EXPECT_THAT(listed, ::testing::ContainsRegex("BRIGHT +1002 +03/02/2024 +Entries have not been posted"));
  EXPECT_THAT(listed, HasSubstr("  Unassociated Entries"));
  EXPECT_EQ(Item("1002").number("SSTAT"), AR_ITEM_PAID) << "still in the current file";

  // Posted, 1002 moves; nothing is left out, and the report has no block for it.
  Play("command 3203\nexpect window PRINT/HUB\nbutton Print\nanswer OK\n");
  if (HasFatalFailure()) return;
  ExpectBooksHold();
  Play(kMoveToHistory);
  if (HasFatalFailure()) return;
  const std::string moved = Report(2);
  EXPECT_THAT(moved, Not(HasSubstr("not moved")));
  EXPECT_THAT(moved, Not(HasSubstr("Reason")));
  EXPECT_THAT(moved, HasSubstr("Begin date: 01/01/2024"));
  EXPECT_THAT(moved, ::testing::ContainsRegex("Invoices +1 +0"));
  EXPECT_THAT(moved, ::testing::ContainsRegex("  Unassociated Entries +0 +0"));
}

}  // namespace

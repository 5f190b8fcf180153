// Close Year on the sample company, after Post Entries posted every batch: the this-year totals
// take the next-year totals, the next-year totals become 0 and SYED the new date; or nothing
// changes at all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/base/date.h"
#include "platform/db/sqlite.h"
#include "platform/io/io.h"
#include "app/task.h"
#include "processing/close_year.h"
#include "tests/processing/processing_company.h"
#include "tests/support/faults.h"
#include "tests/support/program.h"
#include "platform/ui/model.h"

namespace {

constexpr unsigned short kClose = 3204;
constexpr const char* kPairs[][2] = {{"CTBYTD", "CTBNY"}, {"CTPYTD", "CTPNY"}, {"CTTBILY", "CTTBILN"}, {"CTAADJY", "CTAADJN"}};

class CloseYear : public proctest::ProcessingCompany {
 protected:
  void SetUp() override {
    proctest::ProcessingCompany::SetUp();
    if (HasFatalFailure()) return;
    PostAll();
    if (HasFatalFailure()) return;
    // Next year's amounts, as postings after the year end leave them.
    const short master = open(AR_OPEN_MASTER_FILE);
    for (short r = xio_rd_first(master, 2, 0, 1); r == XIO_OK; r = xio_rd_next(master, 2, 0, 1)) {
      double n = 1000;
      for (const auto& pair : kPairs) {
        x_value_def value{};
        value.number = n += 100;
        ASSERT_EQ(xio_put_field(master, 2, xio_num(master, 2, 2, pair[1]), &value), XIO_OK);
      }
      ASSERT_EQ(xio_rep_record(master, 2), XIO_OK);
      xio_unlock_record(master, 2);
    }
    xio_cls_file(master);
  }
  std::string YearEnd() {
    return Setting([](arSettings& s) { return xd_to_iso(s.SYED.Get()); });
  }
  std::map<std::string, double> Amounts() {
    std::map<std::string, double> amounts;
    for (const auto& [customer, t] : Totals())
      for (const auto& pair : kPairs)
        for (const char* field : pair) amounts[customer + "." + field] = t.number(field);
    return amounts;
  }
};

TEST_F(CloseYear, NextYearsTotalsBecomeThisYearsAndTheYearEndMoves) {
  if (HasFatalFailure()) return;
  const auto before = Amounts();
  Play("command 3204\nexpect message \"Have you backed up the AR Master file?\"\nanswer Yes\n"
       "expect window CLOSE/HUB\nexpect value 5 \"12/31/2026\"\nexpect value 6 \"12/31/2027\"\n"
       "button 3\nanswer OK\n");
  if (HasFatalFailure()) return;
  EXPECT_EQ(LastStatus(kClose), QV_TASK_SUCCEEDED);
  EXPECT_EQ(YearEnd(), "2027-12-31");
  const auto after = Amounts();
  for (const auto& [customer, t] : Totals())
    for (const auto& pair : kPairs) {
      SCOPED_TRACE(customer + " " + pair[0]);
      EXPECT_EQ(after.at(customer + "." + pair[0]), before.at(customer + "." + pair[1]));
      EXPECT_EQ(after.at(customer + "." + pair[1]), 0);
    }
}

// No at the backup question stops the task with 10751 and status 2; a year end before SYED is
// refused with 10752 and the dialog stays; the same year end is asked about (10753), and No keeps
// the dialog. Nothing is written.
TEST_F(CloseYear, ARefusedDateOrBackupChangesNothing) {
  if (HasFatalFailure()) return;
  const auto before = Amounts();
  Play("command 3204\nanswer No\n"
       "expect message \"Backup the AR Master file before running the Close Year process.\"\nanswer OK\n");
  if (HasFatalFailure()) return;
  EXPECT_EQ(LastStatus(kClose), QV_TASK_CANCELLED);

  Play("command 3204\nanswer Yes\nexpect window CLOSE/HUB\ntype 6 \"2026-06-30\"\nbutton 3\n"
       "expect message \"The new year ending date must be newer than the old year ending date.\"\nanswer OK\n"
       "expect window CLOSE/HUB\ntype 6 \"2026-12-31\"\nbutton 3\nanswer No\n"
       "expect window CLOSE/HUB\nbutton Cancel\n");
  if (HasFatalFailure()) return;
  EXPECT_EQ(YearEnd(), "2026-12-31");
  EXPECT_EQ(Amounts(), before);
}

// A cancel while the pass runs (Escape in its progress dialog) takes the whole close back.
TEST_F(CloseYear, ACancelDuringThePassTakesTheWholeCloseBack) {
  if (HasFatalFailure()) return;
  const auto before = Amounts();
  Play("command 3204\nanswer Yes\nexpect window CLOSE/HUB\nbutton 3\nkey escape\nanswer OK\n");
  if (HasFatalFailure()) return;
  EXPECT_EQ(LastStatus(kClose), QV_TASK_CANCELLED);
  EXPECT_EQ(YearEnd(), "2026-12-31");
  EXPECT_EQ(Amounts(), before);
}

// Any write of the pass that fails, or its commit, takes the whole close back: every total and
// SYED stay as they were.
TEST_F(CloseYear, AnIOFailureTakesTheWholeCloseBack) {
  if (HasFatalFailure()) return;
  Play("");  // the program runs
  auto* task = dynamic_cast<arTask*>(app_.FindTask(kClose));
  ASSERT_NE(task, nullptr);
  // The I/O errors go to the log: no box waits for an answer.
  ui::SetBackground(true);
  testsupport::for_each_fault({[&] {
    arCloseYear close(*task);
    if (!close.OpenMaster()) return false;
    close.SetNewYearEnd(*xd_from_iso("2027-12-31"));
    return close.RollYear();
  }});
  ui::SetBackground(false);
  EXPECT_EQ(YearEnd(), "2027-12-31") << "the run without a fault went through";
}

// The program closing the year in a background run of its own, killed (SIGKILL) once it rolled a
// customer and once all were rolled but not committed: every total and SYED stay as they were; the
// job run again closes the year.
TEST_F(CloseYear, ARunKilledWhileItClosesLeavesEverythingAsItWas) {
  if (HasFatalFailure()) return;
  const auto before = Amounts();
  const std::filesystem::path file = WriteJob(kClose, *xd_from_iso("2027-12-31"));
  for (const char* point : {"customer", "commit"}) {
    SCOPED_TRACE(point);
    KillBackgroundRunAt(AR_PROGRAM, file, "AR_CLOSE_STOP_AT", "AR_CLOSE_STOP_FD", point);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Amounts(), before);
    EXPECT_EQ(YearEnd(), "2026-12-31");
  }
  EXPECT_EQ(testsupport::RunProgram({AR_PROGRAM, "--company", folder_.string(), "--background", file.string()}), 0);
  EXPECT_EQ(YearEnd(), "2027-12-31");
  const auto after = Amounts();
  EXPECT_EQ(after.at("ACME.CTBYTD"), before.at("ACME.CTBNY"));
  EXPECT_EQ(after.at("ACME.CTBNY"), 0);
}

}  // namespace

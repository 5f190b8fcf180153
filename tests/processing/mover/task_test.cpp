// The move tasks as a user runs them: the question whether everything was posted, the "cutoffs"
// panel beside the hub window with its dates checked, and the run the hub starts.
#include <gtest/gtest.h>

#include "platform/print/hub.h"
#include "platform/ui/script.h"
#include "processing/tasks.h"
#include "tests/processing/mover/mover_company.h"

namespace movertest {
namespace {

// Drives a move task from start to finish with scripted user input and checks which records end up
// in the current and history files. SetUp leaves one paid ACME invoice in the current files, and a
// test may add more before it calls Start. Start plays the script and returns the task's end
// status, which the test compares before it reads the files.
class MoveTask : public MoverCompany {
 protected:
  void SetUp() override {
    MoverCompany::SetUp();
    paid_invoice({"ACME", AR_STATUS_INVOICE, D(2026, 2, 1)}, "1001");
  }
  void TearDown() override {
    // Start leaves the input set to its own local script, which no longer exists here, so it is
    // cleared before the base teardown runs.
    ui::SetInput(nullptr);
    xh_set_windows(true);
    MoverCompany::TearDown();
  }

  // Starts the task as the user does, answering with the script; the task's end status.
  short Start(arTask& task, const std::string& user) {
    ui::SetBackground(false);
    xh_set_windows(true);
    ui::Script script("user", user);
    ui::SetInput(&script);
    task.Start();
    // Steps left unplayed fail the test even when the end status is the expected one.
    EXPECT_TRUE(script.Finished());
    EXPECT_FALSE(task.IsActive());
    return task.LastStatus();
  }

  MoveInvCurrentHistoryTask to_history_{{AR_ID_CURRENT_TO_HISTORY, 10140, 10142, QV_FLAG_BACKGROUND, 7041}};
};

TEST_F(MoveTask, NoToThePostingQuestionEndsTheTaskWithoutMoving) {
  EXPECT_EQ(Start(to_history_, "expect message 10801\nanswer No\n"), QV_TASK_CANCELLED);
  EXPECT_EQ(count(current_activity_, kStatus), 1u);
  EXPECT_EQ(count(history_activity_, kStatus), 0u);
}

TEST_F(MoveTask, ABeginDateAfterTheEndDateIsRefusedAndNothingMoves) {
  // Button 3 is refused because 04/30 is later than 01/01, and the cursor returns to the begin
  // date, field 1. Button 1 then cancels the hub, which still ends as succeeded, whereas No to the
  // first question ends as cancelled.
  EXPECT_EQ(Start(to_history_,
                  "answer Yes\n"
                  "expect window MVINV/cutoffs\n"
                  "expect value 3 1\n"
                  "type 1 04/30/2026\n"
                  "type 2 01/01/2026\n"
                  "button MVINV/HUB 3\n"
                  "expect message 10800\n"
                  "answer OK\n"
                  "expect active 1\n"
                  "button MVINV/HUB 1\n"),
            QV_TASK_SUCCEEDED);
  EXPECT_EQ(count(current_activity_, kStatus), 1u);
  EXPECT_EQ(count(history_activity_, kStatus), 0u);
}

TEST_F(MoveTask, TheHubMovesWithinTheDatesOfThePanelAndTheCustomersOfItsRange) {
  paid_invoice({"CITY", AR_STATUS_INVOICE, D(2026, 2, 1)}, "1002");
  paid_invoice({"DELTA", AR_STATUS_INVOICE, D(2026, 2, 1)}, "1003");
  // The dates go into the panel, so the focus must move to the hub before the customer range is
  // typed. DELTA has the same invoice date as the others, so only the range ACME to CITY, both
  // ends included, keeps it back.
  EXPECT_EQ(Start(to_history_,
                  "answer Yes\n"
                  "type 1 01/01/2026\n"
                  "type 2 04/30/2026\n"
                  "focus MVINV/HUB 3\n"
                  "type 3 ACME\n"
                  "type 4 CITY\n"
                  "button MVINV/HUB 3\n"
                  "answer OK\n"),
            QV_TASK_SUCCEEDED);
  EXPECT_EQ(rows(current_activity_, kStatus, 0, {"SCUST", "SINV"}), std::vector<std::string>{"DELTA|1003"});
  EXPECT_EQ(rows(history_activity_, kStatus, 0, {"SCUST", "SINV"}),
            (std::vector<std::string>{"ACME|1001", "CITY|1002"}));
  // Two invoices moved with two transactions each.
  EXPECT_EQ(count(history_transactions_, kTransaction, 1), 4u);
}

TEST_F(MoveTask, HistoryToCurrentAsksNothing) {
  MoveInvHistoryCurrentTask to_current{{AR_ID_HISTORY_TO_CURRENT, 10141, 10143, QV_FLAG_BACKGROUND, 7041}};
  // The script has no answer step before the panel, so it fits only a task that opens the hub
  // without a question.
  EXPECT_EQ(Start(to_current, "expect window MVINV/cutoffs\nbutton MVINV/HUB 1\n"), QV_TASK_SUCCEEDED);
  EXPECT_EQ(count(current_activity_, kStatus), 1u);
}

}  // namespace
}  // namespace movertest

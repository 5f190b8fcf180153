/*
 * Checks how commands are found by id and how a task lives from Start through End to its deletion.
 * Commands register themselves when constructed, so the tests create them with new and leave the
 * rest to the registry. Delete frees an id at once but puts off destroying a running task until
 * qvDeleteEndedTasks finds it ended.
 */
#include <gtest/gtest.h>

#include "platform/framework/task.h"
#include "platform/base/fatal.h"
#include "platform/ui/menu.h"

namespace {

// Counts destructor runs of LongTask. SetUp resets it because the TearDown of an earlier test
// deletes tasks as well.
int destroyed = 0;

// A task that runs until the test ends it.
class LongTask : public qvTask {
 public:
  LongTask(unsigned short id, FlagsType flags = 0) : qvTask("Long", flags, id, 0, "", "") {}
  ~LongTask() override { ++destroyed; }
  void Start() override { qvTask::Start(); }
};

class Registry : public ::testing::Test {
 protected:
  void SetUp() override { destroyed = 0; }
  void TearDown() override { qvDeleteAllCommands(); }
};

TEST_F(Registry, CommandsRegisterUnderTheirIdInOrderAndUnregisterWhenDeleted) {
  auto* settings = new LongTask(1060);
  auto* adjust = new LongTask(3100);
  auto* exit = new qvCommand("Exit", QV_FLAG_COMMON, 1999, 0, "");
  EXPECT_EQ(qvFindCommand(1060), settings);
  EXPECT_EQ(qvFindCommand(1999), exit);
  EXPECT_EQ(qvFindCommand(4001), nullptr);
  // The order is that of creation, not of the ids: 1999 comes after 3100.
  EXPECT_EQ(qvRegisteredCommands(), (std::vector<qvCommand*>{settings, adjust, exit}));

  // This task was never started, so it is destroyed at once.
  adjust->Delete();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(qvFindCommand(3100), nullptr);
  settings->SetID(1061);
  EXPECT_EQ(qvFindCommand(1061), settings);
  EXPECT_EQ(qvFindCommand(1060), nullptr);

  // The base constructor throws, so no LongTask comes into being and its destructor does not
  // count.
  EXPECT_THROW(new LongTask(1061), x_fatal_error) << "one id, one command";
  // A refused change leaves the id with its holder, as the next line checks.
  EXPECT_THROW(settings->SetID(1999), x_fatal_error);
  EXPECT_EQ(qvFindCommand(1999), exit);
}

TEST_F(Registry, ARunningTaskIsDeletedOnlyAfterItEnds) {
  auto* view = new LongTask(3102);
  view->Start();
  EXPECT_EQ(qvActiveTaskCount(), 1);

  view->Delete();
  EXPECT_EQ(destroyed, 0) << "the run keeps its task";
  EXPECT_EQ(qvFindCommand(3102), nullptr) << "its id is free at once";
  auto* rebuilt = new LongTask(3102);  // the menu is rebuilt while the old view task runs
  EXPECT_EQ(qvFindCommand(3102), rebuilt);
  // Still 1: the old task runs on without being registered, and the new one has not been started.
  EXPECT_EQ(qvActiveTaskCount(), 1);

  // A sweep during the run must pass the task over.
  qvDeleteEndedTasks();
  EXPECT_EQ(destroyed, 0);
  // Ending does not destroy the task, so its last status can still be read until the next sweep.
  view->End(QV_TASK_SUCCEEDED);
  EXPECT_EQ(view->LastStatus(), QV_TASK_SUCCEEDED);
  EXPECT_EQ(qvActiveTaskCount(), 0);
  qvDeleteEndedTasks();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(qvFindCommand(3102), rebuilt);
}

TEST_F(Registry, EnablingFollowsTheRunAndTheExclusiveFlag) {
  auto* entry = new LongTask(3002, QV_FLAG_BACKGROUND | QV_FLAG_VARIABLE_ID);
  auto* post = new LongTask(3203, QV_FLAG_EXCLUSIVE | QV_FLAG_DEFAULT_TOOL | QV_FLAG_BACKGROUND | QV_FLAG_MTI);
  EXPECT_TRUE(entry->IsEnabled());
  EXPECT_TRUE(post->IsEnabled());

  entry->Start();
  EXPECT_FALSE(entry->IsEnabled()) << "a running task does not start again";
  EXPECT_FALSE(post->IsEnabled()) << "an exclusive task waits for the others";
  entry->End(QV_TASK_CANCELLED);
  EXPECT_EQ(entry->LastStatus(), QV_TASK_CANCELLED);
  // Any end of the other task releases the exclusive one, even a cancelled run.
  EXPECT_TRUE(post->IsEnabled());

  EXPECT_TRUE(entry->VariableID());
  EXPECT_FALSE(entry->DefaultToolItem());
  EXPECT_TRUE(post->DefaultToolItem());
  EXPECT_TRUE(post->AllowInMTI());
  EXPECT_FALSE(post->Common());
}

TEST_F(Registry, ProgramStatusNamesAndToolItems) {
  auto* task = new qvTask("Enter Invoices - Main", QV_FLAG_BACKGROUND, 3102, 3101, "", "Enter Invoices");
  task->Start();
  // The status is set through the id and reaches the task registered under it.
  zc_set_prog_status(3102, 1);
  EXPECT_EQ(task->Status(), 1);
  zc_set_prog_status(4444, 1);  // no such task: nothing happens
  task->End(QV_TASK_SUCCEEDED);
  task->Start();
  EXPECT_EQ(task->Status(), 0) << "each run starts with status 0";
  task->End(QV_TASK_SUCCEEDED);

  EXPECT_EQ(task->CommonName(), "Enter Invoices");
  // Without a background name the common name falls back to the task's own name.
  task->SetBackgroundName("");
  EXPECT_EQ(task->CommonName(), "Enter Invoices - Main");
  task->SetName("Enter Invoices - Other");
  EXPECT_EQ(task->Name(), "Enter Invoices - Other");
  task->SetDescription("Adds invoice entries");
  EXPECT_EQ(task->Description(), "Adds invoice entries");

  // A plain command button takes the bar's item it is given, or is appended.
  qvToolBar bar;
  // The split button is item 0. Position 0 therefore replaces it, while position 5 lies past the
  // end and appends item 1, which makes two items.
  bar.InsertSplitButton(-1, 9, "Split", 0, nullptr);
  task->SetToolItemInfo(bar, 0, 0);
  task->SetToolItemInfo(bar, 5, 0);
  ASSERT_EQ(bar.Count(), 2);
  for (int at : {0, 1}) {
    EXPECT_EQ(bar.At(at).id, 3102);
    EXPECT_EQ(bar.At(at).text, "Enter Invoices - Other");
    EXPECT_EQ(bar.At(at).bitmap, 3101);
    EXPECT_EQ(bar.At(at).drop_down, nullptr) << "no longer a split button";
  }
}

}  // namespace

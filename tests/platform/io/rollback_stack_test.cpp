// The rollback stack: a unit's written records go and its deleted ones come back, newest change
// first; a committed unit keeps them; notes and links move between files with their records and
// stay whole inside a rolled back transaction.
#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/io/qvio.h"
#include "platform/io/rollback_stack.h"

namespace iotest {
namespace {

class RollbackStack : public Ledger {
 protected:
  void SetUp() override {
    Ledger::SetUp();
    other_ = open("OTHER.TST");
    ASSERT_GT(other_, 0);
  }

  // The customers and amounts of a file's activities in key order.
  std::vector<std::pair<std::string, double>> activities(short file) {
    std::vector<std::pair<std::string, double>> rows;
    for (short s = xio_rd_first(file, kActivity, 0, 0); s == XIO_OK; s = xio_rd_next(file, kActivity, 0, 0))
      rows.emplace_back(text(kActivity, "ACUST", file), number(kActivity, "AAMT", file));
    return rows;
  }

  bool read_activity(short file, const char* cust, short seq) {
    put(kActivity, "ACUST", cust, file);
    put(kActivity, "ADATE", D(2026, 3, 1), file);
    put(kActivity, "ASEQ", seq, file);
    return xio_rd_record(file, kActivity, 0, 0) == XIO_OK;
  }

  // Moves the activity in hand to the other file on the stack: written there, deleted here.
  void move_in_hand(wklRollbackStack& stack) {
    ASSERT_EQ(xio_move_record(file_, other_, kActivity), 0);
    ASSERT_EQ(xio_wr_record(other_, kActivity), 0);
    ASSERT_EQ(stack.pushRecord(other_, kActivity, wklRollbackStack::kWritten), 0);
    const short image = xio_save_record(file_, kActivity);
    ASSERT_NE(image, 0);
    ASSERT_EQ(xio_del_record(file_, kActivity), 0);
    ASSERT_EQ(stack.pushRecord(file_, kActivity, wklRollbackStack::kDeleted, image), 0);
  }

  short other_ = 0;
};

TEST_F(RollbackStack, RollbackUndoesEveryChangeAndCommitKeepsThem) {
  ASSERT_EQ(activity("A", D(2026, 3, 1), 1, 10), 0);
  ASSERT_EQ(activity("B", D(2026, 3, 1), 1, 20), 0);
  ASSERT_EQ(activity("C", D(2026, 3, 1), 1, 30), 0);
  const auto before = activities(file_);
  {
    wklRollbackStack stack;
    for (const char* cust : {"A", "B"}) {
      ASSERT_TRUE(read_activity(file_, cust, 1));
      move_in_hand(stack);
    }
    EXPECT_EQ(activities(other_).size(), 2u);
    EXPECT_EQ(stack.rollback(), 0);
    EXPECT_TRUE(stack.empty());
    EXPECT_EQ(activities(file_), before);
    EXPECT_TRUE(activities(other_).empty());

    ASSERT_TRUE(read_activity(file_, "B", 1));
    move_in_hand(stack);
    stack.commit();
    EXPECT_EQ(stack.rollback(), 0);  // nothing left to undo
  }
  EXPECT_EQ(activities(file_), (std::vector<std::pair<std::string, double>>{{"A", 10}, {"C", 30}}));
  EXPECT_EQ(activities(other_), (std::vector<std::pair<std::string, double>>{{"B", 20}}));
}

TEST_F(RollbackStack, AnUndoThatFailsIsReportedAndTheOthersStillRun) {
  ASSERT_EQ(activity("A", D(2026, 3, 1), 1, 10), 0);
  wklRollbackStack stack;
  ASSERT_TRUE(read_activity(file_, "A", 1));
  move_in_hand(stack);
  // Another record took the deleted one's key meanwhile: it cannot be written again.
  ASSERT_EQ(activity("A", D(2026, 3, 1), 1, 99), 0);
  EXPECT_EQ(stack.rollback(), XIO_DUPLICATE);
  EXPECT_TRUE(activities(other_).empty());
  EXPECT_EQ(stack.pushRecord(file_, kActivity, wklRollbackStack::kDeleted), XIO_BAD_VALUE);
  EXPECT_TRUE(stack.empty());
}

TEST_F(RollbackStack, NotesAndLinksMoveWithTheirRecordAndComeBackWithTheTransaction) {
  ASSERT_EQ(activity("A", D(2026, 3, 1), 1, 10), 0);
  qvioAttachments attachments(qvioDataFileReference(file_), kActivity);
  attachments.SetNotes("Paid by wire.");
  attachments.SetFileLinks({"/docs/a.pdf"});
  ASSERT_EQ(attachments.Write(), 0);
  ASSERT_EQ(activity("B", D(2026, 3, 1), 1, 20), 0);

  auto move = [&](const char* cust) {
    EXPECT_TRUE(read_activity(file_, cust, 1));
    EXPECT_EQ(xio_move_record(file_, other_, kActivity), 0);
    EXPECT_EQ(xio_wr_record(other_, kActivity), 0);
    std::vector<short> statuses{xio_move_file_links(file_, other_, kActivity), xio_del_file_links(file_, kActivity),
                                xio_move_notes(file_, other_, kActivity), xio_del_notes(file_, kActivity),
                                xio_del_record(file_, kActivity)};
    return statuses;
  };
  // Nothing to move is status 11 from each call.
  EXPECT_EQ(move("B"), (std::vector<short>{11, 11, 11, 11, 0}));

  ASSERT_EQ(xio_start_transaction(), 0);
  EXPECT_EQ(move("A"), (std::vector<short>{0, 0, 0, 0, 0}));
  ASSERT_TRUE(read_activity(other_, "A", 1));
  qvioAttachments moved(qvioDataFileReference(other_), kActivity);
  ASSERT_EQ(moved.Find(), 0);
  ASSERT_EQ(moved.Fetch(), 0);
  EXPECT_EQ(moved.Notes(), "Paid by wire.");
  EXPECT_EQ(moved.FileLinks(), std::vector<std::string>{"/docs/a.pdf"});
  ASSERT_EQ(xio_rollback_transaction(), 0);

  EXPECT_FALSE(read_activity(other_, "A", 1));
  ASSERT_TRUE(read_activity(file_, "A", 1));
  EXPECT_EQ(xio_find_notes(file_, kActivity), 1);
  EXPECT_EQ(xio_find_file_links(file_, kActivity), 1);
}

}  // namespace
}  // namespace iotest

// The activity transaction on the module's side, against the real AR common library: the list
// discipline, and storing, changing and removing an entry as an entry grid does.
#include <cstring>

#include "app/activity.h"
#include "platform/framework/options.h"
#include "platform/base/memory.h"
#include "tests/app/activity_company.h"
#include "tests/support/text.h"

namespace apptest {
namespace {

using testsupport::put_text;

// The list pointer designates the node linked last, not the head. A walk over a whole list
// therefore has to go back to the start first, with ar_first_activity or ar_first_line.
TEST(ActivityLists, ANewNodeFollowsTheDesignatedNodeAndBecomesIt) {
  arActivityNode* list = nullptr;
  arActivityNode* a = ar_new_activity_node();
  ar_link_activity(&list, a);
  EXPECT_EQ(list, a);
  EXPECT_TRUE(!a->previous && !a->next) << "a list of one";
  arActivityNode* b = ar_new_activity_node();
  ar_link_activity(&list, b);
  EXPECT_EQ(list, b);
  EXPECT_TRUE(a->next == b && b->previous == a);

  list = a;  // designating the first node: the next one goes between
  // With a designated, the order a, b becomes a, c, b. Four pointers have to be right afterwards:
  // the next of a and of c, and the previous of c and of b.
  arActivityNode* c = ar_new_activity_node();
  ar_link_activity(&list, c);
  EXPECT_TRUE(a->next == c && c->previous == a && c->next == b && b->previous == c);
  EXPECT_EQ(ar_first_activity(b), a);
  EXPECT_EQ(ar_first_activity(nullptr), nullptr);

  arTransactionNode* lines = nullptr;
  arTransactionNode* first = ar_new_transaction_node();
  arTransactionNode* last = ar_new_transaction_node();
  ar_link_line(&lines, first);
  ar_link_line(&lines, last);
  EXPECT_EQ(lines, last);
  EXPECT_EQ(ar_first_line(lines), first);
  // No context owns these lists, so the test frees the five nodes itself.
  for (void* node : {static_cast<void*>(a), static_cast<void*>(b), static_cast<void*>(c), static_cast<void*>(first),
                     static_cast<void*>(last)})
    x_free(node);
}

using ActivityTransaction = ActivityCompany;

using Rows = std::vector<std::pair<std::string, double>>;

// Amounts are in cents: 25050 is 250.50.
TEST_F(ActivityTransaction, ANewEntryIsMarkedAddedStoredFromItsFirstLineAndClearedForTheNext) {
  arActivityNode* node = invoice({100000, 25050, 1503});
  ar_link_activity(&context_->current, node);
  // The second argument says that the entry is new. Success frees the current list, so node must
  // not be touched after this call.
  ASSERT_EQ(ar_store_entry(context_, true, nullptr), 0);
  EXPECT_EQ(context_->current, nullptr) << "the current list is freed for the next entry";
  EXPECT_EQ(context_->next_entry_line, 2);
  EXPECT_EQ(activities(), 1);
  EXPECT_EQ(transactions(), (Rows{{"2024-03-15", 100000}, {"2024-03-15", 25050}, {"2024-03-15", 1503}}))
      << "every line, from the first, with today's entry date";
}

TEST_F(ActivityTransaction, AChangedEntryMarksItsUnmarkedLinesChangedAndKeepsTheirEntryDates) {
  arActivityNode* node = invoice({100000, 50000});
  ar_link_activity(&context_->current, node);
  // Stored by calling the library directly: ar_store_entry would free a new entry's list, and the
  // node is still needed below.
  node->state = AR_NODE_ADDED;
  ASSERT_EQ(AR_UPDATE_ARA_INFORMATION(context_, 0, nullptr, 0, 0), 0);

  // The stored entry as read back (nothing marked), edited a week later: one amount changed and
  // a line added.
  xd_fix_date(D(2024, 3, 22));
  node->state = AR_NODE_UNCHANGED;
  // The unmarked state is what lets the store tell the lines read back from the one added later.
  // The loop starts at the first line because node->lines may designate another.
  for (arTransactionNode* line = ar_first_line(node->lines); line; line = line->next) line->state = AR_LINE_UNCHANGED;
  ar_first_line(node->lines)->TAMT = 80000;
  // The first line falls from 100000 to 80000, so the entry's amount falls by the same 20000.
  node->AAMT -= 20000;
  add_line(*node, 7000);
  ASSERT_EQ(ar_store_entry(context_, false, nullptr), 0);

  EXPECT_EQ(node->state, AR_NODE_CHANGED);
  EXPECT_EQ(ar_first_line(node->lines)->state, AR_LINE_CHANGED);
  // After the store node->lines designates the first of the three lines, so two steps on is the
  // added one.
  EXPECT_EQ(node->lines->next->next->state, AR_LINE_ADDED) << "an added line stays added";
  EXPECT_EQ(context_->current, node) << "a changed entry stays on the current list";
  EXPECT_EQ(context_->next_entry_line, 1);
  EXPECT_EQ(activities(), 1);
  // The run is dated March 22, yet the lines stored before keep March 15, the changed one
  // included. The added line alone gets the new date.
  EXPECT_EQ(transactions(), (Rows{{"2024-03-15", 80000}, {"2024-03-15", 50000}, {"2024-03-22", 7000}}));
}

TEST_F(ActivityTransaction, ARemovedEntryIsHandedOverAsThePreviousListAlone) {
  ar_link_activity(&context_->current, invoice({100000}));
  ASSERT_EQ(ar_store_entry(context_, true, nullptr), 0);
  // The store has emptied the current list and ar_remove_entry is given no node, so the entry to
  // remove is the activity record read here. The read must come first.
  ASSERT_EQ(xio_rd_first(context_->activity_file, 2, 0, 0), XIO_OK);  // the grid's row

  ASSERT_EQ(ar_remove_entry(context_, nullptr), 0);
  EXPECT_EQ(context_->current, nullptr);
  EXPECT_EQ(context_->previous, nullptr);
  EXPECT_EQ(activities(), 0);
  EXPECT_TRUE(transactions().empty());
}

TEST_F(ActivityTransaction, AnEntryTheLibraryRefusesStaysUnsaved) {
  arActivityNode* node = invoice({100000, 10.5});  // not whole cents
  ar_link_activity(&context_->current, node);
  ui::Script user("user",
                  "expect message \"The entry for customer C100 was not stored: an amount is not whole cents "
                  "or is out of range (the largest amount is 10,000,000,000,000.00).\"\nanswer OK\n");
  ui::SetInput(&user);
  // A refusal leaves the entry on the current list, where the user can correct it, and the next
  // entry line does not advance.
  EXPECT_NE(ar_store_entry(context_, true, nullptr), 0);
  EXPECT_TRUE(user.Finished());
  EXPECT_EQ(context_->current, node);
  EXPECT_EQ(context_->next_entry_line, 1);
  EXPECT_EQ(activities(), 0);

  ar_release_ar_common_module();  // without the library nothing is stored either
  // The 1 is the answer AR_UPDATE_ARA_INFORMATION gives when its export is missing. The script is
  // used up by now, so no message is expected.
  EXPECT_EQ(ar_store_entry(context_, true, nullptr), 1);
  ASSERT_EQ(ar_load_ar_common_module("", "", "9.8.45"), 1);
  EXPECT_EQ(activities(), 0);
}

TEST_F(ActivityTransaction, ABackgroundRunTakesTheRunOfItsInteractiveRunBack) {
  const double run = 42;
  qvBackgroundJob job;
  job.task = 3101;
  // The run number travels as the raw bytes of a double, so writer and reader must agree on that
  // type.
  job.options.push_back({1, 0,
                         std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&run),
                                              reinterpret_cast<const uint8_t*>(&run) + sizeof run)});
  xm_set_running_job(job);
  set_command_line("--background", "job");
  // The job and the command line must be set before this call, because the context takes its run
  // and posting flag from them while it is made.
  arActivityInfo* context = ar_new_activity_info(3101);
  EXPECT_EQ(context->run, 42);
  EXPECT_EQ(context->posting_flag, 1);
  EXPECT_EQ(context->batch_info->command_id, 3101);
  EXPECT_STREQ(context->batch_info->application, "AR");
  ar_free_activity_info(context);
  // The running job is state of the whole process and would otherwise reach the tests that follow.
  xm_set_running_job(std::nullopt);
}

}  // namespace
}  // namespace apptest

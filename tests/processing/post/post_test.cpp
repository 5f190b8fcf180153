// Post Entries on the sample company meeting a batch it cannot post: the program runs with its
// windows and the user posts from the hub; then the batches, the ledger and the report are read
// back. (The posting of every batch is part of the month-end scenario, tests/processing/scenario.)
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/processing/processing_company.h"

namespace {

using ::testing::HasSubstr;
using ::testing::SizeIs;

class PostEntries : public proctest::ProcessingCompany {
 protected:
  short LastStatus() { return proctest::ProcessingCompany::LastStatus(3203); }
};

// A batch the receivables refuse (a line without its ledger account) stays whole for a later
// run: nothing of it reaches the ledger, the other batch is posted, the report names it and the
// task ends with status 3.
TEST_F(PostEntries, ABatchThatCannotBePostedIsLeftWholeAndListed) {
  const short transactions = open(AR_OPEN_TRANSACTION_FILE);
  bool blanked = false;
  for (short read = xio_rd_first(transactions, 1, 1, 0); read == XIO_OK && !blanked;
       read = xio_rd_next(transactions, 1, 1, 0)) {
    x_value_def batch{};
    xio_get_field(transactions, 1, xio_num(transactions, 2, 1, "TBATCH"), &batch);
    if (std::string(batch.alpha) != "SAMPLE2") continue;
    ASSERT_EQ(xio_put_text(transactions, 1, xio_num(transactions, 2, 1, "TDA"), ""), XIO_OK);
    ASSERT_EQ(xio_rep_record(transactions, 1), XIO_OK);
    blanked = true;
  }
  ASSERT_TRUE(blanked);
  xio_cls_file(transactions);
  ar_release_ar_common_module();

  Play("command 3203\nexpect window PRINT/HUB\nbutton Print\nanswer OK\nanswer OK\n");
  if (HasFatalFailure()) return;
  EXPECT_EQ(LastStatus(), QV_TASK_FAILED);
  EXPECT_EQ(BatchRecords(), (std::set<std::string>{"SAMPLE2"}));
  EXPECT_TRUE(artest::ledger_entries(Ledger(), "SAMPLE2").empty());
  EXPECT_THAT(artest::ledger_entries(Ledger(), "DEP0311"), SizeIs(1));
  const std::string report = Report();
  EXPECT_THAT(report, HasSubstr("Not posted"));
  EXPECT_THAT(report, HasSubstr("1 batch is left unposted"));
}

}  // namespace

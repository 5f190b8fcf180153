// The sample company's month end: the batches entered but not posted are posted first (SAMPLE2
// and the deposit of 11 March), then Current to History over January to April moves BRIGHT's
// invoice 1002, paid in full, with its activities, distributions and transactions; ACME's 1001,
// still open, stays. History to Current brings 1002 back whole, its transactions under a new run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/memory.h"
#include "platform/print/hub.h"
#include "platform/ui/script.h"
#include "processing/tasks.h"
#include "suite/arcommon/fixture/fixture.h"
#include "tests/app/sample_scenario.h"
#include "tests/suite/arcommon/records.h"
#include "tests/support/text.h"

namespace {

using artest::Row;

constexpr short kStatus = 1, kActivity = 2, kDistribution = 3, kTransaction = 1;

class MoveScenario : public apptest::SampleScenario {
 protected:
  void SetUp() override {
    SampleScenario::SetUp();
    ASSERT_EQ(ar_load_ar_common_module("", "", "9.8.45"), 1);
  }
  void TearDown() override {
    ui::SetInput(nullptr);
    xh_set_windows(true);
    xio_close_all();
    ar_release_ar_common_module();
    SampleScenario::TearDown();
  }

  short Open(short (*opener)(arFileOpenRequest*, short, short), short kind) {
    arFileOpenRequest request{};
    request.kind = kind;
    return ar_opened_file(opener(&request, 0, 0), request);
  }

  // Posts the sample's batches that wait, as Post Entries does without ranges.
  void PostWaitingBatches() {
    const arEntryFiles files{Open(AR_OPEN_MASTER_FILE, 0), Open(AR_OPEN_ACTIVITY_FILE, 1),
                             Open(AR_OPEN_TRANSACTION_FILE, 2), 0};
    arActivityInfo* context = ar_new_entry_context(files, AR_ID_POST, AR_SOURCE_INVOICES, "");
    arBatchListEntry** next = &context->batch_list;
    for (const auto& [batch, source] :
         {std::pair{"SAMPLE2", AR_SOURCE_INVOICES}, {"DEP0311", AR_SOURCE_CASH_RECEIPTS}}) {
      *next = static_cast<arBatchListEntry*>(x_alloc(sizeof(arBatchListEntry)));
      testsupport::put_text((*next)->application, "AR");
      testsupport::put_text((*next)->batch_id, batch);
      (*next)->source = source;
      next = &(*next)->next;
    }
    EXPECT_NE(AR_POST(context, nullptr, nullptr, nullptr, nullptr), 0);
    ar_free_entry_context(context);
    for (const short file : {files.master, files.activity, files.transaction}) xio_cls_file(file);
  }

  // Runs a move task over January to April with clean-up, as the user starts it.
  void Move(arTask& task, bool asks) {
    ui::SetBackground(false);
    xh_set_windows(true);
    ui::Script user("user", std::string(asks ? "answer Yes\n" : "") +
                                "type 1 01/01/2026\n"
                                "type 2 04/30/2026\n"
                                "expect value 3 1\n"
                                "button MVINV/HUB 3\n"
                                "answer OK\n");
    ui::SetInput(&user);
    task.Start();
    EXPECT_TRUE(user.Finished());
    EXPECT_EQ(task.LastStatus(), QV_TASK_SUCCEEDED);
    ui::SetInput(nullptr);
  }

  // The invoice numbers of the status records of a file, and the counts of the records of one
  // invoice's family (activities, distributions, transactions) with its transactions' runs.
  struct Family {
    size_t activities = 0, distributions = 0;
    std::vector<std::pair<double, double>> transactions;  // TRUN, TSEQ
  };
  static std::vector<std::string> Invoices(short activity) {
    std::vector<std::string> invoices;
    for (const Row& s : artest::rows(activity, kStatus)) invoices.push_back(s.text("SCUST") + " " + s.text("SINV"));
    return invoices;
  }
  static Family FamilyOf(short activity, short transactions, const std::string& customer) {
    Family family;
    for (const Row& a : artest::rows(activity, kActivity)) family.activities += a.text("ACUST") == customer;
    for (const Row& r : artest::rows(activity, kDistribution)) family.distributions += r.text("RCUST") == customer;
    for (const Row& t : artest::rows(transactions, kTransaction, 2))
      if (t.text("TCUST") == customer) family.transactions.emplace_back(t.number("TRUN"), t.number("TSEQ"));
    return family;
  }
  static double LastRun(short transactions) {
    xio_rd_header(transactions, 1, 0);
    x_value_def value{};
    xio_get_field(transactions, 0, xio_num(transactions, 1, 1, "LASTRUN"), &value);
    return value.number;
  }
};

TEST_F(MoveScenario, PaidInvoiceGoesToHistoryAndComesBackWhole) {
  PostWaitingBatches();
  if (HasFailure()) return;
  {
    MoveInvCurrentHistoryTask to_history({AR_ID_CURRENT_TO_HISTORY, 10140, 10142, QV_FLAG_BACKGROUND, 7041});
    Move(to_history, true);
  }
  short activity = Open(AR_OPEN_ACTIVITY_FILE, 1), transactions = Open(AR_OPEN_TRANSACTION_FILE, 2);
  short history = Open(AR_OPEN_ACTIVITY_FILE, 2), history_transactions = Open(AR_OPEN_TRANSACTION_FILE, 4);
  EXPECT_EQ(Invoices(history), std::vector<std::string>{"BRIGHT 1002"});
  const std::vector<std::string> current = Invoices(activity);
  EXPECT_NE(std::find(current.begin(), current.end(), "ACME 1001"), current.end());
  const Family moved = FamilyOf(history, history_transactions, "BRIGHT");
  EXPECT_EQ(moved.activities, 2u);
  EXPECT_EQ(moved.distributions, 2u);
  EXPECT_EQ(moved.transactions, (std::vector<std::pair<double, double>>{{1, 1}, {1, 2}}));
  EXPECT_EQ(FamilyOf(activity, transactions, "BRIGHT").activities, 0u);
  const double current_run = LastRun(transactions);
  for (const short file : {activity, transactions, history, history_transactions}) xio_cls_file(file);

  {
    MoveInvHistoryCurrentTask to_current({AR_ID_HISTORY_TO_CURRENT, 10141, 10143, QV_FLAG_BACKGROUND, 7041});
    Move(to_current, false);
  }
  activity = Open(AR_OPEN_ACTIVITY_FILE, 1);
  transactions = Open(AR_OPEN_TRANSACTION_FILE, 2);
  const std::vector<std::string> back = Invoices(activity);
  EXPECT_NE(std::find(back.begin(), back.end(), "BRIGHT 1002"), back.end());
  const Family returned = FamilyOf(activity, transactions, "BRIGHT");
  EXPECT_EQ(returned.activities, 2u);
  EXPECT_EQ(returned.distributions, 2u);
  EXPECT_EQ(returned.transactions,
            (std::vector<std::pair<double, double>>{{current_run + 1, 1}, {current_run + 1, 2}}));
  EXPECT_EQ(LastRun(transactions), current_run + 1);
}

}  // namespace

// A move killed in the middle of an invoice (a real second process, SIGKILL at the named point
// after the invoice's activities were written to history): every invoice is whole in one file,
// and a run after it finishes the move.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/db/company.h"
#include "tests/processing/mover/mover_company.h"

namespace movertest {
namespace {

using KilledMove = MoverCompany;

TEST_F(KilledMove, LeavesEveryInvoiceWholeInOneFileAndARerunFinishes) {
  paid_invoice({"ACME", AR_STATUS_INVOICE, D(2026, 2, 1)}, "1001");
  paid_invoice({"CITY", AR_STATUS_INVOICE, D(2026, 3, 1)}, "1002");
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    setenv("AR_MOVE_STOP_AT", "status", 1);
    setenv("AR_MOVE_STOP_FD", std::to_string(pipe_fds[1]).c_str(), 1);
    db::Company::open(folder_);  // a connection of its own
    qvTask task("Move", QV_FLAG_BACKGROUND, AR_ID_HISTORY_TO_CURRENT, 0, "", "");
    arInvoiceMover mover(task, arMoveDirection::CurrentToHistory);
    if (mover.OpenFiles() == 1) {
      mover.SetCutoffs(D(2026, 1, 1), D(2026, 4, 30), true);
      mover.Run(0, 0, 0);
    }
    _exit(1);  // not stopped: the parent reads no point
  }
  close(pipe_fds[1]);
  std::string point;
  for (char c; read(pipe_fds[0], &c, 1) == 1 && c != '\n';) point += c;
  close(pipe_fds[0]);
  ASSERT_EQ(point, "status");
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));

  // The first invoice's activities and transactions had gone to history when it was killed.
  EXPECT_EQ(rows(current_activity_, kStatus, 0, {"SINV"}), (std::vector<std::string>{"1001", "1002"}));
  EXPECT_EQ(count(current_activity_, kActivity), 4u);
  EXPECT_EQ(count(current_activity_, kDistribution), 4u);
  EXPECT_EQ(count(current_transactions_, kTransaction, 1), 4u);
  EXPECT_EQ(count(history_activity_, kStatus) + count(history_activity_, kActivity) +
                count(history_activity_, kDistribution) + count(history_transactions_, kTransaction, 1),
            0u);
  EXPECT_EQ(last_run(history_transactions_), 0);

  arInvoiceMover& rerun = Mover();
  Run(rerun);
  EXPECT_EQ(rows(history_activity_, kStatus, 0, {"SINV"}), (std::vector<std::string>{"1001", "1002"}));
  EXPECT_EQ(count(history_activity_, kActivity), 4u);
  EXPECT_EQ(count(history_transactions_, kTransaction, 1), 4u);
  EXPECT_EQ(count(current_activity_, kStatus) + count(current_activity_, kActivity), 0u);
  EXPECT_EQ(rerun.Totals().invoices_moved, 2);
}

}  // namespace
}  // namespace movertest

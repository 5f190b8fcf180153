// An import killed in the middle (a real second process, SIGKILL after its second invoice was
// written): nothing is imported, no reject file or report is left, the counters are as they were;
// a run after it imports everything.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/db/company.h"
#include "platform/print/printer.h"
#include "tests/processing/import/import_company.h"

namespace imptest {
namespace {

using KilledImport = ImportCompany;

// Uses EXPECT because ASSERT cannot leave a function that returns a value; the field is copied
// into v before the header is freed.
double header_number(short file, short header, const char* field) {
  x_value_def v{};
  EXPECT_EQ(xio_rd_header(file, header, 0), XIO_OK) << field;
  xio_get_field(file, 0, xio_num(file, 1, header, field), &v);
  xio_free_header(file, header);
  return v.number;
}

// A folder that does not exist counts as 0, so one first created by the killed run would still
// show as a difference. Subfolders are not entered.
size_t entries(const fs::path& folder) {
  size_t n = 0;
  if (fs::exists(folder))
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
  return n;
}

TEST_F(KilledImport, LeavesNothingAndARerunImportsAll) {
  if (HasFatalFailure()) return;
  // Four groups, the third with amount type 11, which the import rejects: a full run gives 3
  // invoices and one reject.
  const std::string file = I("ACME", "", "100.00") + D({.type = "1", .amount = "100.00"}) + I("CITY", "5001", "50.00") +
                           D({.type = "1", .amount = "50.00"}) + I("BRIGHT", "11", "10.00") +
                           D({.type = "11", .amount = "10.00"}) + I("ACME", "", "30.00") +
                           D({.type = "1", .amount = "30.00"});
  std::ofstream(ImportFile(), std::ios::binary) << file;
  const std::vector<std::string> before = Invoices();
  // Opens and closes both files on each call, so the second reading does not go through handles
  // from before the kill.
  auto counters = [&] {
    const short master = open(AR_OPEN_MASTER_FILE), transactions = open(AR_OPEN_TRANSACTION_FILE);
    const std::vector<double> found{LastInvoice(), header_number(master, 1, "LASTBAT"),
                                    header_number(transactions, 1, "LASTRUN")};
    xio_cls_file(master);
    xio_cls_file(transactions);
    return found;
  };
  const std::vector<double> counters_before = counters();
  const std::set<std::string> batches = BatchRecords();
  // Counted after the import file was written, so that file is in both counts.
  const size_t folder_entries = entries(folder_), reports = entries(xp_report_folder());

  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    // Set in the child only: the rerun in the parent must not stop.
    setenv("AR_IMPORT_STOP_AT", "group#3", 1);
    setenv("AR_IMPORT_STOP_FD", std::to_string(pipe_fds[1]).c_str(), 1);
    db::Company::open(folder_);  // a connection of its own
    ui::SetBackground(true);
    std::string where;
    ar_import_invoices(*app_.FindTask(AR_ID_IMPORT_INVOICES), Options(), &where);
    _exit(1);  // not stopped: the parent reads no point
  }
  // Without this the parent would hold a write end itself, and the read loop would never see end
  // of file if the child exited without reporting a point.
  close(pipe_fds[1]);
  std::string point;
  for (char c; read(pipe_fds[0], &c, 1) == 1 && c != '\n';) point += c;
  close(pipe_fds[0]);
  ASSERT_EQ(point, "group");
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  // Tells a child ended by the signal from one that ran through to _exit(1).
  ASSERT_TRUE(WIFSIGNALED(status));

  EXPECT_EQ(Invoices(), before);
  EXPECT_EQ(counters(), counters_before);
  EXPECT_EQ(BatchRecords(), batches);
  EXPECT_FALSE(fs::exists(RejectFile()));
  EXPECT_EQ(entries(folder_), folder_entries) << "no reject file under another name";
  EXPECT_EQ(entries(xp_report_folder()), reports);

  // Imports the same file again, still in place from before the fork.
  const arImportTotals totals = ImportAgain();
  EXPECT_EQ(totals.imported, 3);
  EXPECT_EQ(Invoices().size(), before.size() + 3);
  EXPECT_EQ(Rejects(), I("BRIGHT", "11", "10.00") + D({.type = "11", .amount = "10.00"}));
}

}  // namespace
}  // namespace imptest

// The entry window of Enter Invoices on the small company: the invoice grid above the
// distribution grid, an invoice entered by keys, its distributions handed over and back, Finish
// and the journal hub that posts the batch.
#include "entry/invoice_dist_grid.h"
#include "invoices/invoice_grid.h"
#include "tests/invoices/session/session_company.h"

namespace sessiontest {
namespace {

using ::testing::IsEmpty;
using ::testing::SizeIs;

class InvoiceWindow : public SessionCompany<> {
 protected:
  void SetUp() override {
    SessionCompany::SetUp();
    LoadModules();
    SetViewColumns({"AINV", "AINVDAT", "TAMT", "TDA", "TCA"});
  }
  // Starts the task and plays the user's input in its window.
  void Enter(std::string_view script) {
    PlayWhile(script, [&] { Task().Start(); });
  }
};

// The window opens with the cursor in the customer cell of the invoice grid's entry line; the
// buttons are the main window's.
TEST_F(InvoiceWindow, AnInvoiceEnteredInTheWindowIsStoredAndPostedWhenTheUserFinishes) {
  Enter(
      "expect window EI/FGRID\nexpect active 101\nexpect state 101 enterable\n"
      "type 101 \"ACME\"\nkey Tab\nkey Tab\nkey Tab\ntype 104 \"1000.00\"\nkey Tab\n"
      // The row has no lines yet: the cursor goes into the distributions, the amount still to
      // distribute offered on a billing line.
      "expect window EP/DFGRID\nexpect field 101 \"Billing\"\n"
      "type 101 \"Billing\"\nkey Tab\nkey Tab\ntype 103 \"1200-00\"\nkey Tab\ntype 104 \"4000-00\"\nkey Tab\n"
      // Past its last cell the line is stored: nothing is left to distribute.
      "button EI/MAIN 4\n"
      // Back in the invoices, the row stored: Finish prints and posts.
      "button EI/MAIN 4\n"
      "button Print\nanswer Yes\nanswer OK\n");
  EXPECT_FALSE(Task().IsActive());
  EXPECT_EQ(Task().LastStatus(), QV_TASK_SUCCEEDED);
  const std::vector<Row> activities = Activities("");
  std::vector<Row> entered;
  for (const Row& a : activities)
    if (a.text("ACUST") == "ACME" && a.number("AAMT") == 100000) entered.push_back(a);
  ASSERT_THAT(entered, SizeIs(1));
  EXPECT_EQ(entered[0].number("ASTAT"), AR_ACTIVITY_POSTED);
  EXPECT_THAT(Reports(), SizeIs(1));
}

// An invoice stored in this run, gone back to and opened with Distributions, shows its stored
// lines in the distribution grid.
TEST_F(InvoiceWindow, DistributionsOfAnInvoiceStoredInThisRunShowItsLines) {
  Enter(
      "expect window EI/FGRID\n"
      "type 101 \"ACME\"\nkey Tab\nkey Tab\nkey Tab\ntype 104 \"1000.00\"\nkey Tab\n"
      "expect window EP/DFGRID\n"
      "type 101 \"Labor\"\nkey Tab\ntype 102 \"600.00\"\nkey Tab\ntype 103 \"1200-00\"\nkey Tab\n"
      "type 104 \"4000-00\"\nkey Tab\n"
      "type 201 \"Billing\"\nkey Tab\nkey Tab\ntype 203 \"1200-00\"\nkey Tab\ntype 204 \"4000-00\"\nkey Tab\n"
      "button EI/MAIN 4\n"
      // Stored: back on the invoice grid's entry line under it. Up to the stored row.
      "expect window EI/FGRID\nkey Up\nbutton EI/MAIN 14\n"
      "expect window EP/DFGRID\nexpect field 101 \"Labor\"\nexpect field 201 \"Billing\"\n"
      "close EI/MAIN\n");
  EXPECT_FALSE(Task().IsActive());
}

// A line dated in a future period of the general ledger asks the user; the line kept after Yes
// is noted on the edit list of additional information printed after the journal.
TEST_F(InvoiceWindow, ALineTheUserKeptInAFuturePeriodIsNotedOnTheEditList) {
  const short ledger = LedgerFile();
  xio_clr_record(ledger, 7);
  const auto put = [&](const char* name, double number, x_date_type date = {}) {
    x_value_def value{};
    value.number = number;
    value.date = date;
    ASSERT_EQ(xio_put_field(ledger, 7, xio_num(ledger, 2, 7, name), &value), XIO_OK) << name;
  };
  put("FYEAR", 2025);
  put("FPERIOD", 1);
  put("FSTART", 0, D(2025, 1, 1));
  put("FEND", 0, D(2025, 1, 31));
  put("FSTATUS", 3);  // future
  ASSERT_EQ(xio_wr_record(ledger, 7), XIO_OK);
  Enter(
      "expect window EI/FGRID\n"
      "type 101 \"ACME\"\nkey Tab\nkey Tab\ntype 103 \"01/15/2025\"\nkey Tab\ntype 104 \"1000.00\"\nkey Tab\n"
      "expect window EP/DFGRID\n"
      "type 101 \"Billing\"\nkey Tab\nkey Tab\ntype 103 \"1200-00\"\nkey Tab\ntype 104 \"4000-00\"\nkey Tab\n"
      "expect window GLWARN/FUTGLM\nbutton 3\n"
      "button EI/MAIN 4\nbutton EI/MAIN 4\n"
      "button Print\nanswer Yes\nanswer OK\n");
  EXPECT_EQ(Task().LastStatus(), QV_TASK_SUCCEEDED);
  ASSERT_THAT(Reports(), SizeIs(1));
  const std::string report = Report(Reports()[0]);
  const size_t noted = report.find("was posted to a future General Ledger accounting period.");
  ASSERT_NE(noted, std::string::npos) << report;
  EXPECT_LT(report.find("ADDITIONAL INFORMATION"), noted) << report;
}

// Closing the window after Finish keeps it open; closing it otherwise ends the run with what is
// stored.
TEST_F(InvoiceWindow, ClosingTheWindowEndsTheRunUnlessTheEntriesWereFinished) {
  Enter("expect open EI/MAIN\nexpect window EI/FGRID\nclose EI/MAIN\nexpect window none\n");
  EXPECT_FALSE(Task().IsActive());
  EXPECT_THAT(Reports(), IsEmpty());
}

}  // namespace
}  // namespace sessiontest

// Enter Invoices and Enter Payments as a clerk works them, each case a macro played through the
// program on a copy of the sample company, with what was stored read back: batch records, the
// status of the open items, the entry lines of a batch, the accounts of the lines. The program is
// a debug build: it checks the books at the end of every store and ends the run when they fail.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/settings.h"
#include "entry/activity_records.h"
#include "entry/views.h"
#include "platform/control/control.h"
#include "platform/print/printer.h"
#include "suite/interfaces/posting.h"
#include "tests/app/sample_scenario.h"
#include "tests/suite/arcommon/records.h"

namespace {

using artest::Row;
using ::testing::ElementsAre;

class EntryRecords : public apptest::SampleScenario {
 protected:
  // Plays the macro text through the program.
  void Play(const std::string& text) {
    const std::filesystem::path file = folder_.string() + ".mac";
    std::ofstream(file) << text;
    PlayMacro(file.c_str());
    std::filesystem::remove(file);
  }

  // The batch records of a source, "BATCH BDID".
  std::vector<std::string> Batches(double source) {
    std::vector<std::string> found;
    for (const Row& b : artest::rows(open(AR_OPEN_TRANSACTION_FILE), 2, 1))
      if (b.number("BSOURCE") == source) found.push_back(b.text("BATCH") + " " + b.text("BDID"));
    return found;
  }

  // The open item of a customer's invoice, as stored.
  Row Item(const std::string& customer, const std::string& invoice) {
    for (const Row& s : artest::rows(open(AR_OPEN_ACTIVITY_FILE), 1))
      if (s.text("SCUST") == customer && s.text("SINV") == invoice) return s;
    ADD_FAILURE() << "no item " << customer << " " << invoice;
    return {};
  }

  // Puts the status of a customer's invoice, as Adjust Receivables' invoice edit does.
  void SetItemStatus(const std::string& customer, const std::string& invoice, short status) {
    const short file = open(AR_OPEN_ACTIVITY_FILE);
    for (short read = xio_rd_first(file, 1, 0, 0); read == XIO_OK; read = xio_rd_next(file, 1, 0, 0)) {
      if (ar_record_value(file, 1, "SCUST").alpha != customer || ar_record_value(file, 1, "SINV").alpha != invoice)
        continue;
      ar_put_record_number(file, 1, "SSTAT", status);
      ASSERT_EQ(xio_rep_record(file, 1), XIO_OK);
      xio_cls_file(file);
      ar_release_ar_common_module();
      return;
    }
    FAIL() << "no item " << customer << " " << invoice;
  }

  // A deposit of bank FIRST holding one check of ACME, applied in the selection window to 1001
  // after 25.00 of it was written off; the payment window waits for the next action.
  static std::string AcmeCheckWritingOff25Of1001(const std::string& deposit, const std::string& check,
                                                 const std::string& amount) {
    return "command 3002\nexpect window EP/DEPOSIT\ntype 1 \"FIRST\"\nkey Tab Tab\ntype 4 \"" + deposit +
           "\"\nkey Tab\ntype 6 \"1\"\nkey Tab\ntype 7 \"" + amount +
           "\"\nbutton 3\nexpect window EP/DIFGRID\ntype 101 \"ACME\"\nkey Tab\nexpect window EP/DISGRID\n"
           "type 102 \"" +
           check + "\"\nkey Tab\ntype 103 \"" + amount +
           "\"\nkey Tab\nbutton EP/MAIN 3\nexpect open EP/SELECT\nselect 11 1\nbutton 16\n"
           "expect open EP/SELWAMT\ntype 2 \"25.00\"\nkey Tab\nbutton 3\nanswer Yes\nexpect closed EP/SELWAMT\n"
           "toggle 11 1\nexpect field 9 \"0.00\"\nbutton 3\nexpect closed EP/SELECT\n";
  }
};

// A new batch of invoices with nothing entered offers Cancel, not Finish, however often the
// buttons are drawn; Cancel ends the task with nothing written: no batch record, no journal.
TEST_F(EntryRecords, CancelOnANewEmptyBatchOfInvoicesWritesNothing) {
  const std::vector<std::string> before = Batches(AR_SOURCE_INVOICES);
  Play(R"(command 3102
expect window EI/FGRID
key Tab
key BackTab
button EI/MAIN 1
expect closed EI/MAIN
)");
  if (HasFatalFailure()) return;
  EXPECT_EQ(Batches(AR_SOURCE_INVOICES), before);
  EXPECT_TRUE(!std::filesystem::exists(xp_report_folder()) || std::filesystem::is_empty(xp_report_folder()));
}

}  // namespace

// ACME's 1001 is held. In one deposit its check of 7,950.00 pays it in full after 25.00 of it was
// written off in the selection window: the item is paid (status 3) at a balance of 0, and the
// write-off and the payment, two entries of one batch, have entry lines of their own. The batch
// is left unposted.
TEST_F(EntryRecords, AHeldInvoicePaidInFullIsPaidAndEachEntryOfTheBatchHasItsOwnLine) {
  ASSERT_EQ(Item("ACME", "1001").number("SBALAMT"), 797500);
  SetItemStatus("ACME", "1001", AR_ITEM_HELD);
  if (HasFatalFailure()) return;
  Play(AcmeCheckWritingOff25Of1001("D0401", "5120", "7950.00") + R"(button EP/MAIN 4
button Print
answer No
answer OK
)");
  if (HasFatalFailure()) return;
  const Row item = Item("ACME", "1001");
  EXPECT_EQ(item.number("SBALAMT"), 0);
  EXPECT_EQ(item.number("SSTAT"), AR_ITEM_PAID);

  // The entry lines of the deposit's batch: one for the write-off, one for the payment.
  std::string batch;
  for (const Row& t : artest::rows(open(AR_OPEN_TRANSACTION_FILE), 1, 1))
    if (t.text("TDEPID") == "D0401") batch = t.text("TBATCH");
  ASSERT_NE(batch, "");
  std::map<double, std::set<double>> types_of_line;  // entry line: the transaction types on it
  for (const Row& t : artest::rows(open(AR_OPEN_TRANSACTION_FILE), 1, 1))
    if (t.text("TBATCH") == batch) types_of_line[t.number("TENTLIN")].insert(t.number("TYPE"));
  EXPECT_EQ(types_of_line.size(), 2u);
  for (const auto& [line, types] : types_of_line) EXPECT_EQ(types.size(), 1u) << "entry line " << line;
}

// Select in the payment grid after 250.00 of ACME's check of 300.00 went to 1001: the selection
// counts the item's 300.00 with 250.00 applied and 50.00 remaining, and 1004 checked takes 50.00.
TEST_F(EntryRecords, SelectFromThePaymentGridCountsWhatIsAppliedOnce) {
  Play(R"(command 3002
expect window EP/DEPOSIT
type 1 "FIRST"
key Tab Tab
type 4 "D0402"
key Tab
type 6 "1"
key Tab
type 7 "300.00"
button 3
expect window EP/DIFGRID
type 101 "ACME"
key Tab
expect window EP/DISGRID
type 102 "5121"
key Tab
type 103 "300.00"
key Tab
button EP/MAIN 3
expect open EP/SELECT
select 11 1
toggle 11 1
button 13
expect open EP/SELAMT
type 1 "250.00"
button 3
expect closed EP/SELAMT
expect field 9 "50.00"
button 11
expect closed EP/SELECT
expect window EP/PFGRID
button EP/MAIN 15
expect open EP/SELECT
expect field 7 "300.00"
expect field 8 "250.00"
expect field 9 "50.00"
toggle 11 1
expect field 9 "0.00"
button 3
expect closed EP/SELECT
button EP/MAIN 4
expect window EP/DISGRID
button EP/MAIN 3
button EP/MAIN 4
button Print
answer No
answer OK
)");
  if (HasFatalFailure()) return;
  std::map<std::string, double> paid;  // invoice: the payment lines' amounts
  for (const Row& t : artest::rows(open(AR_OPEN_TRANSACTION_FILE), 1, 1))
    if (t.text("TDEPID") == "D0402") paid[t.text("TINV")] += t.number("TAMT");
  EXPECT_EQ(paid, (std::map<std::string, double>{{"1001", -25000}, {"1004", -5000}}));
}

// Delete Line on the invoice just stored gives back its invoice id as well as its draw number:
// the next invoice takes them again.
TEST_F(EntryRecords, DeletingTheInvoiceJustStoredGivesBackItsNumbers) {
  const auto counters = [&] {
    arSettings settings(open(AR_OPEN_MASTER_FILE));
    EXPECT_EQ(settings.AttachColumns(false), 0);
    return std::pair{settings.SLSTINV.Get(), settings.SLSTINN.Get()};
  };
  const auto before = counters();
  Play(R"(command 3102
expect window EI/FGRID
type 101 "ACME"
key Tab Tab Tab Tab Tab
type 106 "Taken back"
key Tab
type 107 "100.00"
key Tab Tab
expect window EP/DFGRID
type 101 "Billing"
key Tab Tab Tab Tab
type 106 "EXEMPT"
key Tab Tab Tab Tab
button EI/MAIN 4
expect window EI/FGRID
key Up
button EI/MAIN 11
button EI/MAIN 4
expect closed EI/MAIN
)");
  if (HasFatalFailure()) return;
  EXPECT_EQ(counters(), before);
}

// A deposit whose item wrote off 25.00 of ACME's 1001 is deleted: the write-off and 1001's lowered
// balance stay, and so does the record of their batch.
TEST_F(EntryRecords, DeletingADepositKeepsTheBatchOfItsWriteOff) {
  Play(AcmeCheckWritingOff25Of1001("D0403", "5122", "100.00") + R"(button EP/MAIN 13
expect window EP/DEPOSIT
key Tab Tab
type 4 "D0403"
key Tab
button 7
expect message 10219
answer Yes
button 4
)");
  if (HasFatalFailure()) return;
  EXPECT_EQ(Item("ACME", "1001").number("SBALAMT"), 795000);
  std::set<std::string> write_off_batches;
  for (const Row& t : artest::rows(open(AR_OPEN_TRANSACTION_FILE), 1, 1))
    if (t.number("TYPE") == AR_TRAN_ADJUSTMENT && t.text("TINV") == "1001") write_off_batches.insert(t.text("TBATCH"));
  ASSERT_EQ(write_off_batches.size(), 1u);
  std::set<std::string> batches;
  for (const Row& b : artest::rows(open(AR_OPEN_TRANSACTION_FILE), 2, 1)) batches.insert(b.text("BATCH"));
  EXPECT_TRUE(batches.contains(*write_off_batches.begin()));
  EXPECT_THAT(Batches(AR_SOURCE_CASH_RECEIPTS), ::testing::Not(::testing::Contains(::testing::EndsWith("D0403"))));
}

// With both accounting methods and the accrual credit among the view's columns, a miscellaneous
// receipt whose credit the clerk leaves to the program is stored with the miscellaneous-receipts
// account as its accrual and its cash credit.
TEST_F(EntryRecords, AMiscellaneousReceiptTakesBothCreditsUnderBothMethods) {
  ASSERT_NE(xc_open_control_file(1), -1);
  const xc_control_def both{XC_BOTH};
  ASSERT_EQ(xc_put_control_def(&both), XC_OK);
  ASSERT_EQ(xc_wr_control_file(), 1);
  xc_cls_control_file();
  change_settings([](arSettings& settings) { settings.SMRACT.Set("490000"); });
  Play(R"(command 3002
expect window EP/DEPOSIT
type 1 "FIRST"
key Tab Tab
type 4 "D0404"
key Tab
type 6 "1"
key Tab
type 7 "125.00"
button 3
expect window EP/DIFGRID
key Tab
type 102 "R-90"
key Tab
type 103 "125.00"
key Tab
button EP/MAIN 3
expect window EP/PFGRID
key Tab Tab
type 103 "125.00"
button EP/MAIN 3
expect window EP/DFGRID
key Tab
type 102 "125.00"
key Tab Tab
button EP/MAIN 4
expect window EP/PFGRID
button EP/MAIN 4
expect window EP/DISGRID
button EP/MAIN 3
button EP/MAIN 4
button Print
answer No
answer OK
)");
  if (HasFatalFailure()) return;
  std::vector<std::pair<std::string, std::string>> credits;  // accrual, cash
  for (const Row& t : artest::rows(open(AR_OPEN_TRANSACTION_FILE), 1, 1))
    if (t.text("TDEPID") == "D0404") credits.emplace_back(t.text("TCA"), t.text("TCA2"));
  EXPECT_THAT(credits, ElementsAre(std::pair<std::string, std::string>{"490000", "490000"}));
}

// An entry view that names a journal design outside the designs folder: the clerk is told, at the
// start of the task, that the settings' design is used instead.
TEST_F(EntryRecords, AViewNamingADesignOutsideTheDesignsFolderIsShown) {
  const short view_file = open(AR_OPEN_VIEW_FILE);
  ASSERT_EQ(xio_rd_first(view_file, AR_PAYMENT_VIEW, 0, 1), XIO_OK);
  ASSERT_EQ(xio_put_text(view_file, AR_PAYMENT_VIEW, xio_num(view_file, 2, AR_PAYMENT_VIEW, "PVJDSGN"), "../other.rpt"),
            XIO_OK);
  ASSERT_EQ(xio_rep_record(view_file, AR_PAYMENT_VIEW), XIO_OK);
  xio_cls_file(view_file);
  ar_release_ar_common_module();
  Play(R"(command 3002
expect message "The entry view \"Standard\" names the journal design \"../other.rpt\", which is not a plain file name; the design of the AR settings is used."
answer OK
expect window EP/DEPOSIT
)");
}

// BRIGHT's check of 300.00 with the reference REF-7 goes on account in the payment grid, whose view
// shows no reference: the money on account keeps the item's reference.
TEST_F(EntryRecords, MoneyOnAccountKeepsTheItemsReference) {
  Play(R"(command 3002
expect window EP/DEPOSIT
type 1 "FIRST"
key Tab Tab
type 4 "D0405"
key Tab
type 6 "1"
key Tab
type 7 "300.00"
button 3
expect window EP/DIFGRID
type 101 "BRIGHT"
key Tab
type 102 "7703"
key Tab
type 103 "300.00"
key Tab
type 104 "REF-7"
key Tab
button EP/MAIN 3
expect open EP/SELECT
button 3
expect window EP/PFGRID
key Tab Tab
type 103 "300.00"
button EP/MAIN 3
button EP/MAIN 4
expect window EP/DISGRID
button EP/MAIN 3
button EP/MAIN 4
button Print
answer No
answer OK
)");
  if (HasFatalFailure()) return;
  std::vector<std::string> references;
  for (const Row& t : artest::rows(open(AR_OPEN_TRANSACTION_FILE), 1, 1))
    if (t.text("TDEPID") == "D0405") references.push_back(t.text("TREF"));
  EXPECT_THAT(references, ElementsAre("REF-7"));
}

// A credit of 100.00 to ACME is entered; then ACME's check of 1,000.00 goes all to 1001 in the
// selection (1001, 1004, 1001R, the credit), and the credit checked after raises what remains by
// 100.00, which 1004 takes.
TEST_F(EntryRecords, ACreditCheckedInTheSelectionOffsetsTheInvoicesPaid) {
  Play(R"(command 3102
expect window EI/FGRID
type 101 "ACME"
key Tab Tab Tab Tab Tab
type 106 "Credit note"
key Tab
type 107 "-100.00"
key Tab
type 108 "0.00"
key Tab
expect window EP/DFGRID
type 101 "Billing"
key Tab
type 102 "-100.00"
key Tab Tab Tab
type 106 "EXEMPT"
key Tab Tab Tab Tab
button EI/MAIN 4
expect window EI/FGRID
button EI/MAIN 4
button Print
answer No
answer OK
command 3002
expect window EP/DEPOSIT
type 1 "FIRST"
key Tab Tab
type 4 "D0406"
key Tab
type 6 "1"
key Tab
type 7 "1000.00"
button 3
expect window EP/DIFGRID
type 101 "ACME"
key Tab
expect window EP/DISGRID
type 102 "5124"
key Tab
type 103 "1000.00"
key Tab
button EP/MAIN 3
expect open EP/SELECT
expect lines 11 4
toggle 11 1
expect field 9 "0.00"
toggle 11 4
expect field 9 "100.00"
toggle 11 2
expect field 9 "0.00"
button 3
expect closed EP/SELECT
button EP/MAIN 4
button Print
answer No
answer OK
)");
  if (HasFatalFailure()) return;
  std::map<std::string, double> paid;  // invoice: what its payment lines take
  for (const Row& t : artest::rows(open(AR_OPEN_TRANSACTION_FILE), 1, 1))
    if (t.text("TDEPID") == "D0406") paid[t.text("TINV")] += t.number("TAMT") + t.number("TRETAMT");
  // Payment lines lower what is owed: 1001 by 1,000.00, 1004 by 100.00, and the credit (1005) is
  // taken up by 100.00.
  EXPECT_EQ(paid, (std::map<std::string, double>{{"1001", -100000}, {"1004", -10000}, {"1005", 10000}}));
}

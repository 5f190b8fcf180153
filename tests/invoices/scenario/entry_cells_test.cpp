// Cells of Enter Invoices as the user leaves them: an invoice id refused as a duplicate stays in
// the cell for the user to correct and takes no number from the counter; a distribution line left
// at the amount type it shows takes that type's defaults, its accounts shown as they are stored;
// an accepted contract is described in the information panel.
// The program plays the user's input (`ar --play`) on a sample company of the test's own; the
// stored records and the settings' counter are read back. The books hold after each run: the debug
// build checks them after every store and posting and ends the run on a violation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/settings.h"
#include "platform/base/date.h"
#include "tests/app/sample_scenario.h"
#include "tests/suite/arcommon/records.h"

namespace {

using ::testing::ElementsAre;

class EntryCells : public apptest::SampleScenario {
 protected:
  double LastInvoiceNumber() {
    const short master = open(AR_OPEN_MASTER_FILE);
    arSettings settings(master);
    settings.AttachColumns(false);
    const double last = settings.SLSTINV.Get();
    xio_cls_file(master);
    return last;
  }
};

// CITY's invoice: entering the invoice cell issues 1005; the user types 2001, which the receivables
// do not hold but the billing module does, so the cell takes it and the invoice is refused when
// its line is saved. 2001 stays in the cell, no number is issued for it, and the user corrects it
// to INV-9001, which is stored.
TEST_F(EntryCells, ARefusedDuplicateStaysForTheUserToCorrectAndTakesNoNumber) {
  if (HasFatalFailure()) return;
  const std::filesystem::path macro = folder_ / "typed_id.mac";
  std::ofstream(macro) << R"(command 3102
expect window EI/FGRID
type 101 "CITY"
key Tab Tab
expect value 103 "1005"
type 103 "2001"
key Tab Tab Tab
type 106 "Typed id"
key Tab
type 107 "500.00"
key Tab
type 108 "0.00"
key Tab
expect window EP/DFGRID
type 101 "Billing"
key Tab
expect value 102 "500.00"
key Tab Tab Tab
type 106 "EXEMPT"
key Tab Tab Tab Tab
button EI/MAIN 4
expect message 10333
expect active 103
expect value 103 "2001"
type 103 "INV-9001"
key Tab
button EI/MAIN 3
button EI/MAIN 4
button Print
answer Yes
answer OK
expect closed EI/MAIN
expect records ARA 1 1 SCUST=CITY SINV=INV-9001
)";
  PlayMacro(macro.c_str());
  if (HasFatalFailure()) return;

  std::set<std::string> invoices;
  for (const artest::Row& s : artest::rows(open(AR_OPEN_ACTIVITY_FILE), 1)) invoices.insert(s.text("SINV"));
  EXPECT_TRUE(invoices.count("INV-9001"));
  EXPECT_FALSE(invoices.count("2001") || invoices.count("2002"));
  // The typed 2001 moved the counter when the cell took it; nothing was issued after it.
  EXPECT_EQ(LastInvoiceNumber(), 2001);
}

// CITY's invoice of 500.00: its one line is left at the type it shows (Billing) and the user types
// only the amount and the tax group.
TEST_F(EntryCells, ALineLeftAtItsShownTypeShowsTheAccountsItIsStoredWith) {
  if (HasFatalFailure()) return;
  const std::filesystem::path macro = folder_ / "shown_type.mac";
  std::ofstream(macro) << R"(command 3102
expect window EI/FGRID
type 101 "CITY"
key Tab Tab Tab Tab Tab
type 106 "Shown type"
key Tab
type 107 "500.00"
key Tab
type 108 "0.00"
key Tab
expect window EP/DFGRID
expect value 101 "Billing"
key Tab
type 102 "500.00"
expect value 109 "1200-00"
expect value 110 "4000-00"
key Tab Tab Tab
type 106 "EXEMPT"
key Tab Tab Tab Tab
button EI/MAIN 4
button EI/MAIN 4
button Print
answer Yes
answer OK
expect closed EI/MAIN
)";
  PlayMacro(macro.c_str());
  if (HasFatalFailure()) return;

  // The lines of the status 1005: type, debit and credit account.
  const short activity = open(AR_OPEN_ACTIVITY_FILE);
  double sequence = -1;
  std::string date;
  for (const artest::Row& s : artest::rows(activity, 1))
    if (s.text("SINV") == "1005") {
      sequence = s.number("SSEQ");
      date = xd_to_iso(s.date("SDATE"));
    }
  std::vector<std::string> lines;
  for (const artest::Row& r : artest::rows(activity, 3))
    if (r.text("RCUST") == "CITY" && r.number("RSSEQ") == sequence && xd_to_iso(r.date("RDATE")) == date)
      lines.push_back(std::to_string(static_cast<int>(r.number("RTYPE"))) + " " + r.text("RADA") + " " +
                      r.text("RACA"));
  EXPECT_THAT(lines, ElementsAre("1 120000 400000"));
}

// ACME's contract C100 typed on a new invoice: the information panel beside the grid names the
// contract by its description, as it names the customer.
TEST_F(EntryCells, AnAcceptedContractIsDescribedInTheInformationPanel) {
  if (HasFatalFailure()) return;
  const std::filesystem::path macro = folder_ / "contract.mac";
  std::ofstream(macro) << R"(command 3102
expect window EI/FGRID
type 101 "ACME"
key Tab
type 102 "C100"
key Tab
expect field EI/MAIN 1 "Acme Construction Ltd"
expect field EI/MAIN 2 "Harbour Road offices"
button EI/MAIN 1
button EI/MAIN 1
expect closed EI/MAIN
)";
  PlayMacro(macro.c_str());
}

}  // namespace

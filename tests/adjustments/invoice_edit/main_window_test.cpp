// Edit from the main window of Adjust Receivables on the company of the main-window tests: the
// button opens the edit window of the row's invoice or payment under the row's locks, and an
// invoice from Billing that the settings protect opens locked, only to be looked at.
#include "adjustments/invoice_edit_window.h"
#include "tests/adjustments/main_window/adjust_window_company.h"

namespace adjusttest {
namespace {

constexpr const char* kDate = "type 8 \"03/20/2024\"\n";

using EditFromMainWindow = AdjustWindowCompany;

// ACME's rows: an invoice opens "INVEDT", a payment "PMTEDT"; either closes with the row free.
TEST_F(EditFromMainWindow, EditOpensTheWindowOfTheRowsKind) {
  struct Case {
    short mode, line;
    const char* window;
  };
  const Case cases[] = {{1, 1, "ADJUST/INVEDT"}, {4, 4, "ADJUST/PMTEDT"}};
  Enter(std::string(kDate) + "type 1 \"ACME\"\nkey Tab\n");
  for (const Case& c : cases) {
    const std::string window = c.window;
    Play("select 9 " + std::to_string(c.mode) + "\nselect 11 " + std::to_string(c.line) + "\nbutton 12\n" +
         (c.mode == 1 ? "expect message 10388\nanswer OK\n" : "") + "expect window " + window + "\nclose " + window +
         "\nexpect closed " + window + "\nexpect window ADJUST/MAIN\n");
    EXPECT_EQ(Window().RowState(), arAdjustMainWindow::RowLock::Free) << window;
  }
  EXPECT_FALSE(Window().EntriesMade());
}

// An invoice from Billing with SBLICHG off: the fields are disabled, messages 10405 and 10406
// say why, and Finish closes the window writing nothing.
TEST_F(EditFromMainWindow, ABillingInvoiceTheSettingsProtectOpensLocked) {
  PutStatus("1004", "SBLINV", 1);
  const std::vector<Row> before = Activities();
  Enter(std::string(kDate) + "type 1 \"ACME\"\nkey Tab\nselect 11 2\nbutton 12\nexpect message 10405\nanswer OK\n"
        "expect window ADJUST/INVEDT\nexpect state 10 disabled\nexpect state 12 disabled\nbutton 4\n"
        "expect closed ADJUST/INVEDT\nexpect window ADJUST/MAIN\n");
  EXPECT_EQ(Activities().size(), before.size());
  EXPECT_EQ(StatusOf("1004").number("SSTAT"), AR_ITEM_UNPAID);
  EXPECT_FALSE(Window().EntriesMade());
}

}  // namespace
}  // namespace adjusttest

// What Enter Invoices tells a user, played through the program on a small company of the test's
// own (ACME; accounts 1200-00, 1250-00 and 4000-00; the year ending 2024-12-31; today 2026-03-16;
// ACME's contract C100, used where contracts are kept).
#include <gtest/gtest.h>

#include <string>

#include "tests/app/program_company.h"

namespace {

using artest::Row;

// The invoice window's header line: 101 customer, 102 invoice id, 103 invoice date, 104
// description, 105 amount; where contracts are kept, 102 is the contract.
constexpr const char* kOpenInvoices =
    "command 3102\n"
    "expect window EI/FGRID\n";

class InvoiceMessages : public apptest::ProgramCompany {
 protected:
  InvoiceMessages() : ProgramCompany(MESSAGES_COMPANY, "2026-03-16") {}

  // ACME's invoices stored.
  int AcmeInvoices() {
    int count = 0;
    for (const Row& s : Rows(AR_STATUS_RECORD)) count += s.text("SCUST") == "ACME" ? 1 : 0;
    return count;
  }
};

// The customer typed and then cleared: the cell asks for an entry (a status text with a beep),
// not for a customer with no name, and keeps the cursor.
TEST_F(InvoiceMessages, AClearedCustomerIsARequiredEntry) {
  Play(std::string(kOpenInvoices) +
           "type 101 ACME\n"
           "key Tab\n"
           "key BackTab\n"
           "type 101 \"\"\n"
           "key Tab\n"
           "expect message \"Required entry.\" type 111\n"
           "expect beeps 1\n"
           "expect active 101\n"
           "type 101 ACME\n"
           "key Tab\n"
           "expect message none\n"
           "expect active 102\n"
           "button EI/MAIN 1\n"
           "button EI/MAIN 1\n"
           "expect closed EI/MAIN\n");
  if (HasFatalFailure()) return;
  EXPECT_EQ(AcmeInvoices(), 0);
}

// A line dated today, more than a year after the year end, is questioned; the question offers
// its help, and No keeps the line in edit with nothing stored (the run ends there).
TEST_F(InvoiceMessages, TheYearEndQuestionOffersItsHelp) {
  Play(std::string(kOpenInvoices) +
           "type 101 ACME\n"
           "key Tab Tab Tab\n"
           "type 104 Late\n"
           "key Tab\n"
           "type 105 100.00\n"
           "key Tab\n"
           "expect window EP/DFGRID\n"
           "type 101 Billing\n"
           "key Tab Tab Tab Tab\n"
           "expect message \"The accounting date for this distribution is more than one year beyond the year-end "
           "date in the AR Settings window (File > Company Settings > AR Settings). If you continue, this invoice "
           "will not post in Accounts Receivable. Do you want to continue?\"\n"
           "answer Help\n"
           "expect message \"The accounting date lies more than a year after the year-end date of AR Settings: an "
           "entry so far ahead does not post. Check the date, or close the year first.\"\n"
           "answer OK\n"
           "answer No\n"
           "expect window EP/DSGRID\n"
           "close EP/DSGRID\n"
           "button EI/MAIN 1\n"
           "button EI/MAIN 1\n"
           "expect closed EI/MAIN\n");
  if (HasFatalFailure()) return;
  EXPECT_EQ(AcmeInvoices(), 0);
}

// With contracts kept, the contract accepted in the header line is described beside the grid, under
// the customer's name: the information panel of the main window (its fields 1 and 2).
TEST_F(InvoiceMessages, TheInformationPanelDescribesTheContractAccepted) {
  SwitchInterface("CN", true);
  Play(std::string(kOpenInvoices) +
           "type 101 ACME\n"
           "key Tab\n"
           "type 102 C100\n"
           "key Tab\n"
           "expect field EI/MAIN 1 Acme\n"
           "expect field EI/MAIN 2 \"Harbour offices\"\n"
           "button EI/MAIN 1\n"
           "button EI/MAIN 1\n"
           "expect closed EI/MAIN\n");
}

}  // namespace

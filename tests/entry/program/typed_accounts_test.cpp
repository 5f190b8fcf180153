// Accounts a clerk types on an entry line are stored in the one form every other account is
// stored in, without the account format's separators ("1210-00" is "121000"), beside the accounts
// composed as defaults; the ledger takes them as they are stored. Played through the program on a
// small company of the test's own; the stored lines, the ledger and the books read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/base/date.h"
#include "tests/app/program_company.h"

namespace {

using artest::Row;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

class TypedAccounts : public apptest::ProgramCompany {
 protected:
  TypedAccounts() : ProgramCompany(ENTRY_COMPANY, "2024-03-20") {}

  // The accounts of the distribution records of the activities of a customer's document (an
  // invoice's AINV, a payment's check APMT), "debit credit" a line.
  std::vector<std::string> StoredAccounts(const std::string& customer, const std::string& document) {
    std::vector<std::string> found;
    for (const Row& a : Rows(2)) {
      if (a.text("ACUST") != customer || (a.text("AINV") != document && a.text("APMT") != document)) continue;
      for (const Row& r : Rows(3))
        if (r.text("RCUST") == customer && r.number("RSTYPE") == a.number("ASTYPE") &&
            xd_to_iso(r.date("RDATE")) == xd_to_iso(a.date("ADATE")) && r.number("RSSEQ") == a.number("ASSEQ") &&
            r.number("RASEQ") == a.number("ASEQ"))
          found.push_back(r.text("RADA") + " " + r.text("RACA"));
    }
    return found;
  }

  // What the ledger entries of the batches posted after the company was built hold on each account.
  std::map<std::string, double> LedgerAccounts() {
    std::set<std::string> batches;
    for (const Row& e : artest::rows(Ledger(), AR_GL_ENTRY_RECORD))
      if (e.text("EBATCH") != "INV1") batches.insert(e.text("EBATCH"));
    std::map<std::string, double> found;
    for (const std::string& batch : batches)
      for (const artest::LedgerEntry& entry : artest::ledger_entries(Ledger(), batch))
        for (const auto& [account, amount] : entry.accounts) found[account] += amount;
    return found;
  }
};

// ACME's invoice INV-7 of 500.00 on one line whose debit and credit the clerk types over the
// defaults; the batch is posted.
constexpr const char* kInvoiceWithTypedAccounts = R"(command 3102
expect window EI/FGRID
type 101 "ACME"
key Tab
type 102 "INV-7"
key Tab Tab
type 104 "Typed accounts"
key Tab
type 105 "500.00"
key Tab
type 106 "0.00"
key Tab
expect window EP/DFGRID
type 101 "Billing"
key Tab
type 102 "500.00"
key Tab Tab
expect value 104 "1200-00"
type 104 "1210-00"
key Tab
type 105 "4100-00"
key Tab
button EI/MAIN 4
button EI/MAIN 4
button Print
answer Yes
answer OK
expect closed EI/MAIN
)";

TEST_F(TypedAccounts, AnInvoiceLineStoresTheAccountsTypedUnformatted) {
  Play(kInvoiceWithTypedAccounts);
  if (HasFatalFailure()) return;
  EXPECT_THAT(StoredAccounts("ACME", "INV-7"), ElementsAre("121000 410000"));
  EXPECT_EQ(LedgerAccounts(), (std::map<std::string, double>{{"121000", 50000}, {"410000", -50000}}));
  ExpectBooksHold();
}

// A deposit of three checks: CITY's 300.00, with nothing open, taken on account to the default
// account; ACME's 600.00 on 1001 after 25.00 of it is written off, both taking their accounts from
// 1001's distribution, which the company's older records keep formatted ("1200-00"); a refund of
// 125.00 without a customer, a miscellaneous receipt whose credit the clerk types on its
// distribution line. The batch waits for Post Entries.
constexpr const char* kDepositWithTypedAccounts = R"(command 3002
expect window EP/DEPOSIT
type 1 "FIRST"
key Tab Tab
type 4 "D1"
key Tab
type 6 "3"
key Tab
type 7 "1025.00"
button 3
expect window EP/DIFGRID
type 101 "CITY"
key Tab
type 102 "7702"
key Tab
type 103 "300.00"
key Tab
button EP/MAIN 3
expect open EP/SELECT
expect line 11 1 "No Entries"
button 3
expect window EP/PFGRID
key Tab Tab
type 103 "300.00"
button EP/MAIN 3
button EP/MAIN 4
expect window EP/DISGRID
button EP/MAIN 3
type 201 "ACME"
key Tab
type 202 "5120"
key Tab
type 203 "600.00"
key Tab
button EP/MAIN 3
expect open EP/SELECT
select 11 1
button 16
expect open EP/SELWAMT
type 2 "25.00"
key Tab
button 3
answer Yes
expect closed EP/SELWAMT
toggle 11 1
expect field 9 "0.00"
button 3
expect closed EP/SELECT
type 301 ""
key Tab
type 302 "R-88"
key Tab
type 303 "125.00"
key Tab
button EP/MAIN 3
expect window EP/PFGRID
key Tab Tab
type 103 "125.00"
button EP/MAIN 3
expect window EP/DFGRID
key Tab
type 102 "125.00"
key Tab
type 103 "4100-00"
key Tab
button EP/MAIN 4
expect window EP/PFGRID
button EP/MAIN 4
expect window EP/DISGRID
button EP/MAIN 3
button EP/MAIN 4
button Print
answer No
answer OK
expect closed EP/MAIN
)";

TEST_F(TypedAccounts, PaymentLinesStoreTheirAccountsUnformatted) {
  Play(kDepositWithTypedAccounts);
  if (HasFatalFailure()) return;
  // The lines of the deposit's batch: customer, invoice, check, then debit and credit.
  std::vector<std::string> lines;
  for (const Row& t : artest::rows(Transactions(), 1, 1))
    if (t.text("TBATCH") != "INV1")
      lines.push_back(t.text("TCUST") + "|" + t.text("TINV") + "|" + t.text("TPMT") + ": " + t.text("TDA") + " " +
                      t.text("TCA"));
  EXPECT_THAT(lines, UnorderedElementsAre("CITY||7702: 100000 211000", "ACME|1001|: 630000 120000",
                                          "ACME|1001|5120: 100000 120000", "||R-88: 100000 410000"));

  Play("command 3203\nexpect window PRINT/HUB\nbutton Print\nanswer OK\n");
  if (HasFatalFailure()) return;
  EXPECT_EQ(LedgerAccounts(), (std::map<std::string, double>{
                                  {"100000", 102500}, {"120000", -62500}, {"211000", -30000}, {"410000", -12500},
                                  {"630000", 2500}}));
  ExpectBooksHold();
}

}  // namespace

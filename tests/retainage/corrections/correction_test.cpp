// A retainage billing as a user corrects it: Bill Retainage bills 120.00 of the 150.00 that ACME's
// invoice 1001 holds back (100.00 of its first line, 20.00 of its second) on billing invoice R1,
// through the program; in Adjust Receivables the billing is edited down to 50.00, then voided.
// After each step the released retainage under 1001 names the billing and follows what it bills,
// and the books hold.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/app/program_company.h"

namespace {

using artest::Row;
using ::testing::ElementsAre;

constexpr const char* kBill =
    "command 3202\n"
    "expect window BILL/BILL\n"
    "type 1 ACME\n"
    "key Tab\n"
    "focus 7\n"
    "type 7 R1\n"
    "focus 12\n"
    "expect field 14 \"150.00\"\n"
    "type 12 120.00\n"
    "key Tab\n"
    "button Bill\n"
    "expect active 1\n"
    "button Finish\n"
    "expect window PRINT/HUB\n"
    "button Print\n"
    "answer Yes\n"
    "answer OK\n"
    "expect window none\n";

// Adjust Receivables on ACME, the billing selected: its fields 1 customer, 8 date, 11 the list;
// buttons 3 Finish, 12 Edit, 14 Void. The edit window's fields: 15 retainage billed; its buttons 3
// Finish Distributions, 4 Finish, 21 Distributions; the grid's cell of the billed line's retainage:
// 106.
constexpr const char* kOpenBilling =
    "command 3100\n"
    "expect window ADJUST/MAIN\n"
    "type 8 \"03/21/2024\"\n"
    "type 1 ACME\n"
    "key Tab\n"
    "expect lines 11 2\n"
    "select 11 2\n";

// What becomes of an account in the ledger.
enum class AccountChange { Inactive, Active, Removed };

class RetainageCorrection : public apptest::ProgramCompany {
 protected:
  RetainageCorrection() : ProgramCompany(CORRECTION_COMPANY, "2024-03-20") {}

  // ACME's released distributions (under 1001): the line, its open retainage and the billed line
  // it names (RDSEQ, RRETAMT, RORTYPE, RORSSEQ, RORASEQ, RORDSEQ).
  using Release = std::tuple<double, double, double, double, double, double>;
  std::vector<Release> Releases() {
    std::vector<Release> found;
    for (const Row& d : Rows(AR_DISTRIBUTION_RECORD))
      if (d.text("RCUST") == "ACME" && d.number("RTYPE") == AR_AMOUNT_RETAINAGE_RELEASED)
        found.emplace_back(d.number("RDSEQ"), d.number("RRETAMT"), d.number("RORTYPE"), d.number("RORSSEQ"),
                           d.number("RORASEQ"), d.number("RORDSEQ"));
    return found;
  }
  // Changes the retainage account 1250-00 in the ledger.
  void ChangeRetainageAccount(AccountChange change) {
    const short ledger = Ledger();
    for (short read = xio_rd_first(ledger, 1, 0, 1); read == XIO_OK; read = xio_rd_next(ledger, 1, 0, 1)) {
      if (ar_record_text(ledger, 1, "AACCT").find("1250") == std::string::npos) {
        xio_unlock_record(ledger, 1);
        continue;
      }
      if (change == AccountChange::Removed) {
        ASSERT_EQ(xio_del_record(ledger, 1), XIO_OK);
      } else {
        ar_put_record_number(ledger, 1, "ASTATUS", change == AccountChange::Inactive ? 2 : 1);
        ASSERT_EQ(xio_rep_record(ledger, 1), XIO_OK);
      }
      return;
    }
    FAIL() << "no account 1250-00 in the ledger";
  }
  // The ledger's entries of retainage billings.
  size_t BillingEntries() {
    size_t count = 0;
    for (const Row& e : artest::rows(Ledger(), AR_GL_ENTRY_RECORD))
      count += e.number("ESOURCE") == AR_SOURCE_RETAINAGE_BILLING ? 1 : 0;
    return count;
  }

  // The billed distributions of R1: line, open retainage.
  std::vector<std::pair<double, double>> Billed() {
    std::vector<std::pair<double, double>> found;
    const Row billing = Item("R1");
    for (const Row& d : Rows(AR_DISTRIBUTION_RECORD))
      if (d.text("RCUST") == "ACME" && d.number("RTYPE") == AR_AMOUNT_RETAINAGE_BILLED &&
          d.number("RSSEQ") == billing.number("SSEQ") && d.date("RDATE") == billing.date("SDATE"))
        found.emplace_back(d.number("RDSEQ"), d.number("RRETAMT"));
    return found;
  }
};

TEST_F(RetainageCorrection, ABillingIsEditedAndVoidedAndItsReleasesFollow) {
  Play(kBill);
  if (HasFatalFailure()) return;
  const Row billing = Item("R1");
  EXPECT_EQ(billing.number("SRETBLD"), 12000);
  EXPECT_EQ(billing.date("SDATE"), testsupport::D(2024, 3, 20));
  // Each release names the billing's item, its activity and its one billed line.
  const double sequence = billing.number("SSEQ");
  EXPECT_THAT(Releases(), ElementsAre(Release{1, -10000, AR_STATUS_INVOICE, sequence, 1, 1},
                                      Release{2, -2000, AR_STATUS_INVOICE, sequence, 1, 1}));
  for (const Row& d : Rows(AR_DISTRIBUTION_RECORD)) {
    if (d.text("RCUST") == "ACME" && d.number("RTYPE") == AR_AMOUNT_RETAINAGE_RELEASED) {
      EXPECT_EQ(d.date("RORDATE"), billing.date("SDATE"));
    }
  }
  EXPECT_THAT(Billed(), ElementsAre(std::pair<double, double>{1, 12000}));
  EXPECT_EQ(Item("1001").number("SBALAMT"), 150000 + 15000 - 12000);
  ExpectBooksHold();

  // Edited: the billing bills 50.00; 70.00 goes back on hold, the last release first.
  Play(std::string(kOpenBilling) +
       "button 12\n"
       "expect window ADJUST/INVEDT\n"
       "expect field 15 \"120.00\"\n"
       "focus 15\n"
       "type 15 50.00\n"
       "button 21\n"
       "expect window ADJUST/INVFGRD\n"
       "focus ADJUST/INVSGRD 106\n"
       "expect field 106 \"120.00\"\n"
       "type 106 50.00\n"
       "button ADJUST/INVEDT 3\n"
       "button ADJUST/INVEDT 4\n"
       "expect message none\n"
       "expect closed ADJUST/INVEDT\n" +
       apptest::kAdjustFinishAndPost);
  if (HasFatalFailure()) return;
  EXPECT_EQ(Item("R1").number("SRETBLD"), 5000);
  EXPECT_THAT(Billed(), ElementsAre(std::pair<double, double>{1, 5000}));
  EXPECT_THAT(Releases(), ElementsAre(Release{1, -5000, AR_STATUS_INVOICE, sequence, 1, 1},
                                      Release{2, 0, AR_STATUS_INVOICE, sequence, 1, 1}));
  EXPECT_EQ(Item("1001").number("SBALAMT"), 150000 + 15000 - 5000);
  ExpectBooksHold();

  // Voided: all of it is held again.
  Play(std::string(kOpenBilling) +
       "button 14\n"
       "expect window ADJUST/VOID\n"
       "button 11\n"
       "expect window ADJUST/MAIN\n" +
       apptest::kAdjustFinishAndPost);
  if (HasFatalFailure()) return;
  EXPECT_EQ(Item("R1").number("SSTAT"), AR_ITEM_VOID);
  EXPECT_THAT(Releases(), ElementsAre(Release{1, 0, AR_STATUS_INVOICE, sequence, 1, 1},
                                      Release{2, 0, AR_STATUS_INVOICE, sequence, 1, 1}));
  EXPECT_EQ(Item("1001").number("SBALAMT"), 150000 + 15000);
  ExpectBooksHold();
}

// The retainage account of 1001's lines was made inactive in the ledger since: Bill names it and
// stores nothing, instead of failing at posting. The window then starts afresh as after a
// billing, whether the amount was typed or came from invoices picked in Select Invoices: the
// amounts are emptied and enterable again, the picked invoices are dropped (Select Invoices builds
// its list anew, nothing ticked), and the invoice id typed stays.
struct RefusedBilling {
  const char* name;
  const char* amount;  // how the user gives what to bill, up to the invoice id
};

class RetainageAccountRefusal : public RetainageCorrection, public ::testing::WithParamInterface<RefusedBilling> {};

TEST_P(RetainageAccountRefusal, AnInactiveAccountIsNamedBeforeTheBillingIsStoredAndTheWindowStartsAfresh) {
  ChangeRetainageAccount(AccountChange::Inactive);
  if (HasFatalFailure()) return;
  Play(std::string("command 3202\n"
                   "expect window BILL/BILL\n"
                   "type 1 ACME\n"
                   "key Tab\n") +
           GetParam().amount +
           "focus 7\n"
           "type 7 R1\n"
           "button Bill\n"
           "expect message \"General-ledger account 1250-00 is inactive.\"\n"
           "answer OK\n"
           "expect field 12 0.00\n"
           "expect state 11 enterable\n"
           "expect state 12 enterable\n"
           "expect field 7 R1\n"
           "button 12\n"
           "expect window \"Select Invoices\"\n"
           "expect rows 1\n"
           "expect cell 1 CheckBox false\n"
           "button 2\n"
           "expect window BILL/BILL\n"
           "button Cancel\n"
           "expect window none\n",
       5);
  if (HasFatalFailure()) return;
  for (const Row& s : Rows(AR_STATUS_RECORD)) EXPECT_NE(s.text("SINV"), "R1");
  EXPECT_THAT(Releases(), ::testing::IsEmpty());
  ExpectBooksHold();
}

INSTANTIATE_TEST_SUITE_P(Amounts, RetainageAccountRefusal,
                         ::testing::Values(RefusedBilling{"Typed",
                                                          "focus 12\n"
                                                          "type 12 120.00\n"
                                                          "key Tab\n"},
                                           RefusedBilling{"Picked",
                                                          "button 12\n"
                                                          "expect window \"Select Invoices\"\n"
                                                          "button 6\n"
                                                          "button 1\n"
                                                          "expect window BILL/BILL\n"
                                                          "expect field 12 150.00\n"
                                                          "expect state 12 output\n"}),
                         [](const auto& test) { return std::string(test.param.name); });

// Tax retainage is billed together with the retainage (not tracked apart): BRIGHT's 2001 holds
// 100.00 of retainage, billed 106.67 on 2001R, and 16.67 of tax retainage; 10.00 is available
// together. Billing it would put the 6.67 released too many back on hold: refused with 10438,
// nothing stored.
TEST_F(RetainageCorrection, RetainageReleasedIsNotPutBackOnHold) {
  Play(
      "command 3202\n"
      "expect window BILL/BILL\n"
      "type 1 BRIGHT\n"
      "key Tab\n"
      "focus 7\n"
      "type 7 R2\n"
      "focus 12\n"
      "expect field 14 \"10.00\"\n"
      "type 12 10.00\n"
      "key Tab\n"
      "button Bill\n"
      "expect message 10438\n"
      "answer OK\n"
      "expect active 12\n"
      "button Cancel\n"
      "expect window none\n",
      5);
  if (HasFatalFailure()) return;
  for (const Row& s : Rows(AR_STATUS_RECORD)) EXPECT_NE(s.text("SINV"), "R2");
  EXPECT_EQ(Item("2001").number("SBALAMT"), 105000 + 11667 - 10667);
}


// The retainage account was taken out of use in the ledger after R1 was billed and before its
// batch is posted: the posting names the account, the invoice and why, posts nothing, and the
// batch waits; once the account is usable again the batch posts.
struct AccountAtPosting {
  const char* name;
  AccountChange change;
  const char* why;
};

class RetainagePostingRefusal : public RetainageCorrection, public ::testing::WithParamInterface<AccountAtPosting> {};

TEST_P(RetainagePostingRefusal, PostingNamesTheAccountAndWhy) {
  Play(
      "command 3202\n"
      "expect window BILL/BILL\n"
      "type 1 ACME\n"
      "key Tab\n"
      "focus 7\n"
      "type 7 R1\n"
      "focus 12\n"
      "type 12 120.00\n"
      "key Tab\n"
      "button Bill\n"
      "expect active 1\n"
      "button Finish\n"
      "expect window PRINT/HUB\n"
      "button Print\n"
      "answer No\n"
      "answer OK\n"
      "expect window none\n");
  if (HasFatalFailure()) return;
  const size_t posted_before = BillingEntries();
  ChangeRetainageAccount(GetParam().change);
  if (HasFatalFailure()) return;
  constexpr const char* kPost = "command 3203\nexpect window PRINT/HUB\nbutton Print\n";
  Play(std::string(kPost) + "expect message \"Batch 1 cannot be posted: general-ledger account 1250-00 of R1 " +
           GetParam().why + "\"\nanswer OK\nanswer OK\n",
       5);
  if (HasFatalFailure()) return;
  EXPECT_EQ(BillingEntries(), posted_before);
  EXPECT_EQ(Item("R1").number("SRETBLD"), 12000);
  ExpectBooksHold();

  if (GetParam().change == AccountChange::Removed) return;  // the ledger keeps no removed account to restore
  ChangeRetainageAccount(AccountChange::Active);
  Play(std::string(kPost) + "answer OK\n");
  if (HasFatalFailure()) return;
  EXPECT_GT(BillingEntries(), posted_before);
  ExpectBooksHold();
}

INSTANTIATE_TEST_SUITE_P(Accounts, RetainagePostingRefusal,
                         ::testing::Values(AccountAtPosting{"Inactive", AccountChange::Inactive,
                                                            "is inactive"},
                                           AccountAtPosting{"Removed", AccountChange::Removed,
                                                            "is not in the general ledger"}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace

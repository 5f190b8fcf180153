// The payment-edit window on the small company of the main-window tests, whose payments have
// their deposits: ACME's check 502 of 200.00 on 1003 (deposit DEP3, posted), and what the AR
// common library then holds.
#include <numeric>

#include "adjustments/adjp_dist_grid.h"
#include "adjustments/adjust_main_window.h"
#include "adjustments/payment_edit_window.h"
#include "tests/adjustments/invoice_adjust/adjust_company.h"

namespace adjusttest {
namespace {

using ::testing::SizeIs;

class EditPayment : public AdjustInvoiceCompany {
 protected:
  const char* Fixture() const override { return ADJUST_WINDOW_COMPANY; }
  // The payment is the invoice's second activity.
  void Edit(const char* customer, const char* invoice, std::string_view script) {
    if (!session_) {
      session_ = OpenSession();
      session_->SetSessionDate(D(2024, 3, 20));
    }
    LoadActivity(*session_, customer, invoice, 2);
    PlayWhile(script, [&] { ASSERT_TRUE(ar_open_edit_window(*session_)); });
  }
  Row Payment(const char* invoice) {
    for (const Row& row : artest::rows(ActivityFile(), 2))
      if (row.text("AINV") == invoice && row.number("ATYPE") == AR_ACTIVITY_PAYMENT) return row;
    ADD_FAILURE() << "no payment of " << invoice;
    return {};
  }
  // The ledger's only period, 2024, closed.
  void ClosePeriod() {
    const short file = LedgerFile();
    ASSERT_GT(file, 0);
    ASSERT_EQ(xio_rd_first(file, 7, 0, 1), XIO_OK);
    x_value_def closed{};
    closed.number = 2;
    ASSERT_EQ(xio_put_field(file, 7, xio_num(file, 2, 7, "FSTATUS"), &closed), XIO_OK);
    ASSERT_EQ(xio_rep_record(file, 7), XIO_OK);
    xio_cls_file(file);
  }
  std::vector<Row> BatchTransactions() {
    std::vector<Row> found;
    for (const Row& row : artest::rows(TransactionFile(), 1, 1))
      if (row.text("TBATCH") == batch_) found.push_back(row);
    return found;
  }
};

// What the user changes and what is written: Finish without a change says so and writes nothing;
// a new description alone rewrites the payment's texts and puts nothing into the batch; the
// payment lowered to 150.00 with its line, the batch takes back the 50.00.
TEST_F(EditPayment, WhatChangedIsWrittenAndOnlyTheDifferenceReachesTheBatch) {
  struct Case {
    const char* script;
    const char* description;
    double amount;  // AAMT in receivable terms
    double batch;   // the batch's TAMT
  };
  const Case cases[] = {
      {"button 4\nexpect message 10390\nanswer OK\n", "", -20000, 0},
      {"focus 13\ntype 13 \"Check 502, March\"\nbutton 4\n", "Check 502, March", -20000, 0},
      {"focus 14\ntype 14 \"150.00\"\nbutton 21\nexpect window ADJUST/PMTFGRD\nfocus ADJUST/PMTSGRD 105\n"
       "type 105 \"150.00\"\nbutton ADJUST/PMTEDT 3\nbutton ADJUST/PMTEDT 4\n",
       "Check 502, March", -15000, 5000},
  };
  for (const Case& c : cases) {
    Edit("ACME", "1003",
         std::string("expect window ADJUST/PMTEDT\nexpect field 14 \"200.00\"\n") + c.script +
             "expect closed ADJUST/PMTEDT\n");
    const Row payment = Payment("1003");
    EXPECT_EQ(payment.text("ADESC"), c.description) << c.script;
    EXPECT_EQ(payment.number("AAMT"), c.amount) << c.script;
    double batch = 0;
    for (const Row& row : BatchTransactions()) batch += row.number("TAMT");
    EXPECT_EQ(batch, c.batch) << c.script;
  }
  EXPECT_EQ(Status("1003").number("SPMTAMT"), -15000);
}

// Bad input keeps the window open and writes nothing: lines that do not add up to the amount by a
// cent (10391), a payment taking the deposit below zero (10411), a line dated in a closed period
// of the ledger (its accounts are checked at its date before anything is written).
TEST_F(EditPayment, BadInputIsRefusedAndNothingIsWritten) {
  struct Case {
    const char* script;
    bool close_period;
  };
  const Case cases[] = {
      {"focus 14\ntype 14 \"199.99\"\nbutton 4\nexpect message 10391\nanswer OK\n", false},
      {"focus 14\ntype 14 \"-100.00\"\nkey Tab\nfocus ADJUST/PMTSGRD 105\ntype 105 \"-100.00\"\n"
       "button ADJUST/PMTEDT 3\nbutton ADJUST/PMTEDT 4\nexpect message 10411\nanswer OK\n",
       false},
      {"focus 14\ntype 14 \"150.00\"\nkey Tab\nfocus ADJUST/PMTSGRD 105\ntype 105 \"150.00\"\n"
       "button ADJUST/PMTEDT 3\nbutton ADJUST/PMTEDT 4\n"
       "expect message \"Period 1 of fiscal year 2024 (01/01/2024 to 12/31/2024) is closed, and the general ledger "
       "does not accept entries in closed periods.\"\nanswer OK\n",
       true},
  };
  for (const Case& c : cases) {
    if (c.close_period) ClosePeriod();
    Edit("ACME", "1003",
         std::string(c.script) + "expect open ADJUST/PMTEDT\nclose ADJUST/PMTEDT\nexpect closed ADJUST/PMTEDT\n");
    EXPECT_EQ(Payment("1003").number("AAMT"), -20000) << c.script;
    EXPECT_THAT(BatchTransactions(), ::testing::IsEmpty()) << c.script;
  }
}

// The line states of an edited payment line.
TEST(EditedPaymentLine, StateFollowsThePaymentTypeAndTheCreditAccounts) {
  struct Case {
    short payment_type, state;
    const char *credit, *loaded_credit;
    short expected;
  };
  const Case cases[] = {
      {AR_PAYMENT_INVOICE, AR_LINE_UNCHANGED, "1200-00", "1200-00", AR_LINE_ADJUSTED},
      {AR_PAYMENT_INVOICE, AR_LINE_CHANGED, "1200-00", "1200-00", AR_LINE_CHANGED},
      {AR_PAYMENT_ON_ACCOUNT, AR_LINE_UNCHANGED, "2110-00", "2110-00", AR_LINE_ADJUSTED},
      {AR_PAYMENT_ON_ACCOUNT, AR_LINE_UNCHANGED, "2110-00", "2110-00 ", AR_LINE_CHANGED},
      {AR_PAYMENT_ON_ACCOUNT, AR_LINE_UNCHANGED, "2110-00", "2110-01", AR_LINE_CHANGED},
      {AR_PAYMENT_ON_ACCOUNT, AR_LINE_ADDED, "2110-00", "2110-00", AR_LINE_ADDED},
  };
  for (const Case& c : cases) {
    arTransactionNode edited{}, loaded{};
    edited.state = c.state;
    put_text(edited.TCA, c.credit);
    put_text(loaded.TCA, c.loaded_credit);
    EXPECT_EQ(ar_edited_payment_line_state(edited, loaded, c.payment_type), c.expected)
        << c.payment_type << " " << c.credit << " " << c.loaded_credit;
  }
}

}  // namespace
}  // namespace adjusttest

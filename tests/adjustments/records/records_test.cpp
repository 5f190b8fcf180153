// The records Adjust Receivables stores, read back after a user's macro played through the program
// on a company of the test's own (the sample with default accounts all distinct): each batch is
// posted, the ledger's entries balance and the books hold after it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "entry/activity_records.h"
#include "suite/interfaces/posting.h"
#include "tests/adjustments/scenario/adjust_sample.h"
#include "tests/suite/arcommon/records.h"

namespace {

using artest::Row;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

constexpr const char* kBatch = "1";
constexpr short kDepositRecord = 4, kDepositItemRecord = 5;  // of the activity file

class AdjustmentRecords : public adjusttest::OwnCompany {
 protected:
  // Each test names its customers first, then builds the company (Build).
  void SetUp() override {}
  void Build() { adjusttest::OwnCompany::SetUp(); }

  // The open items of the customer: status type, date (as YYYYMMDD), status, balance.
  std::vector<std::tuple<double, long, double, double>> Items(const std::string& customer) {
    std::vector<std::tuple<double, long, double, double>> items;
    for (const Row& s : artest::rows(Activity(), AR_STATUS_RECORD))
      if (s.text("SCUST") == customer) {
        const x_date_type d = s.date("SDATE");
        items.emplace_back(s.number("STYPE"), d.year * 10000L + d.month * 100 + d.day, s.number("SSTAT"),
                           s.number("SBALAMT"));
      }
    return items;
  }
};

// An unapplied credit and an unapplied debit made on an invoice are each a new open item of status
// type 4 dated as the adjustment (today, 16 March; the batch's date is the accounting date), with its adjustment activity and one line of amount type 16; the
// invoice keeps its balance. The credit moves the amount from the receivable to unapplied credits,
// the debit from unapplied charges back to the receivable.
TEST_F(AdjustmentRecords, UnappliedCreditsAndDebitsAreOpenItemsOfTheirOwn) {
  customers_.push_back(Customer("UNCREDIT"));
  invoices_.push_back(Invoice("UNCREDIT", "2001"));
  Build();
  if (HasFatalFailure()) return;
  PlayMacro(UNAPPLIED_MACRO);
  if (HasFatalFailure()) return;

  EXPECT_THAT(Items("UNCREDIT"), UnorderedElementsAre(std::make_tuple(2, 20260302, AR_ITEM_UNPAID, 10000),
                                                      std::make_tuple(4, 20260316, AR_ITEM_UNPAID, -4000),
                                                      std::make_tuple(4, 20260316, AR_ITEM_UNPAID, 3000)));
  std::vector<std::tuple<double, double, double>> activities;  // status type, adjustment type, amount
  for (const Row& a : artest::rows(Activity(), AR_ACTIVITY_RECORD))
    if (a.text("ACUST") == "UNCREDIT" && a.number("ATYPE") == AR_ACTIVITY_ADJUSTMENT)
      activities.emplace_back(a.number("ASTYPE"), a.number("AADJTYN"), a.number("AAMT"));
  EXPECT_THAT(activities, UnorderedElementsAre(std::make_tuple(4, 6, -4000), std::make_tuple(4, 7, 3000)));
  std::vector<double> line_types;
  for (const Row& r : artest::rows(Activity(), AR_DISTRIBUTION_RECORD))
    if (r.text("RCUST") == "UNCREDIT" && r.number("RSTYPE") == AR_STATUS_UNAPPLIED) line_types.push_back(r.number("RTYPE"));
  EXPECT_THAT(line_types, ElementsAre(16, 16));

  EXPECT_EQ(Posted(kBatch), (std::map<std::string, double>{{InLedger(Own("2120")), 4000},
                                                           {InLedger(Own("2130")), -3000},
                                                           {InLedger(Own("1200")), -1000}}));
  EXPECT_THAT(Books(), IsEmpty());
}

// A payment's amount edited from 100.00 to 30.00 (its line with it): the payment, the invoice's
// balance, the deposit and the deposit item follow, so that the deposit still adds up to its
// payments; the batch takes the 70.00 back from the cash account onto the receivable.
TEST_F(AdjustmentRecords, AnEditedPaymentAmountMovesItsDepositAndDepositItem) {
  customers_.push_back(Customer("PAYEDIT"));
  invoices_.push_back(Invoice("PAYEDIT", "2001"));
  payments_.push_back(Payment("PAYEDIT", "2001", "701", 10000));
  Build();
  if (HasFatalFailure()) return;
  PlayMacro(PAYMENT_EDIT_MACRO);
  if (HasFatalFailure()) return;

  EXPECT_THAT(Items("PAYEDIT"), ElementsAre(std::make_tuple(2, 20260302, AR_ITEM_UNPAID, 7000)));
  std::vector<double> payments;
  for (const Row& a : artest::rows(Activity(), AR_ACTIVITY_RECORD))
    if (a.text("ACUST") == "PAYEDIT" && a.number("ATYPE") == AR_ACTIVITY_PAYMENT) payments.push_back(a.number("AAMT"));
  EXPECT_THAT(payments, ElementsAre(-3000));
  std::vector<double> items;
  for (const Row& p : artest::rows(Activity(), kDepositItemRecord))
    if (p.text("PCUST") == "PAYEDIT") items.push_back(p.number("PAMT"));
  EXPECT_THAT(items, ElementsAre(3000));
  std::vector<double> deposits;
  for (const Row& d : artest::rows(Activity(), kDepositRecord)) deposits.push_back(d.number("DAMT"));
  EXPECT_THAT(deposits, ElementsAre(3000)) << "the one deposit of the company";
  EXPECT_EQ(Posted(kBatch), (std::map<std::string, double>{{InLedger(Own("1200")), 7000},
                                                           {InLedger(Setting("1000")), -7000}}));
  EXPECT_THAT(Books(), IsEmpty());
}

// A payment of an invoice's first line, edited, is offered the invoice's second line at zero and
// moves 20.00 onto it: the payment's lines are stored by the invoice's distributions, each
// distribution keeps what is open of it, and the batch moves the 20.00 from the first line's
// receivable to the second's.
TEST_F(AdjustmentRecords, AnEditedPaymentMovesOntoAnotherLineOfItsInvoice) {
  customers_.push_back(Customer("MOVEPAY"));
  json invoice = Invoice("MOVEPAY", "2001");
  invoice["lines"][0]["amount"] = 6000;
  invoice["lines"].push_back({{"type", 1}, {"amount", 4000}, {"debit", "1250-00"}, {"credit", "4000-00"}});
  invoices_.push_back(invoice);
  payments_.push_back(Payment("MOVEPAY", "2001", "702", 6000));
  Build();
  if (HasFatalFailure()) return;
  PlayMacro(PAYMENT_MOVED_MACRO);
  if (HasFatalFailure()) return;

  EXPECT_THAT(Items("MOVEPAY"), ElementsAre(std::make_tuple(2, 20260302, AR_ITEM_UNPAID, 4000)));
  std::map<double, double> paid, open;  // by distribution: the payment's line, what is left open
  for (const Row& r : artest::rows(Activity(), AR_DISTRIBUTION_RECORD)) {
    if (r.text("RCUST") != "MOVEPAY") continue;
    open[r.number("RDSEQ")] += r.number("RAMT");
    if (r.number("RASEQ") > 1) paid[r.number("RDSEQ")] += r.number("RAMT");
  }
  EXPECT_EQ(paid, (std::map<double, double>{{1, -4000}, {2, -2000}}));
  EXPECT_EQ(open, (std::map<double, double>{{1, 2000}, {2, 2000}}));
  EXPECT_EQ(Posted(kBatch), (std::map<std::string, double>{{InLedger(Own("1200")), 2000},
                                                           {InLedger(Own("1250")), -2000}}));
  EXPECT_THAT(Books(), IsEmpty());
}

// An edited invoice line is an adjustment's line (TYPE 4): an amount change of a line stored
// without a tax-exempt status and with its accounts as masked carries only the difference into
// the batch, a line saved unchanged after a refused amount type carries nothing, and a line
// changed in the window cannot be deleted there (10401 with 10402).
TEST_F(AdjustmentRecords, AnEditedInvoiceLineCarriesItsDifferenceAsAnAdjustmentLine) {
  customers_.push_back(Customer("EDITED"));
  invoices_.push_back(Invoice("EDITED", "2001"));
  Build();
  if (HasFatalFailure()) return;
  PlayMacro(INVOICE_EDIT_MACRO);
  if (HasFatalFailure()) return;

  EXPECT_THAT(Items("EDITED"), ElementsAre(std::make_tuple(2, 20260302, AR_ITEM_UNPAID, 13000)));
  std::vector<double> lines;
  for (const Row& r : artest::rows(Activity(), AR_DISTRIBUTION_RECORD))
    if (r.text("RCUST") == "EDITED") lines.push_back(r.number("RAMT"));
  EXPECT_THAT(lines, ElementsAre(13000)) << "the line kept";
  std::vector<std::tuple<double, double>> transactions;  // TYPE, TAMT
  for (const Row& t : artest::rows(open(AR_OPEN_TRANSACTION_FILE), 1, 1))
    if (t.text("TBATCH") == kBatch && t.text("TCUST") == "EDITED") transactions.emplace_back(t.number("TYPE"), t.number("TAMT"));
  EXPECT_THAT(transactions, ElementsAre(std::make_tuple(AR_TRAN_ADJUSTMENT, 3000)));
  EXPECT_EQ(Posted(kBatch), (std::map<std::string, double>{{InLedger(Own("1200")), 3000},
                                                           {InLedger(Own("4000")), -3000}}));
  EXPECT_THAT(Books(), IsEmpty());
}

// With SRVOID 1 a void writes a reversal, and the invoice becomes void as a void in place makes
// it: it leaves the open items.
TEST_F(AdjustmentRecords, AVoidByReversalMakesTheInvoiceVoid) {
  settings_["SRVOID"] = 1;
  customers_.push_back(Customer("VOIDED"));
  invoices_.push_back(Invoice("VOIDED", "2001"));
  Build();
  if (HasFatalFailure()) return;
  PlayMacro(VOID_REVERSED_MACRO);
  if (HasFatalFailure()) return;

  EXPECT_THAT(Items("VOIDED"), ElementsAre(std::make_tuple(2, 20260302, AR_ITEM_VOID, 0)));
  std::vector<std::tuple<double, double>> activities;  // kind, amount
  for (const Row& a : artest::rows(Activity(), AR_ACTIVITY_RECORD))
    if (a.text("ACUST") == "VOIDED") activities.emplace_back(a.number("ATYPE"), a.number("AAMT"));
  EXPECT_EQ(activities.size(), 2u) << "the invoice and its reversal";
  EXPECT_EQ(Posted(kBatch), (std::map<std::string, double>{{InLedger(Own("4000")), 10000},
                                                           {InLedger(Own("1200")), -10000}}));
  EXPECT_THAT(Books(), IsEmpty());
}

// The words of the main window and its edits (the macro checks them as the user sees them): a
// payment edit finished without a change, and the filter's button after its criteria are cleared.
// Nothing was stored.
TEST_F(AdjustmentRecords, EditsAndTheFilterSayWhatHappened) {
  customers_.push_back(Customer("WORDS"));
  invoices_.push_back(Invoice("WORDS", "2001"));
  payments_.push_back(Payment("WORDS", "2001", "801", 4000));
  Build();
  if (HasFatalFailure()) return;
  PlayMacro(WORDS_MACRO);
  if (HasFatalFailure()) return;
  EXPECT_THAT(Items("WORDS"), ElementsAre(std::make_tuple(2, 20260302, AR_ITEM_UNPAID, 6000)));
  EXPECT_THAT(Books(), IsEmpty());
}

// The company's word for an adjustment type, given in Company Settings, is kept in the control file:
// a later run of the program offers it in the adjustment window and stores it with the adjustment
// made under it. Emptied again, the default word is back.
TEST_F(AdjustmentRecords, TheCompanysWordForAnAdjustmentTypeIsKeptForLaterRuns) {
  customers_.push_back(Customer("TYPEWORD"));
  invoices_.push_back(Invoice("TYPEWORD", "2001"));
  Build();
  if (HasFatalFailure()) return;
  PlayMacro(TYPE_WORDS_MACRO);
  if (HasFatalFailure()) return;
  PlayMacro(CREDIT_ON_ACCOUNT_MACRO);
  if (HasFatalFailure()) return;

  std::vector<std::tuple<double, std::string>> adjustments;  // type, its word
  for (const Row& a : artest::rows(Activity(), AR_ACTIVITY_RECORD))
    if (a.text("ACUST") == "TYPEWORD" && a.number("ATYPE") == AR_ACTIVITY_ADJUSTMENT)
      adjustments.emplace_back(a.number("AADJTYN"), a.text("AADJTYA"));
  EXPECT_THAT(adjustments, ElementsAre(std::make_tuple(6, "Credit on account")));
  EXPECT_THAT(Books(), IsEmpty());
}

}  // namespace

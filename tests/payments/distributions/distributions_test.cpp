// Enter Payments' distribution grid played through the program on a company of the test's own
// (the sample made over with default accounts all distinct and the test's customers): what the
// clerk does to the lines of an application is read back from the stored records, and the books
// hold after it.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "entry/activity_records.h"
#include "tests/adjustments/scenario/adjust_sample.h"
#include "tests/suite/arcommon/records.h"

namespace {

using artest::Row;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class PaymentDistributionLines : public adjusttest::OwnCompany {
 protected:
  // Each test names its customers first, then builds the company (Build).
  void SetUp() override {}
  void Build() { adjusttest::OwnCompany::SetUp(); }

  // The stored distributions of the customer's payments: distribution sequence, amount.
  std::map<double, double> PaymentLines(const std::string& customer) {
    std::map<double, double> lines;
    for (const Row& r : artest::rows(Activity(), AR_DISTRIBUTION_RECORD))
      if (r.text("RCUST") == customer && r.number("RASEQ") > 1) lines[r.number("RDSEQ")] += r.number("RAMT");
    return lines;
  }
};

// An invoice of three lines paid 80.00: the selection leaves its third line at 0.00, and the clerk
// deletes it in the distributions (Delete Line is offered though the grid takes no new line); the
// payment is stored on the two lines it pays.
TEST_F(PaymentDistributionLines, AnInvoicePaymentsLineCanBeDeleted) {
  settings_["SDSTCHG"] = 1;
  customers_.push_back(Customer("DELPAY"));
  json invoice = Invoice("DELPAY", "2001");
  invoice["lines"][0]["amount"] = 5000;
  for (double amount : {3000, 2000})
    invoice["lines"].push_back({{"type", 1}, {"amount", amount}, {"debit", "1200-00"}, {"credit", "4000-00"}});
  invoices_.push_back(invoice);
  Build();
  if (HasFatalFailure()) return;
  PlayMacro(DELETED_LINE_MACRO);
  if (HasFatalFailure()) return;

  EXPECT_EQ(PaymentLines("DELPAY"), (std::map<double, double>{{1, -5000}, {2, -3000}}));
  EXPECT_THAT(Books(), IsEmpty());
}

// A deposit of one receipt of 106.00 without a customer (a miscellaneous receipt), whose
// distributions the clerk enters with the given input and finishes, then the deposit. The grid's
// columns in the sample's view: 101 amount type, 102 amount, 103 credit account.
std::string MiscellaneousReceipt(const std::string& receipt, const std::string& distributions) {
  return R"(command 3002
expect window EP/DEPOSIT
type 1 "FIRST"
key Tab Tab
type 4 "D)" +
         receipt + R"("
key Tab
type 6 "1"
key Tab
type 7 "106.00"
button 3
expect window EP/DIFGRID
type 101 ""
key Tab
type 102 ")" +
         receipt + R"("
key Tab
type 103 "106.00"
key Tab
button EP/MAIN 3
expect window EP/PFGRID
key Tab Tab
type 103 "106.00"
button EP/MAIN 3
expect window EP/DFGRID
)" + distributions +
         R"(button EP/MAIN 4
expect message none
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
}

// The amount and credit account of each line of the receipt in the deposit's batch.
std::vector<std::string> ReceiptLines(short transactions, const std::string& receipt) {
  std::vector<std::string> lines;
  for (const Row& t : artest::rows(transactions, 1, 1))
    if (t.text("TPMT") == receipt) lines.push_back(fmt::format("{:.2f} {}", -t.number("TAMT") / 100, t.text("TCA")));
  return lines;
}

// A receipt's new distribution line offers what remains of it on the receipt account; the clerk
// takes the offer by moving on, as if typed, or types over it, and the next line offers the rest.
TEST_F(PaymentDistributionLines, AReceiptsLineOffersWhatRemains) {
  const struct {
    const char* receipt;
    const char* input;
    std::vector<std::string> stored;
  } cases[] = {
      {"R-1" /* taken as offered */,
       "expect field EP/DSGRID 102 \"106.00\"\nexpect field EP/DSGRID 103 \"4900-00\"\n"
       "key Tab Tab Tab\n",
       {"106.00 490000"}},
      {"R-2" /* typed over, the rest offered next */,
       "key Tab\ntype 102 \"100.00\"\nkey Tab Tab\nexpect field EP/DSGRID 202 \"6.00\"\nbutton EP/MAIN 3\n",
       {"100.00 490000", "6.00 490000"}},
  };
  customers_.push_back(Customer("OTHER"));  // the company's own invoice, which the receipts leave alone
  invoices_.push_back(Invoice("OTHER", "2001"));
  Build();
  if (HasFatalFailure()) return;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.receipt);
    const std::string file = folder_.string() + ".mac";
    std::ofstream(file) << MiscellaneousReceipt(c.receipt, c.input);
    PlayMacro(file.c_str());
    if (HasFatalFailure()) return;
    EXPECT_THAT(ReceiptLines(open(AR_OPEN_TRANSACTION_FILE), c.receipt), ElementsAreArray(c.stored));
    EXPECT_THAT(Books(), IsEmpty());
  }
}

}  // namespace

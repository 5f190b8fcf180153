// Enter Payments' distribution grid played through the program on a company of the test's own
// (the sample made over with default accounts all distinct and the test's customers): what the
// clerk does to the lines of an application is read back from the stored records, and the books
// hold after it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "entry/activity_records.h"
#include "tests/adjustments/scenario/adjust_sample.h"
#include "tests/suite/arcommon/records.h"

namespace {

using artest::Row;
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

}  // namespace

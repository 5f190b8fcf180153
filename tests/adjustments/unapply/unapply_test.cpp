// Unapply in Adjust Receivables: ACME's check 501 of 600.00 on invoice 1001 becomes an unapplied
// payment of ACME, an item of status type 4 on the unapplied-payment account, and 1001 is open by
// 600.00 more; the adjustment batch takes the posted application back and carries the unapplied
// payment. A blank unapplied-payment account or a No writes nothing.
#include <gmock/gmock.h>

#include "app/settings.h"
#include "tests/adjustments/main_window/adjust_window_company.h"

namespace adjusttest {
namespace {

struct UnapplyCase {
  const char* what;
  const char* account;  // SUPACT
  const char* answer;
  const char* message;  // shown after the answer, or empty
  bool stored;
};
std::ostream& operator<<(std::ostream& out, const UnapplyCase& c) { return out << c.what; }

class Unapply : public AdjustWindowCompany, public ::testing::WithParamInterface<UnapplyCase> {
 protected:
  std::string BatchOfRun() {
    for (const Row& row : artest::rows(TransactionFile(), 2, 1))
      if (row.number("BSOURCE") == AR_SOURCE_ADJUSTMENTS) return row.text("BATCH");
    return "";
  }
  std::vector<Row> Unapplied() {
    std::vector<Row> found;
    for (const Row& row : Statuses())
      if (row.text("SCUST") == "ACME" && row.number("STYPE") == AR_STATUS_UNAPPLIED) found.push_back(row);
    return found;
  }
};

TEST_P(Unapply, APaymentBecomesAnUnappliedPaymentOfItsCustomer) {
  const UnapplyCase& c = GetParam();
  change_settings([&](arSettings& settings) { settings.SUPACT.Set(c.account); });
  const double open_before = StatusOf("1001").number("SBALAMT");
  std::string script = "type 8 \"03/20/2024\"\ntype 1 \"ACME\"\nkey Tab\nselect 9 4\nselect 11 2\n"
                       "expect button 13 enabled\nbutton 13\n"
                       "expect message \"Are you sure you want to unapply this payment.\"\nanswer " +
                       std::string(c.answer) + "\n";
  // The message shown after the question.
  if (*c.message) script += "expect message \"" + std::string(c.message) + "\"\nanswer OK\n";
  Enter(script);
  EXPECT_EQ(Window().RowState(), arAdjustMainWindow::RowLock::Free);

  if (!c.stored) {
    EXPECT_EQ(StatusOf("1001").number("SBALAMT"), open_before);
    EXPECT_TRUE(Unapplied().empty());
    EXPECT_TRUE(BatchTransactions(BatchOfRun()).empty());
    return;
  }
  EXPECT_EQ(StatusOf("1001").number("SBALAMT"), open_before + 60000) << "the invoice is open by the payment again";
  const auto unapplied = Unapplied();
  ASSERT_EQ(unapplied.size(), 1u);
  EXPECT_EQ(unapplied[0].number("SBALAMT"), -60000);
  EXPECT_EQ(unapplied[0].number("SPMTAMT"), -60000);
  const auto lines = BatchTransactions(BatchOfRun());
  ASSERT_EQ(lines.size(), 2u) << "the posted application taken back, and the unapplied payment";
  double total = 0;
  for (const Row& t : lines) {
    total += t.number("TAMT");
    EXPECT_EQ(t.number("TGLJRN"), 3) << "the adjustment journal";
    if (t.number("TATYPE") != AR_AMOUNT_ON_ACCOUNT) continue;
    EXPECT_EQ(t.text("TDA"), "1000-00") << "the cash the payment brought";
    EXPECT_EQ(t.text("TCA"), "211000") << "a default account is stored unformatted";
    EXPECT_EQ(t.number("TSTATYP"), AR_STATUS_UNAPPLIED);
  }
  EXPECT_EQ(total, 0) << "the money only moves from the invoice to the unapplied payment";
  // The list shows the unapplied payment as the customer's own item, and 501 no more under 1001.
  EXPECT_EQ(Window().RowCount(), 5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Unapply,
    ::testing::Values(UnapplyCase{"an unapplied-payment account", "2110-00", "Yes", "", true},
                      UnapplyCase{"no unapplied-payment account", "", "Yes",
                                  "The Customer Payment Liability General-Ledger Account is blank.  Customer Payment entry not "
                                  "allowed.",
                                  false},
                      UnapplyCase{"the user says No", "2110-00", "No", "", false}));

}  // namespace
}  // namespace adjusttest

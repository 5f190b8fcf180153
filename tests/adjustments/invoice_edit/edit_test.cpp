// The invoice-edit window on the small company: 1004 of BRIGHT edited in full, 1001 of ACME (a
// payment applied) restricted, and what the AR common library then holds.
#include <numeric>

#include "adjustments/adji_dist_grid.h"
#include "adjustments/invoice_edit_window.h"
#include "tests/adjustments/invoice_adjust/adjust_company.h"

namespace adjusttest {
namespace {

using ::testing::SizeIs;

class EditInvoice : public AdjustInvoiceCompany {
 protected:
  void Edit(const char* customer, const char* invoice, std::string_view script) {
    LoadInvoice(customer, invoice);
    PlayWhile(script, [&] { ASSERT_TRUE(ar_open_edit_window(*session_)); });
  }
  Row Invoice(const char* invoice) {
    for (const Row& row : artest::rows(ActivityFile(), 2))
      if (row.text("AINV") == invoice && row.number("ATYPE") == AR_ACTIVITY_INVOICE) return row;
    ADD_FAILURE() << "no invoice " << invoice;
    return {};
  }
  // The transactions of the session's batch.
  std::vector<Row> BatchTransactions() {
    std::vector<Row> found;
    for (const Row& row : artest::rows(TransactionFile(), 1, 1))
      if (row.text("TBATCH") == batch_) found.push_back(row);
    return found;
  }
  static double Sum(const std::vector<Row>& rows, const char* field) {
    return std::accumulate(rows.begin(), rows.end(), 0.0,
                           [&](double sum, const Row& row) { return sum + row.number(field); });
  }
};

// A draw, a new description and 50.00 more on the first line of 1004: the invoice and its item grow by
// 50.00 and the batch carries the 50.00, not the invoice again.
TEST_F(EditInvoice, ALineRaisedByFiftyPutsTheFiftyIntoTheBatch) {
  Edit("BRIGHT", "1004",
       "expect window ADJUST/INVEDT\nexpect active 10\nfocus 3\ntype 3 \"D1\"\nfocus 12\ntype 12 \"Offices, second floor\"\n"
       "focus 13\ntype 13 \"550.00\"\nbutton 21\nexpect window ADJUST/INVFGRD\n"
       "focus ADJUST/INVSGRD 105\ntype 105 \"450.00\"\nbutton ADJUST/INVEDT 3\nbutton ADJUST/INVEDT 4\nexpect message none\n"
       "expect closed ADJUST/INVEDT\n");
  const Row invoice = Invoice("1004");
  EXPECT_EQ(invoice.number("AAMT"), 55000);
  EXPECT_EQ(invoice.text("ADESC"), "Offices, second floor");
  EXPECT_EQ(Status("1004").number("SINVAMT"), 55000);
  const std::vector<Row> batch = BatchTransactions();
  EXPECT_EQ(Sum(batch, "TAMT"), 5000);
  EXPECT_EQ(Sum(batch, "TRETAMT"), 0);
}

}  // namespace
}  // namespace adjusttest

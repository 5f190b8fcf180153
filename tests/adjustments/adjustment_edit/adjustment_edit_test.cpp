// Edit in Adjust Receivables on an unapplied credit adjustment of ACME (UC1, 100.00, posted).
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "platform/io/io.h"
#include "tests/adjustments/adjustment_edit/unapplied_credit.h"

namespace adjusttest {
namespace {

using ::testing::SizeIs;

constexpr const char* kDate = "type 8 \"03/20/2024\"\n";

class AdjustmentEdit : public AdjustWindowCompany {
 protected:
  void SetUp() override {
    AdjustWindowCompany::SetUp();
    if (HasFatalFailure()) return;
    StoreUnappliedCredit({Open(AR_OPEN_MASTER_FILE), ActivityFile(), TransactionFile(), 0}, 6);
  }
  // ACME's activity with the edit window open on UC1 (its last line).
  void EditCredit() {
    Enter(std::string(kDate) + "type 1 \"ACME\"\nkey Tab\nselect 9 4\nselect 11 6\nbutton 12\n"
                               "expect window ADJUST/ADJEDT\nexpect active 10\n");
  }
  Row Credit() {
    for (const Row& row : Activities())
      if (row.text("AADJ") == "UC1") return row;
    ADD_FAILURE() << "no UC1";
    return Row{};
  }
  std::vector<Row> CreditTransactions() {
    std::vector<Row> found;
    for (const Row& t : artest::rows(TransactionFile(), 1, 1))
      if (t.text("TCUST") == "ACME" && t.number("TSTATYP") == AR_STATUS_UNAPPLIED) found.push_back(t);
    return found;
  }
};

// Finishing without a change says so and writes nothing; a new description alone is written into
// the activity and its transactions, with no amount in the batch.
TEST_F(AdjustmentEdit, TextsAloneRewriteTheTextsAndNothingElse) {
  EditCredit();
  const std::vector<std::string> before = ReceivableRecords();
  Play("button 4\nexpect message \"No changes made.\"\nanswer OK\nexpect window ADJUST/MAIN\n");
  EXPECT_EQ(ReceivableRecords(), before);

  Play("select 11 6\nbutton 12\nexpect window ADJUST/ADJEDT\ntype 11 \"Credit corrected\"\nbutton 4\n"
       "expect window ADJUST/MAIN\n");
  EXPECT_EQ(Credit().text("ADESC"), "Credit corrected");
  EXPECT_EQ(Credit().number("AAMT"), -10000);
  const std::vector<Row> transactions = CreditTransactions();
  ASSERT_THAT(transactions, SizeIs(1)) << "no amount goes to the batch";
  EXPECT_EQ(transactions[0].text("TDESC"), "Credit corrected");
}

// 100.00 lowered to 60.00 with its line: the activity keeps 60.00 and its transactions add up
// to it.
TEST_F(AdjustmentEdit, ALoweredAmountPutsTheDifferenceIntoTheBatch) {
  EditCredit();
  Play("type 12 \"60.00\"\nkey Tab\nexpect window ADJUST/INVSGRD\nexpect active 105\ntype 105 \"60.00\"\n"
       "button ADJUST/ADJEDT 3\nbutton ADJUST/ADJEDT 4\nexpect window ADJUST/MAIN\n");
  EXPECT_EQ(Credit().number("AAMT"), -6000);
  double total = 0;
  for (const Row& t : CreditTransactions()) total += t.number("TAMT");
  EXPECT_EQ(total, -6000);
}

// A changed line whose account the ledger refuses at its date (its period closed to entries) is
// not written: the window stays open and nothing changes.
TEST_F(AdjustmentEdit, AChangedLineInAPeriodClosedToEntriesIsNotWritten) {
  const short ledger = LedgerFile();
  ASSERT_EQ(xio_rd_first(ledger, 7, 0, 1), XIO_OK);
  ar_put_record_number(ledger, 7, "FSTATUS", 2);
  ASSERT_EQ(xio_rep_record(ledger, 7), XIO_OK);
  EditCredit();
  const std::vector<std::string> before = ReceivableRecords();
  Play("type 12 \"60.00\"\nkey Tab\nexpect window ADJUST/INVSGRD\nexpect active 105\ntype 105 \"60.00\"\n"
       "button ADJUST/ADJEDT 3\nbutton ADJUST/ADJEDT 4\nanswer OK\nexpect open ADJUST/ADJEDT\n");
  EXPECT_EQ(ReceivableRecords(), before);
}

}  // namespace
}  // namespace adjusttest

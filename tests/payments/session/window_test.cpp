// The Enter Payments window on the small company: a deposit opened in the deposit window, a
// check typed into the deposit-item grid and applied to an open invoice through the selection
// window, stored with the deposit's counters, then Finish through the grid posting it.
#include "payments/deposit_grid.h"
#include "tests/payments/session/payment_session_company.h"
#include "tests/support/another_user.h"

namespace sessiontest {
namespace {

using ::testing::IsEmpty;
using ::testing::SizeIs;

class PaymentWindow : public PaymentSession<> {
 protected:
  void SetUp() override {
    PaymentSession::SetUp();
    if (HasFatalFailure()) return;
    LoadModules();
    SetViewColumns({"PCUST", "PAYMENT", "PAMT", "PREF", "TINV", "TCA"}, AR_PAYMENT_VIEW);
  }
  // Starts the task and plays the user's input in its windows.
  void Enter(std::string_view script) {
    PlayWhile(script, [&] { Payments().Start(); });
  }
  double OpenAmount(const std::string& invoice) {
    for (const Row& s : artest::rows(ActivityFile(), 1))
      if (s.text("SINV") == invoice) return s.number("SBALAMT");
    ADD_FAILURE() << "no open item of invoice " << invoice;
    return -1;
  }
};

// Deposit D1 of bank FIRST expects one item of 200.00: a check of ACME for 200.00, with a note,
// pays invoice 1003 in full through the selection window; saved, it counts against the deposit
// and keeps its note, and Finish posts the deposit's batch with a balanced ledger entry. The
// deposit window comes back on the grid's button in between.
TEST_F(PaymentWindow, ACheckTypedInTheWindowPaysAnInvoiceAndIsPostedOnFinish) {
  const double open_1003 = OpenAmount("1003");
  ASSERT_EQ(open_1003, 20000);
  Enter(
      "expect window EP/DEPOSIT\n"
      "type 1 \"FIRST\"\nkey Tab\nkey Tab\ntype 4 \"D1\"\nkey Tab\n"
      "type 6 \"1\"\nkey Tab\ntype 7 \"200.00\"\nbutton 3\n"
      "expect window EP/DIFGRID\n"
      "type 101 \"ACME\"\nkey Tab\n"
      "expect window EP/DISGRID\n"
      "type 102 \"CHK100\"\nkey Tab\ntype 103 \"200.00\"\nkey Tab\n"
      "button EP/MAIN 10\nexpect title \"Notes - Deposit Item\"\ntype 1 \"Dated a day ahead.\"\nbutton 3\n"
      "button EP/MAIN 3\n"
      "expect open EP/SELECT\n"
      "toggle 11 2\nbutton 3\n"
      "expect closed EP/SELECT\n");
  ASSERT_TRUE(Payments().IsActive());
  EXPECT_EQ(OpenAmount("1003"), 0);
  const std::vector<Row> items = artest::rows(ActivityFile(), AR_DEPOSIT_ITEM_RECORD);
  ASSERT_THAT(items, SizeIs(1)) << "the item is stored with its application";
  EXPECT_EQ(items[0].text("PAYMENT"), "CHK100");
  EXPECT_EQ(items[0].number("PAMT"), 20000);
  ASSERT_EQ(xio_rd_first(ActivityFile(), AR_DEPOSIT_ITEM_RECORD, 0, 0), XIO_OK);
  qvioAttachments notes(qvioDataFileReference(ActivityFile()), AR_DEPOSIT_ITEM_RECORD);
  ASSERT_EQ(notes.Find(), XIO_OK);
  ASSERT_EQ(notes.Fetch(), XIO_OK);
  EXPECT_EQ(notes.Notes(), "Dated a day ahead.");
  ASSERT_THAT(Deposits(), SizeIs(1));
  EXPECT_EQ(Deposits()[0].number("DITMENT"), 1);
  EXPECT_EQ(Deposits()[0].number("DAMTENT"), 20000);
  const std::vector<Row> batches = BatchesOf("FIRST");
  ASSERT_THAT(batches, SizeIs(1));
  const std::string batch = batches[0].text("BATCH");

  // Finish through the grid prints the journal and posts the deposit's batch.
  // The deposit window comes back over the grids on their "De~posit..." button.
  Play("button EP/MAIN 13\nexpect window EP/DEPOSIT\nexpect field 4 \"D1\"\nclose\nexpect closed EP/DEPOSIT\n"
       "button EP/MAIN 4\nbutton Print\nanswer Yes\nanswer OK\n");
  EXPECT_FALSE(Payments().IsActive());
  EXPECT_THAT(BatchRecords(batch), IsEmpty()) << "the batch is posted";
  EXPECT_EQ(OpenAmount("1003"), 0) << "posting keeps the invoice paid";
  const std::vector<artest::LedgerEntry> entries = artest::ledger_entries(LedgerFile(), batch);
  ASSERT_THAT(entries, SizeIs(1));
  EXPECT_EQ(entries[0].debits, 20000);
  EXPECT_EQ(entries[0].credits, 20000);
}

// A second user enters into deposit D1 while another user's payment run holds it, in a process of
// its own: the key is refused as in use and the deposit stays as the other user left it. Once
// that run has ended (its locks end with its process) the deposit opens here, takes a check of
// ACME for 200.00 and is posted on Finish.
TEST_F(PaymentWindow, ADepositAnotherUsersRunHoldsIsInUseUntilThatRunEnds) {
  testsupport::AnotherUser other(folder_, [this] {
    ui::SetBackground(true);
    arPaymentEntrySession* session = OpenSession();
    return static_cast<short>(Accept(*session->Deposits(), "D1", 1, 20000) ? 0 : 1);
  });
  ASSERT_EQ(other.answer(), 0);
  const std::string key = "expect window EP/DEPOSIT\ntype 1 \"FIRST\"\nkey Tab\nkey Tab\ntype 4 \"D1\"\nkey Tab\n";
  Enter(key + "expect message \"Deposit is currently in use.  Try again later\"\nanswer OK\nexpect window EP/DEPOSIT\n");
  ASSERT_TRUE(Payments().IsActive());
  const std::vector<Row> held = Deposits();
  ASSERT_THAT(held, SizeIs(1));
  EXPECT_EQ(held[0].number("DITEMS"), 1);
  EXPECT_EQ(held[0].number("DAMT"), 20000);
  EXPECT_EQ(held[0].number("DITMENT"), 0);

  other.let_go();
  Play("type 4 \"D1\"\nkey Tab\nexpect field 7 \"200.00\"\nbutton 3\n"
       "expect window EP/DIFGRID\n"
       "type 101 \"ACME\"\nkey Tab\ntype 102 \"CHK100\"\nkey Tab\ntype 103 \"200.00\"\nkey Tab\n"
       "button EP/MAIN 3\nexpect open EP/SELECT\ntoggle 11 2\nbutton 3\nexpect closed EP/SELECT\n"
       "button EP/MAIN 4\nbutton Print\nanswer Yes\nanswer OK\n");
  EXPECT_FALSE(Payments().IsActive());
  const std::vector<Row> entered = Deposits();
  ASSERT_THAT(entered, SizeIs(1));
  EXPECT_EQ(entered[0].number("DITMENT"), 1);
  EXPECT_EQ(entered[0].number("DAMTENT"), 20000);
  EXPECT_EQ(entered[0].number("DPSTSTA"), AR_DEPOSIT_POSTED);
  EXPECT_THAT(BatchesOf("FIRST"), IsEmpty()) << "the deposit's batch, begun by the other user, is posted";
}

}  // namespace
}  // namespace sessiontest

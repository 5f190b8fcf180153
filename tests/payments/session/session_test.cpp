// The Enter Payments session on the small company with a bank FIRST of cash management: the
// set-up and what stops it with its message, the deposit window creating, storing and deleting
// deposit records (all or nothing), and Finish: the journal, the balanced deposits posted, one
// out of balance named and kept, and a cancel at the posting question that posts nothing.
#include "platform/db/faults.h"
#include "tests/payments/session/payment_session_company.h"
#include "tests/support/faults.h"

namespace sessiontest {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

class PaymentSessionTest : public PaymentSession<> {};

// A value of its own for each field of a record, by the kind of the field's member.
void Fill(qvString& value, int n) { value.Set("V" + std::to_string(n)); }
void Fill(qvNumeric& value, int n) { value.Set(n); }
void Fill(qvChoice& value, int n) { value.Set(static_cast<short>(1 + n % 3)); }
void Fill(qvDate& value, int n) { value.Set(D(2024, 1, n)); }
bool Same(const qvString& a, const qvString& b) { return a.Get() == b.Get(); }
bool Same(const qvNumeric& a, const qvNumeric& b) { return a.Get() == b.Get(); }
bool Same(const qvChoice& a, const qvChoice& b) { return a.Get() == b.Get(); }
bool Same(const qvDate& a, const qvDate& b) { return xd_compare_dates(&a.Get(), &b.Get()) == 0; }

// ---- the set-up ----------------------------------------------------------------------------

TEST_F(PaymentSessionTest, TheSetUpReadsThePaymentSettingsAndOpensTheFiles) {
  LoadModules();
  PutSettings({}, {{"SPMTJRN", 4}});
  auto* session = new arPaymentEntrySession(Payments(), 0);
  ASSERT_EQ(session->SetUp(), 1);
  EXPECT_STREQ(session->PaymentDesignName(), "AR Enter Cash Receipts Journal.RPT");
  EXPECT_STREQ(session->AdjustDesignName(), "AR Adjust Receivables Journal.RPT");
  EXPECT_EQ(session->PaymentsJournal(), 4);
  EXPECT_GT(session->Context()->run, 0);
  session->Free();
  EXPECT_EQ(Payments().LastStatus(), QV_TASK_SUCCEEDED);
}

// Without cash management the task cannot run: it says why instead of ending silently.
TEST_F(PaymentSessionTest, WithoutCashManagementTheTaskEndsWithItsReason) {
  LoadModules();
  ar_release_cm_module();
  ui::SetBackground(true);
  EXPECT_EQ(SetUpOnly(), QV_TASK_FAILED);
  EXPECT_EQ(LastMessageId(), 11030);
  ASSERT_NE(ui::LastMessage(), nullptr);
  EXPECT_THAT(ui::LastMessage()->text, HasSubstr("needs Cash Management"));
}

TEST_F(PaymentSessionTest, APaymentJournalNotDrivenByTheDepositStopsTheTaskWithItsMessage) {
  LoadModules();
  ui::SetBackground(true);
  PutSettings({{"SPMTDSN", "AR Enter Invoices Journal.RPT"}}, {});
  EXPECT_EQ(SetUpOnly(), QV_TASK_FAILED);
  ASSERT_NE(ui::LastMessage(), nullptr);
  EXPECT_EQ(ui::LastMessage()->text,
            "AR Enter Invoices Journal.RPT is not valid.  The deposit must be the driving record of the report and "
            "the sort order needs to be bank, deposit date, deposit id [AR0005]");
}

// Every field of the deposit record goes to the file and back through its member.
TEST_F(PaymentSessionTest, TheDepositRecordKeepsEveryFieldOfItsList) {
  LoadModules();
  arDepositRecord written(ActivityFile());
  int n = 0;
#define AR_FILL(type, name) Fill(written.name, ++n);
  AR_DEPOSIT_FIELDS(AR_FILL)
#undef AR_FILL
  ASSERT_EQ(written.Insert(), XIO_OK);
  arDepositRecord read(ActivityFile());
  read.DBANK.Set(written.DBANK.Get());
  read.DDATE.Set(written.DDATE.Get());
  read.DID.Set(written.DID.Get());
  ASSERT_EQ(read.Fetch(false), XIO_OK);
#define AR_SAME(type, name) EXPECT_TRUE(Same(read.name, written.name)) << #name;
  AR_DEPOSIT_FIELDS(AR_SAME)
#undef AR_SAME
}

// ---- the deposit window ----------------------------------------------------------------------

// A new key creates the deposit record at once; OK gives it a batch of its own that carries the
// deposit's key, and stores the expected items and amount. A key changed before OK removes it.
TEST_F(PaymentSessionTest, ANewDepositIsCreatedOnItsKeyAndAcceptedWithABatchOfItsOwn) {
  LoadModules();
  ui::SetBackground(true);
  arPaymentEntrySession* session = OpenSession();
  arDepositWindow& window = *session->Deposits();
  ASSERT_NE(window.Window(), 0);
  ASSERT_TRUE(LookUp(window, "FIRST", "GONE"));
  EXPECT_EQ(window.LookedUp(), arDepositWindow::Lookup::Created);
  ASSERT_THAT(Deposits(), SizeIs(1));
  EXPECT_EQ(Deposits()[0].number("DPSTSTA"), AR_DEPOSIT_OPEN);
  window.KeyChanging(arDepositWindow::kId);
  EXPECT_THAT(Deposits(), IsEmpty()) << "a new deposit not accepted goes when its key changes";

  ASSERT_TRUE(Accept(window, "D1", 2, 100000));
  ASSERT_NE(window.Current(), nullptr);
  EXPECT_STREQ(session->Context()->batch->BatchID(), window.Current()->batch->BatchID());
  const std::vector<Row> deposits = Deposits();
  ASSERT_THAT(deposits, SizeIs(1));
  EXPECT_EQ(deposits[0].text("DID"), "D1");
  EXPECT_EQ(deposits[0].number("DITEMS"), 2);
  EXPECT_EQ(deposits[0].number("DAMT"), 100000);
  const std::vector<Row> batches = BatchesOf("FIRST");
  ASSERT_THAT(batches, SizeIs(1));
  EXPECT_EQ(batches[0].text("BDID"), "D1");
  EXPECT_EQ(batches[0].number("BSOURCE"), AR_SOURCE_CASH_RECEIPTS);
  session->Free();
  EXPECT_THAT(Deposits(), IsEmpty()) << "a deposit left without items goes when the run ends";
  EXPECT_THAT(BatchesOf("FIRST"), IsEmpty());

  // A deposit whose batch was posted (its batch record gone) cannot be opened.
  x_date_type date = D(2024, 3, 15);
  arDepositRecord posted(ActivityFile());
  posted.DBANK.Set("FIRST");
  posted.DDATE.Set(date);
  posted.DID.Set("OLD");
  posted.DPSTSTA.Set(AR_DEPOSIT_OPEN);
  ASSERT_EQ(posted.Insert(), XIO_OK);
  session = OpenSession();
  EXPECT_FALSE(LookUp(*session->Deposits(), "FIRST", "OLD"));
  EXPECT_EQ(LastMessageId(), 10203);
  session->Free();
}

// Deleting a deposit removes its batch record and its deposit record together: a failure at any
// write leaves both as they were.
TEST_F(PaymentSessionTest, ADepositsRecordsAreDeletedAllOrNothing) {
  LoadModules();
  ui::SetBackground(true);
  arPaymentEntrySession* session = OpenSession();
  arDepositWindow& window = *session->Deposits();
  ASSERT_TRUE(Accept(window, "D1", 1, 5000));
  testsupport::for_each_fault({[&] { return window.DeleteDepositRecords(false); }});
  EXPECT_THAT(Deposits(), IsEmpty());
  EXPECT_THAT(BatchesOf("FIRST"), IsEmpty());
  session->Free();
}

// A new deposit dated more than a year after the year-end is created only when the user says so.
TEST_F(PaymentSessionTest, ADepositDatedAYearBeyondTheYearEndIsCreatedOnlyWhenTheUserAgrees) {
  LoadModules();
  arPaymentEntrySession* session = OpenSession();
  arDepositWindow& window = *session->Deposits();
  bool found = true;
  PlayWhile("answer No\n", [&] { found = LookUp(window, "FIRST", "LATE", D(2026, 1, 15)); });
  EXPECT_FALSE(found);
  EXPECT_EQ(LastMessageId(), 10742);
  EXPECT_THAT(Deposits(), IsEmpty());
  ui::SetBackground(true);
  session->Free();
}

// Deleting a deposit whose batch holds write-offs keeps the batch, without the deposit's key;
// the deposit record goes.
TEST_F(PaymentSessionTest, DeletingADepositWithWriteOffsKeepsItsBatchWithoutTheDepositKey) {
  LoadModules();
  ui::SetBackground(true);
  arPaymentEntrySession* session = OpenSession();
  arDepositWindow& window = *session->Deposits();
  ASSERT_TRUE(Accept(window, "D1", 1, 5000));
  const std::string batch = window.Current()->batch->BatchID();
  ASSERT_EQ(WriteOff(session, 500), AR_WRITE_OFF_STORED);
  ASSERT_TRUE(LookUp(window, "FIRST", "D1"));
  PlayWhile("answer Yes\n", [&] { window.DeleteDeposit(); });
  ui::SetBackground(true);
  EXPECT_THAT(Deposits(), IsEmpty());
  EXPECT_EQ(window.Current(), nullptr);
  const std::vector<Row> kept = BatchRecords(batch);
  ASSERT_THAT(kept, SizeIs(1));
  EXPECT_EQ(kept[0].text("BBANK"), "");
  EXPECT_EQ(kept[0].text("BDID"), "");
  session->Free();
}

// A second user looking up the deposit another run holds is refused; the holder keeps it.
TEST_F(PaymentSessionTest, ADepositAnotherRunHoldsIsRefusedAsInUse) {
  LoadModules();
  ui::SetBackground(true);
  arPaymentEntrySession* first = OpenSession();
  ASSERT_TRUE(Accept(*first->Deposits(), "D1", 1, 5000));
  arPaymentEntrySession* second = OpenSession(kPayments + 1);
  EXPECT_FALSE(LookUp(*second->Deposits(), "FIRST", "D1"));
  EXPECT_EQ(LastMessageId(), 10204);
  EXPECT_EQ(second->Deposits()->LookedUp(), arDepositWindow::Lookup::NoDeposit);
  second->Free();
  EXPECT_THAT(Deposits(), SizeIs(1)) << "the holder's deposit stays";
  first->Free();
}

// Raising the expected amount from 1,000.00 to 1,200.00 raises the remaining amount by 200.00.
TEST_F(PaymentSessionTest, ChangingTheExpectedAmountMovesTheRemainingAmountByTheDifference) {
  LoadModules();
  ui::SetBackground(true);
  arPaymentEntrySession* session = OpenSession();
  arDepositWindow& window = *session->Deposits();
  ASSERT_TRUE(LookUp(window, "FIRST", "D1"));
  Expect(window, 0, 100000);
  ar_put_field_number(window.Window(), arDepositWindow::kRemainingAmount, 40000);
  window.OnMessage(XW_MSG_FIELD_ENTERED, arDepositWindow::kExpectedAmount, XW_EVENT_KEY, 0, 0, 0);
  ar_put_field_number(window.Window(), arDepositWindow::kExpectedAmount, 120000);
  window.OnMessage(XW_MSG_FIELD_EVENT, arDepositWindow::kExpectedAmount, XW_EVENT_KEY, XW_KEY_TAB,
                   arDepositWindow::kRemainingItems, 0);
  EXPECT_EQ(ar_field_value(window.Window(), arDepositWindow::kRemainingAmount).number, 60000);
  session->Free();
}

// Closing the deposit window before any deposit was accepted ends the task as cancelled, with
// the deposit record it had created removed.
TEST_F(PaymentSessionTest, ClosingTheDepositWindowWithoutADepositEndsTheTask) {
  LoadModules();
  ui::SetBackground(true);
  arPaymentEntrySession* session = OpenSession();
  ASSERT_TRUE(LookUp(*session->Deposits(), "FIRST", "D1"));
  const short window = session->Deposits()->Window();
  xw_send_message(window, XW_MSG_CLOSE_REQUEST, 0, XW_EVENT_CLOSE, 0, 0, 0);
  EXPECT_FALSE(Payments().IsActive());
  EXPECT_EQ(Payments().LastStatus(), QV_TASK_CANCELLED);
  EXPECT_THAT(Deposits(), IsEmpty());
}

// ---- finishing -----------------------------------------------------------------------------

class PaymentPosting : public PaymentSessionTest {
 protected:
  // Two deposits with a payment each: D1 in balance, D2 out of balance (50.00 expected, 10.00
  // entered).
  arPaymentEntrySession* EnterTwoDeposits() {
    arPaymentEntrySession* session = OpenSession();
    arDepositWindow& window = *session->Deposits();
    EXPECT_TRUE(Accept(window, "D1", 1, 10000));
    StorePayment(session, "901", 10000);
    EXPECT_TRUE(Accept(window, "D2", 1, 5000));
    StorePayment(session, "902", 1000);
    batches_ = {window.Deposits()[0]->batch->BatchID(), window.Deposits()[1]->batch->BatchID()};
    return session;
  }
  void Finish(arPaymentEntrySession* session, std::string_view answers) {
    PlayWhile("button Print\n" + std::string(answers), [&] { session->Finish(); });
  }
  std::vector<std::string> batches_;
};

TEST_F(PaymentPosting, FinishPostsTheBalancedDepositAndNamesTheOneOutOfBalance) {
  LoadModules();
  arPaymentEntrySession* session = EnterTwoDeposits();
  EXPECT_EQ(session->Deposits()->DepositState(), AR_DEPOSITS_MIXED);
  Finish(session,
         "answer Yes\n"
         "expect message \"Deposit FIRST 2024-03-15 D2 is out of balance and was not posted.\" type 101\n"
         "answer OK\nanswer OK\n");
  EXPECT_FALSE(Payments().IsActive());
  EXPECT_THAT(BatchRecords(batches_[0]), IsEmpty()) << "the balanced deposit is posted";
  EXPECT_THAT(BatchRecords(batches_[1]), SizeIs(1)) << "the deposit out of balance is kept";
  // The deposits keep what was entered into them.
  const std::vector<Row> deposits = Deposits();
  ASSERT_THAT(deposits, SizeIs(2));
  EXPECT_EQ(deposits[0].number("DITMENT"), 1);
  EXPECT_EQ(deposits[0].number("DAMTENT"), 10000);
  EXPECT_EQ(deposits[1].number("DAMTENT"), 1000);
  EXPECT_EQ(deposits[0].number("DPSTSTA"), AR_DEPOSIT_POSTED);
  EXPECT_EQ(deposits[1].number("DPSTSTA"), AR_DEPOSIT_OPEN) << "the deposit out of balance stays open";
  // Cash management registers the posted deposit only.
  arCMInterface cm(static_cast<short>(kPayments));
  const auto registered = [&](const char* id) {
    cm.Deposit()->Record()->SetBankAccount("FIRST");
    cm.Deposit()->SetDate(D(2024, 3, 15));
    cm.Deposit()->SetId(id);
    return !cm.Deposit()->Record()->IsUnknown(0);
  };
  ASSERT_NE(cm.Deposit(), nullptr);
  EXPECT_TRUE(registered("D1"));
  EXPECT_FALSE(registered("D2"));
}

TEST_F(PaymentPosting, CancellingAtThePostingQuestionPostsNothingAndKeepsTheWindow) {
  LoadModules();
  arPaymentEntrySession* session = EnterTwoDeposits();
  Finish(session, "answer Cancel\n");
  EXPECT_TRUE(Payments().IsActive());
  EXPECT_EQ(session->CurrentStage(), arPaymentEntrySession::Stage::Entering);
  EXPECT_THAT(BatchRecords(batches_[0]), SizeIs(1));
  EXPECT_THAT(BatchRecords(batches_[1]), SizeIs(1));
  EXPECT_FALSE(session->AdjustmentJournal()) << "no write-offs in this session's deposits";
  session->Free();
}

// Write-offs in one run's deposit bring the adjustment journal into that run's report only:
// another run of the process prints none.
TEST_F(PaymentPosting, OnlyTheRunWhoseDepositHoldsWriteOffsPrintsTheAdjustmentJournal) {
  LoadModules();
  arPaymentEntrySession* first = OpenSession();
  arDepositWindow& deposits = *first->Deposits();
  ASSERT_TRUE(Accept(deposits, "D1", 1, 10000));
  StorePayment(first, "901", 10000);
  ASSERT_EQ(WriteOff(first, 500), AR_WRITE_OFF_STORED);
  arPaymentEntrySession* second = OpenSession(kPayments + 1);
  ASSERT_TRUE(Accept(*second->Deposits(), "D2", 1, 2000));
  StorePayment(second, "902", 2000);

  // Printed, not posted: the journals are the point here.
  Finish(first, "answer No\nanswer OK\n");
  EXPECT_FALSE(Payments().IsActive());
  EXPECT_FALSE(second->AdjustmentJournal());
  Finish(second, "answer No\nanswer OK\n");
  EXPECT_FALSE(Payments(kPayments + 1).IsActive());
  std::vector<std::string> with_adjustments;
  for (const std::string& report : Reports())
    if (Report(report).find("Write off") != std::string::npos) with_adjustments.push_back(report);
  ASSERT_THAT(with_adjustments, SizeIs(1));
  EXPECT_THAT(with_adjustments[0], HasSubstr("Standard"));
}

}  // namespace
}  // namespace sessiontest

// The Enter Payments session on the small company with a bank FIRST of cash management: the
// set-up and what stops it with its message, the deposit window creating, storing and deleting
// deposit records (all or nothing), and Finish: the journal, the balanced deposits posted, one
// out of balance named and kept, and a cancel at the posting question that posts nothing.
#include "app/cashmgmt.h"
#include "payments/deposit_window.h"
#include "payments/payment_session.h"
#include "platform/db/faults.h"
#include "platform/ui/window.h"
#include "tests/invoices/session/session_company.h"
#include "tests/support/faults.h"

namespace sessiontest {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

inline constexpr unsigned short kPayments = 3002;
inline const arTaskInfo kPaymentViews{AR_ID_FIRST_PAYMENT_VIEW, 10001, 10101, QV_FLAG_VARIABLE_ID | QV_FLAG_BACKGROUND,
                                      3001};

class PaymentSession : public SessionCompany<> {
 protected:
  const char* Fixture() const override { return PAYMENTS_COMPANY; }

  void SetUp() override {
    SessionCompany::SetUp();
    if (HasFatalFailure()) return;
    add_views(AR_PAYMENT_VIEW, {{"Standard"}});
  }

  PaymentsTask& Payments() {
    if (!qvFindCommand(kPayments)) new PaymentsTask(kPaymentViews, kPayments, "Standard", 0);
    return *dynamic_cast<PaymentsTask*>(qvFindCommand(kPayments));
  }

  // A session set up with its window and the deposit window open.
  arPaymentEntrySession* OpenSession() {
    auto* session = new arPaymentEntrySession(Payments(), 0);
    EXPECT_EQ(session->SetUp(), 1);
    session->OpenMainWindow();
    return session;
  }

  // Types a deposit's key into the deposit window and leaves the key fields.
  static bool LookUp(arDepositWindow& window, const char* bank, const char* id, x_date_type date = D(2024, 3, 15)) {
    x_value_def value;
    x_clear_value(value);
    x_set_alpha(value, bank);
    xw_put_field(window.Window(), arDepositWindow::kBank, &value);
    x_clear_value(value);
    value.date = date;
    xw_put_field(window.Window(), arDepositWindow::kDate, &value);
    x_clear_value(value);
    x_set_alpha(value, id);
    xw_put_field(window.Window(), arDepositWindow::kId, &value);
    window.KeyChanging(arDepositWindow::kId);
    return window.LookUpDeposit();
  }
  static void Expect(arDepositWindow& window, double items, double amount) {
    x_value_def value;
    x_clear_value(value);
    for (const auto& [field, number] : {std::pair{arDepositWindow::kExpectedItems, items},
                                        std::pair{arDepositWindow::kRemainingItems, items},
                                        std::pair{arDepositWindow::kExpectedAmount, amount},
                                        std::pair{arDepositWindow::kRemainingAmount, amount}}) {
      value.number = number;
      xw_put_field(window.Window(), field, &value);
    }
  }

  // Stores a payment of invoice 1001 into the current deposit's batch, as the deposit-item grid
  // stores an item, and counts it against the deposit.
  void StorePayment(arPaymentEntrySession* session, const char* check, double amount) {
    arActivityInfo* context = session->Context();
    arDepositWindow& deposits = *session->Deposits();
    arActivityNode* node = ar_new_activity_node();
    put_text(node->ACUST, "ACME");
    node->ATYPE = AR_ACTIVITY_PAYMENT;
    node->ASTYPE = AR_STATUS_INVOICE;
    node->ADATE = D(2024, 3, 1);
    node->ASSEQ = 1;
    node->APMTTYP = AR_PAYMENT_INVOICE;
    node->AACTDAT = deposits.CurrentDate();
    node->APMTDDT = deposits.CurrentDate();
    put_text(node->AINV, "1001");
    put_text(node->APMT, check);
    put_text(node->APMTBNK, deposits.CurrentBank());
    arTransactionNode* line = ar_new_transaction_node();
    std::memcpy(line->TCUST, node->ACUST, sizeof line->TCUST);
    line->TYPE = AR_TRAN_PAYMENT;
    line->TATYPE = 1;
    line->TPMTTYP = AR_PAYMENT_INVOICE;
    line->RDSEQ = 1;
    std::memcpy(line->TINV, node->AINV, sizeof line->TINV);
    std::memcpy(line->TPMT, node->APMT, sizeof line->TPMT);
    std::memcpy(line->TBANK, node->APMTBNK, sizeof line->TBANK);
    put_text(line->TDEPID, deposits.CurrentDepositId());
    line->TDEPDAT = node->APMTDDT;
    line->TREFDAT = line->TADATE = node->AACTDAT;
    line->TAMT = amount;
    put_text(line->TDA, "1000-00");
    put_text(line->TCA, "1200-00");
    line->TGLJRN = session->PaymentsJournal();
    line->state = AR_LINE_ADDED;
    node->AAMT = amount;
    node->state = AR_NODE_ADDED;
    ar_link_line(&node->lines, line);
    ar_link_activity(&context->current, node);
    if (context->next_entry_line < 1) context->next_entry_line = 1;
    ASSERT_EQ(ar_store_entry(context, true, nullptr), 0);
    deposits.ItemAdded(amount);
  }

  std::vector<Row> Deposits() { return artest::rows(ActivityFile(), AR_DEPOSIT_RECORD); }
  std::vector<Row> BatchesOf(const char* bank) {
    std::vector<Row> found;
    for (const Row& row : artest::rows(TransactionFile(), 2, 1))
      if (row.text("BBANK") == bank) found.push_back(row);
    return found;
  }

  // The set-up of a new session, which is freed; the task's end status.
  short SetUpOnly() {
    auto* session = new arPaymentEntrySession(Payments(), 0);
    const short answer = session->SetUp();
    session->Free();
    EXPECT_FALSE(Payments().IsActive());
    return answer == 1 ? short{QV_TASK_SUCCEEDED} : Payments().LastStatus();
  }
};

// ---- the set-up ----------------------------------------------------------------------------

TEST_F(PaymentSession, TheSetUpReadsThePaymentSettingsAndOpensTheFiles) {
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
TEST_F(PaymentSession, WithoutCashManagementTheTaskEndsWithItsReason) {
  LoadModules();
  ar_release_cm_module();
  ui::SetBackground(true);
  EXPECT_EQ(SetUpOnly(), QV_TASK_FAILED);
  EXPECT_EQ(LastMessageId(), 11030);
  ASSERT_NE(ui::LastMessage(), nullptr);
  EXPECT_THAT(ui::LastMessage()->text, HasSubstr("needs Cash Management"));
}

TEST_F(PaymentSession, APaymentJournalNotDrivenByTheDepositStopsTheTaskWithItsMessage) {
  LoadModules();
  ui::SetBackground(true);
  PutSettings({{"SPMTDSN", "AR Enter Invoices Journal.RPT"}}, {});
  EXPECT_EQ(SetUpOnly(), QV_TASK_FAILED);
  ASSERT_NE(ui::LastMessage(), nullptr);
  EXPECT_EQ(ui::LastMessage()->text,
            "AR Enter Invoices Journal.RPT is not valid.  The deposit must be the driving record of the report and "
            "the sort order needs to be bank, deposit date, deposit id [AR0005]");
}

// ---- the deposit window ----------------------------------------------------------------------

// A new key creates the deposit record at once; OK gives it a batch of its own that carries the
// deposit's key, and stores the expected items and amount. A key changed before OK removes it.
TEST_F(PaymentSession, ANewDepositIsCreatedOnItsKeyAndAcceptedWithABatchOfItsOwn) {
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

  ASSERT_TRUE(LookUp(window, "FIRST", "D1"));
  Expect(window, 2, 100000);
  ASSERT_TRUE(window.AcceptDeposit());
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
TEST_F(PaymentSession, ADepositsRecordsAreDeletedAllOrNothing) {
  LoadModules();
  ui::SetBackground(true);
  arPaymentEntrySession* session = OpenSession();
  arDepositWindow& window = *session->Deposits();
  ASSERT_TRUE(LookUp(window, "FIRST", "D1"));
  Expect(window, 1, 5000);
  ASSERT_TRUE(window.AcceptDeposit());
  testsupport::for_each_fault({[&] { return window.DeleteDepositRecords(false); }});
  EXPECT_THAT(Deposits(), IsEmpty());
  EXPECT_THAT(BatchesOf("FIRST"), IsEmpty());
  session->Free();
}

// ---- finishing -----------------------------------------------------------------------------

class PaymentPosting : public PaymentSession {
 protected:
  // Two deposits with a payment each: D1 in balance, D2 out of balance (50.00 expected, 10.00
  // entered).
  arPaymentEntrySession* EnterTwoDeposits() {
    arPaymentEntrySession* session = OpenSession();
    arDepositWindow& window = *session->Deposits();
    EXPECT_TRUE(LookUp(window, "FIRST", "D1"));
    Expect(window, 1, 10000);
    EXPECT_TRUE(window.AcceptDeposit());
    StorePayment(session, "901", 10000);
    EXPECT_TRUE(LookUp(window, "FIRST", "D2"));
    Expect(window, 1, 5000);
    EXPECT_TRUE(window.AcceptDeposit());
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
  Finish(session, "answer Yes\nanswer OK\nanswer OK\n");
  EXPECT_FALSE(Payments().IsActive());
  EXPECT_THAT(BatchRecords(batches_[0]), IsEmpty()) << "the balanced deposit is posted";
  EXPECT_THAT(BatchRecords(batches_[1]), SizeIs(1)) << "the deposit out of balance is kept";
  bool named = false;
  for (const std::string& line : log_lines()) named = named || line.find("Deposit FIRST 2024-03-15 D2 is out of balance") != std::string::npos;
  EXPECT_TRUE(named);
  EXPECT_FALSE(session == nullptr);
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

}  // namespace
}  // namespace sessiontest

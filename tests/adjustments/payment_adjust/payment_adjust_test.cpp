// Adjust payment from the main window of Adjust Receivables on a small company: ACME's 1001
// (1,500.00, 100.00 of it retainage) paid 600.00 by check 501 (deposit DEP1, cleared in cash
// management) and 300.00 with 50.00 retainage by check 502, which also paid all of 1003 (200.00);
// BRIGHT's 1002 (300.00) paid 100.00 by check 77; ACME's check 601 of 100.00 on account. All is
// posted; adjustments are dated 20 March 2024.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "adjustments/payment_adjust_window.h"
#include "app/activity.h"
#include "app/settings.h"
#include "tests/adjustments/main_window/adjust_window_company.h"
#include "tests/support/another_user.h"

namespace adjusttest {
namespace {

using ::testing::ElementsAre;
using ::testing::SizeIs;

constexpr short kDepositItem = 5;

// An account as the ledger keeps it, whatever mask it was written with.
std::string Plain(std::string account) {
  account.erase(std::remove(account.begin(), account.end(), '-'), account.end());
  return account;
}

class PaymentAdjust : public AdjustWindowCompany {
 protected:
  const char* Fixture() const override { return PAYMENT_ADJUST_COMPANY; }

  // The customer's activity list, the payment of the check selected and Adjust pressed.
  void AdjustCheck(const char* customer, const char* check, const std::string& then) {
    Enter(std::string("type 8 \"03/20/2024\"\ntype 1 \"") + customer + "\"\nkey Tab\nselect 9 4\n");
    const short line = LineOf(check);
    ASSERT_GT(line, 0) << "check " << check << " is listed";
    Play("select 11 " + std::to_string(line) + "\nbutton 11\n" + then);
  }
  short LineOf(const std::string& check) {
    for (short line = 1; line <= Window().RowCount(); ++line) {
      const std::string text = Window().LineText(line);
      if (text.find(" " + check + " ") != std::string::npos && text.find("Adj") == std::string::npos) return line;
    }
    return 0;
  }

  std::vector<Row> ActivitiesOfType(short type) {
    std::vector<Row> found;
    for (const Row& row : Activities())
      if (row.number("ATYPE") == type) found.push_back(row);
    return found;
  }
  // The on-account item of check 601.
  Row OnAccount() {
    for (const Row& row : Statuses())
      if (row.number("STYPE") == AR_STATUS_UNAPPLIED) return row;
    ADD_FAILURE() << "no payment on account";
    return {};
  }
  std::string BatchOfRun() {
    for (const Row& row : artest::rows(TransactionFile(), 2, 1))
      if (row.number("BSOURCE") == AR_SOURCE_ADJUSTMENTS) return row.text("BATCH");
    return "";
  }
  std::vector<Row> RunTransactions() { return BatchTransactions(BatchOfRun()); }
  // The next adjustment id the settings would give.
  std::string NextAdjustmentId() {
    const short master = Open(AR_OPEN_MASTER_FILE);
    EXPECT_EQ(xio_rd_header(master, 2, 0), XIO_OK);
    x_value_def value{};
    xio_get_field(master, 0, xio_num(master, 1, 2, "SNXTADJ"), &value);
    xio_cls_file(master);
    return value.alpha;
  }

  // Rewrites a field of the deposit item of check 502 (FIRST, 13 March, DEP3, item 1).
  void PutCheck502(const char* name, double number) {
    const short file = ActivityFile();
    xio_clr_record(file, kDepositItem);
    ar_put_record_text(file, kDepositItem, "PBANK", "FIRST");
    ar_put_record_date(file, kDepositItem, "PDEPDAT", D(2024, 3, 13));
    ar_put_record_text(file, kDepositItem, "PDEPID", "DEP3");
    ar_put_record_number(file, kDepositItem, "PDEPSEQ", 1);
    ASSERT_EQ(xio_rd_record(file, kDepositItem, 0, 1), XIO_OK);
    ar_put_record_number(file, kDepositItem, name, number);
    ASSERT_EQ(xio_rep_record(file, kDepositItem), XIO_OK);
  }
};

// ---- the computations ------------------------------------------------------------------------

// A refund takes each line's open amount in order until it is spent; what the lines cannot take
// is answered, so that the refund is cut to what they hold. Amounts in cents.
TEST(SpreadRefund, TakesTheLinesInOrderAndAnswersWhatIsLeft) {
  struct Case {
    std::vector<double> open;
    double amount;
    std::vector<double> taken;
    double left;
  };
  const Case cases[] = {{{10000}, 10000, {10000}, 0},
                        {{10000}, 4000, {4000}, 0},
                        {{6000, 4000}, 7000, {6000, 1000}, 0},
                        {{6000, 4000}, 12000, {6000, 4000}, 2000},
                        {{0, 5000}, 5000.4, {0, 5000}, 0}};
  for (const Case& c : cases) {
    arActivityNode refund{};
    for (double open : c.open) {
      arTransactionNode* line = ar_new_transaction_node();
      line->outstanding = open;
      ar_link_line(&refund.lines, line);
    }
    std::vector<double> taken;
    const double left = ar_spread_refund(refund, c.amount);
    for (arTransactionNode* line = ar_first_line(refund.lines); line;) {
      taken.push_back(line->TAMT);
      arTransactionNode* next = line->next;
      x_free(line);
      line = next;
    }
    EXPECT_EQ(taken, c.taken) << c.amount;
    EXPECT_EQ(left, c.left) << c.amount;
  }
}

// A split keeps the refunded part as the payment changed, lines in order, and makes the rest a
// new payment of the same item with new lines; amounts compare in whole cents.
TEST(SplitPayment, TheRefundedPartIsChangedAndTheRestIsANewPayment) {
  arActivityInfo context{};
  arActivityNode* payment = ar_new_activity_node();
  payment->APMTTYP = AR_PAYMENT_ON_ACCOUNT;
  payment->AAMT = 10000;
  payment->ASEQ = 2;
  for (double open : {6000.0, 4000.0}) {
    arTransactionNode* line = ar_new_transaction_node();
    line->outstanding = line->TAMT = open;
    line->RASEQ = 2;
    line->RDSEQ = static_cast<short>(open / 2000);
    ar_link_line(&payment->lines, line);
  }
  payment->lines = ar_first_line(payment->lines);
  context.current = payment;
  ar_split_payment(context, 7000);
  ASSERT_EQ(context.current, payment) << "the payment stays current";
  arActivityNode* changed = payment->next;
  ASSERT_NE(changed, nullptr);
  arActivityNode* rest = changed->next;
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(changed->state, AR_NODE_ADJUSTED);
  EXPECT_EQ(changed->ASEQ, 2);
  EXPECT_TRUE(ar_same_cents(changed->AAMT, 7000.2));
  EXPECT_EQ(rest->state, AR_NODE_ADDED);
  EXPECT_EQ(rest->ASEQ, 0);
  EXPECT_EQ(rest->AAMT, 3000);
  const auto amounts = [](arActivityNode* node) {
    std::vector<std::vector<double>> found;
    for (arTransactionNode* line = node->lines; line; line = line->next)
      found.push_back({line->TAMT, static_cast<double>(line->state), static_cast<double>(line->RDSEQ)});
    return found;
  };
  EXPECT_THAT(amounts(changed), ElementsAre(ElementsAre(6000, AR_LINE_ADJUSTED, 3), ElementsAre(1000, AR_LINE_ADJUSTED, 2)));
  EXPECT_THAT(amounts(rest), ElementsAre(ElementsAre(0, AR_LINE_ADDED, 0), ElementsAre(3000, AR_LINE_ADDED, 0)));
  for (arActivityNode* node = payment; node;) {
    for (arTransactionNode* line = node->lines; line;) {
      arTransactionNode* next = line->next;
      x_free(line);
      line = next;
    }
    arActivityNode* next = node->next;
    x_free(node);
    node = next;
  }
}

// ---- refunds --------------------------------------------------------------------------------

// A refund of all of check 601 writes one adjustment and no split; a refund of 40.00 splits the
// payment into 40.00 (changed) and 60.00 (a new payment) and refunds the 40.00. The refund takes
// the money off the unapplied-payment account to the refund account.
struct RefundCase {
  const char* name;
  const char* amount;
  double refunded;
  std::vector<double> payments;  // the item's payments, in record terms
};
class Refund : public PaymentAdjust, public ::testing::WithParamInterface<RefundCase> {};

TEST_P(Refund, TheRefundedPartLeavesTheItemAndTheRestStaysOpen) {
  const RefundCase& c = GetParam();
  AdjustCheck("ACME", "601",
              "expect window ADJUST/PMTADJ\nexpect field 1 \"NSF\"\nselect 1 \"Refund\"\nexpect field 4 \"100.00\"\n"
              "expect state 5 disabled\nfocus 4\ntype 4 \"" + std::string(c.amount) + "\"\nkey Tab\n"
              "button 3\nexpect closed ADJUST/PMTADJ\n");
  EXPECT_EQ(Window().RowState(), arAdjustMainWindow::RowLock::Free);
  const std::vector<Row> refunds = ActivitiesOfType(AR_ACTIVITY_ADJUSTMENT);
  ASSERT_THAT(refunds, SizeIs(1));
  EXPECT_EQ(refunds[0].number("AADJTYN"), AR_ADJUST_REFUND);
  EXPECT_EQ(refunds[0].number("AADJTA"), 4) << "an adjustment of a payment on account";
  EXPECT_EQ(refunds[0].number("AAMT"), c.refunded);
  std::vector<double> payments;
  for (const Row& row : ActivitiesOfType(AR_ACTIVITY_PAYMENT))
    if (row.text("APMT") == "601") payments.push_back(row.number("AAMT"));
  EXPECT_EQ(payments, c.payments);
  EXPECT_EQ(OnAccount().number("SBALAMT"), c.refunded - 10000);
  double refund_lines = 0;
  for (const Row& t : RunTransactions()) {
    if (t.number("TADJTYN") != AR_ADJUST_REFUND) continue;
    refund_lines += t.number("TAMT");
    EXPECT_EQ(Plain(t.text("TDA")), "211000");
    EXPECT_EQ(Plain(t.text("TCA")), "200000");
    EXPECT_EQ(t.number("TGLJRN"), 3);
  }
  EXPECT_EQ(refund_lines, c.refunded);
}

INSTANTIATE_TEST_SUITE_P(Cases, Refund,
                         ::testing::Values(RefundCase{"Whole", "100.00", 10000, {-10000}},
                                           RefundCase{"Part", "40.00", 4000, {-4000, -6000}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The split and the refund posted: the ledger has the 40.00 off the unapplied-payment account to
// the refund account once; the payment's cash is not posted again.
TEST_F(PaymentAdjust, APartRefundPostsOnlyTheRefund) {
  AdjustCheck("ACME", "601", "select 1 \"Refund\"\nfocus 4\ntype 4 \"40.00\"\nkey Tab\nbutton 3\nexpect closed ADJUST/PMTADJ\n");
  const std::string batch = BatchOfRun();
  ASSERT_FALSE(batch.empty());
  Play("button 3\nexpect window PRINT/HUB\nbutton Print\nanswer Yes\nanswer OK\n");
  const std::vector<artest::LedgerEntry> entries = artest::ledger_entries(LedgerFile(), batch);
  ASSERT_THAT(entries, SizeIs(1));
  EXPECT_EQ(entries[0].credits, entries[0].debits);
  EXPECT_EQ(entries[0].accounts.at("211000"), 4000);
  EXPECT_EQ(entries[0].accounts.at("200000"), -4000);
  const auto cash = entries[0].accounts.find("100000");
  EXPECT_TRUE(cash == entries[0].accounts.end() || cash->second == 0) << "the split moves no cash";
}

// Bad input keeps the window open with a message and the amount put back: more than the payment
// (10386), nothing (0.00) and less than nothing; Cancel writes nothing and gives the id back.
TEST_F(PaymentAdjust, ARefundAboveThePaymentOrOfNothingIsRefused) {
  const std::string id = NextAdjustmentId();
  AdjustCheck("ACME", "601",
              "select 1 \"Refund\"\nfocus 4\ntype 4 \"100.01\"\nkey Tab\nexpect message 10386\nanswer OK\nexpect field 4 \"100.00\"\n"
              "type 4 \"0.00\"\nkey Tab\nexpect message \"The amount to refund must be more than zero.\"\nanswer OK\n"
              "expect field 4 \"100.00\"\ntype 4 \"-5.00\"\nbutton 3\nanswer OK\nexpect field 4 \"100.00\"\n"
              "expect open ADJUST/PMTADJ\nbutton 1\nexpect closed ADJUST/PMTADJ\n");
  EXPECT_THAT(ActivitiesOfType(AR_ACTIVITY_ADJUSTMENT), SizeIs(0));
  EXPECT_THAT(RunTransactions(), SizeIs(0));
  EXPECT_EQ(OnAccount().number("SBALAMT"), -10000);
  EXPECT_EQ(NextAdjustmentId(), id);
  EXPECT_EQ(Window().RowState(), arAdjustMainWindow::RowLock::Free);
}

// A payment of an invoice cannot be refunded: its type is refused with 10385 and goes back to the
// reversal, so that the window can still be left; a payment whose
// deposit cash management has cleared (check 501 of DEP1) is not adjusted at all.
TEST_F(PaymentAdjust, APaymentOfAnInvoiceIsNotRefunded) {
  AdjustCheck("ACME", "501", "expect message \"Cleared in CM on 03/10/2024\"\nanswer OK\nexpect window ADJUST/MAIN\n");
  EXPECT_EQ(Window().RowState(), arAdjustMainWindow::RowLock::Free);
  Play("focus 1\ntype 1 \"BRIGHT\"\nkey Tab\nselect 9 4\n");
  Play("select 11 " + std::to_string(LineOf("77")) +
       "\nbutton 11\nexpect window ADJUST/PMTADJ\nexpect field 1 \"NSF\"\nselect 1 \"Refund\"\nkey Tab\n"
       "expect message 10385\nanswer OK\nexpect active 1\nexpect field 1 \"NSF\"\nbutton 1\n"
       "expect closed ADJUST/PMTADJ\n");
  EXPECT_THAT(ActivitiesOfType(AR_ACTIVITY_ADJUSTMENT), SizeIs(0));
  EXPECT_EQ(Window().RowState(), arAdjustMainWindow::RowLock::Free);
}

// ---- reversals of a check -------------------------------------------------------------------

// Check 77 returned: its payment of 1002 is reversed, 1002 owes it again; a charge adds an
// activity of its own to the receivable against the charge account, none without a charge.
struct ReversalCase {
  const char* name;
  const char* charge;
  double balance;
  size_t activities;
};
class Reversal : public PaymentAdjust, public ::testing::WithParamInterface<ReversalCase> {};

TEST_P(Reversal, TheCheckIsTakenBackWithItsCharge) {
  const ReversalCase& c = GetParam();
  AdjustCheck("BRIGHT", "77",
              "expect window ADJUST/PMTADJ\nexpect field 1 \"NSF\"\nexpect field 4 \"100.00\"\nexpect state 4 disabled\n"
              "focus 5\ntype 5 \"" + std::string(c.charge) + "\"\nkey Tab\nbutton 3\nexpect closed ADJUST/PMTADJ\n");
  EXPECT_EQ(StatusOf("1002").number("SBALAMT"), c.balance);
  const std::vector<Row> adjustments = ActivitiesOfType(AR_ACTIVITY_ADJUSTMENT);
  ASSERT_THAT(adjustments, SizeIs(c.activities));
  EXPECT_EQ(adjustments[0].number("AADJTYN"), AR_ADJUST_REVERSAL);
  EXPECT_EQ(adjustments[0].number("AADJTA"), 3);
  EXPECT_EQ(adjustments[0].number("AAMT"), 10000);
  for (const Row& t : RunTransactions()) {
    EXPECT_EQ(Plain(t.text("TDA")), "120000") << "the receivable";
    EXPECT_EQ(Plain(t.text("TCA")), t.number("TATYPE") == AR_AMOUNT_NSF_CHARGE ? "200000" : "100000");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Reversal,
                         ::testing::Values(ReversalCase{"WithoutCharge", "0.00", 30000, 1},
                                           ReversalCase{"WithCharge", "25.00", 32500, 2}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Check 502 paid 1001 (300.00 and 50.00 retainage) and 1003 (200.00): its reversal takes back
// both, the retainage with it, so that the check's 550.00 is all taken back. First another
// adjustment of its payment of 1003 refuses it (715), then a deposit item that does not match
// its payments (10417): each time the window stays open and nothing is written; the third
// Finish, the two mended, stores it.
TEST_F(PaymentAdjust, AReversalOfACheckOfTwoInvoicesIsRefusedUntilItsPaymentsAgree) {
  AddAdjustmentOfPayment("1003");
  PutCheck502("PAMT", 50000);
  const double open_1001 = StatusOf("1001").number("SBALAMT");
  AdjustCheck("ACME", "502", "expect window ADJUST/PMTADJ\nexpect field 4 \"500.00\"\nbutton 3\nexpect message 715\n"
                             "answer OK\nexpect open ADJUST/PMTADJ\n");
  EXPECT_THAT(RunTransactions(), SizeIs(0));
  EXPECT_EQ(StatusOf("1001").number("SBALAMT"), open_1001);
  const std::string id = NextAdjustmentId();

  HideAdjustmentOfPayment("1003");
  Play("button 3\nexpect message \"This payment was applied to multiple invoices.  Click [Help] for further "
       "instructions [AR0712].\"\nanswer OK\nexpect open ADJUST/PMTADJ\n");
  EXPECT_THAT(RunTransactions(), SizeIs(0));
  EXPECT_EQ(StatusOf("1001").number("SBALAMT"), open_1001);

  PutCheck502("PAMT", 55000);
  Play("button 3\nexpect closed ADJUST/PMTADJ\n");
  EXPECT_EQ(StatusOf("1001").number("SBALAMT"), open_1001 + 35000);
  EXPECT_EQ(StatusOf("1003").number("SBALAMT"), 20000);
  std::vector<std::string> ids;
  for (const Row& row : ActivitiesOfType(AR_ACTIVITY_ADJUSTMENT))
    if (row.number("ASTAT") != AR_ACTIVITY_HIDDEN) ids.push_back(row.text("AADJ"));
  EXPECT_THAT(ids, ElementsAre("WO0002", "WO0002")) << "the id issued at the start, kept through the refusals";
  EXPECT_EQ(NextAdjustmentId(), id);
}

// Another user holds the deposit item of check 77: the reversal is refused with 705 and writes
// nothing; once that user lets go, the same window stores it.
TEST_F(PaymentAdjust, ADepositItemAnotherUserHoldsIsNotReversed) {
  testsupport::AnotherUser other(folder_, [] {
    xio_open_def def{};
    short status = xio_open_prenamed_def(&def, "ARA", 1, XIO_UPDATE);
    if (status == 0) status = xio_open_prenamed_file(&def, false);
    if (status != 0) return status;
    xio_clr_record(def.file, kDepositItem);
    ar_put_record_text(def.file, kDepositItem, "PBANK", "FIRST");
    ar_put_record_date(def.file, kDepositItem, "PDEPDAT", D(2024, 3, 12));
    ar_put_record_text(def.file, kDepositItem, "PDEPID", "DEP2");
    ar_put_record_number(def.file, kDepositItem, "PDEPSEQ", 1);
    return xio_rd_record(def.file, kDepositItem, 0, 1);
  });
  ASSERT_EQ(other.answer(), XIO_OK);
  AdjustCheck("BRIGHT", "77",
              "button 3\nexpect message \"Deposit item could not be locked. (AR0705)\"\nanswer OK\n"
              "expect open ADJUST/PMTADJ\n");
  EXPECT_THAT(RunTransactions(), SizeIs(0));
  EXPECT_EQ(StatusOf("1002").number("SBALAMT"), 20000);
  other.let_go();
  Play("button 3\nexpect closed ADJUST/PMTADJ\n");
  EXPECT_EQ(StatusOf("1002").number("SBALAMT"), 30000);
}

// ---- an unapplied payment refunded ---------------------------------------------------------

// Check 77 unapplied, then 30.00 of the unapplied payment refunded: BRIGHT keeps 70.00 of it.
// Without an unapplied-payment account the unapply is refused (10214, "Liability") and nothing
// is written, so there is nothing to refund.
struct UnappliedCase {
  const char* name;
  const char* account;  // SUPACT
  const char* after;    // what the unapply shows
  std::vector<double> unapplied;
};
class UnappliedRefund : public PaymentAdjust, public ::testing::WithParamInterface<UnappliedCase> {};

TEST_P(UnappliedRefund, AnUnappliedPaymentIsRefundedInPart) {
  const UnappliedCase& c = GetParam();
  change_settings([&](arSettings& settings) { settings.SUPACT.Set(c.account); });
  Enter("type 8 \"03/20/2024\"\ntype 1 \"BRIGHT\"\nkey Tab\nselect 9 4\n");
  Play("select 11 " + std::to_string(LineOf("77")) + "\nbutton 13\nanswer Yes\n" + c.after);
  std::vector<short> lines;
  for (short line = 1; line <= Window().RowCount(); ++line)
    if (Window().LineText(line).find(" 77 ") != std::string::npos) lines.push_back(line);
  if (!c.unapplied.empty()) {
    ASSERT_THAT(lines, SizeIs(1)) << "77 as the unapplied payment";
    Play("select 11 " + std::to_string(lines[0]) + "\nbutton 11\nexpect window ADJUST/PMTADJ\n"
         "select 1 \"Refund\"\nexpect field 4 \"100.00\"\nfocus 4\ntype 4 \"30.00\"\nkey Tab\nbutton 3\n"
         "expect closed ADJUST/PMTADJ\n");
  } else {
    EXPECT_THAT(RunTransactions(), SizeIs(0));
  }
  std::vector<double> unapplied;
  for (const Row& row : Statuses())
    if (row.text("SCUST") == "BRIGHT" && row.number("STYPE") == AR_STATUS_UNAPPLIED)
      unapplied.push_back(row.number("SBALAMT"));
  EXPECT_EQ(unapplied, c.unapplied);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnappliedRefund,
    ::testing::Values(UnappliedCase{"Unapplied", "2110-00", "", {-7000}},
                      UnappliedCase{"NoLiabilityAccount", "",
                                    "expect message \"The Customer Payment Liability General-Ledger Account is blank.  "
                                    "Customer Payment entry not allowed.\"\nanswer OK\n",
                                    {}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace adjusttest

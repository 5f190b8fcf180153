// The write-off of open items stored through the real AR common library: the amounts taken from
// each distribution by its own kind, to the cent; entry lines and adjustment ids across
// write-offs, batches and runs; the refusals, which store nothing; the caller's lists.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "app/activity.h"
#include "app/settings.h"
#include "entry/write_off.h"
#include "tests/entry/selection/selection_company.h"
#include "tests/support/faults.h"

namespace selectiontest {
namespace {

using ::testing::ElementsAre;

// What a stored write-off line says: distribution sequence, amount type, amount and retainage
// (record terms), debit and credit accounts.
using Line = std::tuple<int, int, double, double, std::string, std::string>;

// The helpers read results back from the files and not from the builder, so the tests compare what
// was really stored. Amounts are whole cents, and a write-off asked for as a positive amount comes
// back as negative transaction amounts.
class WriteOff : public SelectionCompany {
 protected:
  std::vector<Line> Lines(const std::string& batch) const {
    std::vector<Line> out;
    for (const artest::Row& t : BatchTransactions(batch))
      out.emplace_back(static_cast<int>(t.number("TDSTSEQ")), static_cast<int>(t.number("TATYPE")), t.number("TAMT"),
                       t.number("TRETAMT"), t.text("TDA"), t.text("TCA"));
    return out;
  }
  // Entry line and adjustment id of each stored line of a batch.
  std::vector<std::pair<double, std::string>> EntryLines(const std::string& batch) const {
    std::vector<std::pair<double, std::string>> out;
    for (const artest::Row& t : BatchTransactions(batch)) out.emplace_back(t.number("TENTLIN"), t.text("TADJ"));
    return out;
  }
  // SNXTADJ holds the last id given out, not the next free one: it starts at WO0009 and the first
  // write-off gets WO0010. The settings are read anew on each call, so the answer is what the file
  // holds now.
  std::string NextAdjustmentId() const {
    arSettings settings(files_.master);
    EXPECT_EQ(settings.AttachColumns(false), 0);
    return settings.SNXTADJ.Get();
  }
  // An application the caller holds on its current list while it writes off.
  arActivityNode* HoldApplication() {
    // The write-off works on the same context, so the tests later compare the list head with this
    // pointer to see that the caller's own entry is still in place.
    arActivityNode* application = ar_new_activity_node();
    testsupport::put_text(application->ACUST, "ACME");
    application->AAMT = 12345;
    ar_link_activity(&context_->current, application);
    return application;
  }
};

TEST_F(WriteOff, SmallBalanceIsWrittenOffToTheCentEachDistributionFromItsOwnPool) {
  arActivityNode* application = HoldApplication();
  // The date given is the day before today's, so the TADATE check below can tell the caller's date
  // from the current one.
  arWriteOff builder(D(2024, 3, 14), context_);
  ASSERT_DOUBLE_EQ(builder.Balance(), 0);
  // Open: 10.37 of sequence 1, 10.21 finance charge of sequence 2, 40.05 of sequence 3.
  ASSERT_EQ(builder.WriteOff(Item("1001"), 5042, 1021), AR_WRITE_OFF_STORED);
  // 5042 is 1037 + 4005, the two amount distributions, and 1021 is the finance charge of 1521 less
  // the 500 paid, so nothing is left of either.
  EXPECT_DOUBLE_EQ(builder.Balance(), 0);
  EXPECT_DOUBLE_EQ(builder.FinanceChargeBalance(), 0);
  EXPECT_DOUBLE_EQ(StatusField("1001", "SBALAMT"), 0);
  // Accrual only: the credit account becomes the debit one, rebuilt on the write-off account of
  // its kind under the distribution's prefix.
  EXPECT_THAT(Lines("DEP9"),
              ElementsAre(Line{1, 1, -1037, 0, "016900", "011200"}, Line{2, 22, -1021, 0, "016950", "011200"},
                          Line{3, 2, -4005, 0, "026900", "021200"}));
  // One write-off takes one adjustment id, so the three lines share WO0010 although each belongs
  // to another distribution.
  for (const artest::Row& t : BatchTransactions("DEP9")) {
    EXPECT_EQ(t.number("TADJTYN"), 10);
    EXPECT_EQ(t.text("TADJ"), "WO0010");
    EXPECT_EQ(t.number("TGLJRN"), 2);
    EXPECT_EQ(t.date("TADATE"), D(2024, 3, 14));
    EXPECT_EQ(t.text("TDESC"), "Write Off");
  }
  EXPECT_EQ(NextAdjustmentId(), "WO0010");
  EXPECT_EQ(context_->current, application) << "the caller's list is the same after the write-off";
  EXPECT_EQ(application->next, nullptr);
  EXPECT_EQ(application->previous, nullptr);
  EXPECT_EQ(context_->previous, nullptr);
}

TEST_F(WriteOff, EntryLinesAndIdsFollowOnAcrossWriteOffsBatchesAndRuns) {
  {
    arWriteOff builder(D(2024, 3, 15), context_);
    // 150.00 and 100.00 open: 200.00 takes the first in full and 50.00 of the second.
    ASSERT_EQ(builder.WriteOff(Item("1002"), 20000, 0), AR_WRITE_OFF_STORED);
    ASSERT_EQ(builder.WriteOff(Item("1003"), 100, 0), AR_WRITE_OFF_STORED);
    EXPECT_EQ(context_->next_entry_line, 3) << "the context's entries go on after the write-offs";
  }
  EXPECT_THAT(Lines("DEP9"),
              ElementsAre(Line{1, 1, -15000, 0, "016900", "011200"}, Line{2, 2, -5000, 0, "016900", "011200"},
                          Line{1, 1, -100, 0, "016900", "011200"}));
  // Another run in the same batch, and a run in another batch.
  arActivityInfo* next_run = NewContext("DEP9");
  arActivityInfo* other_batch = NewContext("DEP8");
  {
    // Both builders exist before either one stores, yet the second still gets WO0013 after the
    // first's WO0012. The id is therefore taken at the write-off and not when the builder is made.
    arWriteOff in_same_batch(D(2024, 3, 15), next_run);
    arWriteOff in_other_batch(D(2024, 3, 15), other_batch);
    EXPECT_EQ(in_same_batch.WriteOff(Item("1003"), 100, 0), AR_WRITE_OFF_STORED);
    EXPECT_EQ(in_other_batch.WriteOff(Item("1003"), 100, 0), AR_WRITE_OFF_STORED);
  }
  ar_free_entry_context(next_run);
  ar_free_entry_context(other_batch);
  using E = std::pair<double, std::string>;
  EXPECT_THAT(EntryLines("DEP9"), ElementsAre(E{1, "WO0010"}, E{1, "WO0010"}, E{2, "WO0011"}, E{3, "WO0012"}));
  EXPECT_THAT(EntryLines("DEP8"), ElementsAre(E{1, "WO0013"}));
  // 8000 less three write-offs of 100.
  EXPECT_DOUBLE_EQ(StatusField("1003", "SBALAMT"), 7700);
}

TEST_F(WriteOff, RefusalsStoreNothingAndTakeNoId) {
  // The limits are tried one cent too high: 1003 has 8000 open, and 1001 a finance charge of 1021.
  // The 5043 is below the whole balance of 6063 (1037 + 1021 + 4005), so it passes that check and
  // fails because the amount distributions hold only 5042. A credit item's balance is below zero,
  // so even 0 is above it.
  const struct {
    const char* what;
    const char* invoice;
    double amount, finance_charge;
    short answer;
  } cases[] = {
      {"one cent above the balance", "1003", 8001, 0, AR_WRITE_OFF_ABOVE_BALANCE},
      {"one cent above the finance charge", "1001", 0, 1022, AR_WRITE_OFF_ABOVE_FINANCE_CHARGE},
      {"a negative amount", "1003", -100, 0, AR_WRITE_OFF_NEGATIVE},
      {"a negative finance charge", "1001", 100, -1, AR_WRITE_OFF_NEGATIVE},
      {"more than the amount distributions hold: the finance charge is not theirs", "1001", 5043, 0,
       AR_WRITE_OFF_MISSING_DISTRIBUTIONS},
      {"a credit item has nothing to write off", "1004", 0, 0, AR_WRITE_OFF_ABOVE_BALANCE},
  };
  arActivityNode* application = HoldApplication();
  // One builder serves all the cases, so a refusal must leave it fit for the next call.
  arWriteOff builder(D(2024, 3, 15), context_);
  for (const auto& c : cases) {
    EXPECT_EQ(builder.WriteOff(Item(c.invoice), c.amount, c.finance_charge), c.answer) << c.what;
    EXPECT_EQ(context_->current, application) << c.what;
  }
  arStatusKey unknown = Item("1003");
  unknown.status_sequence = 99;
  EXPECT_EQ(builder.WriteOff(unknown, 100, 0), AR_WRITE_OFF_NO_STATUS);
  EXPECT_TRUE(BatchTransactions("DEP9").empty());
  EXPECT_EQ(NextAdjustmentId(), "WO0009");
  EXPECT_EQ(ar_write_off_message(AR_WRITE_OFF_NEGATIVE), 10236);
  EXPECT_EQ(ar_write_off_message(AR_WRITE_OFF_NO_ADJUSTMENT_ID), 0) << "its reason was shown already";
}

TEST_F(WriteOff, ExactBalanceAndRetainageBilled) {
  arWriteOff builder(D(2024, 3, 15), context_);
  // The limit includes the balance itself: 8000 is stored here, while 8001 is refused in the test
  // above.
  EXPECT_EQ(builder.WriteOff(Item("1003"), 8000, 0), AR_WRITE_OFF_STORED);
  EXPECT_DOUBLE_EQ(builder.Balance(), 0);
  // Retainage billed is written off as retainage: the activity's retainage billed, not its amount.
  EXPECT_EQ(builder.WriteOff(Item("1005"), 2000, 0), AR_WRITE_OFF_STORED);
  EXPECT_THAT(Lines("DEP9"),
              ElementsAre(Line{1, 1, -8000, 0, "016900", "011200"}, Line{1, 11, 0, -2000, "016900", "011200"}));
  // Adjustment type 10 tells the activity of the write-off from that of the invoice itself, which
  // has the same AINV.
  for (const artest::Row& a : artest::rows(files_.activity, 2))
    if (a.text("AINV") == "1005" && a.number("AADJTYN") == 10) {
      EXPECT_DOUBLE_EQ(a.number("AAMT"), 0);
      EXPECT_DOUBLE_EQ(a.number("ARETBLD"), -2000);
    }
  // Retainage billed counts in the item's balance, so the 2000 written off brings it to 0 although
  // AAMT stays 0.
  EXPECT_DOUBLE_EQ(StatusField("1005", "SBALAMT"), 0);
}

TEST_F(WriteOff, WithoutTheLedgerTheLinesKeepTheirAccountsUnlessItsInterfaceIsOn) {
  // The interface is still on while the module is gone: the accounts would have to be rebuilt and
  // nothing can do it, so the write-off is refused.
  ar_release_gl_module();
  {
    arWriteOff builder(D(2024, 3, 15), context_);
    EXPECT_EQ(builder.WriteOff(Item("1003"), 100, 0), AR_WRITE_OFF_NO_LEDGER);
  }
  // With the interface off no rebuilding is called for, and the line carries the invoice's debit
  // and credit accounts as entered, dashes included and sides not exchanged.
  SwitchInterface("GL", false);
  arWriteOff builder(D(2024, 3, 15), context_);
  EXPECT_EQ(builder.WriteOff(Item("1003"), 100, 0), AR_WRITE_OFF_STORED);
  EXPECT_THAT(Lines("DEP9"), ElementsAre(Line{1, 1, -100, 0, "01-1200", "01-4000"}));
}

// The ledger's module is there, but its interface is off: no account is rebuilt.
TEST_F(WriteOff, WithTheLedgersInterfaceOffTheLinesKeepTheirAccounts) {
  SwitchInterface("GL", false);
  arWriteOff builder(D(2024, 3, 15), context_);
  EXPECT_EQ(builder.WriteOff(Item("1003"), 100, 0), AR_WRITE_OFF_STORED);
  EXPECT_THAT(Lines("DEP9"), ElementsAre(Line{1, 1, -100, 0, "01-1200", "01-4000"}));
}

TEST_F(WriteOff, CashOnlyTheCashCreditAccountBecomesTheDebitAndNoAccrualAccountsGo) {
  // The accounting method is rewritten in the control file, and the file closed, before the
  // builder is made. 2 is cash only; the company was built with 1, accrual only.
  ASSERT_NE(xc_open_control_file(1), -1);
  const xc_control_def cash_only{2};
  ASSERT_EQ(xc_put_control_def(&cash_only), XC_OK);
  ASSERT_EQ(xc_wr_control_file(), 1);
  xc_cls_control_file();
  arWriteOff builder(D(2024, 3, 15), context_);
  ASSERT_EQ(builder.WriteOff(Item("1003"), 100, 0), AR_WRITE_OFF_STORED);
  const std::vector<artest::Row> lines = BatchTransactions("DEP9");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text("TDA"), "");
  EXPECT_EQ(lines[0].text("TCA"), "");
  // 1003 is the one invoice of this company with cash accounts. Its cash credit 01-4000 moves to
  // the debit side, and the rebuilt form has no dash.
  EXPECT_EQ(lines[0].text("TDA2"), "014000");
  EXPECT_EQ(lines[0].text("TCA2"), "");
}

TEST_F(WriteOff, AFailedStoreChangesNothing) {
  // Ids typed by the user: the store is the only write.
  {
    arSettings settings(files_.master);
    ASSERT_EQ(settings.AttachColumns(true), 0);
    settings.SADJNUM.Set(2);
    ASSERT_EQ(settings.UpdateHeader(), 0);
  }
  arActivityNode* application = HoldApplication();
  arWriteOff builder(D(2024, 3, 15), context_);
  testsupport::for_each_fault({
      .run = [&] { return builder.WriteOff(Item("1003"), 100, 0) == AR_WRITE_OFF_STORED; },
      .memory =
          [&] {
            // The snapshot joins the list head's address, the next entry line and the held entry's
            // amount into one text, so a change in any of them shows as a difference.
            return std::to_string(reinterpret_cast<uintptr_t>(context_->current)) + " " +
                   std::to_string(context_->next_entry_line) + " " + std::to_string(application->AAMT);
          },
  });
}

TEST_F(WriteOff, AnIdOfAWriteOffNotStoredIsGivenBack) {
  // A batch with entries but no batch record is posted: it takes no further entries.
  const short file = files_.transaction;
  xio_clr_record(file, 2);
  ar_put_record_text(file, 2, "BAPPL", "AR");
  ar_put_record_text(file, 2, "BATCH", "DEP1");
  ar_put_record_number(file, 2, "BSOURCE", AR_SOURCE_CASH_RECEIPTS);
  // The delete names no key, so the record read just before it is the one removed.
  ASSERT_EQ(xio_rd_record(file, 2, 1, 1), 0);
  ASSERT_EQ(xio_del_record(file, 2), 0);
  arActivityInfo* posted = NewContext("DEP1");
  {
    arWriteOff builder(D(2024, 3, 15), posted);
    // Ids are automatic in this company, so one was taken before the store failed. SNXTADJ must go
    // back to WO0009 or that number would be lost.
    EXPECT_EQ(builder.WriteOff(Item("1003"), 100, 0), AR_WRITE_OFF_NOT_STORED);
  }
  ar_free_entry_context(posted);
  EXPECT_EQ(NextAdjustmentId(), "WO0009");
  EXPECT_DOUBLE_EQ(StatusField("1003", "SBALAMT"), 8000);
}

TEST_F(WriteOff, BatchHasEntriesTellsWriteOffsAndOthers) {
  const auto batch_of = [&](const char* id) {
    arBatchInfo batch{};
    testsupport::put_text(batch.application, "AR");
    testsupport::put_text(batch.batch_id, id);
    batch.source = AR_SOURCE_CASH_RECEIPTS;
    return batch;
  };
  // The third argument selects the questions asked, and the answer has a bit for each that holds:
  // one for having write-offs, the other for having nothing else. An empty batch sets neither, so
  // it does not count as holding only write-offs.
  const short both = AR_BATCH_WRITE_OFFS | AR_BATCH_ONLY_WRITE_OFFS;
  EXPECT_EQ(ar_batch_has_entries(files_.transaction, batch_of("DEP9"), both), 0) << "empty";
  EXPECT_EQ(ar_batch_has_entries(files_.transaction, batch_of("DEP1"), both), 0) << "payments only";
  arWriteOff builder(D(2024, 3, 15), context_);
  ASSERT_EQ(builder.WriteOff(Item("1003"), 100, 0), AR_WRITE_OFF_STORED);
  EXPECT_EQ(ar_batch_has_entries(files_.transaction, batch_of("DEP9"), both), both);
  EXPECT_EQ(ar_batch_has_entries(files_.transaction, batch_of("DEP9"), AR_BATCH_WRITE_OFFS), AR_BATCH_WRITE_OFFS);
  arActivityInfo* payments = NewContext("DEP1");
  {
    arWriteOff in_payments(D(2024, 3, 15), payments);
    ASSERT_EQ(in_payments.WriteOff(Item("1002"), 100, 0), AR_WRITE_OFF_STORED);
  }
  ar_free_entry_context(payments);
  // A write-off now stands beside the payments, so the first bit is set and the second is not.
  EXPECT_EQ(ar_batch_has_entries(files_.transaction, batch_of("DEP1"), both), AR_BATCH_WRITE_OFFS);
}

}  // namespace
}  // namespace selectiontest

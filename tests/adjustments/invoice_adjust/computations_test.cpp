// What an invoice adjustment computes before anything is written: the limits of its amounts, the
// spread of a full-balance adjustment over the invoice's lines, the accounts exchanged by the
// accounting method, and the amount types a line of an adjustment may take.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "adjustments/adji_dist_grid.h"
#include "adjustments/invoice_adjust_window.h"
#include "app/activity.h"
#include "platform/base/memory.h"
#include "tests/support/temp_company.h"
#include "tests/support/text.h"

namespace {

using testsupport::put_text;

// Amounts are in hundredths, so 40000 is 400.00. Each case checks one field against the balances
// and expects a message number, 0 when the entry may stand, and the value the field holds
// afterwards.
TEST(AdjustmentLimits, AnAmountLeftAboveItsBalanceBecomesTheLargestAllowed) {
  struct Case {
    short field;
    arAdjustAmounts entered;
    int message;
    double corrected;
  };
  const arAdjustAmounts balances{40000, 10000, 5000, 2000};
  // Two limits meet in the amount: the whole balance of 40000, and the 30000 that remain once the
  // 10000 of retainage held are set aside. An entry of 35000 without retainage passes the first
  // and fails the second, so it becomes 30000. The second also works from the retainage side:
  // 40000 with only 5000 held would need 35000 from the rest, so the retainage is raised to 10000.
  const Case cases[] = {
      // 500.00 against 400.00 with the retainage held balance taken too: the amount balance.
      {ADJ_FIELD_AMOUNT, {50000, 10000, 0, 0}, 10421, 40000},
      // Without the retainage held, only the balance without retainage is left.
      {ADJ_FIELD_AMOUNT, {50000, 0, 0, 0}, 10421, 30000},
      {ADJ_FIELD_AMOUNT, {35000, 0, 0, 0}, 10422, 30000},
      {ADJ_FIELD_AMOUNT, {40000, 10000, 0, 0}, 0, 40000},
      {ADJ_FIELD_RETAINAGE_HELD, {40000, 12000, 0, 0}, 10423, 10000},
      {ADJ_FIELD_RETAINAGE_HELD, {40000, 5000, 0, 0}, 10422, 10000},
      {ADJ_FIELD_RETAINAGE_BILLED, {0, 0, 6000, 0}, 10424, 5000},
      {ADJ_FIELD_PREPAYMENT, {0, 0, 0, 2500}, 10382, 2000},
      {ADJ_FIELD_PREPAYMENT, {0, 0, 0, 1500}, 0, 1500},
  };
  for (const Case& c : cases) {
    // The function corrects the amounts in place, so it gets a copy and the case keeps what was
    // entered for the failure text.
    arAdjustAmounts entered = c.entered;
    EXPECT_EQ(ar_limit_adjustment_field(c.field, entered, balances), c.message) << c.field << " " << c.entered.amount;
    const double values[] = {entered.amount, entered.retainage_held, entered.retainage_billed, entered.prepayment};
    // Indexing by the field's distance from ADJ_FIELD_AMOUNT needs the four field constants to be
    // consecutive and in the order of `values`.
    EXPECT_EQ(values[c.field - ADJ_FIELD_AMOUNT], c.corrected) << c.field << " " << c.entered.amount;
  }
}

// An invoice in memory with hand-made lines. `lines_` owns them and frees them in TearDown; the
// invoice merely links to them.
class Lines : public ::testing::Test {
 protected:
  void TearDown() override {
    for (arTransactionNode* line : lines_) x_free(line);
  }
  // Links a new line to the invoice and records it in `lines_`, so Amounts() reports in the order
  // of adding. The four accounts all differ, which lets a test see which pair was exchanged or
  // cleared.
  arTransactionNode* Add(short type, double outstanding, double units = 0, double retainage = 0) {
    arTransactionNode* line = ar_new_transaction_node();
    line->TATYPE = type;
    line->outstanding = outstanding;
    line->outstanding_retainage = retainage;
    line->RUNTBIL = units;
    put_text(line->TDA, "1200-00");
    put_text(line->TCA, "4000-00");
    put_text(line->TDA2, "1000-00");
    put_text(line->TCA2, "4100-00");
    ar_link_line(&invoice_.lines, line);
    lines_.push_back(line);
    return line;
  }
  std::vector<double> Amounts() const {
    std::vector<double> amounts;
    for (const arTransactionNode* line : lines_) amounts.push_back(line->TAMT);
    return amounts;
  }

  arActivityNode invoice_{};
  std::vector<arTransactionNode*> lines_;
};

TEST_F(Lines, AFullBalanceAdjustmentFillsTheLinesInTheirOrder) {
  arTransactionNode* first = Add(1, 10000, 4);
  arTransactionNode* second = Add(1, 10000, 4);
  // The first line takes its full 10000 of the 15000, and the second gets the 5000 left over.
  ar_spread_adjustment(invoice_, {15000, 0, 0, 0}, ADJ_TYPE_CREDIT);
  EXPECT_EQ(Amounts(), (std::vector<double>{10000, 5000}));
  // A line taken in part leaves its units.
  EXPECT_EQ(first->RUNTBIL, 4);
  EXPECT_EQ(second->RUNTBIL, 0);
}

TEST_F(Lines, ALineThatLowersTheBalanceIsTakenWholeAndLeavesMoreForTheOthers) {
  Add(1, 10000);
  Add(2, -3000);
  Add(1, 10000);
  // Taking the -3000 whole raises what the positive lines must cover to 18000: 10000 on the first
  // and 8000 on the last. The three still add up to 15000.
  ar_spread_adjustment(invoice_, {15000, 0, 0, 0}, ADJ_TYPE_CREDIT);
  EXPECT_EQ(Amounts(), (std::vector<double>{10000, -3000, 8000}));
}

TEST_F(Lines, RetainageOfBilledLinesIsSpreadFromItsOwnPoolAndKeptWhole) {
  arTransactionNode* held = Add(1, 10000, 0, 2000);
  arTransactionNode* billed = Add(AR_AMOUNT_RETAINAGE_BILLED, 0, 0, 3000);
  arTransactionNode* returned = Add(AR_AMOUNT_RETAINAGE_BILLED, 0, 0, -500);
  // The 1500 of retainage held goes to the ordinary line alone. The 2000 billed is a separate
  // pool: the returned line's -500 makes it 2500, which the other billed line takes out of its
  // 3000, and together they come to 2000 again.
  ar_spread_adjustment(invoice_, {10000, 1500, 2000, 0}, ADJ_TYPE_WRITE_OFF);
  EXPECT_EQ(held->retainage, 1500);
  // The negative billed line enlarges the pool the positive one takes from.
  EXPECT_EQ(billed->retainage, 2500);
  EXPECT_EQ(returned->retainage, -500);
}

TEST_F(Lines, TheAccountsOfTheLinesFollowTheAccountingMethod) {
  struct Case {
    short method;
    const char *debit, *credit, *cash_debit, *cash_credit;
  };
  // Method 1 exchanges the first pair of accounts and clears the second, method 2 does the
  // opposite, and method 3 exchanges both.
  const Case cases[] = {
      {1, "4000-00", "1200-00", "", ""},
      {2, "", "", "4100-00", "1000-00"},
      {3, "4000-00", "1200-00", "4100-00", "1000-00"},
  };
  for (const Case& c : cases) {
    arTransactionNode* line = Add(1, 100);
    ar_reverse_adjustment_accounts(invoice_, c.method);
    EXPECT_STREQ(line->TDA, c.debit) << c.method;
    EXPECT_STREQ(line->TCA, c.credit) << c.method;
    EXPECT_STREQ(line->TDA2, c.cash_debit) << c.method;
    EXPECT_STREQ(line->TCA2, c.cash_credit) << c.method;
    // Unlinking the line before it is freed lets the next case start with an empty invoice, and
    // taking it out of `lines_` keeps TearDown from freeing it twice.
    invoice_.lines = nullptr;
    lines_.pop_back();
    x_free(line);
  }
}

TEST(AdjustmentAmountTypes, TheListOffersTheTypesAnAdjustmentMayShow) {
  std::vector<short> with_taxes, without_taxes;
  for (short t = 1; t <= 25; ++t) {
    if (ar_adjustment_amount_type_offered(t, true)) with_taxes.push_back(t);
    if (ar_adjustment_amount_type_offered(t, false)) without_taxes.push_back(t);
  }
  // The two lists differ by 9, 12 and 21, which are offered only with taxes.
  EXPECT_EQ(with_taxes, (std::vector<short>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 21, 22}));
  EXPECT_EQ(without_taxes, (std::vector<short>{1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 14, 16, 22}));
}

TEST(AdjustmentAmountTypes, ALineOfAnUnappliedCreditOrDebitTakesOnlyTheUnappliedType) {
  struct Case {
    short amount_type, adjustment_type;
    bool taxes, allowed;
  };
  // The rule runs both ways: the on-account type is refused in a plain debit, and an ordinary type
  // is refused in an unapplied debit. The tax type depends on the taxes flag alone here, being
  // tried twice with the same adjustment type.
  const Case cases[] = {
      {1, ADJ_TYPE_DEBIT, true, true},
      {AR_AMOUNT_ON_ACCOUNT, ADJ_TYPE_DEBIT, true, false},
      {AR_AMOUNT_ON_ACCOUNT, ADJ_TYPE_UNAPPLIED_CREDIT, true, true},
      {1, ADJ_TYPE_UNAPPLIED_DEBIT, true, false},
      {AR_AMOUNT_TAX, ADJ_TYPE_DEBIT, true, true},
      {AR_AMOUNT_TAX, ADJ_TYPE_DEBIT, false, false},
      {AR_AMOUNT_RETAINAGE_BILLED, ADJ_TYPE_DEBIT, true, false},
      {AR_AMOUNT_TAX_RETAINAGE_OVERBILLED, ADJ_TYPE_DEBIT, true, false},
      {AR_AMOUNT_MISCELLANEOUS, ADJ_TYPE_DEBIT, true, false},
      {AR_AMOUNT_FINANCE_CHARGE, ADJ_TYPE_WRITE_OFF, true, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ar_adjustment_amount_type_allowed(c.amount_type, c.adjustment_type, c.taxes), c.allowed)
        << c.amount_type << " in " << c.adjustment_type;
}

// Each case edits a copy of one stored line and compares the two. Text in another case counts as
// equal, so "j100" for "J100" gives the same state as an amount-only edit.
TEST(EditedLines, AnAmountOnlyChangeIsToldApartFromAChangedLine) {
  struct Case {
    const char* what;
    void (*edit)(arTransactionNode&);
    short state;
  };
  const Case cases[] = {
      {"amount", [](arTransactionNode& l) { l.TAMT = 5000; }, AR_LINE_ADJUSTED},
      {"job", [](arTransactionNode& l) { put_text(l.TJOB, "J200"); }, AR_LINE_UNCHANGED},
      {"job in other case", [](arTransactionNode& l) { put_text(l.TJOB, "j100"); }, AR_LINE_ADJUSTED},
      {"account", [](arTransactionNode& l) { put_text(l.TCA, "4100-00"); }, AR_LINE_UNCHANGED},
      {"date", [](arTransactionNode& l) { l.TADATE = testsupport::D(2024, 4, 1); }, AR_LINE_UNCHANGED},
      {"retainage from 0", [](arTransactionNode& l) { l.retainage = 500; }, AR_LINE_CHANGED},
      {"billed retainage line",
       [](arTransactionNode& l) {
         l.TATYPE = AR_AMOUNT_RETAINAGE_BILLED;
         put_text(l.TJOB, "J200");
       },
       AR_LINE_ADJUSTED},
  };
  for (const Case& c : cases) {
    // Value-initialized, so fields not set below are zero; the retainage case relies on this to go
    // from 0 to 500.
    arTransactionNode stored{};
    stored.TATYPE = 1;
    stored.TAMT = 10000;
    put_text(stored.TJOB, "J100");
    put_text(stored.TDA, "1200-00");
    put_text(stored.TCA, "4000-00");
    stored.TADATE = testsupport::D(2024, 3, 1);
    arTransactionNode edited = stored;
    // The edit turns the copy into a billed retainage line, so the stored line gets the same type;
    // otherwise the types would differ too, and the case would no longer show that a changed job
    // is disregarded on such a line.
    if (c.what == std::string("billed retainage line")) stored.TATYPE = AR_AMOUNT_RETAINAGE_BILLED;
    c.edit(edited);
    // Left unchanged here, the grid's row store marks the line changed (4).
    EXPECT_EQ(ar_edited_line_state(edited, stored), c.state) << c.what;
  }
}

}  // namespace

// The distribution balance of an entry: the four differences each kind of line makes, and the
// out-of-balance panel with its choices, as a user answers it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/balance.h"
#include "tests/app/ledger/ledger_company.h"

namespace ledgertest {
namespace {

// Checks how an entry's header amounts compare with what its distribution lines add up to. Each
// test builds an Entry in memory from Line values and hands its context to an
// arDistributionBalance. The first tests read the four totals directly, after Recalculate or after
// ApplyLine on a loose line. The panel tests play a scripted user against Check, then look at its
// answer and at which header amounts changed. Amounts are in cents, so 10000 shows as 100.00.
struct Line {
  short type;
  double amount;
  double retainage;
};

// An activity with its distribution lines, linked both ways; the node's list pointer is on the
// last line.
class Entry {
 public:
  Entry(double amount, double held, double billed, double prepayment, const std::vector<Line>& lines)
      : lines_(lines.size()) {
    node_.AAMT = amount;
    node_.ARETHLD = held;
    node_.ARETBLD = billed;
    node_.APPAMT = prepayment;
    // The vector has its full size before this loop and is never resized, because the links and
    // the node's list pointer hold addresses of its elements.
    for (size_t i = 0; i < lines.size(); ++i) {
      lines_[i].TATYPE = lines[i].type;
      lines_[i].TAMT = lines[i].amount;
      lines_[i].retainage = lines[i].retainage;
      if (i > 0) {
        lines_[i].previous = &lines_[i - 1];
        lines_[i - 1].next = &lines_[i];
      }
    }
    node_.lines = lines_.empty() ? nullptr : &lines_.back();
    context_.command_id = 3102;
    // The context points into this same object, so a copied Entry would still refer to the
    // original's node and lines.
    context_.current = &node_;
  }
  arActivityInfo* Context() { return &context_; }
  arActivityNode& Node() { return node_; }

 private:
  arActivityInfo context_{};
  arActivityNode node_{};
  std::vector<arTransactionNode> lines_;
};

// Order matters to the expected vectors: amount, retainage held, retainage billed, prepayment.
std::vector<double> Totals(const arDistributionBalance& balance) {
  return {balance.Total(1), balance.Total(2), balance.Total(3), balance.Total(4)};
}

struct Case {
  const char* what;
  double amount, held, billed, prepayment;
  std::vector<Line> lines;
  std::vector<double> totals;
  short flags;
};

// A difference is the header amount less what the lines distribute. The credit line gives 10000 -
// 6000 - 4000 + 500 = 500; held retainage with a credit line gives 900 - 1200 + 200 = -100. A flag
// is expected for each nonzero difference, whatever its sign.
TEST(DistributionBalance, EachAmountTypeCountsTowardItsOwnDifference) {
  // clang-format off
  const std::vector<Case> cases = {
      {"lines that make up the amount", 10000, 0, 0, 0, {{1, 6000, 0}, {1, 4000, 0}}, {0, 0, 0, 0}, 0},
      {"a credit line adds back to the amount", 10000, 0, 0, 0, {{1, 6000, 0}, {1, 4000, 0}, {10, 500, 0}},
       {500, 0, 0, 0}, AR_OFF_AMOUNT},
      {"a prepayment line counts as prepayment only", 10000, 0, 0, 0, {{1, 10000, 0}, {15, 2000, 0}},
       {0, 0, 0, -2000}, AR_OFF_PREPAYMENT},
      {"the prepayment entered balances it", 10000, 0, 0, 2000, {{1, 10000, 0}, {15, 2000, 0}}, {0, 0, 0, 0}, 0},
      {"retainage of a billed line is retainage billed", 10000, 0, 0, 0, {{1, 10000, 0}, {11, 0, 300}, {21, 0, 50}},
       {0, 0, -350, 0}, AR_OFF_RETAINAGE_BILLED},
      {"retainage of other lines is held, of a credit line given back", 10000, 900, 0, 0,
       {{1, 10000, 1200}, {10, 0, 200}}, {0, -100, 0, 0}, AR_OFF_RETAINAGE_HELD},
      {"every difference at once", 100, 100, 100, 100, {}, {100, 100, 100, 100},
       AR_OFF_AMOUNT | AR_OFF_RETAINAGE_HELD | AR_OFF_RETAINAGE_BILLED | AR_OFF_PREPAYMENT},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Entry entry(c.amount, c.held, c.billed, c.prepayment, c.lines);
    arDistributionBalance balance(entry.Context());
    balance.Recalculate();
    EXPECT_EQ(Totals(balance), c.totals);
    EXPECT_EQ(balance.DifferenceFlags(), c.flags);
  }
}

TEST(DistributionBalance, ALineTakenOutUndoesWhatAddingItDid) {
  Entry entry(10000, 1000, 300, 2000, {{1, 6000, 1000}, {11, 0, 300}, {15, 2000, 0}});
  arDistributionBalance balance(entry.Context());
  balance.Recalculate();
  const std::vector<double> before = Totals(balance);
  for (const Line& l : std::vector<Line>{{10, 250, 40}, {11, 100, 30}, {15, 700, 0}, {3, 125, 15}}) {
    // This line stays unlinked from the entry, so only ApplyLine can bring it into the totals.
    arTransactionNode line{};
    line.TATYPE = l.type;
    line.TAMT = l.amount;
    line.retainage = l.retainage;
    balance.ApplyLine(&line, 1);
    // Without this check, an ApplyLine that did nothing would pass the undo check below.
    EXPECT_NE(Totals(balance), before);
    balance.ApplyLine(&line, 0);
    EXPECT_EQ(Totals(balance), before);
    // The line itself must come through unaltered, so a sign flipped in place to subtract would
    // show here.
    EXPECT_EQ(line.TAMT, l.amount);
    EXPECT_EQ(line.retainage, l.retainage);
  }
}

// The panel, answered by a user.
class BalancePanel : public LedgerCompany {
 protected:
  short Check(Entry& entry, const std::string& script) {
    arDistributionBalance balance(entry.Context());
    // Stays -1 if the script ends without Check having run.
    short answer = -1;
    Play("command 1\nexpect window CB/MESSAGE\n" + script, [&] { answer = balance.Check(); });
    return answer;
  }
};

TEST_F(BalancePanel, OnlyThePrepaymentOffShowsItsDifferenceAndAcceptingTakesTheDistributedPrepayment) {
  // Only the prepayment is off: 0 entered less 2000 distributed is -2000, shown as -20.00.
  // Accepting replaces the header's 0 with 2000.
  Entry entry(10000, 0, 0, 0, {{1, 10000, 0}, {15, 2000, 0}});
  EXPECT_EQ(Check(entry,
                  "expect field 1 \"100.00\"\nexpect field 3 \"0.00\"\nexpect field 6 \"0.00\"\n"
                  "expect field 9 \"0.00\"\nexpect field 11 \"20.00\"\nexpect field 12 \"-20.00\"\n"
                  "button 3\nexpect window none\n"),
            AR_BALANCE_ACCEPTED);
  EXPECT_EQ(entry.Node().APPAMT, 2000);
  EXPECT_EQ(entry.Node().AAMT, 10000);
}

TEST_F(BalancePanel, GoingBackToTheDistributionsChangesNothing) {
  // Both amounts are off, by 1000 and 100, so accepting would have left 9000 and 400 instead.
  Entry entry(10000, 500, 0, 0, {{1, 9000, 400}});
  EXPECT_EQ(Check(entry, "button 1\nexpect window none\n"), AR_BALANCE_BACK);
  EXPECT_EQ(entry.Node().AAMT, 10000);
  EXPECT_EQ(entry.Node().ARETHLD, 500);
}

TEST_F(BalancePanel, DistributedAmountsBeyondNineDigitsAreRefusedUntilTheUserGoesBack) {
  struct Over {
    const char* what;
    std::vector<Line> lines;
  };
  // 100,000,000,000 cents is 1,000,000,000.00, ten digits before the decimal point. Each case
  // pushes a single amount over the limit, the held one with a negative value.
  const std::vector<Over> overs = {
      {"the amount", {{1, 100'000'000'000.0, 0}}},
      {"the retainage held", {{1, 10000, -100'000'000'000.0}}},
      {"the retainage billed", {{1, 10000, 0}, {11, 0, 100'000'000'000.0}}},
      {"the prepayment", {{1, 10000, 0}, {15, 100'000'000'000.0, 0}}},
  };
  for (const Over& over : overs) {
    SCOPED_TRACE(over.what);
    Entry entry(10000, 0, 0, 0, over.lines);
    EXPECT_EQ(Check(entry,
                    "button 3\nexpect message 10332\nanswer OK\nexpect window CB/MESSAGE\nkey Escape\n"
                    "expect window none\n"),
              AR_BALANCE_BACK);
    // All four are checked in each case, since a refusal must not leave some amounts taken over
    // and others not.
    EXPECT_EQ(entry.Node().AAMT, 10000);
    EXPECT_EQ(entry.Node().ARETHLD, 0);
    EXPECT_EQ(entry.Node().ARETBLD, 0);
    EXPECT_EQ(entry.Node().APPAMT, 0);
  }
}

}  // namespace
}  // namespace ledgertest

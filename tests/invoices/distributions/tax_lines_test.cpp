// The tax lines of an invoice, rebuilt from the tax groups of its taxable lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "entry/invoice_dist_grid.h"
#include "tests/invoices/distributions/distributions_company.h"

namespace distributionstest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A line as the tests compare it: type, tax id, amount, taxable amount, retainage.
using Shown = std::tuple<short, std::string, double, double, double>;

// Any node of the list will do, since the walk starts from what ar_first_line finds. The cast is
// there because that function takes a non-const pointer; the lines are only read.
std::vector<Shown> shown(const arTransactionNode* any) {
  std::vector<Shown> out;
  for (const arTransactionNode* l = ar_first_line(const_cast<arTransactionNode*>(any)); l; l = l->next)
    out.emplace_back(l->TATYPE, l->TTAXID, l->TAMT, l->TTAXABL, l->retainage);
  return out;
}

class TaxLines : public DistributionsCompany {
 protected:
  // The build works on the fixture's invoice and its shared balance, so a test that checks totals
  // has to bring the balance up to date first. The callback only counts how often it is called.
  void Build(short tax_file) {
    ar_build_tax_lines(invoice_, tax_file, &defaults_.balance, ar_invoice_line_takes_tax_lines, [&](arTransactionNode&) { ++accounts_filled_; });
  }
  // Adds up over all builds of one test; each test starts again from 0 with a new fixture.
  int accounts_filled_ = 0;
};

// Each taxable line gets one tax line per level of its group, right after it, to the cent.
TEST_F(TaxLines, EachLevelOfTheGroupGivesATaxLineBehindItsLine) {
  // Amounts are in cents. ONE takes 6.25 percent: 33333 gives 2083.31, stored as 2083. TWO takes 5
  // and 2 percent, both on the line's 100000, whereas TWOC takes its second level on 100000 + 5000
  // = 105000, hence 2100. Retainage of 10000 under ONE carries 625 of its own.
  const struct {
    const char* what;
    short type;
    double amount, retainage;
    const char* group;
    std::vector<Shown> tax_lines;
  } cases[] = {
      {"one level", 2, 100000, 0, "ONE", {{9, "ST", 6250, 100000, 0}}},
      {"rounded to the cent", 1, 33333, 0, "ONE", {{9, "ST", 2083, 33333, 0}}},
      {"two levels", 2, 100000, 0, "TWO", {{9, "S5", 5000, 100000, 0}, {9, "C2", 2000, 100000, 0}}},
      {"compound", 2, 100000, 0, "TWOC", {{9, "S5", 5000, 100000, 0}, {9, "C2", 2100, 105000, 0}}},
      {"a zero rate is no line, but a level", 2, 100000, 0, "ZERO", {{9, "C2", 2000, 100000, 0}}},
      {"a credit is negated", 10, 10000, 0, "ONE", {{9, "ST", -625, -10000, 0}}},
      {"retainage is taxed where the tax says so", 1, 100000, 10000, "ONE", {{9, "ST", 6250, 100000, 625}}},
      {"retainage is not taxed elsewhere", 1, 100000, 10000, "TWO",
       {{9, "S5", 5000, 100000, 0}, {9, "C2", 2000, 100000, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty list; the pointer is cleared too, or the next line would be
    // linked to freed ones.
    ar_free_transaction_list(invoice_->lines);
    invoice_->lines = nullptr;
    Line(c.type, c.amount, c.group, AR_LINE_ADDED, c.retainage);
    Build(tax_file_);
    // The taxable line comes first and keeps its own amount and sign, even for the credit whose
    // tax line is negative.
    std::vector<Shown> expected{{c.type, "", c.amount, 0, c.retainage}};
    expected.insert(expected.end(), c.tax_lines.begin(), c.tax_lines.end());
    EXPECT_THAT(shown(invoice_->lines), ElementsAreArray(expected));
  }
}

TEST_F(TaxLines, LinesOfOtherTypesAndNonTaxableLinesGetNone) {
  for (short type : {11, 12, 15, 22}) Line(type, 1000, "ONE");
  Line(2, 1000, "");
  Build(tax_file_);
  // Five lines went in, so five means no tax line was added.
  EXPECT_EQ(shown(invoice_->lines).size(), 5u);
  EXPECT_EQ(accounts_filled_, 0);
}

// The build removes the old tax lines from the list and the balance before it computes new ones:
// twice gives the same lines and the same remaining amount.
TEST_F(TaxLines, RebuildingReplacesTheTaxLinesAndKeepsTheBalance) {
  // Each line's amount plus its 6.25 percent: 100000 + 6250 and 50000 + 3125, 159375 in all.
  Invoice(106250 + 53125, 0);
  Line(2, 100000, "ONE");
  Line(3, 50000, "ONE");
  defaults_.balance.Recalculate();
  Build(tax_file_);
  const std::vector<Shown> first = shown(invoice_->lines);
  EXPECT_THAT(first, ElementsAre(Shown{2, "", 100000, 0, 0}, Shown{9, "ST", 6250, 100000, 0},
                                 Shown{3, "", 50000, 0, 0}, Shown{9, "ST", 3125, 50000, 0}));
  EXPECT_EQ(defaults_.balance.Total(1), 0) << "the invoice's amount includes its tax";
  // The amount changed: the tax follows.
  ar_first_line(invoice_->lines)->TAMT = 200000;
  // The amount was written straight into the node, so the balance has to be recalculated while the
  // old tax line is still in the list; the build then exchanges old tax for new.
  defaults_.balance.Recalculate();
  Build(tax_file_);
  EXPECT_EQ(shown(invoice_->lines)[1], (Shown{9, "ST", 12500, 200000, 0}));
  Build(tax_file_);
  EXPECT_EQ(shown(invoice_->lines).size(), 4u);
  // 159375 - 265625 leaves -106250; a tax line counted twice or left behind would shift it.
  EXPECT_EQ(defaults_.balance.Total(1), 159375 - (200000 + 12500 + 50000 + 3125)) << "the old tax taken out, the new put in";
}

TEST_F(TaxLines, StoredLinesAreRemovedAndAddedAgainAsNewOnes) {
  // Unchanged and changed lines both count as stored here.
  Line(2, 100000, "ONE", AR_LINE_UNCHANGED);
  Line(9, 6000, "", AR_LINE_UNCHANGED);
  Line(1, 5000, "", AR_LINE_CHANGED);
  Build(tax_file_);
  std::vector<double> removed;
  for (const arTransactionNode* l = invoice_->second_lines; l; l = l->next) removed.push_back(l->TAMT);
  EXPECT_THAT(removed, ElementsAre(100000, 6000, 5000)) << "every stored line, the tax line too";
  EXPECT_EQ(invoice_->second_lines->previous, nullptr) << "the field designates the first";
  // The remaining lines must look never stored: state added and their key numbers back at 0.
  for (const arTransactionNode* l = invoice_->lines; l; l = l->next) {
    EXPECT_EQ(l->state, AR_LINE_ADDED);
    EXPECT_EQ(l->TRUN, 0);
    EXPECT_EQ(l->TSEQ, 0);
    EXPECT_EQ(l->RDSEQ, 0);
  }
  // The tax is computed afresh as 6250; the stored 6000 is not carried over.
  EXPECT_THAT(shown(invoice_->lines), ElementsAre(Shown{2, "", 100000, 0, 0}, Shown{9, "ST", 6250, 100000, 0},
                                                  Shown{1, "", 5000, 0, 0}));
}

TEST_F(TaxLines, WithoutTheTaxFileOldTaxLinesGoAndNoneAreBuilt) {
  Line(2, 100000, "ONE");
  Line(9, 6250, "");
  // File number 0 stands for no tax file; removal of the old tax line does not depend on it.
  Build(0);
  EXPECT_THAT(shown(invoice_->lines), ElementsAre(Shown{2, "", 100000, 0, 0}));
  ar_free_transaction_list(invoice_->lines);
  invoice_->lines = nullptr;
  // With a tax line alone, the removal empties the list, and the invoice's pointer must become
  // null.
  Line(9, 6250, "");
  Build(tax_file_);
  EXPECT_EQ(invoice_->lines, nullptr) << "nothing remains";
}

}  // namespace
}  // namespace distributionstest

// List columns over the amount type of the distribution record (22 items): positions with items
// left out by the exclusion list and by a filter, the combo's lines and values.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "entry/combo.h"
#include "platform/ui/model.h"
#include "platform/ui/window.h"
#include "tests/app/ledger/ledger_company.h"

namespace ledgertest {
namespace {

constexpr short kDistribution = 3;
constexpr short kItems = 22;

class Combo : public LedgerCompany {
 protected:
  void SetUp() override {
    LedgerCompany::SetUp();
    Build("{}");
    if (HasFatalFailure()) return;
    arFileOpenRequest request{};
    request.command_id = 3101;
    request.kind = 1;
    activity_ = ar_opened_file(AR_OPEN_ACTIVITY_FILE(&request, 0, 0), request);
    ASSERT_GT(activity_, 0);
    window_ = FieldWindow(3101, "Amount type", 1, XW_CHOICE, 30);
  }
  const ui::Field& Shown() const { return *ui::FindWindow(window_)->FindField(1); }

  short activity_ = 0;
  short window_ = 0;
};

// Leaves out 13 to 15 and 18 to 21, and notes every item it is asked about.
std::vector<short> asked;
short leave_out_retainage_kinds(const arComboFilterRecord& record) {
  asked.push_back(record.item);
  return (record.item >= 13 && record.item <= 15) || (record.item >= 18 && record.item <= 21);
}

TEST_F(Combo, ItemsLeftOutTakeNoPositionAndTheOthersCloseUp) {
  ComboFld combo;
  combo.Init(activity_, "RTYPE", window_, 1, nullptr, 0);
  combo.SetExcluded({2, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_EQ(combo.FillList(), 0);
  EXPECT_EQ(combo.List().size(), static_cast<size_t>(kItems));  // 21 offered and the empty entry
  EXPECT_EQ(combo.ItemToPosition(2), -1);
  EXPECT_EQ(combo.ItemToPosition(3), 2);
  EXPECT_EQ(combo.PositionToItem(2), 3);
  EXPECT_EQ(combo.List()[combo.ItemToPosition(11)], "Retainage Billed");

  asked.clear();
  ComboFld filtered;
  filtered.Init(activity_, "RTYPE", window_, 1, leave_out_retainage_kinds, 7);
  filtered.SetExcluded({2, 13, 0, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_EQ(filtered.FillList(), 0);
  std::vector<short> offered;
  for (size_t p = 1; p < filtered.List().size(); ++p) offered.push_back(filtered.PositionToItem(static_cast<short>(p)));
  EXPECT_EQ(offered, (std::vector<short>{1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 17, 22}));
  // The filter is asked once about each item the list does not exclude.
  std::vector<short> expected;
  for (short item = 1; item <= kItems; ++item)
    if (item != 2 && item != 13) expected.push_back(item);
  EXPECT_EQ(asked, expected);
}

TEST_F(Combo, TheComboShowsItsItemsAndTranslatesValuesBothWays) {
  ComboFld combo;
  combo.Init(activity_, "RTYPE", window_, 1, nullptr, 0);
  combo.SetExcluded({2, 4, 0, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_EQ(combo.Fill(), 0);
  ASSERT_EQ(Shown().choices.size(), static_cast<size_t>(kItems - 2));
  EXPECT_EQ(Shown().choices[1], "Material");  // position 2 is item 3

  combo.PutValue(5);
  EXPECT_EQ(Shown().value.number, 3);
  x_value_def read;
  x_clear_value(read);
  EXPECT_EQ(combo.GetValue(&read), 5);
  EXPECT_EQ(read.number, 5);
  // An item left out writes the field's default number.
  combo.PutValue(4);
  EXPECT_EQ(Shown().value.number, 1);
}

TEST_F(Combo, AGridColumnsComboShowsAtMostTenLinesOfItsList) {
  struct Lines {
    short excluded[AR_COMBO_EXCLUSIONS];
    arComboItemFilter filter;
    size_t shown;
  };
  const arComboItemFilter first_three = [](const arComboFilterRecord& r) -> short { return r.item > 3; };
  // 22 items less 10 excluded offer 12; with items 4 to 22 filtered out, 3 and the empty entry.
  for (const Lines& c : {Lines{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, nullptr, 10}, Lines{{0}, first_three, 4}}) {
    const short other = FieldWindow(3101, "Amount type", 1, XW_CHOICE, 30);
    ComboFld combo(activity_, xio_num(activity_, 0, 0, "RTYPE"), other, 1, c.filter, 0);
    combo.SetExcluded(c.excluded);
    ASSERT_EQ(combo.FillList(), 0);
    combo.SetFieldAndRefill(1);
    const ui::Field& field = *ui::FindWindow(other)->FindField(1);
    EXPECT_EQ(field.def.height, static_cast<short>(c.shown));
    EXPECT_EQ(field.choices.size(), combo.List().size() - 1);
    EXPECT_TRUE(combo.Filled());
  }
}

}  // namespace
}  // namespace ledgertest

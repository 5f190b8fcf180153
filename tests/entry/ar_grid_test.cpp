// The receivables entry grid's own rules: the retainage of a line against its amount, and the
// information panel beside the grid.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "entry/ar_grid.h"
#include "platform/ui/model.h"
#include "platform/ui/window.h"

namespace {

using ::testing::ElementsAreArray;

// The string-table ids of the messages shown.
class Shown : public ui::Observer {
 public:
  Shown() { ui::AddObserver(this); }
  ~Shown() override { ui::RemoveObserver(this); }
  void MessageShown(const ui::Message& m) override { ids.push_back(m.id); }
  std::vector<long> ids;
};

struct Retainage {
  const char* name;
  double amount, retainage;
  short amount_type;
  bool fits;
  std::vector<long> messages;
};

class RetainageCheck : public ::testing::TestWithParam<Retainage> {
 protected:
  void SetUp() override {
    ui::Reset();
    ui::SetBackground(true);
  }
  void TearDown() override {
    ui::SetBackground(false);
    ui::Reset();
  }
};

TEST_P(RetainageCheck, RefusesRetainageOfTheOtherSignOrAboveTheAmount) {
  const Retainage& r = GetParam();
  Shown shown;
  EXPECT_EQ(ar_check_retainage_against_amount(r.amount, r.retainage, r.amount_type), r.fits);
  EXPECT_THAT(shown.ids, ElementsAreArray(r.messages));
}

const Retainage kRetainage[] = {
    {"Part", 10000, 1000, 1, true, {}},
    {"AllOfIt", 10000, 10000, 1, true, {}},
    {"AboveTheAmount", 10000, 12000, 1, false, {10315}},
    {"BelowANegativeAmount", -10000, -12000, 1, false, {10315}},
    {"NegativeOnAPositiveAmount", 10000, -100, 1, false, {10327}},
    {"PositiveOnANegativeAmount", -10000, 100, 1, false, {10327}},
    {"OverbilledMayExceedTheAmount", 10000, 12000, 14, true, {}},
    {"OverbilledTaxMayExceedTheAmount", 10000, 12000, 21, true, {}},
    {"OverbilledKeepsTheSignRule", 10000, -100, 21, false, {10327}},
};
INSTANTIATE_TEST_SUITE_P(Lines, RetainageCheck, ::testing::ValuesIn(kRetainage),
                         [](const ::testing::TestParamInfo<Retainage>& r) { return r.param.name; });

class InfoPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Reset();
    ui::AddScreenFolder(ENTRY_TEST_SCREENS);
    window_ = xw_display_panel(0, "CTEST", "INFO", 1, nullptr, nullptr);
    ASSERT_NE(window_, 0);
  }
  void TearDown() override { ui::Reset(); }

  static x_value_def Text(const char* text) {
    x_value_def v{};
    x_set_alpha(v, text);
    return v;
  }
  // Label and value a field shows ("" for a hidden field).
  std::string Shows(short field) const {
    xw_field_def def{};
    xw_get_field_def(window_, field, &def);
    if (def.hidden) return "";
    x_value_def v{};
    xw_get_field(window_, field, &v);
    return std::string(def.label) + " " + v.alpha;
  }

  short window_ = 0;
};

TEST_F(InfoPanel, AFullRangeScrollsUpForTheNextValue) {
  arGridInfoPanel panel(window_);
  panel.SetFieldRange(1, 2, 17);
  panel.AddField("TJOB", "Job", 0);
  panel.AddField("TEXTRA", "Extra", 0);
  panel.AddField("TTAXID", "A tax id with a long label", 0);
  panel.SetFieldValue("TJOB", Text("Main Street"));
  panel.SetFieldValue("TEXTRA", Text("Change order 4"));
  EXPECT_EQ(Shows(1), "Job: Main Street");
  EXPECT_EQ(Shows(2), "Extra: Change order 4");
  panel.SetFieldValue("TTAXID", Text("State tax"));
  EXPECT_EQ(Shows(1), "Extra: Change order 4") << "the first value left the panel";
  EXPECT_EQ(Shows(2), "A tax id with a l State tax") << "labels are cut to their width";
  panel.SetFieldValue("TNONE", Text("nothing"));  // no such item: nothing changes
  EXPECT_EQ(Shows(2), "A tax id with a l State tax");

  panel.ClearRange();  // a new line starts
  EXPECT_EQ(Shows(1), "");
  panel.SetFieldValue("TTAXID", Text("County tax"));
  EXPECT_EQ(Shows(1), "A tax id with a l County tax");
}

}  // namespace

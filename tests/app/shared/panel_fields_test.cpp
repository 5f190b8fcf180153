// The panel-field helpers of the address-book windows: a value put in through them counts as the
// user's entry (the field shows it and is marked changed) until the program clears the mark.
#include <gtest/gtest.h>

#include <string>

#include "app/panel_fields.h"
#include "platform/ui/model.h"
#include "platform/ui/window.h"

namespace {

x_value_def text_value(const std::string& text) {
  x_value_def value;
  x_clear_value(value);
  x_set_alpha(value, text);
  return value;
}

TEST(PanelFields, AValuePutInShowsAndIsMarkedChangedUntilTheProgramClearsTheMark) {
  const short panel = xw_open_window(7, "Company", 40, 5, nullptr, nullptr);
  ASSERT_NE(panel, 0);
  xw_field_def def{};
  def.number = 3;
  def.type = XW_ALPHA;
  def.row = 2;
  def.column = 2;
  def.width = def.length = 30;
  ASSERT_EQ(xw_define_field(panel, &def), XW_OK);

  EXPECT_FALSE(ar_field_changed(panel, 3));
  EXPECT_FALSE(ar_set_field_changed(panel, 3, nullptr)) << "no value: nothing written";
  EXPECT_FALSE(ar_field_changed(panel, 3));
  const x_value_def acme = text_value("Acme Builders");
  EXPECT_FALSE(ar_set_field_changed(panel, 9, &acme)) << "no such field";
  EXPECT_FALSE(ar_field_changed(panel, 9));

  ASSERT_TRUE(ar_set_field_changed(panel, 3, &acme));
  EXPECT_TRUE(ar_field_changed(panel, 3));
  EXPECT_EQ(ui::FindWindow(panel)->FindField(3)->shown, "Acme Builders");
  EXPECT_EQ(ar_field_text_to_bstr(panel, 3).str(), "Acme Builders");

  // A value the program writes itself leaves the mark as it was.
  const x_value_def other = text_value("Other");
  xw_put_field(panel, 3, &other);
  EXPECT_TRUE(ar_field_changed(panel, 3));
  xw_init_fields(panel, 3, 3);
  EXPECT_FALSE(ar_field_changed(panel, 3));
  EXPECT_EQ(ar_field_text_to_bstr(panel, 3).str(), "");
  xw_cls_window(panel);
  EXPECT_EQ(ar_field_text_to_bstr(panel, 3).str(), "") << "a closed window has no text";
}

TEST(PanelFields, TheLeftOfATextCountsCharactersNotBytes) {
  EXPECT_EQ(ar_bstr_left_to_text(BSTR("Zoë Renovations"), 3), "Zoë");
  EXPECT_EQ(ar_bstr_left_to_text(BSTR("3F2504E0-4F89-11D3-9A0C-0305E82C3301-extra"), 36),
            "3F2504E0-4F89-11D3-9A0C-0305E82C3301");
  EXPECT_EQ(ar_bstr_left_to_text(BSTR("short"), 36), "short");
  EXPECT_EQ(ar_bstr_left_to_text(BSTR("none"), 0), "");
}

}  // namespace

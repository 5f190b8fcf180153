/*
 * Reads and writes single panel fields through the window library and turns their texts into COM
 * strings and back, keeping no state between calls.
 */
#include "app/panel_fields.h"

#include "platform/ui/window.h"

bool ar_field_changed(short panel, short field) {
  xw_field_def def{};
  return xw_get_field_def(panel, field, &def) == XW_OK && def.changed != 0;
}

bool ar_set_field_changed(short panel, short field, const x_value_def* value) {
  if (!value || xw_put_field(panel, field, value) != XW_OK) return false;
  xw_wr_fields(panel, field, field);
  xw_field_def def{};
  // The whole definition is read first, so that writing it back alters the changed mark and leaves
  // the field's other attributes alone.
  xw_get_field_def(panel, field, &def);
  def.changed = 1;
  xw_chg_field(panel, field, &def);
  return true;
}

BSTR ar_field_text_to_bstr(short panel, short field) {
  x_value_def value;
  x_clear_value(value);
  if (xw_get_field(panel, field, &value) != XW_OK) return BSTR();
  return BSTR(x_get_alpha(value));
}

// With n = 2 the bytes 61 C3 A9 62 give end = 1, then 3, so three bytes stay.
std::string ar_bstr_left_to_text(BSTR text, size_t n) {
  std::string taken = text.str();
  size_t end = 0;
  // A character is its lead byte and the continuation bytes (10xxxxxx) after it.
  for (size_t characters = 0; end < taken.size() && characters < n; ++characters) {
    ++end;
    while (end < taken.size() && (static_cast<unsigned char>(taken[end]) & 0xC0) == 0x80) ++end;
  }
  taken.resize(end);
  return taken;
}

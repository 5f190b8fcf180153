// The platform's value types: the value record that carries one field value between a record,
// a panel field, a grid cell and the program, and its 6-byte date.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A calendar date; all zero is "no date".
struct x_date_type {
  short year;
  short month;
  short day;
};
static_assert(sizeof(x_date_type) == 6);

inline bool operator==(const x_date_type& a, const x_date_type& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

// Longest text a value carries (without its terminating zero).
inline constexpr int X_ALPHA_LEN = 82;

// Flag bits of x_value_def::flags.
enum : unsigned short {
  X_VALUE_NULL = 0x0001,    // the field has no value (an empty grid cell, an unset field)
  X_VALUE_CHANGED = 0x0002, // set by the window system when the user changed the value
};

// One value: text, number (amounts in whole cents), date and flags. Which member is
// meaningful depends on the field's type.
struct x_value_def {
  char alpha[X_ALPHA_LEN + 1];
  double number;
  x_date_type date;
  unsigned short flags;
};

// Clears every member.
void x_clear_value(x_value_def& v);
// Copies text into v.alpha, cut to X_ALPHA_LEN bytes; answers false when it had to cut.
bool x_set_alpha(x_value_def& v, std::string_view text);
inline std::string x_get_alpha(const x_value_def& v) { return std::string(v.alpha); }
// Whether text is well-formed UTF-8: no stray or missing continuation bytes, no overlong form,
// no surrogate, nothing above U+10FFFF.
bool x_valid_utf8(std::string_view text);

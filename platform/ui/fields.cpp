// Field values: how a value is shown and how a typed text becomes a value.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "platform/base/date.h"
#include "platform/text/format.h"
#include "platform/ui/desktop.h"

namespace ui {

namespace {

// The casts matter because isspace is undefined for a negative char, which a byte above 127 is
// where char is signed. The two loops stop at each other, so text made of blanks alone gives an
// empty string.
std::string Trim(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return std::string(text.substr(b, e - b));
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A decimal number: digits with an optional sign and point.
std::optional<double> ParseDecimal(const std::string& plain) {
  if (plain.empty()) return std::nullopt;
  // The sign is stepped over only for the scan; strtod below still reads it from the whole string.
  size_t i = plain[0] == '-' || plain[0] == '+' ? 1 : 0;
  bool digit = false, point = false;
  for (; i < plain.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(plain[i]))) {
      digit = true;
    } else if (plain[i] == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  // Refuses "-", "." and "+.", which get through the loop without a single digit.
  if (!digit) return std::nullopt;
  // strtod would also take exponents, hexadecimal, "inf" and "nan"; the scan above has already
  // refused them, so it sees nothing but digits, a sign and a point.
  const double number = std::strtod(plain.c_str(), nullptr);
  if (!std::isfinite(number)) return std::nullopt;  // more digits than a double holds
  return number + 0.0;                              // "-0" is 0
}

// A rate is stored as the fraction times 1,000,000: a percent is 10,000 of its units, and the
// four places of a percent are the most it holds.
constexpr double kRateUnitsPerPercent = XW_RATE_WHOLE / 100;
constexpr short kRatePlaces = 4;

// The places after the point of a decimal number, trailing zeros not counted.
size_t DecimalPlaces(const std::string& plain) {
  // For "1.250" the point is at 1 and the last character other than 0 is at 3, which gives 2
  // places. For "2.000" that last character is the point itself, which gives 0.
  const size_t point = plain.find('.');
  if (point == std::string::npos) return 0;
  const size_t last = plain.find_last_not_of('0');
  return last > point ? last - point : 0;
}

}  // namespace

// Strips what a caption carries beyond its words: the key marks & and ~, anything from a tab on,
// and a closing "...". A doubled && stands for one real ampersand, so "&Save &&Exit...\tF2"
// becomes "Save &Exit".
std::string PlainCaption(std::string_view caption) {
  std::string plain;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '\t') break;
    if (caption[i] == '~') continue;
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') plain += caption[++i];
      continue;
    }
    plain += caption[i];
  }
  if (plain.size() >= 3 && plain.compare(plain.size() - 3, 3, "...") == 0) plain.resize(plain.size() - 3);
  return Trim(plain);
}

// The null flag blanks only numbers, amounts and rates; the other types show emptiness through the
// value itself. A rate is divided back into a percent, so 82,500 stored units are formatted as
// 8.25.
std::string FormatValueOf(const Field& field, const x_value_def& value) {
  const bool null = value.flags & X_VALUE_NULL;
  switch (field.def.type) {
    case XW_NUMBER:
      return null ? "" : xk_format_number(value.number, field.def.decimals);
    case XW_MONEY:
      return null ? "" : xk_format_amount(value.number);
    case XW_RATE:
      return null ? "" : xk_format_number(value.number / kRateUnitsPerPercent, kRatePlaces);
    case XW_DATE:
      return xk_format_date(value.date);
    case XW_CHOICE: {
      const long position = std::lround(value.number);
      // Positions count from 1, and 0 means nothing is chosen. A position past the end also shows
      // as blank, so the index below stays inside the vector.
      if (position < 1 || position > static_cast<long>(field.choices.size())) return "";
      return field.choices[position - 1];
    }
    case XW_CHECK:
      return value.number != 0 ? "1" : "0";
    case XW_LIST: {
      const long line = std::lround(value.number);
      if (line < 1 || line > static_cast<long>(field.lines.size())) return "";
      return field.lines[line - 1].text;
    }
    default:
      // Alpha and text fields end up here. For a text field this is only the part kept in the
      // value, not the whole of Field::text.
      return value.alpha;
  }
}

// A refusal returns nullopt and puts the reason into *error, so error must not be null. The value
// starts zeroed and each case fills in only its own member.
std::optional<x_value_def> ParseValue(const Field& field, std::string_view typed, std::string* error) {
  // A value is kept as a C string: a NUL would cut it short where it stands, losing what follows.
  if (const size_t nul = typed.find('\0'); nul != std::string_view::npos) {
    *error = "takes no NUL character (character " + std::to_string(nul + 1) + " of the text typed)";
    return std::nullopt;
  }
  x_value_def value{};
  // Blanks typed into an alpha or text field belong to the value and count towards its length. For
  // the other types they are trimmed first, so blanks alone are treated as an empty entry.
  const std::string text = field.def.type == XW_ALPHA || field.def.type == XW_TEXT ? std::string(typed) : Trim(typed);
  switch (field.def.type) {
    case XW_ALPHA:
    case XW_TEXT: {
      // A field defined without a positive length is limited by its width instead.
      const size_t most = static_cast<size_t>(field.def.length > 0 ? field.def.length : field.def.width);
      // A text field keeps its whole text beside the value (Field::text).
      const size_t limit = field.def.type == XW_TEXT ? most : std::min<size_t>(most, X_ALPHA_LEN);
      if (text.size() > limit) {
        *error = "takes at most " + std::to_string(limit) + " characters";
        return std::nullopt;
      }
      x_set_alpha(value, text);
      return value;
    }
    case XW_MONEY: {
      // An empty entry becomes null and not 0. ValueEmpty relies on this flag to tell a blank
      // amount from a typed zero.
      if (text.empty()) {
        value.flags = X_VALUE_NULL;
        return value;
      }
      const short status = xk_unformat_amount(text, &value.number);
      if (status == XK_OK) return value;
      *error = "\"" + text + "\" " + (status == XK_OUT_OF_RANGE ? "is " + xk_amount_range_reason() : "is not an amount");
      return std::nullopt;
    }
    case XW_NUMBER:
    case XW_RATE: {
      if (text.empty()) {
        value.flags = X_VALUE_NULL;
        return value;
      }
      const bool rate = field.def.type == XW_RATE;
      // A percent may be typed with its sign.
      const std::string digits = rate && text.back() == '%' ? Trim(text.substr(0, text.size() - 1)) : text;
      // "7.5 %" is parsed as 7.5, the inner blank going with the second Trim. A "%" alone leaves
      // an empty string, which ParseDecimal refuses.
      std::optional<double> number = ParseDecimal(digits);
      if (!number) {
        *error = "\"" + text + "\" is not " + (rate ? "a percent" : "a number");
        return std::nullopt;
      }
      // A number with more places than the field shows is refused, not rounded: the field
      // cannot hold it.
      const size_t decimals = rate ? kRatePlaces : std::max<short>(field.def.decimals, 0);
      // Trailing zeros do not count, so 2.50 is accepted by a field with one decimal place while
      // 2.55 is not.
      if (DecimalPlaces(digits) > decimals) {
        *error = "\"" + text + "\" " +
                 (decimals == 0 ? std::string("is not a whole number")
                                : "has more than " + std::to_string(decimals) + " decimal places");
        return std::nullopt;
      }
      // The product with 10,000 can miss a whole unit by a binary rounding error, and round puts
      // it back. No typed digit is lost, since the check above lets at most four places through.
      value.number = rate ? std::round(*number * kRateUnitsPerPercent) : *number;
      return value;
    }
    case XW_DATE:
      if (xk_unformat_date(text, &value.date) != XK_OK) {
        *error = "\"" + text + "\" is not a date";
        return std::nullopt;
      }
      return value;
    case XW_CHOICE: {
      // The number stays 0, which means no choice and is what ValueEmpty tests for.
      if (text.empty()) return value;
      // Captions are tried before positions, without regard to case or key marks. With the choices
      // "2" and "1", typing 1 therefore selects the second item. Among equal captions the first
      // one wins.
      for (size_t i = 0; i < field.choices.size(); ++i) {
        if (Lower(PlainCaption(field.choices[i])) == Lower(PlainCaption(text))) {
          value.number = static_cast<double>(i + 1);
          return value;
        }
      }
      // Text that matches no caption may still be a position from 1 to the number of choices. It
      // must be whole: 2.0 is taken, 2.5 is refused.
      std::optional<double> position = ParseDecimal(text);
      if (position && *position >= 1 && *position <= static_cast<double>(field.choices.size()) &&
          *position == std::floor(*position)) {
        value.number = *position;
        return value;
      }
      *error = "has no item \"" + text + "\"";
      return std::nullopt;
    }
    case XW_CHECK: {
      const std::string word = Lower(text);
      if (word == "1" || word == "x" || word == "yes" || word == "on" || word == "true") {
        // The "no" words and an empty entry need no assignment, because the value already holds 0.
        value.number = 1;
      } else if (!(word.empty() || word == "0" || word == "no" || word == "off" || word == "false")) {
        *error = "is a check box: type 1 or 0";
        return std::nullopt;
      }
      return value;
    }
    default:
      *error = "takes no typed text";
      return std::nullopt;
  }
}

// A typed 0 does not make a number field empty, since only the null flag counts there. A choice,
// list or check box is empty at 0, so an unchecked box counts as empty.
bool ValueEmpty(const Field& field) {
  switch (field.def.type) {
    case XW_NUMBER:
    case XW_MONEY:
    case XW_RATE:
      return field.value.flags & X_VALUE_NULL;
    case XW_DATE:
      return xd_empty_date(field.value.date);
    case XW_CHOICE:
    case XW_CHECK:
    case XW_LIST:
      return field.value.number == 0;
    default:
      return Trim(field.value.alpha).empty();
  }
}

}  // namespace ui

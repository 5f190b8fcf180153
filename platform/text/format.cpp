/*
 * Converts codes, amounts, numbers and dates between the text a user sees or types and the form
 * the program keeps. Code masks are parsed once into sections and held in a table shared by the
 * whole process; the code functions look a mask up there, turn a section number into a range of
 * sections, and work on the code without its separators. Amounts are whole cents held in a double.
 * The reading functions answer a status, and those for amounts and dates leave the result
 * untouched unless the text was accepted.
 */
#include "platform/text/format.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>

#include "platform/base/date.h"
#include "platform/base/money.h"

namespace {

// The whole units of the largest amount: more typed digits need not be kept.
constexpr std::int64_t kMostUnits = static_cast<std::int64_t>(ZC_MAX_CENTS) / 100;

bool is_placeholder(char c) { return c == '9' || c == 'A' || c == 'X'; }

// A mask taken apart: its sections and what separates them.
struct Section {
  std::string placeholders;  // the code positions of the section
  char separator_before = 0; // 0 for the first section
};

// For the mask "99-9999" the sections are "99" and "9999", the second with '-' before it, and the
// separators are "-".
struct Format {
  xk_format_def def;
  std::vector<Section> sections;  // empty when the mask is empty
  std::string separators;         // every separator character of the mask
};

// Takes a mask apart, or answers nullopt when the definition breaks a rule. An empty mask is
// accepted and gives no sections.
std::optional<Format> parse(const xk_format_def& def) {
  if (def.code < 1 || def.code > 999) return std::nullopt;
  Format format{def, {}, {}};
  int positions = 0;
  // A separator waits here until the next placeholder opens a section with it. One still waiting
  // when another separator or the end of the mask comes is therefore misplaced.
  char pending_separator = 0;
  for (size_t i = 0; i < def.mask.size(); ++i) {
    const char c = def.mask[i];
    if (is_placeholder(c)) {
      if (format.sections.empty() || pending_separator != 0) {
        format.sections.push_back(Section{{}, pending_separator});
        pending_separator = 0;
      }
      format.sections.back().placeholders += c;
      ++positions;
      continue;
    }
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || std::isspace(u) || std::iscntrl(u) || u >= 0x80) return std::nullopt;
    if (format.sections.empty() || pending_separator != 0) return std::nullopt;  // leading or doubled
    pending_separator = c;
    if (format.separators.find(c) == std::string::npos) format.separators += c;
  }
  if (pending_separator != 0 || positions > XK_CODE_LEN) return std::nullopt;  // trailing separator
  const int sections = static_cast<int>(format.sections.size());
  if (def.prefix_sections < 0 || def.prefix_sections > 3) return std::nullopt;
  // At least one section must remain after the prefix, so the base part of a prefixed mask is not
  // empty.
  if (def.prefix_sections > 0 && def.prefix_sections >= sections) return std::nullopt;
  return format;
}

// Each definition must be one that parse accepts, since its result is used without a test. Of two
// definitions with the same code the first stays.
std::map<short, Format> make_formats(const std::vector<xk_format_def>& defs) {
  std::map<short, Format> formats;
  for (const auto& def : defs) formats.emplace(def.code, *parse(def));
  return formats;
}

std::map<short, Format>& formats() {
  static std::map<short, Format> table = make_formats(xk_default_formats());
  return table;
}

// The pointer leads into the shared table: xk_reset_formats makes it invalid, and setting the same
// code again changes what it points to. Use it at once and do not keep it.
const Format* format_of(short code) {
  const auto it = formats().find(code);
  return it == formats().end() ? nullptr : &it->second;
}

// Sections [first, last) that a section number stands for; nullopt for an unknown number.
struct Range {
  int first = 0;
  int last = 0;
  bool empty() const { return first >= last; }
};

// Separates two cases that callers treat differently: nullopt is a section number that does not
// exist, an empty range is a known one that this mask lacks. With "99-9999" and one prefix
// section, XK_PREFIX is [0, 1), XK_BASE is [1, 2), and section 2 is empty.
std::optional<Range> range_of(const Format& format, short section) {
  const int count = static_cast<int>(format.sections.size());
  const int prefix = format.def.prefix_sections;
  switch (section) {
    case XK_WHOLE: return Range{0, count};
    case 1: case 2: case 3: return section <= prefix ? Range{section - 1, section} : Range{};
    case XK_PREFIX: return Range{0, prefix};
    case XK_BASE: return Range{prefix, count};
    case XK_PREFIX_1_2: return Range{0, std::min(2, prefix)};
    case XK_PREFIX_1_3: return Range{0, std::min(3, prefix)};
    default: return std::nullopt;
  }
}

int positions_before(const Format& format, int section) {
  int positions = 0;
  for (int s = 0; s < section; ++s) positions += static_cast<int>(format.sections[s].placeholders.size());
  return positions;
}

// Strips spaces at both ends, but no tabs or other white space.
std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') + 1 - first));
}

// The code characters of text: trimmed, without the mask's separators.
std::string code_characters(const Format* format, std::string_view text) {
  std::string code = trimmed(text);
  if (format == nullptr || format->separators.empty()) return code;
  std::erase_if(code, [&](char c) { return format->separators.find(c) != std::string::npos; });
  return code;
}

// '9' takes a digit and 'A' a letter; the remaining placeholder, 'X', takes any printable
// character, a space included.
bool fits(char placeholder, char c) {
  const auto u = static_cast<unsigned char>(c);
  if (placeholder == '9') return std::isdigit(u) != 0;
  if (placeholder == 'A') return std::isalpha(u) != 0;
  return std::isprint(u) != 0;
}

}  // namespace

std::vector<xk_format_def> xk_default_formats() {
  return {
      {XK_CUSTOMER, "XXXXXXXXXX", 0},   {XK_CONTACT, "XXXXXXXXXXXX", 0},
      {XK_CONTRACT, "XXXXXXXXXX", 0},   {XK_CONTRACT_ITEM, "XXXXXXXXXX", 0},
      {XK_INVOICE, "XXXXXXXXXXXX", 0},  {XK_JOB, "XXXXXXXXXX", 0},
      {XK_COST_CODE, "XXXX-XXXXX", 0},  {XK_GL_ACCOUNT, "99-9999", 1},
  };
}

// Masks set since the start are lost, and codes outside the defaults become unknown again.
void xk_reset_formats() { formats() = make_formats(xk_default_formats()); }

bool xk_get_format(short format, xk_format_def* def) {
  const Format* f = format_of(format);
  if (f == nullptr) return false;
  *def = f->def;
  return true;
}

// A refused definition leaves the earlier mask of that code in force.
bool xk_set_format(const xk_format_def& def) {
  auto parsed = parse(def);
  if (!parsed) return false;
  formats().insert_or_assign(def.code, std::move(*parsed));
  return true;
}

// Spreads the code over the sections of the range and puts the separators back. With "99-9999" the
// whole code "123456" becomes "12-3456", and "123" becomes "12-3". Separators already in the text
// are dropped first, so formatting twice gives the same result.
short xk_format_field(short format, short section, std::string* text) {
  const Format* f = format_of(format);
  // An unknown format counts as an empty range: the text is then just trimmed and held to
  // XK_CODE_LEN.
  const auto range = f ? range_of(*f, section) : std::optional<Range>(Range{});
  if (!range) return XK_BAD_SECTION;
  const std::string code = code_characters(f, *text);
  if (range->empty()) {
    *text = code;
    return code.size() > static_cast<size_t>(XK_CODE_LEN) ? XK_TOO_LONG : XK_OK;
  }
  std::string out;
  size_t used = 0;
  // Stopping when the code runs out keeps a separator from trailing: "12" stays "12", not "12-".
  for (int s = range->first; s < range->last && used < code.size(); ++s) {
    const Section& part = f->sections[s];
    // The first section of the range gets no separator, so a base part alone reads "3456" and not
    // "-3456".
    if (s > range->first) out += part.separator_before;
    const size_t take = std::min(part.placeholders.size(), code.size() - used);
    out += code.substr(used, take);
    used += take;
  }
  // Surplus characters are kept at the end so that nothing typed is lost: "1234567" becomes
  // "12-34567" and is reported as too long.
  out += code.substr(used);
  *text = out;
  return used < code.size() ? XK_TOO_LONG : XK_OK;
}

// Brings the text back to bare code characters and checks each against its placeholder. The
// stripped text is stored before the checks, so it has changed even when the answer is XK_TOO_LONG
// or XK_BAD_CHARACTER. A code shorter than the mask passes.
short xk_unformat_field(short format, short section, std::string* text) {
  const Format* f = format_of(format);
  const auto range = f ? range_of(*f, section) : std::optional<Range>(Range{});
  if (!range) return XK_BAD_SECTION;
  *text = code_characters(f, *text);
  if (range->empty()) return text->size() > static_cast<size_t>(XK_CODE_LEN) ? XK_TOO_LONG : XK_OK;
  std::string placeholders;
  for (int s = range->first; s < range->last; ++s) placeholders += f->sections[s].placeholders;
  if (text->size() > placeholders.size()) return XK_TOO_LONG;
  for (size_t i = 0; i < text->size(); ++i)
    if (!fits(placeholders[i], (*text)[i])) return XK_BAD_CHARACTER;
  return XK_OK;
}

// The characters a formatted part takes up: for "99-9999" the whole is 7, six placeholders and one
// separator, and the base is 4. An unknown format, an empty mask or a missing section gives 0.
short xk_width(short format, short section) {
  const Format* f = format_of(format);
  if (f == nullptr) return 0;
  const auto range = range_of(*f, section);
  if (!range || range->empty()) return 0;
  int width = range->last - range->first - 1;  // the separators between the sections
  for (int s = range->first; s < range->last; ++s) width += static_cast<int>(f->sections[s].placeholders.size());
  return static_cast<short>(width);
}

short xk_multi_section(short format) {
  const Format* f = format_of(format);
  return f != nullptr && f->sections.size() > 1 ? 1 : 0;
}

// Counts the prefix sections, not all sections of the mask: "99-9999" with one prefix section
// answers 1. xk_prefixed relies on this.
short xk_num_sections(short format) {
  const Format* f = format_of(format);
  return f == nullptr ? 0 : f->def.prefix_sections;
}

short xk_prefixed(short format) { return xk_num_sections(format) > 0 ? 1 : 0; }

// Cuts a part out by position, counting code characters without separators. With "99-9999" the
// code "12-3456" gives "12" as prefix and "3456" as base. The characters are not checked against
// the placeholders.
short xk_get_section(short format, short section, std::string_view code, std::string* part) {
  const Format* f = format_of(format);
  const auto range = f ? range_of(*f, section) : std::optional<Range>(Range{});
  if (!range) return XK_BAD_SECTION;
  const std::string characters = code_characters(f, code);
  if (f == nullptr || f->sections.empty()) {
    // Without a mask the whole code is the base part.
    *part = section == XK_WHOLE || section == XK_BASE ? characters : std::string();
    return XK_OK;
  }
  if (range->empty()) {
    part->clear();
    return XK_OK;
  }
  // A code that ends before this position has nothing in the part, which then comes out empty.
  const size_t from = static_cast<size_t>(positions_before(*f, range->first));
  // A part that runs to the end of the mask keeps characters beyond it, as formatting does.
  const bool to_end = range->last == static_cast<int>(f->sections.size());
  const size_t count = static_cast<size_t>(positions_before(*f, range->last)) - from;
  *part = from >= characters.size() ? std::string() : characters.substr(from, to_end ? std::string::npos : count);
  return XK_OK;
}

std::string xk_format_amount(double cents) {
  const double rounded = zc_round(cents);
  if (!zc_in_range(rounded)) return XK_OUT_OF_RANGE_TEXT;
  const auto whole = static_cast<long long>(rounded);
  // The sign is removed in unsigned arithmetic, where negating even the smallest integer is well
  // defined.
  const unsigned long long magnitude = whole < 0 ? 0ULL - static_cast<unsigned long long>(whole) : whole;
  std::string units = std::to_string(magnitude / 100);
  // Separators go in from the right, so each insertion leaves the positions further left valid:
  // "1234567" becomes "1234,567" and then "1,234,567". Stopping above 0 avoids a leading comma.
  for (int at = static_cast<int>(units.size()) - 3; at > 0; at -= 3) units.insert(static_cast<size_t>(at), ",");
  char decimals[4];
  std::snprintf(decimals, sizeof decimals, "%02llu", magnitude % 100);
  return (whole < 0 ? "-" : "") + units + "." + decimals;
}

std::string xk_amount_range_reason() {
  return std::string(XK_OUT_OF_RANGE_TEXT) + " (the largest amount is " + xk_format_amount(ZC_MAX_CENTS) + ")";
}

// Reads an optional minus, units with or without thousands separators, and up to two decimals.
// "-1,234.5" gives -123450 and "12." gives 1200, while "." alone is refused and blank text counts
// as zero.
short xk_unformat_amount(std::string_view text, double* cents) {
  const std::string t = trimmed(text);
  if (t.empty()) {
    *cents = 0.0;
    return XK_OK;
  }
  size_t i = 0;
  const bool negative = i < t.size() && t[i] == '-';
  if (negative) ++i;
  std::int64_t units = 0, fraction = 0;
  int unit_digits = 0, fraction_digits = 0;
  int group = -1;  // digits since the last thousands separator; -1 before the first one
  for (; i < t.size() && t[i] != '.'; ++i) {
    if (t[i] == ',') {
      // "1,234": a separator follows one to three digits and then every three.
      if (unit_digits == 0 || (group != -1 && group != 3)) return XK_BAD_CHARACTER;
      // Refuses "1234,567": the group before the first separator has at most three digits.
      if (group == -1 && unit_digits > 3) return XK_BAD_CHARACTER;
      group = 0;
      continue;
    }
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return XK_BAD_CHARACTER;
    ++unit_digits;
    if (group != -1) ++group;
    // Digits beyond the range are still read, to tell a bad character from a large amount.
    if (units <= kMostUnits) units = units * 10 + (t[i] - '0');
  }
  // The last group must be complete too, so "1,23" is refused.
  if (group != -1 && group != 3) return XK_BAD_CHARACTER;
  if (i < t.size()) {
    for (++i; i < t.size(); ++i) {
      // A third decimal is an error and is not rounded away.
      if (!std::isdigit(static_cast<unsigned char>(t[i])) || ++fraction_digits > 2) return XK_BAD_CHARACTER;
      fraction = fraction * 10 + (t[i] - '0');
    }
  }
  if (unit_digits + fraction_digits == 0) return XK_BAD_CHARACTER;
  // A single decimal means tenths: ".5" is 50 cents.
  if (fraction_digits == 1) fraction *= 10;
  // Tested before the multiplication by 100. The units stopped growing once they passed the limit,
  // so a long row of digits cannot overflow them.
  if (units > kMostUnits) return XK_OUT_OF_RANGE;
  const std::int64_t value = units * 100 + fraction;
  if (!zc_in_range(static_cast<double>(value))) return XK_OUT_OF_RANGE;
  *cents = static_cast<double>(negative ? -value : value);
  return XK_OK;
}

// Rounds on the decimal digits, half away from zero, instead of on the binary value. With 2
// decimals 1.005 gives the digits "100" and the dropped digit '5', which raises them to "101",
// shown as "1.01".
std::string xk_format_number(double value, int decimals) {
  if (!std::isfinite(value)) return XK_OUT_OF_RANGE_TEXT;
  decimals = std::clamp(decimals, 0, 9);
  // The shortest digits that read back as the value, without exponent: "1.005", not the
  // binary 1.00499999999999989...
  char shortest[400];
  // The sign is left out here and added back at the end, so the rounding works on the magnitude.
  const auto written = std::to_chars(shortest, shortest + sizeof shortest, std::fabs(value), std::chars_format::fixed);
  const std::string_view text(shortest, static_cast<size_t>(written.ptr - shortest));
  const size_t point = std::min(text.find('.'), text.size());
  // The digits of the magnitude times 10^decimals, and the first digit dropped.
  std::string digits(text.substr(0, point));
  for (int place = 1; place <= decimals; ++place)
    digits += point + place < text.size() ? text[point + place] : '0';
  const size_t dropped = point + 1 + static_cast<size_t>(decimals);
  if (dropped < text.size() && text[dropped] >= '5') {
    // The carry turns nines to zeros from the right. With 1 decimal 9.99 has the digits "99",
    // which become "00" and, with a 1 put in front, "100": shown as "10.0".
    size_t at = digits.size();
    while (at > 0 && digits[at - 1] == '9') digits[--at] = '0';
    if (at == 0) digits.insert(digits.begin(), '1');
    else ++digits[at - 1];
  }
  // Counted after the carry, which may have added a digit in front.
  const size_t whole_digits = digits.size() - static_cast<size_t>(decimals);
  std::string shown = digits.substr(0, whole_digits);
  if (decimals > 0) shown += "." + digits.substr(whole_digits);
  // A negative value that rounds to zero loses its sign: -0.004 with 2 decimals is "0.00".
  const bool zero = digits.find_first_not_of('0') == std::string::npos;
  return value < 0 && !zero ? "-" + shown : shown;
}

std::string xk_format_date(const x_date_type& date) {
  if (xd_empty_date(date)) return {};
  char text[24];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", date.month, date.day, date.year);
  return text;
}

// Accepts month/day/year or, when the text holds a '-', what xd_from_iso reads. Blank text is the
// empty date 0, 0, 0 and counts as success.
short xk_unformat_date(std::string_view text, x_date_type* date) {
  const std::string t = trimmed(text);
  if (t.empty()) {
    *date = x_date_type{0, 0, 0};
    return XK_OK;
  }
  if (t.find('-') != std::string::npos) {
    const auto iso = xd_from_iso(t);
    if (!iso) return XK_BAD_CHARACTER;
    *date = *iso;
    return XK_OK;
  }
  // M/D/Y: three groups of digits.
  int parts[3] = {0, 0, 0};
  size_t digits[3] = {0, 0, 0};
  int part = 0;
  for (char c : t) {
    if (c == '/') {
      if (++part > 2) return XK_BAD_CHARACTER;
    } else if (std::isdigit(static_cast<unsigned char>(c)) && digits[part] < 4) {
      parts[part] = parts[part] * 10 + (c - '0');
      ++digits[part];
    } else {
      return XK_BAD_CHARACTER;
    }
  }
  if (part != 2 || digits[0] == 0 || digits[0] > 2 || digits[1] == 0 || digits[1] > 2 ||
      (digits[2] != 2 && digits[2] != 4))
    return XK_BAD_CHARACTER;
  int year = parts[2];
  // Two-digit years below 50 belong to the 2000s: 49 is 2049 and 50 is 1950.
  if (digits[2] == 2) year += year < 50 ? 2000 : 1900;
  const x_date_type read{static_cast<short>(year), static_cast<short>(parts[0]), static_cast<short>(parts[1])};
  // The digit groups alone would let month 13 through, so the assembled date is checked before it
  // is stored.
  if (!xd_valid_date(read)) return XK_BAD_CHARACTER;
  *date = read;
  return XK_OK;
}

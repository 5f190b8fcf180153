// Field formats: how codes (customers, contracts, jobs, accounts ...) are shown and typed, and
// how amounts and dates are shown.
//
// A code is stored unformatted, at most XK_CODE_LEN characters, and shown through the mask of
// its custom format, a company setting kept in the control file. A mask is made of code
// positions and separators: "9" a digit, "A" a letter, "X" any character; every other
// character is a separator, one between two sections ("99-9999" has sections "99" and "9999").
// An empty mask shows codes as stored. The first prefix_sections sections of a mask (at most 3)
// form the code's prefix part, the rest its base part; general-ledger accounts use this for
// company prefixes.
//
// Section numbers, as the format calls take them: 0 the whole code; 1, 2, 3 the first, second
// and third prefix section; 6 the prefix part; 7 the base part; 9 prefix sections 1 and 2;
// 10 prefix sections 1 to 3. A section the format does not have is empty (width 0).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/value.h"

inline constexpr int XK_CODE_LEN = 12;

// Custom format codes.
enum : short {
  XK_GL_ACCOUNT = 9,
  XK_JOB = 16,
  XK_COST_CODE = 18,
  XK_CUSTOMER = 300,
  XK_CONTACT = 301,
  XK_CONTRACT = 303,
  XK_CONTRACT_ITEM = 304,
  XK_INVOICE = 306,  // invoice numbers, and the draw numbers made from them
};

// Section numbers.
enum : short {
  XK_WHOLE = 0,
  XK_PREFIX = 6,
  XK_BASE = 7,
  XK_PREFIX_1_2 = 9,
  XK_PREFIX_1_3 = 10,
};

// Statuses of the format calls.
enum : short {
  XK_OK = 0,
  XK_TOO_LONG = 1,      // more characters than the format's positions; none is dropped
  XK_BAD_CHARACTER = 2, // a character where the mask wants a digit or a letter
  XK_BAD_SECTION = 3,   // not one of the section numbers above
  XK_OUT_OF_RANGE = 4,  // an amount beyond ZC_MAX_CENTS either side of zero
};

struct xk_format_def {
  short code = 0;
  std::string mask;
  short prefix_sections = 0;
  bool operator==(const xk_format_def&) const = default;
};

// Formats an unformatted code (a formatted one is taken too) with the mask of a section, in
// place. Characters beyond the mask follow the last section (XK_TOO_LONG). A code whose
// format has no mask, or no custom format at all, is only trimmed.
short xk_format_field(short format, short section, std::string* text);
// Takes a typed code to its stored form in place: trimmed, the mask's separators removed.
// XK_TOO_LONG and XK_BAD_CHARACTER leave the whole unformatted text, so that nothing typed is
// lost silently; the caller refuses it.
short xk_unformat_field(short format, short section, std::string* text);
// Width of a section shown formatted (separators included); 0 when the format has no mask or
// not that section.
short xk_width(short format, short section);
// 1 when the format's mask has more than one section.
short xk_multi_section(short format);
// Number of prefix sections (0 when the format has no prefix).
short xk_num_sections(short format);
// 1 when the format has a prefix part.
short xk_prefixed(short format);
// The unformatted characters of one section of a code (formatted or not) into *part, by
// position: section 7 of "01-0100" with mask "99-9999" and one prefix section is "0100".
short xk_get_section(short format, short section, std::string_view code, std::string* part);

// The company's format for a code; false when the code has none.
bool xk_get_format(short format, xk_format_def* def);
// Sets a format. False, changing nothing, for a code outside 1 to 999, a mask with more than
// XK_CODE_LEN positions, a mask that starts or ends with a separator or has two separators in a
// row, a separator that is a letter, digit, blank or control character, or prefix_sections
// outside 0 to 3 or not less than the number of sections.
bool xk_set_format(const xk_format_def& def);
// The formats a company starts with (XK_* codes above).
std::vector<xk_format_def> xk_default_formats();
// Back to the formats a company starts with.
void xk_reset_formats();

// Amounts are doubles of whole cents, shown as units with two decimals and thousands
// separators: 123456 -> "1,234.56", -5 -> "-0.05". An amount beyond ZC_MAX_CENTS either side of
// zero, or no number at all, is never shown as digits: it shows XK_OUT_OF_RANGE_TEXT.
std::string xk_format_amount(double cents);
inline constexpr const char* XK_OUT_OF_RANGE_TEXT = "out of range";
// Why an amount beyond the range is refused, wherever it is met: "out of range (the largest
// amount is 10,000,000,000,000.00)".
std::string xk_amount_range_reason();
// Reads an amount typed as units ("1234.5", "1,234.56", "-12", ".5"; blank is 0) into whole cents.
// Leaving *cents unchanged: XK_BAD_CHARACTER for anything else or more than two decimals,
// XK_OUT_OF_RANGE for an amount beyond ZC_MAX_CENTS either side of zero.
short xk_unformat_amount(std::string_view text, double* cents);
// A number with `decimals` places (0 to 9), rounded as amounts are: halves away from zero, on
// the digits the value was typed or computed with (1.005 -> "1.01", -1.005 -> "-1.01"), never
// "-0.00". Infinity and NaN show XK_OUT_OF_RANGE_TEXT.
std::string xk_format_number(double value, int decimals);
// Dates are shown "MM/DD/YYYY"; the empty date as "".
std::string xk_format_date(const x_date_type& date);
// Reads "M/D/YYYY", "M/D/YY" (years 00 to 49 are 2000 to 2049, 50 to 99 are 1950 to 1999),
// "YYYY-MM-DD", or "" (the empty date). XK_BAD_CHARACTER, leaving *date unchanged, for
// anything else or a day the calendar does not have.
short xk_unformat_date(std::string_view text, x_date_type* date);

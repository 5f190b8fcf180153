/*
 * Checks the conversion of codes, amounts, numbers and dates between the form they are stored in
 * and the form the user sees. Codes follow a mask per format, which tests replace through
 * xk_set_format, and the conversion changes the text in place and returns a status. A code that
 * does not fit still comes back converted, with the status telling what is wrong. Amounts and
 * dates behave differently: a refused text leaves the caller's value as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/text/format.h"

namespace {

class Formats : public ::testing::Test {
 protected:
  // The masks are shared by the whole process, so the defaults are put back before the next test
  // sees them.
  void TearDown() override { xk_reset_formats(); }
};

// Takes the text by value, as the conversion works in place, and returns the result also when an
// error status is expected, so that callers can check what became of the text.
std::string Formatted(short format, short section, std::string text, short expected = XK_OK) {
  EXPECT_EQ(xk_format_field(format, section, &text), expected) << text;
  return text;
}

std::string Unformatted(short format, short section, std::string text, short expected = XK_OK) {
  EXPECT_EQ(xk_unformat_field(format, section, &text), expected) << text;
  return text;
}

TEST_F(Formats, RoundTripForEveryCustomFormat) {
  struct Case {
    short format;
    const char* mask;  // nullptr: the default format
    // How many of the mask's leading sections form the prefix; the rest is the base.
    // "9-99-99-9999" with 3 has the base 9999.
    short prefix_sections;
    const char* stored;
    const char* shown;
  };
  const Case cases[] = {
      {XK_CUSTOMER, nullptr, 0, "ACME", "ACME"},
      {XK_CUSTOMER, "AAA-999", 0, "ABC123", "ABC-123"},
      {XK_CONTACT, nullptr, 0, "SMITH-J", "SMITH-J"},  // no separator in the mask: "-" is a character
      {XK_CONTRACT, "XXXX-XXXX", 0, "C1002001", "C100-2001"},
      {XK_CONTRACT_ITEM, "999.999", 0, "001002", "001.002"},
      {XK_INVOICE, "AA-999999", 1, "IN000123", "IN-000123"},
      {XK_GL_ACCOUNT, nullptr, 1, "010100", "01-0100"},
      {XK_GL_ACCOUNT, nullptr, 1, "0101", "01-01"},  // a short code fills from the left
      {XK_GL_ACCOUNT, "9-99-99-9999", 3, "123451000", "1-23-45-1000"},
      {XK_JOB, "99-999", 0, "12345", "12-345"},
      {XK_JOB, nullptr, 0, "J-2026", "J-2026"},
      {XK_COST_CODE, nullptr, 0, "0100100", "0100-100"},
      {XK_COST_CODE, nullptr, 0, "", ""},
  };
  for (const auto& c : cases) {
    // Cases without a mask rely on the defaults. Without this, the job "J-2026" would meet the
    // mask "99-999" left by the case before it.
    xk_reset_formats();
    if (c.mask) {
      ASSERT_TRUE(xk_set_format({c.format, c.mask, c.prefix_sections})) << c.mask;
    }
    SCOPED_TRACE(std::to_string(c.format) + " " + c.stored);
    EXPECT_EQ(Formatted(c.format, XK_WHOLE, c.stored), c.shown);
    EXPECT_EQ(Unformatted(c.format, XK_WHOLE, c.shown), c.stored);
    EXPECT_EQ(Formatted(c.format, XK_WHOLE, c.shown), c.shown);               // formatting twice is harmless
    // Blanks around a typed code are dropped.
    EXPECT_EQ(Unformatted(c.format, XK_WHOLE, std::string("  ") + c.shown + " "), c.stored);
  }
}

TEST_F(Formats, OverLongAndWrongInputIsReportedAndKept) {
  // The default account takes 2 + 4 characters. The seventh is reported but kept, so no part of
  // the user's input is lost.
  EXPECT_EQ(Unformatted(XK_GL_ACCOUNT, XK_WHOLE, "01-01000", XK_TOO_LONG), "0101000");
  EXPECT_EQ(Formatted(XK_GL_ACCOUNT, XK_WHOLE, "0101000", XK_TOO_LONG), "01-01000");
  // The letter stands where the mask wants a digit. The separator is still taken out and the
  // letter stays.
  EXPECT_EQ(Unformatted(XK_GL_ACCOUNT, XK_WHOLE, "0A-0100", XK_BAD_CHARACTER), "0A0100");
  EXPECT_EQ(Unformatted(XK_CUSTOMER, XK_WHOLE, "ABCDEFGHIJK", XK_TOO_LONG), "ABCDEFGHIJK");
  ASSERT_TRUE(xk_set_format({XK_CUSTOMER, "", 0}));  // no mask: any code of up to 12 characters
  EXPECT_EQ(Unformatted(XK_CUSTOMER, XK_WHOLE, "ABCDEFGHIJKL"), "ABCDEFGHIJKL");
  EXPECT_EQ(Unformatted(XK_CUSTOMER, XK_WHOLE, "ABCDEFGHIJKLM", XK_TOO_LONG), "ABCDEFGHIJKLM");
  // With a section that does not exist the text is not touched at all, so no separator appears.
  EXPECT_EQ(Formatted(XK_GL_ACCOUNT, 8, "0101", XK_BAD_SECTION), "0101");
  // A format code without a custom format (12, cost category) shows codes as stored.
  EXPECT_EQ(Formatted(12, XK_WHOLE, " LAB "), "LAB");
}

TEST_F(Formats, PrefixSections) {
  ASSERT_TRUE(xk_set_format({XK_GL_ACCOUNT, "9-99-99-9999", 3}));
  EXPECT_EQ(xk_num_sections(XK_GL_ACCOUNT), 3);
  EXPECT_EQ(xk_prefixed(XK_GL_ACCOUNT), 1);
  EXPECT_EQ(xk_multi_section(XK_GL_ACCOUNT), 1);
  struct Case {
    short section;
    short width;
    const char* part;
    const char* shown;
  };
  // Widths are those of the shown form and count the separators inside the part: the prefix
  // 1-23-45 is 7 wide though its code has 5 characters. The separator between prefix and base
  // belongs to neither.
  const Case cases[] = {
      {XK_WHOLE, 12, "123451000", "1-23-45-1000"},
      {1, 1, "1", "1"},
      {2, 2, "23", "23"},
      {3, 2, "45", "45"},
      {XK_PREFIX, 7, "12345", "1-23-45"},
      {XK_BASE, 4, "1000", "1000"},
      {XK_PREFIX_1_2, 4, "123", "1-23"},
      {XK_PREFIX_1_3, 7, "12345", "1-23-45"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    EXPECT_EQ(xk_width(XK_GL_ACCOUNT, c.section), c.width);
    std::string part;
    ASSERT_EQ(xk_get_section(XK_GL_ACCOUNT, c.section, "123451000", &part), XK_OK);
    EXPECT_EQ(part, c.part);
    // The code may be given as stored or as shown, and the part comes out the same, without
    // separators.
    ASSERT_EQ(xk_get_section(XK_GL_ACCOUNT, c.section, "1-23-45-1000", &part), XK_OK);
    EXPECT_EQ(part, c.part);
    EXPECT_EQ(Formatted(XK_GL_ACCOUNT, c.section, c.part), c.shown);
    EXPECT_EQ(Unformatted(XK_GL_ACCOUNT, c.section, c.shown), c.part);
  }
  // A prefix alone yields its own sections.
  std::string part;
  ASSERT_EQ(xk_get_section(XK_GL_ACCOUNT, 2, "12345", &part), XK_OK);
  EXPECT_EQ(part, "23");
  // The format has three prefix sections, so 5 names none of them.
  EXPECT_EQ(xk_get_section(XK_GL_ACCOUNT, 5, "12345", &part), XK_BAD_SECTION);
}

TEST_F(Formats, DefaultAccountHasOnePrefixSectionAndOthersNone) {
  EXPECT_EQ(xk_num_sections(XK_GL_ACCOUNT), 1);
  // Two digits, the separator and four digits.
  EXPECT_EQ(xk_width(XK_GL_ACCOUNT, XK_WHOLE), 7);
  EXPECT_EQ(xk_width(XK_GL_ACCOUNT, 1), 2);
  // Asking for the width of a section the format lacks gives 0 and not an error.
  EXPECT_EQ(xk_width(XK_GL_ACCOUNT, 2), 0);
  EXPECT_EQ(xk_width(XK_GL_ACCOUNT, 3), 0);
  EXPECT_EQ(xk_width(XK_GL_ACCOUNT, XK_BASE), 4);
  std::string part;
  // A range of sections reaching past the last prefix section yields those that exist, here just
  // the first.
  ASSERT_EQ(xk_get_section(XK_GL_ACCOUNT, XK_PREFIX_1_2, "010100", &part), XK_OK);
  EXPECT_EQ(part, "01");
  ASSERT_EQ(xk_get_section(XK_GL_ACCOUNT, XK_BASE, "01-0100", &part), XK_OK);
  EXPECT_EQ(part, "0100");

  EXPECT_EQ(xk_prefixed(XK_CUSTOMER), 0);
  EXPECT_EQ(xk_multi_section(XK_CUSTOMER), 0);
  // The cost code has a separator in its mask but no prefix, so being divided into sections and
  // being prefixed are separate answers.
  EXPECT_EQ(xk_multi_section(XK_COST_CODE), 1);
  EXPECT_EQ(xk_width(XK_CUSTOMER, XK_WHOLE), 10);
  EXPECT_EQ(xk_width(XK_CUSTOMER, XK_PREFIX), 0);
  ASSERT_EQ(xk_get_section(XK_COST_CODE, XK_BASE, "0100-100", &part), XK_OK);
  EXPECT_EQ(part, "0100100");  // without a prefix the whole code is the base part
  ASSERT_EQ(xk_get_section(XK_COST_CODE, XK_PREFIX, "0100-100", &part), XK_OK);
  EXPECT_EQ(part, "");
  EXPECT_EQ(xk_width(12, XK_WHOLE), 0);
}

TEST_F(Formats, BadMasksAreRefused) {
  // Refused are separators at an end or doubled, 13 characters, a blank, a small letter, a tab and
  // the format 0. So are prefix counts that leave no section for the base, as 2 of the two in
  // "99-99", and a count of 4 even with a fifth section left.
  const xk_format_def bad[] = {
      {XK_JOB, "-99", 0},          {XK_JOB, "99-", 0},  {XK_JOB, "99--99", 0}, {XK_JOB, "9999999999999", 0},
      {XK_JOB, "99 99", 0},        {XK_JOB, "99a99", 0}, {XK_JOB, "99-99", 2}, {XK_JOB, "9-9-9-9-9", 4},
      {XK_JOB, "9999", 1},         {0, "99", 0},        {XK_JOB, "99\t9", 0},
  };
  for (const auto& def : bad) EXPECT_FALSE(xk_set_format(def)) << def.mask << " " << def.prefix_sections;
  xk_format_def job;
  ASSERT_TRUE(xk_get_format(XK_JOB, &job));
  // The refused masks left the default of ten characters in force.
  EXPECT_EQ(job.mask, "XXXXXXXXXX");
}

TEST_F(Formats, Amounts) {
  // Amounts are whole cents in a double. A fraction is rounded first, so 99.6 shows as 1.00, and
  // -0.4 becomes zero without a minus sign. The limit of 1e15 cents itself is still shown, one
  // cent more is not.
  const struct { double cents; const char* shown; } shown[] = {
      {123456, "1,234.56"}, {-5, "-0.05"}, {0, "0.00"}, {100000000, "1,000,000.00"}, {99.6, "1.00"},
      {-123456789012, "-1,234,567,890.12"}, {-0.4, "0.00"},
      // The ends of the range, and whole cents a relative nudge once moved.
      {1e15, "10,000,000,000,000.00"}, {-1e15, "-10,000,000,000,000.00"},
      {999999999999999, "9,999,999,999,999.99"}, {809240558043136, "8,092,405,580,431.36"},
      // Beyond the range, or no number: never digits.
      {1e15 + 1, "out of range"}, {-1e15 - 1, "out of range"}, {0x1p63, "out of range"}, {-0x1p63, "out of range"},
      {1e300, "out of range"}, {std::nan(""), "out of range"}, {HUGE_VAL, "out of range"}, {-HUGE_VAL, "out of range"},
  };
  for (const auto& c : shown) EXPECT_EQ(xk_format_amount(c.cents), c.shown) << c.cents;

  // The text is in whole units with up to two places, the result in cents: ".5" gives 50. An empty
  // text is zero, and leading zeros do not count towards the range.
  const struct { const char* text; double cents; } read[] = {
      {"1,234.56", 123456}, {"1234.5", 123450}, {"-12", -1200}, {".5", 50}, {" 7 ", 700}, {"", 0},
      {"1,000,000", 100000000}, {"9999999999999.99", 999999999999999}, {"9,999,999,999,999.99", 999999999999999},
      {"10,000,000,000,000.00", 1e15}, {"-10000000000000", -1e15}, {"000000000000000000001", 100},
  };
  for (const auto& c : read) {
    // Starts at a value that none of the texts stands for, so that a call which stores nothing is
    // noticed.
    double cents = -1;
    EXPECT_EQ(xk_unformat_amount(c.text, &cents), XK_OK) << c.text;
    EXPECT_EQ(cents, c.cents) << c.text;
    EXPECT_EQ(xk_format_amount(cents), xk_format_amount(c.cents)) << c.text;
  }
  // Commas must divide groups of three, and at most two places are read. The last text is also far
  // too large, but its wrong character decides the status.
  for (const char* text : {"1.234", "12,34", "1,2345", ",123", "abc", "-", ".", "1-2", "1.2.3", "nan", "inf", "1e5",
                           "99999999999999999999x"}) {
    double cents = -1;
    EXPECT_EQ(xk_unformat_amount(text, &cents), XK_BAD_CHARACTER) << text;
    EXPECT_EQ(cents, -1) << text;
  }
  // The first two are one cent beyond the limit on either side.
  for (const char* text : {"10,000,000,000,000.01", "-10000000000000.01", "12345678901234", "99999999999999999999999"}) {
    double cents = -1;
    EXPECT_EQ(xk_unformat_amount(text, &cents), XK_OUT_OF_RANGE) << text;
    EXPECT_EQ(cents, -1) << text;
  }
  EXPECT_EQ(xk_amount_range_reason(), "out of range (the largest amount is 10,000,000,000,000.00)");
}

// Numbers with places round on the digits they were typed or computed with, halves away from
// zero as amounts do, and never show "-0".
TEST_F(Formats, Numbers) {
  // The double nearest to 1.005 lies slightly below it, so rounding its binary value would give
  // 1.00; the digits as typed give 1.01. Unlike amounts, these numbers get no commas: 999.995
  // becomes 1000.00.
  const struct { double value; int decimals; const char* shown; } cases[] = {
      {1.005, 2, "1.01"},  {0.285, 2, "0.29"},   {2.675, 2, "2.68"},    {-1.005, 2, "-1.01"},
      {-0.004, 2, "0.00"}, {-0.0, 2, "0.00"},    {-0.005, 2, "-0.01"},  {999.995, 2, "1000.00"},
      {0.5, 0, "1"},       {-0.5, 0, "-1"},      {-0.4, 0, "0"},        {42, 0, "42"},
      {62500, 0, "62500"}, {123.4, 3, "123.400"}, {1e-7, 2, "0.00"},    {1e20, 2, "100000000000000000000.00"},
      {std::nan(""), 2, "out of range"},          {-HUGE_VAL, 0, "out of range"},
  };
  for (const auto& c : cases) EXPECT_EQ(xk_format_number(c.value, c.decimals), c.shown) << c.value;
}

TEST_F(Formats, Dates) {
  EXPECT_EQ(xk_format_date({2026, 3, 5}), "03/05/2026");
  // The date of zeros stands for no date and shows as an empty text, which is read back as zeros
  // below.
  EXPECT_EQ(xk_format_date({0, 0, 0}), "");
  // Years of two digits are placed in a century: 26 is 2026 and 99 is 1999. The order with the
  // year first is read too.
  const struct { const char* text; x_date_type date; } read[] = {
      {"3/5/2026", {2026, 3, 5}}, {"03/05/26", {2026, 3, 5}}, {"12/31/99", {1999, 12, 31}},
      {"2026-03-05", {2026, 3, 5}}, {"2/29/2028", {2028, 2, 29}}, {"", {0, 0, 0}},
  };
  for (const auto& c : read) {
    x_date_type date{1, 1, 1};
    EXPECT_EQ(xk_unformat_date(c.text, &date), XK_OK) << c.text;
    EXPECT_EQ(date, c.date) << c.text;
  }
  // Both the form and the calendar are checked: February 30 is refused in either order, as are a
  // missing or extra part, a year of three digits and a month of three.
  for (const char* text : {"2/30/2026", "13/1/2026", "3/5", "3/5/202", "a/b/c", "3/5/2026/1", "2026-02-30", "111/1/2026"}) {
    x_date_type date{1, 1, 1};
    EXPECT_EQ(xk_unformat_date(text, &date), XK_BAD_CHARACTER) << text;
    EXPECT_EQ(date, (x_date_type{1, 1, 1})) << text;
  }
}

}  // namespace

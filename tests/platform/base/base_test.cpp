/*
 * Checks the base layer through its public functions: rounding to whole cents, calendar dates, the
 * value record and its typed wrappers, UTF-8 validation, zeroed memory, fatal errors and the log
 * file. Most tests run a table of inputs and expected results through one function. The set date
 * and the log target outlast a single call, so the tests that change them put them back or turn
 * them away before they end.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <cstring>

#include "platform/base/date.h"
#include "platform/base/fatal.h"
#include "platform/base/memory.h"
#include "platform/base/money.h"
#include "platform/base/typed.h"
#include "platform/base/value.h"

namespace {

x_date_type D(int y, int m, int d) { return {short(y), short(m), short(d)}; }

TEST(ZcRound, HalvesGoAwayFromZeroAndBinaryNoiseIsAbsorbed) {
  struct Case { double in, out; };
  const Case cases[] = {
      {0.0, 0.0},       {0.4, 0.0},          {0.5, 1.0},           {2.5, 3.0},
      {-2.5, -3.0},     {-0.5, -1.0},        {-0.4, 0.0},          {1234.49, 1234.0},
      {1234.51, 1235.0}, {1.005 * 100, 101.0}, {-1.005 * 100, -101.0},
      // 10% retainage of 10.05: (10000 / 1000) * (1005 / 100)
      {(10000.0 / 1000) * (1005.0 / 100), 101.0},
      // 7.25% tax (72500 / 1e6) on 123.45 in cents
      {72500.0 / 1e6 * 12345, 895.0},
      {99999999999.5, 100000000000.0},
  };
  for (const auto& c : cases) EXPECT_EQ(zc_round(c.in), c.out) << c.in;
  // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign of a zero result needs its own check.
  EXPECT_FALSE(std::signbit(zc_round(-0.2)));
}

TEST(Dates, CompareOrdersEmptyFirst) {
  const x_date_type empty{}, a = D(2026, 1, 31), b = D(2026, 2, 1);
  EXPECT_EQ(xd_compare_dates(&a, &b), -1);
  EXPECT_EQ(xd_compare_dates(&b, &a), 1);
  EXPECT_EQ(xd_compare_dates(&a, &a), 0);
  EXPECT_EQ(xd_compare_dates(&empty, &a), -1);
}

TEST(Dates, OffsetByMonthsAndDays) {
  struct Case { x_date_type from; int months, days; x_date_type to; };
  const Case cases[] = {
      {D(2025, 12, 31), 12, 0, D(2026, 12, 31)},  // year end plus 12 months
      {D(2024, 2, 29), 12, 0, D(2025, 2, 28)},    // leap day to a common year
      {D(2026, 1, 31), 1, 0, D(2026, 2, 28)},
      {D(2028, 1, 31), 1, 0, D(2028, 2, 29)},
      {D(2026, 3, 31), -1, 0, D(2026, 2, 28)},
      {D(2026, 1, 15), -13, 0, D(2024, 12, 15)},
      {D(2026, 12, 31), 0, 1, D(2027, 1, 1)},
      {D(2026, 3, 1), 0, -1, D(2026, 2, 28)},
      {D(2026, 1, 31), 1, 1, D(2026, 3, 1)},
  };
  // A day the target month lacks is cut to that month's last day: January 31 plus one month is
  // February 28, or 29 in 2028. Thirteen months back from January 15, 2026 crosses two year ends
  // to December 15, 2024.
  for (const auto& c : cases) {
    x_date_type d = c.from;
    ASSERT_EQ(xd_offset_date(&d, c.months, c.days), 0);
    EXPECT_EQ(d, c.to) << xd_to_iso(c.from) << " " << c.months << " " << c.days;
  }
  // An invalid date is refused with 1 and left exactly as it was, not moved to the nearest valid
  // day.
  x_date_type bad = D(2026, 2, 30);
  EXPECT_EQ(xd_offset_date(&bad, 1, 0), 1);
  EXPECT_EQ(bad, D(2026, 2, 30));
}

TEST(Dates, IsoTextRoundTripAndRejectsInvalid) {
  EXPECT_EQ(xd_to_iso(D(2026, 7, 4)), "2026-07-04");
  EXPECT_EQ(xd_from_iso("2026-07-04"), D(2026, 7, 4));
  EXPECT_EQ(xd_to_iso(x_date_type{}), "");
  EXPECT_EQ(xd_from_iso(""), x_date_type{});
  // The empty text above is a valid spelling of the empty date; these give no date at all.
  // February 29 is among them because 2026 is not a leap year.
  for (const char* bad : {"2026-02-29", "2026-13-01", "26-01-01", "2026/01/01", "2026-01-0x"})
    EXPECT_FALSE(xd_from_iso(bad)) << bad;
  // 2024 has a February 29, so the step from February 28 to March 1 is two days.
  EXPECT_EQ(xd_days_between(D(2024, 2, 28), D(2024, 3, 1)), 2);
  EXPECT_EQ(xd_from_days(xd_to_days(D(1999, 12, 31))), D(1999, 12, 31));
}

TEST(Dates, TodayCanBeFixed) {
  xd_fix_date(D(2026, 12, 17));
  x_date_type today{};
  xd_get_date(&today);
  EXPECT_EQ(today, D(2026, 12, 17));
  // Once released, today varies from run to run, so only its validity can be checked.
  xd_release_date();
  xd_get_date(&today);
  EXPECT_TRUE(xd_valid_date(today));
}

TEST(Values, AlphaIsCutToItsWidth) {
  x_value_def v;
  x_clear_value(v);
  EXPECT_TRUE(x_set_alpha(v, "ABC"));
  EXPECT_STREQ(v.alpha, "ABC");
  // A false return means the text was cut, not refused: the first X_ALPHA_LEN characters are still
  // stored.
  EXPECT_FALSE(x_set_alpha(v, std::string(100, 'x')));
  EXPECT_EQ(std::strlen(v.alpha), size_t(X_ALPHA_LEN));
}

TEST(Values, Utf8IsWellFormedOrRefused) {
  const struct {
    std::string_view text;
    bool valid;
  } cases[] = {
      {"", true},
      {"Sales tax", true},
      {"Se\xC3\xB1or \xE2\x82\xAC \xF0\x9F\x98\x80", true},  // two, three and four bytes
      {"\xED\x9F\xBF\xF4\x8F\xBF\xBF", true},                  // U+D7FF, U+10FFFF
      {"caf\xE9", false},                                         // a Latin-1 byte
      {"\x80", false},                                            // a stray continuation byte
      {"\xC3", false},                                            // cut short
      {"\xE2\x82", false},
      {"\xC0\xAF", false},                                        // overlong
      {"\xE0\x80\xAF", false},
      {"\xF0\x80\x80\xAF", false},
      {"\xED\xA0\x80", false},                                    // a surrogate
      {"\xF4\x90\x80\x80", false},                                // above U+10FFFF
      {"\xF8\x88\x80\x80\x80", false},
  };
  // PrintToString escapes the malformed bytes, so a failing case can be read in the test output.
  for (const auto& c : cases) EXPECT_EQ(x_valid_utf8(c.text), c.valid) << ::testing::PrintToString(std::string(c.text));
}

TEST(Values, TypedValuesRoundTripThroughTheValueRecord) {
  x_value_def v;
  // One record serves every type in turn, and each value is loaded into a fresh object, so a match
  // must have come through the record. A new choice holds 1, which is why 3 is stored.
  x_clear_value(v);
  qvChoice choice;
  EXPECT_EQ(choice.Get(), 1);
  choice.Set(3);
  choice.Store(v);
  qvChoice back;
  back.Load(v);
  EXPECT_EQ(back.Get(), 3);

  qvAlpha code("CUST01");
  code.Store(v);
  qvAlpha code2;
  code2.Load(v);
  EXPECT_EQ(code2.Get(), "CUST01");

  qvDate date(D(2026, 5, 1));
  date.Store(v);
  qvDate date2;
  date2.Load(v);
  EXPECT_EQ(date2.Get(), D(2026, 5, 1));

  qvBool flag(true);
  flag.Store(v);
  EXPECT_EQ(v.number, 1.0);
  qvNum<short> count(7);
  count.Store(v);
  qvNum<short> count2;
  count2.Load(v);
  EXPECT_EQ(count2.Value(), 7);
}

TEST(Memory, AllocIsZeroFilled) {
  auto* block = static_cast<unsigned char*>(x_alloc(4096));
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(block[i], 0);
  x_free(block);
  x_free(nullptr);
}

TEST(Fatal, AbortThrowsItsText) {
  try {
    x_abort("Unknown message type");
    FAIL();
  } catch (const x_fatal_error& e) {
    EXPECT_STREQ(e.what(), "Unknown message type");
  }
}

// A line of the log is bounded whatever its text, and is not cut inside a character.
TEST(Fatal, ALogLineIsBounded) {
  const auto log = std::filesystem::temp_directory_path() / ("log_test_" + std::to_string(getpid()) + ".log");
  std::filesystem::remove(log);
  x_log_to_file(log.string());
  // Both long texts must end up bounded, the first although it holds no whole character after its
  // x. In the second, é takes bytes 1000 and 1001, so the cut falls back to the 999 letters before
  // it and " ..." follows.
  x_log("TEST", "x" + std::string(5000, '\xC3') + "end");  // a malformed flood
  x_log("TEST", std::string(999, 'a') + "\xC3\xA9tail");   // é straddles the bound
  x_log("TEST", "short");
  x_log_to_file("/dev/null");
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The file is removed before the checks, so a failing ASSERT leaves nothing behind.
  std::filesystem::remove(log);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_LT(lines[0].size(), 1100u);
  EXPECT_TRUE(lines[1].ends_with(std::string(999, 'a') + " ..."));
  EXPECT_TRUE(lines[2].ends_with("TEST: short"));
}

}  // namespace

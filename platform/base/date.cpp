/*
 * Does calendar arithmetic by turning a date into a count of days from 1970-01-01 and back, so
 * that differences and day offsets become plain subtraction and addition. Month offsets work on
 * year and month directly, before any day offset. The conversions don't check their input; the
 * offset and parsing functions do so through xd_valid_date. Today's date is a fixed value shared
 * under a mutex while one is set, otherwise the system's local date.
 */
#include "platform/base/date.h"

#include <ctime>
#include <cstdio>
#include <mutex>

namespace {
std::mutex clock_mutex;
std::optional<x_date_type> fixed_today;

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
}  // namespace

int xd_days_in_month(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && leap(year) ? 29 : days[month - 1];
}

bool xd_empty_date(const x_date_type& d) { return d.year == 0 && d.month == 0 && d.day == 0; }

bool xd_valid_date(const x_date_type& d) {
  return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
         d.day <= xd_days_in_month(d.year, d.month);
}

// Civil-date conversions after H. Hinnant's days_from_civil / civil_from_days.
long xd_to_days(const x_date_type& d) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day comes last.
  const long y = d.year - (d.month <= 2 ? 1 : 0);
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long mp = (d.month + 9) % 12;
  // Days before the month, then the day: April has mp 1, and (153 + 2) / 5 gives March's 31 days.
  const long doy = (153 * mp + 2) / 5 + d.day - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

x_date_type xd_from_days(long z) {
  z += 719468;
  // Division truncates toward zero, so negatives are shifted first: -1 gives era -1, not 0.
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  // The corrections keep a leap day in its own year: day 1460 gives 1459 / 365 = 3, where plain
  // division gives 4.
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const long day = doy - (153 * mp + 2) / 5 + 1;
  const long month = mp < 10 ? mp + 3 : mp - 9;
  const long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return x_date_type{static_cast<short>(year), static_cast<short>(month), static_cast<short>(day)};
}

long xd_days_between(const x_date_type& a, const x_date_type& b) { return xd_to_days(b) - xd_to_days(a); }

void xd_get_date(x_date_type* date) {
  {
    std::lock_guard lock(clock_mutex);
    if (fixed_today) {
      *date = *fixed_today;
      return;
    }
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  *date = x_date_type{static_cast<short>(local.tm_year + 1900), static_cast<short>(local.tm_mon + 1),
                      static_cast<short>(local.tm_mday)};
}

void xd_fix_date(const x_date_type& today) {
  std::lock_guard lock(clock_mutex);
  fixed_today = today;
}

void xd_release_date() {
  std::lock_guard lock(clock_mutex);
  fixed_today.reset();
}

short xd_compare_dates(const x_date_type* a, const x_date_type* b) {
  // An empty date makes key 0, below that of every valid date.
  const long ka = a->year * 10000L + a->month * 100L + a->day;
  const long kb = b->year * 10000L + b->month * 100L + b->day;
  return ka < kb ? -1 : ka > kb ? 1 : 0;
}

short xd_offset_date(x_date_type* date, int months, int days) {
  if (!xd_valid_date(*date)) return 1;
  x_date_type d = *date;
  if (months != 0) {
    // Months counted from year 0: January 2024 plus 1 is 24289, which splits into 2024 and
    // remainder 1, February; the 31st then becomes the 29th.
    const long index = d.year * 12L + (d.month - 1) + months;
    const long year = index / 12;
    if (year < 1 || year > 9999) return 1;
    d.year = static_cast<short>(year);
    d.month = static_cast<short>(index % 12 + 1);
    const int last = xd_days_in_month(d.year, d.month);
    if (d.day > last) d.day = static_cast<short>(last);
  }
  if (days != 0) {
    const x_date_type moved = xd_from_days(xd_to_days(d) + days);
    if (!xd_valid_date(moved)) return 1;
    d = moved;
  }
  *date = d;
  return 0;
}

std::string xd_to_iso(const x_date_type& d) {
  if (xd_empty_date(d)) return {};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

std::optional<x_date_type> xd_from_iso(std::string_view text) {
  if (text.empty()) return x_date_type{0, 0, 0};
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  // Digits only (a sign would make no valid date either): every stored date is read so.
  auto part = [&](size_t pos, size_t len, short& out) {
    int v = 0;
    for (size_t i = pos; i < pos + len; ++i) {
      // Characters below '0' wrap to large unsigned values, so one comparison rejects both sides.
      const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
      if (digit > 9) return false;
      v = v * 10 + static_cast<int>(digit);
    }
    out = static_cast<short>(v);
    return true;
  };
  x_date_type d{};
  if (!part(0, 4, d.year) || !part(5, 2, d.month) || !part(8, 2, d.day) || !xd_valid_date(d))
    return std::nullopt;
  return d;
}

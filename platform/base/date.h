// Dates: today (from a clock tests can fix), comparison, offsets and text forms.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/value.h"

// Writes today's date into *date. Today comes from the system clock unless fixed.
void xd_get_date(x_date_type* date);
// Fixes "today" for repeatable runs; xd_release_date returns to the system clock.
void xd_fix_date(const x_date_type& today);
void xd_release_date();

// Answers -1, 0 or 1 as a is before, equal to or after b. An empty date sorts first.
short xd_compare_dates(const x_date_type* a, const x_date_type* b);

// Moves *date by whole months, then by days. A month offset keeps the day where the target
// month has it and otherwise takes the month's last day (31 January + 1 month = 28 or 29
// February). Answers 0, or 1 when the date is not a valid date (and leaves it unchanged).
short xd_offset_date(x_date_type* date, int months, int days);

bool xd_valid_date(const x_date_type& date);
bool xd_empty_date(const x_date_type& date);
int xd_days_in_month(int year, int month);
// Days since 1970-01-01 of a valid date, and back.
long xd_to_days(const x_date_type& date);
x_date_type xd_from_days(long days);
// Whole days from a to b (b - a).
long xd_days_between(const x_date_type& a, const x_date_type& b);

// "YYYY-MM-DD", the stored form; an empty date is "".
std::string xd_to_iso(const x_date_type& date);
// Parses "YYYY-MM-DD" ("" gives the empty date); nullopt for anything else or an invalid date.
std::optional<x_date_type> xd_from_iso(std::string_view text);

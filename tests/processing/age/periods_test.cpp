// The period of an item for an ageing date: the limits of each period in days and in calendar
// months, by the status date or the due date.
#include <gtest/gtest.h>

#include "platform/base/date.h"
#include "processing/age_balances.h"

namespace {

x_date_type D(const char* iso) { return *xd_from_iso(iso); }

TEST(AgePeriods, EachItemFallsInThePeriodOfItsDate) {
  // The first number picks the date an item is aged by (1 the status date, 2 the due date), the
  // second the way of counting (1 days, 2 calendar months). In days, an item enters a period once
  // its age reaches that period's limit: 2026-03-30 is 31 days before 2026-04-30 and leaves the
  // current period, 2026-03-31 is 30 days before and stays. In months the four limits play no
  // part.
  const arAgePeriods::Rules days{1, 1, {31, 61, 91, 121}};
  const arAgePeriods::Rules months{1, 2, {0, 0, 0, 0}};
  const arAgePeriods::Rules by_due{2, 1, {31, 61, 91, 121}};
  struct Case {
    const char* name;
    arAgePeriods::Rules rules;
    const char* status_date;
    const char* due_date;
    // 1 is future, 2 current, 3 to 5 the second to fourth periods and 6 the oldest; 0 means the
    // item is not aged at all.
    short bucket;
  };
  const Case cases[] = {
      {"a day after the ageing date is future", days, "2026-05-01", "", 1},
      {"the ageing date itself is current", days, "2026-04-30", "", 2},
      {"30 days before is current", days, "2026-03-31", "", 2},
      {"31 days before is the second period", days, "2026-03-30", "", 3},
      {"60 days before is the second period", days, "2026-03-01", "", 3},
      {"61 days before is the third period", days, "2026-02-28", "", 4},
      {"91 days before is the fourth period", days, "2026-01-29", "", 5},
      {"120 days before is the fourth period", days, "2025-12-31", "", 5},
      {"121 days before is the oldest", days, "2025-12-30", "", 6},
      {"the ageing month is current", months, "2026-04-01", "", 2},
      {"the last day of the month before is the second period", months, "2026-03-31", "", 3},
      {"its first day too", months, "2026-03-01", "", 3},
      {"two months back is the third period", months, "2026-02-15", "", 4},
      {"three months back is the fourth period", months, "2026-01-31", "", 5},
      {"four months back is the oldest", months, "2025-12-31", "", 6},
      {"months ignore the days of the periods", {1, 2, {1, 2, 3, 4}}, "2026-03-15", "", 3},
      {"by due date, the status date is not looked at", by_due, "2025-01-01", "2026-04-15", 2},
      {"by due date, a due date to come is future", by_due, "2026-04-01", "2026-05-30", 1},
      {"an unknown method ages nothing", {1, 3, {31, 61, 91, 121}}, "2026-04-01", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const arAgePeriods periods(c.rules, D("2026-04-30"));
    EXPECT_EQ(periods.Bucket(D(c.status_date), D(c.due_date)), c.bucket);
  }
  // The status date alone would give a period, so the 0 comes from the empty ageing date.
  EXPECT_EQ(arAgePeriods(days, x_date_type{}).Bucket(D("2026-04-01"), D("")), 0) << "no ageing date";
}

}  // namespace

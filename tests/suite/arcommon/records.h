// Reading the stored records straight from the data-file engine, by field name, so that tests
// see what the library wrote without going through it; and the invariant check of open items.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/base/value.h"

namespace artest {

// One stored record: every field by name.
struct Row {
  std::map<std::string, x_value_def> fields;
  std::string text(const std::string& name) const;
  double number(const std::string& name) const;
  x_date_type date(const std::string& name) const;
};

// Every record of a type in the order of a key.
std::vector<Row> rows(short file, short record_type, short key = 0);

// The violations of the open-item invariant in an activity file, one text each:
// - a status's totals are the sums over its activities: SINVAMT of the invoices' AAMT, SPMTAMT of
//   the payments', SADJAMT of the adjustments'; SRETHLD minus their ARETHLD; SRETBLD, SDISAMT,
//   SFCAMT, SPPAMT of ARETBLD, ADISAMT, AFCAMT, APPAMT (releases of retainage count in none);
// - its balance SBALAMT is the sum of RAMT + RPPAMT + RRETAMT over its distributions (released
//   retainage not counted), SBALFC that sum over its finance-charge distributions;
// - every activity and distribution belongs to a status, every status has an activity;
// - SSTAT is paid exactly when the balance is 0 (for posted, not held or void items).
std::vector<std::string> invariant_violations(short activity_file);

}  // namespace artest

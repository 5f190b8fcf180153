// Runs an operation against every failure a full disk can give it: each of its writes in turn,
// and its commit. Each time the operation must report the failure, leave the company database
// row for row (and the caller's memory byte for byte) as it was, and the books must hold; then a
// run that meets no fault must succeed with the books holding.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/db/company.h"
#include "platform/db/faults.h"

namespace testsupport {

// Every row of every table of the open company database, as "table|value|value...", sorted.
inline std::vector<std::string> company_rows() {
  db::Database& database = db::Company::database();
  std::vector<std::string> tables;
  db::Statement list = database.prepare("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name");
  while (list.step()) tables.push_back(list.column_text(0));
  std::vector<std::string> rows;
  for (const std::string& table : tables) {
    // Table names come from the schema, never from input.
    db::Statement select = database.prepare("SELECT * FROM \"" + table + "\"");
    const int columns = sqlite3_column_count(select.handle());
    while (select.step()) {
      std::string row = table;
      for (int c = 0; c < columns; ++c) {
        row += '|';
        switch (sqlite3_column_type(select.handle(), c)) {
          case SQLITE_NULL: row += "null"; break;
          case SQLITE_FLOAT: {
            char number[32];
            std::snprintf(number, sizeof number, "%.17g", select.column_double(c));
            row += number;
            break;
          }
          case SQLITE_BLOB: row += select.column_blob(c); break;
          default: row += select.column_text(c); break;
        }
      }
      rows.push_back(std::move(row));
    }
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

struct FaultedOperation {
  std::function<bool()> run;  // true when the operation succeeded
  // What else a failure must leave as it was (the caller's buffers), as bytes; none when empty.
  std::function<std::string()> memory = [] { return std::string(); };
  // The violations of the books.
  std::function<std::vector<std::string>()> books = [] { return std::vector<std::string>(); };
};

// The commit fails, then the first write, the second ... until a run makes fewer writes than the
// one armed to fail: that run has met no fault and must succeed. Stops at the first fault that
// is not met cleanly.
inline void for_each_fault(const FaultedOperation& operation) {
  const std::vector<std::string> rows = company_rows();
  const std::string memory = operation.memory();
  // Whether a run that met the armed fault failed and left everything as it was.
  auto failed_cleanly = [&](bool succeeded, const std::string& fault) {
    bool clean = true;
    auto expect = [&](bool holds, const std::string& what) {
      if (holds) return;
      clean = false;
      ADD_FAILURE() << fault << ": " << what;
    };
    expect(db::testing::fault_fired(), "the fault was not met");
    expect(!succeeded, "the operation reports success");
    const std::vector<std::string> after = company_rows();
    std::vector<std::string> gone, added;
    std::set_difference(rows.begin(), rows.end(), after.begin(), after.end(), std::back_inserter(gone));
    std::set_difference(after.begin(), after.end(), rows.begin(), rows.end(), std::back_inserter(added));
    expect(gone.empty() && added.empty(), "half written; rows gone: " + ::testing::PrintToString(gone) +
                                              " rows added: " + ::testing::PrintToString(added));
    expect(operation.memory() == memory, "the caller's memory changed");
    const auto violations = operation.books();
    expect(violations.empty(), "the books: " + ::testing::PrintToString(violations));
    return clean;
  };

  db::testing::fail_next_commit();
  bool clean = failed_cleanly(operation.run(), "a failed commit");
  for (int n = 1; clean; ++n) {
    db::testing::fail_nth_write(n);
    const bool succeeded = operation.run();
    if (!db::testing::fault_fired()) {
      db::testing::clear_fault();
      EXPECT_TRUE(succeeded) << "the run that met no fault (" << n - 1 << " writes)";
      const auto violations = operation.books();
      EXPECT_TRUE(violations.empty()) << ::testing::PrintToString(violations);
      return;
    }
    clean = failed_cleanly(succeeded, "failed write " + std::to_string(n));
  }
  db::testing::clear_fault();
}

}  // namespace testsupport

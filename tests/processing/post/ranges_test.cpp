// Post Entries posts the batches whose ids lie in the range the user types in the hub, and only
// them: the program plays the user's input (`ar --play`) on a sample company of the test's own,
// whose batches SAMPLE2 (CITY 1003, ACME 1004) and DEP0311 (BRIGHT's payment) wait; then the
// batch records left and the ledger's entries are read back. The books hold after each run: the debug
// build checks them after every store and posting and ends the run on a violation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <set>
#include <string>

#include "tests/processing/processing_company.h"

namespace {

struct RangeCase {
  const char* name;
  const char* from;
  const char* to;
  std::set<std::string> posted;
  friend void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.name; }
};

const std::set<std::string> kWaiting{"DEP0311", "SAMPLE2"};

class PostRange : public proctest::ProcessingCompany, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(PostRange, PostsTheBatchesInTheRangeAndNoOther) {
  if (HasFatalFailure()) return;
  const RangeCase& c = GetParam();
  const std::filesystem::path macro = folder_.string() + "range.mac";
  // The hub with the range typed.
  std::ofstream(macro) << "command 3203\nexpect window PRINT/HUB\ntype 3 \"" << c.from << "\"\ntype 4 \"" << c.to
                       << "\"\nbutton Print\nanswer OK\n";
  PlayMacro(macro.c_str());
  if (HasFatalFailure()) return;

  std::set<std::string> left;
  for (const std::string& batch : kWaiting)
    if (!c.posted.count(batch)) left.insert(batch);
  EXPECT_EQ(BatchRecords(), left);
  for (const std::string& batch : kWaiting) {
    SCOPED_TRACE(batch);
    EXPECT_EQ(artest::ledger_entries(Ledger(), batch).empty(), !c.posted.count(batch));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, PostRange,
    ::testing::Values(RangeCase{"Empty", "", "", kWaiting}, RangeCase{"OneBatch", "SAMPLE2", "SAMPLE2", {"SAMPLE2"}},
                      RangeCase{"ASpan", "A0001", "F0001", {"DEP0311"}}, RangeCase{"FromOnly", "E", "", {"SAMPLE2"}},
                      RangeCase{"NoneMatching", "T0001", "Z0001", {}}),
    [](const ::testing::TestParamInfo<RangeCase>& range) { return std::string(range.param.name); });

}  // namespace

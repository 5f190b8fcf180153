// The ageing report of the sample company played through the program: the company's own period
// captions head the buckets; each row's buckets add up to its Total, the
// report's totals to the sum of its rows, and the rows are the ageing totals stored.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/control/control.h"
#include "tests/processing/processing_company.h"
#include "tests/support/read_file.h"

namespace {

using ::testing::HasSubstr;

// The amounts of a report line after its customer and name columns, in cents.
std::vector<double> Amounts(const std::string& line) {
  std::vector<double> amounts;
  std::istringstream words(line.size() > 32 ? line.substr(32) : "");
  for (std::string word; words >> word;) {
    word.erase(std::remove(word.begin(), word.end(), ','), word.end());
    amounts.push_back(std::round(std::stod(word) * 100));
  }
  return amounts;
}

class AgeingReport : public proctest::ProcessingCompany {
 protected:
  void SetUp() override {
    proctest::ProcessingCompany::SetUp();
    if (HasFatalFailure()) return;
    AgeByInvoiceDateInDays();
    // The accounts the sample leaves out, which AR Settings asks for before it saves.
    change_settings([](arSettings& s) {
      s.SOBLACT.Set("2000-00");
      s.STOACT.Set("1900-00");
      s.SFRMACT.Set("2900-00");
      s.SMRACT.Set("4000-00");
      s.SFWOACT.Set("6300-00");
    });
    // The company's own captions of periods 2 to 5, as AR Settings keeps them.
    const char* captions[] = {"One month", "Two months", "Three months", "Long overdue"};
    ASSERT_EQ(xc_open_control_file(1), 1);
    for (short term = 313; term <= 316; ++term)
      ASSERT_EQ(xc_put_custom_description(term, captions[term - 313], captions[term - 313]), XC_OK);
    ASSERT_EQ(xc_wr_control_file(), 1);
    xc_cls_control_file();
  }
};

TEST_F(AgeingReport, RowsAddUpUnderTheCompanysPeriodCaptionsAndAreTheTotalsStored) {
  if (HasFatalFailure()) return;
  const std::filesystem::path macro = folder_.string() + ".age.mac";
  std::ofstream(macro) << "command 3203\nexpect window PRINT/HUB\nbutton Print\nanswer OK\n"

                          "command 3200\nanswer OK\nexpect window AGE/HUB\ntype 5 \"2026-04-30\"\nbutton Print\n"
                          "answer OK\n";
  PlayMacro(macro.c_str());
  if (HasFatalFailure()) return;
  const std::string report = Report();
  EXPECT_THAT(report,
              HasSubstr("Customer   Name                 Future        Current       One month     Two months    "
                        "Three months  Long overdue  Total"));
  std::map<std::string, artest::Row> totals = Totals();
  std::vector<double> sums(7, 0);
  int rows = 0;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    const std::string customer = line.substr(0, std::min<size_t>(10, line.find(' ')));
    if (line.starts_with("Report total")) {
      EXPECT_EQ(Amounts(line.substr(0, 32).replace(0, 12, "            ") + line.substr(32)), sums) << line;
      continue;
    }
    if (!totals.count(customer)) continue;
    const std::vector<double> amounts = Amounts(line);
    ASSERT_EQ(amounts.size(), 7u) << line;
    SCOPED_TRACE(customer);
    double buckets = 0;
    for (size_t i = 0; i < 6; ++i) buckets += amounts[i];
    EXPECT_EQ(amounts[6], buckets) << "the row's Total is the sum of its buckets";
    const artest::Row& t = totals.at(customer);
    EXPECT_EQ(amounts, (std::vector<double>{t.number("CTAFUT"), t.number("CTAR0"), t.number("CTAR1"), t.number("CTAR2"),
                                            t.number("CTAR3"), t.number("CTAR4"), buckets}));
    for (size_t i = 0; i < 7; ++i) sums[i] += amounts[i];
    ++rows;
  }
  EXPECT_GE(rows, 3);
  EXPECT_THAT(report, HasSubstr("Report total"));
}

}  // namespace

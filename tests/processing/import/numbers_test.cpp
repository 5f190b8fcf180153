// The numbers an import gives and takes: an id in the history file is a duplicate only when the
// settings search history; twenty issued ids that all exist reject the invoice; a file imported
// twice is refused the second time; a group whose write fails is neither counted nor leaves a
// number used. Every counter a rejected or failed group touched is as it was.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "platform/db/faults.h"
#include "tests/processing/import/import_company.h"

namespace imptest {
namespace {

class ImportNumbers : public ImportCompany {
 protected:
  // Status records of invoices in the history activity file.
  void InHistory(const std::vector<std::string>& invoices) {
    arFileOpenRequest request{};
    request.kind = 2;
    request.destination = 1;  // made when absent
    const short history = ar_opened_file(AR_OPEN_ACTIVITY_FILE(&request, 0, 0), request);
    ASSERT_GT(history, 0);
    short sequence = 0;
    for (const std::string& invoice : invoices) {
      ASSERT_EQ(xio_init_record(history, 1), XIO_OK);
      auto put = [&](const char* field, const x_value_def& value) {
        ASSERT_EQ(xio_put_field(history, 1, xio_num(history, 2, 1, field), &value), XIO_OK) << field;
      };
      x_value_def v{};
      x_set_alpha(v, "CITY");
      put("SCUST", v);
      x_set_alpha(v, invoice);
      put("SINV", v);
      x_clear_value(v);
      v.number = AR_STATUS_INVOICE;
      put("STYPE", v);
      v.number = ++sequence;
      put("SSEQ", v);
      x_clear_value(v);
      v.date = testsupport::D(2025, 6, 30);
      put("SDATE", v);
      ASSERT_EQ(xio_wr_record(history, 1), XIO_OK) << invoice;
    }
    xio_cls_file(history);
  }
  void SearchHistory(bool on) {
    change_settings([&](arSettings& s) { s.SCHKHIS.Set(on); });
  }
};

TEST_F(ImportNumbers, HistoryIsSearchedOnlyWhenSetAndTwentyIssuedDuplicatesRejectTheInvoice) {
  if (HasFatalFailure()) return;
  std::vector<std::string> history{"3100"};
  for (int id = 1005; id < 1025; ++id) history.push_back(std::to_string(id));
  InHistory(history);
  const std::string given = I("ACME", "3100", "100.00") + D({.type = "1", .amount = "100.00"});
  const std::string numbered = I("ACME", "", "200.00") + D({.type = "1", .amount = "200.00"});
  const std::vector<std::string> before = Invoices();
  const double last_invoice = LastInvoice();

  SearchHistory(true);
  EXPECT_EQ(Import(given + numbered).imported, 0);
  EXPECT_EQ(rejections_, (std::vector<std::string>{
                             "      1 Duplicate invoice IDs are not allowed. Invoice 3100 cannot be imported. (628)",
                             "      3 Unable to retrieve unique invoice ID. (675)"}));
  EXPECT_EQ(Rejects(), given + numbered);
  EXPECT_EQ(Invoices(), before);
  EXPECT_EQ(LastInvoice(), last_invoice) << "the twenty ids issued are given back with the group";

  SearchHistory(false);
  EXPECT_EQ(Import(given + numbered).imported, 2);
  std::vector<std::string> expected = before;
  expected.insert(expected.end(), {"ACME 3100", "ACME 3101"});  // numbered after the id given
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> after = Invoices();
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, expected);
  EXPECT_EQ(Rejects(), "");
}

TEST_F(ImportNumbers, TheSameFileImportedTwiceIsRefusedTheSecondTime) {
  if (HasFatalFailure()) return;
  const std::string file = I("ACME", "3200", "100.00") + D({.type = "1", .amount = "100.00"}) +
                           I("CITY", "3201", "50.00") + D({.type = "1", .amount = "50.00"});
  EXPECT_EQ(Import(file).imported, 2);
  const std::vector<std::string> once = Invoices();
  EXPECT_EQ(ImportAgain().imported, 0);
  EXPECT_EQ(rejections_, (std::vector<std::string>{
                             "      1 Duplicate invoice IDs are not allowed. Invoice 3200 cannot be imported. (628)",
                             "      3 Duplicate invoice IDs are not allowed. Invoice 3201 cannot be imported. (628)"}));
  EXPECT_EQ(Rejects(), file);
  EXPECT_EQ(Invoices(), once);
}

// The n-th write of the run fails, for n from the first on, until a write of an invoice failed:
// that invoice is listed, copied to the reject file and counted nowhere, and its id is not
// recorded as used; the other is imported. Ids and draws are given, so that every write counts.
TEST_F(ImportNumbers, AGroupWhoseWriteFailsIsNotCountedAndLeavesNoNumberUsed) {
  if (HasFatalFailure()) return;
  const std::string first = "I,ACME,,3301,D1,2026-04-01,100.00,,,,\n" + D({.type = "1", .amount = "100.00"});
  const std::string second = "I,CITY,,3300,D2,2026-04-01,50.00,,,,\n" + D({.type = "1", .amount = "50.00"});
  std::ofstream(ImportFile(), std::ios::binary) << first + second;
  const std::vector<std::string> before = Invoices();
  const double last_invoice = LastInvoice();
  bool met = false;
  for (int n = 1; n < 400 && !met; ++n) {
    db::testing::fail_nth_write(n);
    const arImportTotals totals = ImportAgain();
    const bool fired = db::testing::fault_fired();
    db::testing::clear_fault();
    ASSERT_TRUE(fired) << "the run ended before its " << n << "th write";
    ASSERT_LT(totals.imported, 2) << "the " << n << "th write failed unnoticed";
    if (totals.imported == 0) {
      EXPECT_EQ(Invoices(), before) << n;
      EXPECT_EQ(LastInvoice(), last_invoice) << n;
      EXPECT_FALSE(fs::exists(RejectFile())) << n;
      continue;
    }
    met = true;
    ASSERT_EQ(rejections_.size(), 1u);
    EXPECT_EQ(rejections_[0].substr(0, 38), "        Error writing invoice: Insuffi") << rejections_[0];
    const bool first_failed = Rejects() == first;
    EXPECT_EQ(Rejects(), first_failed ? first : second);
    EXPECT_EQ(totals.amount, first_failed ? 5000 : 10000);
    EXPECT_EQ(report_.find("Number of invoices imported:                1") != std::string::npos, true) << report_;
    std::vector<std::string> after = Invoices();
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(LastInvoice(), first_failed ? 3300 : 3301);
  }
  EXPECT_TRUE(met);
}

}  // namespace
}  // namespace imptest

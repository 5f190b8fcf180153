// Enter Payments on the sample company as a user works: the program runs with its windows, a
// macro file enters a bank deposit of checks in the payment window, finishes and posts; then the
// deposit, the open items and the ledger are read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "entry/views.h"
#include "payments/deposit_grid_store.h"
#include "platform/db/company.h"
#include "platform/ui/script.h"
#include "shell/app.h"
#include "suite/arcommon/fixture/fixture.h"
#include "suite/interfaces/posting.h"
#include "tests/app/module_company.h"
#include "tests/suite/arcommon/records.h"

namespace {

using artest::Row;
using ::testing::SizeIs;

constexpr const char* kBatch = "1";  // the deposit's batch, the first the company numbers

class PaymentScenario : public apptest::ModuleCompany<CARApp> {
 protected:
  void SetUp() override {
    ASSERT_EQ(ar_open_sample_company(folder_), "");
    db::Company::close();
    ModuleCompany::SetUp();
    // The sample has no payment view: "Standard" becomes task 3002.
    add_views(AR_PAYMENT_VIEW, {{"Standard"}});
    SetViewColumns({"PCUST", "PAYMENT", "PAMT", "PREF", "TINV", "TCA"});
    xd_fix_date(testsupport::D(2026, 3, 16));  // after the sample's own entries, in the ledger's year
  }

  // The columns of the payment view: the item grid's, the payment grid's, the distributions'.
  void SetViewColumns(const std::vector<std::string>& columns) {
    const short view_file = open(AR_OPEN_VIEW_FILE);
    ASSERT_EQ(xio_rd_first(view_file, AR_PAYMENT_VIEW, 0, 1), XIO_OK);
    for (size_t i = 0; i < columns.size(); ++i) {
      const std::string column = "PVCOL" + std::to_string(i + 1);
      ASSERT_EQ(xio_put_text(view_file, AR_PAYMENT_VIEW, xio_num(view_file, 2, AR_PAYMENT_VIEW, column), columns[i]),
                XIO_OK);
    }
    ASSERT_EQ(xio_rep_record(view_file, AR_PAYMENT_VIEW), XIO_OK);
    xio_cls_file(view_file);
    ar_release_ar_common_module();
  }

  short Ledger() {
    arFileOpenRequest request{};
    request.command_id = 3002;
    return ar_opened_file(GL_OPEN_MASTER_FILE(&request, short{0}, short{0}), request);
  }
  std::set<std::string> LedgerBatches() {
    std::set<std::string> found;
    for (const Row& e : artest::rows(Ledger(), AR_GL_ENTRY_RECORD)) found.insert(e.text("EBATCH"));
    return found;
  }

  std::map<std::string, Row> Invoices() {
    std::map<std::string, Row> found;
    for (const Row& s : artest::rows(open(AR_OPEN_ACTIVITY_FILE), 1)) found.emplace(s.text("SINV"), s);
    return found;
  }
};

// Bank FIRST's deposit D0316 of one check: ACME's 1,500.00 pays 1004 (1,000.00) in full and 500.00
// of 1001, which stays open.
TEST_F(PaymentScenario, AMacroEntersADepositOfChecksInTheWindowAndPostsItToTheBooks) {
  ui::Script user("user", "answer OK\n");
  ASSERT_EQ(start_interactive(user), TRUE);
  std::string error;
  ASSERT_TRUE(app_.PlayMacro(SCENARIO_MACRO, &error)) << error;

  // The deposit counts what was entered.
  std::vector<Row> deposits;
  for (const Row& d : artest::rows(open(AR_OPEN_ACTIVITY_FILE), AR_DEPOSIT_RECORD))
    if (d.text("DID") == "D0316") deposits.push_back(d);
  ASSERT_THAT(deposits, SizeIs(1));
  EXPECT_EQ(deposits[0].number("DITMENT"), 1);
  EXPECT_EQ(deposits[0].number("DAMTENT"), 150000);

  // The open items to the cent: 1001's balance holds its retainage; 1004's batch is not posted,
  // so paid in full it stays unposted.
  using Open = std::tuple<double, double>;  // balance, status
  std::map<std::string, Open> open_items;
  for (const auto& [invoice, s] : Invoices()) open_items[invoice] = Open{s.number("SBALAMT"), s.number("SSTAT")};
  EXPECT_EQ(open_items, (std::map<std::string, Open>{{"1001", {767500, AR_ITEM_UNPAID}},
                                                     {"1002", {0, AR_ITEM_PAID}},
                                                     {"1003", {1038000, AR_ITEM_UNPOSTED}},
                                                     {"1004", {0, AR_ITEM_UNPOSTED}}}));

  // The batch is posted once: one balanced ledger entry beside the sample's, and no batch record left.
  EXPECT_EQ(LedgerBatches(), (std::set<std::string>{kBatch, "DEP0304", "SAMPLE1"}));
  for (const Row& b : artest::rows(open(AR_OPEN_TRANSACTION_FILE), 2)) EXPECT_NE(b.text("BATCH"), kBatch);
  const std::vector<artest::LedgerEntry> entries = artest::ledger_entries(Ledger(), kBatch);
  ASSERT_THAT(entries, SizeIs(1));
  // 1004's credit line of 250.00 is taken back on a reversed line: 1,250.00 + 250.00 + 500.00.
  EXPECT_EQ(entries[0].debits, 200000);
  EXPECT_EQ(entries[0].credits, entries[0].debits);
  EXPECT_EQ(entries[0].accounts, (std::map<std::string, double>{{"100000", 150000}, {"120000", -150000}}));
}

}  // namespace

// Enter Payments on the sample company as a user works: the program runs with its windows, a
// macro file enters a bank deposit of checks in the payment window, finishes and posts; then the
// deposit, the open items and the ledger are read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "entry/views.h"
#include "payments/deposit_grid_store.h"
#include "suite/interfaces/posting.h"
#include "tests/app/sample_scenario.h"
#include "tests/suite/arcommon/records.h"

namespace {

using artest::Row;
using ::testing::ElementsAre;
using ::testing::SizeIs;

constexpr const char* kBatch = "1";  // the deposit's batch, the first the company numbers

class PaymentScenario : public apptest::SampleScenario {
 protected:
  void SetUp() override {
    SampleScenario::SetUp();
    if (HasFatalFailure()) return;
    // The sample has no payment view: "Standard" becomes task 3002.
    add_views(AR_PAYMENT_VIEW, {{"Standard"}});
    SetViewColumns({"PCUST", "PAYMENT", "PAMT", "PREF", "TINV", "TCA"});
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

  static short Ledger() { return OpenThrough(3002, GL_OPEN_MASTER_FILE, short{0}, short{0}); }
  std::set<std::string> LedgerBatches() {
    std::set<std::string> found;
    for (const Row& e : artest::rows(Ledger(), AR_GL_ENTRY_RECORD)) found.insert(e.text("EBATCH"));
    return found;
  }

  // The open items by customer and invoice (none for money on account).
  std::map<std::pair<std::string, std::string>, Row> OpenItems() {
    std::map<std::pair<std::string, std::string>, Row> found;
    for (const Row& s : artest::rows(open(AR_OPEN_ACTIVITY_FILE), 1))
      found.emplace(std::pair{s.text("SCUST"), s.text("SINV")}, s);
    return found;
  }
};

// Bank FIRST's deposit D0316 of three items: a refund of 125.00 without a customer goes to
// miscellaneous income; ACME's check of 1,500.00 pays 1004 (1,000.00) in full and 500.00 of 1001,
// which stays open; BRIGHT's check of 300.00, with no invoice open, is taken on account.
TEST_F(PaymentScenario, AMacroEntersADepositOfChecksInTheWindowAndPostsItToTheBooks) {
  PlayMacro(SCENARIO_MACRO);
  if (HasFatalFailure()) return;

  // The deposit counts what was entered.
  std::vector<Row> deposits;
  for (const Row& d : artest::rows(open(AR_OPEN_ACTIVITY_FILE), AR_DEPOSIT_RECORD))
    if (d.text("DID") == "D0316") deposits.push_back(d);
  ASSERT_THAT(deposits, SizeIs(1));
  EXPECT_EQ(deposits[0].number("DITMENT"), 3);
  EXPECT_EQ(deposits[0].number("DAMTENT"), 192500);

  // The open items to the cent: 1001's balance holds its retainage; 1004's batch is not posted,
  // so paid in full it stays unposted; BRIGHT's money on account is an item of its own.
  using Open = std::tuple<std::string, std::string, double, double>;  // customer, invoice, balance, status
  std::vector<Open> open_items;
  for (const auto& [key, s] : OpenItems())
    open_items.emplace_back(key.first, key.second, s.number("SBALAMT"), s.number("SSTAT"));
  EXPECT_THAT(open_items,
              ElementsAre(Open{"ACME", "1001", 767500, AR_ITEM_UNPAID}, Open{"ACME", "1004", 0, AR_ITEM_UNPOSTED},
                          Open{"BRIGHT", "", -30000, AR_ITEM_UNPAID}, Open{"BRIGHT", "1002", 0, AR_ITEM_PAID},
                          Open{"CITY", "1003", 1038000, AR_ITEM_UNPOSTED}));

  // The batch is posted once: one balanced ledger entry beside the sample's, and no batch record left.
  EXPECT_EQ(LedgerBatches(), (std::set<std::string>{kBatch, "DEP0304", "SAMPLE1"}));
  const short transactions = open(AR_OPEN_TRANSACTION_FILE);
  for (const Row& b : artest::rows(transactions, 2)) EXPECT_NE(b.text("BATCH"), kBatch);
  // Nothing of the deposit is left for a second posting.
  for (const Row& t : artest::rows(transactions, 1)) EXPECT_NE(t.text("TBATCH"), kBatch) << t.text("TINV");
  const std::vector<artest::LedgerEntry> entries = artest::ledger_entries(Ledger(), kBatch);
  ASSERT_THAT(entries, SizeIs(1));
  // 1004's credit line of 250.00 is taken back on a reversed line: 1,250.00 + 250.00 + 500.00,
  // 300.00 on account and the refund of 125.00.
  EXPECT_EQ(entries[0].debits, 242500);
  EXPECT_EQ(entries[0].credits, entries[0].debits);
  EXPECT_EQ(entries[0].accounts, (std::map<std::string, double>{
                                     {"100000", 192500}, {"120000", -150000}, {"211000", -30000}, {"490000", -12500}}));
}

}  // namespace

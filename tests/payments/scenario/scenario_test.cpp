// Enter Payments on the sample company as a user works: the program runs with its windows, a
// macro file enters two bank deposits of checks in the payment window, finishes and posts; then
// the deposits, the open items, the journals, the ledger and cash management are read back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "entry/views.h"
#include "payments/deposit_grid_store.h"
#include "platform/print/printer.h"
#include "suite/interfaces/cashmgmt.h"
#include "suite/interfaces/posting.h"
#include "tests/app/sample_scenario.h"
#include "tests/suite/arcommon/records.h"
#include "tests/support/read_file.h"

namespace {

using artest::Row;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::SizeIs;

constexpr const char* kBatch = "1";  // the deposit's batch, the first the company numbers

class PaymentScenario : public apptest::SampleScenario {
 protected:
  // The columns of the sample's payment view "Standard" (task 3002): the item grid's, the payment
  // grid's, the distributions'.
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

  // The deposit register of cash management, in key order (bank, date, id).
  static std::vector<Row> CashManagementDeposits() {
    xio_open_def def;
    EXPECT_EQ(xio_open_prenamed_def(&def, "CMM", 1, XIO_READ_ONLY), 0);
    EXPECT_EQ(xio_open_prenamed_file(&def, false), 0);
    std::vector<Row> deposits = artest::rows(def.file, 2);
    xio_cls_file(def.file);
    return deposits;
  }

  // The open items by customer and invoice (none for money on account).
  std::map<std::pair<std::string, std::string>, Row> OpenItems() {
    std::map<std::pair<std::string, std::string>, Row> found;
    for (const Row& s : artest::rows(open(AR_OPEN_ACTIVITY_FILE), 1))
      found.emplace(std::pair{s.text("SCUST"), s.text("SINV")}, s);
    return found;
  }
};

// Bank FIRST's deposit D0316 of three items: ACME's check of 1,500.00 pays 1004 (1,000.00) in
// full and 500.00 of 1001, of which 25.00 was first written off in the selection window;
// BRIGHT's check of 300.00, with no invoice open, is taken on account; a refund of 125.00 without
// a customer goes to miscellaneous income. Deposit D0317 expects 200.00 but holds only CITY's
// check of 150.00 on 1003: out of balance, it is named and left unposted.
TEST_F(PaymentScenario, AMacroEntersADepositOfChecksInTheWindowAndPostsItToTheBooks) {
  PlayMacro(SCENARIO_MACRO);
  if (HasFatalFailure()) return;

  // The deposits count what was entered; the balanced one is posted, the other stays open.
  using Deposit = std::tuple<std::string, double, double, double>;  // id, items and amount entered, posting state
  std::vector<Deposit> deposits;
  for (const Row& d : artest::rows(open(AR_OPEN_ACTIVITY_FILE), AR_DEPOSIT_RECORD))
    if (d.text("DID").starts_with("D03"))
      deposits.emplace_back(d.text("DID"), d.number("DITMENT"), d.number("DAMTENT"), d.number("DPSTSTA"));
  EXPECT_THAT(deposits, ElementsAre(Deposit{"D0316", 3, 192500, AR_DEPOSIT_POSTED},
                                    Deposit{"D0317", 1, 15000, AR_DEPOSIT_OPEN}));

  // The open items to the cent: 1001's balance holds its retainage less the 200.00 billed on
  // 1001R; 1004's batch is not posted,
  // so paid in full it stays unposted; BRIGHT's money on account is an item of its own; 1003
  // counts the payment of the deposit left unposted.
  using Open = std::tuple<std::string, std::string, double, double>;  // customer, invoice, balance, status
  std::vector<Open> open_items;
  for (const auto& [key, s] : OpenItems())
    open_items.emplace_back(key.first, key.second, s.number("SBALAMT"), s.number("SSTAT"));
  EXPECT_THAT(open_items,
              ElementsAre(Open{"ACME", "1001", 745000, AR_ITEM_UNPAID}, Open{"ACME", "1001R", 20000, AR_ITEM_UNPAID},
                          Open{"ACME", "1004", 0, AR_ITEM_UNPOSTED},
                          Open{"BRIGHT", "", -30000, AR_ITEM_UNPAID}, Open{"BRIGHT", "1002", 0, AR_ITEM_PAID},
                          Open{"CITY", "1003", 1023000, AR_ITEM_UNPOSTED}));

  // Two reports: the payment journal over the deposit posted, with the recap of its batch and the
  // deposit left out named; and the write-off list alone, under its own title.
  std::set<std::string> reports;
  for (const auto& entry : std::filesystem::directory_iterator(xp_report_folder()))
    reports.insert(entry.path().filename().string());
  const std::string journal = "Enter Payments - Standard 2026-03-16 1.txt";
  const std::string write_offs = "Enter Payments - Standard - Adjust Receivables Journal 2026-03-16 1.txt";
  ASSERT_EQ(reports, (std::set<std::string>{journal, write_offs}));
  for (const auto& [report, golden] :
       {std::pair{journal, SCENARIO_JOURNAL}, std::pair{write_offs, SCENARIO_WRITE_OFFS}})
    EXPECT_THAT(testsupport::MeaningfulLines(testsupport::ReadFile(xp_report_folder() / report)),
                ElementsAreArray(testsupport::MeaningfulLines(testsupport::ReadFile(golden))))
        << report;

  // The batch is posted once: one balanced ledger entry beside the sample's, and no batch record
  // left; the batch of D0317 waits with its payment, beside the sample's own unposted receipts.
  EXPECT_EQ(LedgerBatches(), (std::set<std::string>{kBatch, "DEP0304", "SAMPLE1", "SAMPLE3"}));
  const short transactions = open(AR_OPEN_TRANSACTION_FILE);
  std::vector<std::string> batches;
  for (const Row& b : artest::rows(transactions, 2, 1))
    if (b.number("BSOURCE") == AR_SOURCE_CASH_RECEIPTS) batches.push_back(b.text("BATCH") + " " + b.text("BDID"));
  EXPECT_THAT(batches, ElementsAre("2 D0317", "DEP0311 "));
  // Nothing of the deposit is left for a second posting.
  for (const Row& t : artest::rows(transactions, 1)) EXPECT_NE(t.text("TBATCH"), kBatch) << t.text("TINV");
  const std::vector<artest::LedgerEntry> entries = artest::ledger_entries(Ledger(), kBatch);
  ASSERT_THAT(entries, SizeIs(1));
  // 1004's credit line of 250.00 is taken back on a reversed line: 1,250.00 + 250.00 + 500.00,
  // 300.00 on account, the refund of 125.00 and the write-off of 25.00.
  EXPECT_EQ(entries[0].debits, 245000);
  EXPECT_EQ(entries[0].credits, entries[0].debits);
  EXPECT_EQ(entries[0].accounts,
            (std::map<std::string, double>{
                {"100000", 192500}, {"120000", -152500}, {"211000", -30000}, {"490000", -12500}, {"630000", 2500}}));

  // Cash management's deposit register takes the posted deposit, for its receipts, and not the
  // other.
  using Registered = std::tuple<std::string, std::string, std::string, double, double>;  // id, source, batch, amount, status
  std::vector<Registered> register_;
  for (const Row& r : CashManagementDeposits())
    register_.emplace_back(r.text("DRID"), r.text("DRSRC"), r.text("DRBATCH"), r.number("DRAMT"), r.number("DRSTAT"));
  EXPECT_THAT(register_, ElementsAre(Registered{"DEP0215", "CM", "", 250000, CM_DEPOSIT_RECONCILED},
                                     Registered{"DEP0304", "AR", "DEP0304", 1080000, CM_DEPOSIT_CLEARED},
                                     Registered{"D0316", "AR", kBatch, 192500, CM_DEPOSIT_OUTSTANDING}));
}

// The contact column of a check lists the contacts of its customer only; cancelled, the entry
// leaves no deposit behind.
TEST_F(PaymentScenario, TheContactOfACheckIsPickedFromItsCustomersContacts) {
  SetViewColumns({"PCUST", "PCONT", "PAYMENT", "PAMT"});
  PlayMacro(SCENARIO_CONTACTS_MACRO);
  if (HasFatalFailure()) return;
  for (const Row& d : artest::rows(open(AR_OPEN_ACTIVITY_FILE), AR_DEPOSIT_RECORD)) EXPECT_NE(d.text("DID"), "D0318");
}

}  // namespace

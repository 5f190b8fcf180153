// The deposit-item grid as the clerk drives it: a check of a customer applied through the
// open-item selection window and saved with its item, the checks of the amount and of the item's
// balance, a deposit that holds all the items it can, and deleting an item.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/activity.h"
#include "payments/deposit_grid.h"
#include "platform/io/io.h"
#include "platform/ui/model.h"
#include "platform/ui/window.h"
#include "tests/entry/selection/selection_company.h"
#include "tests/support/columns_view.h"
#include "tests/support/faults.h"

namespace selectiontest {
namespace {

using testsupport::ColumnsView;

// The deposit window as the grid sees it: deposit FIRST/2024-03-15/D1 expecting 300.00 in one item.
class FakeDeposit : public arCurrentDeposit {
 public:
  std::string CurrentBank() const override { return "FIRST"; }
  x_date_type CurrentDate() const override { return D(2024, 3, 15); }
  std::string CurrentDepositId() const override { return "D1"; }
  std::string CashAccount() const override { return "011000"; }
  short RemainingItems() const override { return items; }
  double RemainingAmount() const override { return amount; }
  void ItemAdded(double added) override {
    --items;
    amount -= added;
  }
  void ItemRemoved(double removed) override {
    ++items;
    amount += removed;
  }
  short DepositState() override { return 0; }
  bool DeleteDepositRecords(bool) override { return true; }
  bool ConfirmEmptyDeposits() const override { return true; }
  short Open(short) override { return 1; }

  short items = 1;
  double amount = 30000;
};

class TestGrid : public depositGrid {
 public:
  TestGrid(arActivityInfo* entry, arCurrentDeposit* deposit)
      : depositGrid(3002, 0, 0, "EP", "", "DISGRID", 2, entry, nullptr, nullptr, deposit, nullptr, nullptr, 2, nullptr,
                    false, 1) {}
  void Open(VIEW_RECORD& view) {
    SetupColumns(view);
    cb_->button_window = cb_->grid_window;
    cb_->grid_active = 1;
    cb_->append_line = 1;
    LoadDeposit();
    DrawButtons(cb_->grid_window);
  }
};

// Columns: customer, payment id, amount, reference.
class DepositGrid : public SelectionCompany {
 protected:
  void TearDown() override {
    grid_.reset();
    SelectionCompany::TearDown();
  }
  TestGrid& OpenGrid() {
    grid_ = std::make_unique<TestGrid>(context_, &deposit_);
    grid_->Open(view_);
    return *grid_;
  }
  std::vector<artest::Row> Items() const { return artest::rows(files_.activity, AR_DEPOSIT_ITEM_RECORD); }
  // A new item of ACME typed in a line: its check number and amount.
  static std::string NewItem(const char* amount, int line = 1) {
    const std::string l = std::to_string(line);
    return "type " + l + "01 \"ACME\"\nkey Tab\ntype " + l + "02 \"CHK100\"\nkey Tab\ntype " + l + "03 \"" +
           amount + "\"\nkey Tab\n";
  }

  FakeDeposit deposit_;
  ColumnsView view_{{"PCUST", "PAYMENT", "PAMT", "PREF"}};
  std::unique_ptr<TestGrid> grid_;
};

// A check of 300.00 from ACME: saving it opens the selection window, which pays 1002 in full and
// 50.00 of 1003; saved again, the item is stored with both applications and counted against the
// deposit. Deleting it gives everything back.
TEST_F(DepositGrid, ACheckAppliedToTwoInvoicesThroughTheSelectionIsSavedAndDeleted) {
  TestGrid& g = OpenGrid();
  Play(NewItem("300.00") + "button 3\nexpect open EP/SELECT\ntoggle 11 2\ntoggle 11 3\nbutton 3\n");
  EXPECT_TRUE(Items().empty()) << "nothing is stored while the applications are gathered";
  ASSERT_NE(context_->current, nullptr);
  // The selection window applied the whole amount: the session has the line saved.
  g.ResumeAfterApplications(true);
  Play("");
  const auto items = Items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].number("PDEPSEQ"), 1);
  EXPECT_EQ(items[0].text("PAYMENT"), "CHK100");
  EXPECT_EQ(items[0].number("PAMT"), 30000);
  EXPECT_EQ(items[0].number("PMISC"), 0);
  EXPECT_DOUBLE_EQ(StatusField("1002", "SBALAMT"), 0);
  EXPECT_DOUBLE_EQ(StatusField("1003", "SBALAMT"), 3000);
  EXPECT_EQ(deposit_.items, 0);
  EXPECT_EQ(deposit_.amount, 0);
  EXPECT_EQ(context_->current, nullptr) << "the stored applications are let go";
  EXPECT_EQ(g.HighestSequence(), 1);

  Play("key Up\nbutton 11\n");
  EXPECT_TRUE(Items().empty());
  EXPECT_DOUBLE_EQ(StatusField("1002", "SBALAMT"), 25000);
  EXPECT_DOUBLE_EQ(StatusField("1003", "SBALAMT"), 8000);
  EXPECT_EQ(deposit_.items, 1);
  EXPECT_EQ(deposit_.amount, 30000);
}

// Applications that do not add up to the item keep it from being saved.
TEST_F(DepositGrid, AnItemWhoseApplicationsFallShortIsRefused) {
  TestGrid& g = OpenGrid();
  Play(NewItem("300.00") + "button 3\ntoggle 11 2\nbutton 3\n");
  g.ResumeAfterApplications(false);
  Play("button 3\nexpect message 10207\nanswer OK\n");
  EXPECT_TRUE(Items().empty());
}

TEST_F(DepositGrid, AnAmountMustBeEnteredAndNotNegative) {
  for (const auto& [amount, message] : {std::pair{"0.00", 10235}, std::pair{"-5.00", 10236}}) {
    SCOPED_TRACE(amount);
    OpenGrid();
    Play(std::string("type 103 \"") + amount + "\"\nkey Tab\nexpect message " + std::to_string(message) +
         (message == 10236 ? "\nanswer OK\n" : "\n"));
    grid_.reset();
    ui::Reset();
  }
}

// A deposit that holds item 999 takes no further item: the clerk is told before gathering anything.
TEST_F(DepositGrid, ADepositHoldingItem999TakesNoFurtherItem) {
  arDepositItem last{};
  testsupport::put_text(last.PBANK, "FIRST");
  last.PDEPDAT = D(2024, 3, 15);
  testsupport::put_text(last.PDEPID, "D1");
  last.PDEPSEQ = AR_LAST_DEPOSIT_ITEM;
  last.PAMT = 100;
  ar_put_deposit_item(files_.activity, last);
  ASSERT_EQ(xio_wr_record(files_.activity, AR_DEPOSIT_ITEM_RECORD), 0);
  OpenGrid();
  Play("key Down\n" + NewItem("300.00", 2) + "button 3\nexpect message 10348\nanswer OK\n");
  EXPECT_EQ(Items().size(), 1u);
  EXPECT_EQ(context_->current, nullptr) << "no selection was opened";
}

// A stored item whose records no longer agree (a transaction of its first payment changed
// behind its back) reads back out of balance: a change to it is refused and nothing is
// stored.
TEST_F(DepositGrid, AChangeToAnItemWhoseRecordsDisagreeIsRefused) {
  TestGrid& g = OpenGrid();
  Play(NewItem("300.00") + "button 3\ntoggle 11 2\ntoggle 11 3\nbutton 3\n");
  g.ResumeAfterApplications(true);
  Play("");
  ASSERT_EQ(Items().size(), 1u);
  const short file = files_.transaction;
  for (artest::Row& t : BatchTransactions("DEP9")) {
    xio_clr_record(file, 1);
    ar_put_record_text(file, 1, "TAPPL", t.text("TAPPL"));
    ar_put_record_text(file, 1, "TBATCH", "DEP9");
    ar_put_record_number(file, 1, "TSOURCE", t.number("TSOURCE"));
    ar_put_record_number(file, 1, "TENTLIN", t.number("TENTLIN"));
    ASSERT_EQ(xio_rd_ge(file, 1, 1, 0), 0);
    ar_put_record_number(file, 1, "TAMT", t.number("TAMT") + 100);
    ASSERT_EQ(xio_wr_record(file, 1), 0);
    break;
  }
  const std::vector<std::string> before = testsupport::company_rows();
  Play("key Up\ntype 104 \"NEWREF\"\nbutton 3\nexpect message 10207\nanswer OK\n");
  EXPECT_EQ(testsupport::company_rows(), before);
  EXPECT_EQ(Items()[0].text("PREF"), "");
  EXPECT_EQ(deposit_.items, 0) << "still counted once";
}

}  // namespace
}  // namespace selectiontest

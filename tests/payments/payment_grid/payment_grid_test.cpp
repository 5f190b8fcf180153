// The payment grid: the applications of a deposit item, their defaults by the item, the types a
// row may take, the account line of money on account and of a prepayment, and what deleting an
// application leaves for the store.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/gl_account_helper.h"
#include "payments/deposit_grid_store.h"
#include "payments/payment_grid.h"
#include "platform/ui/model.h"
#include "platform/ui/window.h"
#include "tests/payments/grids/payments_company.h"
#include "tests/support/columns_view.h"

namespace paymentstest {
namespace {

using testsupport::ColumnsView;

class TestGrid : public paymentGrid {
 public:
  TestGrid(arActivityInfo* entry, arGlUpdateContext* gl, arGLAccountHelper* helper)
      : paymentGrid(3002, 0, 0, "EP", "", "PSGRID", 1, entry, gl, nullptr, nullptr, nullptr, helper,
                    arPaymentGridSettings{}) {}
  void Open(VIEW_RECORD& view, const char* customer, double amount) {
    SetupColumns(view);
    cb_->button_window = cb_->grid_window;
    cb_->grid_active = 1;
    cb_->append_line = 1;
    SetDepositItem(customer, amount, "REF7", "Check received");
    LoadApplications();
    DrawButtons(cb_->grid_window);
  }
  // A cell of the current row (a list column as its item number).
  x_value_def Row(short column) const {
    x_value_def v{};
    GetRowField(column, &v);
    return v;
  }
  x_value_def Cell(short line, short column) const {
    x_value_def v{};
    xw_get_field(cb_->grid_window, xg_field_num(cb_->grid, line, column), &v);
    return v;
  }
};

// Columns: type, customer, amount, outstanding, reference, description.
constexpr short kType = 1, kCustomer = 2, kAmount = 3, kReference = 5;

class PaymentGrid : public PaymentsCompany {
 protected:
  void SetUp() override {
    PaymentsCompany::SetUp();
    helper_ = std::make_unique<arGLAccountHelper>(context_, &gl_, 0);
    helper_->SetDefaultDate(D(2024, 3, 15));
  }
  void TearDown() override {
    grid_.reset();
    helper_.reset();
    PaymentsCompany::TearDown();
  }
  TestGrid& OpenGrid(const char* customer, double amount) {
    grid_ = std::make_unique<TestGrid>(context_, &gl_, helper_.get());
    grid_->Open(view_, customer, amount);
    return *grid_;
  }
  std::vector<const arActivityNode*> Applications() const {
    std::vector<const arActivityNode*> out;
    for (const arActivityNode* a = ar_first_activity(context_->current); a; a = a->next) out.push_back(a);
    return out;
  }
  // A stored application (state 0) with a stored line and, for a prepayment, its amount held as
  // its prepayment.
  arActivityNode* Stored(short payment_type, double amount) {
    arActivityNode* node = Application(payment_type, "ACME");
    node->state = AR_NODE_UNCHANGED;
    node->ASTYPE = payment_type;
    node->ASSEQ = node->ASEQ = 1;
    (payment_type == AR_PAYMENT_PREPAYMENT ? node->APPAMT : node->AAMT) = amount;
    arTransactionNode* line = ar_new_transaction_node();
    line->TATYPE = payment_type == AR_PAYMENT_PREPAYMENT ? AR_AMOUNT_PREPAYMENT : AR_AMOUNT_ON_ACCOUNT;
    line->TPMTTYP = payment_type;
    line->TAMT = amount;
    line->TRUN = 1;
    testsupport::put_text(line->TCA, payment_type == AR_PAYMENT_PREPAYMENT ? "012400" : "012500");
    ar_link_line(&node->lines, line);
    return node;
  }

  ColumnsView view_{{"PCUST", "PAMT", "PREF", "PDESC"}};
  std::unique_ptr<arGLAccountHelper> helper_;
  std::unique_ptr<TestGrid> grid_;
};

// An item of 100.00 from ACME: the new row is money on account for ACME with the item's
// reference and all that remains; saved, it carries its one line on the customer-payment account.
TEST_F(PaymentGrid, AnItemFromACustomerStartsAsMoneyOnAccount) {
  TestGrid& g = OpenGrid("ACME", 10000);
  Play("key Tab\nkey Tab\n");
  EXPECT_EQ(g.Row(kType).number, AR_PAYMENT_ON_ACCOUNT);
  EXPECT_STREQ(g.Cell(1, kCustomer).alpha, "ACME");
  EXPECT_EQ(g.Cell(1, kAmount).number, 10000);
  Play("type 103 \"60.00\"\nbutton 3\n");
  EXPECT_EQ(g.Remaining(), 4000);
  const auto applications = Applications();
  ASSERT_EQ(applications.size(), 1u);
  const arActivityNode& a = *applications[0];
  EXPECT_EQ(a.APMTTYP, AR_PAYMENT_ON_ACCOUNT);
  EXPECT_EQ(a.ASTYPE, AR_STATUS_UNAPPLIED);
  EXPECT_STREQ(a.ACUST, "ACME");
  EXPECT_STREQ(a.AREF, "REF7");
  EXPECT_EQ(a.AAMT, 6000);
  EXPECT_EQ(a.state, AR_NODE_ADDED);
  ASSERT_NE(a.lines, nullptr);
  const arTransactionNode& line = *ar_first_line(a.lines);
  EXPECT_EQ(line.TATYPE, AR_AMOUNT_ON_ACCOUNT);
  EXPECT_EQ(line.TAMT, 6000);
  EXPECT_STREQ(line.TCA, "012500") << "SUPACT under the default prefix";
  EXPECT_EQ(line.state, AR_LINE_ADDED);
  EXPECT_TRUE(ar_application_balances(a));

  // The next row takes what remains.
  Play("key Tab\nkey Tab\n");
  EXPECT_EQ(g.Cell(2, kAmount).number, 4000);
}

// Without a customer the row is a general-ledger receipt and the customer stays empty; saving it
// first opens its distributions.
TEST_F(PaymentGrid, AnItemWithoutACustomerStartsAsAMiscellaneousReceipt) {
  TestGrid& g = OpenGrid("", 5000);
  Play("key Tab\nkey Tab\n");
  EXPECT_EQ(g.Row(kType).number, AR_PAYMENT_GL_MISCELLANEOUS);
  EXPECT_STREQ(g.Cell(1, kCustomer).alpha, "");
  Play("type 103 \"50.00\"\nbutton 3\n");
  EXPECT_EQ(g.DistributionsOpen(), PG_DISTRIBUTIONS_OPEN);
  EXPECT_EQ(Applications().size(), 1u) << "linked while its distributions are entered";
  g.ReturnFromDistributions(0);
  EXPECT_EQ(g.DistributionsOpen(), 0);
  EXPECT_TRUE(Applications().empty()) << "back in the edited row";
}

// Invoice payments come only from Select; an item never mixes customer and miscellaneous types.
TEST_F(PaymentGrid, ATypeOutsideTheItemsGroupOrAnInvoicePaymentIsRefused) {
  const struct {
    short existing;  // the item's first application, 0 none
    const char* typed;
    int message;
  } cases[] = {
      {0, "Invoice payment", 10211},
      {AR_PAYMENT_GL_MISCELLANEOUS, "On account", 10218},
      {AR_PAYMENT_ON_ACCOUNT, "GL miscellaneous", 10218},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    if (c.existing) Stored(c.existing, 1000);
    OpenGrid("ACME", 5000);
    const std::string line = c.existing ? "2" : "1";
    // 10211 is a status text: there is no box to answer.
    Play("type " + line + "01 \"" + c.typed + "\"\nkey Tab\nexpect message " + std::to_string(c.message) +
         (c.message == 10211 ? "\n" : "\nanswer OK\n"));
    grid_.reset();
    AR_FREE_ACTIVITY_TRANSACTIONS(&context_->current, 1);
    ui::Reset();
  }
}

// Deleting a stored application hands it to the store as the image to remove, with its stored
// lines only; deleting a new one frees it. The remaining amount grows by each.
TEST_F(PaymentGrid, DeletingAnApplicationGivesItsAmountBackAndKeepsOnlyStoredLinesToRemove) {
  arActivityNode* stored = Stored(AR_PAYMENT_ON_ACCOUNT, 3000);
  arTransactionNode* unsaved = ar_new_transaction_node();
  unsaved->TATYPE = AR_AMOUNT_ON_ACCOUNT;
  ar_link_line(&stored->lines, unsaved);
  TestGrid& g = OpenGrid("ACME", 5000);
  EXPECT_EQ(g.Remaining(), 2000);
  Play("key Tab\nkey Up\nbutton 11\n");
  EXPECT_EQ(g.Remaining(), 5000);
  EXPECT_TRUE(Applications().empty());
  ASSERT_NE(context_->previous, nullptr);
  EXPECT_EQ(context_->previous->state, AR_NODE_REPLACED);
  ASSERT_NE(context_->previous->lines, nullptr);
  EXPECT_EQ(ar_first_line(context_->previous->lines)->next, nullptr) << "the unsaved line is gone";
  EXPECT_EQ(ar_first_line(context_->previous->lines)->TRUN, 1);
}

// A stored prepayment changed to 60.00 keeps its amount as its prepayment and its line with it:
// the item's memory test agrees.
TEST_F(PaymentGrid, AChangedPrepaymentHoldsItsAmountAsThePrepayment) {
  Stored(AR_PAYMENT_PREPAYMENT, 5000);
  TestGrid& g = OpenGrid("ACME", 6000);
  EXPECT_EQ(g.Cell(1, kAmount).number, 5000);
  Play("type 103 \"60.00\"\nbutton 3\n");
  const auto applications = Applications();
  ASSERT_EQ(applications.size(), 1u);
  const arActivityNode& a = *applications[0];
  EXPECT_EQ(a.AAMT, 0);
  EXPECT_EQ(a.APPAMT, 6000);
  EXPECT_EQ(ar_first_line(a.lines)->TAMT, 6000);
  EXPECT_STREQ(ar_first_line(a.lines)->TCA, "012400") << "SPPACT under the default prefix";
  EXPECT_EQ(a.state, AR_NODE_CHANGED);
  EXPECT_EQ(g.Remaining(), 0);
  EXPECT_EQ(ar_deposit_item_memory_test(*context_, 6000), AR_ITEM_CONSISTENT);
}

// Without a customer-payment account in the settings, money on account cannot be saved: the
// account line carries no account and the row is refused with the role of the missing account.
TEST_F(PaymentGrid, MoneyOnAccountWithoutItsDefaultAccountIsRefused) {
  ASSERT_EQ(xio_rd_header(master_, 2, 1), 0);
  x_value_def empty{};
  ASSERT_EQ(xio_put_field(master_, 0, xio_num(master_, 1, 2, "SUPACT"), &empty), 0);
  ASSERT_EQ(xio_wr_header(master_, 2), 0);
  helper_ = std::make_unique<arGLAccountHelper>(context_, &gl_, 0);  // reads the settings again
  OpenGrid("ACME", 10000);
  Play("key Tab\nkey Tab\ntype 103 \"100.00\"\nbutton 3\nexpect message 10214\nanswer OK\n");
  ASSERT_NE(ui::LastMessage(), nullptr);
  EXPECT_THAT(ui::LastMessage()->text, ::testing::HasSubstr("Liability"));
  EXPECT_TRUE(Applications().empty());
}

// Select opens the open-item selection window on what remains of the item (mode 2: nothing is
// applied until the clerk checks an item); what it applies comes back as invoice payments.
TEST_F(PaymentGrid, SelectAppliesOpenInvoicesOfTheItemsCustomer) {
  TestGrid& g = OpenGrid("ACME", 10000);
  Play("button 15\nexpect open EP/SELECT\nexpect field 9 \"100.00\"\ntoggle 11 1\nexpect field 9 \"0.00\"\nbutton 3\n");
  const auto applications = Applications();
  ASSERT_EQ(applications.size(), 1u);
  EXPECT_EQ(applications[0]->APMTTYP, AR_PAYMENT_INVOICE);
  EXPECT_STREQ(applications[0]->AINV, "1001");
  EXPECT_EQ(applications[0]->AAMT, 10000);
  g.LoadApplications();  // the session reloads the grid when the window has ended
  EXPECT_EQ(g.Remaining(), 0);
}

}  // namespace
}  // namespace paymentstest

// Storing a deposit item with its applications: stamped with the deposit, checked in memory and
// on disk, written with its record in one transaction, read back, removed; failures and
// disagreements leave the records as they were.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/activity.h"
#include "entry/invoice_selection.h"
#include "payments/deposit_grid_store.h"
#include "platform/io/io.h"
#include "platform/ui/model.h"
#include "platform/ui/window.h"
#include "tests/entry/selection/selection_company.h"
#include "tests/support/another_user.h"
#include "tests/support/faults.h"

namespace selectiontest {
namespace {

using ::testing::ElementsAre;
using testsupport::put_text;

short caller_proc(short, short, short, short, short, long, long) { return 1; }

class DepositItems : public SelectionCompany {
 protected:
  void SetUp() override {
    SelectionCompany::SetUp();
    if (HasFatalFailure()) return;
    put_text(store_.deposit.bank, "FIRST");
    store_.deposit.date = D(2024, 3, 15);
    put_text(store_.deposit.id, "D1");
    put_text(store_.cash_account, "011000");
    store_.accounting_method = 1;
    store_.ledger_active = true;
    store_.gl_journal = 2;
    store_.today = D(2024, 3, 15);
  }

  // An item of the deposit from a customer, paid by check.
  static arDepositItem Item(short sequence, double amount, const char* customer = "ACME") {
    arDepositItem item{};
    item.PDEPSEQ = sequence;
    item.PPTYPEN = 1;
    put_text(item.PPTYPEA, "Check");
    put_text(item.PCUST, customer);
    put_text(item.PAYMENT, "CHK" + std::to_string(sequence));
    item.PAMT = amount;
    put_text(item.PREF, "REF");
    put_text(item.PDESC, "Received");
    return item;
  }

  // The open-item selection window over the context, on a check of an amount, driven by the
  // script (its "command 1" opens the window).
  void Select(double amount, const std::string& script) {
    arSelectionRequest request;
    request.caller_window = xw_open_window(3002, "Deposit items", 40, 5, &caller_proc, nullptr);
    request.customer = "ACME";
    request.amount = amount;
    request.date = D(2024, 3, 15);
    Play(script, [&] { arInvoiceSelection::Open(request, context_, nullptr, nullptr, nullptr); });
  }

  // An application of payment type 3 or 4, as the payment grid builds it: its one line on the
  // prepayment or customer-payment accounts.
  arActivityNode* AccountApplication(short payment_type, double amount) {
    arActivityNode* node = ar_new_activity_node();
    put_text(node->ACUST, "ACME");
    node->ASTYPE = payment_type;
    node->ADATE = D(2024, 3, 15);
    node->ATYPE = AR_ACTIVITY_PAYMENT;
    node->ASTAT = AR_ACTIVITY_UNPOSTED;
    node->APMTTYP = payment_type;
    node->state = AR_NODE_ADDED;
    arTransactionNode* line = ar_new_transaction_node();
    put_text(line->TCUST, "ACME");
    line->TYPE = AR_TRAN_PAYMENT;
    line->TATYPE = payment_type == AR_PAYMENT_PREPAYMENT ? AR_AMOUNT_PREPAYMENT : AR_AMOUNT_ON_ACCOUNT;
    line->TPMTTYP = payment_type;
    line->TAMT = amount;
    put_text(line->TCA, payment_type == AR_PAYMENT_PREPAYMENT ? "012400" : "012500");
    line->state = AR_LINE_ADDED;
    ar_link_line(&node->lines, line);
    (payment_type == AR_PAYMENT_PREPAYMENT ? node->APPAMT : node->AAMT) = amount;
    ar_link_activity(&context_->current, node);
    return node;
  }

  arDepositItemResult Store(arDepositItem& item, bool existing = false) {
    ar_stamp_applications(context_, store_, &item);
    return ar_store_deposit_item(context_, store_, item, existing);
  }

  // The stored records of the deposit's items.
  std::vector<artest::Row> Items() const { return artest::rows(files_.activity, AR_DEPOSIT_ITEM_RECORD); }
  std::vector<artest::Row> ItemActivities(short sequence) const {
    std::vector<artest::Row> out;
    for (artest::Row& a : artest::rows(files_.activity, AR_ACTIVITY_RECORD, AR_ACTIVITY_BY_ITEM_KEY))
      if (a.text("APMTDID") == "D1" && a.number("APMTDIM") == sequence) out.push_back(std::move(a));
    return out;
  }

  // The context's current list with every line, as bytes.
  std::string Image() const {
    std::string bytes(reinterpret_cast<const char*>(context_), sizeof *context_);
    for (const arActivityNode* a = ar_first_activity(context_->current); a; a = a->next) {
      bytes.append(reinterpret_cast<const char*>(a), sizeof *a);
      for (const arTransactionNode* l = ar_first_line(a->lines); l; l = l->next)
        bytes.append(reinterpret_cast<const char*>(l), sizeof *l);
    }
    return bytes;
  }

  arDepositItemStore store_;
};

// A check of 300.00 pays 1002 in full and 50.00 of 1003 through the selection window; the item
// and its two applications are stored with the deposit's key, agree on disk and read back.
TEST_F(DepositItems, ACheckAppliedToTwoInvoicesIsStoredWithTheDepositAndReadsBack) {
  Select(30000, "command 1\ntoggle 11 2\ntoggle 11 3\nexpect field 9 \"0.00\"\nbutton 3\nexpect closed EP/SELECT\n");
  arDepositItem item = Item(1, 30000);
  const arDepositItemResult stored = Store(item);
  ASSERT_EQ(stored.status, 0);
  EXPECT_EQ(stored.check, AR_ITEM_CONSISTENT);

  EXPECT_DOUBLE_EQ(StatusField("1002", "SBALAMT"), 0);
  EXPECT_DOUBLE_EQ(StatusField("1003", "SBALAMT"), 3000);
  const auto records = Items();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].text("PBANK"), "FIRST");
  EXPECT_EQ(records[0].text("PCUST"), "ACME");
  EXPECT_EQ(records[0].text("PAYMENT"), "CHK1");
  EXPECT_EQ(records[0].number("PAMT"), 30000);
  EXPECT_EQ(records[0].number("PMISC"), 0);
  const auto activities = ItemActivities(1);
  ASSERT_EQ(activities.size(), 2u);
  for (const artest::Row& a : activities) EXPECT_EQ(a.text("APMT"), "CHK1");
  std::vector<double> entry_lines;
  for (const artest::Row& t : BatchTransactions("DEP9")) {
    EXPECT_EQ(t.text("TBANK"), "FIRST");
    EXPECT_EQ(t.number("TDEPSEQ"), 1);
    EXPECT_EQ(t.text("TDA"), "011000") << "the bank's cash account";
    EXPECT_EQ(t.number("TGLJRN"), 2);
    entry_lines.push_back(t.number("TENTLIN"));
  }
  EXPECT_THAT(entry_lines, ElementsAre(1, 1, 2)) << "one entry line per application";
  EXPECT_EQ(ar_deposit_item_disk_test(files_.activity, files_.transaction, store_.deposit, 1), AR_ITEM_CONSISTENT);

  // Read back for the payment grid: amounts, and what was open of each invoice before the check.
  AR_FREE_ACTIVITY_TRANSACTIONS(&context_->current, 1);
  ASSERT_EQ(ar_load_item_applications(context_, store_.deposit, 1, true), 0);
  std::vector<std::vector<double>> loaded;
  for (const arActivityNode* a = ar_first_activity(context_->current); a; a = a->next) {
    loaded.push_back({a->AAMT, a->balance});
    for (const arTransactionNode* l = ar_first_line(a->lines); l; l = l->next) loaded.back().push_back(l->TAMT);
  }
  EXPECT_THAT(loaded, ElementsAre(ElementsAre(25000, 25000, 15000, 10000), ElementsAre(5000, 8000, 5000)));
  EXPECT_EQ(ar_deposit_item_memory_test(*context_, 30000), AR_ITEM_CONSISTENT);
}

// An application counts with its amount, retainage and prepayment; its lines with their
// amounts (a credit line negated) and retainage; removed ones not at all.
TEST_F(DepositItems, TheMemoryTestComparesEachApplicationsTotalWithItsLines) {
  const struct {
    const char* name;
    short payment_type;
    double amount, retainage, prepayment;
    std::vector<std::pair<short, double>> lines;  // amount type, amount
    double line_retainage;
    short state;
    double item_amount;
    short expected;
  } cases[] = {
      {"a prepayment", 3, 0, 0, 5000, {{15, 5000}}, 0, AR_NODE_ADDED, 5000, AR_ITEM_CONSISTENT},
      {"on account", 4, 2500, 0, 0, {{16, 2500}}, 0, AR_NODE_ADDED, 2500, AR_ITEM_CONSISTENT},
      {"an invoice with retainage", 2, 4000, 1000, 0, {{1, 4000}}, 1000, AR_NODE_ADDED, 5000, AR_ITEM_CONSISTENT},
      {"an invoice with a credit line", 2, 3000, 0, 0, {{1, 4000}, {10, 1000}}, 0, AR_NODE_ADDED, 3000,
       AR_ITEM_CONSISTENT},
      {"a line a cent short", 2, 4000, 0, 0, {{1, 3999}}, 0, AR_NODE_ADDED, 4000, AR_ITEM_LINES_DIFFER},
      {"an item amount a cent short", 4, 2500, 0, 0, {{16, 2500}}, 0, AR_NODE_ADDED, 2499, AR_ITEM_AMOUNT_DIFFERS},
      {"a removed application", 4, 2500, 0, 0, {{16, 2500}}, 0, AR_NODE_REPLACED, 0, AR_ITEM_CONSISTENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    arActivityInfo context{};
    arActivityNode node{};
    node.APMTTYP = c.payment_type;
    node.AAMT = c.amount;
    node.ARETHLD = c.retainage;
    node.APPAMT = c.prepayment;
    node.state = c.state;
    std::vector<arTransactionNode> lines(c.lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      lines[i].TATYPE = c.lines[i].first;
      lines[i].TAMT = c.lines[i].second;
      lines[i].TPMTTYP = c.payment_type;
      lines[i].retainage = i == 0 ? c.line_retainage : 0;
      if (i > 0) {
        lines[i].previous = &lines[i - 1];
        lines[i - 1].next = &lines[i];
      }
    }
    node.lines = lines.empty() ? nullptr : &lines.back();
    context.current = &node;
    EXPECT_EQ(ar_deposit_item_memory_test(context, c.item_amount), c.expected);
  }
  arActivityInfo empty{};
  EXPECT_EQ(ar_deposit_item_memory_test(empty, 0), AR_ITEM_CONSISTENT);
  EXPECT_EQ(ar_deposit_item_memory_test(empty, 100), AR_ITEM_AMOUNT_DIFFERS);
}

// A prepayment of 50.00 and 25.00 on account in one item of 75.00: stored, and the records agree.
TEST_F(DepositItems, APrepaymentAndMoneyOnAccountAreStoredAndAgreeOnDisk) {
  AccountApplication(AR_PAYMENT_PREPAYMENT, 5000);
  AccountApplication(AR_PAYMENT_ON_ACCOUNT, 2500);
  arDepositItem item = Item(1, 7500);
  const arDepositItemResult stored = Store(item);
  ASSERT_EQ(stored.status, 0);
  EXPECT_EQ(stored.check, AR_ITEM_CONSISTENT);
  const auto activities = ItemActivities(1);
  ASSERT_EQ(activities.size(), 2u);
  EXPECT_EQ(ar_deposit_item_disk_test(files_.activity, files_.transaction, store_.deposit, 1), AR_ITEM_CONSISTENT);
  double open_on_account = 0, prepaid = 0;
  for (const artest::Row& s : artest::rows(files_.activity, AR_STATUS_RECORD)) {
    if (s.number("STYPE") == AR_STATUS_UNAPPLIED) open_on_account += s.number("SBALAMT");
    if (s.number("STYPE") == AR_STATUS_PREPAYMENT) prepaid += s.number("SBALAMT");
  }
  EXPECT_EQ(open_on_account, -2500);
  EXPECT_EQ(prepaid, -5000);
}

// A receipt of 40.00 to a ledger account, without a customer: the item and its line are stored
// (no open item), read back as one application per entry line, and removed.
TEST_F(DepositItems, AMiscellaneousReceiptIsStoredReadBackAndRemoved) {
  arActivityNode* receipt = ar_new_activity_node();
  receipt->ATYPE = AR_ACTIVITY_PAYMENT;
  receipt->APMTTYP = AR_PAYMENT_GL_MISCELLANEOUS;
  receipt->AAMT = 4000;
  put_text(receipt->AREF, "SCRAP");
  receipt->state = AR_NODE_ADDED;
  arTransactionNode* line = ar_new_transaction_node();
  line->TATYPE = AR_AMOUNT_MISCELLANEOUS;
  line->TAMT = 4000;
  put_text(line->TCA, "014700");
  line->state = AR_LINE_ADDED;
  ar_link_line(&receipt->lines, line);
  ar_link_activity(&context_->current, receipt);

  arDepositItem item = Item(1, 4000, "");
  ASSERT_EQ(Store(item).status, 0);
  EXPECT_EQ(item.PMISC, 1);
  const auto records = Items();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].number("PMISC"), 1);
  const auto lines = BatchTransactions("DEP9");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].number("TAMT"), -4000);
  EXPECT_EQ(lines[0].text("TCA"), "014700");
  EXPECT_EQ(lines[0].text("TDA"), "011000");
  EXPECT_EQ(lines[0].text("TREF"), "SCRAP");
  EXPECT_TRUE(ItemActivities(1).empty()) << "no open item";

  AR_FREE_ACTIVITY_TRANSACTIONS(&context_->current, 1);
  ASSERT_EQ(ar_load_item_miscellaneous_lines(context_, store_.deposit, 1), 0);
  ASSERT_NE(context_->current, nullptr);
  EXPECT_EQ(context_->current->APMTTYP, AR_PAYMENT_GL_MISCELLANEOUS);
  EXPECT_EQ(context_->current->AAMT, 4000);
  EXPECT_EQ(ar_first_line(context_->current->lines)->TAMT, 4000);
  AR_FREE_ACTIVITY_TRANSACTIONS(&context_->current, 1);

  ASSERT_EQ(ar_remove_deposit_item(context_, store_, item), 0);
  EXPECT_TRUE(BatchTransactions("DEP9").empty());
  EXPECT_TRUE(Items().empty());
}

// An item stored earlier is opened again, as the deposit-item grid opens it to save a change:
// its applications read back and marked changed.
class StoredItem : public DepositItems {
 protected:
  void SetUp() override {
    DepositItems::SetUp();
    if (HasFatalFailure()) return;
    Select(30000, "command 1\ntoggle 11 2\ntoggle 11 3\nbutton 3\n");
    item_ = Item(1, 30000);
    ASSERT_EQ(Store(item_).status, 0);
    AR_FREE_ACTIVITY_TRANSACTIONS(&context_->current, 1);
  }
  // The user changes the reference of the item; its applications are saved again.
  void Reopen() {
    AR_FREE_ACTIVITY_TRANSACTIONS(&context_->current, 1);
    ASSERT_EQ(ar_load_item_applications(context_, store_.deposit, 1, true), 0);
    for (arActivityNode* a = ar_first_activity(context_->current); a; a = a->next) {
      a->state = AR_NODE_CHANGED;
      for (arTransactionNode* l = ar_first_line(a->lines); l; l = l->next) l->state = AR_LINE_CHANGED;
    }
    put_text(item_.PREF, "CHANGED");
  }
  // The distribution record of a payment of the item holds another amount than its activity.
  void DistributionDisagrees() {
    const short file = files_.activity;
    for (const artest::Row& a : ItemActivities(1)) {
      arStatusKey key{};
      put_text(key.customer, a.text("ACUST"));
      key.status_type = static_cast<short>(a.number("ASTYPE"));
      key.status_date = a.date("ADATE");
      key.status_sequence = static_cast<short>(a.number("ASSEQ"));
      ar_put_item_key(file, AR_DISTRIBUTION_RECORD, key);
      ar_put_record_number(file, AR_DISTRIBUTION_RECORD, "RASEQ", a.number("ASEQ"));
      ASSERT_EQ(xio_rd_ge(file, AR_DISTRIBUTION_RECORD, 0, 1), 0);
      ar_put_record_number(file, AR_DISTRIBUTION_RECORD, "RAMT",
                           ar_record_value(file, AR_DISTRIBUTION_RECORD, "RAMT").number - 1);
      ASSERT_EQ(xio_rep_record(file, AR_DISTRIBUTION_RECORD), 0);
      return;
    }
  }
  arDepositItem item_{};
};

// A change whose stored records disagree is rolled back whole: the item, its applications and
// every record are as they were before the change, and the user is told so.
TEST_F(StoredItem, AChangeThatFailsTheDiskTestLeavesTheStoredItemAsItWas) {
  DistributionDisagrees();
  const std::vector<std::string> before = testsupport::company_rows();
  Reopen();
  // Only the second application is saved again: the first, whose records disagree, is as stored.
  context_->current->previous->state = AR_NODE_UNCHANGED;
  for (arTransactionNode* l = ar_first_line(context_->current->previous->lines); l; l = l->next) l->state = 0;
  ar_stamp_applications(context_, store_, &item_);
  const std::string nodes = Image();
  const arDepositItemResult result = ar_store_deposit_item(context_, store_, item_, true);
  EXPECT_EQ(result.check, AR_ITEM_DISTRIBUTIONS_DIFFER);
  EXPECT_NE(result.status, 0);
  EXPECT_EQ(testsupport::company_rows(), before) << "rolled back record for record";
  EXPECT_EQ(Items().size(), 1u) << "the item the user had stored stays";
  EXPECT_EQ(ItemActivities(1).size(), 2u);
  EXPECT_TRUE(Image() == nodes) << "the applications as they were handed over";
  EXPECT_THAT(ar_inconsistency_text(result.check, true),
              ::testing::HasSubstr("Error Code 48780\rAn error has occurred because of database inconsistencies.\r"
                                   "This %399 and its associated records have been recovered to their\rprior state"));
}

// Saving a change meets a full disk at each of its writes and at its commit: every time nothing
// is half written and the applications are as they were handed over; then it saves.
TEST_F(StoredItem, AChangeMeetingAFullDiskAnywhereLeavesTheRecordsAndTheApplicationsAsTheyWere) {
  Reopen();
  ar_stamp_applications(context_, store_, &item_);
  testsupport::for_each_fault({[&] {
                                 const arDepositItemResult result =
                                     ar_store_deposit_item(context_, store_, item_, true);
                                 return result.status == 0;
                               },
                               [&] { return Image(); }});
  const auto records = Items();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].text("PREF"), "CHANGED");
  EXPECT_EQ(ar_deposit_item_disk_test(files_.activity, files_.transaction, store_.deposit, 1), AR_ITEM_CONSISTENT);
  EXPECT_DOUBLE_EQ(StatusField("1003", "SBALAMT"), 3000);
}

// Deleting an item takes its applications back (the invoices are open again) and its record, in
// one transaction: a failure anywhere removes nothing.
TEST_F(StoredItem, RemovingAnItemGivesTheInvoicesBackAllOrNothing) {
  testsupport::for_each_fault({[&] {
    const short status = ar_remove_deposit_item(context_, store_, item_);
    return status == 0;
  }});
  EXPECT_TRUE(Items().empty());
  EXPECT_TRUE(ItemActivities(1).empty());
  EXPECT_DOUBLE_EQ(StatusField("1002", "SBALAMT"), 25000);
  EXPECT_DOUBLE_EQ(StatusField("1003", "SBALAMT"), 8000);
}

// A second user has the item's record in hand (locked in a process of its own): deleting the
// item here removes nothing, and once the other user lets go it goes whole.
TEST_F(StoredItem, AnItemAnotherUserHoldsIsNotRemoved) {
  const arDepositKey deposit = store_.deposit;
  testsupport::AnotherUser other(folder_, [deposit] {
    arFileOpenRequest request{};
    request.command_id = 3002;
    request.kind = 1;
    const short opened = AR_OPEN_ACTIVITY_FILE(&request, 0, 0);
    return opened == 0 ? ar_read_deposit_item(request.file, deposit, 1, 1) : opened;
  });
  ASSERT_EQ(other.answer(), 0);
  const std::vector<std::string> before = testsupport::company_rows();
  EXPECT_EQ(ar_remove_deposit_item(context_, store_, item_), XIO_LOCKED);
  ASSERT_NE(ui::LastMessage(), nullptr);
  EXPECT_EQ(ui::LastMessage()->text, "The record is currently locked by another process");
  EXPECT_EQ(testsupport::company_rows(), before) << "the applications stay with the item";

  other.let_go();
  EXPECT_EQ(ar_remove_deposit_item(context_, store_, item_), 0);
  EXPECT_TRUE(Items().empty());
  EXPECT_DOUBLE_EQ(StatusField("1002", "SBALAMT"), 25000);
}

}  // namespace
}  // namespace selectiontest

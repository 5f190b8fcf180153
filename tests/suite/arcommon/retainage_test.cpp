// Billing held retainage: the engine's totals, the spreading of an amount, the billing invoice
// with its released activities, and what a stored billing does to the open items.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "platform/ui/model.h"
#include "suite/interfaces/retainage.h"
#include "tests/suite/arcommon/fixture.h"

namespace artest {
namespace {

// Each test gets a retainage engine bound to the activity file and a second activity context,
// batch RB01, for the billings. Holding invoices are stored through the base fixture's context_
// instead, so the lines of a billing can be picked out by their batch.
class Retainage : public ArCompany {
 protected:
  void SetUp() override {
    ArCompany::SetUp();
    qvpoObject* made = _ar_new_bill_retainage();
    ASSERT_NE(made, nullptr);
    void* interface = nullptr;
    ASSERT_TRUE(made->QueryInterface(ar_bill_retainage_interface_id, &interface));
    engine_ = static_cast<arBillRetainageEngine*>(interface);
    engine_->Initialize(activity_);
    bill_context_ = new_context(AR_SOURCE_RETAINAGE_BILLING, "RB01");
  }
  void TearDown() override {
    // TearDown also runs after a fatal failure in SetUp, when engine_ may still be null. The
    // engine is released before the base fixture is torn down.
    if (engine_) engine_->Release();
    ArCompany::TearDown();
  }

  // An invoice of C100 with retainage on two lines (60.00 and 40.00) and one without.
  arActivityNode* holding(const std::string& number, x_date_type date) {
    // Amounts are in cents: the lines hold 6000 + 4000 + 0, so one such invoice has 10000 to bill.
    // The tests' expected figures rest on that sum.
    arActivityNode* node = invoice("C100", number, date, {{1, 60000, 6000}, {2, 40000, 4000}, {3, 10000, 0}});
    store_entry(context_, node);
    return node;
  }

  // Bills through the engine and stores the billing; answers the update's status.
  short bill(double amount, double tax = 0) {
    // Criteria, terms and amounts are all set before CanBill judges them. A refusal answers -1 and
    // a failed build -2, which keeps both apart from the 0 of a stored billing.
    engine_->SetCustomer("C100");
    engine_->SetInvoice("RB-1");
    engine_->SetDraw("3");
    const x_date_type date = D(2024, 4, 1);
    engine_->SetAccountingDate(&date);
    engine_->SetTransactionDate(&date);
    engine_->SetRetainageAmount(amount);
    engine_->SetTaxRetainageAmount(tax);
    engine_->SetDaysDue(30);
    engine_->SetJournal(4);
    if (!engine_->CanBill(0)) return -1;
    // The node belongs to this method until it becomes the context's current entry; a failed build
    // must free it here.
    auto* node = static_cast<arActivityNode*>(x_alloc(sizeof(arActivityNode)));
    if (!engine_->BuildActivity(node, nullptr, bill_context_->next_entry_line)) {
      x_free(node);
      return -2;
    }
    bill_context_->current = node;
    return store(bill_context_);
  }

  // Looks through the status records and copies the first one of the invoice. When there is none
  // the test is marked failed but goes on with an empty row, and asking that row for a field
  // throws from the map's at().
  Row status_of(const std::string& invoice) {
    for (Row& r : rows(activity_, 1))
      if (r.text("SINV") == invoice) return r;
    ADD_FAILURE() << "no status for " << invoice;
    return {};
  }

  arBillRetainageEngine* engine_ = nullptr;
  arActivityInfo* bill_context_ = nullptr;
};

TEST_F(Retainage, TotalsAreWhatTheCriteriaHoldLessWhatWasBilled) {
  holding("1001", D(2024, 3, 1));
  double held = 0, billed = 0, tax_held = 0, tax_billed = 0;
  engine_->SetCustomer("C100");
  engine_->GetTotals(&held, &billed, &tax_held, &tax_billed);
  EXPECT_EQ(held, 10000);
  EXPECT_EQ(billed, 0);
  ASSERT_EQ(bill(7000), 0);
  engine_->GetTotals(&held, &billed, &tax_held, &tax_billed);
  // Held stays at the full 10000 after the billing. What was billed is reported beside it, so
  // 10000 - 7000 = 3000 is still available.
  EXPECT_EQ(held, 10000);
  EXPECT_EQ(billed, 7000);
  // A job criterion that no line has finds nothing.
  engine_->SetJob("J9");
  engine_->GetTotals(&held, &billed, &tax_held, &tax_billed);
  EXPECT_EQ(held, 0);
}

// The release takes the billed retainage out of the holding invoice: the customer owes it once,
// on the billing invoice.
TEST_F(Retainage, ABillingMovesTheRetainageFromTheHoldingInvoiceToTheBillingInvoice) {
  holding("1001", D(2024, 3, 1));
  const double before = status_of("1001").number("SBALAMT");
  ASSERT_EQ(bill(7000), 0);
  EXPECT_EQ(status_of("1001").number("SBALAMT"), before - 7000);
  // Held retainage is stored negative in the status record: 10000 held less 7000 billed leaves
  // -3000.
  EXPECT_EQ(status_of("1001").number("SRETHLD"), -3000);
  EXPECT_EQ(status_of("RB-1").number("SBALAMT"), 7000);
  EXPECT_EQ(status_of("RB-1").number("SRETBLD"), 7000);
  // 60.00 of the first line, then 10.00 of the second, each released on its own distribution.
  std::vector<std::pair<double, double>> released;  // distribution sequence, retainage
  for (const Row& d : rows(activity_, 3))
    if (d.number("RTYPE") == AR_AMOUNT_RETAINAGE_RELEASED) released.emplace_back(d.number("RDSEQ"), d.number("RRETAMT"));
  // The 7000 uses up the first line's 6000 and takes the remaining 1000 from the second line's
  // 4000. Releases carry the opposite sign of the retainage they take out.
  EXPECT_THAT(released, ::testing::ElementsAre(std::pair{1.0, -6000.0}, std::pair{2.0, -1000.0}));
  // The billing invoice's one line (same accounts) stands on the entry line before the release's.
  std::vector<std::pair<double, double>> lines;  // amount type, entry line
  for (const Row& t : rows(transaction_, 1, 1))
    if (t.text("TBATCH") == "RB01") lines.emplace_back(t.number("TATYPE"), t.number("TENTLIN"));
  EXPECT_THAT(lines, ::testing::UnorderedElementsAre(std::pair{11.0, 1.0}, std::pair{13.0, 2.0}, std::pair{13.0, 2.0}));
  expect_books_hold();
}

TEST_F(Retainage, OnlyAnAmountBetweenZeroAndWhatIsAvailableCanBeBilled) {
  holding("1001", D(2024, 3, 1));
  struct Case {
    double amount, tax;
    short answer;
  } cases[] = {{10001, 0, -1}, {-500, 0, -1}, {0, 0, -1}, {100.5, 0, -1}, {0, 100, -1}, {10000, 0, 0}};
  // The amounts tried are one cent too many, a negative one, nothing at all, a fraction of a cent,
  // and tax where no tax is held. The accepted 10000 must stay last: it stores a billing, which
  // uses up the retainage and adds a status record, while the refused cases count on finding the
  // holding invoice's record alone.
  for (const Case& c : cases) {
    EXPECT_EQ(bill(c.amount, c.tax), c.answer) << c.amount << " " << c.tax;
    if (c.answer != 0) {
      EXPECT_EQ(rows(activity_, 2).size(), 1u) << "nothing written for " << c.amount;
      ASSERT_NE(ui::LastMessage(), nullptr);
    }
  }
}

// The rule of spreading an amount over items, as the invoice grid spreads it.
TEST(RetainageSpread, EachItemTakesWhatItHasAvailableOfTheAmountsSign) {
  struct Case {
    double amount;
    std::vector<double> available, taken;
    double left;
  } cases[] = {
      {15000, {10000, 0, 8000}, {10000, 0, 5000}, 0},
      {-3000, {-2000, 1000, -4000}, {-2000, 0, -1000}, 0},
      {20000, {10000, 5000}, {10000, 5000}, 5000},
      {0, {10000}, {0}, 0},
  };
  // In the first case 15000 takes 10000, passes over the empty item and takes 5000 of the 8000. A
  // negative amount passes over the positive item in the same way, and 20000 against 15000
  // available hands 5000 back.
  for (const Case& c : cases) {
    // The vector gets its full size first because order keeps pointers into it; growing it later
    // could leave them dangling.
    std::vector<arRetainageItem> items(c.available.size());
    std::vector<arRetainageItem*> order;
    for (size_t i = 0; i < items.size(); ++i) {
      items[i].held = c.available[i];
      order.push_back(&items[i]);
    }
    EXPECT_EQ(ar_spread_retainage(order, c.amount, false), c.left) << c.amount;
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].to_bill, c.taken[i]) << c.amount << " item " << i;
      // An item is selected exactly when it took something, so spreading zero selects none.
      EXPECT_EQ(items[i].selected, c.taken[i] != 0) << c.amount << " item " << i;
    }
  }
}

// How the selected items become the billing invoice and its released activities.
TEST(RetainageBill, ReleasedActivitiesPerHoldingInvoiceAndBilledLinesPerInvoiceAndAccounts) {
  // Makes a selected item. The sequence tells holding invoices apart, since customer, type and
  // date are the same for all, and a tax id turns the item into a tax one whose amount goes to
  // tax_to_bill.
  auto item = [](short sequence, short dseq, const char* job, double to_bill, const char* tax_id = "") {
    arRetainageItem i;
    std::strcpy(i.customer, "C100");
    i.status_type = 2;
    i.status_date = D(2024, 3, 1);
    i.status_sequence = sequence;
    i.distribution_sequence = dseq;
    std::strcpy(i.job, job);
    std::strcpy(i.accrual_debit, "1200-00");
    std::strcpy(i.retainage_account, "1250-00");
    std::strcpy(i.tax_id, tax_id);
    i.amount_type = tax_id[0] ? AR_AMOUNT_TAX : 1;
    (tax_id[0] ? i.tax_to_bill : i.to_bill) = to_bill;
    i.selected = true;
    return i;
  };
  // Two items of one invoice with equal job and accounts merge into one line, 5000 + 2500 = 7500,
  // and one release. Different jobs give separate lines and leave the bill's own job empty. Tax
  // gets a line of its own type but shares the release of its invoice.
  struct Case {
    const char* name;
    std::vector<arRetainageItem> items;
    size_t released_activities;
    std::vector<double> billed;  // retainage of each billed line
    std::vector<short> billed_types;
    const char* bill_job;
  } cases[] = {
      {"one item", {item(1, 1, "J1", 5000)}, 1, {5000}, {11}, "J1"},
      {"two items of one invoice", {item(1, 1, "J1", 5000), item(1, 2, "J1", 2500)}, 1, {7500}, {11}, "J1"},
      {"two invoices on other jobs", {item(1, 1, "J1", 5000), item(2, 1, "J2", 2500)}, 2, {5000, 2500}, {11, 11}, ""},
      {"a tax item", {item(1, 1, "J1", 5000), item(1, 2, "J1", 500, "NHST")}, 1, {5000, 500}, {11, 12}, "J1"},
  };
  for (Case& c : cases) {
    arRetainageBillTerms terms;
    std::strcpy(terms.invoice, "RB-1");
    terms.released = "Retainage released";
    terms.billed = "Retainage billed";
    // The bill takes the entry line passed in, 5, and its releases take 6, 7 and so on. The
    // variable ends on the last one used, which is 7 for two holding invoices.
    double entry_line = 5;
    arActivityNode* bill = ar_build_retainage_bill(c.items, terms, entry_line);
    ASSERT_NE(bill, nullptr) << c.name;
    EXPECT_EQ(bill->ATYPE, AR_ACTIVITY_INVOICE) << c.name;
    EXPECT_STREQ(bill->AJOB, c.bill_job) << c.name;
    size_t activities = 0;
    for (arActivityNode* a = bill->next; a; a = a->next) {
      ++activities;
      EXPECT_EQ(a->ATYPE, AR_ACTIVITY_RETAINAGE_RELEASED) << c.name;
      for (arTransactionNode* l = a->lines; l; l = l->previous) EXPECT_EQ(l->TENTLIN, 5 + activities) << c.name;
    }
    EXPECT_EQ(activities, c.released_activities) << c.name;
    EXPECT_EQ(entry_line, 5 + c.released_activities) << c.name;
    std::vector<double> billed;
    std::vector<short> types;
    // The lines pointer stands at the last line, so the loop first goes back to the start and then
    // collects forward, in the order the case lists them.
    arTransactionNode* line = bill->lines;
    while (line && line->previous) line = line->previous;
    for (; line; line = line->next) {
      billed.push_back(line->retainage);
      types.push_back(line->TATYPE);
      EXPECT_EQ(line->TENTLIN, 5) << c.name;
    }
    EXPECT_EQ(billed, c.billed) << c.name;
    EXPECT_EQ(types, c.billed_types) << c.name;
    ar_free_retainage_bill(bill);
  }
  // A single item left at its defaults gives nothing to bill, and the builder answers null instead
  // of an empty invoice.
  std::vector<arRetainageItem> none(1);
  double entry_line = 1;
  arRetainageBillTerms terms;
  EXPECT_EQ(ar_build_retainage_bill(none, terms, entry_line), nullptr);
}

}  // namespace
}  // namespace artest

// The Amount To Bill and Date Filter dialogs of Bill By Invoice: the eight checks of an amount,
// what reaches the rows, the date range and its filter, and refused input that changes nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/date.h"
#include "platform/ui/message_box.h"
#include "platform/ui/model.h"
#include "platform/ui/script.h"
#include "retainage/bbi_dialogs.h"
#include "tests/support/test_dialog.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A page's current row; records what the dialog does to it.
class Target : public BBIAmountTarget {
 public:
  BBIRowAmounts row;
  std::vector<std::string> calls;
  BBIRowAmounts CurrentRow() const override { return row; }
  void Clear() override { calls.push_back("clear"); }
  void Apply(double retainage, double tax) override {
    calls.push_back("apply " + std::to_string(static_cast<long>(retainage)) + " " + std::to_string(static_cast<long>(tax)));
  }
};

x_date_type Date(int y, int m, int d) { return x_date_type{static_cast<short>(y), static_cast<short>(m), static_cast<short>(d)}; }

// An item of invoice `invoice` dated `status` (invoice date) and `accounting`.
Items Item(const char* invoice, x_date_type status, x_date_type accounting) {
  Items i;
  std::strcpy(i.item.customer, "CITY");
  std::strcpy(i.item.invoice, invoice);
  i.item.status_date = status;
  i.item.accounting_date = accounting;
  i.item.held = 38000;
  i.item.to_bill = 100;
  i.item.selected = true;
  return i;
}

std::vector<std::string> Invoices(const ItemList& list) {
  std::vector<std::string> invoices;
  for (const Items& i : list.items) invoices.push_back(i.item.invoice);
  return invoices;
}

// The Bill By Invoice window as the dialogs see it.
class Owner : public BBIDialogOwner {
 public:
  short page = 0;
  bool tax_tracked = true;
  Target invoices, distributions;
  BBIDateFilterState filter;
  ItemList items, backup;
  std::vector<Items> found;  // what a rebuild of the list finds
  int rebuilds = 0, refills = 0;

  short Window() const override { return 0; }
  short CurrentPage() const override { return page; }
  bool TaxRetainageTracked() const override { return tax_tracked; }
  BBIAmountTarget& InvoiceTarget() override { return invoices; }
  BBIAmountTarget& DistributionTarget() override { return distributions; }
  BBIDateFilterState& DateFilter() override { return filter; }
  std::unique_ptr<ItemList> RebuildItemList() override {
    ++rebuilds;
    auto list = std::make_unique<ItemList>();
    list->items = found;
    return list;
  }
  ItemList& List() override { return items; }
  ItemList& BackupList() override { return backup; }
  void RefillInvoices() override { ++refills; }
};

class BBIDialogTest : public ::testing::Test {
 public:
  void SetUp() override { ui::Reset(); }
  void TearDown() override {
    ui::Reset();
    ui::SetCommandHandler(nullptr);
  }
  // Shows the dialog on command 1 of the script; answers DoModal's result.
  int Play(qvDialog& dialog, std::string_view text) {
    int result = 0;
    testsupport::PlayOnCommand([&] { result = dialog.DoModal(); }, text);
    return result;
  }
  Owner owner;
};

constexpr const char* kMessages[] = {
    "",
    "Retainage amount entered is greater then the available to bill.",
    "Retainage amount entered is less then the available to bill.",
    "Retainage amount entered is less then the 0, Retainage available is greater then 0.",
    "Retainage amount entered is greater then the 0, Retainage available is less then 0.",
    "Tax Retainage amount entered is greater then the available to bill.",
    "Tax Retainage amount entered is less then the available to bill.",
    "Tax Retainage amount entered is less then the 0, Tax Retainage available is greater then 0.",
    "Tax Retainage amount entered is greater then the 0, Tax Retainage available is less then 0.",
};

// Amounts and what is available, in cents: the checks that hold (none: accepted).
TEST(BBIAmountChecks, TheEightChecksOfAnAmountAgainstWhatIsAvailable) {
  struct Case {
    double retainage, available, tax, tax_available;
    std::vector<int> holding;
  } cases[] = {
      {10000, 10000, 0, 0, {}},
      {10001, 10000, 0, 0, {1}},
      {-500, 10000, 0, 0, {3}},
      {-4000, -4000, 0, 0, {}},
      {-1000, -4000, 0, 0, {}},
      {-4001, -4000, 0, 0, {2}},
      {1000, -4000, 0, 0, {4}},
      {500, 0, 0, 0, {1, 4}},
      {-500, 0, 0, 0, {2, 3}},
      {0, 2500, 2501, 2500, {5}},
      {0, 0, -1001, -1000, {6}},
      {0, 0, -100, 300, {7}},
      {0, 0, 100, -1000, {8}},
      {0, 0, 500, 0, {5, 8}},
      {10001, 10000, 3000, 2500, {1, 5}},
      {10000.4, 10000, 2500.4, 2500, {}},  // compared in whole cents
  };
  for (const Case& c : cases)
    EXPECT_EQ(bbi_amount_refusals(c.retainage, c.available, c.tax, c.tax_available), c.holding)
        << c.retainage << " of " << c.available << ", tax " << c.tax << " of " << c.tax_available;
}

// Each page's row gets what is typed, or is cleared when both amounts are zero.
TEST_F(BBIDialogTest, TheAmountsReachTheCurrentRowOfTheCurrentPage) {
  struct Case {
    short page;
    const char* retainage;
    const char* tax;
    std::vector<std::string> invoice_calls, distribution_calls;
  } cases[] = {
      {0, "800", "0", {"apply 80000 0"}, {}},
      {0, "0", "0", {"clear"}, {}},
      {0, "-0.00", "25", {"apply 0 2500"}, {}},
      {1, "1,000.00", "10.5", {}, {"apply 100000 1050"}},
      {1, "", "", {}, {"clear"}},
  };
  for (const Case& c : cases) {
    owner = Owner();
    owner.page = c.page;
    for (Target* t : {&owner.invoices, &owner.distributions}) t->row = {165000, 20000, 30000, 3000, 0, 1000};
    BBIAmountWindow dialog(BBI_AMOUNT_DIALOG, owner);
    const std::string script = std::string("command 1\nexpect dialog 153\nexpect field 1043 \"300.00\"\nexpect field 1042 \"10.00\"\n") +
                               "type 1043 \"" + c.retainage + "\"\ntype 1042 \"" + c.tax + "\"\nbutton OK\nexpect window none\n";
    EXPECT_EQ(Play(dialog, script), IDOK) << c.retainage;
    EXPECT_EQ(owner.invoices.calls, c.invoice_calls) << c.retainage;
    EXPECT_EQ(owner.distributions.calls, c.distribution_calls) << c.retainage;
  }
}

// Refused amounts show their checks' messages one after the other and keep the dialog open;
// text the formatter refuses shows its own message. Nothing reaches the row until it is right.
TEST_F(BBIDialogTest, RefusedAmountsAreToldAndChangeNothing) {
  owner.invoices.row = {50000, 50000, 0, 0, 0, 0};  // nothing available
  BBIAmountWindow dialog(BBI_AMOUNT_DIALOG, owner);
  const std::string script = std::string("command 1\n") +
                             "type 1043 \"5\"\nbutton OK\n"
                             "expect message \"" + kMessages[1] + "\" type 0\nanswer OK\n"
                             "expect message \"" + kMessages[4] + "\" type 0\nanswer OK\n"
                             "expect dialog 153\n"
                             "type 1043 \"12x\"\nbutton OK\n"
                             "expect message \"\\\"12x\\\" is not a number.\"\nanswer OK\nexpect dialog 153\nexpect active 1043\n"
                             "type 1043 \"1234567890\"\nbutton OK\n"
                             "expect message \"Enter a number of at most 9 digits before the point and 2 after it.\"\nanswer OK\n"
                             "type 1043 \"0\"\nbutton OK\n";
  EXPECT_EQ(Play(dialog, script), IDOK);
  EXPECT_THAT(owner.invoices.calls, ElementsAre("clear"));

  BBIAmountWindow cancelled(BBI_AMOUNT_DIALOG, owner);
  owner.invoices.calls.clear();
  EXPECT_EQ(Play(cancelled, "command 1\ntype 1043 \"7\"\nbutton OK\nanswer OK\nanswer OK\nbutton Cancel\n"), IDCANCEL);
  EXPECT_THAT(owner.invoices.calls, IsEmpty());
}

// Without tax retainage the tax edit and its label are hidden; the row's tax amount still goes
// through the checks (here: above an available amount of zero).
TEST_F(BBIDialogTest, WithoutTaxRetainageTheTaxEditIsHiddenAndItsAmountStillChecked) {
  owner.tax_tracked = false;
  owner.invoices.row = {10000, 0, 0, 0, 0, 500};
  BBIAmountWindow dialog(BBI_AMOUNT_DIALOG, owner);
  const std::string script = std::string("command 1\nexpect state 1042 hidden\nexpect state 1055 hidden\n") +
                             "expect help 1043 3211265\nexpect help 1042 3211266\nexpect help 1 3221267\nexpect help 2 3221265\n"
                             "type 1043 \"50\"\nbutton OK\nexpect message \"" + kMessages[5] + "\"\nanswer OK\n" +
                             "expect message \"" + kMessages[8] + "\"\nanswer OK\nbutton Cancel\n";
  EXPECT_EQ(Play(dialog, script), IDCANCEL);
  EXPECT_THAT(owner.invoices.calls, IsEmpty());
}

TEST(BBIDateRange, BothBoundsAreInsideTheRangeAndAnEmptyBoundIsOpen) {
  const qvDate none, june1(Date(2026, 6, 1)), june30(Date(2026, 6, 30));
  struct Case {
    x_date_type date;
    qvDate from, to;
    bool in;
  } cases[] = {
      {Date(2026, 6, 1), june1, none, true},  // one bound: inclusive too
      {Date(2026, 5, 31), june1, none, false},
      {Date(2026, 6, 30), none, june30, true},
      {Date(2026, 7, 1), none, june30, false},
      {Date(2026, 6, 1), june1, june30, true},
      {Date(2026, 6, 30), june1, june30, true},
      {Date(2026, 7, 1), june1, june30, false},
      {Date(2020, 1, 1), none, none, true},
  };
  for (const Case& c : cases) EXPECT_EQ(bbi_date_in_range(c.date, c.from, c.to), c.in) << xd_to_iso(c.date);
}

// The filter by invoice or accounting date: the lists replaced by the items kept, the invoice rows
// rebuilt; the dates and the date type become the next defaults.
TEST_F(BBIDialogTest, TheFilterKeepsTheItemsDatedInTheRangeBoundsIncluded) {
  struct Case {
    const char* actions;
    std::vector<std::string> kept;
  } cases[] = {
      {"type 1025 \"06/01/2026\"\n", {"1003", "1004"}},
      {"type 1026 \"6/1/26\"\n", {"1002", "1003"}},
      {"toggle 1024\ntype 1025 \"06/01/2026\"\ntype 1026 \"06/01/2026\"\n", {"1002"}},
  };
  for (const Case& c : cases) {
    owner = Owner();
    owner.items.items = {Item("OLD", Date(2026, 1, 1), Date(2026, 1, 1))};
    owner.found = {Item("1002", Date(2026, 5, 31), Date(2026, 6, 1)), Item("1003", Date(2026, 6, 1), Date(2026, 6, 2)),
                   Item("1004", Date(2026, 6, 2), Date(2026, 6, 3))};
    BBIDateFilterWindow dialog(BBI_DATE_FILTER_DIALOG, owner);
    const std::string script = std::string("command 1\nexpect dialog 152\nexpect value 1023 \"1\"\n") + c.actions +
                               "button OK\nexpect message 10441 type 108\nanswer Yes\nexpect window none\n";
    EXPECT_EQ(Play(dialog, script), IDOK) << c.actions;
    EXPECT_EQ(Invoices(owner.items), c.kept) << c.actions;
    EXPECT_EQ(Invoices(owner.backup), c.kept) << c.actions;
    EXPECT_EQ(owner.refills, 1);
    // Fresh items: nothing chosen is carried over from the list before.
    EXPECT_EQ(owner.items.items.size(), c.kept.size());
  }
  EXPECT_EQ(owner.filter.date_type.Value(), 1);
  EXPECT_EQ(owner.filter.beginning.Get(), Date(2026, 6, 1));

  // The next opening shows the dates and the date type of the last one.
  BBIDateFilterWindow again(BBI_DATE_FILTER_DIALOG, owner);
  EXPECT_EQ(Play(again, "command 1\nexpect field 1025 \"06/01/2026\"\nexpect field 1026 \"06/01/2026\"\n"
                        "expect value 1024 \"1\"\nexpect help 1026 3276801\nexpect help 1024 3276803\nbutton Cancel\n"),
            IDCANCEL);
}

// No date, No at the question, a range that leaves nothing and a date the formatter refuses:
// the list stays as it was.
TEST_F(BBIDialogTest, TheFilterThatCannotRunLeavesTheListAsItWas) {
  struct Case {
    const char* script;
    int result;
    int rebuilds;
    short next_month;  // of the beginning date the next opening shows
  } cases[] = {
      {"button OK\nexpect message \"You must enter either a starting or ending date.\" type 0\nanswer OK\n"
       "expect dialog 152\nbutton Cancel\n",
       IDCANCEL, 0, 0},
      {"type 1025 \"07/01/2026\"\nbutton OK\nexpect message 10441\nanswer No\nexpect window none\n", IDOK, 0, 7},
      {"type 1025 \"07/01/2026\"\nbutton OK\nanswer Yes\n"
       "expect message \"No Distributions left to Bill, Please selection different date range.\" type 0\nanswer OK\n"
       "expect dialog 152\nbutton Cancel\n",
       IDCANCEL, 1, 0},
      {"type 1025 \"13/01/2026\"\nkey Tab\nexpect message \"\\\"13/01/2026\\\" is not a date. Enter it as MM/DD/YYYY.\"\n"
       "answer OK\nexpect active 1025\nbutton OK\nanswer OK\nexpect dialog 152\nkey Escape\n",
       IDCANCEL, 0, 0},
  };
  for (const Case& c : cases) {
    owner = Owner();
    owner.items.items = {Item("1003", Date(2026, 6, 1), Date(2026, 6, 1))};
    owner.backup.items = owner.items.items;
    owner.found = owner.items.items;
    BBIDateFilterWindow dialog(BBI_DATE_FILTER_DIALOG, owner);
    EXPECT_EQ(Play(dialog, std::string("command 1\n") + c.script), c.result) << c.script;
    EXPECT_EQ(owner.rebuilds, c.rebuilds) << c.script;
    EXPECT_EQ(owner.refills, 0) << c.script;
    EXPECT_THAT(Invoices(owner.items), ElementsAre("1003")) << c.script;
    EXPECT_TRUE(owner.items.items[0].item.selected) << c.script;
    // After No the dates typed are the next defaults; after a cancel they are not.
    EXPECT_EQ(owner.filter.beginning.Get().month, c.next_month) << c.script;
  }
}

// A typed date is shown again in the date's form when the cursor leaves it.
TEST_F(BBIDialogTest, ADateIsShownAgainInItsFormWhenTheCursorLeaves) {
  BBIDateFilterWindow dialog(BBI_DATE_FILTER_DIALOG, owner);
  EXPECT_EQ(Play(dialog, "command 1\ntype 1025 \"6/1/26\"\nexpect field 1025 \"6/1/26\"\nkey Tab\n"
                         "expect field 1025 \"06/01/2026\"\nexpect active 1026\nbutton Cancel\n"),
            IDCANCEL);
}

}  // namespace

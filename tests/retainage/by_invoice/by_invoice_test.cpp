// Bill By Invoice over item lists of the tests' own: invoice rows folded from neighbouring items,
// ticks, amounts spread over an invoice's items, Select All and Deselect All, distribution rows,
// and the page change that writes a distribution total back into its invoice.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/value.h"
#include "platform/text/format.h"
#include "platform/ui/dialog.h"
#include "platform/ui/model.h"
#include "platform/ui/script.h"
#include "platform/ui/transcript.h"
#include "retainage/by_invoice.h"
#include "entry/activity_records.h"

namespace {

namespace fs = std::filesystem;

// Cases are written in units while items hold cents, so 14.50 here is 1450 in an item.
double cents(double units) { return units * 100; }

// One item: its invoice (status sequence) and distribution, amounts in units.
struct It {
  // The cases fill these fields by position: {1, 2, 250, 50, 5, 0} is invoice 1, distribution 2,
  // with 250 held and 50 billed, then 5 of tax held and none billed. A field inserted in between
  // would shift the cases without a compile error.
  short invoice = 1;
  short distribution = 1;
  double held = 0, billed = 0, tax_held = 0, tax_billed = 0;
  const char* job = "";
  const char* extra = "";
  // Amounts chosen before the notebook opens, for cases that reopen an earlier choice.
  double to_bill = 0, tax_to_bill = 0;
  bool selected = false;
};

// Customer, status type and date are the same for every item, so the invoice number alone decides
// which neighbours belong together.
Items make(const It& it) {
  Items i;
  ar_put_fixed(i.item.customer, "ACME");
  i.item.status_type = 1;
  i.item.status_date = x_date_type{2026, 1, 15};
  i.item.status_sequence = it.invoice;
  i.item.activity_sequence = 1;
  i.item.distribution_sequence = it.distribution;
  ar_put_fixed(i.item.invoice, std::to_string(1000 + it.invoice));
  ar_put_fixed(i.item.draw, "D" + std::to_string(it.invoice));
  // The type does not vary: an item here can hold retainage and tax retainage side by side, as a
  // consolidated one does.
  i.item.amount_type = 1;
  i.item.held = cents(it.held);
  i.item.billed = cents(it.billed);
  i.item.tax_held = cents(it.tax_held);
  i.item.tax_billed = cents(it.tax_billed);
  i.item.to_bill = cents(it.to_bill);
  i.item.tax_to_bill = cents(it.tax_to_bill);
  i.item.selected = it.selected;
  ar_put_fixed(i.item.job, it.job);
  ar_put_fixed(i.item.extra, it.extra);
  // Texts are attached only to an item with a job; "J1" then shows the description "Job J1".
  if (*it.job) {
    ItemTexts texts;
    texts.job_description = std::string("Job ") + it.job;
    i.texts = std::make_shared<const ItemTexts>(std::move(texts));
  }
  return i;
}

class ByInvoice : public ::testing::Test {
 protected:
  void SetUp() override {
    // Named by process id, so test processes running side by side do not share or delete each
    // other's configuration folder.
    config_ = fs::temp_directory_path() / ("bbi_config_" + std::to_string(::getpid()));
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    ui::SetBackground(true);  // plain boxes are logged and answered OK
  }
  void TearDown() override {
    // Comes before the notebook is released, because a window opened by Play was given a pointer
    // to it.
    ui::Reset();
    book_.reset();
    ui::SetBackground(false);
    unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(config_);
  }

  BBINoteBook& Open(const std::vector<It>& items, bool job_cost = true, bool tax = true) {
    // The list is filled before the notebook is made on it and created, since the rows come from
    // the items. The reference returned is good until the next Open replaces the notebook.
    Fill(items);
    book_ = std::make_unique<BBINoteBook>(&list_, BBISettings{tax, 1, job_cost, false});
    book_->Create();
    return *book_;
  }

  BBIInvoicePage& Invoices() { return book_->InvoicePage(); }
  BBIDistributionPage& Distributions() { return book_->DistributionPage(); }
  // Reads a cell by column name from the data source, not from what the grid has drawn. Rows count
  // from 0 here and from 1 in scripts.
  std::string Cell(const qvdmQVDataMemDataSource& s, int row, const char* column) {
    return s.CellText(row, s.IndexForColumn(column));
  }
  std::string InvoiceCell(int row, const char* column) { return Cell(*Invoices().Source(), row, column); }
  std::string DistributionCell(int row, const char* column) { return Cell(*Distributions().Source(), row, column); }
  // Retainage and tax retainage to bill as the invoice page displays them, so formatting and
  // refreshing are checked along with the sums.
  std::string Totals() { return Invoices().Text(1014) + " / " + Invoices().Text(1015); }
  std::string DistributionTotals() { return Distributions().Text(1018) + " / " + Distributions().Text(1052); }
  // The index is the item's place in the list, not a grid row; an invoice's row can stand for
  // several items.
  const arRetainageItem& Item(size_t k) { return list_.items[k].item; }
  std::string LastMessage() { return ui::LastMessage() ? ui::LastMessage()->text : ""; }
  // Shows the notebook in its window and replays a script on it; answers the transcript.
  std::string Play(std::string_view text) {
    // Opened at the first call and kept, so later calls play on the same notebook in the state the
    // earlier script left.
    if (!window_) window_ = qvdmOpenNotebookWindow(7, "Select Invoices", &book_->Notebook(), Accept, nullptr);
    ui::Idle();
    std::ostringstream out;
    ui::Transcript transcript(out);
    ui::Script script("test", text);
    ui::SetInput(&script);
    // A refused script line leaves by an exception, so the input is detached in a destructor.
    // Declared after the script, this object is destroyed before it, and the input does not
    // outlive what it points to.
    struct Detach {
      ~Detach() { ui::SetInput(nullptr); }
    } detach;
    ui::Run();
    return out.str();
  }
  static short Accept(short, short, short, short, short, long, long) { return 1; }
  // The list of the items; answers it as it stands.
  std::vector<Items> Fill(const std::vector<It>& items) {
    // The result is a copy, which stays as it was while the window changes the list itself.
    list_.items.clear();
    for (const It& it : items) list_.items.push_back(make(it));
    return list_.items;
  }
  // Shows the window with a script for input; answers DoModal's result once the script is played.
  short Show(BBIMainWindow& window, std::string_view text) {
    ui::Script script("test", text);
    ui::SetInput(&script);
    const short result = window.DoModal();
    ui::SetInput(nullptr);
    EXPECT_TRUE(script.Finished());
    return result;
  }

  // Zero until Play opens the window.
  short window_ = 0;

  fs::path config_;
  // Declared before the notebook, which keeps a pointer to it, so the list is destroyed after it.
  ItemList list_;
  std::unique_ptr<BBINoteBook> book_;
};

TEST_F(ByInvoice, InvoiceRowsFoldTheNeighbouringItemsOfEachInvoice) {
  struct Case {
    const char* name;
    std::vector<It> items;
    bool job_cost;
    int rows;
    const char* job;  // of the first row
    const char* job_description;
    // The MultipleMsg cell as text, "1" or "0"; the warning control must be shown in exactly the
    // same cases.
    const char* multiple;
  };
  const char* several = "multiple jobs exist for this invoice.";
  // A second job empties the job cell, puts the text above in the description and sets the flag,
  // and meeting J1 again after J2 does not undo that. Two extras of one job set the flag but leave
  // job and description in place.
  const Case cases[] = {
      {"jobs J1 J1 J2", {{1, 1, 100, 0, 0, 0, "J1"}, {1, 2, 100, 0, 0, 0, "J1"}, {1, 3, 100, 0, 0, 0, "J2"}}, true, 1,
       "", several, "1"},
      {"jobs J1 J2 J1", {{1, 1, 100, 0, 0, 0, "J1"}, {1, 2, 100, 0, 0, 0, "J2"}, {1, 3, 100, 0, 0, 0, "J1"}}, true, 1,
       "", several, "1"},
      {"one job, two extras", {{1, 1, 100, 0, 0, 0, "J1", "E1"}, {1, 2, 100, 0, 0, 0, "J1", "E2"}}, true, 1, "J1",
       "Job J1", "1"},
      {"all alike", {{1, 1, 100, 0, 0, 0, "J1", "E1"}, {1, 2, 100, 0, 0, 0, "J1", "E1"}}, true, 1, "J1", "Job J1", "0"},
      {"a job while job cost is off", {{1, 1, 100, 0, 0, 0, "J1"}}, false, 0, "", "", ""},
      {"billed in full", {{1, 1, 100, 100, 10, 10}}, true, 0, "", "", ""},
      {"only tax retainage open", {{1, 1, 100, 100, 10, 0}}, true, 1, "", "", "0"},
      {"two invoices of one date", {{1, 1, 100}, {2, 1, 50}}, true, 2, "", "", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.items, c.job_cost);
    ASSERT_EQ(Invoices().Source()->RowCount(), c.rows);
    // Without a row there is no cell to read, so the row count is the whole check.
    if (c.rows == 0) continue;
    EXPECT_EQ(InvoiceCell(0, "Job"), c.job);
    EXPECT_EQ(InvoiceCell(0, "JobDesc"), c.job_description);
    EXPECT_EQ(InvoiceCell(0, "MultipleMsg"), c.multiple);
    EXPECT_EQ(Invoices().ControlShown(BBI_INVOICE_WARNING), std::string(c.multiple) == "1");
  }
}

TEST_F(ByInvoice, AReopenedInvoiceIsTickedWhenEitherAmountIsToBeBilled) {
  struct Case {
    double to_bill, tax_to_bill;
    const char* ticked;
    const char* totals;
  };
  const Case cases[] = {
      {0, 0, "false", "0.00 / 0.00"},
      {600, 0, "true", "600.00 / 0.00"},
      {0, 25, "true", "0.00 / 25.00"},  // chosen for its tax retainage only
      {-10, 0, "true", "-10.00 / 0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticked + std::to_string(c.tax_to_bill));
    // The selected flag is true in each case, even with both amounts zero. The tick is therefore
    // expected to follow the amounts, not the flag.
    Open({{1, 1, 1000, 0, 50, 0, "", "", c.to_bill, c.tax_to_bill, true}});
    EXPECT_EQ(InvoiceCell(0, "CheckBox"), c.ticked);
    EXPECT_EQ(Totals(), c.totals);
  }
}

TEST_F(ByInvoice, TickingAnInvoiceTwiceRestoresItsItemsAndTheTotals) {
  struct Case {
    const char* name;
    std::vector<It> items;  // invoice 1 is ticked; invoice 2 was chosen before
    const char* once;       // the totals after one click
  };
  // First case: 300 plus 250 - 50 gives 500, and the 100 already chosen on invoice 2 makes 600.00,
  // with 20 + 5 of tax. In the last case the click unticks, so the 30 of tax goes and invoice 2's
  // 100.00 stays.
  const Case cases[] = {
      {"retainage and tax", {{1, 1, 300, 0, 20, 0}, {1, 2, 250, 50, 5, 0}, {2, 1, 100, 0, 0, 0, "", "", 100, 0, true}},
       "600.00 / 25.00"},
      {"negative retainage", {{1, 1, -40, 0}, {2, 1, 100, 0, 0, 0, "", "", 100, 0, true}}, "60.00 / 0.00"},
      {"tax retainage only, chosen before",
       {{1, 1, 100, 100, 30, 0, "", "", 0, 30, true}, {2, 1, 100, 0, 0, 0, "", "", 100, 0, true}}, "100.00 / 0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.items);
    // The state before the first click, to be compared after the second.
    const std::string totals = Totals(), ticked = InvoiceCell(0, "CheckBox");
    const std::vector<Items> items = list_.items;
    // An empty answer means that the grid did not refuse the click.
    ASSERT_EQ(Invoices().Grid()->Click(0, 0), "");
    EXPECT_EQ(Totals(), c.once);
    EXPECT_NE(InvoiceCell(0, "CheckBox"), ticked);
    for (const Items& i : list_.items)
      if (i.item.status_sequence == 1) {
        // Gives the direction of the first click: an unticked invoice must now take everything
        // available on each of its items, a ticked one must lose it.
        const bool now = ticked == "false";
        EXPECT_EQ(i.item.to_bill, now ? i.item.available() : 0);
        EXPECT_EQ(i.item.tax_to_bill, now ? i.item.tax_available() : 0);
        EXPECT_EQ(i.item.selected, now);
      }
    ASSERT_EQ(Invoices().Grid()->Click(0, 0), "");
    EXPECT_EQ(Totals(), totals);
    EXPECT_EQ(InvoiceCell(0, "CheckBox"), ticked);
    // Covers invoice 2 as well, which neither click may touch. The items started with either
    // nothing or their full available amounts, and those are the two states a click moves between.
    for (size_t k = 0; k < items.size(); ++k) {
      EXPECT_EQ(Item(k).to_bill, items[k].item.to_bill) << k;
      EXPECT_EQ(Item(k).tax_to_bill, items[k].item.tax_to_bill) << k;
    }
  }
}

TEST_F(ByInvoice, AnInvoiceAmountIsSpreadOverItsItemsFromTheFirst) {
  struct Case {
    std::vector<double> available;
    double amount;
    std::vector<double> taken;
    std::vector<bool> selected;
  };
  // Of 150, the first item takes its full 100, the second has nothing to take and the third gets
  // the remaining 50. With -30, the item of +10 is passed over for its sign: -20 goes to the first
  // and -10 to the third.
  const Case cases[] = {
      {{100, 0, 80}, 150, {100, 0, 50}, {true, false, true}},
      {{-20, 10, -40}, -30, {-20, 0, -10}, {true, false, true}},
      {{100, 0, 80}, 300, {100, 0, 80}, {true, false, true}},  // more than the items take
      {{100, 0, 80}, 0, {0, 0, 0}, {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    std::vector<It> items;
    // Each item has 1.00 of tax retainage available, so the zero expected in tax_to_bill comes
    // from the zero passed below, not from a lack of tax to take.
    for (size_t k = 0; k < c.available.size(); ++k)
      items.push_back(It{1, static_cast<short>(k + 1), c.available[k], 0, 1, 0});
    Open(items);
    // Called on the grid directly, so no dialog checks the amount first and 300 can be given where
    // the items have 180.
    Invoices().InvoiceGrid()->SetInvoiceAmounts(cents(c.amount), 0);
    for (size_t k = 0; k < c.taken.size(); ++k) {
      EXPECT_EQ(Item(k).to_bill, cents(c.taken[k])) << k;
      EXPECT_EQ(Item(k).tax_to_bill, 0) << k;
      EXPECT_EQ(Item(k).selected, c.selected[k]) << k;
    }
    // The row and the totals show the amount given, not the sum of the items: with 300 they read
    // 300.00 while the items carry 180.
    EXPECT_EQ(InvoiceCell(0, "Ret_Amount_To_Bill"), xk_format_amount(cents(c.amount)));
    EXPECT_EQ(InvoiceCell(0, "CheckBox"), c.amount != 0 ? "true" : "false");
    EXPECT_EQ(Totals(), xk_format_amount(cents(c.amount)) + " / 0.00");
  }
}

TEST_F(ByInvoice, SpaceTogglesARowOnlyWithoutAModifier) {
  struct Case {
    bool shift, ctrl, alt;
    const char* ticked;
  };
  const Case cases[] = {{false, false, false, "true"},
                        {true, false, false, "false"},
                        {false, true, false, "false"},
                        {false, false, true, "false"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.shift) + std::to_string(c.ctrl) + std::to_string(c.alt));
    // Two items of one invoice: one row on the invoice page, two on the distribution page.
    BBINoteBook& book = Open({{1, 1, 100}, {1, 2, 50}});
    const qvdmKey space{qvdmKey::Space, c.shift, c.ctrl, c.alt};
    ASSERT_EQ(Invoices().Grid()->Key(0, space), "");
    EXPECT_EQ(InvoiceCell(0, "CheckBox"), c.ticked);
    ASSERT_EQ(Invoices().Grid()->Key(0, qvdmKey{'x'}), "");  // any other key: nothing
    EXPECT_EQ(InvoiceCell(0, "CheckBox"), c.ticked);
    // Unticks the invoice again before the page changes. Otherwise its distributions would arrive
    // ticked, and the plain space below would clear row 1 instead of ticking it.
    if (std::string(c.ticked) == "true") {
      ASSERT_EQ(Invoices().Grid()->Key(0, space), "");
    }
    ASSERT_EQ(book.Notebook().ChangePage(1), "");
    ASSERT_EQ(Distributions().Grid()->Key(1, space), "");
    EXPECT_EQ(DistributionCell(1, "CheckBox"), c.ticked);
    // Row 1 is distribution 2, so its 50 alone is in the total.
    EXPECT_EQ(DistributionTotals(), std::string(c.ticked) == "true" ? "50.00 / 0.00" : "0.00 / 0.00");
  }
}

TEST_F(ByInvoice, SelectAllTakesTheInvoicesShownAndDeselectAllClearsEveryItem) {
  // Invoice 2 is not shown: its job is not interfaced with job cost.
  Open({{1, 1, 100, 0, 10, 0}, {1, 2, 50, 20}, {2, 1, 70, 0, 0, 0, "J9"}, {3, 1, 30}}, false);
  ASSERT_EQ(Invoices().Source()->RowCount(), 2);
  // Moves the focus off the first row, so that finding it on row 0 after Select All shows that it
  // was moved.
  Invoices().Source()->MoveDown();
  BBIInvoiceGrid& grid = *Invoices().InvoiceGrid();
  // Drawing is held back while the rows change, and the refetch after unlocking brings the grid's
  // shown rows up to date. The check of ShownRows below reads those, not the data source.
  grid.Window().LockDrawing();
  grid.SelectAll();
  grid.Window().UnlockDrawing();
  grid.Window().Refetch();
  // Invoice 1 gives 100 + (50 - 20) = 130 and invoice 3 gives 30; the hidden invoice's 70 is not
  // in it.
  EXPECT_EQ(Totals(), "160.00 / 10.00");
  EXPECT_EQ(InvoiceCell(0, "Ret_Amount_To_Bill"), "130.00");
  EXPECT_EQ(InvoiceCell(1, "Ret_Amount_To_Bill"), "30.00");
  EXPECT_EQ(grid.Window().ShownRows()[1][0], "true");
  EXPECT_EQ(Invoices().Source()->FocusRow(), 0);
  // Item 2 belongs to the hidden invoice, item 3 to the second row.
  EXPECT_FALSE(Item(2).selected);
  EXPECT_EQ(Item(2).to_bill, 0);
  EXPECT_TRUE(Item(3).selected);

  list_.items[2].item.to_bill = cents(70);  // whatever an item held, Deselect All clears it
  grid.DeselectAll();
  EXPECT_EQ(Totals(), "0.00 / 0.00");
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(InvoiceCell(r, "CheckBox"), "false");
    EXPECT_EQ(InvoiceCell(r, "Ret_Amount_To_Bill"), "0.00");
    EXPECT_EQ(InvoiceCell(r, "Tax_Ret_Amount_To_Bill"), "0.00");
  }
  // Goes through the items, not the rows, so it includes the hidden one that was just given 70.
  for (const Items& i : list_.items) {
    EXPECT_EQ(i.item.to_bill, 0);
    EXPECT_FALSE(i.item.selected);
  }
  EXPECT_EQ(Invoices().Source()->FocusRow(), 1);
}

TEST_F(ByInvoice, DistributionRowsAreTheOpenDistributionsOfTheFocusedInvoice) {
  struct Case {
    const char* name;
    std::vector<It> items;
    bool job_cost;
    // Also gives the expected number of rows, one for each entry.
    std::vector<std::string> jobs;  // of the rows
    const char* totals;             // of the page: also of rows not shown
  };
  // The same distribution in two places stays two rows, and its 10 and 20 add up to 30.00. In the
  // last case the 5 and the 7 sit on hidden items and still count, so one row of 40 stands under a
  // total of 52.00.
  const Case cases[] = {
      {"several jobs", {{1, 1, 100, 0, 0, 0, "J1"}, {1, 2, 100, 0, 0, 0, "J2"}, {2, 1, 5}}, true, {"J1", "J2"},
       "0.00 / 0.00"},
      {"one distribution in two places",
       {{1, 1, 100, 0, 0, 0, "", "", 10}, {1, 2, 100}, {1, 1, 100, 0, 0, 0, "", "", 20}}, true, {"", "", ""},
       "30.00 / 0.00"},
      {"billed in full, and a job without job cost",
       {{1, 1, 100, 100, 0, 0, "", "", 5}, {1, 2, 100, 0, 0, 0, "J1", "", 7}, {1, 3, 40, 0, 0, 0, "", "", 40}}, false,
       {""}, "52.00 / 0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BBINoteBook& book = Open(c.items, c.job_cost);
    const std::string before = Totals();
    ASSERT_EQ(book.Notebook().ChangePage(1), "");
    ASSERT_EQ(Distributions().Source()->RowCount(), static_cast<int>(c.jobs.size()));
    for (size_t r = 0; r < c.jobs.size(); ++r) EXPECT_EQ(DistributionCell(static_cast<int>(r), "Job"), c.jobs[r]);
    EXPECT_EQ(DistributionTotals(), c.totals);
    // While the page is current the invoice page's totals leave its amounts out.
    double retainage = 0;
    // Adds up the items of all invoices. With the 52 of the last case, the distribution page holds
    // the whole sum and the invoice page's total is zero.
    for (const Items& i : list_.items) retainage += i.item.to_bill;
    EXPECT_EQ(Invoices().retainage_total, retainage - Distributions().retainage_total) << before;
  }
}

TEST_F(ByInvoice, SelectAllOnDistributionsTakesTheRowsShown) {
  // Distribution 2 is billed in full and not shown.
  BBINoteBook& book = Open({{1, 1, 100}, {1, 2, 60, 60}, {1, 3, 50, 0, 5, 0}, {2, 1, 80}});
  ASSERT_EQ(book.Notebook().ChangePage(1), "");
  BBIDistributionGrid& grid = *Distributions().DistributionGrid();
  grid.SelectAll();
  // 100 + 50 from the two rows shown, and the 5 of tax from the second.
  EXPECT_EQ(DistributionTotals(), "150.00 / 5.00");
  // Row 1 is distribution 3, because distribution 2 has no row.
  EXPECT_EQ(DistributionCell(1, "Tax_Ret_Amount_To_Bill"), "5.00");
  EXPECT_EQ(DistributionCell(1, "CheckBox"), "true");
  EXPECT_FALSE(Item(1).selected);
  EXPECT_FALSE(Item(3).selected);  // another invoice
  grid.DeselectAll();
  EXPECT_EQ(DistributionTotals(), "0.00 / 0.00");
  for (int r = 0; r < 2; ++r) EXPECT_EQ(DistributionCell(r, "CheckBox"), "false");
  for (const Items& i : list_.items) EXPECT_FALSE(i.item.selected);
  // Back on the invoices: nothing to bill, unticked.
  ASSERT_EQ(book.Notebook().ChangePage(0), "");
  // The page change carried the cleared distributions back into the invoice's row.
  EXPECT_EQ(InvoiceCell(0, "CheckBox"), "false");
  EXPECT_EQ(Totals(), "0.00 / 0.00");
}

TEST_F(ByInvoice, LeavingTheDistributionsChecksTheirTotalAgainstWhatTheInvoiceHasAvailable) {
  struct Case {
    double held;
    double amount;
    bool leaves;
  };
  // The total must lie between zero and what is available, on the side of its sign: 100 allows 100
  // but neither 100.01 nor -5, and -40 allows -10 and -40 but not 10. Zero against zero passes.
  const Case cases[] = {{100, 100, true}, {100, 100.01, false}, {100, -5, false}, {-40, -10, true},
                        {-40, -40, true}, {-40, 10, false},     {0, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.held) + " " + std::to_string(c.amount));
    // The 1.00 of tax retainage keeps the invoice open when 0 is held. Without it that case would
    // have no row, and the distribution page could not be reached.
    BBINoteBook& book = Open({{1, 1, c.held, 0, 1, 0}});
    ASSERT_EQ(book.Notebook().ChangePage(1), "");
    // Puts in the amount even when it is out of range; the check comes with the page change below.
    Distributions().DistributionGrid()->ApplyAmounts(1, cents(c.amount), 0);
    const std::string refused = book.Notebook().ChangePage(0);
    EXPECT_EQ(refused.empty(), c.leaves);
    if (c.leaves) {
      EXPECT_EQ(InvoiceCell(0, "Ret_Amount_To_Bill"), xk_format_amount(cents(c.amount)));
      EXPECT_EQ(InvoiceCell(0, "CheckBox"), c.amount != 0 ? "true" : "false");
      EXPECT_EQ(Totals(), xk_format_amount(cents(c.amount)) + " / 0.00");
    } else {
      // A refused change leaves the distributions current, so the amount can still be corrected
      // there.
      EXPECT_EQ(book.Notebook().CurrentPage(), 1);
      EXPECT_EQ(LastMessage(), "Distributions to Bill is greater then the total Invoice Amount to Bill.");
    }
  }
}

TEST_F(ByInvoice, AnInvoicePickedLineByLineThenGivenAnAmount) {
  // Labor 1,650.00 held with 200.00 billed; Material 450.00.
  BBINoteBook& book = Open({{1, 1, 1200, 200}, {1, 2, 450}});
  // 1200 + 450 held; the 200 billed on the first item brings the available amount to 1,450.00.
  EXPECT_EQ(InvoiceCell(0, "Tot_Ret_Amount"), "1,650.00");
  EXPECT_EQ(InvoiceCell(0, "Ret_Billed_To_Date"), "200.00");
  EXPECT_EQ(InvoiceCell(0, "Ret_Avail_To_Bill"), "1,450.00");
  ASSERT_EQ(Invoices().Grid()->Click(0, 0), "");
  EXPECT_EQ(Invoices().Text(1014), "1,450.00");
  ASSERT_EQ(book.Notebook().ChangePage(1), "");
  EXPECT_EQ(Invoices().Text(1014), "1,450.00");  // shown as it was until the page is left
  ASSERT_EQ(Distributions().Grid()->Click(1, 0), "");  // untick Material
  EXPECT_EQ(DistributionTotals(), "1,000.00 / 0.00");
  // Writes the distributions' 1,000.00 back into the invoice's row, which until now still showed
  // the amount from the click.
  ASSERT_EQ(book.Notebook().ChangePage(0), "");
  EXPECT_EQ(InvoiceCell(0, "Ret_Amount_To_Bill"), "1,000.00");
  EXPECT_EQ(InvoiceCell(0, "CheckBox"), "true");
  EXPECT_EQ(Invoices().Text(1014), "1,000.00");
  // The first item has 1000 available and takes the whole 800, so the second gets nothing and
  // stays unselected.
  Invoices().InvoiceGrid()->SetInvoiceAmounts(cents(800), 0);
  EXPECT_EQ(Item(0).to_bill, cents(800));
  EXPECT_TRUE(Item(0).selected);
  EXPECT_EQ(Item(1).to_bill, 0);
  EXPECT_FALSE(Item(1).selected);
  EXPECT_EQ(Invoices().Text(1014), "800.00");
}

TEST_F(ByInvoice, WithoutTaxRetainageTheGridsLeaveTheTaxColumnsOut) {
  BBINoteBook& book = Open({{1, 1, 100}}, true, false);
  EXPECT_EQ(Invoices().Grid()->Columns().size(), 6u);
  EXPECT_FALSE(Invoices().ControlShown(1015));
  ASSERT_EQ(book.Notebook().ChangePage(1), "");
  // ColumnOf answers -1 for a column the grid leaves out, and later columns close up, so positions
  // depend on the settings.
  EXPECT_EQ(Distributions().Grid()->ColumnOf("Tot_Tax_Ret_Amount"), -1);
  EXPECT_EQ(Distributions().Grid()->ColumnOf("Job"), 1);  // job cost on, contracts off
  EXPECT_FALSE(Distributions().ControlShown(1052));
  EXPECT_FALSE(Distributions().ControlShown(1008));
}

TEST_F(ByInvoice, NoInvoiceRowsKeepTheInvoicePage) {
  // Billed in full, the invoice has no row and there are no distributions to turn to.
  BBINoteBook& book = Open({{1, 1, 100, 100}});
  EXPECT_NE(book.Notebook().ChangePage(1), "");
  EXPECT_EQ(LastMessage(), "No Distributions To Bill.");
}

TEST_F(ByInvoice, AMacroTurnsPagesTicksRowsAndChecksCellsAndTotals) {
  Open({{1, 1, 1200, 200}, {1, 2, 450}});
  // Rows and pages count from 1 in a script, and a page may be given by its title. Space with
  // Shift, Ctrl or Alt leaves row 2 ticked; the plain one then clears its 450 and leaves 1,000.00.
  const std::string transcript = Play(R"(
expect rows 1
expect cell 1 Ret_Avail_To_Bill "1,450.00"
tick 1
expect control 1014 "1,450.00"
expect control 1020 "Multiple jobs, extras, contract items, or cost codes exist on this invoice." hidden
tab Distributions
expect tab 2
gridkey 2 Shift+Space Ctrl+Space Alt+Space
expect cell 2 CheckBox true
gridkey 2 Space
expect cell 2 CheckBox false
expect control 1018 "1,000.00"
tab 1
expect cell 1 Ret_Amount_To_Bill "1,000.00"
expect cell 1 CheckBox true
expect control 1014 "1,000.00"
)");
  const std::string w = std::to_string(window_);
  // The transcript records commands in a settled form: "tick 1" becomes a click on the CheckBox
  // column, and the page title becomes its number.
  EXPECT_NE(transcript.find("> click " + w + " 1 CheckBox\n> tab " + w + " 2\n"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("> gridkey " + w + " 2 \"Shift+Space\""), std::string::npos) << transcript;

  struct Refusal {
    const char* line;
    const char* reason;
  };
  // Each line is played on the window the first script left on its invoice page, with a single row
  // in the grid.
  const Refusal refusals[] = {
      {"click 1 Nope", "the grid shows no column Nope"},
      {"tick 2", "the grid has no row 2"},
      {"tab 3", "the notebook has no page 3"},
      {"tab Totals", "the notebook has no page \"Totals\""},
      {"gridkey 1 F13", "unknown key \"F13\""},
      {"expect cell 1 Tot_Tax_Ret_Amount \"1.00\"", "the cell 1 Tot_Tax_Ret_Amount"},
  };
  for (const Refusal& r : refusals) {
    // A refused line must throw; if Play returns instead, the failure is recorded and the loop
    // goes on to the next line.
    try {
      Play(r.line);
      ADD_FAILURE() << r.line;
    } catch (const ui::input_error& e) {
      EXPECT_NE(std::string(e.what()).find(r.reason), std::string::npos) << e.what();
    }
  }
}

TEST_F(ByInvoice, CancelPutsTheItemsBackAsTheyWereWhenTheWindowOpened) {
  struct Case {
    const char* name;
    const char* script;
    short result;
    bool restored;
  };
  const Case cases[] = {
      {"Select All, then Cancel", "button \"Select All\"\nexpect cell 2 CheckBox true\nbutton Cancel", 2, true},
      {"Deselect All on distributions, then Escape", "tab 2\nbutton \"Deselect All\"\nexpect control 1018 \"0.00\"\nkey Escape", 2,
       true},
      {"a tick, then OK", "tick 2\nexpect control 1014 \"180.00\"\nbutton OK", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Invoice 1 starts out chosen, so putting the items back is not the same as clearing them. A
    // tick on the second row adds 50 + 30 to its 100 and gives 180.00.
    const std::vector<It> items = {{1, 1, 100, 0, 0, 0, "", "", 100, 0, true}, {2, 1, 50}, {2, 2, 30}};
    const std::vector<Items> before = Fill(items);
    // The list is already filled, so a window without a context can be shown.
    BBIMainWindow window(&list_, nullptr, nullptr);
    EXPECT_EQ(Show(window, c.script), c.result);
    // The sizes are compared first, so a list that came back shorter is not read past its end.
    bool same = list_.items.size() == before.size();
    for (size_t k = 0; same && k < before.size(); ++k)
      same = Item(k).to_bill == before[k].item.to_bill && Item(k).tax_to_bill == before[k].item.tax_to_bill &&
             Item(k).selected == before[k].item.selected;
    EXPECT_EQ(same, c.restored);
    // Checks one item by name: the first of invoice 2, unselected at the start, is selected after
    // OK and not after either way of cancelling.
    EXPECT_EQ(Item(1).selected, !c.restored);
  }
}

// Amount To Bill opened from the window sets the current row of the current page; refused input
// keeps the dialog open and changes nothing.
TEST_F(ByInvoice, TheWindowsAmountSetsTheCurrentRowOfTheCurrentPage) {
  ui::SetBackground(false);  // the dialog is answered by the script
  struct Case {
    const char* name;
    const char* script;
    // In the order of the list: the first two belong to invoice 1, the third to invoice 2.
    std::vector<double> to_bill;  // of the items, after OK
  };
  // The key x moves to a row without toggling it, which chooses the row that Amount works on. An
  // amount for invoice 1 is spread from its first item, so 800 stays on that one, while 450
  // entered for the second distribution stays there.
  const Case cases[] = {
      {"an invoice",
       "button Amount\nexpect dialog 153\nexpect field 1043 \"0.00\"\ntype 1043 \"800\"\nbutton OK\n"
       "expect cell 1 Ret_Amount_To_Bill \"800.00\"\nexpect cell 1 CheckBox true\nexpect control 1014 \"800.00\"",
       {800, 0, 0}},
      {"the second invoice",
       "gridkey 2 x\nbutton Amount\ntype 1043 \"80\"\nbutton OK\nexpect cell 2 CheckBox true\nexpect control 1014 \"80.00\"",
       {0, 0, 80}},
      {"an invoice cleared by zero",
       "tick 1\nbutton Amount\nexpect field 1043 \"1,450.00\"\ntype 1043 \"0\"\nbutton OK\n"
       "expect cell 1 CheckBox false\nexpect control 1014 \"0.00\"",
       {0, 0, 0}},
      {"a distribution",
       "tab 2\ngridkey 2 x\nbutton Amount\nexpect field 1043 \"0.00\"\ntype 1043 \"450\"\nbutton OK\n"
       "expect cell 2 CheckBox true\nexpect control 1018 \"450.00\"\ntab 1\n"
       "expect cell 1 Ret_Amount_To_Bill \"450.00\"\nexpect control 1014 \"450.00\"",
       {0, 450, 0}},
      {"refused on the invoice page",
       "button Amount\ntype 1043 \"1450.01\"\nbutton OK\n"
       "expect message \"Retainage amount entered is greater then the available to bill.\"\nanswer OK\nexpect dialog 153\n"
       "type 1043 \"12x\"\nbutton OK\nexpect message \"\\\"12x\\\" is not a number.\"\nanswer OK\nexpect dialog 153\n"
       "button Cancel\nexpect cell 1 CheckBox false\nexpect control 1014 \"0.00\"",
       {0, 0, 0}},
      {"refused on the distribution page",
       "tab 2\nbutton Amount\ntype 1043 \"-1\"\nbutton OK\n"
       "expect message \"Retainage amount entered is less then the 0, Retainage available is greater then 0.\"\n"
       "answer OK\nexpect dialog 153\nbutton Cancel\nexpect control 1018 \"0.00\"",
       {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Invoice 1: Labor 1,450.00 available, Material 450.00; invoice 2: 80.00.
    Fill({{1, 1, 1200, 200}, {1, 2, 450}, {2, 1, 80}});
    BBIMainWindow window(&list_, nullptr, nullptr);
    // The added OK closes the window itself and keeps the amounts. The dialog's own Cancel in the
    // refused cases has already left them at zero.
    EXPECT_EQ(Show(window, std::string(c.script) + "\nbutton OK"), 1);
    for (size_t k = 0; k < c.to_bill.size(); ++k) {
      EXPECT_EQ(Item(k).to_bill, cents(c.to_bill[k])) << k;
      EXPECT_EQ(Item(k).selected, c.to_bill[k] != 0) << k;
    }
  }
}

// Help shows the window's topic; the window's buttons and each page's controls carry their context
// help ids, the current page's first (1018 is the distributions' total there, else Amount).
TEST_F(ByInvoice, TheWindowShowsItsHelpAndItsControlsCarryTheirs) {
  Fill({{1, 1, 100}});
  BBIMainWindow window(&list_, nullptr, nullptr);
  EXPECT_EQ(Show(window, "button Help\nexpect help 1 3024659\nexpect help 2 3024657\nexpect help 9 3024658\n"
                         "expect help 5 3014657\nexpect help 1018 3014658\nexpect help 3 3014660\n"
                         "expect help 1041 3080193\nexpect help 1026 3080211\nexpect help 1020 3080212\n"
                         "expect help 1013 3080213\ntab 2\nexpect help 1051 3145729\nexpect help 1021 3145747\n"
                         "expect help 1018 3145751\nexpect help 6 3014659\nbutton Cancel"),
            2);
  // Read after the window has closed; the topic last asked for is still known then.
  EXPECT_EQ(qv_last_help_context(), 3014656u);
  EXPECT_EQ(qv_help_topic(qv_last_help_context()), "Bill By Invoice#0");
}

// A double-click at the warning line's place chooses its colour, starting at black; a cancelled
// or refused choice keeps the colour, and the window object keeps it for its next showing.
TEST_F(ByInvoice, TheWarningLinesColourIsChosenByADoubleClickAndKept) {
  ui::SetBackground(false);  // the colour dialog is answered by the script
  struct Case {
    const char* name;
    const char* script;
    const char* colour;  // after the showing
  };
  const Case cases[] = {
      {"chosen",
       "expect colour 1020 \"#FF0000\"\ndblclick 1020\nexpect dialog 30001\nexpect field 1000 \"#000000\"\n"
       "type 1000 \"#0000FF\"\nbutton OK\nexpect colour 1020 \"#0000FF\"",
       "#0000FF"},
      {"cancelled", "dblclick 1020\ntype 1000 \"#00FF00\"\nbutton Cancel\nexpect colour 1020 \"#FF0000\"", "#FF0000"},
      {"refused",
       "dblclick 1020\ntype 1000 \"blue\"\nbutton OK\n"
       "expect message \"\\\"blue\\\" is not a colour. Enter it as #RRGGBB.\"\nanswer OK\nexpect dialog 30001\n"
       "button Cancel\nexpect colour 1020 \"#FF0000\"",
       "#FF0000"},
      {"elsewhere on the page", "dblclick 1014\nexpect tab 1\nexpect colour 1020 \"#FF0000\"", "#FF0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill({{1, 1, 100}});
    // A new window for each case, so each starts from #FF0000 whatever the case before chose.
    BBIMainWindow window(&list_, nullptr, nullptr);
    EXPECT_EQ(Show(window, std::string(c.script) + "\nbutton OK"), 1);
    // The second showing has to use the same window object, since that is what carries the colour
    // over.
    EXPECT_EQ(Show(window, std::string("expect colour 1020 \"") + c.colour + "\"\nbutton Cancel"), 2);
  }
}

TEST_F(ByInvoice, AFirstShowingWhoseListCannotBeBuiltEndsAsCancel) {
  // The list is empty and there is no context to read one from, so the first showing has to build
  // a list and fails.
  BBIMainWindow window(&list_, nullptr, nullptr);
  window.customer = "ACME";
  EXPECT_EQ(window.DoModal(), 2);
  EXPECT_TRUE(list_.items.empty());
  // The notebook is not made when the build fails, so callers can find null here after DoModal.
  EXPECT_EQ(window.NoteBook(), nullptr);
}

}  // namespace

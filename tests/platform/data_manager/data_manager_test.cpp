// The data-manager controls: typed cells read and written as text, the focus and its row event,
// the grid's drawing lock, its column layout kept per user, its control events, and the
// notebook's page-changing callback.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/date.h"
#include "platform/ui/data_manager.h"

namespace {

namespace fs = std::filesystem;

// A source of two columns, a tick and an amount, over the given amounts (cents).
std::unique_ptr<qvdmQVDataMemDataSource> ticks_and_amounts(const std::vector<double>& amounts) {
  std::vector<qvdmRow> rows;
  // The cells follow the order of the column names below, tick first. An amount of 100 is shown as
  // "1.00".
  for (double cents : amounts) rows.push_back({qvdmMakeCell(qvBool(false)), qvdmMakeCell(qvCurrency(cents))});
  const qvBool tick;
  const qvCurrency amount;
  return std::make_unique<qvdmQVDataMemDataSource>(std::move(rows), std::vector<std::string>{"CheckBox", "Amount"},
                                                   std::vector<const qvData*>{&tick, &amount});
}

// Gives each test an empty configuration folder, so that a column layout kept by one test is not
// found by the next. The process id in the name keeps test programs that run side by side apart,
// and the folder is cleared first in case an earlier process with the same id left one.
class DataManager : public ::testing::Test {
 protected:
  void SetUp() override {
    config_ = fs::temp_directory_path() / ("dm_config_" + std::to_string(::getpid()));
    fs::remove_all(config_);
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(config_);
  }
  fs::path config_;
};

// Every case starts from a new cell with the prototype's value, so a refusal shows as that value
// kept: "12.345" has too many decimals and leaves 500 cents, shown as "5.00". The overlong code
// differs, since its cut text replaces "OLD" although the call answers false.
TEST_F(DataManager, CellsReadAndRefuseTextByTheirType) {
  struct Case {
    const qvData* prototype;
    const char* text;
    bool taken;
    const char* shown;  // the cell's text afterwards
  };
  const qvBool tick;
  const qvAlpha code("OLD");
  const qvCurrency amount(500);
  const qvNum<short> number(3);
  const qvDate date;
  // A text longer than a value holds is cut to what it holds, and refused.
  const std::string too_long(X_ALPHA_LEN + 1, 'x'), cut(X_ALPHA_LEN, 'x');
  // Accepted text comes back in the cell's own form: "-30" gains its decimals, and a date given
  // year first is shown month first. "40000" is refused because a 16-bit short ends at 32767, and
  // February 30 because there is no such day.
  const Case cases[] = {
      {&tick, "true", true, "true"},          {&tick, "yes", false, "false"},
      {&code, "ACME", true, "ACME"},          {&code, too_long.c_str(), false, cut.c_str()},
      {&amount, "1,450.00", true, "1,450.00"},
      {&amount, "-30", true, "-30.00"},       {&amount, "12.345", false, "5.00"},
      {&amount, "abc", false, "5.00"},        {&number, "12", true, "12"},
      {&number, "40000", false, "3"},         {&number, "1x", false, "3"},
      {&date, "2026-03-01", true, "03/01/2026"}, {&date, "02/30/2026", false, ""},
  };
  for (const Case& c : cases) {
    qvdmCell cell = qvdmMakeCell(*c.prototype);
    EXPECT_EQ(qvdmSetCellText(cell, c.text), c.taken) << c.text;
    EXPECT_EQ(qvdmCellText(cell), c.shown) << c.text;
  }
}

TEST_F(DataManager, FocusMovesRunTheRowEventAndBookmarksReturn) {
  auto source = ticks_and_amounts({100, 200, 300});
  qvdmCallbackMgr callbacks;
  std::vector<int> seen;
  // The event runs after the focus has moved, so the row read here is the new one.
  callbacks.AddRowCallback(QVDM_ROW_EVENT_FOCUS, [&] {
    seen.push_back(source->FocusRow());
    return short{1};
  });
  source->SetCallbacks(&callbacks, nullptr);
  EXPECT_EQ(source->FocusRow(), 0);
  source->MoveDown();
  const auto mark = source->GetBookmark();
  source->MoveDown();
  EXPECT_FALSE(source->CanMoveDown());
  source->MoveDown();  // at the last row: stays
  source->GotoBookmark(mark);
  source->MoveToTop();
  // The moves are 0 to 1, 1 to 2, back to the bookmark at 1, and to the top at 0. The attempt to
  // go below the last row adds nothing, since an event comes only with a real move.
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 1, 0}));
  // Without rows the focus is -1, reading gives an empty text and writing is refused, so callers
  // need no check of their own before either call.
  source->ReplaceAllRows({}, 0, 1);
  EXPECT_EQ(source->FocusRow(), -1);
  EXPECT_EQ(source->NewValueAsString("Amount"), "");
  EXPECT_FALSE(source->SetValueAsString("Amount", "1.00"));
}

TEST_F(DataManager, ALockedGridShowsWhatItShowedUntilItRefetches) {
  auto source = ticks_and_amounts({100, 200});
  qvdmGridWnd grid(1013, qvdmGridAttribs{}, source.get());
  // The grid shows only the amount, so it is column 0 in ShownRows, although it is the second
  // column of the source.
  grid.AddColumn("Amount", qvdmGridColAttribs{"Amount", 75, false}, std::make_unique<qvdmEditLine>());
  grid.Show();
  grid.LockDrawing();
  // An edit takes these three calls in this order: set the value, mark the row changed, validate
  // it. The source then holds 9.99 while the locked grid goes on showing 1.00.
  source->SetValueAsString("Amount", "9.99");
  source->SetRowChanged();
  source->ValidateRow();
  EXPECT_EQ(grid.ShownRows()[0][0], "1.00");
  grid.UnlockDrawing();
  // Unlocking alone does not bring the missed change in; the grid needs a Refetch for that.
  EXPECT_EQ(grid.ShownRows()[0][0], "1.00");
  grid.Refetch();
  EXPECT_EQ(grid.ShownRows()[0][0], "9.99");
  // Unlocked, a validated row shows at once.
  source->MoveDown();
  source->SetValueAsString("Amount", "7");
  source->SetRowChanged();
  source->ValidateRow();
  EXPECT_EQ(grid.ShownRows()[1][0], "7.00");
}

TEST_F(DataManager, TheColumnLayoutIsKeptPerUserUnderTheGridsKey) {
  const std::string key = "Accounts Receivable\\Bill Retainage by Invoice\\Distribution";
  auto source = ticks_and_amounts({100});
  qvdmGridAttribs hideable;
  hideable.grid_style = qvdmGridAttribs::GRID_ALLOW_HIDESHOW_COLS_UI;
  // Each call builds the same grid with its default widths and no key, like a window opened anew.
  // The kept layout is applied by SetRegistryKey, which is called once the columns are there.
  auto make = [&] {
    auto grid = std::make_unique<qvdmGridWnd>(1021, hideable, source.get());
    grid->AddColumn("CheckBox", qvdmGridColAttribs{"Bill", 25, false}, std::make_unique<qvdmCheckBox>());
    grid->AddColumn("Amount", qvdmGridColAttribs{"Amount", 75, false}, std::make_unique<qvdmEditLine>());
    return grid;
  };
  {
    auto grid = make();
    grid->SetRegistryKey(key);
    // An empty answer means success and any other text is a refusal. The refused width of 0 must
    // not replace the 120 that was kept.
    EXPECT_EQ(grid->ResizeColumn(1, 120), "");
    EXPECT_EQ(grid->HideColumn(0, true), "");
    EXPECT_NE(grid->ResizeColumn(1, 0), "");
  }
  EXPECT_TRUE(fs::exists(config_ / "ar" / "preferences"));
  auto again = make();
  EXPECT_EQ(again->Columns()[1].attribs.width, 75);  // before the key is given
  again->SetRegistryKey(key);
  EXPECT_EQ(again->Columns()[1].attribs.width, 120);
  EXPECT_TRUE(again->Columns()[0].attribs.hidden);
  // Another grid's key keeps its own layout.
  auto other = make();
  // The two keys differ only in their last part, so the layout has to be stored under the whole
  // key.
  other->SetRegistryKey("Accounts Receivable\\Bill Retainage by Invoice\\Invoice Grid");
  EXPECT_EQ(other->Columns()[1].attribs.width, 75);
  // A grid that does not let the user hide columns refuses.
  qvdmGridWnd fixed(1, qvdmGridAttribs{}, source.get());
  fixed.AddColumn("Amount", qvdmGridColAttribs{}, std::make_unique<qvdmEditLine>());
  EXPECT_NE(fixed.HideColumn(0, true), "");
}

TEST_F(DataManager, ClicksAndKeysReachTheControlEventsOfTheirRow) {
  auto source = ticks_and_amounts({100, 200});
  qvdmGridWnd grid(1013, qvdmGridAttribs{}, source.get());
  grid.AddColumn("CheckBox", qvdmGridColAttribs{"Bill", 25, false}, std::make_unique<qvdmCheckBox>());
  grid.AddColumn("Amount", qvdmGridColAttribs{"Amount", 75, false}, std::make_unique<qvdmEditLine>());
  qvdmControlMgr controls;
  std::vector<std::string> events;
  controls.SetControlCallback(QVDM_CONTROL_CLICK, [&](const qvdmKey&) {
    events.push_back("click " + std::to_string(source->FocusRow()));
    return short{1};
  });
  controls.SetControlCallback(QVDM_CONTROL_KEY, [&](const qvdmKey& key) {
    events.push_back("key " + std::to_string(key.code) + (key.shift ? "+shift" : "") + " " +
                     std::to_string(source->FocusRow()));
    return short{0};
  });
  grid.SetControlMgr(&controls);
  // The arguments are row, then column. The focus moves to the clicked row before the callback
  // runs, which is why this click is recorded as "click 1".
  EXPECT_EQ(grid.Click(1, 0), "");
  EXPECT_EQ(grid.Click(0, 1), "");  // an edit line: only the focus moves
  // The click before left the focus in row 0, so the "1" in the recorded event shows that the key
  // moved it to row 1 first. A space has the code 32.
  EXPECT_EQ(grid.Key(1, qvdmKey{' ', true, false, false}), "");
  // There is no row 2 and no column 5. Both clicks are refused with a message and reach no
  // callback.
  EXPECT_NE(grid.Click(2, 0), "");
  EXPECT_NE(grid.Click(0, 5), "");
  EXPECT_EQ(events, (std::vector<std::string>{"click 1", "key 32+shift 1"}));
}

// A page of no grid, for the notebook.
class Page : public qvdmNBDialog {
 public:
  using qvdmNBDialog::qvdmNBDialog;
  qvdmGridWnd* Grid() const override { return nullptr; }
};

TEST_F(DataManager, TheNotebookAsksBeforeItLeavesAPage) {
  qvdmNotebook notebook;
  // The notebook takes over the page managers, but the pages they point to remain locals of this
  // test.
  Page first(&notebook, 148, 47), second(&notebook, 150, 48);
  notebook.AddPage(std::make_unique<qvdmNBStdPageMgr>(&first, "Invoice"));
  notebook.AddPage(std::make_unique<qvdmNBStdPageMgr>(&second, "Distributions"));
  short answer = 1;
  std::vector<int> asked;
  // A callback that answers 0 lets the page change, and 1 stops it. It holds answer by reference,
  // so the test can change its mind between two calls.
  notebook.SetCallback(QVDM_NB_PAGE_CHANGING, [&](int current) {
    asked.push_back(current);
    return answer;
  });
  notebook.Show();
  EXPECT_EQ(qvdmNotebook::ShownNotebooks().back(), &notebook);
  EXPECT_NE(notebook.ChangePage(1), "");
  EXPECT_EQ(notebook.CurrentPage(), 0);
  answer = 0;
  EXPECT_EQ(notebook.ChangePage(1), "");
  EXPECT_EQ(notebook.CurrentPage(), 1);
  EXPECT_EQ(notebook.ChangePage(1), "");  // already there: nobody is asked
  EXPECT_NE(notebook.ChangePage(2), "");
  // Both entries are the page being left: once for the refused change and once for the granted
  // one. A page number that does not exist is turned down without asking.
  EXPECT_EQ(asked, (std::vector<int>{0, 0}));
  // The page's own help number, 47, fills the upper 16 bits and the control's number the lower: 47
  // * 65536 + 21 = 3080213.
  EXPECT_EQ(first.HelpId(21), 47u * 65536u + 21u);
}

#ifndef NDEBUG
// Breaking the order of an edit ends the program, here by leaving a row that was set but not
// validated. The checks are compiled in only without NDEBUG, hence the condition around the test.
TEST_F(DataManager, TheFocusNeverLeavesARowThatWasNotValidated) {
  auto source = ticks_and_amounts({100, 200});
  EXPECT_DEATH(
      {
        source->SetValueAsString("CheckBox", "true");
        source->MoveDown();
      },
      "not validated");
  // A death test runs its statement in a child process, so the tick set above did not reach this
  // source and the row is still unchanged here.
  EXPECT_DEATH(
      {
        source->SetValueAsString("CheckBox", "true");
        source->ValidateRow();
      },
      "before it was marked changed");
}
#endif

// A notebook window of seven buttons, in dialog units: the buttons 50 wide and 1 apart in one
// row 14 high, 7 from the bottom right; the notebook above with 7 between; never below the least
// size.
TEST(NotebookWindowLayout, ButtonsInOneRowAtTheBottomRightAndTheNotebookInTheRest) {
  // For 403 by 285, the right edge is 403 - 7 = 396 and the bottom 285 - 7 = 278. Seven buttons
  // and six gaps take 7 * 50 + 6 = 356, so the first starts at 40. Their top is 278 - 14 = 264,
  // and the notebook ends 7 above it at 257. The 300 by 200 window is below the least size and
  // gets the same rectangles.
  struct Case {
    int width, height;
    ccSizer::Rect notebook, first, last;
  } cases[] = {
      {403, 285, {7, 7, 396, 257}, {40, 264, 90, 278}, {346, 264, 396, 278}},
      {300, 200, {7, 7, 396, 257}, {40, 264, 90, 278}, {346, 264, 396, 278}},
      {600, 400, {7, 7, 593, 372}, {237, 379, 287, 393}, {543, 379, 593, 393}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const qvdmNotebookWindowLayout layout = qvdmLayoutNotebookWindow(c.width, c.height, 7);
    EXPECT_EQ(layout.notebook, c.notebook);
    // Stops the test if the count is wrong, because front and back must not be called on an empty
    // vector.
    ASSERT_EQ(layout.buttons.size(), 7u);
    EXPECT_EQ(layout.buttons.front(), c.first);
    EXPECT_EQ(layout.buttons.back(), c.last);
    // Starts at 1 because each button is compared with its left neighbour.
    for (size_t i = 1; i < layout.buttons.size(); ++i) {
      EXPECT_EQ(layout.buttons[i].left, layout.buttons[i - 1].right + 1) << i;
      EXPECT_EQ(layout.buttons[i].top, c.last.top) << i;
    }
  }
}

}  // namespace

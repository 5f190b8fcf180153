// The grid manager on the test grid: the callbacks it makes, in order, for each move of the user,
// and where the cursor and the rows end up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/window.h"
#include "tests/platform/ui/harness.h"
#include "tests/support/test_grid.h"

namespace {

using testgrid::kAmount;
using testgrid::kCode;
using testgrid::kDescription;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class GridTest : public uitest::UiTest {
 protected:
  void TearDown() override {
    grid.reset();
    UiTest::TearDown();
  }
  // 20 rows by default: lines 1 to 4 show rows 17 to 20, line 5 the entry line with the cursor.
  void Open(int rows = 20, short visible = 5) {
    grid = std::make_unique<testgrid::TestGrid>(rows, visible);
    ui::Idle();
    grid->Take();
  }
  xg_grid_def Def() const {
    xg_grid_def d{};
    xg_get_def(grid->grid, &d);
    return d;
  }
  // The codes the lines show, top down.
  std::vector<std::string> Codes() const {
    std::vector<std::string> codes;
    for (short line = 1; line <= Def().rows_used; ++line) codes.push_back(grid->Cell(line, kCode));
    return codes;
  }
  short ActiveField() const { return xw_active_field(grid->window); }

  std::unique_ptr<testgrid::TestGrid> grid;
};

TEST_F(GridTest, FillingShowsTheLastRowsAndTheEntryLineWithTheCursorOnIt) {
  Open();
  EXPECT_THAT(Codes(), ElementsAre("R17", "R18", "R19", "R20", ""));
  EXPECT_EQ(ActiveField(), xg_field_num(grid->grid, 5, kCode));
  EXPECT_EQ(grid->cb->new_line, 1);
  EXPECT_EQ(grid->Cell(4, kAmount), "2000");
}

// Each move from the filled grid (cursor on the entry line): the callbacks in order, the row
// loaded and the line the cursor is on.
struct Move {
  const char* name;
  const char* keys;
  std::vector<std::string> calls;
  const char* loaded;
  short line;
};

class GridMoveTest : public GridTest, public ::testing::WithParamInterface<Move> {};

TEST_P(GridMoveTest, CallsTheRowCallbacksInOrder) {
  const Move& m = GetParam();
  Open();
  Play(m.keys);
  EXPECT_THAT(grid->Take(), ElementsAreArray(m.calls)) << m.keys;
  EXPECT_EQ(grid->LoadedCode(), m.loaded) << m.keys;
  EXPECT_EQ(Def().edit_row, m.line) << m.keys;
  EXPECT_EQ(ActiveField(), xg_field_num(grid->grid, m.line, kCode)) << m.keys;
}

const Move kMoves[] = {
    // Up from the entry line keeps it and takes the last row.
    {"Up", "key Up\n", {"exit 1", "leave", "last", "load"}, "R20", 4},
    {"UpTwice", "key Up Up\n", {"exit 1", "leave", "last", "load", "exit 1", "previous", "load"}, "R19", 3},
    // Back down to the entry line: the kept line returns.
    {"UpAndBack", "key Up Down\n", {"exit 1", "leave", "last", "load", "exit 1", "next", "pending?", "append"}, "", 5},
    // Past the top line the lines scroll down and the new top row is shown.
    {"PastTheTop",
     "key Up Up Up Up Up\n",
     {"exit 1", "leave", "last", "load", "exit 1", "previous", "load", "exit 1", "previous", "load", "exit 1",
      "previous", "load", "exit 1", "previous", "load", "display"},
     "R16",
     1},
    // Down from an untouched entry line stays.
    {"DownFromAnEmptyEntryLine", "key Down\n", {"exit 1"}, "", 5},
    // Ctrl+Up is Up.
    {"CtrlUp", "key Ctrl+Up\n", {"exit 1", "leave", "last", "load"}, "R20", 4},
    // The list key lists the column's values; the cursor stays on its cell.
    {"ListKey", "key F4\n", {"exit 1", "list"}, "", 5},
};

INSTANTIATE_TEST_SUITE_P(Moves, GridMoveTest, ::testing::ValuesIn(kMoves),
                         [](const ::testing::TestParamInfo<Move>& move) { return move.param.name; });

TEST_F(GridTest, ScrollingDownPastTheBottomShowsTheNextRowOnTheLastLine) {
  Open();
  Play("key Up Up Up Up Up Up\n");  // R15 on line 1: the screen shows R15 to R19
  EXPECT_THAT(Codes(), ElementsAre("R15", "R16", "R17", "R18", "R19"));
  grid->Take();
  Play("key Down Down Down Down Down\n");
  EXPECT_THAT(Codes(), ElementsAre("R16", "R17", "R18", "R19", "R20"));
  EXPECT_EQ(grid->LoadedCode(), "R20");
  const std::vector<std::string> calls = grid->Take();
  EXPECT_THAT(std::vector<std::string>(calls.end() - 4, calls.end()), ElementsAre("exit 1", "next", "load", "display"));
  Play("key Down\n");  // past the last row: the kept entry line comes back at the bottom
  EXPECT_THAT(grid->Take(), ElementsAre("exit 1", "next", "pending?", "append", "display"));
  EXPECT_THAT(Codes(), ElementsAre("R17", "R18", "R19", "R20", ""));
}

}  // namespace

namespace {

// In both kinds of position: a failed step past the last row must not lead to another row.
class GridPositionsTest : public GridTest, public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(Positions, GridPositionsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& memory) {
                           return memory.param ? "InMemory" : "InAFile";
                         });

TEST_P(GridPositionsTest, PageKeysMoveAScreenfulAndShowItFromItsTop) {
  Open(40);
  grid->memory_positions = GetParam();
  Play("key PageUp\n");  // from the entry line: five lines up is the row four above the last
  EXPECT_EQ(grid->LoadedCode(), "R36");
  EXPECT_EQ(Def().edit_row, 5);
  EXPECT_THAT(Codes(), ElementsAre("R32", "R33", "R34", "R35", "R36"));
  Play("key PageUp\n");
  EXPECT_EQ(grid->LoadedCode(), "R31");
  EXPECT_THAT(Codes(), ElementsAre("R27", "R28", "R29", "R30", "R31"));
  Play("key Up Up Up Up PageUp PageUp PageUp PageUp PageUp PageUp\n");  // stops at the first row
  EXPECT_EQ(grid->LoadedCode(), "R1");
  EXPECT_EQ(Def().edit_row, 1);
  EXPECT_THAT(Codes(), ElementsAre("R1", "R2", "R3", "R4", "R5"));
  grid->Take();
  Play("key PageUp\n");
  EXPECT_THAT(grid->Take(), ElementsAre("exit 1", "previous"));
  Play("key PageDown\n");
  EXPECT_EQ(grid->LoadedCode(), "R6");
  EXPECT_THAT(Codes(), ElementsAre("R6", "R7", "R8", "R9", "R10"));
  EXPECT_EQ(Def().anchor, 6);
  // The row under the cursor is kept while the screenful is shown and loaded again at the end.
  const std::vector<std::string> calls = grid->Take();
  EXPECT_THAT(std::vector<std::string>(calls.begin(), calls.begin() + 10),
              ElementsAre("exit 1", "next", "next", "next", "next", "next", "save", "save", "load", "display"));
  EXPECT_THAT(std::vector<std::string>(calls.end() - 3, calls.end()), ElementsAre("discard", "restore", "load"));
  // At the end the screen stays full: the last rows and the entry line.
  Play("key PageDown PageDown PageDown PageDown PageDown PageDown PageDown\n");
  EXPECT_EQ(grid->LoadedCode(), "R40");
  EXPECT_EQ(Def().edit_row, 4);
  EXPECT_THAT(Codes(), ElementsAre("R37", "R38", "R39", "R40", ""));
  EXPECT_EQ(Def().anchor, 37);
  Play("key PageDown\n");
  EXPECT_EQ(grid->cb->new_line, 1);
  EXPECT_THAT(Codes(), ElementsAre("R37", "R38", "R39", "R40", ""));
}

TEST_F(GridTest, AnEditedLineIsCommittedWhenTheNextEventLeavesIt) {
  Open();
  Play("key Up Up\ntype 302 \"Changed\"\n");
  EXPECT_EQ(grid->cb->line_in_edit, 1);
  grid->Take();
  Play("key Down\n");
  // The cell is left, the line committed, and only then the next row is read.
  EXPECT_THAT(grid->Take(), ElementsAre("exit 2 changed", "commit", "next", "load"));
  EXPECT_STREQ(grid->rows[18][kDescription].alpha, "Changed");
  EXPECT_EQ(grid->cb->line_in_edit, 0);
  EXPECT_EQ(grid->cb->leaving_line, 0);
  EXPECT_EQ(grid->cb->line_state, zg_line_state::Stored);
  EXPECT_EQ(grid->LoadedCode(), "R20");
  // Moving along the line commits nothing.
  Play("type 401 \"R20X\"\nkey Tab Tab\n");
  EXPECT_THAT(grid->Take(), ElementsAre("exit 2", "change", "exit 1 changed", "exit 2"));
  EXPECT_EQ(grid->cb->line_in_edit, 1);
}

TEST_F(GridTest, AFilledEntryLineIsCommittedPastItsLastColumnAndAFreshOneOpens) {
  Open();
  Play("type 501 \"N1\"\nkey Tab\ntype 502 \"New row\"\nkey Tab\n");
  EXPECT_EQ(grid->cb->new_line_filled, 1);
  grid->Take();
  Play("key Enter\n");
  EXPECT_THAT(grid->Take(), ElementsAre("exit 3", "commit", "new", "display"));
  ASSERT_EQ(grid->rows.size(), 21u);
  EXPECT_STREQ(grid->rows[20][kCode].alpha, "N1");
  EXPECT_THAT(Codes(), ElementsAre("R18", "R19", "R20", "N1", ""));
  EXPECT_EQ(ActiveField(), xg_field_num(grid->grid, 5, kCode));
  EXPECT_EQ(grid->cb->new_line, 1);
  EXPECT_EQ(grid->cb->new_line_filled, 0);
  // Save Line does the same from any column.
  Play("type 501 \"N2\"\nbutton 3\n");
  EXPECT_THAT(grid->Take(), ElementsAre("change", "exit 1 changed", "commit", "new", "display"));
  EXPECT_THAT(Codes(), ElementsAre("R19", "R20", "N1", "N2", ""));
}

TEST_F(GridTest, AnEntryLineLeftUpwardIsKeptAndComesBackAsItWas) {
  Open();
  Play("type 501 \"N1\"\nkey Up\n");
  EXPECT_THAT(grid->Take(), ElementsAre("change", "exit 1 changed", "leave", "last", "load"));
  EXPECT_EQ(grid->rows.size(), 20u);
  Play("key Down\n");
  EXPECT_THAT(grid->Take(), ElementsAre("exit 1", "next", "pending?", "append"));
  EXPECT_EQ(grid->LoadedCode(), "N1");
  EXPECT_EQ(grid->cb->new_line, 1);
  EXPECT_EQ(grid->cb->line_state, zg_line_state::InEdit);
  Play("key Down\n");
  EXPECT_THAT(grid->Take(), ElementsAre("exit 1", "commit", "new", "display"));
}

TEST_F(GridTest, ARefusedFieldExitKeepsTheCursorAndMovesNothing) {
  Open();
  grid->refuse_exit_column = kCode;
  Play("key Up\n");
  EXPECT_THAT(grid->Take(), ElementsAre("exit 1"));
  EXPECT_EQ(ActiveField(), xg_field_num(grid->grid, 5, kCode));
  EXPECT_EQ(grid->cb->new_line, 1);
  Play("key Tab\n");
  EXPECT_EQ(ActiveField(), xg_field_num(grid->grid, 5, kCode));
  EXPECT_THAT(Failure("focus 502\n"), ::testing::HasSubstr("kept the cursor"));
  grid->refuse_exit_column = 0;
  Play("key Tab\n");
  EXPECT_EQ(ActiveField(), xg_field_num(grid->grid, 5, kDescription));
}

TEST_F(GridTest, ARefusedRowStaysInEditOnItsLineUntilItIsCommittedOrCancelled) {
  Open();
  Play("key Up\ntype 402 \"Bad\"\n");
  grid->refuse_commit = true;
  grid->Take();
  Play("key Up\n");
  EXPECT_THAT(grid->Take(), ElementsAre("exit 2 changed", "commit refused"));
  EXPECT_EQ(grid->LoadedCode(), "R20");
  EXPECT_EQ(ActiveField(), xg_field_num(grid->grid, 4, kDescription));
  EXPECT_EQ(grid->cb->line_in_edit, 1);
  // Moving within the line tries no commit; leaving it again does.
  Play("key Left\n");
  EXPECT_THAT(grid->Take(), ElementsAre("exit 2"));
  EXPECT_EQ(grid->cb->line_state, zg_line_state::InEdit);
  grid->refuse_commit = false;
  Play("key Up\n");
  EXPECT_THAT(grid->Take(), ElementsAre("exit 1", "commit", "previous", "load"));
  EXPECT_STREQ(grid->rows[19][kDescription].alpha, "Bad");
}

TEST_F(GridTest, CancelLineGivesTheChangeUpAndTheLineIsLeftWithoutCommit) {
  Open();
  Play("key Up\ntype 402 \"Gone\"\nbutton 1\n");
  EXPECT_EQ(grid->Cell(4, kDescription), "Row 20");
  grid->Take();
  Play("key Left\n");
  EXPECT_EQ(grid->cb->line_state, zg_line_state::Cancelled);
  Play("key Up\n");
  EXPECT_THAT(grid->Take(), ElementsAre("exit 2", "exit 1", "previous", "load"));
  EXPECT_STREQ(grid->rows[19][kDescription].alpha, "Row 20");
}

TEST_F(GridTest, AClickIntoAnotherLineCommitsTheEditedLineFirst) {
  Open();
  Play("key Up\ntype 402 \"Clicked\"\n");
  grid->Take();
  Play("focus 201\n");
  EXPECT_THAT(grid->Take(), ElementsAre("exit 2 changed", "commit", "previous", "load", "previous", "load"));
  EXPECT_EQ(grid->LoadedCode(), "R18");
  EXPECT_EQ(ActiveField(), xg_field_num(grid->grid, 2, kCode));
  EXPECT_STREQ(grid->rows[19][kDescription].alpha, "Clicked");
}

// The grids sharing a button window (the grids of one entry window) form one window group with it:
// each tells the other's windows from its own and from those of other task windows, and its cursor
// goes into its cell from any window of the group but is only placed while another window has it.
TEST_F(GridTest, TheGridsOfOneTaskWindowShareItsWindowGroup) {
  const auto window = [](const char* title) { return xw_open_window(7, title, 40, 6, nullptr, nullptr); };
  const short main = window("Main"), header = window("Header"), invoices = window("Invoices"), lines = window("Lines"),
              other_main = window("Other"), other_lines = window("Other lines"), alone = window("Alone"),
              also_alone = window("Also alone");
  const short first = xg_initialize(main, header, invoices, 0, 1);
  const short second = xg_initialize(main, 0, lines, 0, 1);
  const short foreign = xg_initialize(other_main, 0, other_lines, 0, 1);
  // Grids without a button window are each a task window of their own.
  const short single = xg_initialize(0, 0, alone, 0, 1), other_single = xg_initialize(0, 0, also_alone, 0, 1);
  for (const short g : {first, second, foreign, single, other_single}) {
    xg_column_def column{};
    column.value_type = XG_ALPHA;
    column.display_width = 8;
    xg_ins_column(g, &column);
    xg_display_grid(g);
  }

  for (const auto& [a, b] : {std::pair{header, lines}, {main, lines}, {invoices, main}, {lines, lines}})
    EXPECT_TRUE(zg_same_window_group(a, b)) << a << " " << b;
  for (const auto& [a, b] : {std::pair{lines, other_lines}, {other_main, lines}, {alone, lines}, {alone, also_alone}})
    EXPECT_FALSE(zg_same_window_group(a, b)) << a << " " << b;
  EXPECT_TRUE(zg_other_grid_window(first, lines));
  EXPECT_TRUE(zg_other_grid_window(second, header));
  for (const short w : {header, invoices, main, other_lines, other_main}) EXPECT_FALSE(zg_other_grid_window(first, w)) << w;
  EXPECT_FALSE(zg_other_grid_window(single, also_alone));

  const auto cursor_after = [](short active, short placing) {
    xw_set_active_window(active);
    ui::Idle();
    xg_set_active_field(placing);
    ui::Idle();
    return xw_active_window();
  };
  EXPECT_EQ(cursor_after(main, second), lines);
  EXPECT_EQ(cursor_after(lines, first), invoices);
  EXPECT_EQ(cursor_after(other_lines, first), other_lines);
  EXPECT_EQ(cursor_after(also_alone, single), also_alone);
  for (const short g : {first, second, foreign, single, other_single}) xg_terminate(g);
}

TEST_F(GridTest, FocusLeavingTheWindowGroupKeepsTheLineUntilFocusReturnsOnAnotherLine) {
  Open();
  const short other = xw_open_window(7, "Other", 20, 3, nullptr, nullptr);
  xw_field_def f{};
  f.number = 1;
  f.type = XW_ALPHA;
  f.width = f.length = 10;
  xw_define_field(other, &f);
  EXPECT_FALSE(zg_same_window_group(grid->window, other));
  EXPECT_TRUE(zg_same_window_group(grid->window, grid->window));
  xw_set_active_window(grid->window);
  ui::Idle();
  Play("key Up\ntype 402 \"Away\"\n");
  grid->Take();
  Play("focus \"Other\" 1\n");
  // Leaving the window leaves the cell, not the line.
  EXPECT_THAT(grid->Take(), ElementsAre("exit 2 changed"));
  EXPECT_EQ(grid->cb->line_in_edit, 1);
  Play("focus \"Grid Test\" 101\n");
  EXPECT_THAT(grid->Take(),
              ElementsAre("exit 2", "commit", "previous", "load", "previous", "load", "previous", "load"));
  EXPECT_EQ(grid->LoadedCode(), "R17");
  EXPECT_EQ(ActiveField(), xg_field_num(grid->grid, 1, kCode));
  EXPECT_STREQ(grid->rows[19][kDescription].alpha, "Away");
  EXPECT_EQ(grid->cb->line_in_edit, 0);
}

TEST_P(GridPositionsTest, DeletingARowClosesTheGapWithTheRowsBelow) {
  Open();
  grid->memory_positions = GetParam();
  Play("key Up Up\n");  // R19 on line 3
  grid->Take();
  EXPECT_EQ(zg_delete_row(grid->grid, grid->cb), 1);
  EXPECT_EQ(grid->rows.size(), 19u);
  // The screen stays full: a row from above comes in.
  EXPECT_EQ(grid->LoadedCode(), "R20");
  EXPECT_EQ(Def().edit_row, 4);
  EXPECT_THAT(Codes(), ElementsAre("R16", "R17", "R18", "R20", ""));
  // The last row: the entry line moves up into its place.
  EXPECT_EQ(zg_delete_row(grid->grid, grid->cb), 1);
  ASSERT_EQ(grid->rows.size(), 18u);
  EXPECT_STREQ(grid->rows.back()[kCode].alpha, "R18");
  EXPECT_THAT(Codes(), ElementsAre("R16", "R17", "R18", ""));
  EXPECT_EQ(grid->cb->new_line, 1);
  EXPECT_EQ(zg_delete_row(grid->grid, grid->cb), 0);  // no stored row on the entry line
  // A refused deletion changes nothing.
  Play("key Up\n");
  grid->refuse_commit = true;
  EXPECT_EQ(zg_delete_row(grid->grid, grid->cb), 0);
  EXPECT_THAT(Codes(), ElementsAre("R16", "R17", "R18", ""));
  EXPECT_EQ(grid->LoadedCode(), "R18");
}

}  // namespace

namespace {

#ifndef NDEBUG
TEST_F(GridTest, LeavingAnEditedLineWithoutItsCommitStopsADebugBuild) {
  Open();
  Play("key Up\ntype 402 \"Lost\"\n");
  const xg_grid_def d = Def();
  // A program that skips zg_edit_fields would leave the edited line uncommitted.
  EXPECT_DEATH(zg_process_key(grid->grid, grid->cb, xg_field_num(grid->grid, d.edit_row, kDescription), XW_EVENT_KEY,
                              XW_KEY_UP, 0, grid->window, kDescription),
               "a grid line changes its state only as manager.h allows");
}
#endif

}  // namespace

namespace {

TEST_F(GridTest, AutosetFillsTheMarkedColumnsOfAnEntryLineFromTheLineAbove) {
  Open();
  EXPECT_EQ(zg_toggle_autoset(grid->grid), 1);  // the cursor's column; a second toggle turns it off
  EXPECT_EQ(zg_toggle_autoset(grid->grid), 0);
  Play("key Tab\n");
  EXPECT_EQ(zg_toggle_autoset(grid->grid), 1);
  Play("key BackTab\ntype 501 \"N1\"\n");
  grid->Take();
  EXPECT_EQ(zg_autoset_column(grid->grid, kCode), 1);
  EXPECT_EQ(grid->Cell(5, kDescription), "Row 20");
  EXPECT_EQ(grid->Cell(5, kAmount), "0");  // no autoset column: stays empty
  EXPECT_EQ(grid->cb->edit_states[kDescription], ZG_EDIT_PROGRAM);
  EXPECT_THAT(grid->Take(), ElementsAre("change"));  // the filled cell goes through 108 as a change
  // On a stored line autoset fills nothing.
  Play("key Up\n");
  EXPECT_EQ(zg_autoset_column(grid->grid, kCode), 0);
}

TEST_F(GridTest, OutputColumnsAreShownButNotEntered) {
  Open();
  zg_set_output(grid->cb, kDescription, kAmount, 1);
  EXPECT_FALSE(xg_column_enterable(grid->grid, kDescription));
  EXPECT_EQ(zg_first_column(grid->grid), kCode);
  EXPECT_THAT(Failure("focus 502\n"), ::testing::HasSubstr("cannot be entered"));
  Play("key End\n");
  EXPECT_EQ(ActiveField(), xg_field_num(grid->grid, 5, kCode));
  zg_set_output(grid->cb, kDescription, kAmount, 0);
  Play("key End\n");
  EXPECT_EQ(ActiveField(), xg_field_num(grid->grid, 5, kAmount));
}

}  // namespace

namespace {

TEST_F(GridTest, TheNotesButtonShowsWhetherTheRowHasNotes) {
  Open();
  EXPECT_EQ(zg_set_notes(grid->grid, grid->cb, 0, 0), 0);  // no notes in this grid
  xw_draw_button(grid->window, ZG_NOTES_BUTTON, "~Attach...", 0, 0, 0);
  grid->cb->notes.button_window = grid->window;
  qvioAttachments attachments(qvioDataFileReference(0), 2);
  grid->cb->notes.attachments = &attachments;
  EXPECT_EQ(zg_set_notes(grid->grid, grid->cb, 0, 0), 0);
  EXPECT_FALSE(ui::FindWindow(grid->window)->FindButton(ZG_NOTES_BUTTON)->highlighted);
  attachments.SetFileLinks({"/docs/plan.pdf"});
  EXPECT_EQ(zg_set_notes(grid->grid, grid->cb, 0, 0), 1);
  EXPECT_TRUE(ui::FindWindow(grid->window)->FindButton(ZG_NOTES_BUTTON)->highlighted);
  grid->cb->notes.attachments = nullptr;
}

}  // namespace

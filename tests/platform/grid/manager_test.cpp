// The grid manager on the test grid: the callbacks it makes, in order, for each move of the user,
// and where the cursor and the rows end up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/model.h"
#include "platform/ui/script.h"
#include "platform/ui/window.h"
#include "tests/support/test_grid.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testgrid::kAmount;
using testgrid::kCode;
using testgrid::kDescription;

class GridTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::Reset(); }
  void TearDown() override {
    grid.reset();
    ui::Reset();
  }
  // 20 rows by default: lines 1 to 4 show rows 17 to 20, line 5 the entry line with the cursor.
  void Open(int rows = 20, short visible = 5) {
    grid = std::make_unique<testgrid::TestGrid>(rows, visible);
    ui::Idle();
    grid->Take();
  }
  void Play(std::string_view text) {
    ui::Script script("test", text);
    ui::SetInput(&script);
    struct Detach {
      ~Detach() { ui::SetInput(nullptr); }
    } detach;
    ui::Run();
  }
  std::string Failure(std::string_view text) {
    try {
      Play(text);
    } catch (const ui::input_error& e) {
      return e.what();
    }
    return "(no failure)";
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
    {"PastTheTop", "key Up Up Up Up Up\n",
     {"exit 1", "leave", "last", "load", "exit 1", "previous", "load", "exit 1", "previous", "load", "exit 1",
      "previous", "load", "exit 1", "previous", "load", "display"},
     "R16",
     1},
    // Down from an untouched entry line stays.
    {"DownFromAnEmptyEntryLine", "key Down\n", {"exit 1"}, "", 5},
    // Ctrl+Up is Up.
    {"CtrlUp", "key Ctrl+Up\n", {"exit 1", "leave", "last", "load"}, "R20", 4},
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

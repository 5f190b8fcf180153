/*
 * Places the windows of an entry task in character cells. ar_place_grid_windows stacks the grids
 * from row 1 and puts the button window right of the widest; ar_place_grid_below_panel runs it
 * first and then shifts the result down.
 */
#include "entry/grid_layout.h"

#include <algorithm>

#include "entry/grid.h"
#include "platform/grid/manager.h"
#include "platform/ui/window.h"

namespace {

// What a window's frame takes beside its panel, in character cells.
constexpr short kWindowFrameRows = 2, kWindowFrameColumns = 5;
// Below a panel that stands above a grid: its frame and its row of buttons.
constexpr short kPanelFrameRows = 4;

// The width of a grid's header window: its header columns side by side, a blank between them.
short HeaderWidth(short grid) {
  // Two columns with display and heading widths 10/8 and 6/12 give 1 + 11 + 13 = 25.
  short width = 1;
  for (short c = 1; c <= xg_column_count(grid); ++c) {
    xg_column_def def{};
    if (xg_column_window(grid, c) != xg_header_window(grid) || xg_get_column_def(grid, c, &def) != XW_OK) continue;
    width = static_cast<short>(width + std::max(def.display_width, def.heading_width) + 1);
  }
  return width;
}

}  // namespace

void ar_place_grid_windows(short button_window, std::initializer_list<const c3Grid*> grids_top_down) {
  short row = 1;
  short right = 1;
  for (const c3Grid* grid : grids_top_down) {
    const zg_control_block& cb = *grid->ControlBlock();
    xw_window_def lines{};
    xw_get_window_def(cb.grid_window, &lines);
    short column = 1;
    if (cb.header_window) {
      xw_window_def header{};
      xw_get_window_def(cb.header_window, &header);
      header.row = row;
      header.column = 1;
      header.height = lines.height;
      header.width = HeaderWidth(cb.grid);
      xw_chg_window(cb.header_window, &header);
      // A header 25 wide puts the lines at column 25 + 5 + 1 = 31.
      column = static_cast<short>(header.width + kWindowFrameColumns + 1);
    }
    lines.row = row;
    lines.column = column;
    xw_chg_window(cb.grid_window, &lines);
    // A grid 10 high at row 1 puts the next at row 13.
    row = static_cast<short>(row + lines.height + kWindowFrameRows);
    right = std::max(right, static_cast<short>(column + lines.width + kWindowFrameColumns));
  }
  xw_window_def main{};
  xw_get_window_def(button_window, &main);
  main.row = 1;
  main.column = right;
  xw_chg_window(button_window, &main);
}

void ar_place_grid_below_panel(short panel, const c3Grid& grid) {
  ar_place_grid_windows(panel, {&grid});
  xw_window_def top{};
  xw_get_window_def(panel, &top);
  // Undoes the place at the right that the call above gave the panel.
  top.row = top.column = 1;
  xw_chg_window(panel, &top);
  for (short window : {grid.ControlBlock()->header_window, grid.ControlBlock()->grid_window}) {
    xw_window_def def{};
    if (!window || xw_get_window_def(window, &def) != XW_OK) continue;
    // Shifts both windows alike: below a panel 6 high, row 1 becomes row 11.
    def.row = static_cast<short>(def.row + top.height + kPanelFrameRows);
    xw_chg_window(window, &def);
  }
}

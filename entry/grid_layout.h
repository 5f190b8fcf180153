// Where an entry task places its grids in its window: the grids one below the other, each grid's
// header window left of its lines as one table, and the window with the totals, the information
// and the buttons (the grids' button window) at their right.
#pragma once

#include <initializer_list>

class c3Grid;

// The lines a grid shows after the task's window is resized.
inline constexpr short AR_GRID_ROWS_AFTER_RESIZE = 20;

void ar_place_grid_windows(short button_window, std::initializer_list<const c3Grid*> grids_top_down);

// A window whose fields stand above its one grid: the window at the top left, the grid's windows
// below it.
void ar_place_grid_below_panel(short panel, const c3Grid& grid);

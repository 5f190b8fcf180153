/*
 * Shows tables as ordinary fields in one or two windows and keeps each table's columns and
 * position under a numeric handle. A cell has no storage here: its value lives in the window field
 * whose number is computed from line and column, and rows are read, moved and emptied through
 * those fields. A program calls xg_initialize, then xg_ins_column for the columns, then
 * xg_display_grid, which creates the fields; after that it adds rows and fills the current one.
 * Window messages come in through xg_process_message, which turns a field number back into a cell
 * and moves the current position.
 */
#include "platform/grid/grid.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "platform/ui/window.h"

namespace {

struct Grid {
  short button_window = 0, header_window = 0, grid_window = 0;
  short heading_lines = 0;
  std::vector<xg_column_def> columns;  // column 1 first
  // rows_used stays within 0 to visible_rows: lines beyond it exist but are disabled. Rows count
  // from 1.
  xg_grid_def def{};
  bool displayed = false;
};

std::map<short, Grid> grids;
// Runs from 1 to 32767 and round again; 0 is never a handle, so it can stand for no grid.
short next_grid = 1;

Grid* Find(short grid) {
  auto it = grids.find(grid);
  return it == grids.end() ? nullptr : &it->second;
}

bool ValidColumn(const Grid& g, short column) { return column >= 1 && column <= static_cast<short>(g.columns.size()); }

const xg_column_def& Column(const Grid& g, short column) { return g.columns[column - 1]; }

// A header column falls back to the grid window when the grid has no header window.
short WindowOf(const Grid& g, short column) {
  return g.header_window != 0 && Column(g, column).header_column ? g.header_window : g.grid_window;
}

short FieldNum(short row, short column) { return static_cast<short>(row * XG_FIELDS_PER_LINE + column); }

short FieldType(short value_type) {
  switch (value_type) {
    case XG_DOUBLE:
    case XG_SHORT: return XW_NUMBER;
    case XG_DATE: return XW_DATE;
    case XG_AMOUNT: return XW_MONEY;
    case XG_LIST: return XW_CHOICE;
    default: return XW_ALPHA;
  }
}

// The columns' places on the line: the header columns from the left of the header window, the
// others from the left of the grid window, one blank between columns.
short ColumnPosition(const Grid& g, short column) {
  const short window = WindowOf(g, column);
  short position = 1;
  // Columns of the other window take no room. With display widths 10 and 6 and heading widths 4
  // and 8 before it, column 3 starts at 1 + 11 + 9 = 21.
  for (short c = 1; c < column; ++c)
    if (WindowOf(g, c) == window) {
      const xg_column_def& d = Column(g, c);
      position = static_cast<short>(position + std::max(d.display_width, d.heading_width) + 1);
    }
  return position;
}

// The cell fields of a line: enterable as the column allows while the line shows a row.
void DefineCell(const Grid& g, short row, short column) {
  const xg_column_def& d = Column(g, column);
  xw_field_def f{};
  f.number = FieldNum(row, column);
  f.type = FieldType(d.value_type);
  f.row = static_cast<short>(g.heading_lines + row);
  f.column = ColumnPosition(g, column);
  f.width = std::max(d.display_width, d.heading_width);
  f.height = 1;
  f.length = d.value_type == XG_ALPHA || d.value_type == XG_TEXT ? std::min<short>(d.display_width, X_ALPHA_LEN)
                                                                 : d.display_width;
  f.decimals = d.decimals;
  f.format = d.format_code;
  f.label_hidden = 1;
  f.output_only = static_cast<short>(d.output || d.no_entry);
  f.disabled = static_cast<short>(row > g.def.rows_used);
  // A cell defined again (a column made output or enterable) keeps what it shows, and a list
  // cell its items and drop-down lines, which the program put there.
  const short window = WindowOf(g, column);
  xw_field_def before{};
  if (xw_get_field_def(window, f.number, &before) != XW_OK) {
    xw_define_field(window, &f);
    return;
  }
  f.height = before.height;
  xw_chg_field(window, f.number, &f);
  xw_wr_fields(window, f.number, f.number);
}

// Marks a line as showing a row or not; a line given up is emptied.
void SetLineUsed(const Grid& g, short row, bool used) {
  for (short c = 1; c <= static_cast<short>(g.columns.size()); ++c) {
    const short window = WindowOf(g, c);
    xw_field_def f{};
    if (xw_get_field_def(window, FieldNum(row, c), &f) != XW_OK) continue;
    if (!used) {
      xw_init_fields(window, f.number, f.number);
      xw_wr_fields(window, f.number, f.number);
    }
    if (f.disabled != static_cast<short>(!used)) {
      f.disabled = static_cast<short>(!used);
      xw_chg_field(window, f.number, &f);
    }
  }
}

// Moves the cells of line `from` into line `to`.
void CopyLine(const Grid& g, short from, short to) {
  // Overlapping moves depend on the caller's order: upwards from the top line, downwards from the
  // bottom, or a row is overwritten before it is copied.
  for (short c = 1; c <= static_cast<short>(g.columns.size()); ++c) {
    const short window = WindowOf(g, c);
    x_value_def v{};
    xw_get_field(window, FieldNum(from, c), &v);
    xw_put_field(window, FieldNum(to, c), &v);
    xw_wr_fields(window, FieldNum(to, c), FieldNum(to, c));
  }
}

void UseRows(Grid& g, short rows_used) {
  const short before = g.def.rows_used;
  g.def.rows_used = rows_used;
  for (short r = std::min(before, rows_used) + 1; r <= std::max(before, rows_used); ++r)
    if (g.displayed) SetLineUsed(g, r, r <= rows_used);
}

short VisibleRows(const Grid& g) {
  xw_window_def w{};
  if (xw_get_window_def(g.grid_window, &w) != XW_OK) return 1;
  // At least one line, even when the headings fill the window: height 12 with 2 heading lines
  // gives 10, height 2 gives 1.
  return static_cast<short>(std::max(1, w.height - g.heading_lines));
}

void DefineCells(Grid& g) {
  for (short r = 1; r <= g.def.visible_rows; ++r)
    for (short c = 1; c <= static_cast<short>(g.columns.size()); ++c) DefineCell(g, r, c);
}

}  // namespace

short xg_initialize(short button_window, short header_window, short grid_window, short option, short headings) {
  Grid g;
  g.button_window = button_window;
  g.header_window = header_window;
  g.grid_window = grid_window;
  g.heading_lines = static_cast<short>(!headings ? 0 : option == 1 ? 1 : 2);
  g.def.current_row = g.def.edit_row = 1;
  g.def.current_column = g.def.edit_column = 1;
  g.def.anchor = 1;
  g.def.visible_rows = VisibleRows(g);
  while (grids.count(next_grid)) next_grid = next_grid == 32767 ? 1 : static_cast<short>(next_grid + 1);
  const short handle = next_grid;
  next_grid = next_grid == 32767 ? 1 : static_cast<short>(next_grid + 1);
  grids[handle] = std::move(g);
  return handle;
}

// Forgets the grid only; the fields stay defined in their windows.
short xg_terminate(short grid) { return grids.erase(grid) ? XW_OK : XW_NO_ITEM; }

short xg_init_grid(short grid) {
  Grid* g = Find(grid);
  if (!g) return XW_NO_ITEM;
  UseRows(*g, 0);
  g->def.current_row = g->def.edit_row = 1;
  g->def.anchor = 1;
  return XW_OK;
}

short xg_display_grid(short grid) {
  Grid* g = Find(grid);
  if (!g) return XW_NO_ITEM;
  // From now on changes to columns and row counts reach the fields as well. A second call
  // redefines the cells, which keep their values.
  g->displayed = true;
  DefineCells(*g);
  return XW_OK;
}

short xg_add_row(short grid) {
  Grid* g = Find(grid);
  if (!g) return XW_NO_ITEM;
  if (g->def.rows_used == g->def.visible_rows) {
    for (short r = 1; r < g->def.visible_rows; ++r) CopyLine(*g, static_cast<short>(r + 1), r);
    ++g->def.anchor;
  } else {
    UseRows(*g, static_cast<short>(g->def.rows_used + 1));
  }
  g->def.current_row = g->def.edit_row = g->def.rows_used;
  return XW_OK;
}

short xg_ins_row(short grid) {
  Grid* g = Find(grid);
  if (!g) return XW_NO_ITEM;
  if (g->def.rows_used < g->def.visible_rows) UseRows(*g, static_cast<short>(g->def.rows_used + 1));
  for (short r = g->def.rows_used; r > 1; --r) CopyLine(*g, static_cast<short>(r - 1), r);
  if (g->def.anchor > 1) --g->def.anchor;
  g->def.current_row = g->def.edit_row = 1;
  return XW_OK;
}

short xg_delete_row(short grid) {
  Grid* g = Find(grid);
  if (!g) return XW_NO_ITEM;
  if (g->def.rows_used == 0) return XW_OK;
  for (short r = g->def.current_row; r < g->def.rows_used; ++r) CopyLine(*g, static_cast<short>(r + 1), r);
  UseRows(*g, static_cast<short>(g->def.rows_used - 1));
  return XW_OK;
}

short xg_ins_column(short grid, const xg_column_def* def) {
  Grid* g = Find(grid);
  if (!g || !def || static_cast<short>(g->columns.size()) >= XG_MAX_COLUMNS) return 0;
  xg_column_def d = *def;
  d.heading1[XG_HEADING_LEN] = d.heading2[XG_HEADING_LEN] = '\0';
  g->columns.push_back(d);
  const short column = static_cast<short>(g->columns.size());
  // The new column is the last one, so the cells of the columns before it keep their places.
  if (g->displayed)
    for (short r = 1; r <= g->def.visible_rows; ++r) DefineCell(*g, r, column);
  return column;
}

short xg_column_count(short grid) {
  const Grid* g = Find(grid);
  return g ? static_cast<short>(g->columns.size()) : 0;
}

short xg_get_def(short grid, xg_grid_def* def) {
  const Grid* g = Find(grid);
  if (!g) return XW_NO_ITEM;
  *def = g->def;
  return XW_OK;
}

short xg_put_def(short grid, const xg_grid_def* def) {
  Grid* g = Find(grid);
  if (!g) return XW_NO_ITEM;
  const short visible = g->def.visible_rows, used = g->def.rows_used;
  g->def = *def;
  g->def.visible_rows = visible;  // xg_resize_grid changes these
  g->def.rows_used = used;
  return XW_OK;
}

short xg_get_column_def(short grid, short column, xg_column_def* def) {
  const Grid* g = Find(grid);
  if (!g || !ValidColumn(*g, column)) return XW_NO_ITEM;
  *def = Column(*g, column);
  return XW_OK;
}

short xg_put_column_def(short grid, short column, const xg_column_def* def) {
  Grid* g = Find(grid);
  if (!g || !ValidColumn(*g, column)) return XW_NO_ITEM;
  g->columns[column - 1] = *def;
  if (g->displayed)
    for (short r = 1; r <= g->def.visible_rows; ++r) DefineCell(*g, r, column);
  return XW_OK;
}

short xg_get_field(short grid, short column, x_value_def* value) {
  const Grid* g = Find(grid);
  if (!g) return XW_NO_ITEM;
  // Column 0 stands for the current one; the row is always the current row.
  if (column == 0) column = g->def.current_column;
  if (!ValidColumn(*g, column)) return XW_NO_FIELD;
  return xw_get_field(WindowOf(*g, column), FieldNum(g->def.current_row, column), value);
}

short xg_put_field(short grid, short column, const x_value_def* value) {
  const Grid* g = Find(grid);
  if (!g) return XW_NO_ITEM;
  if (column == 0) column = g->def.current_column;
  if (!ValidColumn(*g, column)) return XW_NO_FIELD;
  // The program's value is no change of the user's.
  const short window = WindowOf(*g, column), field = FieldNum(g->def.current_row, column);
  xw_field_def f{};
  // Unlike CopyLine, this function does not call xw_wr_fields after the put; xg_wr_part does that
  // for the current row.
  if (xw_get_field_def(window, field, &f) == XW_OK && f.changed) {
    f.changed = 0;
    xw_chg_field(window, field, &f);
  }
  return xw_put_field(window, field, value);
}

short xg_wr_part(short grid, short from, short to) {
  const Grid* g = Find(grid);
  if (!g) return XW_NO_ITEM;
  // Limits outside the columns are cut: 0 to 99 with 4 columns is 1 to 4. Each field is written by
  // itself because neighbours can lie in different windows.
  for (short c = std::max<short>(from, 1); c <= std::min<short>(to, static_cast<short>(g->columns.size())); ++c) {
    const short field = FieldNum(g->def.current_row, c);
    xw_wr_fields(WindowOf(*g, c), field, field);
  }
  return XW_OK;
}

short xg_copy_column(short grid, short column) {
  const Grid* g = Find(grid);
  if (!g || !ValidColumn(*g, column) || g->def.current_row <= 1) return 0;
  const short window = WindowOf(*g, column);
  x_value_def v{};
  xw_get_field(window, FieldNum(static_cast<short>(g->def.current_row - 1), column), &v);
  xw_put_field(window, FieldNum(g->def.current_row, column), &v);
  return 1;
}

short xg_field_num(short grid, short row, short column) {
  const Grid* g = Find(grid);
  if (!g) return 0;
  return FieldNum(row == 0 ? g->def.current_row : row, column == 0 ? g->def.current_column : column);
}

short xg_column_window(short grid, short column) {
  const Grid* g = Find(grid);
  return g && ValidColumn(*g, column) ? WindowOf(*g, column) : 0;
}

bool xg_column_enterable(short grid, short column) {
  const Grid* g = Find(grid);
  if (!g || !ValidColumn(*g, column)) return false;
  const xg_column_def& d = Column(*g, column);
  // The column's definition rules first; then the field of the current row may still be closed by
  // itself, through output_only, protect or hidden. With no field yet the definition decides
  // alone.
  if (d.no_entry || d.output) return false;
  xw_field_def f{};
  if (xw_get_field_def(WindowOf(*g, column), FieldNum(g->def.current_row, column), &f) != XW_OK) return true;
  return !f.output_only && !f.protect && !f.hidden;
}

short xg_find_first_column(short grid, short how) {
  Grid* g = Find(grid);
  if (!g) return 0;
  short first = 0;
  for (short c = 1; c <= static_cast<short>(g->columns.size()); ++c) {
    if (!xg_column_enterable(grid, c)) continue;
    // Kept as the answer in case no empty cell turns up. With columns 2, 3 and 4 enterable and
    // only 4 empty, XW_KEY_ENTER gives 4 and another key 2; with none empty both give 2.
    if (first == 0) first = c;
    if (how != XW_KEY_ENTER) break;
    x_value_def v{};
    xw_get_field(WindowOf(*g, c), FieldNum(g->def.current_row, c), &v);
    // Looks at text, number and date together, so a cell holding 0 counts as empty.
    if ((v.flags & X_VALUE_NULL) || (v.alpha[0] == '\0' && v.number == 0 && v.date.year == 0)) {
      first = c;
      break;
    }
  }
  if (first != 0) g->def.current_column = g->def.edit_column = first;
  return first;
}

short xg_set_active_field(short grid) {
  const Grid* g = Find(grid);
  if (!g || !ValidColumn(*g, g->def.current_column)) return XW_NO_ITEM;
  const short window = WindowOf(*g, g->def.current_column);
  const short active = xw_active_window();
  // The cursor goes between the windows of the grid's task window; from any other window (a
  // dialog, a message) it is only placed.
  if (active != window && xg_in_task_window(grid, active)) xw_set_active_window(window);
  return xw_set_active_field(window, FieldNum(g->def.current_row, g->def.current_column));
}

short xg_select_grid(short window) {
  const short grid = xg_grid_of_window(window);
  if (grid == 0) return XW_NO_ITEM;
  // Find cannot return null here: the handle comes from the map. A header window leads to its grid
  // window too.
  return xw_set_active_window(Find(grid)->grid_window);
}

short xg_resize_grid(short grid, short rows) {
  Grid* g = Find(grid);
  if (!g || rows < 1) return XW_NO_ITEM;
  g->def.visible_rows = rows;
  // Rows beyond the new size are given up, not scrolled: going from 10 lines with 8 used to 6
  // lines leaves 6 used, and a current row of 8 becomes 6. The counts go before DefineCells, which
  // disables lines beyond rows_used.
  g->def.rows_used = std::min(g->def.rows_used, rows);
  g->def.current_row = std::min(g->def.current_row, rows);
  g->def.edit_row = std::min(g->def.edit_row, rows);
  if (g->displayed) DefineCells(*g);
  return XW_OK;
}

bool xg_in_task_window(short grid, short window) {
  const Grid* g = Find(grid);
  if (!g || window == 0) return false;
  if (window == g->grid_window || window == g->header_window) return true;
  // A grid without a button window of its own is a task window by itself.
  if (g->button_window == 0) return false;
  if (window == g->button_window) return true;
  // Grids with the same button window share one task window, so the windows of each of them belong
  // to it.
  return std::any_of(grids.begin(), grids.end(), [&](const auto& other) {
    return other.second.button_window == g->button_window &&
           (window == other.second.grid_window || window == other.second.header_window);
  });
}

short xg_grid_of_window(short window) {
  if (window == 0) return 0;
  for (const auto& [handle, g] : grids)
    if (g.grid_window == window || g.header_window == window) return handle;
  return 0;
}

bool xg_cell_of_field(short grid, short window, short field, short* row, short* column) {
  const Grid* g = Find(grid);
  if (!g || window == 0 || (window != g->grid_window && window != g->header_window)) return false;
  const short r = static_cast<short>(field / XG_FIELDS_PER_LINE), c = static_cast<short>(field % XG_FIELDS_PER_LINE);
  // A right number in the wrong window is no cell; row and column are then left untouched.
  if (r < 1 || r > g->def.visible_rows || !ValidColumn(*g, c) || WindowOf(*g, c) != window) return false;
  *row = r;
  *column = c;
  return true;
}

short xg_process_message(short grid, short window, short message, short field, short type, short /*id*/, long a5,
                         long a6) {
  Grid* g = Find(grid);
  if (!g) return 0;
  short row = 0, column = 0;
  // Cases that break move the current cell to the one found; those that return only report the
  // column, or 0 when the field is no cell of this grid.
  switch (message) {
    case XW_MSG_ACTIVATED:
      if (!xg_cell_of_field(grid, window, xw_active_field(window), &row, &column)) return 0;
      break;
    case XW_MSG_FIELD_ENTERED:
      if (!xg_cell_of_field(grid, window, field, &row, &column)) return 0;
      if (row == g->def.edit_row) g->def.edit_column = column;
      break;
    case XW_MSG_FIELD_EVENT:
      // On exit a5 and a6 name the field and the window the cursor goes to, and the cell left is
      // not looked at. If they lie outside the grid the current cell stays.
      if (type != XW_EVENT_EXIT) return xg_cell_of_field(grid, window, field, &row, &column) ? column : 0;
      // The cursor goes to the cell (another line: the grid manager moves there).
      if (!xg_cell_of_field(grid, static_cast<short>(a6), static_cast<short>(a5), &row, &column)) return 0;
      break;
    default: return xg_cell_of_field(grid, window, field, &row, &column) ? column : 0;
  }
  // edit_row is not moved along, so it differs from current_row once the cursor has gone to
  // another line.
  g->def.current_row = row;
  g->def.current_column = column;
  return column;
}

short xg_grid_window(short grid) {
  const Grid* g = Find(grid);
  return g ? g->grid_window : 0;
}

short xg_header_window(short grid) {
  const Grid* g = Find(grid);
  return g ? g->header_window : 0;
}

short xg_button_window(short grid) {
  const Grid* g = Find(grid);
  return g ? g->button_window : 0;
}

// Grid definitions (xg_*): a grid is a table of columns shown over two windows of the panel
// manager, the grid window and an optional header window, as a screenful of lines.
//
// Only the visible lines exist: the grid holds no rows of its own. Each cell of a visible line is
// a field of its window, numbered xg_field_num (line * 100 + column); a header column (column 1
// of a grid with a header window, or a column whose definition asks for it) is shown in the
// header window, which does not scroll sideways. The program fills a line cell by cell
// (xg_put_field on the current line) and writes it (xg_wr_part); the grid manager
// (platform/grid/manager.h) reads the rows behind the lines on demand through its callbacks.
//
// Lines are numbered 1..visible rows from the top of the window; "current line" is where the
// cursor is (or goes), "edit line" is the line whose row the program has loaded. They differ only
// between the user's click into another line and the grid manager's move to it.
#pragma once

#include "platform/base/value.h"

inline constexpr short XG_MAX_COLUMNS = 99;  // column numbers run from 1 to 99
inline constexpr short XG_HEADING_LEN = 26;
inline constexpr short XG_FIELDS_PER_LINE = 100;  // xg_field_num = line * 100 + column

// Value types of a column.
enum : short {
  XG_ALPHA = 0,   // a code or short text
  XG_DOUBLE = 1,  // a number with decimals
  XG_SHORT = 2,   // a whole number
  XG_DATE = 3,
  XG_AMOUNT = 4,  // a currency amount in whole cents
  XG_TEXT = 5,    // a longer text
  XG_LIST = 9,    // a list column: the cell's number is the position of the chosen item
};

// A column's definition (xg_ins_column, xg_get_column_def, xg_put_column_def).
struct xg_column_def {
  short value_type;     // XG_*
  short display_width;  // characters shown
  short decimals;       // XG_DOUBLE
  short format_code;    // the field-format code of the value (9 account, 300 customer ...), 0 none
  short format_option;
  short column_id;                     // the program's own id of the column
  short option_a, option_b, option_c;  // kept for the program
  short heading_width;                 // at least the longer heading
  short header_column;                 // 1: shown in the header window
  char heading1[XG_HEADING_LEN + 1];
  char heading2[XG_HEADING_LEN + 1];
  short carry;     // a new line starts with the value of the line above
  short no_entry;  // never entered by the user
  short output;    // shown, not entered now (zg_set_output)
};

// The grid's position (xg_get_def, xg_put_def).
struct xg_grid_def {
  short current_row, current_column;  // the cursor's line and column
  short edit_row, edit_column;        // the line whose row is loaded, and its column
  short visible_rows;                 // lines the window shows
  short rows_used;                    // lines that show a row (the others are empty)
  short anchor;                       // the top line's place among the rows, from 1 (the slider)
  short busy;                         // the grid manager is moving: no key is taken
};

// Makes a grid over the windows (header window 0: none). headings 1 shows the columns' headings
// above them: on one line with option 1, else on two. Answers the grid handle.
short xg_initialize(short button_window, short header_window, short grid_window, short option, short headings);
// Forgets the grid (its cell fields stay with their windows until these close).
short xg_terminate(short grid);
// Empties every line: no line shows a row; the current line becomes 1.
short xg_init_grid(short grid);
// Makes the cell fields of the visible lines in the windows (after the columns were added).
short xg_display_grid(short grid);
// The next line shows a row and becomes current; when every visible line is in use the lines
// move up by one first (the top line's row leaves the screen).
short xg_add_row(short grid);
// Adds a line at the top, moving the others down (the bottom line's row leaves the screen); the
// new top line becomes current.
short xg_ins_row(short grid);
// Removes the current line; the lines below move up and the last line in use becomes empty.
short xg_delete_row(short grid);
// Appends a column; answers its number (0 when the grid has 99).
short xg_ins_column(short grid, const xg_column_def* def);
short xg_column_count(short grid);
short xg_get_def(short grid, xg_grid_def* def);
short xg_put_def(short grid, const xg_grid_def* def);
short xg_get_column_def(short grid, short column, xg_column_def* def);
short xg_put_column_def(short grid, short column, const xg_column_def* def);
// The cell of the current line (column 0: the current column).
short xg_get_field(short grid, short column, x_value_def* value);
short xg_put_field(short grid, short column, const x_value_def* value);
// Shows the cells from..to of the current line.
short xg_wr_part(short grid, short from, short to);
// The cell of the line above the current one into the current line's cell; 0 on the top line.
short xg_copy_column(short grid, short column);
// The field number of a cell: row 0 the current line, column 0 the current column.
short xg_field_num(short grid, short row, short column);
// The window that shows a column (the header window for a header column).
short xg_column_window(short grid, short column);
// Whether the user may enter the column now (not no-entry, not output, field enterable).
bool xg_column_enterable(short grid, short column);
// Makes the first column the cursor may enter current: how 1 from column 1; how XW_KEY_ENTER
// (25) the first such column whose cell is still empty (values carried into a new line are
// passed), else the first. Answers the column, 0 when none can be entered.
short xg_find_first_column(short grid, short how);
// Puts the cursor on the current cell (its window's active field); the cell's window becomes the
// active window when the cursor was in a window of the grid's task window.
short xg_set_active_field(short grid);
// Makes the window's grid the active window.
short xg_select_grid(short window);
// Changes the number of visible lines (at least 1) and makes their cell fields again.
short xg_resize_grid(short grid, short rows);
// The grid shown in a window (grid or header window), 0 none.
short xg_grid_of_window(short window);
// Whether a window belongs to the grid's task window: the grid's button window and the header
// and grid windows of every grid sharing it (the grids of one entry window). A grid without a
// button window is a task window by itself.
bool xg_in_task_window(short grid, short window);
// The grid's part of a window message of one of its windows: on 104 and 106 the current line
// and column follow the window's active field. Answers the column of the cell the message is
// about (for 107 with type 5, of the cell the cursor goes to), 0 when it is about no cell.
short xg_process_message(short grid, short window, short message, short field, short type, short id, long a5, long a6);
// The line and column of a cell field of the grid's windows (false: no cell of the grid).
bool xg_cell_of_field(short grid, short window, short field, short* row, short* column);
// The windows of a grid.
short xg_grid_window(short grid);
short xg_header_window(short grid);
short xg_button_window(short grid);

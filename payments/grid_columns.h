// The columns of the Enter Payments grids by code: each grid binds its columns to the fields of a
// table of (field name, code) entries.
#pragma once

#include <cstring>
#include <string>

#include "entry/grid.h"
#include "platform/ui/message_box.h"

// The code of the column's bound field in the table; 0 for a field outside it, which the
// programmer is told of (naming the grid's class).
template <class Entry, size_t N>
short ar_column_code(const c3GridColumn* column, const Entry (&table)[N], const char* grid_class) {
  if (column)
    for (const Entry& entry : table)
      if (std::strcmp(entry.name, column->bound_field) == 0) return entry.code;
  const std::string text = "PROGRAMMER!! - Correct problem in " + std::string(grid_class) + "::ColumnIndex";
  xw_wr_message(0, XW_MSG_STOP, text.c_str(), 0);
  return 0;
}

// The first column (from 1) of a code; 0 when the grid has none.
template <class Grid>
short ar_column_of_code(const Grid& grid, short code) {
  for (short c = 1; c <= grid.ColumnCount(); ++c)
    if (grid.ColumnIndex(c) == code) return c;
  return 0;
}

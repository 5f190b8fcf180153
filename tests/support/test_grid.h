// A test grid: a window "Grid Test" whose grid shows rows of code, description and amount through
// the grid manager, with an entry line after the last row. Its procedure and callbacks do what a
// program's entry grid does in file mode, in the smallest form: rows live in a vector read one at
// a time through a position, a line is committed when it is left, and every callback is recorded.
// Shared by the grid-manager tests, the Qt front-end tests and the grid benchmark.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/grid/manager.h"

namespace testgrid {

enum : short { kCode = 1, kDescription = 2, kAmount = 3, kColumns = 3 };

using Row = std::array<x_value_def, kColumns + 1>;  // by column number; 0 unused

// Row i (from 0): code "R<i+1>", description "Row <i+1>", amount (i+1) * 100 cents.
Row MakeRow(int i);

class TestGrid {
 public:
  // Opens the window with `visible` lines over `rows` rows and shows the last screenful with the
  // entry line, as a program fills its grid; the calls of the filling are not kept.
  explicit TestGrid(int rows, short visible = 5);
  ~TestGrid();
  TestGrid(const TestGrid&) = delete;
  TestGrid& operator=(const TestGrid&) = delete;

  // The calls since the last Take, one word each ("next", "load", "display", "exit 2 changed",
  // "commit" ...), and clears them.
  std::vector<std::string> Take();
  // The text of a cell: line 0 is the current line.
  std::string Cell(short line, short column) const;
  // The code of the row the program has loaded ("" on a fresh entry line).
  std::string LoadedCode() const;

  short window = 0;
  short grid = 0;
  zg_control_block* cb = nullptr;
  std::vector<Row> rows;
  short refuse_exit_column = 0;  // FieldExit answers 0 for this column
  bool refuse_commit = false;    // a committed line is refused (the program's validation)
  // A step past the last row leaves the position where it was, as a list of rows in memory does;
  // else it goes past the last row (with an entry line) or back to it, as a data file does.
  bool memory_positions = false;
  std::vector<std::string> calls;

  // The program's side, called by its window procedure.
  short Message(short message, short field, short type, short id, long a5, long a6);

 private:
  short Callback(short slot, short a, short b);
  bool Event(short field, short type, short id, long a5, long a6, short answer);
  bool Commit();
  void Fill();

  int position_ = -1;           // rows[position_]; rows.size(): past the last row
  Row work_{};                  // the row loaded
  std::optional<Row> pending_;  // the entry line left upward, with its line-in-edit flag
  short pending_in_edit_ = 0;
  std::vector<int> saved_;  // by slot - 1; -2 free
  friend struct Access;
};

}  // namespace testgrid

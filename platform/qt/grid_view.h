// A grid of the grid manager as a table: the headings fixed above the lines, one table row per
// visible line, the columns as wide as their definitions. The cell with the cursor holds an
// editor; the line in edit is marked. The lines scroll in the model (the grid manager reads the
// rows), so the table always shows exactly the model's lines.
#pragma once

#include <QTableWidget>

#include <optional>

#include "platform/qt/front_end.h"
#include "platform/ui/model.h"

class QLineEdit;

namespace qtui {

class GridTable : public QTableWidget {
 public:
  GridTable(QWidget* parent, FrontEnd& front, short window, short grid, Cell cell);
  short Grid() const { return grid_; }
  // Whether a field of the window is a cell of this table.
  bool Holds(short field) const;
  void Update(const ui::Window& window);
  void ShowCell(const ui::Field& field);
  // The editor on the cell with the cursor (null when the cursor is on no cell of the table).
  QLineEdit* Editor() const;
  short EditorField() const { return editor_field_; }
  std::optional<ui::InputEvent> TakeEdit();
  // Shows the cell's value again over what was typed into it; false when nothing was typed.
  bool RevertEdit();

 private:
  int TableColumn(short column) const;  // -1: not in this window
  void PlaceEditor(const ui::Window& window);

  FrontEnd& front_;
  const short window_;
  const short grid_;
  const Cell cell_;
  std::vector<short> columns_;  // grid column of each table column
  QLineEdit* editor_;
  short editor_field_ = 0;
  bool edited_ = false;
};

}  // namespace qtui

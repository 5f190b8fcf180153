/*
 * Draws one grid of the grid manager as a table of fixed size, with a single line editor laid over
 * the cursor's cell. Update rebuilds columns, headings, marks and cells from the grid's
 * definitions, then places the editor; ShowCell redraws one cell and relies on the column list
 * Update left. Typing stays in the editor, flagged by edited_, until TakeEdit turns it into an
 * input event or RevertEdit drops it. Table rows and columns count from 0, grid lines and columns
 * from 1.
 */
#include "platform/qt/grid_view.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QSignalBlocker>

#include "platform/grid/manager.h"
#include "platform/qt/panel_view.h"
#include "platform/ui/window.h"

namespace qtui {

namespace {

QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

const QColor kLineInEdit(0xff, 0xf1, 0xc4);
const QColor kCursorLine(0xe6, 0xef, 0xfb);
const QColor kEmptyLine(0xf4, 0xf5, 0xf6);

const char* const kTableStyle = R"(
QTableWidget { gridline-color: #c9d0d6; background: #ffffff; border: 1px solid #9aa4ae; }
QHeaderView::section { background: #e9edf1; color: #1d2b3a; border: 0px; border-right: 1px solid #c9d0d6;
                       border-bottom: 1px solid #9aa4ae; padding: 0px 4px; }
QLineEdit#cell { border: 2px solid #2f6fcc; background: #fff6d2; padding: 0px 2px; }
)";

}  // namespace

GridTable::GridTable(QWidget* parent, FrontEnd& front, short window, short grid, Cell cell)
    : QTableWidget(parent), front_(front), window_(window), grid_(grid), cell_(cell) {
  setStyleSheet(QString::fromLatin1(kTableStyle));
  setFont(FixedFont());
  setEditTriggers(NoEditTriggers);
  setSelectionMode(NoSelection);
  setFocusPolicy(Qt::NoFocus);  // the editor on the cursor's cell takes the keys
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setCornerButtonEnabled(false);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setHighlightSections(false);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(cell.height);
  verticalHeader()->setFixedWidth(2 * cell.width + 10);
  verticalHeader()->setHighlightSections(false);
  // A child of the viewport, not of the table: visualRect answers in viewport coordinates, so
  // PlaceEditor can use its rectangle unchanged.
  editor_ = new QLineEdit(viewport());
  editor_->setObjectName(QStringLiteral("cell"));
  editor_->setFont(FixedFont());
  editor_->hide();
  // textEdited comes from the user's typing and not from setText, so refreshing the editor in code
  // does not count as an edit.
  connect(editor_, &QLineEdit::textEdited, this, [this] { edited_ = true; });
  // A click into a cell of another line or column is the user's move of the cursor there.
  connect(this, &QTableWidget::cellPressed, this, [this](int row, int column) {
    if (column < 0 || column >= static_cast<int>(columns_.size())) return;
    const short field = xg_field_num(grid_, static_cast<short>(row + 1), columns_[static_cast<size_t>(column)]);
    const ui::Window* w = ui::FindWindow(window_);
    const ui::Field* f = w ? w->FindField(field) : nullptr;
    if (f && f->Enterable() && field != editor_field_) front_.Act({ui::InputEvent::Kind::Focus, window_, field, 0, {}});
  });
}

bool GridTable::Holds(short field) const {
  short row = 0, column = 0;
  return xg_cell_of_field(grid_, window_, field, &row, &column);
}

int GridTable::TableColumn(short column) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i] == column) return static_cast<int>(i);
  return -1;
}

void GridTable::Update(const ui::Window& window) {
  xg_grid_def d{};
  xg_get_def(grid_, &d);
  // This list must be complete before ShowCell and PlaceEditor run, since both map grid columns to
  // table columns through it.
  columns_.clear();
  for (short c = 1; c <= xg_column_count(grid_); ++c)
    if (xg_column_window(grid_, c) == window_) columns_.push_back(c);
  setColumnCount(static_cast<int>(columns_.size()));
  setRowCount(d.visible_rows);
  // The line marks show once, left of the frozen columns, when the grid has them.
  const short header_window = xg_header_window(grid_);
  verticalHeader()->setVisible(header_window == 0 || header_window == window_);
  QStringList headings;
  // isVisibleTo asks whether the margin would show within the table; isVisible would be false
  // while the table itself is not on screen, and the margin's width would be missed.
  int width = (verticalHeader()->isVisibleTo(this) ? verticalHeader()->width() : 0) + 2 * frameWidth();
  short heading_lines = 0;
  for (size_t i = 0; i < columns_.size(); ++i) {
    xg_column_def c{};
    xg_get_column_def(grid_, columns_[i], &c);
    QString heading = QString::fromUtf8(c.heading1);
    if (c.heading2[0]) heading += QLatin1Char('\n') + QString::fromUtf8(c.heading2);
    headings << heading;
    // The wider of data and heading, plus one cell and 8 pixels: display width 10, heading width 6
    // and cells 8 wide give 11 * 8 + 8 = 96.
    const int column_width = (std::max(c.display_width, c.heading_width) + 1) * cell_.width + 8;
    setColumnWidth(static_cast<int>(i), column_width);
    width += column_width;
    // The cells of line 1 sit below the heading lines.
    if (const ui::Field* f = window.FindField(xg_field_num(grid_, 1, columns_[i])))
      heading_lines = static_cast<short>(f->def.row - 1);
  }
  setHorizontalHeaderLabels(headings);
  horizontalHeader()->setVisible(heading_lines > 0);
  const int header_height = heading_lines * cell_.height;
  horizontalHeader()->setFixedHeight(header_height);
  // The line in edit and the cursor's line are marked in the margin.
  const bool in_edit = zg_line_in_edit(grid_);
  for (short line = 1; line <= d.visible_rows; ++line) {
    QString mark;
    if (line == d.edit_row && in_edit) mark = QStringLiteral("\u270E");
    else if (line == d.current_row) mark = QStringLiteral("\u25B8");
    setVerticalHeaderItem(line - 1, new QTableWidgetItem(mark));
  }
  for (const auto& [number, field] : window.fields)
    if (Holds(number)) ShowCell(field);
  // Scroll bars are off, so the size must hold every line: three lines of 24 under a 48 pixel
  // header need 120 pixels plus the frame.
  setFixedSize(width, header_height + d.visible_rows * cell_.height + 2 * frameWidth());
  PlaceEditor(window);
}

void GridTable::ShowCell(const ui::Field& field) {
  short line = 0, column = 0;
  if (!xg_cell_of_field(grid_, window_, field.def.number, &line, &column)) return;
  const int table_column = TableColumn(column);
  if (table_column < 0 || line > rowCount()) return;
  QTableWidgetItem* cell = item(line - 1, table_column);
  if (!cell) {
    cell = new QTableWidgetItem;
    setItem(line - 1, table_column, cell);
  }
  cell->setText(Q(field.shown));
  const bool number = xw_numeric_type(field.def.type);
  cell->setTextAlignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  cell->setFlags(field.def.disabled ? Qt::NoItemFlags : Qt::ItemIsEnabled);
  xg_grid_def d{};
  xg_get_def(grid_, &d);
  // The first match wins: a disabled cell stays grey even in the line in edit, and the edit colour
  // goes before the cursor's.
  QColor background = Qt::white;
  if (field.def.disabled) background = kEmptyLine;
  else if (line == d.edit_row && zg_line_in_edit(grid_)) background = kLineInEdit;
  else if (line == d.current_row) background = kCursorLine;
  cell->setBackground(background);
  // The editor covers its cell, so an untouched one must follow the new value. Equal text is left
  // alone because setText would move the text cursor and drop the selection.
  if (field.def.number == editor_field_ && !edited_) {
    const QSignalBlocker block(editor_);
    if (editor_->text() != Q(field.shown)) editor_->setText(Q(field.shown));
  }
}

void GridTable::PlaceEditor(const ui::Window& window) {
  const ui::Field* f = window.FindField(window.active_field);
  // With editor_field_ at 0, Editor answers null, and TakeEdit and RevertEdit do nothing.
  if (!f || !Holds(window.active_field) || !f->Enterable()) {
    editor_field_ = 0;
    editor_->hide();
    return;
  }
  short line = 0, column = 0;
  xg_cell_of_field(grid_, window_, f->def.number, &line, &column);
  // Text typed for one field must not be taken for another's, so the flag falls when the editor
  // moves; on the same field the typed text survives an Update.
  if (editor_field_ != f->def.number) edited_ = false;
  editor_field_ = f->def.number;
  editor_->setProperty("ar_field", editor_field_);
  const bool number = xw_numeric_type(f->def.type);
  editor_->setAlignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  editor_->setReadOnly(f->def.protect != 0);
  // The larger limit applies: length 5 and width 8 accept 8 characters. It is set before the text,
  // which a shorter limit left from another cell would cut.
  editor_->setMaxLength(std::max<short>(f->def.length, f->def.width));
  if (!edited_) {
    const QSignalBlocker block(editor_);
    editor_->setText(Q(f->shown));
  }
  editor_->setGeometry(visualRect(model()->index(line - 1, TableColumn(column))));
  editor_->show();
}

// Sends no event. The restored text is selected so that the next key typed replaces it; if the
// field is gone, the editor is left empty.
bool GridTable::RevertEdit() {
  if (!edited_ || editor_field_ == 0) return false;
  edited_ = false;
  const ui::Window* window = ui::FindWindow(window_);
  const ui::Field* field = window ? window->FindField(editor_field_) : nullptr;
  const QSignalBlocker block(editor_);
  editor_->setText(field ? Q(field->shown) : QString());
  editor_->selectAll();
  return true;
}

QLineEdit* GridTable::Editor() const { return editor_field_ ? editor_ : nullptr; }

// Hands typed text over once, as the flag is cleared first. With "12" shown, typing "123" sends
// "123"; going back to "12" before the call sends nothing.
std::optional<ui::InputEvent> GridTable::TakeEdit() {
  if (!edited_ || editor_field_ == 0) return std::nullopt;
  edited_ = false;
  const ui::Window* window = ui::FindWindow(window_);
  const ui::Field* field = window ? window->FindField(editor_field_) : nullptr;
  if (!field || editor_->text() == Q(field->shown)) return std::nullopt;
  return ui::InputEvent{ui::InputEvent::Kind::Type, window_, editor_field_, 0, editor_->text().toStdString()};
}

}  // namespace qtui

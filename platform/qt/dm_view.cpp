/*
 * Mirrors a notebook of the model as Qt tabs, tables and controls, and sends the user's clicks and
 * Space back as input events. The view observes the notebook and its grids; Changed and Update
 * both end in Sync, which adds missing pages, then refreshes each page through SyncTable and
 * SyncControls. While syncing_ is set, tab and cell clicks are ignored. A grid or notebook may go
 * before the view does, so Gone must drop the pointers to it. Buttons are made in Update and
 * positioned by Place, which also runs on resize.
 */
#include "platform/qt/dm_view.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "platform/qt/dialog_view.h"

namespace qtui {

namespace {

QString Text(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The table columns a grid draws: its columns the user did not hide.
std::vector<int> DrawnColumns(const qvdmGridWnd& grid) {
  // The position in the result is the table's column and the value is the grid's. With the middle
  // one of three columns hidden it is {0, 2}, so table column 1 stands for grid column 2.
  std::vector<int> drawn;
  for (size_t c = 0; c < grid.Columns().size(); ++c)
    if (!grid.Columns()[c].attribs.hidden) drawn.push_back(static_cast<int>(c));
  return drawn;
}

}  // namespace

NotebookView::NotebookView(FrontEnd& front, const ui::Window& window)
    : WindowView(front, window.handle), notebook_(window.notebook), tabs_(new QTabWidget(this)) {
  // A tab is asked for: the model decides whether the page changes.
  connect(tabs_->tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
    // Qt reports -1 for a click beside the tabs, which is dropped; tabs are sent counted from 1,
    // so index 0 goes out as 1.
    if (index >= 0 && !syncing_) front_.Act({ui::InputEvent::Kind::Tab, handle_, 0, static_cast<short>(index + 1), {}});
  });
  const qvDialogUnit units = Units();
  setMinimumSize(units.X(QVDM_NOTEBOOK_MIN_WIDTH), units.Y(QVDM_NOTEBOOK_MIN_HEIGHT));
  if (notebook_) notebook_->AddObserver(this);
  Sync();
}

NotebookView::~NotebookView() {
  Unwatch();
  if (notebook_) notebook_->RemoveObserver(this);
}

qvDialogUnit NotebookView::Units() const { return FontDialogUnits(font()); }

void NotebookView::resizeEvent(QResizeEvent* event) {
  WindowView::resizeEvent(event);
  Place();
}

void NotebookView::Place() {
  // The layout works in dialog units while the view is measured in pixels. If units.X(4) is 7, a
  // width of 700 pixels gives 700 * 4 / 7 = 400 units; max keeps a zero unit from becoming a
  // divisor.
  const qvDialogUnit units = Units();
  // The view's size in whole dialog units.
  const int across = width() * 4 / std::max(1, units.X(4)), down = height() * 8 / std::max(1, units.Y(8));
  const qvdmNotebookWindowLayout layout = qvdmLayoutNotebookWindow(across, down, buttons_.size());
  auto pixels = [&](const ccSizer::Rect& r) {
    // Width and height come from the converted edges, not from a converted size, so parts that
    // meet in dialog units also meet in pixels, with no gap from rounding.
    return QRect(units.X(r.left), units.Y(r.top), units.X(r.right) - units.X(r.left), units.Y(r.bottom) - units.Y(r.top));
  };
  tabs_->setGeometry(pixels(layout.notebook));
  for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i].second->setGeometry(pixels(layout.buttons[i]));
}

// A grid is registered once however often it is passed in, so that one RemoveObserver in Unwatch
// undoes it.
void NotebookView::Watch(qvdmGridWnd* grid) {
  if (std::find(watched_.begin(), watched_.end(), grid) != watched_.end()) return;
  grid->AddObserver(this);
  watched_.push_back(grid);
}

void NotebookView::Unwatch() {
  for (qvdmGridWnd* grid : watched_) grid->RemoveObserver(this);
  watched_.clear();
}

// Only forgets the pointers and does not call RemoveObserver on an object that is going away. The
// page keeps its table, but its clicks and Space no longer reach the model until Sync finds a grid
// again.
void NotebookView::Gone(const void* what) {
  std::erase_if(watched_, [&](qvdmGridWnd* grid) { return grid == what; });
  for (Page& page : pages_)
    if (page.grid == what) page.grid = nullptr;
  if (what == notebook_) notebook_ = nullptr;
}

void NotebookView::Changed() { Sync(); }

QTableWidget* NotebookView::Table(int page) const {
  return page >= 0 && page < static_cast<int>(pages_.size()) ? pages_[static_cast<size_t>(page)].table : nullptr;
}

QWidget* NotebookView::Control(int page, short id) const {
  if (page < 0 || page >= static_cast<int>(pages_.size())) return nullptr;
  const auto& widgets = pages_[static_cast<size_t>(page)].widgets;
  const auto it = widgets.find(id);
  return it == widgets.end() ? nullptr : it->second;
}

void NotebookView::Update(const ui::Window& window) {
  if (window.notebook != notebook_) {
    Unwatch();
    if (notebook_) notebook_->RemoveObserver(this);
    notebook_ = window.notebook;
    if (notebook_) notebook_->AddObserver(this);
  }
  // A dialog frame keeps its size fixed; this window grows with the user's hand, never below
  // its least size.
  if (frame && frame->layout()) frame->layout()->setSizeConstraint(QLayout::SetMinimumSize);
  if (frame) frame->setWindowTitle(Text(window.title));
  if (ButtonsChanged(window)) {
    RemakeButtons(window, [this](const ui::Button& b) {
      auto* button = new QPushButton(Caption(b.caption), this);
      button->setFocusPolicy(Qt::NoFocus);
      return button;
    });
    // New buttons have no geometry yet, and no resize need follow to give them one.
    Place();
  }
  for (size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i].first = window.buttons[i];
    buttons_[i].second->setEnabled(window.buttons[i].enabled);
  }
  Sync();
}

QWidget* NotebookView::FocusTarget(const ui::Window&) {
  const int current = tabs_->currentIndex();
  QTableWidget* table = Table(current);
  return table ? static_cast<QWidget*>(table) : tabs_;
}

void NotebookView::Sync() {
  if (!notebook_) return;
  syncing_ = true;
  // Pages are added at the end and not removed, so the index that a page's click handler captures
  // stays right.
  while (static_cast<int>(pages_.size()) < notebook_->PageCount()) {
    Page page;
    page.body = new QWidget;
    auto* layout = new QVBoxLayout(page.body);
    page.table = new QTableWidget(page.body);
    page.table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    page.table->setSelectionBehavior(QAbstractItemView::SelectRows);
    page.table->setSelectionMode(QAbstractItemView::SingleSelection);
    page.table->verticalHeader()->hide();
    page.table->installEventFilter(this);
    // The handler keeps the index, not a reference to the page, because pages_ may move its
    // elements when it grows.
    const int index = static_cast<int>(pages_.size());
    connect(page.table, &QTableWidget::cellClicked, this, [this, index](int row, int column) {
      const Page& p = pages_[static_cast<size_t>(index)];
      if (syncing_ || !p.grid) return;
      const std::vector<int> drawn = DrawnColumns(*p.grid);
      if (column < 0 || column >= static_cast<int>(drawn.size())) return;
      // Rows are sent counted from 1. The column goes as text, looked up through drawn because
      // hidden columns shift the table's numbering.
      ui::InputEvent e{ui::InputEvent::Kind::GridClick, handle_, 0, static_cast<short>(row + 1), {}};
      e.text = p.grid->Columns()[static_cast<size_t>(drawn[static_cast<size_t>(column)])].proxy.Column();
      front_.Act(e);
    });
    layout->addWidget(page.table, 1);
    page.controls = new QWidget(page.body);
    page.controls->installEventFilter(this);
    new QVBoxLayout(page.controls);
    page.controls->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page.controls);
    tabs_->addTab(page.body, Text(notebook_->PageAt(index).Title()));
    pages_.push_back(page);
  }
  for (int p = 0; p < notebook_->PageCount(); ++p) {
    Page& page = pages_[static_cast<size_t>(p)];
    const qvdmNBDialog* dialog = notebook_->PageAt(p).Page();
    qvdmGridWnd* grid = dialog ? dialog->Grid() : nullptr;
    if (grid && grid != page.grid) Watch(grid);
    page.grid = grid;
    SyncTable(page);
    if (dialog) SyncControls(page, *dialog);
  }
  tabs_->setCurrentIndex(notebook_->CurrentPage());
  syncing_ = false;
}

void NotebookView::SyncTable(Page& page) {
  QTableWidget* table = page.table;
  if (!page.grid || !page.grid->Shown()) {
    table->setRowCount(0);
    table->setColumnCount(0);
    return;
  }
  const qvdmGridWnd& grid = *page.grid;
  const std::vector<int> drawn = DrawnColumns(grid);
  const auto& rows = grid.ShownRows();
  table->setColumnCount(static_cast<int>(drawn.size()));
  table->setRowCount(static_cast<int>(rows.size()));
  const qvDialogUnit units = Units();
  for (size_t t = 0; t < drawn.size(); ++t) {
    const qvdmGridWnd::Column& column = grid.Columns()[static_cast<size_t>(drawn[t])];
    table->setHorizontalHeaderItem(static_cast<int>(t), new QTableWidgetItem(Text(column.attribs.title)));
    // At least as wide as its heading, which is never cut.
    QFont heading_font = table->horizontalHeader()->font();
    // Measured in bold so that a heading drawn bold fits too, with 16 pixels to spare: a heading
    // of 80 pixels over a column of 60 makes the column 96 wide.
    heading_font.setBold(true);
    const int heading = QFontMetrics(heading_font).horizontalAdvance(Text(column.attribs.title)) + 16;
    table->setColumnWidth(static_cast<int>(t), std::max(units.X(column.attribs.width), heading));
    const bool check = column.control->kind() == qvdmControl::Kind::CheckBox;
    for (size_t r = 0; r < rows.size(); ++r) {
      const std::string& text = rows[r][static_cast<size_t>(drawn[t])];
      QTableWidgetItem* item = table->item(static_cast<int>(r), static_cast<int>(t));
      if (!item) {
        item = new QTableWidgetItem;
        // Shown, never toggled by Qt itself: the model decides the tick.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        table->setItem(static_cast<int>(r), static_cast<int>(t), item);
      }
      if (check) {
        item->setCheckState(text == "true" ? Qt::Checked : Qt::Unchecked);
        item->setText(QString());
      } else {
        item->setText(Text(text));
        item->setTextAlignment(column.control->right_aligned ? Qt::AlignRight | Qt::AlignVCenter
                                                             : Qt::AlignLeft | Qt::AlignVCenter);
      }
    }
  }
  // A focus outside the table, such as -1, leaves Qt's selection alone. Otherwise the current cell
  // moves as well as the selection, since the Space handler reads currentRow; max turns a missing
  // current column, -1, into 0.
  if (grid.ShownFocus() >= 0 && grid.ShownFocus() < table->rowCount()) {
    table->setCurrentCell(grid.ShownFocus(), std::max(0, table->currentColumn()));
    table->selectRow(grid.ShownFocus());
  }
}

// Rows and widgets are built on the first call that finds a layout; once they exist, a call only
// refreshes text, visibility and colour.
void NotebookView::SyncControls(Page& page, const qvdmNBDialog& dialog) {
  if (page.widgets.empty() && !dialog.LayoutRows().empty()) {
    const qvDialogUnit units = Units();
    for (const qvdmNBDialog::Row& row : dialog.LayoutRows()) {
      auto* line = new QHBoxLayout;
      // A row keeps its height when its controls are hidden: a double-click still finds it.
      line->addStrut(units.Y(12));
      std::vector<short> ids;
      for (const qvdmNBDialog::Place& place : row) {
        // Id 0 marks a gap, not a control: width 0 takes the spare room, another width is a fixed
        // space.
        if (place.id == 0) {
          if (place.width == 0) line->addStretch(1);
          else line->addSpacing(units.X(place.width));
          continue;
        }
        ids.push_back(place.id);
        QWidget* widget;
        if (dialog.IsEdit(place.id)) {
          auto* edit = new QLineEdit(page.controls);
          edit->setReadOnly(true);
          edit->setAlignment(Qt::AlignRight);
          widget = edit;
        } else {
          widget = new QLabel(page.controls);
        }
        widget->setFixedWidth(units.X(place.width));
        line->addWidget(widget);
        page.widgets[place.id] = widget;
      }
      // Without a stretch at its end the row's widgets would be spread over the spare width. A row
      // that already ends in one, with id 0 and width 0, gets no second one to share the room
      // with.
      if (row.empty() || row.back().id != 0 || row.back().width != 0) line->addStretch(1);
      static_cast<QVBoxLayout*>(page.controls->layout())->addLayout(line);
      page.rows.emplace_back(line, std::move(ids));
    }
  }
  for (auto& [id, widget] : page.widgets) {
    const QString text = Text(dialog.Text(id));
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(widget)) label->setText(text);
    widget->setVisible(dialog.ControlShown(id));
    // A negative colour leaves the palette as it is. Otherwise the lowest byte is red, the next
    // green and the third blue, so 0x0000FF gives pure red.
    if (const long colour = dialog.TextColour(id); colour >= 0) {
      QPalette palette = widget->palette();
      palette.setColor(QPalette::WindowText, QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                                                    static_cast<int>((colour >> 16) & 0xFF)));
      widget->setPalette(palette);
    }
  }
}

// Works in the coordinates of page.controls, which both the mouse event and the row geometry use.
// In a row with two controls a click between them gives 0, while in a row with one a click beside
// it still gives that control.
short NotebookView::ControlAt(const Page& page, const QPoint& point) const {
  for (const auto& [line, ids] : page.rows) {
    const QRect band = line->geometry();
    if (point.y() < band.top() || point.y() > band.bottom()) continue;
    for (short id : ids)
      if (const QWidget* w = page.widgets.at(id); w->isVisible() && w->geometry().contains(point)) return id;
    return ids.size() == 1 ? ids.front() : 0;
  }
  return 0;
}

bool NotebookView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    for (const Page& page : pages_) {
      if (watched != page.controls) continue;
      const QPoint point = static_cast<QMouseEvent*>(event)->position().toPoint();
      front_.Act({ui::InputEvent::Kind::DoubleClick, handle_, ControlAt(page, point), 0, {}});
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    for (size_t p = 0; p < pages_.size(); ++p) {
      if (watched != pages_[p].table || !pages_[p].grid) continue;
      // Other keys go on to the table, whose own handling moves the current row with the arrow
      // keys.
      if (key->key() != Qt::Key_Space) return false;
      const int row = pages_[p].table->currentRow();
      // With no current row there is nothing to send, but Space is still taken so that the table
      // does not act on it.
      if (row < 0) return true;
      qvdmKey pressed{qvdmKey::Space, (key->modifiers() & Qt::ShiftModifier) != 0,
                      (key->modifiers() & Qt::ControlModifier) != 0, (key->modifiers() & Qt::AltModifier) != 0};
      ui::InputEvent e{ui::InputEvent::Kind::GridKey, handle_, 0, static_cast<short>(row + 1), {}};
      e.text = qvdmKeyName(pressed);
      front_.Act(e);
      return true;
    }
  }
  return WindowView::eventFilter(watched, event);
}

}  // namespace qtui

/*
 * Arranges an entry window's views in two nested splitters: rows of grids on the left, a scrolling
 * column of panels on the right. RowOf makes a grid's row the first time AddGrid names its order,
 * so header and grid window may come in either order. FitScrollArea reports the full size of its
 * content, and EntryBody::sizeHint and Balance work out the frame's size and the splitter shares
 * from those hints. Balance divides the current width, so it belongs after the body has been
 * sized.
 */
#include "platform/qt/entry_body.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>

#include <algorithm>
#include <iterator>

#include "platform/qt/panel_view.h"

namespace qtui {

FitScrollArea::FitScrollArea(QWidget* parent, bool sideways_only) : QScrollArea(parent), sideways_only_(sideways_only) {
  if (sideways_only) setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QSize FitScrollArea::minimumSizeHint() const {
  // The full height becomes the least height, since with the vertical bar off, lines cut away
  // could not be scrolled to.
  const QSize least = QScrollArea::minimumSizeHint();
  return sideways_only_ ? QSize(least.width(), sizeHint().height()) : least;
}

bool FitScrollArea::eventFilter(QObject* watched, QEvent* event) {
  if (watched == widget() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
    updateGeometry();
  return QScrollArea::eventFilter(watched, event);
}

QSize FitScrollArea::sizeHint() const {
  if (!widget()) return QScrollArea::sizeHint();
  const int frame = 2 * frameWidth();
  // A view of fixed size without a layout has no valid hint, only -1 by -1, so its minimum size
  // counts instead.
  QSize size = widget()->sizeHint().expandedTo(widget()->minimumSize()) + QSize(frame, frame);
  // Room for a scroll bar that may show, so that the one shown does not hide the last line.
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // With no frame and a bar of 15 pixels, content of 300 by 40 asks for 300 by 55 when only
  // sideways scrolling is allowed.
  if (horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) size.rheight() += bar;
  if (verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) size.rwidth() += bar;
  return size;
}

EntryBody::EntryBody(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  sides_ = new QSplitter(Qt::Horizontal, this);
  sides_->setChildrenCollapsible(false);
  layout->addWidget(sides_);
  grids_ = new QSplitter(Qt::Vertical, sides_);
  grids_->setChildrenCollapsible(false);
  panel_ = new FitScrollArea(sides_);
  panel_->setFrameShape(QFrame::NoFrame);
  panel_->setWidgetResizable(true);
  auto* side = new QWidget;
  side_ = new QVBoxLayout(side);
  side_->setContentsMargins(0, 0, 0, 0);
  side_->addStretch(1);
  panel_->setWidget(side);
  sides_->addWidget(grids_);
  sides_->addWidget(panel_);
  // Growing the frame widens the grids; the panel keeps its width.
  sides_->setStretchFactor(0, 1);
  sides_->setStretchFactor(1, 0);
}

void EntryBody::SetPanel(WindowView& panel) {
  // The last item is the stretch from the constructor; going in before it keeps the panels at the
  // top.
  side_->insertWidget(side_->count() - 1, &panel, 0, Qt::AlignLeft);
  panel.show();
}

void EntryBody::AddHead(WindowView& panel) {
  side_->insertWidget(0, &panel, 0, Qt::AlignLeft);
  panel.show();
}

EntryBody::Row& EntryBody::RowOf(int order) {
  auto [it, made] = rows_.try_emplace(order);
  Row& row = it->second;
  if (!made) return row;
  // Downward the whole row scrolls; sideways only the grid window's columns.
  auto* scroll = new FitScrollArea(nullptr);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFrameShape(QFrame::NoFrame);
  row.body = new QWidget;
  row.layout = new QHBoxLayout(row.body);
  row.layout->setContentsMargins(0, 0, 0, 0);
  row.layout->setSpacing(0);
  row.sideways = new FitScrollArea(row.body, true);
  row.sideways->setFrameShape(QFrame::NoFrame);
  row.sideways->hide();
  row.layout->addWidget(row.sideways, 1, Qt::AlignTop);
  row.layout->addStretch(0);
  scroll->setWidget(row.body);
  // The splitter index is the row's rank in rows_: with rows 1 and 3 present, order 2 goes in at
  // index 1. This holds because emptied rows are hidden, not removed.
  grids_->insertWidget(static_cast<int>(std::distance(rows_.begin(), it)), scroll);
  return row;
}

void EntryBody::AddGrid(WindowView& view, int order, bool header) {
  Row& row = RowOf(order);
  if (header) {
    row.layout->insertWidget(0, &view, 0, Qt::AlignTop);
  } else {
    row.sideways->setWidget(&view);
    row.sideways->show();
  }
  view.show();
  ++row.views;
  // A grid whose windows are all closed leaves no empty row behind.
  QWidget* shown = row.body->parentWidget() ? row.body->parentWidget()->parentWidget() : nullptr;
  // With a header and a grid window views is 2, so the row is hidden only when the second of them
  // is destroyed.
  connect(&view, &QObject::destroyed, this, [this, order, shown] {
    auto it = rows_.find(order);
    if (it != rows_.end() && --it->second.views == 0 && shown) shown->hide();
  });
}

}  // namespace qtui

namespace qtui {

QSize EntryBody::sizeHint() const {
  int width = 0, height = 0;
  for (int i = 0; i < grids_->count(); ++i) {
    if (grids_->widget(i)->isHidden()) continue;
    const QSize row = grids_->widget(i)->sizeHint();
    width = std::max(width, row.width());
    // Handles count only between rows: heights of 200 and 150 with a handle of 5 give 355.
    height += row.height() + (height ? grids_->handleWidth() : 0);
  }
  const QSize panel = panel_->sizeHint();
  return {width + sides_->handleWidth() + panel.width(), std::max(height, panel.height())};
}

void EntryBody::Balance() {
  const int room = width() - sides_->handleWidth();  // the splitter fills the body
  // The panel with the buttons whole; the grids scroll in what is left, down to a few columns.
  const int panel = std::min(panel_->sizeHint().width(), room - std::min(room / 3, 240));
  // The grids keep at least the lesser of a third of the room and 240 pixels: with 600 of room and
  // a panel asking for 500, the panel gets 600 - 200 = 400.
  sides_->setSizes({room - panel, panel});
  QList<int> heights;
  // Hidden rows are listed too, because setSizes matches sizes to widgets by index.
  for (int i = 0; i < grids_->count(); ++i) heights << grids_->widget(i)->sizeHint().height();
  grids_->setSizes(heights);
}

}  // namespace qtui

// The body of an entry window's task window. An entry window of the model is several windows:
// a button panel (the information and the buttons) and, for each of its grids, a grid window
// with an optional header window holding the frozen columns. Here they make one frame: each
// grid one table, its frozen columns left of the columns that scroll sideways, the grids above
// each other in a splitter, the button panel beside them, under the panels that go with the
// window (the deposit of the payments). Every part scrolls when the frame is
// smaller than it, so that every cell and button stays in reach.
#pragma once

#include <QScrollArea>
#include <QWidget>

#include <map>

class QHBoxLayout;
class QVBoxLayout;
class QSplitter;

namespace qtui {

class WindowView;

// A scroll area that asks for the whole size of what it shows, so that a frame made to fit
// shows it without scrolling where the screen has room.
class FitScrollArea : public QScrollArea {
 public:
  // sideways_only: the area scrolls only sideways and is never lower than what it shows.
  explicit FitScrollArea(QWidget* parent, bool sideways_only = false);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  // What it shows changed its size: the layouts around take the new size hint.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const bool sideways_only_;
};

class EntryBody : public QWidget {
 public:
  explicit EntryBody(QWidget* parent);
  // The button panel, beside the grids.
  void SetPanel(WindowView& panel);
  // A panel that goes with the window, above the button panel.
  void AddHead(WindowView& panel);
  // A header window (frozen columns) or grid window of a grid; the grids stand in the order
  // of `order` (their places on the screen, top to bottom).
  void AddGrid(WindowView& view, int order, bool header);
  // Gives the panel its width and each grid its height, the grids the width left.
  void Balance();
  // Room for every grid and the panel, none of them scrolled.
  QSize sizeHint() const override;

 private:
  struct Row {
    QWidget* body = nullptr;         // the frozen columns and the scrolling ones, side by side
    QHBoxLayout* layout = nullptr;
    FitScrollArea* sideways = nullptr;  // the grid window's columns
    int views = 0;
  };
  Row& RowOf(int order);

  QSplitter* sides_;
  QSplitter* grids_;
  FitScrollArea* panel_;
  QVBoxLayout* side_;  // in panel_: the heads, the button panel
  std::map<int, Row> rows_;  // by the grids' order
};

}  // namespace qtui

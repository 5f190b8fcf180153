// The views of the model's windows: a panel on its character grid, and a message box. Each view
// lives in a frame: a task window in the main window's document area, or a dialog.
#pragma once

#include <QDialog>
#include <QMdiSubWindow>
#include <QWidget>

#include <QLabel>
#include <QTabBar>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/qt/front_end.h"
#include "platform/ui/model.h"

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace qtui {

// The fixed-pitch font of the panels' fields.
QFont FixedFont();
// A caption of the model ("~" marks the access key) as Qt writes it ("&" marks it).
QString Caption(const std::string& text);
// The access key of a caption, lower case; 0 when it has none.
QChar AccessKey(const std::string& caption);

class WindowView : public QWidget {
 public:
  WindowView(FrontEnd& front, short handle);
  short Handle() const { return handle_; }
  virtual bool IsMessageBox() const { return false; }
  // Draws everything the model holds for the window.
  virtual void Update(const ui::Window& window) = 0;
  virtual void ShowField(const ui::Window& /*window*/, const ui::Field& /*field*/) {}
  // The widget that should hold Qt's focus while input goes to this window.
  virtual QWidget* FocusTarget(const ui::Window& window) = 0;
  virtual QWidget* FieldWidget(short /*field*/) const { return nullptr; }
  virtual QPushButton* ButtonWidget(short button) const;
  // The field a widget of this view belongs to (0: none).
  virtual short FieldOf(const QWidget* /*widget*/) const { return 0; }
  // Text typed into a field and not yet handed to the model, as the Type event it is.
  virtual std::optional<ui::InputEvent> TakeEdit() { return std::nullopt; }
  // Shows the model's value again over what was typed into a field (Escape); false when nothing
  // was typed.
  virtual bool RevertEdit() { return false; }
  // The button with an access key (0 none).
  short ButtonForKey(QChar key) const;

  QWidget* frame = nullptr;  // the task window or dialog that holds the view; null until placed
  bool embedded = false;     // drawn inside another window's frame (a page under its key panel)

 protected:
  // Whether the model's buttons differ from those drawn (number, caption or place): only then are
  // they made again, so a button keeps its widget while only its state changes.
  bool ButtonsChanged(const ui::Window& window) const;
  // Deletes the buttons drawn and makes one per button of the model, a click on it the model's
  // button event; `made` gives each its view's parent, look and place, and shows it.
  void RemakeButtons(const ui::Window& window, const std::function<QPushButton*(const ui::Button&)>& made);

  FrontEnd& front_;
  const short handle_;
  std::vector<std::pair<ui::Button, QPushButton*>> buttons_;
};

class GridTable;

// A panel: labels and fields on the character grid, the status text line, and the buttons. The
// cells of a grid of the grid manager shown in the window are drawn as one table (grid_view.h).
class PanelView : public WindowView {
 public:
  PanelView(FrontEnd& front, const ui::Window& window);
  void Update(const ui::Window& window) override;
  void ShowField(const ui::Window& window, const ui::Field& field) override;
  QWidget* FocusTarget(const ui::Window& window) override;
  QWidget* FieldWidget(short field) const override;
  short FieldOf(const QWidget* widget) const override;
  std::optional<ui::InputEvent> TakeEdit() override;
  bool RevertEdit() override;
  QString StatusText() const;
  // A grid window drawn as part of one table with the other windows of its grid: the table
  // without the margin of a window around it.
  void SetFlush();

 private:
  struct Slot {
    short type = 0;
    QLabel* label = nullptr;
    QWidget* editor = nullptr;
    QWidget* changed = nullptr;  // the changed mark beside the field
    bool edited = false;         // the user typed since the model last wrote it
  };
  Slot& SlotFor(const ui::Field& field);
  void Layout(Slot& slot, const ui::Field& field, bool active);
  void UpdateTable(const ui::Window& window);
  // The width of a cell that lets every label and field of a row stand apart: the fixed font's
  // character, wider where a label in the proportional font needs more than its cells.
  int FittingCellWidth(const ui::Window& window) const;
  void UpdateButtons(const ui::Window& window);
  // Lays the bar's buttons out in rows no wider than the sheet, in their order: a long row of
  // buttons wraps instead of making the window wider than its fields.
  void FlowBar();
  void UpdateIcons(const ui::Window& window);
  // Group boxes and the texts written right of fields.
  void UpdateDrawings(const ui::Window& window);

  Cell cell_;
  QWidget* sheet_;
  QLabel* status_;
  QWidget* bar_;
  QVBoxLayout* bar_rows_;
  int flowed_width_ = 0;  // the sheet width the bar was laid out for
  std::map<short, Slot> slots_;
  std::vector<QLabel*> icons_;
  std::vector<QWidget*> drawings_;
  GridTable* table_ = nullptr;  // the grid's cells, when the window shows a grid
  bool flush_ = false;
};

// A message box: icon, text and the buttons of its type.
class MessageBoxView : public WindowView {
 public:
  MessageBoxView(FrontEnd& front, const ui::Window& window);
  bool IsMessageBox() const override { return true; }
  void Update(const ui::Window& window) override;
  QWidget* FocusTarget(const ui::Window& window) override;
  QString Text() const;
  // The button that holds the focus (0 none).
  short FocusedButton() const;

 private:
  QLabel* icon_;
  QLabel* text_;
  QHBoxLayout* bar_layout_;
};

// An icon the user clicks.
class ClickableIcon : public QLabel {
 public:
  ClickableIcon(QWidget* parent, std::function<void()> clicked) : QLabel(parent), clicked_(std::move(clicked)) {}

 protected:
  void mousePressEvent(QMouseEvent*) override { clicked_(); }

 private:
  std::function<void()> clicked_;
};

// The body of a record-setup window's task window: the key panel on top, a tab per page, and
// the panel of the page shown under them.
class SetupBody : public QWidget {
 public:
  SetupBody(FrontEnd& front, WindowView& key);
  // Tabs as the key panel names its pages, the page shown current.
  void Sync(const ui::Window& key);
  void ShowPage(WindowView& page);
  QTabBar* Tabs() const { return tabs_; }

 private:
  FrontEnd& front_;
  short key_;
  QTabBar* tabs_;
  QVBoxLayout* page_area_;
  std::vector<short> pages_;  // the page of each tab
  bool syncing_ = false;
};

// A task window in the document area; closing it is a close request to the model.
class TaskFrame : public QMdiSubWindow {
 public:
  TaskFrame(FrontEnd& front, short handle) : front_(front), handle_(handle) {}

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  FrontEnd& front_;
  short handle_;
};

// A dialog: message boxes and windows read modally. Closing it is a close request to the model.
class DialogFrame : public QDialog {
 public:
  DialogFrame(QWidget* parent, FrontEnd& front, short handle);
  void reject() override {}  // Escape reaches the model as a key

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  FrontEnd& front_;
  short handle_;
};

}  // namespace qtui

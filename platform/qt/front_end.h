// The Qt front end: draws the window model of platform/ui with Qt Widgets and turns every user
// action into one input event of the model. It holds no behaviour of the program: whatever a
// user does here, a macro can do without windows.
//
// Modal windows are the model's: while a message box or a panel read waits, the model refuses
// input to other windows (the front end beeps); the front end only shows where input goes.
#pragma once

#include <QObject>
#include <QChar>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/ui/model.h"

class QFileDialog;
class QMdiSubWindow;
class QWidget;
class QProgressDialog;
class QPushButton;

namespace qtui {

class MainWindow;
class WindowView;

// The size of one cell of the panels' character grid, from the fixed-pitch font.
struct Cell {
  int width = 8;
  int height = 24;
};
Cell GridCell();

class FrontEnd : public QObject, public ui::Observer, public ui::InputSource {
 public:
  // Needs the QApplication; attaches itself to the model and draws the windows already open.
  FrontEnd();
  ~FrontEnd() override;
  FrontEnd(const FrontEnd&) = delete;
  FrontEnd& operator=(const FrontEnd&) = delete;

  // ui::Observer
  void WindowOpened(const ui::Window& window) override;
  void WindowClosed(short window) override;
  void WindowChanged(const ui::Window& window) override;
  void FieldShown(const ui::Window& window, const ui::Field& field) override;
  void FocusChanged(short window, short field) override;
  void MessageShown(const ui::Message& message) override;
  void MenusChanged() override;
  void DropDownShown(short command) override;
  void FrameChanged(const ui::MainFrame& frame) override;
  void WaitChanged(bool waiting, const std::string& text) override;
  // A progress dialog: the step's text and a bar; its Cancel is the user's Escape.
  void ProgressChanged(const ui::Progress* progress) override;
  void Beeped() override;

  // ui::InputSource: runs Qt's events until the user acts.
  std::optional<ui::InputEvent> Next() override;
  // Takes in what the user did meanwhile (a wait for another user's work may be cancelled).
  const ui::InputEvent* Peek() override;
  void Refused(const ui::InputEvent& event, const std::string& reason) override;

  // Ends the input: Next answers nothing from now on.
  void End();
  bool Ended() const { return ended_; }
  // Called whenever the front end waits for the user with no action queued; tests act here.
  void OnIdle(std::function<void()> idle) { idle_ = std::move(idle); }

  // A user action on a window. The text being edited in a field is handed over first, as the
  // typing it is.
  void Act(ui::InputEvent event);
  // The user asks to close the main window: the task windows are asked to close, top first.
  void Quit();

  MainWindow& Main() { return *main_; }
  // The progress dialog while the model shows a progress; null otherwise.
  QProgressDialog* ProgressDialog() const { return progress_.get(); }
  // What shows a window and its parts (null when absent).
  WindowView* View(short window) const;
  QWidget* FieldWidget(short window, short field) const;
  QPushButton* ButtonWidget(short window, short button) const;
  // The top-level widget a window is drawn in (a dialog, or the task window in the main window).
  QWidget* Frame(short window) const;
  // Qt's file dialog that shows a file dialog of the model (xw_file_dialog); null for other windows.
  QFileDialog* FileDialog(short window) const;
  // A frame takes the size of what it shows, an entry window's as far as the document area has
  // room.
  void Refit(QWidget& frame);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Present();
  void Place(WindowView& view);
  void PlaceFileDialog(WindowView& view, const ui::Window& window);
  // A dialog takes the size of what it shows and stands over the middle of the main window.
  void CentreOverMain(QWidget& dialog) const;
  // Whether other windows go with the window in its task window (an entry window's grids).
  static bool LeadsEntry(short window);
  void PlaceInEntry(WindowView& view, short owner);
  void JoinEntry(WindowView& view, short owner);
  // The room of the document area (the screen's while the main window is not shown).
  QSize Room() const;
  // A task window placed partly outside the document area moves in, as far as it fits.
  void KeepInside(QMdiSubWindow& sub) const;
  void CommitEdits();
  // The window whose task window a window is drawn in: an entry window's button panel for its
  // grids, the window it goes with for a window drawn in another's; any other window itself.
  static short TaskOwner(short window);
  // The button of a window or of another window of its task window with the access key
  // (window, button); {0, 0} none.
  std::pair<short, short> ButtonForKey(const WindowView& view, QChar letter) const;
  // The line of a list or combo that what was typed into it so far, this letter last, picks (0
  // none: the user hears a beep).
  short MatchTyped(short window, const ui::Field& field, QChar typed);
  // Drops the list of a combo down (F4, Alt+Down).
  void ShowChoices(QWidget* under, short window, const ui::Field& field);
  void TakeScreenshot(const QString& path);

  std::unique_ptr<MainWindow> main_;
  std::map<short, WindowView*> views_;  // owned by their frames
  std::map<short, class SetupBody*> setup_bodies_;  // of record-setup windows, by key panel
  std::map<short, class EntryBody*> entry_bodies_;  // of entry windows, by the window they go by
  std::set<QWidget*> unfitted_;  // entry windows' frames that took new parts
  struct KeptPlacement;
  std::map<short, std::unique_ptr<KeptPlacement>> placements_;  // of entry windows, kept per user
  std::deque<ui::InputEvent> queue_;
  std::function<void()> idle_;
  bool ended_ = false;
  bool presenting_ = false;
  bool quitting_ = false;
  short quit_target_ = 0;
  bool wait_cursor_ = false;
  bool by_mouse_ = false;  // the user's last action was a click
  struct {
    short window = 0, field = 0;
  } entered_;  // the field the cursor was shown in last
  struct {
    short window = 0, field = 0;
    QString text;
  } typed_;  // what was typed into a list or combo since the cursor entered it
  std::unique_ptr<QProgressDialog> progress_;
};

}  // namespace qtui

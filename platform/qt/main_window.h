// The main window: the menu bar and tool bar of the model, the document area that holds the
// task windows, the status bar; and the splash screen shown while the program starts.
#pragma once

#include <QMainWindow>
#include <QSplashScreen>

#include <map>
#include <memory>
#include <vector>

#include "platform/qt/front_end.h"

class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;
class QToolButton;
class qvMenu;

namespace qtui {

class SplashScreen : public QSplashScreen {
 public:
  explicit SplashScreen(const QString& text);
  // Draws the text anew when it changed.
  void SetText(const QString& text);

 private:
  QString text_;
};

class MainWindow : public QMainWindow {
 public:
  explicit MainWindow(FrontEnd& front);
  ~MainWindow() override;

  QMdiArea* Area() const { return area_; }
  // The model's menus changed: a shown window draws its menu bar and tool bar again at once; a
  // window not shown yet draws them when it shows, once however often they changed meanwhile
  // (a program builds its menus several times while it starts).
  void MenusChanged();
  void ShowFrame(const ui::MainFrame& frame);
  // A message box stands over its owner: a main window the program has built but not shown yet
  // (a reminder while it starts) comes up behind the box, and the splash screen gives way.
  void ShowBehindBox();
  void ShowWait(bool waiting, const QString& text);
  // A short note in the status bar (why an action was refused).
  void Note(const QString& text);
  QString IdleText() const;

  // The menu item or tool-bar button of a command (null when absent).
  QAction* MenuAction(short command) const;
  QToolButton* ToolButton(short command) const;
  // Drops the split button's menu down (the command of a split button asks for it).
  void ShowDropDown(short command);
  SplashScreen* Splash() const { return splash_.get(); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The splash screen closes as soon as another window of the program is on the screen (at
  // once when one is already), without waiting for one that is not shown yet.
  void SplashGivesWay();
  void BuildMenus();
  // Shows the window, its menus drawn first.
  void ShowWithMenus();
  void AddItems(QMenu* menu, const qvMenu& model);
  // The keys of the model's accelerator table that no menu item carries already.
  void BindAccelerators();
  void ArrangeMinimized();
  QAction* CommandAction(QObject* parent, short id, const std::string& text, bool enabled);

  FrontEnd& front_;
  QMdiArea* area_;
  QToolBar* tools_ = nullptr;
  QLabel* idle_;
  QLabel* wait_;
  std::unique_ptr<SplashScreen> splash_;
  bool splash_giving_way_ = false;
  bool shown_behind_box_ = false;
  bool menus_stale_ = true;
  std::map<short, QAction*> menu_actions_;
  std::map<short, QToolButton*> tool_buttons_;
  std::vector<QAction*> accelerators_;
};

}  // namespace qtui

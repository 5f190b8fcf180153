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
  void SetText(const QString& text);
};

class MainWindow : public QMainWindow {
 public:
  explicit MainWindow(FrontEnd& front);
  ~MainWindow() override;

  QMdiArea* Area() const { return area_; }
  // Draws the menu bar and the tool bar of the model again.
  void BuildMenus();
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

 private:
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
  bool shown_behind_box_ = false;
  std::map<short, QAction*> menu_actions_;
  std::map<short, QToolButton*> tool_buttons_;
  std::vector<QAction*> accelerators_;
};

}  // namespace qtui

/*
 * Shows the model's frame, menus, tool bar and splash in Qt's main window and passes chosen
 * commands to FrontEnd::Act, except the Edit commands, which work directly on the focused widget.
 * Menu changes only mark the bars stale while the window is hidden; ShowWithMenus builds them
 * before showing it. BuildMenus replaces both bars and the maps from command to action or button,
 * then binds the accelerators the menus do not already carry. The splash stays up until another
 * top-level window is really on screen, which an application-wide event filter watches for.
 */
#include "platform/qt/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <map>

#include "platform/qt/painted.h"
#include "platform/ui/menu.h"

namespace qtui {

namespace {

// The commands of the framework's Window menu.
enum : short { kCascade = 8010, kTile = 8020, kArrangeIcons = 8030 };

// The Edit commands and the slots of Qt's editors that carry them out on the text being edited.
const std::map<short, const char*>& EditSlots() {
  static const std::map<short, const char*> edit_slots{
      {2010, "cut"}, {2020, "copy"}, {2030, "paste"}, {2040, "undo"}, {2050, "redo"}};
  return edit_slots;
}

// Carries an Edit command out on the field being edited (a line or a text editor); false when
// the focus is elsewhere.
bool EditFocusedField(short command) {
  QWidget* focused = QApplication::focusWidget();
  const auto slot = EditSlots().find(command);
  if (!focused || slot == EditSlots().end()) return false;
  // The slot is called by name, so line and text editors need no common type. A focused widget
  // without such a slot gives false, and the caller beeps.
  return QMetaObject::invokeMethod(focused, slot->second);
}

QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QPixmap SplashPicture(const QString& text) {
  QPixmap picture(480, 270);
  QPainter painter(&picture);
  QLinearGradient gradient(0, 0, 480, 270);
  gradient.setColorAt(0, QColor(0x1f, 0x3b, 0x5c));
  gradient.setColorAt(1, QColor(0x2f, 0x6f, 0xa8));
  painter.fillRect(picture.rect(), gradient);
  painter.fillRect(QRect(0, 226, 480, 44), QColor(0, 0, 0, 60));
  // The first line is the title and the rest the small text: "Name\nRelease\nLoading" draws "Name"
  // large and the other two lines below it.
  const QStringList lines = text.split(QLatin1Char('\n'));
  QFont title = QApplication::font();
  title.setPointSize(20);
  title.setBold(true);
  painter.setPen(Qt::white);
  painter.setFont(title);
  painter.drawText(QRect(32, 70, 420, 48), Qt::AlignLeft | Qt::AlignVCenter, lines.value(0));
  QFont small = QApplication::font();
  small.setPointSize(10);
  painter.setFont(small);
  painter.setPen(QColor(0xdd, 0xe8, 0xf4));
  painter.drawText(QRect(34, 120, 420, 90), Qt::AlignLeft | Qt::AlignTop, lines.mid(1).join(QLatin1Char('\n')));
  return picture;
}

}  // namespace

SplashScreen::SplashScreen(const QString& text) : QSplashScreen(SplashPicture(text)), text_(text) {}

void SplashScreen::SetText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  setPixmap(SplashPicture(text));
  repaint();
}

MainWindow::MainWindow(FrontEnd& front) : front_(front) {
  area_ = new QMdiArea(this);
  area_->setBackground(QColor(0x8d, 0x99, 0xa6));
  area_->setActivationOrder(QMdiArea::StackingOrder);
  setCentralWidget(area_);
  idle_ = new QLabel(this);
  wait_ = new QLabel(this);
  statusBar()->addWidget(idle_, 1);
  statusBar()->addPermanentWidget(wait_);
  wait_->hide();
  idle_->setText(IdleText());
  resize(1100, 720);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect room = screen->availableGeometry();
    resize(std::min(1100, room.width()), std::min(720, room.height()));
    move(room.center() - rect().center());
  }
}

// The filter may still be installed if the splash never gave way. It must go before the members
// do, because eventFilter reads splash_ and destroying widgets sends events.
MainWindow::~MainWindow() { qApp->removeEventFilter(this); }

QAction* MainWindow::CommandAction(QObject* parent, short id, const std::string& text, bool enabled) {
  // A tab parts the label from the key: "Open\tCtrl+O" gives the label "Open" and the shortcut
  // Ctrl+O. Without a tab the whole text is the label.
  const std::string::size_type tab = text.find('\t');
  auto* action = new QAction(Q(text.substr(0, tab)), parent);
  if (tab != std::string::npos) action->setShortcut(QKeySequence(Q(text.substr(tab + 1)), QKeySequence::PortableText));
  action->setEnabled(enabled);
  connect(action, &QAction::triggered, this, [this, id] {
    // The text being edited is the front end's until the field is left: Edit works on it there,
    // also while a window waits for its input.
    if (EditSlots().count(id)) {
      if (!EditFocusedField(id)) QApplication::beep();
      return;
    }
    front_.Act({ui::InputEvent::Kind::Command, 0, 0, id, {}});
    // The Window menu's commands arrange the task windows; only the front end can.
    if (id == kCascade) area_->cascadeSubWindows();
    if (id == kTile) area_->tileSubWindows();
    if (id == kArrangeIcons) ArrangeMinimized();
  });
  return action;
}

void MainWindow::AddItems(QMenu* menu, const qvMenu& model) {
  for (int p = 0; p < model.Count(); ++p) {
    const qvMenu::Item& item = model.At(p);
    if (item.separator) {
      menu->addSeparator();
    } else if (item.popup) {
      AddItems(menu->addMenu(Q(item.text)), *item.popup);
    } else {
      QAction* action = CommandAction(menu, item.id, item.text, item.enabled);
      // An unchecked item is not checkable, so choosing it puts no mark on it by itself; the mark
      // comes from the model when the menus are built again.
      action->setCheckable(item.checked);
      action->setChecked(item.checked);
      menu->addAction(action);
      // Drop-down menus of the tool bar come through here too, after the main menu, so for a
      // command in both the map holds the drop-down's action.
      menu_actions_[item.id] = action;
    }
  }
}

void MainWindow::MenusChanged() {
  menus_stale_ = true;
  if (isVisible()) BuildMenus();
}

void MainWindow::BuildMenus() {
  menus_stale_ = false;
  // New bars replace the old ones, with every menu and button they held.
  setMenuBar(new QMenuBar(this));
  // The old actions go with the old menu bar, so pointers to them must not stay in the map.
  menu_actions_.clear();
  const qvMenu& bar = xw_main_menu();
  for (int p = 0; p < bar.Count(); ++p) {
    const qvMenu::Item& item = bar.At(p);
    if (item.separator) continue;
    if (item.popup) {
      AddItems(menuBar()->addMenu(Q(item.text)), *item.popup);
    } else {
      QAction* action = CommandAction(menuBar(), item.id, item.text, item.enabled);
      menuBar()->addAction(action);
      menu_actions_[item.id] = action;
    }
  }

  delete tools_;
  tools_ = new QToolBar(QStringLiteral("Tools"), this);
  tools_->setMovable(false);
  tools_->setFloatable(false);
  addToolBar(tools_);
  tool_buttons_.clear();
  const qvToolBar& tool_bar = xw_tool_bar();
  for (int p = 0; p < tool_bar.Count(); ++p) {
    const qvToolBar::Item& item = tool_bar.At(p);
    if (item.separator) {
      tools_->addSeparator();
      continue;
    }
    auto* button = new QToolButton(tools_);
    button->setDefaultAction(CommandAction(button, item.id, item.text, item.enabled));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    if (item.drop_down) {
      // A split button: the face starts the command, the arrow drops its menu down.
      auto* menu = new QMenu(button);
      AddItems(menu, *item.drop_down);
      button->setMenu(menu);
      button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    // The tool bar's own action for the widget controls whether the button shows; hiding the
    // button directly would not last. A hidden button is still found by ToolButton.
    tools_->addWidget(button)->setVisible(item.visible);
    tool_buttons_[item.id] = button;
  }
  tools_->setVisible(tool_bar.Count() > 0);
  BindAccelerators();
}

void MainWindow::BindAccelerators() {
  for (QAction* action : accelerators_) delete action;
  accelerators_.clear();
  for (const qvAccelerator& accelerator : xw_accelerators()) {
    const QKeySequence key(Q(accelerator.key), QKeySequence::PortableText);
    // Two actions with the same key in one window make it ambiguous, and Qt then triggers neither.
    // With Ctrl+S already on the menu item, only a different key for that command, such as F2,
    // gets an action of its own.
    if (const QAction* shown = MenuAction(accelerator.id); shown && shown->shortcut() == key) continue;
    QAction* action = CommandAction(this, accelerator.id, accelerator.key, true);
    action->setShortcut(key);
    addAction(action);
    accelerators_.push_back(action);
  }
}

void MainWindow::ShowDropDown(short command) {
  // Once the model has finished the command, which may have the bars drawn again; shown without
  // a nested loop, so that the choice reaches the model as the next input.
  QTimer::singleShot(0, this, [this, command] {
    // Looked up only now, by command: a button pointer taken before the delay could belong to a
    // bar BuildMenus has deleted since.
    QToolButton* button = ToolButton(command);
    if (button && button->menu()) button->menu()->popup(button->mapToGlobal(QPoint(0, button->height())));
  });
}

void MainWindow::ShowFrame(const ui::MainFrame& frame) {
  setWindowTitle(Q(frame.title));
  idle_->setText(frame.status.empty() ? IdleText() : Q(frame.status));
  if (!frame.splash.empty()) {
    if (!splash_) splash_ = std::make_unique<SplashScreen>(Q(frame.splash));
    else splash_->SetText(Q(frame.splash));
    splash_->show();
    // Lets the splash be painted although no event loop may be running; keys and clicks stay
    // queued, so no user action starts in the middle of this call.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  } else if (splash_) {
    SplashGivesWay();
  }
  if (frame.shown && !isVisible()) ShowWithMenus();
  else if (!frame.shown && isVisible() && !shown_behind_box_) hide();
}

void MainWindow::ShowBehindBox() {
  if (isVisible() || ui::Frame().title.empty()) return;
  // Keeps ShowFrame from hiding the window again while the model's frame still counts as not
  // shown.
  shown_behind_box_ = true;
  ShowWithMenus();
  if (splash_) SplashGivesWay();
}

void MainWindow::ShowWithMenus() {
  if (menus_stale_) BuildMenus();
  show();
}

// Closes the splash at once if another top-level window is on screen; otherwise leaves it up and
// lets eventFilter close it, so the screen is not empty in between.
void MainWindow::SplashGivesWay() {
  if (splash_giving_way_) return;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window != splash_.get() && OnScreen(*window)) {
      splash_.reset();
      return;
    }
  }
  splash_giving_way_ = true;
  qApp->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // An expose event also comes when a window is covered or hidden, hence the isExposed test. The
  // splash's own window is left out, as its exposure must not close it.
  if (splash_ && event->type() == QEvent::Expose && watched->isWindowType() && watched != splash_->windowHandle() &&
      static_cast<QWindow*>(watched)->isExposed()) {
    // The filter comes off before the splash is destroyed, since that sends events too. Clearing
    // the flag lets a later splash give way in the same manner.
    qApp->removeEventFilter(this);
    splash_giving_way_ = false;
    splash_.reset();
  }
  return false;
}

void MainWindow::ArrangeMinimized() {
  // Minimized task windows line up along the bottom of the document area.
  int x = 0;
  for (QMdiSubWindow* sub : area_->subWindowList()) {
    if (!sub->isMinimized()) continue;
    // In a viewport 600 high, a minimized window 30 high goes to y = 570; the next one starts
    // where it ends.
    sub->move(x, area_->viewport()->height() - sub->height());
    x += sub->width();
  }
}

void MainWindow::ShowWait(bool waiting, const QString& text) {
  wait_->setText(text);
  wait_->setVisible(waiting && !text.isEmpty());
}

// Shown for 6 seconds. The message covers the idle text meanwhile but not the wait text, which is
// a permanent widget of the status bar.
void MainWindow::Note(const QString& text) { statusBar()->showMessage(text, 6000); }

QString MainWindow::IdleText() const { return QStringLiteral("Ready"); }

// Null for a command no menu shows. The pointer holds only until the next BuildMenus, so callers
// should not keep it.
QAction* MainWindow::MenuAction(short command) const {
  auto it = menu_actions_.find(command);
  return it == menu_actions_.end() ? nullptr : it->second;
}

QToolButton* MainWindow::ToolButton(short command) const {
  auto it = tool_buttons_.find(command);
  return it == tool_buttons_.end() ? nullptr : it->second;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Qt is refused the close each time; whether the window goes is left to Quit, which first has
  // the task windows asked.
  event->ignore();
  front_.Quit();
}

}  // namespace qtui

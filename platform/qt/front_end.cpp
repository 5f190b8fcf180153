#include "platform/qt/front_end.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTableWidget>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/window_placement.h"
#include "platform/grid/grid.h"
#include "platform/qt/dialog_view.h"
#include "platform/qt/dm_view.h"
#include "platform/qt/entry_body.h"
#include "platform/qt/main_window.h"
#include "platform/qt/painted.h"
#include "platform/qt/panel_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace qtui {

namespace {

using Kind = ui::InputEvent::Kind;

QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

ui::InputEvent Event(Kind kind, short window, short field = 0, short number = 0, std::string text = {}) {
  return ui::InputEvent{kind, window, field, number, std::move(text)};
}

// The model's code of a key that means something to the model (0: none).
short KeyCode(const QKeyEvent& key) {
  const bool ctrl = key.modifiers() & Qt::ControlModifier;
  switch (key.key()) {
    case Qt::Key_Tab: return XW_KEY_TAB;
    case Qt::Key_Backtab: return XW_KEY_BACKTAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return XW_KEY_ENTER;
    case Qt::Key_Escape: return XW_KEY_ESCAPE;
    case Qt::Key_Up: return ctrl ? XW_KEY_CTRL_UP : XW_KEY_UP;
    case Qt::Key_Down:
      if (key.modifiers() & Qt::AltModifier) return XW_KEY_LIST;  // Alt+Down drops the list down, as F4
      return ctrl ? XW_KEY_CTRL_DOWN : XW_KEY_DOWN;
    case Qt::Key_Left: return XW_KEY_LEFT;
    case Qt::Key_Right: return XW_KEY_RIGHT;
    case Qt::Key_Home: return XW_KEY_HOME;
    case Qt::Key_End: return XW_KEY_END;
    case Qt::Key_PageUp: return XW_KEY_PAGE_UP;
    case Qt::Key_PageDown: return XW_KEY_PAGE_DOWN;
    default: break;
  }
  if (key.key() >= Qt::Key_F1 && key.key() <= Qt::Key_F12) return static_cast<short>(XW_KEY_F1 + (key.key() - Qt::Key_F1));
  return 0;
}

bool Printable(const QKeyEvent& key) {
  if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  return !key.text().isEmpty() && key.text().at(0).isPrint();
}

bool EditsText(short type) {
  return type == XW_ALPHA || type == XW_TEXT || xw_numeric_type(type) || type == XW_DATE;
}

// The line of a list or item of a combo whose text starts with what was typed (case ignored),
// looking from line `from` on and round (0: none).
short LineStarting(const ui::Field& field, const QString& typed, int from) {
  std::vector<std::string> texts;
  if (field.def.type == XW_CHOICE) texts = field.choices;
  else for (const ui::ListLine& line : field.lines) texts.push_back(line.text);
  const int count = static_cast<int>(texts.size());
  for (int step = 0; step < count; ++step) {
    const int line = (std::max(from, 1) - 1 + step) % count;
    if (Q(texts[static_cast<size_t>(line)]).trimmed().startsWith(typed, Qt::CaseInsensitive))
      return static_cast<short>(line + 1);
  }
  return 0;
}

// A view goes with the frame that holds it; a page goes alone.
void DeleteView(WindowView* view) {
  if (view->frame && !view->embedded) delete view->frame;
  else delete view;
}

WindowView* ViewOf(QWidget* widget) {
  for (; widget; widget = widget->parentWidget())
    if (auto* view = dynamic_cast<WindowView*>(widget)) return view;
  return nullptr;
}

// An entry window's task window as its placement, kept per user, sees it: its rectangle in the
// document area, which is its screen.
class TaskFramePlacement final : public arPlacedWindow {
 public:
  explicit TaskFramePlacement(QMdiSubWindow& frame) : frame_(frame) {}

  tagWINDOWPLACEMENT GetWindowPlacement() const override {
    tagWINDOWPLACEMENT placement;
    placement.length = 44;
    placement.showCmd = frame_.isMaximized() ? SW_SHOWMAXIMIZED : frame_.isMinimized() ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
    const QRect normal = frame_.isMaximized() || frame_.isMinimized() ? frame_.normalGeometry() : frame_.geometry();
    placement.rcNormalPosition = {normal.left(), normal.top(), normal.right() + 1, normal.bottom() + 1};
    return placement;
  }
  void SetWindowPlacement(const tagWINDOWPLACEMENT& placement) override {
    const RECT& normal = placement.rcNormalPosition;
    frame_.showNormal();
    frame_.setGeometry(normal.left, normal.top, normal.right - normal.left, normal.bottom - normal.top);
    ShowDeferred(placement.showCmd);
  }
  // The frame stands where it was placed to fit.
  void ShowNormal(bool) override {}
  void ShowDeferred(unsigned show_command) override {
    if (show_command == SW_SHOWMAXIMIZED) frame_.showMaximized();
    else if (show_command == SW_SHOWMINIMIZED) frame_.showMinimized();
  }
  RECT Screen() const override {
    const QWidget* area = frame_.mdiArea() ? frame_.mdiArea()->viewport() : nullptr;
    return area ? RECT{0, 0, area->width(), area->height()} : RECT{};
  }

 private:
  QMdiSubWindow& frame_;
};

}  // namespace

struct FrontEnd::KeptPlacement {
  TaskFramePlacement frame;
  CWindowPlacement placement;
  KeptPlacement(QMdiSubWindow& sub, const std::string& name) : frame(sub), placement(frame, name, true) {}
};

FrontEnd::FrontEnd() : main_(std::make_unique<MainWindow>(*this)) {
  qApp->installEventFilter(this);
  connect(main_->Area(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
    // The user brought another task window forward: the cursor goes into it.
    if (presenting_ || !sub) return;
    auto* view = dynamic_cast<WindowView*>(sub->widget());
    if (!view || view->Handle() == ui::InputWindow()) return;
    const ui::Window* window = ui::FindWindow(view->Handle());
    if (!window) return;
    short field = window->active_field;
    if (!window->FindField(field) || !window->FindField(field)->Enterable()) field = 0;
    for (auto it = window->fields.begin(); field == 0 && it != window->fields.end(); ++it)
      if (it->second.Enterable()) field = it->first;
    if (field) Act(Event(Kind::Focus, view->Handle(), field));
  });
  ui::AddObserver(this);
  // Attached documents open in the desktop's program for them, as a file (never a command).
  ui::SetDocumentOpener([](const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
  });
  for (short handle : ui::OpenWindows())
    if (const ui::Window* window = ui::FindWindow(handle)) WindowOpened(*window);
  FrameChanged(ui::Frame());
}

FrontEnd::~FrontEnd() {
  ui::SetDocumentOpener(nullptr);
  ui::RemoveObserver(this);
  qApp->removeEventFilter(this);
  placements_.clear();  // kept while the frames still stand
  if (wait_cursor_) QApplication::restoreOverrideCursor();
  // Pages first: they live inside their key panel's task window, which takes its children along.
  std::vector<WindowView*> pages, others;
  for (auto& [handle, view] : views_) (view->embedded ? pages : others).push_back(view);
  for (WindowView* view : pages) DeleteView(view);
  for (WindowView* view : others) DeleteView(view);
}

// --- What the model tells ----------------------------------------------------------------

void FrontEnd::WindowOpened(const ui::Window& window) {
  if (window.kind == ui::WindowKind::MessageBox) {
    if (main_) main_->ShowBehindBox();
    // A box of a run that shows its progress (its result, a question) stands alone: the
    // progress dialog gives way until the run shows progress again.
    if (progress_) progress_->hide();
    views_[window.handle] = new MessageBoxView(*this, window);
  } else if (const qvDialogResource* dialog = qv_dialog_of_window(window.handle)) {
    // A dialog of a dialog resource: its controls at their dialog-unit places.
    views_[window.handle] = new DialogView(*this, window, *dialog);
  } else if (window.notebook) {
    views_[window.handle] = new NotebookView(*this, window);
  } else {
    views_[window.handle] = new PanelView(*this, window);
  }
}

void FrontEnd::WindowClosed(short window) {
  setup_bodies_.erase(window);
  entry_bodies_.erase(window);
  placements_.erase(window);  // kept for the next time, while its frame still stands
  auto it = views_.find(window);
  if (it == views_.end()) return;
  WindowView* view = it->second;
  views_.erase(it);
  // Windows still open inside the frame that goes with this one leave it first: they are
  // placed again on their own.
  if (view->frame && !view->embedded)
    for (auto& [handle, other] : views_)
      if (other->frame == view->frame) {
        other->hide();
        other->setParent(nullptr);
        other->frame = nullptr;
        other->embedded = false;
      }
  DeleteView(view);
}

void FrontEnd::WindowChanged(const ui::Window& window) {
  if (WindowView* view = View(window.handle)) {
    view->Update(window);
    if (view->embedded) view->setVisible(!window.def.hidden);
    else if (view->frame) view->frame->setVisible(!window.def.hidden);
    if (auto body = setup_bodies_.find(window.handle); body != setup_bodies_.end()) body->second->Sync(window);
  }
}

void FrontEnd::FieldShown(const ui::Window& window, const ui::Field& field) {
  if (WindowView* view = View(window.handle)) view->ShowField(window, field);
}

void FrontEnd::FocusChanged(short window, short) {
  if (const ui::Window* w = ui::FindWindow(window))
    if (WindowView* view = View(window)) view->Update(*w);
}

void FrontEnd::MessageShown(const ui::Message& message) {
  // A status text shows on its panel; one without a panel to show it goes to the status bar.
  if (message.type == XW_MSG_STATUS && !message.background && !View(message.window)) main_->Note(Q(message.text));
}

void FrontEnd::MenusChanged() { main_->MenusChanged(); }
void FrontEnd::DropDownShown(short command) { main_->ShowDropDown(command); }

void FrontEnd::FrameChanged(const ui::MainFrame& frame) { main_->ShowFrame(frame); }

void FrontEnd::WaitChanged(bool waiting, const std::string& text) {
  if (waiting && !wait_cursor_) QApplication::setOverrideCursor(Qt::WaitCursor);
  if (!waiting && wait_cursor_) QApplication::restoreOverrideCursor();
  wait_cursor_ = waiting;
  main_->ShowWait(waiting, Q(text));
  // The program works without taking input meanwhile: let the cursor and the text show.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void FrontEnd::ProgressChanged(const ui::Progress* progress) {
  if (!progress) {
    progress_.reset();
    return;
  }
  if (!progress_) {
    progress_ = std::make_unique<QProgressDialog>(main_.get());
    progress_->setWindowModality(Qt::ApplicationModal);
    progress_->setMinimumDuration(0);
    progress_->setAutoReset(false);
    progress_->setAutoClose(false);
    progress_->setRange(0, 100);
    // Cancel asks the run to stop, as Escape does; the run decides when it stops.
    connect(progress_.get(), &QProgressDialog::canceled, this,
            [this] { Act({ui::InputEvent::Kind::Key, 0, 0, XW_KEY_ESCAPE, {}}); });
  }
  progress_->setWindowTitle(Q(progress->title));
  progress_->setLabelText(Q(progress->step));
  progress_->setValue(progress->percent);
  progress_->show();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void FrontEnd::Beeped() { QApplication::beep(); }

// --- Showing -----------------------------------------------------------------------------

WindowView* FrontEnd::View(short window) const {
  auto it = views_.find(window);
  return it == views_.end() ? nullptr : it->second;
}

QWidget* FrontEnd::FieldWidget(short window, short field) const {
  WindowView* view = View(window);
  return view ? view->FieldWidget(field) : nullptr;
}

QPushButton* FrontEnd::ButtonWidget(short window, short button) const {
  WindowView* view = View(window);
  return view ? view->ButtonWidget(button) : nullptr;
}

QWidget* FrontEnd::Frame(short window) const {
  WindowView* view = View(window);
  return view ? view->frame : nullptr;
}

namespace {

// The name filters of Qt's file dialog from the model's filter ("Text Files (*.txt)|*.txt||"):
// every other part is a name, the one after it its patterns.
QStringList NameFilters(const std::string& filter) {
  QStringList names;
  const QStringList parts = Q(filter).split(u'|');
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    if (!parts[i].isEmpty()) names << parts[i];
  names << QStringLiteral("All Files (*)");
  return names;
}

}  // namespace

// A file dialog of the model is Qt's file dialog: the file chosen is typed into the model's
// path field and accepted, as a macro's "file" does; closing it cancels.
void FrontEnd::PlaceFileDialog(WindowView& view, const ui::Window& window) {
  auto* dialog = new QFileDialog(main_.get(), Q(window.title));
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(window.file_dialog_save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog->setFileMode(window.file_dialog_folder ? QFileDialog::Directory
                      : window.file_dialog_save ? QFileDialog::AnyFile
                                                : QFileDialog::ExistingFile);
  if (window.file_dialog_folder) dialog->setOption(QFileDialog::ShowDirsOnly);
  const ui::Field* filter = window.FindField(2);
  dialog->setNameFilters(NameFilters(filter ? filter->text : ""));
  if (const ui::Field* path = window.FindField(1); path && !path->text.empty()) dialog->selectFile(Q(path->text));
  // The model's window stays out of sight inside the dialog, which it goes with.
  view.setParent(dialog);
  view.hide();
  view.frame = dialog;
  const short handle = view.Handle();
  connect(dialog, &QFileDialog::fileSelected, this, [this, handle](const QString& file) {
    Act(Event(Kind::Type, handle, 1, 0, file.toStdString()));
    Act(Event(Kind::Button, handle, 0, 3));
  });
  connect(dialog, &QDialog::rejected, this, [this, handle] { Act(Event(Kind::Button, handle, 0, 1)); });
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->show();
}

QFileDialog* FrontEnd::FileDialog(short window) const {
  WindowView* view = View(window);
  return view ? qobject_cast<QFileDialog*>(view->frame) : nullptr;
}

// Message boxes, windows read modally and modal panels are dialogs over the main window; the
// other windows are task windows in its document area.
void FrontEnd::Place(WindowView& view) {
  const ui::Window* window = ui::FindWindow(view.Handle());
  if (!window) return;
  if (window->file_dialog) {
    PlaceFileDialog(view, *window);
    return;
  }
  // A window drawn in a dialog's stands under the dialog's own panel (a hub's panel of dates).
  if (WindowView* owner = window->drawn_in ? View(window->drawn_in) : nullptr; owner && owner->frame) {
    if (auto* dialog = dynamic_cast<DialogFrame*>(owner->frame)) {
      dialog->layout()->addWidget(&view);
      view.frame = dialog;
      view.embedded = true;
      view.Update(*window);
      view.setVisible(!window->def.hidden);
      CentreOverMain(*dialog);
      return;
    }
  }
  if (view.IsMessageBox() || ui::ReadOf(view.Handle()) != ui::Read::None || window->def.modal) {
    auto* dialog = new DialogFrame(main_.get(), *this, view.Handle());
    dialog->layout()->addWidget(&view);
    view.frame = dialog;
    view.Update(*window);
    CentreOverMain(*dialog);
    dialog->setVisible(!window->def.hidden);
    return;
  }
  if (const short owner = TaskOwner(view.Handle()); owner != view.Handle() || LeadsEntry(owner)) {
    PlaceInEntry(view, owner);
    return;
  }
  // A page of a record-setup window shows under its key panel, in the key panel's task window.
  if (window->setup_key) {
    WindowView* key = View(window->setup_key);
    if (key && !key->frame) Place(*key);
    auto body = setup_bodies_.find(window->setup_key);
    if (body != setup_bodies_.end() && key && key->frame) {
      view.embedded = true;
      view.frame = key->frame;
      body->second->ShowPage(view);
      view.Update(*window);
      key->frame->adjustSize();
      return;
    }
  }
  auto* sub = new TaskFrame(*this, view.Handle());
  sub->setWindowIcon(sub->style()->standardIcon(QStyle::SP_FileIcon));
  if (!window->pages.empty()) {
    auto* body = new SetupBody(*this, view);
    setup_bodies_[view.Handle()] = body;
    body->Sync(*window);
    sub->setWidget(body);
  } else {
    sub->setWidget(&view);
  }
  sub->setAttribute(Qt::WA_DeleteOnClose, false);
  view.frame = sub;
  main_->Area()->addSubWindow(sub);
  view.Update(*window);
  sub->adjustSize();
  if (window->def.row > 0 || window->def.column > 0) {
    const Cell cell = GridCell();
    sub->move(std::max(0, window->def.column - 1) * cell.width, std::max(0, window->def.row - 1) * cell.height);
  }
  KeepInside(*sub);
  sub->setVisible(!window->def.hidden);
}

void FrontEnd::CentreOverMain(QWidget& dialog) const {
  dialog.adjustSize();
  const QRect over = main_->isVisible() ? main_->geometry()
                                        : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                                            : QRect(0, 0, 1024, 768));
  dialog.move(over.center() - dialog.rect().center());
}

bool FrontEnd::LeadsEntry(short window) {
  for (short handle : ui::OpenWindows())
    if (handle != window && TaskOwner(handle) == window) return true;
  return false;
}

// The windows of an entry window make one task window: its button panel and grids in an
// entry body. A lead placed alone before its grids were made moves into the body.
void FrontEnd::PlaceInEntry(WindowView& view, short owner) {
  auto body = entry_bodies_.find(owner);
  if (body == entry_bodies_.end()) {
    auto* sub = new TaskFrame(*this, owner);
    sub->setWindowIcon(sub->style()->standardIcon(QStyle::SP_FileIcon));
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    body = entry_bodies_.emplace(owner, new EntryBody(sub)).first;
    sub->setWidget(body->second);
    main_->Area()->addSubWindow(sub);
    QPoint place;
    if (WindowView* lead = View(owner); lead && lead != &view) {
      if (auto* alone = qobject_cast<QMdiSubWindow*>(lead->frame)) {
        place = alone->pos();
        alone->setWidget(nullptr);
        lead->frame = nullptr;
        delete alone;
      }
      if (!lead->frame) JoinEntry(*lead, owner);
    }
    if (const ui::Window* window = ui::FindWindow(owner); window && place.isNull()) {
      const Cell cell = GridCell();
      place = QPoint(std::max(0, window->def.column - 1) * cell.width, std::max(0, window->def.row - 1) * cell.height);
    }
    sub->move(place);
  }
  JoinEntry(view, owner);
  view.frame->show();
  unfitted_.insert(view.frame);
}

void FrontEnd::JoinEntry(WindowView& view, short owner) {
  EntryBody* body = entry_bodies_.at(owner);
  const short handle = view.Handle();
  if (const short grid = xg_grid_of_window(handle)) {
    if (auto* panel = dynamic_cast<PanelView*>(&view)) panel->SetFlush();
    // The grids stand as the windows of their first column do on the screen, top to bottom.
    const short header = xg_header_window(grid);
    const ui::Window* first = ui::FindWindow(header ? header : xg_grid_window(grid));
    body->AddGrid(view, first ? first->def.row * 1000 + first->def.column : grid,
                  header == handle && xg_grid_window(grid) != handle);
  } else if (handle != owner) {
    body->AddHead(view);
  } else {
    body->SetPanel(view);
  }
  view.frame = body->parentWidget();
  view.embedded = handle != owner;
  if (const ui::Window* window = ui::FindWindow(handle)) {
    view.Update(*window);
    view.setVisible(!window->def.hidden);
  }
}

QSize FrontEnd::Room() const {
  if (!main_->isVisible() && QGuiApplication::primaryScreen())
    return QGuiApplication::primaryScreen()->availableGeometry().size();
  return main_->Area()->viewport()->size();
}

void FrontEnd::KeepInside(QMdiSubWindow& sub) const {
  const QSize room = Room();
  sub.move(std::clamp(sub.x(), 0, std::max(0, room.width() - sub.width())),
           std::clamp(sub.y(), 0, std::max(0, room.height() - sub.height())));
}

void FrontEnd::Refit(QWidget& frame) {
  auto* sub = qobject_cast<QMdiSubWindow*>(&frame);
  if (!sub || !dynamic_cast<EntryBody*>(sub->widget())) {
    frame.adjustSize();
    return;
  }
  // As large as its parts, as far as the document area has room; the parts scroll in the rest.
  sub->layout()->activate();
  sub->resize(sub->sizeHint().boundedTo(Room()));
  KeepInside(*sub);
  sub->layout()->activate();
  static_cast<EntryBody*>(sub->widget())->Balance();
}

// Shows where input goes now: new windows placed, the input window in front, Qt's focus where
// the model's cursor is.
void FrontEnd::Present() {
  presenting_ = true;
  for (auto& [handle, view] : views_)
    if (!view->frame) Place(*view);
  // Entry windows that took new parts take their size once the parts laid themselves out.
  if (!unfitted_.empty()) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // A frame the user placed before keeps the place and size it was left with.
    for (const auto& [owner, kept] : placements_)
      if (kept->placement.Restored()) unfitted_.erase(entry_bodies_.count(owner) ? entry_bodies_[owner]->parentWidget() : nullptr);
    for (QWidget* frame : unfitted_) Refit(*frame);
    unfitted_.clear();
    // An entry window opens where the user left it last.
    for (const auto& [owner, body] : entry_bodies_)
      if (!placements_.count(owner))
        if (const ui::Window* window = ui::FindWindow(owner))
          placements_.emplace(owner, std::make_unique<KeptPlacement>(*static_cast<QMdiSubWindow*>(body->parentWidget()),
                                                                     "Entry " + window->library + " " + window->panel));
  }
  const short input = ui::InputWindow();
  WindowView* view = View(input);
  const ui::Window* window = ui::FindWindow(input);
  if (view && window && view->frame) {
    if (auto* sub = dynamic_cast<QMdiSubWindow*>(view->frame)) {
      main_->Area()->setActiveSubWindow(sub);
      if (main_->isVisible()) main_->activateWindow();
    } else {
      view->frame->raise();
      view->frame->activateWindow();
    }
    // Qt's file dialog keeps its own focus: the model's window is hidden inside it.
    QWidget* target = window->file_dialog ? nullptr : view->FocusTarget(*window);
    if (target && !target->hasFocus()) target->setFocus(Qt::OtherFocusReason);
    // The cursor's field scrolls into sight in the parts of an entry window that scroll.
    for (QWidget* part = target ? target->parentWidget() : nullptr; part && part != view->frame; part = part->parentWidget())
      if (auto* scroll = qobject_cast<QScrollArea*>(part)) scroll->ensureWidgetVisible(target, 4, 0);
    // A field entered by the keyboard has its text selected, so that typing replaces it, as in
    // a spreadsheet; a click leaves the cursor where it was clicked.
    if (entered_.window != input || entered_.field != window->active_field) {
      entered_ = {input, window->active_field};
      typed_ = {};
      if (auto* edit = qobject_cast<QLineEdit*>(target); edit && !by_mouse_) edit->selectAll();
    }
  }
  presenting_ = false;
}

// --- Input ---------------------------------------------------------------------------------

void FrontEnd::CommitEdits() {
  for (auto& [handle, view] : views_)
    if (std::optional<ui::InputEvent> typed = view->TakeEdit()) queue_.push_back(std::move(*typed));
}

void FrontEnd::Act(ui::InputEvent event) {
  if (ended_ || presenting_) return;  // what Qt does while the model's state is shown is no user's
  CommitEdits();
  queue_.push_back(std::move(event));
}

void FrontEnd::Quit() {
  quitting_ = true;
  quit_target_ = 0;
}

void FrontEnd::End() {
  ended_ = true;
  queue_.clear();
}

const ui::InputEvent* FrontEnd::Peek() {
  if (queue_.empty() && !ended_) QCoreApplication::processEvents(QEventLoop::AllEvents);
  return queue_.empty() || ended_ ? nullptr : &queue_.front();
}

std::optional<ui::InputEvent> FrontEnd::Next() {
  if (ended_) return std::nullopt;
  Present();
  ExitWhenPaintedIfAsked();
  if (const QString path = qEnvironmentVariable("AR_SCREENSHOT"); !path.isEmpty()) {
    // A picture is all such a run is for: it ends at once, whatever window waits.
    TakeScreenshot(path);
    std::fflush(nullptr);
    std::_Exit(0);
  }
  while (queue_.empty() && !ended_) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (!queue_.empty() || ended_) break;
    if (quitting_ && ui::ReadOf(ui::InputWindow()) != ui::Read::Box) {
      // Closing the main window asks each task window to close, the top one first; one that
      // stays open ends the quitting.
      if (quit_target_ && ui::FindWindow(quit_target_)) {
        quitting_ = false;
        continue;
      }
      const std::vector<short> open = ui::OpenWindows();
      auto top = std::find_if(open.rbegin(), open.rend(), [](short h) {
        const ui::Window* w = ui::FindWindow(h);
        return w && w->kind != ui::WindowKind::MessageBox;
      });
      if (top == open.rend()) {
        End();
        break;
      }
      quit_target_ = *top;
      Act(Event(Kind::Close, *top));
      break;
    }
    if (idle_) {
      std::function<void()> idle = idle_;
      idle();
      continue;
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  if (queue_.empty()) return std::nullopt;
  ui::InputEvent event = std::move(queue_.front());
  queue_.pop_front();
  return event;
}

void FrontEnd::Refused(const ui::InputEvent& event, const std::string& reason) {
  // What the user did after the refused action depended on it.
  queue_.clear();
  main_->Note(Q(reason));
  // The window shows the model's values again (a refused typing loses its text).
  const short handle = event.window ? event.window : ui::InputWindow();
  if (const ui::Window* window = ui::FindWindow(handle))
    if (WindowView* view = View(handle)) view->Update(*window);
}

short FrontEnd::TaskOwner(short window) {
  // A window drawn in another's stands alone again once that one is gone.
  if (const ui::Window* w = ui::FindWindow(window); w && w->drawn_in && ui::FindWindow(w->drawn_in))
    return TaskOwner(w->drawn_in);
  const short grid = xg_grid_of_window(window);
  if (!grid) return window;
  const short buttons = xg_button_window(grid);
  return buttons ? buttons : xg_grid_window(grid);
}

std::pair<short, short> FrontEnd::ButtonForKey(const WindowView& view, QChar letter) const {
  if (const short button = view.ButtonForKey(letter)) return {view.Handle(), button};
  const short owner = TaskOwner(view.Handle());
  for (short handle : ui::OpenWindows()) {
    if (handle == view.Handle() || TaskOwner(handle) != owner) continue;
    if (WindowView* other = View(handle))
      if (const short button = other->ButtonForKey(letter)) return {handle, button};
  }
  return {0, 0};
}

short FrontEnd::MatchTyped(short window, const ui::Field& field, QChar typed) {
  if (typed_.window != window || typed_.field != field.def.number) typed_ = {window, field.def.number, {}};
  const int current = static_cast<int>(field.value.number);
  // What was typed so far, one more letter: the current line while it still matches.
  if (const short line = typed_.text.isEmpty() ? 0 : LineStarting(field, typed_.text + typed, current)) {
    typed_.text += typed;
    return line;
  }
  // A first letter, or nothing starts so: the letter starts over, on the next line it begins
  // (the same letter again steps through the lines that begin with it).
  if (const short line = LineStarting(field, QString(typed), current + 1)) {
    typed_.text = typed;
    return line;
  }
  QApplication::beep();
  return 0;
}

void FrontEnd::ShowChoices(QWidget* under, short window, const ui::Field& field) {
  if (auto* combo = qobject_cast<QComboBox*>(under)) {
    combo->showPopup();
    return;
  }
  // A cell of a grid: its items in a menu under it, without a parent so that its keys stay its own.
  auto* menu = new QMenu;
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setFont(under->font());
  for (size_t i = 0; i < field.choices.size(); ++i) {
    QAction* item = menu->addAction(Q(field.choices[i]));
    const auto line = static_cast<short>(i + 1);
    connect(item, &QAction::triggered, this, [this, window, number = field.def.number, line] {
      Act(Event(Kind::Select, window, number, line));
    });
    if (line == static_cast<short>(field.value.number)) menu->setActiveAction(item);
  }
  menu->popup(under->mapToGlobal(QPoint(0, under->height())));
}

bool FrontEnd::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::MouseButtonPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  WindowView* view = widget && !presenting_ && !ended_ ? ViewOf(widget) : nullptr;
  if (!view) return false;
  const short handle = view->Handle();
  const ui::Window* window = ui::FindWindow(handle);
  if (!window) return type != QEvent::MouseButtonPress;

  if (type == QEvent::MouseButtonPress) {
    by_mouse_ = true;
    // A click into a field moves the model's cursor there; the widget goes on as usual.
    const short field = view->FieldOf(widget);
    const ui::Field* f = field ? window->FindField(field) : nullptr;
    if (f && f->Enterable() && !(handle == ui::InputWindow() && window->active_field == field))
      Act(Event(Kind::Focus, handle, field));
    return false;
  }

  const auto& key = *static_cast<QKeyEvent*>(event);
  // What a key does beside the model's events happens on its press, not on the shortcut check
  // that comes first.
  const bool press = type == QEvent::KeyPress;
  if (press) by_mouse_ = false;
  // On a notebook's table Space is the table's (a key on the focused row), and so are the line
  // keys, which move its row.
  const bool line_key = key.key() == Qt::Key_Up || key.key() == Qt::Key_Down || key.key() == Qt::Key_Home ||
                        key.key() == Qt::Key_End || key.key() == Qt::Key_PageUp || key.key() == Qt::Key_PageDown;
  if (dynamic_cast<NotebookView*>(view) &&
      (key.key() == Qt::Key_Space || (line_key && qobject_cast<QTableWidget*>(widget))))
    return false;
  const Qt::KeyboardModifiers modifiers = key.modifiers();
  const short code = KeyCode(key);
  std::vector<ui::InputEvent> actions;
  bool take = true;  // false: the widget handles the key itself
  QChar letter;
  if (key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z) letter = QChar(u'a' + (key.key() - Qt::Key_A));
  else if (key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9) letter = QChar(u'0' + (key.key() - Qt::Key_0));
  const bool alt = (modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier);

  if (view->IsMessageBox()) {
    auto* box = static_cast<MessageBoxView*>(view);
    if (code == XW_KEY_ENTER) {
      const short focused = box->FocusedButton();
      actions.push_back(focused ? Event(Kind::Answer, handle, 0, focused) : Event(Kind::Key, handle, 0, code));
    } else if (code == XW_KEY_ESCAPE) {
      actions.push_back(Event(Kind::Key, handle, 0, code));
    } else if (!letter.isNull() && (alt || Printable(key))) {
      if (const short button = view->ButtonForKey(letter)) actions.push_back(Event(Kind::Answer, handle, 0, button));
    } else if (code == XW_KEY_TAB || code == XW_KEY_BACKTAB || code == XW_KEY_LEFT || code == XW_KEY_RIGHT ||
               key.key() == Qt::Key_Space) {
      take = false;  // the focus moves between the buttons; Space presses one
    }
  } else {
    const short field = view->FieldOf(widget);
    const ui::Field* f = field ? window->FindField(field) : nullptr;
    const short field_type = f ? f->def.type : 0;
    const bool choice = field_type == XW_LIST || field_type == XW_CHOICE;
    auto* line_edit = qobject_cast<QLineEdit*>(widget);
    if (alt && !letter.isNull()) {
      // A button's access key, of this window or another of its task window; any other key goes
      // to the menu bar.
      if (const auto [owner, button] = ButtonForKey(*view, letter); button) actions.push_back(Event(Kind::Button, owner, 0, button));
      else take = false;
    } else if (ui::ReadOf(handle) == ui::Read::Key) {
      // A key read takes every key as it comes.
      if (code) actions.push_back(Event(Kind::Key, handle, 0, code));
      else if (Printable(key)) actions.push_back(Event(Kind::Char, handle, 0, 0, key.text().left(1).toStdString()));
    } else if (code == XW_KEY_ESCAPE && press && view->RevertEdit()) {
      // Escape first takes back what was typed into the field.
    } else if (code == XW_KEY_ESCAPE && xg_grid_of_window(handle) && TaskOwner(handle) != handle) {
      // A grid of an entry window: Escape closes the entry window, as its frame's close does.
      actions.push_back(Event(Kind::Close, TaskOwner(handle)));
    } else if (key.key() == Qt::Key_F2 && line_edit && !line_edit->isReadOnly() && !choice) {
      // Edits in place: the text stays, the cursor at its end.
      if (press) {
        line_edit->deselect();
        line_edit->end(false);
      }
    } else if (code == XW_KEY_LIST && field_type == XW_CHOICE) {
      if (press) ShowChoices(widget, handle, *f);
    } else if (code) {
      const bool local = (EditsText(field_type) && (code == XW_KEY_LEFT || code == XW_KEY_RIGHT || code == XW_KEY_HOME ||
                                                    code == XW_KEY_END)) ||
                         (field_type == XW_TEXT && (code == XW_KEY_UP || code == XW_KEY_DOWN ||
                                                    (code == XW_KEY_ENTER && (modifiers & Qt::ShiftModifier))));
      if (local) take = false;
      else actions.push_back(Event(Kind::Key, handle, 0, code));
    } else if (field_type == XW_LIST && key.key() == Qt::Key_Space) {
      actions.push_back(Event(Kind::Toggle, handle, field, 0));
    } else if (choice && (key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Delete)) {
      if (press && typed_.field == field && typed_.window == handle) typed_.text.chop(1);
    } else if (choice && Printable(key)) {
      if (const short line = press ? MatchTyped(handle, *f, key.text().at(0)) : 0;
          line && line != static_cast<short>(f->value.number))
        actions.push_back(Event(Kind::Select, handle, field, line));
    } else if (field_type == 0 && Printable(key)) {
      // Nothing to type into.
    } else {
      take = false;
    }
  }
  if (!take) return false;
  if (type == QEvent::ShortcutOverride) {
    event->accept();
    return true;
  }
  for (ui::InputEvent& action : actions) Act(std::move(action));
  return true;
}

// --- Screenshots ---------------------------------------------------------------------------

namespace {

// A window as the screen shows it: a title bar over its contents (a splash screen has none).
QPixmap Decorated(QWidget* window) {
  const QPixmap inside = window->grab();
  if (dynamic_cast<QSplashScreen*>(window)) return inside;
  constexpr int kTitle = 28;
  QPixmap picture(inside.width() + 2, inside.height() + kTitle + 1);
  picture.fill(QColor(0x2c, 0x3e, 0x50));
  QPainter painter(&picture);
  QFont font = QApplication::font();
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRect(10, 0, inside.width() - 20, kTitle), Qt::AlignVCenter | Qt::AlignLeft, window->windowTitle());
  painter.drawPixmap(1, kTitle, inside);
  return picture;
}

}  // namespace

void FrontEnd::TakeScreenshot(const QString& path) {
  WaitUntilPainted();
  std::vector<QWidget*> windows;
  if (main_->isVisible()) windows.push_back(main_.get());
  if (SplashScreen* splash = main_->Splash(); splash && splash->isVisible()) windows.push_back(splash);
  for (short handle : ui::OpenWindows())
    if (WindowView* view = View(handle); view && view->frame && view->frame->isWindow() && view->frame->isVisible())
      windows.push_back(view->frame);
  if (windows.empty()) return;
  QRect area;
  for (QWidget* w : windows) area |= QRect(w->pos(), Decorated(w).size());
  QPixmap picture(area.size());
  picture.fill(QColor(0x5a, 0x64, 0x6e));
  QPainter painter(&picture);
  for (QWidget* w : windows) painter.drawPixmap(w->pos() - area.topLeft(), Decorated(w));
  painter.end();
  picture.save(path, "PNG");
}

}  // namespace qtui

#if defined(__SANITIZE_ADDRESS__)
// Qt's font and desktop-bus libraries keep their caches until the process ends; the leak
// checker of sanitizer builds is told so, for every program that draws with Qt.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
#endif

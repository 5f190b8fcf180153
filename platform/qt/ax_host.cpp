/*
 * Runs a dialog around a control it does not own, turning the control's events into changes of
 * size, title and result. DoModal sizes the dialog, puts its kept placement back and then runs the
 * loop; closing and cancelling both lead to EndHost, which keeps the placement and leaves the loop
 * with the stored result. An adapter lets the placement code read and move the dialog through
 * window-placement structures. The control must outlive the host, whose destructor still calls it.
 */
#include "platform/qt/ax_host.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <utility>

#include "platform/base/debug.h"

namespace {

// The dialog as a placement sees it. Its rectangle is the dialog's own, without the frame the
// window system adds, so that a rectangle kept is the one put back.
class arDialogPlacement final : public arPlacedWindow {
 public:
  explicit arDialogPlacement(QDialog& dialog) : dialog_(dialog) {}

  tagWINDOWPLACEMENT GetWindowPlacement() const override {
    tagWINDOWPLACEMENT placement;
    placement.length = 44;
    // Minimized is tested first, so a dialog that is both minimized and maximized is reported as
    // minimized.
    const Qt::WindowStates state = dialog_.windowState();
    placement.showCmd = (state & Qt::WindowMinimized)   ? SW_SHOWMINIMIZED
                        : (state & Qt::WindowMaximized) ? SW_SHOWMAXIMIZED
                                                        : SW_SHOWNORMAL;
    // While maximized or minimized, geometry() is not the rectangle to go back to, so the normal
    // one is asked for.
    const QRect normal = placement.showCmd == SW_SHOWNORMAL ? dialog_.geometry() : dialog_.normalGeometry();
    // Right and bottom lie one past the last pixel: left 100 and width 400 give 500, and
    // SetWindowPlacement subtracts back to 400. QRect::right() would give 499 and lose a pixel on
    // each round.
    placement.rcNormalPosition = {normal.left(), normal.top(), normal.left() + normal.width(),
                                  normal.top() + normal.height()};
    return placement;
  }
  void SetWindowPlacement(const tagWINDOWPLACEMENT& placement) override {
    const RECT& normal = placement.rcNormalPosition;
    // The state is cleared first so that the rectangle is set as the normal one; a dialog then
    // maximized returns to it.
    dialog_.setWindowState(Qt::WindowNoState);
    dialog_.setGeometry(normal.left, normal.top, normal.right - normal.left, normal.bottom - normal.top);
    if (placement.showCmd == SW_SHOWMAXIMIZED) dialog_.setWindowState(Qt::WindowMaximized);
    if (placement.showCmd == SW_SHOWMINIMIZED) dialog_.setWindowState(Qt::WindowMinimized);
  }
  void ShowNormal(bool centre) override {
    dialog_.setWindowState(Qt::WindowNoState);
    if (centre) {
      const QWidget* owner = dialog_.parentWidget();
      const QRect area = owner ? owner->window()->geometry() : ScreenArea();
      // rect() starts at 0,0, so its centre is the offset from the dialog's corner. A 400 by 300
      // dialog over a 1000 by 800 owner at 0,0 goes to 300,250.
      dialog_.move(area.center() - dialog_.rect().center());
    }
    // A dialog not yet shown comes up on top when its loop shows it.
    if (dialog_.isVisible()) {
      dialog_.raise();
      dialog_.activateWindow();
    }
  }
  void ShowDeferred(unsigned show_command) override {
    QDialog* dialog = &dialog_;
    // The call waits for the event loop. It captures the dialog and not this adapter, which may be
    // gone by then, and with the dialog as context it is dropped if the dialog is destroyed first.
    QMetaObject::invokeMethod(
        dialog,
        [dialog, show_command] {
          if (show_command == SW_SHOWMAXIMIZED) dialog->showMaximized();
          else if (show_command == SW_SHOWMINIMIZED) dialog->showMinimized();
          else dialog->showNormal();
        },
        Qt::QueuedConnection);
  }
  RECT Screen() const override {
    const QRect area = ScreenArea();
    return {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
  }

 private:
  static QRect ScreenArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
  }
  QDialog& dialog_;
};

}  // namespace

CAxHostBase::CAxHostBase(arAxControlUI* control, QWidget* owner, QString placement_base)
    : QDialog(owner), control_(control), placement_base_(std::move(placement_base)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (control_ && control_->Window()) layout->addWidget(control_->Window());
}

CAxHostBase::~CAxHostBase() {
  SavePlacement();
  // Adding the window to the layout made it a child of the dialog, and Qt deletes children with
  // their parent; taking it out leaves it to the control.
  if (control_ && control_->Window()) control_->Window()->setParent(nullptr);
}

bool CAxHostBase::CreatePlacement() {
  QString name = placement_base_;
  QString part;
  // Base "picker" and part "list" give "picker:list"; if the control has no part, the base stands
  // alone.
  if (control_ && control_->PlacementName(&part)) name = name.isEmpty() ? part : name + ":" + part;
  if (name.isEmpty()) return false;
  if (!placed_) placed_ = std::make_unique<arDialogPlacement>(*this);
  placement_ = std::make_unique<CWindowPlacement>(*placed_, name.toStdString(), restore_);
  return placement_->Restored();
}

void CAxHostBase::OnControlClose(int result) {
  result_ = result;
  // The control has already decided to close, so closeEvent must not ask it again.
  ask_before_close_ = false;
  // Queued, so the control's event handler returns before the dialog starts to close.
  QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

void CAxHostBase::OnControlResize(int width, int height) {
  ApplyPreferredSize(false);
  QWidget* window = control_ ? control_->Window() : nullptr;
  const QSize now = window ? window->size() : size();
  // Only the difference is added, which keeps whatever surrounds the control: a dialog of 420 by
  // 330 around a control of 400 by 300 that asks for 500 by 300 becomes 520 by 330.
  resize(size() + QSize(width - now.width(), height - now.height()));
}

void CAxHostBase::OnControlCaptionChanged() {
  if (control_) setWindowTitle(control_->Caption());
}

void CAxHostBase::OnControlError(bool has_error_info) {
  if (has_error_info) OnControlClose(2);
}

void CAxHostBase::closeEvent(QCloseEvent* event) {
  if (ask_before_close_ && control_ && !control_->CanClose()) {
    event->ignore();
    return;
  }
  event->ignore();  // the host ends the loop itself, with its result
  EndHost();
}

void CAxHostBase::EndHost() { hide(); }

void CAxHostBase::ApplyPreferredSize(bool resize_now) {
  bool dialog_units = false;
  int width = 0, height = 0;
  if (!control_ || !control_->PreferredSize(&dialog_units, &width, &height)) return;
  QSize size(width, height);
  if (dialog_units) {
    // Dialog units: a quarter of the average character width, an eighth of its height.
    const QFontMetrics metrics(control_->Window() ? control_->Window()->font() : font());
    // Multiplying before dividing keeps the fraction until the end: 50 units at an average width
    // of 7 give 350 / 4 = 87, where 7 / 4 first would give 50.
    size = QSize(width * metrics.averageCharWidth() / 4, height * metrics.height() / 8);
  }
  preferred_ = size;
  setMinimumSize(preferred_);
  if (resize_now) {
    move(0, 0);
    resize(preferred_);
  }
}

CAxDialogWndT::CAxDialogWndT(arAxControlUI* control, QWidget* owner, QString placement_base)
    : CAxHostBase(control, owner, std::move(placement_base)) {
  setModal(true);
  setSizeGripEnabled(control_ && control_->CanResize());
}

int CAxDialogWndT::DoModal() {
  X_DEBUG_CHECK(!Running(), "a host runs one modal loop at a time");
  ApplyPreferredSize(true);
  // Fixed before the placement is put back, so a kept rectangle can move this dialog but not
  // resize it. Without a preferred size the dialog stays free.
  if (control_ && !control_->CanResize() && !PreferredSize().isEmpty()) setFixedSize(PreferredSize());
  // Comes after sizing, so a kept rectangle replaces the preferred size and centring uses the
  // final one.
  CreatePlacement();
  OnControlCaptionChanged();
  // Must be set before exec, since EndHost does nothing while no loop runs.
  SetRunning(true);
  exec();
  SetRunning(false);
  // Does nothing if EndHost has already kept the placement.
  SavePlacement();
  return result_;
}

void CAxDialogWndT::reject() {
  // Without a control, or with one that forbids it, Escape leaves the dialog open.
  if (!control_ || !control_->CanCancel()) return;
  result_ = 2;
  EndHost();
}

void CAxDialogWndT::EndHost() {
  if (!Running()) return;
  // Kept while the dialog is still where the user left it.
  SavePlacement();
  done(result_);
}

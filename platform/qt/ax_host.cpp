#include "platform/qt/ax_host.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QVBoxLayout>

#include "platform/base/debug.h"

CAxHostBase::CAxHostBase(arAxControlUI* control, QWidget* owner) : QDialog(owner), control_(control) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (control_ && control_->Window()) layout->addWidget(control_->Window());
}

CAxHostBase::~CAxHostBase() {
  if (control_ && control_->Window()) control_->Window()->setParent(nullptr);
}

void CAxHostBase::OnControlClose(int result) {
  result_ = result;
  ask_before_close_ = false;
  QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

void CAxHostBase::OnControlResize(int width, int height) {
  ApplyPreferredSize(false);
  QWidget* window = control_ ? control_->Window() : nullptr;
  const QSize now = window ? window->size() : size();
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
    size = QSize(width * metrics.averageCharWidth() / 4, height * metrics.height() / 8);
  }
  preferred_ = size;
  setMinimumSize(preferred_);
  if (resize_now) {
    move(0, 0);
    resize(preferred_);
  }
}

CAxDialogWndT::CAxDialogWndT(arAxControlUI* control, QWidget* owner) : CAxHostBase(control, owner) {
  setModal(true);
  setSizeGripEnabled(control_ && control_->CanResize());
}

int CAxDialogWndT::DoModal() {
  X_DEBUG_CHECK(!Running(), "a host runs one modal loop at a time");
  ApplyPreferredSize(true);
  OnControlCaptionChanged();
  if (control_ && !control_->CanResize() && !PreferredSize().isEmpty()) setFixedSize(PreferredSize());
  SetRunning(true);
  exec();
  SetRunning(false);
  return result_;
}

void CAxDialogWndT::reject() {
  if (!control_ || !control_->CanCancel()) return;
  result_ = 2;
  EndHost();
}

void CAxDialogWndT::EndHost() {
  if (!Running()) return;
  done(result_);
}

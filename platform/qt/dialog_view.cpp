/*
 * Builds Qt widgets from a dialog resource and keeps them in step with the model's window. The
 * constructor files a widget for each control other than a push button in controls_ under its
 * number, then runs Update, which sizes the dialog, places the widgets and has ShowField write the
 * model's values. A radio click goes to the front end at once, whereas typing only sets a flag
 * that TakeEdit later turns into a Type event. ShowField clears that flag, so typed text has to be
 * taken before the model's value is written over it.
 */
#include "platform/qt/dialog_view.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVariant>

namespace qtui {

namespace {

QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

DialogView::DialogView(FrontEnd& front, const ui::Window& window, const qvDialogResource& resource)
    : WindowView(front, window.handle) {
  setFocusPolicy(Qt::StrongFocus);
  for (const qvDialogControl& c : resource.controls) {
    const short number = c.number;
    QWidget* widget = nullptr;
    switch (c.kind) {
      case qvControlKind::Button:
        continue;  // the model's buttons, drawn by Update
      case qvControlKind::Edit: {
        auto* edit = new QLineEdit(this);
        if (c.right_aligned) edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // textEdited fires for the user's typing but not for setText, so ShowField can write the
        // model's text without marking the field as edited.
        connect(edit, &QLineEdit::textEdited, this, [this, number] { controls_[number].edited = true; });
        widget = edit;
        break;
      }
      case qvControlKind::Radio: {
        auto* radio = new QRadioButton(Caption(c.caption), this);
        radio->setAutoExclusive(false);  // the model keeps the group
        connect(radio, &QRadioButton::clicked, this,
                [this, number] { front_.Act({ui::InputEvent::Kind::Toggle, handle_, number, 0, {}}); });
        widget = radio;
        break;
      }
      case qvControlKind::Group:
        widget = new QGroupBox(Caption(c.caption), this);
        widget->setFocusPolicy(Qt::NoFocus);
        break;
      case qvControlKind::Label:
      case qvControlKind::Custom:
        widget = new QLabel(this);
        break;
    }
    widget->setProperty("ar_field", static_cast<int>(number));
    // The group box is a sibling of the controls inside it, not their parent; unless it is
    // lowered, one made after them would cover them and take their clicks.
    if (c.kind == qvControlKind::Group) widget->lower();
    controls_[number] = Control{c.kind, widget, false};
  }
  Update(window);
}

qvDialogUnit FontDialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // Dividing by 26, adding 1 and halving rounds the average of the 52 letters: an advance of 390
  // gives 15, then 16 / 2 = 8 for an average of 7.5.
  return qvDialogUnit((metrics.horizontalAdvance(letters) / 26 + 1) / 2, metrics.height());
}

qvDialogUnit DialogView::Units() const { return FontDialogUnits(font()); }

void DialogView::Place(QWidget* widget, const qvDialogControl& c) const {
  const qvDialogUnit units = Units();
  widget->setGeometry(units.X(c.x), units.Y(c.y), units.X(c.width), units.Y(c.height));
}

void DialogView::Update(const ui::Window& window) {
  const qvDialogResource* resource = qv_dialog_of_window(handle_);
  if (!resource) return;
  const qvDialogUnit units = Units();
  setFixedSize(units.X(resource->width), units.Y(resource->height));
  for (const qvDialogControl& c : resource->controls) {
    auto it = controls_.find(c.number);
    const ui::Field* field = window.FindField(c.number);
    // Push buttons have no entry in controls_ and are skipped here; a control without a field in
    // the window is left as it is.
    if (it == controls_.end() || !field) continue;
    Place(it->second.widget, c);
    it->second.widget->setVisible(!field->def.hidden);
    it->second.widget->setEnabled(!field->def.disabled);
    ShowField(window, *field);
  }
  // Buttons: those the model draws now, at their places.
  if (ButtonsChanged(window))
    RemakeButtons(window, [&](const ui::Button& b) {
      auto* button = new QPushButton(Caption(b.caption), this);
      button->setShortcut(QKeySequence());  // access keys reach the model through the front end
      if (const qvDialogControl* c = resource->Find(b.number)) Place(button, *c);
      return button;
    });
  for (auto& [model, widget] : buttons_) {
    const ui::Button* b = window.FindButton(model.number);
    widget->setEnabled(b && b->enabled);
    widget->setDefault(b && b->highlighted);
  }
  if (frame && !embedded) frame->setWindowTitle(Q(window.title));
}

void DialogView::ShowField(const ui::Window&, const ui::Field& field) {
  auto it = controls_.find(field.def.number);
  if (it == controls_.end()) return;
  Control& control = it->second;
  if (auto* edit = qobject_cast<QLineEdit*>(control.widget)) {
    control.edited = false;
    // Equal text is not written again, since setText would move the cursor to the end.
    if (edit->text() != Q(field.shown)) edit->setText(Q(field.shown));
  } else if (auto* radio = qobject_cast<QRadioButton*>(control.widget)) {
    // setChecked does not emit clicked, so showing the model's choice sends no Toggle back.
    radio->setChecked(field.value.number != 0);
  } else if (auto* label = qobject_cast<QLabel*>(control.widget)) {
    label->setText(Q(field.shown));
  } else if (auto* group = qobject_cast<QGroupBox*>(control.widget)) {
    group->setTitle(Q(field.shown));
  }
}

QWidget* DialogView::FocusTarget(const ui::Window& window) {
  auto it = controls_.find(window.active_field);
  if (it == controls_.end() || !it->second.widget->isEnabled() || it->second.widget->isHidden()) return this;
  return it->second.widget;
}

QWidget* DialogView::FieldWidget(short field) const {
  auto it = controls_.find(field);
  return it == controls_.end() ? nullptr : it->second.widget;
}

short DialogView::FieldOf(const QWidget* widget) const {
  for (; widget && widget != this; widget = widget->parentWidget()) {
    const QVariant number = widget->property("ar_field");
    if (number.isValid()) return static_cast<short>(number.toInt());
  }
  return 0;
}

// Hands over one edit per call, in order of field number; later edits keep their flags, so calling
// until nullopt comes back drains them all. A text equal to what the model shows gives no event,
// as when a character is typed and deleted again.
std::optional<ui::InputEvent> DialogView::TakeEdit() {
  const ui::Window* window = ui::FindWindow(handle_);
  for (auto& [number, control] : controls_) {
    if (!control.edited) continue;
    control.edited = false;
    const QString text = static_cast<QLineEdit*>(control.widget)->text();
    const ui::Field* field = window ? window->FindField(number) : nullptr;
    if (!field || text == Q(field->shown)) continue;
    return ui::InputEvent{ui::InputEvent::Kind::Type, handle_, number, 0, text.toStdString()};
  }
  return std::nullopt;
}

}  // namespace qtui

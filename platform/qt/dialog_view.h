// A dialog of a dialog resource (platform/ui/dialog.h): its labels, edits, radio buttons, group
// boxes and push buttons at their places in dialog units, converted with the base units of the
// dialog's font. Like every view it only draws the model and hands the user's actions over.
#pragma once

#include <map>
#include <optional>

#include "platform/qt/panel_view.h"
#include "platform/ui/dialog.h"

namespace qtui {

// Dialog units in pixels of a font: its base units are the average width of its letters and its
// height.
qvDialogUnit FontDialogUnits(const QFont& font);

class DialogView : public WindowView {
 public:
  DialogView(FrontEnd& front, const ui::Window& window, const qvDialogResource& resource);
  void Update(const ui::Window& window) override;
  void ShowField(const ui::Window& window, const ui::Field& field) override;
  QWidget* FocusTarget(const ui::Window& window) override;
  QWidget* FieldWidget(short field) const override;
  short FieldOf(const QWidget* widget) const override;
  std::optional<ui::InputEvent> TakeEdit() override;
  // Dialog units in pixels of this view's font.
  qvDialogUnit Units() const;

 private:
  struct Control {
    qvControlKind kind = qvControlKind::Label;
    QWidget* widget = nullptr;
    bool edited = false;  // the user typed since the model last wrote it
  };
  void Place(QWidget* widget, const qvDialogControl& control) const;

  std::map<short, Control> controls_;
};

}  // namespace qtui

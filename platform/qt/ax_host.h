// A dialog that hosts a control supplied by another component (the address book's selection is
// one): the control fills the dialog and drives it through its events, and it answers whether
// the dialog may close, be cancelled or resized, its preferred size, its caption and the name
// under which the dialog's placement is kept (app/window_placement.h): a dialog with a name
// opens where it was last closed.
//
// States of a host: built (made, not shown) -> running (DoModal's loop) -> ended (the loop left
// with the stored result). Only a running host ends; it ends once.
#pragma once

#include <QDialog>
#include <QSize>
#include <QString>
#include <memory>

#include "app/window_placement.h"

class QWidget;

// What the host asks of its control (the control's user-interface interface). A question the
// control cannot answer leaves `valid` false.
class arAxControlUI {
 public:
  virtual ~arAxControlUI() = default;
  virtual bool CanClose() const = 0;
  virtual bool CanResize() const = 0;
  virtual bool CanCancel() const = 0;
  // Preferred size; in dialog units (character cells of the control's font) when dialog_units.
  virtual bool PreferredSize(bool* dialog_units, int* width, int* height) const = 0;
  virtual QString Caption() const = 0;
  // The control's part of the placement name.
  virtual bool PlacementName(QString* name) const = 0;
  // The control's own window; the host takes it as its child.
  virtual QWidget* Window() = 0;
};

// The host: the control's window over the whole client area, and the handlers of its events.
class CAxHostBase : public QDialog {
 public:
  // The placement is kept under the base name and the control's part ("base:part"); without
  // either, it is not kept.
  explicit CAxHostBase(arAxControlUI* control, QWidget* owner = nullptr, QString placement_base = {});
  // The control keeps its window: the host gives it back.
  ~CAxHostBase() override;

  // Whether the kept placement is put back (the default); a placement is kept either way.
  void SetRestore(bool restore) { restore_ = restore; }

  // Control events.
  // 1: stores the result and closes, without asking the control.
  void OnControlClose(int result);
  // 2: the dialog grows or shrinks by what the control asks beyond its present size.
  void OnControlResize(int width, int height);
  // 3: the title follows the control's caption.
  void OnControlCaptionChanged();
  // 4: an error the control reports (with error information) closes the dialog with result 2.
  void OnControlError(bool has_error_info);

  int Result() const { return result_; }
  QSize PreferredSize() const { return preferred_; }

 protected:
  // A close request asks the control first, unless it closed the dialog itself.
  void closeEvent(QCloseEvent* event) override;
  // Ends the modal loop with the stored result.
  virtual void EndHost();
  // The preferred size from the control; the dialog takes it when resize.
  void ApplyPreferredSize(bool resize);
  // Puts the kept placement back when restoring (else the dialog is centred) and keeps the
  // placement from now on; nothing without a name. False when the placement was not put back.
  bool CreatePlacement();
  // Keeps the dialog's placement as it is now, once.
  void SavePlacement() { placement_.reset(); }
  bool Running() const { return running_; }
  void SetRunning(bool running) { running_ = running; }

  arAxControlUI* control_;
  int result_ = 1;

 private:
  bool ask_before_close_ = true;
  bool running_ = false;
  bool restore_ = true;
  QSize preferred_;
  QString placement_base_;
  std::unique_ptr<arPlacedWindow> placed_;  // the dialog as a placement sees it
  std::unique_ptr<CWindowPlacement> placement_;
};

// The modal dialog of a hosted control.
class CAxDialogWndT : public CAxHostBase {
 public:
  explicit CAxDialogWndT(arAxControlUI* control, QWidget* owner = nullptr, QString placement_base = {});
  // Shows the dialog until the control or the user ends it; the stored result (1 OK, 2 cancel).
  int DoModal();

 protected:
  // Escape and the window's cancel: only a control that allows it is cancelled (result 2).
  void reject() override;
  // Keeps the placement and ends the loop.
  void EndHost() override;
};

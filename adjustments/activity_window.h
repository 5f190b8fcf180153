// The windows of Adjust Receivables over the one activity the main window loaded into the
// session's context: the edit windows of an invoice, a payment and an adjustment (arEditWindow)
// and the adjust windows of an invoice and a payment. What they answer alike is here: the panel
// shown as a window of the task with the object as its data, Cancel or closing the window, the
// notes key and the Attach button, the panel built and the panel destroyed (the object deletes
// itself then).
#pragma once

#include <optional>

class arAdjustSession;

class arActivityWindow {
 public:
  virtual ~arActivityWindow() = default;
  arActivityWindow(const arActivityWindow&) = delete;
  arActivityWindow& operator=(const arActivityWindow&) = delete;

  // Displays the panel; the object then belongs to the panel, which deletes it when destroyed.
  // False when the panel could not be displayed: the caller still owns the object.
  bool Open();
  short Panel() const { return panel_; }
  // The panel's handle, known on its first message.
  void SetPanel(short window) { panel_ = window; }
  virtual short OnMessage(short message, short field, short type, short id, long a5, long a6) = 0;

 protected:
  // panel_name: the window's panel in the ADJUST library.
  arActivityWindow(arAdjustSession& session, const char* panel_name) : session_(session), panel_name_(panel_name) {}

  // Cancel or closing, the notes, built and destroyed: the message's answer; nothing for a
  // message the window answers itself.
  std::optional<short> OnCommonMessage(short message, short id);

  // The panel was built: the fields are filled.
  virtual void Init() = 0;
  // Cancel, or the window closed by its frame.
  virtual void Cancel() = 0;
  // The notes key and the Attach button: false when the window has no notes (the message is
  // then left to the window system).
  virtual bool EditAttachments() { return false; }
  virtual bool ShowAttachmentList() { return false; }
  // What the window lets go when its panel is destroyed, just before the object is deleted.
  virtual void Release() = 0;

  arAdjustSession& session_;
  short panel_ = 0;

 private:
  const char* panel_name_;
};

// The edit windows of Adjust Receivables (invoice, payment, adjustment): a stored activity the
// main window loaded, changed in place through its panel's fields and a distribution grid below
// them. Alike in all three: the focus between the fields and the grid, the buttons drawn when a
// field is entered, the check of the field left before a key, an exit or a button, Distributions
// entering the grid, and a Finish that, once stored, tells the main window and closes.
//
// The window's steps (checked in debug builds):
//   Editing  the fields and the grid are entered
//   Closed   finished or cancelled: the object is deleted with its panel
// Editing -> Closed   Cancel, or a Finish that stored the change or found none
#pragma once

#include "adjustments/activity_window.h"
#include "adjustments/grid_focus.h"

class c3Grid;

// The lines of a stored activity that an edit marks for the AR common library (the word after
// the adjustment id).
inline constexpr short AR_LINE_MARK_EDITED = 3;

class arEditWindow : public arActivityWindow {
 public:
  enum class Step { Editing, Closed };

  Step CurrentStep() const { return step_; }
  short OnMessage(short message, short field, short type, short id, long a5, long a6) override;

 protected:
  // The panel's own fields are first_field to last_field; notes_term titles the notes dialog of
  // the activity, whose icon stands at icon_row and icon_column (null: the window has no notes).
  struct Layout {
    short first_field, last_field;
    const char* notes_term = nullptr;
    short icon_row = 0, icon_column = 0;
  };
  arEditWindow(arAdjustSession& session, const char* panel_name, const Layout& layout)
      : arActivityWindow(session, panel_name), layout_(layout) {}

  // The grid of the activity's lines; null before Init and after a stored Finish.
  virtual c3Grid* LinesGrid() const = 0;
  virtual void DropGrid() = 0;
  // A field of the panel was entered: the window's buttons.
  virtual void DrawButtons(short field);
  // The check of the field left (next_field 0 for a button); type is the event's.
  virtual bool CheckFieldLeft(short field, short next_field, short type) = 0;
  // A message of the window's own before the others are answered: its answer, or nothing.
  virtual std::optional<short> OnOwnMessage(short /*message*/, short /*type*/, short /*id*/) { return std::nullopt; }
  // Entered: the grid takes the focus; else the lines are loaded into it.
  virtual void OpenDistributions(bool entered) = 0;
  // True when the window may close: stored, or nothing to store.
  virtual bool Finish() = 0;
  // Whether a stored Finish tells the main window to read its list again.
  virtual bool TellsMainWindow() const { return true; }

  void Cancel() override;
  bool EditAttachments() override;
  bool ShowAttachmentList() override;
  void Release() override;
  void DrawAttachmentIcon();
  void Close();

  arGridFocus focus_;
  double opening_prepayment_ = 0;
  Step step_ = Step::Editing;

 private:
  Layout layout_;
  short icon_ = 0;  // the attachments icon drawn last
};

// Reads the record of the session's current activity, a stored one, into the activity file's
// buffer (not locked: the main window holds the lock); false when it is not there.
bool ar_read_activity_record(arAdjustSession& session);

// The notes of the session's current activity, a stored one, for the edit windows: whether it
// has any, the notes dialog titled by the term (its icon redrawn by the caller), and the
// attachment list of its customer, job and item.
bool ar_activity_has_attachments(arAdjustSession& session);
bool ar_edit_activity_attachments(arAdjustSession& session, short panel, const char* title_term);
void ar_show_activity_attachment_list(arAdjustSession& session);

/*
 * Handles the messages and notes of a window that edits one stored activity, leaving fields, lines
 * and storing to derived classes. A message goes to the grid focus first, then to the derived
 * window, then to the common handler, and the first answer ends the search. The notes functions
 * work from the session's current activity and reread its record into the activity file's shared
 * buffer. Leaving by Cancel or a successful Finish drops the grid before the panel closes, because
 * closing deletes the window object.
 */
#include "adjustments/edit_window.h"

#include "adjustments/adjust_session.h"
#include "adjustments/window_parts.h"
#include "app/activity.h"
#include "app/task.h"
#include "entry/activity_records.h"
#include "entry/attachment_list.h"
#include "entry/grid.h"
#include "platform/base/debug.h"
#include "platform/io/io.h"
#include "platform/io/qvio.h"
#include "platform/text/terms.h"
#include "platform/ui/attachments_dialog.h"
#include "platform/ui/window.h"

bool ar_read_activity_record(arAdjustSession& session) {
  const arActivityInfo& context = *session.Context();
  const arActivityNode& node = *context.current;
  const short file = context.activity_file;
  // Clearing first keeps values from an earlier read out of the lookup, which then rests on the
  // item key and ASEQ set below.
  xio_clr_record(file, AR_ACTIVITY_RECORD);
  ar_put_item_key(file, AR_ACTIVITY_RECORD, ar_item_key(node));
  ar_put_record_number(file, AR_ACTIVITY_RECORD, "ASEQ", node.ASEQ);
  return xio_rd_record(file, AR_ACTIVITY_RECORD, 0, 0) == XIO_OK;
}

bool ar_activity_has_attachments(arAdjustSession& session) {
  if (!ar_read_activity_record(session)) return false;
  qvioAttachments notes(qvioDataFileReference(session.Context()->activity_file), AR_ACTIVITY_RECORD);
  // A failed fetch counts as no notes, so the icon shows the same state for both.
  return notes.Fetch() == XIO_OK && !notes.IsNull();
}

// True means the dialog was shown, not that the notes changed; false means the record could not be
// read.
bool ar_edit_activity_attachments(arAdjustSession& session, short panel, const char* title_term) {
  if (!ar_read_activity_record(session)) return false;
  qvAttachmentsDlg dialog(panel, session.Context()->activity_file, AR_ACTIVITY_RECORD,
                          wklRepTermCode(title_term).c_str());
  dialog.DoModal();
  return true;
}

void ar_show_activity_attachment_list(arAdjustSession& session) {
  arAttachmentList* list = session.Attachments();
  if (!list) return;
  const arActivityInfo& context = *session.Context();
  // Drops the selection of an earlier call, which would otherwise mix with this activity's
  // records.
  list->ClearSelection();
  list->Select(context.master_file, 1);
  session.SelectJobAttachments(AR_ACTIVITY_RECORD);
  list->Select(context.activity_file, AR_STATUS_RECORD);
  list->Select(context.activity_file, AR_ACTIVITY_RECORD);
  list->OpenWindow(static_cast<short>(session.Task().ID()));
}

// --- the window ----------------------------------------------------------------------------

short arEditWindow::OnMessage(short message, short field, short type, short id, long a5, long a6) {
  if (const std::optional<short> answer = focus_.OnMessage(panel_, LinesGrid(), message, field, type, id, a5, a6))
    return *answer;
  if (const std::optional<short> answer = OnOwnMessage(message, type, id)) return *answer;
  if (const std::optional<short> answer = OnCommonMessage(message, id)) return *answer;
  switch (message) {
    case XW_MSG_FIELD_ENTERED:
      if (field >= layout_.first_field && field <= layout_.last_field) {
        focus_.BackToFields();
        DrawButtons(field);
      }
      return 1;
    case XW_MSG_FIELD_EVENT:
      switch (ar_check_field_event(panel_, field, type, id, a5,
                                   [&](short left, short next) { return CheckFieldLeft(left, next, type); })) {
        case arFieldEvent::Pass: return 1;
        case arFieldEvent::Refused: return 0;
        case arFieldEvent::Distributions: OpenDistributions(true); return 0;
        case arFieldEvent::Finish:
          // A false Finish leaves the grid and panel open so the user can go on editing.
          if (Finish()) {
            DropGrid();
            // Posted before Close, since session_ is a member and must not be used once the panel
            // is gone.
            if (TellsMainWindow()) ar_post_adjustment_stored(session_.MainWindow());
            Close();
          }
          return 0;
      }
      return 0;
    default: return 1;
  }
}

void arEditWindow::DrawButtons(short /*field*/) { ar_draw_window_buttons(panel_, layout_.notes_term != nullptr); }

void arEditWindow::Cancel() {
  DropGrid();
  Close();
}

bool arEditWindow::EditAttachments() {
  if (!layout_.notes_term) return false;
  if (ar_edit_activity_attachments(session_, panel_, layout_.notes_term)) DrawAttachmentIcon();
  // True even when the record could not be read; false is kept for windows without notes.
  return true;
}

bool arEditWindow::ShowAttachmentList() {
  if (!layout_.notes_term) return false;
  ar_show_activity_attachment_list(session_);
  return true;
}

void arEditWindow::Release() {
  DropGrid();
  session_.FreeActivityLists();
}

void arEditWindow::DrawAttachmentIcon() {
  ar_draw_attachment_icon(panel_, icon_, layout_.icon_row, layout_.icon_column, ar_activity_has_attachments(session_));
}

void arEditWindow::Close() {
  X_DEBUG_CHECK(step_ == Step::Editing, "the window closes once");
  // Set before the panel closes, because this object may no longer exist afterwards.
  step_ = Step::Closed;
  xw_cls_window(panel_);
}

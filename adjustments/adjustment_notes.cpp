/*
 * Issues adjustment ids and keeps the notes of an adjustment with its activity node. The notes
 * object is created at the first edit or listing and is then shared by the dialog, the session's
 * attachment list and the final write. That write comes after the activity is stored, because
 * ar_write_adjustment_notes looks the record up by its key.
 */
#include "adjustments/adjustment_notes.h"

#include <cstring>

#include "adjustments/adjust_session.h"
#include "app/task.h"
#include "entry/activity_records.h"
#include "entry/attachment_list.h"
#include "platform/io/io.h"
#include "platform/io/qvio.h"
#include "platform/text/terms.h"
#include "platform/ui/attachments_dialog.h"
#include "platform/ui/window.h"

namespace {

qvioAttachments& notes_of(arAdjustSession& session, arActivityNode& node) {
  if (!node.attachments)
    node.attachments = new qvioAttachments(qvioDataFileReference(session.Context()->activity_file), 2);
  return *node.attachments;
}

}  // namespace

void ar_issue_adjustment_id(arAdjustSession& session, short panel, short field, arDocumentText& id) {
  arDocNumber* numbers = session.AdjustmentNumbers();
  // A missing numbering object, a failed Next and an empty number are treated alike: the field is
  // opened for typing and made required.
  if (!numbers || !numbers->Next(id) || !id[0]) {
    id[0] = '\0';
    xw_field_def def{};
    xw_get_field_def(panel, field, &def);
    def.output_only = 0;
    def.required = 1;
    xw_chg_field(panel, field, &def);
  }
  x_value_def value{};
  x_set_alpha(value, id);
  xw_put_field(panel, field, &value);
}

void ar_edit_adjustment_notes(arAdjustSession& session, short panel, arActivityNode& node) {
  qvAttachmentsDlg dialog(panel, &notes_of(session, node), wklRepTermCode("<305F>").c_str(), 0);
  dialog.DoModal();
}

void ar_list_adjustment_notes(arAdjustSession& session, arActivityNode& node, short& entry) {
  arAttachmentList* list = session.Attachments();
  if (!list) return;
  const arActivityInfo& context = *session.Context();
  list->ClearSelection();
  list->Select(context.master_file, 1);
  session.SelectJobAttachments(2);
  list->Select(context.activity_file, 1);
  list->Select(context.activity_file, 2);
  qvioAttachments& notes = notes_of(session, node);
  if (!entry) entry = list->AddAttachments(&notes, wklRepTermCode("<305F>").c_str());
  list->Select(0, 0, entry);
  list->OpenWindow(static_cast<short>(session.Task().ID()));
}

void ar_drop_adjustment_notes(arAdjustSession& session, short& entry) {
  // Entry 0 means that the notes are not in the list, so a second call removes nothing.
  if (entry && session.Attachments()) session.Attachments()->RemoveAt(entry);
  entry = 0;
}

void ar_write_adjustment_notes(arAdjustSession& session, const arActivityNode& node) {
  if (!node.attachments || node.attachments->IsNull()) return;
  const short file = session.Context()->activity_file;
  arStatusKey key{};
  std::memcpy(key.customer, node.ACUST, sizeof key.customer);
  key.status_type = node.ASTYPE;
  key.status_date = node.ADATE;
  key.status_sequence = node.ASSEQ;
  // The key is built from the node's own sequence numbers, so they must be those of the stored
  // record; when the read fails, no notes are written.
  xio_clr_record(file, AR_ACTIVITY_RECORD);
  ar_put_item_key(file, AR_ACTIVITY_RECORD, key);
  ar_put_record_number(file, AR_ACTIVITY_RECORD, "ASEQ", node.ASEQ);
  if (xio_rd_record(file, AR_ACTIVITY_RECORD, 0, 0) == XIO_OK) node.attachments->Write();
}

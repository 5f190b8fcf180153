// What the adjustment windows share: the adjustment id they issue, and the notes (attachments)
// of the adjustment they build, which stay with its activity node until the AR common library
// has written the activity.
#pragma once

#include "app/doc_number.h"
#include "suite/interfaces/wire.h"

class arAdjustSession;

// Puts the next adjustment id into the panel's field and keeps it in id; without automatic
// numbering the field becomes a required entry and id stays empty.
void ar_issue_adjustment_id(arAdjustSession& session, short panel, short field, arDocumentText& id);

// The node's notes in the attachments dialog, made on first use.
void ar_edit_adjustment_notes(arAdjustSession& session, short panel, arActivityNode& node);
// The session's attachment list on the customer, the item, the activity and the node's notes;
// entry is the notes' entry in the list, made on first use.
void ar_list_adjustment_notes(arAdjustSession& session, arActivityNode& node, short& entry);
// Takes the notes' entry out of the list.
void ar_drop_adjustment_notes(arAdjustSession& session, short& entry);
// Writes the node's notes, if any, to the activity record the library stored for it.
void ar_write_adjustment_notes(arAdjustSession& session, const arActivityNode& node);

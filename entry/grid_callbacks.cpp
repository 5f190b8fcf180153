/*
 * Answers the grid manager's requests to move between rows, load and show them, and to create,
 * delete and annotate them. Most callbacks split on the storage mode: memory mode moves pointers
 * in pages_, while file mode calls the Read and position hooks and reuses the single row in
 * pages_.head. The row callbacks leave their result in pages_.current, which DisplayRow and the
 * notes code then read, so positioning has to come first. OnLeaveLine and OnAppendRow form a pair:
 * the first parks the unfinished new line with its edit states, the second brings both back.
 */
#include "entry/grid.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/base/fatal.h"
#include "platform/framework/task.h"
#include "platform/io/io.h"
#include "platform/print/print_file.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

// --- the callbacks -------------------------------------------------------------------------

short c3Grid::OnNewRow(short with_edits) {
  if (MemoryMode()) {
    pages_.past_end = false;
    // The former pending row has to join the list before its pointer is replaced below. The new
    // row then points back to the current one, but nothing points forward to it until it is linked
    // in turn.
    pages_.LinkPending();
    auto* row = new c3GridRow;
    row->previous = pages_.current;
    pages_.pending = pages_.current = row;
  } else {
    if (!pages_.head) pages_.head = new c3GridRow;
    pages_.head->Clear();
    pages_.current = pages_.head;
  }
  // Without with_edits only the row is prepared; the line flags, carried values and edit states
  // stay untouched.
  if (!with_edits) return 1;
  cb_->line_in_edit = 0;
  cb_->new_line = 1;
  CopyGridLineToRow();
  zg_set_field_edits(cb_, ZG_EDIT_USER);
  xg_find_first_column(cb_->grid, XW_KEY_ENTER);
  xg_grid_def d{};
  xg_get_def(cb_->grid, &d);
  // Covers the columns in front of the one where entry starts: with edit_column 4 the range is 1
  // to 3. When entry starts in the first column there is nothing in front to cover.
  if (d.edit_column != zg_first_column(cb_->grid))
    zg_full_edit_range(cb_->grid, cb_, 1, static_cast<short>(d.edit_column - 1));
  return 1;
}

// Copies into pages_.current the grid cells whose column has carry set and both option_a and
// no_entry at 0, marking them as set by the program. The caller must have made the receiving row
// current.
void c3Grid::CopyGridLineToRow() {
  for (short c = 1; c <= cb_->column_count; ++c) {
    xg_column_def def{};
    xg_get_column_def(cb_->grid, c, &def);
    if (!def.carry || def.option_a != 0 || def.no_entry != 0) continue;
    StoreGridCell(c);
    cb_->edit_states[c] = ZG_EDIT_PROGRAM;
  }
}

short c3Grid::OnDeleteRow() {
  if (MemoryMode()) {
    // The pending row is not in the list yet, so it cannot be unlinked; the answer is 0 and
    // delete_result_ keeps its earlier value.
    if (!pages_.current || pages_.current == pages_.pending) return 0;
    pages_.Remove(pages_.current);
    delete_result_ = 1;
    return 1;
  }
  // The detail is put out first, while the row's record has not yet been deleted by DeleteRow.
  PutDeletedDetail();
  delete_result_ = DeleteRow(1);
  return delete_result_;
}

short c3Grid::DisplayRow() {
  for (short c = 1; c <= cb_->column_count; ++c) {
    const c3GridColumn* column = columns_[static_cast<size_t>(c)];
    // This is a copy, so the default position and the formatting below reach the grid but not the
    // stored row.
    x_value_def v = RowCell(c);
    // An untouched list cell of a new line shows the list's default.
    if (cb_->new_line && column->list && cb_->edit_states[c] == ZG_EDIT_USER && v.number == 0)
      v.number = column->default_position;
    BeforeDisplayCell(c, column->bound_field);
    Format(c, &v);
    xg_put_field(cb_->grid, c, &v);
  }
  xg_wr_part(cb_->grid, 1, cb_->column_count);
  UpdateRowOutput();
  if (!HasNotes()) return 0;
  // The control block only borrows this pointer; the row still owns the notes, so it is set afresh
  // for the row being shown.
  cb_->notes.attachments = pages_.current ? pages_.current->attachments.get() : nullptr;
  return zg_set_notes(cb_->grid, cb_, 0, 0);
}

short c3Grid::OnReturnFocus(short a, short b) {
  xw_send_message(focus_window_, XW_MSG_FIELD_EVENT, focus_field_, XW_EVENT_EXIT, 0, b, a);
  focus_window_ = focus_field_ = focus_grid_ = 0;
  return 1;
}

short c3Grid::OnFirstRow() {
  if (MemoryMode()) {
    pages_.past_end = false;
    pages_.current = pages_.head;
    return pages_.head != nullptr;
  }
  return Positioned(ReadFirst());
}

short c3Grid::OnLastRow() {
  if (MemoryMode()) {
    pages_.past_end = false;
    // On an empty list current is left alone, unlike OnFirstRow, which sets it to null.
    c3GridRow* last = pages_.Last();
    if (!last) return 0;
    pages_.current = last;
    return 1;
  }
  return Positioned(ReadLast());
}

short c3Grid::OnLoadRow() {
  if (MemoryMode()) {
    // A new line keeps its edit states, which tell typed, carried and untouched cells apart.
    if (!cb_->new_line) zg_set_field_edits(cb_, ZG_EDIT_LOADED);
    return 1;
  }
  if (!pages_.head) pages_.head = new c3GridRow;
  // The work row still holds the previously loaded row's values and notes. Clear does not touch
  // is_new, hence the separate reset.
  pages_.head->Clear();
  pages_.head->is_new = 0;
  pages_.current = pages_.head;
  SpecialLoadRow();
  zg_set_field_edits(cb_, ZG_EDIT_LOADED);
  return 1;
}

short c3Grid::OnHasPendingLine() {
  // The pending row counts only while the user is on another row. In file mode the copy exists
  // only between OnLeaveLine and OnAppendRow, so its presence is enough.
  if (MemoryMode()) return pages_.pending && pages_.pending != pages_.current;
  return pages_.pending != nullptr;
}

short c3Grid::OnNextRow() {
  if (MemoryMode()) {
    if (!pages_.current || !pages_.current->next) {
      // With rows A and B and current on B, a failed step sets past_end and leaves current on B.
      // The next step back answers 1 and is still on B; the one after that reaches A.
      pages_.past_end = cb_->append_line && pages_.current && pages_.current != pages_.pending;
      return 0;
    }
    pages_.current = pages_.current->next;
    return 1;
  }
  if (Positioned(ReadNext())) return 1;
  // Without an append line the file position must not stay beyond the last row, so the failed step
  // is undone.
  if (!cb_->append_line) ReadPrevious();
  return 0;
}

short c3Grid::OnPreviousRow() {
  if (MemoryMode()) {
    if (std::exchange(pages_.past_end, false)) return 1;
    if (!pages_.current || !pages_.current->previous) return 0;
    pages_.current = pages_.current->previous;
    return 1;
  }
  if (Positioned(ReadPrevious())) return 1;
  // Before the first row, or past the last one: step forward again to tell which.
  if (Positioned(ReadNext())) return 0;
  return Positioned(ReadLast());
}

short c3Grid::OnAppendRow() {
  if (MemoryMode()) {
    pages_.past_end = false;
    pages_.current = pages_.pending;
  } else {
    // Reading the last row and then one further leaves the file position behind the stored rows,
    // where the new line belongs.
    ReadLast();
    ReadNext();
    if (!pages_.head) pages_.head = new c3GridRow;
    if (pages_.pending) pages_.head->CopyCells(*pages_.pending);
    delete std::exchange(pages_.pending, nullptr);
    pages_.current = pages_.head;
    cb_->line_in_edit = pages_.saved_line_in_edit;
  }
  zg_copy_field_edits(cb_, cb_->edit_states, saved_edit_states_.data());
  RestoreLineState();
  return 1;
}

short c3Grid::OnRestorePosition(short slot) {
  if (!MemoryMode()) {
    RestorePosition(slot);
    return 1;
  }
  if (slot <= 0 || slot >= C3_SAVED_POSITIONS) return 0;
  pages_.past_end = false;
  // A slot serves once: taking the row out frees it for OnSavePosition. An empty slot makes
  // current null and the answer 0.
  pages_.current = std::exchange(pages_.saved[static_cast<size_t>(slot)], nullptr);
  return pages_.current != nullptr;
}

short c3Grid::OnLeaveLine() {
  if (MemoryMode()) {
    // CopyGridLineToRow writes to the current row, so the pending row takes that place for the
    // call and the real current row is put back afterwards.
    c3GridRow* current = std::exchange(pages_.current, pages_.pending);
    CopyGridLineToRow();
    pages_.current = current;
  } else {
    CopyGridLineToRow();
    if (!pages_.pending) pages_.pending = new c3GridRow;
    if (pages_.head) pages_.pending->CopyCells(*pages_.head);
    pages_.saved_line_in_edit = cb_->line_in_edit;
  }
  zg_copy_field_edits(cb_, saved_edit_states_.data(), cb_->edit_states);
  SaveLineState();
  return 1;
}

short c3Grid::OnSavePosition() {
  if (!MemoryMode()) return SavePosition();
  // Slot numbers start at 1 because 0 reports failure. With slots 1 and 2 taken the answer is 3;
  // with all nine taken it is 0.
  for (size_t slot = 1; slot < C3_SAVED_POSITIONS; ++slot)
    if (!pages_.saved[slot]) {
      pages_.saved[slot] = pages_.current;
      return static_cast<short>(slot);
    }
  x_log("GRID", "no free position slot");
  return 0;
}

short c3Grid::OnDiscardPosition(short slot) {
  if (!MemoryMode()) {
    DiscardPosition(slot);
    return 1;
  }
  if (slot > 0 && slot < C3_SAVED_POSITIONS) pages_.saved[static_cast<size_t>(slot)] = nullptr;
  return 1;
}

// Here 0 means the entry can be used and 1 that it cannot, the reverse of the hooks' convention.
// An entry without a column is accepted at once.
short c3Grid::OnNoteEntryCheck(short entry) {
  if (entry < 0 || entry >= ZG_MAX_NOTE_ENTRIES) return 1;
  const short column = cb_->notes.entries[entry].column;
  if (column == 0) return 0;
  // A code the user has not settled yet names no record to attach notes to.
  const x_value_def cell = RowCell(column);
  const bool has_value = cell.alpha[0] || cell.number != 0 || cell.date.year != 0;
  // A loaded cell whose text, number and date year are all empty still answers 1, since it names
  // no record.
  return cb_->edit_states[column] == ZG_EDIT_LOADED && has_value ? 0 : 1;
}

short c3Grid::OnNoteEntryKey(short entry) {
  if (entry < 0 || entry >= ZG_MAX_NOTE_ENTRIES) return 0;
  zg_note_entry& e = cb_->notes.entries[entry];
  // An entry holds at most one saved record image, so the one from the previous call is released
  // before another can replace it.
  if (e.image) xio_unsave_record(e.linked_file, static_cast<short>(e.image));
  e.image = 0;
  e.own_row = static_cast<short>(IsRowNoteEntry(entry) ? 1 : 0);
  if (e.own_row) {
    if (!pages_.current) return 0;
    // The notes object is created on first use and then kept by the row, so later calls find the
    // same notes.
    if (!pages_.current->attachments)
      pages_.current->attachments =
          std::make_unique<qvioAttachments>(qvioDataFileReference(e.linked_file), e.linked_record_type);
    cb_->notes.attachments = pages_.current->attachments.get();
    return 1;
  }
  if (e.column) {
    // The key is built in a freshly initialised record buffer and then saved as an image, which
    // the entry keeps until its next call.
    xio_init_record(e.linked_file, e.linked_record_type);
    FillNoteRecordKey(Column(e.column)->def.format_code, e.column, entry);
    e.image = xio_save_record(e.linked_file, e.linked_record_type);
  }
  return 1;
}

void c3Grid::ProcessNotes(bool menu) {
  const short was_in_edit = cb_->line_in_edit;
  cb_->notes.attachments = pages_.current ? pages_.current->attachments.get() : nullptr;
  if (menu) {
    zg_process_notes_menu(cb_->grid, cb_);
  } else {
    OnNoteEntryKey(0);
    zg_process_notes(cb_->grid, cb_, 0);
  }
  // Only the change from not in edit to in edit takes a line copy; a line already in edit keeps
  // its earlier copy, which Cancel Line needs.
  if (!was_in_edit && cb_->line_in_edit) {
    SaveLineCopy();
    DrawButtons(cb_->grid_window);
  }
}

void c3Grid::LoadRowAttachments(std::unique_ptr<qvioAttachments>* attachments) {
  const zg_note_entry& own = cb_->notes.entries[0];
  attachments->reset();
  if (!HasNotes() || own.linked_file == 0) return;
  auto stored = std::make_unique<qvioAttachments>(qvioDataFileReference(own.linked_file), own.linked_record_type);
  // The tests run in order, so Fetch is tried only after Find succeeds. Any failure, or null
  // notes, leaves the caller's pointer null.
  if (stored->Find() != XIO_OK || stored->Fetch() != XIO_OK || stored->IsNull()) return;
  *attachments = std::move(stored);
}

void c3Grid::WriteRowAttachments(const qvioAttachments* attachments) {
  if (!attachments) return;
  // A fresh object: the record just written, not the old version the notes were read from.
  const zg_note_entry& own = cb_->notes.entries[0];
  qvioAttachments written(qvioDataFileReference(own.linked_file), own.linked_record_type);
  written.SetNotes(attachments->Notes());
  written.SetFileLinks(attachments->FileLinks());
  if (const short status = written.Write(); status != XIO_OK)
    xw_wr_message(cb_->button_window, 103, xio_io_error(own.linked_file, status).c_str(), 0);
}

short c3Grid::EditList() const { return edit_list_ ? static_cast<const zp_print_file_def*>(edit_list_)->handle : 0; }

void c3Grid::PutEditedImages(short file, short record_type, short before_image) {
  const short list = EditList();
  if (!list || !before_image) return;
  // The current record is parked so the buffer can hold the old one for the first detail, flagged
  // 1. It is then restored for the second, flagged 0, and stays in the buffer on return. Only this
  // temporary image is released here; before_image is left to the caller.
  const short now = xio_save_record(file, record_type);
  xio_restore_record(file, before_image, 0, 0);
  zp_put_edited_detail(list, 1);
  xio_restore_record(file, now);
  zp_put_edited_detail(list, 0);
  xio_unsave_record(file, now);
}

void c3Grid::UpdateColumnOutput(short column) {
  // Column 1 governs the rest of the line: in a grid of five columns a change there covers columns
  // 2 to 5, while other columns cause nothing here.
  if (column == 1) zg_set_output(cb_, 2, cb_->column_count, 0);
}

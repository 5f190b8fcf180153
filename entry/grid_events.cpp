/*
 * Turns window messages into work on a grid's lines. A field event passes PreviewKey and
 * zg_edit_fields to ProcessEvent, which first commits a line that is being left and then runs the
 * button, command or key. The handlers leave their outcome in exit_status_, from which
 * ProcessEvent places the focus and NextTaskStep picks the task's next step. In memory mode
 * changed rows wait in pages_ until WriteBackRows stores them in one transaction; otherwise
 * AcceptRow writes each line as it is left. The flags line_in_edit, new_line and leaving_line in
 * cb_ tie these steps together.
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

// --- window messages -----------------------------------------------------------------------

short c3Grid::OnWindowMessage(short window, short message, short field, short type, short id, long a5, long a6) {
  if (!cb_ || cb_->grid == 0) return 1;
  const short grid = cb_->grid;
  // Mapped before both lower layers see the event, so Ctrl with an arrow acts as the plain arrow
  // everywhere below.
  if (message == XW_MSG_FIELD_EVENT && type == XW_EVENT_KEY) {
    if (id == XW_KEY_CTRL_DOWN) id = XW_KEY_DOWN;
    if (id == XW_KEY_CTRL_UP) id = XW_KEY_UP;
  }
  // Takes type and id by address, so the switch below may see other values than the caller sent.
  if (!zg_preprocess_message(cb_, window, message, field, &type, &id, a5, a6)) return 1;
  const short answer = xg_process_message(grid, window, message, field, type, id, a5, a6);
  // Read after xg_process_message, so the cases below compare the rows as that call left them.
  xg_grid_def d{};
  xg_get_def(grid, &d);
  switch (message) {
    case XW_MSG_SLIDER: zg_set_slider(cb_->grid_window); break;
    case XW_MSG_CLOSE_REQUEST: xw_beep(); break;
    case XW_MSG_ACTIVATED: {
      focus_grid_ = 0;
      if (id != 0 && field != cb_->header_window && field != cb_->grid_window) {
        // A missing header window counts as having no active field.
        const bool no_active_field =
            xw_active_field(cb_->grid_window) == 0 && (!cb_->header_window || xw_active_field(cb_->header_window) == 0);
        if (id == 2 && no_active_field) {
          xw_set_active_window(cb_->button_window);
        } else if (d.current_row != d.edit_row) {
          // Set before the exit event goes out: ProcessEvent commits the line only when it finds
          // this flag.
          cb_->leaving_line = 1;
          zg_process_key(grid, cb_, 0, XW_EVENT_EXIT, 0, 0, window, answer);
          xg_set_active_field(grid);
        } else if (id == 2 && type == XW_EVENT_EXIT) {
          zg_process_key(grid, cb_, 0, XW_EVENT_EXIT, 0, 0, window, answer);
          xg_set_active_field(grid);
          OnGridFocus(field);
        }
      }
      // Comes after the branches above because it overrules them: once the work is over, the focus
      // belongs to the buttons, not to a cell.
      if (exit_status_ == C3_EXIT_CANCEL || exit_status_ == C3_EXIT_DONE || exit_status_ == C3_EXIT_CONFIRMED)
        xw_set_active_window(cb_->button_window);
      break;
    }
    case XW_MSG_DEACTIVATED:
      // The place is remembered only when the focus leaves the grid's window group; a move between
      // its own windows is no departure. Activation sets focus_grid_ back to 0.
      if (id != 0 && !zg_same_window_group(window, field)) {
        focus_grid_ = grid;
        focus_window_ = window;
        focus_field_ = xw_active_field(window);
      }
      OnWindowChange(window, field, type, id, a5, a6);
      break;
    case XW_MSG_FIELD_ENTERED:
      if (OnEnterCell()) {
        DrawButtons(window);
        DefaultCell();
      } else {
        zg_stay_on_cur_fld(grid);
      }
      break;
    case XW_MSG_FIELD_EVENT: {
      if (cb_->busy || d.busy) break;
      // The order matters: when PreviewKey refuses, zg_edit_fields is not run and the cursor stays
      // on its field.
      if (!PreviewKey(window, message, field, type, id, a5, a6) || !zg_edit_fields(grid, cb_, type, id, answer)) {
        zg_stay_on_cur_fld(grid);
        break;
      }
      if (!ProcessEvent(field, type, id, a5, a6, answer) && !cb_->busy) zg_stay_on_cur_fld(grid);
      break;
    }
    case XW_MSG_VALUE_CHANGING: {
      // The first keystroke in an open field starts the line edit, while the row still holds its
      // old values for the copy. In a closed field the row's value is drawn over what was typed,
      // and this is the one path that answers 0.
      if (FieldEnterable(window, field)) {
        BeginLineEdit();
        break;
      }
      x_value_def v = RowCell(d.current_column);
      Format(d.current_column, &v);
      xw_put_field(window, field, &v);
      xw_wr_fields(window, field, field);
      xw_wr_message(window, 102, "Change not allowed", 0);
      return 0;
    }
    // A window closed after Finish counts as confirmed, any other closing as done; NextTaskStep
    // leaves the task for both.
    case XW_MSG_CLOSING: exit_status_ = exit_status_ == C3_EXIT_FINISHED ? C3_EXIT_CONFIRMED : C3_EXIT_DONE; break;
    default: break;
  }
  return 1;
}

// --- events, commit and buttons ------------------------------------------------------------

short c3Grid::ProcessEvent(short field, short type, short id, long a5, long a6, short answer) {
  // The outcome when no handler sets another: stay if the grid is active, otherwise give it the
  // focus.
  exit_status_ = cb_->grid_active ? C3_EXIT_STAY : C3_EXIT_ACTIVATE_GRID;
  short result = 1;
  // The old line is committed before the event acts on the grid. A refusal drops the event and
  // keeps leaving_line set, so the commit is still due.
  if (cb_->leaving_line) {
    result = CommitLeavingLine();
    if (!result) return 0;
  }
  const short grid = cb_->grid;
  if (type == XW_EVENT_BUTTON) {
    switch (id) {
      case C3_BUTTON_CANCEL: CancelLine(); break;
      case C3_BUTTON_STAY: exit_status_ = C3_EXIT_STAY; break;
      case C3_BUTTON_SAVE: SaveLine(); break;
      case C3_BUTTON_LIST: ListField(); break;
      case C3_BUTTON_FINISH: Finish(); break;
      case C3_BUTTON_ATTACH:
        if (HasNotes()) ProcessNotes(true);
        break;
      case C3_BUTTON_DELETE: DeleteLine(); break;
      case C3_BUTTON_AUTOSET: zg_toggle_autoset(grid); break;
      case C3_BUTTON_HEADER:
        OnHeaderButton();
        exit_status_ = C3_EXIT_STAY;
        break;
      default: OnButton(id, &exit_status_); break;
    }
  } else if (type == XW_EVENT_COMMAND) {
    OnCommand(id, &exit_status_);
  } else {
    zg_process_key(grid, cb_, field, type, id, a5, a6, answer);
    if (cb_->header_window) {
      xw_prime_window(cb_->header_window);
      xw_refresh();
    }
    // The row's outputs are refreshed before the first column is looked for, since they tell which
    // cells are closed on this row.
    if (type == XW_EVENT_SCROLL && id == XW_KEY_DOWN) {
      UpdateRowOutput();
      xg_find_first_column(grid, 1);
    } else if (type == XW_EVENT_KEY && (id == XW_KEY_DOWN || id == XW_KEY_UP)) {
      // Up and Down keep the column, but the cell there may be closed on the row reached; the
      // cursor then goes to the row's first column.
      const short column = CurrentColumn();
      const c3GridColumn* c = Column(column);
      if (c && (c->def.no_entry || !FieldEnterable(xg_column_window(grid, column), xg_field_num(grid, 0, column))))
        xg_find_first_column(grid, 1);
    }
  }
  // Reached only after an accepted commit, so the edit states of a refused line survive.
  if (cb_->leaving_line) {
    ResetFieldEdits();
    cb_->leaving_line = 0;
  }
  switch (exit_status_) {
    case C3_EXIT_CANCEL:
    case C3_EXIT_DONE:
    case C3_EXIT_NOTHING_ENTERED:
    case C3_EXIT_FINISHED: xw_set_active_window(cb_->button_window); break;
    case C3_EXIT_ACTIVATE_GRID: xg_set_active_field(grid); break;
    default: break;
  }
  return result;
}

// Outside memory mode an entry line keeps its states and its edit flag; in memory mode both kinds
// of line are reset.
void c3Grid::ResetFieldEdits() {
  if (MemoryMode()) {
    zg_set_field_edits(cb_, cb_->new_line ? ZG_EDIT_USER : ZG_EDIT_LOADED);
    cb_->line_in_edit = 0;
  } else if (!cb_->new_line) {
    zg_set_field_edits(cb_, ZG_EDIT_LOADED);
    cb_->line_in_edit = 0;
  }
}

// Accepts the line being left. Memory mode only marks the row for WriteBackRows and answers 1;
// otherwise the row goes through AcceptRow, whose refusal is the one way to get 0.
short c3Grid::CommitLeavingLine() {
  if (MemoryMode()) {
    c3GridRow* row = pages_.current;
    if (pages_.line_copy && row && !row->is_new) {
      // A changed key makes the row a new record; the old one goes at write-back.
      bool key_changed = false;
      // The loop ends at the first column that is no key, so key columns must stand first in the
      // grid. Case is ignored: "ab1" typed over "AB1" is the same key.
      for (short c = 1; c <= cb_->column_count && columns_[static_cast<size_t>(c)]->key; ++c)
        if (strcasecmp(row->cells[static_cast<size_t>(c)].alpha,
                       pages_.line_copy->cells[static_cast<size_t>(c)].alpha)) {
          key_changed = true;
          break;
        }
      if (key_changed) {
        row->is_new = 1;
        // The copy with the old key moves into the removed list. Emptying line_copy here keeps the
        // delete below from freeing it. With A100 changed to A200, WriteBackRows deletes A100 from
        // this list and writes the row as a new A200.
        c3GridRow* old = std::exchange(pages_.line_copy, nullptr);
        old->next = pages_.removed;
        old->previous = nullptr;
        pages_.removed = old;
      }
    }
    delete std::exchange(pages_.line_copy, nullptr);
    if (cb_->line_in_edit && row) {
      cb_->rows_accepted = 1;
      // An entry line left blank stays unchanged and is not written; a new row that is edited
      // again later counts as changed like any other.
      row->changed = row->is_new && cb_->new_line ? cb_->new_line_filled : 1;
    }
    return 1;
  }
  // Nothing to write: a blank entry line or an existing line nobody edited is accepted as it is.
  if (cb_->new_line ? !cb_->new_line_filled : !cb_->line_in_edit) return 1;
  const short result = AcceptRow();
  if (result) {
    cb_->rows_accepted = 1;
    cb_->line_in_edit = 0;
    // Dropped only on success; after a refusal RestoreLine still needs the copy.
    delete std::exchange(pages_.line_copy, nullptr);
  }
  return result;
}

// Writes one line. An existing line is replaced by deleting and rewriting it, so its attachments
// are loaded before the delete and written again after it.
short c3Grid::AcceptRow() {
  double amount1 = 0.0, amount2 = 0.0;
  short image = 0;
  std::unique_ptr<qvioAttachments> attachments;
  const bool existing = cb_->new_line == 0;
  if (existing) {
    if (WantsBeforeImage(&amount1, &amount2)) image = SaveBeforeImage();
    LoadRowAttachments(&attachments);
  }
  FillTranDef(amount1, amount2);
  // Checked before the delete, so a refused line leaves the stored one in place.
  short result = ValidateRow();
  if (result && existing) result = DeleteRow(0);
  if (result) {
    FillTranDef(amount1, amount2);
    result = WriteRow();
  }
  if (result) {
    if (existing) {
      WriteRowAttachments(attachments.get());
    } else if (HasNotes() && pages_.current && pages_.current->attachments) {
      // Only a row that was written gets its notes: a refused commit leaves none behind.
      cb_->notes.attachments = pages_.current->attachments.get();
      if (!cb_->notes.attachments->IsNull()) zg_update_notes_record(cb_->grid, cb_, 0);
    }
    // The edited detail is put out only after a successful write, while the before image is
    // discarded either way.
    if (image) PutEditedDetail(image);
    cb_->rows_accepted = 1;
  }
  if (image) DiscardBeforeImage(image);
  return result;
}

// Checks a changed value against the column's linked file before AfterFieldChange sees it; a
// refusal ends here with 0. Header columns have their fields in another window, hence the choice
// of window.
short c3Grid::ExitField(short column, short how) {
  if (how == ZG_EXIT_CHANGED) {
    const c3GridColumn* c = Column(column);
    if (c) {
      const short window = c->def.header_column ? cb_->header_window : cb_->grid_window;
      xg_grid_def d{};
      xg_get_def(cb_->grid, &d);
      if (!ValidateField(c->linked_file, window, xg_field_num(cb_->grid, d.current_row, column), c->def.format_code))
        return 0;
    }
  }
  return AfterFieldChange(column, how);
}

short c3Grid::OnFieldExit(short column, short how) {
  const short result = ExitField(column, how);
  if (result) StoreGridCell(column);
  if (how == ZG_EXIT_CHANGED) {
    // Values first, outputs second: which cells are open can depend on what the recalculation
    // filled in.
    RecalculateRow(column);
    UpdateColumnOutput(column);
    if (cb_->new_line && !cb_->line_in_edit && zg_autoset_column(cb_->grid, column) == 0) BeginLineEdit();
  }
  return result;
}

// May be called at every change: the first call takes the copy for a later cancel, further calls
// only mark the current column.
short c3Grid::BeginLineEdit() {
  if (!cb_->line_in_edit) {
    cb_->line_in_edit = 1;
    SaveLineCopy();
    DrawButtons(cb_->grid_window);
  }
  const short column = CurrentColumn();
  // The column indexes edit_states, so a position outside the columns is skipped.
  if (column > 0 && column <= XG_MAX_COLUMNS) cb_->edit_states[column] = ZG_EDIT_USER;
  return column;
}

void c3Grid::SaveLineCopy() {
  if (!pages_.current) return;
  if (!pages_.line_copy) pages_.line_copy = new c3GridRow;
  pages_.line_copy->CopyCells(*pages_.current);
}

// Has three meanings. With no line in edit in memory mode it is the OK button and writes back all
// rows; on a filled entry line it goes on to the next line; on an existing line it ends the edit
// and keeps the cursor there.
void c3Grid::SaveLine() {
  if (MemoryMode() && !cb_->line_in_edit) {
    // After a failed write-back the status set by ProcessEvent stands, so the task stays open with
    // its rows.
    if (WriteBackRows()) exit_status_ = C3_EXIT_DONE;
    return;
  }
  if (cb_->new_line) {
    // An entry line with nothing in it stays where it is.
    if (!cb_->new_line_filled) return;
    if (MemoryMode()) {
      if (pages_.current) pages_.current->changed = 1;
    } else {
      xw_set_origin(cb_->grid_window, 1, 1);
    }
    xg_grid_def d{};
    xg_get_def(cb_->grid, &d);
    // The last argument tells whether the cursor is on the bottom visible row: 1 for row 20 of 20,
    // 0 for row 19.
    zg_next_line(cb_->grid, cb_, d.current_row == d.visible_rows);
    AfterSaveLine();
    return;
  }
  zg_stay_on_cur_fld(cb_->grid);
  cb_->line_in_edit = 0;
  DrawButtons(cb_->grid_window);
}

// Works in two stages: the first press undoes the line in edit, and with no edit open it leaves
// with C3_EXIT_CANCEL.
void c3Grid::CancelLine() {
  BeforeCancelLine();
  if (!cb_->line_in_edit) {
    exit_status_ = C3_EXIT_CANCEL;
    return;
  }
  xw_set_origin(cb_->grid_window, 1, 1);
  if (cb_->new_line) CancelNewLine();
  else RestoreLine();
}

void c3Grid::CancelNewLine() {
  if (MemoryMode() && pages_.pending) {
    // Moved off the pending row before that row is freed, so current does not point to deleted
    // memory.
    pages_.current = pages_.pending->previous;
    delete std::exchange(pages_.pending, nullptr);
  }
  delete std::exchange(pages_.line_copy, nullptr);
  OnNewRow(1);
  cb_->new_line_filled = 0;
  DisplayRow();
  // OnNewRow looked for the first empty cell while the line still showed what was cancelled:
  // the emptied line starts again at its first column, where the cursor is.
  xg_find_first_column(cb_->grid, 1);
  xg_set_active_field(cb_->grid);
  cb_->line_in_edit = 0;
}

void c3Grid::RestoreLine() {
  zg_set_field_edits(cb_, ZG_EDIT_LOADED);
  cb_->line_in_edit = 0;
  // Takes the cells back from the copy made by SaveLineCopy; the copy is then freed, as the next
  // edit makes its own.
  if (pages_.current && pages_.line_copy) pages_.current->CopyCells(*pages_.line_copy);
  delete std::exchange(pages_.line_copy, nullptr);
  DisplayRow();
}

void c3Grid::DeleteLine() {
  // Zeroed before the call, so a result left by an earlier deletion cannot pass for this one.
  delete_result_ = 0;
  zg_delete_row(cb_->grid, cb_);
  if (!delete_result_) return;
  xg_grid_def d{};
  xg_get_def(cb_->grid, &d);
  d.edit_row = d.current_row;
  d.edit_column = 1;
  xg_put_def(cb_->grid, &d);
  xg_set_active_field(cb_->grid);
  delete_result_ = 0;
}

// A finish goes through only with id 1; any other id takes it back, returns the cursor to the grid
// and leaves the task running.
c3Grid::TaskStep c3Grid::NextTaskStep(short id) {
  switch (exit_status_) {
    case C3_EXIT_CANCEL:
    case C3_EXIT_DONE:
    case C3_EXIT_NOTHING_ENTERED:
    case C3_EXIT_CONFIRMED:
      return TaskStep::Leave;
    case C3_EXIT_FINISHED:
      if (id == 1) return TaskStep::Finish;
      exit_status_ = C3_EXIT_STAY;
      SetActiveField();
      return TaskStep::FinishTakenBack;
    default:
      return TaskStep::Stay;
  }
}

// The steps can each stop the finish, in this order: CanFinish, the write-back in memory mode, the
// test for entries, the confirmation.
void c3Grid::Finish() {
  if (!CanFinish()) {
    exit_status_ = C3_EXIT_STAY;
    return;
  }
  if (MemoryMode() && !WriteBackRows()) {
    exit_status_ = C3_EXIT_STAY;
    return;
  }
  cb_->rows_accepted = 0;
  cb_->line_in_edit = 0;
  if (!HasEntries(1, 0)) {
    exit_status_ = C3_EXIT_NOTHING_ENTERED;
    zc_set_prog_status(static_cast<unsigned short>(application_id_), 2);
    return;
  }
  const short confirmed = ConfirmFinish();
  // ConfirmFinish is asked in either case, but a refusal holds the task only when HasEntries(0, 1)
  // is true.
  exit_status_ = !HasEntries(0, 1) || confirmed ? C3_EXIT_FINISHED : C3_EXIT_STAY;
}

short c3Grid::OnCommand(short /*id*/, short* exit_status) {
  if (HasNotes()) ProcessNotes(false);
  *exit_status = C3_EXIT_STAY;
  return 0;
}

// Stores all removed and changed rows or none. The file and record type of column 1 serve every
// row, and status carries the first failure past the remaining loops.
bool c3Grid::WriteBackRows() {
  const c3GridColumn* first = Column(1);
  if (!first) return true;
  const short file = first->bound_file, type = first->bound_record_type;
  // Reads the record under the row's key columns into the record buffer.
  auto read_by_key = [&](const c3GridRow& row) {
    // Cleared first, so nothing of the record handled before stays under the new key.
    xio_clr_record(file, type);
    for (short c = 1; c <= cb_->column_count; ++c)
      if (columns_[static_cast<size_t>(c)]->key)
        columns_[static_cast<size_t>(c)]->PutIntoRecord(row.cells[static_cast<size_t>(c)]);
    // Unlocked: the transaction keeps other writers out, and a rollback leaves no lock behind.
    return xio_rd_record(file, type, 0, 0);
  };
  short status = xio_start_transaction();
  // The records of removed rows go first, so that a key given up can be taken by another row.
  for (c3GridRow* row = pages_.removed; status == XIO_OK && row; row = row->next) {
    // A removed row that is still new has no record in the file.
    if (row->is_new) continue;
    status = read_by_key(*row);
    if (status == XIO_OK) status = xio_del_record(file, type);
    else if (status == XIO_NO_RECORD) status = XIO_OK;  // gone already: nothing to delete
  }
  for (c3GridRow* row = pages_.head; status == XIO_OK && row; row = row->next) {
    if (!row->changed) continue;
    if (row->is_new) {
      xio_clr_record(file, type);
    } else {
      // Read before it is changed, so fields without a column in the grid keep their stored
      // values.
      status = read_by_key(*row);
      if (status != XIO_OK) break;
    }
    for (short c = 1; c <= cb_->column_count; ++c) {
      const c3GridColumn* column = columns_[static_cast<size_t>(c)];
      // The key of an existing record is already in the buffer; only a new record needs its key
      // columns put in.
      if (row->is_new || !column->key) column->PutIntoRecord(row->cells[static_cast<size_t>(c)]);
    }
    BeforeWriteRecord(file, type);
    status = row->is_new ? xio_wr_record(file, type) : xio_rep_record(file, type);
    if (status == XIO_OK && row->is_new && row->attachments && HasNotes()) {
      cb_->notes.attachments = row->attachments.get();
      status = zg_update_notes_record(cb_->grid, cb_, 0);
    }
  }
  if (status == XIO_OK) status = xio_commit_transaction();
  else xio_rollback_transaction();
  if (status != XIO_OK) {
    // Nothing was written: the rows stay as the user left them, to be written again.
    xw_wr_message(cb_->button_window, 103, xio_io_error(file, status).c_str(), 0);
    return false;
  }
  // The exchange steps to the next row before the delete, so no link is read from freed memory.
  for (c3GridRow* row = std::exchange(pages_.removed, nullptr); row;) delete std::exchange(row, row->next);
  // Cleared only after the commit; pressing OK again then writes nothing.
  for (c3GridRow* row = pages_.head; row; row = row->next) row->changed = row->is_new = 0;
  cb_->rows_accepted = 0;
  cb_->line_in_edit = 0;
  return true;
}

// The captions follow what SaveLine and CancelLine would do now: with an edit open they act on the
// line, without one on the whole grid.
void c3Grid::DrawButtons(short /*window*/) {
  const short buttons = cb_->button_window;
  xw_draw_button(buttons, C3_BUTTON_LIST, "~List...", 0, 0, 0);
  if (HasNotes()) xw_draw_button(buttons, C3_BUTTON_ATTACH, "~Attach...", 0, 0, 0);
  else xw_clr_button(buttons, C3_BUTTON_ATTACH);
  xw_draw_button(buttons, C3_BUTTON_DELETE, "~Delete Line", 0, 0, 0);
  xw_draw_button(buttons, C3_BUTTON_AUTOSET, "A~utoset", 0, 0, 0);
  if (cb_->line_in_edit) {
    xw_draw_button(buttons, C3_BUTTON_CANCEL, "Cancel Line", 0, 0, 0);
    xw_draw_button(buttons, C3_BUTTON_SAVE, "~Save Line", 0, 0, XW_BUTTON_DEFAULT);
    xw_disable_button(buttons, C3_BUTTON_DELETE);
    if (!MemoryMode()) xw_clr_button(buttons, C3_BUTTON_FINISH);
    DrawHeaderButton();
  } else {
    if (!MemoryMode()) {
      xw_clr_button(buttons, C3_BUTTON_SAVE);
      // Once rows were accepted, Cancel gives way to Finish; the two are not shown together
      // outside memory mode.
      if (cb_->rows_accepted || HasEntries(1, 0)) {
        xw_clr_button(buttons, C3_BUTTON_CANCEL);
        xw_draw_button(buttons, C3_BUTTON_FINISH, "~Finish...", 0, 0, XW_BUTTON_DEFAULT);
      } else {
        xw_clr_button(buttons, C3_BUTTON_FINISH);
        xw_draw_button(buttons, C3_BUTTON_CANCEL, "Cancel", 0, 0, 0);
      }
    } else {
      xw_draw_button(buttons, C3_BUTTON_SAVE, "~OK", 0, 0, XW_BUTTON_DEFAULT);
      xw_draw_button(buttons, C3_BUTTON_CANCEL, "Cancel", 0, 0, 0);
    }
    DrawHeaderButton();
    if (cb_->new_line) xw_disable_button(buttons, C3_BUTTON_DELETE);
    else xw_enable_button(buttons, C3_BUTTON_DELETE);
  }
  const short column = CurrentColumn();
  const c3GridColumn* c = Column(column);
  // A list needs a format code with a linked file, or a list of the column's own; the active field
  // must also be open for entry.
  const bool has_list = c && ((c->def.format_code && c->linked_file) || ColumnHasList(column));
  const short active = xw_active_window();
  if (has_list && FieldEnterable(active, xg_field_num(cb_->grid, 0, 0))) xw_enable_button(buttons, C3_BUTTON_LIST);
  else xw_disable_button(buttons, C3_BUTTON_LIST);
  if (zg_autoset_allowed(cb_->grid, column)) xw_enable_button(buttons, C3_BUTTON_AUTOSET);
  else xw_disable_button(buttons, C3_BUTTON_AUTOSET);
  DrawExtraButtons();
}

#include "platform/grid/manager.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/base/debug.h"
#include "platform/base/memory.h"
#include "platform/io/qvio.h"
#include "platform/ui/attachments_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/record_list.h"
#include "platform/ui/window.h"

namespace {

using State = zg_line_state;

// The control block of each grid, known once a call named both.
std::map<short, zg_control_block*> blocks;

zg_control_block* BlockOf(short grid) {
  auto it = blocks.find(grid);
  return it == blocks.end() ? nullptr : it->second;
}

void Link(short grid, zg_control_block* cb) {
  if (grid != 0 && cb) blocks[grid] = cb;
}

short Call(zg_control_block* cb, zg_callback_slot slot, short a = 0, short b = 0) {
  const zg_callback f = cb->callbacks[slot];
  return f ? f(cb->owner, a, b) : 0;
}

// The transitions of the line state (the top of manager.h).
bool Allowed(State from, State to) {
  if (from == to) return true;
  switch (to) {
    case State::InEdit: return from != State::InEdit;
    case State::Leaving: return true;
    case State::Committed: return from == State::Leaving;
    case State::Cancelled: return from == State::InEdit;
    case State::New:
    case State::Stored:
      return from == State::New || from == State::Stored || from == State::Committed || from == State::Cancelled;
  }
  return false;
}

void Enter(zg_control_block* cb, State to) {
  X_DEBUG_CHECK(Allowed(cb->line_state, to), "a grid line changes its state only as manager.h allows");
  cb->line_state = to;
}

// What the program changed in the flags since the manager last looked.
void Observe(zg_control_block* cb) {
  const State s = cb->line_state;
  if (cb->leaving_line) {
    if (s != State::Leaving && s != State::Committed) Enter(cb, State::Leaving);  // set on focus entry
  } else if (s == State::Leaving) {
    Enter(cb, cb->line_in_edit ? State::InEdit : State::Committed);  // Save Line kept the cursor on it
  } else if (cb->line_in_edit) {
    if (s != State::InEdit) Enter(cb, State::InEdit);
  } else if (s == State::InEdit) {
    Enter(cb, State::Cancelled);
  }
}

// The event goes on past the commit of the line it leaves.
void GoOn(zg_control_block* cb) {
  if (cb->line_state == State::Leaving) Enter(cb, State::Committed);
}

// The cursor arrived on another line (a pending entry line comes back in edit as it was left).
void Arrived(zg_control_block* cb) {
  GoOn(cb);
  Enter(cb, cb->new_line ? State::New : State::Stored);
  if (cb->new_line && cb->line_in_edit) Enter(cb, State::InEdit);
}

xg_grid_def Def(short grid) {
  xg_grid_def d{};
  xg_get_def(grid, &d);
  return d;
}

void SetLine(short grid, short row) {
  xg_grid_def d = Def(grid);
  d.current_row = d.edit_row = row;
  xg_put_def(grid, &d);
}

void SetColumn(short grid, short column) {
  xg_grid_def d = Def(grid);
  d.current_column = d.edit_column = column;
  xg_put_def(grid, &d);
}

void SetAnchor(short grid, short anchor) {
  xg_grid_def d = Def(grid);
  d.anchor = anchor < 1 ? 1 : anchor;
  xg_put_def(grid, &d);
}

void SetBusy(short grid, short busy) {
  xg_grid_def d = Def(grid);
  d.busy = busy;
  xg_put_def(grid, &d);
}

// The cursor onto the current cell; the cell is entered again when its line shows another row.
void PlaceCursor(short grid, bool reenter) {
  const short window = xg_column_window(grid, Def(grid).current_column);
  xg_set_active_field(grid);
  if (reenter) xw_reenter_field(window);
}

short NextColumn(short grid, short column, int step, short edit_from) {
  const short count = xg_column_count(grid);
  for (short c = static_cast<short>(column + step); c >= 1 && c <= count; c = static_cast<short>(c + step)) {
    if (step < 0 && c < edit_from) break;
    if (xg_column_enterable(grid, c)) return c;
  }
  return 0;
}

short LastColumn(short grid) {
  for (short c = xg_column_count(grid); c >= 1; --c)
    if (xg_column_enterable(grid, c)) return c;
  return 0;
}

void LoadStored(zg_control_block* cb) {
  Call(cb, ZG_LOAD_ROW);
  cb->new_line = 0;
}

// The cursor leaves the entry line: the program keeps it, in edit or not.
void LeaveEntryLine(zg_control_block* cb) {
  if (!cb->new_line) return;
  Call(cb, ZG_LEAVE_LINE);
  // The program keeps the line-in-edit flag with the line and gives it back with AppendRow.
  cb->new_line = 0;
  cb->line_in_edit = 0;
  X_DEBUG_CHECK(cb->line_state != State::Leaving, "the entry line is kept, not committed, when left upward");
  cb->line_state = State::Stored;
}

// The entry line on the current line: the pending one back, else a fresh one.
void ArriveEntryLine(zg_control_block* cb) {
  if (Call(cb, ZG_HAS_PENDING_LINE)) {
    Call(cb, ZG_APPEND_ROW);
  } else {
    Call(cb, ZG_NEW_ROW, 1);
    cb->new_line_filled = 0;
  }
  cb->new_line = 1;
}

// A fresh entry line below the current one, after the line was committed.
void NextEntryLine(short grid, zg_control_block* cb) {
  cb->new_line = 0;
  xg_add_row(grid);
  Call(cb, ZG_NEW_ROW, 1);
  cb->new_line = 1;
  cb->new_line_filled = 0;
  Call(cb, ZG_DISPLAY_ROW);
}

// One line down from the entry line: a fresh one when this one was committed.
bool EntryLineDown(short grid, zg_control_block* cb) {
  if (!cb->leaving_line) return false;
  NextEntryLine(grid, cb);
  return true;
}

// The cursor's line moves down one: onto the next line shown, or a line added at the bottom (the
// lines scroll up when every line is in use). Answers whether it was added: its row is to be shown.
bool LineBelow(short grid) {
  const xg_grid_def d = Def(grid);
  if (d.edit_row < d.rows_used) {
    SetLine(grid, static_cast<short>(d.edit_row + 1));
    return false;
  }
  xg_add_row(grid);
  return true;
}

// One line down. Answers false when there is none (the cursor stays).
bool StepDown(short grid, zg_control_block* cb) {
  if (cb->new_line) return false;
  if (Call(cb, ZG_NEXT_ROW)) {
    const bool added = LineBelow(grid);
    LoadStored(cb);
    if (added) Call(cb, ZG_DISPLAY_ROW);
    return true;
  }
  if (!cb->append_line) return false;
  const bool added = LineBelow(grid);
  ArriveEntryLine(cb);
  if (added) Call(cb, ZG_DISPLAY_ROW);
  return true;
}

// The row above the current line: above the entry line it is the last row.
bool RowAbove(zg_control_block* cb) {
  if (!cb->new_line) return Call(cb, ZG_PREVIOUS_ROW) != 0;
  LeaveEntryLine(cb);
  return Call(cb, ZG_LAST_ROW) != 0;
}

// One line up. Answers false when there is none (the cursor stays).
bool StepUp(short grid, zg_control_block* cb) {
  const bool from_entry_line = cb->new_line != 0;
  const short r = Def(grid).edit_row;
  if (!RowAbove(cb)) {
    if (from_entry_line) ArriveEntryLine(cb);
    return false;
  }
  if (r > 1) {
    SetLine(grid, static_cast<short>(r - 1));
    LoadStored(cb);
  } else {
    xg_ins_row(grid);
    LoadStored(cb);
    Call(cb, ZG_DISPLAY_ROW);
  }
  return true;
}

// Shows a screenful around the row the program is on, that row on line `line` when rows above
// allow, and loads it again; a screenful that runs out of rows below takes more rows above.
// Answers the line the row is on.
short Paint(short grid, zg_control_block* cb, short line) {
  const short visible = Def(grid).visible_rows;
  const short cursor = Call(cb, ZG_SAVE_POSITION);
  short at = 1;
  while (at < line && Call(cb, ZG_PREVIOUS_ROW)) ++at;
  const short top = Call(cb, ZG_SAVE_POSITION);
  xg_init_grid(grid);
  short lines = 0;
  for (;;) {
    xg_add_row(grid);
    LoadStored(cb);
    Call(cb, ZG_DISPLAY_ROW);
    if (++lines == visible) break;
    if (!Call(cb, ZG_NEXT_ROW)) {
      if (cb->append_line) {
        xg_add_row(grid);
        ArriveEntryLine(cb);
        Call(cb, ZG_DISPLAY_ROW);
        LeaveEntryLine(cb);
        ++lines;
      }
      break;
    }
  }
  if (lines < visible) {
    Call(cb, ZG_RESTORE_POSITION, top);
    for (; lines < visible && Call(cb, ZG_PREVIOUS_ROW); ++lines, ++at) {
      xg_ins_row(grid);
      LoadStored(cb);
      Call(cb, ZG_DISPLAY_ROW);
    }
  } else {
    Call(cb, ZG_DISCARD_POSITION, top);
  }
  Call(cb, ZG_RESTORE_POSITION, cursor);
  LoadStored(cb);
  SetLine(grid, at);
  return at;
}

bool PageDown(short grid, zg_control_block* cb) {
  if (cb->new_line) return false;
  const xg_grid_def d = Def(grid);
  short moved = 0;
  while (moved < d.visible_rows && Call(cb, ZG_NEXT_ROW)) ++moved;
  if (moved == 0) return StepDown(grid, cb);
  // A step past the last row may leave the position past it.
  if (moved < d.visible_rows) Call(cb, ZG_LAST_ROW);
  // Rows above the screen's new top keep their count for the slider.
  const short line = Paint(grid, cb, d.edit_row);
  SetAnchor(grid, static_cast<short>(d.anchor + moved + d.edit_row - line));
  return true;
}

bool PageUp(short grid, zg_control_block* cb) {
  const bool from_entry_line = cb->new_line != 0;
  const xg_grid_def d = Def(grid);
  short moved = 0;
  if (RowAbove(cb)) ++moved;
  while (moved > 0 && moved < d.visible_rows && Call(cb, ZG_PREVIOUS_ROW)) ++moved;
  if (moved == 0) {
    if (from_entry_line) ArriveEntryLine(cb);
    return false;
  }
  const short line = Paint(grid, cb, d.edit_row);
  SetAnchor(grid, static_cast<short>(d.anchor - moved + d.edit_row - line));
  return true;
}

// The program's row follows the cursor to another line of the screen.
void MoveToLine(short grid, zg_control_block* cb, short target) {
  for (short r = Def(grid).edit_row; r < target && StepDown(grid, cb); r = Def(grid).edit_row) {
  }
  for (short r = Def(grid).edit_row; r > target && StepUp(grid, cb); r = Def(grid).edit_row) {
  }
}

// Whether the event takes the cursor to another line: 1 down, -1 up, 0 not.
int LineStep(short grid, zg_control_block* cb, short type, short id) {
  const xg_grid_def d = Def(grid);
  if (type == XW_EVENT_EXIT) return d.current_row > d.edit_row ? 1 : d.current_row < d.edit_row ? -1 : 0;
  if (type != XW_EVENT_KEY) return 0;
  switch (id) {
    case XW_KEY_DOWN:
    case XW_KEY_PAGE_DOWN: return 1;
    case XW_KEY_UP:
    case XW_KEY_PAGE_UP: return -1;
    case XW_KEY_TAB:
    case XW_KEY_ENTER: return NextColumn(grid, d.edit_column, 1, cb->edit_from) == 0 ? 1 : 0;
    default: return 0;
  }
}

// A key: the column and line it takes the cursor to. Answers whether the line changed.
bool MoveByKey(short grid, zg_control_block* cb, short key, short* column) {
  switch (key) {
    case XW_KEY_TAB:
    case XW_KEY_RIGHT:
    case XW_KEY_ENTER:
      if (const short next = NextColumn(grid, *column, 1, cb->edit_from)) {
        *column = next;
        return false;
      }
      if (key == XW_KEY_RIGHT || !(cb->new_line ? EntryLineDown(grid, cb) : StepDown(grid, cb))) return false;
      *column = zg_first_column(grid);
      return true;
    case XW_KEY_BACKTAB:
    case XW_KEY_LEFT:
      if (const short previous = NextColumn(grid, *column, -1, cb->edit_from)) *column = previous;
      return false;
    case XW_KEY_HOME: *column = zg_first_column(grid); return false;
    case XW_KEY_END: *column = LastColumn(grid); return false;
    case XW_KEY_DOWN: return cb->new_line ? EntryLineDown(grid, cb) : StepDown(grid, cb);
    case XW_KEY_UP: return StepUp(grid, cb);
    case XW_KEY_PAGE_DOWN: return PageDown(grid, cb);
    case XW_KEY_PAGE_UP: return PageUp(grid, cb);
    default: return false;
  }
}

// After a move: the cursor on its cell of the loaded line.
void Settle(short grid, zg_control_block* cb, short from_row, short column, bool moved_line) {
  if (moved_line) {
    if (!xg_column_enterable(grid, column)) column = zg_first_column(grid);
    cb->edit_from = 1;
    Arrived(cb);
  }
  SetColumn(grid, column);
  // The same line shows another row after a scroll: its cell is entered again.
  PlaceCursor(grid, moved_line && Def(grid).edit_row == from_row);
}

}  // namespace

short zg_initialize(zg_control_block** cb) {
  auto* block = static_cast<zg_control_block*>(x_alloc(sizeof(zg_control_block)));
  std::memset(block, 0, sizeof *block);
  block->callbacks[ZG_ALWAYS] = [](void*, short, short) -> short { return 1; };
  block->line_state = State::New;
  block->edit_from = 1;
  *cb = block;
  return 0;
}

short zg_terminate_grid(zg_control_block** cb) {
  if (!cb || !*cb) return 0;
  if ((*cb)->grid != 0) {
    blocks.erase((*cb)->grid);
    xg_terminate((*cb)->grid);
  }
  x_free(*cb);
  *cb = nullptr;
  return 0;
}

short zg_preprocess_message(zg_control_block* cb, short window, short message, short field, short* type, short* /*id*/,
                            long /*a5*/, long /*a6*/) {
  if (!cb || cb->grid == 0) return 1;
  Link(cb->grid, cb);
  if (message == XW_MSG_VALUE_CHANGING && cb->new_line) cb->new_line_filled = 1;
  // Keys reach a grid only between its moves.
  if (message == XW_MSG_FIELD_EVENT && *type == XW_EVENT_KEY && Def(cb->grid).busy) return 0;
  // A line that shows no row cannot be entered: the cursor goes back to the loaded line.
  short row = 0, column = 0;
  if (message == XW_MSG_FIELD_ENTERED && xg_cell_of_field(cb->grid, window, field, &row, &column) &&
      row > Def(cb->grid).rows_used) {
    zg_stay_on_cur_fld(cb->grid);
    return 0;
  }
  return 1;
}

short zg_edit_fields(short grid, zg_control_block* cb, short type, short id, short answer) {
  Link(grid, cb);
  // Leaving line still set from an earlier event: its commit was refused; the line stays in edit.
  if (cb->leaving_line && !cb->committing) {
    cb->leaving_line = 0;
    if (cb->line_state == State::Leaving) Enter(cb, State::InEdit);
  }
  Observe(cb);
  const bool save_line = type == XW_EVENT_BUTTON && id == 3;
  // A key on a field of the window that is no cell of the grid is not the grid's.
  if (!save_line && type != XW_EVENT_EXIT && (type != XW_EVENT_KEY || answer == 0)) return 1;
  // The cell being left (also by Save Line) goes through the program's field exit.
  const xg_grid_def d = Def(grid);
  const short window = xg_column_window(grid, d.edit_column);
  const short field = xg_field_num(grid, d.edit_row, d.edit_column);
  xw_field_def f{};
  const bool changed = xw_get_field_def(window, field, &f) == XW_OK && f.changed;
  // The program reads the cell left on the current line; a click's target line waits meanwhile.
  xg_grid_def at_exit = d;
  at_exit.current_row = d.edit_row;
  at_exit.current_column = d.edit_column;
  xg_put_def(grid, &at_exit);
  const short exit = Call(cb, ZG_FIELD_EXIT, d.edit_column, changed ? ZG_EXIT_CHANGED : ZG_EXIT_UNCHANGED);
  xg_grid_def after = Def(grid);
  after.current_row = d.current_row;
  after.current_column = d.current_column;
  xg_put_def(grid, &after);
  if (!exit) return 0;
  if (changed) {
    f.changed = 0;
    xw_chg_field(window, field, &f);
    if (cb->new_line) cb->new_line_filled = 1;
  }
  Observe(cb);
  const int step = save_line ? 1 : LineStep(grid, cb, type, id);
  const bool dirty = cb->line_in_edit || (cb->new_line && cb->new_line_filled);
  // The entry line left upward is kept, not committed.
  if (step != 0 && dirty && !(cb->new_line && step < 0)) {
    cb->leaving_line = 1;
    Enter(cb, State::Leaving);
  }
  return 1;
}

short zg_process_key(short grid, zg_control_block* cb, short field, short type, short id, long /*a5*/, long /*a6*/,
                     short answer) {
  Link(grid, cb);
  Observe(cb);
  const xg_grid_def d = Def(grid);
  // Focus came back on another line than the loaded one: the program commits through an event.
  if (field == 0 && type == XW_EVENT_EXIT && id == 0 && cb->leaving_line && !cb->committing &&
      d.current_row != d.edit_row) {
    cb->committing = 1;
    xw_send_message(xg_column_window(grid, d.edit_column), XW_MSG_FIELD_EVENT,
                    xg_field_num(grid, d.edit_row, d.edit_column), XW_EVENT_EXIT, 0,
                    xg_field_num(grid, d.current_row, d.current_column), xg_column_window(grid, d.current_column));
    cb->committing = 0;
    return 1;
  }
  GoOn(cb);
  if (type == XW_EVENT_EXIT) {
    // A click into another line (answer 0: the cursor leaves the grid's windows).
    if (answer == 0 || d.current_row == d.edit_row) return 1;
    const short target = d.current_row, column = d.current_column;
    SetBusy(grid, 1);
    MoveToLine(grid, cb, target);
    SetBusy(grid, 0);
    Settle(grid, cb, d.edit_row, column, true);
    return 1;
  }
  if (type != XW_EVENT_KEY || answer == 0) return 1;
  if (id == XW_KEY_LIST) {
    // The column's list: the cursor stays on its cell, which takes the value chosen.
    Call(cb, ZG_LIST);
    Settle(grid, cb, d.edit_row, d.edit_column, false);
    return 1;
  }
  short column = d.edit_column;
  SetBusy(grid, 1);
  const bool moved_line = MoveByKey(grid, cb, id, &column);
  SetBusy(grid, 0);
  Settle(grid, cb, d.edit_row, column, moved_line);
  return 1;
}

short zg_stay_on_cur_fld(short grid) {
  const xg_grid_def d = Def(grid);
  SetLine(grid, d.edit_row);
  SetColumn(grid, d.edit_column);
  PlaceCursor(grid, false);
  return 0;
}

short zg_next_line(short grid, zg_control_block* cb, short /*scroll*/) {
  Link(grid, cb);
  Observe(cb);
  GoOn(cb);
  const short from_row = Def(grid).edit_row;
  NextEntryLine(grid, cb);
  Settle(grid, cb, from_row, zg_first_column(grid), true);
  return 0;
}

short zg_delete_row(short grid, zg_control_block* cb) {
  Link(grid, cb);
  Observe(cb);
  if (cb->new_line) return 0;
  const short line = Def(grid).edit_row;
  // The row below is kept by position: the deleted row leads nowhere afterwards.
  short below = 0;
  if (Call(cb, ZG_NEXT_ROW)) {
    below = Call(cb, ZG_SAVE_POSITION);
    Call(cb, ZG_PREVIOUS_ROW);
  } else {
    Call(cb, ZG_LAST_ROW);  // the row itself, wherever the failed step left the position
  }
  Call(cb, ZG_LOAD_ROW);
  const short deleted = Call(cb, ZG_DELETE_ROW);
  if (!deleted) {
    if (below != 0) Call(cb, ZG_DISCARD_POSITION, below);
    return 0;
  }
  xg_delete_row(grid);
  if (below != 0) {
    Call(cb, ZG_RESTORE_POSITION, below);
    LoadStored(cb);
    Paint(grid, cb, line);
  } else if (cb->append_line) {
    if (Def(grid).rows_used < line) xg_add_row(grid);
    SetLine(grid, line);
    ArriveEntryLine(cb);
    Call(cb, ZG_DISPLAY_ROW);
  } else if (Call(cb, ZG_LAST_ROW)) {
    LoadStored(cb);
    Paint(grid, cb, static_cast<short>(line > 1 ? line - 1 : 1));
  }
  Arrived(cb);
  return deleted;
}

short zg_set_field_edits(zg_control_block* cb, short state) {
  for (short& s : cb->edit_states) s = state;
  return 0;
}

short zg_copy_field_edits(zg_control_block* /*cb*/, short* target, const short* source) {
  std::memcpy(target, source, sizeof(zg_control_block::edit_states));
  return 0;
}

short zg_first_column(short grid) { return NextColumn(grid, 0, 1, 1); }

short zg_full_edit_range(short /*grid*/, zg_control_block* cb, short from, short /*to*/) {
  if (from >= 1 && from < cb->edit_from) cb->edit_from = from;
  return 0;
}

short zg_set_output(zg_control_block* cb, short first, short last, short output) {
  for (short c = first; c <= last; ++c) {
    xg_column_def d{};
    if (xg_get_column_def(cb->grid, c, &d) != XW_OK) continue;
    d.output = output;
    xg_put_column_def(cb->grid, c, &d);
  }
  return 0;
}

short zg_set_slider(short window) {
  const short grid = xg_grid_of_window(window);
  if (grid == 0) return XW_NO_ITEM;
  xw_window_def w{};
  xw_get_window_def(window, &w);
  w.origin_row = Def(grid).anchor;
  return xw_chg_window(window, &w);
}

bool zg_line_in_edit(short grid) {
  const zg_control_block* cb = BlockOf(grid);
  return cb && cb->line_in_edit;
}

short zg_same_window_group(short window, short other) {
  const short grid = xg_grid_of_window(window) ? xg_grid_of_window(window) : xg_grid_of_window(other);
  if (grid == 0) return window == other;
  return xg_in_task_window(grid, window) && xg_in_task_window(grid, other);
}

bool zg_other_grid_window(short grid, short window) {
  const short other = xg_grid_of_window(window);
  return other != 0 && other != grid && xg_in_task_window(grid, window);
}

short zg_autoset_allowed(short grid, short column) {
  const xg_grid_def d = Def(grid);
  return xg_column_enterable(grid, column) && d.rows_used > 1;
}

short zg_autoset_column(short grid, short column) {
  zg_control_block* cb = BlockOf(grid);
  if (!cb || !cb->new_line) return 0;
  short filled = 0, first = 0;
  for (short c = 1; c <= xg_column_count(grid); ++c) {
    if (c == column || !cb->autoset[c]) continue;
    x_value_def v{};
    xg_get_field(grid, c, &v);
    if (!(v.flags & X_VALUE_NULL) && (v.alpha[0] || v.number != 0 || v.date.year != 0)) continue;
    if (!xg_copy_column(grid, c)) continue;
    xg_wr_part(grid, c, c);
    cb->edit_states[c] = ZG_EDIT_PROGRAM;
    if (first == 0) first = c;
    ++filled;
  }
  if (first != 0)
    xw_send_message(xg_column_window(grid, first), XW_MSG_VALUE_CHANGING, xg_field_num(grid, 0, first), 0, 0, 0, 0);
  return filled;
}

short zg_toggle_autoset(short grid) {
  zg_control_block* cb = BlockOf(grid);
  const short column = Def(grid).current_column;
  if (!cb || column < 1 || column > XG_MAX_COLUMNS || !zg_autoset_allowed(grid, column)) return 0;
  cb->autoset[column] = static_cast<short>(!cb->autoset[column]);
  return cb->autoset[column];
}

short zg_set_column(short grid, short column) {
  if (column < 1 || column > xg_column_count(grid)) return XW_NO_FIELD;
  SetColumn(grid, column);
  return XW_OK;
}

short zg_set_notes(short /*grid*/, zg_control_block* cb, short /*a*/, short /*b*/) {
  const zg_notes_def& notes = cb->notes;
  if (notes.button_window == 0) return 0;
  const bool has = notes.attachments && !notes.attachments->IsNull();
  if (has) xw_highlight_button(notes.button_window, ZG_NOTES_BUTTON);
  else xw_unhighlight_button(notes.button_window, ZG_NOTES_BUTTON);
  return has;
}

short zg_process_notes(short grid, zg_control_block* cb, short entry) {
  zg_notes_def& notes = cb->notes;
  if (notes.button_window == 0 || entry < 0 || entry > notes.last_entry) return 0;
  zg_note_entry& e = notes.entries[entry];
  bool changed = false;
  if (e.own_row) {
    if (!notes.attachments) return 0;
    // The row's own notes are written with the row: changing them changes the line.
    qvAttachmentsDlg dialog(notes.button_window, notes.attachments, e.label, 0);
    changed = dialog.DoModal() && dialog.NotesChanged();
    if (changed) {
      cb->line_in_edit = 1;
      if (cb->new_line) cb->new_line_filled = 1;
      Observe(cb);
    }
  } else {
    if (e.linked_file == 0) return 0;
    if (e.image) {
      // The linked record, by the key the program put into its image.
      xio_restore_record(e.linked_file, static_cast<short>(e.image), 0, 0);
      xio_unsave_record(e.linked_file, static_cast<short>(e.image));
      e.image = 0;
      const short status = xio_rd_record(e.linked_file, e.linked_record_type, 0, 0);
      if (status != XIO_OK) {
        xw_wr_message(notes.button_window, 102, xio_io_error(e.linked_file, status).c_str(), 0);
        return 0;
      }
    }
    qvAttachmentsDlg dialog(notes.button_window, e.linked_file, e.linked_record_type, e.label);
    changed = dialog.DoModal() && dialog.NotesChanged();
  }
  zg_set_notes(grid, cb, 0, 0);
  return changed ? 1 : 0;
}

short zg_process_notes_menu(short grid, zg_control_block* cb) {
  const zg_notes_def& notes = cb->notes;
  if (notes.button_window == 0) return 0;
  std::vector<short> offered;
  std::vector<std::string> labels;
  for (short entry = 0; entry <= notes.last_entry; ++entry) {
    const zg_note_entry& e = notes.entries[entry];
    if (e.linked_file == 0 || Call(cb, ZG_NOTE_ENTRY_CHECK, entry)) continue;
    offered.push_back(entry);
    labels.emplace_back(e.label);
  }
  if (offered.empty()) {
    xw_beep();
    return 0;
  }
  short chosen = offered.front();
  if (offered.size() > 1) {
    const short line = xl_pick_line(notes.application_id, "Notes", labels, 1, static_cast<short>(offered.size()));
    if (line == 0) return 0;
    chosen = offered[static_cast<size_t>(line - 1)];
  }
  Call(cb, ZG_NOTE_ENTRY_KEY, chosen);
  return zg_process_notes(grid, cb, chosen);
}

short zg_update_notes_record(short /*grid*/, zg_control_block* cb, short entry) {
  qvioAttachments* attachments = cb->notes.attachments;
  if (entry != 0 || !attachments || attachments->IsNull()) return 0;
  return attachments->Write();
}

/*
 * Runs an entry grid of the platform's grid library over rows held in a vector and logs the
 * callbacks, so that a test can check their order. Window messages go through Procedure to
 * Message, which lets the library process them first; field events then go on to Event, which
 * commits the line being left before the key handling moves off it. Requests for data arrive
 * through one trampoline per slot and end in Callback. These steps share work_, the buffer of the
 * current line, position_, its index in rows, and the control block's flags for a new, edited or
 * left line.
 */
#include "tests/support/test_grid.h"

#include <cstring>
#include <string>
#include <utility>

#include "platform/ui/window.h"

namespace testgrid {

namespace {

// Marks an entry of saved_ that can be handed out again; it is negative, so it equals no row's
// index.
constexpr int kFree = -2;

x_value_def Text(const std::string& text) {
  x_value_def v{};
  x_set_alpha(v, text);
  return v;
}

// The heading width follows the text, not the column: "Code" gets 4 although its column is 8 wide.
xg_column_def ColumnDef(short type, short width, const char* heading) {
  xg_column_def d{};
  d.value_type = type;
  d.display_width = width;
  d.heading_width = static_cast<short>(std::strlen(heading));
  std::strncpy(d.heading1, heading, XG_HEADING_LEN);
  return d;
}

const char* SlotName(short slot) {
  switch (slot) {
    case ZG_NEW_ROW: return "new";
    case ZG_DELETE_ROW: return "delete";
    case ZG_DISPLAY_ROW: return "display";
    case ZG_FIRST_ROW: return "first";
    case ZG_LAST_ROW: return "last";
    case ZG_LOAD_ROW: return "load";
    case ZG_HAS_PENDING_LINE: return "pending?";
    case ZG_NEXT_ROW: return "next";
    case ZG_PREVIOUS_ROW: return "previous";
    case ZG_APPEND_ROW: return "append";
    case ZG_RESTORE_POSITION: return "restore";
    case ZG_LEAVE_LINE: return "leave";
    case ZG_SAVE_POSITION: return "save";
    case ZG_DISCARD_POSITION: return "discard";
    case ZG_LIST: return "list";
    default: return "other";
  }
}

// The window opens before zg_initialize runs, so a message that finds no control block is answered
// with 1.
short Procedure(short window, short message, short field, short type, short id, long a5, long a6) {
  auto* grid = static_cast<TestGrid*>(xw_get_data(window));
  return grid && grid->cb ? grid->Message(message, field, type, id, a5, a6) : 1;
}

template <short Slot>
short Trampoline(void* owner, short a, short b);

}  // namespace

// The callbacks reach the grid through one function per slot.
struct Access {
  static short Call(void* owner, short slot, short a, short b) {
    return static_cast<TestGrid*>(owner)->Callback(slot, a, b);
  }
};

namespace {

// The callback signature carries no slot number, so each slot needs a function of its own with the
// number compiled in.
template <short Slot>
short Trampoline(void* owner, short a, short b) {
  return Access::Call(owner, Slot, a, b);
}

// Slots 0, 3 and ZG_ALWAYS keep the entry they already have, so this must run after zg_initialize
// has set up the block.
template <short... Slots>
void Register(zg_control_block* cb, std::integer_sequence<short, Slots...>) {
  ((cb->callbacks[Slots] = Slots == 0 || Slots == 3 || Slots == ZG_ALWAYS ? cb->callbacks[Slots] : &Trampoline<Slots>),
   ...);
}

}  // namespace

// The index starts at 0 and the texts at 1: MakeRow(0) gives "R1", "Row 1" and 100.
Row MakeRow(int i) {
  Row row{};
  row[kCode] = Text("R" + std::to_string(i + 1));
  row[kDescription] = Text("Row " + std::to_string(i + 1));
  row[kAmount].number = (i + 1) * 100.0;
  return row;
}

TestGrid::TestGrid(int count, short visible) {
  rows.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) rows.push_back(MakeRow(i));
  window = xw_open_window(7, "Grid Test", 50, static_cast<short>(visible + 2), Procedure, this);
  zg_initialize(&cb);
  cb->owner = this;
  // One more than ZG_CALLBACK_SLOTS, because the sequence starts at 0 and the last slot number is
  // to be included.
  Register(cb, std::make_integer_sequence<short, ZG_CALLBACK_SLOTS + 1>());
  cb->append_line = 1;
  cb->grid_window = cb->button_window = window;
  grid = cb->grid = xg_initialize(window, 0, window, 0, 1);
  for (const xg_column_def& d :
       {ColumnDef(XG_ALPHA, 8, "Code"), ColumnDef(XG_ALPHA, 20, "Description"), ColumnDef(XG_AMOUNT, 12, "Amount")})
    xg_ins_column(grid, &d);
  cb->column_count = kColumns;
  xg_display_grid(grid);
  Fill();
  xw_draw_button(window, 3, "~Save Line", 0, 0, 0);
  xw_draw_button(window, 1, "Cancel Line", 0, 0, 0);
  // Drops what Fill logged, so a test sees only the calls its own actions cause.
  calls.clear();
}

TestGrid::~TestGrid() {
  // The window is closed only while it still carries this grid's pointer; the number may no longer
  // be this grid's.
  if (xw_get_data(window) == this) xw_cls_window(window);
  zg_terminate_grid(&cb);
}

// The last screenful of rows and the entry line, as an entry grid fills itself.
void TestGrid::Fill() {
  if (Callback(ZG_LAST_ROW, 0, 0)) {
    cb->new_line = 0;
    xg_grid_def d{};
    xg_get_def(grid, &d);
    // Steps back so that the rows shown leave one line for entry: with 10 rows and 5 visible lines
    // it goes from index 9 to 6, shows four rows and adds the entry line.
    for (int back = 0; back < d.visible_rows - 2 && Callback(ZG_PREVIOUS_ROW, 0, 0); ++back) {
    }
    zg_set_field_edits(cb, ZG_EDIT_LOADED);
    do {
      xg_add_row(grid);
      Callback(ZG_LOAD_ROW, 0, 0);
      Callback(ZG_DISPLAY_ROW, 0, 0);
    } while (Callback(ZG_NEXT_ROW, 0, 0));
    // The failed ZG_NEXT_ROW may have moved the position past the end; this puts it back on the
    // last row.
    Callback(ZG_LAST_ROW, 0, 0);
  }
  xg_add_row(grid);
  Callback(ZG_NEW_ROW, 1, 0);
  Callback(ZG_DISPLAY_ROW, 0, 0);
  xg_find_first_column(grid, 1);
  xg_set_active_field(grid);
  zg_set_slider(window);
}

// Hands over the log and empties it, so each call tells only what happened since the one before.
std::vector<std::string> TestGrid::Take() { return std::exchange(calls, {}); }

std::string TestGrid::Cell(short line, short column) const {
  const short field = xg_field_num(grid, line, column);
  x_value_def v{};
  xw_get_field(window, field, &v);
  // A null amount reads as an empty text; otherwise the fraction is cut off, so 100.0 reads "100".
  if (column == kAmount) return (v.flags & X_VALUE_NULL) ? "" : std::to_string(static_cast<long>(v.number));
  return v.alpha;
}

std::string TestGrid::LoadedCode() const { return work_[kCode].alpha; }

short TestGrid::Callback(short slot, short a, short b) {
  const int size = static_cast<int>(rows.size());
  switch (slot) {
    case ZG_FIELD_EXIT: {
      calls.push_back("exit " + std::to_string(a) + (b == ZG_EXIT_CHANGED ? " changed" : ""));
      // Refused before the field is fetched, so work_ keeps its former value.
      if (a == refuse_exit_column) return 0;
      xg_get_field(grid, a, &work_[a]);
      if (b == ZG_EXIT_CHANGED) cb->edit_states[a] = ZG_EDIT_USER;
      return 1;
    }
    case ZG_NEW_ROW:
      calls.push_back(SlotName(slot));
      work_ = Row{};
      // With a at 0 only the buffer is cleared; otherwise the line also becomes a new, unedited
      // one.
      if (a) {
        cb->line_in_edit = 0;
        cb->new_line = 1;
        zg_set_field_edits(cb, ZG_EDIT_USER);
      }
      return 1;
    case ZG_DELETE_ROW:
      calls.push_back(SlotName(slot));
      if (refuse_commit) return 0;
      rows.erase(rows.begin() + position_);
      // Saved positions stay on their rows, as a data file's do.
      for (int& saved : saved_)
        if (saved > position_) --saved;
      return 1;
    case ZG_DISPLAY_ROW:
      calls.push_back(SlotName(slot));
      for (short c = 1; c <= kColumns; ++c) xg_put_field(grid, c, &work_[c]);
      xg_wr_part(grid, 1, kColumns);
      return 1;
    case ZG_FIRST_ROW:
    case ZG_LAST_ROW:
      calls.push_back(SlotName(slot));
      if (size == 0) return 0;
      position_ = slot == ZG_FIRST_ROW ? 0 : size - 1;
      return 1;
    case ZG_LOAD_ROW:
      calls.push_back(SlotName(slot));
      work_ = rows.at(static_cast<size_t>(position_));
      zg_set_field_edits(cb, ZG_EDIT_LOADED);
      return 1;
    case ZG_HAS_PENDING_LINE: calls.push_back(SlotName(slot)); return pending_.has_value();
    case ZG_NEXT_ROW:
      calls.push_back(SlotName(slot));
      if (position_ + 1 < size) {
        ++position_;
        return 1;
      }
      // At the end a grid with an append line stands one past the last row, so ZG_PREVIOUS_ROW
      // then lands on that last row. With memory_positions the position stays put.
      if (!memory_positions) position_ = cb->append_line ? size : size - 1;
      return 0;
    case ZG_PREVIOUS_ROW:
      calls.push_back(SlotName(slot));
      if (position_ <= 0) return 0;
      --position_;
      return 1;
    case ZG_APPEND_ROW:
      calls.push_back(SlotName(slot));
      position_ = size;
      // Needs a line kept by ZG_LEAVE_LINE. It returns to the buffer with its edit flag; rows
      // grows only when Commit accepts it.
      work_ = *pending_;
      pending_.reset();
      cb->line_in_edit = pending_in_edit_;
      return 1;
    case ZG_LEAVE_LINE:
      calls.push_back(SlotName(slot));
      pending_ = work_;
      pending_in_edit_ = cb->line_in_edit;
      return 1;
    case ZG_SAVE_POSITION:
      calls.push_back(SlotName(slot));
      for (size_t i = 0; i < saved_.size(); ++i)
        if (saved_[i] == kFree) {
          saved_[i] = position_;
          // The handle is the index plus 1, so 0 is never a handle.
          return static_cast<short>(i + 1);
        }
      saved_.push_back(position_);
      return static_cast<short>(saved_.size());
    case ZG_RESTORE_POSITION:
      calls.push_back(SlotName(slot));
      position_ = saved_.at(static_cast<size_t>(a - 1));
      // Restoring uses the handle up; the next save may give out the same number for another
      // position.
      saved_[static_cast<size_t>(a - 1)] = kFree;
      return 1;
    case ZG_DISCARD_POSITION:
      calls.push_back(SlotName(slot));
      saved_.at(static_cast<size_t>(a - 1)) = kFree;
      return 1;
    default: calls.push_back(SlotName(slot)); return 0;
  }
}

// The commit of the line being left: nothing for an untouched line.
bool TestGrid::Commit() {
  // A new line counts as touched once new_line_filled is set, an existing one once line_in_edit
  // is.
  if (cb->new_line ? !cb->new_line_filled : !cb->line_in_edit) return true;
  if (refuse_commit) {
    calls.push_back("commit refused");
    return false;
  }
  calls.push_back("commit");
  if (cb->new_line) {
    rows.push_back(work_);
    position_ = static_cast<int>(rows.size()) - 1;
  } else {
    rows.at(static_cast<size_t>(position_)) = work_;
  }
  cb->rows_accepted = 1;
  cb->line_in_edit = 0;
  return true;
}

bool TestGrid::Event(short field, short type, short id, long a5, long a6, short answer) {
  // Must come before any move, since Commit writes work_ to the row at position_. A refusal ends
  // the event and Message keeps the cursor on its field.
  if (cb->leaving_line && !Commit()) return false;
  if (type == XW_EVENT_BUTTON && id == 3) {
    if (cb->new_line) {
      xg_grid_def d{};
      xg_get_def(grid, &d);
      zg_next_line(grid, cb, d.current_row == d.visible_rows);
    } else {
      zg_stay_on_cur_fld(grid);
      cb->line_in_edit = 0;
    }
  } else if (type == XW_EVENT_BUTTON && id == 1) {
    if (cb->line_in_edit) {
      calls.push_back("cancel");
      if (cb->new_line) {
        Callback(ZG_NEW_ROW, 1, 0);
      } else {
        // Reloading from rows discards the edits in work_. ZG_LOAD_ROW leaves line_in_edit alone,
        // so it is cleared here, whereas ZG_NEW_ROW clears it itself.
        Callback(ZG_LOAD_ROW, 0, 0);
        cb->line_in_edit = 0;
      }
      Callback(ZG_DISPLAY_ROW, 0, 0);
    }
  } else {
    zg_process_key(grid, cb, field, type, id, a5, a6, answer);
  }
  if (cb->leaving_line) {
    // By now the flags describe the line arrived at; an existing row starts out as loaded and
    // unedited.
    if (!cb->new_line) {
      zg_set_field_edits(cb, ZG_EDIT_LOADED);
      cb->line_in_edit = 0;
    }
    cb->leaving_line = 0;
  }
  return true;
}

short TestGrid::Message(short message, short field, short type, short id, long a5, long a6) {
  if (message == XW_MSG_FIELD_EVENT && type == XW_EVENT_KEY) {
    // With Ctrl the arrows act as the plain ones, translated before the library sees the key.
    if (id == XW_KEY_CTRL_DOWN) id = XW_KEY_DOWN;
    if (id == XW_KEY_CTRL_UP) id = XW_KEY_UP;
  }
  // May change type and id, which the steps below then use; an answer of 0 ends the handling here.
  if (!zg_preprocess_message(cb, window, message, field, &type, &id, a5, a6)) return 1;
  const short answer = xg_process_message(grid, window, message, field, type, id, a5, a6);
  xg_grid_def d{};
  xg_get_def(grid, &d);
  switch (message) {
    case XW_MSG_ACTIVATED:
      if (id != 0 && field != window && d.current_row != d.edit_row) {
        cb->leaving_line = 1;
        zg_process_key(grid, cb, 0, XW_EVENT_EXIT, 0, 0, window, answer);
        xg_set_active_field(grid);
      }
      return 1;
    case XW_MSG_FIELD_EVENT:
      if (d.busy) return 1;
      // Event runs only when the field edits pass; a refusal by either keeps the cursor where it
      // is.
      if (!zg_edit_fields(grid, cb, type, id, answer) || !Event(field, type, id, a5, a6, answer))
        zg_stay_on_cur_fld(grid);
      return 1;
    case XW_MSG_VALUE_CHANGING:
      calls.push_back("change");
      // The first change marks the line as edited, which is what makes Commit store an existing
      // row and Cancel Line act.
      cb->line_in_edit = 1;
      cb->edit_states[d.current_column] = ZG_EDIT_USER;
      return 1;
    default: return 1;
  }
}

}  // namespace testgrid

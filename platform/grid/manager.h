// The grid manager (zg_*): moves the user through the rows of a grid (platform/grid/grid.h) and
// keeps the program's row store in step through a table of callbacks. The program owns the rows;
// the manager never holds more than the visible lines and reads rows on demand, one callback at a
// time, so a grid over any number of rows moves as fast as over ten.
//
// The program and the manager share the control block: the program reads and writes its flags
// (line in edit, rows accepted ...) and the manager sets the rest (new line, new line filled,
// leaving line). The callbacks get the control block's owner.
//
// The line the cursor is on (control block line_state):
//
//   New        the entry line after the last row, no stored row yet
//   Stored     a stored row, not in edit
//   InEdit     the program set line in edit (the first change of the line)
//   Leaving    an event leaves the edited line: zg_edit_fields set leaving line; the program
//              commits the line before it hands the event on to zg_process_key
//   Committed  the program committed the line (its event reached zg_process_key)
//   Cancelled  the program gave the change up (line in edit back to 0 without leaving)
//
//   New, Stored      -- first change -->                                   InEdit
//   InEdit           -- an event leaves the line (zg_edit_fields) -->       Leaving
//   Leaving          -- the event goes on (zg_process_key) -->              Committed
//   Leaving          -- the commit was refused: the next event finds leaving
//                       line still set (zg_edit_fields) -->                  InEdit
//   Leaving          -- Save Line kept the cursor on the committed line --> Committed
//   InEdit           -- Cancel Line -->                                     Cancelled
//   InEdit (New)     -- the cursor leaves it upward, kept (OnLeaveLine) --> Stored
//   New, Stored, Committed, Cancelled
//                    -- the cursor arrives on a line, a row is deleted -->  New or Stored (a
//                                                                           pending line that
//                                                                           was in edit: InEdit)
//   any              -- focus comes back on another line (the program
//                       sets leaving line) -->                              Leaving
// An edited line is never left without Leaving and Committed.
//
// Debug builds check every transition at the entry of each zg_ call that reads the flags.
//
// The order of callbacks (slot numbers of zg_callback_slot):
//   next line on the screen    NextRow, LoadRow
//   next line past the bottom  NextRow, LoadRow, DisplayRow (the lines scroll up)
//   past the last row          (append line set) HasPendingLine, then AppendRow or NewRow(1);
//                              DisplayRow
//   previous line              PreviousRow, LoadRow; at the top line also DisplayRow (the lines
//                              scroll down); from the entry line LeaveLine, LastRow, LoadRow
//   a page                     the rows of the new screenful are shown from its top: PreviousRow
//                              or NextRow to get there, then per line LoadRow, DisplayRow and
//                              NextRow; the cursor's row is kept with SavePosition and returned
//                              to with RestorePosition, LoadRow
//   a cell left                FieldExit(column, how) (how 3: the user changed it); 0 keeps the
//                              cursor and nothing moves
//   the list key (F4)          FieldExit of the cell, then List; the cursor stays on the cell
//   a row deleted              DeleteRow; when it answers 1 the line goes and the next row (or the
//                              entry line) takes its place
//
// The program's part (tests/support/test_grid.cpp is the smallest such program):
// - Every message of the grid's windows goes to zg_preprocess_message (0: stop), then to
//   xg_process_message, whose answer goes on to zg_edit_fields and zg_process_key.
// - A key, button or command event (107): zg_edit_fields; 0 answered, zg_stay_on_cur_fld and
//   stop. Then, when leaving line is set, the program commits the line; the grid's current line
//   is still the line left, and its row still loaded. A refused commit: zg_stay_on_cur_fld and
//   stop. Then the event itself (zg_process_key for keys and clicks, zg_next_line after Save Line
//   on the entry line), and, while leaving line is still set, the program resets its edit states
//   and clears leaving line.
// - A change of a cell (108): the program sets line in edit. The manager sets new line filled on
//   the entry line.
// - DisplayRow writes the loaded row into the current line (xg_put_field, xg_wr_part).
// - LeaveLine keeps the entry line with its line-in-edit flag (the manager then clears the flag);
//   AppendRow gives both back. LastRow, after a NextRow that failed, puts the position back on
//   the last row; a NextRow that fails with append line set may leave it past the last row.
// - Positions saved by SavePosition stay on their rows when other rows are deleted.
#pragma once

#include "platform/grid/grid.h"
#include "platform/io/qvio.h"

inline constexpr short ZG_NAME_LEN = 21;
inline constexpr short ZG_MAX_NOTE_ENTRIES = 11;  // entry 0 is the row's own
inline constexpr short ZG_NOTE_LABEL_LEN = 15;

// How a cell was left (FieldExit's second argument).
enum : short {
  ZG_EXIT_UNCHANGED = 1,
  ZG_EXIT_CHANGED = 3,  // the user changed the value
};

// Edit states of a column on the current line.
enum : short {
  ZG_EDIT_USER = 0,     // empty, or changed by the user
  ZG_EDIT_PROGRAM = 1,  // filled by the program (copied or defaulted)
  ZG_EDIT_LOADED = 3,   // loaded from a stored row
};

// Callback positions. A callback gets the control block's owner and up to two arguments and
// answers 1 (true) or 0, or the value named.
enum zg_callback_slot : short {
  ZG_FIELD_EXIT = 1,         // (column, how): the cursor leaves a cell; 0 keeps it there
  ZG_NEW_ROW = 2,            // (with edits): a new row on the entry line
  ZG_DELETE_ROW = 4,         // (): delete the current row; 1 when it was deleted
  ZG_DISPLAY_ROW = 5,        // (): show the current row in the current line
  ZG_RETURN_FOCUS = 6,       // (a, b): focus returns to the window the grid left
  ZG_FIRST_ROW = 7,          // (): to the first row; 0 when there is none
  ZG_ALWAYS = 8,             // (): answers 1
  ZG_NOTE_ENTRY_IS_ROW = 9,  // (entry): the entry uses the row's own attachments
  ZG_NOTE_ENTRY_CHECK = 10,  // (entry): 0 when the entry may be chosen now, 1 when not
  ZG_LAST_ROW = 11,          // (): to the last row; 0 when there is none
  ZG_LIST = 12,              // (): the list of the current column (the list key, F4)
  ZG_LOAD_ROW = 13,          // (): load the row just positioned on
  ZG_HAS_PENDING_LINE = 14,  // (): an unsaved entry line was left and can be returned to
  ZG_NEXT_ROW = 15,          // (): to the next row; 0 when there is none
  ZG_PREVIOUS_ROW = 16,      // (): to the previous row; 0 when there is none
  ZG_NOTE_ENTRY_KEY = 17,    // (entry): prepare the entry's record key
  ZG_APPEND_ROW = 18,        // (): back to the pending entry line
  ZG_RESTORE_POSITION = 19,  // (slot): back to a saved position, which is given up
  ZG_LEAVE_LINE = 20,        // (): the cursor leaves the entry line: keep it
  ZG_SAVE_POSITION = 21,     // (): answers the slot of the saved position
  ZG_DISCARD_POSITION = 22,  // (slot): give a saved position up
};
inline constexpr short ZG_CALLBACK_SLOTS = 22;

typedef short (*zg_callback)(void* owner, short a, short b);

struct zg_note_entry {
  short column;  // 0: the row's own entry
  short linked_file;
  short linked_record_type;
  long image;     // saved record image of the linked record (0 none)
  short own_row;  // the entry uses the row's own attachments
  char label[ZG_NOTE_LABEL_LEN + 1];
};

// The notes of the rows (zg_set_notes and the calls after it). button_window 0: no notes.
struct zg_notes_def {
  short application_id;
  short button_window;
  short note_code1, note_code2;
  short kind;
  qvioAttachments* attachments;  // the current row's attachments
  short last_entry;
  zg_note_entry entries[ZG_MAX_NOTE_ENTRIES];
};

enum class zg_line_state : short { New, Stored, InEdit, Leaving, Committed, Cancelled };

struct zg_control_block {
  short grid;  // xg_initialize's handle
  short button_window, header_window, grid_window;
  short new_line;      // the current line is the entry line (set by the manager)
  short append_line;   // the grid keeps an entry line after the last row
  short line_in_edit;  // the current line was changed and is not committed
  short rows_accepted;
  short new_line_filled;  // something was entered into the entry line (set by the manager)
  short leaving_line;     // the edited line is being left: the program commits it first
  short grid_active;
  short busy;
  short column_count;
  short edit_states[XG_MAX_COLUMNS + 1];  // by column number; ZG_EDIT_*
  zg_notes_def notes;
  char name[ZG_NAME_LEN + 1];
  void* owner;                                   // given to every callback
  zg_callback callbacks[ZG_CALLBACK_SLOTS + 1];  // by zg_callback_slot; 0 unused

  // The manager's own.
  zg_line_state line_state;
  short edit_from;                    // Left and BackTab stop at this column of the line
  short committing;                   // inside the commit zg_process_key sends on focus entry
  short autoset[XG_MAX_COLUMNS + 1];  // by column number: autoset on
};

// Allocates a cleared control block with ZG_ALWAYS set; zg_terminate_grid frees it (null after).
short zg_initialize(zg_control_block** cb);
short zg_terminate_grid(zg_control_block** cb);

// Messages of the grid's windows, before the program handles them; it may change type and id.
// Answers 0 when the manager handled the message itself (the program stops): a key while the grid
// moves, the cursor entering a line that shows no row (it goes back to the loaded line).
short zg_preprocess_message(zg_control_block* cb, short window, short message, short field, short* type, short* id,
                            long a5, long a6);
// Before the program takes a key, button or command event (message 107): the cell being left goes
// through FieldExit (0 answered: the event is refused, answer 0); an event that leaves an edited
// line (a line key, Enter past the last column, a click into another line, Save Line, button 3)
// sets leaving line. answer is xg_process_message's. Answers 1 when the event may go on.
short zg_edit_fields(short grid, zg_control_block* cb, short type, short id, short answer);
// Every move of the cursor: columns (Tab, BackTab, Left, Right, Home, End, Enter), lines (Up,
// Down), pages (PageUp, PageDown), a click into another line (type 5 with a5 the field, a6 the
// window the cursor goes to). Called with (0, 5, 0, 0, window) when focus comes back into the
// grid on another line than the loaded one and leaving line is set: the manager sends the grid
// window a message 107 (type 5) so that the program commits the line, then moves.
short zg_process_key(short grid, zg_control_block* cb, short field, short type, short id, long a5, long a6,
                     short answer);
// The event was refused: the cursor stays on the loaded line's cell (a line whose commit was
// refused stays in edit).
short zg_stay_on_cur_fld(short grid);
// After Save Line on the entry line: the next entry line (a fresh new row) below it, the lines
// scrolling up when scroll is set.
short zg_next_line(short grid, zg_control_block* cb, short scroll);
// Deletes the current row through DeleteRow; answers its answer.
short zg_delete_row(short grid, zg_control_block* cb);

// Edit states.
short zg_set_field_edits(zg_control_block* cb, short state);
short zg_copy_field_edits(zg_control_block* cb, short* target, const short* source);
// The first column the user may enter, 0 none.
short zg_first_column(short grid);
// Left and BackTab may reach columns from..to of the current line again.
short zg_full_edit_range(short grid, zg_control_block* cb, short from, short to);
// Columns first..last become output only (1) or enterable (0) on every line.
short zg_set_output(zg_control_block* cb, short first, short last, short output);
// Shows the top line's place on the grid window's slider.
short zg_set_slider(short window);
// Whether the grid's loaded line is in edit (a front end marks it).
bool zg_line_in_edit(short grid);
// Whether two windows belong to the same window group: the windows of one task window, its
// button window and the header and grid windows of the grids sharing it (xg_in_task_window).
short zg_same_window_group(short window, short other);
// Whether the window is a header or grid window of another grid of the grid's task window.
bool zg_other_grid_window(short grid, short window);

// Autoset: a column with autoset on takes the cell of the line above on a new line.
short zg_autoset_allowed(short grid, short column);
// On the entry line: the other autoset columns still empty take the cells above; answers the
// number of columns filled (when some were, the first goes through message 108 as a change).
short zg_autoset_column(short grid, short column);
// Autoset on or off for the current column.
short zg_toggle_autoset(short grid);
// Makes the column current (and the cursor's column on the current line).
short zg_set_column(short grid, short column);

// Notes of the rows: the notes definition's attachments are the current row's (qvioAttachments of
// platform/io). The button that opens them in the notes' button window.
inline constexpr short ZG_NOTES_BUTTON = 10;
// Shows whether the current row has notes or file links (the notes button highlighted); answers
// 1 when it has, 0 when not or the grid has no notes.
short zg_set_notes(short grid, zg_control_block* cb, short a, short b);
// Writes the row's own attachments (entry 0) for the record just written, unless they are empty;
// answers the data-file status (0 also when there was nothing to write).
short zg_update_notes_record(short grid, zg_control_block* cb, short entry);
// The notes dialog of an entry (platform/ui/attachments_dialog.h). The row's own entry (own_row,
// prepared by NoteEntryKey) edits the notes definition's attachments, which the program writes
// with the row: a change puts the line in edit. Any other entry edits the notes of its linked
// record: the record whose key the program saved in the entry's image (read now), or with no
// image the record of its file and type last read. Answers 1 when notes were changed.
short zg_process_notes(short grid, zg_control_block* cb, short entry);
// The entries NoteEntryCheck allows now, to choose from (a pick list when there are several);
// NoteEntryKey prepares the chosen one, then zg_process_notes. Answers as zg_process_notes.
short zg_process_notes_menu(short grid, zg_control_block* cb);

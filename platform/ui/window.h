// The panel manager: windows opened from the screen file or built in code, their fields, lists,
// buttons and icons, and the numbered window messages that drive a window procedure.
//
// Every window belongs to the headless window model (platform/ui/model.h); a front end draws
// what the model holds and feeds the user's actions back as input events.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/value.h"

// A window procedure: (window, message, field, type, id, a5, a6). It answers 1 to let the
// platform go on with its default processing and 0 when it consumed the event (a field exit
// answered 0 keeps the cursor in the field; a value change answered 0 is taken back).
typedef short (*xw_window_proc)(short window, short message, short field, short type, short id,
                                long a5, long a6);

// Window messages.
enum : short {
  XW_MSG_LIST = 1,          // a list event (ids below)
  XW_MSG_SLIDER = 10,       // the slider of a scrolling window moved
  XW_MSG_ATTACHMENTS = 11,  // the attachments key was pressed
  XW_MSG_BUTTON = 13,       // a button was pressed (id = button); 0 consumes it, else 107 follows
  XW_MSG_CLOSE_REQUEST = 14,  // the user asks to close the window; 0 consumes it, else 107 follows
  XW_MSG_CREATED = 101,     // the window handle is known
  XW_MSG_DESTROYED = 102,   // the window is being destroyed: its object may delete itself
  XW_MSG_BUILT = 103,       // the panel is built: the program sets up fields and buttons
  XW_MSG_ACTIVATED = 104,   // focus came in: field = the other window; type 5 by a click into a
                            // field; id 0 by the program, 1 after the window above closed,
                            // 2 by the user (mouse or tab)
  XW_MSG_DEACTIVATED = 105, // focus went out: field = the window that gets it; type, id as 104
  XW_MSG_FIELD_ENTERED = 106,  // the cursor entered the field: type 1 by key, 5 by click,
                               // 0 by the program; a5 = the field it came from
  XW_MSG_FIELD_EVENT = 107,    // the field is left or an event reached it (type below);
                               // a5 = the field the cursor goes to, a6 = the target window
  XW_MSG_VALUE_CHANGING = 108, // the user changed the field (the new value is in it); 0 puts
                               // the old value back
  XW_MSG_RESIZED = 109,     // the user resized the window: a5 rows, a6 columns
  XW_MSG_CLOSING = 204,        // the window is closing
  XW_MSG_CONDITIONS_ACCEPTED = 205,  // the condition dialog was accepted
  XW_MSG_CONDITIONS_ENDED = 206,     // the condition dialog was cancelled
  XW_MSG_PROGRAM = 1001,             // 1001 and up: program messages
  XW_MSG_PROGRESS = 1026,            // progress position (a5 = percent)
};

// Ids of message 1 (list events).
enum : short {
  XW_LIST_TOGGLE = 25,     // the user toggled the check of line a5
  XW_LIST_MOVE_UP = 26,    // the user moves line a5 up; 0 refuses
  XW_LIST_MOVE_DOWN = 27,  // the user moves line a5 down; 0 refuses
};

// Event types of message 107.
enum : short {
  XW_EVENT_KEY = 1,         // a key: id = key code
  XW_EVENT_EXIT = 5,        // the cursor leaves by a click (a5 / a6: where it goes)
  XW_EVENT_SCROLL = 8,
  XW_EVENT_COMMAND = 11,    // a command: id = command id
  XW_EVENT_BUTTON = 13,     // a button: id = button number
  XW_EVENT_CLOSE = 14,      // a close request
};

// Key codes (event type 1).
enum : short {
  XW_KEY_TAB = 1,
  XW_KEY_BACKTAB = 2,
  XW_KEY_HOME = 3,
  XW_KEY_END = 4,
  XW_KEY_DOWN = 5,          // next line
  XW_KEY_UP = 6,            // previous line
  XW_KEY_LEFT = 7,
  XW_KEY_RIGHT = 8,
  XW_KEY_PAGE_UP = 9,
  XW_KEY_PAGE_DOWN = 10,
  XW_KEY_ESCAPE = 14,
  XW_KEY_CTRL_DOWN = 20,    // grids treat these as 5 and 6
  XW_KEY_CTRL_UP = 21,
  XW_KEY_ENTER = 25,
  XW_KEY_F1 = 31,           // F1 to F12 are 31 to 42
  XW_KEY_LIST = 34,         // F4: the list of the field's values (a grid column's lookup)
  XW_KEY_ATTACHMENTS = 43,  // the attachments key: message 11 to the window
};

// Classes answered by xw_rd_key and xw_rd_panel.
enum : short {
  XW_READ_KEY = 1,          // *value = key code
  XW_READ_CHAR = 12,        // *value = the character typed
  XW_READ_BUTTON = 13,      // *value = button number
  XW_READ_ESCAPE = 14,      // escape or a close request
};

// Status results of the xw_ calls.
enum : short {
  XW_OK = 0,
  XW_NO_WINDOW = 1,
  XW_NO_FIELD = 2,
  XW_BAD_VALUE = 3,
  XW_NO_ITEM = 4,
};

// Field value types.
enum : short {
  XW_ALPHA = 1,   // a code or short text (value.alpha)
  XW_TEXT = 2,    // a text over several lines (value.alpha)
  XW_NUMBER = 3,  // value.number, shown with `decimals` places
  XW_MONEY = 4,   // value.number in whole cents, shown in currency units
  XW_DATE = 5,    // value.date
  XW_CHOICE = 6,  // a combo: value.number is the position of the chosen item, 0 none
  XW_CHECK = 7,   // a check box: value.number 1 or 0
  XW_LIST = 8,    // a list: value.number is the current line, 0 none
  XW_RATE = 9,    // value.number the fraction times 1,000,000, shown and typed as a percent
};

// A rate of 100 percent as an XW_RATE field holds it.
inline constexpr double XW_RATE_WHOLE = 1000000.0;

// Whether values of the type are numbers (shown right-aligned).
inline bool xw_numeric_type(short type) { return type == XW_NUMBER || type == XW_MONEY || type == XW_RATE; }

inline constexpr int XW_NAME_LEN = 8;
inline constexpr int XW_LABEL_LEN = 40;
inline constexpr int XW_LIST_TEXT_LEN = 254;

// A field's definition; xw_get_field_def reads it, xw_chg_field writes it back.
struct xw_field_def {
  short number;
  short type;
  short row, column;        // in character cells, from 1
  short width, height;      // height: lines shown (lists, combos' drop-down, texts)
  short length;             // most characters the field takes
  short decimals;
  short format;             // field-format code (300 customer, 9 account ...), 0 none
  short label_row, label_column;
  short output_only;        // shown, never entered
  short protect;            // entered, never changed
  short hidden;             // the field is not shown
  short label_hidden;       // its label is not shown
  short disabled;           // shown dimmed, never entered
  short required;           // xw_edit_fields refuses it empty
  short changed;            // set when the user changed the value; the program clears it
  short check_list;         // a list whose lines carry check boxes, also while none is checked
  char name[XW_NAME_LEN + 1];
  char label[XW_LABEL_LEN + 1];
};

// A window's definition; xw_get_window_def reads it, xw_chg_window writes it back. The layout
// is fixed: callers address members by their short index (default_button is index 36).
struct xw_window_def {
  short row, column;        // 0, 1
  short height, width;      // 2, 3: in character cells
  short origin_row, origin_column;  // 4, 5: the first row and column shown
  short application_id;     // 6
  short modal;              // 7: input goes only to this window while it waits
  short hidden;             // 8
  short stay_on_top;        // 9
  short field_count;        // 10: the highest field number (numbers may leave gaps)
  short spare[25];          // 11 to 35: kept for the fixed layout
  short default_button;     // 36: the button drawn as the default one (0 none)
};
static_assert(sizeof(xw_window_def) == 37 * sizeof(short));

// One line of a list field. data is the program's, kept with the line and never freed by the
// list; colour is a colour number of the front end's palette (0: the list's own).
struct xw_list_item {
  char text[XW_LIST_TEXT_LEN + 1];
  short checked;
  short disabled;
  void* data;
  short colour;
  short first;     // the first line of a group: the front end sets it apart
  short inactive;  // shown dimmed, still chosen
};

// Screen files and windows.
short xw_open_screen_file(const char* name);  // the screen handle, 0 when it cannot be opened
short xw_cls_screen_file(short screen);
// Opens a panel of a library of the screen file (screen 0: the libraries in the screen folders)
// and answers its window, 0 when the panel cannot be found. The procedure gets 101 and 103
// before this returns; the panel becomes the active window.
short xw_display_panel(short screen, const char* library, const char* panel, short application_id,
                       xw_window_proc proc, void* data);
// A window built in code: title and size; fields are added with xw_define_field.
short xw_open_window(short application_id, const char* title, short width, short height,
                     xw_window_proc proc, void* data);
short xw_define_field(short window, const xw_field_def* def);
// Closes a window: 204, then 102 (after which the window is gone).
short xw_cls_window(short window);
void* xw_get_data(short window);

// Messages: send runs the procedure now and answers its result; post queues the message,
// which runs after the current one, in posting order.
short xw_send_message(short window, short message, short field, short type, short id, long a5,
                      long a6);
short xw_post_message(short window, short message, short field, short type, short id, long a5,
                      long a6);

// Fields. put stores a value; the screen shows it once written (xw_wr_fields, xw_wr_panel).
short xw_get_field(short window, short field, x_value_def* value);
short xw_put_field(short window, short field, const x_value_def* value);
short xw_wr_fields(short window, short from, short to);
// The whole text of a text field (XW_TEXT), longer than a value carries; put shows it at once.
short xw_get_text(short window, short field, std::string* text);
short xw_put_text(short window, short field, std::string_view text);
short xw_wr_panel(short window);
short xw_init_fields(short window, short from, short to);  // empties the values
short xw_get_field_def(short window, short field, xw_field_def* def);
short xw_chg_field(short window, short field, const xw_field_def* def);
// Checks fields from..to (required fields not empty); answers 0, or the first failing field
// after showing "Required entry." on the panel.
short xw_edit_fields(short window, short from, short to);
short xw_edit_panel(short window);
// Combos: the text of the chosen item, and inserting an item at a position (1 first).
short xw_get_combo_alpha(short window, short field, char* text, short size);
short xw_ins_combo(short window, short field, short position, const char* text);
// Puts the cursor into the field. Called during a key or exit event (107), the cursor stays
// where the procedure put it, also when that is the field it was in.
short xw_set_active_field(short window, short field);
// The field under the cursor shows something else now (a grid's lines scrolled): the cursor
// enters it again (106) once the focus settles.
short xw_reenter_field(short window);
short xw_active_field(short window);
short xw_active_window();
short xw_set_active_window(short window);
short xw_set_origin(short window, short row, short column);
short xw_prime_window(short window);
short xw_refresh();
short xw_get_window_def(short window, xw_window_def* def);
short xw_chg_window(short window, const xw_window_def* def);
// Changes the window's title, or with a field the label of that field.
short xw_chg_title(short window, const short* field, const char* title);
short xw_show_window(short window);
// The window goes with another: a front end draws it inside the other's task window (a
// deposit above its payments) instead of a window of its own. owner 0: its own again.
short xw_draw_in(short window, short owner);
short xw_hide_window(short window);
// The width of a text on a panel in half cells (two per character).
short xw_string_length(const char* text);

// Lists. Lines are numbered from 1.
// Inserts before the line at position (0 or past the end appends); answers the new position.
short xw_ins_list(short window, short field, short position, const xw_list_item* item);
short xw_chg_list(short window, short field, short position, const xw_list_item* item);
short xw_del_list(short window, short field, short position);  // position 0: every line
short xw_set_list_top(short window, short field, short position);
// Answers the number of lines; fills *item for a position within them.
short xw_get_list_def(short window, short field, short position, xw_list_item* item);

// Buttons ("~" marks the access key) and icons.
enum : short {
  XW_BUTTON_DEFAULT = 1,  // option bit: drawn as the default button
};
short xw_draw_button(short window, short button, const char* caption, short row, short column,
                     short options);
short xw_clr_button(short window, short button);  // button 0: every button
short xw_enable_button(short window, short button);
short xw_disable_button(short window, short button);
short xw_highlight_button(short window, short button);
short xw_unhighlight_button(short window, short button);
// Draws a group box from (top, left) to (bottom, right) in half cells, its caption on its top
// edge (term codes replaced).
short xw_draw_box(short window, short top, short left, short bottom, short right, const char* caption);
// Draws an inset box (a sunken frame, as under a column heading), in half cells as above.
short xw_draw_inset_box(short window, short top, short left, short bottom, short right);
// Writes a text at a row and column of the window (cells, from 1), over what was written
// there; xw_clr_text_at clears the row's texts that start within columns from..to.
short xw_wr_text_at(short window, short row, short column, const char* text);
short xw_clr_text_at(short window, short row, short from, short to);
// Writes a text right of a field (a title, a name); xw_clr_text clears what is written over
// columns cells there.
short xw_wr_text(short window, short field, const char* text);
short xw_clr_text(short window, short field, short columns);
// Draws an icon (a resource number) and answers its handle.
short xw_draw_icon(short window, short row, short column, short icon, short style, short size);
short xw_clr_icon(short window, short handle);
// Shows another resource in a drawn icon, keeping its handle and place.
short xw_chg_icon(short window, short handle, short icon);

// A file dialog: the user gives a path (starting from `path`), filtered by `filter` ("Report
// Files (*.rpt)|*.rpt||"); save 1 asks for a file to write, which need not exist. 1 with the path
// in *path when accepted, 0 when cancelled (and in a background run, where nobody answers).
short xw_file_dialog(short application_id, const char* title, const char* filter, short save, std::string* path);
// The same for a folder (which need not exist yet): 1 with the folder in *path, 0 when cancelled.
short xw_folder_dialog(short application_id, const char* title, std::string* path);

// Panel texts.
// Replaces the term codes of a field's label; a width above 0 then shortens it to that many
// characters (x_abbreviate).
short wklExpandTextForField(short window, short field, short width);
// Hides a field with its label and the text written right of it (hide 1), or shows them again.
short wklHideFieldWithText(short window, short field, short hide);
// Makes a field output-only (output 1: shown, never entered) or enterable again; its value stays.
short wklSetFieldOutputProperty(short window, short field, short output);
// Moves a field by dx columns and dy rows with its label (with_label 1) and the text written right
// of it; `reserved` is 0. A field's place never goes above row 1 or left of column 1.
short wklRelativeMoveFieldWithText(short window, short field, short reserved, short dx, short dy, short with_label);
// Disables a field (disable 1) so that it is shown dimmed with its label and never entered, or
// enables it again; its value stays.
short wklDisableFieldWithText(short window, short field, short disable);
// Fills a combo field with the entries of a custom list, in the order of their numbers: the
// entry of a list numbered from 1 without gaps (the adjustment types) sits at its number.
short xk_custom_list_put_field(short window, short field, short list);
// A value as the field shows it (an amount of a money field with its separators, a date ...).
short xe_edit_field(short window, short field, const x_value_def* value, std::string* text);

// Modal reads. xw_rd_key waits for one key on the window: answers XW_READ_BUTTON, XW_READ_ESCAPE,
// XW_READ_CHAR or XW_READ_KEY with *value as above. xw_rd_panel lets the user work in the panel
// until a button or escape reaches default processing, or the window closes; it answers
// XW_READ_BUTTON with the button in *key, or XW_READ_ESCAPE.
short xw_rd_key(short window, short* value);
short xw_rd_panel(short window, short* key);

// State the front end shows.
void xw_start_wait(const char* text);
void xw_stop_wait();
void xw_beep();

// The record-setup window: one data file's records of one type, browsed, added, changed and
// deleted by the window itself, with a table of program callbacks at fixed points.
//
// The window is a key panel (field 1 the record's key, field 2 its name) over one page panel at
// a time. Panels come from the panel library named for the file and record type ("ARM1": the
// prenamed file "arm", record type 1): "KEY", then "PAGE1" ... for the named pages. A panel field
// whose name is a field of the record shows that field. The record's fields that no panel shows
// get pages of their own, "Information n" (n the page number), built by the window.
//
// The record buffer of the window's file is the record: a page's values go into it when another
// page is shown and before every write; a record read is shown on the key panel and the page.
//
// States of the window (checked in debug builds):
//
//   Empty   -- key left, record found -->      Shown      (record read callback)
//   Empty   -- key left, no such record -->    New        (record read callback, new-record flag)
//   Shown   -- first change, lock taken -->    Changed    (another process holding it: status 7,
//                                                          the change is taken back)
//   New, Changed -- save -->                   Empty      (the page's field in hand checked as
//                                                          if left, then the button; before
//                                                          write; write and after write in one
//                                                          transaction)
//   Shown, Changed -- delete, confirmed -->    Empty      (before delete; delete and after
//                                                          delete in one transaction)
//   any     -- undo, new, another key, previous, next --> Empty, Shown or New (lock released)
//
// The window is modeless: x_setup_file answers once it is open; its callbacks run as the user
// works, and the close callback when it goes.
#pragma once

#include <string>

// What the window tells its callbacks.
struct x_setup_info {
  short task_id;         // application number * 1000 + task number
  short file;            // the window's data file
  short record_type;
  short event_panel;     // the panel of the event
  short key_panel;
  short page_panel;      // the panel of the page shown, 0 none
  short new_record;      // 1 while the record shown has never been written
  short page;            // the page of the event: 0 the key panel
  short page_shown;
  short current_field;   // the field under the cursor
  short field;           // the field of the event
  short key, button;     // of a key or button event
  short no_buttons;      // the window draws no page buttons
  short message, type, id;  // the window-message hook: the message, its type and id
  short word;            // passed on to a record window (x_setup_record)
  void* context;
  std::string name;      // page name callback: the page's name ("" leaves the page out)
  // Look-up answer 2: the value chosen is this field of the record buffer of that file.
  short chosen_file, chosen_record_type;
  std::string chosen_field;
};

// A callback answers 1 to go on (a check: valid), 0 to stop (a check: refused).
typedef short (*x_setup_callback)(x_setup_info* info);

// Places of the callback table.
enum x_setup_slot {
  X_SETUP_OPEN = 0,
  X_SETUP_CLOSE,
  X_SETUP_PAGE_NAME,
  X_SETUP_SPARE_1,
  X_SETUP_RECORD_READ,
  X_SETUP_BEFORE_WRITE,
  X_SETUP_AFTER_WRITE,
  X_SETUP_BEFORE_DELETE,
  X_SETUP_AFTER_DELETE,
  X_SETUP_SPARE_2,
  X_SETUP_WINDOW_BUILT,
  X_SETUP_PAGE_BUILT,
  X_SETUP_PAGE_SHOWN,
  X_SETUP_PAGE_REFRESH,
  X_SETUP_FIELD_CHECK,
  X_SETUP_LOOKUP,
  X_SETUP_FIELD_CHANGED,
  X_SETUP_PERMISSION,
  X_SETUP_SPARE_3,
  X_SETUP_WINDOW_MESSAGE,
  X_SETUP_SLOTS
};

// Look-up answers.
enum : short {
  X_SETUP_NO_LIST = 1,
  X_SETUP_CHOSEN = 2,
  X_SETUP_NOTHING_CHOSEN = 3,
};

// Buttons the window draws on its key panel besides the program's own (1 undo, 3 save, 5 list).
enum : short {
  X_SETUP_NEW = 20,
  X_SETUP_DELETE = 21,
  X_SETUP_PREVIOUS = 22,
  X_SETUP_NEXT = 23,
};

struct x_setup_def {
  char title[31];          // term codes replaced already
  short application, task;  // the task id split: id / 1000 and id % 1000
  short task_id;           // a record window: its task id
  char file_name[9];       // the prenamed file
  short words[5];          // [2] the record type, [3] the number of named pages
  short screen;
  void* context;
  x_setup_callback callbacks[X_SETUP_SLOTS];
};

// Opens the prenamed file and the window on it; answers the key panel, 0 when the file, the
// open callback or the panels failed (the close callback has run then when open had).
short x_setup_file(const x_setup_def* def);

// A window over the one record of the definition's type in the buffer of an open file (read by
// the caller, or new): it is changed and saved, never another record read. When it goes, the
// owner panel gets 205 after a save, else 206.
short x_setup_record(const x_setup_def* def, short file, short word, short new_record, short task_id, short owner);

// Shows a page of the window of a key or page panel; false when the page is not there.
bool x_setup_show_page(short panel, short page);

// The type of window field that shows a record field of the type (XIO_RATE ...) in its
// display form: a rate as a percent, an amount in currency units.
short x_window_type_of(short record_type);

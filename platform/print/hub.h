// The processing hub (xh_process_hub): where a task's printing and posting run. Interactively it
// shows the hub window (panel PRINT/HUB, or a task's own panel with the same fields 1 to 4 and
// fields of its own: the report, where it goes, a range of the report's ranges, and with a
// record filter the Conditions button) and runs when the user presses Print; a run without windows (background, macro
// replay) runs at once with the defaults. A run opens a printer for each of its reports, calls the
// run callback with them, writes each report into the company's report folder (and shows or
// prints it where the user chose the preview or a printer) and tells the user where each went,
// naming every file; the end callback
// always follows with the result. The From and To fields bound one field of the hub's ranges
// (range_field); every other field of the ranges gets a From and To pair of its own below the
// panel's last row. Each pair's labels name what it bounds; From and To are hidden on the hub's
// own panel without ranges.
//
// States of a hub run:
//   Asking  --Print--> Running    --Cancel or Escape--> Ended (2)
//   Running --printed and written--> Ended (0)   --run or write failed--> Ended (3)
#pragma once

#include <string>
#include <vector>

#include "platform/print/printer.h"

// Results of a hub run.
inline constexpr short XH_DONE = 0, XH_CANCELLED = 2, XH_FAILED = 3;

// Destinations of the hub window's choice field. The preview and the printer need a front end's
// printing (xp_set_devices); the text file is written for them too, as the record of the run.
inline constexpr short XH_TO_TEXT = 1, XH_TO_PDF = 2, XH_TO_PREVIEW = 3, XH_TO_PRINTER = 4;

// A report of the hub: its title, print preferences (xp_get_preferences | 0x41) and width.
struct xh_print_setup {
  char title[31];
  unsigned short preferences;
  short columns;
};

// What the run callback prints on: the first report's printer, and one printer for each further
// report of the run (xh_hub_def::more_setups), in their order.
struct xh_print_def {
  short printer;
  short ranges;
  short destination;  // of the first report
  short conditions;  // the record filter (xc_meets_conditions), 0 without one
  std::vector<short> more_printers;
};

using xh_run_callback = short (*)(void* context, xh_print_def* print);  // 0 done, else failed
using xh_end_callback = void (*)(void* context, short result);
// Called with the hub window when it is built (step 1) and when Print is pressed (step 2),
// where 0 keeps the window open.
using xh_dialog_callback = short (*)(void* context, short window, short step);
// The window procedure of a task's own hub panel (an xw_window_proc; xw_get_data gives the
// context): how the panel follows the user's changes of its fields.
using xh_window_callback = short (*)(short window, short message, short field, short type, short id, long a5,
                                     long a6);

struct xh_hub_def {
  std::string title = "Print Selection";
  std::string noun = "printout";
  std::string report_noun = "journal";
  short application_id = 0;
  std::string task;  // names the report's files
  xh_print_setup setup{};
  // Further reports of the run, each with a Report and a Print to field of its own below the
  // panel's rows, printed on a printer of its own into files named after the task and the report.
  // A run of several reports names each by its title in its messages.
  std::vector<xh_print_setup> more_setups;
  xh_run_callback run = nullptr;
  xh_end_callback end = nullptr;
  xh_dialog_callback dialog = nullptr;
  xh_window_callback window = nullptr;
  short ranges = 0;  // the user may narrow each field of these ranges
  // The field (from 1, in the order the ranges name them) that the panel's From and To bound: the
  // one that says what the task works on (the batch id of "BAPPL,BATCH,BSOURCE").
  short range_field = 1;
  // The record filter: conditions the user may set on this record type of an open file
  // (xc_select_conditions); file 0 offers none.
  short conditions_file = 0;
  short conditions_record_type = 0;
  // The hub window's panel; empty: PRINT/HUB.
  short screen_file = 0;
  std::string library;
  std::string panel;
  // A task's own panel numbers the hub's fields (XH_FIELD_*) after this many fields of its own.
  short field_base = 0;
  void* context = nullptr;
};

// Runs the hub; answers XH_DONE, XH_CANCELLED or XH_FAILED.
short xh_process_hub(xh_hub_def* def);

// The application says whether its runs show windows (not in background or macro runs).
void xh_set_windows(bool shown);

// While a hub runs: where its report goes, as a sentence for the user ("The journal goes to the
// preview after you answer."); "" when no hub runs.
std::string xh_destination_note();

// Fields and buttons of the hub window (the fields moved by field_base).
enum : short {
  XH_FIELD_REPORT = 1,
  XH_FIELD_DESTINATION = 2,
  XH_FIELD_FROM = 3,
  XH_FIELD_TO = 4,
  XH_BUTTON_PRINT = 3,
  XH_BUTTON_CANCEL = 1,
  XH_BUTTON_CONDITIONS = 5,
};

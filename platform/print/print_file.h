// Print files (zp_*): lists a task collects while it works and prints after its journal: 201
// "EDITED TRANSACTIONS" (lines added, changed and deleted, with their before images), 203 the
// posting recap, 202 "ADDITIONAL INFORMATION" (notes of the module and its siblings).
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr short ZP_EDITED_TRANSACTIONS = 201;
inline constexpr short ZP_ADDITIONAL_INFORMATION = 202;
inline constexpr short ZP_RECAP = 203;

// Answers of zp_print_file.
inline constexpr short ZP_PRINTED = 0, ZP_NOTHING_TO_PRINT = 1, ZP_PRINTER_FAILED = 2;

// A print file of a task; zp_open_print_file fills the handle.
struct zp_print_file_def {
  short kind;     // 2: an edit list
  short task;     // the task's command id
  short id;       // 201, 202, 203
  short columns;  // 132
  short handle;
};

// One key of an information line: a value (at most 25 characters) shown after the caption of a
// term (300 "Customer" ..., in initial capitals).
struct zp_info_key {
  char value[26];
  short term;
  short shown;  // 0 leaves the key out
};

short zp_open_print_file(zp_print_file_def* def);
short zp_cls_print_file(short handle);
// The open print file of a task and id, 0 when none; how a sibling library finds the list it
// writes to.
short zp_find_print_file(short task, short id);
short zp_empty_print_file(short handle);
// Whether the print file holds a line; asks only, the file is left as it is.
bool zp_print_file_has_lines(short handle);
// The lines the print file holds, in order.
std::vector<std::string> zp_get_lines(short handle);

// Detail items: fields of a record type of a file shown for each edited or deleted record.
short zp_set_detail_file(short handle, short file);
short zp_add_detail_item(short handle, short item, short field, short, short);
short zp_free_detail_items(short handle);
// The record in the detail file's buffer as a before (1) or after (0) image.
short zp_put_edited_detail(short handle, short before);
short zp_put_deleted_detail(short handle);
// An information line: the keys shown, then the text (taken as it stands, cut to 100 characters).
short zp_put_info(short handle, short kind, const zp_info_key* keys, short count, std::string_view text);
// A line as it stands.
short zp_put_line(short handle, std::string_view text);

// Prints the print file on a printer under its title (none when empty), on a new page when
// new_page; ZP_NOTHING_TO_PRINT for an empty list, ZP_PRINTER_FAILED when the printer is not ready.
short zp_print_file(short task, short handle, short flags, short printer, short new_page, std::string_view title);
// Prints 201, 203 and 202 of a task after its journal, each on a new page when fewer than 5
// lines are left, stopping when the printer fails; answers the last zp_print_file answer.
short zp_print_edit_lists(short task, short printer);

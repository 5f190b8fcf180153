// Report designs (tr_*): JSON documents in the design folder (resources/designs), named as the
// module names them ("AR Enter Invoices Journal.RPT"). A design names its driving file (by file
// code) and record type, the key it is read in, group breaks, columns and totals:
//
//   { "title": "Enter Invoice Journal", "file": "ART", "record_type": 1, "key": 5,
//     "groups":  [ { "field": "TBATCH", "heading": "Batch" } ],
//     "columns": [ { "field": "TCUST", "heading": "Customer", "width": 10, "format": 300 } ],
//     "totals":  [ "TAMT" ] }
//
// A design may join a record of its driving file to each driving record, read by a key whose
// fields take the driving record's values; its fields print as columns beside the driving
// record's (empty when it has none):
//
//     "join": { "record_type": 2, "key": 0, "on": [ { "field": "CTCUST", "from": "CUST" } ] }
//
// The design prints each driving record the ranges select, in key order, as one line of its
// columns; a group's heading when a group field changes and the group's totals when it ends;
// the report's totals at the end.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

struct xh_print_setup;

// The longest design name or path.
inline constexpr size_t TR_NAME_LEN = 255;

// What a design prints from: the caller's data files by file code, the ranges and the printer.
struct tr_design_def {
  char name[TR_NAME_LEN + 1];
  short task;
  short kind;
  short files[4];
  char codes[4][4];
  short ranges;   // xr_* handle, 0: every record
  short printer;  // xp_* handle to print on
};

// The design's driving record and key.
struct tr_design_info {
  char file_code[4];
  short record_type;
  short key;
};

// The file of a design named by a user or a stored record: a plain file name (no folder
// separator, not "." or "..", no control character, at most 255 characters) in the design
// folder; an empty path for any other name, so that no name reaches outside that folder.
std::filesystem::path tr_design_path(std::string_view name);
// Whether name (a buffer of TR_NAME_LEN + 1) names a design that exists; with add_path 1 the
// name is replaced by the design's file. 0 for a refused or absent design, nothing changed.
short wklValidateDesignNameAndAddPath(char* name, short add_path);
// The design's file name, without the folder wklValidateDesignNameAndAddPath added.
std::string wklStripReportPathFromFilename(std::string_view name);
// Lets the user pick a design of the design folder ("*.rpt", any case, by name) from a list
// titled `title`, opened at the design in name (a buffer of TR_NAME_LEN + 1). kind other than 0
// offers only the designs whose document says they are of that kind ("kind": n). 1 with the file
// name of the design picked in name; 0, name unchanged, when none was picked.
short wklSelectReportFromList(short application_id, char* name, const char* title, short kind = 0);

// Reads the design of def->name (a name or the path added above); its handle, 0 when the design
// cannot be read (logged).
short tr_init_design(tr_design_def* def);
// 1 when the design's driving file is among def's files and all its fields are in that file.
short tr_validate_design(short design, const tr_design_def* def);
// 1 when the design's driving record (driving 1) or any record it reads is of code and type.
short tr_record_exists(short design, std::string_view code, short record_type, short driving);
short tr_get_design_def(short design, tr_design_info* info);
// Sets up a hub's print set-up from the design (its width).
short tr_setup_user_hub(short design, xh_print_setup* setup);
// Prints the design on def->printer; 0 when printed, else the printer's or the file's status.
short tr_print_design(short design, const tr_design_def* def);
short tr_term_design(short design);

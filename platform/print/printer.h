// Printer output (xp_*): a printer collects a report's pages and, when it closes, writes them as a
// text file of the report's width, and as a PDF where a front end installed a writer, into the
// company's report folder.
//
// States of a printer:
//   Open   --xp_close_printer, files written--> gone (answers where they are)
//   Open   --xp_close_printer, a write failed--> gone (nothing left behind, answers why)
// A printer is ready (xp_status 0) while open and its report folder can be made; it has failed
// (2) while the folder cannot be, and once a close failed the handle is unknown (-1).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

inline constexpr short XP_READY = 0;
inline constexpr short XP_FAILED = 2;     // the output could not be written
inline constexpr short XP_UNKNOWN = -1;   // no such printer
inline constexpr short XP_PAGE_LINES = 60;  // lines of a page, its heading included
inline constexpr short XP_NARROW = 80, XP_WIDE = 132;
// The widest report: journals with many columns (finance charges).
inline constexpr short XP_EXTRA_WIDE = 172;

// Preference bits of a print set-up (xp_get_preferences).
enum : unsigned short {
  XP_PREF_HEADING = 0x01,    // a heading on every page
  XP_PREF_PAGE_BREAKS = 0x40,  // page breaks where a page is full
};

// What the output is: its title (page headings), the task that names the files and the width.
struct xp_output_def {
  std::string title;
  std::string task;
  short columns = XP_WIDE;
  bool pdf = true;  // a PDF beside the text file, where a writer is installed
};

// Opens a printer; answers its handle (from 1).
short xp_open_printer(const xp_output_def& def);
// Writes the files and ends the printer. 0 and the text file's path in *where, or XP_FAILED and
// the reason in *where, with nothing written left in the report folder.
short xp_close_printer(short printer, std::string* where);
// Ends the printer without writing anything.
void xp_discard_printer(short printer);

// The user's print preferences for a printer (0: the defaults of a new print set-up).
unsigned short xp_get_preferences(short printer);
short xp_status(short printer);
// Why the printer is not ready; empty when it is.
std::string xp_status_text(short printer);
short xp_set_num_columns(short printer, short columns);
// Lines still free on the current page.
short xp_lines_left(short printer);
// Writes text (null: an empty line) as the next line, cut to the width, and advance - 1 empty
// lines after it; new_page 1 starts a new page first. A full page goes on on the next.
short xp_wr_line(short printer, short advance, const char* text, short new_page);
short xp_new_page(short printer);

// The report folder of the open company.
std::filesystem::path xp_report_folder();

// Writes pages (lines of at most columns characters) as a PDF file; false with the reason.
using xp_pdf_writer = bool (*)(const std::filesystem::path& file, const std::vector<std::vector<std::string>>& pages,
                               short columns, std::string* error);
// The front end installs its PDF writer; without one only the text file is written.
void xp_set_pdf_writer(xp_pdf_writer writer);

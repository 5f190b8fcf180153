// Printer output (xp_*): a printer collects a report's pages and, when it closes, writes them as a
// text file of the report's width, and as a PDF where a front end installed a writer, into the
// company's report folder; where the output's device asks for it, the front end then shows the
// pages in its preview window or prints them on a printer the user chooses. Every page opens
// with the company's name and the page number, the report's title and the date.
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
inline constexpr short XP_CANCELLED = 1;  // the user cancelled the printing (the files stay)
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

// Where the pages go besides the text file: only the files, the front end's preview window, or
// a printer.
enum : short { XP_TO_FILES = 0, XP_TO_PREVIEW = 1, XP_TO_PRINTER = 2 };

// What the output is: its title (page headings), the task that names the files and the width.
struct xp_output_def {
  std::string title;
  std::string task;
  short columns = XP_WIDE;
  bool pdf = true;  // a PDF beside the text file, where a writer is installed
  short device = XP_TO_FILES;
};

// What closing a printer did.
struct xp_closed {
  std::vector<std::filesystem::path> files;  // written, the text file first
  short device = XP_TO_FILES;
  short shown = XP_READY;  // whether the device showed or printed the pages: XP_CANCELLED, XP_FAILED
  std::string why;         // why the device failed
};

// Opens a printer; answers its handle (from 1).
short xp_open_printer(const xp_output_def& def);
// Writes the files, hands the pages to the output's device and ends the printer. 0 and the text
// file's path in *where (and what was done in *closed), or XP_FAILED and the reason in *where,
// with nothing written left in the report folder. A device that fails or that the user cancels
// leaves the files written.
short xp_close_printer(short printer, std::string* where, xp_closed* closed = nullptr);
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

// A report as it prints: its title, width and the lines of its pages.
struct xp_report {
  std::string title;
  short columns = XP_WIDE;
  std::vector<std::vector<std::string>> pages;
};

// A front end's printing: shows a report in its preview window (XP_TO_PREVIEW) or prints it on
// a printer the user chooses in the print dialog (XP_TO_PRINTER); answers XP_READY, XP_CANCELLED
// when the user cancelled, or XP_FAILED with the reason in *error. Its set-up shows the page and
// printer set-up, whose choices the later printing takes.
struct xp_devices {
  short (*output)(const xp_report& report, short device, std::string* error);
  void (*setup)();
};
// The front end installs its printing (null removes it); without it reports go to files only.
void xp_set_devices(const xp_devices* devices);
bool xp_devices_installed();
// Shows the page and printer set-up; false without a front end's printing.
bool xp_print_setup();
// Shows a report file of the report folder (a text file as xp_close_printer writes it) in the
// preview window; XP_FAILED with the reason when it cannot be read or there is no preview.
short xp_preview_file(const std::filesystem::path& file, std::string* error);
// The text files of the report folder, newest first.
std::vector<std::filesystem::path> xp_report_files();

/*
 * Builds reports in memory as pages of text lines and puts them on disk when the printer is
 * closed. Opening gives a handle and a first page with its heading; writing lines fills the last
 * page and starts another when it is full. Closing writes a text file and, where wanted and
 * possible, a PDF, then hands the same pages to the installed devices for preview or printing.
 * Discarding drops the pages unwritten. A saved text file can also be read back into pages for the
 * preview. The open printers, the PDF writer and the devices are shared by the whole process.
 */
#include "platform/print/printer.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <system_error>

#include "platform/base/date.h"
#include "platform/control/control.h"
#include "platform/db/company.h"

namespace {

namespace fs = std::filesystem;

struct Printer {
  xp_output_def def;
  std::string company;  // the company's name, as the printer opened
  // Never empty once the printer is open, which the functions using pages.back() rely on. The
  // three heading lines are part of their page and count towards its length.
  std::vector<std::vector<std::string>> pages;
};

std::map<short, Printer>& printers() {
  static std::map<short, Printer> open;
  return open;
}

xp_pdf_writer pdf_writer = nullptr;
const xp_devices* devices = nullptr;

// The pointer stays good while other printers open and close, and ends when this one is erased.
Printer* find(short printer) {
  auto it = printers().find(printer);
  return it == printers().end() ? nullptr : &it->second;
}

std::string today() {
  x_date_type date{};
  xd_get_date(&date);
  return xd_to_iso(date);
}

// A heading line: left at the left margin and right at the right one, left cut where both do
// not fit.
std::string heading_line(const std::string& left, const std::string& right, short columns) {
  // One column is kept free between the two: at 20 columns with "Page 1" on the right, left is cut
  // to 13 characters and filled to 14, and the line is 20 long.
  std::string line = left.substr(0, std::max<size_t>(0, columns - right.size() - 1));
  line.resize(columns - right.size(), ' ');
  return line + right;
}

// Every page opens with the company's name and the page number, then the title and the date.
void start_page(Printer& p) {
  // Counted before the page is added, so the first page is number 1.
  const std::string number = "Page " + std::to_string(p.pages.size() + 1);
  p.pages.push_back({heading_line(p.company, number, p.def.columns), heading_line(p.def.title, today(), p.def.columns), ""});
}

// A file name keeps letters, digits, blanks, '-' and '_' of the task's name.
std::string file_stem(const xp_output_def& def) {
  std::string task;
  for (const char c : def.task)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '-' || c == '_') task += c;
  // A task "A/P Post" gives "AP Post" and the date; a task with none of the kept characters
  // becomes "Report".
  return (task.empty() ? std::string("Report") : task) + " " + today();
}

bool write_text(const fs::path& file, const Printer& p) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  for (size_t page = 0; page < p.pages.size(); ++page) {
    // The form feed stands between pages, directly before the next page's first line;
    // xp_preview_file splits on it.
    if (page > 0) out << '\f';
    for (const std::string& line : p.pages[page]) out << line << '\n';
  }
  // Closed before the state is asked, so a failure to write out the last buffered data is noticed
  // too.
  out.close();
  return out.good();
}

// The report folder, made when missing; false, with the reason when asked, when it cannot be.
bool report_folder_ready(std::string* why) {
  const fs::path folder = xp_report_folder();
  std::error_code error;
  // A folder that exists already is no error, so this can run on every status check.
  fs::create_directories(folder, error);
  if (!error && fs::is_directory(folder, error)) return true;
  if (why) *why = "The report folder " + folder.string() + " cannot be created: " + error.message();
  return false;
}

// Writes both files under temporary names and renames them only when both are complete; the
// files written go to *written.
short write_files(const Printer& p, std::string* where, std::vector<fs::path>* written) {
  if (!report_folder_ready(where)) return XP_FAILED;
  const fs::path folder = xp_report_folder();
  std::error_code error;
  const std::string stem = file_stem(p.def);
  fs::path text, pdf;
  // The first number free for both names is taken, so the pair shares it and no earlier report is
  // overwritten: with "X 1.txt" and "X 2.pdf" present, the new files are "X 3".
  for (int run = 1;; ++run) {
    text = folder / (stem + " " + std::to_string(run) + ".txt");
    pdf = folder / (stem + " " + std::to_string(run) + ".pdf");
    if (!fs::exists(text) && !fs::exists(pdf)) break;
  }
  // The parts lie in the same folder as the final files, so the renames stay within one file
  // system.
  const fs::path text_part = text.string() + ".part", pdf_part = pdf.string() + ".part";
  // The reason is built before the call, because the removals reuse the error code. The text goes
  // as well, so that a PDF that cannot be renamed does not leave it behind alone.
  auto fail = [&](const std::string& why) {
    fs::remove(text_part, error);
    fs::remove(pdf_part, error);
    fs::remove(text, error);
    *where = why;
    return XP_FAILED;
  };
  if (!write_text(text_part, p)) return fail("The report " + text.string() + " cannot be written.");
  std::string reason;
  // Without an installed writer a wanted PDF is left out and the report still succeeds with its
  // text file.
  if (p.def.pdf && pdf_writer && !pdf_writer(pdf_part, p.pages, p.def.columns, &reason))
    return fail("The report " + pdf.string() + " cannot be written: " + reason);
  fs::rename(text_part, text, error);
  if (error) return fail("The report " + text.string() + " cannot be written: " + error.message());
  written->push_back(text);
  if (p.def.pdf && pdf_writer) {
    fs::rename(pdf_part, pdf, error);
    if (error) return fail("The report " + pdf.string() + " cannot be written: " + error.message());
    written->push_back(pdf);
  }
  *where = text.string();
  return XP_READY;
}

// The narrowest report width that holds lines of this many characters.
short width_of(size_t characters) {
  for (const short columns : {XP_NARROW, XP_WIDE}) if (characters <= static_cast<size_t>(columns)) return columns;
  return XP_EXTRA_WIDE;
}

}  // namespace

fs::path xp_report_folder() { return db::Company::folder() / "Reports"; }

void xp_set_pdf_writer(xp_pdf_writer writer) { pdf_writer = writer; }

// The pointer is kept, not a copy, so the devices must outlive their use here; null takes them
// away.
void xp_set_devices(const xp_devices* installed) { devices = installed; }

bool xp_devices_installed() { return devices != nullptr; }

bool xp_print_setup() {
  if (!devices) return false;
  devices->setup();
  return true;
}

short xp_preview_file(const fs::path& file, std::string* error) {
  if (!devices) {
    *error = "There is no preview window in this run.";
    return XP_FAILED;
  }
  // A report of this program is a few megabytes at most; a larger file is no report of it.
  constexpr std::uintmax_t kLargestReport = 64u << 20;
  std::error_code size_error;
  const std::uintmax_t size = fs::file_size(file, size_error);
  std::ifstream in(file, std::ios::binary);
  if (size_error || !in) {
    *error = "The report " + file.string() + " cannot be read.";
    return XP_FAILED;
  }
  if (size > kLargestReport) {
    *error = "The file " + file.string() + " is too large to be a report.";
    return XP_FAILED;
  }
  // It starts with one empty page so that pages.back() is valid from the first line on; the title
  // is the file's name without its extension.
  xp_report report{file.stem().string(), XP_NARROW, {{}}};
  size_t widest = 0;
  for (std::string line; std::getline(in, line);) {
    // A form feed starts a page, as the text file was written.
    for (size_t feed; (feed = line.find('\f')) != std::string::npos; line.erase(0, feed + 1)) {
      report.pages.back().push_back(line.substr(0, feed));
      report.pages.emplace_back();
    }
    widest = std::max(widest, line.size());
    report.pages.back().push_back(line);
  }
  // The text file does not record its width, so the longest line decides it.
  report.columns = width_of(widest);
  return devices->output(report, XP_TO_PREVIEW, error);
}

std::vector<fs::path> xp_report_files() {
  std::vector<std::pair<fs::file_time_type, fs::path>> found;
  std::error_code error;
  // A folder that cannot be read gives an empty list. The extension test also passes over PDFs and
  // unfinished ".part" files.
  for (const auto& entry : fs::directory_iterator(xp_report_folder(), error))
    if (entry.is_regular_file(error) && entry.path().extension() == ".txt")
      found.emplace_back(entry.last_write_time(error), entry.path());
  // Newest first; files with equal times go by path, descending, so that the order is fixed.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first || (a.first == b.first && a.second > b.second); });
  std::vector<fs::path> files;
  for (auto& [time, path] : found) files.push_back(std::move(path));
  return files;
}

// Opening does not touch the report folder: a folder that cannot be made shows in xp_status or at
// the close.
short xp_open_printer(const xp_output_def& def) {
  short handle = 1;
  while (printers().count(handle)) ++handle;
  Printer& p = printers()[handle];
  p.def = def;
  p.company = xc_company_name();
  // Any other width becomes XP_WIDE; this comes before the first page because its heading is laid
  // out to the width.
  if (p.def.columns != XP_NARROW && p.def.columns != XP_EXTRA_WIDE) p.def.columns = XP_WIDE;
  start_page(p);
  return handle;
}

// The answer tells whether the files were written; what the device did is in closed->shown. A
// report saved but refused by the printer thus answers XP_READY with shown XP_FAILED. The string
// behind where is required and receives the text file's path or the reason of a failure; closed
// may be null.
short xp_close_printer(short printer, std::string* where, xp_closed* closed) {
  Printer* p = find(printer);
  if (!p) return XP_UNKNOWN;
  xp_closed done;
  done.device = p->def.device;
  const short status = write_files(*p, where, &done.files);
  if (status == XP_READY && done.device != XP_TO_FILES) {
    if (devices) {
      done.shown = devices->output({p->def.title, p->def.columns, p->pages}, done.device, &done.why);
    } else {
      done.shown = XP_FAILED;
      done.why = "there is no preview or printer in this run";
    }
  }
  // The printer goes even when writing failed, so a close cannot be tried again with this handle.
  printers().erase(printer);
  if (closed) *closed = std::move(done);
  return status;
}

void xp_discard_printer(short printer) { printers().erase(printer); }

unsigned short xp_get_preferences(short) { return XP_PREF_HEADING; }

short xp_status(short printer) {
  if (!find(printer)) return XP_UNKNOWN;
  // This checks the folder, and makes it if missing; it says nothing about lines written so far.
  return report_folder_ready(nullptr) ? XP_READY : XP_FAILED;
}

std::string xp_status_text(short printer) {
  if (!find(printer)) return "The printer is not open.";
  std::string why;
  return report_folder_ready(&why) ? std::string() : why;
}

short xp_set_num_columns(short printer, short columns) {
  Printer* p = find(printer);
  if (!p) return XP_UNKNOWN;
  // Lines and headings already on the pages keep their old layout; later ones follow the new
  // width, which is also the one handed on at the close.
  p->def.columns = columns == XP_NARROW || columns == XP_EXTRA_WIDE ? columns : XP_WIDE;
  return XP_READY;
}

short xp_lines_left(short printer) {
  const Printer* p = find(printer);
  // An unknown printer answers 0, the same as a full page.
  return p ? static_cast<short>(XP_PAGE_LINES - p->pages.back().size()) : 0;
}

short xp_new_page(short printer) {
  Printer* p = find(printer);
  if (!p) return XP_UNKNOWN;
  start_page(*p);
  return XP_READY;
}

short xp_wr_line(short printer, short advance, const char* text, short new_page) {
  Printer* p = find(printer);
  if (!p) return XP_UNKNOWN;
  if (new_page) start_page(*p);
  // The text comes first and the rest of the advance is blank lines after it: 3 gives the text and
  // two blanks. Zero or less counts as 1, and null text gives a blank line. The page is checked
  // for every line, so an advance can run over onto a new page.
  for (short i = 0; i < std::max<short>(advance, 1); ++i) {
    if (p->pages.back().size() >= static_cast<size_t>(XP_PAGE_LINES)) start_page(*p);
    std::string line = i == 0 && text ? std::string(text) : std::string();
    if (line.size() > static_cast<size_t>(p->def.columns)) line.resize(p->def.columns);
    p->pages.back().push_back(std::move(line));
  }
  return XP_READY;
}

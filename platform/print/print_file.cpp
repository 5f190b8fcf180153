/*
 * Collects text lines in memory under small integer handles and later writes them to an open
 * printer. A task opens a print file, may name a detail file and the fields to show, then adds
 * lines that are formatted at once from the record then in the buffer. The printing functions take
 * a finished list by handle, or find it by task and id. The open lists live in one map shared by
 * the functions here, and a list keeps its lines until it is emptied or closed.
 */
#include "platform/print/print_file.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/io/io.h"
#include "platform/print/printer.h"
#include "platform/text/format.h"
#include "platform/text/terms.h"

namespace {

struct PrintFile {
  zp_print_file_def def;
  short detail_file = 0;
  std::map<short, short> items;  // item number -> field
  std::vector<std::string> lines;
};

std::map<short, PrintFile>& files() {
  static std::map<short, PrintFile> open;
  return open;
}

// The pointer stays good while other print files open and close, because a map does not move its
// entries; closing this handle ends it.
PrintFile* find(short handle) {
  auto it = files().find(handle);
  return it == files().end() ? nullptr : &it->second;
}

// The detail items of the record in the buffer, each as wide as its field.
std::string detail_line(const PrintFile& f, std::string_view label) {
  std::string line(label);
  // The label fills ten columns so that images line up: "Before" gets four blanks after it and
  // "Deleted" three.
  line.resize(10, ' ');
  // The map yields the items by ascending item number, whatever order they were added in. A field
  // that the detail file cannot describe is left out and the rest still show.
  for (const auto& [item, field] : f.items) {
    std::string text;
    xio_fld_def def{};
    if (xio_get_fld_def(f.detail_file, field, &def) != XIO_OK) continue;
    x_value_def value{};
    xio_get_field(f.detail_file, 0, field, &value);
    switch (def.type) {
      case XIO_CURRENCY:
        text = xk_format_amount(value.number);
        break;
      case XIO_DATE:
        text = xk_format_date(value.date);
        break;
      case XIO_ALPHA:
      case XIO_TEXT:
        text = value.alpha;
        break;
      default:
        text = xk_format_number(value.number, def.decimals);
    }
    line += text + "  ";
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  // With no items, or with empty values at the end, the padding is gone and the line may be just
  // "After".
  return line;
}

}  // namespace

short zp_open_print_file(zp_print_file_def* def) {
  // The lowest free handle is taken, from 1 up, so 0 can mean "none"; a closed handle's number is
  // given out again.
  short handle = 1;
  while (files().count(handle)) ++handle;
  // Set before the copy below, so the caller's definition and the stored one carry the same
  // handle.
  def->handle = handle;
  files()[handle].def = *def;
  return 0;
}

short zp_cls_print_file(short handle) { return files().erase(handle) ? 0 : 1; }

short zp_find_print_file(short task, short id) {
  // Should two open files share task and id, the one with the lower handle is found.
  for (const auto& [handle, f] : files())
    if (f.def.task == task && f.def.id == id) return handle;
  return 0;
}

short zp_empty_print_file(short handle) {
  PrintFile* f = find(handle);
  if (!f) return 1;
  f->lines.clear();
  return 0;
}

bool zp_print_file_has_lines(short handle) {
  const PrintFile* f = find(handle);
  return f && !f->lines.empty();
}

std::vector<std::string> zp_get_lines(short handle) {
  const PrintFile* f = find(handle);
  return f ? f->lines : std::vector<std::string>{};
}

short zp_set_detail_file(short handle, short file) {
  PrintFile* f = find(handle);
  if (!f) return 1;
  // The items stay as they are, so field numbers added earlier are now read against this file.
  f->detail_file = file;
  return 0;
}

short zp_add_detail_item(short handle, short item, short field, short, short) {
  PrintFile* f = find(handle);
  if (!f) return 1;
  // An item number added twice keeps the later field.
  f->items[item] = field;
  return 0;
}

short zp_free_detail_items(short handle) {
  PrintFile* f = find(handle);
  if (!f) return 1;
  f->items.clear();
  return 0;
}

short zp_put_edited_detail(short handle, short before) {
  PrintFile* f = find(handle);
  if (!f) return 1;
  f->lines.push_back(detail_line(*f, before ? "Before" : "After"));
  return 0;
}

short zp_put_deleted_detail(short handle) {
  PrintFile* f = find(handle);
  if (!f) return 1;
  f->lines.push_back(detail_line(*f, "Deleted"));
  return 0;
}

short zp_put_info(short handle, short, const zp_info_key* keys, short count, std::string_view text) {
  PrintFile* f = find(handle);
  if (!f) return 1;
  constexpr size_t kLongestText = 100;
  std::string line;
  // Null keys are allowed and leave just the text. A key that is not shown or has no value adds
  // neither caption nor blanks.
  for (short i = 0; keys && i < count; ++i) {
    if (!keys[i].shown || keys[i].value[0] == '\0') continue;
    // The length stops at 25 characters, so a value that fills its array without a closing zero is
    // not read past its end.
    const size_t n = strnlen(keys[i].value, sizeof keys[i].value - 1);
    line += wklRepTermCode("<" + std::to_string(keys[i].term) + "I> ") + std::string(keys[i].value, n) + "  ";
  }
  // The limit applies to the text alone; the keys before it do not count towards the 100
  // characters.
  line += std::string(text.substr(0, kLongestText));
  f->lines.push_back(std::move(line));
  return 0;
}

short zp_put_line(short handle, std::string_view text) {
  PrintFile* f = find(handle);
  if (!f) return 1;
  f->lines.emplace_back(text);
  return 0;
}

short zp_print_file(short, short handle, short, short printer, short new_page, std::string_view title) {
  const PrintFile* f = find(handle);
  if (!f || f->lines.empty()) return ZP_NOTHING_TO_PRINT;
  // Checked after the empty test, so an empty list answers ZP_NOTHING_TO_PRINT even on a printer
  // that is not ready.
  if (xp_status(printer) != XP_READY) return ZP_PRINTER_FAILED;
  if (new_page) xp_new_page(printer);
  if (!title.empty()) {
    xp_wr_line(printer, 1, std::string(title).c_str(), 0);
    xp_wr_line(printer, 1, nullptr, 0);
  }
  // The lines are not removed, so a second call prints them again.
  for (const std::string& line : f->lines) xp_wr_line(printer, 1, line.c_str(), 0);
  return xp_status(printer) == XP_READY ? ZP_PRINTED : ZP_PRINTER_FAILED;
}

short zp_print_edit_lists(short task, short printer) {
  constexpr short kFewestLinesOnAPage = 5;
  const std::pair<short, const char*> lists[] = {{ZP_EDITED_TRANSACTIONS, "EDITED TRANSACTIONS"},
                                                 {ZP_RECAP, ""},
                                                 {ZP_ADDITIONAL_INFORMATION, "ADDITIONAL INFORMATION"}};
  short answer = ZP_NOTHING_TO_PRINT;
  for (const auto& [id, title] : lists) {
    const short handle = zp_find_print_file(task, id);
    if (!handle) continue;
    // The lines left are asked for again at each list, since the list before has moved the page
    // on. With 5 left the list stays on the page: title, blank line and three lines; with 4 left
    // it starts a new one.
    answer = zp_print_file(task, handle, 0, printer, xp_lines_left(printer) < kFewestLinesOnAPage, title);
    if (answer == ZP_PRINTER_FAILED) break;
  }
  return answer;
}

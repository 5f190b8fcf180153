/*
 * Lets the user edit a set of report design names in a modal window and hands them back through
 * the caller's own strings. Rows are collected first; DoModal then makes one text field per row
 * and reads buttons in a loop until the window is accepted or left. Until OK passes its check,
 * edits live in the window's fields alone, so leaving any other way changes nothing for the
 * caller.
 */
#include "platform/print/report_window.h"

#include <cstdio>

#include "platform/print/design.h"
#include "platform/ui/message_box.h"
#include "platform/ui/model.h"
#include "platform/ui/window.h"

namespace {

constexpr short kCancel = 1, kOk = 3;
constexpr short kWidth = 78;
constexpr short kNameColumn = 32, kNameWidth = 44;
constexpr short kFirstRow = 3;

short Procedure(short, short, short, short, short, long, long) { return 1; }

// Trailing blanks are cut, so a field holding only blanks comes back empty and takes the row's
// default design on OK.
std::string text_of(short window, short field) {
  x_value_def value{};
  xw_get_field(window, field, &value);
  std::string text = value.alpha;
  const size_t last = text.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

void put_text(short window, short field, const std::string& text) {
  x_value_def value{};
  x_set_alpha(value, text);
  xw_put_field(window, field, &value);
  xw_wr_fields(window, field, field);
}

}  // namespace

wklRptWin::wklRptWin(short task, const char* title, const char* text)
    : task_(task), title_(title ? title : ""), text_(text ? text : "") {}

// The pointer is kept, read when the window opens and written on OK, so it must not be null and
// its string must outlive DoModal.
void wklRptWin::AddRow(const char* label, std::string* design, const char* default_design, short kind) {
  rows_.push_back({label ? label : "", design, default_design ? default_design : "", kind});
}

short wklRptWin::DoModal() {
  if (ui::InBackground()) return 0;
  // Three rows give a height of 3 + 3 + 1 = 7.
  const short height = static_cast<short>(kFirstRow + rows_.size() + 1);
  const short window = xw_open_window(task_, title_.c_str(), kWidth, height, Procedure, this);
  for (size_t index = 0; index < rows_.size(); ++index) {
    xw_field_def def{};
    // Field numbers are the row index plus one; the code below turns the active field back into a
    // row by taking one off.
    def.number = static_cast<short>(index + 1);
    def.type = XW_ALPHA;
    def.row = static_cast<short>(kFirstRow + index);
    def.column = kNameColumn;
    def.width = kNameWidth;
    def.length = static_cast<short>(TR_NAME_LEN);
    def.label_row = def.row;
    def.label_column = 2;
    std::snprintf(def.label, sizeof def.label, "%s", rows_[index].label.c_str());
    xw_define_field(window, &def);
    put_text(window, def.number, *rows_[index].design);
  }
  xw_wr_message(window, XW_MSG_STATUS, text_.c_str(), 0);
  xw_draw_button(window, kOk, "~OK", 0, 0, XW_BUTTON_DEFAULT);
  xw_draw_button(window, kCancel, "Cancel", 0, 0, 0);
  xw_draw_button(window, WKL_RPT_LIST, "~List...", 0, 0, 0);
  if (!rows_.empty()) xw_set_active_field(window, 1);

  short accepted = 0;
  for (;;) {
    short button = 0;
    // Any read that ends without a button counts as a cancel. The window may also be gone by the
    // time the read returns, so it is looked up before its fields are touched.
    if (xw_rd_panel(window, &button) != XW_READ_BUTTON || !ui::FindWindow(window) || button == kCancel) break;
    const short active = xw_active_field(window);
    if (button == WKL_RPT_LIST) {
      if (active < 1 || active > static_cast<short>(rows_.size())) continue;
      char name[TR_NAME_LEN + 1];
      std::snprintf(name, sizeof name, "%s", text_of(window, active).c_str());
      // The chosen name goes into the field only, so Cancel can still drop it.
      if (wklSelectReportFromList(task_, name, title_.c_str(), rows_[static_cast<size_t>(active - 1)].kind))
        put_text(window, active, name);
      continue;
    }
    if (button != kOk) continue;
    short refused = 0;
    // The names are checked before any is stored, so a refused third row does not leave the first
    // two already replaced. An empty name passes, as it stands for the default.
    for (short field = 1; field <= static_cast<short>(rows_.size()) && refused == 0; ++field) {
      const std::string name = text_of(window, field);
      if (!name.empty() && tr_design_path(name).empty()) refused = field;
    }
    if (refused != 0) {
      xw_wr_message(window, XW_MSG_WARNING, "A report design is named by its file name alone.", 0);
      xw_set_active_field(window, refused);
      continue;
    }
    for (size_t index = 0; index < rows_.size(); ++index) {
      const std::string name = text_of(window, static_cast<short>(index + 1));
      *rows_[index].design = name.empty() ? rows_[index].default_design : name;
    }
    accepted = 1;
    break;
  }
  // The loop can end because the window has gone, so it is closed only if it still exists.
  if (ui::FindWindow(window)) xw_cls_window(window);
  return accepted;
}

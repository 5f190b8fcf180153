/*
 * Shows one row for each installed receiving module and stores the accepted settings as interface
 * definitions from AR to that module. A row is filled from the existing definition, or from
 * defaults when none can be read. Field numbers are computed from the row, and the same
 * computation is used to define, fill and read the fields, so the order of the collected pairs
 * must not change while the window is open. On OK the detail of each row is checked before the
 * first definition is put, so a refused entry changes nothing.
 */
#include "platform/ui/interface_setup.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/control/control.h"
#include "platform/ui/message_box.h"
#include "platform/ui/model.h"
#include "platform/ui/window.h"

namespace {

constexpr short kCancel = 1, kOk = 3;
constexpr short kWidth = 64;
constexpr short kFirstRow = 3;

// The modules an interface may lead to, in the order shown.
struct Receiver {
  const char* code;
  const char* name;
};
constexpr Receiver kReceivers[] = {{"GL", "General Ledger"}, {"JC", "Job Cost"},       {"CN", "Contracts"},
                                   {"TX", "Tax"},            {"CM", "Cash Management"}, {"BL", "Billing"}};

short Procedure(short, short, short, short, short, long, long) { return 1; }

// Rows count from 0 here. The detail field of row 2, the third receiver, is 3 * 2 + 3 = 9.
short field_of(size_t row, short member) { return static_cast<short>(3 * row + member); }

void define(short window, short number, short type, short row, short column, short width, const char* label,
            short label_row, short label_column) {
  xw_field_def def{};
  def.number = number;
  def.type = type;
  def.row = row;
  def.column = column;
  def.width = width;
  def.length = width;
  def.label_row = label_row;
  def.label_column = label_column;
  std::snprintf(def.label, sizeof def.label, "%s", label);
  xw_define_field(window, &def);
}

// The value starts zeroed, so a field that yields nothing reads as 0. For a detail field the check
// on OK then refuses it.
double number_in(short window, short field) {
  x_value_def value{};
  xw_get_field(window, field, &value);
  return value.number;
}

// The flags stay 0, so a 0 put here is a real zero and not a null value.
void put_number(short window, short field, double number) {
  x_value_def value{};
  value.number = number;
  xw_put_field(window, field, &value);
}

}  // namespace

short xc_interface_setup(short control_file) {
  // The handle is only compared with -1; the definitions are read and put without passing it on.
  if (control_file == -1 || ui::InBackground()) return 0;
  struct Pair {
    xc_interface_def def;
    const char* name;
  };
  std::vector<Pair> pairs;
  for (const Receiver& receiver : kReceivers) {
    // Skipped modules take up no row. With only JC and TX installed, TX is row 1, whatever its
    // place in kReceivers.
    if (xa_appl_installed(receiver.code) != 1) continue;
    xc_interface_def def{};
    std::snprintf(def.from, sizeof def.from, "%s", "AR");
    std::snprintf(def.to, sizeof def.to, "%s", receiver.code);
    // Without a stored definition the detail starts at 1, a value that passes the check on OK even
    // if the user leaves it alone.
    if (xc_get_interface_def(&def) != XC_OK) def.detail = 1;
    pairs.push_back({def, receiver.name});
  }
  const short height = static_cast<short>(kFirstRow + pairs.size() + 1);
  const short window = xw_open_window(0, "Interfaces", kWidth, height, Procedure, nullptr);
  for (size_t row = 0; row < pairs.size(); ++row) {
    const short line = static_cast<short>(kFirstRow + row);
    // The column headings are the labels of the first row's fields, placed on the line above it.
    // The later rows pass empty labels, so the headings are not repeated.
    const bool heading = row == 0;
    define(window, field_of(row, XC_INTERFACE_ACTIVE), XW_CHECK, line, 24, 3, pairs[row].name, line, 2);
    define(window, field_of(row, XC_INTERFACE_CREATE_ENTRIES), XW_CHECK, line, 36, 3, heading ? "Create entries" : "",
           kFirstRow - 1, 32);
    define(window, field_of(row, XC_INTERFACE_DETAIL), XW_NUMBER, line, 52, 2, heading ? "Detail" : "", kFirstRow - 1,
           50);
    const xc_interface_def& def = pairs[row].def;
    put_number(window, field_of(row, XC_INTERFACE_ACTIVE), def.active == 1 ? 1 : 0);
    put_number(window, field_of(row, XC_INTERFACE_CREATE_ENTRIES), def.create_entries == 1 ? 1 : 0);
    put_number(window, field_of(row, XC_INTERFACE_DETAIL), def.detail);
  }
  xw_wr_panel(window);
  xw_draw_button(window, kOk, "~OK", 0, 0, XW_BUTTON_DEFAULT);
  xw_draw_button(window, kCancel, "Cancel", 0, 0, 0);
  if (!pairs.empty()) xw_set_active_field(window, field_of(0, XC_INTERFACE_ACTIVE));

  short accepted = 0;
  for (;;) {
    short button = 0;
    // The window can be gone by the time the read returns, so this is tested before any field is
    // read.
    if (xw_rd_panel(window, &button) != XW_READ_BUTTON || !ui::FindWindow(window) || button == kCancel) break;
    if (button != kOk) continue;
    // The number of pairs stands for "none wrong". The loop ends at the first bad row, which then
    // becomes the active field.
    size_t wrong = pairs.size();
    for (size_t row = 0; row < pairs.size() && wrong == pairs.size(); ++row) {
      const double detail = number_in(window, field_of(row, XC_INTERFACE_DETAIL));
      if (detail != 1 && detail != 2) wrong = row;
    }
    if (wrong < pairs.size()) {
      xw_wr_message(window, XW_MSG_WARNING, "Detail is 1 (summary entries) or 2 (entries with their batch keys).", 0);
      xw_set_active_field(window, field_of(wrong, XC_INTERFACE_DETAIL));
      continue;
    }
    for (size_t row = 0; row < pairs.size(); ++row) {
      // Starting from a copy keeps the module codes and whatever else the definition held; only
      // the three shown settings are replaced.
      xc_interface_def def = pairs[row].def;
      def.active = number_in(window, field_of(row, XC_INTERFACE_ACTIVE)) != 0 ? 1 : 0;
      def.create_entries = number_in(window, field_of(row, XC_INTERFACE_CREATE_ENTRIES)) != 0 ? 1 : 0;
      def.detail = static_cast<short>(number_in(window, field_of(row, XC_INTERFACE_DETAIL)));
      xc_put_interface_def(&def);
    }
    accepted = 1;
    break;
  }
  if (ui::FindWindow(window)) xw_cls_window(window);
  return accepted;
}

// The set-up windows of taxes and tax groups: one window over a record type of the tax file,
// a field for each field of the record. The user types a code (or lists them), the record is
// read or a new one started, and Save writes it, Delete removes it.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/base/fatal.h"
#include "platform/ui/message_box.h"
#include "platform/ui/model.h"
#include "platform/text/format.h"
#include "platform/ui/record_list.h"
#include "platform/ui/record_setup.h"
#include "platform/ui/window.h"
#include "suite/tx/internal.h"

namespace tx {

namespace {

enum : short { kClose = 1, kDelete = 2, kSave = 3, kList = 5 };

struct Column {
  short number;  // the field's number in the file; the window's field is its place from 1
  xio_fld_def def;
};

struct Setup {
  short command_id = 0;
  short file = 0;
  short type = 0;
  short window = 0;
  std::vector<Column> columns;

  short key_field() const { return columns.front().number; }
};

bool IsText(const xio_fld_def& def) { return def.type == XIO_ALPHA || def.type == XIO_TEXT; }

// A code of blanks names no record.
bool blank(const char* code) {
  return std::string_view(code).find_first_not_of(" \t") == std::string_view::npos;
}

// The record in the buffer into the window; a code of a custom format (an account) through its
// mask. The window's field shows the rest in its display form.
void show_record(const Setup& setup) {
  for (size_t i = 0; i < setup.columns.size(); ++i) {
    x_value_def value;
    x_clear_value(value);
    xio_get_field(setup.file, setup.type, setup.columns[i].number, &value);
    if (const short format = setup.columns[i].def.format; format != 0 && IsText(setup.columns[i].def)) {
      std::string code = value.alpha;
      xk_format_field(format, XK_WHOLE, &code);
      x_set_alpha(value, code);
    }
    xw_put_field(setup.window, static_cast<short>(i + 1), &value);
  }
  xw_wr_panel(setup.window);
}

// The key typed: its record is read, or the other fields start afresh for a new one.
void load(const Setup& setup) {
  x_value_def key;
  x_clear_value(key);
  xw_get_field(setup.window, 1, &key);
  if (blank(key.alpha)) return;
  xio_init_record(setup.file, setup.type);
  sib::Record record(setup.file, setup.type);
  const bool found = sib::find_code(record, setup.columns.front().def.name, key.alpha);
  if (!found) {
    xio_init_record(setup.file, setup.type);
    xio_put_field(setup.file, setup.type, setup.key_field(), &key);
    sib::show(kModule, XW_MSG_STATUS, kMsgNewRecord, key.alpha);
  }
  show_record(setup);
}

// What keeps a value of the window out of its field, "" when nothing does: text that is not
// UTF-8 (named by its field), a code that does not fit its format, a rate beyond 100 percent.
// A code goes into the record unformatted.
std::string value_problem(const xio_fld_def& def, x_value_def& value) {
  if (IsText(def) && !x_valid_utf8(value.alpha)) return sib::message_text(kModule, kMsgNotText, def.description);
  if (IsText(def) && def.format != 0) {
    std::string code = value.alpha;
    if (xk_unformat_field(def.format, XK_WHOLE, &code) != XK_OK)
      return std::string(def.description) + ": " + code + " does not fit the code's format.";
    x_set_alpha(value, code);
  }
  if (def.type == XIO_RATE && (value.number < 0 || value.number > XW_RATE_WHOLE)) return sib::message_text(kModule, kMsgBadRate);
  return {};
}

// The window's values into the buffer; what keeps one out, or "".
std::string take_values(const Setup& setup) {
  for (size_t i = 0; i < setup.columns.size(); ++i) {
    const xio_fld_def& def = setup.columns[i].def;
    x_value_def value;
    x_clear_value(value);
    xw_get_field(setup.window, static_cast<short>(i + 1), &value);
    if (std::string problem = value_problem(def, value); !problem.empty()) return problem;
    const short status = xio_put_field(setup.file, setup.type, setup.columns[i].number, &value);
    if (status != XIO_OK) return std::string(def.description) + ": " + xio_status_string(status);
  }
  return {};
}

// Reads the record of the typed code with its lock (codes match without regard to case); true
// when there is one, its spelling then in the code's field. A lock held by another user throws.
bool lock_record(const Setup& setup, const char* typed) {
  sib::Record record(setup.file, setup.type);
  record.clear();
  if (!sib::find_code(record, setup.columns.front().def.name, typed)) return false;
  sib::check(record.read(0, 1));
  x_value_def key;
  x_clear_value(key);
  xio_get_field(setup.file, setup.type, setup.key_field(), &key);
  xw_put_field(setup.window, 1, &key);
  return true;
}

// What is wrong with the record in the buffer, "" when nothing is: the taxes of a group must be
// on file.
std::string problem(const Setup& setup) {
  if (setup.type == kTaxRecord) return {};
  const sib::Record record(setup.file, setup.type);
  for (const char* level : kGroupTaxes) {
    const std::string tax = record.text(level);
    sib::Record taxes(setup.file, kTaxRecord);
    taxes.clear();
    if (!tax.empty() && !sib::find_code(taxes, "TAX", tax)) return sib::message_text(kModule, kMsgTaxNotFound, tax);
  }
  return {};
}

void save(const Setup& setup) {
  x_value_def key;
  x_clear_value(key);
  xw_get_field(setup.window, 1, &key);
  if (blank(key.alpha)) {
    sib::show(kModule, XW_MSG_WARNING, kMsgKeyRequired);
    return;
  }
  const bool exists = lock_record(setup, key.alpha);
  if (!exists) xio_init_record(setup.file, setup.type);
  std::string bad = take_values(setup);
  if (bad.empty()) bad = problem(setup);
  if (!bad.empty()) {
    if (exists) xio_unlock_record(setup.file, setup.type);
    sib::show(kModule, XW_MSG_STOP, kMsgNotSaved, bad);
    return;
  }
  if (exists) sib::check(xio_rep_record(setup.file, setup.type));
  else sib::check(xio_wr_record(setup.file, setup.type));
  xw_wr_panel(setup.window);
  sib::show(kModule, XW_MSG_STATUS, kMsgSaved, key.alpha);
}

// The first tax group that holds the tax, "" when none does: a tax is deleted only when no
// group would be left naming a tax that is not on file.
std::string group_using(short file, const std::string& tax) {
  sib::Record group(file, kGroupRecord);
  group.clear();
  for (short read = group.read_first(); read == XIO_OK; read = group.read_next()) {
    for (const char* level : kGroupTaxes) {
      if (strcasecmp(group.text(level).c_str(), tax.c_str()) == 0) return group.text("GROUP");
    }
  }
  return {};
}

void remove(const Setup& setup) {
  x_value_def key;
  x_clear_value(key);
  xw_get_field(setup.window, 1, &key);
  if (blank(key.alpha) || !lock_record(setup, key.alpha)) return;
  xw_get_field(setup.window, 1, &key);  // as the record spells it
  const std::string user = setup.type == kTaxRecord ? group_using(setup.file, key.alpha) : std::string();
  if (!user.empty()) {
    xio_unlock_record(setup.file, setup.type);
    sib::show(kModule, XW_MSG_STOP, kMsgTaxInUse, key.alpha, user);
    return;
  }
  if (sib::show(kModule, XW_MSG_YES_NO_DEFAULT_NO, kMsgDelete, key.alpha) != XW_ANSWER_YES) {
    xio_unlock_record(setup.file, setup.type);
    return;
  }
  sib::check(xio_del_record(setup.file, setup.type));
  xw_init_fields(setup.window, 1, static_cast<short>(setup.columns.size()));
  xw_wr_panel(setup.window);
  xw_set_active_field(setup.window, 1);
}

void list(const Setup& setup, const std::string& title) {
  const std::string shown = std::string(setup.columns[0].def.name) + "," + setup.columns[1].def.name;
  if (xl_list_records(setup.command_id, setup.file, setup.type, 0, shown.c_str(), "", title.c_str(), 10) == 1)
    show_record(setup);
}

short setup_proc(short window, short message, short field, short type, short, long, long) {
  auto* setup = static_cast<Setup*>(xw_get_data(window));
  // Leaving the code's field reads its record.
  if (setup && message == XW_MSG_FIELD_EVENT && field == 1 && (type == XW_EVENT_KEY || type == XW_EVENT_EXIT)) {
    try {
      load(*setup);
    } catch (const sib::IoFailure& failure) {
      sib::show(kModule, XW_MSG_STOP, kMsgNotSaved, xio_status_string(failure.status));
    }
  }
  return 1;
}

void run(Setup& setup, const std::string& title) {
  xio_rec_def record{};
  sib::check(xio_get_rec_def(setup.file, setup.type, &record));
  for (short n = 0; n < record.fields; ++n) {
    Column column{static_cast<short>(record.first_field + n), {}};
    sib::check(xio_get_fld_def(setup.file, column.number, &column.def));
    setup.columns.push_back(column);
  }
  // Each label whole: the fields start after the longest, the window as wide as the widest field.
  const auto field_width = [](const xio_fld_def& def) {
    return static_cast<short>(std::min<int>(IsText(def) ? def.length : 14, 38));
  };
  size_t label_width = 0;
  short widest = 0;
  for (const Column& column : setup.columns) {
    label_width = std::max(label_width, std::min<size_t>(std::strlen(column.def.description), XW_LABEL_LEN));
    widest = std::max(widest, field_width(column.def));
  }
  const auto field_column = static_cast<short>(label_width + 3);
  setup.window = xw_open_window(setup.command_id, title.c_str(), static_cast<short>(std::max(64, field_column + widest + 2)),
                                static_cast<short>(record.fields + 3), setup_proc, &setup);
  for (size_t i = 0; i < setup.columns.size(); ++i) {
    const xio_fld_def& def = setup.columns[i].def;
    xw_field_def field{};
    field.number = static_cast<short>(i + 1);
    // A text of the tax file is one line.
    field.type = IsText(def) ? static_cast<short>(XW_ALPHA) : x_window_type_of(def.type);
    field.row = static_cast<short>(i + 1);
    field.column = field_column;
    field.width = field_width(def);
    field.length = IsText(def) ? def.length : field.width;
    field.decimals = def.decimals;
    field.height = 1;
    field.label_row = field.row;
    field.label_column = 1;
    sib::copy_out(field.name, sizeof field.name, def.name);
    sib::copy_out(field.label, sizeof field.label, def.description);
    xw_define_field(setup.window, &field);
  }
  xw_draw_button(setup.window, kSave, "~Save", 0, 0, XW_BUTTON_DEFAULT);
  xw_draw_button(setup.window, kDelete, "~Delete", 0, 0, 0);
  xw_draw_button(setup.window, kList, "~List", 0, 0, 0);
  xw_draw_button(setup.window, kClose, "~Close", 0, 0, 0);
  xw_set_active_field(setup.window, 1);
  while (ui::FindWindow(setup.window)) {
    short button = 0;
    if (xw_rd_panel(setup.window, &button) != XW_READ_BUTTON || button == kClose) break;
    try {
      if (button == kSave) save(setup);
      if (button == kDelete) remove(setup);
      if (button == kList) list(setup, title);
    } catch (const sib::IoFailure& failure) {
      sib::show(kModule, XW_MSG_STOP, kMsgNotSaved, xio_status_string(failure.status));
    }
  }
  if (ui::FindWindow(setup.window)) xw_cls_window(setup.window);
}

}  // namespace

void run_setup(short command_id, short record_type, const std::string& title) {
  if (ui::InBackground()) {
    x_log(kModule, title + ": a set-up window is not shown in a background run");
    return;
  }
  Setup setup;
  setup.command_id = command_id;
  setup.type = record_type;
  arFileOpenRequest request{};
  request.command_id = command_id;
  if (TX_OPEN_MASTER_FILE(&request, 1, 0) != XIO_OK) {
    sib::show(kModule, XW_MSG_STOP, kMsgNoFile);
    return;
  }
  setup.file = request.file;
  try {
    run(setup, title);
  } catch (const sib::IoFailure& failure) {
    sib::show(kModule, XW_MSG_STOP, kMsgNotSaved, xio_status_string(failure.status));
  }
  xio_cls_file(setup.file);
}

}  // namespace tx

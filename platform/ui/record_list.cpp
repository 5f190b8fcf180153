/*
 * Lets the user pick a record from a list and keeps sets of conditions that decide which records
 * such a list shows. xl_list_records reads a record type in key order, drops what
 * xc_meets_conditions refuses, turns the fields into aligned texts, hands them to xl_pick_line and
 * reads the picked record again. Condition sets live in a map shared by the whole process:
 * xc_init_conditions gives the handle that the other xc_ functions need, and it is good until
 * xc_term_conditions or ui::ResetConditions. Lists and conditions share Compare and Shown, so both
 * order and display values alike.
 */
#include "platform/ui/record_list.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/date.h"
#include "platform/base/fatal.h"
#include "platform/io/io.h"
#include "platform/io/qvio.h"
#include "platform/text/format.h"
#include "platform/ui/desktop.h"
#include "platform/ui/message_box.h"

namespace {

// A text of blanks only is already empty after the first erase. The second erase starts at base(),
// the place just after the last character that is not blank.
std::string Trim(std::string text) {
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
  text.erase(std::find_if_not(text.rbegin(), text.rend(), blank).base(), text.end());
  return text;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool IsText(short type) { return type == XIO_ALPHA || type == XIO_TEXT; }

// A field's value as the user reads it.
std::string Shown(short file, short field, const xio_fld_def& def, const x_value_def& v) {
  switch (def.type) {
    case XIO_ALPHA:
    case XIO_TEXT: {
      // Formatting works on a copy, so the stored value keeps its raw text.
      std::string text = v.alpha;
      if (def.format != 0) xk_format_field(def.format, XK_WHOLE, &text);
      return text;
    }
    case XIO_CURRENCY:
      return xk_format_amount(v.number);
    case XIO_DATE:
      return xk_format_date(v.date);
    case XIO_BOOL:
      return v.number != 0 ? "Yes" : "No";
    case XIO_CHOICE: {
      char text[X_ALPHA_LEN + 1] = "";
      // A choice number without a readable item text is shown as the number itself, so 7 becomes
      // "7".
      if (def.items > 0 && xio_get_item_alpha(file, field, static_cast<short>(v.number), text, sizeof text) == XIO_OK)
        return text;
      return fmt::format("{:.0f}", v.number);
    }
    default:
      return xk_format_number(v.number, def.decimals);
  }
}

// -1, 0 or 1 as the field's value in the buffer is below, equal to or above the other value.
int Compare(const xio_fld_def& def, const x_value_def& a, const x_value_def& b) {
  // Texts are compared trimmed and in lower case, so "Smith " equals "smith". Keys that differ
  // only in this way count as duplicates in xl_list_records.
  if (IsText(def.type)) {
    const std::string x = Lower(Trim(a.alpha)), y = Lower(Trim(b.alpha));
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if (def.type == XIO_DATE) return xd_compare_dates(&a.date, &b.date);
  // Choices compare by item number, not by item text.
  return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
}

// --- Record lists ------------------------------------------------------------------------

struct Column {
  short field;
  xio_fld_def def;
};

// Key values and ordinal together are what finds the record again after the pick, since the buffer
// has moved on by then.
struct Record {
  std::vector<x_value_def> key;  // the key fields' values
  int ordinal = 0;               // among records with equal key values, in key order
  std::vector<std::string> texts;
};

// Shared by xl_pick_line and PickerProc through the window's data pointer. It is a local of
// xl_pick_line, so the window must be closed before that function returns.
struct Picker {
  bool chosen = false;
  short line = 0;
};

// Enter in the list takes the current line at once, without the OK button. The line has to be read
// before the window closes, because the field goes with it.
short PickerProc(short window, short message, short field, short type, short id, long, long) {
  auto* picker = static_cast<Picker*>(xw_get_data(window));
  if (message == XW_MSG_FIELD_EVENT && field == 1 && type == XW_EVENT_KEY && id == XW_KEY_ENTER) {
    x_value_def v{};
    xw_get_field(window, 1, &v);
    picker->line = static_cast<short>(v.number);
    picker->chosen = picker->line > 0;
    xw_cls_window(window);
    return 0;
  }
  return 1;
}

// Turns a comma-separated list of field names into columns, skipping blank names. It appends to
// what the vector already holds, which xl_list_records uses to put the extra fields after the key
// fields. An unknown name is logged and ends the whole list with false.
bool Columns(short file, short record_type, const std::string& names, std::vector<Column>* columns) {
  size_t start = 0;
  while (start <= names.size()) {
    // Without a further comma the name runs to the end of the text. For "code, name" the commas
    // count as 4 and then 10, so start becomes 5 and then 11, which ends the loop.
    const size_t comma = std::min(names.find(',', start), names.size());
    const std::string name = Trim(names.substr(start, comma - start));
    start = comma + 1;
    if (name.empty()) continue;
    Column c{xio_num(file, 2, record_type, name), {}};
    if (c.field == 0 || xio_get_fld_def(file, c.field, &c.def) != XIO_OK) {
      x_log("UI", "record list: record type " + std::to_string(record_type) + " has no field " + name);
      return false;
    }
    columns->push_back(c);
  }
  return true;
}

// -1, 0 or 1 as key values a are below, equal to or above key values b.
int CompareKeys(const std::vector<Column>& keys, const std::vector<x_value_def>& a, const std::vector<x_value_def>& b) {
  for (size_t i = 0; i < keys.size(); ++i)
    if (const int c = Compare(keys[i].def, a[i], b[i]); c != 0) return c;
  return 0;
}

bool SameKey(const std::vector<Column>& keys, const std::vector<x_value_def>& a, const std::vector<x_value_def>& b) {
  return CompareKeys(keys, a, b) == 0;
}

// Reads from the record buffer, so it describes whichever record was read last.
std::vector<x_value_def> KeyValues(short file, short record_type, const std::vector<Column>& keys) {
  std::vector<x_value_def> values(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) xio_get_field(file, record_type, keys[i].field, &values[i]);
  return values;
}

}  // namespace

// Shows the texts in a modal list and answers the chosen line, counted from 1, or 0 when the user
// cancels or the run is in the background. A line count of 0 or less shows ten lines.
short xl_pick_line(short application_id, const std::string& title, const std::vector<std::string>& texts,
                   short current, short lines) {
  if (ui::InBackground()) {
    x_log("UI", "pick list \"" + title + "\": no choice in a background run");
    return 0;
  }
  size_t widest = 0;
  for (const std::string& text : texts) widest = std::max(widest, std::min<size_t>(text.size(), XW_LIST_TEXT_LEN));
  const short shown = lines > 0 ? lines : 10;
  // Four columns are added to the longest text or title and the result is kept within 30 to 78: a
  // longest of 10 gives 14, raised to 30, and a title of 90 gives 94, cut to 78.
  const short width = static_cast<short>(std::clamp<size_t>(std::max(widest, title.size()) + 4, 30, 78));
  Picker picker;
  const short window = xw_open_window(application_id, title.c_str(), width, static_cast<short>(shown + 3),
                                      PickerProc, &picker);
  xw_field_def def{};
  def.number = 1;
  def.type = XW_LIST;
  def.row = def.column = 1;
  def.width = static_cast<short>(width - 2);
  def.height = shown;
  def.length = def.width;
  xw_define_field(window, &def);
  for (const std::string& text : texts) {
    xw_list_item item{};
    // The copy brings no terminator; for a text shorter than the limit the zeroed item supplies
    // it.
    std::memcpy(item.text, text.data(), std::min<size_t>(text.size(), XW_LIST_TEXT_LEN));
    xw_ins_list(window, 1, 0, &item);
  }
  if (!texts.empty()) {
    x_value_def v{};
    v.number = current;
    xw_put_field(window, 1, &v);
  }
  xw_draw_button(window, 3, "~OK", 0, 0, XW_BUTTON_DEFAULT);
  xw_draw_button(window, 1, "Cancel", 0, 0, 0);
  // With no lines there is nothing to accept, so only Cancel is left.
  if (texts.empty()) xw_disable_button(window, 3);

  short button = 0;
  const short how = xw_rd_panel(window, &button);
  // PickerProc may have closed the window already, in which case picker holds the choice.
  // Otherwise the OK button's line is read here, before the window goes.
  if (ui::FindWindow(window)) {
    if (how == XW_READ_BUTTON && button == 3) {
      x_value_def v{};
      xw_get_field(window, 1, &v);
      picker.line = static_cast<short>(v.number);
      picker.chosen = picker.line > 0;
    }
    xw_cls_window(window);
  }

  return picker.chosen ? picker.line : 0;
}

// Answers 1 with the picked record in the buffer and the key positioned on it, or 0 otherwise. The
// key fields lead the columns and also serve to find the pick again, so at least one is required.
short xl_list_records(short application_id, short file, short record_type, short key, const char* key_fields,
                      const char* extra_field, const char* title, short lines, short conditions) {
  std::vector<Column> keys, columns;
  if (!Columns(file, record_type, key_fields ? key_fields : "", &keys) || keys.empty()) return 0;
  // Starting from a copy of the keys makes the extra fields follow them in each line.
  columns = keys;
  if (!Columns(file, record_type, extra_field ? extra_field : "", &columns)) return 0;

  // The buffer and the key position go back as they were unless a record is picked.
  const short saved = xio_save_record(file, record_type);
  if (saved == 0) return 0;
  std::vector<Record> records;
  size_t current = 0;
  bool placed = false;
  {
    // The records are read in one read transaction, only the fields shown (and the conditions'
    // when there are conditions: whole); the user's pick is read afresh.
    qvioReadTransaction reads;
    std::vector<short> shown;
    for (const Column& c : columns) shown.push_back(c.field);
    // Conditions may test fields that are not shown, so a partial read would leave them without
    // values.
    const qvioFieldReads only_shown(file, record_type, conditions == 0 ? shown : std::vector<short>{});
    std::vector<x_value_def> start;
    // The caller's buffer says where the list should open. This must run before the reading loop
    // overwrites the buffer. When no record lies at or after that place, start stays empty.
    if (xio_rd_ge(file, record_type, key, 0) == XIO_OK) start = KeyValues(file, record_type, keys);
    Record previous;  // the last record read, listed or not: ordinals count every record
    for (short status = xio_rd_first(file, record_type, key, 0); status == XIO_OK;
         status = xio_rd_next(file, record_type, key, 0)) {
      Record r;
      r.key = KeyValues(file, record_type, keys);
      // Keys A, B, B, C get the ordinals 0, 0, 1, 0.
      if (!previous.key.empty() && SameKey(keys, previous.key, r.key)) r.ordinal = previous.ordinal + 1;
      previous.key = r.key;
      previous.ordinal = r.ordinal;
      // This test has to follow the counting. Of three records with equal keys whose middle one is
      // hidden, the listed two keep ordinals 0 and 2, which match the steps of xio_rd_next later.
      if (conditions != 0 && !xc_meets_conditions(conditions, file, record_type)) continue;
      for (const Column& c : columns) {
        x_value_def v{};
        xio_get_field(file, record_type, c.field, &v);
        r.texts.push_back(Shown(file, c.field, c.def, v));
      }
      // The first record shown at or after the start: a record the conditions hide is passed over.
      if (!placed && !start.empty() && CompareKeys(keys, r.key, start) >= 0) {
        current = records.size();
        placed = true;
      }
      records.push_back(std::move(r));
    }
  }
  // Every listed record lies before the start, or there was no start, so the list opens on its
  // last line.
  if (!placed && !records.empty()) current = records.size() - 1;

  // Columns line up; amounts and numbers to the right.
  std::vector<size_t> widths(columns.size(), 0);
  for (const Record& r : records)
    for (size_t i = 0; i < columns.size(); ++i) widths[i] = std::max(widths[i], r.texts[i].size());
  std::vector<std::string> texts;
  for (const Record& r : records) {
    std::string text;
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i) text += "  ";
      // The test takes everything but texts and dates, so yes/no and choice columns go to the
      // right as well.
      const bool right = !IsText(columns[i].def.type) && columns[i].def.type != XIO_DATE;
      text += right ? fmt::format("{:>{}}", r.texts[i], widths[i]) : fmt::format("{:<{}}", r.texts[i], widths[i]);
    }
    texts.push_back(std::move(text));
  }

  // Lines count from 1 and the records' indexes from 0, hence the one added here and taken off
  // again below.
  const short line = xl_pick_line(application_id, title ? title : "", texts, static_cast<short>(current + 1), lines);
  short answer = 0;
  if (line > 0 && line <= static_cast<short>(records.size())) {
    const Record& r = records[static_cast<size_t>(line - 1)];
    // The key values go into the buffer and the read finds the first record that has them; ordinal
    // 2 then takes two steps forward. If the record cannot be reached any more, the answer stays 0
    // and the buffer is restored.
    for (size_t i = 0; i < keys.size(); ++i) xio_put_field(file, record_type, keys[i].field, &r.key[i]);
    short status = xio_rd_record(file, record_type, key, 0);
    for (int n = 0; n < r.ordinal && status == XIO_OK; ++n) status = xio_rd_next(file, record_type, key, 0);
    answer = status == XIO_OK ? 1 : 0;
  }
  // The restore needs the saved copy, so it must come before the copy is released.
  if (answer == 0) xio_restore_record(file, saved, 1, 0);
  xio_unsave_record(file, saved);
  return answer;
}

// --- Record conditions -------------------------------------------------------------------

namespace {

// One test of a field against a fixed value. The join ties the line to the one before it, so on
// the first line of a set it has no effect on the result.
struct Line {
  short field;
  xio_fld_def def;
  short op;
  x_value_def value;
  short join;
  bool user;  // added in the condition dialog
};

// The order of the lines matters, since the joins group neighbours. Command and record type
// together are also the key under which lines are kept.
struct ConditionSet {
  short command;
  short file;
  short record_type;
  std::vector<Line> lines;
};

std::map<short, ConditionSet> sets;
short next_set = 1;
// The lines a task kept (xc_put_conditions), by command id and record type.
std::map<std::pair<short, short>, std::vector<Line>> kept;

// Null for a handle that was never given or has ended. The pointer stays good only while the set
// exists, so it must be looked up again after anything that may end the set.
ConditionSet* Set(short handle) {
  auto it = sets.find(handle);
  return it == sets.end() ? nullptr : &it->second;
}

// A field that cannot be read fails the line whatever the operator, "<>" included.
bool Holds(short file, short record_type, const Line& line) {
  x_value_def v{};
  if (xio_get_field(file, record_type, line.field, &v) != XIO_OK) return false;
  const int c = Compare(line.def, v, line.value);
  switch (line.op) {
    case XC_EQUAL: return c == 0;
    case XC_LESS: return c < 0;
    case XC_LESS_OR_EQUAL: return c <= 0;
    case XC_GREATER: return c > 0;
    case XC_GREATER_OR_EQUAL: return c >= 0;
    default: return c != 0;
  }
}

}  // namespace

// Answers the new set's handle, or 0 when the file has no such record type. The set starts empty
// and so lets every record of its type through.
short xc_init_conditions(short command_id, short file, short record_type) {
  xio_rec_def rec{};
  if (xio_get_rec_def(file, record_type, &rec) != XIO_OK) return 0;
  while (sets.count(next_set) || next_set <= 0) next_set = next_set == 32767 ? 1 : next_set + 1;
  // After 32767 the increment wraps to a negative number; the loop above then counts up to the
  // next positive handle that is free.
  const short handle = next_set++;
  sets[handle] = {command_id, file, record_type, {}};
  return handle;
}

// The line is added only after all checks have passed, so a refused call leaves the set as it was.
// The value is copied. Lines added here belong to the task and survive xc_reset_conditions.
short xc_put_condition(short handle, const char* field, short op, const x_value_def* value, short join) {
  ConditionSet* set = Set(handle);
  if (!set || !field || !value) return XIO_NOT_OPEN;
  Line line{xio_num(set->file, 2, set->record_type, field), {}, op, *value, join, false};
  if (line.field == 0 || xio_get_fld_def(set->file, line.field, &line.def) != XIO_OK) return XIO_NO_SUCH_FIELD;
  if (op < XC_EQUAL || op > XC_NOT_EQUAL || (join != XC_AND && join != XC_OR)) return XIO_BAD_VALUE;
  set->lines.push_back(line);
  return XIO_OK;
}

// Copies all lines of the set, the user's too, over any kept earlier for the same command and
// record type. The copy outlives the set, and the dialog starts from it when a set has no user
// lines.
short xc_put_conditions(short handle) {
  ConditionSet* set = Set(handle);
  if (!set) return XIO_NOT_OPEN;
  kept[{set->command, set->record_type}] = set->lines;
  return XIO_OK;
}

// Drops what the user added in the dialog and leaves the task's own lines in place.
short xc_reset_conditions(short handle) {
  ConditionSet* set = Set(handle);
  if (!set) return XIO_NOT_OPEN;
  std::erase_if(set->lines, [](const Line& l) { return l.user; });
  return XIO_OK;
}

short xc_meets_conditions(short handle, short file, short record_type) {
  const ConditionSet* set = Set(handle);
  // An unknown handle or another record type answers 0, so a list filtered with a wrong handle
  // comes out empty.
  if (!set || record_type != set->record_type) return 0;
  // "and" binds first: the record meets the set when one group of lines joined by "and" holds.
  bool any_group = false, group = true;
  for (size_t i = 0; i < set->lines.size(); ++i) {
    const Line& line = set->lines[i];
    // An "or" closes the running group and opens a new one. For "A or B and C" the second line
    // stores A in any_group, then group becomes B and finally B and C, which gives A or (B and C).
    if (i > 0 && line.join == XC_OR) {
      any_group = any_group || group;
      group = true;
    }
    group = group && Holds(file, record_type, line);
  }
  // The last group has no "or" after it to store it, so it is tested here on its own.
  return set->lines.empty() || any_group || group ? 1 : 0;
}

// Ends the set only; lines stored by xc_put_conditions remain.
short xc_term_conditions(short handle) { return sets.erase(handle) == 1 ? XIO_OK : XIO_NOT_OPEN; }

// One readable text for each line, in order. From the second line on it begins with "and" or "or";
// an unknown handle gives no texts.
std::vector<std::string> xc_condition_texts(short handle) {
  static const char* const operators[] = {"=", "<", "<=", ">", ">=", "<>"};
  std::vector<std::string> texts;
  const ConditionSet* set = Set(handle);
  if (!set) return texts;
  for (const Line& line : set->lines) {
    const std::string value = Shown(set->file, line.field, line.def, line.value);
    std::string text = texts.empty() ? "" : line.join == XC_OR ? "or " : "and ";
    // Operator codes count from 1 and the table from 0: code 5 takes entry 4, ">=".
    const int op = line.op >= XC_EQUAL && line.op <= XC_NOT_EQUAL ? line.op - 1 : 0;
    texts.push_back(text + line.def.name + " " + operators[op] + " " + value);
  }
  return texts;
}

// --- The condition dialog ----------------------------------------------------------------

namespace {

// The number of rows in the dialog, and so the most lines a user can enter.
constexpr short kDialogLines = 5;
// The order must follow the operator codes, because the position chosen in the combo is used
// directly as the code.
const char* const kOperators[] = {"=", "<", "<=", ">", ">=", "<>"};

// Handed to DialogProc as window data. Combo position n stands for fields[n - 1], so the combo
// must be filled in the order of this vector.
struct Dialog {
  short file;
  std::vector<short> fields;  // the record's field numbers, in choice order
  std::vector<Line> lines;    // the accepted lines
};

// Numbers the fields row by row, four to a row: row 1 has 1 to 4, and row 2, column 3 is 7.
short FieldOf(short row, short column) { return static_cast<short>((row - 1) * 4 + column); }

// Turns typed text into a value of the field's type, or nothing when it does not fit. Text fields
// take any input, the empty text included.
std::optional<x_value_def> ValueOf(short file, short field, const xio_fld_def& def, const std::string& text) {
  x_value_def v{};
  if (def.type == XIO_CHOICE) {
    for (short item = 1; item <= def.items; ++item) {
      char name[X_ALPHA_LEN + 1] = "";
      xio_get_item_alpha(file, field, item, name, sizeof name);
      // Item texts match without regard to case. When none matches, the text goes on to the number
      // reading at the end, so an item number is accepted too.
      if (Lower(name) == Lower(text)) {
        v.number = item;
        return v;
      }
    }
  }
  if (IsText(def.type)) {
    x_set_alpha(v, text);
    return v;
  }
  if (def.type == XIO_DATE) {
    if (xk_unformat_date(text, &v.date) != XK_OK) return std::nullopt;
    return v;
  }
  if (def.type == XIO_CURRENCY) {
    if (xk_unformat_amount(text, &v.number) != XK_OK) return std::nullopt;
    return v;
  }
  char* end = nullptr;
  v.number = std::strtod(text.c_str(), &end);
  // The whole text must be a number: "12x" stops at the x and is refused. Empty text needs its own
  // test, because there the end pointer already stands on the terminator.
  if (text.empty() || *end != '\0') return std::nullopt;
  return v;
}

// Reads the dialog's lines; false (after telling the user) when one cannot be used.
bool ReadLines(short window, Dialog* dialog) {
  // OK can be pressed again after a refused value, so lines from the earlier attempt must go
  // first.
  dialog->lines.clear();
  for (short row = 1; row <= kDialogLines; ++row) {
    x_value_def field{}, op{}, value{}, join{};
    xw_get_field(window, FieldOf(row, 1), &field);
    // A row without a field is left out, so the user may leave gaps between rows.
    if (field.number < 1) continue;
    xw_get_field(window, FieldOf(row, 2), &op);
    xw_get_field(window, FieldOf(row, 3), &value);
    xw_get_field(window, FieldOf(row, 4), &join);
    Line line{dialog->fields[static_cast<size_t>(field.number - 1)], {}, static_cast<short>(op.number), {}, 0, true};
    xio_get_fld_def(dialog->file, line.field, &line.def);
    // No operator chosen counts as "=", and below, no joining word counts as "and".
    if (line.op < XC_EQUAL) line.op = XC_EQUAL;
    line.join = join.number == 2 ? XC_OR : XC_AND;
    std::optional<x_value_def> v = ValueOf(dialog->file, line.field, line.def, Trim(value.alpha));
    if (!v) {
      const std::string text = "\"" + Trim(value.alpha) + "\" is not a value for " + line.def.description + ".";
      xw_wr_message(window, XW_MSG_WARNING, text.c_str(), 0);
      // Puts the user on the value that was refused; rows after it are not looked at until the
      // next OK.
      xw_set_active_field(window, FieldOf(row, 3));
      return false;
    }
    line.value = *v;
    dialog->lines.push_back(line);
  }
  return true;
}

// The lines are read while the OK press is handled, as the fields still exist then.
// xc_select_conditions closes the window before it uses dialog.lines and depends on this.
short DialogProc(short window, short message, short, short type, short id, long, long) {
  auto* dialog = static_cast<Dialog*>(xw_get_data(window));
  if (message == XW_MSG_FIELD_EVENT && type == XW_EVENT_BUTTON && id == 3) return ReadLines(window, dialog) ? 1 : 0;
  return 1;
}

}  // namespace

// Lets the user edit the conditions of a set and answers 1 when they were accepted. Cancel, a
// background run or an unknown handle answers 0 and changes no lines.
short xc_select_conditions(short handle, short window, const char* title, short option) {
  ConditionSet* set = Set(handle);
  if (!set) return 0;
  xio_rec_def rec{};
  xio_get_rec_def(set->file, set->record_type, &rec);
  Dialog dialog{set->file, {}, {}};
  // A record's fields are numbered in one unbroken run, so these are first_field up to first_field
  // + fields - 1.
  for (short f = rec.first_field; f < rec.first_field + rec.fields; ++f) dialog.fields.push_back(f);

  short answer = 0;
  if (!ui::InBackground()) {
    const short w = xw_open_window(ui::FindWindow(window) ? ui::FindWindow(window)->def.application_id : 0,
                                   title ? title : "", 78, kDialogLines + 4, DialogProc, &dialog);
    for (short row = 1; row <= kDialogLines; ++row) {
      const short widths[] = {30, 4, 30, 5};
      short column = 1;
      for (short c = 1; c <= 4; ++c) {
        xw_field_def def{};
        def.number = FieldOf(row, c);
        def.type = c == 3 ? XW_ALPHA : XW_CHOICE;
        def.row = static_cast<short>(row + 1);
        def.column = column;
        def.width = def.length = widths[c - 1];
        def.height = 1;
        // Two blank columns part the fields: they start at columns 1, 33, 39 and 71, and the last
        // ends at 75, inside the window's 78.
        column = static_cast<short>(column + widths[c - 1] + 2);
        xw_define_field(w, &def);
      }
      for (short f : dialog.fields) {
        xio_fld_def def{};
        xio_get_fld_def(set->file, f, &def);
        // A field without a description is listed by its name.
        xw_ins_combo(w, FieldOf(row, 1), 0, def.description[0] ? def.description : def.name);
      }
      for (const char* op : kOperators) xw_ins_combo(w, FieldOf(row, 2), 0, op);
      xw_ins_combo(w, FieldOf(row, 4), 0, "and");
      xw_ins_combo(w, FieldOf(row, 4), 0, "or");
    }
    // The dialog starts from the user's lines of this set, else from the lines the task kept.
    std::vector<Line> start;
    for (const Line& l : set->lines)
      if (l.user) start.push_back(l);
    if (start.empty()) {
      auto it = kept.find({set->command, set->record_type});
      if (it != kept.end()) start = it->second;
    }
    for (short row = 1; row <= kDialogLines && static_cast<size_t>(row) <= start.size(); ++row) {
      const Line& l = start[static_cast<size_t>(row - 1)];
      // The index counts from 0 and the combo from 1, so the third field of the record is put as
      // 3.
      const auto position = std::find(dialog.fields.begin(), dialog.fields.end(), l.field) - dialog.fields.begin();
      x_value_def v{};
      v.number = static_cast<double>(position + 1);
      xw_put_field(w, FieldOf(row, 1), &v);
      v.number = l.op;
      xw_put_field(w, FieldOf(row, 2), &v);
      // The value goes in as display text, which ReadLines turns back into a value on OK.
      x_set_alpha(v, Shown(set->file, l.field, l.def, l.value));
      xw_put_field(w, FieldOf(row, 3), &v);
      v.number = l.join == XC_OR ? 2 : 1;
      xw_put_field(w, FieldOf(row, 4), &v);
    }
    xw_wr_panel(w);
    xw_draw_button(w, 3, "~OK", 0, 0, XW_BUTTON_DEFAULT);
    xw_draw_button(w, 1, "Cancel", 0, 0, 0);
    short button = 0;
    const short how = xw_rd_panel(w, &button);
    if (ui::FindWindow(w)) xw_cls_window(w);
    if (how == XW_READ_BUTTON && button == 3) {
      set = Set(handle);  // the set may have ended while the dialog was open
      if (set) {
        // Only the user's lines are replaced, and they go after the task's. The first user line's
        // join therefore ties it to the last task line: task lines A and B with a user line "or C"
        // give (A and B) or C.
        std::erase_if(set->lines, [](const Line& l) { return l.user; });
        set->lines.insert(set->lines.end(), dialog.lines.begin(), dialog.lines.end());
        answer = 1;
      }
    }
  }
  // The caller's window may have closed in the meantime, hence the second lookup. A background run
  // posts the "ended" message, as a cancel does.
  if (option == XC_SELECT_AND_POST && ui::FindWindow(window))
    xw_post_message(window, answer ? XW_MSG_CONDITIONS_ACCEPTED : XW_MSG_CONDITIONS_ENDED, 0, 0, 0, 0, 0);
  return answer;
}

namespace ui {

// Handles given before this are void and their numbers are given out again from 1, so no caller
// may keep one across a reset.
void ResetConditions() {
  sets.clear();
  kept.clear();
  next_set = 1;
}

}  // namespace ui

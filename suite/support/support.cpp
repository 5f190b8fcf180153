/*
 * Turns calls on the data-file, window and message layers into operations by field name, with
 * failures carried as a thrown status. A field access looks its name up to a number, moves the
 * value through a cleared value record and checks the status. Code look-ups and run counters are
 * built on that access, while pick lists call the data-file layer directly. Writes go between
 * begin_writes and keep; a scope left without keep is rolled back.
 */
#include "suite/support/support.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/base/fatal.h"
#include "platform/db/company.h"
#include "platform/text/format.h"
#include "platform/ui/record_list.h"
#include "platform/ui/window.h"
#include "suite/interfaces/wire.h"

namespace sib {

namespace {

// Only spaces count as blanks here; a tab stays. "  AB " has its first other character at 2 and
// its last at 3, so 2 characters from 2 are taken.
std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') + 1 - first));
}

// The cast to unsigned char is needed because toupper and tolower are undefined for negative
// values, which bytes above 127 can be in a char.
std::string with_case(std::string text, int (*change)(int)) {
  for (char& c : text) c = static_cast<char>(change(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

void log_failure(std::string_view module, std::string_view export_name, std::string_view what) {
  x_log(module, std::string(export_name) + ": " + std::string(what));
}

db::Scope begin_writes() {
  if (!db::Company::is_open()) throw IoFailure{XIO_NO_DRIVE};
  try {
    return db::Scope(db::Company::database());
  } catch (const db::Error& error) {
    throw IoFailure{xio_status_of(error, true)};
  }
}

// A database error leaves as an IoFailure, the form that guarded and all_or_nothing turn into a
// status.
void keep(db::Scope& writes) {
  try {
    writes.commit();
  } catch (const db::Error& error) {
    throw IoFailure{xio_status_of(error)};
  }
}

int start_run(const UpdateRuns& runs, short file) {
  // The counters' lock is taken and given back inside one transaction, as the entry writer's is
  // inside the posting's: a lock held outside one would wait on a posting that waits on it.
  db::Scope writes = begin_writes();
  // Declared after writes, so it is destroyed first: on a failure the header's lock goes before
  // the transaction level ends.
  Header counters(file, runs.counters);
  const short read = counters.read_waiting();
  if (read == XIO_LOCKED) {
    show(runs.module, kStop, runs.in_use_message);
    return 0;
  }
  check(read);
  // The header holds the last number given out, not the next: with 41 stored this run is 42, and
  // 42 is stored.
  const int run = static_cast<int>(counters.number(runs.last_run)) + 1;
  counters.put(runs.last_run, run);
  counters.write();
  keep(writes);
  return run;
}

DefinedFile::DefinedFile(const MasterFile& master) {
  // A failure is only logged, so whoever constructs the object gets no sign of it.
  if (xio_define_prenamed(master.code, 1, master.disk_name, master.kind) != XIO_OK)
    x_log("MODULES", std::string("the file of ") + master.code + " cannot be named");
}

short open_master_file(const MasterFile& master, arFileOpenRequest* request, bool create) {
  if (!request) return XIO_ERROR;
  xio_open_def def;
  short status = xio_open_prenamed_def(&def, master.code, 1, XIO_UPDATE);
  // Tested before the open, so that an absent file is answered as not found unless its creation
  // was asked for. The request's file number is set only on success.
  if (status == XIO_OK && !create && !xio_data_file_exists(def.path)) return XIO_NOT_FOUND;
  if (status == XIO_OK) status = xio_open_prenamed_file(&def, create);
  if (status == XIO_OK) request->file = def.file;
  return status;
}

// For a record type whose first field is 20, position 3 gives 22. For header 2, when fields 1 to 4
// belong to header 1 and 5 to 7 to header 2, position 2 gives 6.
short field_at(short file, short kind, short n, short position) {
  if (position < 1) return 0;
  if (kind == 2) {
    xio_rec_def def{};
    if (xio_get_rec_def(file, n, &def) != XIO_OK || position > def.fields) return 0;
    return static_cast<short>(def.first_field + position - 1);
  }
  if (kind != 1) return 0;
  // A header's fields have consecutive numbers, the headers coming first in the file.
  short seen = 0;
  xio_fld_def def{};
  // The walk ends at the first field that belongs to no header, or when the numbers run out.
  for (short number = 1; xio_get_fld_def(file, number, &def) == XIO_OK && def.header != 0; ++number)
    if (def.header == n && ++seen == position) return number;
  return 0;
}

short Fields::field(const char* name) const {
  const short number = xio_num(file_, kind_, number_, name);
  if (number == 0) throw IoFailure{XIO_NO_SUCH_FIELD};
  return number;
}

// A header's fields are addressed with record type 0, since the field number alone tells them
// apart; the other accessors do the same.
void Fields::put(const char* name, std::string_view text) {
  x_value_def v;
  x_clear_value(v);
  x_set_alpha(v, text);
  check(xio_put_field(file_, kind_ == 2 ? number_ : 0, field(name), &v));
}

void Fields::put(const char* name, double number) {
  x_value_def v;
  x_clear_value(v);
  v.number = number;
  check(xio_put_field(file_, kind_ == 2 ? number_ : 0, field(name), &v));
}

void Fields::put(const char* name, const x_date_type& date) {
  x_value_def v;
  x_clear_value(v);
  v.date = date;
  check(xio_put_field(file_, kind_ == 2 ? number_ : 0, field(name), &v));
}

std::string Fields::text(const char* name) const {
  x_value_def v;
  x_clear_value(v);
  check(xio_get_field(file_, kind_ == 2 ? number_ : 0, field(name), &v));
  return v.alpha;
}

double Fields::number(const char* name) const {
  x_value_def v;
  x_clear_value(v);
  check(xio_get_field(file_, kind_ == 2 ? number_ : 0, field(name), &v));
  return v.number;
}

x_date_type Fields::date(const char* name) const {
  x_value_def v;
  x_clear_value(v);
  check(xio_get_field(file_, kind_ == 2 ? number_ : 0, field(name), &v));
  return v.date;
}

// "Ab1" is tried as "Ab1", "AB1" and "ab1", and no other mix. Each try overwrites the named field,
// so after a false answer a caller starting a new record must put its own spelling back. The reads
// take no lock.
bool find_code(Record& record, const char* name, std::string_view code) {
  const std::string typed(code);
  for (const std::string& form : {typed, with_case(typed, std::toupper), with_case(typed, std::tolower)}) {
    record.put(name, form);
    const short read = record.read();
    if (read == XIO_OK) return true;
    // Any other status must not pass for a missing record, or a caller could add a record that
    // already exists.
    if (read != XIO_NO_RECORD && read != XIO_EMPTY) throw IoFailure{read};
  }
  return false;
}

// A panel takes precedence: when its field cannot be read the answer is empty, and text is not
// tried instead. The bounded length lets text fill its whole width without a terminating zero.
std::string code_from(short panel, short field, const char* text, size_t width) {
  if (panel != 0) {
    x_value_def v;
    x_clear_value(v);
    if (xw_get_field(panel, field, &v) != XW_OK) return {};
    return trimmed(v.alpha);
  }
  return text ? trimmed(std::string_view(text, strnlen(text, width))) : std::string();
}

// With width 5, "ABCDEF" becomes "ABCD" and a zero. Bytes after the zero keep their old content.
void copy_out(char* out, size_t width, std::string_view text) {
  if (!out || width == 0) return;
  const size_t n = std::min(text.size(), width - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

void put_value(x_value_def* value, std::string_view text) {
  if (!value) return;
  x_clear_value(*value);
  x_set_alpha(*value, text);
}

x_value_def text_value(std::string_view text) {
  x_value_def value;
  put_value(&value, text);
  return value;
}

std::string formatted(short format, std::string_view code) {
  std::string text(code);
  if (format != 0) xk_format_field(format, XK_WHOLE, &text);
  return text;
}

short pick(const PickList& list, const x_value_def& start, x_value_def* value, short field) {
  const short number = xio_num(list.file, 2, list.type, list.name);
  if (number == 0) throw IoFailure{XIO_NO_SUCH_FIELD};
  // The start value must be in the buffer before the list is called, because the list opens at the
  // record found from it.
  check(xio_put_field(list.file, list.type, number, &start));
  if (xl_list_records(list.command_id, list.file, list.type, 0, list.shown, list.extra, list.title.c_str(), 10,
                      list.conditions) != 1)
    return 0;
  x_value_def chosen;
  x_clear_value(chosen);
  check(xio_get_field(list.file, list.type, number, &chosen));
  // The caller gets the code as stored; the formatting below changes only the copy meant for the
  // window.
  if (value) *value = chosen;
  const short window = xw_active_window();
  if (field != 0 && window != 0) {
    xio_fld_def def{};
    xio_get_fld_def(list.file, number, &def);
    if (def.type == XIO_ALPHA || def.type == XIO_TEXT) x_set_alpha(chosen, formatted(def.format, chosen.alpha));
    if (xw_put_field(window, field, &chosen) == XW_OK) {
      xw_wr_fields(window, field, field);
      xw_field_def field_def{};
      // The definition is read whole and written back with just the changed mark altered, so the
      // field's other settings stay as they were.
      xw_get_field_def(window, field, &field_def);
      field_def.changed = 1;
      xw_chg_field(window, field, &field_def);
    }
  }
  return 1;
}

std::string message_text(std::string_view table, int id, std::string_view a1, std::string_view a2,
                         std::string_view a3) {
  wklRCString message(table);
  return message.Get(id, a1, a2, a3);
}

short show(std::string_view table, short message_type, int id, std::string_view a1, std::string_view a2,
           std::string_view a3) {
  wklRCString message(table);
  return message.Display(message_type, id, a1, a2, a3);
}

}  // namespace sib

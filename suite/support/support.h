// What the stand-in sibling modules (general ledger, job cost, tax) share: opening their master
// files, records by field name, code look-ups, pick lists and messages. Each module keeps its own
// files and string table; this library holds no state of its own.
#pragma once

#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "platform/base/date.h"
#include "platform/base/fatal.h"
#include "platform/base/value.h"
#include "platform/db/sqlite.h"
#include "platform/io/io.h"
#include "platform/text/rcstring.h"

struct arFileOpenRequest;

namespace sib {

// A data-file status that ends the work of an export. Thrown inside a module only; every
// export catches it (guarded) and answers the status.
struct IoFailure {
  short status;
};

inline void check(short status) {
  if (status != XIO_OK) throw IoFailure{status};
}

// Writes an unexpected failure of an export to the log under the module's code.
void log_failure(std::string_view module, std::string_view export_name, std::string_view what);

// The message type of a message that stops the work in hand.
inline constexpr short kStop = 103;

// The text of a fixed-width field of a caller's record, up to its first zero.
template <size_t N>
std::string text_of(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Runs an operation of a module's object on its file; a failure to read the file is logged and
// answers fallback. Only a fatal error goes through to the caller.
template <class T, class Body>
T reading(std::string_view module, const char* operation, T fallback, Body&& body) {
  try {
    return body();
  } catch (const IoFailure& failure) {
    log_failure(module, operation, xio_status_string(failure.status));
  } catch (const x_fatal_error&) {
    throw;
  } catch (const std::exception& e) {
    log_failure(module, operation, e.what());
  }
  return fallback;
}

// Runs an export's body: an IoFailure becomes its status, any other exception is logged and
// becomes XIO_ERROR. Only a fatal error (x_abort, or a macro that cannot go on) goes through to
// the caller.
template <class Body>
short guarded(std::string_view module, std::string_view export_name, Body&& body) {
  try {
    return body();
  } catch (const IoFailure& failure) {
    return failure.status;
  } catch (const x_fatal_error&) {
    throw;
  } catch (const std::exception& e) {
    log_failure(module, export_name, e.what());
    return XIO_ERROR;
  }
}

// Runs the body of an export that answers flags or a yes/no (validations, lists). A look-up
// that fails answers 0 (not valid, nothing chosen) with its data-file status in *status (when
// given); any other exception but a fatal error is logged and gives XIO_ERROR there.
template <class Body>
short flagged(std::string_view module, std::string_view export_name, short* status, Body&& body) {
  if (status) *status = XIO_OK;
  short failed = XIO_OK;
  try {
    return body();
  } catch (const IoFailure& failure) {
    failed = failure.status;
  } catch (const x_fatal_error&) {
    throw;
  } catch (const std::exception& e) {
    log_failure(module, export_name, e.what());
    failed = XIO_ERROR;
  }
  if (status) *status = failed;
  return 0;
}

// The writes of an export are one unit. Each export takes its own savepoint inside the caller's
// transaction, so that its failure takes back exactly its own writes and the caller decides on
// the rest, and its own transaction when called outside one: a level of the one transaction
// scope (db::Scope), which waits for another user's transaction as xio_start_transaction does.
// Throws the status when the level cannot begin (19 when that wait ran out or was cancelled);
// rolled back unless kept.
db::Scope begin_writes();
// Keeps the export's writes (in the caller's transaction, when there is one); throws the status
// when the database refuses.
void keep(db::Scope& writes);

// Runs body, which answers a data-file status, as the writes of an export (begin_writes), kept
// when the body answers 0; answers the body's status, or the status of a failure thrown.
template <class Body>
short all_or_nothing(Body&& body) {
  try {
    db::Scope writes = begin_writes();
    const short status = body();
    if (status == XIO_OK) keep(writes);
    return status;
  } catch (const IoFailure& failure) {
    return failure.status;
  }
}

// A module's master file: the prenamed file of its file-control code. The module names it when
// it is loaded (a DefinedFile of its own), so that others find the file by its code.
struct MasterFile {
  const char* code;       // file-control code, "GLM"
  const char* disk_name;  // "MASTER.GLM"
  const char* kind;       // its dictionary, "gl_master"
};
struct DefinedFile {
  explicit DefinedFile(const MasterFile& master);
};
// Opens the master file for update. An absent file is created only when asked (the module's
// set-up); otherwise it is not available (3). The number goes into request->file.
short open_master_file(const MasterFile& master, arFileOpenRequest* request, bool create);

// The field number of the position-th field (from 1) of header n (kind 1) or record type n
// (kind 2); 0 when there is none. The *M_NUM exports answer with it.
short field_at(short file, short kind, short n, short position);

// A header (kind 1) or a record type (kind 2) of an open file, its fields addressed by name.
// A name the file lacks throws XIO_NO_SUCH_FIELD.
class Fields {
 public:
  void put(const char* name, std::string_view text);
  void put(const char* name, double number);
  void put(const char* name, const x_date_type& date);
  std::string text(const char* name) const;
  double number(const char* name) const;
  short whole(const char* name) const { return static_cast<short>(number(name)); }
  x_date_type date(const char* name) const;
  short file() const { return file_; }

 protected:
  Fields(short file, short kind, short number) : file_(file), kind_(kind), number_(number) {}
  short field(const char* name) const;
  short file_;
  short kind_;
  short number_;
};

class Record : public Fields {
 public:
  Record(short file, short type) : Fields(file, 2, type) {}
  short type() const { return number_; }
  void clear() { xio_clr_record(file_, number_); }
  void init() { xio_init_record(file_, number_); }
  // Reads answer the engine's status.
  short read(short key = 0, short lock = 0) { return xio_rd_record(file_, number_, key, lock); }
  short read_ge(short key = 0) { return xio_rd_ge(file_, number_, key, 0); }
  short read_first(short key = 0) { return xio_rd_first(file_, number_, key, 0); }
  short read_next(short key = 0) { return xio_rd_next(file_, number_, key, 0); }
  // Writes throw their status. A rewrite that fails releases the lock of the record in hand:
  // locks are not part of the transaction that a failure takes back.
  void write() { check(xio_wr_record(file_, number_)); }
  void replace() {
    if (const short status = xio_rep_record(file_, number_); status != XIO_OK) {
      xio_unlock_record(file_, number_);
      throw IoFailure{status};
    }
  }
};

// A header read under its lock keeps the lock until it is written. One that goes out of scope
// unwritten, as after a failure, releases it: locks are not part of the transaction that a
// failure takes back.
class Header : public Fields {
 public:
  Header(short file, short number) : Fields(file, 1, number) {}
  Header(const Header&) = delete;
  Header& operator=(const Header&) = delete;
  ~Header() {
    if (locked_) xio_free_header(file_, number_);
  }
  short read(short lock) {
    const short status = xio_rd_header(file_, number_, lock);
    locked_ = status == XIO_OK && lock != 0;
    return status;
  }
  // Reads it under its lock, waiting while another user holds it (xio_rd_header_waiting): a
  // counter's lock is held only while the counter moves. Still 7 when the wait ran out.
  short read_waiting() {
    const short status = xio_rd_header_waiting(file_, number_);
    locked_ = status == XIO_OK;
    return status;
  }
  void write() {
    check(xio_wr_header(file_, number_));
    locked_ = false;
  }

 private:
  bool locked_ = false;
};

// The update runs of a module that takes entries from the receivables' posting: counters of the
// last run and entry in a header, entries that carry their run, and a register of runs.
struct UpdateRuns {
  std::string_view module;
  short counters;             // the header of the counters
  const char* last_run;       // its field of the last run number
  const char* last_entry;     // its field of the last entry number
  short entry_type;           // the record type of entries
  short entries_of_run_key;   // their key by run
  const char* entry_run;      // an entry's field of its run
  short run_type;             // the record type of the register of runs
  int in_use_message;         // the module's message for counters locked by another user
};

// The run a started update keeps at the start of a context's work area (0 when none).
template <size_t N>
int run_of(const char (&area)[N]) {
  static_assert(N >= sizeof(int));
  int run = 0;
  std::memcpy(&run, area, sizeof run);
  return run;
}
template <size_t N>
void set_run(char (&area)[N], int run) {
  static_assert(N >= sizeof(int));
  std::memcpy(area, &run, sizeof run);
}

// Takes the next run number, waiting while another user moves the counters; 0 when they stayed
// locked past the wait (the message is shown). Other failures throw.
int start_run(const UpdateRuns& runs, short file);

// Writes count entries, all or nothing, numbered on from the last entry number (waiting while
// another user moves the counters): write(number, index) writes the index-th.
template <class Write>
void write_entries(const UpdateRuns& runs, short file, int count, Write&& write) {
  db::Scope writes = begin_writes();
  Header counters(file, runs.counters);
  check(counters.read_waiting());
  int number = static_cast<int>(counters.number(runs.last_entry));
  for (int e = 0; e < count; ++e) write(++number, e);
  counters.put(runs.last_entry, number);
  counters.write();
  keep(writes);
}

// Keeps the register's record of a run: change(record) alters it, then it is written or
// rewritten, in one transaction of the caller's. A run not yet registered starts with the run, the command, today's date and no
// entries; the module's totals are 0 there.
template <class Change>
void change_run(const UpdateRuns& runs, short file, int run, short command_id, Change&& change) {
  Record record(file, runs.run_type);
  record.clear();
  record.put("URUN", run);
  const short found = record.read();
  if (found != XIO_NO_RECORD && found != XIO_EMPTY) check(found);
  if (found != XIO_OK) {
    record.clear();
    record.put("URUN", run);
    record.put("UCMD", command_id);
    x_date_type today{};
    xd_get_date(&today);
    record.put("UDATE", today);
  }
  change(record);
  if (found == XIO_OK)
    record.replace();
  else
    record.write();
}

// Registers a run from its entries, whether or not their posting registered it already:
// visit(entry) sees each entry of the run in turn; the register's record gets the count of
// entries, and totals(record) puts in the module's totals.
template <class Visit, class Totals>
void register_run(const UpdateRuns& runs, short file, int run, short command_id, Visit&& visit, Totals&& totals) {
  Record entry(file, runs.entry_type);
  long count = 0;
  entry.clear();
  entry.put(runs.entry_run, run);
  for (short read = entry.read_ge(runs.entries_of_run_key); read == XIO_OK && entry.number(runs.entry_run) == run;
       read = entry.read_next(runs.entries_of_run_key)) {
    ++count;
    visit(entry);
  }
  db::Scope writes = begin_writes();
  change_run(runs, file, run, command_id, [&](Record& record) {
    record.put("UENTRIES", static_cast<double>(count));
    totals(record);
  });
  keep(writes);
}

// Reads the record whose key ends in the field `name` holding code, trying the code as typed,
// then in upper and in lower case (users type codes in any case); the key's leading fields
// must already be in the buffer. True with the record in the buffer; a read failure other than
// "no such record" throws.
bool find_code(Record& record, const char* name, std::string_view code);

// The text a validation works on: the field's text when a panel is given, else text (at most
// width bytes); blanks around it removed.
std::string code_from(short panel, short field, const char* text, size_t width);

// Copies text into a fixed-width output (terminating zero included in width).
void copy_out(char* out, size_t width, std::string_view text);

// Puts text into a value record, clearing it first; nothing for a null value.
void put_value(x_value_def* value, std::string_view text);
// A value record holding a text.
x_value_def text_value(std::string_view text);

// A pick list of the records of one record type in the order of key 0, opened at the first
// record not below start (put into the field `name` of the buffer, after the key's leading
// fields the caller put). Shows the fields named in `shown` and `extra`; conditions (a condition
// set, 0 none) hide records. A choice answers 1 with the record in the buffer, its field `name`
// in *value (when given) and in field `field` of the active window (when not 0; a code there
// formatted by its field's format, and the field marked changed); otherwise 0.
struct PickList {
  short command_id;
  short file;
  short type;
  const char* name;
  const char* shown;
  const char* extra;
  std::string title;
  short conditions = 0;
};
short pick(const PickList& list, const x_value_def& start, x_value_def* value, short field);

// A code shown with the format of its field (format code 0: as stored).
std::string formatted(short format, std::string_view code);

// A message of a module's string table with its arguments and terms put in.
std::string message_text(std::string_view table, int id, std::string_view a1 = wklReplacementNotSet,
                         std::string_view a2 = wklReplacementNotSet, std::string_view a3 = wklReplacementNotSet);

// Shows a message of a module's string table with up to three arguments; answers the user's
// choice (1 Yes, 2 No, 3 OK, other Cancel).
short show(std::string_view table, short message_type, int id, std::string_view a1 = wklReplacementNotSet,
           std::string_view a2 = wklReplacementNotSet, std::string_view a3 = wklReplacementNotSet);

}  // namespace sib

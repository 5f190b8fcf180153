// The record-level data-file engine. Every data file of a company is a logical file inside the
// company database (db::Company): one table per header and per record type, one column per
// field, one index per key. Files are addressed by the short number their opener returns,
// fields by the file-wide number xio_num gives for a name.
//
// Every call answers a short status, 0 for success (see the XIO_ constants). The engine is used
// from one thread.
//
// What a read sees: outside every transaction, each read sees every commit made before it, this
// process's and another's (a record read ahead is checked against the database's data version
// before it is served). Inside a read transaction (xio_start_reads, qvioReadTransaction) the reads
// see the company as it was at its first read, and their own process's writes: another process's
// commit shows from this process's next write on, or once the read transaction has ended. A task
// that reads many records reads them in one, so that a read costs what a query does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/base/value.h"

namespace db {
class Error;
}

// Statuses.
inline constexpr short XIO_OK = 0;
inline constexpr short XIO_ERROR = 1;            // "An unspecified error occurred"
inline constexpr short XIO_NO_DRIVE = 2;         // the path is not inside the open company, or no company is open
inline constexpr short XIO_NOT_FOUND = 3;        // "The data file was not found"
inline constexpr short XIO_DISK_FULL = 5;        // "Insufficient Disk Space"
inline constexpr short XIO_WRITE_PROTECTED = 6;  // the company database cannot be written
inline constexpr short XIO_LOCKED = 7;      // record or header locked by another process (or another open of the file)
inline constexpr short XIO_EMPTY = 9;       // first read: no record of the type
inline constexpr short XIO_END = 10;        // no more records in the key's direction
inline constexpr short XIO_NO_RECORD = 11;  // read: no such record
inline constexpr short XIO_DUPLICATE = 11;  // write: a unique key already holds the values
inline constexpr short XIO_CANCELLED = 13;  // set by callers when an upgrade is declined
inline constexpr short XIO_CORRUPT = 14;    // "The record is corrupt"
inline constexpr short XIO_INCOMPATIBLE = 15;    // layout other than its dictionary's, or no data file
inline constexpr short XIO_NOT_AUTHORIZED = 16;  // the file was opened read-only, or access is refused
inline constexpr short XIO_RETRY = 19;           // a transaction cannot start now
// The engine's own statuses for calls it cannot carry out as asked.
inline constexpr short XIO_NOT_OPEN = 20;       // the file number is not that of an open data file
inline constexpr short XIO_NO_SUCH_FIELD = 21;  // no such field, record type, header, key or item in the file
inline constexpr short XIO_BAD_VALUE = 22;      // the value does not fit the field (too long, out of range, not a date)
inline constexpr short XIO_BAD_DICTIONARY = 23;   // the dictionary is missing or malformed (see the log)
inline constexpr short XIO_NO_SAVED_RECORD = 24;  // the handle is not that of a saved record of the file
inline constexpr short XIO_BUSY = 25;  // the company database stayed busy with another user's work (no record lock)

// Field types (xio_fld_def::type).
inline constexpr short XIO_ALPHA = 1, XIO_TEXT = 2, XIO_CURRENCY = 3, XIO_NUMBER = 4, XIO_RATE = 5, XIO_SHORT = 6,
                       XIO_LONG = 7, XIO_CHOICE = 8, XIO_BOOL = 9, XIO_DATE = 10;

// Open modes (xio_open_def::mode).
inline constexpr short XIO_READ_ONLY = 0, XIO_UPDATE = 1;

inline constexpr int XIO_PATH_LEN = 255;
inline constexpr int XIO_KIND_LEN = 32;

// What to open: the file's path (its folder, which must be the company folder or one inside it,
// and its disk name), the mode, whether an absent file is created and from which dictionary.
// A successful open puts the file number into `file`.
struct xio_open_def {
  char path[XIO_PATH_LEN + 1];
  short mode;                   // XIO_READ_ONLY or XIO_UPDATE
  short create;                 // 1: create an absent file from the dictionary `kind`
  char kind[XIO_KIND_LEN + 1];  // dictionary kind; when given, an existing file must be of it
  short file;
};

struct xio_fld_def {
  char name[9];
  char description[X_ALPHA_LEN + 1];
  short type;    // XIO_ALPHA ...
  short length;  // characters of a text, display digits of a number
  short decimals;
  short format;         // field-format code, 0 for none
  short record_type;    // the field's record type, 0 for a header field
  short header;         // the field's header, 0 for a record field
  short key;            // 1 when the field is part of a key of its record
  short items;          // number of enumerated items (xio_get_item_alpha)
  x_value_def initial;  // the value xio_init_record puts
};

struct xio_rec_def {
  char name[X_ALPHA_LEN + 1];
  short type;
  short first_field;  // number of the record's first field
  short fields;
  short keys;
  short notes;  // 1 when the record takes notes and file links (its dictionary's "notes")
};

// --- Set-up -------------------------------------------------------------------------------

// Folder of the data dictionaries (default: the resources' dictionaries folder).
void xio_set_dictionary_dir(const std::filesystem::path& dir);
// Names the file of a file-control code: its disk name inside the code's folder and the
// dictionary it is made from. variant tells a code's files apart (1 current, 2 history); 0 is 1.
short xio_define_prenamed(std::string_view code, short variant, std::string_view disk_name, std::string_view kind);

// --- Files --------------------------------------------------------------------------------

// Fills an open definition (22 when the path or kind is too long).
short xio_init_open_def(xio_open_def* def, std::string_view path, short mode, short create, std::string_view kind = {});
// 0 (def->file set), 2, 3, 14, 15 (older or other layout: x_upgrade_file), 23.
short xio_open_file(xio_open_def* def);
// The open definition of a prenamed file: the folder of the code from the control file, the
// disk name and dictionary from xio_define_prenamed. 0, 2 (no folder for the code), 3 (no such
// prenamed file).
short xio_open_prenamed_def(xio_open_def* def, std::string_view code, short variant, short mode);
short xio_open_prenamed_file(xio_open_def* def, bool create);
// Closes the file and releases its locks and saved records.
short xio_cls_file(short file);
// Closes every open file (before the company is closed or changed).
void xio_close_all();
// Deletes an open file with all its records, then closes it (7 while another holds a lock in it).
short xio_remove_file(short file);
bool xio_file_exists(std::string_view code, short variant);
bool xio_data_file_exists(std::string_view path);
// Brings a file made from an older dictionary to the current one, keeping its records: fields,
// headers and record types may be added, texts lengthened, keys changed. 0, 3, 7 (open here),
// 15 (the change would lose data, or the file is newer than the dictionary), 23.
short x_upgrade_file(std::string_view path);
// The dictionary version the file was made with, 0 when the file is not open.
short xio_data_version(short file);

// --- Dictionary ---------------------------------------------------------------------------

// Field number of a name: kind 1 in header n, kind 2 in record type n, kind 0 with n 0 anywhere.
// 0 when absent.
short xio_num(short file, short kind, short n, std::string_view name);
short xio_get_fld_def(short file, short field, xio_fld_def* def);
short xio_get_rec_def(short file, short record_type, xio_rec_def* def);
// Text of enumerated item `item` (from 1) of a field, cut to size - 1 bytes.
short xio_get_item_alpha(short file, short field, short item, char* text, size_t size);

// --- Record buffers -----------------------------------------------------------------------
// Each (file, record type) and each header has one buffer. record_type 0 in get/put takes the
// record from the field number.

short xio_clr_record(short file, short record_type);   // every field empty or 0
short xio_init_record(short file, short record_type);  // every field its default
short xio_get_field(short file, short record_type, short field, x_value_def* value);
short xio_put_field(short file, short record_type, short field, const x_value_def* value);
// Whole texts, for text fields longer than a value record carries.
short xio_get_text(short file, short record_type, short field, std::string* text);
short xio_put_text(short file, short record_type, short field, std::string_view text);
// Copies the buffer of a record type to another file's buffer of that type, field by name.
short xio_move_record(short from_file, short to_file, short record_type);

// --- Reads --------------------------------------------------------------------------------
// By key (0 primary) with the key's values from the buffer; lock 1 locks the record read.
// Each key keeps its own position, so next and previous go on from the last read in that key,
// also through equal keys. A read that fails leaves the buffer as it was. Consecutive next (or
// previous) reads without a lock read ahead: a record they give was read after the last write
// of this process and the last commit of any other.

short xio_rd_record(short file, short record_type, short key, short lock);    // equal; 11
short xio_rd_ge(short file, short record_type, short key, short lock);        // 10 past the end
short xio_rd_gt(short file, short record_type, short key, short lock);        // 10 past the end
short xio_rd_first(short file, short record_type, short key, short lock);     // 9 when none
short xio_rd_next(short file, short record_type, short key, short lock);      // 10 at the end
short xio_rd_previous(short file, short record_type, short key, short lock);  // 10 at the start
// Reads of a task that uses a few fields of many records: the reads of the record type that
// follow fill only these fields (numbers as xio_num gives) and every key's, the others empty,
// until the next call; count 0 reads whole records again. A record read so is not rewritten
// (xio_rep_record answers 16): a task that writes records back reads them whole.
short xio_read_fields(short file, short record_type, const short* fields, short count);
// 0 when a record with the buffer's key values exists, else 11; buffer and positions stay.
short xio_find_record(short file, short record_type, short key);

// --- Writes and locks ---------------------------------------------------------------------
// Each write outside a transaction is atomic. A record locked by another process gives 7.
// A lock holds until released or until its process has ended. A process of another machine,
// which cannot be looked up, keeps its locks while it takes or checks a lock at least once in
// every half of db::waits().lock_lease.

short xio_wr_record(short file, short record_type);      // adds the buffer as a new record; 11
short xio_rep_record(short file, short record_type);     // rewrites the record last read; releases its lock
short xio_del_record(short file, short record_type);     // deletes the record last read
short xio_lock_record(short file, short record_type);    // locks the record last read
short xio_unlock_record(short file, short record_type);  // releases it

// --- Headers ------------------------------------------------------------------------------

short xio_rd_header(short file, short header, short lock);
// Reads a header with its lock, waiting while another user holds it (db::wait_for_others): a
// counter is locked only while it moves, which may wait for another user's work in turn. Still 7
// when the wait ran out or the user cancelled it.
short xio_rd_header_waiting(short file, short header);
short xio_wr_header(short file, short header);    // writes the header buffer and releases the lock
short xio_free_header(short file, short header);  // releases the lock without writing

// --- Notes and file links ------------------------------------------------------------------
// A record of a type whose dictionary says "notes" keeps a text of notes and a list of file links
// (qvioAttachments reads and writes them). They belong to the record last read or written, and
// are deleted with it.

// 1 when the record last read or written has notes, 0 when not (or there is no such record).
short xio_find_notes(short file, short record_type);
// 1 when it has file links, 0 when not.
short xio_find_file_links(short file, short record_type);
// A record copied to another file takes its notes or file links along: those of the record last
// read or written in from_file become those of the record last read or written in to_file (the
// same record type), replacing what it had; the source keeps them until they are deleted. 11 when
// the source record has none (nothing to move), 21 when the type takes no notes in either file.
short xio_move_file_links(short from_file, short to_file, short record_type);
short xio_move_notes(short from_file, short to_file, short record_type);
// Deletes the file links or the notes of the record last read or written; 11 when it has none.
short xio_del_file_links(short file, short record_type);
short xio_del_notes(short file, short record_type);

// --- Positions ----------------------------------------------------------------------------

// Saves the buffer and the key positions of a record type; answers a handle, 0 on failure.
short xio_save_record(short file, short record_type);
// Puts a saved image back into the buffer; reposition 1 also restores the key positions; lock 1
// locks the saved record again (11 when it is gone). The handle stays until unsaved.
short xio_restore_record(short file, short handle, short reposition = 1, short lock = 0);
short xio_unsave_record(short file, short handle);
// How far through the file the record type's current position is, 0 to 100: the file is counted
// at the first call for a key, then only the records between the positions asked about (the
// count stays as it was while the reader goes on, other users' writes aside).
short xio_get_relative_position(short file, short record_type);
// The records whose first `fields` fields of the key (every field when 0) hold the buffer's
// values, into *count: a progress bar's count of the range it reads, not of the file.
short xio_count_key(short file, short record_type, short key, short fields, long* count);

// --- Transactions -------------------------------------------------------------------------
// One data-file transaction spans every file of the company: the outermost level of the one
// transaction scope (db::Scope, platform/db/sqlite.h), whose inner levels other code may take
// inside it. 19 when a level is open here already, or another process's transaction still runs
// after the wait for it (db::waits().transaction) or the user cancelled that wait. A rollback, of this or of any inner level,
// forgets the records that vanished and keeps the locks as the files hold them.

short xio_start_transaction();
short xio_commit_transaction();  // 1 when a failure had undone the transaction: rolled back
short xio_rollback_transaction();
// A write group collects the writes that follow into one database commit (much faster for many
// writes); it is not a unit of rollback. Inside a level of other code it does nothing.
short xio_start_writes(short file);
short xio_end_writes(short file);

// A read transaction (the reads' rules at the top): the reads until the matching xio_end_reads
// see one state of the company but for this process's writes. Read transactions nest; the
// outermost ends the database's read transaction. A write (or a transaction) inside one is
// written and committed as outside it, and the reads after it see every commit made before it.
short xio_start_reads();
short xio_end_reads();
// A number that changes whenever another process has committed to the company: what a task keeps
// of its reads from one transaction to the next still holds while the number stays. -1 when no
// company is open.
int64_t xio_company_version();

// --- Messages -----------------------------------------------------------------------------

// The status the engine answers for a failure of the company database in a write (logged when it
// is no ordinary outcome); 19 for a transaction that cannot begin while another one runs.
short xio_status_of(const db::Error& error, bool beginning = false);

// Text of a status; "Unknown error" for a status the engine does not give.
const char* xio_status_string(short status);
// The message for a file's last status (status 0) or for a status; 11 reads as a duplicate
// key after a write and as a missing record otherwise, and 6 says that the company is read-only
// and what to do.
std::string xio_io_error(short file, short status);

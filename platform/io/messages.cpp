// Texts of the engine's statuses.
#include "platform/io/engine.h"

using namespace xio::detail;

namespace {
// Both texts are constants because the choice between them hangs on more than a number:
// xio_status_string gives this one, while the duplicate-key text comes only from xio_io_error
// after a write.
constexpr const char* kMissingRecord = "No such record exists";
constexpr const char* kDuplicateKey = "A duplicate key exists";
}  // namespace

// Gives a string literal for every number, "Unknown error" for one it has no case for, so the
// caller never gets null and never frees the result.
const char* xio_status_string(short status) {
  switch (status) {
    case XIO_OK:
      return "No error";
    case XIO_ERROR:
      return "An unspecified error occurred";
    case XIO_NO_DRIVE:
      return "The drive in the data file name doesn't exist";
    case XIO_NOT_FOUND:
      return "The data file was not found";
    case XIO_DISK_FULL:
      return "Insufficient Disk Space";
    case XIO_WRITE_PROTECTED:
      return "A lock was requested and the disk containing the file is write-protected";
    case XIO_LOCKED:
      return "The record is currently locked by another process";
    case XIO_EMPTY:
      return "No record of this type exists";
    case XIO_END:
      return "No more records exist for the designated key, or the record pointer is at the END position";
    case XIO_NO_RECORD:
      return kMissingRecord;
    case XIO_CANCELLED:
      return "The operation was cancelled";
    case XIO_CORRUPT:
      return "The record is corrupt";
    case XIO_INCOMPATIBLE:
      return "The data file is incompatible";
    case XIO_NOT_AUTHORIZED:
      return "The operator is not authorized to access the file";
    case XIO_RETRY:
      return "A transaction cannot be started now; try again";
    case XIO_NOT_OPEN:
      return "The data file is not open";
    case XIO_NO_SUCH_FIELD:
      return "The data file has no such field, record type, header or key";
    case XIO_BAD_VALUE:
      return "The value does not fit the field";
    case XIO_BAD_DICTIONARY:
      return "The data dictionary of the file is missing or malformed";
    case XIO_NO_SAVED_RECORD:
      return "The saved record position does not exist";
    case XIO_BUSY:
      return "The company database is busy with another user's work; try again";
    default:
      return "Unknown error";
  }
}

// Words a status for the user, using what the engine remembers of the last call. An open file's
// own write flag replaces the engine's, and status 0 then means the file's last status; when the
// file is not open, 0 stays 0 and reads "No error".
std::string xio_io_error(short file, short status) {
  Engine* engine = Engine::get();
  OpenFile* open = engine ? engine->file(file) : nullptr;
  bool write = engine && engine->last_was_write;
  if (open) {
    write = open->last_was_write;
    if (status == 0) status = open->last_status;
  }
  // The status alone does not settle the text: only after a write does it mean that a key value is
  // already taken, and after a read it falls through to the general text.
  if (status == XIO_DUPLICATE && write) return kDuplicateKey;
  // The status's own text speaks of a lock and a disk; the user needs to hear what to change.
  if (status == XIO_WRITE_PROTECTED)
    return "The company's database or its folder is read-only: nothing can be written. Make the company's folder "
           "and its files writable for the user who runs the program, then try again.";
  return xio_status_string(status);
}

// Turns a database error into a status; beginning is true while a transaction is being started,
// when a busy database means that nothing was done and the caller may simply try again.
short xio_status_of(const db::Error& error, bool beginning) {
  // SQLite keeps the primary code in the low byte of an extended one: 517 (SQLITE_BUSY_SNAPSHOT) &
  // 0xff is 5, SQLITE_BUSY, so the extended forms of busy and locked are matched too.
  const int code = error.code() & 0xff;
  if (beginning && (code == SQLITE_BUSY || code == SQLITE_LOCKED)) return XIO_RETRY;
  return status_of(error, true);
}

// Inner working of the data-file engine, shared by its source files. Not for callers.
//
// Transactions of the engine. Every change of several statements runs in a level of the one
// transaction scope (db::Scope, rules in platform/db/sqlite.h); on top of that the engine is in
// one of these states (Engine::Tx), checked at every transition in debug builds:
//
//   None        no transaction of the engine's own; levels of other code (the control file, a
//               sibling module's export) may be open
//   Data        xio_start_transaction's transaction (the outermost level) is open
//   Writes(n)   a write group is open, n = xio_start_writes calls not yet ended (n >= 1)
//
//   None      -> Data         xio_start_transaction, when no level is open (else 19)
//   Data      -> None         xio_commit_transaction, xio_rollback_transaction
//   None      -> Writes(1)    xio_start_writes, when no level is open (else it does nothing)
//   Writes(n) -> Writes(n+1)  xio_start_writes
//   Writes(n) -> Writes(n-1)  xio_end_writes, n > 1
//   Writes(1) -> None         xio_end_writes: commits the group
//
// Read levels (xio_start_reads) are counted apart from these states: the outermost takes the
// database's read level (db::Reads), whose read transaction a level of these states ends first
// and which begins again once that level has ended. Rows read ahead inside any transaction are
// served while that transaction lasts (db::Database::snapshot) without asking the data version:
// no other connection's commit can reach into it. Outside one, each row served asks it.
//
// Whoever rolls back a level, the rollback hook the engine registers on the database forgets the
// ids of records that vanished, makes the lock table hold again exactly the locks the open
// files hold, and drops every read-ahead.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/company.h"
#include "platform/db/sqlite.h"
#include "platform/io/dictionary.h"
#include "platform/io/io.h"

namespace xio::detail {

// A process, told apart from any later process with the same id.
struct ProcessId {
  std::string host;  // the machine's name
  std::string boot;  // the kernel's boot id
  int64_t pid = 0;
  int64_t start = 0;  // start time in clock ticks since boot
};
const ProcessId& this_process();
// False only for a process known to be gone. One of this machine is looked up (one from before
// the machine restarted is gone); one of another machine cannot be, and lives while its lease
// (lease_until on the lease clock) runs.
bool process_alive(const ProcessId& process, int64_t lease_until);

// The clock leases run on: seconds since 1970 by the system clock, which the machines sharing a
// company folder agree on. Tests set a clock of their own; an empty one restores the system's.
int64_t lease_now();
void set_lease_clock(std::function<int64_t()> now);

// Where a key's next and previous reads go on from.
struct Position {
  enum Kind { None, Begin, End, On, Gap } kind = None;
  std::vector<Cell> key;  // the key values of the record read (On) or of the record sought (Gap)
  int64_t seq = 0;        // write order of the record read; orders records with equal keys
};

enum Query { kEqual, kFirst, kLast, kAfter, kBefore, kAtOrAfter, kCountBefore, kCountFrom, kQueryCount };

// A record read from the table, not yet taken into the buffer.
struct Fetched {
  int64_t id = 0;           // also the write order
  std::vector<Cell> cells;  // every field, or only those named for the reads (in their order)
  bool whole = false;  // every stored value was of its field's kind
};

// Records read ahead for the next (or previous) reads of one key, so that a scan takes many
// records per query. They serve only while this process has written nothing and no other
// connection has committed since they were read: a record read ahead is as fresh as one read
// by a query of its own.
struct ReadAhead {
  std::vector<Fetched> rows;
  size_t count = 0;  // rows filled
  size_t next = 0;   // the next row to serve
  bool forward = true;
  uint64_t changes = 0;      // Engine::changes when read
  uint64_t snapshot = 0;     // the transaction read in (db::Database::snapshot), 0 for none
  int64_t data_version = 0;  // Engine::data_version when read outside a transaction
  int size = 0;              // rows to ask for at the next refill; grows while a scan goes on
  // A scan is the reads of the key from a read that is no next or previous read on. Its first
  // query (the starting read's own, unless it reads by an equal key or locks) reads as many rows
  // as the key's last scan took, so that scans of one length (the lines of one item after
  // another) take one query each.
  int taken = 0;  // rows the scan going on took; -1 once it wrote between its reads
  int span = 0;   // rows the last scan took; 0 when unknown
};

struct KeyState {
  const Key* key = nullptr;
  Position position;
  ReadAhead ahead;
  // The engine's, taken on first use: by query, then by the columns held equal (kAfter, kBefore).
  std::array<std::vector<db::Statement*>, kQueryCount> queries{};
};

// Where xio_get_relative_position last found a key's position: the records before it, in the
// file, and passed since they were counted.
struct PassedRecords {
  int key = -1;  // index into keys; -1 before the first count
  Position at;
  int64_t passed = 0;
  int64_t total = 0;
  int64_t moved = 0;
};

struct RecordState {
  const Layout* layout = nullptr;
  std::string table;
  std::vector<Cell> cells;
  int64_t current = 0;  // id of the record last read or written, 0 for none
  int last_key = 0;     // index into keys of the key read last
  std::vector<KeyState> keys;
  PassedRecords passed;
  // The fields reads fill (xio_read_fields), in the layout's order with every key's fields; empty
  // for all. partial: the record in hand was read so, and is not written back. rest_empty: the
  // cells of the other fields are empty, so that a read so fills only its own; every change of
  // cells but a read's clears it.
  std::vector<int> read_fields;
  std::vector<int> named_fields;  // those named, without the keys' (joined.h)
  bool partial = false;
  bool rest_empty = false;
  std::shared_ptr<struct JoinedRead> joined;  // the record type's joined read (joined.h), made on first use
  db::Statement *insert = nullptr, *update = nullptr, *remove = nullptr, *by_id = nullptr, *count = nullptr;
};

struct HeaderState {
  const Layout* layout = nullptr;
  std::string table;
  std::vector<Cell> cells;
  std::vector<Cell> scratch;  // the header being read, taken into cells only when whole
  db::Statement *read = nullptr, *write = nullptr;
};

struct OpenFile {
  OpenFile() = default;
  OpenFile(const OpenFile&) = delete;  // field_slots point into the file itself
  OpenFile& operator=(const OpenFile&) = delete;
  short number = 0;
  int64_t id = 0;  // the file's id in the catalog; names its tables
  std::string name;
  std::shared_ptr<const Dictionary> dict;
  bool writable = false;
  std::vector<RecordState> records;  // in the dictionary's order
  std::vector<HeaderState> headers;
  std::set<std::pair<int, int64_t>> locks;  // (area, row): area is the record type, or -header
  // Where each field number's value lies, by number - 1: made with the file, so that a field's
  // get or put looks up nothing (records and headers are never added to once the file is made).
  struct FieldSlot {
    const Field* field = nullptr;
    int layout = 0;                 // the record type or header number holding it
    RecordState* record = nullptr;  // null for a header's field
    std::vector<Cell>* cells = nullptr;
    size_t index = 0;
  };
  std::vector<FieldSlot> field_slots;
  short last_status = 0;
  bool last_was_write = false;

  RecordState* record(int type) {
    for (auto& r : records)
      if (r.layout->number == type) return &r;
    return nullptr;
  }
  HeaderState* header(int number);
};

struct SavedRecord {
  short file = 0;
  int record_type = 0;
  std::vector<Cell> cells;
  int64_t current = 0;
  int last_key = 0;
  std::vector<Position> positions;
  bool partial = false;
};

struct Prenamed {
  std::string disk_name;
  std::string kind;
};

class Engine {
 public:
  // The engine of the open company; its state starts afresh when the company changed. Null when
  // no company is open.
  static Engine* get() {
    db::Database* database = db::Company::open_database();
    if (!database) return nullptr;
    // A company opened again may be given the handle of the one closed before: the opening's
    // number tells them apart.
    return current_ && current_->generation_ == db::Company::generation() ? current_ : renew(*database);
  }
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  // Closes every open file, releasing its locks.
  void close_all();

  db::Database& db() { return *db_; }
  // Creates the catalog tables when absent; 0, 14 or 15.
  short check_catalog();

  OpenFile* file(short number) {
    return number < 1 || number > static_cast<short>(files.size()) ? nullptr
                                                                   : files[static_cast<size_t>(number - 1)].get();
  }
  OpenFile& add_file(std::unique_ptr<OpenFile> file);
  void close_file(OpenFile& file);

  // The statements of the catalog and of the files' tables, prepared once a company: a file
  // opened again takes those of its last opening. Each call of the engine runs the statements it
  // uses to their end, so that open files of one table share them.
  db::Statement& statement(std::string_view sql);
  // Changes whenever another connection has committed (PRAGMA data_version).
  int64_t data_version();

  // The transaction states (see the top of this header). Each call makes one transition and
  // throws db::Error when the database refuses it; the state is then as before, except that a
  // failed end of a transaction or write group has rolled it back and ended it.
  enum class Tx { None, Data, Writes };
  Tx tx() const { return tx_; }
  void begin_data();         // None -> Data
  void end_data(bool keep);  // Data -> None: commits when keep, else rolls back
  void begin_writes();       // None -> Writes(1), Writes(n) -> Writes(n+1)
  void end_writes();         // Writes(n) -> Writes(n-1) or None
  // Read levels (xio_start_reads): the outermost takes the database's read level (db::Reads).
  void begin_reads();
  void end_reads();

  std::vector<std::unique_ptr<OpenFile>> files;  // by number - 1
  std::map<short, SavedRecord> saved;
  short last_handle = 0;

  short last_status = 0;
  bool last_was_write = false;
  uint64_t changes = 0;  // counts the calls that may have changed the database
  int64_t lease_until = 0;  // this process's lease on its locks as last written; 0 when unknown

 private:
  explicit Engine(db::Database& db);
  static Engine* renew(db::Database& database);  // starts the engine afresh on the database
  inline static Engine* current_ = nullptr;
  void move_to(Tx next, int depth);
  // Begins the level of the state just entered (the state is None again when it fails); ends it,
  // keeping its work or not (a failed commit rolls it back).
  void begin_level();
  void end_level(bool keep);
  db::Database* db_;
  uint64_t generation_;  // the company's opening it serves (db::Company::generation)
  Tx tx_ = Tx::None;
  int write_depth_ = 0;
  std::optional<db::Scope> scope_;  // the level of Data or Writes
  int read_depth_ = 0;              // xio_start_reads calls not yet ended
  std::optional<db::Reads> reads_;  // the database's read level while read_depth_ > 0
  short catalog_status_ = -1;
  std::map<std::string, db::Statement, std::less<>> statements_;
  db::Statement data_version_;
};

// The engine's part of every rollback (the hook registered on the database): forgets the ids of
// records that vanished, restores the lock table, drops every read-ahead.
void after_rollback(Engine& engine);

// Settings that outlive a company change.
struct Settings {
  std::filesystem::path dictionary_dir;
  std::map<std::pair<std::string, int>, Prenamed> prenamed;  // (upper-case code, variant)
};
Settings& settings();

// Maps a database failure to a status and logs what is not an ordinary outcome.
short status_of(const db::Error& error, bool write);

// Locks. An area is a record type, or minus a header number; row is the record's id (0 for a
// header). Each call runs inside the caller's db::Scope. The lock table (xio_locks) names each
// lock's owner; the owners (xio_owners) hold their leases (db::Waits::lock_lease), which taking,
// checking and restoring locks renew once half of the lease has run.
short acquire_lock(Engine& engine, OpenFile& file, int area, int64_t row);
// 0 when no other live holder has the lock, else 7.
short check_lock(Engine& engine, OpenFile& file, int area, int64_t row);
void release_lock(Engine& engine, OpenFile& file, int area, int64_t row);
void release_all_locks(Engine& engine, OpenFile& file);
// Makes the lock table hold exactly the locks the open files know (after a rollback).
void restore_locks(Engine& engine);

// SQL text helpers: identifiers come only from validated dictionary names and numbers.
std::string quoted(const std::string& name);
std::string record_table(int64_t file_id, int type);
std::string header_table(int64_t file_id, int number);
std::string key_index(int64_t file_id, int type, int key);
const char* column_declaration(FieldType type);

// Whether the record of that id is (still) there.
bool record_exists(Engine& e, RecordState& r, int64_t id);

// Binds a cell as its field stores it.
void bind_cell(db::Statement& statement, int index, const Field& field, const Cell& cell);
// Reads a column into a cell; false when the stored value is not of the field's kind.
bool read_cell(db::Statement& statement, int column, const Field& field, Cell& cell);

// Remembers a call's status as the last one of the engine and of the file; answers it.
inline short note(Engine* engine, OpenFile* file, short status, bool write) {
  if (engine) {
    engine->last_status = status;
    engine->last_was_write = write;
    if (write) ++engine->changes;
  }
  if (file) {
    file->last_status = status;
    file->last_was_write = write;
  }
  return status;
}
// Logs a failure that is no database error (a fault of the engine) and answers 1.
short unexpected(const std::exception& error);

// Runs body(engine, file) for an open file, turning failures into statuses and remembering the
// status as the file's last one.
template <class Body>
short with_file(short number, bool write, Body&& body) {
  Engine* engine = Engine::get();
  OpenFile* file = engine ? engine->file(number) : nullptr;
  if (!file) return note(engine, nullptr, XIO_NOT_OPEN, write);
  // A failure (a full disk) can make the database undo a whole transaction. Until its levels
  // end, no write may go on outside it, where their rollback could not undo it.
  if (write && engine->db().depth() > 0 && !engine->db().in_transaction()) return note(engine, file, XIO_ERROR, write);
  std::optional<db::Writing> outside_reads;
  short status;
  try {
    if (write) outside_reads.emplace(engine->db());
    status = body(*engine, *file);
  } catch (const db::Error& error) {
    status = status_of(error, write);
  } catch (const std::exception& error) {
    status = unexpected(error);
  }
  return note(engine, file, status, write);
}

}  // namespace xio::detail

// A small RAII layer over the SQLite C API. Every statement binds its parameters; no text is
// ever spliced into SQL.
//
// Transactions: one nestable scope, db::Scope, for every layer (the data-file engine, the
// control file, the sibling modules' exports). Its rules:
//  - Levels nest per database; a depth counter kept by the database numbers them from 1.
//  - The outermost level begins a transaction (BEGIN IMMEDIATE: every level may write), waiting
//    for another user's as long as waits().transaction says, the wait observer told of a long
//    wait. It takes no savepoint: a savepoint copies every page the transaction changes into a
//    statement journal (a temporary file once it outgrows SQLite's in-memory size), which the
//    outermost level, undone by ROLLBACK, does not need. Every inner level takes a savepoint
//    named after its depth (db_scope_2, db_scope_3, ...).
//  - commit() of an inner level releases its savepoint: its work joins the level around it, which
//    may still undo it. commit() of the outermost level commits the transaction.
//  - rollback(), or the end of a level neither committed nor rolled back, undoes the level's work
//    and then runs the database's rollback hook, whichever code rolled back: an inner level rolls
//    back to its savepoint, runs the hook inside what is left of the transaction and releases the
//    savepoint; the outermost level rolls the transaction back and runs the hook in a transaction
//    of its own (begun as the outermost level begins), which it commits. Code that keeps rows in
//    memory (the data-file engine's record ids and locks) registers the hook to put that memory
//    right; what another user wrote between the two transactions is there for the hook to meet
//    (the engine's lock table keeps another user's lock taken in that moment, and the engine
//    checks the table before every write under a lock).
//  - Levels end in the reverse order of their beginning (checked in debug builds).
//  - A failure (a full disk) may make SQLite undo the whole transaction. Then no level can commit
//    (commit throws and leaves the level open), no inner level can begin, and the end of each
//    level runs the hook in a transaction of its own, as the outermost level's rollback does.
//
// Read levels (db::Reads): a task that reads many records reads them inside one read transaction,
// not one transaction a statement. Their rules:
//  - Read levels nest per database, counted apart from the Scope levels. While one is open and no
//    Scope level is, the database is in a read transaction (BEGIN, deferred): every read sees the
//    database as it was at the first read of that transaction, and not another user's later
//    commits. Outside every level a statement sees another user's commit at once.
//  - The outermost Scope level ends the read transaction before it begins its own, and a new read
//    transaction begins when that level has ended (committed or rolled back) while read levels
//    are still open: a task that writes between its reads sees its own writes and every commit
//    made before the write.
//  - Nothing is written inside a read transaction: a write outside every Scope level while read
//    levels are open runs in a Writing guard (one statement, its own commit), checked in debug
//    builds when the read transaction ends.
//  - snapshot() names the transaction the database is in (read or Scope), 0 outside any: two
//    reads under one non-zero number saw the same database but for this connection's writes.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace db {

// The waits of the platform's production code, in one place so that tests shorten them and none
// sits through one. A database takes the busy wait when it is opened.
struct Waits {
  std::chrono::milliseconds busy{5000};  // a statement waits this long for another connection's write
  // A wait for another user's work (wait_for_others: a transaction, a counter's lock) goes on this
  // long, as long as a posting may take, trying again with pauses that grow up to
  // transaction_pause. Once it has gone on longer than wait_shown, the wait observer is told.
  std::chrono::milliseconds transaction{60000};
  std::chrono::milliseconds transaction_pause{100};
  std::chrono::milliseconds wait_shown{500};
  // A process holding data-file locks renews its lease on them while it works on the lock table;
  // once the lease ran out its locks may be taken from another machine, where it cannot be told
  // whether it still runs. Long, since a process renews only when it uses its locks.
  std::chrono::seconds lock_lease{600};
};
const Waits& waits();
void set_waits(const Waits& waits);

// Told about a transaction that waits for another user's work, so that the user sees the wait and
// may end it. The program's front end installs one that shows it in the status line and takes
// Escape or Cancel; the default one writes the wait to the log.
class WaitObserver {
 public:
  virtual ~WaitObserver() = default;
  // The transaction has waited `waited` (longer than waits().wait_shown); called between its
  // tries until Ended. True cancels the wait: the transaction does not begin.
  virtual bool Waiting(std::chrono::milliseconds waited) = 0;
  // The wait is over (the transaction began, or the wait was cancelled or ran out); called once
  // after Waiting was.
  virtual void Ended(std::chrono::milliseconds waited, bool began) = 0;
};
// Installs the observer (null: the default one); answers the one installed before.
WaitObserver* set_wait_observer(WaitObserver* observer);

// Waits for another user's work: calls attempt until it answers true, for at most
// waits().transaction. Attempt waits the slice it is given before it answers false (SQLite's busy
// handler, or a pause); slices double from 5 ms up to waits().transaction_pause. Once the wait has
// gone on longer than waits().wait_shown, the wait observer is told between attempts and may
// cancel it. An exception of attempt ends the wait.
enum class WaitEnd { Done, RanOut, Cancelled };
WaitEnd wait_for_others(const std::function<bool(std::chrono::milliseconds slice)>& attempt);

// An SQLite failure: the result code and SQLite's message.
class Error : public std::runtime_error {
 public:
  Error(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

class Database;
class Scope;
class Reads;

// A prepared statement. Parameters are numbered from 1, columns from 0.
class Statement {
 public:
  Statement() = default;
  Statement(Statement&& other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  Statement& bind(int index, int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
  Statement& bind(int index, double value);
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  Statement& bind_blob(int index, const void* data, int size);
  Statement& bind_null(int index);

  // Advances: true while a row is there, false when done. Throws db::Error on failure.
  bool step();
  // Runs a statement that returns no rows, then resets it for the next use.
  void run();
  // Makes the statement ready to run again; bindings are cleared too.
  void reset();

  int64_t column_int(int col) const { return sqlite3_column_int64(stmt_, col); }
  double column_double(int col) const { return sqlite3_column_double(stmt_, col); }
  std::string column_text(int col) const;
  bool column_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
  std::string_view column_blob(int col) const;

  sqlite3_stmt* handle() const { return stmt_; }

 private:
  friend class Database;
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  void check(int rc);
  sqlite3_stmt* stmt_ = nullptr;
};

class Database {
 public:
  // Opens (and creates, when create is true) a database file in WAL mode with foreign keys on
  // and a busy timeout (waits().busy), so that two processes of one company wait for each other
  // briefly instead of failing. Every commit is on disk when it returns (synchronous=FULL): an
  // acknowledged commit survives a power failure. before_writing runs on the connection before
  // anything is written to the file (the journal mode), so that a caller can refuse a file that
  // is not its own by throwing.
  static Database open(const std::filesystem::path& path, bool create = true,
                       const std::function<void(Database&)>& before_writing = {});
  Database() = default;
  Database(Database&& other) noexcept { take(other); }
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  sqlite3* handle() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

  // Runs SQL that takes no parameters (schema, pragmas, BEGIN/COMMIT).
  void exec(const char* sql);
  Statement prepare(std::string_view sql) const;
  int64_t last_insert_rowid() const { return sqlite3_last_insert_rowid(handle_); }
  int changes() const { return sqlite3_changes(handle_); }
  bool in_transaction() const { return sqlite3_get_autocommit(handle_) == 0; }

  // Levels of Scope open on this database, 0 outside a transaction.
  int depth() const;
  // The transaction the database is in, 0 outside one (see the read levels at the top).
  uint64_t snapshot() const { return in_transaction() ? transactions_ : 0; }
  // Whether read levels are open, and whether their read transaction is (no Scope level is).
  bool has_reads() const { return innermost_reads_ != nullptr; }
  bool reading() const { return reading_; }
  // Runs after every rollback of a Scope level (see the rules at the top); one hook a database.
  void set_rollback_hook(std::function<void()> hook) { rollback_hook_ = std::move(hook); }

 private:
  friend class Scope;
  friend class Reads;
  friend class Writing;
  explicit Database(sqlite3* handle) : handle_(handle) {}
  // The read transaction of the read levels: begun when read levels are open and no transaction
  // is; ended before a Scope level's transaction or a write outside it.
  void begin_reading();
  void end_reading() noexcept;
  // Begins a transaction (BEGIN IMMEDIATE, waiting for others) and numbers it.
  void begin_writing();
  void take(Database& other) noexcept;
  void close() noexcept;
  // Runs a statement of the transaction scope (BEGIN, SAVEPOINT, RELEASE, ROLLBACK, COMMIT), prepared
  // once per connection: levels begin and end at every store, and need not be parsed each time.
  void run_scope_statement(const std::string& sql);
  Statement& scope_statement(const std::string& sql);
  sqlite3* handle_ = nullptr;
  std::map<std::string, Statement> scope_statements_;
  int busy_ms_ = 0;            // the busy wait set when opened
  Scope* innermost_ = nullptr;  // the open levels, chained outwards
  std::function<void()> rollback_hook_;
  Reads* innermost_reads_ = nullptr;  // the open read levels, chained outwards
  bool reading_ = false;               // their read transaction is open
  uint64_t transactions_ = 0;  // transactions begun; the current one's number is snapshot()
};

// A level of the one transaction scope (rules at the top of this header): the outermost level
// of a database begins its transaction, an inner one takes a savepoint. Rolled back at its end
// unless committed. Throws db::Error when the level cannot begin.
class Scope {
 public:
  // The outermost level waits for another user's transaction (wait_for_others); throws
  // SQLITE_BUSY when the wait ran out or was cancelled.
  explicit Scope(Database& database);
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  ~Scope();
  // Keeps the level's work (in the level around it, for an inner level); throws db::Error, and
  // the level stays open, when the database refuses or has undone the transaction.
  void commit();
  // Undoes the level's work and runs the rollback hook; the level ends even when this throws.
  void rollback();
  int level() const { return level_; }

 private:
  friend class Database;
  Database& innermost() const;
  void end();
  Database* database_;  // null once its database is closed
  Scope* outer_;
  int level_;
  bool open_ = true;
};

// A read level (rules at the top of this header): the reads inside it, up to the next write of
// this connection, see one state of the database. A read level of a closed database does nothing.
class Reads {
 public:
  explicit Reads(Database& database);
  Reads(const Reads&) = delete;
  Reads& operator=(const Reads&) = delete;
  ~Reads();

 private:
  friend class Database;
  Database* database_;  // null once its database is closed
  Reads* outer_;
};

// A write of one statement outside every Scope level: ends the read transaction for the write,
// which commits on its own, and begins it again after.
class Writing {
 public:
  explicit Writing(Database& database);
  Writing(const Writing&) = delete;
  Writing& operator=(const Writing&) = delete;
  ~Writing();

 private:
  Database& database_;
  bool paused_;
};

inline int Database::depth() const { return innermost_ ? innermost_->level_ : 0; }

}  // namespace db

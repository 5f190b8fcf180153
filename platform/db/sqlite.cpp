/*
 * Wraps an SQLite connection, its statements and its transactions, so that failures arrive as
 * db::Error and unfinished levels are undone by their destructors. A Database owns the handle and
 * heads two chains, the open Scope levels and the open Reads levels, whose members point back at
 * it; moving or closing the database rewrites those pointers. An outermost Scope ends the read
 * transaction, waits for the write lock through wait_for_others, and lets the read levels begin
 * anew once it is over. The wait settings and the wait observer are shared by all connections of
 * the process.
 */
#include "platform/db/sqlite.h"

#include <algorithm>
#include <utility>

#include "platform/base/debug.h"
#include "platform/base/fatal.h"
#include "platform/db/faults.h"

namespace db {

namespace {
// Call it before anything else uses the handle: sqlite3_errmsg tells only of the latest call on
// it.
[[noreturn]] void fail(sqlite3* handle, int rc) {
  throw Error(rc, handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc));
}

Waits current_waits;

// Writes a long wait to the log: where it began and how it ended.
class LoggedWait : public WaitObserver {
 public:
  bool Waiting(std::chrono::milliseconds waited) override {
    if (!told_) x_log("DB", "waiting for another user's work (" + std::to_string(waited.count()) + " ms so far)");
    told_ = true;
    return false;
  }
  void Ended(std::chrono::milliseconds waited, bool began) override {
    told_ = false;
    x_log("DB", (began ? "went on after waiting " : "gave up after waiting ") + std::to_string(waited.count()) +
                    " ms for another user's work");
  }

 private:
  // Whether this wait already has its line in the log: Waiting comes again between tries, and
  // Ended clears this for the next wait.
  bool told_ = false;
};

LoggedWait logged_wait;
// Never null, as set_wait_observer puts the default back for a null argument; it is therefore
// called untested.
WaitObserver* wait_observer = &logged_wait;
}  // namespace

const Waits& waits() { return current_waits; }

void set_waits(const Waits& waits) { current_waits = waits; }

WaitObserver* set_wait_observer(WaitObserver* observer) {
  // The default observer is answered as null, so handing the answer back later installs the
  // default again.
  WaitObserver* before = wait_observer == &logged_wait ? nullptr : wait_observer;
  wait_observer = observer ? observer : &logged_wait;
  return before;
}

WaitEnd wait_for_others(const std::function<bool(std::chrono::milliseconds slice)>& attempt) {
  using std::chrono::milliseconds;
  // A copy, so that a set_waits made during the wait does not move its limits.
  const Waits w = waits();
  const auto start = std::chrono::steady_clock::now();
  // However the wait ends (an attempt that throws, too), an observer told of it learns its end.
  struct Told {
    bool told = false;
    // Stays false when the wait runs out, is cancelled or ends by an exception; Ended then reports
    // that the work did not begin.
    bool done = false;
    milliseconds waited{0};
    ~Told() {
      if (told) wait_observer->Ended(waited, done);
    }
  } wait;
  milliseconds slice{5};
  for (;;) {
    // The slice is cut to what remains of the whole wait. The attempt comes before the time is
    // tested, so even a limit of 0 gives one try.
    if (attempt(std::max(milliseconds{0}, std::min(slice, w.transaction - wait.waited)))) {
      wait.done = true;
      return WaitEnd::Done;
    }
    wait.waited = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    if (wait.waited >= w.transaction) return WaitEnd::RanOut;
    if (wait.waited >= w.wait_shown) {
      // Set before the call, so that Ended follows even when the observer cancels or throws.
      wait.told = true;
      if (wait_observer->Waiting(wait.waited)) return WaitEnd::Cancelled;
    }
    // With a transaction_pause of 100 ms the slices run 5, 10, 20, 40, 80, 100, 100. The floor of
    // 1 ms keeps a pause of 0 from making the tries follow each other without any wait.
    slice = std::min(slice * 2, std::max(w.transaction_pause, milliseconds{1}));
  }
}

Database Database::open(const std::filesystem::path& path, bool create,
                        const std::function<void(Database&)>& before_writing) {
  sqlite3* handle = nullptr;
  // NOMUTEX leaves out SQLite's own lock on the connection, so two threads must not use one
  // connection at the same time.
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite can hand back a handle even when opening fails; its message is copied before the
    // handle is closed.
    std::string message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    sqlite3_close_v2(handle);
    throw Error(rc, message + ": " + path.string());
  }
  Database database(handle);
  // Extended codes are what lets detail::reported tell the commit hook's refusal from other
  // constraint failures. Whoever wants the primary code masks with 0xff.
  sqlite3_extended_result_codes(handle, 1);
  database.busy_ms_ = static_cast<int>(waits().busy.count());
  sqlite3_busy_timeout(handle, database.busy_ms_);
  sqlite3_commit_hook(handle, detail::commit_hook, nullptr);
  if (before_writing) before_writing(database);
  database.exec("PRAGMA journal_mode=WAL");
  database.exec("PRAGMA synchronous=FULL");
  database.exec("PRAGMA foreign_keys=ON");
  return database;
}

// Expects this object to hold no connection: the move constructor starts empty and the assignment
// closes first. Open levels are pointed at the new address, as they would otherwise reach into the
// moved-from object.
void Database::take(Database& other) noexcept {
  handle_ = std::exchange(other.handle_, nullptr);
  scope_statements_ = std::move(other.scope_statements_);
  // A moved-from container or function is left in an unspecified state, so this map and the hook
  // below are emptied outright.
  other.scope_statements_.clear();
  busy_ms_ = other.busy_ms_;
  innermost_ = std::exchange(other.innermost_, nullptr);
  rollback_hook_ = std::move(other.rollback_hook_);
  other.rollback_hook_ = nullptr;
  for (Scope* s = innermost_; s; s = s->outer_) s->database_ = this;
  innermost_reads_ = std::exchange(other.innermost_reads_, nullptr);
  for (Reads* r = innermost_reads_; r; r = r->outer_) r->database_ = this;
  reading_ = std::exchange(other.reading_, false);
  transactions_ = other.transactions_;
}

void Database::close() noexcept {
  // Levels still open outlive their database: they end without touching it.
  for (Scope* s = innermost_; s; s = s->outer_) s->database_ = nullptr;
  innermost_ = nullptr;
  for (Reads* r = innermost_reads_; r; r = r->outer_) r->database_ = nullptr;
  innermost_reads_ = nullptr;
  reading_ = false;
  scope_statements_.clear();
  // Statements that callers still hold do not stop this: SQLite frees the connection when the last
  // of them is finalized.
  sqlite3_close_v2(handle_);
  handle_ = nullptr;
}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    close();
    take(other);
  }
  return *this;
}

Database::~Database() { close(); }

void Database::exec(const char* sql) {
  char* message = nullptr;
  const int rc = detail::reported(sqlite3_exec(handle_, sql, nullptr, nullptr, &message));
  if (rc != SQLITE_OK) {
    // SQLITE_FULL may stand for the commit hook's refusal, whose own message would speak of a
    // constraint; the general text of the code fits both cases.
    std::string text = message && rc != SQLITE_FULL ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    throw Error(rc, text);
  }
}

// Prepares on first use and keeps the statement until the database closes. The reference stays
// valid while others are added, since a std::map does not move its elements.
Statement& Database::scope_statement(const std::string& sql) {
  auto it = scope_statements_.find(sql);
  if (it == scope_statements_.end()) it = scope_statements_.emplace(sql, prepare(sql)).first;
  return it->second;
}

void Database::run_scope_statement(const std::string& sql) { scope_statement(sql).run(); }

Statement Database::prepare(std::string_view sql) const {
  sqlite3_stmt* stmt = nullptr;
  // PERSISTENT hints that the statement will be kept for long. No tail is asked for, so only the
  // first statement of the text is prepared.
  const int rc = sqlite3_prepare_v3(handle_, sql.data(), static_cast<int>(sql.size()),
                                    SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) fail(handle_, rc);
  return Statement(stmt);
}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    // Finalizing null does nothing, so empty and moved-from statements need no test here or in the
    // destructor.
    sqlite3_finalize(stmt_);
    stmt_ = other.stmt_;
    other.stmt_ = nullptr;
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::check(int rc) {
  if (rc != SQLITE_OK) fail(sqlite3_db_handle(stmt_), rc);
}

Statement& Statement::bind(int index, int64_t value) {
  check(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

Statement& Statement::bind(int index, double value) {
  check(sqlite3_bind_double(stmt_, index, value));
  return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go right after the
  // call.
  check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
  return *this;
}

Statement& Statement::bind_blob(int index, const void* data, int size) {
  check(sqlite3_bind_blob(stmt_, index, data, size, SQLITE_TRANSIENT));
  return *this;
}

Statement& Statement::bind_null(int index) {
  check(sqlite3_bind_null(stmt_, index));
  return *this;
}

bool Statement::step() {
  // Asked before sqlite3_step, because a write's first step is known by the statement not being
  // busy yet.
  if (detail::write_fails(stmt_)) throw Error(SQLITE_FULL, sqlite3_errstr(SQLITE_FULL));
  const int rc = detail::reported(sqlite3_step(stmt_));
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  sqlite3* handle = sqlite3_db_handle(stmt_);
  const std::string message = rc == SQLITE_FULL ? sqlite3_errstr(rc) : sqlite3_errmsg(handle);
  // Makes the statement ready for another run, with its bindings kept; the message was copied
  // first because it belongs to the connection.
  sqlite3_reset(stmt_);
  throw Error(rc, message);
}

void Statement::run() {
  while (step()) {
  }
  reset();
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::string Statement::column_text(int col) const {
  // The text is fetched before its length: fetching may convert the value, and the byte count must
  // be that of the converted text. NULL gives an empty string.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
}

// The view points into SQLite's memory and holds only until the statement is next stepped, reset
// or finalized. NULL and an empty blob look alike here; column_null tells them apart.
std::string_view Statement::column_blob(int col) const {
  const void* data = sqlite3_column_blob(stmt_, col);
  return data ? std::string_view(static_cast<const char*>(data), static_cast<size_t>(sqlite3_column_bytes(stmt_, col)))
              : std::string_view();
}

// --- Scope ------------------------------------------------------------------------------------

namespace {

std::string savepoint(int level) { return "db_scope_" + std::to_string(level); }

// Runs SQL whose failure is moot: undoing what is left after another failure.
void exec_quietly(sqlite3* handle, const std::string& sql) {
  sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr);
}

// Begins the transaction, waiting for another user's: each attempt waits its slice in SQLite's
// busy handler.
void begin_waiting(sqlite3* handle, int busy_ms, Statement& begin) {
  // Each try changes the connection's busy timeout; this puts the usual one back however the
  // function ends.
  struct RestoreBusyWait {
    sqlite3* handle;
    int busy_ms;
    ~RestoreBusyWait() { sqlite3_busy_timeout(handle, busy_ms); }
  } restore{handle, busy_ms};
  int rc = SQLITE_OK;
  const WaitEnd end = wait_for_others([&](std::chrono::milliseconds slice) {
    sqlite3_busy_timeout(handle, static_cast<int>(slice.count()));
    rc = sqlite3_step(begin.handle());
    sqlite3_reset(begin.handle());
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
    // The mask keeps the primary code, so all kinds of busy are tried again: SQLITE_BUSY_SNAPSHOT
    // is 517, and 517 & 0xff is 5, SQLITE_BUSY. Any other failure ends the wait by exception.
    if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY) fail(handle, rc);
    return rc == SQLITE_OK;
  });
  if (end == WaitEnd::RanOut)
    throw Error(rc, "another user's work went on longer than the wait of " +
                        std::to_string(waits().transaction.count()) + " ms for it");
  if (end == WaitEnd::Cancelled) throw Error(SQLITE_BUSY, "the wait for another user's work was cancelled");
}

}  // namespace

// --- Read levels --------------------------------------------------------------------------------

void Database::begin_reading() {
  // Does nothing unless a read level is open and no transaction is, so that callers need not test
  // first.
  if (reading_ || !innermost_reads_ || innermost_ || in_transaction()) return;
  run_scope_statement("BEGIN");
  reading_ = true;
  ++transactions_;
}

void Database::end_reading() noexcept {
  if (!reading_) return;
  reading_ = false;
  X_DEBUG_CHECK(sqlite3_txn_state(handle_, nullptr) != SQLITE_TXN_WRITE,
                "a write inside a read transaction, outside a Scope level and a Writing guard");
  // SQLite may have undone the transaction by itself after a failure, and then there is nothing to
  // end.
  if (!in_transaction()) return;
  exec_quietly(handle_, "COMMIT");
  // A COMMIT that failed can leave the transaction open, which would block the next BEGIN.
  if (in_transaction()) exec_quietly(handle_, "ROLLBACK");
}

void Database::begin_writing() {
  // SQLite does not nest BEGIN, so the read transaction has to end first.
  end_reading();
  try {
    X_DEBUG_CHECK(!in_transaction(), "a transaction begun outside a Scope");
    begin_waiting(handle_, busy_ms_, scope_statement("BEGIN IMMEDIATE"));
  } catch (...) {
    // The write did not begin, so read levels still open get a read transaction back before the
    // error goes on.
    begin_reading();
    throw;
  }
  ++transactions_;
}

Reads::Reads(Database& database) : database_(&database), outer_(database.innermost_reads_) {
  // Linked in first, because begin_reading starts nothing without an open read level. On failure
  // it is unlinked by hand, as no destructor runs for an object whose constructor threw.
  database.innermost_reads_ = this;
  try {
    database.begin_reading();
  } catch (...) {
    database.innermost_reads_ = outer_;
    throw;
  }
}

Reads::~Reads() {
  if (!database_) return;
  X_DEBUG_CHECK(database_->innermost_reads_ == this, "read levels end in the reverse order of beginning");
  database_->innermost_reads_ = outer_;
  // Inner read levels share the one read transaction, which lasts until the outermost of them
  // ends.
  if (!outer_) database_->end_reading();
}

// paused_ is declared last and set before end_reading clears the flag it copies.
Writing::Writing(Database& database) : database_(database), paused_(database.reading()) { database.end_reading(); }

Writing::~Writing() {
  if (!paused_) return;
  try {
    database_.begin_reading();
  } catch (const std::exception&) {
    // The reads that follow run each in a transaction of its own, as outside a read level.
  }
}

// --- Scope ------------------------------------------------------------------------------------

Scope::Scope(Database& database) : database_(&database), outer_(database.innermost_), level_(database.depth() + 1) {
  if (level_ == 1) {
    database.begin_writing();
  } else {
    // Outside a transaction SAVEPOINT would begin one of its own, so a level inside an undone
    // transaction is refused.
    if (!database.in_transaction()) throw Error(SQLITE_ABORT, "the transaction was undone after a failure");
    database.run_scope_statement("SAVEPOINT " + savepoint(level_));
  }
  // Linked only once the SQL has succeeded, so a level that could not begin leaves the chain as it
  // was.
  database.innermost_ = this;
}

Scope::~Scope() {
  if (!open_) return;
  try {
    rollback();
  } catch (const std::exception&) {
    // The level has ended; a failure while undoing it (in the hook, too) leaves nothing to do.
  }
}

Database& Scope::innermost() const {
  X_DEBUG_CHECK(open_, "a Scope level ended twice");
  X_DEBUG_CHECK(!database_ || database_->innermost_ == this, "Scope levels end in the reverse order of beginning");
  if (!open_) throw Error(SQLITE_MISUSE, "the transaction level has ended");
  if (!database_) throw Error(SQLITE_MISUSE, "the database of the transaction is closed");
  return *database_;
}

void Scope::end() {
  open_ = false;
  if (database_) database_->innermost_ = outer_;
}

void Scope::commit() {
  Database& database = innermost();
  if (!database.in_transaction()) throw Error(SQLITE_ABORT, "the transaction was undone after a failure");
  database.run_scope_statement(level_ == 1 ? "COMMIT" : "RELEASE " + savepoint(level_));
  // A COMMIT or RELEASE that throws does not get here: the level stays open, and its destructor
  // rolls it back.
  end();
  if (level_ == 1) database.begin_reading();
}

void Scope::rollback() {
  if (!database_) {
    end();
    return;
  }
  Database& database = innermost();
  // Ended before any SQL runs, so that the destructor does not roll back a second time after a
  // throw. The hook thus sees the depth around this level: 1 when level 2 is undone.
  end();
  if (level_ > 1 && database.in_transaction()) {
    const std::string name = savepoint(level_);
    try {
      database.run_scope_statement("ROLLBACK TO " + name);
      if (database.rollback_hook_) database.rollback_hook_();
      // ROLLBACK TO leaves the savepoint in place; releasing it after the hook passes the hook's
      // writes to the level around.
      database.run_scope_statement("RELEASE " + name);
    } catch (...) {
      // Also undoes what the hook wrote before it failed.
      exec_quietly(database.handle(), "ROLLBACK TO " + name + "; RELEASE " + name);
      throw;
    }
    return;
  }
  // The outermost level, or any level once the database undid the whole transaction after a
  // failure: the hook runs in a transaction of its own. Read levels read on when no level is left.
  struct ReadOn {
    Database& database;
    ~ReadOn() {
      // An inner level also comes this way when SQLite undid the transaction; outer levels are
      // then still open, and reading waits for the last of them to end.
      if (database.depth() > 0) return;
      try {
        database.begin_reading();
      } catch (const std::exception&) {
        // The reads that follow run each in a transaction of its own, as outside a read level.
      }
    }
  } read_on{database};
  if (database.in_transaction()) database.run_scope_statement("ROLLBACK");
  if (!database.rollback_hook_) return;
  begin_waiting(database.handle(), database.busy_ms_, database.scope_statement("BEGIN IMMEDIATE"));
  ++database.transactions_;
  try {
    // depth() can be 0 here although a transaction is open, so the hook must write without a
    // Scope: that would be level 1, and its BEGIN would fail inside this transaction.
    database.rollback_hook_();
    database.run_scope_statement("COMMIT");
  } catch (...) {
    exec_quietly(database.handle(), "ROLLBACK");
    throw;
  }
}

}  // namespace db

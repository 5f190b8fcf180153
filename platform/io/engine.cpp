#include "platform/io/engine.h"

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/base/date.h"
#include "platform/base/debug.h"
#include "platform/base/fatal.h"
#include "platform/base/paths.h"
#include "platform/db/company.h"

namespace xio::detail {

// --- Processes ------------------------------------------------------------------------------

namespace {

std::string read_first_line(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// Start time (field 22 of /proc/<pid>/stat) of a live process; nullopt for a process that is
// gone or a zombie.
std::optional<int64_t> start_time(int64_t pid) {
  const std::string stat = read_first_line("/proc/" + std::to_string(pid) + "/stat");
  // The command name (field 2) may hold blanks and parentheses: fields after it follow the last ')'.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(stat.substr(close + 1));
  std::string state;
  rest >> state;  // field 3
  if (state == "Z" || state == "X") return std::nullopt;
  std::string field;
  for (int n = 4; n <= 22 && rest >> field; ++n) {
    if (n == 22) {
      int64_t value = 0;
      if (std::from_chars(field.data(), field.data() + field.size(), value).ec != std::errc()) return std::nullopt;
      return value;
    }
  }
  return std::nullopt;
}

std::function<int64_t()> lease_clock;  // empty: the system clock

}  // namespace

const ProcessId& this_process() {
  static ProcessId id;
  // A forked child is another process: it finds out who it is again.
  if (id.pid != getpid()) {
    id.pid = getpid();
    id.start = start_time(id.pid).value_or(0);
    id.boot = read_first_line("/proc/sys/kernel/random/boot_id");
    id.host = read_first_line("/proc/sys/kernel/hostname");
  }
  return id;
}

int64_t lease_now() {
  if (lease_clock) return lease_clock();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void set_lease_clock(std::function<int64_t()> now) { lease_clock = std::move(now); }

bool process_alive(const ProcessId& process, int64_t lease_until) {
  const ProcessId& me = this_process();
  if (process.host != me.host) return lease_now() < lease_until;
  if (process.boot != me.boot) return false;  // the machine restarted since
  if (process.pid == me.pid) return process.start == me.start;
  const auto start = start_time(process.pid);
  return start && *start == process.start;  // a new process may have the dead one's id
}

// --- Engine ---------------------------------------------------------------------------------

HeaderState* OpenFile::header(int n) {
  for (auto& h : headers)
    if (h.layout->number == n) return &h;
  return nullptr;
}

Settings& settings() {
  static Settings s{x_resource_path("dictionaries"), {}};
  return s;
}

namespace {
std::unique_ptr<Engine> instance;  // Engine::current_

// A lock's owner, its lease (0 for an owner without one) and the file number holding it.
constexpr const char* kFindLock =
    "SELECT l.host, l.boot, l.pid, l.start, l.holder, coalesce(o.lease_until, 0) FROM xio_locks l"
    " LEFT JOIN xio_owners o USING(host, boot, pid, start) WHERE l.file = ?1 AND l.area = ?2 AND l.row = ?3";
}  // namespace

Engine::Engine(db::Database& db) : db_(&db), generation_(db::Company::generation()) {
  db.set_rollback_hook([this] { after_rollback(*this); });
}

Engine::~Engine() {
  // The database may outlive the engine (the process ends): its rollbacks reach here no more.
  // A database closed before has taken the hook and the open level's end with it.
  if (db::Company::is_open() && db::Company::generation() == generation_)
    db::Company::database().set_rollback_hook(nullptr);
}

Engine* Engine::renew(db::Database& database) {
  instance.reset();  // the old engine first: it leaves the database it served as it found it
  instance.reset(new Engine(database));
  current_ = instance.get();
  return current_;
}

db::Statement& Engine::statement(std::string_view sql) {
  auto it = statements_.find(sql);
  if (it == statements_.end()) it = statements_.emplace(std::string(sql), db_->prepare(sql)).first;
  return it->second;
}

int64_t Engine::data_version() {
  if (!data_version_.handle()) data_version_ = db_->prepare("PRAGMA data_version");
  data_version_.step();
  const int64_t version = data_version_.column_int(0);
  data_version_.reset();
  return version;
}

// --- Transaction states (the machine at the top of engine.h) ---------------------------------

void Engine::move_to(Tx next, int depth) {
  X_DEBUG_CHECK(scope_.has_value() == (tx_ != Tx::None), "the engine's level goes with its state");
  const bool allowed = (tx_ == Tx::None && next == Tx::Data && depth == 0) ||
                       (tx_ == Tx::Data && next == Tx::None && depth == 0) ||
                       (tx_ == Tx::None && next == Tx::Writes && depth == 1) ||
                       (tx_ == Tx::Writes && next == Tx::Writes && depth >= 1 && std::abs(depth - write_depth_) == 1) ||
                       (tx_ == Tx::Writes && next == Tx::None && write_depth_ == 1 && depth == 0);
  X_DEBUG_CHECK(allowed, "a transition the engine's transaction states do not have");
  tx_ = next;
  write_depth_ = depth;
}

void Engine::begin_level() {
  try {
    scope_.emplace(*db_);
  } catch (const db::Error&) {
    tx_ = Tx::None;
    write_depth_ = 0;
    throw;
  }
}

void Engine::end_level(bool keep) {
  try {
    if (keep)
      scope_->commit();
    else
      scope_->rollback();
  } catch (const db::Error&) {
    scope_.reset();  // a failed commit rolls back
    throw;
  }
  scope_.reset();
}

void Engine::begin_data() {
  move_to(Tx::Data, 0);
  begin_level();
}

void Engine::end_data(bool keep) {
  move_to(Tx::None, 0);
  end_level(keep);
}

void Engine::begin_writes() {
  const bool open = tx_ == Tx::Writes;
  move_to(Tx::Writes, write_depth_ + 1);
  if (!open) begin_level();
}

void Engine::end_writes() {
  move_to(write_depth_ > 1 ? Tx::Writes : Tx::None, write_depth_ - 1);
  if (tx_ == Tx::None) end_level(true);
}

void Engine::begin_reads() {
  if (read_depth_ == 0) reads_.emplace(*db_);
  ++read_depth_;
}

void Engine::end_reads() {
  if (read_depth_ == 0) return;  // begun with the engine of a company closed since
  if (--read_depth_ == 0) reads_.reset();
}

short Engine::check_catalog() {
  if (catalog_status_ >= 0) return catalog_status_;
  try {
    db::Statement present =
        db_->prepare("SELECT count(*) FROM sqlite_schema WHERE type = 'table'"
                     " AND name IN ('xio_files', 'xio_locks', 'xio_owners', 'xio_notes')");
    present.step();
    // A catalog of an earlier build gains the owners (its locks have no lease) and the notes.
    if (present.column_int(0) < 4) {
      db::Writing outside_reads(*db_);
      db_->exec(
          "CREATE TABLE IF NOT EXISTS xio_files(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE NOCASE,"
          " kind TEXT NOT NULL, version INTEGER NOT NULL, dictionary TEXT NOT NULL);"
          "CREATE TABLE IF NOT EXISTS xio_locks(file INTEGER NOT NULL, area INTEGER NOT NULL, row INTEGER NOT NULL,"
          " host TEXT NOT NULL, boot TEXT NOT NULL, pid INTEGER NOT NULL, start INTEGER NOT NULL,"
          " holder INTEGER NOT NULL,"
          " PRIMARY KEY(file, area, row)) WITHOUT ROWID;"
          "CREATE TABLE IF NOT EXISTS xio_owners(host TEXT NOT NULL, boot TEXT NOT NULL, pid INTEGER NOT NULL,"
          " start INTEGER NOT NULL, lease_until INTEGER NOT NULL, PRIMARY KEY(host, boot, pid, start)) WITHOUT ROWID;"
          "CREATE TABLE IF NOT EXISTS xio_notes(file INTEGER NOT NULL, type INTEGER NOT NULL, record INTEGER NOT NULL,"
          " kind INTEGER NOT NULL, position INTEGER NOT NULL, text TEXT NOT NULL,"
          " PRIMARY KEY(file, type, record, kind, position)) WITHOUT ROWID");
    }
    // Tables of another program under these names make the database foreign.
    statement("SELECT id, kind, version, dictionary FROM xio_files WHERE name = ?1");
    statement(kFindLock);
    catalog_status_ = XIO_OK;
  } catch (const db::Error& error) {
    const int code = error.code() & 0xff;
    if (code == SQLITE_ERROR) {
      x_log("XIO", std::string("the company database is not one of this system: ") + error.what());
      catalog_status_ = XIO_INCOMPATIBLE;
    } else {
      return status_of(error, false);  // may pass (a busy database): not remembered
    }
  }
  return catalog_status_;
}

OpenFile& Engine::add_file(std::unique_ptr<OpenFile> file) {
  size_t slot = 0;
  while (slot < files.size() && files[slot]) ++slot;
  if (slot == files.size()) files.emplace_back();
  file->number = static_cast<short>(slot + 1);
  files[slot] = std::move(file);
  return *files[slot];
}

void Engine::close_file(OpenFile& file) {
  try {
    db::Writing outside_reads(*db_);
    release_all_locks(*this, file);
  } catch (const db::Error& error) {
    x_log("XIO", "locks of " + file.name + " not released: " + error.what());
  }
  for (auto it = saved.begin(); it != saved.end();)
    it = it->second.file == file.number ? saved.erase(it) : std::next(it);
  files[static_cast<size_t>(file.number - 1)].reset();
  while (!files.empty() && !files.back()) files.pop_back();
}

void Engine::close_all() {
  for (auto& f : files)
    if (f) close_file(*f);
}

short unexpected(const std::exception& error) {
  x_log("XIO", std::string("unexpected failure: ") + error.what());
  return XIO_ERROR;
}

short status_of(const db::Error& error, bool write) {
  switch (error.code() & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return XIO_BUSY;
    case SQLITE_FULL:
      return XIO_DISK_FULL;
    case SQLITE_READONLY:
      return XIO_WRITE_PROTECTED;
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return XIO_NOT_AUTHORIZED;
    case SQLITE_CONSTRAINT:
      if (error.code() == SQLITE_CONSTRAINT_UNIQUE || error.code() == SQLITE_CONSTRAINT_PRIMARYKEY)
        return XIO_DUPLICATE;
      break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_ERROR:  // a table or column the catalog promises is missing
      x_log("XIO", std::string("data file damaged: ") + error.what());
      return XIO_CORRUPT;
    default:
      break;
  }
  x_log("XIO", std::string(write ? "write" : "read") + " failed: " + error.what());
  return XIO_ERROR;
}

// --- Locks ----------------------------------------------------------------------------------

namespace {

enum class Holder { None, This, Other };

// Binds a lock owner (this process unless told): host, boot, pid, start from parameter first on.
void bind_owner(db::Statement& s, int first, const ProcessId& owner = this_process()) {
  s.bind(first, owner.host).bind(first + 1, owner.boot).bind(first + 2, owner.pid).bind(first + 3, owner.start);
}

// Renews this process's lease once half of it has run, and forgets the owners whose lease ran
// out holding no lock (processes that released theirs). A process renews only while it uses
// locks: it runs no thread of its own to do so.
void renew_lease(Engine& engine) {
  const int64_t now = lease_now();
  const int64_t lease = db::waits().lock_lease.count();
  if (engine.lease_until - now > lease / 2) return;
  db::Statement& renew = engine.statement(
      "INSERT INTO xio_owners(host, boot, pid, start, lease_until) VALUES(?1, ?2, ?3, ?4, ?5)"
      " ON CONFLICT(host, boot, pid, start) DO UPDATE SET lease_until = excluded.lease_until");
  bind_owner(renew, 1);
  renew.bind(5, now + lease).run();
  db::Statement& forget = engine.statement(
      "DELETE FROM xio_owners WHERE lease_until <= ?1 AND NOT EXISTS(SELECT 1 FROM xio_locks l"
      " WHERE l.host = xio_owners.host AND l.boot = xio_owners.boot AND l.pid = xio_owners.pid"
      " AND l.start = xio_owners.start)");
  forget.bind(1, now).run();
  engine.lease_until = now + lease;
}

// Who holds a lock. A lock of a process that is gone is deleted with all that process's locks.
Holder lock_holder(Engine& engine, OpenFile& file, int area, int64_t row) {
  renew_lease(engine);
  db::Statement& find = engine.statement(kFindLock);
  find.bind(1, file.id).bind(2, area).bind(3, row);
  if (!find.step()) {
    find.reset();
    return Holder::None;
  }
  const ProcessId owner{find.column_text(0), find.column_text(1), find.column_int(2), find.column_int(3)};
  const int64_t holder = find.column_int(4);
  const int64_t lease_until = find.column_int(5);
  find.reset();
  const ProcessId& me = this_process();
  if (owner.host == me.host && owner.boot == me.boot && owner.pid == me.pid && owner.start == me.start)
    return holder == file.number ? Holder::This : Holder::Other;
  if (process_alive(owner, lease_until)) return Holder::Other;
  for (const char* sql : {"DELETE FROM xio_locks WHERE host = ?1 AND boot = ?2 AND pid = ?3 AND start = ?4",
                          "DELETE FROM xio_owners WHERE host = ?1 AND boot = ?2 AND pid = ?3 AND start = ?4"}) {
    db::Statement& drop = engine.statement(sql);
    bind_owner(drop, 1, owner);
    drop.run();
  }
  x_log("XIO", "released the locks of " +
                   (owner.host == me.host ? "ended process " + std::to_string(owner.pid)
                                          : "process " + std::to_string(owner.pid) + " of " + owner.host +
                                                ", whose lease ran out"));
  return Holder::None;
}

}  // namespace

short acquire_lock(Engine& engine, OpenFile& file, int area, int64_t row) {
  switch (lock_holder(engine, file, area, row)) {
    case Holder::Other:
      return XIO_LOCKED;
    case Holder::None: {
      db::Statement& add = engine.statement(
          "INSERT INTO xio_locks(file, area, row, host, boot, pid, start, holder)"
          " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
      add.bind(1, file.id).bind(2, area).bind(3, row);
      bind_owner(add, 4);
      add.bind(8, file.number).run();
      break;
    }
    case Holder::This:
      break;
  }
  file.locks.insert({area, row});
  return XIO_OK;
}

short check_lock(Engine& engine, OpenFile& file, int area, int64_t row) {
  return lock_holder(engine, file, area, row) == Holder::Other ? XIO_LOCKED : XIO_OK;
}

void release_lock(Engine& engine, OpenFile& file, int area, int64_t row) {
  if (!file.locks.erase({area, row})) return;
  db::Statement& drop = engine.statement(
      "DELETE FROM xio_locks WHERE file = ?1 AND area = ?2 AND row = ?3 AND host = ?4 AND boot = ?5 AND pid = ?6"
      " AND start = ?7 AND holder = ?8");
  drop.bind(1, file.id).bind(2, area).bind(3, row);
  bind_owner(drop, 4);
  drop.bind(8, file.number).run();
}

void release_all_locks(Engine& engine, OpenFile& file) {
  if (file.locks.empty()) return;
  db::Statement& drop = engine.statement(
      "DELETE FROM xio_locks WHERE file = ?1 AND host = ?2 AND boot = ?3 AND pid = ?4 AND start = ?5 AND holder = ?6");
  drop.bind(1, file.id);
  bind_owner(drop, 2);
  drop.bind(6, file.number).run();
  file.locks.clear();
}

void restore_locks(Engine& engine) {
  db::Statement& drop =
      engine.statement("DELETE FROM xio_locks WHERE host = ?1 AND boot = ?2 AND pid = ?3 AND start = ?4");
  bind_owner(drop, 1);
  drop.run();
  db::Statement& add = engine.statement(
      "INSERT OR IGNORE INTO xio_locks(file, area, row, host, boot, pid, start, holder)"
      " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  bool holding = false;
  for (auto& f : engine.files) {
    if (!f) continue;
    for (const auto& [area, row] : f->locks) {
      add.bind(1, f->id).bind(2, area).bind(3, row);
      bind_owner(add, 4);
      add.bind(8, f->number).run();
      holding = true;
    }
  }
  // The rollback may have taken back the last renewal: the lease is as the table holds it, and
  // renewed only when that is due, so that undoing work writes no more than it must.
  db::Statement& lease =
      engine.statement("SELECT lease_until FROM xio_owners WHERE host = ?1 AND boot = ?2 AND pid = ?3 AND start = ?4");
  bind_owner(lease, 1);
  engine.lease_until = lease.step() ? lease.column_int(0) : 0;
  lease.reset();
  if (holding) renew_lease(engine);
}

// --- SQL text and values ----------------------------------------------------------------------

std::string quoted(const std::string& name) { return '"' + name + '"'; }

namespace {
std::string table_name(int64_t file_id, const char* part, int number) {
  char name[48];
  std::snprintf(name, sizeof name, "f%lld_%s%d", static_cast<long long>(file_id), part, number);
  return name;
}
}  // namespace

std::string record_table(int64_t file_id, int type) { return table_name(file_id, "r", type); }

std::string header_table(int64_t file_id, int number) { return table_name(file_id, "h", number); }

std::string key_index(int64_t file_id, int type, int key) {
  return record_table(file_id, type) + "_k" + std::to_string(key);
}

const char* column_declaration(FieldType type) {
  switch (storage_of(type)) {
    case Storage::Text:
    case Storage::Date:
      return "TEXT NOT NULL DEFAULT ''";
    case Storage::Integer:
      return "INTEGER NOT NULL DEFAULT 0";
    case Storage::Real:
      return "REAL NOT NULL DEFAULT 0";
  }
  return "";
}

void bind_cell(db::Statement& statement, int index, const Field& field, const Cell& cell) {
  sqlite3_stmt* s = statement.handle();
  int rc = SQLITE_OK;
  switch (storage_of(field.type)) {
    case Storage::Text:
      // The cell outlives the statement's run.
      rc = sqlite3_bind_text(s, index, cell.text.data(), static_cast<int>(cell.text.size()), SQLITE_STATIC);
      break;
    case Storage::Integer:
      rc = sqlite3_bind_int64(s, index, static_cast<sqlite3_int64>(cell.number));
      break;
    case Storage::Real:
      rc = sqlite3_bind_double(s, index, cell.number);
      break;
    case Storage::Date: {
      // YYYY-MM-DD of a valid date (put_field lets no other in), "" for none.
      const x_date_type& d = cell.date;
      const char iso[10] = {char('0' + d.year / 1000),
                            char('0' + d.year / 100 % 10),
                            char('0' + d.year / 10 % 10),
                            char('0' + d.year % 10),
                            '-',
                            char('0' + d.month / 10),
                            char('0' + d.month % 10),
                            '-',
                            char('0' + d.day / 10),
                            char('0' + d.day % 10)};
      rc = sqlite3_bind_text(s, index, iso, xd_empty_date(d) ? 0 : 10, SQLITE_TRANSIENT);
      break;
    }
  }
  if (rc != SQLITE_OK) throw db::Error(rc, sqlite3_errmsg(sqlite3_db_handle(s)));
}

bool read_cell(db::Statement& statement, int column, const Field& field, Cell& cell) {
  // The connection runs without a mutex (SQLITE_OPEN_NOMUTEX), so the column's value is read
  // where it lies: one call for it instead of one for its type, its text and its length.
  sqlite3_value* value = sqlite3_column_value(statement.handle(), column);
  const int type = sqlite3_value_type(value);
  switch (storage_of(field.type)) {
    case Storage::Text: {
      if (type != SQLITE_TEXT) return false;
      const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
      const int n = sqlite3_value_bytes(value);
      if (n > field.length) return false;
      cell.text.assign(text, static_cast<size_t>(n));
      return true;
    }
    case Storage::Integer:
      if (type != SQLITE_INTEGER) return false;
      cell.number = static_cast<double>(sqlite3_value_int64(value));
      return in_integer_range(field.type, cell.number);
    case Storage::Real:
      if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return false;
      cell.number = sqlite3_value_double(value);
      return true;
    case Storage::Date: {
      if (type != SQLITE_TEXT) return false;
      const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
      const auto date = xd_from_iso(std::string_view(text, static_cast<size_t>(sqlite3_value_bytes(value))));
      if (!date) return false;
      cell.date = *date;
      return true;
    }
  }
  return false;
}

}  // namespace xio::detail

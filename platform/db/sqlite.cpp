#include "platform/db/sqlite.h"

#include "platform/db/faults.h"

namespace db {

namespace {
[[noreturn]] void fail(sqlite3* handle, int rc) {
  throw Error(rc, handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc));
}
}  // namespace

Database Database::open(const std::filesystem::path& path, bool create,
                        const std::function<void(Database&)>& before_writing) {
  sqlite3* handle = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    sqlite3_close_v2(handle);
    throw Error(rc, message + ": " + path.string());
  }
  Database database(handle);
  sqlite3_extended_result_codes(handle, 1);
  sqlite3_busy_timeout(handle, 5000);
  sqlite3_commit_hook(handle, detail::commit_hook, nullptr);
  if (before_writing) before_writing(database);
  database.exec("PRAGMA journal_mode=WAL");
  database.exec("PRAGMA synchronous=FULL");
  database.exec("PRAGMA foreign_keys=ON");
  return database;
}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    sqlite3_close_v2(handle_);
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

Database::~Database() { sqlite3_close_v2(handle_); }

void Database::exec(const char* sql) {
  char* message = nullptr;
  const int rc = detail::reported(sqlite3_exec(handle_, sql, nullptr, nullptr, &message));
  if (rc != SQLITE_OK) {
    std::string text = message && rc != SQLITE_FULL ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    throw Error(rc, text);
  }
}

Statement Database::prepare(std::string_view sql) const {
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v3(handle_, sql.data(), static_cast<int>(sql.size()),
                                    SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) fail(handle_, rc);
  return Statement(stmt);
}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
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
  if (detail::write_fails(stmt_)) throw Error(SQLITE_FULL, sqlite3_errstr(SQLITE_FULL));
  const int rc = detail::reported(sqlite3_step(stmt_));
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  sqlite3* handle = sqlite3_db_handle(stmt_);
  const std::string message = rc == SQLITE_FULL ? sqlite3_errstr(rc) : sqlite3_errmsg(handle);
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
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
}

std::string_view Statement::column_blob(int col) const {
  const void* data = sqlite3_column_blob(stmt_, col);
  return data ? std::string_view(static_cast<const char*>(data), static_cast<size_t>(sqlite3_column_bytes(stmt_, col)))
              : std::string_view();
}

Transaction::Transaction(Database& database, bool immediate) : database_(database) {
  database_.exec(immediate ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction() {
  if (open_) sqlite3_exec(database_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
  database_.exec("COMMIT");
  open_ = false;
}

}  // namespace db

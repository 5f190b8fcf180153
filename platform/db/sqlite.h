// A small RAII layer over the SQLite C API. Every statement binds its parameters; no text is
// ever spliced into SQL.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace db {

// An SQLite failure: the result code and SQLite's message.
class Error : public std::runtime_error {
 public:
  Error(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

class Statement;

class Database {
 public:
  // Opens (and creates, when create is true) a database file in WAL mode with foreign keys on
  // and a busy timeout, so that two processes of one company wait for each other briefly
  // instead of failing. Every commit is on disk when it returns (synchronous=FULL): an
  // acknowledged commit survives a power failure. before_writing runs on the connection before
  // anything is written to the file (the journal mode), so that a caller can refuse a file that
  // is not its own by throwing.
  static Database open(const std::filesystem::path& path, bool create = true,
                       const std::function<void(Database&)>& before_writing = {});
  Database() = default;
  Database(Database&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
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

 private:
  explicit Database(sqlite3* handle) : handle_(handle) {}
  sqlite3* handle_ = nullptr;
};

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

// A transaction that rolls back unless committed. Nested use is not supported: callers that
// may already be inside a transaction use Database::in_transaction to decide.
class Transaction {
 public:
  explicit Transaction(Database& database, bool immediate = true);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();
  void commit();

 private:
  Database& database_;
  bool open_ = true;
};

}  // namespace db

// The yardstick of the benchmarks that store records: plain SQLite inserting the rows the data-file
// engine wrote, with prepared statements into copies of its tables (indexes too), on the same
// connection; and the records of many stored invoices seeded in one transaction from the rows of one.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace benchplain {

inline void exec(sqlite3* db, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql.c_str(), sqlite3_errmsg(db));
    std::abort();
  }
}

inline std::vector<std::string> strings(sqlite3* db, const std::string& sql) {
  std::vector<std::string> out;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql.c_str(), sqlite3_errmsg(db));
    std::abort();
  }
  while (sqlite3_step(s) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
  sqlite3_finalize(s);
  return out;
}

[[noreturn]] inline void fail(sqlite3* db, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", what.c_str(), sqlite3_errmsg(db));
  std::abort();
}

// The highest record id of each record table of the data files ("f<file>_r<type>"): the rows
// written after are those above it.
using Marks = std::map<std::string, long>;
inline Marks marks(sqlite3* db) {
  Marks out;
  for (const std::string& name :
       strings(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name GLOB 'f[0-9]*_r[0-9]*'"))
    out[name] = std::stol(strings(db, "SELECT coalesce(max(xio_id), 0) FROM \"" + name + "\"")[0]);
  return out;
}

// A record table's rows above its mark, and the list of its stored columns (a generated column
// is left to SQLite to compute).
struct Rows {
  std::string table, columns;
  std::vector<std::vector<sqlite3_value*>> rows;
  Rows() = default;
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;
  Rows(Rows&&) = default;
  ~Rows() {
    for (auto& row : rows)
      for (sqlite3_value* v : row) sqlite3_value_free(v);
  }
};

inline std::vector<Rows> rows_after(sqlite3* db, const Marks& before) {
  std::vector<Rows> out;
  for (const auto& [name, mark] : marks(db)) {
    const auto at = before.find(name);
    const long from = at == before.end() ? 0 : at->second;
    if (mark <= from) continue;
    Rows t;
    t.table = name;
    for (const std::string& column : strings(db, "SELECT name FROM pragma_table_xinfo('" + name + "') WHERE hidden = 0"))
      t.columns += (t.columns.empty() ? "\"" : ", \"") + column + "\"";
    sqlite3_stmt* read = nullptr;
    const std::string sql = "SELECT " + t.columns + " FROM \"" + name + "\" WHERE xio_id > ?1 ORDER BY xio_id";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &read, nullptr) != SQLITE_OK) fail(db, sql);
    sqlite3_bind_int64(read, 1, from);
    const int columns = sqlite3_column_count(read);
    while (sqlite3_step(read) == SQLITE_ROW) {
      std::vector<sqlite3_value*> row;
      for (int c = 0; c < columns; ++c) row.push_back(sqlite3_value_dup(sqlite3_column_value(read, c)));
      t.rows.push_back(std::move(row));
    }
    sqlite3_finalize(read);
    out.push_back(std::move(t));
  }
  return out;
}

// Copies of the tables holding rows written after the marks (their own statements with another
// name, indexes too), then those rows inserted again in as many transactions as given (each takes
// its share of every table's rows, in the order they were written). Answers the seconds taken
// and the number of rows.
inline std::pair<double, long> insert_plainly(sqlite3* db, int transactions, const Marks& before = {}) {
  const std::vector<Rows> tables = rows_after(db, before);
  long total = 0;
  std::vector<sqlite3_stmt*> inserts;
  for (const Rows& t : tables) {
    const std::string copy = "plain_" + t.table;
    for (std::string sql : strings(db, "SELECT sql FROM sqlite_master WHERE tbl_name = '" + t.table + "' AND sql IS NOT NULL")) {
      for (size_t at = sql.find(t.table); at != std::string::npos; at = sql.find(t.table, at + copy.size()))
        sql.replace(at, t.table.size(), copy);
      exec(db, sql);
    }
    std::string sql = "INSERT INTO \"" + copy + "\"(" + t.columns + ") VALUES (?";
    for (size_t c = 1; c < t.rows.front().size(); ++c) sql += ", ?";
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v3(db, (sql + ")").c_str(), -1, SQLITE_PREPARE_PERSISTENT, &insert, nullptr) != SQLITE_OK)
      fail(db, sql);
    inserts.push_back(insert);
    total += static_cast<long>(t.rows.size());
  }
  const auto start = std::chrono::steady_clock::now();
  for (int n = 0; n < transactions; ++n) {
    exec(db, "BEGIN");
    for (size_t i = 0; i < tables.size(); ++i) {
      const auto& rows = tables[i].rows;
      for (size_t r = rows.size() * n / transactions; r < rows.size() * (n + 1) / transactions; ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) sqlite3_bind_value(inserts[i], static_cast<int>(c + 1), rows[r][c]);
        if (sqlite3_step(inserts[i]) != SQLITE_DONE) fail(db, tables[i].table);
        sqlite3_reset(inserts[i]);
      }
    }
    exec(db, "COMMIT");
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (sqlite3_stmt* s : inserts) sqlite3_finalize(s);
  return {seconds, total};
}

// Stores `count` more copies of the rows written after the marks (one invoice's records), in one
// transaction: each copy with its own record ids, and each text equal to one of `numbered` made
// that text's prefix and the copy's number (the invoice id, customer and batch, so that the keys
// of every copy are its own).
inline void seed_copies(sqlite3* db, const Marks& before, long count,
                        const std::vector<std::pair<std::string, std::string>>& numbered) {
  const std::vector<Rows> tables = rows_after(db, before);
  exec(db, "BEGIN");
  for (const Rows& t : tables) {
    // Without the record id: SQLite numbers the copies.
    std::string sql = "INSERT INTO \"" + t.table + "\"(" + t.columns.substr(t.columns.find(", ") + 2) + ") VALUES (?";
    for (size_t c = 2; c < t.rows.front().size(); ++c) sql += ", ?";
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v3(db, (sql + ")").c_str(), -1, SQLITE_PREPARE_PERSISTENT, &insert, nullptr) != SQLITE_OK)
      fail(db, sql);
    for (long n = 0; n < count; ++n) {
      for (const auto& row : t.rows) {
        for (size_t c = 1; c < row.size(); ++c) {
          const int at = static_cast<int>(c);
          sqlite3_bind_value(insert, at, row[c]);
          if (sqlite3_value_type(row[c]) != SQLITE_TEXT) continue;
          const std::string_view text = reinterpret_cast<const char*>(sqlite3_value_text(row[c]));
          for (const auto& [from, prefix] : numbered)
            if (text == from) sqlite3_bind_text(insert, at, (prefix + std::to_string(n)).c_str(), -1, SQLITE_TRANSIENT);
        }
        if (sqlite3_step(insert) != SQLITE_DONE) fail(db, t.table);
        sqlite3_reset(insert);
      }
    }
    sqlite3_finalize(insert);
  }
  exec(db, "COMMIT");
}

}  // namespace benchplain

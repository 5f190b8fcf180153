// The yardstick of the benchmarks that store records: plain SQLite inserting the rows the data-file
// engine wrote, with prepared statements into copies of its tables (indexes too), on the same
// connection; and the records of many stored invoices seeded in one transaction from the rows of one.
#pragma once

#include <sqlite3.h>

#include <algorithm>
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

// The stored columns of a table, quoted and separated by commas (a generated column is left to
// SQLite to compute).
inline std::string stored_columns(sqlite3* db, const std::string& table) {
  std::string columns;
  for (const std::string& column : strings(db, "SELECT name FROM pragma_table_xinfo('" + table + "') WHERE hidden = 0"))
    columns += (columns.empty() ? "\"" : ", \"") + column + "\"";
  return columns;
}

// A record table's rows above its mark, and the list of its stored columns.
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
    t.columns = stored_columns(db, name);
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

// An empty copy "plain_<table>" of a table: its own statements under the other name, indexes too.
inline std::string create_copy(sqlite3* db, const std::string& table) {
  const std::string copy = "plain_" + table;
  for (std::string sql : strings(db, "SELECT sql FROM sqlite_master WHERE tbl_name = '" + table + "' AND sql IS NOT NULL")) {
    for (size_t at = sql.find(table); at != std::string::npos; at = sql.find(table, at + copy.size()))
      sql.replace(at, table.size(), copy);
    exec(db, sql);
  }
  return copy;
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
    const std::string copy = create_copy(db, t.table);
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

// The record or header table of the data files that has the column, quoted; with a file name,
// of the file whose name ends in it.
inline std::string table_with(sqlite3* db, const std::string& column, const std::string& file = "") {
  const auto names = strings(
      db, "SELECT m.name FROM sqlite_master m, pragma_table_info(m.name) p, xio_files f WHERE m.type = 'table' AND "
          "(m.name GLOB 'f[0-9]*_r[0-9]*' OR m.name GLOB 'f[0-9]*_h[0-9]*') AND m.name GLOB 'f' || f.id || '_*' AND "
          "p.name = '" + column + "' AND f.name LIKE '%" + file + "'");
  if (names.size() != 1) fail(db, "no single table with " + column);
  return "\"" + names[0] + "\"";
}

// A select's start making the numbers 0 to count - 1 its rows ("... SELECT i FROM n").
inline std::string numbers(int count) {
  return "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count - 1) + ") ";
}

// The record and header tables of the data files.
inline std::vector<std::string> data_tables(sqlite3* db) {
  return strings(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND "
                     "(name GLOB 'f[0-9]*_r[0-9]*' OR name GLOB 'f[0-9]*_h[0-9]*') ORDER BY name");
}

// Copies "plain_<table>" of every record and header table with their rows: the data as they hold
// it before a run whose writes replay_plainly repeats on the copies.
inline void copy_data(sqlite3* db) {
  exec(db, "BEGIN");
  for (const std::string& table : data_tables(db)) {
    const std::string copy = create_copy(db, table), columns = stored_columns(db, table);
    exec(db, "INSERT INTO \"" + copy + "\"(" + columns + ") SELECT " + columns + " FROM \"" + table + "\"");
  }
  exec(db, "COMMIT");
}

// Whether a table and its copy hold the same rows.
inline bool same_as_copy(sqlite3* db, const std::string& table) {
  const std::string columns = stored_columns(db, table), copy = "\"plain_" + table + "\"";
  const std::string differ = "SELECT count(*) FROM (SELECT " + columns + " FROM \"" + table + "\" EXCEPT SELECT " +
                             columns + " FROM " + copy + ") UNION ALL SELECT count(*) FROM (SELECT " + columns +
                             " FROM " + copy + " EXCEPT SELECT " + columns + " FROM \"" + table + "\")";
  for (const std::string& count : strings(db, differ))
    if (count != "0") return false;
  return true;
}

// What a run wrote into the record and header tables since copy_data, done again on the copies
// with plain prepared statements by record id: each row the run deleted, added or changed is read
// (a row it changed, or deleted) and written: deleted, inserted, or its changed columns updated.
// The writes are spread over as many transactions as given (each takes its share of every table's
// writes, in record order). The copies then equal the tables, or the process aborts. Answers the
// seconds taken and the number of rows written.
inline std::pair<double, long> replay_plainly(sqlite3* db, int transactions = 1) {
  struct Write {
    sqlite3_stmt* read = nullptr;  // the row before, by record id; null for a new row
    sqlite3_stmt* write = nullptr;
    std::vector<sqlite3_value*> values;  // of the write; the record id last where a row is read
  };
  std::map<std::string, sqlite3_stmt*> statements;
  const auto statement = [&](const std::string& sql) {
    sqlite3_stmt*& s = statements[sql];
    if (!s && sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) fail(db, sql);
    return s;
  };
  const auto row_of = [&](sqlite3_stmt* s) {
    std::vector<sqlite3_value*> row;
    for (int c = 0; c < sqlite3_column_count(s); ++c) row.push_back(sqlite3_value_dup(sqlite3_column_value(s, c)));
    return row;
  };
  const auto same = [](sqlite3_value* a, sqlite3_value* b) {
    const int type = sqlite3_value_type(a);
    if (type != sqlite3_value_type(b)) return false;
    if (type == SQLITE_INTEGER) return sqlite3_value_int64(a) == sqlite3_value_int64(b);
    if (type == SQLITE_FLOAT) return sqlite3_value_double(a) == sqlite3_value_double(b);
    if (type == SQLITE_NULL) return true;
    const int bytes = sqlite3_value_bytes(a);
    return bytes == sqlite3_value_bytes(b) &&
           std::string_view(static_cast<const char*>(sqlite3_value_blob(a)), static_cast<size_t>(bytes)) ==
               std::string_view(static_cast<const char*>(sqlite3_value_blob(b)), static_cast<size_t>(bytes));
  };
  std::vector<std::vector<Write>> tables;
  for (const std::string& table : data_tables(db)) {
    const std::string copy = "\"plain_" + table + "\"", original = "\"" + table + "\"";
    const std::string columns = stored_columns(db, table);
    const std::vector<std::string> names =
        strings(db, "SELECT name FROM pragma_table_xinfo('" + table + "') WHERE hidden = 0");
    const size_t id = static_cast<size_t>(std::find(names.begin(), names.end(), "xio_id") - names.begin());
    if (id == names.size()) std::abort();
    sqlite3_stmt* read = statement("SELECT " + columns + " FROM " + copy + " WHERE xio_id = ?1");
    std::vector<Write> writes;
    sqlite3_stmt* gone = statement("SELECT xio_id FROM " + copy + " WHERE xio_id NOT IN (SELECT xio_id FROM " +
                                   original + ") ORDER BY xio_id");
    while (sqlite3_step(gone) == SQLITE_ROW)
      writes.push_back({read, statement("DELETE FROM " + copy + " WHERE xio_id = ?1"), row_of(gone)});
    sqlite3_reset(gone);
    sqlite3_stmt* written = statement("SELECT * FROM (SELECT " + columns + " FROM " + original + " EXCEPT SELECT " +
                                      columns + " FROM " + copy + ") ORDER BY xio_id");
    while (sqlite3_step(written) == SQLITE_ROW) {
      std::vector<sqlite3_value*> now = row_of(written);
      sqlite3_bind_value(read, 1, now[id]);
      if (sqlite3_step(read) != SQLITE_ROW) {
        sqlite3_reset(read);
        std::string sql = "INSERT INTO " + copy + "(" + columns + ") VALUES (?";
        for (size_t c = 1; c < now.size(); ++c) sql += ", ?";
        writes.push_back({nullptr, statement(sql + ")"), std::move(now)});
        continue;
      }
      std::vector<sqlite3_value*> before = row_of(read);
      sqlite3_reset(read);
      std::string set;
      std::vector<sqlite3_value*> values;
      for (size_t c = 0; c < now.size(); ++c) {
        if (c == id) continue;
        if (same(now[c], before[c])) {
          sqlite3_value_free(now[c]);
          continue;
        }
        set += (set.empty() ? "\"" : ", \"") + names[c] + "\" = ?" + std::to_string(values.size() + 1);
        values.push_back(now[c]);
      }
      for (sqlite3_value* v : before) sqlite3_value_free(v);
      values.push_back(now[id]);
      writes.push_back({read, statement("UPDATE " + copy + " SET " + set + " WHERE xio_id = ?" +
                                        std::to_string(values.size())),
                        std::move(values)});
    }
    sqlite3_reset(written);
    tables.push_back(std::move(writes));
  }
  long total = 0;
  for (const auto& writes : tables) total += static_cast<long>(writes.size());
  const auto start = std::chrono::steady_clock::now();
  for (int n = 0; n < transactions; ++n) {
    exec(db, "BEGIN");
    for (const auto& writes : tables) {
      for (size_t w = writes.size() * n / transactions; w < writes.size() * (n + 1) / transactions; ++w) {
        const Write& write = writes[w];
        if (write.read) {
          sqlite3_bind_value(write.read, 1, write.values.back());
          if (sqlite3_step(write.read) != SQLITE_ROW) fail(db, "a row to replay");
          sqlite3_reset(write.read);
        }
        for (size_t c = 0; c < write.values.size(); ++c)
          sqlite3_bind_value(write.write, static_cast<int>(c + 1), write.values[c]);
        if (sqlite3_step(write.write) != SQLITE_DONE) fail(db, "a replayed write");
        sqlite3_reset(write.write);
      }
    }
    exec(db, "COMMIT");
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (auto& writes : tables)
    for (Write& write : writes)
      for (sqlite3_value* v : write.values) sqlite3_value_free(v);
  for (auto& [sql, s] : statements) sqlite3_finalize(s);
  for (const std::string& table : data_tables(db))
    if (!same_as_copy(db, table)) {
      std::fprintf(stderr, "the replay left %s other than the run did\n", table.c_str());
      std::abort();
    }
  return {seconds, total};
}

}  // namespace benchplain

// Storing invoices through the AR common library (AR_UPDATE_ARA_INFORMATION) against plain
// SQLite inserting the same rows into tables of the same columns and indexes, in one run.
// 10,000 invoices of five lines: per invoice a status, an activity, five distributions and five
// transactions. The library stores each invoice in a data-file transaction of its own, as an
// entry task does, or all in one transaction of the caller; the plain side inserts the same rows
// in as many transactions, on the same connection (WAL, synchronous=FULL). Reported: both rates
// and their ratio (plain time / library time; 1 is as fast as plain SQLite).
// A second benchmark stores 1,000 invoices, each in a transaction of its own, after many are
// stored already: the time per store stays flat while the files grow (keys found by index).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/date.h"
#include "platform/db/company.h"
#include "platform/io/io.h"
#include "suite/arcommon/arcommon.h"
#include "suite/arcommon/fixture/fixture.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kInvoices = 10000;
constexpr int kLines = 5;

template <size_t N>
void put_text(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

class Company {
 public:
  Company() {
    folder_ = fs::temp_directory_path() / ("bench_arcommon_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    db::Company::open(folder_, db::FolderMissing::Create);
    arEntryFiles files;
    files.master = open(AR_OPEN_MASTER_FILE, 0);
    files.activity = open(AR_OPEN_ACTIVITY_FILE, 1);
    files.transaction = open(AR_OPEN_TRANSACTION_FILE, 2);
    context_ = ar_new_entry_context(files, 3001, AR_SOURCE_INVOICES, "BENCH");
  }
  ~Company() {
    ar_free_entry_context(context_);
    xio_close_all();
    db::Company::close();
    fs::remove_all(folder_);
  }
  Company(const Company&) = delete;
  Company& operator=(const Company&) = delete;

  // Stores invoices first to first + count - 1 one by one, each in a data-file transaction of
  // its own, or all inside one transaction of the caller; answers the seconds taken.
  double store_invoices(int first, int count, bool one_transaction) {
    std::vector<arTransactionNode> lines(kLines);
    arActivityNode node{};
    const auto start = Clock::now();
    if (one_transaction && xio_start_transaction() != 0) std::abort();
    for (int i = first; i < first + count; ++i) {
      fill_invoice(i, node, lines);
      context_->current = &node;
      if (AR_UPDATE_ARA_INFORMATION(context_, 0, nullptr, 0, 0) != 0) std::abort();
      context_->next_entry_line += 1;
    }
    if (one_transaction && xio_commit_transaction() != 0) std::abort();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    context_->current = nullptr;
    return seconds;
  }

  sqlite3* handle() { return db::Company::database().handle(); }

 private:
  static short open(short (*opener)(arFileOpenRequest*, short, short), short kind) {
    arFileOpenRequest request{};
    request.kind = kind;
    if (opener(&request, 0, 0) != 0) std::abort();
    return request.file;
  }

  static void fill_invoice(int i, arActivityNode& node, std::vector<arTransactionNode>& lines) {
    node = arActivityNode{};
    put_text(node.ACUST, "C" + std::to_string(i % 500));
    node.ASTYPE = AR_STATUS_INVOICE;
    node.ADATE = {2024, static_cast<short>(1 + i % 12), static_cast<short>(1 + i % 28)};
    node.ATYPE = AR_ACTIVITY_INVOICE;
    node.ASTAT = AR_ACTIVITY_UNPOSTED;
    put_text(node.AINV, std::to_string(100000 + i));
    node.AINVDAT = node.AACTDAT = node.ADUEDAT = node.ADATE;
    put_text(node.ADESC, "Progress billing");
    node.state = AR_NODE_ADDED;
    for (int l = 0; l < kLines; ++l) {
      arTransactionNode& line = lines[l];
      line = arTransactionNode{};
      std::memcpy(line.TCUST, node.ACUST, sizeof line.TCUST);
      line.TYPE = AR_TRAN_INVOICE;
      line.TATYPE = static_cast<short>(1 + l);
      std::memcpy(line.TINV, node.AINV, sizeof line.TINV);
      line.TREFDAT = line.TADATE = node.ADATE;
      line.TAMT = 10000 + 137 * l + i % 97;
      line.retainage = l == 0 ? 1000 : 0;
      put_text(line.TDA, "1200-00");
      put_text(line.TCA, "4000-00");
      put_text(line.TDESC, "Line " + std::to_string(l + 1));
      line.state = AR_LINE_ADDED;
      line.previous = l ? &lines[l - 1] : nullptr;
      line.next = l + 1 < kLines ? &lines[l + 1] : nullptr;
      node.AAMT += line.TAMT;
      node.ARETHLD += line.retainage;
    }
    node.lines = &lines[kLines - 1];
  }

  fs::path folder_;
  arActivityInfo* context_ = nullptr;
};

void exec(sqlite3* db, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", sql.c_str(), sqlite3_errmsg(db));
    std::abort();
  }
}

std::vector<std::string> strings(sqlite3* db, const std::string& sql) {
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

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", what.c_str(), sqlite3_errmsg(db));
  std::abort();
}

// The plain side: copies of the tables the library wrote (their own statements with another
// name, indexes too), then the same rows inserted again with prepared statements, in one
// transaction or in one per invoice (each takes its share of every table's rows, in the order
// the library wrote them). Answers the seconds taken and the number of rows.
std::pair<double, long> insert_plainly(sqlite3* db, bool one_transaction) {
  struct Table {
    std::string name, copy;
    std::vector<std::vector<sqlite3_value*>> rows;
  };
  std::vector<Table> tables;
  // The record tables of the data files ("f<file>_r<type>") that hold rows.
  for (const std::string& name :
       strings(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name GLOB 'f[0-9]*_r[0-9]*'")) {
    if (strings(db, "SELECT count(*) FROM \"" + name + "\"")[0] != "0") tables.push_back({name, "plain_" + name, {}});
  }
  long total = 0;
  std::vector<sqlite3_stmt*> inserts;
  for (Table& t : tables) {
    for (std::string sql : strings(db, "SELECT sql FROM sqlite_master WHERE tbl_name = '" + t.name + "' AND sql IS NOT NULL")) {
      for (size_t at = sql.find(t.name); at != std::string::npos; at = sql.find(t.name, at + t.copy.size()))
        sql.replace(at, t.name.size(), t.copy);
      exec(db, sql);
    }
    // The stored columns (a generated column is left to the copy to compute).
    std::string list;
    for (const std::string& column :
         strings(db, "SELECT name FROM pragma_table_xinfo('" + t.name + "') WHERE hidden = 0"))
      list += (list.empty() ? "\"" : ", \"") + column + "\"";
    sqlite3_stmt* read = nullptr;
    sqlite3_prepare_v2(db, ("SELECT " + list + " FROM \"" + t.name + "\"").c_str(), -1, &read, nullptr);
    const int columns = sqlite3_column_count(read);
    while (sqlite3_step(read) == SQLITE_ROW) {
      std::vector<sqlite3_value*> row;
      for (int c = 0; c < columns; ++c) row.push_back(sqlite3_value_dup(sqlite3_column_value(read, c)));
      t.rows.push_back(std::move(row));
    }
    sqlite3_finalize(read);
    std::string sql = "INSERT INTO \"" + t.copy + "\"(" + list + ") VALUES (?";
    for (int c = 1; c < columns; ++c) sql += ", ?";
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v3(db, (sql + ")").c_str(), -1, SQLITE_PREPARE_PERSISTENT, &insert, nullptr) != SQLITE_OK)
      fail(db, sql);
    inserts.push_back(insert);
    total += static_cast<long>(t.rows.size());
  }
  const auto start = Clock::now();
  const int transactions = one_transaction ? 1 : kInvoices;
  for (int n = 0; n < transactions; ++n) {
    exec(db, "BEGIN");
    for (size_t i = 0; i < tables.size(); ++i) {
      const auto& rows = tables[i].rows;
      for (size_t r = rows.size() * n / transactions; r < rows.size() * (n + 1) / transactions; ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c)
          sqlite3_bind_value(inserts[i], static_cast<int>(c + 1), rows[r][c]);
        if (sqlite3_step(inserts[i]) != SQLITE_DONE) fail(db, tables[i].copy);
        sqlite3_reset(inserts[i]);
      }
    }
    exec(db, "COMMIT");
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  for (sqlite3_stmt* s : inserts) sqlite3_finalize(s);
  for (Table& t : tables)
    for (auto& row : t.rows)
      for (sqlite3_value* v : row) sqlite3_value_free(v);
  return {seconds, total};
}

void BM_StoreInvoices(benchmark::State& state) {
  for (auto _ : state) {
    Company company;
    const bool one_transaction = state.range(0) == 1;
    const double library = company.store_invoices(0, kInvoices, one_transaction);
    const auto [plain, rows] = insert_plainly(company.handle(), one_transaction);
    state.SetIterationTime(library + plain);
    state.counters["invoices"] = kInvoices;
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["library_invoices_per_s"] = kInvoices / library;
    state.counters["plain_invoices_per_s"] = kInvoices / plain;
    state.counters["ratio"] = plain / library;
  }
}

// Argument: the invoices stored before (in transactions of 10,000, untimed). Reported: the time
// of one store in a transaction of its own, and of one among 1,000 in a single transaction
// (without the commit's wait for the disk, where a growing search would show first).
void BM_StoreAmongStored(benchmark::State& state) {
  constexpr int kTimed = 1000;
  constexpr int kFillTransaction = 10000;
  const int stored = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Company company;
    for (int first = 0; first < stored; first += kFillTransaction)
      company.store_invoices(first, std::min(kFillTransaction, stored - first), true);
    const double own = company.store_invoices(stored, kTimed, false);
    const double shared = company.store_invoices(stored + kTimed, kTimed, true);
    state.SetIterationTime(own);
    state.counters["stored"] = stored;
    state.counters["ms_per_store"] = own * 1000 / kTimed;
    state.counters["ms_per_store_one_transaction"] = shared * 1000 / kTimed;
  }
}

}  // namespace

// Argument 0: each invoice in its own data-file transaction (as an entry task stores them);
// 1: all invoices inside one transaction of the caller. The plain side does as many.
BENCHMARK(BM_StoreInvoices)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StoreAmongStored)->Arg(0)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();

// Throughput of the data-file engine against plain prepared SQLite statements doing the same
// rows with the same columns and indexes in the same company database, in one run. Each
// benchmark reports both rates and their ratio (engine / plain; 1 is as fast as plain SQLite).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/date.h"
#include "platform/db/company.h"
#include "platform/io/io.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr short kRow = 1;
constexpr int kRowsInTransaction = 20000;
constexpr int kRowsAutocommit = 2000;

struct Row {
  std::string code, name, city;
  int64_t balance, limit;
  x_date_type opened;
  std::string opened_iso;
  int kind;
  double rate;
};

// Rows in a shuffled key order; names repeat, so key 1 holds equal keys.
std::vector<Row> make_rows(int n) {
  std::mt19937 random(42);
  std::vector<Row> rows;
  for (int i = 0; i < n; ++i) {
    char code[16], name[32];
    std::snprintf(code, sizeof code, "C%07d", i);
    std::snprintf(name, sizeof name, "Customer name %03d", static_cast<int>(random() % 500));
    const x_date_type opened{static_cast<short>(2000 + random() % 26), static_cast<short>(1 + random() % 12),
                             static_cast<short>(1 + random() % 28)};
    rows.push_back({code, name, "Springfield", static_cast<int64_t>(random() % 10000000),
                    static_cast<int64_t>(random() % 1000) * 100, opened, xd_to_iso(opened),
                    static_cast<int>(1 + random() % 3), (random() % 100000) / 10000.0});
  }
  std::shuffle(rows.begin(), rows.end(), random);
  return rows;
}

sqlite3_stmt* prepare(const char* sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v3(db::Company::database().handle(), sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) !=
      SQLITE_OK)
    std::abort();
  return s;
}

void exec(const char* sql) { db::Company::database().exec(sql); }

// The plain side: the table the engine builds for the same dictionary, written by hand.
class Plain {
 public:
  void create() {
    exec("DROP TABLE IF EXISTS plain");
    exec(
        "CREATE TABLE plain(id INTEGER PRIMARY KEY, CODE TEXT NOT NULL, NAME TEXT NOT NULL, CITY TEXT NOT NULL,"
        " BAL INTEGER NOT NULL, LIM INTEGER NOT NULL, OPENED TEXT NOT NULL, KIND INTEGER NOT NULL,"
        " RATE REAL NOT NULL)");
    exec("CREATE UNIQUE INDEX plain_k0 ON plain(CODE)");
    exec("CREATE INDEX plain_k1 ON plain(NAME)");
    finalize();
    insert_ = prepare(
        "INSERT INTO plain(CODE, NAME, CITY, BAL, LIM, OPENED, KIND, RATE) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    select_ = prepare("SELECT CODE, NAME, CITY, BAL, LIM, OPENED, KIND, RATE FROM plain WHERE CODE = ?1");
    scan_ = prepare("SELECT CODE, NAME, CITY, BAL, LIM, OPENED, KIND, RATE FROM plain ORDER BY NAME");
  }
  ~Plain() { finalize(); }

  void write(const Row& r) {
    sqlite3_bind_text(insert_, 1, r.code.data(), static_cast<int>(r.code.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert_, 2, r.name.data(), static_cast<int>(r.name.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert_, 3, r.city.data(), static_cast<int>(r.city.size()), SQLITE_STATIC);
    sqlite3_bind_int64(insert_, 4, r.balance);
    sqlite3_bind_int64(insert_, 5, r.limit);
    sqlite3_bind_text(insert_, 6, r.opened_iso.data(), static_cast<int>(r.opened_iso.size()), SQLITE_STATIC);
    sqlite3_bind_int(insert_, 7, r.kind);
    sqlite3_bind_double(insert_, 8, r.rate);
    if (sqlite3_step(insert_) != SQLITE_DONE) std::abort();
    sqlite3_reset(insert_);
  }

  double read(const std::string& code) {
    sqlite3_bind_text(select_, 1, code.data(), static_cast<int>(code.size()), SQLITE_STATIC);
    if (sqlite3_step(select_) != SQLITE_ROW) std::abort();
    const double sum = take_row(select_);
    sqlite3_reset(select_);
    return sum;
  }

  double scan() {
    double sum = 0;
    while (sqlite3_step(scan_) == SQLITE_ROW) sum += take_row(scan_);
    sqlite3_reset(scan_);
    return sum;
  }

 private:
  // Hands every column out as a caller would keep it.
  static double take_row(sqlite3_stmt* s) {
    char text[4][X_ALPHA_LEN + 1];
    const int text_columns[] = {0, 1, 2, 5};
    for (int i = 0; i < 4; ++i) {
      const int n = sqlite3_column_bytes(s, text_columns[i]);
      std::memcpy(text[i], sqlite3_column_text(s, text_columns[i]), static_cast<size_t>(n));
      text[i][n] = '\0';
    }
    benchmark::DoNotOptimize(text);
    return static_cast<double>(sqlite3_column_int64(s, 3) + sqlite3_column_int64(s, 4) + sqlite3_column_int(s, 6)) +
           sqlite3_column_double(s, 7);
  }
  void finalize() {
    for (sqlite3_stmt* s : {insert_, select_, scan_}) sqlite3_finalize(s);
    insert_ = select_ = scan_ = nullptr;
  }
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* scan_ = nullptr;
};

// The engine side: the same rows through xio_* calls and value records.
class Engine {
 public:
  void create() {
    if (file_) xio_remove_file(file_);
    xio_open_def def;
    xio_init_open_def(&def, (db::Company::folder() / "ROWS.BEN").string(), XIO_UPDATE, 1, "bench_rows");
    if (xio_open_file(&def) != 0) std::abort();
    file_ = def.file;
    for (int i = 0; i < 8; ++i) field_[i] = xio_num(file_, 2, kRow, kNames[i]);
  }

  void write(const Row& r) {
    x_value_def v;
    put_text(v, 0, r.code);
    put_text(v, 1, r.name);
    put_text(v, 2, r.city);
    put_number(v, 3, static_cast<double>(r.balance));
    put_number(v, 4, static_cast<double>(r.limit));
    v.date = r.opened;
    put(v, 5);
    put_number(v, 6, r.kind);
    put_number(v, 7, r.rate);
    if (xio_wr_record(file_, kRow) != 0) std::abort();
  }

  double read(const std::string& code) {
    x_value_def v;
    put_text(v, 0, code);
    if (xio_rd_record(file_, kRow, 0, 0) != 0) std::abort();
    return take_row();
  }

  double scan() {
    double sum = 0;
    for (short s = xio_rd_first(file_, kRow, 1, 0); s == 0; s = xio_rd_next(file_, kRow, 1, 0)) sum += take_row();
    return sum;
  }

 private:
  static constexpr const char* kNames[] = {"CODE", "NAME", "CITY", "BAL", "LIMIT", "OPENED", "KIND", "RATE"};

  void put(const x_value_def& v, int i) {
    if (xio_put_field(file_, kRow, field_[i], &v) != 0) std::abort();
  }
  void put_text(x_value_def& v, int i, const std::string& text) {
    x_set_alpha(v, text);
    put(v, i);
  }
  void put_number(x_value_def& v, int i, double number) {
    v.number = number;
    put(v, i);
  }
  double take_row() {
    x_value_def v[8];
    for (int i = 0; i < 8; ++i) xio_get_field(file_, kRow, field_[i], &v[i]);
    benchmark::DoNotOptimize(v);
    return v[3].number + v[4].number + v[6].number + v[7].number;
  }
  short file_ = 0;
  short field_[8] = {};
};

Plain plain;
Engine engine;

double seconds(const std::function<void()>& body) {
  const auto start = Clock::now();
  body();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs both sides of one iteration, taking turns at going first (the side that goes second
// may meet a checkpoint or a warm cache the first one left). The ratio is the measured side's
// rate over the reference side's (engine over plain SQLite unless named otherwise).
class Sides {
 public:
  explicit Sides(std::string measured = "engine", std::string reference = "plain")
      : measured_(std::move(measured)), reference_(std::move(reference)) {}
  void run(benchmark::State& state, double rows, const std::function<void()>& measured_side,
           const std::function<void()>& reference_side) {
    double m, r;
    if (measured_first_) {
      m = seconds(measured_side);
      r = seconds(reference_side);
    } else {
      r = seconds(reference_side);
      m = seconds(measured_side);
    }
    measured_first_ = !measured_first_;
    measured_s_ += m;
    reference_s_ += r;
    rows_ += rows;
    state.SetIterationTime(m + r);
  }
  void report(benchmark::State& state) const {
    state.counters[measured_ + "_rows_per_s"] = rows_ / measured_s_;
    state.counters[reference_ + "_rows_per_s"] = rows_ / reference_s_;
    state.counters["ratio"] = reference_s_ / measured_s_;
  }

 private:
  std::string measured_, reference_;
  bool measured_first_ = true;
  double measured_s_ = 0, reference_s_ = 0, rows_ = 0;
};

void write_rows(benchmark::State& state, bool one_transaction) {
  const auto rows = make_rows(one_transaction ? kRowsInTransaction : kRowsAutocommit);
  Sides sides;
  for (auto _ : state) {
    plain.create();
    engine.create();
    sides.run(
        state, static_cast<double>(rows.size()),
        [&] {
          if (one_transaction) xio_start_transaction();
          for (const auto& r : rows) engine.write(r);
          if (one_transaction) xio_commit_transaction();
        },
        [&] {
          if (one_transaction) exec("BEGIN IMMEDIATE");
          for (const auto& r : rows) plain.write(r);
          if (one_transaction) exec("COMMIT");
        });
  }
  sides.report(state);
}

void BM_WriteInOneTransaction(benchmark::State& state) { write_rows(state, true); }
void BM_WriteEachCommitted(benchmark::State& state) { write_rows(state, false); }

// The cost of durable commits: plain rows each committed with synchronous=FULL, as the company
// database runs, against the same rows with synchronous=NORMAL (a commit may be lost on a power
// failure).
void BM_EachCommittedFullAgainstNormal(benchmark::State& state) {
  const auto rows = make_rows(kRowsAutocommit);
  Sides sides("full", "normal");
  for (auto _ : state) {
    sides.run(
        state, static_cast<double>(rows.size()),
        [&] {
          exec("PRAGMA synchronous=FULL");
          plain.create();
          for (const auto& r : rows) plain.write(r);
        },
        [&] {
          exec("PRAGMA synchronous=NORMAL");
          plain.create();
          for (const auto& r : rows) plain.write(r);
          exec("PRAGMA synchronous=FULL");
        });
  }
  sides.report(state);
}

// The company database's synchronous setting, as the pragma names it.
const char* synchronous_mode() {
  const char* names[] = {"OFF", "NORMAL", "FULL", "EXTRA"};
  db::Statement synchronous = db::Company::database().prepare("PRAGMA synchronous");
  return synchronous.step() ? names[synchronous.column_int(0) & 3] : "unknown";
}

// Both sides hold the same rows.
std::vector<Row> fill() {
  auto rows = make_rows(kRowsInTransaction);
  plain.create();
  engine.create();
  xio_start_transaction();
  for (const auto& r : rows) engine.write(r);
  xio_commit_transaction();
  exec("BEGIN IMMEDIATE");
  for (const auto& r : rows) plain.write(r);
  exec("COMMIT");
  return rows;
}

// Reads every row by its primary key, in a shuffled order, and hands out all its fields.
void BM_ReadByKey(benchmark::State& state) {
  auto rows = fill();
  std::shuffle(rows.begin(), rows.end(), std::mt19937(7));
  double engine_sum = 0, plain_sum = 0;
  Sides sides;
  for (auto _ : state) {
    sides.run(
        state, static_cast<double>(rows.size()),
        [&] {
          for (const auto& r : rows) engine_sum += engine.read(r.code);
        },
        [&] {
          for (const auto& r : rows) plain_sum += plain.read(r.code);
        });
  }
  if (engine_sum != plain_sum) state.SkipWithError("the two sides read different values");
  sides.report(state);
}

// Reads every row in the order of a key with equal values: the engine's next read, in one read
// transaction as a task scanning a file reads, against stepping one plain statement (one read
// transaction too) through the index. The engine reads ahead; inside the transaction the rows
// read ahead need no check that another connection has committed.
void BM_ScanSecondaryKey(benchmark::State& state) {
  const auto rows = fill();
  double engine_sum = 0, plain_sum = 0;
  Sides sides;
  for (auto _ : state) {
    sides.run(
        state, static_cast<double>(rows.size()),
        [&] {
          xio_start_reads();
          engine_sum += engine.scan();
          xio_end_reads();
        },
        [&] { plain_sum += plain.scan(); });
  }
  if (engine_sum != plain_sum) state.SkipWithError("the two sides read different values");
  sides.report(state);
}

BENCHMARK(BM_WriteInOneTransaction)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_WriteEachCommitted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_EachCommittedFullAgainstNormal)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ReadByKey)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ScanSecondaryKey)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  const fs::path folder = fs::temp_directory_path() / ("bench_io_" + std::to_string(getpid()));
  db::Company::open(folder, db::FolderMissing::Create);
  xio_set_dictionary_dir(BENCH_DICTIONARY_DIR);
  std::printf(
      "Commits are synchronous=%s. BM_WriteEachCommitted commits every row; BM_EachCommittedFullAgainstNormal is\n"
      "the cost of FULL (each commit on disk when it returns) against NORMAL: plain rows each committed, ratio =\n"
      "FULL rate / NORMAL rate.\n",
      synchronous_mode());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  xio_close_all();
  db::Company::close();
  fs::remove_all(folder);
  return 0;
}

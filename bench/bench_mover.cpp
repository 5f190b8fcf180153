// Moving 10,000 paid invoices from the current files to history (Current to History's status
// units: per invoice a status, two activities, two distributions and two transactions, each
// invoice in a data-file transaction of its own with its rollback stack) against plain SQLite
// moving the same rows back, per invoice one transaction of INSERT ... SELECT and DELETE by the
// tables' key indexes, on the same connection. Reported: both times, both rates and their ratio
// (plain time / mover time; 1 is as fast as plain SQLite).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/binding.h"
#include "bench/bench_company.h"
#include "bench/plain_sqlite.h"
#include "platform/framework/application.h"
#include "platform/framework/task.h"
#include "platform/io/io.h"
#include "processing/invoice_mover.h"
#include "suite/interfaces/wire.h"

namespace {

using Clock = std::chrono::steady_clock;

using benchcompany::open;

constexpr int kInvoices = 10000;
// Record types number within their own file, so kTransaction can be 1 like kStatus: the first
// three belong to the activity file, the last to the transaction file.
constexpr short kStatus = 1, kActivity = 2, kDistribution = 3, kTransaction = 1;

// Sets one field of the file's current record, looking its number up by name on each call. Nothing
// is stored until xio_wr_record. The overload follows the argument's type, and integers such as a
// sequence go through the double one.
void put(short file, short type, const char* name, const std::string& text) {
  x_value_def value{};
  x_set_alpha(value, text);
  if (xio_put_field(file, type, xio_num(file, 2, type, name), &value) != XIO_OK) std::abort();
}
void put(short file, short type, const char* name, double number) {
  x_value_def value{};
  value.number = number;
  if (xio_put_field(file, type, xio_num(file, 2, type, name), &value) != XIO_OK) std::abort();
}
void put(short file, short type, const char* name, x_date_type date) {
  x_value_def value{};
  value.date = date;
  if (xio_put_field(file, type, xio_num(file, 2, type, name), &value) != XIO_OK) std::abort();
}

// The set-up and the plain move take a while on a loaded machine: a line every 1,000 invoices.
void progress(const char* what, int done) {
  // Done counts from 0, so a full run prints ten lines, at 0 to 9000.
  if (done % 1000 == 0) std::fprintf(stderr, "%s: %d of %d invoices\n", what, done, kInvoices);
}

// Writes the paid invoices into the current files in one transaction.
void seed(short activity, short transactions) {
  if (xio_start_transaction() != XIO_OK) std::abort();
  for (int i = 0; i < kInvoices; ++i) {
    progress("seeding", i);
    // Customer, month and day together repeat every 3,500 invoices, and the sequence, which steps
    // every 2,000, keeps the keys unique. Invoices 0 and 3500 are both C0 on 1 January, with
    // sequences 1 and 2.
    const std::string customer = "C" + std::to_string(i % 500);
    const x_date_type date{2026, static_cast<short>(1 + i % 4), static_cast<short>(1 + i % 28)};
    const short sequence = static_cast<short>(1 + i / 2000);
    // Starts a new record and fills the four key fields that tie an invoice's seven records
    // together. They have other names in each record type but the same values, so this comes
    // before the record's remaining fields are put.
    auto key = [&](short file, short type, const char* c, const char* t, const char* d, const char* s) {
      xio_init_record(file, type);
      put(file, type, c, customer);
      put(file, type, t, AR_STATUS_INVOICE);
      put(file, type, d, date);
      put(file, type, s, sequence);
    };
    key(activity, kStatus, "SCUST", "STYPE", "SDATE", "SSEQ");
    put(activity, kStatus, "SSTAT", AR_ITEM_PAID);
    put(activity, kStatus, "SINV", std::to_string(100000 + i));
    put(activity, kStatus, "SINVAMT", 125000.0);
    if (xio_wr_record(activity, kStatus) != XIO_OK) std::abort();
    // Each pass writes one activity with its distribution and its transaction. The two amounts,
    // 125000 and -125000, cancel out, which leaves the invoice with nothing owing.
    for (short a = 1; a <= 2; ++a) {
      key(activity, kActivity, "ACUST", "ASTYPE", "ADATE", "ASSEQ");
      put(activity, kActivity, "ASEQ", a);
      put(activity, kActivity, "AAMT", a == 1 ? 125000.0 : -125000.0);
      if (xio_wr_record(activity, kActivity) != XIO_OK) std::abort();
      key(activity, kDistribution, "RCUST", "RSTYPE", "RDATE", "RSSEQ");
      put(activity, kDistribution, "RASEQ", a);
      put(activity, kDistribution, "RDSEQ", 1);
      if (xio_wr_record(activity, kDistribution) != XIO_OK) std::abort();
      key(transactions, kTransaction, "TCUST", "TSTATYP", "TACTDAT", "TSTASEQ");
      put(transactions, kTransaction, "TACTSEQ", a);
      put(transactions, kTransaction, "TAPPL", std::string("AR"));
      put(transactions, kTransaction, "TBATCH", std::string("B") + std::to_string(i % 50));
      // Two lines an invoice without overlap: invoice 0 takes 1 and 2, invoice 1 takes 3 and 4.
      put(transactions, kTransaction, "TENTLIN", i * 2 + a);
      if (xio_wr_record(transactions, kTransaction) != XIO_OK) std::abort();
    }
  }
  if (xio_commit_transaction() != XIO_OK) std::abort();
}

std::string table_of(sqlite3* db, const char* disk_name, int type) {
  // Matches the end of the stored file name. Exactly one file must match, or the rows could go to
  // the wrong table; id 12 and type 1 give f12_r1.
  const auto ids =
      benchplain::strings(db, std::string("SELECT id FROM xio_files WHERE name LIKE '%") + disk_name + "'");
  if (ids.size() != 1) std::abort();
  return "f" + ids[0] + "_r" + std::to_string(type);
}

// Moves every invoice of the history tables back to the current ones with plain SQL, each in a
// transaction of its own; answers the seconds taken.
double move_plainly(sqlite3* db) {
  struct Family {
    const char* type_columns[4];
    int type;
    bool transactions;
  };
  // Each row lists its columns as customer, type, date, sequence, the order in which the keys are
  // selected below, because the values are bound by position.
  const Family families[] = {{{"TCUST", "TSTATYP", "TACTDAT", "TSTASEQ"}, kTransaction, true},
                             {{"RCUST", "RSTYPE", "RDATE", "RSSEQ"}, kDistribution, false},
                             {{"ACUST", "ASTYPE", "ADATE", "ASSEQ"}, kActivity, false},
                             {{"SCUST", "STYPE", "SDATE", "SSEQ"}, kStatus, false}};
  std::vector<std::pair<sqlite3_stmt*, sqlite3_stmt*>> moves;
  for (const Family& f : families) {
    const std::string from = table_of(db, f.transactions ? "HISTORY.ART" : "HISTORY.ARA", f.type);
    const std::string to = table_of(db, f.transactions ? "CURRENT.ART" : "ACTIVITY.ARA", f.type);
    std::string columns;
    // Hidden and generated columns can't be inserted into, and xio_id is left out so that no row
    // brings its old id along. The one list serves both INSERT and SELECT, which keeps the columns
    // paired.
    for (const std::string& c : benchplain::strings(
             db, "SELECT name FROM pragma_table_xinfo('" + from + "') WHERE hidden = 0 AND name <> 'xio_id'"))
      columns += (columns.empty() ? "\"" : ", \"") + c + "\"";
    // Builds WHERE "SCUST" = ?1 AND "STYPE" = ?2 and so on. The INSERT and the DELETE share it, so
    // both take the same four values and touch the same rows.
    std::string where;
    for (int k = 0; k < 4; ++k)
      where += std::string(k ? " AND " : " WHERE ") + "\"" + f.type_columns[k] + "\" = ?" + std::to_string(k + 1);
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* remove = nullptr;
    const std::string insert_sql =
        "INSERT INTO \"" + to + "\"(" + columns + ") SELECT " + columns + " FROM \"" + from + "\"" + where;
    const std::string remove_sql = "DELETE FROM \"" + from + "\"" + where;
    if (sqlite3_prepare_v2(db, insert_sql.c_str(), -1, &insert, nullptr) != SQLITE_OK) benchplain::fail(db, insert_sql);
    if (sqlite3_prepare_v2(db, remove_sql.c_str(), -1, &remove, nullptr) != SQLITE_OK) benchplain::fail(db, remove_sql);
    moves.emplace_back(insert, remove);
  }
  // The invoices' keys, read before the clock starts.
  sqlite3_stmt* keys = nullptr;
  const std::string keys_sql = "SELECT SCUST, STYPE, SDATE, SSEQ FROM \"" + table_of(db, "HISTORY.ARA", kStatus) + "\"";
  if (sqlite3_prepare_v2(db, keys_sql.c_str(), -1, &keys, nullptr) != SQLITE_OK) benchplain::fail(db, keys_sql);
  std::vector<std::vector<sqlite3_value*>> items;
  while (sqlite3_step(keys) == SQLITE_ROW) {
    std::vector<sqlite3_value*> key;
    // A column's value lasts only until the next step, so each is duplicated. The copy keeps its
    // SQLite type for binding and must be freed by hand.
    for (int c = 0; c < 4; ++c) key.push_back(sqlite3_value_dup(sqlite3_column_value(keys, c)));
    items.push_back(std::move(key));
  }
  sqlite3_finalize(keys);
  const auto start = Clock::now();
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& key = items[i];
    progress("plain move", static_cast<int>(i));
    benchplain::exec(db, "BEGIN");
    for (auto [insert, remove] : moves) {
      // The insert has to run first, since it reads the rows that the delete then takes away.
      for (sqlite3_stmt* s : {insert, remove}) {
        for (int c = 0; c < 4; ++c) sqlite3_bind_value(s, c + 1, key[c]);
        if (sqlite3_step(s) != SQLITE_DONE) benchplain::fail(db, "move");
        // A statement must be reset before its parameters can be bound again for the next invoice.
        sqlite3_reset(s);
      }
    }
    benchplain::exec(db, "COMMIT");
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  for (auto& key : items)
    for (sqlite3_value* v : key) sqlite3_value_free(v);
  for (auto [insert, remove] : moves) {
    sqlite3_finalize(insert);
    sqlite3_finalize(remove);
  }
  return seconds;
}

void BM_MoveToHistory(benchmark::State& state) {
  benchcompany::BenchApp app;
  for (auto _ : state) {
    benchcompany::Company company("bench_mover");
    open(AR_OPEN_MASTER_FILE, 0, false);
    seed(open(AR_OPEN_ACTIVITY_FILE, 1, false), open(AR_OPEN_TRANSACTION_FILE, 2, false));
    // Declared outside the block, which ends the mover and its task before the plain move starts.
    double mover_seconds = 0;
    {
      qvTask task("Current to History", QV_FLAG_BACKGROUND, 7041, 0, "", "");
      arInvoiceMover mover(task, arMoveDirection::CurrentToHistory);
      if (mover.OpenFiles() != 1) std::abort();
      // The seeded dates run from 1 January to 28 April 2026, so the cutoffs take in every
      // invoice.
      mover.SetCutoffs({2026, 1, 1}, {2026, 4, 30}, false);
      std::fprintf(stderr, "moving %d invoices to history\n", kInvoices);
      const auto start = Clock::now();
      mover.Run(0, 0, 0);
      mover_seconds = std::chrono::duration<double>(Clock::now() - start).count();
      // The plain side moves back whatever the mover put into history, so a short count would make
      // the two times incomparable.
      if (mover.Totals().invoices_moved != kInvoices) std::abort();
      task.End(QV_TASK_SUCCEEDED);
    }
    // Has to follow the mover, as it finds its rows in the history tables.
    const double plain_seconds = move_plainly(company.handle());
    // Only the mover's time counts as the iteration's; seeding and the plain move stay out of it.
    state.SetIterationTime(mover_seconds);
    state.counters["mover_s"] = mover_seconds;
    state.counters["plain_s"] = plain_seconds;
    state.counters["mover_invoices_per_s"] = kInvoices / mover_seconds;
    state.counters["plain_invoices_per_s"] = kInvoices / plain_seconds;
    state.counters["ratio"] = plain_seconds / mover_seconds;
  }
}
// One iteration, because each one seeds a whole company again. UseManualTime makes the benchmark
// report the time set above.
BENCHMARK(BM_MoveToHistory)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

}  // namespace

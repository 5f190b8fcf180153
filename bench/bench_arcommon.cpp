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

#include "bench/invoice_nodes.h"
#include "bench/plain_sqlite.h"
#include "platform/base/date.h"
#include "platform/db/company.h"
#include "platform/io/io.h"
#include "suite/arcommon/arcommon.h"
#include "suite/arcommon/fixture/fixture.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kInvoices = 10000;
using benchnodes::fill_invoice;
using benchnodes::kLines;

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

  fs::path folder_;
  arActivityInfo* context_ = nullptr;
};

void BM_StoreInvoices(benchmark::State& state) {
  for (auto _ : state) {
    Company company;
    const bool one_transaction = state.range(0) == 1;
    const double library = company.store_invoices(0, kInvoices, one_transaction);
    const auto [plain, rows] = benchplain::insert_plainly(company.handle(), one_transaction ? 1 : kInvoices);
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

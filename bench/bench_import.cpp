// An import file of 10,000 invoices of five lines each: read through the shipped template (the
// importer's parsing and typing alone, without writing, so that the parsing's share shows apart),
// and imported whole by Import Invoices (checks, numbers, writes, report) against plain SQLite
// inserting the rows the import wrote, with prepared statements in one transaction. Reported: both
// times, the import's rate and the ratio (plain time / import time; 1 is as fast as plain SQLite).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/binding.h"
#include "app/settings.h"
#include "bench/bench_company.h"
#include "bench/plain_sqlite.h"
#include "platform/framework/task.h"
#include "platform/base/paths.h"
#include "platform/db/company.h"
#include "platform/import/importer.h"
#include "platform/io/io.h"
#include "processing/import_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kInvoices = 10000;
constexpr int kLines = 5;

// The file both benchmarks read: customers C0 to C499, ids INV0 to INV9999.
void write_file(const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < kInvoices; ++i) {
    out << "I,C" << i % 500 << ",,INV" << i << ",,2026-04-01,5000.00,500.00,\"Ref, " << i << "\",Imported work,\n";
    for (int l = 0; l < kLines; ++l) out << "D," << 1 + l << ",,,,,,,,,1000.00,100.00,2026-04-01,,,\n";
  }
}

void BM_ReadInvoiceFile(benchmark::State& state) {
  const fs::path folder = fs::temp_directory_path() / ("bench_import_" + std::to_string(getpid()));
  fs::remove_all(folder);
  db::Company::open(folder, db::FolderMissing::Create);
  xio_open_def def;
  xio_init_open_def(&def, (folder / "ACTIVITY.ARA").string(), XIO_UPDATE, 1, "ar_activity");
  if (xio_open_file(&def) != 0) return state.SkipWithError("the activity file cannot be made");
  wklImpTemplate tpl;
  std::string error;
  if (tpl.wklImpTemplateCreate(x_resource_path("templates/ARARAIMP.TPL"), {{"ARA", 1, def.file}}, &error) != 0)
    return state.SkipWithError(error.c_str());
  tpl.wklImpAddGroup("I");
  tpl.wklImpAddDependency("I", "D");
  tpl.wklImpAddDependency("D", "D");
  tpl.wklImpAddDependency("D", WKL_END_GROUP);
  write_file(folder / "invoices.txt");
  long records = 0;
  double cents = 0;
  for (auto _ : state) {
    wklImport importer(tpl);
    if (importer.wklImpFileNames(folder / "invoices.txt", folder / "rejects.txt", true, &error) != 0)
      return state.SkipWithError(error.c_str());
    importer.wklImpSetRecordCallback([&](const wklImpCursor& record, std::string*) {
      ++records;
      cents += record.Number(record.FormatId() == "I" ? "AAMT" : "RAMT");
      return true;
    });
    int groups = 0;
    while (importer.wklImportNextGroup() == 0) ++groups;
    importer.wklImpTimeStampAndCloseFile(0, 1, "");
    if (groups != kInvoices) return state.SkipWithError("not every invoice was read");
  }
  benchmark::DoNotOptimize(cents);
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
  state.counters["invoices/s"] =
      benchmark::Counter(static_cast<double>(records) / (kLines + 1), benchmark::Counter::kIsRate);
  xio_close_all();
  db::Company::close();
  fs::remove_all(folder);
}
BENCHMARK(BM_ReadInvoiceFile)->Unit(benchmark::kMillisecond);

void BM_ImportInvoices(benchmark::State& state) {
  benchcompany::BenchApp app;
  for (auto _ : state) {
    benchcompany::Company company("bench_import_run");
    benchcompany::receivables_alone();
    benchcompany::run_without_windows(app, company.folder());
    const short master = benchcompany::open(AR_OPEN_MASTER_FILE, 0);
    {
      arSettings settings(master);
      if (settings.AttachColumns(true) != XIO_OK) std::abort();
      settings.STAXES.Set(false);
      if (settings.UpdateHeader() != XIO_OK) std::abort();
    }
    xio_cls_file(master);
    benchplain::exec(company.handle(), "INSERT INTO " + benchplain::table_with(company.handle(), "CNAME") +
                                           "(CUST, CNAME, CSTATUS, CDAYDUE) " + benchplain::numbers(500) +
                                           "SELECT 'C' || i, 'Customer ' || i, 1, 30 FROM n");
    write_file(company.folder() / "invoices.txt");
    wkl_imp_options_block options{};
    std::snprintf(options.options.import_file, sizeof options.options.import_file, "%s",
                  (company.folder() / "invoices.txt").c_str());
    std::snprintf(options.options.reject_file, sizeof options.options.reject_file, "%s",
                  (company.folder() / "rejects.txt").c_str());
    const benchplain::Marks before = benchplain::marks(company.handle());
    qvTask task("Import Invoices", QV_FLAG_BACKGROUND, 7045, 0, "", "");
    std::fprintf(stderr, "importing %d invoices of %d lines\n", kInvoices, kLines);
    const auto start = std::chrono::steady_clock::now();
    std::string report;
    const arImportTotals totals = ar_import_invoices(task, options, &report);
    const double import_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (totals.imported != kInvoices) return state.SkipWithError("not every invoice was imported");
    std::fprintf(stderr, "last progress: %s\n", benchcompany::last_progress(app).c_str());
    const auto [plain_seconds, rows] = benchplain::insert_plainly(company.handle(), 1, before);
    state.SetIterationTime(import_seconds);
    state.counters["import_s"] = import_seconds;
    state.counters["plain_s"] = plain_seconds;
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["invoices_per_s"] = kInvoices / import_seconds;
    state.counters["ratio"] = plain_seconds / import_seconds;
  }
}
BENCHMARK(BM_ImportInvoices)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

}  // namespace

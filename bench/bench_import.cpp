// Reading an import file of 10,000 invoices of five lines each through the shipped template: the
// importer's parsing and typing alone, without writing, so that the parsing's share of an import
// shows apart from the writes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/paths.h"
#include "platform/db/company.h"
#include "platform/import/importer.h"
#include "platform/io/io.h"

namespace {

namespace fs = std::filesystem;

constexpr int kInvoices = 10000;
constexpr int kLines = 5;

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
  {
    std::ofstream out(folder / "invoices.txt", std::ios::binary);
    for (int i = 0; i < kInvoices; ++i) {
      out << "I,C" << i % 500 << ",,INV" << i << ",,2026-04-01,5000.00,500.00,\"Ref, " << i << "\",Imported work,\n";
      for (int l = 0; l < kLines; ++l) out << "D," << 1 + l << ",,J100,,,,,,,1000.00,100.00,2026-04-01,,,\n";
    }
  }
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

}  // namespace

BENCHMARK_MAIN();

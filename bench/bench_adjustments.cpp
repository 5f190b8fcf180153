// Adjust Receivables' long runs against plain SQLite doing the same reads and writes on the same
// connection (bench/plain_sqlite.h). Reported: both times and their ratio (plain time / task time;
// 1 is as fast as plain SQLite), and how far the progress shown went (progress_percent, 100 when
// the run showed it to the end).
// BM_PostAdjustments: posting a batch of 10,000 adjustments of two lines (credits and debits on
// the first two distributions of 1,000 posted invoices of five lines) as the task's journal hub
// posts it (arEntryPosting: AR_INIT_POST, AR_POST), against plain SQLite reading and writing the
// rows the posting changed, added and deleted, in one transaction.
// BM_ListAllActivity: the main window lists "All activity" of a customer with 9,999 items (the
// list's limit), against plain SQLite reading the same status and activity rows, a query for the
// items and one for each item's activity, as the window reads them.
// BM_FilterActivityOnJob: the main window lists "Filter activity" on job J100 (unapplied activity
// hidden) for the same customer with 50,000 distributions, the job only on the distributions of
// every third item, against plain SQLite reading the items, each item's distributions until one
// carries the job, and the activity of the items that do.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "adjustments/adjust_main_window.h"
#include "app/activity.h"
#include "app/task.h"
#include "bench/bench_company.h"
#include "bench/invoice_nodes.h"
#include "bench/plain_sqlite.h"
#include "bench/progress_seen.h"
#include "entry/posting.h"
#include "platform/base/memory.h"
#include "platform/print/printer.h"
#include "platform/ui/model.h"
#include "suite/arcommon/fixture/fixture.h"
#include "tests/adjustments/main_window/adjust_window_company.h"

namespace {

using Clock = std::chrono::steady_clock;
using benchcompany::open;
using benchnodes::put_text;
using benchprogress::ProgressSeen;

constexpr int kInvoices = 1000;
constexpr int kAdjustmentsPerInvoice = 10;
constexpr int kAdjustments = kInvoices * kAdjustmentsPerInvoice;
constexpr int kListedItems = arAdjustMainWindow::kMaxRows;
constexpr int kDistributions = 50000;
// Every third item has the job on its distributions.
constexpr int kItemsOnTheJob = (kListedItems + 2) / 3;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void Report(benchmark::State& state, double seconds, double plain, double count, const char* what, int progress) {
  state.SetIterationTime(seconds);
  state.counters["task_s"] = seconds;
  state.counters["plain_s"] = plain;
  state.counters[std::string(what) + "_per_s"] = count / seconds;
  state.counters["ratio"] = plain / seconds;
  state.counters["progress_percent"] = progress;
}

// An adjustment of the invoice as the invoice-adjustment window stores it: a credit (type 1)
// or a debit (type 2) of two lines, on the invoice's first two distributions.
void fill_adjustment(const arActivityNode& invoice, int n, arActivityNode& node, std::vector<arTransactionNode>& lines) {
  const short type = n % 2 == 0 ? 1 : 2;
  const x_date_type date{2024, 12, 31};
  const std::string id = "A" + std::to_string(n);
  node = arActivityNode{};
  std::memcpy(node.ACUST, invoice.ACUST, sizeof node.ACUST);
  node.ASTYPE = invoice.ASTYPE;
  node.ADATE = invoice.ADATE;
  node.ASSEQ = invoice.ASSEQ;
  std::memcpy(node.AINV, invoice.AINV, sizeof node.AINV);
  node.ATYPE = AR_ACTIVITY_ADJUSTMENT;
  node.ASTAT = AR_ACTIVITY_UNPOSTED;
  node.AADJTA = 2;
  node.AADJTYN = type;
  put_text(node.AADJ, id);
  put_text(node.ADESC, "Adjustment " + id);
  node.AACTDAT = node.AADJDAT = date;
  node.state = AR_NODE_ADDED;
  lines.resize(2);
  for (short l = 0; l < 2; ++l) {
    arTransactionNode& line = lines[static_cast<size_t>(l)];
    line = arTransactionNode{};
    std::memcpy(line.TCUST, node.ACUST, sizeof line.TCUST);
    std::memcpy(line.TINV, node.AINV, sizeof line.TINV);
    line.TYPE = AR_TRAN_ADJUSTMENT;
    line.TATYPE = 1;
    line.TADJTYN = type;
    put_text(line.adjustment_id, id);
    line.RDSEQ = static_cast<short>(l + 1);
    line.TAMT = 100 + 50 * l;
    line.TADATE = date;
    put_text(line.TDA, type == 1 ? "6300-00" : "1200-00");
    put_text(line.TCA, type == 1 ? "1200-00" : "4000-00");
    line.state = AR_LINE_ADDED;
    line.previous = l ? &lines[0] : nullptr;
    line.next = l == 0 ? &lines[1] : nullptr;
    node.AAMT += line.TAMT;
  }
  node.lines = &lines[1];
}

// Posts one batch of the context's application as the entry tasks post theirs.
void post_batch(arActivityInfo* context, const char* batch, short source, short printer) {
  arEntryPosting posting(static_cast<unsigned short>(context->command_id), context, nullptr, nullptr, nullptr);
  posting.TakePrinter(printer);
  if (!posting.Init()) std::abort();
  posting.AddBatch(batch, source, "");
  if (!posting.Post(printer, nullptr)) std::abort();
  posting.Term();
}

// The posted invoices, then the adjustments stored in batch ADJ, each step in one transaction.
void seed_adjustments(sqlite3* db, const arEntryFiles& files, arActivityInfo* posting, short printer) {
  benchplain::exec(db, "INSERT INTO " + benchplain::table_with(db, "CNAME") + "(CUST, CNAME) " +
                           benchplain::numbers(500) + "SELECT 'C' || i, 'Customer ' || i FROM n");
  std::vector<arActivityNode> invoices(kInvoices);
  std::vector<arTransactionNode> lines(benchnodes::kLines);
  arActivityInfo* entry = ar_new_entry_context(files, AR_ID_FIRST_INVOICE_VIEW, AR_SOURCE_INVOICES, "INV");
  if (xio_start_transaction() != XIO_OK) std::abort();
  for (int i = 0; i < kInvoices; ++i) {
    benchnodes::fill_invoice(i, invoices[static_cast<size_t>(i)], lines);
    entry->current = &invoices[static_cast<size_t>(i)];
    if (AR_UPDATE_ARA_INFORMATION(entry, 0, nullptr, 0, 0) != 0) std::abort();
    entry->next_entry_line += 1;
    invoices[static_cast<size_t>(i)].lines = nullptr;
  }
  if (xio_commit_transaction() != XIO_OK) std::abort();
  entry->current = nullptr;
  ar_free_entry_context(entry);
  post_batch(posting, "INV", AR_SOURCE_INVOICES, printer);
  arActivityInfo* adjusting = ar_new_entry_context(files, AR_ID_ADJUST, AR_SOURCE_ADJUSTMENTS, "ADJ");
  arActivityNode node{};
  if (xio_start_transaction() != XIO_OK) std::abort();
  for (int n = 0; n < kAdjustments; ++n) {
    fill_adjustment(invoices[static_cast<size_t>(n % kInvoices)], n, node, lines);
    adjusting->current = &node;
    if (AR_UPDATE_ARA_INFORMATION(adjusting, 0, nullptr, 0, 0) != 0) std::abort();
    adjusting->next_entry_line += 1;
  }
  if (xio_commit_transaction() != XIO_OK) std::abort();
  adjusting->current = nullptr;
  ar_free_entry_context(adjusting);
}

void BM_PostAdjustments(benchmark::State& state) {
  for (auto _ : state) {
    benchcompany::BenchApp app;
    benchcompany::Company company("bench_adjust_post");
    benchcompany::receivables_alone();
    const arEntryFiles files{open(AR_OPEN_MASTER_FILE, 0), open(AR_OPEN_ACTIVITY_FILE, 1),
                             open(AR_OPEN_TRANSACTION_FILE, 2), 0};
    arActivityInfo* context = ar_new_activity_info(AR_ID_ADJUST);
    context->master_file = files.master;
    context->activity_file = files.activity;
    context->transaction_file = files.transaction;
    const short printer = xp_open_printer({"Adjust Receivables Journal", "bench", XP_WIDE, false});
    std::fprintf(stderr, "storing %d invoices and %d adjustments\n", kInvoices, kAdjustments);
    seed_adjustments(company.handle(), files, context, printer);
    benchplain::copy_data(company.handle());
    ProgressSeen progress;
    ui::SetBackground(false);
    std::fprintf(stderr, "posting\n");
    const auto start = Clock::now();
    post_batch(context, "ADJ", AR_SOURCE_ADJUSTMENTS, printer);
    const double seconds = seconds_since(start);
    ui::SetBackground(true);
    xp_discard_printer(printer);
    ar_free_activity_info(context);
    const auto [plain, rows] = benchplain::replay_plainly(company.handle());
    Report(state, seconds, plain, kAdjustments, "adjustments", progress.percent);
    state.counters["rows"] = static_cast<double>(rows);
  }
}

// The main window's company (tests/adjustments/main_window) outside a test, with NEWCO's items
// added in one transaction of plain SQL into the engine's tables: each a posted invoice with its
// activity.
class Listing : public adjusttest::AdjustWindowCompany {
 public:
  Listing() {
    SetUp();
    if (HasFailure()) throw std::runtime_error("the company was not set up");
    sqlite3* db = handle();
    const std::string status = benchplain::table_with(db, "SSTAT", "ACTIVITY.ARA");
    const std::string activity = benchplain::table_with(db, "ASTAT", "ACTIVITY.ARA");
    const std::string item = "'NEWCO', 2, date('2024-01-01', printf('+%d days', i % 300)), i / 300 + 1";
    benchplain::exec(db, "BEGIN");
    benchplain::exec(db, "INSERT INTO " + status + "(SCUST, STYPE, SDATE, SSEQ, SSTAT, SINV, SINVAMT, SBALAMT) " +
                             benchplain::numbers(kListedItems) + "SELECT " + item +
                             ", 2, printf('N%05d', i), 10000, 10000 FROM n");
    benchplain::exec(db, "INSERT INTO " + activity +
                             "(ACUST, ASTYPE, ADATE, ASSEQ, ASEQ, ATYPE, ASTAT, AINV, AACTDAT, AAMT) " +
                             benchplain::numbers(kListedItems) + "SELECT " + item +
                             ", 1, 1, 2, printf('N%05d', i), date('2024-01-01', printf('+%d days', i % 300)), 10000 FROM n");
    // The distributions of item i % items, the job on those of every third item.
    const std::string of_item = "'NEWCO', 2, date('2024-01-01', printf('+%d days', (i % " +
                                std::to_string(kListedItems) + ") % 300)), (i % " + std::to_string(kListedItems) +
                                ") / 300 + 1";
    benchplain::exec(db, "INSERT INTO " + benchplain::table_with(db, "RJOB", "ACTIVITY.ARA") +
                             "(RCUST, RSTYPE, RDATE, RSSEQ, RASEQ, RDSEQ, RTYPE, RJOB, RAMT) " +
                             benchplain::numbers(kDistributions) + "SELECT " + of_item + ", 1, i / " +
                             std::to_string(kListedItems) + " + 1, 1, CASE WHEN (i % " + std::to_string(kListedItems) +
                             ") % 3 = 0 THEN 'J100' ELSE '' END, 2000 FROM n");
    benchplain::exec(db, "COMMIT");
  }
  ~Listing() override { TearDown(); }
  void TestBody() override {}

  sqlite3* handle() { return db::Company::database().handle(); }

  // The main window on NEWCO, its unpaid invoices listed; answers the seconds of listing all its
  // activity and the progress shown meanwhile.
  std::pair<double, int> ListAllActivity() {
    Enter("type 8 \"03/20/2024\"\ntype 1 \"NEWCO\"\nkey Tab\n");
    if (HasFailure()) throw std::runtime_error("the main window did not open on NEWCO");
    arAdjustMainWindow& window = Window();
    ProgressSeen progress;
    ui::SetBackground(false);
    const auto start = Clock::now();
    window.ChangeMode(AR_ADJUST_ALL_ACTIVITY);
    const double seconds = seconds_since(start);
    ui::SetBackground(true);
    if (window.RowCount() != kListedItems) throw std::runtime_error("the list holds " + std::to_string(window.RowCount()) + " rows");
    return {seconds, progress.percent};
  }

  // The main window on NEWCO in "Filter activity", its filter window open; answers the seconds of
  // accepting the filter on job J100 with unapplied activity hidden (the list rebuilt) and the
  // progress shown meanwhile.
  std::pair<double, int> FilterOnJob() {
    Enter("type 8 \"03/20/2024\"\ntype 1 \"NEWCO\"\nkey Tab\nselect 9 5\nexpect window ADJUST/FILTER\n");
    if (HasFailure()) throw std::runtime_error("the filter window did not open on NEWCO");
    ProgressSeen progress;
    ui::SetBackground(false);
    const auto start = Clock::now();
    Play("type 4 \"J100\"\nselect 7 3\nselect 8 3\nbutton 3\nexpect window ADJUST/MAIN\n");
    const double seconds = seconds_since(start);
    ui::SetBackground(true);
    if (Window().RowCount() != kItemsOnTheJob)
      throw std::runtime_error("the list holds " + std::to_string(Window().RowCount()) + " rows");
    return {seconds, progress.percent};
  }

  // The filter's reads in plain SQLite: NEWCO's items in key order; for each, its distributions
  // until one carries the job; the activity of those that do. Answers the seconds.
  double FilterPlainly() {
    sqlite3* db = handle();
    const std::string items = "SELECT STYPE, SDATE, SSEQ, SSTAT, SINV, SDRAW, SCNTRT, SCJOB FROM " +
                              benchplain::table_with(db, "SSTAT", "ACTIVITY.ARA") +
                              " WHERE SCUST = ?1 ORDER BY SCUST, STYPE, SDATE, SSEQ";
    const std::string distributions = "SELECT RJOB FROM " + benchplain::table_with(db, "RJOB", "ACTIVITY.ARA") +
                                      " WHERE RCUST = ?1 AND RSTYPE = ?2 AND RDATE = ?3 AND RSSEQ = ?4 "
                                      "ORDER BY RASEQ, RDSEQ";
    const std::string activity =
        "SELECT ASEQ, ATYPE, ASTAT, AINV, ADRAW, APMT, AADJ, AACTDAT, AAMT, ARETHLD, ARETBLD, APPAMT, AADJACT, "
        "APMTTYP, AFCAMT FROM " + benchplain::table_with(db, "ASTAT", "ACTIVITY.ARA") +
        " WHERE ACUST = ?1 AND ASTYPE = ?2 AND ADATE = ?3 AND ASSEQ = ?4 ORDER BY ASEQ";
    sqlite3_stmt *read_items = nullptr, *read_distributions = nullptr, *read_activity = nullptr;
    for (auto [sql, s] : {std::pair{&items, &read_items}, std::pair{&distributions, &read_distributions},
                          std::pair{&activity, &read_activity}})
      if (sqlite3_prepare_v2(db, sql->c_str(), -1, s, nullptr) != SQLITE_OK) benchplain::fail(db, *sql);
    long rows = 0;
    const auto start = Clock::now();
    sqlite3_bind_text(read_items, 1, "NEWCO", -1, SQLITE_STATIC);
    while (sqlite3_step(read_items) == SQLITE_ROW) {
      bool on_job = std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(read_items, 7))) == "J100";
      for (sqlite3_stmt* s : {read_distributions, read_activity}) {
        sqlite3_bind_text(s, 1, "NEWCO", -1, SQLITE_STATIC);
        for (int c = 0; c < 3; ++c) sqlite3_bind_value(s, c + 2, sqlite3_column_value(read_items, c));
      }
      while (!on_job && sqlite3_step(read_distributions) == SQLITE_ROW)
        on_job = std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(read_distributions, 0))) == "J100";
      sqlite3_reset(read_distributions);
      while (on_job && sqlite3_step(read_activity) == SQLITE_ROW)
        if (sqlite3_column_bytes(read_activity, 3) >= 0) ++rows;
      sqlite3_reset(read_activity);
    }
    const double seconds = seconds_since(start);
    for (sqlite3_stmt* s : {read_items, read_distributions, read_activity}) sqlite3_finalize(s);
    if (rows != kItemsOnTheJob) throw std::runtime_error("plain SQLite read " + std::to_string(rows) + " rows");
    return seconds;
  }

  // The same reads in plain SQLite: NEWCO's items in key order, and each item's activity by its
  // key, the columns the window shows; answers the seconds.
  double ReadPlainly() {
    sqlite3* db = handle();
    const std::string items = "SELECT STYPE, SDATE, SSEQ, SSTAT, SINV, SINVAMT, SBALAMT FROM " +
                              benchplain::table_with(db, "SSTAT", "ACTIVITY.ARA") +
                              " WHERE SCUST = ?1 ORDER BY SCUST, STYPE, SDATE, SSEQ";
    const std::string activity =
        "SELECT ASEQ, ATYPE, ASTAT, AINV, ADRAW, APMT, AADJ, AACTDAT, AAMT, ARETHLD, ARETBLD, APPAMT, AADJACT, "
        "APMTTYP, AFCAMT FROM " + benchplain::table_with(db, "ASTAT", "ACTIVITY.ARA") +
        " WHERE ACUST = ?1 AND ASTYPE = ?2 AND ADATE = ?3 AND ASSEQ = ?4 ORDER BY ASEQ";
    sqlite3_stmt *read_items = nullptr, *read_activity = nullptr;
    for (auto [sql, s] : {std::pair{&items, &read_items}, std::pair{&activity, &read_activity}})
      if (sqlite3_prepare_v2(db, sql->c_str(), -1, s, nullptr) != SQLITE_OK) benchplain::fail(db, *sql);
    long rows = 0;
    const auto start = Clock::now();
    sqlite3_bind_text(read_items, 1, "NEWCO", -1, SQLITE_STATIC);
    while (sqlite3_step(read_items) == SQLITE_ROW) {
      sqlite3_bind_text(read_activity, 1, "NEWCO", -1, SQLITE_STATIC);
      for (int c = 0; c < 3; ++c) sqlite3_bind_value(read_activity, c + 2, sqlite3_column_value(read_items, c));
      while (sqlite3_step(read_activity) == SQLITE_ROW)
        if (sqlite3_column_bytes(read_activity, 3) >= 0) ++rows;
      sqlite3_reset(read_activity);
    }
    const double seconds = seconds_since(start);
    sqlite3_finalize(read_items);
    sqlite3_finalize(read_activity);
    if (rows != kListedItems) throw std::runtime_error("plain SQLite read " + std::to_string(rows) + " rows");
    return seconds;
  }
};

void BM_ListAllActivity(benchmark::State& state) {
  for (auto _ : state) {
    try {
      Listing listing;
      const auto [seconds, progress] = listing.ListAllActivity();
      Report(state, seconds, listing.ReadPlainly(), kListedItems, "rows", progress);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
    }
  }
}

void BM_FilterActivityOnJob(benchmark::State& state) {
  for (auto _ : state) {
    try {
      Listing listing;
      const auto [seconds, progress] = listing.FilterOnJob();
      Report(state, seconds, listing.FilterPlainly(), kItemsOnTheJob, "rows", progress);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
    }
  }
}

}  // namespace

BENCHMARK(BM_PostAdjustments)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ListAllActivity)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FilterActivityOnJob)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

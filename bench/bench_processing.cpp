// The month end's long runs on a company of their own, each against plain SQLite doing the same
// work on copies of the tables (bench/plain_sqlite.h), on the same connection. Reported: both
// times and their ratio (plain time / task time; 1 is as fast as plain SQLite).
// BM_AgeBalances: Age Receivable Balances ages 100,000 open items of 5,000 customers (an invoice
// activity each, a payment on every second, an unposted adjustment on every tenth) into the
// customer totals in one data-file transaction, against one SQL aggregate of the same rows into
// the same buckets and an UPDATE of each customer's totals and of the ageing date. Both sides
// must leave the same totals. The run's last progress is reported as progress_percent.
// BM_PostEntries: Post Entries posts 10,000 invoices of five lines in ten batches (each batch in
// a data-file transaction of its own), against plain SQLite reading and writing the rows the
// posting changed, added and deleted, in as many transactions. The argument is the invoices
// stored in all: beyond the 10,000 posted, invoices posted before of the same customers (dated a
// year earlier); us_per_invoice is the posting's time an invoice posted.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/task.h"
#include "bench/bench_company.h"
#include "bench/invoice_nodes.h"
#include "bench/plain_sqlite.h"
#include "platform/base/date.h"
#include "platform/print/printer.h"
#include "processing/age_balances.h"
#include "processing/post_entries.h"
#include "processing/tasks.h"
#include "suite/arcommon/fixture/fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using benchcompany::open;
using benchplain::numbers;
using benchplain::table_with;

constexpr int kCustomers = 5000;
constexpr int kItems = 100000;
constexpr int kInvoices = 10000;
constexpr int kBatches = 10;
constexpr const char* kAgeingDate = "2026-04-30";
const arTaskInfo kAgeInfo{AR_ID_AGE, 10004, 10104, QV_FLAG_EXCLUSIVE | QV_FLAG_BACKGROUND | QV_FLAG_MTI, 3200};
const arTaskInfo kPostInfo{AR_ID_POST, 10007, 10107, QV_FLAG_EXCLUSIVE | QV_FLAG_BACKGROUND | QV_FLAG_MTI, 3203};

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The customers C0 to C<count - 1>.
void seed_customers(sqlite3* db, int count) {
  benchplain::exec(db, "INSERT INTO " + table_with(db, "CNAME") + "(CUST, CNAME) " + numbers(count) +
                           "SELECT 'C' || i, 'Customer ' || i FROM n");
}

// Ageing by invoice date in periods of 31, 61, 91 and 121 days.
void set_ageing_rules(short master) {
  arSettings settings(master);
  if (settings.AttachColumns(true) != XIO_OK) std::abort();
  settings.SAGEBAS.Set(1);
  settings.SAGEDOM.Set(1);
  settings.SAP1.Set(31);
  settings.SAP2.Set(61);
  settings.SAP3.Set(91);
  settings.SAP4.Set(121);
  if (settings.UpdateHeader() != XIO_OK) std::abort();
}

// The open items, in one transaction of plain SQL into the engine's tables: item i of customer
// i % 5,000, dated from 190 days before the ageing date to 10 days after it, with its posted
// invoice activity (retainage on every third), a posted payment on every second and an unposted
// adjustment on every tenth; the totals records with the customers' receivable.
void seed_items(sqlite3* db) {
  const std::string status = table_with(db, "SSTAT"), activity = table_with(db, "ASTAT");
  const std::string item = "'C' || (i % 5000), 2, date('" + std::string(kAgeingDate) +
                           "', printf('%+d days', (i * 37) % 200 - 190)), i / 5000 + 1";
  benchplain::exec(db, "BEGIN");
  seed_customers(db, kCustomers);
  benchplain::exec(db, "INSERT INTO " + status + "(SCUST, STYPE, SDATE, SSEQ, SSTAT, SINV, SDUEDAT, SINVAMT) " +
                           numbers(kItems) + "SELECT " + item + ", 2, printf('%06d', i), '', 100000 FROM n");
  const std::string columns = "(ACUST, ASTYPE, ADATE, ASSEQ, ASEQ, ATYPE, ASTAT, AINV, AAMT, ARETHLD) ";
  benchplain::exec(db, "INSERT INTO " + activity + columns + numbers(kItems) + "SELECT " + item +
                           ", 1, 1, 2, printf('%06d', i), 100000 + i % 997 * 100, "
                           "CASE WHEN i % 3 = 0 THEN 5000 ELSE 0 END FROM n");
  benchplain::exec(db, "INSERT INTO " + activity + columns + numbers(kItems) + "SELECT " + item +
                           ", 2, 2, 2, printf('%06d', i), -50000, 0 FROM n WHERE i % 2 = 0");
  benchplain::exec(db, "INSERT INTO " + activity + columns + numbers(kItems) + "SELECT " + item +
                           ", 3, 3, 1, printf('%06d', i), -1000, 0 FROM n WHERE i % 10 = 0");
  benchplain::exec(db, "INSERT INTO " + table_with(db, "CTCUST") + "(CTCUST, CTARTOT) SELECT ACUST, total(AAMT + ARETHLD) FROM " +
                           activity + " WHERE ASTAT = 2 GROUP BY ACUST");
  benchplain::exec(db, "COMMIT");
}

// The same ageing with plain SQL on the copies: one aggregate of the posted activity of the
// items (prepayments and unapplied items left out, released retainage too) into the buckets by
// the status date, each customer's totals updated, then the ageing date. Answers the seconds.
double age_plainly(sqlite3* db) {
  const std::string status = table_with(db, "SSTAT"), activity = table_with(db, "ASTAT");
  const std::string totals = "\"plain_" + table_with(db, "CTCUST").substr(1);
  const std::string settings = "\"plain_" + table_with(db, "SAGEDAT").substr(1);
  std::string starts[4];
  const int days[4] = {31, 61, 91, 121};
  for (int p = 0; p < 4; ++p) {
    x_date_type start = *xd_from_iso(kAgeingDate);
    xd_offset_date(&start, 0, static_cast<short>(-days[p]));
    starts[p] = xd_to_iso(start);
  }
  const std::string aggregate =
      "SELECT SCUST, total(CASE b WHEN 1 THEN amount END), total(CASE b WHEN 2 THEN amount END), "
      "total(CASE b WHEN 3 THEN amount END), total(CASE b WHEN 4 THEN amount END), "
      "total(CASE b WHEN 5 THEN amount END), total(CASE b WHEN 6 THEN amount END) FROM ("
      "SELECT s.SCUST, CASE WHEN s.SDATE > ?1 THEN 1 WHEN s.SDATE > ?2 THEN 2 WHEN s.SDATE > ?3 THEN 3 "
      "WHEN s.SDATE > ?4 THEN 4 WHEN s.SDATE > ?5 THEN 5 ELSE 6 END AS b, "
      "a.AAMT + a.ARETHLD + a.ARETBLD + a.APPAMT AS amount FROM " + status + " s JOIN " + activity +
      " a ON a.ACUST = s.SCUST AND a.ASTYPE = s.STYPE AND a.ADATE = s.SDATE AND a.ASSEQ = s.SSEQ "
      "WHERE s.STYPE NOT IN (3, 4) AND a.ASTAT = 2 AND a.ATYPE NOT IN (4, 5)) GROUP BY SCUST";
  const std::string update = "UPDATE " + totals +
                             " SET CTAFUT = ?2, CTAR0 = ?3, CTAR1 = ?4, CTAR2 = ?5, CTAR3 = ?6, CTAR4 = ?7, CTLADT = ?8, "
                             "CTAOBAL = round((CTAOBAL * CTCALCS + CTARTOT) / (CTCALCS + 1)), CTCALCS = CTCALCS + 1 "
                             "WHERE CTCUST = ?1";
  const std::string date = "UPDATE " + settings + " SET SAGEDAT = ?1";
  sqlite3_stmt *read = nullptr, *write = nullptr, *dated = nullptr;
  for (auto [sql, s] : {std::pair{&aggregate, &read}, std::pair{&update, &write}, std::pair{&date, &dated}})
    if (sqlite3_prepare_v2(db, sql->c_str(), -1, s, nullptr) != SQLITE_OK) benchplain::fail(db, *sql);
  const auto start = Clock::now();
  benchplain::exec(db, "BEGIN");
  sqlite3_bind_text(read, 1, kAgeingDate, -1, SQLITE_STATIC);
  for (int p = 0; p < 4; ++p) sqlite3_bind_text(read, p + 2, starts[p].c_str(), -1, SQLITE_STATIC);
  while (sqlite3_step(read) == SQLITE_ROW) {
    for (int c = 0; c < 7; ++c) sqlite3_bind_value(write, c + 1, sqlite3_column_value(read, c));
    sqlite3_bind_text(write, 8, kAgeingDate, -1, SQLITE_STATIC);
    if (sqlite3_step(write) != SQLITE_DONE) benchplain::fail(db, update);
    sqlite3_reset(write);
  }
  sqlite3_bind_text(dated, 1, kAgeingDate, -1, SQLITE_STATIC);
  if (sqlite3_step(dated) != SQLITE_DONE) benchplain::fail(db, date);
  benchplain::exec(db, "COMMIT");
  const double seconds = seconds_since(start);
  for (sqlite3_stmt* s : {read, write, dated}) sqlite3_finalize(s);
  return seconds;
}

void Report(benchmark::State& state, const char* task, double seconds, double plain, double count, const char* what) {
  state.SetIterationTime(seconds);
  state.counters[std::string(task) + "_s"] = seconds;
  state.counters["plain_s"] = plain;
  state.counters[std::string(what) + "_per_s"] = count / seconds;
  state.counters["ratio"] = plain / seconds;
}

void BM_AgeBalances(benchmark::State& state) {
  benchcompany::BenchApp app;
  for (auto _ : state) {
    benchcompany::Company company("bench_age");
    benchcompany::run_without_windows(app, company.folder());
    const short master = open(AR_OPEN_MASTER_FILE, 0);
    open(AR_OPEN_ACTIVITY_FILE, 1);
    set_ageing_rules(master);
    std::fprintf(stderr, "seeding %d items of %d customers\n", kItems, kCustomers);
    seed_items(company.handle());
    benchplain::copy_data(company.handle());
    AgeBalancesTask task(kAgeInfo);
    auto* ageing = new arAgeBalances(task);
    if (!ageing->Start()) std::abort();
    ageing->SetAgeingDate(*xd_from_iso(kAgeingDate));
    const short printer = xp_open_printer({"Age Receivable Balances", "bench", XP_WIDE, false});
    std::fprintf(stderr, "ageing\n");
    const auto start = Clock::now();
    const bool aged = ageing->AgeCustomers(0, 0, printer);
    const double seconds = seconds_since(start);
    if (!aged) std::abort();
    xp_discard_printer(printer);
    ageing->Free();
    const double plain = age_plainly(company.handle());
    for (const std::string& table : benchplain::data_tables(company.handle()))
      if (!benchplain::same_as_copy(company.handle(), table)) {
        std::fprintf(stderr, "plain ageing left %s other than the task\n", table.c_str());
        std::abort();
      }
    Report(state, "task", seconds, plain, kItems, "items");
    state.counters["progress_percent"] = std::atoi(benchcompany::last_progress(app).c_str());
  }
}

// Stores the invoices through the AR common library in one transaction, kInvoices / kBatches to
// each of the batches P0 to P9, and lets the batches go as the entry task does at its end.
void seed_batches(sqlite3* db) {
  const arEntryFiles files{open(AR_OPEN_MASTER_FILE, 0), open(AR_OPEN_ACTIVITY_FILE, 1),
                           open(AR_OPEN_TRANSACTION_FILE, 2), 0};
  seed_customers(db, 500);
  std::vector<arTransactionNode> lines(benchnodes::kLines);
  arActivityNode node{};
  if (xio_start_transaction() != XIO_OK) std::abort();
  for (int b = 0; b < kBatches; ++b) {
    arActivityInfo* context = ar_new_entry_context(files, AR_ID_FIRST_INVOICE_VIEW, AR_SOURCE_INVOICES,
                                                   "P" + std::to_string(b));
    for (int i = b; i < kInvoices; i += kBatches) {
      benchnodes::fill_invoice(i, node, lines);
      context->current = &node;
      if (AR_UPDATE_ARA_INFORMATION(context, 0, nullptr, 0, 0) != 0) std::abort();
      context->next_entry_line += 1;
    }
    context->current = nullptr;
    ar_free_entry_context(context);
  }
  if (xio_commit_transaction() != XIO_OK) std::abort();
}

// Posted invoices of five lines of the customers C0 to C499, dated in 2023, in one transaction
// of plain SQL into the activity file's tables: an open item, its invoice activity and its lines.
void seed_posted(sqlite3* db, int count) {
  if (count <= 0) return;
  const std::string item =
      "'C' || (i % 500), 2, date('2023-01-01', printf('+%d days', i / 500 % 365)), i / 500 / 365 + 1";
  benchplain::exec(db, "BEGIN");
  benchplain::exec(db, "INSERT INTO " + table_with(db, "SSTAT", "ACTIVITY.ARA") +
                           "(SCUST, STYPE, SDATE, SSEQ, SSTAT, SINV, SINVAMT, SBALAMT) " + numbers(count) + "SELECT " +
                           item + ", 2, printf('S%06d', i), 50685, 50685 FROM n");
  benchplain::exec(db, "INSERT INTO " + table_with(db, "ASTAT", "ACTIVITY.ARA") +
                           "(ACUST, ASTYPE, ADATE, ASSEQ, ASEQ, ATYPE, ASTAT, AINV, AAMT) " + numbers(count) +
                           "SELECT " + item + ", 1, 1, 2, printf('S%06d', i), 50685 FROM n");
  const std::string line =
      "'C' || (i / 5 % 500), 2, date('2023-01-01', printf('+%d days', i / 5 / 500 % 365)), "
      "i / 5 / 500 / 365 + 1";
  benchplain::exec(db, "INSERT INTO " + table_with(db, "RJOB", "ACTIVITY.ARA") +
                           "(RCUST, RSTYPE, RDATE, RSSEQ, RASEQ, RDSEQ, RTYPE, RAMT) " +
                           numbers(count * benchnodes::kLines) + "SELECT " + line +
                           ", 1, i % 5 + 1, i % 5 + 1, 10137 FROM n");
  benchplain::exec(db, "COMMIT");
}

void BM_PostEntries(benchmark::State& state) {
  benchcompany::BenchApp app;
  for (auto _ : state) {
    benchcompany::Company company("bench_post");
    // The run posts the batches itself: a background run would post only batches handed to it.
    qvCommandLine line;
    line.company = company.folder();
    app.SetCommandLine(line);
    benchcompany::receivables_alone();
    const int stored = static_cast<int>(state.range(0));
    std::fprintf(stderr, "storing %d posted invoices, %d in %d batches\n", stored - kInvoices, kInvoices, kBatches);
    seed_batches(company.handle());
    seed_posted(company.handle(), stored - kInvoices);
    benchplain::copy_data(company.handle());
    PostTask task(kPostInfo);
    auto* session = new arPostSession(task);
    if (!session->Start()) std::abort();
    xh_print_def print{};
    print.printer = xp_open_printer({"Post Entries Report", "bench", XP_WIDE, false});
    std::fprintf(stderr, "posting\n");
    const auto start = Clock::now();
    const short printed = session->Print(&print);
    const double seconds = seconds_since(start);
    const bool posted = printed == 0 && session->Unposted().empty();
    xp_discard_printer(print.printer);
    session->End(XH_DONE);
    if (!posted) std::abort();
    const auto [plain, rows] = benchplain::replay_plainly(company.handle(), kBatches);
    if (rows == 0) std::abort();  // nothing was posted: there is nothing to measure
    Report(state, "task", seconds, plain, kInvoices, "invoices");
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["us_per_invoice"] = seconds * 1e6 / kInvoices;
  }
}

}  // namespace

BENCHMARK(BM_AgeBalances)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PostEntries)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(kInvoices)->Arg(100000);

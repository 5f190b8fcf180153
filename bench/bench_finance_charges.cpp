// Generate Finance Charges on a company of its own: 100,000 past-due open items of 20,000 customers,
// three lines each, charged at 1.5 % plus 10.00 per customer. Reported: the task's time, plain
// SQLite's time for the same work and their ratio (plain time / task time; 1 is as fast as plain
// SQLite).
// BM_FinanceChargeTrialRun: the selection and the computation of a trial run (journal printed,
// nothing written), against one plain SQL read of the same customers, open items and lines with
// the charges summed per customer.
// BM_FinanceChargeCreateEntries: a create-entries run (selection, computation, one finance-charge
// invoice per customer with its invoice id, the last generation date, the journal), against the
// same plain read followed by the rows the run wrote, written again with plain prepared statements
// in one transaction (bench/plain_sqlite.h replay_plainly).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/task.h"
#include "bench/bench_company.h"
#include "bench/plain_sqlite.h"
#include "platform/framework/options.h"
#include "platform/base/date.h"
#include "platform/print/hub.h"
#include "processing/finance_charge_task.h"
#include "processing/tasks.h"

namespace {

using Clock = std::chrono::steady_clock;
using benchcompany::open;
using benchplain::numbers;
using benchplain::table_with;

constexpr int kCustomers = 20000;
constexpr int kItems = 100000;
constexpr int kLines = 3;
constexpr const char* kGenerationDate = "2026-04-30";
const arTaskInfo kInfo{AR_ID_FINANCE_CHARGES, 10005, 10105, QV_FLAG_EXCLUSIVE | QV_FLAG_BACKGROUND, 3201};

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The processor time of the process: on a machine others load too, a steadier measure than the
// time on the clock.
double cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Past due after 31 days, charged per customer at 1.5 % plus 10.00 on 450000 against 120000.
void set_finance_charges(short master) {
  arSettings settings(master);
  if (settings.AttachColumns(true) != XIO_OK) std::abort();
  settings.SFCS.Set(true);
  settings.SFCGLVL.Set(1);
  settings.SFAPCPD.Set(1);
  settings.SAGEBAS.Set(1);
  settings.SAGEDOM.Set(1);
  settings.SAP1.Set(31);
  settings.SAP2.Set(61);
  settings.SAP3.Set(91);
  settings.SAP4.Set(121);
  settings.SFCRT.Set(4);
  settings.SFCPERC.Set(15000);
  settings.SFCFLAT.Set(1000);
  settings.SFCACT.Set("450000");
  settings.SARACT.Set("120000");
  settings.SMINBAL.Set(0);
  settings.SMINCHG.Set(0);
  settings.SLSTINV.Set(900000);  // new invoice ids above the seeded ones
  if (settings.UpdateHeader() != XIO_OK) std::abort();
}

// The active customers and their open items, in one transaction of plain SQL into the engine's
// tables: item i of customer i % 20,000, dated 40 to 239 days before the generation date, unpaid,
// with three lines of 1,000.00 on 400000 against 120000.
void seed(sqlite3* db) {
  const std::string status = table_with(db, "SSTAT"), lines = table_with(db, "RRETA");
  const std::string item = "'C' || (i % " + std::to_string(kCustomers) + "), 2, date('" + kGenerationDate +
                           "', printf('-%d days', 40 + (i * 37) % 200)), i / " + std::to_string(kCustomers) + " + 1";
  benchplain::exec(db, "BEGIN");
  benchplain::exec(db, "INSERT INTO " + table_with(db, "CNAME") + "(CUST, CNAME, CSTATUS, CDAYDUE) " +
                           numbers(kCustomers) + "SELECT 'C' || i, 'Customer ' || i, 1, 30 FROM n");
  benchplain::exec(db, "INSERT INTO " + status +
                           "(SCUST, STYPE, SDATE, SSEQ, SSTAT, SINV, SDUEDAT, SINVAMT, SBALAMT, SACTSEQ, SNDID) " +
                           numbers(kItems) + "SELECT " + item +
                           ", 2, printf('%06d', i), date('" + kGenerationDate +
                           "', printf('-%d days', 40 + (i * 37) % 200)), 300000, 300000, 1, 3 FROM n");
  benchplain::exec(db, "INSERT INTO " + lines + "(RCUST, RSTYPE, RDATE, RSSEQ, RASEQ, RDSEQ, RTYPE, RAMT, RACA, RADA) " +
                           numbers(kItems * kLines) + "SELECT " +
                           "'C' || (i / 3 % " + std::to_string(kCustomers) + "), 2, date('" + kGenerationDate +
                           "', printf('-%d days', 40 + (i / 3 * 37) % 200)), i / 3 / " + std::to_string(kCustomers) +
                           " + 1, 1, i % 3 + 1, 1, 100000, '400000', '120000' FROM n");
  benchplain::exec(db, "COMMIT");
}

// The same selection and computation with plain SQL: the active customers' unpaid, past-due
// items of type 2 and their lines of chargeable types, summed per customer and charged 1.5 %
// rounded plus 10.00. Answers the seconds; the total charged goes to *charged (cents).
double read_plainly(sqlite3* db, double* charged) {
  const std::string sql = "SELECT s.SCUST, c.CFCXMPT, c.CFCRT, d.RAMT + d.RRETAMT FROM " + table_with(db, "CNAME") +
                          " c JOIN " + table_with(db, "SSTAT") + " s ON s.SCUST = c.CUST AND s.STYPE = 2 JOIN " +
                          table_with(db, "RRETA") +
                          " d ON d.RCUST = s.SCUST AND d.RSTYPE = s.STYPE AND d.RDATE = s.SDATE AND d.RSSEQ = s.SSEQ "
                          "WHERE c.CSTATUS = 1 AND s.SSTAT = 2 AND s.SBALAMT > 0 AND s.SDATE <= ?1 AND "
                          "d.RTYPE NOT IN (9, 12, 13, 14, 15, 16, 17, 18, 20, 21, 22) ORDER BY c.CUST";
  sqlite3_stmt* read = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &read, nullptr) != SQLITE_OK) benchplain::fail(db, sql);
  x_date_type cutoff = *xd_from_iso(kGenerationDate);
  xd_offset_date(&cutoff, 0, -31);
  const std::string cutoff_text = xd_to_iso(cutoff);
  const auto start = Clock::now();
  sqlite3_bind_text(read, 1, cutoff_text.c_str(), -1, SQLITE_STATIC);
  std::string customer;
  int64_t base = 0, total = 0;
  const auto charge = [&] {
    if (!customer.empty()) total += std::llround(static_cast<double>(base) * 0.015) + 1000;
  };
  while (sqlite3_step(read) == SQLITE_ROW) {
    const char* id = reinterpret_cast<const char*>(sqlite3_column_text(read, 0));
    if (customer != id) {
      charge();
      customer = id;
      base = 0;
    }
    if (sqlite3_column_int(read, 1) != 0) continue;
    base += sqlite3_column_int64(read, 3);
  }
  charge();
  const double seconds = seconds_since(start);
  sqlite3_finalize(read);
  *charged = static_cast<double>(total);
  return seconds;
}

// The options a foreground run hands over: no job-cost or ledger file, the dates, ageing by the
// status date, the mode, no contracts module, not charged before, no posting.
void hand_over(short mode) {
  const x_date_type date = *xd_from_iso(kGenerationDate);
  const unsigned char none = 0;
  const short by_status_date = 1, no_contracts = XIO_NOT_FOUND, again = 0, no = 2;
  const auto bytes = [](const auto& value) {
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    return std::vector<uint8_t>(p, p + sizeof value);
  };
  qvBackgroundJob job;
  job.application = "AR";
  job.task = AR_ID_FINANCE_CHARGES;
  job.options = {{2, 0, bytes(none)},           {3, 0, bytes(none)},         {4, 0, bytes(date)},
                 {5, 0, bytes(date)},           {6, 0, bytes(by_status_date)}, {7, 0, bytes(mode)},
                 {8, 0, bytes(no_contracts)},   {9, 0, bytes(again)},          {10, 0, bytes(no)}};
  xm_set_running_job(std::move(job));
}

// The finance charges the run stored (cents).
double stored_charges(sqlite3* db) {
  return std::stod(benchplain::strings(db, "SELECT total(RAMT) FROM " + table_with(db, "RRETA") + " WHERE RTYPE = 22")[0]);
}

void Generate(benchmark::State& state, short mode) {
  benchcompany::BenchApp app;
  xh_set_windows(false);
  for (auto _ : state) {
    benchcompany::Company company(mode == 1 ? "bench_fc_trial" : "bench_fc_create");
    benchcompany::run_without_windows(app, company.folder());
    benchcompany::receivables_alone();
    const short master = open(AR_OPEN_MASTER_FILE, 0);
    open(AR_OPEN_ACTIVITY_FILE, 1);
    open(AR_OPEN_TRANSACTION_FILE, 2);
    set_finance_charges(master);
    std::fprintf(stderr, "seeding %d items of %d customers, %d lines each\n", kItems, kCustomers, kLines);
    seed(company.handle());
    benchplain::copy_data(company.handle());
    hand_over(mode);
    GenerateFinanceChargesTask task(kInfo);
    std::fprintf(stderr, mode == 1 ? "trial run\n" : "creating entries\n");
    const auto start = Clock::now();
    const double cpu_start = cpu_seconds();
    task.Start();
    const double seconds = seconds_since(start), cpu = cpu_seconds() - cpu_start;
    if (task.LastStatus() != QV_TASK_SUCCEEDED) std::abort();
    double charged = 0;
    const double plain_cpu_start = cpu_seconds();
    double plain = read_plainly(company.handle(), &charged);
    const double plain_read_cpu = cpu_seconds() - plain_cpu_start;
    if (mode == 2) {
      if (stored_charges(company.handle()) != charged) {
        std::fprintf(stderr, "the run charged %.0f, plain SQL %.0f\n", stored_charges(company.handle()), charged);
        std::abort();
      }
      const auto [written, rows] = benchplain::replay_plainly(company.handle());
      plain += written;
      state.counters["rows"] = static_cast<double>(rows);
    }
    xm_set_running_job(std::nullopt);
    state.SetIterationTime(seconds);
    state.counters["task_s"] = seconds;
    state.counters["plain_s"] = plain;
    state.counters["items_per_s"] = kItems / seconds;
    state.counters["ratio"] = plain / seconds;
    state.counters["task_cpu_s"] = cpu;
    state.counters["plain_read_cpu_s"] = plain_read_cpu;
  }
}

void BM_FinanceChargeTrialRun(benchmark::State& state) { Generate(state, 1); }
void BM_FinanceChargeCreateEntries(benchmark::State& state) { Generate(state, 2); }

}  // namespace

BENCHMARK(BM_FinanceChargeTrialRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FinanceChargeCreateEntries)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Retainage billing's long runs against plain SQLite doing the same reads and writes on the same
// connection (bench/plain_sqlite.h). Reported: both times and their ratio (plain time / task time;
// 1 is as fast as plain SQLite), how far the progress shown went (progress_percent, 100 when it
// was shown to the end) and how often it moved (progress_ticks); a run whose progress did not
// move to the end is reported as an error.
// BM_BuildItemList: the retainage item list of a customer with 10,000 invoices of five retainage
// lines (between two customers of 1,000 invoices each), against plain SQLite reading the same
// lines in the same order with the invoice's status row at each new invoice and folding them into
// the same 50,000 items.
// BM_ConvertReleases: Create Retainage Released Transactions over 100,000 released distributions
// (10,000 invoices of ten), each given its transaction and each invoice's release activity its due
// date, against plain SQLite making the same writes in one transaction.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>

#include "app/activity.h"
#include "bench/bench_company.h"
#include "bench/plain_sqlite.h"
#include "bench/progress_seen.h"
#include "platform/app/task.h"
#include "platform/ui/model.h"
#include "platform/ui/script.h"
#include "platform/ui/window.h"
#include "retainage/item_list.h"
#include "retainage/released_conversion.h"

namespace {

using Clock = std::chrono::steady_clock;
using benchcompany::open;
using benchprogress::ProgressSeen;

constexpr int kInvoices = 10000;
constexpr int kLines = 5;
constexpr int kNeighbourInvoices = 1000;
constexpr int kReleasingInvoices = 10000;
constexpr int kReleasesPerInvoice = 10;
constexpr unsigned short kBillRetainage = 3202, kConversion = 7046;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void Report(benchmark::State& state, double seconds, double plain, double count, const char* what,
            const ProgressSeen& progress) {
  state.SetIterationTime(seconds);
  state.counters["task_s"] = seconds;
  state.counters["plain_s"] = plain;
  state.counters[std::string(what) + "_per_s"] = count / seconds;
  state.counters["ratio"] = plain / seconds;
  state.counters["progress_percent"] = progress.percent;
  state.counters["progress_ticks"] = progress.ticks;
  std::fprintf(stderr, "%s: %.3f s, plain SQLite %.3f s, ratio %.4f, progress to %d%% in %d ticks\n", what, seconds,
               plain, plain / seconds, progress.percent, progress.ticks);
  if (progress.percent != 100 || progress.ticks < 10) state.SkipWithError("the progress did not move to its end");
}

// The conversion's task, without the program's catalogue.
class ConversionTask : public qvTask {
 public:
  ConversionTask() : qvTask("Create Retainage Released Transactions", 0, kConversion, 0, "", "") {}
  void Start() override { qvTask::Start(); }
};

std::string day_of(const std::string& invoice) { return "date('2025-01-01', printf('+%d days', " + invoice + " % 365))"; }
std::string sequence_of(const std::string& invoice) { return "(" + invoice + ") / 365 + 1"; }

// A customer's invoices with their retainage lines (type 1, 10.00 held each) and status rows.
void seed_invoices(sqlite3* db, const std::string& customer, int invoices, int lines) {
  const std::string status = benchplain::table_with(db, "SSTAT", "ACTIVITY.ARA");
  const std::string distribution = benchplain::table_with(db, "RRETAMT", "ACTIVITY.ARA");
  benchplain::exec(db, "INSERT INTO " + status + "(SCUST, STYPE, SDATE, SSEQ, SSTAT, SINV, SINVAMT, SBALAMT) " +
                           benchplain::numbers(invoices) + "SELECT '" + customer + "', 2, " + day_of("i") + ", " +
                           sequence_of("i") + ", 2, printf('" + customer + "%05d', i), 500000, 500000 FROM n");
  const std::string invoice = "(i / " + std::to_string(lines) + ")";
  benchplain::exec(db, "INSERT INTO " + distribution +
                           "(RCUST, RSTYPE, RDATE, RSSEQ, RASEQ, RDSEQ, RTYPE, RRETAMT, RADATE, RRETA, RADA) " +
                           benchplain::numbers(invoices * lines) + "SELECT '" + customer + "', 2, " + day_of(invoice) +
                           ", " + sequence_of(invoice) + ", 1, i % " + std::to_string(lines) +
                           " + 1, 1, 1000, '2025-01-01', '1250-00', '1200-00' FROM n");
}

// The item list's reads in plain SQLite: the customer's lines that can enter the list in the order
// of key 15, the invoice's status row at each new invoice, the lines of a distribution folded into
// one item. Answers the seconds and the items made.
std::pair<double, long> build_plainly(sqlite3* db, const std::string& customer) {
  const std::string lines =
      "SELECT RASEQ, RDSEQ, RCUST, RSTYPE, RDATE, RADATE, RSSEQ, RRETAMT, RTYPE, RCNTRT, RJOB, RCNTRTI, RPHASE, "
      "REXTRA, RADA, RACA, RRETA, RTXRTA, RCCA, RCDA, RTAXID, RTAXGP, RTAXST, RTAXEX, RTAXRAT FROM " +
      benchplain::table_with(db, "RRETAMT", "ACTIVITY.ARA") +
      " WHERE RCUST = ?1 AND RTYPE NOT IN (11, 12, 15, 16, 17, 18, 19) AND RCNTRT = '' "
      "ORDER BY RCUST, RSTYPE, RDATE, RSSEQ, RDSEQ, RASEQ";
  const std::string status = "SELECT SINV, SDRAW, SINVAMT FROM " + benchplain::table_with(db, "SSTAT", "ACTIVITY.ARA") +
                             " WHERE SCUST = ?1 AND STYPE = ?2 AND SDATE = ?3 AND SSEQ = ?4";
  const std::string name = "SELECT CNAME FROM " + benchplain::table_with(db, "CNAME") + " WHERE CUST = ?1";
  sqlite3_stmt *read_lines = nullptr, *read_status = nullptr, *read_name = nullptr;
  for (auto [sql, s] : {std::pair{&lines, &read_lines}, std::pair{&status, &read_status}, std::pair{&name, &read_name}})
    if (sqlite3_prepare_v2(db, sql->c_str(), -1, s, nullptr) != SQLITE_OK) benchplain::fail(db, *sql);
  const auto start = Clock::now();
  sqlite3_bind_text(read_name, 1, customer.c_str(), -1, SQLITE_STATIC);
  const std::string customer_name =
      sqlite3_step(read_name) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(read_name, 0)) : "";
  sqlite3_bind_text(read_lines, 1, customer.c_str(), -1, SQLITE_STATIC);
  using Key = std::tuple<int, std::string, int>;  // status type, date, sequence
  Key invoice{-1, "", -1};
  std::string invoice_id;
  std::tuple<Key, int> distribution{invoice, -1};
  long items = 0;
  double held = 0, billed = 0;
  auto fold = [&] {
    if (held != billed) ++items;
    held = billed = 0;
  };
  while (sqlite3_step(read_lines) == SQLITE_ROW) {
    const Key key{sqlite3_column_int(read_lines, 3), reinterpret_cast<const char*>(sqlite3_column_text(read_lines, 4)),
                  sqlite3_column_int(read_lines, 6)};
    if (key != invoice) {
      sqlite3_bind_text(read_status, 1, customer.c_str(), -1, SQLITE_STATIC);
      for (int c : {3, 4, 6}) sqlite3_bind_value(read_status, c == 3 ? 2 : c == 4 ? 3 : 4, sqlite3_column_value(read_lines, c));
      if (sqlite3_step(read_status) == SQLITE_ROW) invoice_id = reinterpret_cast<const char*>(sqlite3_column_text(read_status, 0));
      sqlite3_reset(read_status);
      invoice = key;
    }
    const std::tuple<Key, int> line_of{key, sqlite3_column_int(read_lines, 1)};
    if (line_of != distribution) {
      if (std::get<1>(distribution) >= 0) fold();
      distribution = line_of;
    }
    const int type = sqlite3_column_int(read_lines, 8);
    const double retainage = sqlite3_column_double(read_lines, 7);
    if ((type >= 1 && type <= 8) || type == 10) held += retainage;
    else if (type == 13 || type == 14) billed -= retainage;
  }
  if (std::get<1>(distribution) >= 0) fold();
  const double seconds = seconds_since(start);
  for (sqlite3_stmt* s : {read_lines, read_status, read_name}) sqlite3_finalize(s);
  if (customer_name.empty() || invoice_id.empty()) throw std::runtime_error("plain SQLite found no customer or invoice");
  return {seconds, items};
}

void BM_BuildItemList(benchmark::State& state) {
  for (auto _ : state) {
    try {
      benchcompany::BenchApp app;
      benchcompany::Company company("bench_item_list");
      benchcompany::receivables_alone();
      arActivityInfo* context = ar_new_activity_info(kBillRetainage);
      context->master_file = open(AR_OPEN_MASTER_FILE, 0);
      context->activity_file = open(AR_OPEN_ACTIVITY_FILE, 1);
      sqlite3* db = company.handle();
      benchplain::exec(db, "BEGIN");
      benchplain::exec(db, "INSERT INTO " + benchplain::table_with(db, "CNAME") +
                               "(CUST, CNAME) VALUES ('AAA', 'Before'), ('BIG', 'Big Builders'), ('ZZZ', 'After')");
      seed_invoices(db, "AAA", kNeighbourInvoices, kLines);
      seed_invoices(db, "BIG", kInvoices, kLines);
      seed_invoices(db, "ZZZ", kNeighbourInvoices, kLines);
      benchplain::exec(db, "COMMIT");

      ItemList list(context, nullptr);
      ProgressSeen progress;
      ui::SetBackground(false);
      const auto start = Clock::now();
      const bool built = list.Build("BIG", "", "", "", "", "");
      const double seconds = seconds_since(start);
      ui::SetBackground(true);
      ar_free_activity_info(context);
      if (!built || list.items.size() != static_cast<size_t>(kInvoices * kLines))
        throw std::runtime_error("the list holds " + std::to_string(list.items.size()) + " items");
      const auto [plain, items] = build_plainly(db, "BIG");
      if (items != kInvoices * kLines) throw std::runtime_error("plain SQLite made " + std::to_string(items) + " items");
      Report(state, seconds, plain, kInvoices * kLines, "items", progress);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
    }
  }
}

// Invoices whose release activity (2) holds released distributions of their retainage, billed by
// the invoice's own activity 1 (posted), whose due date the release activity does not have yet.
void seed_releases(sqlite3* db) {
  const std::string customer = "'C' || (i % 100)";
  // The customer and the day repeat together every 7,300 invoices: the sequence tells them apart.
  const std::string key = customer + ", 2, " + day_of("i") + ", i / 7300 + 1";
  benchplain::exec(db, "BEGIN");
  benchplain::exec(db, "INSERT INTO " + benchplain::table_with(db, "SSTAT", "ACTIVITY.ARA") +
                           "(SCUST, STYPE, SDATE, SSEQ, SSTAT, SINV, SINVAMT, SBALAMT) " +
                           benchplain::numbers(kReleasingInvoices) + "SELECT " + key +
                           ", 2, printf('H%05d', i), 500000, 0 FROM n");
  for (int activity : {1, 2})
    benchplain::exec(db, "INSERT INTO " + benchplain::table_with(db, "ASTAT", "ACTIVITY.ARA") +
                             "(ACUST, ASTYPE, ADATE, ASSEQ, ASEQ, ATYPE, ASTAT, AINV, ADRAW, AINVDAT, ADUEDAT, AAMT) " +
                             benchplain::numbers(kReleasingInvoices) + "SELECT " + key + ", " + std::to_string(activity) +
                             ", 1, 2, printf('H%05d', i), '1', " + day_of("i") + ", '" +
                             (activity == 1 ? "2025-06-30" : "2025-01-31") + "', 500000 FROM n");
  const std::string invoice = "(i / " + std::to_string(kReleasesPerInvoice) + ")";
  const std::string of_invoice = "'C' || (" + invoice + " % 100), 2, " + day_of(invoice) + ", " + invoice + " / 7300 + 1";
  benchplain::exec(db, "INSERT INTO " + benchplain::table_with(db, "RRETAMT", "ACTIVITY.ARA") +
                           "(RCUST, RSTYPE, RDATE, RSSEQ, RASEQ, RDSEQ, RTYPE, RRETAMT, RADATE, RORTYPE, RORDATE, "
                           "RORSSEQ, RORASEQ, RORDSEQ) " +
                           benchplain::numbers(kReleasingInvoices * kReleasesPerInvoice) + "SELECT " + of_invoice +
                           ", 2, i % " + std::to_string(kReleasesPerInvoice) + " + 1, 13, -1000, '2025-02-01', 2, " +
                           day_of(invoice) + ", " + invoice + " / 7300 + 1, 1, 0 FROM n");
  benchplain::exec(db, "COMMIT");
}

void BM_ConvertReleases(benchmark::State& state) {
  for (auto _ : state) {
    try {
      benchcompany::BenchApp app;
      benchcompany::Company company("bench_conversion");
      benchcompany::receivables_alone();
      // The files made, as a company has them before a run; a new company's are converted already.
      const short master = open(AR_OPEN_MASTER_FILE, 0);
      x_value_def not_yet{};
      if (xio_rd_header(master, 1, 1) != XIO_OK ||
          xio_put_field(master, 0, xio_num(master, 1, 1, "RRTCRT"), &not_yet) != XIO_OK ||
          xio_wr_header(master, 1) != XIO_OK)
        throw std::runtime_error("RRTCRT not cleared");
      xio_cls_file(master);
      xio_cls_file(open(AR_OPEN_ACTIVITY_FILE, 1));
      xio_cls_file(open(AR_OPEN_TRANSACTION_FILE, 2));
      std::fprintf(stderr, "storing %d released distributions\n", kReleasingInvoices * kReleasesPerInvoice);
      seed_releases(company.handle());
      benchplain::copy_data(company.handle());

      ConversionTask task;
      bool done = false;
      double seconds = 0;
      ProgressSeen progress;
      {
        arReleasedConversion conversion(task);
        if (!conversion.OpenMaster() || !conversion.OpenFiles()) throw std::runtime_error("the files did not open");
        // The message of success is answered.
        ui::Script answers("bench", "answer OK\n");
        ui::SetInput(&answers);
        ui::SetBackground(false);
        std::fprintf(stderr, "converting\n");
        const auto start = Clock::now();
        done = conversion.Convert(0);
        seconds = seconds_since(start);
        ui::SetBackground(true);
        ui::SetInput(nullptr);
        if (conversion.Done().created != kReleasingInvoices * kReleasesPerInvoice)
          throw std::runtime_error("made " + std::to_string(conversion.Done().created) + " transactions");
      }
      if (!done) throw std::runtime_error("the conversion failed");
      const auto [plain, rows] = benchplain::replay_plainly(company.handle());
      Report(state, seconds, plain, kReleasingInvoices * kReleasesPerInvoice, "releases", progress);
      state.counters["rows"] = static_cast<double>(rows);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
    }
  }
}

}  // namespace

BENCHMARK(BM_BuildItemList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ConvertReleases)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

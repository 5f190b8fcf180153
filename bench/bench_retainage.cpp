// Retainage billing's long runs against plain SQLite doing the same reads and writes on the same
// connection (bench/plain_sqlite.h). Reported: both times and their ratio (plain time / task time;
// 1 is as fast as plain SQLite), how far the progress shown went (progress_percent, 100 when it
// was shown to the end) and how often it moved (progress_ticks); a run whose progress did not
// move to the end is reported as an error.
// BM_BuildItemList: the retainage item list of a customer with 10,000 invoices of five retainage
// lines (between two customers of 1,000 invoices each), against plain SQLite reading the same
// lines in the same order with the invoice's status row at each new invoice and folding them into
// the same 50,000 items.
// BM_BillByInvoice/N: the Bill By Invoice window over a customer of N invoices of five retainage
// lines (2,000 and 10,000): opening (ratio to the same plain SQLite reads), Select All, a page
// change and a date filter, each in seconds and microseconds per item; the long ones must show
// their progress to the end.
// BM_ConvertReleases: Create Retainage Released Transactions over 100,000 released distributions
// (10,000 invoices of ten), each given its transaction and each invoice's release activity its due
// date, against plain SQLite making the same writes in one transaction.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>

#include "app/activity.h"
#include "bench/bench_company.h"
#include "bench/plain_sqlite.h"
#include "bench/progress_seen.h"
#include "platform/framework/task.h"
#include "platform/base/money.h"
#include "platform/text/format.h"
#include "platform/ui/model.h"
#include "platform/ui/script.h"
#include "platform/ui/window.h"
#include "retainage/by_invoice.h"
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

// A new company whose customer BIG holds `invoices` invoices of five retainage lines between AAA
// and ZZZ, and Bill Retainage's context over its files.
class SeededCompany {
 public:
  SeededCompany(const std::string& name, int invoices) : company_(name) {
    benchcompany::receivables_alone();
    context = ar_new_activity_info(kBillRetainage);
    context->master_file = open(AR_OPEN_MASTER_FILE, 0);
    context->activity_file = open(AR_OPEN_ACTIVITY_FILE, 1);
    sqlite3* db = handle();
    benchplain::exec(db, "BEGIN");
    benchplain::exec(db, "INSERT INTO " + benchplain::table_with(db, "CNAME") +
                             "(CUST, CNAME) VALUES ('AAA', 'Before'), ('BIG', 'Big Builders'), ('ZZZ', 'After')");
    seed_invoices(db, "AAA", kNeighbourInvoices, kLines);
    seed_invoices(db, "BIG", invoices, kLines);
    seed_invoices(db, "ZZZ", kNeighbourInvoices, kLines);
    benchplain::exec(db, "COMMIT");
  }
  ~SeededCompany() { ar_free_activity_info(context); }
  SeededCompany(const SeededCompany&) = delete;
  SeededCompany& operator=(const SeededCompany&) = delete;
  sqlite3* handle() { return company_.handle(); }

  arActivityInfo* context = nullptr;

 private:
  benchcompany::BenchApp app_;
  benchcompany::Company company_;
};

void BM_BuildItemList(benchmark::State& state) {
  for (auto _ : state) {
    try {
      SeededCompany company("bench_item_list", kInvoices);
      ItemList list(company.context, nullptr);
      ProgressSeen progress;
      ui::SetBackground(false);
      const auto start = Clock::now();
      const bool built = list.Build("BIG", "", "", "", "", "");
      const double seconds = seconds_since(start);
      ui::SetBackground(true);
      if (!built || list.items.size() != static_cast<size_t>(kInvoices * kLines))
        throw std::runtime_error("the list holds " + std::to_string(list.items.size()) + " items");
      const auto [plain, items] = build_plainly(company.handle(), "BIG");
      if (items != kInvoices * kLines) throw std::runtime_error("plain SQLite made " + std::to_string(items) + " items");
      Report(state, seconds, plain, kInvoices * kLines, "items", progress);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
    }
  }
}

// The Bill By Invoice window over a customer of state.range(0) invoices of five retainage lines,
// run by a script whose "expect lap NAME" ends each step: opening (the item list built and the
// invoice page filled), as a ratio to plain SQLite reading the same lines; Select All on the
// invoice page; turning to the distributions of an invoice and back; a date filter keeping the
// invoices from July on (the list built again, the rows refilled). Each step reports its seconds
// and microseconds per item, whose sameness at two sizes shows it linear; the long ones must show
// their progress to the end.
void BM_BillByInvoice(benchmark::State& state) {
  const int invoices = static_cast<int>(state.range(0));
  const long items = static_cast<long>(invoices) * kLines;
  // Invoice i is dated day i % 365 of 2025; July begins on day 181.
  int kept = 0;
  for (int i = 0; i < invoices; ++i) kept += i % 365 >= 181;
  for (auto _ : state) {
    try {
      SeededCompany company("bench_by_invoice", invoices);
      ItemList list(company.context, nullptr);
      BBIMainWindow window(&list, company.context, nullptr);
      window.customer = "BIG";
      ui::Script script("bench",
                        "expect lap open\nbutton 6\nexpect lap select_all\ntab 2\ntab 1\nexpect lap page_change\n"
                        "button 5\ntype 1025 \"07/01/2025\"\nbutton OK\nanswer Yes\nexpect lap date_filter\nbutton 1\n");
      std::optional<ProgressSeen> progress(std::in_place);
      auto start = Clock::now();
      double opening = 0;
      script.AddAssertion("lap", [&](const std::vector<std::string>& words) -> std::string {
        const double seconds = seconds_since(start);
        const std::string& name = words.at(0);
        state.counters[name + "_s"] = seconds;
        state.counters[name + "_us_per_item"] = seconds * 1e6 / static_cast<double>(items);
        state.counters[name + "_progress_percent"] = progress->percent;
        std::fprintf(stderr, "%s: %.3f s, %.2f us per item, progress to %d%% in %d ticks\n", name.c_str(), seconds,
                     seconds * 1e6 / static_cast<double>(items), progress->percent, progress->ticks);
        // A page change takes milliseconds and shows no progress.
        if (name != "page_change" && (progress->percent != 100 || progress->ticks < 10))
          return name + ": the progress did not move to its end";
        const BBIInvoicePage& page = window.NoteBook()->InvoicePage();
        const int rows = page.Source()->RowCount();
        if (name == "open") opening = seconds;
        if (name == "open" && rows != invoices) return "the window opened with " + std::to_string(rows) + " invoices";
        if (name == "select_all" && zc_round(page.retainage_total) != 1000.0 * static_cast<double>(items))
          return "Select All totals " + xk_format_amount(page.retainage_total);
        if (name == "page_change" && window.NoteBook()->DistributionPage().Source()->RowCount() != kLines)
          return "the invoice shows other distributions";
        if (name == "date_filter" && rows != kept) return "the filter kept " + std::to_string(rows) + " invoices";
        progress.emplace();
        start = Clock::now();
        return "";
      });
      {
        // The window shows its progress as a run with windows does, and reads the script.
        struct Shown {
          explicit Shown(ui::Script& script) {
            ui::SetInput(&script);
            ui::SetBackground(false);
          }
          ~Shown() {
            ui::SetBackground(true);
            ui::SetInput(nullptr);
          }
        } shown(script);
        if (window.DoModal() != 1 || !script.Finished()) throw std::runtime_error("the window was not left by OK");
      }
      if (static_cast<long>(list.items.size()) != kept * kLines)
        throw std::runtime_error("the window left " + std::to_string(list.items.size()) + " items");
      const double plain = build_plainly(company.handle(), "BIG").first;
      state.SetIterationTime(opening);
      state.counters["plain_s"] = plain;
      state.counters["ratio"] = plain / opening;
      std::fprintf(stderr, "opening against plain SQLite %.3f s: ratio %.4f\n", plain, plain / opening);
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
BENCHMARK(BM_BillByInvoice)->Arg(2000)->Arg(kInvoices)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ConvertReleases)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

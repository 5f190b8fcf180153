// Clerks storing at one time while another process posts a large batch: eight processes each
// store invoices through the AR common library with numbers it issues (AR_NEXT_INVOICE_ID, then
// AR_UPDATE_ARA_INFORMATION, as the fixture builder stores them), each into a batch of its own,
// alone (argument 0) or while a ninth posts a batch of 3,000 invoices (argument 1, AR_POST).
// Every store waits for the database as long as it must. Reported: the clerks' aggregate store
// rate (all their invoices over the time until the last one is stored), the posting's seconds,
// and the clerks that failed (0). Beside it, in the same run, the yardstick: eight processes of
// plain SQLite storing the rows the clerks stored, one transaction and commit an invoice that also
// moves the invoice counter, with the clerks alone (argument 0); ratio = the clerks' rate / the
// yardstick's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/plain_sqlite.h"
#include "platform/base/date.h"
#include "platform/db/company.h"
#include "platform/io/io.h"
#include "suite/arcommon/arcommon.h"
#include "suite/arcommon/fixture/fixture.h"
#include "tests/support/clerks.h"
#include "tests/support/text.h"

namespace {

namespace fs = std::filesystem;
using testsupport::put_text;
using Clock = std::chrono::steady_clock;

constexpr int kClerks = 8;
constexpr int kInvoicesPerClerk = 100;
constexpr int kBigBatch = 3000;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Posts the batch BIG of the open company as a posting task does, without a general ledger;
// answers AR_POST's answer.
short post_big_batch() {
  auto open = [](short (*opener)(arFileOpenRequest*, short, short), short kind) {
    arFileOpenRequest request{};
    request.kind = kind;
    return opener(&request, 0, 0) == 0 ? request.file : short{0};
  };
  arBatchInfo info{};
  put_text(info.application, "AR");
  put_text(info.batch_id, "BIG");
  info.source = AR_SOURCE_INVOICES;
  arBatchListEntry entry{};
  put_text(entry.application, "AR");
  put_text(entry.batch_id, "BIG");
  entry.source = AR_SOURCE_INVOICES;
  arActivityInfo context{};
  context.command_id = 3001;
  context.master_file = open(AR_OPEN_MASTER_FILE, 0);
  context.activity_file = open(AR_OPEN_ACTIVITY_FILE, 1);
  context.transaction_file = open(AR_OPEN_TRANSACTION_FILE, 2);
  context.batch_info = &info;
  context.batch_list = &entry;
  return AR_POST(&context, nullptr, nullptr, nullptr, nullptr);
}

// The slowest of the works' seconds, and how many works answered no seconds (failed).
std::pair<double, int> slowest_of(const std::vector<std::string>& outcomes, size_t first) {
  double slowest = 0;
  int failed = 0;
  for (size_t i = first; i < outcomes.size(); ++i) {
    char* end = nullptr;
    const double seconds = std::strtod(outcomes[i].c_str(), &end);
    if (end == outcomes[i].c_str()) {
      std::fprintf(stderr, "%s\n", outcomes[i].c_str());
      ++failed;
    }
    slowest = std::max(slowest, seconds);
  }
  return {slowest, failed};
}

// The yardstick: the rows the clerks wrote after the marks, stored again into copies of their
// tables by kClerks processes of plain SQLite at once, each invoice's share of every table in one
// transaction (BEGIN IMMEDIATE, waiting as long as it must) that also advances the invoice
// counter, committed durably as the company database commits. Answers the slowest's seconds.
double plain_clerks(const fs::path& folder, const benchplain::Marks& before) {
  db::Company::open(folder);
  sqlite3* db = db::Company::database().handle();
  const std::vector<benchplain::Rows> tables = benchplain::rows_after(db, before);
  std::vector<std::string> copies;
  for (const benchplain::Rows& t : tables) copies.push_back(benchplain::create_copy(db, t.table));
  const std::string counter = benchplain::table_with(db, "SLSTINV");
  xio_close_all();
  db::Company::close();
  constexpr int kInvoices = kClerks * kInvoicesPerClerk;
  std::vector<std::function<std::string()>> works;
  for (int clerk = 0; clerk < kClerks; ++clerk)
    works.push_back([&, clerk] {
      sqlite3* c = nullptr;
      if (sqlite3_open_v2((folder / db::kCompanyDatabaseName).c_str(), &c, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return std::string("not opened");
      sqlite3_busy_timeout(c, 600000);
      benchplain::exec(c, "PRAGMA synchronous=FULL");
      auto prepare = [&](const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(c, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
          benchplain::fail(c, sql);
        return statement;
      };
      std::vector<sqlite3_stmt*> inserts;
      for (size_t i = 0; i < tables.size(); ++i) {
        std::string sql = "INSERT INTO \"" + copies[i] + "\"(" + tables[i].columns + ") VALUES (?";
        for (size_t k = 1; k < tables[i].rows.front().size(); ++k) sql += ", ?";
        inserts.push_back(prepare(sql + ")"));
      }
      sqlite3_stmt* advance = prepare("UPDATE " + counter + " SET SLSTINV = SLSTINV + 1");
      sqlite3_stmt* begin = prepare("BEGIN IMMEDIATE");
      sqlite3_stmt* commit = prepare("COMMIT");
      auto run = [&](sqlite3_stmt* statement) {
        if (sqlite3_step(statement) != SQLITE_DONE) benchplain::fail(c, sqlite3_sql(statement));
        sqlite3_reset(statement);
      };
      const auto start = Clock::now();
      for (int k = 0; k < kInvoicesPerClerk; ++k) {
        const size_t n = static_cast<size_t>(clerk * kInvoicesPerClerk + k);
        run(begin);
        run(advance);
        for (size_t i = 0; i < tables.size(); ++i) {
          const auto& rows = tables[i].rows;
          for (size_t r = rows.size() * n / kInvoices; r < rows.size() * (n + 1) / kInvoices; ++r) {
            for (size_t col = 0; col < rows[r].size(); ++col)
              sqlite3_bind_value(inserts[i], static_cast<int>(col + 1), rows[r][col]);
            run(inserts[i]);
          }
        }
        run(commit);
      }
      const double seconds = seconds_since(start);
      for (sqlite3_stmt* statement : inserts) sqlite3_finalize(statement);
      for (sqlite3_stmt* statement : {advance, begin, commit}) sqlite3_finalize(statement);
      sqlite3_close(c);
      return std::to_string(seconds);
    });
  const auto [slowest, failed] = slowest_of(testsupport::RunTogether(works), 0);
  return failed ? 0 : slowest;
}

void BM_ClerksStoring(benchmark::State& state) {
  const bool posting = state.range(0) == 1;
  const fs::path folder = fs::temp_directory_path() / ("bench_contention_" + std::to_string(getpid()));
  for (auto _ : state) {
    fs::remove_all(folder);
    // The company: a customer and the large batch, its invoices numbered from 1.
    std::string big = R"({"customers": [{"CUST": "ACME", "CNAME": "Acme", "CSTATUS": 1}], "invoices": [)";
    for (int i = 0; i < kBigBatch; ++i)
      big += std::string(i ? "," : "") + R"({"customer": "ACME", "date": "2024-03-01", "batch": "BIG", "lines": [)" +
             R"({"type": 1, "amount": 100, "debit": "1200-00", "credit": "4000-00"}]})";
    const fs::path company_fixture = folder.string() + ".json";
    std::ofstream(company_fixture) << big << "]}";
    if (const std::string failure = ar_build_company(folder, company_fixture); !failure.empty()) {
      state.SkipWithError(failure.c_str());
      break;
    }
    const benchplain::Marks before = benchplain::marks(db::Company::database().handle());
    xio_close_all();
    db::Company::close();

    std::vector<std::function<std::string()>> works;
    if (posting)
      works.push_back([&] {
        const auto start = Clock::now();
        db::Company::open(folder);
        const short posted = post_big_batch();
        return posted == 1 ? std::to_string(seconds_since(start)) : std::string("not posted");
      });
    std::vector<fs::path> fixtures;
    for (int clerk = 1; clerk <= kClerks; ++clerk) {
      fixtures.push_back(folder.string() + "_clerk" + std::to_string(clerk) + ".json");
      std::ofstream(fixtures.back()) << testsupport::ClerkInvoices("W" + std::to_string(clerk), kInvoicesPerClerk);
      works.push_back([&, fixture = fixtures.back()] {
        const auto start = Clock::now();
        const std::string failure = ar_build_company(folder, fixture);
        return failure.empty() ? std::to_string(seconds_since(start)) : "failed: " + failure;
      });
    }
    const std::vector<std::string> outcomes = testsupport::RunTogether(works);

    const double posted_in = posting ? std::strtod(outcomes[0].c_str(), nullptr) : 0;
    if (posting && posted_in == 0) std::fprintf(stderr, "%s\n", outcomes[0].c_str());
    const auto [slowest, failed] = slowest_of(outcomes, posting ? 1 : 0);
    const double plain = posting ? 0 : plain_clerks(folder, before);
    state.SetIterationTime(slowest);
    state.counters["clerks"] = kClerks;
    state.counters["invoices"] = kClerks * kInvoicesPerClerk;
    state.counters["invoices_per_s"] = slowest > 0 ? kClerks * kInvoicesPerClerk / slowest : 0;
    state.counters["posting_s"] = posted_in;
    state.counters["plain_invoices_per_s"] = plain > 0 ? kClerks * kInvoicesPerClerk / plain : 0;
    state.counters["ratio"] = slowest > 0 ? plain / slowest : 0;
    state.counters["failed_clerks"] = failed;
    for (const fs::path& f : fixtures) fs::remove(f);
    fs::remove(company_fixture);
  }
  fs::remove_all(folder);
}

}  // namespace

BENCHMARK(BM_ClerksStoring)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

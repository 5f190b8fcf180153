// Customers at 10,000: browsing all of them by their key as the setup window's Next does, a
// name searched among 10,000 address-book companies as a new customer's name is (only the
// companies no customer carries count), and a customer's delete with 10,000 history records in
// one transaction. Each against plain SQLite doing the same on the same connection: the rows read
// in key order; the companies in a table searched by name or sort-as with each match looked up
// among the customers; three DELETEs in one transaction. Reported: both times and their ratio
// (plain time / ours; 1 is as fast as plain SQLite).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/address_book.h"
#include "app/binding.h"
#include "app/suite_session.h"
#include "bench/bench_company.h"
#include "bench/plain_sqlite.h"
#include "platform/io/io.h"
#include "platform/io/qvio.h"
#include "setup/customers.h"
#include "suite/interfaces/address_book.h"

namespace {

using Clock = std::chrono::steady_clock;
using benchcompany::open;

constexpr int kCustomers = 10000;
constexpr int kHistory = 10000;
constexpr short kCustomer = 1, kTotals = 2, kHistoryRecord = 3;
constexpr short kCompanyIdKey = 11;

std::string code_of(int i) { return "C" + std::to_string(100000 + i); }
std::string name_of(int i) { return "Company number " + std::to_string(i); }

void put(short file, short type, const char* name, const std::string& text) {
  if (xio_put_text(file, type, xio_num(file, 2, type, name), text) != XIO_OK) std::abort();
}
void put(short file, short type, const char* name, double number) {
  x_value_def value{};
  value.number = number;
  if (xio_put_field(file, type, xio_num(file, 2, type, name), &value) != XIO_OK) std::abort();
}

// The customers, each linked to its company, but the last, whose company is free; the first
// with its totals and history; the address book of the companies.
void seed(short master, const benchcompany::Company& company) {
  if (xio_start_transaction() != XIO_OK) std::abort();
  for (int i = 0; i < kCustomers; ++i) {
    xio_init_record(master, kCustomer);
    put(master, kCustomer, "CUST", code_of(i));
    put(master, kCustomer, "CNAME", name_of(i));
    if (i + 1 < kCustomers) put(master, kCustomer, "CCOMPID", "B-" + std::to_string(i));
    if (xio_wr_record(master, kCustomer) != XIO_OK) std::abort();
  }
  xio_init_record(master, kTotals);
  put(master, kTotals, "CTCUST", code_of(0));
  if (xio_wr_record(master, kTotals) != XIO_OK) std::abort();
  for (int i = 0; i < kHistory; ++i) {
    xio_init_record(master, kHistoryRecord);
    put(master, kHistoryRecord, "CHCUST", code_of(0));
    put(master, kHistoryRecord, "CHSEQ", i + 1);
    put(master, kHistoryRecord, "CHDESC", std::string("Entry ") + std::to_string(i));
    if (xio_wr_record(master, kHistoryRecord) != XIO_OK) std::abort();
  }
  if (xio_commit_transaction() != XIO_OK) std::abort();
  std::ofstream book(company.folder() / "addressbook.json");
  book << "{\"companies\": [";
  for (int i = 0; i < kCustomers; ++i)
    book << (i ? "," : "") << "{\"id\": \"B-" << i << "\", \"name\": \"" << name_of(i) << "\", \"sort_as\": \"\"}";
  book << "]}";
}

std::string table_of(sqlite3* db, const char* disk_name, int type) {
  const auto ids =
      benchplain::strings(db, std::string("SELECT id FROM xio_files WHERE name LIKE '%") + disk_name + "'");
  if (ids.size() != 1) std::abort();
  return "f" + ids[0] + "_r" + std::to_string(type);
}

sqlite3_stmt* prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) benchplain::fail(db, sql);
  return s;
}

template <class Work>
double seconds(Work work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void report(benchmark::State& state, const char* what, double ours, double plain) {
  state.counters[std::string(what) + "_s"] = ours;
  state.counters[std::string(what) + "_plain_s"] = plain;
  state.counters[std::string(what) + "_ratio"] = plain / ours;
}

void BM_Customers(benchmark::State& state) {
  benchcompany::BenchApp app;
  CoInitialize(nullptr);
  for (auto _ : state) {
    benchcompany::Company company("bench_customers");
    const short master = open(AR_OPEN_MASTER_FILE, 0, false);
    std::fprintf(stderr, "seeding %d customers and %d history records\n", kCustomers, kHistory);
    seed(master, company);
    sqlite3* db = company.handle();
    const std::string customers = table_of(db, "ARM", kCustomer);

    // Both sides read every customer once before either is timed (the first read of a page
    // after the seeding's commit goes to the file), then take turns at going first, six times.
    auto browse_ours = [&] {
      // As the browse list reads: in one read transaction, the fields it shows.
      qvioReadTransaction reads;
      const qvioFieldReads shown(master, kCustomer, {xio_num(master, 2, kCustomer, "CNAME")});
      std::string name;
      int read = 0;
      for (short s = xio_rd_first(master, kCustomer, 0, 0); s == XIO_OK; s = xio_rd_next(master, kCustomer, 0, 0)) {
        xio_get_text(master, kCustomer, xio_num(master, 2, kCustomer, "CNAME"), &name);
        ++read;
      }
      if (read != kCustomers) std::abort();
    };
    auto browse_plain_side = [&] {
      sqlite3_stmt* all = prepare(db, "SELECT \"CNAME\" FROM \"" + customers + "\" ORDER BY \"CUST\"");
      int rows = 0;
      while (sqlite3_step(all) == SQLITE_ROW) rows += sqlite3_column_text(all, 0) != nullptr;
      sqlite3_finalize(all);
      if (rows != kCustomers) std::abort();
    };
    browse_ours();
    browse_plain_side();
    double browse = 0, browse_plain = 0;
    for (int turn = 0; turn < 6; ++turn) {
      if (turn % 2) browse_plain += seconds(browse_plain_side);
      browse += seconds(browse_ours);
      if (turn % 2 == 0) browse_plain += seconds(browse_plain_side);
    }
    report(state, "browse", browse, browse_plain);

    // The last company's name: the one company no customer carries.
    const std::string wanted = name_of(kCustomers - 1);
    const arABLinkRecord record{master, kCompanyIdKey, kCustomer, AB_COMPANY, AR_LINK_AR_RECORD, wanted, "NEW"};
    const arABLink link(&record);
    if (!link.Session()) std::abort();
    const double match = seconds([&] {
      IABSearch* search = nullptr;
      int count = 0;
      std::string id;
      if (FAILED(link.CountMatches(&search, &count, &id)) || count != 1) std::abort();
      search->Release();
    });
    benchplain::exec(db, "CREATE TABLE companies(id TEXT PRIMARY KEY, type INTEGER, name TEXT, sort_as TEXT)");
    {
      sqlite3_stmt* add = prepare(db, "INSERT INTO companies VALUES(?1, 1, ?2, '')");
      benchplain::exec(db, "BEGIN");
      for (int i = 0; i < kCustomers; ++i) {
        const std::string id = "B-" + std::to_string(i), name = name_of(i);
        sqlite3_bind_text(add, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(add, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(add) != SQLITE_DONE) benchplain::fail(db, "company");
        sqlite3_reset(add);
      }
      benchplain::exec(db, "COMMIT");
      sqlite3_finalize(add);
    }
    const double match_plain = seconds([&] {
      sqlite3_stmt* found = prepare(db,
                                    "SELECT id FROM companies WHERE type = 1 AND (lower(substr(name, 1, 30)) = "
                                    "lower(substr(?1, 1, 30)) OR lower(substr(sort_as, 1, 30)) = lower(?2))");
      sqlite3_stmt* carried = prepare(db, "SELECT 1 FROM \"" + customers + "\" WHERE \"CCOMPID\" = ?1");
      sqlite3_bind_text(found, 1, wanted.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(found, 2, "NEW", -1, SQLITE_STATIC);
      int free = 0;
      while (sqlite3_step(found) == SQLITE_ROW) {
        sqlite3_bind_value(carried, 1, sqlite3_column_value(found, 0));
        free += sqlite3_step(carried) != SQLITE_ROW;
        sqlite3_reset(carried);
      }
      sqlite3_finalize(found);
      sqlite3_finalize(carried);
      if (free != 1) std::abort();
    });
    report(state, "match", match, match_plain);

    // The first customer with its totals and history, then (plain) the second, given the same.
    const double remove = seconds([&] {
      if (xio_start_transaction() != XIO_OK) std::abort();
      put(master, kCustomer, "CUST", code_of(0));
      if (xio_rd_record(master, kCustomer, 0, 1) != XIO_OK || xio_del_record(master, kCustomer) != XIO_OK) std::abort();
      if (ar_delete_customer_records(master, code_of(0)) != XIO_OK) std::abort();
      if (xio_commit_transaction() != XIO_OK) std::abort();
    });
    const std::string totals = table_of(db, "ARM", kTotals), history = table_of(db, "ARM", kHistoryRecord);
    benchplain::exec(db, "BEGIN");
    benchplain::exec(db, "INSERT INTO \"" + totals + "\"(\"CTCUST\") VALUES('" + code_of(1) + "')");
    benchplain::exec(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                             std::to_string(kHistory) + ") INSERT INTO \"" + history +
                             "\"(\"CHCUST\", \"CHSEQ\", \"CHDESC\") SELECT '" + code_of(1) +
                             "', i, 'Entry ' || i FROM n");
    benchplain::exec(db, "COMMIT");
    const double remove_plain = seconds([&] {
      const std::string customer = code_of(1);
      benchplain::exec(db, "BEGIN");
      for (const auto& [table, column] : {std::pair{customers, "CUST"}, {totals, "CTCUST"}, {history, "CHCUST"}}) {
        sqlite3_stmt* gone = prepare(db, "DELETE FROM \"" + table + "\" WHERE \"" + column + "\" = ?1");
        sqlite3_bind_text(gone, 1, customer.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(gone) != SQLITE_DONE) benchplain::fail(db, "delete");
        sqlite3_finalize(gone);
      }
      benchplain::exec(db, "COMMIT");
    });
    report(state, "delete", remove, remove_plain);
    state.SetIterationTime(browse + match + remove);
    ar_suite_session_close();
  }
  CoUninitialize();
}
BENCHMARK(BM_Customers)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

}  // namespace

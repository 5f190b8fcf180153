// Posting through the real modules: the AR common library posts a batch, the general ledger takes
// its journal entries and job cost its job lines, in one data-file transaction or not at all.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/base/memory.h"
#include "platform/db/company.h"
#include "platform/modules/modules.h"
#include "suite/arcommon/arcommon.h"
#include "suite/arcommon/books.h"
#include "suite/arcommon/fixture/fixture.h"
#include "suite/gl/gl.h"
#include "suite/jc/jc.h"
#include "tests/support/clerks.h"
#include "tests/support/company.h"
#include "tests/support/faults.h"
#include "tests/support/text.h"

namespace suitetest {
namespace {

namespace fs = std::filesystem;
// The company's ledger, job cost, settings and customer; the documents follow.
constexpr const char* kBooks = R"(
  "control": {"accounting_method": 1, "formats": [{"code": 9, "mask": "9999-99", "prefix_sections": 0}]},
  "files": [
    {"module": "GL", "code": "GLM", "headers": {"2": {"GLCURYR": 2024, "GLCLSPST": 0, "GLPFXTYP": 1}},
     "records": {
       "1": [{"AACCT": "1000-00", "ATITLE": "Cash", "AKIND": 128, "ASTATUS": 1},
             {"AACCT": "1200-00", "ATITLE": "Receivables", "AKIND": 32, "ASTATUS": 1},
             {"AACCT": "1250-00", "ATITLE": "Retainage", "AKIND": 32, "ASTATUS": 1},
             {"AACCT": "2200-00", "ATITLE": "Tax", "AKIND": 4, "ASTATUS": 1},
             {"AACCT": "4000-00", "ATITLE": "Revenue", "AKIND": 64, "ASTATUS": 1}],
       "7": [{"FYEAR": 2024, "FPERIOD": 1, "FSTART": "2024-01-01", "FEND": "2024-02-29", "FSTATUS": 2},
             {"FYEAR": 2024, "FPERIOD": 2, "FSTART": "2024-03-01", "FEND": "2024-12-31", "FSTATUS": 1}]}},
    {"module": "JC", "code": "JCM", "records": {"1": [{"JOB": "J100", "JDESC": "Offices", "JSTATUS": 1}]}}],
  "settings": {"SINVJRN": 1},
  "customers": [{"CUST": "ACME", "CNAME": "Acme", "CSTATUS": 1}])";

// A company of these documents (invoices and payments, as the fixture writes them).
std::string CompanyWith(const std::string& documents) { return std::string("{") + kBooks + "," + documents + "}"; }

const std::string kCompany = CompanyWith(R"(
  "invoices": [
    {"customer": "ACME", "invoice": "1001", "date": "2024-03-01", "batch": "B1", "lines": [
      {"type": 1, "amount": 100000, "retainage": 10000, "debit": "1200-00", "credit": "4000-00",
       "retainage_account": "1250-00", "job": "J100"},
      {"type": 9, "amount": 5000, "debit": "1200-00", "credit": "2200-00"}]},
    {"customer": "ACME", "invoice": "1002", "date": "2024-03-02", "batch": "B2", "lines": [
      {"type": 1, "amount": 2000, "debit": "1200-00", "credit": "4999-00"}]},
    {"customer": "ACME", "invoice": "1003", "date": "2024-03-03", "batch": "B3", "lines": [
      {"type": 1, "amount": 3000, "debit": "1200-00", "credit": "4000-00", "job": "J999"}]},
    {"customer": "ACME", "invoice": "1004", "date": "2024-02-10", "batch": "B4", "lines": [
      {"type": 1, "amount": 4000, "debit": "1200-00", "credit": "4000-00"}]}],
  "payments": [
    {"customer": "ACME", "invoice": "1001", "date": "2024-03-10", "check": "77", "batch": "D1", "lines": [
      {"sequence": 1, "amount": 50000, "retainage": 5000, "debit": "1000-00", "credit": "1200-00"},
      {"sequence": 2, "amount": 5000, "debit": "1000-00", "credit": "1200-00"}]}])");

// An invoice of ACME on 1 March 2024 in a batch: lines of 1.00, each a debit of the receivables
// and a credit of revenue.
std::string Invoice(const std::string& number, const std::string& batch, int lines) {
  std::string text = R"({"customer": "ACME", "invoice": ")" + number + R"(", "date": "2024-03-01", "batch": ")" +
                     batch + R"(", "lines": [)";
  for (int i = 0; i < lines; ++i)
    text += std::string(i ? "," : "") + R"({"type": 1, "amount": 100, "debit": "1200-00", "credit": "4000-00"})";
  return text + "]}";
}

using testsupport::put_text;

class LedgerPosting : public testsupport::CompanyTest {
 protected:
  void SetUp() override { FixToday(); }
  void TearDown() override {
    xio_close_all();
    zd_release_dll("JC", 8, &jc_module_);
    zd_release_dll("GL", 4, &gl_module_);
    CompanyTest::TearDown();
  }

  // Opens the files as a posting task does, once the company is built.
  void OpenFiles() {
    ASSERT_EQ(zd_load_dll("GL", "", "AR", "GL", &gl_module_), ZD_LOADED);
    ASSERT_EQ(zd_load_dll("JC", "", "AR", "JC", &jc_module_), ZD_LOADED);
    OpenCompanyFiles();
  }
  // Opens the company's files, the modules loaded.
  void OpenCompanyFiles() {
    master_ = Open(AR_OPEN_MASTER_FILE, 0);
    activity_ = Open(AR_OPEN_ACTIVITY_FILE, 1);
    transactions_ = Open(AR_OPEN_TRANSACTION_FILE, 2);
    gl_ = Open(GL_OPEN_MASTER_FILE, 0);
    arFileOpenRequest request{};
    ASSERT_EQ(JC_OPEN_MASTER_FILE(&request, 0), 0);
    jc_ = request.file;
  }
  static short Open(short (*opener)(arFileOpenRequest*, short, short), short kind) {
    arFileOpenRequest request{};
    request.kind = kind;
    EXPECT_EQ(opener(&request, 0, 0), 0);
    return request.file;
  }

  // What a posting task holds while it posts one batch.
  struct Posting {
    arBatchInfo info{};
    arBatchListEntry entry{};
    arActivityInfo context{};
    arGlUpdateContext gl{};
    arJcUpdateContext jc{};
    short Run() { return AR_POST(&context, &jc, &gl, nullptr, nullptr); }
  };
  // Starts posting a batch as the posting task does: the AR posting, the ledger's and job
  // cost's updates.
  void Start(Posting& p, const std::string& batch, short source) {
    put_text(p.info.batch_id, batch);
    put_text(p.info.application, "AR");
    p.info.source = source;
    put_text(p.entry.application, "AR");
    put_text(p.entry.batch_id, batch);
    p.entry.source = source;
    p.context.command_id = 3001;
    p.context.master_file = master_;
    p.context.activity_file = activity_;
    p.context.transaction_file = transactions_;
    p.context.batch_info = &p.info;
    p.context.batch_list = &p.entry;
    p.gl.command_id = 3001;
    p.gl.create_entries = 1;
    p.gl.master_file = gl_;
    p.jc.command_id = 3001;
    p.jc.create_entries = 1;
    p.jc.master_file = jc_;
    EXPECT_EQ(AR_INIT_POST(&p.context), 1);
    EXPECT_EQ(GL_INIT_UPDATE(&p.gl), 1);
    EXPECT_EQ(JC_INIT_UPDATE(&p.jc), 1);
  }
  // Ends it: the updates are recorded when the batch was posted.
  static void Finish(Posting& p, short posted) {
    if (posted) {
      EXPECT_EQ(GL_UPDATE(&p.gl), 1);
      EXPECT_EQ(JC_UPDATE(&p.jc, 0, 0, 0, 0, 0), 1);
    }
    GL_TERM_UPDATE(&p.gl);
    JC_TERM_UPDATE(&p.jc);
    AR_TERM_POST(&p.context);
  }
  // Posts one batch as the entry tasks do; answers AR_POST's answer.
  short Post(const std::string& batch, short source) {
    Posting posting;
    Start(posting, batch, source);
    const short posted = posting.Run();
    Finish(posting, posted);
    return posted;
  }
  // The violations of the books, the ledger's part included.
  std::vector<std::string> Books() const { return arc::books_violations({activity_, transactions_, gl_}); }

  // Debits less credits of the ledger's entry lines by account, for the entries of a batch ("" all).
  std::map<std::string, double> Balances(const std::string& batch = "") {
    std::set<double> entries;
    for (short s = xio_rd_first(gl_, 8, 0, 0); s == 0; s = xio_rd_next(gl_, 8, 0, 0))
      if (batch.empty() || Text(gl_, 8, "EBATCH") == batch) entries.insert(Number(gl_, 8, "ENUM"));
    std::map<std::string, double> balances;
    for (short s = xio_rd_first(gl_, 9, 0, 0); s == 0; s = xio_rd_next(gl_, 9, 0, 0))
      if (entries.count(Number(gl_, 9, "LNUM")))
        balances[Text(gl_, 9, "LACCT")] += Number(gl_, 9, "LDEBIT") - Number(gl_, 9, "LCREDIT");
    return balances;
  }
  static double Total(const std::map<std::string, double>& balances) {
    double total = 0;
    for (const auto& [account, balance] : balances) total += balance;
    return total;
  }
  int Count(short file, short type) {
    int n = 0;
    for (short s = xio_rd_first(file, type, 0, 0); s == 0; s = xio_rd_next(file, type, 0, 0)) ++n;
    return n;
  }
  // The ledger's runs as its entries make them, and as its register of runs records them (runs
  // without entries left out): run, entries, debits, credits.
  using Runs = std::map<double, std::tuple<double, double, double>>;
  Runs RunsOfEntries() {
    std::map<double, double> run_of_entry;
    Runs runs;
    for (short s = xio_rd_first(gl_, 8, 0, 0); s == 0; s = xio_rd_next(gl_, 8, 0, 0)) {
      run_of_entry[Number(gl_, 8, "ENUM")] = Number(gl_, 8, "ERUN");
      ++std::get<0>(runs[Number(gl_, 8, "ERUN")]);
    }
    for (short s = xio_rd_first(gl_, 9, 0, 0); s == 0; s = xio_rd_next(gl_, 9, 0, 0)) {
      auto& [entries, debits, credits] = runs[run_of_entry.at(Number(gl_, 9, "LNUM"))];
      debits += Number(gl_, 9, "LDEBIT");
      credits += Number(gl_, 9, "LCREDIT");
    }
    return runs;
  }
  Runs RegisteredRuns() {
    Runs runs;
    for (short s = xio_rd_first(gl_, 10, 0, 0); s == 0; s = xio_rd_next(gl_, 10, 0, 0))
      if (Number(gl_, 10, "UENTRIES") != 0)
        runs[Number(gl_, 10, "URUN")] = {Number(gl_, 10, "UENTRIES"), Number(gl_, 10, "UDEBITS"),
                                         Number(gl_, 10, "UCREDITS")};
    return runs;
  }

  // The batches that wait to be posted (their batch records are there) with their sources.
  std::vector<std::pair<std::string, short>> WaitingBatches() {
    std::vector<std::pair<std::string, short>> waiting;
    for (short s = xio_rd_first(transactions_, 2, 1, 0); s == 0; s = xio_rd_next(transactions_, 2, 1, 0))
      waiting.emplace_back(Text(transactions_, 2, "BATCH"), static_cast<short>(Number(transactions_, 2, "BSOURCE")));
    return waiting;
  }
  bool Waiting(const std::string& batch) {
    for (const auto& [waiting, source] : WaitingBatches())
      if (waiting == batch) return true;
    return false;
  }

  void* gl_module_ = nullptr;
  void* jc_module_ = nullptr;
  short master_ = 0, activity_ = 0, transactions_ = 0, gl_ = 0, jc_ = 0;
};

TEST_F(LedgerPosting, ABatchArrivesInTheLedgerAsBalancedEntriesAndInJobCostForItsJobLines) {
  Build(kCompany);
  OpenFiles();
  ASSERT_EQ(Post("B1", AR_SOURCE_INVOICES), 1);
  EXPECT_FALSE(Waiting("B1"));
  const auto balances = Balances("B1");
  EXPECT_EQ(balances, (std::map<std::string, double>{
                          {"120000", 100000 + 5000}, {"125000", 10000}, {"400000", -110000}, {"220000", -5000}}));
  EXPECT_EQ(Total(balances), 0);
  ASSERT_EQ(xio_rd_first(gl_, 8, 0, 0), 0);
  EXPECT_EQ(Number(gl_, 8, "EJRN"), 1);  // the settings' invoice journal
  EXPECT_EQ(Number(gl_, 8, "EPERIOD"), 2);

  // Job cost has the job line only, and the job's totals.
  ASSERT_EQ(Count(jc_, 5), 1);
  ASSERT_EQ(xio_rd_first(jc_, 5, 0, 0), 0);
  EXPECT_EQ(Text(jc_, 5, "XDOC"), "1001");
  EXPECT_EQ(Number(jc_, 5, "XAMT"), 100000);
  ASSERT_EQ(xio_rd_first(jc_, 1, 0, 0), 0);
  EXPECT_EQ(Number(jc_, 1, "JBILLED"), 100000);
  EXPECT_EQ(Number(jc_, 1, "JRETHLD"), 10000);
}

TEST_F(LedgerPosting, ABatchTheLedgerOrJobCostRefusesStaysUnpostedEverywhere) {
  Build(kCompany);
  OpenFiles();
  // B2: an account the chart lacks; B3: a job job cost lacks (the ledger had taken its entries);
  // B4: a date in a closed period the ledger does not post to.
  for (const char* batch : {"B2", "B3", "B4"}) {
    EXPECT_EQ(Post(batch, AR_SOURCE_INVOICES), 0) << batch;
    EXPECT_TRUE(Waiting(batch)) << batch;
    EXPECT_TRUE(Balances(batch).empty()) << batch;
  }
  EXPECT_EQ(Count(gl_, 8), 0);
  EXPECT_EQ(Count(jc_, 5), 0);
  for (short s = xio_rd_first(activity_, 2, 0, 0); s == 0; s = xio_rd_next(activity_, 2, 0, 0))
    EXPECT_EQ(Number(activity_, 2, "ASTAT"), AR_ACTIVITY_UNPOSTED) << Text(activity_, 2, "AINV");
}

TEST_F(LedgerPosting, TheBatchesABuildPostsAreInTheLedgerAndTheOthersPostLater) {
  BuildFrom(SMALL_COMPANY);
  OpenFiles();
  EXPECT_EQ(Balances("INV1"), (std::map<std::string, double>{
                                  {"120000", 100000 + 50000 + 30000}, {"125000", 10000}, {"400000", -190000}}));
  EXPECT_EQ(Balances("DEP1"), (std::map<std::string, double>{{"100000", 60000}, {"120000", -60000}}));
  EXPECT_EQ(WaitingBatches(), (std::vector<std::pair<std::string, short>>{{"DEP2", AR_SOURCE_CASH_RECEIPTS},
                                                                          {"INV2", AR_SOURCE_INVOICES}}));
  ASSERT_EQ(Post("INV2", AR_SOURCE_INVOICES), 1);
  ASSERT_EQ(Post("DEP2", AR_SOURCE_CASH_RECEIPTS), 1);
  EXPECT_EQ(Balances(), (std::map<std::string, double>{{"100000", 60000 + 30000},
                                                       {"120000", 180000 - 60000 + 20000 - 30000},
                                                       {"125000", 10000},
                                                       {"400000", -210000}}));
  ASSERT_EQ(xio_rd_first(jc_, 1, 0, 0), 0);
  EXPECT_EQ(Number(jc_, 1, "JBILLED"), 100000 + 20000);
  EXPECT_EQ(Number(jc_, 1, "JRETHLD"), 10000);
}

// Whatever the sample holds: the batches its build posts balance in the ledger, the others post
// and balance, and so does the whole ledger.
TEST_F(LedgerPosting, TheSampleCompanysTrialBalanceBalancesAfterPosting) {
  ASSERT_EQ(ar_open_sample_company(folder_), "");
  OpenFiles();
  std::set<std::string> batches;
  for (short s = xio_rd_first(transactions_, 1, 0, 0); s == 0; s = xio_rd_next(transactions_, 1, 0, 0))
    batches.insert(Text(transactions_, 1, "TBATCH"));
  const auto waiting = WaitingBatches();
  for (const auto& [batch, source] : waiting) batches.erase(batch);
  for (const std::string& batch : batches) EXPECT_EQ(Total(Balances(batch)), 0) << batch;
  for (const auto& [batch, source] : waiting) {
    ASSERT_EQ(Post(batch, source), 1) << batch;
    EXPECT_EQ(Total(Balances(batch)), 0) << batch;
  }
  EXPECT_TRUE(WaitingBatches().empty());
  const auto trial = Balances();
  EXPECT_FALSE(trial.empty());
  EXPECT_EQ(Total(trial), 0);
}

TEST_F(LedgerPosting, APostingThatFailsAnywhereLeavesItsBatchWaitingAndTheBooksWhole) {
  Build(kCompany);
  OpenFiles();
  EXPECT_TRUE(Books().empty()) << ::testing::PrintToString(Books());
  // The invoices with a job line, then a receipt of them with retainage.
  for (const auto& [batch, source] : {std::pair{"B1", AR_SOURCE_INVOICES}, std::pair{"D1", AR_SOURCE_CASH_RECEIPTS}}) {
    SCOPED_TRACE(batch);
    Posting posting;
    Start(posting, batch, source);
    testsupport::for_each_fault({.run = [&] { return posting.Run() == 1; }, .books = [this] { return Books(); }});
    Finish(posting, 1);
    EXPECT_FALSE(Waiting(batch));
    EXPECT_EQ(Total(Balances(batch)), 0);
  }
  // The receipt took 60,000 of the receivables of 115,000, 5,000 of it retainage.
  const auto balances = Balances();
  EXPECT_EQ(balances.at("120000") + balances.at("125000"), 115000 - 60000);
}

TEST_F(LedgerPosting, TheLedgerRecordsItsRunWithTheEntriesOfEachBatchItTakes) {
  Build(kCompany);
  OpenFiles();
  // One run posts the invoices and their receipt.
  Posting posting;
  Start(posting, "B1", AR_SOURCE_INVOICES);
  arBatchListEntry receipts{};
  put_text(receipts.application, "AR");
  put_text(receipts.batch_id, "D1");
  receipts.source = AR_SOURCE_CASH_RECEIPTS;
  posting.entry.next = &receipts;
  ASSERT_EQ(posting.Run(), 1);
  const Runs runs = RunsOfEntries();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(std::get<0>(runs.begin()->second), 2) << "the invoices' entry and the receipt's";
  EXPECT_EQ(RegisteredRuns(), runs) << "recorded before the update";
  // The update finds it recorded, as often as it is called.
  EXPECT_EQ(GL_UPDATE(&posting.gl), 1);
  EXPECT_EQ(GL_UPDATE(&posting.gl), 1);
  EXPECT_EQ(RegisteredRuns(), runs);
  EXPECT_EQ(Count(gl_, 10), 1);
  Finish(posting, 0);
}

TEST_F(LedgerPosting, ABatchOfMoreLinesThanAnEntryHoldsIsPostedAsSeveralBalancedEntries) {
  // 40,000 lines on one journal, date and basis.
  Build(CompanyWith(R"("invoices": [)" + Invoice("2001", "BIG", 10000) + "," + Invoice("2002", "BIG", 10000) + "]"));
  OpenFiles();
  ASSERT_EQ(Post("BIG", AR_SOURCE_INVOICES), 1);
  EXPECT_FALSE(Waiting("BIG"));
  EXPECT_EQ(Count(gl_, 9), 40000);
  EXPECT_EQ(Count(gl_, 8), 2);
  EXPECT_EQ(Balances("BIG"), (std::map<std::string, double>{{"120000", 2000000}, {"400000", -2000000}}));
  EXPECT_TRUE(Books().empty()) << ::testing::PrintToString(Books());  // each entry balances
  EXPECT_EQ(RegisteredRuns(), RunsOfEntries());
}

// A posting in another process killed at a named point: in the batch's transaction once the
// ledger took its entries ("ledger"), before its commit ("commit"), and between its commit and
// the ledger's update ("posted"). The batch waits, or is posted whole with the ledger's run; the
// posting run again completes it.
TEST_F(LedgerPosting, APostingKilledAnywhereLeavesItsBatchWaitingOrPostedWhole) {
  Build(CompanyWith(R"("invoices": [)" + Invoice("3001", "K1", 2) + "," + Invoice("3002", "K2", 2) + "," +
                    Invoice("3003", "K3", 2) + "]"));
  OpenFiles();
  const struct {
    std::string point;
    const char* batch;
    bool posted;
  } cases[] = {{"ledger", "K1", false}, {"commit", "K2", false}, {"posted", "K3", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point);
    xio_close_all();
    db::Company::close();
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(report[0]);
      setenv("AR_POST_STOP_AT", c.point.c_str(), 1);
      setenv("AR_POST_STOP_FD", std::to_string(report[1]).c_str(), 1);
      db::Company::open(folder_);
      OpenCompanyFiles();
      Posting posting;
      Start(posting, c.batch, AR_SOURCE_INVOICES);
      if (posting.Run() == 1) {
        const std::string line = "posted\n";
        if (write(report[1], line.data(), line.size()) == static_cast<ssize_t>(line.size()))
          for (;;) pause();
      }
      _exit(1);
    }
    close(report[1]);
    char stopped[32] = {};
    const ssize_t got = read(report[0], stopped, sizeof stopped - 1);
    close(report[0]);
    EXPECT_GT(got, 0) << "the posting never reached its stop";
    EXPECT_EQ(std::string(stopped), c.point + "\n");
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    db::Company::open(folder_);
    OpenCompanyFiles();
    EXPECT_EQ(Waiting(c.batch), !c.posted);
    EXPECT_EQ(Balances(c.batch).empty(), !c.posted);
    EXPECT_TRUE(Books().empty()) << ::testing::PrintToString(Books());
    EXPECT_EQ(RegisteredRuns(), RunsOfEntries()) << "no entries without their run";
    ASSERT_EQ(Post(c.batch, AR_SOURCE_INVOICES), 1);
    EXPECT_FALSE(Waiting(c.batch));
    EXPECT_EQ(Balances(c.batch), (std::map<std::string, double>{{"120000", 200}, {"400000", -200}}));
    EXPECT_TRUE(Books().empty()) << ::testing::PrintToString(Books());
    EXPECT_EQ(RegisteredRuns(), RunsOfEntries());
  }
}

// Clerks in processes of their own store invoices, each into a batch of its own and numbered by
// the library, while another process posts a large batch: every store waits for the posting
// instead of failing, every number is issued once, nothing is lost or doubled, and the books and
// the ledger balance.
TEST_F(LedgerPosting, ClerksStoringWhileALargeBatchPostsAllStoreWithNumbersIssuedOnce) {
  constexpr int kClerks = 8, kInvoices = 4, kBigInvoices = 2, kBigLines = 250;
  std::string big;
  for (int i = 0; i < kBigInvoices; ++i) big += (i ? "," : "") + Invoice(std::to_string(9001 + i), "BIG", kBigLines);
  Build(CompanyWith(R"("invoices": [)" + big + "]"));
  std::vector<std::function<std::string()>> works = {[&] {
    db::Company::open(folder_);
    OpenFiles();
    return Post("BIG", AR_SOURCE_INVOICES) == 1 ? std::string("posted") : std::string("not posted");
  }};
  std::vector<fs::path> clerk_fixtures;
  for (int clerk = 1; clerk <= kClerks; ++clerk) {
    clerk_fixtures.push_back(folder_.string() + "_clerk" + std::to_string(clerk) + ".json");
    std::ofstream(clerk_fixtures.back()) << testsupport::ClerkInvoices("W" + std::to_string(clerk), kInvoices);
    works.push_back([&, fixture = clerk_fixtures.back()] { return ar_build_company(folder_, fixture); });
  }
  xio_close_all();
  db::Company::close();
  const std::vector<std::string> outcomes = testsupport::RunTogether(works);
  for (const fs::path& fixture : clerk_fixtures) fs::remove(fixture);
  std::vector<std::string> expected(kClerks + 1, "");  // every store of every clerk succeeded
  expected[0] = "posted";
  EXPECT_EQ(outcomes, expected);

  db::Company::open(folder_);
  OpenFiles();
  std::multiset<std::string> numbers;
  for (short s = xio_rd_first(activity_, 2, 0, 0); s == 0; s = xio_rd_next(activity_, 2, 0, 0))
    numbers.insert(Text(activity_, 2, "AINV"));
  std::multiset<std::string> issued;
  for (int n = 9001; n < 9001 + kBigInvoices + kClerks * kInvoices; ++n) issued.insert(std::to_string(n));
  EXPECT_EQ(numbers, issued);  // each once, none lost
  EXPECT_FALSE(Waiting("BIG"));
  EXPECT_EQ(WaitingBatches().size(), static_cast<size_t>(kClerks));
  const double big_total = kBigInvoices * kBigLines * 100;
  EXPECT_EQ(Balances("BIG"), (std::map<std::string, double>{{"120000", big_total}, {"400000", -big_total}}));
  EXPECT_TRUE(Books().empty()) << ::testing::PrintToString(Books());
  EXPECT_EQ(RegisteredRuns(), RunsOfEntries());
}

// Ten clerks start Post Entries at one moment, each on a batch of its own, in processes of their
// own: the ledger's run start and entry writer wait for one another's counters instead of
// refusing, so every batch is posted, none is left waiting, and the ledger balances.
TEST_F(LedgerPosting, TenPostingsStartedTogetherAllPostAndTheLedgerBalances) {
  constexpr int kBatches = 10, kLines = 40;
  std::string invoices;
  for (int b = 0; b < kBatches; ++b)
    invoices += (b ? "," : "") + Invoice(std::to_string(7001 + b), "P" + std::to_string(b), kLines);
  Build(CompanyWith(R"("invoices": [)" + invoices + "]"));
  std::vector<std::function<std::string()>> works;
  for (int b = 0; b < kBatches; ++b)
    works.push_back([&, batch = "P" + std::to_string(b)] {
      db::Company::open(folder_);
      OpenFiles();
      return Post(batch, AR_SOURCE_INVOICES) == 1 ? std::string("posted") : std::string("not posted");
    });
  xio_close_all();
  db::Company::close();
  EXPECT_EQ(testsupport::RunTogether(works), std::vector<std::string>(kBatches, "posted"));

  db::Company::open(folder_);
  OpenFiles();
  EXPECT_TRUE(WaitingBatches().empty());
  const double total = kBatches * kLines * 100;
  EXPECT_EQ(Balances(), (std::map<std::string, double>{{"120000", total}, {"400000", -total}}));
  EXPECT_TRUE(Books().empty()) << ::testing::PrintToString(Books());
  EXPECT_EQ(RegisteredRuns(), RunsOfEntries());
  EXPECT_EQ(RunsOfEntries().size(), static_cast<size_t>(kBatches));  // a run of its own for each
}

// Records changed behind the library's back, inside a transaction that is then undone.
// A write-off credits the receivable and a debit adjustment debits it, in the ledger as in the
// open item, so that the books hold with the ledger.
TEST_F(LedgerPosting, AdjustmentsReachTheLedgerOnTheSideTheyMoveTheOpenItem) {
  Build(kCompany);
  OpenFiles();
  ASSERT_EQ(Post("B1", AR_SOURCE_INVOICES), 1);
  arActivityInfo* context =
      ar_new_entry_context({master_, activity_, transactions_, 0}, 3100, AR_SOURCE_ADJUSTMENTS, "A1");
  const struct {
    short type;
    double amount;
    const char *debit, *credit;  // a write-off's accounts are the invoice line's, exchanged
  } adjustments[] = {{10, 30000, "4000-00", "1200-00"}, {2, 2500, "1200-00", "4000-00"}};
  for (const auto& a : adjustments) {
    auto* node = static_cast<arActivityNode*>(x_alloc(sizeof(arActivityNode)));
    put_text(node->ACUST, "ACME");
    node->ASTYPE = AR_STATUS_INVOICE;
    node->ADATE = testsupport::D(2024, 3, 1);
    node->ASSEQ = 1;
    node->ATYPE = AR_ACTIVITY_ADJUSTMENT;
    node->ASTAT = AR_ACTIVITY_UNPOSTED;
    node->AADJTYN = a.type;
    put_text(node->AINV, "1001");
    node->AACTDAT = node->AADJDAT = testsupport::D(2024, 3, 15);
    node->AAMT = a.amount;
    node->state = AR_NODE_ADDED;
    auto* line = static_cast<arTransactionNode*>(x_alloc(sizeof(arTransactionNode)));
    put_text(line->TCUST, "ACME");
    put_text(line->TINV, "1001");
    line->TYPE = AR_TRAN_ADJUSTMENT;
    line->TATYPE = 1;
    line->TADJTYN = a.type;
    line->RDSEQ = 1;
    line->TAMT = a.amount;
    line->TADATE = testsupport::D(2024, 3, 15);
    line->TGLJRN = 1;
    put_text(line->TDA, a.debit);
    put_text(line->TCA, a.credit);
    line->state = AR_LINE_ADDED;
    node->lines = line;
    context->current = node;
    ASSERT_EQ(AR_UPDATE_ARA_INFORMATION(context, 0, nullptr, 0, 0), 0);
    AR_FREE_ACTIVITY_TRANSACTIONS(&context->current, 1);
  }
  ar_free_entry_context(context);
  ASSERT_EQ(Post("A1", AR_SOURCE_ADJUSTMENTS), 1);
  EXPECT_EQ(Balances("A1"), (std::map<std::string, double>{{"120000", -30000 + 2500}, {"400000", 30000 - 2500}}));
  EXPECT_TRUE(Books().empty()) << ::testing::PrintToString(Books());
}

TEST_F(LedgerPosting, TheBooksCheckFindsRecordsThatDoNotAgree) {
  Build(kCompany);
  OpenFiles();
  ASSERT_EQ(Post("B1", AR_SOURCE_INVOICES), 1);
  ASSERT_EQ(Post("D1", AR_SOURCE_CASH_RECEIPTS), 1);
  ASSERT_TRUE(Books().empty()) << ::testing::PrintToString(Books());

  // Reads the n-th record of a type in the order of key 0: in the activity file those of invoice
  // 1004 come first, then those of 1001.
  auto nth = [](short file, short type, int n) {
    short read = xio_rd_first(file, type, 0, 0);
    while (read == 0 && --n > 0) read = xio_rd_next(file, type, 0, 0);
    ASSERT_EQ(read, 0);
  };
  // Adds to a number field of the n-th record of a type.
  auto add = [&](short file, short type, int n, const char* field, double amount) {
    nth(file, type, n);
    x_value_def v{};
    const short number = xio_num(file, 2, type, field);
    xio_get_field(file, type, number, &v);
    v.number += amount;
    ASSERT_EQ(xio_put_field(file, type, number, &v), 0);
    ASSERT_EQ(xio_rep_record(file, type), 0);
  };
  struct Case {
    const char* change;
    std::function<void()> make;
    std::vector<std::string> found;  // a text each violation found holds
  };
  const Case cases[] = {
      {"a ledger line's debit", [&] { add(gl_, 9, 1, "LDEBIT", 100); },
       {"entry 1 of batch AR B1/2 has debits 115100 and credits 115000",
        "customer ACME: the receivable accounts hold 55100 in the ledger, the posted open items 55000"}},
      {"a posted distribution's open amount", [&] { add(activity_, 3, 2, "RAMT", 100); },
       {"ACME 2 2024-03-01/1: SBALAMT is 55000, its records give 55100",
        "customer ACME: the receivable accounts hold 55000 in the ledger, the posted open items 55100"}},
      {"an activity's amount", [&] { add(activity_, 2, 2, "AAMT", -100); },
       {"ACME 2 2024-03-01/1: SINVAMT is 105000, its records give 104900"}},
      {"a status's last distribution", [&] { add(activity_, 1, 2, "SNDID", -1); },
       {"ACME 2 2024-03-01/1: SNDID is below a distribution's sequence"}},
      {"a status removed",
       [&] {
         nth(activity_, 1, 2);
         ASSERT_EQ(xio_del_record(activity_, 1), 0);
       },
       {"ACME 2 2024-03-01/1: activities or distributions without their status"}},
      {"a batch record written again",
       [&] {
         xio_init_record(transactions_, 2);
         x_value_def v{};
         x_set_alpha(v, "AR");
         xio_put_field(transactions_, 2, xio_num(transactions_, 2, 2, "BAPPL"), &v);
         x_set_alpha(v, "B1");
         xio_put_field(transactions_, 2, xio_num(transactions_, 2, 2, "BATCH"), &v);
         x_clear_value(v);
         v.number = AR_SOURCE_INVOICES;
         xio_put_field(transactions_, 2, xio_num(transactions_, 2, 2, "BSOURCE"), &v);
         ASSERT_EQ(xio_wr_record(transactions_, 2), 0);
       },
       {"batch AR B1/2 has entries in the ledger but waits to be posted"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    ASSERT_EQ(xio_start_transaction(), 0);
    c.make();
    const std::vector<std::string> violations = Books();
    ASSERT_EQ(xio_rollback_transaction(), 0);
    EXPECT_EQ(violations.size(), c.found.size()) << ::testing::PrintToString(violations);
    for (const std::string& text : c.found)
      EXPECT_TRUE(std::any_of(violations.begin(), violations.end(),
                              [&](const std::string& v) { return v.find(text) != std::string::npos; }))
          << text << " not in " << ::testing::PrintToString(violations);
  }
  EXPECT_TRUE(Books().empty());
}

// In a debug build a posting that would leave the books wrong ends the run, and its batch waits.
TEST_F(LedgerPosting, APostingOfBooksThatDoNotHoldEndsTheRunInADebugBuild) {
#ifdef NDEBUG
  GTEST_SKIP() << "the books are checked in debug builds";
#endif
  Build(kCompany);
  OpenFiles();
  // An open item of another batch off its records: posting B1 checks the whole file.
  ASSERT_EQ(xio_rd_first(activity_, 1, 10, 0), 0);  // by invoice number: 1001 first
  ASSERT_EQ(xio_rd_next(activity_, 1, 10, 0), 0);   // 1002, of batch B2
  x_value_def v{};
  v.number = 1;
  ASSERT_EQ(xio_put_field(activity_, 1, xio_num(activity_, 2, 1, "SBALAMT"), &v), 0);
  ASSERT_EQ(xio_rep_record(activity_, 1), 0);
  Posting posting;
  Start(posting, "B1", AR_SOURCE_INVOICES);
  EXPECT_THROW(posting.Run(), x_fatal_error);
  Finish(posting, 0);
  EXPECT_TRUE(Waiting("B1"));
  EXPECT_TRUE(Balances("B1").empty());
}

}  // namespace
}  // namespace suitetest

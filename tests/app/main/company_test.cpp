// What `ar --company DIR` and `ar_sample DIR` make of the folder they are given: a file that is
// not a company is refused and left as it was, and a sample build killed part way is never
// taken for the sample.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/framework/application.h"
#include "platform/db/company.h"
#include "platform/io/io.h"
#include "suite/arcommon/fixture/fixture.h"
#include "suite/interfaces/prenamed.h"
#include "tests/support/read_file.h"
#include "tests/support/temp_company.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Every file of a folder with its bytes; empty when the folder does not exist.
std::map<std::string, std::string> contents(const fs::path& folder) {
  // Files are keyed by name without their folder, and SQLite's side files count too, so a journal
  // left beside a database makes two snapshots differ.
  std::map<std::string, std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder)) files[entry.path().filename()] = testsupport::ReadFile(entry.path());
  return files;
}

// A started program; wait answers its exit status, or minus the signal that ended it.
struct Process {
  pid_t pid = 0;
  int wait() const {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1000;
    // An exit with status 3 answers 3, while an end by SIGKILL answers -9, so the two kinds cannot
    // be confused.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }
};
// Starts a program with the arguments and extra environment entries; its standard error goes to
// error_file.
Process start(const std::vector<std::string>& args, const std::vector<std::string>& environment = {},
          const fs::path& error_file = "/dev/null") {
  // The extra entries go before the inherited ones, because a look-up by name normally takes the
  // first match and the extra one then wins over a duplicate.
  std::vector<std::string> env = environment;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> argv, envp;
  // The arrays hold pointers into args and env, so env must be complete before this point: growing
  // it later could move its strings. Both arrays need the closing null.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Opened in the child as descriptor 2, which leaves this process's own standard error alone.
  // Truncating means the file holds the output of the latest run.
  posix_spawn_file_actions_addopen(&actions, 2, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Process run;
  if (posix_spawn(&run.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) run.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

// Runs SQL on a database file as another program would: no journal mode of ours, no mark.
void foreign_sql(const fs::path& file, const char* sql) {
  // Opening creates a missing file, which is how the cases get their databases. The closing call
  // below also folds a write-ahead log back into the database, being the last connection to it.
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &handle), SQLITE_OK);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(handle, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
  // SQLite allocated the message, so it has to free it; null is accepted.
  sqlite3_free(message);
  sqlite3_close(handle);
}

int64_t pragma(const fs::path& file, const char* name) {
  sqlite3* handle = nullptr;
  sqlite3_stmt* statement = nullptr;
  int64_t value = -1;
  if (sqlite3_open_v2(file.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(handle, (std::string("PRAGMA ") + name).c_str(), -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW)
    value = sqlite3_column_int64(statement, 0);
  // The statement goes before the connection, since sqlite3_close refuses while one is still open.
  sqlite3_finalize(statement);
  sqlite3_close(handle);
  return value;
}

// The test's folder holds the company folders of a test.
class Folders : public testsupport::TempCompany {
 protected:
  void SetUp() override { fs::create_directories(folder_); }
  void TearDown() override {
    xio_close_all();
    TempCompany::TearDown();
  }
};

// The catalog and control tables as builds that did not mark their databases made them.
constexpr const char* kEarlierCompany =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE xio_files(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE NOCASE,"
    " kind TEXT NOT NULL, version INTEGER NOT NULL, dictionary TEXT NOT NULL);"
    "CREATE TABLE xio_locks(file INTEGER NOT NULL, area INTEGER NOT NULL, row INTEGER NOT NULL,"
    " host TEXT NOT NULL, boot TEXT NOT NULL, pid INTEGER NOT NULL, start INTEGER NOT NULL,"
    " holder INTEGER NOT NULL, PRIMARY KEY(file, area, row)) WITHOUT ROWID;"
    "CREATE TABLE control_definition(id INTEGER PRIMARY KEY CHECK (id = 1),"
    " version INTEGER NOT NULL, accounting_method INTEGER NOT NULL);";

TEST_F(Folders, ACompanyFolderOpensOnlyWhenItHoldsACompanyOrNothing) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& folder, const fs::path& database)> make;  // null: no folder
    int status;
    std::string reason;  // of a refusal, after the file's name
  };
  const auto text = [](const char* content) {
    return [content](const fs::path&, const fs::path& database) { std::ofstream(database) << content; };
  };
  // The closure keeps its own copy of the statements, because the later-format row builds its text
  // in a temporary that is gone before the loop runs.
  const auto sql = [](std::string statements) {
    return [statements](const fs::path&, const fs::path& database) { foreign_sql(database, statements.c_str()); };
  };
  // The rows go from refused to accepted. The row with a wrongly shaped xio_files shows that a
  // table's name alone does not make a company, and the later-format row uses our own id with the
  // version one higher than ours.
  const Case cases[] = {
      {"empty file", text(""), QV_EXIT_NOT_STARTED, " is not a company database: the file is empty (0 bytes)"},
      {"text file", text("Customers to call back:\nAnn Smith, Bob Jones, Carol White, Dan Brown.\n"),
       QV_EXIT_NOT_STARTED, " is not a company database: file is not a database"},
      {"another program's database",
       sql("CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes(body) VALUES ('kept')"),
       QV_EXIT_NOT_STARTED, " is not a company database: it holds another program's tables"},
      {"a catalog table of another shape", sql("CREATE TABLE xio_files(owner TEXT, size INTEGER)"),
       QV_EXIT_NOT_STARTED, " is not a company database: it holds another program's tables"},
      {"another program's mark", sql("PRAGMA application_id=1234"), QV_EXIT_NOT_STARTED,
       " is not a company database: it is marked as another program's (application id 1234)"},
      {"a later format of ours",
       sql(("PRAGMA application_id=" + std::to_string(db::kCompanyApplicationId) +
            "; PRAGMA user_version=" + std::to_string(db::kCompanyFormatVersion + 1) + "; CREATE TABLE t(x)")),
       QV_EXIT_NOT_STARTED, " is not a company database: it was made by a newer version of this program"},
      {"no folder", nullptr, QV_EXIT_NOT_STARTED,
       "; to start a new company there, create the empty folder first."},
      {"empty folder", [](const fs::path&, const fs::path&) {}, QV_EXIT_OK, ""},
      {"company of an earlier build", sql(kEarlierCompany), QV_EXIT_OK, ""},
  };
  // Holds just a comment, so an accepted company opens and the program ends at once. It lies
  // beside the company folders, as errors.txt does, and so stays out of the snapshots.
  const fs::path macro = folder_ / "nothing.mac";
  std::ofstream(macro) << "# starts and ends\n";
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder per case keeps them apart; the seventh, "no folder", gets the name company7
    // but nothing creates it.
    const fs::path folder = folder_ / ("company" + std::to_string(++n));
    const fs::path database = folder / db::kCompanyDatabaseName;
    if (c.make) {
      fs::create_directories(folder);
      c.make(folder, database);
    }
    // Taken after the case is made and before the program starts, so any difference found later is
    // the program's doing.
    const auto before = contents(folder);
    const fs::path errors = folder_ / "errors.txt";
    const int status = start({AR_PROGRAM, "--company", folder.string(), "--macro", macro.string()}, {}, errors).wait();
    EXPECT_EQ(status, c.status) << testsupport::ReadFile(errors);
    if (c.status == QV_EXIT_OK) {
      EXPECT_EQ(pragma(database, "application_id"), db::kCompanyApplicationId) << "marked as ours";
      EXPECT_EQ(pragma(database, "user_version"), db::kCompanyFormatVersion);
      continue;
    }
    // The refusal names the database file, except where the folder is missing; there the message
    // names the folder and the reason follows it.
    const std::string named = c.make ? database.string() : "there is no folder " + folder.string();
    EXPECT_NE(testsupport::ReadFile(errors).find(named + c.reason), std::string::npos) << testsupport::ReadFile(errors);
    EXPECT_TRUE(contents(folder) == before) << "nothing is written";
    // The snapshot is empty both for a missing folder and for an empty one, so this separate check
    // is what catches a folder created by the refused run.
    EXPECT_EQ(fs::exists(folder), c.make != nullptr);
  }
}

// The number of customers in the open company's master file.
size_t customers() {
  // The names must be defined before "ARM" is looked up. A file that does not open counts as 0
  // customers, and the loop ends on any status but XIO_OK, so a read error shows up as too low a
  // count.
  ar_define_prenamed_files();
  xio_open_def def;
  if (xio_open_prenamed_def(&def, "ARM", AR_CURRENT_FILE, XIO_READ_ONLY) != XIO_OK ||
      xio_open_prenamed_file(&def, false) != XIO_OK)
    return 0;
  size_t n = 0;
  for (short s = xio_rd_first(def.file, 1, 0, 0); s == XIO_OK; s = xio_rd_next(def.file, 1, 0, 0)) ++n;
  xio_cls_file(def.file);
  return n;
}

// The pipe tells the test when the build has reached its stop, so the kill lands at a known point
// instead of after a guessed delay. The child inherits the write end and learns its number from
// the environment.
TEST_F(Folders, ASampleBuildKilledPartWayIsBuiltWholeByTheNextRun) {
  const fs::path sample = folder_ / "sample", building = folder_ / ".sample.building";
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const Process killed = start({AR_SAMPLE_PROGRAM, sample.string()},
                           {"AR_SAMPLE_STOP_AFTER=sample_gl.json", "AR_SAMPLE_STOP_FD=" + std::to_string(report[1])});
  // This copy must be closed before the read: while it is open, a build that ended without
  // reporting would leave the read waiting for good, where it now gets 0 bytes.
  close(report[1]);
  ASSERT_GT(killed.pid, 0);
  char stopped[64] = {};
  // Blocks until the build reports. One byte is held back so the zeroed buffer still ends the
  // text.
  const ssize_t got = read(report[0], stopped, sizeof stopped - 1);
  close(report[0]);
  ASSERT_GT(got, 0) << "the build never reached its stop";
  EXPECT_EQ(std::string(stopped), "sample_gl.json\n");
  kill(killed.pid, SIGKILL);
  // Ending by this signal proves the build was still running when it was killed, and waiting makes
  // sure it is gone before its folders are looked at.
  ASSERT_EQ(killed.wait(), -SIGKILL);
  EXPECT_TRUE(fs::exists(building / db::kCompanyDatabaseName)) << "the killed run got part of the way";
  EXPECT_FALSE(fs::exists(sample));

  // Started without the stop entries, so this run goes through to the end over what the killed one
  // left behind.
  EXPECT_EQ(start({AR_SAMPLE_PROGRAM, sample.string()}).wait(), 0);
  EXPECT_FALSE(fs::exists(building)) << "the part left by the killed run is gone";
  ASSERT_EQ(ar_open_sample_company(sample), "");
  EXPECT_EQ(customers(), 5u) << "the sample is whole";
}

}  // namespace

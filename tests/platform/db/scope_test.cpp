#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/sqlite.h"
#include "tests/support/temp_company.h"

namespace {

namespace fs = std::filesystem;
using Rows = std::vector<int64_t>;

// A database of its own with a table of numbers, and a rollback hook that writes down, in a
// table of its own, how many levels were still open when it ran.
class Scopes : public testsupport::TempCompany {
 protected:
  void SetUp() override {
    fs::create_directories(folder_);
    database_ = db::Database::open(folder_ / "test.db");
    database_.exec("CREATE TABLE numbers(n INTEGER); CREATE TABLE hook_runs(open_levels INTEGER)");
    database_.set_rollback_hook([this] {
      database_.prepare("INSERT INTO hook_runs VALUES(?1)").bind(1, database_.depth()).run();
    });
  }
  void TearDown() override {
    database_ = db::Database();
    TempCompany::TearDown();
  }
  void add(int n) { database_.prepare("INSERT INTO numbers VALUES(?1)").bind(1, n).run(); }
  Rows rows(const char* sql) {
    Rows found;
    db::Statement s = database_.prepare(sql);
    while (s.step()) found.push_back(s.column_int(0));
    return found;
  }
  Rows numbers() { return rows("SELECT n FROM numbers ORDER BY n"); }
  Rows hook_runs() { return rows("SELECT open_levels FROM hook_runs ORDER BY rowid"); }

  db::Database database_;
};

TEST_F(Scopes, InnerLevelsAreSavepointsTheOuterLevelDecidesOn) {
  {
    db::Scope outer(database_);
    EXPECT_EQ(outer.level(), 1);
    add(1);
    {
      db::Scope inner(database_);
      EXPECT_EQ(inner.level(), 2);
      add(2);
    }  // ended without a commit: rolled back, the outer level's work stays
    EXPECT_EQ(database_.depth(), 1);
    EXPECT_EQ(hook_runs(), (Rows{1}));  // ran inside the outer level
    {
      db::Scope inner(database_);
      add(3);
      {
        db::Scope innermost(database_);
        EXPECT_EQ(innermost.level(), 3);
        add(4);
        innermost.commit();
      }
      inner.commit();
    }
    EXPECT_EQ(numbers(), (Rows{1, 3, 4}));
    outer.commit();
  }
  EXPECT_EQ(database_.depth(), 0);
  EXPECT_FALSE(database_.in_transaction());
  EXPECT_EQ(numbers(), (Rows{1, 3, 4}));
  EXPECT_EQ(hook_runs(), (Rows{1}));

  // The outer level's rollback undoes the inner levels committed into it; what the hook writes
  // after it is kept.
  {
    db::Scope outer(database_);
    add(5);
    db::Scope inner(database_);
    add(6);
    inner.commit();
    outer.rollback();
    EXPECT_FALSE(database_.in_transaction());
  }
  EXPECT_EQ(numbers(), (Rows{1, 3, 4}));
  EXPECT_EQ(hook_runs(), (Rows{1, 0}));
}

TEST_F(Scopes, ALevelThatOutlivesItsDatabaseEndsWithoutIt) {
  auto level = std::make_unique<db::Scope>(database_);
  add(7);
  {
    db::Database moved = std::move(database_);  // the level goes with its database
    EXPECT_EQ(moved.depth(), 1);
    EXPECT_EQ(database_.depth(), 0);
  }  // closed with the level open: the transaction is undone
  level.reset();
  database_ = db::Database::open(folder_ / "test.db");
  EXPECT_EQ(numbers(), Rows{});
}

TEST_F(Scopes, ReadLevelsSeeOneStateWhichAScopeLevelEndsAndBeginsAgain) {
  db::Database other = db::Database::open(folder_ / "test.db");
  auto add_elsewhere = [&](int n) { other.prepare("INSERT INTO numbers VALUES(?1)").bind(1, n).run(); };
  add(1);
  {
    db::Reads outer(database_);
    EXPECT_TRUE(database_.reading());
    const uint64_t snapshot = database_.snapshot();
    EXPECT_NE(snapshot, 0u);
    {
      db::Reads inner(database_);
      EXPECT_EQ(numbers(), (Rows{1}));
    }
    add_elsewhere(2);  // another connection commits while the reads go on
    EXPECT_EQ(numbers(), (Rows{1}));
    EXPECT_EQ(database_.snapshot(), snapshot);
    {
      db::Writing write(database_);  // one statement, its own commit, seen elsewhere at once
      add(3);
    }
    EXPECT_EQ(other.prepare("SELECT count(*) FROM numbers WHERE n = 3").step(), true);
    EXPECT_EQ(numbers(), (Rows{1, 2, 3}));
    {
      db::Scope level(database_);
      EXPECT_FALSE(database_.reading());
      add(4);
    }  // rolled back; the reads go on in a transaction of their own
    EXPECT_TRUE(database_.reading());
    EXPECT_NE(database_.snapshot(), snapshot);
    add_elsewhere(5);  // before the first read of the new transaction
    EXPECT_EQ(hook_runs(), (Rows{0}));
    EXPECT_EQ(numbers(), (Rows{1, 2, 3, 5}));
    add_elsewhere(6);
    EXPECT_EQ(numbers(), (Rows{1, 2, 3, 5}));
  }
  EXPECT_FALSE(database_.in_transaction());
  EXPECT_EQ(database_.snapshot(), 0u);
  EXPECT_EQ(numbers(), (Rows{1, 2, 3, 5, 6}));
  // A read level that outlives its database ends without it.
  auto level = std::make_unique<db::Reads>(database_);
  database_ = db::Database::open(folder_ / "test.db");
  EXPECT_FALSE(database_.has_reads());
  level.reset();
  EXPECT_FALSE(database_.in_transaction());
}

// Writes down what the database layer tells of a wait, and answers each word of it as told.
class WaitWatch : public db::WaitObserver {
 public:
  explicit WaitWatch(std::function<bool()> answer) : answer_(std::move(answer)) { db::set_wait_observer(this); }
  ~WaitWatch() override { db::set_wait_observer(nullptr); }
  bool Waiting(std::chrono::milliseconds) override {
    seen.push_back("waiting");
    return answer_();
  }
  void Ended(std::chrono::milliseconds, bool began) override { seen.push_back(began ? "began" : "gave up"); }
  std::vector<std::string> seen;

 private:
  std::function<bool()> answer_;
};

TEST_F(Scopes, ALevelWaitsForAnotherUsersTransactionAndTellsTheObserver) {
  using std::chrono::milliseconds;
  struct Case {
    const char* name;
    db::Waits waits;
    bool other_ends;  // at the first word of the wait the other user's transaction commits
    bool cancel;      // the user cancels at each word of the wait
    std::vector<std::string> seen;
    bool begins;
  };
  const milliseconds shown_at_once{0};
  for (const Case& c : {
           Case{"the other ends", {.wait_shown = shown_at_once}, true, false, {"waiting", "began"}, true},
           Case{"the user cancels", {.wait_shown = shown_at_once}, false, true, {"waiting", "gave up"}, false},
           Case{"the wait runs out unseen", {.transaction = milliseconds{0}}, false, false, {}, false},
       }) {
    SCOPED_TRACE(c.name);
    db::set_waits(c.waits);
    db::Database other = db::Database::open(folder_ / "test.db");
    other.exec("BEGIN IMMEDIATE");
    other.exec("INSERT INTO numbers VALUES(7)");
    WaitWatch watch([&] {
      if (c.other_ends && other.in_transaction()) other.exec("COMMIT");
      return c.cancel;
    });
    try {
      db::Scope level(database_);
      add(1);
      level.commit();
      EXPECT_TRUE(c.begins);
    } catch (const db::Error& error) {
      EXPECT_FALSE(c.begins) << error.what();
      EXPECT_EQ(error.code() & 0xff, SQLITE_BUSY);
      EXPECT_EQ(database_.depth(), 0);
      EXPECT_FALSE(database_.in_transaction());
    }
    EXPECT_EQ(watch.seen, c.seen);
    if (other.in_transaction()) other.exec("ROLLBACK");
    EXPECT_EQ(numbers(), c.begins ? (Rows{1, 7}) : Rows{});
    database_.exec("DELETE FROM numbers");
  }
  db::set_waits({});
}

using ScopesDeathTest = Scopes;

TEST_F(ScopesDeathTest, LevelsEndInTheReverseOrderOfTheirBeginning) {
#ifdef NDEBUG
  GTEST_SKIP() << "checked in debug builds only";
#endif
  db::Scope outer(database_);
  db::Scope inner(database_);
  EXPECT_DEATH(outer.commit(), "reverse order");
  EXPECT_DEATH(outer.rollback(), "reverse order");
  inner.commit();
  outer.commit();
}

}  // namespace

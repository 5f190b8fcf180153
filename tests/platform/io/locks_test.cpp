#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fixture.h"
#include "platform/db/faults.h"
#include "platform/io/engine.h"
#include "platform/io/qvio.h"

namespace iotest {
namespace {

class Locks : public Ledger {
 protected:
  void SetUp() override {
    Ledger::SetUp();
    ASSERT_EQ(customer("C1", "Ann", 100), 0);
    ASSERT_EQ(customer("C2", "Bob", 200), 0);
  }
  void TearDown() override {
    xio::detail::set_lease_clock({});
    db::set_waits({});
    Ledger::TearDown();
  }
  // Fixes the lease clock at now.
  void at(int64_t now) {
    xio::detail::set_lease_clock([now] { return now; });
  }
  // Writes a lock of process 4242 of another machine on customer C2 (area 1) or a header
  // (minus its number); with a lease unless lease_until is 0.
  void lock_of_another_machine(int area, int64_t lease_until) {
    db::Statement lock = db::Company::database().prepare(
        "INSERT INTO xio_locks(file, area, row, host, boot, pid, start, holder) SELECT 1, ?1,"
        " CASE WHEN ?1 > 0 THEN (SELECT xio_id FROM f1_r1 WHERE \"CUST\" = 'C2') ELSE 0 END,"
        " 'another host', 'its boot', 4242, 7, 1");
    lock.bind(1, area).run();
    if (!lease_until) return;
    db::Statement owner = db::Company::database().prepare(
        "INSERT OR REPLACE INTO xio_owners(host, boot, pid, start, lease_until)"
        " VALUES('another host', 'its boot', 4242, 7, ?1)");
    owner.bind(1, lease_until).run();
  }
  // The lease of the owner of that host and pid; 0 for none.
  int64_t lease_of(const std::string& host, int64_t pid) {
    db::Statement find =
        db::Company::database().prepare("SELECT lease_until FROM xio_owners WHERE host = ?1 AND pid = ?2");
    find.bind(1, host).bind(2, pid);
    return find.step() ? find.column_int(0) : 0;
  }
  short read_customer(const char* id, short lock, short file = 0) {
    put(kCustomer, "CUST", id, file);
    return xio_rd_record(file ? file : file_, kCustomer, 0, lock);
  }
  int64_t lock_rows() {
    db::Statement count = db::Company::database().prepare("SELECT count(*) FROM xio_locks");
    count.step();
    return count.column_int(0);
  }
  int64_t id_of(const char* customer) {
    db::Statement find = db::Company::database().prepare("SELECT xio_id FROM f1_r1 WHERE \"CUST\" = ?1");
    find.bind(1, customer);
    return find.step() ? find.column_int(0) : 0;
  }
};

TEST_F(Locks, ARecordLockedHereIsLockedForAnotherProcess) {
  ASSERT_EQ(read_customer("C1", 1), 0);
  const auto seen = in_child([this](short file) -> std::vector<short> {
    put(kCustomer, "CUST", "C1", file);
    const short locked_read = xio_rd_record(file, kCustomer, 0, 1);
    const short plain_read = xio_rd_record(file, kCustomer, 0, 0);  // reading without a lock is free
    put(kCustomer, "CBAL", 1, file);
    const short rewrite = xio_rep_record(file, kCustomer);
    const short remove = xio_del_record(file, kCustomer);
    const short lock = xio_lock_record(file, kCustomer);
    put(kCustomer, "CUST", "C2", file);
    const short other_record = xio_rd_record(file, kCustomer, 0, 1);  // another record is free
    return {locked_read, plain_read, rewrite, remove, lock, other_record};
  });
  EXPECT_EQ(seen, (std::vector<short>{XIO_LOCKED, 0, XIO_LOCKED, XIO_LOCKED, XIO_LOCKED, 0}));
  EXPECT_EQ(xio_io_error(0, seen[0]), "The record is currently locked by another process");

  // The child's lock on C2 died with it; C1 is still ours and now rewritten here.
  ASSERT_EQ(read_customer("C2", 1), 0);
  ASSERT_EQ(read_customer("C1", 0), 0);
  put(kCustomer, "CBAL", 150);
  ASSERT_EQ(xio_rep_record(file_, kCustomer), 0);  // also releases the lock
  EXPECT_EQ(in_child([this](short file) -> std::vector<short> {
              put(kCustomer, "CUST", "C1", file);
              return {xio_rd_record(file, kCustomer, 0, 1), static_cast<short>(number(kCustomer, "CBAL", file))};
            }),
            (std::vector<short>{0, 150}));
}

TEST_F(Locks, TwoOpensOfOneFileInOneProcessLockEachOtherOut) {
  const short second = open("LEDGER.TST");
  ASSERT_GT(second, 0);
  ASSERT_EQ(read_customer("C1", 1), 0);
  ASSERT_EQ(read_customer("C1", 1), 0);  // locking again what one holds is fine
  EXPECT_EQ(read_customer("C1", 1, second), XIO_LOCKED);
  ASSERT_EQ(read_customer("C1", 0, second), 0);
  EXPECT_EQ(xio_rep_record(second, kCustomer), XIO_LOCKED);
  ASSERT_EQ(xio_unlock_record(file_, kCustomer), 0);
  EXPECT_EQ(xio_lock_record(second, kCustomer), 0);
  // Closing a file releases its locks.
  ASSERT_EQ(xio_cls_file(second), 0);
  EXPECT_EQ(read_customer("C1", 1), 0);
  EXPECT_EQ(lock_rows(), 1);
}

TEST_F(Locks, ALockOfAProcessThatEndedIsReleased) {
  EXPECT_EQ(in_child([this](short file) -> std::vector<short> {
              put(kCustomer, "CUST", "C1", file);
              return {xio_rd_record(file, kCustomer, 0, 1), xio_rd_header(file, 2, 1)};
            }),
            (std::vector<short>{0, 0}));  // the child ends holding both locks
  ASSERT_EQ(lock_rows(), 2);
  EXPECT_EQ(read_customer("C1", 1), 0);
  EXPECT_EQ(xio_rd_header(file_, 2, 1), 0);
  EXPECT_EQ(lock_rows(), 2);  // ours now

  // A live process keeps its lock; a process id met again with another start time is another
  // process; an owner from before the machine restarted is gone, whatever its lease.
  std::istringstream stat([] {
    std::ifstream in("/proc/1/stat");
    std::string line;
    std::getline(in, line);
    return line.substr(line.rfind(')') + 2);
  }());
  std::string field;
  for (int n = 3; n <= 22; ++n) stat >> field;
  const int64_t start_of_pid_1 = std::stoll(field);
  std::string boot, host;
  std::getline(std::ifstream("/proc/sys/kernel/random/boot_id"), boot);
  std::getline(std::ifstream("/proc/sys/kernel/hostname"), host);
  struct Case {
    std::string host, boot;
    int64_t start;
    short expected;
  };
  for (const auto& c : {Case{host, boot, start_of_pid_1, XIO_LOCKED}, Case{host, boot, start_of_pid_1 + 1, 0},
                        Case{host, "another boot", start_of_pid_1, 0}}) {
    ASSERT_EQ(read_customer("C2", 0), 0);
    db::Statement owner = db::Company::database().prepare(
        "INSERT INTO xio_locks(file, area, row, host, boot, pid, start, holder) "
        "SELECT 1, 1, xio_id, ?1, ?2, 1, ?3, 1 FROM f1_r1 WHERE \"CUST\" = 'C2'");
    owner.bind(1, c.host).bind(2, c.boot).bind(3, c.start).run();
    db::Statement lease = db::Company::database().prepare(
        "INSERT INTO xio_owners(host, boot, pid, start, lease_until) VALUES(?1, ?2, 1, ?3, ?4)");
    lease.bind(1, c.host).bind(2, c.boot).bind(3, c.start).bind(4, xio::detail::lease_now() + 3600).run();
    EXPECT_EQ(xio_lock_record(file_, kCustomer), c.expected) << c.host << " " << c.boot << " " << c.start;
    db::Company::database().exec("DELETE FROM xio_locks WHERE pid = 1; DELETE FROM xio_owners WHERE pid = 1");
    xio_unlock_record(file_, kCustomer);
  }
}

TEST_F(Locks, ALockOfAnotherMachineIsTakenOnlyOnceItsOwnersLeaseRanOut) {
  // Whether a process of another machine still runs cannot be told from here: its locks hold
  // while its lease runs, and go all together when it ran out.
  at(1'000'000);
  lock_of_another_machine(kCustomer, 1'000'060);
  lock_of_another_machine(-2, 1'000'060);
  ASSERT_EQ(read_customer("C2", 0), 0);
  EXPECT_EQ(xio_lock_record(file_, kCustomer), XIO_LOCKED);
  EXPECT_EQ(xio_rd_header(file_, 2, 1), XIO_LOCKED);
  EXPECT_EQ(in_child([](short file) -> std::vector<short> { return {xio_rd_header(file, 2, 1)}; }),
            (std::vector<short>{XIO_LOCKED}));
  at(1'000'059);
  EXPECT_EQ(xio_lock_record(file_, kCustomer), XIO_LOCKED);
  at(1'000'060);
  EXPECT_EQ(xio_lock_record(file_, kCustomer), 0);
  EXPECT_EQ(lock_rows(), 1);  // the header's lock went with it
  EXPECT_EQ(lease_of("another host", 4242), 0);
  EXPECT_EQ(xio_rd_header(file_, 2, 1), 0);
  ASSERT_EQ(xio_free_header(file_, 2), 0);
  ASSERT_EQ(xio_unlock_record(file_, kCustomer), 0);

  // A lock written by an earlier build has no lease: another machine's is taken at once.
  lock_of_another_machine(kCustomer, 0);
  EXPECT_EQ(xio_lock_record(file_, kCustomer), 0);
}

TEST_F(Locks, AProcessRenewsItsLeaseWhileItUsesLocks) {
  db::set_waits({.lock_lease = std::chrono::seconds(60)});
  const xio::detail::ProcessId& me = xio::detail::this_process();
  at(2'000'000);
  ASSERT_EQ(read_customer("C1", 1), 0);
  EXPECT_EQ(lease_of(me.host, me.pid), 2'000'060);
  at(2'000'029);  // more than half of it to run: taking a lock writes no owner
  ASSERT_EQ(read_customer("C2", 1), 0);
  EXPECT_EQ(lease_of(me.host, me.pid), 2'000'060);
  at(2'000'031);
  ASSERT_EQ(xio_rep_record(file_, kCustomer), 0);  // checks the lock, then releases it
  EXPECT_EQ(lease_of(me.host, me.pid), 2'000'091);

  // A renewal rolled back with the level it was written in is written again.
  at(2'000'070);
  ASSERT_EQ(xio_start_transaction(), 0);
  ASSERT_EQ(read_customer("C2", 1), 0);
  EXPECT_EQ(lease_of(me.host, me.pid), 2'000'130);
  ASSERT_EQ(xio_rollback_transaction(), 0);
  EXPECT_EQ(lease_of(me.host, me.pid), 2'000'130);

  // Owners whose lease ran out holding no lock are forgotten; one still holding some is kept
  // for whoever meets its locks.
  lock_of_another_machine(-1, 2'000'000);
  db::Company::database().exec(
      "INSERT INTO xio_owners(host, boot, pid, start, lease_until) VALUES('a third host', 'its boot', 99, 1, 1)");
  at(2'000'101);
  ASSERT_EQ(read_customer("C1", 1), 0);
  EXPECT_EQ(lease_of(me.host, me.pid), 2'000'161);
  EXPECT_EQ(lease_of("a third host", 99), 0);
  EXPECT_EQ(lease_of("another host", 4242), 2'000'000);
}

TEST_F(Locks, HeaderLockHoldsUntilWrittenOrFreed) {
  const short second = open("LEDGER.TST");
  ASSERT_EQ(xio_rd_header(file_, 2, 1), 0);
  EXPECT_EQ(xio_rd_header(second, 2, 1), XIO_LOCKED);
  EXPECT_EQ(in_child([](short file) -> std::vector<short> { return {xio_rd_header(file, 2, 1)}; }),
            (std::vector<short>{XIO_LOCKED}));
  EXPECT_EQ(xio_rd_header(second, 2, 0), 0);  // reading without a lock is free
  EXPECT_EQ(text(0, "SDESIGN", second), "Journal.RPT");
  EXPECT_EQ(xio_wr_header(second, 2), XIO_LOCKED);
  EXPECT_EQ(xio_rd_header(second, 1, 1), 0);  // another header is free

  put(0, "SLSTINT", "DR-");
  put(0, "SLSTINN", 41);
  ASSERT_EQ(xio_wr_header(file_, 2), 0);  // writes and releases
  ASSERT_EQ(xio_rd_header(second, 2, 1), 0);
  EXPECT_EQ(text(0, "SLSTINT", second), "DR-");
  EXPECT_EQ(number(0, "SLSTINN", second), 41);
  EXPECT_EQ(xio_rd_header(file_, 2, 1), XIO_LOCKED);
  ASSERT_EQ(xio_free_header(second, 2), 0);  // releases without writing
  EXPECT_EQ(xio_rd_header(file_, 2, 1), 0);
  ASSERT_EQ(xio_free_header(file_, 2), 0);
  EXPECT_EQ(xio_rd_header(file_, 3, 0), XIO_NO_SUCH_FIELD);

  // The typed header: read with a lock, update, and a header still locked is freed with it.
  {
    qvAlpha prefix;
    qvDouble last;
    qvText design;
    qvioHeader settings(qvioDataFileReference(file_), 2);
    ASSERT_EQ(settings.AttachColumn("SLSTINT", prefix), 0);
    ASSERT_EQ(settings.AttachColumn("SLSTINN", last), 0);
    ASSERT_EQ(settings.AttachColumn("SDESIGN", design), 0);
    EXPECT_EQ(settings.AttachColumn("CUST", last), XIO_NO_SUCH_FIELD);  // a record field
    ASSERT_EQ(settings.Get(true), 0);
    EXPECT_EQ(prefix.Get(), "DR-");
    EXPECT_EQ(design.Get(), "Journal.RPT");
    EXPECT_EQ(xio_rd_header(second, 2, 1), XIO_LOCKED);
    last.Set(last.Get() + 1);
    ASSERT_EQ(settings.Update(), 0);
    EXPECT_EQ(xio_rd_header(second, 2, 1), 0);
    ASSERT_EQ(xio_free_header(second, 2), 0);
    ASSERT_EQ(settings.Get(true), 0);
  }
  EXPECT_EQ(xio_rd_header(second, 2, 1), 0);
  EXPECT_EQ(number(0, "SLSTINN", second), 42);
}

TEST_F(Locks, RolledBackTransactionLeavesNothingButKeepsLocksAsTheyAre) {
  ASSERT_EQ(read_customer("C2", 1), 0);  // held from before the transaction
  ASSERT_EQ(xio_start_transaction(), 0);
  EXPECT_EQ(xio_start_transaction(), XIO_RETRY);
  ASSERT_EQ(customer("C3", "Cy", 300), 0);
  ASSERT_EQ(read_customer("C1", 1), 0);  // locked inside the transaction
  put(kCustomer, "CBAL", 999);
  ASSERT_EQ(xio_rep_record(file_, kCustomer), 0);
  ASSERT_EQ(read_customer("C1", 1), 0);
  ASSERT_EQ(xio_del_record(file_, kCustomer), 0);
  ASSERT_EQ(xio_rd_header(file_, 1, 1), 0);
  put(0, "HRUN", 7);
  ASSERT_EQ(xio_wr_header(file_, 1), 0);
  ASSERT_EQ(read_customer("C1", 1), XIO_NO_RECORD);
  ASSERT_EQ(read_customer("C3", 1), 0);
  ASSERT_EQ(read_customer("C2", 0), 0);
  ASSERT_EQ(xio_unlock_record(file_, kCustomer), 0);  // C2 released inside
  ASSERT_EQ(read_customer("C3", 0), 0);
  ASSERT_EQ(xio_rollback_transaction(), 0);
  // C3 is gone and its id may be given again: the buffer read last (C3) names no record now,
  // and C3's lock does not pass to the record that takes the id.
  const short second = open("LEDGER.TST");
  ASSERT_EQ(customer("C5", "Ed", 500, second), 0);
  EXPECT_EQ(xio_rep_record(file_, kCustomer), XIO_NO_RECORD);
  EXPECT_EQ(in_child([this](short file) -> std::vector<short> {
              put(kCustomer, "CUST", "C5", file);
              return {xio_rd_record(file, kCustomer, 0, 1)};
            }),
            (std::vector<short>{0}));

  ASSERT_EQ(read_customer("C1", 0), 0);
  EXPECT_EQ(number(kCustomer, "CBAL"), 100);
  EXPECT_EQ(read_customer("C3", 0), XIO_NO_RECORD);
  ASSERT_EQ(xio_rd_header(file_, 1, 0), 0);
  EXPECT_EQ(number(0, "HRUN"), 0);
  // Locks are no part of the transaction: C2 stays released.
  EXPECT_EQ(in_child([this](short file) -> std::vector<short> {
              put(kCustomer, "CUST", "C2", file);
              return {xio_rd_record(file, kCustomer, 0, 1)};
            }),
            (std::vector<short>{0}));
  EXPECT_EQ(xio_commit_transaction(), XIO_ERROR);  // none running

  // A committed transaction keeps its writes; outside one each write stands alone.
  ASSERT_EQ(xio_start_transaction(), 0);
  ASSERT_EQ(customer("C4", "Di"), 0);
  EXPECT_EQ(customer("C1", "Dup"), XIO_DUPLICATE);  // a failed write inside does not end it
  ASSERT_EQ(xio_commit_transaction(), 0);
  EXPECT_EQ(read_customer("C4", 0), 0);
  EXPECT_EQ(in_child([this](short file) -> std::vector<short> {
              put(kCustomer, "CUST", "C4", file);
              return {xio_rd_record(file, kCustomer, 0, 0)};
            }),
            (std::vector<short>{0}));
}

TEST_F(Locks, AnInnerLevelRolledBackByOtherCodeForgetsItsRecordsButKeepsLocksAsTheyAre) {
  ASSERT_EQ(xio_start_transaction(), 0);
  ASSERT_EQ(customer("C3", "Cy", 300), 0);  // the caller's own work
  {
    // A sibling module's export inside the caller's transaction: a level of its own.
    db::Scope export_writes(db::Company::database());
    ASSERT_EQ(read_customer("C1", 1), 0);  // locked inside the level
    ASSERT_EQ(customer("C4", "Di", 400), 0);
    ASSERT_EQ(read_customer("C4", 1), 0);
    ASSERT_EQ(lock_rows(), 2);
    export_writes.rollback();
  }
  // C4 is gone and its id is given again: the buffer read last names no record now, and C4's
  // lock does not pass to the record that takes the id. C1's lock is no part of the level.
  const short second = open("LEDGER.TST");
  const int64_t vanished = id_of("C3") + 1;
  ASSERT_EQ(customer("C5", "Ed", 500, second), 0);
  ASSERT_EQ(id_of("C5"), vanished);
  EXPECT_EQ(xio_rep_record(file_, kCustomer), XIO_NO_RECORD);
  EXPECT_EQ(lock_rows(), 1);
  ASSERT_EQ(xio_commit_transaction(), 0);
  EXPECT_EQ(in_child([this](short file) -> std::vector<short> {
              put(kCustomer, "CUST", "C5", file);
              const short c5 = xio_rd_record(file, kCustomer, 0, 1);
              put(kCustomer, "CUST", "C1", file);
              const short c1 = xio_rd_record(file, kCustomer, 0, 1);
              put(kCustomer, "CUST", "C4", file);
              return {c5, c1, xio_rd_record(file, kCustomer, 0, 0)};
            }),
            (std::vector<short>{0, XIO_LOCKED, XIO_NO_RECORD}));
  ASSERT_EQ(read_customer("C3", 0), 0);  // the caller's work stands
  EXPECT_EQ(number(kCustomer, "CBAL"), 300);
}

TEST_F(Locks, TransactionCannotStartWhileAnotherProcessRunsOne) {
  db::set_waits({.transaction = std::chrono::milliseconds(0)});
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  if (child == 0) {
    db::Company::open(folder_);
    char c = static_cast<char>(xio_start_transaction());
    if (write(ready[1], &c, 1) != 1 || read(done[0], &c, 1) != 1) _exit(1);
    _exit(0);
  }
  char started = -1;
  ASSERT_EQ(read(ready[0], &started, 1), 1);
  EXPECT_EQ(started, 0);
  EXPECT_EQ(xio_start_transaction(), XIO_RETRY);
  EXPECT_EQ(xio_io_error(0, XIO_RETRY), "A transaction cannot be started now; try again");
  const char c = 0;
  ASSERT_EQ(write(done[1], &c, 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(xio_start_transaction(), 0);  // the other one has ended
  EXPECT_EQ(xio_commit_transaction(), 0);
  db::set_waits({});
}

TEST_F(Locks, WriteGroupsGatherWritesOutsideATransaction) {
  ASSERT_EQ(xio_start_writes(file_), 0);
  ASSERT_EQ(xio_start_writes(file_), 0);
  EXPECT_EQ(xio_start_transaction(), XIO_RETRY);
  ASSERT_EQ(customer("C3", "Cy"), 0);
  ASSERT_EQ(xio_end_writes(file_), 0);
  EXPECT_TRUE(db::Company::database().in_transaction());
  ASSERT_EQ(xio_end_writes(file_), 0);
  EXPECT_FALSE(db::Company::database().in_transaction());
  EXPECT_EQ(read_customer("C3", 0), 0);
  EXPECT_EQ(xio_start_writes(77), XIO_NOT_OPEN);
}

// A header write that fails, on its own or in a transaction whose commit fails, never leaves a
// lock behind the file: once the file frees the header or is closed, another process takes it.
TEST_F(Locks, AFailedHeaderWriteLeavesNoLockBehindTheFile) {
  struct Case {
    bool commit_fails;  // else the write
    bool in_transaction;
    bool close;  // else free the header
  };
  for (const Case& c : {Case{true, false, false}, Case{true, true, false}, Case{false, false, true},
                        Case{false, true, false}, Case{true, true, true}}) {
    SCOPED_TRACE(std::string(c.commit_fails ? "commit" : "write") + (c.in_transaction ? " in a transaction" : "") +
                 (c.close ? ", closed" : ", freed"));
    const short file = open("LEDGER.TST");
    ASSERT_EQ(xio_rd_header(file, 2, 1), 0);
    ASSERT_EQ(c.in_transaction ? xio_start_transaction() : 0, 0);
    if (c.commit_fails) {
      db::testing::fail_next_commit();
    } else {
      db::testing::fail_nth_write(1);
    }
    short failed = xio_wr_header(file, 2);
    if (c.in_transaction) {
      const short ended = failed ? xio_rollback_transaction() : xio_commit_transaction();
      if (!failed) failed = ended;
    }
    ASSERT_TRUE(db::testing::fault_fired());
    EXPECT_NE(failed, 0);
    ASSERT_EQ(c.close ? xio_cls_file(file) : xio_free_header(file, 2), 0);
    EXPECT_EQ(in_child([](short other) -> std::vector<short> { return {xio_rd_header(other, 2, 1)}; }),
              (std::vector<short>{0}));
    ASSERT_EQ(c.close ? 0 : xio_cls_file(file), 0);
  }
}

using EngineDeathTest = Locks;

TEST_F(EngineDeathTest, TransitionsTheTransactionStatesLackStopADebugBuild) {
#ifdef NDEBUG
  GTEST_SKIP() << "checked in debug builds only";
#endif
  xio::detail::Engine& engine = *xio::detail::Engine::get();
  EXPECT_DEATH(engine.end_writes(), "transition");  // no write group is open
  ASSERT_EQ(xio_start_transaction(), 0);
  EXPECT_DEATH(engine.begin_writes(), "transition");  // not inside the data-file transaction
  {
    db::Scope export_writes(db::Company::database());
    EXPECT_DEATH(xio_commit_transaction(), "reverse order");  // under a level still open
    export_writes.commit();
  }
  EXPECT_EQ(xio_commit_transaction(), 0);
}

}  // namespace
}  // namespace iotest

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "fixture.h"
#include "platform/base/money.h"
#include "platform/db/faults.h"

namespace iotest {
namespace {

constexpr short kByDay = 5;  // activity key ACUST, ADATE: equal values allowed

class Records : public Ledger {
 protected:
  // The activity amounts met by reading with `first`, then `then_read` until it fails; the
  // failing status is appended as a negative number.
  std::vector<double> walk(short (*first)(short, short, short, short), short (*then_read)(short, short, short, short),
                           short key = kByDay) {
    std::vector<double> seen;
    for (short s = first(file_, kActivity, key, 0);; s = then_read(file_, kActivity, key, 0)) {
      if (s) {
        seen.push_back(-s);
        return seen;
      }
      seen.push_back(number(kActivity, "AAMT"));
    }
  }
  void seek(const char* cust, x_date_type date) {
    put(kActivity, "ACUST", cust);
    put(kActivity, "ADATE", date);
  }
  // Sets the amount of customer B's activity of 1 March 2026 with the sequence through an open
  // file; answers the read's and the rewrite's statuses.
  std::vector<short> set_amount(short file, short sequence, double amount) {
    put(kActivity, "ACUST", "B", file);
    put(kActivity, "ADATE", D(2026, 3, 1), file);
    put(kActivity, "ASEQ", sequence, file);
    const short read_status = xio_rd_record(file, kActivity, 0, 0);
    put(kActivity, "AAMT", amount, file);
    return {read_status, xio_rep_record(file, kActivity)};
  }
};

TEST_F(Records, KeyOrderKeepsWriteOrderAmongEqualKeys) {
  // Written out of key order; amounts tell the records apart. On key 5, B/03-01 holds three
  // equal keys, in the order written: 31, 32, 33.
  ASSERT_EQ(activity("B", D(2026, 3, 1), 9, 32), 0);
  ASSERT_EQ(activity("A", D(2026, 3, 1), 1, 10), 0);
  ASSERT_EQ(activity("B", D(2026, 3, 1), 2, 33), 0);
  ASSERT_EQ(activity("C", D(2026, 1, 1), 1, 40), 0);
  ASSERT_EQ(activity("B", D(2026, 2, 1), 1, 20), 0);
  ASSERT_EQ(activity("B", D(2026, 3, 1), 5, 31), 0);
  // 31 was written after 32 and 33 on key 5, but key 0 orders by ASEQ.
  EXPECT_EQ(walk(xio_rd_first, xio_rd_next, 0), (std::vector<double>{10, 20, 33, 31, 32, 40, -10}));
  EXPECT_EQ(walk(xio_rd_first, xio_rd_next), (std::vector<double>{10, 20, 32, 33, 31, 40, -10}));
  // Backwards from the end; then forwards again after running off the start.
  EXPECT_EQ(walk(xio_rd_previous, xio_rd_previous), (std::vector<double>{40, 31, 33, 32, 20, 10, -10}));
  EXPECT_EQ(walk(xio_rd_next, xio_rd_next), (std::vector<double>{10, 20, 32, 33, 31, 40, -10}));

  // From the middle of the equal keys both ways.
  seek("B", D(2026, 3, 1));
  ASSERT_EQ(xio_rd_ge(file_, kActivity, kByDay, 0), 0);
  EXPECT_EQ(number(kActivity, "AAMT"), 32);  // the first of the equal keys
  ASSERT_EQ(xio_rd_next(file_, kActivity, kByDay, 0), 0);
  EXPECT_EQ(number(kActivity, "AAMT"), 33);
  ASSERT_EQ(xio_rd_previous(file_, kActivity, kByDay, 0), 0);
  EXPECT_EQ(number(kActivity, "AAMT"), 32);
  ASSERT_EQ(xio_rd_previous(file_, kActivity, kByDay, 0), 0);
  EXPECT_EQ(number(kActivity, "AAMT"), 20);

  // Equal read finds the first of the equal keys; greater-than passes all of them.
  seek("B", D(2026, 3, 1));
  ASSERT_EQ(xio_rd_record(file_, kActivity, kByDay, 0), 0);
  EXPECT_EQ(number(kActivity, "AAMT"), 32);
  seek("B", D(2026, 3, 1));
  ASSERT_EQ(xio_rd_gt(file_, kActivity, kByDay, 0), 0);
  EXPECT_EQ(number(kActivity, "AAMT"), 40);

  // Each key keeps its own position: key 0 still stands where it was read last.
  put(kActivity, "ACUST", "A");
  put(kActivity, "ADATE", D(2026, 3, 1));
  put(kActivity, "ASEQ", 1);
  ASSERT_EQ(xio_rd_record(file_, kActivity, 0, 0), 0);
  ASSERT_EQ(xio_rd_next(file_, kActivity, kByDay, 0), XIO_END);  // key 5 stood on the last record
  ASSERT_EQ(xio_rd_next(file_, kActivity, 0, 0), 0);
  EXPECT_EQ(number(kActivity, "AAMT"), 20);
}

TEST_F(Records, FailedReadsLeaveThePositionWhereTheKeyWouldBe) {
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(activity("B", D(2026, 3, i), 1, i), 0);
  // Past the end: previous then reads the last record (how callers find a batch's last row).
  seek("Z", D(2026, 1, 1));
  EXPECT_EQ(xio_rd_gt(file_, kActivity, kByDay, 0), XIO_END);
  ASSERT_EQ(xio_rd_previous(file_, kActivity, kByDay, 0), 0);
  EXPECT_EQ(number(kActivity, "AAMT"), 3);
  // A missing equal key: next and previous go on from where it would stand.
  seek("B", D(2026, 2, 15));
  EXPECT_EQ(xio_rd_record(file_, kActivity, kByDay, 0), XIO_NO_RECORD);
  EXPECT_EQ(get(kActivity, "ADATE").date, D(2026, 2, 15));  // the buffer keeps what was put
  ASSERT_EQ(xio_rd_next(file_, kActivity, kByDay, 0), 0);
  EXPECT_EQ(number(kActivity, "AAMT"), 1);
  seek("B", D(2026, 3, 15));
  EXPECT_EQ(xio_rd_record(file_, kActivity, kByDay, 0), XIO_NO_RECORD);
  ASSERT_EQ(xio_rd_previous(file_, kActivity, kByDay, 0), 0);
  EXPECT_EQ(number(kActivity, "AAMT"), 3);
  seek("B", D(2026, 3, 2));
  ASSERT_EQ(xio_rd_record(file_, kActivity, kByDay, 0), 0);
  ASSERT_EQ(xio_rd_previous(file_, kActivity, kByDay, 0), 0);
  EXPECT_EQ(number(kActivity, "AAMT"), 1);
  EXPECT_EQ(xio_rd_previous(file_, kActivity, kByDay, 0), XIO_END);
  ASSERT_EQ(xio_rd_next(file_, kActivity, kByDay, 0), 0);  // from the start again
  EXPECT_EQ(number(kActivity, "AAMT"), 1);
}

TEST_F(Records, StatusesOfReadsAndWrites) {
  EXPECT_EQ(xio_rd_first(file_, kCustomer, 0, 0), XIO_EMPTY);
  EXPECT_EQ(xio_rd_next(file_, kCustomer, 0, 0), XIO_END);
  ASSERT_EQ(customer("C1", "Ann"), 0);
  EXPECT_EQ(customer("C1", "Bob"), XIO_DUPLICATE);
  EXPECT_EQ(xio_io_error(file_, 0), "A duplicate key exists");
  put(kCustomer, "CUST", "C9");
  EXPECT_EQ(xio_rd_record(file_, kCustomer, 0, 0), XIO_NO_RECORD);
  EXPECT_EQ(xio_io_error(file_, 0), "No such record exists");
  EXPECT_EQ(xio_io_error(0, XIO_NO_RECORD), "No such record exists");
  EXPECT_EQ(xio_rep_record(file_, kCustomer), XIO_NO_RECORD);  // nothing read to rewrite
  EXPECT_EQ(xio_del_record(file_, kCustomer), XIO_NO_RECORD);
  EXPECT_EQ(xio_rd_first(file_, kCustomer, 0, 0), 0);
  EXPECT_EQ(xio_rd_next(file_, kCustomer, 0, 0), XIO_END);
  EXPECT_EQ(xio_io_error(file_, 0),
            "No more records exist for the designated key, or the record pointer is at the END position");
  EXPECT_EQ(xio_rd_first(file_, kCustomer, 2, 0), XIO_NO_SUCH_FIELD);  // no key 2
  EXPECT_EQ(xio_rd_first(file_, 7, 0, 0), XIO_NO_SUCH_FIELD);          // no record type 7
  EXPECT_EQ(xio_find_record(file_, kCustomer, 0), 0);
  put(kCustomer, "CUST", "C9");
  EXPECT_EQ(xio_find_record(file_, kCustomer, 0), XIO_NO_RECORD);
  EXPECT_EQ(text(kCustomer, "CUST"), "C9");  // a find leaves the buffer

  // A changed key that meets another record's unique key is refused; the record stays.
  ASSERT_EQ(customer("C2", "Cy"), 0);
  ASSERT_EQ(xio_rd_first(file_, kCustomer, 0, 0), 0);
  put(kCustomer, "CUST", "C2");
  EXPECT_EQ(xio_rep_record(file_, kCustomer), XIO_DUPLICATE);
  put(kCustomer, "CUST", "C1");
  ASSERT_EQ(xio_rd_record(file_, kCustomer, 0, 0), 0);
  EXPECT_EQ(text(kCustomer, "CNAME"), "Ann");

  // A read-only open reads but does not write.
  const short reader = open("LEDGER.TST", XIO_READ_ONLY, "", 0);
  ASSERT_GT(reader, 0);
  EXPECT_EQ(xio_rd_first(reader, kCustomer, 0, 0), 0);
  EXPECT_EQ(xio_wr_record(reader, kCustomer), XIO_NOT_AUTHORIZED);
  EXPECT_EQ(xio_rep_record(reader, kCustomer), XIO_NOT_AUTHORIZED);
  EXPECT_EQ(xio_wr_header(reader, 1), XIO_NOT_AUTHORIZED);

  // A closed file number.
  ASSERT_EQ(xio_cls_file(reader), 0);
  EXPECT_EQ(xio_rd_first(reader, kCustomer, 0, 0), XIO_NOT_OPEN);
  EXPECT_EQ(xio_cls_file(reader), XIO_NOT_OPEN);
  EXPECT_EQ(xio_io_error(0, XIO_NOT_OPEN), "The data file is not open");

  // The texts of statuses the engine does not give.
  EXPECT_EQ(xio_io_error(0, 4), "Unknown error");
  EXPECT_STREQ(xio_status_string(99), "Unknown error");
  EXPECT_EQ(xio_io_error(0, 7), "The record is currently locked by another process");
}

TEST_F(Records, FullDiskRefusesTheWriteAndLetsNothingEscapeATransaction) {
  db::Database& database = db::Company::database();
  db::Statement pages = database.prepare("PRAGMA page_count");
  pages.step();
  const int64_t room = pages.column_int(0) + 2;
  // Writes customers with long notes until one is refused; answers how many were written.
  auto fill = [&](const std::string& prefix) {
    int written = 0;
    for (short status = 0; written < 1000; ++written) {
      xio_init_record(file_, kCustomer);
      put(kCustomer, "CUST", prefix + std::to_string(written));
      EXPECT_EQ(xio_put_text(file_, kCustomer, num("CNOTE"), std::string(200, 'n')), 0);
      if ((status = xio_wr_record(file_, kCustomer)) != 0) {
        EXPECT_EQ(status, XIO_DISK_FULL);
        EXPECT_EQ(xio_io_error(file_, 0), "Insufficient Disk Space");
        break;
      }
    }
    return written;
  };
  auto count = [&] {
    int found = 0;
    for (short s = xio_rd_first(file_, kCustomer, 0, 0); s == 0; s = xio_rd_next(file_, kCustomer, 0, 0)) ++found;
    return found;
  };

  // Outside a transaction each write stands alone: those before the refused one stay.
  database.exec(("PRAGMA max_page_count = " + std::to_string(room)).c_str());
  const int alone = fill("A");
  database.exec("PRAGMA max_page_count = 1073741823");
  EXPECT_EQ(count(), alone);

  // Inside one the database may undo the whole transaction; then nothing more is written
  // until the caller ends it, and its end reports the failure.
  pages.reset();
  pages.step();
  database.exec(("PRAGMA max_page_count = " + std::to_string(pages.column_int(0) + 2)).c_str());
  ASSERT_EQ(xio_start_transaction(), 0);
  const int inside = fill("B");
  database.exec("PRAGMA max_page_count = 1073741823");
  const bool undone = !database.in_transaction();
  if (undone) {
    EXPECT_EQ(customer("Z1", "After"), XIO_ERROR);
  }
  EXPECT_EQ(xio_commit_transaction(), undone ? XIO_ERROR : 0);
  EXPECT_EQ(count(), alone + (undone ? 0 : inside));
  EXPECT_EQ(customer("Z1", "After"), 0);
}

// The fault of a test fails one write or one commit as a full disk would, once.
TEST_F(Records, AnArmedFaultFailsTheNthWriteOrTheNextCommitOnceAsAFullDisk) {
  auto count = [&] {
    int found = 0;
    for (short s = xio_rd_first(file_, kCustomer, 0, 0); s == 0; s = xio_rd_next(file_, kCustomer, 0, 0)) ++found;
    return found;
  };
  db::testing::fail_nth_write(2);
  EXPECT_EQ(customer("C1", "Ann"), 0);
  EXPECT_FALSE(db::testing::fault_fired());
  EXPECT_EQ(customer("C2", "Bob"), XIO_DISK_FULL);
  EXPECT_TRUE(db::testing::fault_fired());
  EXPECT_EQ(xio_io_error(file_, 0), "Insufficient Disk Space");
  EXPECT_EQ(customer("C3", "Cy"), 0);
  EXPECT_EQ(count(), 2);

  // The database undoes the transaction whose commit failed; writes go on after it.
  db::testing::fail_next_commit();
  ASSERT_EQ(xio_start_transaction(), 0);
  EXPECT_EQ(customer("C4", "Di"), 0);
  EXPECT_EQ(xio_commit_transaction(), XIO_DISK_FULL);
  EXPECT_TRUE(db::testing::fault_fired());
  EXPECT_FALSE(db::Company::database().in_transaction());
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(customer("C4", "Di"), 0);
  EXPECT_EQ(count(), 3);

  // A fault armed for the writes naming a field passes the others by and fails the first of them.
  db::testing::fail_next_write_naming("\"AAMT\"");
  EXPECT_EQ(customer("C5", "Ed"), 0);
  EXPECT_FALSE(db::testing::fault_fired());
  EXPECT_EQ(activity("C5", D(2024, 1, 2), 1, 100), XIO_DISK_FULL);
  EXPECT_TRUE(db::testing::fault_fired());
  EXPECT_EQ(activity("C5", D(2024, 1, 2), 1, 100), 0);

  // A fault not met is disarmed.
  db::testing::fail_nth_write(1);
  db::testing::clear_fault();
  EXPECT_EQ(customer("C6", "Flo"), 0);
  EXPECT_FALSE(db::testing::fault_fired());
}

TEST_F(Records, BadValuesAreRefusedAndLeaveTheBufferAsItWas) {
  ASSERT_EQ(customer("C1", "Ann", 1250), 0);
  ASSERT_EQ(xio_rd_first(file_, kCustomer, 0, 0), 0);
  x_value_def v;
  x_clear_value(v);
  struct Case {
    const char* field;
    std::function<void(x_value_def&)> set;
  };
  const Case cases[] = {
      {"CNAME", [](x_value_def& x) { x_set_alpha(x, std::string(31, 'n')); }},       // longer than 30
      {"CNAME", [](x_value_def& x) { std::memset(x.alpha, 'n', sizeof x.alpha); }},  // no end
      {"CBAL", [](x_value_def& x) { x.number = std::numeric_limits<double>::quiet_NaN(); }},
      {"CBAL", [](x_value_def& x) { x.number = 1e300; }},
      {"CBAL", [](x_value_def& x) { x.number = std::numeric_limits<double>::infinity(); }},
      {"CBAL", [](x_value_def& x) { x.number = -std::numeric_limits<double>::infinity(); }},
      {"CBAL", [](x_value_def& x) { x.number = ZC_MAX_CENTS + 1; }},  // beyond the range of amounts
      {"CBAL", [](x_value_def& x) { x.number = -0x1p53; }},
      {"CTYPE", [](x_value_def& x) { x.number = -1; }},
      {"COPEN", [](x_value_def& x) { x.date = D(2026, 2, 29); }},
      {"ASEQ", [](x_value_def& x) { x.number = 40000; }},
  };
  for (const auto& c : cases) {
    x_clear_value(v);
    c.set(v);
    const short type = c.field[0] == 'A' ? kActivity : kCustomer;
    const x_value_def before = get(type, c.field);
    EXPECT_EQ(xio_put_field(file_, type, num(c.field), &v), XIO_BAD_VALUE) << c.field;
    const x_value_def after = get(type, c.field);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << c.field;
  }
  // Unknown field numbers, a field of another record type, no value record.
  EXPECT_EQ(xio_put_field(file_, kCustomer, 0, &v), XIO_NO_SUCH_FIELD);
  EXPECT_EQ(xio_put_field(file_, kCustomer, 99, &v), XIO_NO_SUCH_FIELD);
  EXPECT_EQ(xio_get_field(file_, kActivity, num("CUST"), &v), XIO_NO_SUCH_FIELD);
  EXPECT_EQ(xio_put_field(file_, kCustomer, num("CUST"), nullptr), XIO_BAD_VALUE);

  // Nothing of it reached the record.
  ASSERT_EQ(xio_rep_record(file_, kCustomer), 0);
  ASSERT_EQ(xio_rd_first(file_, kCustomer, 0, 0), 0);
  EXPECT_EQ(text(kCustomer, "CNAME"), "Ann");
  EXPECT_EQ(number(kCustomer, "CBAL"), 1250);
}

TEST_F(Records, ValuesRoundTripInTheirStoredForms) {
  xio_init_record(file_, kCustomer);
  EXPECT_EQ(number(kCustomer, "CTYPE"), 1);      // a new choice
  EXPECT_EQ(number(kCustomer, "CRATE"), 50000);  // the dictionary's default
  put(kCustomer, "CUST", "C1");
  put(kCustomer, "CBAL", 100.0 * 1.15 * 100);  // 11499.999999999998 cents: whole cents
  EXPECT_EQ(put(kCustomer, "CBAL", -ZC_MAX_CENTS), 0);  // the end of the range is held
  EXPECT_EQ(number(kCustomer, "CBAL"), -ZC_MAX_CENTS);
  put(kCustomer, "CBAL", 100.0 * 1.15 * 100);
  put(kCustomer, "COPEN", D(2026, 2, 28));
  put(kCustomer, "CRATE", 0.1 * 3 * 1e6);
  ASSERT_EQ(xio_wr_record(file_, kCustomer), 0);
  xio_clr_record(file_, kCustomer);
  EXPECT_EQ(number(kCustomer, "CTYPE"), 0);
  EXPECT_EQ(get(kCustomer, "COPEN").date, D(0, 0, 0));
  put(kCustomer, "CUST", "C1");
  ASSERT_EQ(xio_rd_record(file_, kCustomer, 0, 0), 0);
  EXPECT_EQ(number(kCustomer, "CBAL"), 11500);
  EXPECT_EQ(number(kCustomer, "CRATE"), 300000);
  EXPECT_EQ(get(kCustomer, "COPEN").date, D(2026, 2, 28));
  // Amounts are stored as whole numbers, dates as YYYY-MM-DD.
  db::Statement stored =
      db::Company::database().prepare("SELECT typeof(\"CBAL\"), \"COPEN\" FROM f1_r1 WHERE \"CUST\" = 'C1'");
  ASSERT_TRUE(stored.step());
  EXPECT_EQ(stored.column_text(0), "integer");
  EXPECT_EQ(stored.column_text(1), "2026-02-28");

  // A text longer than a value record carries: the record keeps it whole when the value's
  // 82 characters are put back, and takes a changed value.
  const std::string note(150, 'x');
  ASSERT_EQ(xio_put_text(file_, kCustomer, num("CNOTE"), note), 0);
  ASSERT_EQ(xio_rep_record(file_, kCustomer), 0);
  ASSERT_EQ(xio_rd_record(file_, kCustomer, 0, 0), 0);
  x_value_def v = get(kCustomer, "CNOTE");
  EXPECT_EQ(std::strlen(v.alpha), 82u);
  ASSERT_EQ(xio_put_field(file_, kCustomer, num("CNOTE"), &v), 0);
  std::string whole;
  ASSERT_EQ(xio_get_text(file_, kCustomer, num("CNOTE"), &whole), 0);
  EXPECT_EQ(whole, note);
  put(kCustomer, "CNOTE", "short");
  ASSERT_EQ(xio_get_text(file_, kCustomer, num("CNOTE"), &whole), 0);
  EXPECT_EQ(whole, "short");
  EXPECT_EQ(xio_put_text(file_, kCustomer, num("CNOTE"), std::string(201, 'y')), XIO_BAD_VALUE);
  EXPECT_EQ(xio_put_text(file_, kCustomer, num("CBAL"), "1"), XIO_BAD_VALUE);
}

TEST_F(Records, ScanMayDeleteTheRecordInHandAndRestoreItsImage) {
  for (int i = 1; i <= 4; ++i) ASSERT_EQ(activity("B", D(2026, 3, 1), short(i), i * 100), 0);
  // Delete the second record during a scan; the scan goes on with the third.
  ASSERT_EQ(xio_rd_first(file_, kActivity, kByDay, 0), 0);
  ASSERT_EQ(xio_rd_next(file_, kActivity, kByDay, 0), 0);
  const short image = xio_save_record(file_, kActivity);
  ASSERT_GT(image, 0);
  ASSERT_EQ(xio_del_record(file_, kActivity), 0);
  ASSERT_EQ(xio_rd_next(file_, kActivity, kByDay, 0), 0);
  EXPECT_EQ(number(kActivity, "AAMT"), 300);
  // Back to the deleted record's image and position; writing it adds it again (an undo).
  ASSERT_EQ(xio_restore_record(file_, image), 0);
  EXPECT_EQ(number(kActivity, "AAMT"), 200);
  EXPECT_EQ(xio_rep_record(file_, kActivity), XIO_NO_RECORD);  // it is gone
  ASSERT_EQ(xio_rd_next(file_, kActivity, kByDay, 0), 0);
  EXPECT_EQ(number(kActivity, "AAMT"), 300);
  ASSERT_EQ(xio_restore_record(file_, image), 0);
  ASSERT_EQ(xio_wr_record(file_, kActivity), 0);
  EXPECT_EQ(walk(xio_rd_first, xio_rd_next, 0), (std::vector<double>{100, 200, 300, 400, -10}));
  // Restoring the image without repositioning keeps the position.
  ASSERT_EQ(xio_rd_first(file_, kActivity, 0, 0), 0);
  ASSERT_EQ(xio_restore_record(file_, image, 0), 0);
  ASSERT_EQ(xio_rd_next(file_, kActivity, 0, 0), 0);
  EXPECT_EQ(number(kActivity, "AAMT"), 200);

  ASSERT_EQ(xio_unsave_record(file_, image), 0);
  EXPECT_EQ(xio_restore_record(file_, image), XIO_NO_SAVED_RECORD);
  EXPECT_EQ(xio_unsave_record(file_, image), XIO_NO_SAVED_RECORD);
  EXPECT_EQ(xio_save_record(file_, 9), 0);
}

TEST_F(Records, ScanSeesChangesMadeWhileItRuns) {
  for (int i = 1; i <= 6; ++i) ASSERT_EQ(activity("B", D(2026, 3, 1), short(i), i * 100), 0);
  auto next_amount = [this] {
    EXPECT_EQ(xio_rd_next(file_, kActivity, kByDay, 0), 0);
    return number(kActivity, "AAMT");
  };
  ASSERT_EQ(xio_rd_first(file_, kActivity, kByDay, 0), 0);
  EXPECT_EQ(next_amount(), 200);
  // This process changes a record ahead of the scan, through another open of the file.
  const short second = open("LEDGER.TST");
  ASSERT_EQ(set_amount(second, 4, 444), (std::vector<short>{0, 0}));
  EXPECT_EQ(next_amount(), 300);
  EXPECT_EQ(next_amount(), 444);
  // Another process changes one; the scan sees it at once.
  ASSERT_EQ(in_child([this](short file) { return set_amount(file, 6, 666); }), (std::vector<short>{0, 0}));
  EXPECT_EQ(next_amount(), 500);
  EXPECT_EQ(next_amount(), 666);
  EXPECT_EQ(xio_rd_next(file_, kActivity, kByDay, 0), XIO_END);
  EXPECT_EQ(xio_rd_previous(file_, kActivity, kByDay, 0), 0);
  EXPECT_EQ(number(kActivity, "AAMT"), 666);
}

TEST_F(Records, AReadTransactionSeesOneStateUntilThisProcessWrites) {
  for (int i = 1; i <= 9; ++i) ASSERT_EQ(activity("B", D(2026, 3, 1), short(i), i * 100), 0);
  auto next_amount = [this] {
    EXPECT_EQ(xio_rd_next(file_, kActivity, kByDay, 0), 0);
    return number(kActivity, "AAMT");
  };
  auto set_elsewhere = [this](short sequence, double amount) {
    return in_child([=, this](short file) { return set_amount(file, sequence, amount); });
  };
  ASSERT_EQ(xio_start_reads(), 0);
  ASSERT_EQ(xio_start_reads(), 0);  // levels nest: the inner one's end leaves the outer one's state
  ASSERT_EQ(xio_rd_first(file_, kActivity, kByDay, 0), 0);
  ASSERT_EQ(xio_end_reads(), 0);
  EXPECT_EQ(next_amount(), 200);
  ASSERT_EQ(set_elsewhere(3, 333), (std::vector<short>{0, 0}));
  EXPECT_EQ(next_amount(), 300);  // the state the transaction began with
  // A write of this process commits on its own; the reads after it see every commit before it.
  const short second = open("LEDGER.TST");
  ASSERT_EQ(set_amount(second, 5, 555), (std::vector<short>{0, 0}));
  ASSERT_EQ(set_elsewhere(4, 444), (std::vector<short>{0, 0}));
  EXPECT_EQ(next_amount(), 444);
  EXPECT_EQ(next_amount(), 555);
  // A transaction inside it begins and commits as outside one.
  ASSERT_EQ(xio_start_transaction(), 0);
  ASSERT_EQ(set_amount(second, 7, 777), (std::vector<short>{0, 0}));
  ASSERT_EQ(xio_commit_transaction(), 0);
  ASSERT_EQ(set_elsewhere(6, 666), (std::vector<short>{0, 0}));
  EXPECT_EQ(next_amount(), 666);  // the first read after the commit begins the state seen next
  ASSERT_EQ(set_elsewhere(8, 888), (std::vector<short>{0, 0}));
  EXPECT_EQ(next_amount(), 777);
  EXPECT_EQ(next_amount(), 800);
  ASSERT_EQ(xio_end_reads(), 0);
  // Outside it every read sees another process's commit at once, rows read ahead inside it too.
  ASSERT_EQ(set_elsewhere(9, 999), (std::vector<short>{0, 0}));
  EXPECT_EQ(next_amount(), 999);
  EXPECT_EQ(xio_rd_next(file_, kActivity, kByDay, 0), XIO_END);
}

TEST_F(Records, RelativePositionRunsFromStartToEnd) {
  EXPECT_EQ(xio_get_relative_position(file_, kActivity), 0);
  for (int i = 1; i <= 4; ++i) ASSERT_EQ(activity("B", D(2026, 3, 1), short(i), i), 0);
  std::vector<short> seen;
  for (short s = xio_rd_first(file_, kActivity, kByDay, 0); s == 0; s = xio_rd_next(file_, kActivity, kByDay, 0))
    seen.push_back(xio_get_relative_position(file_, kActivity));
  seen.push_back(xio_get_relative_position(file_, kActivity));
  EXPECT_EQ(seen, (std::vector<short>{25, 50, 75, 100, 100}));
  // Counted once, then followed from position to position, backwards and by keyed reads too.
  seen.clear();
  for (short s = xio_rd_previous(file_, kActivity, kByDay, 0); s == 0; s = xio_rd_previous(file_, kActivity, kByDay, 0))
    seen.push_back(xio_get_relative_position(file_, kActivity));
  seek("B", D(2026, 3, 1));
  ASSERT_EQ(xio_rd_ge(file_, kActivity, kByDay, 0), 0);
  seen.push_back(xio_get_relative_position(file_, kActivity));
  seek("C", D(2026, 1, 1));
  ASSERT_EQ(xio_rd_ge(file_, kActivity, kByDay, 0), XIO_END);
  seen.push_back(xio_get_relative_position(file_, kActivity));
  seek("A", D(2026, 1, 1));
  ASSERT_EQ(xio_rd_record(file_, kActivity, kByDay, 0), XIO_NO_RECORD);  // a gap before every record
  seen.push_back(xio_get_relative_position(file_, kActivity));
  EXPECT_EQ(seen, (std::vector<short>{100, 75, 50, 25, 25, 100, 0}));
}

TEST_F(Records, SetReadsFillTheNamedFieldsAndKeysAndAreNotWrittenBack) {
  ASSERT_EQ(customer("C1", "First", 100), 0);
  ASSERT_EQ(customer("C2", "Second", 200), 0);
  const short balance = xio_num(file_, 2, kCustomer, "CBAL");
  ASSERT_EQ(xio_read_fields(file_, kCustomer, &balance, 1), 0);
  std::vector<std::string> seen;
  for (short s = xio_rd_first(file_, kCustomer, 0, 0); s == 0; s = xio_rd_next(file_, kCustomer, 0, 0))
    seen.push_back(text(kCustomer, "CUST") + "/" + text(kCustomer, "CNAME") + "/" +
                   std::to_string(number(kCustomer, "CBAL")) + "/" + std::to_string(number(kCustomer, "CRATE")));
  // Every key's fields come along (the name is a key's too); the others are empty.
  EXPECT_EQ(seen, (std::vector<std::string>{"C1/First/100.000000/0.000000", "C2/Second/200.000000/0.000000"}));
  put(kCustomer, "CUST", "C1");
  ASSERT_EQ(xio_rd_record(file_, kCustomer, 0, 0), 0);
  EXPECT_EQ(number(kCustomer, "CRATE"), 0);
  // A field not read is empty at every read in part, whatever the buffer held before it.
  put(kCustomer, "CRATE", 7);
  ASSERT_EQ(xio_rd_record(file_, kCustomer, 0, 0), 0);
  EXPECT_EQ(number(kCustomer, "CRATE"), 0);
  put(kCustomer, "CBAL", 999);
  EXPECT_EQ(xio_rep_record(file_, kCustomer), XIO_NOT_AUTHORIZED);  // would lose the fields not read
  // A record of another type, or a field of another record, is refused; whole records again after 0.
  const short amount = xio_num(file_, 2, kActivity, "AAMT");
  EXPECT_EQ(xio_read_fields(file_, kCustomer, &amount, 1), XIO_NO_SUCH_FIELD);
  EXPECT_EQ(xio_read_fields(file_, 9, &balance, 1), XIO_NO_SUCH_FIELD);
  ASSERT_EQ(xio_read_fields(file_, kCustomer, nullptr, 0), 0);
  put(kCustomer, "CUST", "C2");
  ASSERT_EQ(xio_rd_record(file_, kCustomer, 0, 0), 0);
  put(kCustomer, "CBAL", 250);
  put(kCustomer, "CRATE", 3);
  EXPECT_EQ(xio_rep_record(file_, kCustomer), 0);
  ASSERT_EQ(xio_rd_record(file_, kCustomer, 0, 0), 0);
  EXPECT_EQ(number(kCustomer, "CBAL"), 250);
  EXPECT_EQ(text(kCustomer, "CNAME"), "Second");
  // Read whole, then in part: the fields not read are emptied again.
  ASSERT_EQ(xio_read_fields(file_, kCustomer, &balance, 1), 0);
  ASSERT_EQ(xio_rd_record(file_, kCustomer, 0, 0), 0);
  EXPECT_EQ(number(kCustomer, "CBAL"), 250);
  EXPECT_EQ(number(kCustomer, "CRATE"), 0);
}

TEST_F(Records, KeyRangesAreCountedByTheirLeadingFields) {
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(activity("B", D(2026, 3, short(i)), short(i), i), 0);
  ASSERT_EQ(activity("C", D(2026, 3, 1), 1, 1), 0);
  struct Case {
    const char* customer;
    short fields;
    long count;
  };
  for (const Case& c : {Case{"B", 1, 3}, Case{"B", 0, 1}, Case{"B", 9, 1}, Case{"C", 1, 1}, Case{"A", 1, 0}}) {
    seek(c.customer, D(2026, 3, 1));
    long count = -1;
    EXPECT_EQ(xio_count_key(file_, kActivity, kByDay, c.fields, &count), 0);
    EXPECT_EQ(count, c.count) << c.customer << " " << c.fields;
  }
  long count = 0;
  EXPECT_EQ(xio_count_key(file_, kActivity, 9, 1, &count), XIO_NO_SUCH_FIELD);
}

}  // namespace
}  // namespace iotest

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "platform/io/joined.h"

namespace iotest {
namespace {

// Customers (key 0: CUST) joined to their activity (key 0: ACUST, ADATE, ASEQ).
class Joined : public Ledger {
 protected:
  // What the joined reads of the range give, one text a read: the customer, "+" when the read
  // moved to it, and the activity's amount or "-" for a customer without activity; the failing
  // status last.
  std::vector<std::string> walk(const char* customer, short fields) {
    xio_clr_record(file_, kCustomer);
    put(kCustomer, "CUST", customer);
    std::vector<std::string> seen;
    xio_joined_read read{};
    for (short s = xio_join_first(file_, kCustomer, 0, fields, kActivity, 0, &read);;
         s = xio_join_next(file_, kCustomer, &read)) {
      if (s) {
        seen.push_back(std::to_string(s));
        return seen;
      }
      seen.push_back(text(kCustomer, "CUST") + (read.record ? "+" : "") + " " +
                     (read.item ? std::to_string(static_cast<int>(number(kActivity, "AAMT"))) : "-"));
    }
  }
  // A customer's activity amount set or added in another process.
  std::vector<short> elsewhere(const char* customer, x_date_type date, double amount) {
    return in_child([=, this](short file) {
      xio_init_record(file, kActivity);
      put(kActivity, "ACUST", customer, file);
      put(kActivity, "ADATE", date, file);
      put(kActivity, "ASEQ", 1, file);
      if (xio_rd_record(file, kActivity, 0, 0) != XIO_OK) {
        put(kActivity, "AAMT", amount, file);
        return std::vector<short>{xio_wr_record(file, kActivity)};
      }
      put(kActivity, "AAMT", amount, file);
      return std::vector<short>{xio_rep_record(file, kActivity)};
    });
  }
};

TEST_F(Joined, ReadsEachRecordOfTheRangeWithItsItems) {
  for (const char* c : {"A", "B", "C"}) ASSERT_EQ(customer(c, c), 0);
  ASSERT_EQ(activity("C", D(2026, 3, 1), 1, 40), 0);
  ASSERT_EQ(activity("A", D(2026, 3, 2), 1, 20), 0);
  ASSERT_EQ(activity("A", D(2026, 3, 1), 1, 10), 0);
  ASSERT_EQ(activity("X", D(2026, 3, 1), 1, 90), 0);  // of no customer
  struct Case {
    const char* customer;
    short fields;  // 0: every customer
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {"A", 1, {"A+ 10", "A 20", "10"}},
      {"B", 1, {"B+ -", "10"}},  // a record without items comes once
      {"C", 1, {"C+ 40", "10"}},
      {"Z", 1, {"9"}},                                    // an empty range
      {"", 0, {"A+ 10", "A 20", "B+ -", "C+ 40", "10"}},  // X's activity is no customer's
  };
  for (const Case& c : cases) EXPECT_EQ(walk(c.customer, c.fields), c.seen) << c.customer;
  // Nothing to go on from after the end; the keys' positions are the reads by key's own.
  xio_joined_read read{};
  EXPECT_EQ(xio_join_next(file_, kCustomer, &read), XIO_END);
  ASSERT_EQ(xio_rd_first(file_, kCustomer, 0, 0), 0);
  ASSERT_EQ(walk("C", 1).size(), 2u);
  ASSERT_EQ(xio_rd_next(file_, kCustomer, 0, 0), 0);
  EXPECT_EQ(text(kCustomer, "CUST"), "B");
  // An item key that does not begin with the key's kinds, or a type joined to itself.
  EXPECT_EQ(xio_join_first(file_, kActivity, 0, 1, kCustomer, 0, &read), XIO_NO_SUCH_FIELD);
  EXPECT_EQ(xio_join_first(file_, kCustomer, 0, 1, kCustomer, 0, &read), XIO_NO_SUCH_FIELD);
  EXPECT_EQ(xio_join_first(file_, kCustomer, 0, 2, kActivity, 0, &read), XIO_NO_SUCH_FIELD);
  // A refused first read ends the range read before.
  xio_clr_record(file_, kCustomer);
  put(kCustomer, "CUST", "A");
  ASSERT_EQ(xio_join_first(file_, kCustomer, 0, 1, kActivity, 0, &read), 0);
  EXPECT_EQ(xio_join_first(file_, kCustomer, 0, 2, kActivity, 0, &read), XIO_NO_SUCH_FIELD);
  EXPECT_EQ(xio_join_next(file_, kCustomer, &read), XIO_END);
}

// Records of many items and many records: read on batch after batch, none left out or twice.
TEST_F(Joined, ReadsOnPastManyRowsInOrder) {
  std::vector<std::string> expected;
  ASSERT_EQ(xio_start_transaction(), 0);
  for (const char* c : {"A", "B", "C"}) ASSERT_EQ(customer(c, c), 0);
  for (int i = 1; i <= 300; ++i) ASSERT_EQ(activity("B", D(2026, 3, 1), short(301 - i), 301 - i), 0);
  expected.push_back("A+ -");
  for (int i = 1; i <= 300; ++i) expected.push_back(std::string(i == 1 ? "B+ " : "B ") + std::to_string(i));
  for (int n = 0; n < 700; ++n) {
    const std::string name = "M" + std::to_string(1000 + n);
    ASSERT_EQ(customer(name.c_str(), name.c_str()), 0);
    ASSERT_EQ(activity(name.c_str(), D(2026, 3, 1), 1, n), 0);
  }
  ASSERT_EQ(xio_commit_transaction(), 0);
  expected.push_back("C+ -");
  for (int n = 0; n < 700; ++n) expected.push_back("M" + std::to_string(1000 + n) + "+ " + std::to_string(n));
  expected.push_back("10");
  EXPECT_EQ(walk("", 0), expected);
}

TEST_F(Joined, SetReadsFillTheNamedFieldsAndAreNotWrittenBack) {
  ASSERT_EQ(customer("A", "Alpha", 100), 0);
  xio_init_record(file_, kActivity);
  put(kActivity, "ACUST", "A");
  put(kActivity, "ADATE", D(2026, 3, 1));
  put(kActivity, "AAMT", 10);
  put(kActivity, "APAID", 1);
  ASSERT_EQ(xio_wr_record(file_, kActivity), 0);
  const short amount = xio_num(file_, 2, kActivity, "AAMT");
  ASSERT_EQ(xio_read_fields(file_, kActivity, &amount, 1), 0);
  EXPECT_EQ(walk("A", 1), (std::vector<std::string>{"A+ 10", "10"}));
  EXPECT_EQ(number(kActivity, "APAID"), 0);
  EXPECT_EQ(text(kCustomer, "CNAME"), "Alpha");  // the customer read whole
  // The fields of the keys joined by come along, not those of the type's other keys.
  const short balance = xio_num(file_, 2, kCustomer, "CBAL");
  ASSERT_EQ(xio_read_fields(file_, kCustomer, &balance, 1), 0);
  EXPECT_EQ(walk("A", 1), (std::vector<std::string>{"A+ 10", "10"}));
  EXPECT_EQ(number(kCustomer, "CBAL"), 100);
  EXPECT_EQ(text(kCustomer, "CNAME"), "");
  ASSERT_EQ(xio_read_fields(file_, kCustomer, nullptr, 0), 0);
  EXPECT_EQ(xio_rep_record(file_, kActivity), XIO_NOT_AUTHORIZED);
  ASSERT_EQ(xio_read_fields(file_, kActivity, nullptr, 0), 0);
  EXPECT_EQ(walk("A", 1), (std::vector<std::string>{"A+ 10", "10"}));
  EXPECT_EQ(number(kActivity, "APAID"), 1);
}

// Another process's commit between the reads: seen by the next read outside a read transaction
// (the record's items not given yet, then the records after it), not inside one.
class JoinedCommit : public Joined, public ::testing::WithParamInterface<bool> {};

TEST_P(JoinedCommit, IsSeenAsByEveryRead) {
  const bool in_read_transaction = GetParam();
  for (const char* name : {"A", "B"}) ASSERT_EQ(customer(name, name), 0);
  ASSERT_EQ(activity("A", D(2026, 3, 1), 1, 10), 0);
  ASSERT_EQ(activity("A", D(2026, 3, 3), 1, 30), 0);
  ASSERT_EQ(activity("B", D(2026, 3, 1), 1, 40), 0);
  if (in_read_transaction) {
    ASSERT_EQ(xio_start_reads(), 0);
  }
  xio_clr_record(file_, kCustomer);
  xio_joined_read read{};
  ASSERT_EQ(xio_join_first(file_, kCustomer, 0, 0, kActivity, 0, &read), 0);
  EXPECT_EQ(number(kActivity, "AAMT"), 10);
  // An item added before the next, the one after it changed, another customer's too.
  ASSERT_EQ(elsewhere("A", D(2026, 3, 2), 15), (std::vector<short>{0}));
  ASSERT_EQ(elsewhere("A", D(2026, 3, 3), 33), (std::vector<short>{0}));
  ASSERT_EQ(elsewhere("B", D(2026, 3, 1), 44), (std::vector<short>{0}));
  std::vector<std::string> rest;
  for (short s = xio_join_next(file_, kCustomer, &read);; s = xio_join_next(file_, kCustomer, &read)) {
    if (s) {
      rest.push_back(std::to_string(s));
      break;
    }
    rest.push_back(text(kCustomer, "CUST") + (read.record ? "+ " : " ") +
                   std::to_string(static_cast<int>(number(kActivity, "AAMT"))));
  }
  if (in_read_transaction) {
    EXPECT_EQ(rest, (std::vector<std::string>{"A 30", "B+ 40", "10"}));
    ASSERT_EQ(xio_end_reads(), 0);
  } else {
    EXPECT_EQ(rest, (std::vector<std::string>{"A 15", "A 33", "B+ 44", "10"}));
  }
}

INSTANTIATE_TEST_SUITE_P(InAndOutsideReadTransactions, JoinedCommit, ::testing::Bool());

}  // namespace
}  // namespace iotest

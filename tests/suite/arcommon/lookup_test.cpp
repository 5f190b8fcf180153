// Invoice numbers, settings, customers and contacts through the exports.
#include <sys/syscall.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/db/sqlite.h"
#include "tests/suite/arcommon/fixture.h"

namespace artest {
namespace {

class Lookups : public ArCompany {
 protected:
  std::string next() {
    char id[AR_DOCUMENT_LEN] = "stale";
    EXPECT_EQ(AR_NEXT_INVOICE_ID(master_, id), 1);
    return id;
  }
};

TEST_F(Lookups, InvoiceNumbersAreIssuedRolledBackOnlyWhileLastAndNeverReissued) {
  EXPECT_EQ(next(), "1");
  EXPECT_EQ(next(), "2");
  // A number typed by the user counts as used when it is higher.
  EXPECT_EQ(AR_UPDATE_INVOICE_ID(master_, "10"), 0);
  EXPECT_EQ(AR_UPDATE_INVOICE_ID(master_, "4"), 0);
  EXPECT_EQ(AR_UPDATE_INVOICE_ID(master_, "INV-7"), 0);
  EXPECT_EQ(next(), "11");
  // The last number issued goes back while it is the last; an earlier one does not.
  EXPECT_EQ(AR_ROLLBACK_INVOICE_ID(master_, "11"), 0);
  EXPECT_EQ(next(), "11");
  EXPECT_EQ(next(), "12");
  EXPECT_EQ(AR_ROLLBACK_INVOICE_ID(master_, "11"), 1);
  EXPECT_EQ(next(), "13");
  // A stored number is neither given back nor issued again.
  store_entry(context_, invoice("C100", "13", D(2024, 3, 1), {{1, 100, 0}}));
  EXPECT_EQ(AR_ROLLBACK_INVOICE_ID(master_, "13"), 1);
  AR_FREE_ACTIVITY_TRANSACTIONS(&context_->current, 1);
  store_entry(context_, invoice("C100", "14", D(2024, 3, 1), {{1, 100, 0}}));
  EXPECT_EQ(next(), "15");
}

// Another user's process that holds the AR settings locked until it is let go; then it frees
// them and ends.
class SettingsLockedElsewhere : public AnotherUser {
 public:
  explicit SettingsLockedElsewhere(const fs::path& company)
      : AnotherUser(
            company,
            [] {
              arFileOpenRequest request{};
              const short status = AR_OPEN_MASTER_FILE(&request, 0, 0);
              master = request.file;
              return status == 0 ? xio_rd_header(master, 2, 1) : status;
            },
            [] { xio_free_header(master, 2); }) {}
  // 0 once the other process holds the lock.
  short locked() const { return answer(); }

 private:
  static inline short master = 0;  // of the other process
};

TEST_F(Lookups, SettingsLockedByAnotherUserIssueNoNumberAndLoseNone) {
  db::set_waits({.transaction = std::chrono::milliseconds(0)});  // its wait ends at once
  EXPECT_EQ(next(), "1");
  SettingsLockedElsewhere other(folder_);
  ASSERT_EQ(other.locked(), 0);
  char id[AR_DOCUMENT_LEN] = "stale";
  EXPECT_EQ(AR_NEXT_INVOICE_ID(master_, id), 0);
  EXPECT_STREQ(id, "");
  ASSERT_NE(ui::LastMessage(), nullptr);
  EXPECT_EQ(ui::LastMessage()->id, 10092);  // the user is told to enter the number himself
  EXPECT_EQ(AR_UPDATE_INVOICE_ID(master_, "50"), XIO_LOCKED);
  EXPECT_EQ(AR_ROLLBACK_INVOICE_ID(master_, "1"), 1);
  // Reading the settings needs no lock.
  EXPECT_EQ(AR_USING_TAXES(master_, 0), 0);
  x_value_def value;
  EXPECT_EQ(AR_GET_SETTINGS_VALUE(master_, "SAP4", &value, 0), 1);

  other.let_go();
  EXPECT_EQ(next(), "2");
  db::set_waits({});
}

// Whether a thread of this process is in a pause (nanosleep): the wait between tries of a lock.
bool pausing(pid_t thread) {
  std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/syscall");
  long number = -1;
  in >> number;
  return number == SYS_nanosleep || number == SYS_clock_nanosleep;
}

TEST_F(Lookups, SettingsHeldBrieflyByAnotherUserAreWaitedFor) {
  EXPECT_EQ(next(), "1");
  SettingsLockedElsewhere other(folder_);
  ASSERT_EQ(other.locked(), 0);
  // The other user frees the settings once this one has found them held and pauses to try again.
  const pid_t self = gettid();
  std::atomic<bool> answered{false};
  std::thread watcher([&] {
    while (!answered && !pausing(self)) std::this_thread::yield();
    other.release();
  });
  const std::string number = next();
  answered = true;
  watcher.join();
  EXPECT_EQ(number, "2");
}

TEST_F(Lookups, NoInvoiceNumberIsIssuedWithoutTheReason) {
  struct Case {
    const char* what;
    short master;
    int reason;
  };
  ASSERT_EQ(AR_UPDATE_INVOICE_ID(master_, "999999999999999"), 0);
  // In an order where each reason differs from the one before it.
  const Case cases[] = {{"a file number of no open file", 99, 10094},
                        {"past the largest number", master_, 10093},
                        {"a file that is not the settings", transaction_, 10094}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char id[AR_DOCUMENT_LEN] = "stale";
    EXPECT_EQ(AR_NEXT_INVOICE_ID(c.master, id), 0);
    EXPECT_STREQ(id, "");
    ASSERT_NE(ui::LastMessage(), nullptr);
    EXPECT_EQ(ui::LastMessage()->id, c.reason);
  }
  EXPECT_EQ(AR_ROLLBACK_INVOICE_ID(master_, "999999999999999"), 0);  // the counter stayed
}

TEST_F(Lookups, DuplicateInvoiceLooksInTheCurrentAndTheHistoryFile) {
  store_entry(context_, invoice("C100", "A-1001", D(2024, 3, 1), {{1, 100, 0}}));
  arFileOpenRequest request{};
  request.kind = 2;
  request.destination = 1;  // the history file is made by a move; create it here
  ASSERT_EQ(AR_OPEN_ACTIVITY_FILE(&request, 1, 0), 0);
  EXPECT_EQ(AR_DUPLICATE_INVOICE(nullptr, activity_, request.file, "A-1001"), 1);
  EXPECT_EQ(AR_DUPLICATE_INVOICE(nullptr, activity_, request.file, "A-1002"), 0);
  EXPECT_EQ(AR_DUPLICATE_INVOICE(nullptr, request.file, 0, "A-1001"), 0);
}

TEST_F(Lookups, TheHistoryActivityFileIsNotCreatedByOpeningIt) {
  EXPECT_EQ(open_activity(true), -XIO_NOT_FOUND);
}

TEST_F(Lookups, ANewMasterFileHasTheDefaultSettings) {
  x_value_def value;
  ASSERT_EQ(AR_GET_SETTINGS_VALUE(master_, "SAP4", &value, 0), 1);
  EXPECT_EQ(value.number, 121);
  ASSERT_EQ(AR_GET_SETTINGS_VALUE(master_, "SINVDSN", &value, 0), 1);
  EXPECT_STREQ(value.alpha, "AR Enter Invoices Journal.RPT");
  EXPECT_EQ(AR_GET_SETTINGS_VALUE(master_, "NOSUCH", &value, 0), 0);
  ASSERT_EQ(xio_rd_header(master_, 1, 0), 0);
  ASSERT_EQ(xio_get_field(master_, 0, xio_num(master_, 1, 1, "RRTCRT"), &value), 0);
  EXPECT_EQ(value.number, 1);
  EXPECT_EQ(AR_USING_TAXES(master_, 0), 0);
  EXPECT_EQ(AR_USING_FINCHG(master_, 0), 0);
}

TEST_F(Lookups, DatesBeyondAYearAfterTheYearEndAreRefused) {
  ASSERT_EQ(xio_rd_header(master_, 2, 1), 0);
  x_value_def value;
  x_clear_value(value);
  value.date = D(2024, 12, 31);
  ASSERT_EQ(xio_put_field(master_, 0, xio_num(master_, 1, 2, "SYED"), &value), 0);
  ASSERT_EQ(xio_wr_header(master_, 2), 0);
  EXPECT_TRUE(AR_VALIDATE_DATE(master_, D(2025, 12, 31)));
  EXPECT_FALSE(AR_VALIDATE_DATE(master_, D(2026, 1, 1)));
  EXPECT_FALSE(AR_VALIDATE_DATE(master_, D(2025, 2, 30)));
}

TEST_F(Lookups, CustomerValidationFlags) {
  write(master_, 1, {{"CUST", "C100"}, {"CNAME", "Active Builders"}}, {{"CSTATUS", 1}});
  write(master_, 1, {{"CUST", "C200"}, {"CNAME", "Gone Ltd"}}, {{"CSTATUS", 2}});
  write(master_, 1, {{"CUST", "C300"}, {"CNAME", "Slow Payers"}}, {{"CSTATUS", 3}});
  struct Case {
    const char* typed;
    short flags;
    const char* spelling;
  };
  for (const Case& c : {Case{"C100", 0x9, "C100"}, Case{"c100", 0x9, "C100"}, Case{"C200", 0x408, "C200"},
                        Case{"C300", 0x809, "C300"}, Case{"C999", 0x10, "C999"}, Case{"", 0x10, ""}}) {
    char text[AR_CODE_LEN] = {};
    std::strncpy(text, c.typed, sizeof text - 1);
    EXPECT_EQ(AR_VALID_CUSTOMER(master_, 0, 0, nullptr, 0, 1, text, 0, 0), c.flags) << c.typed;
    EXPECT_STREQ(text, c.spelling);
  }
  // The customer validated is the master file's current customer record.
  char text[AR_CODE_LEN] = "c300";
  AR_VALID_CUSTOMER(master_, 0, 0, nullptr, 0, 1, text, 0, 0);
  x_value_def name;
  xio_get_field(master_, 1, xio_num(master_, 2, 1, "CNAME"), &name);
  EXPECT_STREQ(name.alpha, "Slow Payers");

  AR_GET_CUSTOMER_NAME(master_, "C100", &name);
  EXPECT_STREQ(name.alpha, "Active Builders");
  AR_GET_CUSTOMER_NAME(master_, "C999", &name);
  EXPECT_STREQ(name.alpha, "");
}

TEST_F(Lookups, ContactsOnFileAreFoundAndOtherTextIsKept) {
  write(standard_, 1, {{"COCONT", "JSMITH"}, {"CONAME", "Jane Smith"}, {"COCUST", "C100"}});
  char code[AR_DOCUMENT_LEN] = "jsmith";
  EXPECT_EQ(AR_VALID_CONTACT(standard_, 0, 0, nullptr, 0, 1, code), 0x9);
  EXPECT_STREQ(code, "JSMITH");
  char name_typed[AR_DOCUMENT_LEN] = "Mr Brown";
  EXPECT_EQ(AR_VALID_CONTACT(standard_, 0, 0, nullptr, 0, 1, name_typed), 0x3);
  x_value_def name;
  AR_GET_CONTACT_NAME(standard_, "JSMITH", &name);
  EXPECT_STREQ(name.alpha, "Jane Smith");
}

TEST_F(Lookups, IoErrorTextsFollowTheEngine) {
  char text[AR_MESSAGE_TEXT_LEN];
  AR_IO_ERROR_TEXT(XIO_LOCKED, text);
  EXPECT_STREQ(text, "The record is currently locked by another process");
  AR_IO_ERROR_TEXT(4, text);
  EXPECT_STREQ(text, "Unknown error");
}

}  // namespace
}  // namespace artest

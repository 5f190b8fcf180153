// The books check after Current to History, on the small company: BRIGHT's 1002, paid by the
// deposit DEP2, is posted and moved to history through the program while its invoice batch INV1
// keeps ACME's 1001 in the current files. The ledger still holds what 1002 and its payment posted,
// so the books hold only with the history files read beside the current ones: after the move, and
// after a later posting, which the program (a debug build) checks itself. A fault in a history
// record is reported as one of the current files would be.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/activity_records.h"
#include "tests/app/program_company.h"

namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;

// Post Entries over the batches from..to, as the user prints the journal and posts.
std::string PostBatches(const std::string& from, const std::string& to) {
  return "command 3203\nexpect window PRINT/HUB\ntype 3 \"" + from + "\"\ntype 4 \"" + to +
         "\"\nbutton Print\nanswer OK\n";
}

// Current to History over 2024 with the clean-up.
constexpr const char* kMoveToHistory =
    "command 7041\n"
    "answer Yes\n"
    "expect window MVINV/cutoffs\n"
    "type 1 01/01/2024\n"
    "type 2 12/31/2024\n"
    "button MVINV/HUB 3\n"
    "answer OK\n"
    "expect window none\n";

class HistoryBooks : public apptest::ProgramCompany {
 protected:
  HistoryBooks() : ProgramCompany(SMALL_COMPANY, "2024-03-20") {}

  std::vector<std::string> Violations() { return apptest::BooksViolations(Activity(), Transactions(), Ledger()); }

  // Puts a number into a field of BRIGHT's first record of a type in the history activity file;
  // answers the number it held.
  double ChangeInHistory(short record_type, const char* field, double number) {
    ar_load_ar_common_module("", "", "");
    arFileOpenRequest request{};
    request.kind = 2;
    const short history = ar_opened_file(AR_OPEN_ACTIVITY_FILE(&request, 0, 0), request);
    EXPECT_GT(history, 0);
    const char* customer = record_type == AR_STATUS_RECORD ? "SCUST" : "RCUST";
    short read = xio_rd_first(history, record_type, 0, 1);
    for (; read == XIO_OK && ar_record_text(history, record_type, customer) != "BRIGHT";
         read = xio_rd_next(history, record_type, 0, 1)) {
    }
    EXPECT_EQ(read, XIO_OK) << "no record " << record_type << " of BRIGHT in history";
    const double held = ar_record_number(history, record_type, field);
    if (read == XIO_OK) {
      ar_put_record_number(history, record_type, field, number);
      EXPECT_EQ(xio_rep_record(history, record_type), XIO_OK);
    }
    xio_cls_file(history);
    return held;
  }
};

TEST_F(HistoryBooks, HoldAfterPaidInvoicesMoveToHistoryAndReportAFaultOfAHistoryRecord) {
  Play(PostBatches("DEP2", "DEP2"));
  if (HasFatalFailure()) return;
  Play(kMoveToHistory);
  if (HasFatalFailure()) return;
  for (const artest::Row& item : Rows(AR_STATUS_RECORD)) ASSERT_NE(item.text("SINV"), "1002") << "1002 was not moved";
  ExpectBooksHold();
  // The program checks the books at the end of the posting, the moved items with them.
  Play(PostBatches("INV2", "INV2"));
  if (HasFatalFailure()) return;
  ExpectBooksHold();

  // Each fault of 1002's history records, put back after it was seen.
  const struct {
    short record_type;
    const char* field;
    double faulty;
    std::vector<const char*> reported;
  } faults[] = {
      {AR_STATUS_RECORD, "SBALAMT", 5000, {"history BRIGHT", "SBALAMT is 5000, its records give 0"}},
      // The invoice's line of 300.00 made 350.00, which the payment of 300.00 leaves 50.00 open:
      // the item and the receivables in the ledger.
      {AR_DISTRIBUTION_RECORD, "RAMT", 35000, {"history BRIGHT", "SBALAMT is 0, its records give 5000"}},
      {AR_DISTRIBUTION_RECORD, "RAMT", 35000, {"customer BRIGHT", "the posted open items 5000"}},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(std::string(fault.field) + " " + fault.reported.back());
    const double held = ChangeInHistory(fault.record_type, fault.field, fault.faulty);
    const std::vector<std::string> violations = Violations();
    ChangeInHistory(fault.record_type, fault.field, held);
    EXPECT_THAT(violations, Contains(AllOf(HasSubstr(fault.reported.front()), HasSubstr(fault.reported.back()))));
  }
  ExpectBooksHold();
}

}  // namespace

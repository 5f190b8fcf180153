// The invoice-edit window on the small company: 1004 of BRIGHT edited in full, 1001 of ACME (a
// payment applied) restricted, and what the AR common library then holds.
#include <numeric>

#include "adjustments/adji_dist_grid.h"
#include "adjustments/adjust_main_window.h"
#include "adjustments/invoice_edit_window.h"
#include "platform/db/faults.h"
#include "tests/support/another_user.h"
#include "tests/adjustments/invoice_adjust/adjust_company.h"

namespace adjusttest {
namespace {

using ::testing::SizeIs;

class EditInvoice : public AdjustInvoiceCompany {
 protected:
  void Edit(const char* customer, const char* invoice, std::string_view script) {
    LoadInvoice(customer, invoice);
    PlayWhile(script, [&] { ASSERT_TRUE(ar_open_edit_window(*session_)); });
  }
  Row Invoice(const char* invoice) {
    for (const Row& row : artest::rows(ActivityFile(), 2))
      if (row.text("AINV") == invoice && row.number("ATYPE") == AR_ACTIVITY_INVOICE) return row;
    ADD_FAILURE() << "no invoice " << invoice;
    return {};
  }
  // The transactions of the session's batch.
  std::vector<Row> BatchTransactions() {
    std::vector<Row> found;
    for (const Row& row : artest::rows(TransactionFile(), 1, 1))
      if (row.text("TBATCH") == batch_) found.push_back(row);
    return found;
  }
  // A fiscal year of the ledger of one open period.
  void AddOpenYear(short year) {
    const short file = LedgerFile();
    ASSERT_GT(file, 0);
    xio_clr_record(file, 7);
    const auto put = [&](const char* name, x_value_def value) {
      ASSERT_EQ(xio_put_field(file, 7, xio_num(file, 2, 7, name), &value), XIO_OK) << name;
    };
    x_value_def v{};
    v.number = year;
    put("FYEAR", v);
    v.number = 1;
    put("FPERIOD", v);
    put("FSTATUS", v);
    x_value_def d{};
    d.date = D(year, 1, 1);
    put("FSTART", d);
    d.date = D(year, 12, 31);
    put("FEND", d);
    ASSERT_EQ(xio_wr_record(file, 7), XIO_OK);
    xio_cls_file(file);
  }
  // The accounting dates of the lines of the invoice being edited.
  std::vector<x_date_type> LineDates() {
    std::vector<x_date_type> dates;
    const arActivityNode* node = session_->Context()->current;
    for (const arTransactionNode* line = node && node->lines ? ar_first_line(node->lines) : nullptr; line;
         line = line->next)
      dates.push_back(line->TADATE);
    return dates;
  }
  static double Sum(const std::vector<Row>& rows, const char* field) {
    return std::accumulate(rows.begin(), rows.end(), 0.0,
                           [&](double sum, const Row& row) { return sum + row.number(field); });
  }
};

// A draw, a new description and 50.00 more on the first line of 1004: the invoice and its item grow by
// 50.00 and the batch carries the 50.00, not the invoice again.
TEST_F(EditInvoice, ALineRaisedByFiftyPutsTheFiftyIntoTheBatch) {
  Edit("BRIGHT", "1004",
       "expect window ADJUST/INVEDT\nexpect active 10\nfocus 3\ntype 3 \"D1\"\nfocus 12\ntype 12 \"Offices, second floor\"\n"
       "focus 13\ntype 13 \"550.00\"\nbutton 21\nexpect window ADJUST/INVFGRD\n"
       "focus ADJUST/INVSGRD 105\ntype 105 \"450.00\"\nbutton ADJUST/INVEDT 3\nbutton ADJUST/INVEDT 4\nexpect message none\n"
       "expect closed ADJUST/INVEDT\n");
  const Row invoice = Invoice("1004");
  EXPECT_EQ(invoice.number("AAMT"), 55000);
  EXPECT_EQ(invoice.text("ADESC"), "Offices, second floor");
  EXPECT_EQ(Status("1004").number("SINVAMT"), 55000);
  const std::vector<Row> batch = BatchTransactions();
  EXPECT_EQ(Sum(batch, "TAMT"), 5000);
  EXPECT_EQ(Sum(batch, "TRETAMT"), 0);
}

// An invoice with a payment applied opens restricted: the amounts, draw and contract are output
// only; a new due date is written, and no amount reaches the batch.
TEST_F(EditInvoice, AnInvoiceWithAPaymentOpensRestricted) {
  Edit("BRIGHT", "1002",
       "expect message 10388\nanswer OK\nexpect window ADJUST/INVEDT\nexpect state 13 output\n"
       "expect state 14 output\nexpect state 3 output\nexpect state 9 disabled\n"
       "focus 10\ntype 10 \"04/30/2024\"\nbutton 4\nexpect message none\nexpect closed ADJUST/INVEDT\n");
  EXPECT_EQ(Invoice("1002").date("ADUEDAT"), D(2024, 4, 30));
  EXPECT_EQ(Invoice("1002").number("AAMT"), 30000);
  EXPECT_EQ(Status("1002").number("SSTAT"), AR_ITEM_PAID);
  EXPECT_THAT(BatchTransactions(), ::testing::IsEmpty());
}

// Finishing: with nothing changed "No changes made." and nothing written; with only the status
// changed no such message and the status written at Finish; a status other than unpaid or held
// refused (10389) and the window kept.
TEST_F(EditInvoice, TheStatusIsWrittenAtFinishAndOnlyUnpaidOrHeldAreTaken) {
  struct Case {
    const char* script;
    short status;
  };
  const Case cases[] = {
      {"select 9 \"Paid\"\nkey Tab\nexpect message 10389\nanswer OK\nexpect active 9\nclose ADJUST/INVEDT\n"
       "expect closed ADJUST/INVEDT\n",
       AR_ITEM_UNPAID},
      {"button 4\nexpect message 10390\nanswer OK\nexpect closed ADJUST/INVEDT\n", AR_ITEM_UNPAID},
      {"select 9 \"Held\"\nbutton 4\nexpect message none\nexpect closed ADJUST/INVEDT\n", AR_ITEM_HELD},
  };
  for (const Case& c : cases) {
    Edit("ACME", "1001", std::string("expect message 10388\nanswer OK\n") + c.script);
    EXPECT_EQ(Status("1001").number("SSTAT"), c.status) << c.script;
    EXPECT_THAT(BatchTransactions(), ::testing::IsEmpty());
  }
}

// The status and the invoice's rewrite are one change: a commit that fails writes neither, the
// window stays open with what was typed, and Finish again writes both.
TEST_F(EditInvoice, AFailedFinishWritesNeitherTheStatusNorTheInvoice) {
  LoadInvoice("BRIGHT", "1004");
  PlayWhile(
      "focus 3\ntype 3 \"D1\"\nfocus 11\ntype 11 \"PO 77\"\nselect 9 \"Held\"\nbutton 4\n"
      "expect message \"The entry for customer BRIGHT could not be stored: the changes were not written\"\nanswer OK\nexpect open ADJUST/INVEDT\nexpect field 11 \"PO 77\"\n",
      [&] {
        ASSERT_TRUE(ar_open_edit_window(*session_));
        db::testing::fail_next_commit();
      });
  EXPECT_EQ(Status("1004").number("SSTAT"), AR_ITEM_UNPAID);
  EXPECT_EQ(Invoice("1004").text("AREF"), "");
  EXPECT_THAT(BatchTransactions(), ::testing::IsEmpty());
  Play("button ADJUST/INVEDT 4\nexpect closed ADJUST/INVEDT\n");
  EXPECT_EQ(Status("1004").number("SSTAT"), AR_ITEM_HELD);
  EXPECT_EQ(Invoice("1004").text("AREF"), "PO 77");
  EXPECT_THAT(BatchTransactions(), SizeIs(4));
}

// The item's record held by another user's process: the status cannot be written, the message
// says so with the company's word for an invoice, and nothing of the edit is written; once the
// record is free, Finish writes both.
TEST_F(EditInvoice, AStatusRecordInUseKeepsTheWholeEditUnwritten) {
  auto other = std::make_unique<testsupport::AnotherUser>(folder_, [] {
    arFileOpenRequest request{};
    request.command_id = 3100;
    request.kind = 1;
    if (const short opened = AR_OPEN_ACTIVITY_FILE(&request, 0, 0)) return opened;
    for (short read = xio_rd_first(request.file, AR_STATUS_RECORD, 0, 0); read == XIO_OK;
         read = xio_rd_next(request.file, AR_STATUS_RECORD, 0, 0))
      if (ar_record_value(request.file, AR_STATUS_RECORD, "SINV").alpha == std::string("1004"))
        return xio_lock_record(request.file, AR_STATUS_RECORD);
    return short{XIO_NO_RECORD};
  });
  ASSERT_EQ(other->answer(), 0);
  Edit("BRIGHT", "1004",
       "focus 3\ntype 3 \"D1\"\nselect 9 \"Held\"\nbutton 4\nexpect message \"Invoice status could not be "
       "changed because the invoice is being used by another process.\"\nanswer OK\nexpect open ADJUST/INVEDT\n");
  EXPECT_EQ(Status("1004").number("SSTAT"), AR_ITEM_UNPAID);
  EXPECT_EQ(Invoice("1004").text("ADRAW"), "");
  EXPECT_THAT(BatchTransactions(), ::testing::IsEmpty());
  other.reset();
  Play("button ADJUST/INVEDT 4\nexpect closed ADJUST/INVEDT\n");
  EXPECT_EQ(Status("1004").number("SSTAT"), AR_ITEM_HELD);
  EXPECT_EQ(Invoice("1004").text("ADRAW"), "D1");
}

// Lines whose accounting date falls in another period than the session date: "ACCTDT" is asked
// once for the pair both lines share; Cancel keeps the window open with the lines' dates as they
// were; the dates on file kept, changed lines still take the session date.
TEST_F(EditInvoice, TheAccountingDateIsAskedOncePerPairAndCancelRestoresTheDates) {
  AddOpenYear(2025);
  LoadInvoice("BRIGHT", "1004");
  session_->SetSessionDate(D(2025, 1, 15));
  PlayWhile("focus 3\ntype 3 \"D1\"\nbutton 4\nexpect window ADJUST/ACCTDT\nexpect field 2 \"03/06/2024\"\n"
            "expect field 3 \"01/15/2025\"\nbutton 1\nexpect open ADJUST/INVEDT\n",
            [&] { ASSERT_TRUE(ar_open_edit_window(*session_)); });
  EXPECT_EQ(LineDates(), (std::vector<x_date_type>{D(2024, 3, 6), D(2024, 3, 6)}));
  EXPECT_THAT(BatchTransactions(), ::testing::IsEmpty());
  Play("button ADJUST/INVEDT 4\nexpect window ADJUST/ACCTDT\nbutton 3\nexpect closed ADJUST/INVEDT\n");
  for (const Row& line : BatchTransactions()) {
    if (line.number("TAMT") > 0) {
      EXPECT_EQ(line.date("TADATE"), D(2025, 1, 15));
    }
  }
  EXPECT_THAT(BatchTransactions(), SizeIs(4));
}

// The changed lines' accounts are checked at the date they take before anything is written: a
// date in no period of the ledger refuses the Finish.
TEST_F(EditInvoice, AChangedLineDatedWhereTheLedgerHasNoPeriodIsNotWritten) {
  LoadInvoice("BRIGHT", "1004");
  session_->SetSessionDate(D(2026, 6, 30));
  PlayWhile("focus 3\ntype 3 \"D1\"\nbutton 4\nexpect window ADJUST/ACCTDT\nselect 1 \"The date of the change\"\n"
            "button 3\nexpect message \"The accounting date 06/30/2026 lies in no General Ledger accounting period.\"\n"
            "answer OK\nexpect open ADJUST/INVEDT\nclose ADJUST/INVEDT\nexpect closed ADJUST/INVEDT\n",
            [&] { ASSERT_TRUE(ar_open_edit_window(*session_)); });
  EXPECT_THAT(BatchTransactions(), ::testing::IsEmpty());
  EXPECT_EQ(Invoice("1004").text("ADRAW"), "");
}

// Bad amounts: retainage held above the amount keeps the focus in the field, nothing written.
TEST_F(EditInvoice, RetainageAboveTheAmountIsRefused) {
  Edit("BRIGHT", "1004",
       "focus 14\ntype 14 \"600.00\"\nkey Tab\nexpect message 10315\nanswer OK\nexpect active 14\n"
       "close ADJUST/INVEDT\nexpect closed ADJUST/INVEDT\n");
  EXPECT_EQ(Invoice("1004").number("ARETHLD"), 1000);
  EXPECT_THAT(BatchTransactions(), ::testing::IsEmpty());
}

// The retainage billed of an edited invoice may shrink but not grow or change sign.
TEST(RetainageBilled, MayShrinkButNotGrowOrChangeSign) {
  struct Case {
    double entered, opening;
    int message;
  };
  const Case cases[] = {
      {5000, 5000, 0}, {2500, 5000, 0}, {0, 5000, 0}, {5001, 5000, 10418},
      {-2500, 5000, 10419}, {-5000, -5000, 0}, {-6000, -5000, 10418}, {100, -5000, 10419},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ar_check_retainage_billed(c.entered, c.opening), c.message) << c.entered << " of " << c.opening;
}

}  // namespace
}  // namespace adjusttest

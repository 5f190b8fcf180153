// The invoice-adjustment window on the small company: invoice 1001 of ACME (1,000.00 with 100.00
// retainage held and 500.00, 600.00 paid on its first line) adjusted through the panel and its
// distribution grid, and what the AR common library then holds. The session is set up as far as
// the window needs (files, views, ledger and job cost); the adjustments go into batch ADJ1.
#include "adjustments/adji_dist_grid.h"
#include "adjustments/adjust_session.h"
#include "adjustments/invoice_adjust_window.h"
#include "adjustments/tasks.h"
#include "app/doc_number.h"
#include "app/gl_account_helper.h"
#include "entry/activity_records.h"
#include "tests/invoices/session/session_company.h"

namespace adjusttest {
namespace {

using artest::Row;
using ::testing::SizeIs;

class AdjustInvoice : public sessiontest::SessionCompany<> {
 protected:
  void SetUp() override {
    SessionCompany::SetUp();
    LoadModules();
    PutSettings({{"SWOACT", "6300-00"}}, {{"SADJJRN", 3}});
    AddLedgerAccount("630000");  // the chart keeps accounts unformatted
    screen_ = xw_open_screen_file("AR");
    task_ = new AdjustmentsTask(arTaskInfo{3100, 10002, 10102, QV_FLAG_MTI | QV_FLAG_BACKGROUND, 3100});
    session_ = new arAdjustSession(*task_, screen_);
    for (bool (arAdjustSession::*step)() :
         {&arAdjustSession::OpenMasterFile, &arAdjustSession::OpenActivityFile, &arAdjustSession::OpenViewFile,
          &arAdjustSession::OpenTransactionFile, &arAdjustSession::OpenJobFiles, &arAdjustSession::OpenGLFiles,
          &arAdjustSession::LoadEntryViews, &arAdjustSession::OpenPrintFiles})
      ASSERT_TRUE((session_->*step)());
    arActivityInfo* context = session_->Context();
    testsupport::put_text(context->batch_info->batch_id, "ADJ1");
    context->batch_info->source = AR_SOURCE_ADJUSTMENTS;
    session_->SetSessionDate(testsupport::D(2024, 3, 20));
    helper_ = std::make_unique<arGLAccountHelper>(context, session_->LedgerUpdate(), 0);
    numbers_ = std::make_unique<arDocNumber>(arDocNumber::kAdjustment, context->master_file, task_, nullptr);
  }

  void TearDown() override {
    ui::Reset();
    numbers_.reset();
    helper_.reset();
    if (session_) session_->Free();
    SessionCompany::TearDown();
  }

  void AddLedgerAccount(const char* account) {
    const short file = LedgerFile();
    ASSERT_GT(file, 0);
    xio_clr_record(file, 1);
    ASSERT_EQ(xio_put_text(file, 1, xio_num(file, 2, 1, "AACCT"), account), XIO_OK);
    ASSERT_EQ(xio_put_text(file, 1, xio_num(file, 2, 1, "ATITLE"), "Write-offs"), XIO_OK);
    x_value_def value{};
    value.number = 4;  // expense
    xio_put_field(file, 1, xio_num(file, 2, 1, "AKIND"), &value);
    value.number = 1;
    xio_put_field(file, 1, xio_num(file, 2, 1, "ASTATUS"), &value);
    ASSERT_EQ(xio_wr_record(file, 1), XIO_OK);
    xio_cls_file(file);
  }

  // The invoice's activity read into the context, as the main window loads it.
  void LoadInvoice(const char* invoice) {
    arActivityInfo* context = session_->Context();
    const short file = context->activity_file;
    for (short read = xio_rd_first(file, AR_ACTIVITY_RECORD, 0, 0); read == XIO_OK;
         read = xio_rd_next(file, AR_ACTIVITY_RECORD, 0, 0))
      if (ar_record_value(file, AR_ACTIVITY_RECORD, "ATYPE").number == AR_ACTIVITY_INVOICE &&
          std::string(ar_record_value(file, AR_ACTIVITY_RECORD, "AINV").alpha) == invoice) {
        ASSERT_EQ(AR_READ_ACTIVITY_INFORMATION(context), 0);
        return;
      }
    FAIL() << "no invoice " << invoice;
  }

  // Opens the window on the invoice while the user's input plays.
  void Adjust(const char* invoice, std::string_view script) {
    LoadInvoice(invoice);
    PlayWhile(script, [&] {
      auto* window = new arInvoiceAdjustWindow(*session_, 0, helper_.get(), numbers_.get());
      if (!window->Open()) delete window;
    });
  }

  Row Status(const char* invoice) {
    for (const Row& row : artest::rows(ActivityFile(), 1))
      if (row.text("SINV") == invoice) return row;
    ADD_FAILURE() << "no item " << invoice;
    return {};
  }
  std::vector<Row> Adjustments() {
    std::vector<Row> found;
    for (const Row& row : artest::rows(ActivityFile(), 2))
      if (row.number("ATYPE") == AR_ACTIVITY_ADJUSTMENT) found.push_back(row);
    return found;
  }
  // The distributions of the adjustments, in record terms.
  std::vector<Row> AdjustmentLines() {
    std::vector<Row> found;
    for (const Row& adjustment : Adjustments())
      for (const Row& row : artest::rows(ActivityFile(), 3))
        if (row.text("RCUST") == adjustment.text("ACUST") && row.number("RSSEQ") == adjustment.number("ASSEQ") &&
            row.number("RASEQ") == adjustment.number("ASEQ"))
          found.push_back(row);
    return found;
  }

  short screen_ = 0;
  AdjustmentsTask* task_ = nullptr;
  arAdjustSession* session_ = nullptr;
  std::unique_ptr<arGLAccountHelper> helper_;
  std::unique_ptr<arDocNumber> numbers_;
};

// A credit of 500.00 without retainage, memo on: the amount spread over both lines (400.00 left
// open on the first, 100.00 of the second), the item lowered, the memo key kept.
TEST_F(AdjustInvoice, ACreditSpreadOverTheLinesLowersTheInvoiceAndAsksForAMemo) {
  Adjust("1001",
         "expect window ADJUST/INVADJ\nexpect field 13 \"900.00\"\nexpect field 14 \"100.00\"\n"
         "expect field 9 \"900.00\"\nexpect active 3\n"
         "toggle 4\nfocus 9\ntype 9 \"500.00\"\nkey Tab\ntype 10 \"0.00\"\nkey Tab\n"
         // Leaving the last amount opens the distributions.
         "expect window ADJUST/INVSGRD\nbutton ADJUST/INVADJ 4\nexpect closed ADJUST/INVADJ\n");
  const Row item = Status("1001");
  EXPECT_EQ(item.number("SADJAMT"), -50000);
  const std::vector<Row> adjustments = Adjustments();
  ASSERT_THAT(adjustments, SizeIs(1));
  EXPECT_EQ(adjustments[0].number("AADJTYN"), ADJ_TYPE_CREDIT);
  // In receivable terms: a credit lowers the item.
  EXPECT_EQ(adjustments[0].number("AAMT"), -50000);
  std::vector<double> amounts;
  for (const Row& line : AdjustmentLines()) amounts.push_back(line.number("RAMT"));
  EXPECT_EQ(amounts, (std::vector<double>{-40000, -10000}));
  EXPECT_EQ(static_cast<int>(session_->MemoKeys().size()), 1);
}

// A write-off of the whole invoice: every line's debit becomes the write-off account and nothing
// is left open.
TEST_F(AdjustInvoice, AWriteOffTakesTheWholeBalanceToTheWriteOffAccount) {
  Adjust("1001",
         "select 3 \"Write off\"\nexpect field 9 \"900.00\"\nexpect field 10 \"100.00\"\n"
         "button 21\nexpect window ADJUST/INVSGRD\nbutton ADJUST/INVADJ 4\nexpect closed ADJUST/INVADJ\n");
  const Row item = Status("1001");
  EXPECT_EQ(item.number("SBALAMT"), 0);
  EXPECT_EQ(item.number("SSTAT"), AR_ITEM_PAID);
  const std::vector<Row> adjustments = Adjustments();
  ASSERT_THAT(adjustments, SizeIs(1));
  EXPECT_EQ(adjustments[0].text("ADESC"), "Write Off");
  const std::vector<Row> lines = AdjustmentLines();
  ASSERT_THAT(lines, SizeIs(2));
  for (const Row& line : lines) EXPECT_EQ(line.text("RADA"), "6300-00");
  EXPECT_EQ(static_cast<int>(session_->MemoKeys().size()), 0);
}

// Bad input: an amount above the balance is cut back with a message, an adjustment type the
// window does not take returns to the one before, an empty default account stops the Finish;
// nothing is written and the adjustment id is given back on Cancel.
TEST_F(AdjustInvoice, BadInputIsRefusedWithAMessageAndNothingIsWritten) {
  Adjust("1001",
         "focus 9\ntype 9 \"1000.00\"\nkey Tab\nexpect message 10421\nanswer OK\nexpect field 9 \"900.00\"\n"
         "select 3 \"Refund\"\nexpect message \"Invalid adjustment type.\"\nanswer OK\nexpect field 3 \"Credit\"\n"
         // Bad debt without a bad-debt account in the settings.
         "select 3 \"Bad debt\"\nbutton 21\nexpect window ADJUST/INVSGRD\nbutton ADJUST/INVADJ 4\n"
         "expect message 10319\nanswer OK\nexpect open ADJUST/INVADJ\nclose ADJUST/INVADJ\n"
         "expect closed ADJUST/INVADJ\n");
  EXPECT_THAT(Adjustments(), SizeIs(0));
  EXPECT_THAT(AdjustmentLines(), SizeIs(0));
  EXPECT_EQ(Status("1001").number("SADJAMT"), 0);
  EXPECT_EQ(static_cast<int>(session_->MemoKeys().size()), 0);
}

}  // namespace
}  // namespace adjusttest

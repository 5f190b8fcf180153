// The small company for the invoice-adjustment window: invoice 1001 of ACME (1,000.00 with 100.00
// retainage held and 500.00, 600.00 paid on its first line), a write-off account 6300-00 in the
// ledger and the settings, and a session of Adjust Receivables set up as far as the window needs
// (files, views, ledger and job cost), its adjustments going into batch ADJ1. The window gets the
// test's own ledger helper and adjustment numbers (the session makes its own once a batch is
// chosen in its main window).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "adjustments/adjust_session.h"
#include "adjustments/invoice_adjust_window.h"
#include "adjustments/tasks.h"
#include "app/doc_number.h"
#include "app/gl_account_helper.h"
#include "entry/activity_records.h"
#include "tests/invoices/session/session_company.h"

namespace adjusttest {

using artest::Row;

class AdjustInvoiceCompany : public sessiontest::SessionCompany<> {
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

  // Opens the window on the invoice loaded.
  void OpenWindow() {
    auto* window = new arInvoiceAdjustWindow(*session_, 0, helper_.get(), numbers_.get());
    if (!window->Open()) delete window;
  }
  // Opens the window on the invoice while the user's input plays.
  void Adjust(const char* invoice, std::string_view script) {
    LoadInvoice(invoice);
    PlayWhile(script, [&] { OpenWindow(); });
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

}  // namespace adjusttest

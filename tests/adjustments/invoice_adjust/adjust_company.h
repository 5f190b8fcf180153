// The company of the Adjust Receivables session tests for the invoice-adjustment window: invoice
// 1001 of ACME (1,000.00 with 100.00 retainage held and 500.00; 600.00 paid on its first line)
// and invoice 1004 of BRIGHT (400.00 of 4 units, 100.00 with 10.00 retainage), a session whose
// batch is chosen, adjustments dated 20 March 2024.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "adjustments/invoice_adjust_window.h"
#include "tests/adjustments/session/adjust_company.h"

namespace adjusttest {

class AdjustInvoiceCompany : public AdjustCompany {
 protected:
  void SetUp() override {
    AdjustCompany::SetUp();
    if (HasFatalFailure()) return;
    LoadModules();
  }
  void TearDown() override {
    // The windows close first: the window gives the session's lists back.
    ui::Reset();
    if (session_) session_->Free();
    AdjustCompany::TearDown();
  }

  // The session, made on first use, with the invoice loaded as the main window loads a row.
  void LoadInvoice(const char* customer, const char* invoice) {
    if (!session_) {
      session_ = OpenSession();
      session_->SetSessionDate(D(2024, 3, 20));
    }
    LoadActivity(*session_, customer, invoice);
  }
  void OpenWindow() {
    auto* window = new arInvoiceAdjustWindow(*session_, 0);
    if (!window->Open()) delete window;
  }
  // Opens the window on the invoice while the user's input plays.
  void Adjust(const char* customer, const char* invoice, std::string_view script) {
    LoadInvoice(customer, invoice);
    PlayWhile(script, [&] { OpenWindow(); });
  }

  // A fiscal year of the ledger whose one period is closed.
  void AddClosedYear(short year) {
    const short file = LedgerFile();
    ASSERT_GT(file, 0);
    xio_clr_record(file, 7);
    const auto put = [&](const char* name, double number) {
      x_value_def value{};
      value.number = number;
      ASSERT_EQ(xio_put_field(file, 7, xio_num(file, 2, 7, name), &value), XIO_OK) << name;
    };
    const auto put_date = [&](const char* name, x_date_type date) {
      x_value_def value{};
      value.date = date;
      ASSERT_EQ(xio_put_field(file, 7, xio_num(file, 2, 7, name), &value), XIO_OK) << name;
    };
    put("FYEAR", year);
    put("FPERIOD", 1);
    put_date("FSTART", D(year, 1, 1));
    put_date("FEND", D(year, 12, 31));
    put("FSTATUS", 2);  // closed
    ASSERT_EQ(xio_wr_record(file, 7), XIO_OK);
    xio_cls_file(file);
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

  arAdjustSession* session_ = nullptr;
};

}  // namespace adjusttest

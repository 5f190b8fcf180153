// The invoice grid over batch INV2 of a company of the tests' own (two stored invoices at entry
// lines 1 and 2; invoice 1001 in batch INV1), opened as the session opens it on a main window of
// its own, with the steps the distribution grid takes in its place. For the invoice grid's tests
// and the Enter Invoices benchmark.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/activity.h"
#include "app/contracts.h"
#include "app/doc_number.h"
#include "entry/views.h"
#include "invoices/invoice_grid.h"
#include "platform/batch/batch.h"
#include "platform/db/company.h"
#include "platform/print/print_file.h"
#include "platform/ui/window.h"
#include "tests/app/activity_company.h"
#include "tests/suite/arcommon/records.h"
#include "tests/support/columns_view.h"
#include "tests/support/text.h"

namespace invoicegridtest {

using testsupport::put_text;

// The main window's side: the grid's button events handed to it, its program messages counted.
struct MainWindow {
  InvoiceGrid* grid = nullptr;
  std::vector<short> messages;

  static short Procedure(short window, short message, short field, short type, short id, long a5, long a6) {
    auto* self = static_cast<MainWindow*>(xw_get_data(window));
    if (!self || !self->grid) return 1;
    if (message >= AR_MSG_INVOICE_ROW_DONE && message <= AR_MSG_LEFT_DISTRIBUTIONS) self->messages.push_back(message);
    if (message == XW_MSG_FIELD_EVENT) return self->grid->OnWindowMessage(window, message, field, type, id, a5, a6);
    return 1;
  }
};

class InvoiceGridCompany : public apptest::ActivityCompany {
 protected:
  void SetUp() override {
    BuildFrom(INVOICE_GRID_COMPANY);
    db::Company::close();
    ActivityCompany::SetUp();
    ui::AddScreenFolder(INVOICE_GRID_SCREENS);
    context_->batch->ApplPart("AR")->SetFileNumber(context_->transaction_file);
    context_->batch->SetSource(AR_SOURCE_INVOICES);
    ASSERT_EQ(context_->batch->SelectExisting("INV2"), ZZ_SELECT_CHOSEN);
    context_->batch->FillBatchStruct(context_->batch_info);
    defaults_.Init();
    put_text(defaults_.invoice_term, "invoice");
    defaults_.balance.SetContext(context_);
    edit_list_202_.handle = 0;
  }
  void TearDown() override {
    grid_.reset();
    invoices_.reset();
    ActivityCompany::TearDown();
  }

  // The grid as the session opens it: columns customer, [contract,] then these.
  InvoiceGrid& Open(const std::vector<std::string>& columns = {"AINV", "AINVDAT", "TAMT", "ARETHLD", "ADUEDAT"}) {
    ui::SetBackground(false);
    main_.messages.clear();
    main_window_ = xw_display_panel(0, "ITEST", "MAIN", 3101, &MainWindow::Procedure, &main_);
    grid_ = std::make_unique<InvoiceGrid>(3101, C3_FILE_MODE, 0, main_window_, "EI", "FGRID", "SGRID", 1, context_, nullptr,
                                          nullptr, contracts_, nullptr, nullptr, &edit_list_202_, 1, 0);
    main_.grid = grid_.get();
    invoices_ = std::make_unique<arDocNumber>(arDocNumber::kInvoice, context_->master_file, nullptr, nullptr);
    grid_->SetDefaults(&defaults_);
    testsupport::ColumnsView view(columns, AR_VIEW_GRID_1);
    grid_->SetupColumns(view);
    grid_->SetNumberGenerators(nullptr, invoices_.get());
    grid_->SetWindowTitle();
    grid_->ControlBlock()->grid_active = 1;
    grid_->FillInvoices();
    ui::SetBackground(true);
    return *grid_;
  }

  std::string Cell(short line, short column) {
    x_value_def v{};
    const short window = xg_column_window(grid_->GridHandle(), column);
    xw_get_field(window, xg_field_num(grid_->GridHandle(), line, column), &v);
    if (v.date.year) return xd_to_iso(v.date);
    return v.alpha[0] ? std::string(v.alpha) : std::to_string(static_cast<long>(v.number));
  }
  // A button of the main window pressed: its event handed to the grid, as the session's window
  // procedure hands it.
  void Press(short button) {
    xw_send_message(main_window_, XW_MSG_FIELD_EVENT, 0, XW_EVENT_BUTTON, button, 0, 0);
  }

  // A distribution line on the current activity, as the distribution grid adds one.
  void Distribute(double amount, double retainage = 0) {
    arActivityNode* node = context_->current;
    ASSERT_NE(node, nullptr);
    arTransactionNode* line = ar_new_transaction_node();
    line->TATYPE = 1;
    line->TAMT = amount;
    line->retainage = retainage;
    put_text(line->TDA, "1200-00");
    put_text(line->TCA, "4000-00");
    line->state = AR_LINE_ADDED;
    ar_link_line(&node->lines, line);
  }

  // The stored transactions of the batch by entry line: invoice, amount.
  std::vector<artest::Row> Batch() {
    std::vector<artest::Row> rows;
    for (const artest::Row& row : artest::rows(context_->transaction_file, 1, 1))
      if (row.text("TBATCH") == "INV2") rows.push_back(row);
    return rows;
  }
  std::vector<artest::Row> Statuses(const std::string& invoice) {
    std::vector<artest::Row> rows;
    for (const artest::Row& row : artest::rows(context_->activity_file, 1, 0))
      if (row.text("SINV") == invoice) rows.push_back(row);
    return rows;
  }

  arInvoiceDefaults defaults_{};
  zp_print_file_def edit_list_202_{};
  ContractInterface* contracts_ = nullptr;
  MainWindow main_;
  short main_window_ = 0;
  std::unique_ptr<arDocNumber> invoices_;
  std::unique_ptr<InvoiceGrid> grid_;
};

}  // namespace invoicegridtest

// The invoice grid over batch INV2 of a company of the tests' own (two stored invoices at entry
// lines 1 and 2; invoice 1001 in batch INV1), driven by keys as the user drives it and read back
// from the records the AR common library stored.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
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
#include "platform/modules/com.h"
#include "platform/print/print_file.h"
#include "platform/ui/window.h"
#include "suite/interfaces/contracts.h"
#include "tests/app/activity_company.h"
#include "tests/suite/arcommon/records.h"
#include "tests/support/text.h"

namespace {

using testsupport::D;
using testsupport::put_text;

// A view whose columns are the names given, every field offered.
class ColumnsView : public VIEW_RECORD {
 public:
  explicit ColumnsView(const std::vector<std::string>& names) : VIEW_RECORD(0, AR_INVOICE_VIEW) {
    for (size_t i = 0; i < names.size(); ++i) {
      const auto position = static_cast<short>(i + 1);
      AddAvailableField(position, names[i], names[i], 0, AR_VIEW_GRID_1);
      CopyAvailableToColumn(position, position);
    }
  }
};

// The main window's side: the grid's button events handed to it, its program messages counted.
struct MainWindow {
  InvoiceGrid* grid = nullptr;
  std::vector<short> messages;

  static short Procedure(short window, short message, short field, short type, short id, long a5, long a6) {
    auto* self = static_cast<MainWindow*>(xw_get_data(window));
    if (!self || !self->grid) return 1;
    if (message >= AR_MSG_INVOICE_ROW_DONE && message <= AR_MSG_FROM_DISTRIBUTIONS) self->messages.push_back(message);
    if (message == XW_MSG_FIELD_EVENT) return self->grid->OnWindowMessage(window, message, field, type, id, a5, a6);
    return 1;
  }
};

class InvoiceGridTest : public apptest::ActivityCompany {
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
    ColumnsView view(columns);
    grid_->SetupColumns(view);
    grid_->SetNumberGenerators(nullptr, invoices_.get());
    grid_->SetWindowTitle();
    grid_->ControlBlock()->append_line = 1;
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

constexpr short kCustomer = 1, kInvoice = 2, kDate = 3, kAmount = 4, kRetainage = 5, kDue = 6;

TEST_F(InvoiceGridTest, FillsTheBatchsRowsAndANewRowAfterThem) {
  InvoiceGrid& g = Open();
  EXPECT_EQ(context_->next_entry_line, 3) << "the last stored entry line + 1";
  EXPECT_EQ(Cell(1, kInvoice), "1003");
  EXPECT_EQ(Cell(2, kCustomer), "BRIGHT");
  EXPECT_EQ(Cell(2, kAmount), "300.00");
  EXPECT_EQ(g.ControlBlock()->new_line, 1);
  EXPECT_EQ(context_->current, nullptr) << "the entry line starts without a node";
}

// A new row: the due date from CDAYDUE, retainage from CRETG, the invoice id from the generator;
// saving a row without distributions asks for them; with a line it is stored to the cent.
TEST_F(InvoiceGridTest, ANewRowTakesTheCustomersDefaultsAndIsStoredToTheCent) {
  InvoiceGrid& g = Open();
  Play("type 301 \"ACME\"\nkey Tab\nkey Tab\nkey Tab\ntype 304 \"1000.00\"\nkey Tab\n");
  x_value_def issued{};
  invoices_->GetNumber(issued);
  ASSERT_NE(issued.alpha[0], '\0');
  EXPECT_EQ(Cell(3, kInvoice), issued.alpha);
  EXPECT_EQ(Cell(3, kDate), "2024-03-15") << "today";
  EXPECT_EQ(Cell(3, kRetainage), "100.00") << "10.000 percent of 1,000.00";
  EXPECT_EQ(defaults_.CDAYDUE, 30);
  Play("key Tab\n");
  Press(C3_BUTTON_SAVE);
  EXPECT_EQ(Cell(3, kDue), "2024-04-14") << "30 days after the invoice date";
  EXPECT_EQ(g.DistributionsRequested(), IG_DISTRIBUTIONS_REQUESTED) << "no lines: the distributions are asked for";
  ASSERT_NE(context_->current, nullptr);
  EXPECT_EQ(Batch().size(), 3u) << "nothing stored yet";

  g.ClearDistributionsRequested();
  Distribute(100000, 10000);
  g.ReturnFromDistributions(false);
  Press(C3_BUTTON_SAVE);
  const std::vector<artest::Row> rows = Batch();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows.back().text("TINV"), issued.alpha);
  EXPECT_EQ(rows.back().number("TAMT"), 100000);
  EXPECT_EQ(rows.back().number("TENTLIN"), 3);
  const std::vector<artest::Row> status = Statuses(issued.alpha);
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].number("SINVAMT"), 100000);
  std::vector<artest::Row> activity;
  for (const artest::Row& row : artest::rows(context_->activity_file, 2, 0))
    if (row.text("AINV") == issued.alpha) activity.push_back(row);
  ASSERT_EQ(activity.size(), 1u);
  EXPECT_EQ(activity[0].number("AAMT"), 100000);
  EXPECT_EQ(activity[0].number("ARETHLD"), 10000);
  EXPECT_EQ(xd_to_iso(status[0].date("SDUEDAT")), "2024-04-14");
  EXPECT_EQ(context_->next_entry_line, 4);
}

// Up and Down step over the batch's rows; the new row the user leaves is kept with its defaults
// and given back when the user comes down to it again.
TEST_F(InvoiceGridTest, StepsOverTheRowsAndKeepsThePendingNewRow) {
  InvoiceGrid& g = Open();
  Play("type 301 \"ACME\"\nkey Tab\n");
  EXPECT_EQ(defaults_.CDAYDUE, 30);
  Play("key Up\n");
  EXPECT_EQ(g.CurrentEntryLine(), 2);
  EXPECT_TRUE(g.KeepsLineCopy());
  ASSERT_NE(context_->current, nullptr);
  EXPECT_STREQ(context_->current->AINV, "1004") << "the row's stored activity is current";
  EXPECT_EQ(defaults_.CDAYDUE, 0) << "BRIGHT's defaults";
  Play("key Up\n");
  EXPECT_EQ(g.CurrentEntryLine(), 1);
  EXPECT_STREQ(context_->current->AINV, "1003");
  Play("key Down\nkey Down\n");
  EXPECT_FALSE(g.KeepsLineCopy());
  EXPECT_EQ(g.ControlBlock()->new_line, 1);
  EXPECT_EQ(Cell(3, kCustomer), "ACME");
  EXPECT_EQ(defaults_.CDAYDUE, 30) << "the pending row's defaults back";
}

// The Distributions button builds the row's activity and asks for the distribution grid; the
// hand-over copies the row into the shared defaults; back from balanced distributions the row
// is saved at once, and the main window hears of it.
TEST_F(InvoiceGridTest, HandsTheRowToTheDistributionsAndSavesItWhenTheyBalance) {
  InvoiceGrid& g = Open();
  Play("type 301 \"ACME\"\nkey Tab\nkey Tab\nkey Tab\ntype 304 \"500.00\"\nkey Tab\n");
  Press(IG_DISTRIBUTIONS_BUTTON);
  ASSERT_EQ(g.DistributionsRequested(), IG_DISTRIBUTIONS_REQUESTED);
  g.CopyRowToDefaults();
  g.ClearDistributionsRequested();
  EXPECT_STREQ(defaults_.customer, "ACME");
  EXPECT_EQ(defaults_.amount, 50000);
  EXPECT_EQ(defaults_.retainage_held, 5000);
  EXPECT_EQ(defaults_.balance.Total(1), 50000) << "nothing distributed yet";

  main_.messages.clear();
  g.HandOverToDistributions();
  Distribute(50000, 5000);
  g.ReturnFromDistributions(true);
  Play("");
  EXPECT_EQ(Batch().size(), 4u) << "saved once the distributions balance";
  EXPECT_EQ(std::count(main_.messages.begin(), main_.messages.end(), AR_MSG_INVOICE_ROW_DONE), 1);
  EXPECT_EQ(context_->current, nullptr);
}

// An invoice id another invoice holds is refused: in the current activity file always, in the
// history activity file only when SCHKHIS asks for it; the row's own id, and any id with SDUPINV,
// passes.
TEST_F(InvoiceGridTest, DuplicateInvoiceIdsAreRefusedAsTheSettingsSay) {
  {
    arFileOpenRequest request{};
    request.kind = 2;
    request.history_activity = 1;
    request.read_write = 1;
    request.destination = 1;  // made when absent
    request.destination_kind = 2;
    context_->history_activity_file = ar_opened_file(AR_OPEN_ACTIVITY_FILE(&request, 0, 0), request);
    ASSERT_GT(context_->history_activity_file, 0);
    const short file = context_->history_activity_file;
    xio_clr_record(file, 1);
    const std::pair<const char*, x_value_def> fields[] = {
        {"SCUST", [] { x_value_def v{}; x_set_alpha(v, "ACME"); return v; }()},
        {"STYPE", [] { x_value_def v{}; v.number = AR_STATUS_INVOICE; return v; }()},
        {"SDATE", [] { x_value_def v{}; v.date = D(2023, 5, 1); return v; }()},
        {"SSEQ", [] { x_value_def v{}; v.number = 1; return v; }()},
        {"SINV", [] { x_value_def v{}; x_set_alpha(v, "H900"); return v; }()},
    };
    for (const auto& [name, value] : fields) xio_put_field(file, 1, xio_num(file, 2, 1, name), &value);
    ASSERT_EQ(xio_wr_record(file, 1), XIO_OK);
  }
  InvoiceGrid& g = Open();
  Play("key Up\n");
  struct Case {
    const char* id;
    bool duplicates_allowed, search_history;
    short answer;
  };
  const Case cases[] = {
      {"1001", false, false, 0}, {"1004", false, false, 1}, {"H900", false, false, 1},
      {"H900", false, true, 0},  {"1001", true, true, 1},   {"2000", false, true, 1},
  };
  for (const Case& c : cases) {
    defaults_.duplicate_invoices = c.duplicates_allowed;
    defaults_.search_history = c.search_history;
    x_value_def id{};
    x_set_alpha(id, c.id);
    g.PutGridField(kInvoice, id);
    EXPECT_EQ(g.AfterFieldChange(kInvoice, ZG_EXIT_CHANGED), c.answer) << c.id << " " << c.search_history;
    if (c.answer == 0) {
      EXPECT_EQ(LastMessageId(), 10333) << c.id;
    }
  }
}

// A new row beyond entry line 9999 could never be read again: it is refused with a message and
// nothing is stored; the row keeps what the user entered.
TEST_F(InvoiceGridTest, ANewRowBeyondTheLastEntryLineIsRefused) {
  context_->next_entry_line = IG_LAST_ENTRY_LINE;
  ar_link_activity(&context_->current, invoice({500}));
  ASSERT_EQ(ar_store_entry(context_, true, nullptr), 0);
  InvoiceGrid& g = Open();
  EXPECT_EQ(context_->next_entry_line, IG_LAST_ENTRY_LINE + 1);
  Play("type 401 \"ACME\"\nkey Tab\nkey Tab\nkey Tab\ntype 404 \"10.00\"\nkey Tab\n");
  Press(C3_BUTTON_SAVE);
  g.ClearDistributionsRequested();
  Distribute(1000, 100);
  g.ReturnFromDistributions(false);
  Press(C3_BUTTON_SAVE);
  EXPECT_EQ(LastMessageId(), 10343);
  EXPECT_EQ(Batch().size(), 4u) << "nothing stored";
  ASSERT_NE(context_->current, nullptr);
  EXPECT_NE(context_->current->lines, nullptr) << "the row's distributions kept";
  EXPECT_EQ(g.ControlBlock()->line_in_edit, 1);
}

// On a contract invoice, retainage billed is limited by the retainage held on the contract and
// a prepayment applied by the contract's prepayments, both read from the contracts module.
class InvoiceGridContracts : public InvoiceGridTest {
 protected:
  void SetUp() override {
    InvoiceGridTest::SetUp();
    ASSERT_EQ(InitializeServer(CLSID_ContractsServer, "CN", 1, "AR", "CN", "9.2.18.0"), 1);
    started_ = true;
    client_ = std::make_unique<ContractInterface>();
    client_->Open(3101);
    ASSERT_TRUE(client_->IsOpen());
    ASSERT_EQ(client_->WriteEntry(3101, "CNC", 0, 0, ""), 0);
    contracts_ = client_.get();
    // ACME's totals: retainage and prepayments enough for every case.
    const short master = context_->master_file;
    xio_clr_record(master, 2);
    x_value_def customer{}, amount{};
    x_set_alpha(customer, "ACME");
    amount.number = 100000;
    xio_put_field(master, 2, xio_num(master, 2, 2, "CTCUST"), &customer);
    xio_put_field(master, 2, xio_num(master, 2, 2, "CTCRETB"), &amount);
    xio_put_field(master, 2, xio_num(master, 2, 2, "CTCUPPB"), &amount);
    ASSERT_EQ(xio_wr_record(master, 2), XIO_OK);
  }
  void TearDown() override {
    grid_.reset();
    client_.reset();
    if (started_) TerminateServer(CLSID_ContractsServer);
    InvoiceGridTest::TearDown();
  }
  std::unique_ptr<ContractInterface> client_;
  bool started_ = false;
};

TEST_F(InvoiceGridContracts, RetainageBilledAndPrepaymentsAreLimitedByTheContract) {
  InvoiceGrid& g = Open({"TCNTRT", "AINV", "AINVDAT", "TAMT", "ARETHLD", "ARETBLD", "APPAMT"});
  const short customer = g.ColumnOfCode(IG_CUSTOMER), contract = g.ColumnOfCode(IG_CONTRACT);
  const short billed = g.ColumnOfCode(IG_RETAINAGE_BILLED), prepaid = g.ColumnOfCode(IG_PREPAYMENT);
  ASSERT_EQ(contract, 2) << "the contract column second";
  auto enter = [&](short column, const char* text, double number) {
    x_value_def v{};
    x_set_alpha(v, text);
    v.number = number;
    g.PutGridField(column, v);
    const short answer = g.AfterFieldChange(column, ZG_EXIT_CHANGED);
    if (answer) g.PutRowField(column, v);
    return answer;
  };
  ASSERT_EQ(enter(customer, "ACME", 0), 1);
  ASSERT_EQ(enter(contract, "C100", 0), 1);
  ASSERT_EQ(enter(g.ColumnOfCode(IG_AMOUNT), "", 100000), 1);
  struct Case {
    short column;
    double amount;
    short answer;
    long message;
  };
  const Case cases[] = {
      {billed, 20001, 0, 10305}, {billed, 20000, 1, 0},  // CCRETHD 200.00
      {prepaid, 5001, 0, 10308}, {prepaid, 5000, 1, 0},  // CCPPAMT 50.00
  };
  for (const Case& c : cases) {
    EXPECT_EQ(enter(c.column, "", c.amount), c.answer) << c.amount;
    if (c.message) {
      EXPECT_EQ(LastMessageId(), c.message) << c.amount;
    }
  }
  EXPECT_EQ(defaults_.contract_retainage_balance, 20000);
  EXPECT_EQ(defaults_.contract_prepayment_balance, 5000);
}

}  // namespace

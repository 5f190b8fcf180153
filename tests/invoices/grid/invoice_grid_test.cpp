// The invoice grid (invoice_grid_company.h) driven by keys as the user drives it and read back
// from the records the AR common library stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/modules/com.h"
#include "suite/interfaces/contracts.h"
#include "tests/invoices/grid/invoice_grid_company.h"
#include "tests/support/faults.h"

namespace {

using testsupport::D;
using testsupport::put_text;
using InvoiceGridTest = invoicegridtest::InvoiceGridCompany;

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

// A stored invoice is re-keyed when its customer, its invoice date or its entry day (the first
// line's entry date is not today) changes: one store removes it and stores it anew with all its
// lines as new lines, at its entry line; nothing is left under the old key and nothing is stored
// twice (the commit's own write after the re-key does nothing).
struct ReKey {
  const char* name;
  const char* typed;  // into invoice 1003 (ACME, 2024-03-05, two lines), row 1
  bool redistributed;  // a new customer takes new distributions
  x_date_type today;
  const char* customer;
  const char* date;
};
class InvoiceGridReKey : public InvoiceGridTest, public ::testing::WithParamInterface<ReKey> {
 protected:
  // The records of the activity file of one type, as "customer date status-sequence".
  std::vector<std::string> Keys(short type) {
    const char* prefix = type == 1 ? "S" : type == 2 ? "A" : "R";
    std::vector<std::string> keys;
    for (const artest::Row& row : artest::rows(context_->activity_file, type, 0)) {
      const std::string p(prefix);
      keys.push_back(row.text((p + "CUST").c_str()) + " " + xd_to_iso(row.date((type == 1 ? "SDATE" : p + "DATE").c_str())) +
                     " " + std::to_string(static_cast<int>(row.number((type == 1 ? "SSEQ" : p + "SSEQ").c_str()))));
    }
    return keys;
  }
};

TEST_P(InvoiceGridReKey, StoresTheInvoiceUnderItsNewKeyOnceInOneStore) {
  const ReKey& c = GetParam();
  InvoiceGrid& g = Open();
  const std::vector<artest::Row> before = Statuses("1003");
  ASSERT_EQ(before.size(), 1u);
  const std::string old_key = "ACME 2024-03-05 " + std::to_string(static_cast<int>(before[0].number("SSEQ")));
  std::vector<std::vector<std::string>> keys_before;
  for (short type : {1, 2, 3}) keys_before.push_back(Keys(type));
  xd_fix_date(c.today);

  Play("key Up\nkey Up\n");
  ASSERT_NE(context_->current, nullptr);
  EXPECT_EQ(ar_first_line(context_->current->lines)->TAMT, 20000) << "the stored lines read back with the row";
  Play(c.typed);
  main_.messages.clear();
  Press(C3_BUTTON_SAVE);
  if (c.redistributed) {
    EXPECT_EQ(g.DistributionsRequested(), IG_DISTRIBUTIONS_REQUESTED);
    g.ClearDistributionsRequested();
    Distribute(20000);
    Distribute(5000);
    g.ReturnFromDistributions(false);
    Press(C3_BUTTON_SAVE);
  }
  EXPECT_EQ(g.ControlBlock()->line_in_edit, 0) << "saved";
  EXPECT_EQ(std::count(main_.messages.begin(), main_.messages.end(), AR_MSG_INVOICE_ROW_DONE), 1);

  // The lines, to the cent, at the same entry line, entered today.
  std::vector<artest::Row> lines;
  for (const artest::Row& row : Batch())
    if (row.text("TINV") == "1003") lines.push_back(row);
  ASSERT_EQ(lines.size(), 2u) << "stored once";
  EXPECT_EQ(Batch().size(), 3u);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].text("TCUST"), c.customer);
    EXPECT_EQ(xd_to_iso(lines[i].date("TREFDAT")), c.date);
    EXPECT_TRUE(lines[i].date("TDATE") == c.today);
    EXPECT_EQ(lines[i].number("TENTLIN"), 1);
    EXPECT_EQ(lines[i].text("TDA"), "1200-00");
    EXPECT_EQ(lines[i].text("TCA"), "4000-00");
  }
  EXPECT_EQ(lines[0].number("TAMT") + lines[1].number("TAMT"), 25000);
  EXPECT_EQ(std::min(lines[0].number("TAMT"), lines[1].number("TAMT")), 5000);
  const std::vector<artest::Row> status = Statuses("1003");
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].text("SCUST"), c.customer);
  EXPECT_EQ(xd_to_iso(status[0].date("SDATE")), c.date);
  EXPECT_EQ(status[0].number("SINVAMT"), 25000);
  EXPECT_EQ(status[0].number("SBALAMT"), 25000);
  const std::string new_key =
      std::string(c.customer) + " " + c.date + " " + std::to_string(static_cast<int>(status[0].number("SSEQ")));
  ASSERT_NE(new_key, old_key);
  // Every record of the old key gone; the new key's status, activity and two distributions once.
  for (short type : {1, 2, 3}) {
    SCOPED_TRACE(type);
    const std::vector<std::string> keys = Keys(type);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), old_key), 0);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), new_key), type == 3 ? 2 : 1);
    EXPECT_EQ(keys.size(), keys_before[type - 1].size());
  }
  // The row's node is the stored invoice, nothing left to store.
  ASSERT_NE(context_->current, nullptr);
  EXPECT_EQ(context_->current->state, AR_NODE_UNCHANGED);
  EXPECT_EQ(context_->previous, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    CustomerDateOrEntryDay, InvoiceGridReKey,
    ::testing::Values(ReKey{"Customer", "type 101 \"BRIGHT\"\nkey Tab\nexpect message 10325\nanswer Yes\n", true,
                            D(2024, 3, 15), "BRIGHT", "2024-03-05"},
                      ReKey{"InvoiceDate", "key Tab\nkey Tab\ntype 103 \"03/10/2024\"\nkey Tab\n", false, D(2024, 3, 15),
                            "ACME", "2024-03-10"},
                      ReKey{"EntryDay", "key Tab\nkey Tab\nkey Tab\nkey Tab\nkey Tab\ntype 106 \"04/30/2024\"\n",
                            false, D(2024, 3, 20), "ACME", "2024-03-05"}),
    [](const ::testing::TestParamInfo<ReKey>& param) { return std::string(param.param.name); });

// A re-key that fails at any of its writes or at its commit leaves the company's records row for
// row as they were and the row in edit with its lines; saving again once the disk takes the
// writes stores it.
TEST_F(InvoiceGridTest, AReKeyThatFailsAtAnyWriteLeavesTheStoredInvoiceAsItWas) {
  InvoiceGrid& g = Open();
  Play("key Up\nkey Up\nkey Tab\nkey Tab\ntype 103 \"03/10/2024\"\nkey Tab\n");
  testsupport::for_each_fault({[&] {
    Press(C3_BUTTON_SAVE);
    if (g.ControlBlock()->line_in_edit == 0) return true;
    EXPECT_TRUE(context_->current && context_->current->lines) << "the row keeps its invoice and lines";
    return false;
  }});
  const std::vector<artest::Row> status = Statuses("1003");
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(xd_to_iso(status[0].date("SDATE")), "2024-03-10");
  EXPECT_EQ(status[0].number("SBALAMT"), 25000);
  EXPECT_EQ(Batch().size(), 3u);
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

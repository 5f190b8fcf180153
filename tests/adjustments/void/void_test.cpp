// Void from the main window of Adjust Receivables: what is written for each way an entry is
// taken back, and that nothing is written when a part of the void fails.
#include <gmock/gmock.h>

#include <cstring>

#include <fmt/format.h>
#include <functional>
#include <map>

#include "app/activity.h"
#include "app/binding.h"
#include "platform/control/control.h"
#include "platform/modules/com.h"
#include "suite/arcommon/fixture/fixture.h"
#include "tests/adjustments/main_window/adjust_window_company.h"
#include "tests/support/faults.h"
#include "tests/support/killed_at.h"

namespace adjusttest {
namespace {

using ::testing::SizeIs;
using testsupport::put_text;

constexpr const char* kDate = "type 8 \"03/20/2024\"\n";

// Voids line n of a customer's activity list in the void window.
std::string VoidLine(int n) {
  return "select 11 " + std::to_string(n) + "\nbutton 14\nexpect window ADJUST/VOID\nbutton 11\nexpect window ADJUST/MAIN\n";
}

class Void : public AdjustWindowCompany {
 protected:
  // Service management's automation object is made as the application makes it.
  void SetUp() override {
    AdjustWindowCompany::SetUp();
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
  }
  void TearDown() override {
    AdjustWindowCompany::TearDown();
    CoUninitialize();
  }
  // Opens the customer's activity list.
  void Activity(const char* customer) {
    Enter(std::string(kDate) + "type 1 \"" + customer + "\"\nkey Tab\nselect 9 4\n");
  }
  std::vector<Row> ActivitiesOf(const std::string& invoice) {
    std::vector<Row> found;
    for (const Row& row : Activities())
      if (row.text("AINV") == invoice) found.push_back(row);
    return found;
  }
  std::string batch_of_run() {
    for (const Row& row : artest::rows(TransactionFile(), 2, 1))
      if (row.number("BSOURCE") == AR_SOURCE_ADJUSTMENTS) return row.text("BATCH");
    return "";
  }
  double BatchTotal() {
    double total = 0;
    for (const Row& row : BatchTransactions(batch_of_run())) total += row.number("TAMT");
    return total;
  }
  // The statuses of Billing's invoice 1004 and of draw 1 of contract C100 (0: no record).
  std::pair<double, double> BillingInvoice() {
    return {BillingRecord("BLI", "BSTAT"), BillingRecord("BLW", "WSTAT")};
  }
  double BillingRecord(const char* code, const char* status) {
    xio_open_def def;
    EXPECT_EQ(xio_open_prenamed_def(&def, code, 1, XIO_UPDATE), XIO_OK);
    EXPECT_EQ(xio_open_prenamed_file(&def, false), XIO_OK);
    const std::vector<Row> rows = artest::rows(def.file, 1);
    xio_cls_file(def.file);
    return rows.empty() ? 0 : rows[0].number(status);
  }
  // Invoice 1004 from Billing, on contract C100 with the draw given, and the settings letting
  // Billing's invoices be voided here; unless issued, Billing keeps no record of the invoice.
  void BillingIssued1004(const char* draw, bool issued) {
    PutSettings({}, {{"SBLICHG", 1}});
    PutStatus("1004", "SBLINV", 1);
    if (!issued) {
      xio_open_def def;
      ASSERT_EQ(xio_open_prenamed_def(&def, "BLI", 1, XIO_UPDATE), XIO_OK);
      ASSERT_EQ(xio_open_prenamed_file(&def, false), XIO_OK);
      ASSERT_EQ(xio_rd_first(def.file, 1, 0, 1), XIO_OK);
      ASSERT_EQ(xio_del_record(def.file, 1), XIO_OK);
      xio_cls_file(def.file);
    }
    const short file = ActivityFile();
    for (short read = xio_rd_first(file, AR_ACTIVITY_RECORD, 0, 1); read == XIO_OK;
         read = xio_rd_next(file, AR_ACTIVITY_RECORD, 0, 1)) {
      if (std::string(ar_record_value(file, AR_ACTIVITY_RECORD, "AINV").alpha) == "1004") {
        ar_put_record_text(file, AR_ACTIVITY_RECORD, "ACNTRT", "C100");
        ar_put_record_text(file, AR_ACTIVITY_RECORD, "ADRAW", draw);
        ASSERT_EQ(xio_rep_record(file, AR_ACTIVITY_RECORD), XIO_OK);
      } else {
        xio_unlock_record(file, AR_ACTIVITY_RECORD);
      }
    }
  }
  // Service management installed, with its interface to AR on.
  static void ServiceManagementOn() {
    ASSERT_NE(xc_open_control_file(1), -1);
    ASSERT_EQ(xc_put_appl_installed("SM", 1), 0);
    xc_interface_def def{};
    std::snprintf(def.from, sizeof def.from, "SM");
    std::snprintf(def.to, sizeof def.to, "AR");
    xc_activate_interface(&def);
    ASSERT_EQ(xc_wr_control_file(), 1);
    xc_cls_control_file();
  }
  // Service management's record of invoice 1004: customer and status.
  std::pair<std::string, double> ServiceInvoice() {
    xio_open_def def;
    EXPECT_EQ(xio_open_prenamed_def(&def, "SMI", 1, XIO_UPDATE), XIO_OK);
    EXPECT_EQ(xio_open_prenamed_file(&def, false), XIO_OK);
    const std::vector<Row> rows = artest::rows(def.file, 1);
    xio_cls_file(def.file);
    return rows.empty() ? std::pair<std::string, double>{} : std::pair{rows[0].text("MCUST"), rows[0].number("MSTAT")};
  }
  void PutServiceCustomer(const char* customer) {
    xio_open_def def;
    ASSERT_EQ(xio_open_prenamed_def(&def, "SMI", 1, XIO_UPDATE), XIO_OK);
    ASSERT_EQ(xio_open_prenamed_file(&def, false), XIO_OK);
    ASSERT_EQ(xio_rd_first(def.file, 1, 0, 1), XIO_OK);
    ar_put_record_text(def.file, 1, "MCUST", customer);
    ASSERT_EQ(xio_rep_record(def.file, 1), XIO_OK);
    xio_cls_file(def.file);
  }
  // A posted adjustment of an invoice's item (its adjustment type, id and amount in entry terms);
  // of_check_77: an NSF adjustment of BRIGHT's check 77 on deposit DEP2.
  void StoreAdjustment(const char* customer, const char* invoice, short type, const char* id, double amount,
                       bool of_check_77) {
    const short file = ActivityFile();
    const Row item = StatusOf(invoice);
    arEntryFiles files{Open(AR_OPEN_MASTER_FILE), file, TransactionFile(), 0};
    arActivityInfo* context = ar_new_entry_context(files, AR_ID_ADJUST, AR_SOURCE_ADJUSTMENTS, id);
    arActivityNode* node = ar_new_activity_node();
    put_text(node->ACUST, customer);
    node->ASTYPE = AR_STATUS_INVOICE;
    node->ADATE = item.date("SDATE");
    node->ASSEQ = static_cast<short>(item.number("SSEQ"));
    node->ATYPE = AR_ACTIVITY_ADJUSTMENT;
    node->ASTAT = AR_ACTIVITY_UNPOSTED;
    node->AADJTA = of_check_77 ? 3 : 2;
    node->AADJTYN = type;
    put_text(node->AADJTYA, of_check_77 ? "NSF" : "Debit");
    put_text(node->AADJ, id);
    put_text(node->AINV, invoice);
    node->AACTDAT = node->AADJDAT = D(2024, 3, 13);
    if (of_check_77) {
      put_text(node->APMTBNK, "FIRST");
      node->APMTDDT = D(2024, 3, 12);
      put_text(node->APMTDID, "DEP2");
      node->APMTDIM = 1;
    }
    node->AAMT = amount;
    node->state = AR_NODE_ADDED;
    arTransactionNode* line = ar_new_transaction_node();
    put_text(line->TCUST, customer);
    line->TYPE = AR_TRAN_OTHER_ADJUSTMENT;
    line->TATYPE = 1;
    line->TADJTYN = type;
    put_text(line->TINV, invoice);
    line->TADATE = line->TREFDAT = node->AACTDAT;
    line->TAMT = amount;
    put_text(line->TDA, "1200-00");
    put_text(line->TCA, of_check_77 ? "1000-00" : "4000-00");
    line->state = AR_LINE_ADDED;
    ar_link_line(&node->lines, line);
    context->current = node;
    ASSERT_EQ(AR_UPDATE_ARA_INFORMATION(context, 0, nullptr, 0, 0), 0);
    ar_free_entry_context(context);
    // Posted: the list offers it.
    for (short read = xio_rd_first(file, AR_ACTIVITY_RECORD, 0, 1); read == XIO_OK;
         read = xio_rd_next(file, AR_ACTIVITY_RECORD, 0, 1)) {
      if (std::string(ar_record_value(file, AR_ACTIVITY_RECORD, "AADJ").alpha) == id) {
        ar_put_record_number(file, AR_ACTIVITY_RECORD, "ASTAT", AR_ACTIVITY_POSTED);
        ASSERT_EQ(xio_rep_record(file, AR_ACTIVITY_RECORD), XIO_OK);
      } else {
        xio_unlock_record(file, AR_ACTIVITY_RECORD);
      }
    }
  }
  // The NSF charge of check 77's deposit item.
  void PutNsfCharge(double charge) {
    const short file = ActivityFile();
    ASSERT_EQ(xio_rd_first(file, 5, 0, 1), XIO_OK);
    while (std::string(ar_record_value(file, 5, "PDEPID").alpha) != "DEP2") {
      xio_unlock_record(file, 5);
      ASSERT_EQ(xio_rd_next(file, 5, 0, 1), XIO_OK);
    }
    ar_put_record_number(file, 5, "PNSFCHG", charge);
    ASSERT_EQ(xio_rep_record(file, 5), XIO_OK);
  }
};

// Invoice 1004 without later activity, the settings not asking for reversals: voided in place.
// Its records stay, the activity hidden beside a hidden reversal, the item void; the batch holds
// the reversed line; the list no longer shows it.
TEST_F(Void, AnInvoiceWithoutLaterActivityIsVoidedInPlace) {
  Activity("ACME");
  Play(VoidLine(5));
  EXPECT_EQ(StatusOf("1004").number("SSTAT"), AR_ITEM_VOID);
  const std::vector<Row> activities = ActivitiesOf("1004");
  ASSERT_THAT(activities, SizeIs(2)) << "the invoice and its reversal are kept";
  for (const Row& a : activities) EXPECT_EQ(a.number("ASTAT"), AR_ACTIVITY_HIDDEN);
  EXPECT_EQ(BatchTotal(), -15000);
  for (const Row& t : BatchTransactions(batch_of_run())) EXPECT_EQ(t.number("TGLJRN"), 3) << "the adjustment journal";
  EXPECT_EQ(Window().RowCount(), 4);
}

// Reversed instead: by the settings (SRVOID), or because later activity of the item is hidden
// (a debit adjustment of it voided first). The original activity is hidden, a reversing activity
// brings the balance to nothing, and the item is void as a void in place makes it.
struct ReversalCase {
  const char* name;
  bool reverse_setting;
  bool debit_first;        // a posted debit adjustment of 1004 in the list after it
  std::vector<int> lines;  // voided in order
  const char* invoice;
  double batch_total;
};
class Reversal : public Void, public ::testing::WithParamInterface<ReversalCase> {};

TEST_P(Reversal, TheEntryIsReversedNotVoidedInPlace) {
  const ReversalCase& c = GetParam();
  PutSettings({}, {{"SRVOID", c.reverse_setting ? 1 : 0}});
  if (c.debit_first) StoreAdjustment("ACME", "1004", 2, "DEB1", 5000, false);
  Activity("ACME");
  for (int line : c.lines) Play(VoidLine(line));
  const Row item = StatusOf(c.invoice);
  EXPECT_EQ(item.number("SSTAT"), AR_ITEM_VOID);
  EXPECT_EQ(item.number("SBALAMT"), 0);
  const std::vector<Row> activities = ActivitiesOf(c.invoice);
  ASSERT_FALSE(activities.empty());
  EXPECT_EQ(activities.front().number("ASTAT"), AR_ACTIVITY_HIDDEN) << "the invoice itself";
  EXPECT_EQ(BatchTotal(), c.batch_total);
}

INSTANTIATE_TEST_SUITE_P(Void, Reversal,
                         ::testing::Values(ReversalCase{"SRVOID", true, false, {5}, "1004", -15000},
                                           ReversalCase{"LaterHiddenActivity", false, true, {6, 5}, "1004", -20000}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A payment and a credit adjustment are stored negated: voided in place or reversed (SRVOID),
// their lines go back in the right terms and the item's balance is what it was before them. The
// batch raises the item by what was voided, each line to both its accounts.
struct CreditVoidCase {
  const char* name;
  bool reverse_setting;
  bool credit_first;  // a posted credit adjustment (type 1) of 1004 of 50.00, last in the list
  int line;
  const char* invoice;
  double taken_back;  // the batch's total, in record terms
};
class CreditVoid : public Void, public ::testing::WithParamInterface<CreditVoidCase> {};

TEST_P(CreditVoid, TheItemIsOwedAgainWhatItWasBefore) {
  const CreditVoidCase& c = GetParam();
  PutSettings({}, {{"SRVOID", c.reverse_setting ? 1 : 0}});
  if (c.credit_first) StoreAdjustment("ACME", "1004", 1, "CR1", 5000, false);
  Activity("ACME");
  Play(VoidLine(c.line));
  const Row item = StatusOf(c.invoice);
  EXPECT_EQ(item.number("SBALAMT"), item.number("SINVAMT"));
  EXPECT_EQ(item.number("SSTAT"), AR_ITEM_UNPAID);
  const std::vector<Row> batch = BatchTransactions(batch_of_run());
  ASSERT_FALSE(batch.empty()) << "the void was stored";
  for (const Row& t : batch) {
    EXPECT_NE(t.text("TDA"), "");
    EXPECT_NE(t.text("TCA"), "");
  }
  EXPECT_EQ(BatchTotal(), c.taken_back);
}

INSTANTIATE_TEST_SUITE_P(Void, CreditVoid,
                         ::testing::Values(CreditVoidCase{"Payment", false, false, 4, "1003", 20000},
                                           CreditVoidCase{"CreditAdjustment", false, true, 6, "1004", 5000},
                                           CreditVoidCase{"PaymentReversed", true, false, 4, "1003", 20000},
                                           CreditVoidCase{"CreditAdjustmentReversed", true, true, 6, "1004", 5000}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The ledger takes a void as the entry's lines reversed, on the entry's own accounts, balanced:
// an invoice voided in place or reversed (SRVOID) credits receivables and debits revenue; a
// payment voided debits receivables and credits cash. Finish posts the batch.
struct LedgerCase {
  const char* name;
  bool reverse_setting;
  int line;
  std::map<std::string, double> accounts;
};
class VoidInTheLedger : public Void, public ::testing::WithParamInterface<LedgerCase> {};

TEST_P(VoidInTheLedger, TheEntrysLinesAreReversedOnItsAccounts) {
  const LedgerCase& c = GetParam();
  PutSettings({}, {{"SRVOID", c.reverse_setting ? 1 : 0}});
  Activity("ACME");
  Play(VoidLine(c.line));
  const std::string batch = batch_of_run();
  ASSERT_FALSE(batch.empty());
  Play("button 3\nexpect window PRINT/HUB\nbutton Print\nanswer Yes\nanswer OK\n");
  EXPECT_FALSE(Adjust().IsActive());
  const std::vector<artest::LedgerEntry> entries = artest::ledger_entries(LedgerFile(), batch);
  ASSERT_THAT(entries, SizeIs(1));
  EXPECT_EQ(entries[0].credits, entries[0].debits);
  EXPECT_EQ(entries[0].accounts, c.accounts);
}

INSTANTIATE_TEST_SUITE_P(
    Void, VoidInTheLedger,
    ::testing::Values(LedgerCase{"InvoiceInPlace", false, 5, {{"120000", -15000}, {"400000", 15000}}},
                      LedgerCase{"InvoiceReversed", true, 5, {{"120000", -15000}, {"400000", 15000}}},
                      LedgerCase{"Payment", false, 4, {{"100000", -20000}, {"120000", 20000}}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// An NSF adjustment voided takes its deposit item's NSF charge back with it: a reversal of the
// charge to SNSFACT beside the void; without a charge there is none.
class NsfVoid : public Void, public ::testing::WithParamInterface<double> {};

TEST_P(NsfVoid, TheChargeGoesBackWithTheAdjustment) {
  const double charge = GetParam();
  StoreAdjustment("BRIGHT", "1002", 9, "NSF1", 10000, true);
  PutNsfCharge(charge);
  Activity("BRIGHT");
  ASSERT_EQ(Window().RowCount(), 3) << "the invoice, the check and the NSF adjustment";
  Play(VoidLine(3));
  std::vector<Row> nsf;
  for (const Row& t : BatchTransactions(batch_of_run()))
    if (t.number("TATYPE") == AR_AMOUNT_NSF_CHARGE) nsf.push_back(t);
  if (charge == 0) {
    EXPECT_THAT(nsf, SizeIs(0));
  } else {
    ASSERT_THAT(nsf, SizeIs(1));
    EXPECT_EQ(nsf[0].number("TAMT"), -charge);
    // The charge's own accounts, its amount negated: the receivable against the charge account.
    EXPECT_EQ(nsf[0].text("TDA"), "1200-00") << "the receivable the NSF adjustment debits";
    EXPECT_EQ(nsf[0].text("TCA"), "200000") << "SNSFACT as the ledger keeps it";
  }
}

INSTANTIATE_TEST_SUITE_P(Void, NsfVoid, ::testing::Values(2500.0, 0.0),
                         [](const auto& param_info) { return param_info.param == 0 ? std::string("NoCharge") : std::string("Charge"); });

// An invoice service management issued is voided there too, in the same transaction: when
// service management refuses (the invoice is another customer's there), the receivables are
// taken back and nothing is written.
TEST_F(Void, TheVoidInServiceManagementIsKeptOrTakenBackWithTheReceivables) {
  ServiceManagementOn();
  PutStatus("1004", "SSMINV", 1);
  PutServiceCustomer("BRIGHT");
  Activity("ACME");
  const std::vector<std::string> before = testsupport::company_rows();
  Play("select 11 5\nbutton 14\nexpect window ADJUST/VOIDSM\nexpect value 1 \"1\"\nbutton 11\nexpect window ADJUST/MAIN\n");
  EXPECT_EQ(testsupport::company_rows(), before) << "service management refused: nothing is kept";
  EXPECT_EQ(StatusOf("1004").number("SSTAT"), AR_ITEM_UNPAID);

  PutServiceCustomer("ACME");
  Play("select 11 5\nbutton 14\nbutton 11\nexpect window ADJUST/MAIN\n");
  EXPECT_EQ(StatusOf("1004").number("SSTAT"), AR_ITEM_VOID);
  EXPECT_EQ(ServiceInvoice().second, 2) << "void in service management too";
}

// A void that cannot run in a transaction of its own is refused with a message: nothing is
// written.
TEST_F(Void, NoVoidWithoutItsTransaction) {
  Activity("ACME");
  ASSERT_EQ(xio_start_transaction(), XIO_OK);  // a level open already: the void cannot start its own
  const std::vector<std::string> before = testsupport::company_rows();
  Play("select 11 5\nbutton 14\nbutton 11\nexpect message 11040\nanswer OK\nexpect window ADJUST/MAIN\n");
  EXPECT_EQ(testsupport::company_rows(), before);
  EXPECT_EQ(xio_rollback_transaction(), XIO_OK);
  EXPECT_EQ(StatusOf("1004").number("SSTAT"), AR_ITEM_UNPAID);
}

// An invoice Billing issued (draw 1 of contract C100) is voided in the receivables and in Billing
// in one transaction: with the check box Billing voids the invoice and its draw; an invoice
// Billing did not issue is voided in the receivables only; without the check box the draw is
// voided; a draw Billing cannot void (one it does not know) takes the receivables and Billing's
// invoice back with it.
struct BillingCase {
  const char* name;
  const char* draw;      // the draw the receivables name
  bool billing_issued;   // Billing's record names the invoice
  bool in_billing;       // the check box
  bool voided;           // the item void afterwards
  double invoice, issued_draw;  // Billing's invoice and draw statuses afterwards (0 no record)
};
void PrintTo(const BillingCase& c, std::ostream* out) { *out << c.name; }

class BillingVoid : public Void, public ::testing::WithParamInterface<BillingCase> {};

TEST_P(BillingVoid, TheReceivablesAndBillingAreVoidedTogetherOrNotAtAll) {
  const BillingCase& c = GetParam();
  BillingIssued1004(c.draw, c.billing_issued);
  Activity("ACME");
  const std::vector<std::string> before = testsupport::company_rows();
  Play(std::string("select 11 5\nbutton 14\nexpect window ADJUST/VOID\nexpect value 1 \"1\"\n") +
       (c.in_billing ? "" : "toggle 1\n") + "button 11\nexpect window ADJUST/MAIN\n");
  EXPECT_EQ(StatusOf("1004").number("SSTAT"), c.voided ? AR_ITEM_VOID : AR_ITEM_UNPAID);
  EXPECT_EQ(BillingInvoice(), (std::pair<double, double>{c.invoice, c.issued_draw}));
  if (!c.voided) {
    EXPECT_EQ(testsupport::company_rows(), before) << "nothing is kept";
  }
}

INSTANTIATE_TEST_SUITE_P(Void, BillingVoid,
                         ::testing::Values(BillingCase{"InBilling", "1", true, true, true, 2, 3},
                                           BillingCase{"NotIssuedByBilling", "1", false, true, true, 0, 2},
                                           BillingCase{"DrawOnly", "1", true, false, true, 2, 3},
                                           BillingCase{"UnknownDraw", "9", true, false, false, 1, 2},
                                           BillingCase{"UnknownDrawInBilling", "9", true, true, false, 1, 2}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A void of a Billing invoice killed between the receivables' update and Billing's draw (a real
// second process, SIGKILL at the stop point "billing"): neither the receivables nor Billing keep
// anything of it, and the void done again voids both.
TEST_F(Void, ABillingVoidKilledBeforeBillingsDrawChangesNeitherSide) {
  BillingIssued1004("1", true);
  const std::vector<std::string> before = ReceivableRecords();
  const std::string reached =
      testsupport::KillAtStopPoint(folder_, "AR_VOID_STOP_AT", "AR_VOID_STOP_FD", "billing", [&] {
        Activity("ACME");
        Play("select 11 5\nbutton 14\nbutton 11\n");
      });
  ASSERT_EQ(reached, "billing") << "the void never reached Billing's draw";
  activity_file_ = transaction_file_ = 0;
  EXPECT_EQ(ReceivableRecords(), before) << "the receivables keep nothing of the void";
  EXPECT_EQ(BillingInvoice(), (std::pair<double, double>{1, 2}));

  // The batch the killed run opened is offered again.
  Enter(std::string("select 1 1\nbutton OK\n") + kDate + "type 1 \"ACME\"\nkey Tab\nselect 9 4\n" +
        "select 11 5\nbutton 14\nbutton 11\nexpect window ADJUST/MAIN\n");
  EXPECT_EQ(StatusOf("1004").number("SSTAT"), AR_ITEM_VOID);
  EXPECT_EQ(BillingInvoice(), (std::pair<double, double>{2, 3}));
}

}  // namespace
}  // namespace adjusttest

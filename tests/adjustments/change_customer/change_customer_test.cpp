// Change customer from the main window of Adjust Receivables: BRIGHT's check 77 (deposit DEP2,
// paying 100.00 of invoice 1002) moved to NEWCO. What is written when it goes through, and that
// nothing is written when it is refused or killed midway.
#include <gmock/gmock.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "app/binding.h"
#include "platform/io/io.h"
#include "tests/adjustments/main_window/adjust_window_company.h"
#include "tests/support/another_user.h"
#include "tests/support/faults.h"
#include "tests/support/killed_at.h"

namespace adjusttest {
namespace {

using ::testing::IsEmpty;
using ::testing::SizeIs;

constexpr const char* kDate = "type 8 \"03/20/2024\"\n";
// The refusals of an application adjusted already, and of activities that do not add up to their
// deposit item.
constexpr const char* k715 =
    "expect message \"The customer cannot be changed.\\n\\nThe deposit item selected has already been adjusted.  "
    "This deposit item was applied to multiple invoices.  Please void all existing adjustments on this deposit item "
    "to continue.  (AR0715)\"\nanswer OK\n";
constexpr const char* k10417 =
    "expect message \"This payment was applied to multiple invoices.  Click [Help] for further instructions "
    "[AR0712].\"\nanswer OK\n";
// The deposit date of check 77: every line of a change is dated by it.
const x_date_type kDeposited = D(2024, 3, 12);

class ChangeCustomer : public AdjustWindowCompany {
 protected:
  // Unapplied payments have their account.
  void SetUp() override {
    AdjustWindowCompany::SetUp();
    if (!HasFatalFailure()) PutSettings({{"SUPACT", "2110-00"}}, {});
  }
  // The change-customer window on BRIGHT's check 77.
  void OpenOnCheck77() {
    Enter(std::string(kDate) + "type 1 \"BRIGHT\"\nkey Tab\nselect 9 4\nselect 11 2\nbutton 15\n"
                               "expect window ADJUST/CHGCUST\n");
  }
  static std::string MoveTo(const char* customer) {
    return std::string("type 1 \"") + customer + "\"\nbutton 3\n";
  }
  // The rows of the company that differ from before, leaving out the records' locks.
  static std::vector<std::string> ChangedRows(const std::vector<std::string>& before) {
    const std::vector<std::string> after = testsupport::company_rows();
    std::vector<std::string> changed;
    std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(),
                                  std::back_inserter(changed));
    std::erase_if(changed, [](const std::string& row) { return row.starts_with("xio_locks|"); });
    return changed;
  }
  Row DepositItem() {
    for (const Row& row : artest::rows(ActivityFile(), 5))
      if (row.text("PDEPID") == "DEP2") return row;
    ADD_FAILURE() << "no deposit item of DEP2";
    return Row{};
  }
  std::vector<Row> ActivitiesOf(const std::string& customer) {
    std::vector<Row> found;
    for (const Row& row : Activities())
      if (row.text("ACUST") == customer) found.push_back(row);
    return found;
  }
  std::vector<Row> RunTransactions() {
    std::vector<Row> found;
    for (const Row& row : artest::rows(TransactionFile(), 1, 1))
      if (row.number("TSOURCE") == AR_SOURCE_ADJUSTMENTS) found.push_back(row);
    return found;
  }
  void PutDepositAmount(double amount) {
    const short file = ActivityFile();
    for (short read = xio_rd_first(file, 5, 0, 1); read == XIO_OK; read = xio_rd_next(file, 5, 0, 1)) {
      if (std::string(ar_record_value(file, 5, "PDEPID").alpha) == "DEP2") {
        ar_put_record_number(file, 5, "PAMT", amount);
        ASSERT_EQ(xio_rep_record(file, 5), XIO_OK);
        return;
      }
      xio_unlock_record(file, 5);
    }
    FAIL() << "no deposit item of DEP2";
  }
  // The ledger's one period of 2024 closed; closed periods take entries when postable.
  void ClosePeriod(bool postable) {
    const short ledger = LedgerFile();
    ASSERT_EQ(xio_rd_first(ledger, 7, 0, 1), XIO_OK);
    ar_put_record_number(ledger, 7, "FSTATUS", 2);
    ASSERT_EQ(xio_rep_record(ledger, 7), XIO_OK);
    ASSERT_EQ(xio_rd_header(ledger, 2, 1), XIO_OK);
    x_value_def value{};
    value.number = postable ? 1 : 0;
    ASSERT_EQ(xio_put_field(ledger, 0, xio_num(ledger, 1, 2, "GLCLSPST"), &value), XIO_OK);
    ASSERT_EQ(xio_wr_header(ledger, 2), XIO_OK);
  }
};

// The deposit item goes to NEWCO: the application to 1002 is voided (in place, or reversed with
// SRVOID), 1002 is owed in full again, NEWCO has an unapplied payment of the whole deposit item on
// the deposit date, and every line of the batch carries the deposit date.
struct MoveCase {
  const char* name;
  bool reverse_setting;
  const char* voided_description;  // of the lines that take the application back
};
class Move : public ChangeCustomer, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(Move, TheWholeDepositItemBecomesTheNewCustomersUnappliedPayment) {
  const MoveCase& c = GetParam();
  PutSettings({}, {{"SRVOID", c.reverse_setting ? 1 : 0}});
  OpenOnCheck77();
  Play(MoveTo("NEWCO") + "expect window ADJUST/MAIN\n");

  EXPECT_EQ(DepositItem().text("PCUST"), "NEWCO");
  const Row invoice = StatusOf("1002");
  EXPECT_EQ(invoice.number("SBALAMT"), invoice.number("SINVAMT")) << "1002 is owed in full again";
  std::vector<Row> bright_payments;
  for (const Row& a : ActivitiesOf("BRIGHT"))
    if (a.number("ATYPE") == AR_ACTIVITY_PAYMENT) bright_payments.push_back(a);
  ASSERT_THAT(bright_payments, SizeIs(2)) << "the application and what takes it back";
  EXPECT_EQ(bright_payments.front().number("ASTAT"), AR_ACTIVITY_HIDDEN);

  const std::vector<Row> newco = ActivitiesOf("NEWCO");
  ASSERT_THAT(newco, SizeIs(1));
  EXPECT_EQ(newco[0].number("ASTYPE"), AR_STATUS_UNAPPLIED);
  EXPECT_EQ(newco[0].number("APMTTYP"), AR_PAYMENT_ON_ACCOUNT);
  EXPECT_EQ(newco[0].text("APMT"), "77");
  EXPECT_EQ(std::abs(newco[0].number("AAMT")), 10000);
  EXPECT_TRUE(newco[0].date("AACTDAT") == kDeposited);

  const std::vector<Row> batch = RunTransactions();
  ASSERT_THAT(batch, SizeIs(2)) << "the application taken back and the new payment";
  double total = 0;
  bool voided_described = false;
  for (const Row& t : batch) {
    EXPECT_TRUE(t.date("TADATE") == kDeposited) << t.text("TCUST");
    total += t.number("TAMT");
    voided_described = voided_described || t.text("TDESC") == c.voided_description;
  }
  EXPECT_TRUE(voided_described) << c.name;
  EXPECT_EQ(Window().Customer(), "BRIGHT") << "the list stays on the customer";
}

INSTANTIATE_TEST_SUITE_P(ChangeCustomer, Move,
                         ::testing::Values(MoveCase{"InPlace", false, ""}, MoveCase{"Reversed", true, "voided"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// What the window refuses writes nothing and keeps the window open: the payment's own customer
// in any case of letters, a customer that does not exist, a deposit item whose amount is not what
// its activities add up to, a period of the ledger that takes no entries (closed periods not
// postable: no question may pass it), a change that cannot have a transaction of its own, and an
// application adjusted while the window was open (715), followed by 10417 when what was read up
// to it does not add up to the deposit item.
struct RefusalCase {
  const char* name;
  std::function<void(ChangeCustomer&)> before;
  bool before_opening;  // the change made before the window opens, else while it is open
  const char* customer;
  const char* expected;   // the script after the customer is accepted (after 715 when adjusted)
  bool adjusted = false;  // the application of 1002 adjusted once the window is open
};
class Refused : public ChangeCustomer, public ::testing::WithParamInterface<RefusalCase> {
 public:
  void ClosedNotPostable() { ClosePeriod(false); }
  void DepositOf150() { PutDepositAmount(15000); }
  void NoAccount() { PutSettings({{"SUPACT", ""}}, {}); }
};

TEST_P(Refused, NothingIsWrittenAndTheWindowStaysOpen) {
  const RefusalCase& c = GetParam();
  if (c.before_opening) c.before(*this);
  OpenOnCheck77();
  if (!c.before_opening) c.before(*this);
  if (c.adjusted) AddAdjustmentOfPayment("1002");
  const std::vector<std::string> before = testsupport::company_rows();
  Play(MoveTo(c.customer) + (c.adjusted ? k715 : "") + c.expected +
       "expect window ADJUST/CHGCUST\nbutton 1\nexpect window ADJUST/MAIN\n");
  xio_rollback_transaction();
  EXPECT_THAT(ChangedRows(before), IsEmpty()) << c.name;
  EXPECT_EQ(DepositItem().text("PCUST"), "BRIGHT");
}

INSTANTIATE_TEST_SUITE_P(
    ChangeCustomer, Refused,
    ::testing::Values(
        RefusalCase{"SameCustomer", [](ChangeCustomer&) {}, false, "bright",
                    "expect message \"You have selected the same customer as the original deposit item."
                    "  Please select a different customer. (AR0703)\"\nanswer OK\n"},
        RefusalCase{"UnknownCustomer", [](ChangeCustomer&) {}, false, "NOBODY", "answer OK\n"},
        RefusalCase{"AmountsDoNotAddUp", [](ChangeCustomer& test) { static_cast<Refused&>(test).DepositOf150(); }, true,
                    "NEWCO", k10417},
        RefusalCase{"PeriodTakesNoEntries",
                    [](ChangeCustomer& test) { static_cast<Refused&>(test).ClosedNotPostable(); }, true, "NEWCO",
                    "answer OK\n"},
        RefusalCase{
            "NoUnappliedPaymentAccount", [](ChangeCustomer& test) { static_cast<Refused&>(test).NoAccount(); }, true,
            "NEWCO",
            "expect message \"The customer cannot be changed.\\n\\nThe customer payment general-ledger "
            "account could not be retrieved. (AR0706)\"\nanswer OK\n"},
        RefusalCase{"NoTransaction", [](ChangeCustomer&) { ASSERT_EQ(xio_start_transaction(), XIO_OK); }, false,
                    "NEWCO", "expect message 11041\nanswer OK\n"},
        RefusalCase{"AdjustedApplication", [](ChangeCustomer&) {}, false, "NEWCO", "", true},
        RefusalCase{"AdjustedAndAmountsDoNotAddUp",
                    [](ChangeCustomer& test) { static_cast<Refused&>(test).DepositOf150(); }, true, "NEWCO", k10417,
                    true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A deposit item another user holds stops the change at its rewrite: the activities written before
// it in the same transaction are taken back, and the window stays open.
TEST_F(ChangeCustomer, ADepositItemAnotherUserHoldsStopsTheChange) {
  OpenOnCheck77();
  testsupport::AnotherUser other(folder_, []() -> short {
    arFileOpenRequest request{};
    request.command_id = 3100;
    request.kind = 1;
    if (const short opened = AR_OPEN_ACTIVITY_FILE(&request, 0, 0)) return opened;
    for (short read = xio_rd_first(request.file, 5, 0, 0); read == XIO_OK; read = xio_rd_next(request.file, 5, 0, 0))
      if (std::string(ar_record_value(request.file, 5, "PDEPID").alpha) == "DEP2") return xio_lock_record(request.file, 5);
    return XIO_NO_RECORD;
  });
  ASSERT_EQ(other.answer(), 0);
  const std::vector<std::string> before = ReceivableRecords();
  Play(MoveTo("NEWCO") +
       "expect message \"The customer cannot be changed.\\n\\nDeposit item could not be locked. (AR0705)\"\nanswer OK\n"
       "expect window ADJUST/CHGCUST\n");
  EXPECT_EQ(ReceivableRecords(), before);
  EXPECT_EQ(DepositItem().text("PCUST"), "BRIGHT");
}

// A closed period that takes entries asks once; keeping the date writes the change on it.
TEST_F(ChangeCustomer, AClosedPeriodThatTakesEntriesIsAskedOnce) {
  OpenOnCheck77();
  ClosePeriod(true);
  Play(MoveTo("NEWCO") + "expect window GLWARN/CLSPER\nbutton 3\nexpect window ADJUST/MAIN\n");
  EXPECT_EQ(DepositItem().text("PCUST"), "NEWCO");
  for (const Row& t : RunTransactions()) EXPECT_TRUE(t.date("TADATE") == kDeposited);
}

// The customer picked from the list lands in the window's field and is the one moved to.
TEST_F(ChangeCustomer, TheCustomerPickedFromTheListIsTaken) {
  OpenOnCheck77();
  Play("focus 1\nbutton 5\nselect 1 4\nbutton OK\nexpect window ADJUST/CHGCUST\nbutton 3\nexpect window ADJUST/MAIN\n");
  EXPECT_EQ(DepositItem().text("PCUST"), "NEWCO");
}

// Killed between the activities' update and the deposit item's rewrite, the change leaves the
// payment and its deposit item as they were; run again, it goes through.
TEST_F(ChangeCustomer, AChangeKilledBeforeTheDepositItemLeavesEverythingAsItWas) {
  const std::vector<std::string> before = ReceivableRecords();
  const std::string reached =
      testsupport::KillAtStopPoint(folder_, "AR_CHGCUST_STOP_AT", "AR_CHGCUST_STOP_FD", "deposit item", [&] {
        OpenOnCheck77();
        Play(MoveTo("NEWCO"));
      });
  ASSERT_EQ(reached, "deposit item") << "the change never reached the deposit item";
  activity_file_ = transaction_file_ = 0;
  EXPECT_EQ(ReceivableRecords(), before) << "nothing of the change is kept";

  Enter(std::string("select 1 1\nbutton OK\n") + kDate +
        "type 1 \"BRIGHT\"\nkey Tab\nselect 9 4\nselect 11 2\nbutton 15\n" + MoveTo("NEWCO") +
        "expect window ADJUST/MAIN\n");
  EXPECT_EQ(DepositItem().text("PCUST"), "NEWCO");
}

}  // namespace
}  // namespace adjusttest

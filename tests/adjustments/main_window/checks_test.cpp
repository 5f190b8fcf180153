// The main window's checks that read other records than the row's: a retainage-billed row whose
// released distributions must all be found before a void (10416) or an edit (10420), and the scan
// for an adjustment of a payment, which keeps the payment from being voided.
#include <gmock/gmock.h>

#include <functional>

#include "app/binding.h"
#include "tests/adjustments/main_window/adjust_window_company.h"
#include "tests/support/faults.h"

namespace adjusttest {
namespace {

constexpr const char* kDate = "type 8 \"03/20/2024\"\n";

class MainWindowChecks : public AdjustWindowCompany {
 protected:
  // Writes a copy of the first record of the type that match takes, changed as change says.
  void AddCopy(short type, const std::function<bool(short file)>& match, const std::function<void(short file)>& change) {
    const short file = ActivityFile();
    for (short read = xio_rd_first(file, type, 0, 0); read == XIO_OK; read = xio_rd_next(file, type, 0, 0)) {
      if (!match(file)) continue;
      change(file);
      ASSERT_EQ(xio_wr_record(file, type), XIO_OK);
      return;
    }
    FAIL() << "no record to copy";
  }
  // Changes the first record of the type that match takes.
  void Change(short type, const std::function<bool(short file)>& match, const std::function<void(short file)>& change) {
    const short file = ActivityFile();
    for (short read = xio_rd_first(file, type, 0, 1); read == XIO_OK; read = xio_rd_next(file, type, 0, 1)) {
      if (!match(file)) {
        xio_unlock_record(file, type);
        continue;
      }
      change(file);
      ASSERT_EQ(xio_rep_record(file, type), XIO_OK);
      return;
    }
    FAIL() << "no record to change";
  }
  static bool Of(short file, short type, const char* invoice_field, const char* invoice, const char* sequence_field,
                 double sequence) {
    return std::string(ar_record_value(file, type, invoice_field).alpha) == invoice &&
           ar_record_value(file, type, sequence_field).number == sequence;
  }
  static void PutDate(short file, short type, const char* name, const x_date_type& date) {
    x_value_def value{};
    value.date = date;
    xio_put_field(file, type, xio_num(file, 2, type, name), &value);
  }
};

// Invoice 1004 with 50.00 of retainage billed. A void needs distributions naming it as their
// original whose released retainage adds up to that, alone or with its own overbilled lines; an
// edit looks the same way. Short of it, the action is refused with its message and nothing is
// written.
struct BilledCase {
  const char* name;
  arAdjustMainWindow::Action action;
  double released;    // RRETAMT of the distribution of 1001 that names 1004 as its original
  double overbilled;  // RRETAMT of an overbilled line (type 14) of 1004 itself
  const char* message;  // "" allowed
};

void PrintTo(const BilledCase& c, std::ostream* out) { *out << c.name; }

class RetainageBilled : public MainWindowChecks, public ::testing::WithParamInterface<BilledCase> {};

TEST_P(RetainageBilled, AllReleasedDistributionsMustBeFound) {
  const BilledCase& c = GetParam();
  constexpr double kBilled = 5000;
  Change(AR_STATUS_RECORD, [](short f) { return Of(f, AR_STATUS_RECORD, "SINV", "1004", "SSEQ", 1); },
         [&](short f) { ar_put_record_number(f, AR_STATUS_RECORD, "SRETBLD", kBilled); });
  Change(AR_ACTIVITY_RECORD, [](short f) { return Of(f, AR_ACTIVITY_RECORD, "AINV", "1004", "ASEQ", 1); },
         [&](short f) { ar_put_record_number(f, AR_ACTIVITY_RECORD, "ARETBLD", kBilled); });
  if (c.released != 0)
    AddCopy(AR_DISTRIBUTION_RECORD,
            [](short f) { return ar_record_value(f, AR_DISTRIBUTION_RECORD, "RDATE").date.day == 1; },  // 1001's
            [&](short f) {
              ar_put_record_number(f, AR_DISTRIBUTION_RECORD, "RASEQ", 9);
              ar_put_record_number(f, AR_DISTRIBUTION_RECORD, "RORTYPE", AR_STATUS_INVOICE);
              PutDate(f, AR_DISTRIBUTION_RECORD, "RORDATE", D(2024, 3, 6));
              ar_put_record_number(f, AR_DISTRIBUTION_RECORD, "RORSSEQ", 1);
              ar_put_record_number(f, AR_DISTRIBUTION_RECORD, "RORASEQ", 1);
              ar_put_record_number(f, AR_DISTRIBUTION_RECORD, "RRETAMT", c.released);
            });
  if (c.overbilled != 0)
    AddCopy(AR_DISTRIBUTION_RECORD,
            [](short f) { return ar_record_value(f, AR_DISTRIBUTION_RECORD, "RDATE").date.day == 6; },  // 1004's
            [&](short f) {
              ar_put_record_number(f, AR_DISTRIBUTION_RECORD, "RDSEQ", 2);
              ar_put_record_number(f, AR_DISTRIBUTION_RECORD, "RTYPE", AR_AMOUNT_RETAINAGE_OVERBILLED);
              ar_put_record_number(f, AR_DISTRIBUTION_RECORD, "RRETAMT", c.overbilled);
            });
  Enter(std::string(kDate) + "type 1 \"ACME\"\nkey Tab\nselect 11 2\n");
  ASSERT_EQ(Window().SelectedRow()->kind, AR_ROW_RETAINAGE_BILLED);
  const std::vector<std::string> before = testsupport::company_rows();
  bool allowed = false;
  Play(*c.message ? std::string("command 1\nexpect message \"") + c.message + "\"\nanswer OK\n" : "command 1\n",
       [&] { allowed = Window().CheckAction(c.action); });
  EXPECT_EQ(allowed, !*c.message);
  EXPECT_EQ(testsupport::company_rows(), before);
  EXPECT_EQ(Window().RowState(), arAdjustMainWindow::RowLock::Free);
}

using Action = arAdjustMainWindow::Action;
constexpr const char* k10416 =
    "The invoice you are voiding and reinstating contains retainage billed. Click [Help] for further instructions "
    "[AR0711].";
constexpr const char* k10420 = "Cannot find one or more retainage released distributions.";

// Releases and overbilled lines take retainage off what is held: stored negative.
INSTANTIATE_TEST_SUITE_P(MainWindow, RetainageBilled,
                         ::testing::Values(BilledCase{"VoidNothingReleased", Action::Void, 0, 0, k10416},
                                           BilledCase{"VoidPartReleased", Action::Void, -2000, 0, k10416},
                                           BilledCase{"VoidReleasedTheOtherWay", Action::Void, 5000, 0, k10416},
                                           BilledCase{"VoidAllReleased", Action::Void, -5000, 0, ""},
                                           BilledCase{"VoidWithOverbilled", Action::Void, -2000, -3000, ""},
                                           BilledCase{"EditNothingReleased", Action::Edit, 0, 0, k10420},
                                           BilledCase{"EditPartReleased", Action::Edit, -2000, 0, k10420},
                                           BilledCase{"EditAllReleased", Action::Edit, -5000, 0, ""},
                                           BilledCase{"EditWithOverbilled", Action::Edit, -2000, -3000, ""}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Check 502 of DEP3 (on ACME's 1003) with an adjustment after it in its item: an adjustment of a
// payment (AADJTA 3, 4 or 5) that is not hidden adjusts it when it names the payment's deposit
// item, or, for a prepayment or a payment on account, when one of its lines adjusts the
// payment's first line. An adjusted payment cannot be voided.
struct ScanCase {
  const char* name;
  short payment_type;  // APMTTYP of check 502
  short kind;          // AADJTA of the adjustment, 0 none
  short status;        // its ASTAT
  const char* deposit;  // its APMTDID
  short line;          // RDSEQ of its own line, 0 none
  bool adjusted;
};

void PrintTo(const ScanCase& c, std::ostream* out) { *out << c.name; }

class AdjustedPayment : public MainWindowChecks, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(AdjustedPayment, IsFoundByItsDepositItemOrItsLine) {
  const ScanCase& c = GetParam();
  const auto payment = [](short f) { return Of(f, AR_ACTIVITY_RECORD, "APMT", "502", "ASEQ", 2); };
  Change(AR_ACTIVITY_RECORD, payment,
         [&](short f) { ar_put_record_number(f, AR_ACTIVITY_RECORD, "APMTTYP", c.payment_type); });
  if (c.kind != 0) {
    AddCopy(AR_ACTIVITY_RECORD, payment, [&](short f) {
      ar_put_record_number(f, AR_ACTIVITY_RECORD, "ASEQ", 3);
      ar_put_record_number(f, AR_ACTIVITY_RECORD, "ATYPE", AR_ACTIVITY_ADJUSTMENT);
      ar_put_record_number(f, AR_ACTIVITY_RECORD, "AADJTA", c.kind);
      ar_put_record_number(f, AR_ACTIVITY_RECORD, "ASTAT", c.status);
      ar_put_record_text(f, AR_ACTIVITY_RECORD, "AADJ", "ADJ1");
      ar_put_record_text(f, AR_ACTIVITY_RECORD, "APMTDID", c.deposit);
    });
  }
  if (c.line != 0)
    AddCopy(AR_DISTRIBUTION_RECORD,
            [](short f) { return ar_record_value(f, AR_DISTRIBUTION_RECORD, "RDATE").date.day == 5 &&
                                 ar_record_value(f, AR_DISTRIBUTION_RECORD, "RASEQ").number == 2; },
            [&](short f) {
              ar_put_record_number(f, AR_DISTRIBUTION_RECORD, "RASEQ", 3);
              ar_put_record_number(f, AR_DISTRIBUTION_RECORD, "RDSEQ", c.line);
            });
  Enter(std::string(kDate) + "type 1 \"ACME\"\nkey Tab\nselect 9 4\nselect 11 4\n");
  ASSERT_EQ(Window().SelectedRow()->kind, AR_ROW_PAYMENT);
  EXPECT_EQ(Window().PaymentAdjusted(), c.adjusted);
  EXPECT_NO_THROW(Play(std::string("expect button 14 ") + (c.adjusted ? "disabled\n" : "enabled\n")));
}

INSTANTIATE_TEST_SUITE_P(MainWindow, AdjustedPayment,
                         ::testing::Values(ScanCase{"NoAdjustment", 2, 0, 0, "", 0, false},
                                           ScanCase{"OfItsDepositItem", 2, 3, AR_ACTIVITY_POSTED, "DEP3", 0, true},
                                           ScanCase{"UnpostedOfItsDepositItem", 2, 4, AR_ACTIVITY_UNPOSTED, "DEP3", 0, true},
                                           ScanCase{"Hidden", 2, 3, AR_ACTIVITY_HIDDEN, "DEP3", 0, false},
                                           ScanCase{"OfTheInvoice", 2, 2, AR_ACTIVITY_POSTED, "DEP3", 0, false},
                                           ScanCase{"OfAnotherDeposit", 2, 5, AR_ACTIVITY_POSTED, "DEP9", 0, false},
                                           ScanCase{"PrepaymentByItsFirstLine", 3, 5, AR_ACTIVITY_POSTED, "DEP9", 1, true},
                                           ScanCase{"PrepaymentByAnotherLine", 3, 5, AR_ACTIVITY_POSTED, "DEP3", 2, false},
                                           ScanCase{"OnAccountByItsFirstLine", 4, 3, AR_ACTIVITY_POSTED, "DEP9", 1, true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace adjusttest

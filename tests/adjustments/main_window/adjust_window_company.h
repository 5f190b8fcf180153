// The small company with a bank FIRST of cash management whose register holds deposit DEP1 as
// cleared, the adjustment accounts and journal 3 in its settings, service management's record of
// invoice 1004 (which it issued if the item says so), Billing's invoice 1004 of ACME as draw 1 of
// contract C100 (which it issued if the item says so), and
// posted entries: ACME's invoices 1001 (part paid by check 501 of DEP1), 1003 (paid by check 502
// of DEP3) and 1004 (open, no payment); BRIGHT's 1002 part paid by check 77 of DEP2, whose item
// carries an NSF charge of 25.00. NEWCO has nothing yet. The Adjust Receivables task (3100) runs
// with its main window; today is 15 March 2024.
#pragma once

#include <fmt/format.h>

#include <string>
#include <vector>

#include "adjustments/adjust_main_window.h"
#include "adjustments/adjust_session.h"
#include "adjustments/payment_adjust_window.h"
#include "adjustments/tasks.h"
#include "entry/activity_records.h"
#include "tests/invoices/session/session_company.h"

namespace adjusttest {

using sessiontest::D;
using sessiontest::Row;

inline const arTaskInfo kAdjustInfo{AR_ID_ADJUST, 10002, 10102, QV_FLAG_MTI | QV_FLAG_BACKGROUND, 3100};

class AdjustWindowCompany : public sessiontest::SessionCompany<> {
 protected:
  const char* Fixture() const override { return ADJUST_WINDOW_COMPANY; }

  void SetUp() override {
    SessionCompany::SetUp();
    if (HasFatalFailure()) return;
    LoadModules();
  }

  AdjustmentsTask& Adjust() {
    if (!qvFindCommand(AR_ID_ADJUST)) new AdjustmentsTask(kAdjustInfo);
    return *dynamic_cast<AdjustmentsTask*>(qvFindCommand(AR_ID_ADJUST));
  }

  // Starts the task and plays the user's input in its windows.
  void Enter(std::string_view script) { PlayWhile(script, [&] { Adjust().Start(); }); }

  // The main window of the running task.
  arAdjustMainWindow& Window() {
    short panel = 0;
    for (short window : ui::OpenWindows())
      if (const ui::Window* w = ui::FindWindow(window); w && w->library == "ADJUST" && w->panel == "MAIN") panel = window;
    EXPECT_NE(panel, 0) << "the main window is open";
    return *static_cast<arAdjustMainWindow*>(xw_get_data(panel));
  }

  std::vector<Row> Statuses() { return artest::rows(ActivityFile(), AR_STATUS_RECORD); }
  std::vector<Row> Activities() { return artest::rows(ActivityFile(), AR_ACTIVITY_RECORD); }
  Row StatusOf(const std::string& invoice) {
    for (const Row& row : Statuses())
      if (row.text("SINV") == invoice) return row;
    ADD_FAILURE() << "no item of invoice " << invoice;
    return Row{};
  }
  // Rewrites a field of the item of an invoice.
  void PutStatus(const std::string& invoice, const char* field, double value) {
    const short file = ActivityFile();
    for (short read = xio_rd_first(file, AR_STATUS_RECORD, 0, 1); read == XIO_OK;
         read = xio_rd_next(file, AR_STATUS_RECORD, 0, 1)) {
      if (std::string(ar_record_value(file, AR_STATUS_RECORD, "SINV").alpha) == invoice) {
        ar_put_record_number(file, AR_STATUS_RECORD, field, value);
        ASSERT_EQ(xio_rep_record(file, AR_STATUS_RECORD), XIO_OK);
        return;
      }
      xio_unlock_record(file, AR_STATUS_RECORD);
    }
    FAIL() << "no item of invoice " << invoice;
  }
  // An adjustment of the payment of an invoice after it (activity 99, unposted, a reversal),
  // naming the payment's deposit item: with it, that application counts as adjusted already.
  // Hidden it counts no more.
  void AddAdjustmentOfPayment(const std::string& invoice) {
    const short file = ActivityFile();
    for (short read = xio_rd_first(file, AR_ACTIVITY_RECORD, 0, 0); read == XIO_OK;
         read = xio_rd_next(file, AR_ACTIVITY_RECORD, 0, 0)) {
      if (std::string(ar_record_value(file, AR_ACTIVITY_RECORD, "AINV").alpha) != invoice ||
          ar_record_value(file, AR_ACTIVITY_RECORD, "ATYPE").number != AR_ACTIVITY_PAYMENT)
        continue;
      for (const char* name : {"AAMT", "ARETHLD", "APPAMT"}) ar_put_record_number(file, AR_ACTIVITY_RECORD, name, 0);
      ar_put_record_number(file, AR_ACTIVITY_RECORD, "ASEQ", 99);
      ar_put_record_number(file, AR_ACTIVITY_RECORD, "ATYPE", AR_ACTIVITY_ADJUSTMENT);
      ar_put_record_number(file, AR_ACTIVITY_RECORD, "ASTAT", AR_ACTIVITY_UNPOSTED);
      ar_put_record_number(file, AR_ACTIVITY_RECORD, "AADJTA", 3);
      ar_put_record_number(file, AR_ACTIVITY_RECORD, "AADJTYN", AR_ADJUST_REVERSAL);
      ASSERT_EQ(xio_wr_record(file, AR_ACTIVITY_RECORD), XIO_OK);
      return;
    }
    FAIL() << "no payment of " << invoice;
  }
  void HideAdjustmentOfPayment(const std::string& invoice) {
    const short file = ActivityFile();
    for (short read = xio_rd_first(file, AR_ACTIVITY_RECORD, 0, 0); read == XIO_OK;
         read = xio_rd_next(file, AR_ACTIVITY_RECORD, 0, 0)) {
      if (std::string(ar_record_value(file, AR_ACTIVITY_RECORD, "AINV").alpha) != invoice ||
          ar_record_value(file, AR_ACTIVITY_RECORD, "ASEQ").number != 99)
        continue;
      ASSERT_EQ(xio_rd_record(file, AR_ACTIVITY_RECORD, 0, 1), XIO_OK);
      ar_put_record_number(file, AR_ACTIVITY_RECORD, "ASTAT", AR_ACTIVITY_HIDDEN);
      ASSERT_EQ(xio_rep_record(file, AR_ACTIVITY_RECORD), XIO_OK);
      return;
    }
    FAIL() << "no adjustment of the payment of " << invoice;
  }
  // The receivables' records of the open items and the transactions, each as text.
  std::vector<std::string> ReceivableRecords() {
    std::vector<std::string> records;
    const auto add = [&](short file, short record_type, short key) {
      for (const Row& row : artest::rows(file, record_type, key)) {
        std::string text = std::to_string(record_type);
        for (const auto& [name, value] : row.fields)
          text += fmt::format("|{}={} {} {}-{}-{}", name, value.alpha, value.number, value.date.year, value.date.month,
                              value.date.day);
        records.push_back(text);
      }
    };
    for (short record_type = AR_STATUS_RECORD; record_type <= 5; ++record_type) add(ActivityFile(), record_type, 0);
    add(TransactionFile(), 1, 1);
    return records;
  }
  // The transactions of the batch of the task's run.
  std::vector<Row> BatchTransactions(const std::string& batch) {
    std::vector<Row> found;
    for (const Row& row : artest::rows(TransactionFile(), 1, 1))
      if (row.text("TBATCH") == batch && row.number("TSOURCE") == AR_SOURCE_ADJUSTMENTS) found.push_back(row);
    return found;
  }
};

}  // namespace adjusttest

// The small company with a bank FIRST of cash management, the adjustment accounts in its
// settings (journal 3, write-offs 6300-00, bad debts 6100-00) and a fourth invoice, 1004 of
// BRIGHT, of two lines (400.00 of 4 units on job J100, 100.00 with 10.00 retainage), and the
// Adjust Receivables task (3100). Sessions are made on the task. Today is 15 March 2024.
#pragma once

#include "adjustments/adjust_session.h"
#include "adjustments/tasks.h"
#include "entry/activity_records.h"
#include "tests/invoices/session/session_company.h"

namespace adjusttest {

using sessiontest::D;
using sessiontest::Row;
using testsupport::put_text;

inline constexpr unsigned short kAdjust = AR_ID_ADJUST;
inline const arTaskInfo kAdjustInfo{AR_ID_ADJUST, 10002, 10102, QV_FLAG_MTI | QV_FLAG_BACKGROUND, 3100};

class AdjustCompany : public sessiontest::SessionCompany<> {
 protected:
  const char* Fixture() const override { return ADJUST_COMPANY; }

  AdjustmentsTask& Adjust() {
    if (!qvFindCommand(kAdjust)) new AdjustmentsTask(kAdjustInfo);
    return *dynamic_cast<AdjustmentsTask*>(qvFindCommand(kAdjust));
  }

  // A session whose set-up ran and whose new batch is selected, with what the windows use, but
  // no window.
  arAdjustSession* OpenSession() {
    auto* session = new arAdjustSession(Adjust(), 0);
    EXPECT_EQ(session->SetUp(), 1);
    EXPECT_EQ(session->ChooseBatch(), ZZ_SELECT_CHOSEN);
    session->CreateEntryObjects();
    batch_ = session->Context()->batch->BatchID();
    return session;
  }

  // Reads the activity record of the invoice (its first, the invoice itself, or the n-th) and
  // adds it to the session's current list as the main window loads a row.
  static void LoadActivity(arAdjustSession& session, const char* customer, const char* invoice, int n = 1) {
    arActivityInfo& context = *session.Context();
    const short file = context.activity_file;
    int found = 0;
    for (short read = xio_rd_first(file, AR_ACTIVITY_RECORD, 0, 0); read == XIO_OK;
         read = xio_rd_next(file, AR_ACTIVITY_RECORD, 0, 0)) {
      if (ar_record_value(file, AR_ACTIVITY_RECORD, "ACUST").alpha != std::string(customer) ||
          ar_record_value(file, AR_ACTIVITY_RECORD, "AINV").alpha != std::string(invoice) || ++found < n)
        continue;
      ASSERT_EQ(AR_READ_ACTIVITY_INFORMATION(&context), 0);
      return;
    }
    FAIL() << "no activity " << n << " of invoice " << invoice;
  }
};

}  // namespace adjusttest

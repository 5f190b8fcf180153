// The small company with a bank FIRST of cash management, the adjustment accounts in its
// settings (journal 3, write-offs 6300-00, bad debts 6100-00) and a fourth invoice, 1004 of
// BRIGHT, of two lines (400.00 of 4 units on job J100, 100.00 with 10.00 retainage), and the
// Adjust Receivables task (3100). Sessions are made on the task. Today is 15 March 2024.
#pragma once

#include <cstring>
#include <string>

#include "adjustments/adjust_session.h"
#include "adjustments/tasks.h"
#include "app/activity.h"
#include "entry/activity_records.h"
#include "tests/invoices/session/session_company.h"

namespace adjusttest {

using sessiontest::D;
using sessiontest::Row;
using testsupport::put_text;

inline constexpr unsigned short kAdjust = AR_ID_ADJUST;
inline const arTaskInfo kAdjustInfo{AR_ID_ADJUST, 10002, 10102, QV_FLAG_MTI | QV_FLAG_BACKGROUND, 3100};

template <class App = apptest::ModuleApp>
class AdjustCompanyOf : public sessiontest::SessionCompany<App> {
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
    this->batch_ = session->Context()->batch->BatchID();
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

  // Stores an adjustment of invoice 1004 of BRIGHT into the session's batch as the
  // invoice-adjustment window does: one line on its first distribution, a credit (types 1, 3, 5,
  // 6, 10) against the write-off account, a debit against revenue; with memo its memo key joins
  // the session's. The stored activity's id.
  static void StoreAdjustment(arAdjustSession& session, short type, double amount, const char* id, bool memo) {
    LoadActivity(session, "BRIGHT", "1004");
    arActivityInfo& context = *session.Context();
    const arActivityNode& invoice = *context.current;
    arActivityNode* node = ar_new_activity_node();
    std::memcpy(node->ACUST, invoice.ACUST, sizeof node->ACUST);
    node->ASTYPE = invoice.ASTYPE;
    node->ADATE = invoice.ADATE;
    node->ASSEQ = invoice.ASSEQ;
    std::memcpy(node->AINV, invoice.AINV, sizeof node->AINV);
    session.FreeActivityLists();
    node->ATYPE = AR_ACTIVITY_ADJUSTMENT;
    node->ASTAT = AR_ACTIVITY_UNPOSTED;
    node->AADJTA = 2;
    node->AADJTYN = type;
    put_text(node->AADJ, id);
    put_text(node->ADESC, std::string("Adjustment ") + id);
    node->AACTDAT = node->AADJDAT = D(2024, 3, 15);
    node->AAMT = amount;
    node->state = AR_NODE_ADDED;
    arTransactionNode* line = ar_new_transaction_node();
    std::memcpy(line->TCUST, node->ACUST, sizeof line->TCUST);
    std::memcpy(line->TINV, node->AINV, sizeof line->TINV);
    line->TYPE = AR_TRAN_ADJUSTMENT;
    line->TATYPE = 1;
    line->TADJTYN = type;
    put_text(line->adjustment_id, id);
    line->RDSEQ = 1;
    line->TAMT = amount;
    line->TADATE = D(2024, 3, 15);
    line->TGLJRN = session.AdjustmentJournal();
    const bool credit = type == 1 || type == 3 || type == 5 || type == 6 || type == 10;
    put_text(line->TDA, credit ? "6300-00" : "1200-00");
    put_text(line->TCA, credit ? "1200-00" : "4000-00");
    line->state = AR_LINE_ADDED;
    ar_link_line(&node->lines, line);
    ar_link_activity(&context.current, node);
    ASSERT_EQ(AR_UPDATE_ARA_INFORMATION(&context, 0, session.PrintFile(ZP_ADDITIONAL_INFORMATION), 0, 0), 0);
    if (memo) session.AddMemoKey(*node);
    session.FreeActivityLists();
  }
};

using AdjustCompany = AdjustCompanyOf<>;

}  // namespace adjusttest

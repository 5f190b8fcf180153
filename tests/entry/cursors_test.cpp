// The status and activity cursors on the open items and activities of the small company
// (tests/support/small_company.json): ACME's invoices 1001 (paid in part) and 1003, BRIGHT's 1002.
#include <gtest/gtest.h>

#include "entry/cursors.h"
#include "tests/app/ledger/ledger_company.h"

namespace ledgertest {
namespace {

class Cursors : public LedgerCompany {
 protected:
  void SetUp() override {
    LedgerCompany::SetUp();
    CompanyTest::BuildFrom(SMALL_COMPANY);
    ASSERT_EQ(ar_load_ar_common_module("AR", "AR", ""), 1);
    arFileOpenRequest request{};
    request.command_id = 3101;
    request.kind = 1;
    activity_ = ar_opened_file(AR_OPEN_ACTIVITY_FILE(&request, 0, 0), request);
    ASSERT_GT(activity_, 0);
  }
  short activity_ = 0;
};

TEST_F(Cursors, AStatusCursorReadsTheOpenItemsInKeyOrder) {
  StatusCursor status(qvioDataFileReference(activity_), 1, 0);
  status.Initialize();
  ASSERT_EQ(status.FetchFirst(), XIO_OK);
  EXPECT_EQ(status.GetCustomer().Get(), "ACME");
  EXPECT_EQ(status.GetStatusType().Get(), AR_STATUS_INVOICE);
  EXPECT_EQ(status.GetStatusDate().Get(), D(2024, 3, 1));
  EXPECT_EQ(status.GetBalance().Get(), 100000 + 10000 + 50000 - 60000);
  EXPECT_EQ(status.GetStatus().Get(), AR_ITEM_UNPAID);
  ASSERT_EQ(status.FetchNext(), XIO_OK);
  EXPECT_EQ(status.GetStatusDate().Get(), D(2024, 3, 5));
  EXPECT_EQ(status.GetStatus().Get(), AR_ITEM_UNPOSTED);
  ASSERT_EQ(status.FetchNext(), XIO_OK);
  EXPECT_EQ(status.GetCustomer().Get(), "BRIGHT");
  EXPECT_EQ(status.FetchNext(), XIO_END);
}

// The invoice grid's question: has an open item activity after a given one?
TEST_F(Cursors, AnActivityCursorFindsTheActivityAfterAnotherOfTheSameOpenItem) {
  StatusCursor status(qvioDataFileReference(activity_), 1, 0);
  status.Initialize();
  ActivityCursor activity(qvioDataFileReference(activity_), 2, 0);
  activity.Initialize();

  // Invoice 1001 has its payment after it.
  ASSERT_EQ(status.FetchFirst(), XIO_OK);
  const short paid_in_part = status.GetSequence().Value();
  activity.SetKey("ACME", AR_STATUS_INVOICE, D(2024, 3, 1), paid_in_part);
  activity.SetActivitySequence(0);
  ASSERT_EQ(activity.FetchGT(), XIO_OK);
  EXPECT_EQ(activity.GetActivityType().Get(), AR_ACTIVITY_INVOICE);
  EXPECT_EQ(activity.GetInvoice().Get(), "1001");
  EXPECT_EQ(activity.GetRetainageHeld().Get(), 10000);
  const short invoice_sequence = activity.GetActivitySequence().Value();
  // The sequence is the open item's, not the activity's; no balance is bound.
  EXPECT_EQ(activity.GetSequence().Value(), paid_in_part);
  EXPECT_EQ(activity.GetBalance().Get(), 0.0);

  activity.SetKey("ACME", AR_STATUS_INVOICE, D(2024, 3, 1), paid_in_part);
  activity.SetActivitySequence(invoice_sequence);
  ASSERT_EQ(activity.FetchGT(), XIO_OK);
  EXPECT_EQ(activity.GetActivityType().Get(), AR_ACTIVITY_PAYMENT);
  EXPECT_EQ(activity.GetCustomer().Get(), "ACME");
  EXPECT_EQ(activity.GetStatusDate().Get(), D(2024, 3, 1));
  EXPECT_EQ(activity.GetSequence().Value(), paid_in_part);
  EXPECT_GT(activity.GetActivitySequence().Value(), invoice_sequence);

  // Invoice 1003 has none: the next activity is another open item's.
  ASSERT_EQ(status.FetchNext(), XIO_OK);
  activity.SetKey("ACME", AR_STATUS_INVOICE, D(2024, 3, 5), status.GetSequence().Value());
  activity.SetActivitySequence(0);
  ASSERT_EQ(activity.FetchGT(), XIO_OK);
  EXPECT_EQ(activity.GetInvoice().Get(), "1003");
  activity.SetActivitySequence(activity.GetActivitySequence().Value());
  ASSERT_EQ(activity.FetchGT(), XIO_OK);
  EXPECT_EQ(activity.GetCustomer().Get(), "BRIGHT");
}

}  // namespace
}  // namespace ledgertest

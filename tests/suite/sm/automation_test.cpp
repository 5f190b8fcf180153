// Service management's automation object: voiding the invoices it issued when the receivables
// void them, as the receivables module reaches it through the component model.
#include "platform/db/company.h"
#include "platform/db/sqlite.h"
#include "suite/interfaces/service_mgmt.h"
#include "tests/platform/modules/slots.h"
#include "tests/suite/servers.h"

namespace smtest {
namespace {

using namespace servertest;
using testsupport::D;

// Invoices are voided through an object created by the component model, and the result is then
// read back from the stored SMI records. Initialize must come before VoidInvoice, and Close puts
// the object back to answering XIO_NOT_OPEN. The writes join a transaction that the caller has
// open, so they can be taken back with it.
constexpr double k2024_03_31 = 45382;  // an automation date: days since 30 December 1899

// Callers reach operations by slot, and IUnknown fills 0 to 2, so the first one here is 3.
TEST(ServiceInterfaces, OperationsKeepTheirNumbers) {
  EXPECT_EQ(qv_slot_of(&IsmAutomation::Initialize), 3);
  EXPECT_EQ(qv_slot_of(&IsmAutomation::VoidInvoice), 4);
  EXPECT_EQ(qv_slot_of(&IsmAutomation::Close), 5);
}

class ServiceAutomation : public ServerTest {
 protected:
  void SetUp() override {
    BuildFrom(SM_FIXTURE);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    void* object = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_smAutomation, nullptr, CLSCTX_INPROC_SERVER, IID_IsmAutomation, &object), S_OK);
    // Hold takes over the reference and releases it in ServerTest::TearDown.
    sm_ = Hold(static_cast<IsmAutomation*>(object));
  }
  // The object must be released before CoUninitialize ends the component model it came from.
  void TearDown() override {
    ServerTest::TearDown();
    CoUninitialize();
  }
  // Status, void date and "voided in receivables" of an invoice.
  std::tuple<double, x_date_type, double> Invoice(const std::string& number) {
    for (const Row& r : Stored("SMI", 1))
      if (r.text("MINV") == number) return {r.number("MSTAT"), r.date("MVDATE"), r.number("MARVOID")};
    // Marks the test as failed but lets it go on, with zeroed values.
    ADD_FAILURE() << "no invoice " << number;
    return {};
  }
  IsmAutomation* sm_ = nullptr;
};

TEST_F(ServiceAutomation, VoidsWhatItIssuedAndRefusesWhatItCannot) {
  EXPECT_EQ(sm_->VoidInvoice(k2024_03_31, qvAlpha("S501"), qvAlpha("ACME"), 1), XIO_NOT_OPEN) << "before Initialize";
  ASSERT_EQ(sm_->Initialize(), XIO_OK);
  // The cases share one company and run in order. S501 is already void when BRIGHT asks for it,
  // yet the answer is XIO_NO_RECORD: the wrong customer counts before the void status.
  const struct {
    const char* what;
    const char* invoice;
    const char* customer;
    short in_sm;
    short answer;
  } cases[] = {
      {"voided in both", "S501", "ACME", 1, XIO_OK},
      {"voided in the receivables only", "S502", "ACME", 0, XIO_OK},
      {"an invoice it did not issue", "S999", "ACME", 1, XIO_NO_RECORD},
      {"another customer's invoice", "S501", "BRIGHT", 1, XIO_NO_RECORD},
      {"void already", "S503", "BRIGHT", 1, XIO_NOT_AUTHORIZED},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sm_->VoidInvoice(k2024_03_31, qvAlpha(c.invoice), qvAlpha(c.customer), c.in_sm), c.answer) << c.what;
  using I = std::tuple<double, x_date_type, double>;
  EXPECT_EQ(Invoice("S501"), (I{2, D(2024, 3, 31), 2}));
  // With in_sm 0 the invoice keeps status 1 and gets no void date; MARVOID alone records the void.
  EXPECT_EQ(Invoice("S502"), (I{1, x_date_type{}, 2}));
  // The refused void left the earlier date in place.
  EXPECT_EQ(Invoice("S503"), (I{2, D(2024, 2, 20), 2}));
}

TEST_F(ServiceAutomation, AVoidInsideATransactionTakenBackLeavesTheInvoiceOpen) {
  ASSERT_EQ(sm_->Initialize(), XIO_OK);
  {
    // The inner block ends the scope without keeping it, so the void is undone before the invoice
    // is read again.
    db::Scope writes(db::Company::database());
    ASSERT_EQ(sm_->VoidInvoice(k2024_03_31, qvAlpha("S501"), qvAlpha("ACME"), 1), XIO_OK);
  }  // not kept: the receivables' void failed
  EXPECT_EQ(std::get<0>(Invoice("S501")), 1);
  sm_->Close();
  EXPECT_EQ(sm_->VoidInvoice(k2024_03_31, qvAlpha("S501"), qvAlpha("ACME"), 1), XIO_NOT_OPEN);
}

TEST_F(ServiceAutomation, InitializeSaysWhyItCannotOpenAFolderWithoutItsInvoices) {
  // Files of the first company are closed before another folder is opened. The new folder is
  // created without invoices.
  xio_close_all();
  db::Company::open(folder_ / "new", db::FolderMissing::Create);
  EXPECT_EQ(sm_->Initialize(), XIO_NOT_FOUND);
}

}  // namespace
}  // namespace smtest

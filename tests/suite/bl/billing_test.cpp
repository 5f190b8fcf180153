// The billing server: access to its files, invoice numbers, draws, code tables and voids, as
// the receivables module reaches them through the component model.
#include "platform/control/control.h"
#include "suite/interfaces/billing.h"
#include "tests/platform/modules/slots.h"
#include "tests/suite/servers.h"

namespace bltest {
namespace {

using namespace servertest;

// Calls the billing server through its component interfaces and checks results, stored records and
// messages. This first test pins the position of each operation in its interface and the result
// codes of file statuses, since callers depend on both by number. The others share a fixture that
// builds a company, starts the server and creates the module object. From it they query an access,
// bind it to a task and open it at a level before they draw numbers or use code tables; invoice
// lookups and voids here need no access opened first.
TEST(BillingInterfaces, OperationsKeepTheirNumbersAndResultsTheirStatuses) {
  EXPECT_EQ(qv_slot_of(&IblAccess::Bind), 3);
  EXPECT_EQ(qv_slot_of(&IblAccess::Open), 7);
  EXPECT_EQ(qv_slot_of(&IblAccess::CheckFile), 8);
  EXPECT_EQ(qv_slot_of(&IblInvoices::InvoiceUsed), 4);
  EXPECT_EQ(qv_slot_of(&IblInvoices::NextDraw), 5);
  EXPECT_EQ(qv_slot_of(&IblTables::Table), 3);
  // Pick is overloaded in this table, so the cast selects the version whose position is checked.
  EXPECT_EQ(qv_slot_of(static_cast<HRESULT (IblCodeTable10::*)(qvAlpha*, short)>(&IblCodeTable10::Pick)), 3);
  EXPECT_EQ(qv_slot_of(&IblCodeTable10::Invalid), 4);
  EXPECT_EQ(qv_slot_of(&IblCodeTable8::Invalid), 4);
  EXPECT_EQ(qv_slot_of(&IblCodeTable3::Pick), 3);
  // Tables 3 and 4 have Invalid one position later than tables 8 and 10, so a caller cannot treat
  // the four interfaces as alike.
  EXPECT_EQ(qv_slot_of(&IblCodeTable3::Invalid), 5);
  EXPECT_EQ(qv_slot_of(&IblCodeTable4::Pick), 3);
  EXPECT_EQ(qv_slot_of(&IblCodeTable4::Invalid), 5);
  EXPECT_EQ(qv_slot_of(&IblVoid::VoidInvoice), 3);
  EXPECT_EQ(qv_slot_of(&IblVoid::VoidDraw), 4);

  // The codes do not follow the statuses by one fixed distance: 3 and 4 end in 2 and 3, one less,
  // while 5 ends in 6 and 13 in 0E, one more. A single offset would break some of them.
  EXPECT_EQ(bl_result(3), qv_hresult(0x80040202));
  EXPECT_EQ(bl_result(4), qv_hresult(0x80040203));
  EXPECT_EQ(bl_result(5), qv_hresult(0x80040206));
  EXPECT_EQ(bl_result(13), qv_hresult(0x8004020E));
  EXPECT_EQ(bl_result(17), qv_hresult(0x80040212));
}

class BillingServer : public ServerTest {
 protected:
  void SetUp() override {
    // The company is built before the server starts, and the module object is created once the
    // server is initialised.
    BuildFrom(BL_FIXTURE);
    ASSERT_EQ(InitializeServer(CLSID_BillingServer, "BL", 2, "AR", "BL", "9.2.18.0"), 1);
    module_ = Hold(CreateInstance(CLSID_BillingServer, "BL"));
    ASSERT_NE(module_, nullptr);
    invoices_ = Query<IblInvoices>(module_, IID_IblInvoices);
  }
  void TearDown() override {
    // The base fixture cleans up before the server is terminated, the reverse of the order in
    // SetUp.
    ServerTest::TearDown();
    TerminateServer(CLSID_BillingServer);
  }
  // A new access object bound to task 3101 and opened at a level.
  IblAccess* Open(short level) {
    // Each query gives a separate access object, so this binding cannot meet an earlier one. The
    // mode at binding has to suit the level, as an access bound to read is refused at the write
    // level.
    auto* access = Query<IblAccess>(module_, IID_IblAccess);
    EXPECT_EQ(access->Bind(3101, level == BL_LEVEL_WRITE ? 1 : 0, level == BL_LEVEL_WRITE ? 0 : 3, 1), S_OK);
    EXPECT_EQ(access->Open(level, 1), S_OK);
    return access;
  }
  static void Install(short installed) {
    // The installed mark is kept in the control file, so it is changed between opening and writing
    // that file and counts from then on.
    xc_open_control_file(1);
    xc_put_appl_installed("BL", installed);
    xc_wr_control_file();
    xc_cls_control_file();
  }

  IUnknown* module_ = nullptr;
  IblInvoices* invoices_ = nullptr;
};

TEST_F(BillingServer, AnAccessIsBoundToItsTaskBeforeItOpens) {
  auto* access = Query<IblAccess>(module_, IID_IblAccess);
  EXPECT_NE(static_cast<void*>(access), static_cast<void*>(Query<IblAccess>(module_, IID_IblAccess)));
  // Opening before binding is refused, and the refusal does not prevent the binding that follows.
  EXPECT_EQ(access->Open(BL_LEVEL_READ, 1), E_UNEXPECTED);
  ASSERT_EQ(access->Bind(3101, 0, 3, 1), S_OK);
  // A second binding is refused even with the same values; an access stays with its first task.
  EXPECT_EQ(access->Bind(3101, 0, 3, 1), BL_E_ALREADY_BOUND);
  EXPECT_EQ(access->Open(BL_LEVEL_READ, 1), S_OK);
  EXPECT_EQ(access->Open(BL_LEVEL_WRITE, 1), bl_result(XIO_NOT_AUTHORIZED));  // bound to read

  // The mark is removed after an earlier access was opened. The new access shows that opening asks
  // for it again, although this object was bound without trouble.
  Install(0);
  auto* later = Query<IblAccess>(module_, IID_IblAccess);
  later->Bind(3101, 1, 0, 0);
  EXPECT_EQ(later->Open(BL_LEVEL_WRITE, 1), BL_E_NOT_AVAILABLE);
  Install(1);
}

TEST_F(BillingServer, FilesAreCheckedAndTheWriteLevelMakesThoseMissing) {
  auto* access = Query<IblAccess>(module_, IID_IblAccess);
  access->Bind(3101, 1, 0, 0);
  EXPECT_EQ(access->CheckFile({"BLW", 1, 1051}, 1, 1, 0, 0), S_OK);
  // The four calls on the second file build on each other: it is missing, then made because the
  // second argument is 1, then found without that argument. The last one names 1041 instead of
  // 1052 and is refused although the file is there.
  EXPECT_EQ(access->CheckFile({"BLW", 2, 1052}, 0, 1, 0, 0), BL_E_NOT_FOUND);
  EXPECT_EQ(access->CheckFile({"BLW", 2, 1052}, 1, 1, 0, 0), S_OK);
  EXPECT_EQ(access->CheckFile({"BLW", 2, 1052}, 0, 1, 0, 0), S_OK);
  EXPECT_EQ(access->CheckFile({"BLW", 2, 1041}, 0, 1, 0, 0), E_INVALIDARG);

  // Files of the first company are closed before another company is opened in their place.
  xio_close_all();
  db::Company::open(folder_ / "new", db::FolderMissing::Create);  // a company without Billing's files
  auto* reader = Query<IblAccess>(module_, IID_IblAccess);
  reader->Bind(3101, 0, 3, 1);
  EXPECT_EQ(reader->Open(BL_LEVEL_READ, 1), BL_E_NOT_FOUND);
  auto* writer = Query<IblAccess>(module_, IID_IblAccess);
  writer->Bind(3101, 1, 0, 0);
  EXPECT_EQ(writer->Open(BL_LEVEL_WRITE, 1), S_OK);
  // The same reader that failed above succeeds once the writer has made the files, so a failed
  // opening leaves the binding usable.
  EXPECT_EQ(reader->Open(BL_LEVEL_READ, 1), S_OK);
}

TEST_F(BillingServer, InvoiceNumbersBillingIssuedAreKnownWithoutAnAccess) {
  EXPECT_EQ(invoices_->InvoiceUsed(qvAlpha("2001")), 1);
  // Blanks around the number are ignored, while an empty number below counts as not used.
  EXPECT_EQ(invoices_->InvoiceUsed(qvAlpha(" 2002 ")), 1);
  EXPECT_EQ(invoices_->InvoiceUsed(qvAlpha("1001")), 0);
  EXPECT_EQ(invoices_->InvoiceUsed(qvAlpha("")), 0);
}

TEST_F(BillingServer, DrawsAreNumberedPerContractAndCustomerAndKeptAsIssued) {
  qvAlpha draw;
  EXPECT_EQ(invoices_->NextDraw(qvAlpha("C100"), qvAlpha("ACME"), &draw), E_UNEXPECTED);  // not opened to write
  // The access opened here is a different object from invoices_, yet it is what lets the same call
  // succeed.
  Open(BL_LEVEL_WRITE);
  ASSERT_EQ(invoices_->NextDraw(qvAlpha("C100"), qvAlpha("ACME"), &draw), S_OK);
  EXPECT_EQ(draw.Get(), "3");
  // The second number follows the first at once, so a draw is recorded when its number is given
  // out. BRIGHT on the same contract starts at 1, as the count belongs to contract and customer
  // together.
  ASSERT_EQ(invoices_->NextDraw(qvAlpha("C100"), qvAlpha("ACME"), &draw), S_OK);
  EXPECT_EQ(draw.Get(), "4");
  ASSERT_EQ(invoices_->NextDraw(qvAlpha("C100"), qvAlpha("BRIGHT"), &draw), S_OK);
  EXPECT_EQ(draw.Get(), "1");
  EXPECT_EQ(invoices_->NextDraw(qvAlpha(""), qvAlpha("ACME"), &draw), E_INVALIDARG);
  int issued = 0;
  for (const Row& r : Stored("BLW", 1)) issued += r.number("WSTAT") == 1 ? 1 : 0;
  // Three draws were issued here and one in this status was there before. The refused call with an
  // empty contract added none.
  EXPECT_EQ(issued, 4);
}

TEST_F(BillingServer, CodeTablesValidateAndPickTheirOwnCodes) {
  IUnknown* none = nullptr;
  // The tables are reached through an access and not through the module, so an access that is not
  // opened refuses them.
  auto* unopened = Query<IblTables>(Query<IblAccess>(module_, IID_IblAccess), IID_IblTables);
  EXPECT_EQ(unopened->Table(10, &none), E_UNEXPECTED);
  auto* tables = Query<IblTables>(Open(BL_LEVEL_READ), IID_IblTables);
  EXPECT_EQ(tables->Table(7, &none), E_INVALIDARG);
  IUnknown* t10 = nullptr;
  IUnknown* t8 = nullptr;
  IUnknown* t3 = nullptr;
  IUnknown* t4 = nullptr;
  ASSERT_EQ(tables->Table(10, &t10), S_OK);
  ASSERT_EQ(tables->Table(8, &t8), S_OK);
  ASSERT_EQ(tables->Table(3, &t3), S_OK);
  ASSERT_EQ(tables->Table(4, &t4), S_OK);
  for (IUnknown* t : {t10, t8, t3, t4}) Hold(t);
  void* other = nullptr;
  // A table object answers for its own interface alone, which keeps codes of one table from being
  // checked against another.
  EXPECT_EQ(t10->QueryInterface(IID_IblCodeTable8, &other), E_NOINTERFACE);
  auto* codes10 = Query<IblCodeTable10>(t10, IID_IblCodeTable10);
  auto* codes8 = Query<IblCodeTable8>(t8, IID_IblCodeTable8);
  auto* codes3 = Query<IblCodeTable3>(t3, IID_IblCodeTable3);
  auto* codes4 = Query<IblCodeTable4>(t4, IID_IblCodeTable4);
  // The answers read the other way round from the method's name: S_OK means that the code is
  // valid, S_FALSE that it is not. AIA is valid in table 8 but not in table 10.
  EXPECT_EQ(codes10->Invalid(qvAlpha("PROG")), S_OK);
  EXPECT_EQ(codes10->Invalid(qvAlpha("AIA")), S_FALSE);
  EXPECT_EQ(codes8->Invalid(qvAlpha("AIA")), S_OK);
  EXPECT_EQ(codes3->Invalid(qvAlpha("R2025")), S_OK);
  EXPECT_EQ(codes4->Invalid(qvChoice(1), qvAlpha("LAB")), S_OK);
  EXPECT_EQ(codes4->Invalid(qvChoice(2), qvAlpha("LAB")), S_FALSE);  // a code of another kind

  // Starts as a failure, so a script whose command never reached the handler cannot pass for a
  // successful pick.
  HRESULT answer = E_FAIL;
  qvAlpha code;
  ui::SetCommandHandler([&](short command) {
    answer = command == 3 ? codes3->Pick(&code, qvDate({2024, 6, 30})) : codes4->Pick(qvChoice(2), &code, qvDate());
    return true;
  });
  // For 30 June 2024 the window offers one line, although R2025 was accepted by Invalid above,
  // which takes no date.
  Play("command 3\nexpect window \"Rates\"\nexpect lines 1 1\nexpect line 1 1 \"STD  Standard rates\"\nkey Enter\n");
  EXPECT_EQ(answer, S_OK);
  EXPECT_EQ(code.Get(), "STD");  // the rates of 2025 are not valid yet
  // Kind 2 lists just the material code, and leaving with Escape gives S_FALSE instead of an
  // error.
  Play("command 4\nexpect lines 1 1\nexpect line 1 1 \"MAT  Material\"\nkey Escape\n");
  EXPECT_EQ(answer, S_FALSE);
}

TEST_F(BillingServer, AVoidedInvoiceVoidsItsDrawOnce) {
  auto* voids = Query<IblVoid>(module_, IID_IblVoid);
  const qvDate date({2024, 2, 1});
  const qvNum<short> sequence(1);
  // Answer 1 means that there was nothing to void here and 2 that the invoice was voided now. An
  // invoice of another customer or one already void therefore does not hold up the caller.
  EXPECT_EQ(voids->VoidInvoice(qvAlpha("ACME"), qvAlpha("1001"), date, sequence), 1);   // not Billing's
  EXPECT_EQ(voids->VoidInvoice(qvAlpha("BRIGHT"), qvAlpha("2001"), date, sequence), 1);  // another customer's
  EXPECT_EQ(voids->VoidInvoice(qvAlpha("ACME"), qvAlpha("2001"), date, sequence), 2);
  EXPECT_EQ(voids->VoidInvoice(qvAlpha("ACME"), qvAlpha("2001"), date, sequence), 1);  // void already
  EXPECT_EQ(Find(Stored("BLI", 1), "BINV", "2001")->number("BSTAT"), 2);
  for (const Row& r : Stored("BLW", 1)) {
    if (r.text("WCNTRT") == "C100") {
      // The void of invoice 2001 reaches its draw 1, which goes to status 3; the other draws of
      // the contract stay at 1.
      EXPECT_EQ(r.number("WSTAT"), r.number("WNUM") == 1 ? 3 : 1);
    }
  }

  // The draw the invoice's void took counts as voided for that invoice only.
  EXPECT_EQ(voids->VoidDraw(qvChoice(1), qvAlpha("ACME"), qvAlpha("C100"), date, sequence, qvAlpha("2001"), qvAlpha("1")),
            1);
  EXPECT_EQ(voids->VoidDraw(qvChoice(1), qvAlpha("ACME"), qvAlpha("C100"), date, sequence, qvAlpha("2002"), qvAlpha("1")),
            0);
  // Without an invoice number a draw can be voided once: draw 2 gives 1, the repeat gives 0, and a
  // draw that is not a number gives 0 as well.
  EXPECT_EQ(voids->VoidDraw(qvChoice(1), qvAlpha("ACME"), qvAlpha("C100"), date, sequence, qvAlpha(""), qvAlpha("2")), 1);
  EXPECT_EQ(voids->VoidDraw(qvChoice(1), qvAlpha("ACME"), qvAlpha("C100"), date, sequence, qvAlpha(""), qvAlpha("2")), 0);
  EXPECT_EQ(voids->VoidDraw(qvChoice(1), qvAlpha("ACME"), qvAlpha("C100"), date, sequence, qvAlpha(""), qvAlpha("x")), 0);
  EXPECT_EQ(voids->VoidDraw(qvChoice(1), qvAlpha("BRIGHT"), qvAlpha("C200"), date, sequence, qvAlpha("2002"), qvAlpha("1")),
            1);
  // It works in the other direction too: voiding the draw billed on invoice 2002 has set that
  // invoice to void.
  EXPECT_EQ(Find(Stored("BLI", 1), "BINV", "2002")->number("BSTAT"), 2);
}

TEST_F(BillingServer, AnInvoiceInUseIsNotVoidedAndTheUserIsTold) {
  // The invoice is read and held through a file opening of the test's own, which plays the other
  // user while the server tries to void it.
  xio_open_def def;
  ASSERT_EQ(xio_open_prenamed_def(&def, "BLI", 1, XIO_UPDATE), 0);
  ASSERT_EQ(xio_open_prenamed_file(&def, false), 0);
  x_value_def invoice = V("2002");
  xio_put_field(def.file, 1, xio_num(def.file, 2, 1, "BINV"), &invoice);
  ASSERT_EQ(xio_rd_record(def.file, 1, 0, 1), 0);  // held by another user of the file

  auto* voids = Query<IblVoid>(module_, IID_IblVoid);
  // Answer 0 is the refusal, as distinct from 1 for nothing to void, so the caller can stop its
  // own void.
  EXPECT_EQ(voids->VoidInvoice(qvAlpha("BRIGHT"), qvAlpha("2002"), qvDate(), qvNum<short>(1)), 0);
  ASSERT_NE(ui::LastMessage(), nullptr);
  EXPECT_EQ(ui::LastMessage()->text, "Invoice 2002 is in use in Billing and cannot be voided now. Try again later.");
  // The hold ends with the file, and then the stored status is read: still 1, so the refused void
  // wrote nothing to the invoice.
  xio_cls_file(def.file);
  EXPECT_EQ(Find(Stored("BLI", 1), "BINV", "2002")->number("BSTAT"), 1);
}

}  // namespace
}  // namespace bltest

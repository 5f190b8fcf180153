// Cash management: its class objects, bank accounts and the deposit register, as the
// receivables module reaches them through the module's class-object export.
#include "platform/control/control.h"
#include "platform/modules/modules.h"
#include "platform/ui/window.h"
#include "suite/interfaces/cashmgmt.h"
#include "tests/platform/modules/slots.h"
#include "tests/suite/servers.h"

namespace cmtest {
namespace {

using namespace servertest;

// Checks the cash management objects against a fixture company, from the positions of their
// operations to the rows that posting leaves in the register. The module is loaded, its
// class-object function is looked up by name, and one application, one bank account and one
// deposit object are made through it. The bank and application objects are then passed into the
// deposit's checks, so a test usually sets up the deposit, hands over the others and reads a
// result text. Posting needs a started application, and its outcome is read back from the stored
// rows.
TEST(CashManagementObjects, OperationsKeepTheirSlots) {
  // Callers reach an operation by its position, so a virtual function inserted before another
  // shifts the later numbers and breaks them. The gaps are positions this test does not pin:
  // Description at 2 and CashAccount at 6 leave 3 to 5 unchecked.
  EXPECT_EQ(qv_slot_of(&IcmApplication::Start), 0);
  EXPECT_EQ(qv_slot_of(&IcmApplication::Release), 1);
  EXPECT_EQ(qv_slot_of(&IcmApplication::Query), 2);
  EXPECT_EQ(qv_slot_of(&IcmApplication::PostDeposits), 3);
  EXPECT_EQ(qv_slot_of(&IcmBankAccount::Check), 0);
  EXPECT_EQ(qv_slot_of(&IcmBankAccount::Release), 1);
  EXPECT_EQ(qv_slot_of(&IcmBankAccount::Description), 2);
  EXPECT_EQ(qv_slot_of(&IcmBankAccount::CashAccount), 6);
  EXPECT_EQ(qv_slot_of(&IcmBankAccount::SetBankAccount), 24);
  EXPECT_EQ(qv_slot_of(&IcmBankAccount::AttachmentsExist), 26);
  EXPECT_EQ(qv_slot_of(&IcmBankAccount::HasAttachments), 27);
  EXPECT_EQ(qv_slot_of(&IcmBankAccount::ShowAttachments), 29);
  EXPECT_EQ(qv_slot_of(&IcmBankAccount::List), 32);
  EXPECT_EQ(qv_slot_of(&IcmBankAccount::Find), 36);
  EXPECT_EQ(qv_slot_of(&IcmBankAccount::Summary), 44);
  EXPECT_EQ(qv_slot_of(&IcmDeposit::Record), 0);
  EXPECT_EQ(qv_slot_of(&IcmDeposit::Release), 1);
  EXPECT_EQ(qv_slot_of(&IcmDeposit::SetDate), 3);
  EXPECT_EQ(qv_slot_of(&IcmDeposit::SetId), 4);
  EXPECT_EQ(qv_slot_of(&IcmDeposit::Validate), 6);
  EXPECT_EQ(qv_slot_of(&IcmDeposit::CheckSource), 7);
  EXPECT_EQ(qv_slot_of(&IcmDeposit::Update), 8);
  EXPECT_EQ(qv_slot_of(&IcmDepositRecord::CheckBatch), 2);
  EXPECT_EQ(qv_slot_of(&IcmDepositRecord::ApplicationName), 17);
  EXPECT_EQ(qv_slot_of(&IcmDepositRecord::Status), 22);
  EXPECT_EQ(qv_slot_of(&IcmDepositRecord::SetBankAccount), 24);
  EXPECT_EQ(qv_slot_of(&IcmDepositRecord::SetSourceApplication), 33);
  EXPECT_EQ(qv_slot_of(&IcmDepositRecord::IsUnknown), 50);
  EXPECT_EQ(qv_slot_of(&IcmDepositRecord::StatusText), 51);
}

// Gives each test a fresh fixture company, the loaded module and one object of the three classes.
// The company files are built before the module loads, and the class-object function is found
// before Make, which calls through it.
class CashManagement : public ServerTest {
 protected:
  void SetUp() override {
    BuildFrom(CM_FIXTURE);
    ASSERT_EQ(zd_load_dll("CM", "9.2.18.0", "AR", "CM", &module_), ZD_LOADED);
    get_ = reinterpret_cast<_qvcmdllgetclassobject_fn*>(zd_function_address("CM", CM_GET_CLASS_OBJECT));
    ASSERT_NE(get_, nullptr);
    application_ = Make<IcmApplication>(CLSID_cmApplication, IID_IcmApplication);
    bank_ = Make<IcmBankAccount>(CLSID_cmBankAccount, IID_IcmBankAccount);
    deposit_ = Make<IcmDeposit>(CLSID_cmDeposit, IID_IcmDeposit);
  }
  void TearDown() override {
    // The objects go first because their Release code lives in the module, which is let go last.
    application_->Release();
    bank_->Release();
    deposit_->Release();
    ServerTest::TearDown();
    zd_release_dll("CM", 2, &module_);
  }
  // Asks the export for an object and hands its reference to the caller, who must Release it. A
  // failed request is recorded and yields the null the pointer started with.
  template <class I>
  I* Make(const CLSID& clsid, const IID& iid) {
    void* object = nullptr;
    EXPECT_EQ(get_(clsid, iid, &object), S_OK);
    return static_cast<I*>(object);
  }
  // Sets the deposit object to a bank, date and id.
  IcmDepositRecord* Deposit(const char* bank, x_date_type date, const char* id) {
    // The bank is set on the record, but the date and ID on the deposit object; together they
    // identify one deposit. The single deposit object is reused, so a later call replaces these
    // three.
    deposit_->Record()->SetBankAccount(bank);
    deposit_->SetDate(date);
    deposit_->SetId(id);
    return deposit_->Record();
  }
  static void Interface(short create_entries) {
    xc_open_control_file(1);
    // The last member carries the setting under test: whether AR creates entries in CM.
    const xc_interface_def def{"AR", "CM", 1, 1, create_entries};
    xc_put_interface_def(&def);
    xc_wr_control_file();
    xc_cls_control_file();
  }

  void* module_ = nullptr;
  _qvcmdllgetclassobject_fn* get_ = nullptr;
  IcmApplication* application_ = nullptr;
  IcmBankAccount* bank_ = nullptr;
  IcmDeposit* deposit_ = nullptr;
};

// A known class asked for a foreign interface and an unknown class give different errors, and
// neither leaves a pointer behind. The module then declines to unload because the three objects
// from the setup are still alive.
TEST_F(CashManagement, TheExportMakesTheObjectsOfItsClassesOnly) {
  void* object = nullptr;
  EXPECT_EQ(get_(CLSID_cmDeposit, IID_IcmBankAccount, &object), E_NOINTERFACE);
  EXPECT_EQ(get_(qv_guid("{00000000-0000-0000-0000-000000000001}"), IID_IcmDeposit, &object),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(reinterpret_cast<HRESULT (*)()>(zd_function_address("CM", "qv_can_unload_now"))(), S_FALSE)
      << "its objects keep the module loaded";
}

TEST_F(CashManagement, TheApplicationStartsWhereCashManagementIsSetUp) {
  // Until Start succeeds the application answers 0, and the bank account refuses to work with it.
  EXPECT_EQ(application_->Query(CM_QUERY_DEPOSITS, 0), 0);
  EXPECT_FALSE(bank_->Check(application_));
  ASSERT_EQ(application_->Start(3002), 1);
  EXPECT_EQ(application_->Query(CM_QUERY_DEPOSITS, 0), 1);
  EXPECT_TRUE(bank_->Check(application_));
  EXPECT_TRUE(deposit_->Record()->CheckBatch(nullptr, application_, 1));

  xio_close_all();
  db::Company::open(folder_ / "without", db::FolderMissing::Create);
  // A second application object is used here, since the first has already started in the fixture
  // company. The new folder holds no cash management files, so Start answers 0.
  auto* elsewhere = Make<IcmApplication>(CLSID_cmApplication, IID_IcmApplication);
  EXPECT_EQ(elsewhere->Start(3002), 0);
  elsewhere->Release();
}

TEST_F(CashManagement, BankAccountsAreFoundByCodeOrFromTheWindow) {
  cmResult result;
  // With 0 as the second argument the code comes from the last one. Success makes FIRST the
  // current bank, which Description and CashAccount then answer for.
  ASSERT_TRUE(bank_->Find(&result, 0, 1, "FIRST"));
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(bank_->Description(), "First National checking");
  std::string account;
  EXPECT_EQ(bank_->CashAccount(&account, 1, 0), 0);
  EXPECT_EQ(account, "101000");  // as stored: unformatted

  EXPECT_FALSE(bank_->Find(&result, 0, 1, "OLD"));
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.text, "Bank OLD is inactive in Cash Management.");
  EXPECT_EQ(bank_->CashAccount(&account, 1, 0), XIO_NO_RECORD);  // no current bank after a refusal
  EXPECT_FALSE(bank_->Find(&result, 0, 1, "NOPE"));
  EXPECT_EQ(result.text, "Bank NOPE not found in Cash Management.");

  // The deposit window's bank field.
  const short window = CodeWindow("Deposit");
  const x_value_def typed = V("SECOND");
  xw_put_field(window, 1, &typed);
  // Now the code is empty and Find takes SECOND from the window's field.
  ASSERT_TRUE(bank_->Find(&result, 1, 1, ""));
  EXPECT_EQ(bank_->Description(), "Second Savings payroll");
  std::string summary;
  EXPECT_EQ(bank_->Summary(&summary, 0), 0);
  EXPECT_EQ(summary, "SECOND  Second Savings payroll");

  bool chosen = false;
  // List waits for the user, so it runs inside a command handler while the script plays the user's
  // part.
  ui::SetCommandHandler([&](short) {
    chosen = bank_->List(1, 1, "", 0);
    return true;
  });
  Play("command 1\nexpect window \"Banks\"\nexpect lines 1 3\nselect 1 1\nbutton OK\n");
  EXPECT_TRUE(chosen);
  x_value_def shown;
  xw_get_field(window, 1, &shown);
  EXPECT_STREQ(shown.alpha, "FIRST");
  EXPECT_EQ(bank_->Description(), "First National checking");
}

TEST_F(CashManagement, TheRegisterTellsWhatIsKnownOfADeposit) {
  struct Case {
    const char* bank;
    x_date_type date;
    const char* id;
    bool unknown;
    short status;
    std::string application, long_text, short_text;
    bool changeable;
  };
  // The last row shows that the date belongs to the key: D1 exists on March 1 but is unknown on
  // March 2. An unknown deposit has status 0, names CM as its application and may still be
  // changed.
  const Case cases[] = {
      {"FIRST", {2024, 3, 1}, "D1", false, CM_DEPOSIT_OUTSTANDING, "AR", "Outstanding", "", true},
      {"FIRST", {2024, 2, 1}, "D0", false, CM_DEPOSIT_CLEARED, "AR", "Cleared in CM on 02/10/2024", "c", false},
      {"SECOND", {2024, 1, 15}, "R1", false, CM_DEPOSIT_RECONCILED, "PR", "Reconciled in CM on 01/31/2024", "r", false},
      {"FIRST", {2024, 3, 2}, "D1", true, 0, "CM", "", "", true},
  };
  for (const Case& c : cases) {
    IcmDepositRecord* record = Deposit(c.bank, c.date, c.id);
    SCOPED_TRACE(c.id);
    EXPECT_EQ(record->IsUnknown(0), c.unknown);
    EXPECT_EQ(record->Status(), c.status);
    EXPECT_EQ(record->ApplicationName(), c.application);
    x_date_type on{};
    std::string text;
    // The number is the room for the text. With 40 the cleared deposit gives its full sentence,
    // with 8 just "c", while an outstanding one gives nothing in the short form. The return value
    // tells whether the deposit may change.
    EXPECT_EQ(record->StatusText(&on, 40, &text), c.changeable);
    EXPECT_EQ(text, c.long_text);
    record->StatusText(&on, 8, &text);
    EXPECT_EQ(text, c.short_text);
    cmResult result;
    // Update answers true when it refuses, hence the negation.
    EXPECT_EQ(deposit_->Update(&result, bank_), !c.changeable);
  }
  Deposit("FIRST", {2024, 2, 1}, "D0");
  cmResult result;
  deposit_->Update(&result, bank_);
  EXPECT_EQ(result.text, "The deposit has been cleared in Cash Management and can no longer be changed.");
}

TEST_F(CashManagement, ANewDepositIsValidatedForItsBankAndSource) {
  cmResult result;
  Deposit("FIRST", {2024, 4, 1}, "");
  // Validate answers true when the deposit is acceptable, the reverse of Update and CheckSource.
  EXPECT_FALSE(deposit_->Validate(&result, bank_, 0, 0));
  EXPECT_EQ(result.text, "A deposit needs a bank, a date and an ID.");
  Deposit("OLD", {2024, 4, 1}, "D9");
  EXPECT_FALSE(deposit_->Validate(&result, bank_, 0, 0));
  // The same code as when the bank object refuses an inactive bank.
  EXPECT_EQ(result.code, 2);
  Deposit("FIRST", {2024, 4, 1}, "D9");
  EXPECT_TRUE(deposit_->Validate(&result, bank_, 0, 0));

  deposit_->Record()->SetSourceApplication("AR");
  // False means no objection. After the control file is rewritten the same objects answer true, so
  // the setting is read at the time of the call.
  EXPECT_FALSE(deposit_->CheckSource(&result, bank_));
  Interface(0);  // receivables make no entries in cash management
  EXPECT_TRUE(deposit_->CheckSource(&result, bank_));
  EXPECT_EQ(result.text, "Cash Management takes no deposits from AR.");
}

TEST_F(CashManagement, PostedDepositsEnterTheRegisterAsOutstanding) {
  // D1 already stands in the register for this bank and date, while D2 is new; the two take
  // different paths through posting.
  arCmDeposit deposits[2] = {};
  put_text(deposits[0].bank, "FIRST");
  deposits[0].date = {2024, 3, 1};
  put_text(deposits[0].deposit_id, "D1");
  deposits[0].amount = 30000;
  put_text(deposits[1].bank, "SECOND");
  deposits[1].date = {2024, 3, 5};
  put_text(deposits[1].deposit_id, "D2");
  deposits[1].amount = 4500;
  for (arCmDeposit& d : deposits) {
    put_text(d.application, "AR");
    put_text(d.batch_id, "D0005");
  }
  EXPECT_EQ(application_->PostDeposits(deposits, 2), XIO_NOT_OPEN);  // not started
  ASSERT_EQ(application_->Start(3203), 1);

  ASSERT_EQ(xio_start_transaction(), 0);
  // PostDeposits does not commit by itself while the caller has a transaction open, so the
  // rollback leaves the three original rows.
  ASSERT_EQ(application_->PostDeposits(deposits, 2), 0);
  ASSERT_EQ(xio_rollback_transaction(), 0);  // the caller's transaction decides
  EXPECT_EQ(Stored("CMM", 2).size(), 3u);

  ASSERT_EQ(application_->PostDeposits(deposits, 2), 0);
  const auto all = Stored("CMM", 2);
  // Three rows became four, not five, because D1 was added to its existing row.
  ASSERT_EQ(all.size(), 4u);
  // The stored 120000 plus 30000. Had the rolled-back call left a trace, this would be 180000.
  EXPECT_EQ(Find(all, "DRID", "D1")->number("DRAMT"), 150000);
  const Row* added = Find(all, "DRID", "D2");
  EXPECT_EQ(added->number("DRAMT"), 4500);
  EXPECT_EQ(added->number("DRSTAT"), CM_DEPOSIT_OUTSTANDING);
  EXPECT_EQ(added->text("DRSRC"), "AR");
  EXPECT_EQ(added->text("DRBATCH"), "D0005");
}

}  // namespace
}  // namespace cmtest

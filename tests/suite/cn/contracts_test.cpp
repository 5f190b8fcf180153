// The contracts server: its module object, tables and posting batch, as the receivables
// module reaches them through the component model.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/fatal.h"
#include "platform/control/control.h"
#include "platform/print/printer.h"
#include "suite/interfaces/contracts.h"
#include "tests/platform/modules/slots.h"
#include "tests/suite/servers.h"

namespace cntest {
namespace {

using namespace servertest;

// Drives the contracts server through the interfaces of one module object: registering file use,
// validating codes, reading tables, running lookups and posting entries. The fixture initializes
// the server, creates the module object and queries it for whatever interface a test needs.
// Results come back as HRESULTs, where S_FALSE is a plain "no" and error codes mean the question
// could not be answered. The posting test follows a batch from Begin through PostEntries and
// SendKeys to End, and compares the stored rows after the steps that matter.
TEST(ContractsInterfaces, OperationsKeepTheirNumbers) {
  // The three operations of IUnknown take slots 0 to 2, so an interface's own begin at 3, as
  // Begin, Show and Table do. A higher number, such as 5 for Ready, means other operations stand
  // before it.
  EXPECT_EQ(qv_slot_of(&IcnStatus::Ready), 5);
  EXPECT_EQ(qv_slot_of(&IcnFileUse::Register), 4);
  EXPECT_EQ(qv_slot_of(&IcnFileUse::RegisterForReading), 5);
  EXPECT_EQ(qv_slot_of(&IcnFileUse::Withdraw), 7);
  EXPECT_EQ(qv_slot_of(&IcnFileUse::WithdrawForReading), 8);
  EXPECT_EQ(qv_slot_of(&IcnFileUse::InUse), 11);
  EXPECT_EQ(qv_slot_of(&IcnFileUse::HasStatus), 12);
  EXPECT_EQ(qv_slot_of(&IcnBatch::Begin), 3);
  EXPECT_EQ(qv_slot_of(&IcnBatch::End), 4);
  EXPECT_EQ(qv_slot_of(&IcnBatch::SendKeys), 39);
  EXPECT_EQ(qv_slot_of(&IcnLookup::Show), 3);
  EXPECT_EQ(qv_slot_of(&IcnValidation::Validate), 3);
  EXPECT_EQ(qv_slot_of(&IcnTables::Table), 3);
  EXPECT_EQ(qv_slot_of(&IcnFieldList::Add), 3);
  EXPECT_EQ(qv_slot_of(&IcnRecord::Get), 3);
  EXPECT_EQ(qv_slot_of(&IcnRecord::Set), 4);
  EXPECT_EQ(qv_slot_of(&IcnRecord::Read), 5);
}

// Holds an initialized server and its module object for each test. No test calls Release: objects
// go through Hold and Query of the base class, whose TearDown runs before the server is
// terminated.
class ContractsServer : public ServerTest {
 protected:
  void SetUp() override {
    BuildFrom(CN_FIXTURE);
    ASSERT_EQ(InitializeServer(CLSID_ContractsServer, "CN", 1, "AR", "CN", "9.2.18.0"), 1);
    module_ = Hold(CreateInstance(CLSID_ContractsServer, "CN"));
    ASSERT_NE(module_, nullptr);
    files_ = query<IcnFileUse>(IID_IcnFileUse);
  }
  void TearDown() override {
    ServerTest::TearDown();
    TerminateServer(CLSID_ContractsServer);
  }

  // Asks the module object unless another source is given, such as a table object that offers its
  // own interfaces.
  template <class I>
  I* query(const IID& iid, IUnknown* from = nullptr) {
    return Query<I>(from ? from : module_, iid);
  }

  IUnknown* module_ = nullptr;
  // Queried once in SetUp, so a test's registrations and withdrawals go through the same pointer.
  IcnFileUse* files_ = nullptr;
};

// Follows two tasks through registering, checking and withdrawing. Registrations are kept by task,
// by file code and by whether the file is to be read or updated, and a withdrawal must match the
// way the task registered.
TEST_F(ContractsServer, TasksRegisterTheirUseOfAFileCode) {
  EXPECT_EQ(files_->HasStatus("CNC", CN_STATUS_ACTIVE), S_OK);
  EXPECT_EQ(files_->HasStatus("CNC", CN_STATUS_INACTIVE), S_FALSE);
  EXPECT_EQ(files_->InUse(3101, "CNC", 0), CN_E_NOT_AVAILABLE);

  ASSERT_EQ(files_->Register(3101, "CNC", 0, 0, ""), S_OK);
  // Lower case is accepted here, and the withdrawal below finds the registration under "CNC".
  ASSERT_EQ(files_->RegisterForReading(3002, "cnc", 0, 0, ""), S_OK);
  EXPECT_EQ(files_->InUse(3101, "CNC", 0), S_OK);
  // Task 3101 registered CNC, which gives it nothing for CNT.
  EXPECT_EQ(files_->InUse(3101, "CNT", 0), CN_E_NOT_AVAILABLE);

  EXPECT_EQ(files_->Withdraw(3002, "CNC", 0), CN_E_NOT_REGISTERED);  // it registered to read
  EXPECT_EQ(files_->WithdrawForReading(3002, "CNC", 0), S_OK);
  EXPECT_EQ(files_->Withdraw(3101, "CNC", 0), S_OK);
  EXPECT_EQ(files_->Withdraw(3101, "CNC", 0), CN_E_NOT_REGISTERED);
  EXPECT_EQ(files_->InUse(3101, "CNC", 0), CN_E_NOT_AVAILABLE);

  EXPECT_EQ(files_->Register(3101, "CNA", 0, 0, ""), CN_E_NOT_AVAILABLE);  // not a file of this module
}

TEST_F(ContractsServer, AFileHeldForOneTaskIsRefusedToOthers) {
  // The fourth argument asks to hold the file alone. It works both ways: others are kept out while
  // it lasts, and it is refused while another task has the file.
  ASSERT_EQ(files_->Register(3203, "CNT", 0, 1, "<303> <309P>"), S_OK);
  EXPECT_EQ(files_->Register(3101, "CNT", 0, 0, "<303> <309P>"), CN_E_REFUSED);
  ASSERT_NE(ui::LastMessage(), nullptr);
  EXPECT_EQ(ui::LastMessage()->text,
            "The file of contract prepayments is being used by another task and cannot be opened now.");
  EXPECT_EQ(files_->Register(3203, "CNT", 0, 1, ""), S_OK);  // the holder itself again
  // The holder registered twice, yet one withdrawal frees the file for task 3101 on the next line.
  // Repeated registrations by the holder are therefore not counted.
  ASSERT_EQ(files_->Withdraw(3203, "CNT", 0), S_OK);
  EXPECT_EQ(files_->Register(3101, "CNT", 0, 0, ""), S_OK);
  EXPECT_EQ(files_->Register(3203, "CNT", 0, 1, "<303> <309P>"), CN_E_REFUSED);  // not while others use it
  EXPECT_EQ(files_->Withdraw(3101, "CNT", 0), S_OK);
}

// Takes away the installation first and the files second, so that each cause is seen alone.
TEST_F(ContractsServer, WithoutItsFilesOrInstallationNothingIsActive) {
  xc_open_control_file(1);
  xc_put_appl_installed("CN", 0);
  xc_wr_control_file();
  EXPECT_EQ(files_->HasStatus("CNC", CN_STATUS_INACTIVE), S_OK);
  EXPECT_EQ(files_->Register(3101, "CNC", 0, 0, ""), CN_E_NOT_AVAILABLE);
  // The installation is restored before the files are taken away; otherwise the checks below would
  // pass for the first reason.
  xc_put_appl_installed("CN", 1);
  xc_wr_control_file();
  xc_cls_control_file();

  xio_close_all();
  db::Company::open(folder_ / "empty", db::FolderMissing::Create);
  // Ready still answers S_OK in an empty company, because it does not depend on the files. Whoever
  // needs the files has to ask HasStatus or handle the error of the call itself.
  EXPECT_EQ(query<IcnStatus>(IID_IcnStatus)->Ready(), S_OK);
  EXPECT_EQ(files_->HasStatus("CNT", CN_STATUS_ACTIVE), S_FALSE);
  const x_value_def contract[] = {V("C100")};
  // Without files the answer is an error and not S_FALSE, which would claim that the contract was
  // looked up and not found.
  EXPECT_EQ(query<IcnValidation>(IID_IcnValidation)->Validate(CN_VALID_CONTRACT, 1, contract), CN_E_NOT_AVAILABLE);
  EXPECT_EQ(query<IcnBatch>(IID_IcnBatch)->Begin(3203, 1, 1, 0), CN_E_NOT_AVAILABLE);
}

TEST_F(ContractsServer, ValidationAnswersEachKind) {
  auto* validation = query<IcnValidation>(IID_IcnValidation);
  struct Case {
    short kind;
    std::vector<std::string> values;
    HRESULT expected;
  };
  // C100 belongs to ACME and C200 to BRIGHT, so the same code passes or fails with the customer
  // given. A code too long for the field is simply not found, while a missing value or an unknown
  // kind is an invalid argument.
  const Case cases[] = {
      {CN_VALID_CONTRACT, {"C100"}, S_OK},
      {CN_VALID_CONTRACT, {"C999"}, S_FALSE},
      {CN_VALID_CONTRACT, {"A CODE LONGER THAN ANY"}, S_FALSE},
      {CN_VALID_CUSTOMER_CONTRACT, {"C100", "ACME"}, S_OK},
      {CN_VALID_CUSTOMER_CONTRACT, {"C200", "ACME"}, S_FALSE},
      {CN_VALID_ITEM, {"C100", "2"}, S_OK},
      {CN_VALID_ITEM, {"C200", "2"}, S_FALSE},
      {CN_VALID_CUSTOMER_ITEM, {"C200", "1", "BRIGHT"}, S_OK},
      {CN_VALID_CUSTOMER_ITEM, {"C200", "1", "ACME"}, S_FALSE},
      {CN_VALID_CUSTOMER_ITEM, {"C200", "1"}, E_INVALIDARG},
      {9, {"C100"}, E_INVALIDARG},
  };
  for (const Case& c : cases) {
    std::vector<x_value_def> values;
    // Item numbers travel as text like the other codes, and the vector keeps the values alive
    // during the call.
    for (const auto& v : c.values) values.push_back(V(v));
    EXPECT_EQ(validation->Validate(c.kind, static_cast<short>(values.size()), values.data()), c.expected)
        << "kind " << c.kind << " " << c.values[0];
  }
}

// A table object is used in a fixed order: name the fields, set the key, read, then get the
// values.
TEST_F(ContractsServer, TablesReadTheRecordWhoseKeyWasSet) {
  auto* tables = query<IcnTables>(IID_IcnTables);
  IUnknown* contracts = nullptr;
  ASSERT_EQ(tables->Table(CN_TABLE_CONTRACTS, &contracts), S_OK);
  Hold(contracts);
  auto* fields = query<IcnFieldList>(IID_IcnFieldList, contracts);
  auto* record = query<IcnRecord>(IID_IcnRecord, contracts);
  EXPECT_EQ(fields->Add("CCC"), S_OK);
  EXPECT_EQ(fields->Add("CCDESC"), S_OK);
  EXPECT_EQ(fields->Add("NOSUCH"), E_INVALIDARG);

  // One variable carries values in and out. Get overwrites it, so it must be filled again before
  // the next Set.
  x_value_def value = V("C300");
  ASSERT_EQ(record->Set("CCC", &value), S_OK);
  ASSERT_EQ(record->Read(0, 1), S_OK);
  ASSERT_EQ(record->Get("CCDESC", &value), S_OK);
  EXPECT_STREQ(value.alpha, "Harbour car park");
  EXPECT_EQ(record->Get("CCPREFX", &value), E_INVALIDARG);  // not in the field list
  value = V("C999");
  record->Set("CCC", &value);
  EXPECT_EQ(record->Read(0, 1), S_FALSE);

  IUnknown* items = nullptr;
  // The items table is reached through the contracts table object. It offers no tables of its own,
  // so the nesting ends there.
  ASSERT_EQ(query<IcnTables>(IID_IcnTables, contracts)->Table(CN_TABLE_ITEMS, &items), S_OK);
  Hold(items);
  void* none = nullptr;
  EXPECT_EQ(items->QueryInterface(IID_IcnTables, &none), E_NOINTERFACE);
  auto* item_fields = query<IcnFieldList>(IID_IcnFieldList, items);
  auto* item = query<IcnRecord>(IID_IcnRecord, items);
  // The two key fields are listed along with the fields to be read.
  for (const char* name : {"IIC", "IICI", "IIDESC", "IIRPCT"}) ASSERT_EQ(item_fields->Add(name), S_OK);
  value = V("C100");
  // An item is found by contract and item code together, so both must be set before Read.
  item->Set("IIC", &value);
  value = V("1");
  item->Set("IICI", &value);
  ASSERT_EQ(item->Read(0, 1), S_OK);
  item->Get("IIDESC", &value);
  EXPECT_STREQ(value.alpha, "Foundations");
  item->Get("IIRPCT", &value);
  EXPECT_EQ(value.number, 10000);
}

TEST_F(ContractsServer, LookupsListTheContractsAndItemsOfTheirKeys) {
  auto* lookup = query<IcnLookup>(IID_IcnLookup);
  HRESULT answer = E_FAIL;
  x_value_def code;
  x_clear_value(code);
  std::vector<x_value_def> keys;
  short kind = 0;
  // The handler captures by reference and reads kind and keys when the command runs, so one
  // handler serves the lookups below with whatever was assigned last.
  ui::SetCommandHandler([&](short) {
    answer = lookup->Show(kind, static_cast<short>(keys.size()), keys.data(), &code);
    return true;
  });

  kind = CN_LOOKUP_CUSTOMER_CONTRACTS;
  keys = {V("ACME")};
  Play("command 1\nexpect window \"Contracts\"\nexpect lines 1 2\nexpect line 1 2 \"C300  Harbour car park\"\n"
       "select 1 2\nbutton OK\n");
  EXPECT_EQ(answer, S_OK);
  EXPECT_STREQ(code.alpha, "C300");

  kind = CN_LOOKUP_CUSTOMER_ITEMS;
  keys = {V("ACME"), V("C100")};
  // Leaving the list with Escape gives S_FALSE, the same answer as an empty list.
  Play("command 1\nexpect window \"Contract Items\"\nexpect lines 1 2\nkey Escape\n");
  EXPECT_EQ(answer, S_FALSE);
  keys = {V("BRIGHT"), V("C100")};  // not the customer's contract: nothing to list
  // With nothing to list no window opens at all, and the script would fail if one did.
  Play("command 1\nexpect window none\n");
  EXPECT_EQ(answer, S_FALSE);

  kind = CN_LOOKUP_CONTRACTS;
  // No keys means a count of 0 and the full list of three contracts.
  keys = {};
  Play("command 1\nexpect lines 1 3\nselect 1 2\nbutton OK\n");
  EXPECT_STREQ(code.alpha, "C200");
}

// Follows entries from recording to confirmation. PostEntries needs a Begin first, a second Begin
// is refused while the batch is open, and a call with a bad entry must leave nothing behind.
TEST_F(ContractsServer, ABatchRecordsEntriesAgainstContractsUntilTheirBatchesAreConfirmed) {
  auto* batch = query<IcnBatch>(IID_IcnBatch);
  // Since each query gives a new object, the begun state belongs to the pointer and not to the
  // module.
  EXPECT_NE(static_cast<void*>(batch), static_cast<void*>(query<IcnBatch>(IID_IcnBatch)))
      << "a fresh batch at every query";
  EXPECT_EQ(batch->PostEntries(nullptr, 0), E_UNEXPECTED);
  ASSERT_EQ(batch->Begin(3203, 1, 1, 0), S_OK);
  EXPECT_EQ(batch->Begin(3203, 1, 1, 0), E_UNEXPECTED);

  arCnEntry entries[2] = {};
  for (arCnEntry& e : entries) {
    put_text(e.contract, "C100");
    put_text(e.customer, "ACME");
    put_text(e.document, "1001");
    put_text(e.application, "AR");
    put_text(e.batch_id, "B0001");
    e.source = 2;
    e.date = {2024, 3, 1};
  }
  put_text(entries[0].item, "1");
  // The first entry names item 1, so it raises both the item and its contract. The second has no
  // item and raises the contract's prepayment alone.
  entries[0].billed = 100000;
  entries[0].retainage = 10000;
  entries[1].prepayment = 5000;  // for the contract as a whole
  ASSERT_EQ(batch->PostEntries(entries, 2), S_OK);

  // A copy that differs in the item alone, so the refusal can come from nothing else.
  arCnEntry unknown = entries[0];
  put_text(unknown.item, "9");
  EXPECT_EQ(batch->PostEntries(&unknown, 1), CN_E_NOT_AVAILABLE);

  const auto contracts = Stored("CNC", 1);
  EXPECT_EQ(Find(contracts, "CCC", "C100")->number("CCBILLD"), 100000);
  EXPECT_EQ(Find(contracts, "CCC", "C100")->number("CCRETHD"), 10000);
  EXPECT_EQ(Find(contracts, "CCC", "C100")->number("CCPPAMT"), 5000);
  const auto items = Stored("CNC", 2);
  EXPECT_EQ(Find(items, "IIDESC", "Foundations")->number("IIBILLD"), 100000);
  // The contract's other item stays at 0, which shows that billing went to the item named.
  EXPECT_EQ(Find(items, "IIDESC", "Framing")->number("IIBILLD"), 0);
  auto entries_kept = Stored("CNT", 1);
  ASSERT_EQ(entries_kept.size(), 2u) << "the refused call kept nothing";
  EXPECT_EQ(entries_kept[1].number("NLINE"), 2);
  for (const Row& r : entries_kept) EXPECT_EQ(r.number("NSTAT"), 1);

  // Each batch confirmed is logged; the journal the request names gets nothing of it.
  const std::string log = (std::filesystem::path(::testing::TempDir()) / "cn_confirmed.log").string();
  // Lines left by an earlier run could satisfy the search for the confirmation below.
  std::filesystem::remove(log);
  x_log_to_file(log);
  const short printer = xp_open_printer({"Posting", "Posting", XP_WIDE, false});
  const cnReportRequest report{1, printer};
  // Entries are picked by application and batch ID. Both carry AR and B0001, so their status goes
  // from 1 to 2 and the log counts two.
  ASSERT_EQ(batch->SendKeys({{"AR", "B0001"}}, &report), S_OK);
  x_log_to_file("");
  for (const Row& r : Stored("CNT", 1)) EXPECT_EQ(r.number("NSTAT"), 2);
  std::string where;
  // The printer is closed before its output is read, and closing it also tells where the output
  // went.
  ASSERT_EQ(xp_close_printer(printer, &where), XP_READY) << where;
  std::ifstream printed(where);
  std::stringstream text;
  text << printed.rdbuf();
  EXPECT_EQ(text.str().find("contract entries confirmed"), std::string::npos) << text.str();
  std::ifstream logged(log);
  std::stringstream lines;
  lines << logged.rdbuf();
  EXPECT_NE(lines.str().find("Batch AR B0001: 2 contract entries confirmed"), std::string::npos) << lines.str();
  std::filesystem::remove(log);
  EXPECT_EQ(batch->End(), S_OK);

  // Without entries to create, a batch takes entries and records nothing.
  auto* quiet = query<IcnBatch>(IID_IcnBatch);
  ASSERT_EQ(quiet->Begin(3203, 0, 0, 0), S_OK);
  EXPECT_EQ(quiet->PostEntries(entries, 1), S_OK);
  EXPECT_EQ(Stored("CNT", 1).size(), 2u);
  quiet->End();

  // Inside the caller's transaction a refused call takes back its own writes, and only those.
  auto* inside = query<IcnBatch>(IID_IcnBatch);
  ASSERT_EQ(inside->Begin(3203, 1, 1, 0), S_OK);
  ASSERT_EQ(xio_start_transaction(), 0);
  ASSERT_EQ(inside->PostEntries(&entries[1], 1), S_OK);  // the caller's own work
  const arCnEntry refused[2] = {entries[0], unknown};    // the first is recorded before the second fails
  EXPECT_EQ(inside->PostEntries(refused, 2), CN_E_NOT_AVAILABLE);
  // The refused call did not end or spoil the transaction, so the caller can still commit its own
  // work.
  ASSERT_EQ(xio_commit_transaction(), 0);
  const auto after = Stored("CNC", 1);
  // Still 100000 and not 200000, since the first entry of the refused pair was taken back.
  EXPECT_EQ(Find(after, "CCC", "C100")->number("CCBILLD"), 100000);
  // The 5000 from the first batch and 5000 from the caller's accepted call. The entry rows
  // likewise go from two to three.
  EXPECT_EQ(Find(after, "CCC", "C100")->number("CCPPAMT"), 10000);
  EXPECT_EQ(Stored("CNT", 1).size(), 3u);
  inside->End();
}

}  // namespace
}  // namespace cntest

// The module's contracts client against the contracts server, and its reduced way without one.
#include "app/contracts.h"
#include "platform/control/control.h"
#include "platform/ui/window.h"
#include "suite/interfaces/wire.h"
#include "tests/suite/servers.h"

namespace contractstest {
namespace {

using namespace servertest;

class Contracts : public ServerTest {
 protected:
  void SetUp() override {
    BuildFrom(CN_FIXTURE);
    ASSERT_EQ(InitializeServer(CLSID_ContractsServer, "CN", 1, "AR", "CN", "9.2.18.0"), 1);
    // Set only once the server runs, so the tear-down does not terminate one that never started.
    started_ = true;
  }
  void TearDown() override {
    // The client must let go of the server's objects before the server is terminated.
    client_.reset();
    ServerTest::TearDown();
    if (started_) TerminateServer(CLSID_ContractsServer);
    unsetenv("AR_MODULE_DIR");
  }
  // Made at first use rather than in SetUp, so a test can stop or replace the server before the
  // client opens.
  ContractInterface& Client() {
    if (!client_) {
      client_ = std::make_unique<ContractInterface>();
      client_->Open(3101);
    }
    return *client_;
  }
  // The id and text of the message shown last, and forgets it.
  std::pair<long, std::string> Shown() {
    const ui::Message* m = ui::LastMessage();
    // The pair owns a copy of the text, as the reset below forgets the message.
    std::pair<long, std::string> shown = m ? std::pair{m->id, m->text} : std::pair{0L, std::string()};
    ui::Reset();
    ui::SetBackground(true);
    return shown;
  }
  // A window with a code field 1 holding text.
  static short Window(const char* text) {
    const short window = CodeWindow("Entry");
    const x_value_def value = V(text);
    xw_put_field(window, 1, &value);
    return window;
  }
  static void SetInterface(bool on) {
    xc_open_control_file(1);
    const xc_interface_def def{"AR", "CN", 0, 0, 0};
    on ? xc_activate_interface(&def) : xc_deactivate_interface(&def);
    // The switch is changed in the open control file and has to be written before the file is
    // closed.
    xc_wr_control_file();
    xc_cls_control_file();
  }

  std::unique_ptr<ContractInterface> client_;
  bool started_ = false;
};

// An open client is not enough for statuses and reads: they answer 0 or false until WriteEntry has
// registered a file use. WriteEntry gives 0 when the use is granted and 3 when it is not.
TEST_F(Contracts, HasStatusAnswersOnlyOnceAFileUseCallTookTheInterface) {
  ContractInterface& client = Client();
  ASSERT_TRUE(client.IsOpen());
  EXPECT_TRUE(client.CheckServer());
  EXPECT_FALSE(client.HasStatus("CNC", "Active"));
  x_value_def value;
  EXPECT_EQ(client.ReadContract("C100", "CCDESC", &value), 0);  // reads need it

  EXPECT_EQ(client.WriteEntry(3101, "CNC", 0, 0, ""), 0);
  EXPECT_TRUE(client.HasStatus("CNC", "Active"));
  EXPECT_TRUE(client.EntryExists(3101, "CNC", 0));
  EXPECT_EQ(client.ReadContract("C100", "CCDESC", &value), 1);
  // Posting withdraws the entry that WriteEntry made. A second withdrawal finds nothing and still
  // answers 0, so callers may repeat it.
  EXPECT_EQ(client.PostEntry(3101, "CNC", 0, 0, "", false, false), 0);
  EXPECT_FALSE(client.EntryExists(3101, "CNC", 0));
  EXPECT_EQ(client.PostEntry(3101, "CNC", 0, 0, "", false, false), 0);  // nothing left to withdraw
  EXPECT_EQ(client.WriteEntry(3101, "CNA", 0, 0, ""), 3);
}

// ValidateContract answers whether the entry may go on, and ValidationOutcome keeps the reason, so
// a caller can tell an unknown contract from one of another customer. An empty customer skips the
// comparison, as C200 shows.
TEST_F(Contracts, ValidationTellsNotFoundFromAnotherCustomersContract) {
  ContractInterface& client = Client();  // no file use registered: the validation still asks
  struct Case {
    const char* customer;
    std::string contract;
    short answer;
    short outcome;
    long message;
    std::string text;
  };
  const Case cases[] = {
      {"ACME", "C100", 1, AR_CONTRACT_VALID, 0, ""},
      {"BRIGHT", "C100", 0, AR_CONTRACT_OF_ANOTHER_CUSTOMER, 10063, "Customer BRIGHT is not the customer of contract C100."},
      {"ACME", "C999", 0, AR_CONTRACT_NOT_FOUND, 10060, "Contract C999 not found."},
      {"", "C200", 1, AR_CONTRACT_VALID, 0, ""},
      {"ACME", "", 1, AR_CONTRACT_VALID, 10061, "A contract must be entered."},
  };
  for (const Case& c : cases) {
    // The call takes a pointer and may write the stored spelling back, so it works on a copy of
    // the constant case.
    std::string contract = c.contract;
    EXPECT_EQ(client.ValidateContract(0, 0, c.customer, &contract, true, true), c.answer) << c.contract;
    EXPECT_EQ(client.ValidationOutcome(), c.outcome) << c.contract;
    EXPECT_EQ(Shown(), (std::pair{c.message, c.text})) << c.contract;
  }
  std::string quiet = "C999";
  // The last argument turns the message off; the answer stays 0.
  EXPECT_EQ(client.ValidateContract(0, 0, "ACME", &quiet, true, false), 0);
  EXPECT_EQ(Shown().first, 0);

  // From a panel field: the stored code goes back into it, which stays marked as changed.
  const short window = Window("C300");
  xw_field_def def{};
  xw_get_field_def(window, 1, &def);
  // Marked by hand beforehand, so the check at the end shows that putting the code back did not
  // clear the mark.
  def.changed = 1;
  xw_chg_field(window, 1, &def);
  EXPECT_EQ(client.ValidateContract(window, 1, "ACME", nullptr, false, true), 1);
  xw_get_field_def(window, 1, &def);
  EXPECT_EQ(def.changed, 1);
}

TEST_F(Contracts, ItemValidationGivesTheModulesSpellingAndSaysWhatIsWrong) {
  ContractInterface& client = Client();
  std::string item = "1";
  EXPECT_EQ(client.ValidateItem(0, 0, "ACME", "C100", &item, false, true), 1);
  EXPECT_EQ(item, "1");
  // Set again before each call, because the validation may replace the text with the module's
  // spelling.
  item = "9";
  EXPECT_EQ(client.ValidateItem(0, 0, "ACME", "C100", &item, false, true), 0);
  EXPECT_EQ(Shown(), (std::pair{10062L, std::string("Contract item 9 not found for contract C100.")}));
  // Item 1 is there in C200 as well, so what fails is the customer. The message then names both
  // contract and item.
  item = "1";
  EXPECT_EQ(client.ValidateItem(0, 0, "ACME", "C200", &item, false, true), 0);
  EXPECT_EQ(Shown(), (std::pair{10065L, std::string("Customer ACME is not the customer of contract C200 with "
                                                    "contract item 1.")}));
  EXPECT_EQ(client.ValidationOutcome(), AR_CONTRACT_VALID);  // items leave the contract's outcome
}

// The client keeps the contract it read last and answers from it while the key stays the same. A
// change made by another user therefore shows only after a different contract has been asked for.
TEST_F(Contracts, ARecordIsReadAgainOnlyForAnotherKey) {
  ContractInterface& client = Client();
  ASSERT_EQ(client.WriteEntry(3101, "CNC", 0, 0, ""), 0);
  x_value_def value;
  ASSERT_EQ(client.ReadContract("C100", "CCDESC", &value), 1);
  EXPECT_STREQ(value.alpha, "Harbour offices");

  xio_open_def def;  // another user renames the contract
  ASSERT_EQ(xio_open_prenamed_def(&def, "CNC", 1, XIO_UPDATE), 0);
  ASSERT_EQ(xio_open_prenamed_file(&def, false), 0);
  x_value_def key = V("C100"), description = V("Harbour offices, phase 2");
  // The key has to be in the record area before the read, and the record has to be read before its
  // description is replaced, so that the other fields keep their stored values.
  xio_put_field(def.file, 1, xio_num(def.file, 2, 1, "CCC"), &key);
  ASSERT_EQ(xio_rd_record(def.file, 1, 0, 1), 0);
  xio_put_field(def.file, 1, xio_num(def.file, 2, 1, "CCDESC"), &description);
  ASSERT_EQ(xio_rep_record(def.file, 1), 0);
  xio_cls_file(def.file);

  ASSERT_EQ(client.ReadContract("C100", "CCDESC", &value), 1);
  EXPECT_STREQ(value.alpha, "Harbour offices") << "the same contract is not read again";
  // The failed read still displaces the contract that was held, which is why the next read of C100
  // goes to the file and finds the new description.
  EXPECT_EQ(client.ReadContract("C999", "CCDESC", &value), 0);
  ASSERT_EQ(client.ReadContract("C100", "CCDESC", &value), 1);
  EXPECT_STREQ(value.alpha, "Harbour offices, phase 2");

  std::string text = "unchanged";
  // On an unknown contract the prefix leaves the caller's text alone, whereas the two description
  // calls put a "not found" text in its place.
  client.ContractPrefix("C999", &text);
  EXPECT_EQ(text, "unchanged");
  client.ContractPrefix("C100", &text);
  EXPECT_EQ(text, "10");
  client.ContractDescription("C999", &text);
  EXPECT_EQ(text, "Contract not found");
  client.ItemDescriptionText("C100", "2", &text);
  EXPECT_EQ(text, "Framing");
  client.ItemDescriptionText("C100", "9", &text);
  EXPECT_EQ(text, "Contract Item not found");
  const char* names[] = {"IIJOB", "IIRPCT"};
  x_value_def values[2];
  // The values come back in the order of the names: values[0] is IIJOB and values[1] is IIRPCT.
  ASSERT_EQ(client.ReadItemFields("C100", "1", names, 2, values), 1);
  EXPECT_STREQ(values[0].alpha, "J100");
  EXPECT_EQ(values[1].number, 10000);
}

TEST_F(Contracts, BatchKeysGoToTheBatchOnlyWhenThereAreAny) {
  ContractInterface& client = Client();
  ASSERT_EQ(client.BeginBatch(3203), 1);
  ASSERT_NE(client.batch, nullptr);
  client.batch->End();  // from here the server refuses any keys it is sent
  // An ended batch would refuse keys, so the 1 proves that the server was not called. The 0 for a
  // list of one entry shows that those keys were sent.
  EXPECT_EQ(client.SendBatchKeys(nullptr, nullptr), 1) << "an empty list calls nothing";
  arBatchListEntry entry{};
  // Copied without a terminating zero; the braces above have already zeroed the rest of the entry.
  std::memcpy(entry.application, "AR", 2);
  std::memcpy(entry.batch_id, "B0001", 5);
  EXPECT_EQ(client.SendBatchKeys(&entry, nullptr), 0);
  client.EndBatch();
  EXPECT_EQ(client.batch, nullptr);
  // The same entry that was refused a moment ago is now accepted, because without a batch nothing
  // is sent.
  EXPECT_EQ(client.SendBatchKeys(&entry, nullptr), 1);  // no batch
}

TEST_F(Contracts, WithoutTheInterfaceOrTheServerEveryOperationAnswersItsDefault) {
  // Shared by both ways of having no contracts: the interface switched off, and the interface on
  // with no server running. File uses, batches and validations answer as granted so that work goes
  // on, while questions and reads answer no.
  const auto expect_defaults = [&](ContractInterface& client) {
    EXPECT_FALSE(client.IsOpen());
    EXPECT_EQ(client.WriteEntry(3101, "CNC", 0, 0, ""), 0);
    EXPECT_EQ(client.PostEntry(3101, "CNT", 0, 0, "", true, false), 0);
    EXPECT_FALSE(client.EntryExists(3101, "CNC", 0));
    EXPECT_FALSE(client.HasStatus("CNC", "Active"));
    EXPECT_EQ(client.BeginBatch(3203), 1);
    EXPECT_EQ(client.SendBatchKeys(nullptr, nullptr), 1);
    std::string code = "C999";
    // With a server C999 is not found and the answer is 0. Here any code passes, and without a
    // message.
    EXPECT_EQ(client.ValidateContract(0, 0, "ACME", &code, true, true), 1);
    EXPECT_EQ(client.ValidateItem(0, 0, "ACME", "C999", &code, true, true), 1);
    EXPECT_EQ(client.LookupContract("ACME", &code, 0), 0);
    x_value_def value;
    EXPECT_EQ(client.ReadContract("C100", "CCDESC", &value), 0);
    std::string text = "unchanged";
    client.ContractDescription("C100", &text);
    client.ItemDescriptionText("C100", "1", &text);
    // Neither call touches the text, not even with the "not found" wording they use when a server
    // is there.
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(Shown().first, 0);
  };
  SetInterface(false);
  ContractInterface off;
  EXPECT_FALSE(off.InterfaceActive());
  // Open answers 1 here although nothing was opened, so a caller has to ask IsOpen to learn which
  // way the client works.
  EXPECT_EQ(off.Open(3101), 1);
  expect_defaults(off);

  SetInterface(true);
  TerminateServer(CLSID_ContractsServer);  // the contracts module is not running
  // Keeps the tear-down from terminating the server a second time.
  started_ = false;
  ContractInterface absent;
  EXPECT_TRUE(absent.InterfaceActive());
  EXPECT_EQ(absent.Open(3101), 1);
  expect_defaults(absent);
}

TEST_F(Contracts, AFileUseTheServerFailsToGrantIsNotGranted) {
  TerminateServer(CLSID_ContractsServer);
  // The directory must be set before the server is initialized, since that is when the module is
  // looked for. started_ is still true from SetUp, so the tear-down terminates this server
  // instead.
  setenv("AR_MODULE_DIR", CONTRACTS_DOUBLE_DIR, 1);
  ASSERT_EQ(InitializeServer(CLSID_ContractsServer, "CN", 1, "AR", "CN", "9.2.18.0"), 1);
  ContractInterface& client = Client();
  ASSERT_TRUE(client.IsOpen());
  EXPECT_EQ(client.WriteEntry(3101, "CNC", 0, 0, ""), 3);
  EXPECT_EQ(client.PostEntry(3101, "CNT", 0, 0, "", true, false), 3);
  // The sixth argument alone differs from the call above, and it turns the failure from 3 into 13.
  EXPECT_EQ(client.PostEntry(3101, "CNT", 0, 0, "", false, false), 13);
  EXPECT_FALSE(client.CheckServer());  // it offers no status
}

}  // namespace
}  // namespace contractstest

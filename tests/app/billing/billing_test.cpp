// The module's Billing client against the billing server, and its defaults without one.
#include "app/billing.h"
#include "app/contracts.h"
#include "app/doc_number.h"
#include "app/settings.h"
#include "platform/control/control.h"
#include "platform/db/company.h"
#include "platform/framework/task.h"
#include "platform/modules/modules.h"
#include "platform/ui/window.h"
#include "tests/app/billing/billing_files.h"
#include "tests/suite/servers.h"

namespace billingtest {
namespace {

using namespace servertest;

// Drives IBillings, the module's client for the billing server, against company files the fixture
// builds. After the translation of server results, the tests cover starting and stopping the
// server, the answers given without it, invoice ids, draw numbers, code tables and voids. They
// change conditions around a client by clearing Billing's installed flag, damaging its files or
// opening another company, and compare the answers of clients started before and after. Client()
// starts the shared client on first use, so conditions set earlier in a test are in force by then.
// Messages are read through Shown(), which also clears them.
TEST(BillingStatus, ServerResultsBecomeDataFileStatuses) {
  // The mapping is not one plain offset: 0x80040200 to 0x80040203 give 1 to 4, and 0x80040206 to
  // 0x80040212 give 5 to 17. The two codes skipped between them, the one after them and results
  // outside the range, even the success code 1, fall to 13, which is also the proper status of
  // 0x8004020E.
  const std::pair<uint32_t, short> table[] = {
      {0x00000000, 0},  {0x80040200, 1},  {0x80040201, 2},  {0x80040202, 3},  {0x80040203, 4},
      {0x80040206, 5},  {0x80040207, 6},  {0x80040208, 7},  {0x80040209, 8},  {0x8004020A, 9},
      {0x8004020B, 10}, {0x8004020C, 11}, {0x8004020D, 12}, {0x8004020E, 13}, {0x8004020F, 14},
      {0x80040210, 15}, {0x80040211, 16}, {0x80040212, 17}, {0x80040204, 13}, {0x80040205, 13},
      {0x80040213, 13}, {0x80004005, 13}, {0x00000001, 13},
  };
  for (const auto& [result, status] : table)
    EXPECT_EQ(IBillings::StatusOf(qv_hresult(result)), status) << std::hex << result;
}

class Billing : public ServerTest {
 protected:
  void SetUp() override { BuildFrom(BL_FIXTURE); }
  // The client goes first, while what the base class set up still stands; as a member it would
  // otherwise outlive the base TearDown. AR_MODULE_DIR is cleared here and not in the test that
  // sets it, so that a failed assertion there cannot leave it to later tests in the same process.
  void TearDown() override {
    client_.reset();
    ServerTest::TearDown();
    unsetenv("AR_MODULE_DIR");
  }
  // Created on first call, so a test must set the environment or damage files before it. After
  // client_.reset() the next call starts a new one. The result of Initialize is ignored because
  // one test runs without a server.
  IBillings& Client() {
    if (!client_) {
      client_ = std::make_unique<IBillings>();
      client_->Initialize();
    }
    return *client_;
  }
  // Changes Billing's installed flag in the control file; 0 means it takes no part. The change
  // must be written before the file is closed. Clients already running meet it at a later call.
  static void Install(short installed) {
    xc_open_control_file(1);
    xc_put_appl_installed("BL", installed);
    xc_wr_control_file();
    xc_cls_control_file();
  }
  // Returns the last message and consumes it: a second call in a row gives 0 and an empty text.
  // The message is copied before the reset, and background mode is set again after it.
  std::pair<long, std::string> Shown() {
    const ui::Message* m = ui::LastMessage();
    std::pair<long, std::string> shown = m ? std::pair{m->id, m->text} : std::pair{0L, std::string()};
    ui::Reset();
    ui::SetBackground(true);
    return shown;
  }

  qvTask task_{"Enter Invoices", 0, 3101, 0, "", ""};
  std::unique_ptr<IBillings> client_;
};

TEST_F(Billing, EachObjectStartsAndStopsTheServerOnce) {
  {
    IBillings user;
    EXPECT_TRUE(user.Initialize());
    // The repeated call must not count as a second start, or the server would still be loaded
    // after this object is gone.
    EXPECT_TRUE(user.Initialize());
    EXPECT_NE(xdll_dll_loaded("BL"), nullptr);
    {
      IBillings bystander;  // never initialized: it stops nothing
    }
    {
      // Starts and stops its own share only; the server has to survive its destruction.
      IBillings other;
      other.Initialize();
    }
    EXPECT_NE(xdll_dll_loaded("BL"), nullptr) << "still started by the first user";
    EXPECT_EQ(user.OpenForRead(&task_), 0);
  }
  EXPECT_EQ(xdll_dll_loaded("BL"), nullptr);
}

TEST_F(Billing, WithoutTheServerEveryOperationAnswersItsDefault) {
  // Must precede Client(), whose Initialize looks for the server.
  setenv("AR_MODULE_DIR", EMPTY_MODULE_DIR, 1);
  IBillings& client = Client();
  EXPECT_FALSE(client.HasTable(1));
  EXPECT_FALSE(client.HasTable(7));
  EXPECT_EQ(client.ValidateInvoice(&task_, "2001"), AR_BILLING_INVOICE_FREE);
  // Starts non-empty to prove that the call clears it.
  std::string draw = "x";
  client.GetDrawNumber(&task_, "C100", "ACME", &draw);
  EXPECT_EQ(draw, "");
  EXPECT_EQ(client.OpenForRead(&task_), 3);
  EXPECT_EQ(client.OpenForWrite(&task_), 3);
  EXPECT_TRUE(client.OpenTables(&task_, 10));
  EXPECT_TRUE(client.CheckTables(&task_));
  // The exception among the pickers: without the server this one answers false and the other three
  // true.
  EXPECT_FALSE(client.PickCode1(0, 0));
  EXPECT_TRUE(client.PickCode2(0, 0));
  EXPECT_TRUE(client.PickCode3(0, 0));
  EXPECT_TRUE(client.PickCode4(0, 0, qvChoice(1)));
  EXPECT_TRUE(client.ValidateCode1(0, 0, "NOPE", true, true));
  EXPECT_TRUE(client.ValidateCode2(0, 0, "NOPE", true, true));
  EXPECT_TRUE(client.ValidateCode3(0, 0, "NOPE", true, true));
  EXPECT_TRUE(client.ValidateCode4(qvChoice(1), 0, 0, "NOPE", true, true));
  // Read before the voids: everything above must have been silent, while voiding an invoice tells
  // the user.
  EXPECT_EQ(Shown().first, 0);
  EXPECT_EQ(task_.Status(), 0);
  EXPECT_EQ(client.VoidInvoice(qvAlpha("ACME"), qvAlpha("2001"), qvDate(), qvNum<short>(1)), 0);
  EXPECT_EQ(Shown().second,
            "The Billing interface is not set up correctly.  The invoice can not be voided in Billing [AR0709].");
  EXPECT_EQ(client.VoidDraw(qvChoice(1), qvAlpha("ACME"), qvAlpha("C100"), qvDate(), qvNum<short>(1), qvAlpha(""),
                            qvAlpha("1")),
            0);
}

// An id is free only when Billing could say so: while Billing has no invoices file yet (a new
// company) or takes no part it has issued none; an invoices file it cannot open leaves every id
// unchecked.
TEST_F(Billing, AnInvoiceIdIsFreeOnlyWhenBillingCouldBeAsked) {
  IBillings& client = Client();
  EXPECT_EQ(client.ValidateInvoice(&task_, "2001"), AR_BILLING_INVOICE_USED);
  EXPECT_EQ(client.ValidateInvoice(&task_, "1005"), AR_BILLING_INVOICE_FREE);  // asked again: bound already
  // The damage below has to be met by clients that open the files afresh.
  client_.reset();

  // Invoices moved to Billing's history, whose file cannot be read: Billing cannot tell.
  xio_open_def history;
  // The history file is made and closed again first, so that there is a stored layout to damage.
  ASSERT_EQ(xio_open_prenamed_def(&history, "BLI", 2, XIO_UPDATE), 0);
  ASSERT_EQ(xio_open_prenamed_file(&history, true), 0);
  xio_cls_file(history.file);
  DamageBillingFiles("bl_invoices", "HISTORY.BLI");
  {
    IBillings unreadable_history;
    unreadable_history.Initialize();
    // 1005 is not in the current file, as the first client showed, so the answer depends on the
    // history.
    EXPECT_EQ(unreadable_history.ValidateInvoice(&task_, "1005"), AR_BILLING_INVOICE_UNCHECKED);
  }

  // Without a disk name the pattern matches every file of the kind, so now the current file is
  // unreadable too and even the used id 2001 cannot be confirmed.
  DamageBillingFiles("bl_invoices");
  IBillings unreadable;
  unreadable.Initialize();
  EXPECT_EQ(unreadable.ValidateInvoice(&task_, "2001"), AR_BILLING_INVOICE_UNCHECKED);
  EXPECT_EQ(unreadable.ValidateInvoice(&task_, "1005"), AR_BILLING_INVOICE_UNCHECKED);
  Install(0);  // Billing takes no part in this run
  // The same client with the same unreadable files: taking no part outweighs them.
  EXPECT_EQ(unreadable.ValidateInvoice(&task_, "2001"), AR_BILLING_INVOICE_FREE);

  xio_close_all();
  db::Company::open(folder_ / "without", db::FolderMissing::Create);  // Billing installed, its files missing
  IBillings unready;
  unready.Initialize();
  EXPECT_EQ(unready.ValidateInvoice(&task_, "2001"), AR_BILLING_INVOICE_FREE);
  EXPECT_FALSE(xio_file_exists("BLI", 1)) << "asking makes no file";
}

TEST_F(Billing, TheWriteAccessIsOpenedOnceAndDrawsComeFromIt) {
  IBillings& client = Client();
  ASSERT_EQ(client.OpenForWrite(&task_), 0);
  std::string draw;
  client.GetDrawNumber(&task_, "C100", "ACME", &draw);
  EXPECT_EQ(draw, "3");
  Install(0);
  EXPECT_EQ(client.OpenForWrite(&task_), 0) << "held from before: not opened again";
  IBillings later;
  later.Initialize();
  // Only a client that has yet to open is refused, with the catch-all status 13.
  EXPECT_EQ(later.OpenForWrite(&task_), 13);
  EXPECT_EQ(later.OpenForRead(&task_), 13);
  later.GetDrawNumber(&task_, "C100", "ACME", &draw);
  // The variable still held "3" from the first client, so a refusal clears it. Unlike a missing
  // server, it also shows a message.
  EXPECT_EQ(draw, "");
  EXPECT_EQ(Shown(), (std::pair{10131L, std::string("The next draw number could not be obtained from Billing. Enter "
                                                     "the draw number yourself.")}));
}

// Billing makes a history file when it first moves invoices or draws to history: until then the
// check passes over it. The current files are made by the check.
TEST_F(Billing, TheFileCheckPassesOverMissingHistoryFiles) {
  IBillings& client = Client();
  EXPECT_TRUE(client.CheckTables(&task_));
  EXPECT_EQ(task_.Status(), 0);
  EXPECT_FALSE(xio_file_exists("BLI", 2));
  EXPECT_FALSE(xio_file_exists("BLW", 2));
  EXPECT_EQ(Shown().first, 0);

  xio_close_all();
  db::Company::open(folder_ / "new", db::FolderMissing::Create);
  // The same client is used after the company has changed under it, so its earlier check must not
  // stand for the new company.
  EXPECT_TRUE(client.CheckTables(&task_));
  EXPECT_TRUE(xio_file_exists("BLW", 1));
  EXPECT_TRUE(xio_file_exists("BLI", 1));
  Install(0);
  // False with status 0 is how a caller tells this case from a failed check, which sets status 1.
  EXPECT_FALSE(client.CheckTables(&task_));
  EXPECT_EQ(task_.Status(), 0);
  EXPECT_EQ(Shown().first, 0) << "Billing that takes no part is no failure";
}

// A Billing file that cannot be opened fails the file check and the opening of the code tables:
// the user is told, the task's status is 1, and the caller does not go on as if Billing were
// ready.
TEST_F(Billing, AFileThatCannotBeOpenedFailsTheCheckAndTheCodeTables) {
  DamageBillingFiles("bl_draws");
  IBillings& client = Client();
  // Reads the message and puts the status back to 0, so that each call has to report its failure
  // itself.
  const auto expect_failed = [&](bool answer, const std::string& what) {
    EXPECT_FALSE(answer) << what;
    EXPECT_EQ(task_.Status(), 1) << what;
    EXPECT_EQ(Shown(), (std::pair{11062L, "Billing cannot be used now: " + what +
                                              " (The data file is incompatible). Correct Billing's files, then try "
                                              "again."}));
    task_.SetStatus(0);
  };
  expect_failed(client.CheckTables(&task_), "its files did not check out");
  // Only the draws files are damaged, yet the code tables are refused as well, and none counts as
  // open afterwards.
  expect_failed(client.OpenTables(&task_, 10), "its code tables could not be opened");
  EXPECT_FALSE(client.HasTable(7));
}

TEST_F(Billing, CodeTablesAreOpenedPickedAndValidated) {
  IBillings& client = Client();
  EXPECT_FALSE(client.HasTable(10));
  ASSERT_TRUE(client.OpenTables(&task_, 10));
  EXPECT_EQ(task_.Status(), 0);
  // Opening with kind 10 makes the other kinds available too.
  for (short kind : {7, 10, 12, 13}) EXPECT_TRUE(client.HasTable(kind)) << kind;

  struct Case {
    bool answer;
    long message;
    std::string text;
  };
  // One call at a time, so that its message is the last one.
  const auto check = [&](bool answer, const Case& expected) {
    EXPECT_EQ(answer, expected.answer) << expected.text;
    EXPECT_EQ(Shown(), (std::pair{expected.message, expected.text}));
  };
  check(client.ValidateCode1(0, 0, "PROG", true, true), {true, 0, ""});
  check(client.ValidateCode1(0, 0, "AIA", true, true), {false, 10070, "Billing code AIA not found."});
  // Each validator searches its own table: PROG is a billing code but no billing type.
  check(client.ValidateCode2(0, 0, "PROG", true, true), {false, 10071, "Billing type PROG not found."});
  check(client.ValidateCode3(0, 0, "X", true, true), {false, 10071, "Rate table X not found."});
  // The choice selects the table: LAB is missing under 2 and found under 1.
  check(client.ValidateCode4(qvChoice(2), 0, 0, "LAB", true, true), {false, 10071, "Billing code LAB not found."});
  check(client.ValidateCode4(qvChoice(1), 0, 0, "LAB", true, true), {true, 0, ""});
  // The last argument says whether a code is required: an empty one is refused with true and
  // accepted with false.
  check(client.ValidateCode2(0, 0, "", true, true), {false, 10061, "A contract must be entered."});
  check(client.ValidateCode2(0, 0, "", true, false), {true, 0, ""});

  const short window = CodeWindow("Billing");
  bool picked = false;
  // The picker is opened from a command handler so that the played script can answer its window;
  // the result leaves through the captured variable.
  ui::SetCommandHandler([&](short) {
    picked = client.PickCode2(window, 1);
    return true;
  });
  Play("command 1\nexpect window \"Billing Types\"\nkey Enter\n");
  EXPECT_TRUE(picked);
  x_value_def value;
  xw_get_field(window, 1, &value);
  EXPECT_STREQ(value.alpha, "AIA");
  xw_field_def field{};
  xw_get_field_def(window, 1, &field);
  // A picked code marks the field as changed.
  EXPECT_EQ(field.changed, 1);
  EXPECT_TRUE(client.ValidateCode2(window, 1, nullptr, true, true));  // the code from the panel field
}

TEST_F(Billing, VoidsReachBilling) {
  IBillings& client = Client();
  // Both results differ from the 0 given when the server is missing.
  EXPECT_EQ(client.VoidInvoice(qvAlpha("ACME"), qvAlpha("2001"), qvDate({2024, 2, 1}), qvNum<short>(1)), 2);
  EXPECT_EQ(client.VoidInvoice(qvAlpha("ACME"), qvAlpha("1001"), qvDate({2024, 2, 1}), qvNum<short>(1)), 1);
  EXPECT_EQ(client.VoidDraw(qvChoice(1), qvAlpha("ACME"), qvAlpha("C100"), qvDate(), qvNum<short>(1), qvAlpha(""),
                            qvAlpha("2")),
            1);
}

TEST_F(Billing, ADrawOfAContractIsNumberedByBillingWhileTheContractsModuleIsOpen) {
  ASSERT_EQ(ar_load_ar_common_module("AR", "AR", ""), 1);
  arFileOpenRequest request{};
  ASSERT_EQ(AR_OPEN_MASTER_FILE(&request, 0, 0), 0);
  const short master = request.file;
  {
    arSettings settings(master);
    ASSERT_EQ(settings.AttachColumns(true), 0);
    settings.SDRWNUM.Set(2);
    settings.SLSTINT.Set("");
    // With an empty SLSTINT and 7 as the last number, the settings' next number is a plain 8,
    // which cannot be mistaken for Billing's 3.
    settings.SLSTINN.Set(7);
    ASSERT_EQ(settings.UpdateHeader(), 0);
  }
  // The contracts server has to run before the interface is opened, or the interface stays closed
  // as in the last part of this test.
  ASSERT_EQ(InitializeServer(CLSID_ContractsServer, "CN", 1, "AR", "CN", "9.2.18.0"), 1);
  {
    ContractInterface contracts;
    contracts.Open(3101);
    ASSERT_TRUE(contracts.IsOpen());
    arDocNumber draws(arDocNumber::kDraw, master, &task_, &contracts);
    EXPECT_NE(xdll_dll_loaded("BL"), nullptr) << "the billing client started the server";
    arDocumentText out;
    EXPECT_EQ(draws.NextFor(out, "C100", "ACME"), 1);
    EXPECT_STREQ(out, "3");  // Billing's next draw of the contract
    EXPECT_EQ(draws.NextFor(out, "", "ACME"), 1);
    EXPECT_STREQ(out, "8");  // without a contract: the settings' counter
    EXPECT_FALSE(draws.Rollback());
  }
  // The numbering object held the billing server; leaving the block released it.
  EXPECT_EQ(xdll_dll_loaded("BL"), nullptr);
  TerminateServer(CLSID_ContractsServer);

  ContractInterface closed;  // the contracts server is not running: the user numbers the draw
  closed.Open(3101);
  arDocNumber draws(arDocNumber::kDraw, master, &task_, &closed);
  arDocumentText out;
  // The call still answers 1: an empty number is a valid outcome, not a failure.
  EXPECT_EQ(draws.NextFor(out, "C100", "ACME"), 1);
  EXPECT_STREQ(out, "");
  // The master file was opened through the common library, so it is closed before the library is
  // released.
  xio_cls_file(master);
  ar_release_ar_common_module();
}

}  // namespace
}  // namespace billingtest

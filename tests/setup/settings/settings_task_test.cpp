// AR Settings (1060) driven by a user's script in the running application: what the main panel
// and its sub-panels show, what OK writes to the settings header and what Cancel leaves.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/binding.h"
#include "app/settings.h"
#include "app/task.h"
#include "platform/base/paths.h"
#include "platform/control/control.h"
#include "platform/control/preferences.h"
#include "platform/framework/message_service.h"
#include "platform/io/io.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/model.h"
#include "platform/ui/script.h"
#include "shell/app.h"
#include "suite/arcommon/fixture/fixture.h"
#include "suite/interfaces/prenamed.h"
#include "tests/app/module_company.h"
#include "tests/support/faults.h"

namespace apptest {
namespace {

class Settings : public ModuleCompany<CARApp> {
 protected:
  // Runs the script in the application; the broadcasts it made.
  std::vector<std::string> run(ui::Script& user) {
    EXPECT_EQ(start_interactive(user), TRUE);
    std::vector<std::string> broadcasts;
    struct Subscription {
      int token;
      ~Subscription() { qvMessageService::Unsubscribe(token); }
    } subscription{qvMessageService::Subscribe(qvMessageService::EVENT_CHANNEL,
                                               [&](const std::string& d) { broadcasts.push_back(d); })};
    app_.SetInput(&user);
    app_.Run();
    EXPECT_TRUE(user.Finished());
    return broadcasts;
  }

  // The settings header as stored, read without a lock.
  std::unique_ptr<arSettings> stored() {
    master_ = open(AR_OPEN_MASTER_FILE);
    auto settings = std::make_unique<arSettings>(master_);
    EXPECT_EQ(settings->AttachColumns(false), XIO_OK);
    return settings;
  }

  void TearDown() override {
    if (master_ > 0) xio_cls_file(master_);
    ModuleCompany<CARApp>::TearDown();
  }

  static short last_status() { return static_cast<qvTask*>(qvFindCommand(AR_ID_SETTINGS))->LastStatus(); }

  // Without the interface to the ledger no default account is asked for.
  static void ledger_interface_off() {
    ASSERT_NE(xc_open_control_file(1), -1);
    const xc_interface_def gl{"AR", "GL", 1, 1, 1};
    ASSERT_EQ(xc_deactivate_interface(&gl), XC_OK);
    ASSERT_EQ(xc_wr_control_file(), 1);
    xc_cls_control_file();
  }

  static void accounting_method(short method) {
    ASSERT_NE(xc_open_control_file(1), -1);
    const xc_control_def def{method};
    ASSERT_EQ(xc_put_control_def(&def), XC_OK);
    ASSERT_EQ(xc_wr_control_file(), 1);
    xc_cls_control_file();
  }

  // Writes default accounts into the settings header ("" empties one).
  void put_accounts(const std::vector<std::pair<qvAlpha arSettings::*, const char*>>& accounts) {
    change_settings([&](arSettings& settings) {
      for (const auto& [account, value] : accounts) (settings.*account).Set(value);
    });
  }

  // A company whose ledger accounts have a prefix section (ledger file only, unless settings
  // are given: then with them in a master file).
  void sectioned_company(const std::string& settings) {
    db::Company::close();
    fs::remove_all(folder_);
    const fs::path fixture = folder_.string() + ".sectioned.json";
    const std::string master =
        settings.empty() ? "" : R"("settings": {)" + settings + R"(}, "master_flags": {"RRTCRT": 1},)";
    std::ofstream(fixture) << R"({
    "control": {"accounting_method": 1, "formats": [{"code": 9, "mask": "99-9999", "prefix_sections": 1}]},)"
                           << master << R"(
    "files": [{"module": "GL", "code": "GLM", "headers": {"2": {"GLCURYR": 2026}},
      "records": {"1": [{"AACCT": "01-1200", "ATITLE": "Receivables, main office", "AKIND": 32, "ASTATUS": 1}],
                  "2": [{"JNUM": 1, "JTITLE": "Sales journal"}],
                  "3": [{"PAPRFX": "01", "PADESC": "Main office"}],
                  "6": [{"BSBASE": "1200", "BSTITLE": "Receivables"}]}}]})";
    const std::string built = ar_build_company(folder_, fixture);
    fs::remove(fixture);
    ASSERT_EQ(built, "");
  }

  static void audit_trail(short value) {
    ASSERT_EQ(xpref_put_value(XPREF_COMPANY, "General", "Audit Trail", value), 0);
  }

  short master_ = 0;
};

const std::string kWriteHeader = "<MessageTypeDescriptor MessageId='FileIO.WriteHeader.ARM' />";
const std::string kPaymentViews = "<MessageTypeDescriptor MessageId='TaskInfo.Changed.AR.PVIEW' />";

// A company without receivables data: the master and view files are made, everything may be
// set; Cancel takes the new master file away again and keeps the new view file.
TEST_F(Settings, OnAnEmptyCompanyCancelRemovesTheNewMasterFileAndKeepsTheViews) {
  ui::Script user("user",
                  "command 1060\n"
                  "expect window CONTROL/MAIN\n"
                  "expect active 1\n"
                  "expect state 1 enterable\n"
                  "expect state 3 disabled\n"
                  "toggle 2\n"
                  "expect state 3 enabled\n"
                  "button 1\n"
                  "expect message \"Cancel changes?\"\n"
                  "answer Yes\n"
                  "expect window none\n");
  const auto broadcasts = run(user);
  EXPECT_FALSE(xio_file_exists("ARM", AR_CURRENT_FILE));
  EXPECT_TRUE(xio_file_exists("ARV", AR_CURRENT_FILE));
  EXPECT_EQ(std::count(broadcasts.begin(), broadcasts.end(), kPaymentViews), 1);
  EXPECT_EQ(std::count(broadcasts.begin(), broadcasts.end(), kWriteHeader), 0);
  EXPECT_EQ(last_status(), 0);
}

TEST_F(Settings, OnAnEmptyCompanyOkKeepsTheMasterFileWithItsDesignsAndFirstInvoiceNumber) {
  ledger_interface_off();
  ui::Script user("user",
                  "command 1060\n"
                  "type 1 \"12/31/2026\"\n"
                  "button 3\n"
                  "expect window none\n");
  const auto broadcasts = run(user);
  EXPECT_EQ(std::count(broadcasts.begin(), broadcasts.end(), kWriteHeader), 1);
  const auto settings = stored();
  EXPECT_EQ(settings->SYED.Get(), D(2026, 12, 31));
  EXPECT_EQ(settings->SINVDSN.Get(), "AR Enter Invoices Journal.RPT");
  EXPECT_EQ(settings->SBILFRM.Get(), "AR Bill Retainage Invoice (to form).rpt");
  EXPECT_EQ(settings->SLSTINV.Get(), 1000);
  // Nothing stays locked.
  EXPECT_EQ(settings->AttachColumns(true), XIO_OK);
}

// With an account format of prefix sections the GL entry panel is "GLTRAN": the default prefix is
// a prefix of the ledger and shows its title, and the default accounts are base accounts, shown
// with the base account's title; what the ledger does not know it refuses, the cursor staying.
TEST_F(Settings, WithPrefixSectionsPrefixesAndBaseAccountsAreTheLedgers) {
  sectioned_company("");
  ui::Script user("user",
                  "command 1060\n"
                  "button 12\n"
                  "expect window CONTROL/GLTRAN\n"
                  "type 2 \"09\"\n"
                  "key Tab\n"
                  "expect message \"09 not found.\"\n"
                  "answer OK\n"
                  "expect active 2\n"
                  "type 2 \"01\"\n"
                  "key Tab\n"
                  "expect text 2 \"Main office\"\n"
                  "button 11\n"
                  "expect window CONTROL/ACCT2\n"
                  "type 1 \"1250\"\n"
                  "key Tab\n"
                  "expect message \"1250 not found.\"\n"
                  "answer OK\n"
                  "expect active 1\n"
                  "type 1 \"1200\"\n"
                  "key Tab\n"
                  "expect text 1 \"Receivables\"\n"
                  "button 1\nanswer Yes\n"
                  "expect window CONTROL/GLTRAN\n"
                  "button 1\nanswer Yes\n"
                  "button 1\n"
                  "expect window none\n");
  run(user);
}

class SampleSettings : public Settings {
 protected:
  void SetUp() override {
    Settings::SetUp();
    db::Company::close();
    fs::remove_all(folder_);
    ASSERT_EQ(ar_open_sample_company(folder_), "");
    // The administrator sets the overbilling, miscellaneous and adjustment accounts here: they
    // start empty.
    put_accounts({{&arSettings::SOBLACT, ""},
                  {&arSettings::SMRACT, ""},
                  {&arSettings::SWOACT, ""},
                  {&arSettings::SBDACT, ""},
                  {&arSettings::SUCRACT, ""},
                  {&arSettings::SUCHACT, ""},
                  {&arSettings::SREFACT, ""},
                  {&arSettings::SNSFACT, ""}});
  }
  // The default accounts left empty, so that OK finds nothing missing.
  static constexpr std::pair<qvAlpha arSettings::*, const char*> kMissingAccounts[] = {
      {&arSettings::SOBLACT, "2000-00"}, {&arSettings::SMRACT, "4900-00"},  {&arSettings::SWOACT, "6300-00"},
      {&arSettings::SBDACT, "6100-00"},  {&arSettings::SUCRACT, "2110-00"}, {&arSettings::SUCHACT, "2110-00"},
      {&arSettings::SREFACT, "2000-00"}, {&arSettings::SNSFACT, "2000-00"}, {&arSettings::SFWOACT, "6300-00"}};
  void complete_accounts() { put_accounts({std::begin(kMissingAccounts), std::end(kMissingAccounts)}); }
  void put_designs(const char* payments, const char* invoices) {
    change_settings([&](arSettings& settings) {
      settings.SPMTDSN.Set(payments);
      settings.SINVDSN.Set(invoices);
    });
  }
  // Invoice ids with a prefix, which draws take from the settings.
  static void prefixed_invoice_ids() {
    ASSERT_NE(xc_open_control_file(1), -1);
    ASSERT_EQ(xc_put_format({XK_INVOICE, "AA-999999", 1}), XC_OK);
    ASSERT_EQ(xc_wr_control_file(), 1);
    xc_cls_control_file();
  }
};

// The sample company with the settings set once: a set year end stays, the ageing method and
// periods are kept; finance charges are turned on and set up, the entry settings changed.
TEST_F(SampleSettings, FinanceChargesAndEntrySettingsAreStoredOnOk) {
  ui::Script user("user",
                  "command 1060\n"
                  "expect window CONTROL/MAIN\n"
                  "expect field 1 \"12/31/2026\"\n"
                  "expect state 1 output\n"
                  "expect active 2\n"
                  "button 14\n"
                  "expect window CONTROL/AGING\n"
                  "expect state 2 output\n"
                  "expect state 4 output\n"
                  "expect state 10 output\n"
                  "expect state 5 enterable\n"
                  "button 1\n"
                  "expect window CONTROL/MAIN\n"
                  "expect button 16 disabled\n"
                  "toggle 4\n"
                  "expect button 16 enabled\n"
                  "button 16\n"
                  "expect window CONTROL/FINCHG\n"
                  "select 8 \"Percentage\"\n"
                  "expect state 10 disabled\n"
                  "expect state 9 enabled\n"
                  "button 3\n"
                  "expect message \"Required field is missing.\"\n"
                  "answer OK\n"
                  "expect active 9\n"
                  "type 9 \"1.5\"\n"
                  "type 2 \"25.00\"\n"
                  "type 3 \"1.50\"\n"
                  "select 4 1\n"
                  "expect field 11 \"31-60 days\"\n"
                  "type 12 \"NOSUCH\"\n"
                  "button 3\n"
                  "expect message \"Tax group NOSUCH not found.\" type 102\n"
                  "answer OK\n"
                  "expect active 12\n"
                  "type 12 \"EXEMPT\"\n"
                  "button 3\n"
                  "expect window CONTROL/MAIN\n"
                  "button 13\n"
                  "expect window CONTROL/ENTRY\n"
                  "expect text 14 \"First National - ope\"\n"
                  "type 14 \"SECOND\"\n"
                  "key Tab\n"
                  "expect text 14 \"Second Savings - pay\"\n"
                  "toggle 2\n"
                  "expect value 2 \"1\"\n"
                  "toggle 1\n"
                  "expect state 2 disabled\n"
                  "button 3\n"
                  "expect window CONTROL/MAIN\n"
                  // With finance charges on, their journal may be set.
                  "button 12\n"
                  "expect window CONTROL/GLTRANS\n"
                  "expect state 7 enabled\n"
                  "expect field 7 \"5\"\n"
                  "expect text 7 \"Finance charge journal\"\n"
                  "type 3 \"8\"\n"
                  "key Tab\n"
                  "expect message \"General-ledger journal 8 not found.\"\n"
                  "answer OK\n"
                  "expect active 3\n"
                  "expect text 3 \"General-ledger journal not found\"\n"
                  "type 3 \"1\"\n"
                  "key Tab\n"
                  "expect text 3 \"Sales journal\"\n"
                  "type 8 \"1900-00\"\n"
                  "button 3\n"
                  "expect message 10241\n"
                  "answer OK\n"
                  "expect active 9\n"
                  "type 9 \"2900-00\"\n"
                  "button 3\n"
                  // The GL entry OK asks for the default accounts still missing, a panel at a time.
                  "expect window CONTROL/ACCT2\n"
                  "expect status \"Required entry\"\n"
                  "expect active 5\n"
                  "expect text 1 \"Accounts receivable\"\n"
                  "type 5 \"2000-00\"\n"
                  "button 3\n"
                  "expect window CONTROL/GLTRANS\n"
                  "button 3\n"
                  "expect window CONTROL/ACCTMIS\n"
                  "expect active 1\n"
                  "expect state 9 enterable\n"
                  "type 1 \"4900-00\"\ntype 2 \"6300-00\"\ntype 3 \"6100-00\"\ntype 5 \"2110-00\"\n"
                  "type 6 \"2110-00\"\ntype 7 \"2000-00\"\ntype 8 \"2000-00\"\n"
                  "button 3\n"
                  "expect status \"Required entry\"\n"
                  "expect active 9\n"
                  "type 9 \"6300-00\"\n"
                  "button 3\n"
                  "expect window CONTROL/GLTRANS\n"
                  "button 3\n"
                  "expect window CONTROL/MAIN\n"
                  "button 3\n"
                  "expect window none\n");
  const auto broadcasts = run(user);
  EXPECT_EQ(std::count(broadcasts.begin(), broadcasts.end(), kWriteHeader), 1);
  EXPECT_TRUE(registered(AR_ID_FINANCE_CHARGES));
  const auto settings = stored();
  EXPECT_EQ(settings->SYED.Get(), D(2026, 12, 31));
  EXPECT_TRUE(settings->SFCS.Get());
  EXPECT_EQ(settings->SFCRT.Get(), 2);
  EXPECT_EQ(settings->SFCPERC.Get(), 15000);  // 1.5 %
  EXPECT_EQ(settings->SFCFLAT.Get(), 0);
  EXPECT_EQ(settings->SMINBAL.Get(), 2500);
  EXPECT_EQ(settings->SMINCHG.Get(), 150);
  EXPECT_EQ(settings->SFAPCPD.Get(), 1);
  EXPECT_EQ(settings->SFCTAXG.Get(), "EXEMPT");
  EXPECT_EQ(settings->SBANK.Get(), "SECOND");
  EXPECT_TRUE(settings->SDUPINV.Get());
  EXPECT_FALSE(settings->SCHKHIS.Get());
  EXPECT_EQ(settings->SAP1.Get(), 31);
  EXPECT_EQ(settings->SINVJRN.Get(), 1);
  EXPECT_EQ(settings->SFCJRN.Get(), 5);
  EXPECT_EQ(settings->STOACT.Get(), "190000");
  EXPECT_EQ(settings->SFRMACT.Get(), "290000");
  EXPECT_EQ(settings->SOBLACT.Get(), "200000");
  EXPECT_EQ(settings->SMRACT.Get(), "490000");
  EXPECT_EQ(settings->SFWOACT.Get(), "630000");
  EXPECT_EQ(settings->SDISACT.Get(), "") << "no panel shows it";
  EXPECT_EQ(settings->AttachColumns(true), XIO_OK) << "the lock is released";
}

// With the audit trail preference at 2 everything may change: switching the ageing method while
// the periods and captions are the defaults brings the other method's; OK writes the captions
// of periods 2 to 5.
TEST_F(SampleSettings, SwitchingTheAgeingMethodBringsItsPeriodsAndCaptions) {
  audit_trail(2);
  complete_accounts();
  ui::Script user("user",
                  "command 1060\n"
                  "expect state 1 enterable\n"
                  "button 14\n"
                  "select 2 \"Calendar months\"\n"
                  "expect message 10240\n"
                  "expect value 4 \"1\"\nexpect value 6 \"2\"\nexpect value 8 \"3\"\nexpect value 10 \"4\"\n"
                  "button 3\n"
                  "button 3\n"
                  "expect window none\n");
  const std::string current = wklRepTermCode("<312F>");
  run(user);
  EXPECT_EQ(wklRepTermCode("<312F>"), current);
  EXPECT_EQ(wklRepTermCode("<313F>"), "1 month");
  EXPECT_EQ(wklRepTermCode("<316F>"), "Over 3 months");
  const auto settings = stored();
  EXPECT_EQ(settings->SAGEDOM.Get(), 2);
  EXPECT_EQ(settings->SAP4.Get(), 4);
}

// Periods out of order would give buckets such as "61-30 days": OK refuses them.
TEST_F(SampleSettings, AgeingPeriodsMustStartInOrder) {
  audit_trail(2);
  ui::Script user("user",
                  "command 1060\n"
                  "button 14\n"
                  "type 6 \"20\"\n"
                  "button 3\n"
                  "expect message \"Each aging period must start after the one before it.\"\n"
                  "answer OK\n"
                  "expect active 6\n"
                  "expect window CONTROL/AGING\n"
                  "button 1\n"
                  "answer Yes\n"
                  "button 1\n"
                  "expect window none\n");
  run(user);
  EXPECT_EQ(stored()->SAP2.Get(), 61);
}

// Negative amounts and rates over 100 % are refused where they were typed.
TEST_F(SampleSettings, FinanceChargeAmountsMustNotBeNegativeNorTheRateOverAHundred) {
  struct Case {
    const char* field;
    const char* value;
    const char* message;
    const char* mended;
  };
  std::string script =
      "command 1060\ntoggle 4\nbutton 16\nselect 8 \"Percentage and flat amount\"\ntype 9 \"1.5\"\n"
      "type 10 \"2.00\"\ntype 12 \"EXEMPT\"\n";
  for (const Case& c : {Case{"2", "-1.00", "The value cannot be negative.", "0"},
                        Case{"3", "-0.50", "The value cannot be negative.", "0"},
                        Case{"9", "-2", "The value cannot be negative.", "1.5"},
                        Case{"10", "-2.00", "The value cannot be negative.", "2.00"},
                        Case{"9", "101", "The percentage cannot be over 100.", "1.5"}})
    script += std::string("type ") + c.field + " \"" + c.value + "\"\nbutton 3\nexpect message \"" + c.message +
              "\"\nanswer OK\nexpect active " + c.field + "\ntype " + c.field + " \"" + c.mended + "\"\n";
  script += "button 1\nanswer Yes\nbutton 1\nanswer Yes\nexpect window none\n";
  ui::Script user("user", script);
  run(user);
  EXPECT_FALSE(stored()->SFCS.Get());
}

// Each field of the account panels takes the kinds of account it stands for: the ledger refuses
// another kind, or an unknown account, with its own message and the cursor stays; a valid one
// shows its title.
TEST_F(SampleSettings, AccountFieldsTakeTheirKindsOfAccount) {
  audit_trail(2);
  struct Case {
    const char* button;  // of the GL entry panel
    const char* panel;
    const char* field;
    const char* account;
    std::string shown;  // the title, or the ledger's refusal
    bool valid;
  };
  std::string script = "command 1060\nbutton 12\n";
  const auto wrong_kind = [](const char* account) {
    return std::string("General-ledger account ") + account + " cannot be used here.";
  };
  for (const Case& c : {Case{"11", "ACCT2", "1", "1200-00", "Accounts receivable", true},
                        Case{"11", "ACCT2", "1", "4000-00", wrong_kind("4000-00"), false},
                        Case{"11", "ACCT2", "3", "1200-00", wrong_kind("1200-00"), false},
                        Case{"13", "ACCT1", "1", "2000-00", wrong_kind("2000-00"), false},
                        Case{"13", "ACCT1", "9", "2000-00", "Accounts payable", true},
                        Case{"12", "ACCTMIS", "1", "4900-00", "Miscellaneous income", true},
                        Case{"12", "ACCTMIS", "1", "1200-00", wrong_kind("1200-00"), false},
                        Case{"12", "ACCTMIS", "1", "9999-99", "General-ledger account 9999-99 not found.", false}}) {
    script += std::string("button ") + c.button + "\nexpect window CONTROL/" + c.panel + "\ntype " + c.field + " \"" +
              c.account + "\"\nkey Tab\n";
    if (c.valid) script += std::string("expect text ") + c.field + " \"" + c.shown + "\"\n";
    else script += std::string("expect message \"") + c.shown + "\"\nanswer OK\nexpect active " + c.field + "\n";
    script += "button 1\nanswer Yes\nexpect window CONTROL/GLTRANS\n";
  }
  script += "button 1\nbutton 1\nexpect window none\n";
  ui::Script user("user", script);
  run(user);
}

// Locked settings (the audit trail not 2) keep the accounts they hold: read-only and not listed;
// empty ones stay open to entry and to the list. On a cash basis the GL entry panel offers the
// cash-method accounts and not the balance-sheet ones.
TEST_F(SampleSettings, LockedAccountsAndTheCashBasisPanels) {
  accounting_method(2);
  ui::Script user("user",
                  "command 1060\n"
                  "button 12\n"
                  "expect window CONTROL/GLTRANS\n"
                  "expect button 11 absent\n"
                  "expect button 14 present\n"
                  "button 13\n"
                  "expect window CONTROL/ACCT1\n"
                  "expect state 1 output\n"
                  "expect state 2 enterable\n"
                  "expect state 10 disabled\n"
                  "expect button 5 disabled\n"
                  "type 2 \"4010-00\"\n"
                  "expect button 5 enabled\n"
                  "button 1\n"
                  "answer Yes\n"
                  "button 14\n"
                  "expect window CONTROL/ACCT3\n"
                  "expect active 2\n"
                  "button 1\n"
                  "button 1\n"
                  "button 1\n"
                  "expect window none\n");
  run(user);
}

// The main OK asks for what is missing, in its order: the balance-sheet accounts (not on a cash
// basis), the miscellaneous ones (the finance-charge write-off only with finance charges), the
// revenue one, then the cash-method ones (cash basis or both); the first panel that holds a
// missing account opens with it marked.
struct MissingAccount {
  short method;
  short finance_charges;
  qvAlpha arSettings::*cleared;  // besides the cash-method accounts, which the sample leaves empty
  const char* window;
};

class CompleteSettings : public SampleSettings, public ::testing::WithParamInterface<MissingAccount> {};

TEST_P(CompleteSettings, OkOpensThePanelOfTheFirstMissingAccount) {
  const MissingAccount& c = GetParam();
  accounting_method(c.method);
  complete_accounts();
  put_accounts({{&arSettings::SFCTAXG, "EXEMPT"}});
  if (c.cleared) put_accounts({{c.cleared, ""}});
  const short master = open(AR_OPEN_MASTER_FILE);
  put_header(master, 2, {{"SFCS", c.finance_charges}});
  xio_cls_file(master);
  std::string script = std::string("command 1060\nbutton 3\nexpect window ") + c.window + "\n";
  if (std::string(c.window) != "none")
    script += "expect status \"Required entry\"\nbutton 1\nbutton 1\nexpect window none\n";
  ui::Script user("user", script);
  run(user);
  EXPECT_EQ(stored()->SFCS.Get(), c.finance_charges != 0);
}

INSTANTIATE_TEST_SUITE_P(Order, CompleteSettings,
                         ::testing::Values(MissingAccount{1, 0, &arSettings::SOBLACT, "CONTROL/ACCT2"},
                                           MissingAccount{2, 0, &arSettings::SOBLACT, "CONTROL/ACCT3"},
                                           MissingAccount{3, 0, &arSettings::SOBLACT, "CONTROL/ACCT2"},
                                           MissingAccount{3, 0, nullptr, "CONTROL/ACCT3"},
                                           MissingAccount{1, 1, &arSettings::SFWOACT, "CONTROL/ACCTMIS"},
                                           MissingAccount{1, 0, &arSettings::SFWOACT, "none"},
                                           MissingAccount{1, 0, &arSettings::SUCHACT, "CONTROL/ACCTMIS"},
                                           MissingAccount{1, 0, &arSettings::STBACT, "CONTROL/ACCT1"},
                                           MissingAccount{1, 0, nullptr, "none"}),
                         [](const ::testing::TestParamInfo<MissingAccount>& each) {
                           std::string window = each.param.window;
                           std::erase(window, '/');
                           return "Method" + std::to_string(each.param.method) +
                                  (each.param.finance_charges ? "FinanceCharges" : "") + window +
                                  std::to_string(each.index);
                         });

void put_interface(const xc_interface_def& def) {
  ASSERT_NE(xc_open_control_file(1), -1);
  ASSERT_EQ(xc_put_interface_def(&def), XC_OK);
  ASSERT_EQ(xc_wr_control_file(), 1);
  xc_cls_control_file();
}

// Contracts send through job cost: turning the contracts interface on while job cost's is off
// turns job cost's on and says so. OK stores both; Cancel drops them.
class InterfaceSettings : public SampleSettings, public ::testing::WithParamInterface<bool> {};

TEST_P(InterfaceSettings, TheContractsInterfaceBringsJobCostsAlong) {
  const bool ok = GetParam();
  complete_accounts();
  put_interface({"AR", "JC", 0, 1, 1});
  put_interface({"AR", "CN", 0, 2, 1});
  ui::Script user("user", std::string("command 1060\n"
                                      "button 11\n"
                                      "expect window \"Interfaces\"\n"
                                      "expect value 4 \"0\"\n"
                                      "toggle 7\n"
                                      "button 3\n"
                                      "expect message 10242\n"
                                      "expect message \"The interface to Job Cost is required if the interface to "
                                      "Contracts is active.  The interface to Job Cost has been turned on.  Entries "
                                      "will not be sent to Job Cost.\"\n"
                                      "answer OK\n"
                                      "expect window CONTROL/MAIN\n") +
                              (ok ? "button 3\n" : "button 1\nexpect message \"Cancel changes?\"\nanswer Yes\n") +
                              "expect window none\n");
  run(user);
  EXPECT_EQ(zc_interface_active("AR", "JC"), ok ? 1 : 0);
  EXPECT_EQ(zc_interface_active("AR", "CN"), ok ? 1 : 0);
}

// With the contracts interface on but no entries created in contracts, OK asks whether to go on:
// No opens the interfaces window, where the switch can be turned on; Yes saves as it is.
TEST_P(InterfaceSettings, OkAsksWhenNoEntriesGoToContracts) {
  const bool go_on = GetParam();
  complete_accounts();
  put_interface({"AR", "CN", 1, 2, 0});
  std::string script = std::string("command 1060\nbutton 3\nexpect message 10246 type 108\nexpect question\nanswer ") +
                       (go_on ? "Yes" : "No") + "\n";
  if (!go_on)
    script +=
        "expect window \"Interfaces\"\nexpect value 8 \"0\"\ntoggle 8\nbutton 3\n"
        "expect window CONTROL/MAIN\nbutton 3\n";
  ui::Script user("user", script + "expect window none\n");
  // One question of both texts.
  user.AddAssertion("question", [](const std::vector<std::string>&) {
    const std::string question = wklRCString().Get(10246) + wklRCString().Get(10247);
    return ui::LastMessage()->text == question ? std::string() : "the question reads " + ui::LastMessage()->text;
  });
  run(user);
  EXPECT_EQ(zc_create_entries("AR", "CN"), go_on ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(OkOrNot, InterfaceSettings, ::testing::Bool());

// The forms and journals: a design is named by its file name alone, the list offers the designs
// of the row's kind, an emptied row takes its default design. OK on the main panel stores the
// names; Cancel leaves them as they were.
class DesignSettings : public SampleSettings, public ::testing::WithParamInterface<bool> {};

TEST_P(DesignSettings, FormsAndJournalsAreStoredOnlyByOk) {
  const bool ok = GetParam();
  complete_accounts();
  put_designs("Old Payments Journal.RPT", "Old Invoices Journal.RPT");
  ui::Script user("user", std::string("command 1060\n"
                                      "button 15\n"
                                      "expect window \"AR Settings - Forms and Journals\"\n"
                                      "expect field 1 \"Old Payments Journal.RPT\"\n"
                                      "button 5\n"
                                      "expect lines 1 0\n"
                                      "button 1\n"
                                      "type 4 \"../Old Invoices Journal.RPT\"\n"
                                      "button 3\n"
                                      "expect message \"A report design is named by its file name alone.\"\n"
                                      "answer OK\n"
                                      "expect active 4\n"
                                      "button 5\n"
                                      "expect lines 1 1\n"
                                      "expect line 1 1 \"AR Enter Invoices Journal.RPT\"\n"
                                      "button 3\n"
                                      "expect field 4 \"AR Enter Invoices Journal.RPT\"\n"
                                      "type 1 \"\"\n"
                                      "button 3\n"
                                      "expect window CONTROL/MAIN\n") +
                              (ok ? "button 3\n" : "button 1\nexpect message \"Cancel changes?\"\nanswer Yes\n") +
                              "expect window none\n");
  run(user);
  const auto settings = stored();
  EXPECT_EQ(settings->SPMTDSN.Get(), ok ? "AR Enter Cash Receipts Journal.RPT" : "Old Payments Journal.RPT");
  EXPECT_EQ(settings->SINVDSN.Get(), ok ? "AR Enter Invoices Journal.RPT" : "Old Invoices Journal.RPT");
}

INSTANTIATE_TEST_SUITE_P(OkOrNot, DesignSettings, ::testing::Bool());

// The company's rows but the locks and their owners, which belong to the open run.
std::vector<std::string> stored_rows() {
  std::vector<std::string> rows = testsupport::company_rows();
  std::erase_if(rows,
                [](const std::string& row) { return row.starts_with("xio_locks|") || row.starts_with("xio_owners|"); });
  return rows;
}

// "expect snapshot" in the script keeps the stored rows at that point in rows.
void snapshot_at(ui::Script& user, std::vector<std::string>& rows) {
  user.AddAssertion("snapshot", [&rows](const std::vector<std::string>&) {
    rows = stored_rows();
    return std::string();
  });
}

// With the interface on but no ledger file, journals and accounts are taken as typed, without
// titles, and one intercompany account still wants the other.
TEST_F(SampleSettings, WithoutTheLedgerJournalsAndAccountsAreTakenAsTyped) {
  complete_accounts();
  ASSERT_EQ(ar_load_gl_module("AR", "GL", ""), 1);
  const short ledger = open(GL_OPEN_MASTER_FILE);
  ASSERT_EQ(xio_remove_file(ledger), XIO_OK);
  ar_release_gl_module();
  ui::Script user("user",
                  "command 1060\n"
                  "button 12\n"
                  "expect window CONTROL/GLTRANS\n"
                  "expect text 3 \"\"\n"
                  "expect state 7 disabled\n"
                  "type 3 \"8\"\n"
                  "key Tab\n"
                  "expect message none\n"
                  "button 13\n"
                  "expect window CONTROL/ACCT1\n"
                  "expect text 1 \"\"\n"
                  "type 2 \"9999-99\"\n"
                  "key Tab\n"
                  "expect message none\n"
                  "expect active 3\n"
                  "button 3\n"
                  "expect window CONTROL/GLTRANS\n"
                  "type 9 \"2999-00\"\n"
                  "button 3\n"
                  "expect message 10241\n"
                  "answer OK\n"
                  "expect active 8\n"
                  "type 8 \"1999-00\"\n"
                  "button 3\n"
                  "expect window CONTROL/MAIN\n"
                  "button 3\n"
                  "expect window none\n");
  run(user);
  const auto settings = stored();
  EXPECT_EQ(settings->SINVJRN.Get(), 8);
  EXPECT_EQ(settings->STOACT.Get(), "199900");
  EXPECT_EQ(settings->SFRMACT.Get(), "299900");
  EXPECT_EQ(settings->SLABACT.Get(), "999999");
}

// OK writes the captions, the control file and the header as one: a write or the commit that
// fails leaves every stored row as it was and the panel open with the I/O error shown; the next
// OK that meets no fault stores it all.
TEST_F(SampleSettings, AFailedWriteOnOkStoresNothingAndKeepsThePanelOpen) {
  audit_trail(2);
  complete_accounts();
  std::vector<std::string> before;
  std::string script = "command 1060\nbutton 14\nselect 2 \"Calendar months\"\nbutton 3\ntoggle 5\n";
  for (const char* fault : {"commit", "1", "2", "3", "4"})
    script +=
        std::string("expect fault ") + fault + "\nbutton 3\nanswer OK\nexpect window CONTROL/MAIN\nexpect unchanged\n";
  script += "button 3\nexpect window none\n";
  ui::Script user("user", script);
  user.AddAssertion("fault", [&](const std::vector<std::string>& words) {
    if (before.empty()) before = stored_rows();
    if (words.at(0) == "commit") db::testing::fail_next_commit();
    else db::testing::fail_nth_write(std::stoi(words.at(0)));
    return std::string();
  });
  user.AddAssertion("unchanged", [&](const std::vector<std::string>&) {
    if (!db::testing::fault_fired()) return std::string("the fault was not met");
    return stored_rows() == before ? std::string() : std::string("rows changed");
  });
  run(user);
  EXPECT_EQ(wklRepTermCode("<313F>"), "1 month");
  const auto settings = stored();
  EXPECT_EQ(settings->SAGEDOM.Get(), 2);
  EXPECT_TRUE(settings->SHISTOT.Get());
}

// After an OK whose commit failed the settings stay the run's, locked against other users, until
// the run ends; then they are free.
TEST_F(SampleSettings, AfterAFailedCommitTheSettingsStayLockedOnlyUntilTheRunEnds) {
  complete_accounts();
  short other = 0;
  ui::Script user("user",
                  "command 1060\n"
                  "toggle 5\n"
                  "expect fault\n"
                  "button 3\n"
                  "answer OK\n"
                  "expect window CONTROL/MAIN\n"
                  "expect locked\n"
                  "button 1\n"
                  "answer Yes\n"
                  "expect window none\n");
  user.AddAssertion("fault", [](const std::vector<std::string>&) {
    db::testing::fail_next_commit();
    return std::string();
  });
  user.AddAssertion("locked", [&](const std::vector<std::string>&) {
    other = open(AR_OPEN_MASTER_FILE);
    return xio_rd_header(other, 2, 1) == XIO_LOCKED ? std::string() : std::string("the settings are free");
  });
  run(user);
  EXPECT_EQ(xio_rd_header(other, 2, 1), XIO_OK);
  xio_cls_file(other);
}

// With prefixed invoice numbers the draw prefix is required by the entry panel's OK; and whatever
// was accepted on the sub-panels, Cancel on the main panel stores nothing.
TEST_F(SampleSettings, TheDrawPrefixIsRequiredWithPrefixedInvoicesAndCancelStoresNothing) {
  audit_trail(2);
  prefixed_invoice_ids();
  std::vector<std::string> before;
  ui::Script user("user",
                  "command 1060\n"
                  "expect snapshot\n"
                  "button 13\n"
                  "button 3\n"
                  "expect message \"Required field is missing.\"\n"
                  "answer OK\n"
                  "expect active 7\n"
                  "type 7 \"IN\"\n"
                  "button 3\n"
                  "expect window CONTROL/MAIN\n"
                  "button 14\n"
                  "select 2 \"Calendar months\"\n"
                  "button 3\n"
                  "toggle 2\n"
                  "expect message 10245\n"
                  "answer Yes\n"
                  "expect state 3 disabled\n"
                  "button 1\n"
                  "expect message \"Cancel changes?\"\n"
                  "answer Yes\n"
                  "expect window none\n");
  snapshot_at(user, before);
  run(user);
  EXPECT_EQ(stored_rows(), before);
}

// A message through a pipe: one line, "" when the other end closed first.
void tell(int fd, const std::string& line) {
  const std::string text = line + "\n";
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(3);
}
std::string hear(int fd) {
  std::string line;
  char c = 0;
  while (read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}
// Says one word and waits for the other's: "" when it came, else what came instead.
std::string take_turn(int say, const char* word, int listen, const char* expected) {
  tell(say, word);
  const std::string heard = hear(listen);
  return heard == expected ? std::string() : "the other process: " + heard;
}

// Another process starting AR Settings while a user has them open is told they are in use and
// gets no window; once the first user closed them, it opens them.
TEST_F(SampleSettings, AnotherProcessFindsTheSettingsInUseUntilTheyAreClosed) {
  int to_other[2], from_other[2];
  ASSERT_EQ(pipe(to_other), 0);
  ASSERT_EQ(pipe(from_other), 0);
  const pid_t other = fork();
  if (other == 0) {
    close(to_other[1]);
    close(from_other[0]);
    db::Company::open(folder_);
    ui::Script user("other",
                    "expect turn\n"
                    "command 1060\n"
                    "expect message \"AR settings in use.\" type 103\n"
                    "answer OK\n"
                    "expect window none\n"
                    "expect turn\n"
                    "command 1060\n"
                    "expect window CONTROL/MAIN\n"
                    "button 1\n"
                    "expect window none\n");
    // Each turn reports how the one before went and waits for the first user.
    user.AddAssertion(
        "turn", [&](const std::vector<std::string>&) { return take_turn(from_other[1], "done", to_other[0], "go"); });
    std::string outcome = "finished";
    try {
      start_interactive(user);
      app_.SetInput(&user);
      app_.Run();
      if (!user.Finished()) outcome = "the script was not finished";
    } catch (const std::exception& e) {
      outcome = e.what();
    }
    tell(from_other[1], outcome);
    _exit(0);
  }
  close(to_other[0]);
  close(from_other[1]);
  ASSERT_EQ(hear(from_other[0]), "done") << "the other process is ready";
  ui::Script user("user",
                  "command 1060\n"
                  "expect window CONTROL/MAIN\n"
                  "expect other\n"
                  "button 1\n"
                  "expect window none\n");
  user.AddAssertion(
      "other", [&](const std::vector<std::string>&) { return take_turn(to_other[1], "go", from_other[0], "done"); });
  run(user);
  tell(to_other[1], "go");
  EXPECT_EQ(hear(from_other[0]), "finished");
  int status = 0;
  waitpid(other, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(to_other[1]);
  close(from_other[0]);
}

// Another user working in the settings holds header 2: the task says so and opens no window.
TEST_F(SampleSettings, SettingsInUseOpenNoWindow) {
  const short other = open(AR_OPEN_MASTER_FILE);
  ASSERT_EQ(xio_rd_header(other, 2, 1), XIO_OK);
  ui::Script user("user",
                  "command 1060\n"
                  "expect message \"AR settings in use.\" type 103\n"
                  "answer OK\n"
                  "expect window none\n");
  run(user);
  EXPECT_EQ(last_status(), 0);
  xio_cls_file(other);
}

// The dictionaries of the installation but one: files of that kind can be neither opened nor made.
void use_dictionaries_without(const fs::path& folder, const std::string& kind) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const auto& entry : fs::directory_iterator(x_resource_dir() / "dictionaries"))
    if (entry.path().filename() != kind + ".json") fs::copy(entry.path(), folder / entry.path().filename());
  xio_set_dictionary_dir(folder);
}

// A step of the set-up that fails ends the run at once: no window, status 0, nothing stored and
// nothing left locked; a master file made by the run is taken away again (the files the common
// library makes with it stay, as after a Cancel).
struct FailingStep {
  const char* name;
  bool sample;                     // on the sample company; else on an empty company folder
  const char* missing_dictionary;  // the kind of file that cannot be opened or made
};

class SetUpSteps : public SampleSettings, public ::testing::WithParamInterface<FailingStep> {
 protected:
  void SetUp() override {
    if (GetParam().sample) SampleSettings::SetUp();
    else Settings::SetUp();
  }
  void TearDown() override {
    xio_set_dictionary_dir(x_resource_dir() / "dictionaries");
    fs::remove_all(dictionaries_);
    SampleSettings::TearDown();
  }
  const fs::path dictionaries_ = folder_.string() + ".dictionaries";
};

TEST_P(SetUpSteps, AFailingStepEndsTheRunWithoutAWindow) {
  const FailingStep& step = GetParam();
  // The view file is made only where it is missing.
  if (step.sample && std::string(step.missing_dictionary) == "ar_view") {
    const short view = open(AR_OPEN_VIEW_FILE);
    ASSERT_EQ(xio_remove_file(view), XIO_OK);
  }
  std::vector<std::string> before;
  ui::Script user("user", "expect fault\ncommand 1060\nexpect window none\nexpect message none\n");
  user.AddAssertion("fault", [&](const std::vector<std::string>&) {
    before = stored_rows();
    use_dictionaries_without(dictionaries_, step.missing_dictionary);
    return std::string();
  });
  const auto broadcasts = run(user);
  xio_set_dictionary_dir(x_resource_dir() / "dictionaries");
  EXPECT_EQ(last_status(), 0);
  EXPECT_EQ(std::count(broadcasts.begin(), broadcasts.end(), kWriteHeader), 0);
  EXPECT_EQ(xio_file_exists("ARM", AR_CURRENT_FILE), step.sample) << "a master file made by the run is gone";
  if (step.sample) {
    EXPECT_EQ(stored_rows(), before);
    EXPECT_EQ(stored()->AttachColumns(true), XIO_OK) << "the settings are free";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Each, SetUpSteps,
    ::testing::Values(FailingStep{"Master", true, "ar_master"}, FailingStep{"View", true, "ar_view"},
                      FailingStep{"ViewOfANewCompany", false, "ar_view"}, FailingStep{"Standard", true, "ar_standard"},
                      FailingStep{"Ledger", true, "gl_master"}),
    [](const ::testing::TestParamInfo<FailingStep>& each) { return std::string(each.param.name); });

// Settings that already hold a value are locked unless the company's audit trail preference is
// 2: on each panel the fields that hold one are read-only (the finance-charge level disabled).
struct LockedFields {
  const char* panel;
  const char* open;  // the buttons that open it, from the main panel
  std::vector<short> fields;
  const char* locked;  // their state when locked
};

class LockedSettings : public SampleSettings, public ::testing::WithParamInterface<std::tuple<short, LockedFields>> {
 protected:
  void SetUp() override {
    SampleSettings::SetUp();
    accounting_method(3);
    complete_accounts();
    change_settings([](arSettings& settings) {
      settings.SFCS.Set(true);
      settings.SFCDATE.Set(D(2026, 11, 30));
      settings.SLSTINV.Set(1050);
      settings.SDEFPRE.Set("01");
      settings.SUARACT.Set("1200-00");
    });
  }
};

TEST_P(LockedSettings, FieldsThatHoldAValueAreLockedUnlessTheAuditTrailIsTwo) {
  const auto& [trail, c] = GetParam();
  audit_trail(trail);
  std::string script = std::string("command 1060\n") + c.open + "expect window CONTROL/" + c.panel + "\n";
  for (short field : c.fields)
    script += "expect state " + std::to_string(field) + " " + (trail == 2 ? "enterable" : c.locked) + "\n";
  for (const char* at = c.open; *at; ++at)
    if (*at == '\n') script += "button 1\n";
  ui::Script user("user", script + "button 1\nexpect window none\n");
  run(user);
}

INSTANTIATE_TEST_SUITE_P(
    EachPanel, LockedSettings,
    ::testing::Combine(::testing::Values(1, 2),
                       ::testing::Values(LockedFields{"MAIN", "", {1}, "output"},
                                         LockedFields{"AGING", "button 14\n", {1, 2, 4, 6, 8, 10, 12}, "output"},
                                         LockedFields{"FINCHG", "button 16\n", {1}, "disabled"},
                                         LockedFields{"ENTRY", "button 13\n", {3}, "output"},
                                         LockedFields{"GLTRANS", "button 12\n", {2}, "output"},
                                         LockedFields{"ACCT1", "button 12\nbutton 13\n", {1}, "output"},
                                         LockedFields{"ACCT2", "button 12\nbutton 11\n", {1, 2, 3, 4, 5}, "output"},
                                         LockedFields{
                                             "ACCTMIS", "button 12\nbutton 12\n", {1, 2, 3, 5, 6, 7, 8, 9}, "output"},
                                         LockedFields{"ACCT3", "button 12\nbutton 14\n", {3}, "output"})),
    [](const ::testing::TestParamInfo<std::tuple<short, LockedFields>>& each) {
      return std::string(std::get<1>(each.param).panel) + "AuditTrail" + std::to_string(std::get<0>(each.param));
    });

// With prefix sections the GL entry panel is "GLTRAN": its default prefix is locked as on "GLTRANS".
class SectionedLocks : public Settings, public ::testing::WithParamInterface<short> {};

TEST_P(SectionedLocks, TheDefaultPrefixIsLockedUnlessTheAuditTrailIsTwo) {
  const short trail = GetParam();
  sectioned_company(R"("SYED": "2026-12-31", "SDEFPRE": "01")");
  ui::Script user("user", std::string("expect trail\n"
                                      "command 1060\n"
                                      "button 12\n"
                                      "expect window CONTROL/GLTRAN\n"
                                      "expect state 2 ") +
                              (trail == 2 ? "enterable" : "output") + "\nbutton 1\nbutton 1\nexpect window none\n");
  user.AddAssertion("trail", [&](const std::vector<std::string>&) {
    audit_trail(trail);
    return std::string();
  });
  run(user);
}

INSTANTIATE_TEST_SUITE_P(AuditTrail, SectionedLocks, ::testing::Values(1, 2));

// Turning taxes off on an existing company asks first: No keeps them on with the tax retainage
// as it was, Yes turns both off. OK stores the answer.
class TaxesOff : public SampleSettings, public ::testing::WithParamInterface<bool> {};

TEST_P(TaxesOff, TurningTaxesOffAsksFirst) {
  const bool yes = GetParam();
  complete_accounts();
  change_settings([](arSettings& settings) { settings.STAXRET.Set(true); });
  ui::Script user("user", std::string("command 1060\n"
                                      "toggle 2\n"
                                      "expect message 10245 type 108\n"
                                      "answer ") +
                              (yes ? "Yes\nexpect value 2 \"0\"\nexpect value 3 \"0\"\nexpect state 3 disabled\n"
                                   : "No\nexpect value 2 \"1\"\nexpect value 3 \"1\"\nexpect state 3 enabled\n") +
                              "button 3\nexpect window none\n");
  run(user);
  const auto settings = stored();
  EXPECT_EQ(settings->STAXES.Get(), !yes);
  EXPECT_EQ(settings->STAXRET.Get(), !yes);
}

INSTANTIATE_TEST_SUITE_P(NoOrYes, TaxesOff, ::testing::Bool());

// A bank that cash management does not know is refused with its message, on leaving the field
// and on OK, the cursor staying; Cancel then leaves the settings as they were.
class UnknownBank : public SampleSettings, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnknownBank, IsRefusedWithCashManagementsMessage) {
  std::vector<std::string> before;
  ui::Script user("user", std::string("expect snapshot\n"
                                      "command 1060\n"
                                      "button 13\n"
                                      "type 14 \"NOSUCH\"\n") +
                              GetParam() +
                              "\nexpect message \"Bank NOSUCH not found in Cash Management.\" type 103\n"
                              "answer OK\n"
                              "expect window CONTROL/ENTRY\n"
                              "expect active 14\n"
                              "expect text 14 \"\"\n"
                              "button 1\nanswer Yes\n"
                              "button 1\n"
                              "expect window none\n");
  snapshot_at(user, before);
  run(user);
  EXPECT_EQ(stored_rows(), before);
}

INSTANTIATE_TEST_SUITE_P(LeavingOrOk, UnknownBank, ::testing::Values("key Tab", "button 3"),
                         [](const ::testing::TestParamInfo<const char*>& each) {
                           return std::string(each.index == 0 ? "Leaving" : "Ok");
                         });

// The first period charged is shown as the ageing settings name it: by days from each period's
// start to the day before the next one's, or by months.
struct FirstPeriodTexts {
  const char* name;
  short method;                 // of SAGEDOM
  std::array<short, 4> starts;  // SAP1 to SAP4
  std::array<const char*, 4> texts;
};

class FirstPeriods : public SampleSettings, public ::testing::WithParamInterface<FirstPeriodTexts> {};

TEST_P(FirstPeriods, TheFirstPeriodChargedIsNamedByTheAgeingSettings) {
  const FirstPeriodTexts& c = GetParam();
  change_settings([&](arSettings& settings) {
    settings.SFCS.Set(true);
    settings.SAGEDOM.Set(c.method);
    settings.SAP1.Set(c.starts[0]);
    settings.SAP2.Set(c.starts[1]);
    settings.SAP3.Set(c.starts[2]);
    settings.SAP4.Set(c.starts[3]);
  });
  std::string script = "command 1060\nbutton 16\nexpect window CONTROL/FINCHG\n";
  for (size_t period = 0; period < c.texts.size(); ++period)
    script += "select 4 " + std::to_string(period + 1) + "\nexpect field 11 \"" + c.texts[period] + "\"\n";
  ui::Script user("user", script + "button 1\nanswer Yes\nbutton 1\nexpect window none\n");
  run(user);
}

INSTANTIATE_TEST_SUITE_P(
    ByMethod, FirstPeriods,
    ::testing::Values(
        FirstPeriodTexts{"Days", 1, {31, 61, 91, 121}, {"31-60 days", "61-90 days", "91-120 days", "Over 120 days"}},
        FirstPeriodTexts{"DaysOfOne", 1, {1, 2, 10, 30}, {"1-1 day", "2-9 days", "10-29 days", "Over 29 days"}},
        FirstPeriodTexts{"Months", 2, {1, 2, 3, 4}, {"1 month", "2 months", "3 months", "Over 3 months"}}),
    [](const ::testing::TestParamInfo<FirstPeriodTexts>& each) { return std::string(each.param.name); });

// Before the default accounts, the main OK asks for the draw prefix that prefixed invoice ids
// take, and for the tax group of finance charges where taxes are used: the panel that holds it
// opens with its OK run, the cursor in the missing field; nothing is stored.
struct MissingEntry {
  const char* name;
  bool prefixed_invoices;
  bool finance_charges;
  const char* window;
  short field;
};

class MissingEntries : public SampleSettings, public ::testing::WithParamInterface<MissingEntry> {};

TEST_P(MissingEntries, OkOpensThePanelThatHoldsIt) {
  const MissingEntry& c = GetParam();
  complete_accounts();
  change_settings([&](arSettings& settings) {
    settings.SFCS.Set(c.finance_charges);
    settings.SFCTAXG.Set("");
    settings.SLSTINT.Set("");
    settings.SDRWNUM.Set(1);
  });
  if (c.prefixed_invoices) prefixed_invoice_ids();
  std::vector<std::string> before;
  ui::Script user("user", std::string("expect snapshot\n"
                                      "command 1060\n"
                                      "button 3\n"
                                      "expect message \"Required field is missing.\"\n"
                                      "answer OK\n"
                                      "expect window CONTROL/") +
                              c.window +
                              "\n"
                              "expect active " +
                              std::to_string(c.field) +
                              "\n"
                              "button 1\n"
                              "expect window CONTROL/MAIN\n"
                              "button 1\n"
                              "expect window none\n");
  snapshot_at(user, before);
  run(user);
  EXPECT_EQ(stored_rows(), before);
}

INSTANTIATE_TEST_SUITE_P(First, MissingEntries,
                         ::testing::Values(MissingEntry{"DrawPrefix", true, false, "ENTRY", 7},
                                           MissingEntry{"DrawPrefixBeforeTaxGroup", true, true, "ENTRY", 7},
                                           MissingEntry{"TaxGroup", false, true, "FINCHG", 12}),
                         [](const ::testing::TestParamInfo<MissingEntry>& each) {
                           return std::string(each.param.name);
                         });

// Cancel on a new company takes away the master file the run made, but not while another user
// works in it: then the file is kept and the log says why.
TEST_F(Settings, CancelKeepsANewMasterFileThatAnotherUserHolds) {
  short other = 0;
  ui::Script user("user",
                  "command 1060\n"
                  "expect other\n"
                  "button 1\n"
                  "expect window none\n");
  user.AddAssertion("other", [&](const std::vector<std::string>&) {
    other = open(AR_OPEN_MASTER_FILE);
    return xio_rd_header(other, 1, 1) == XIO_OK ? std::string() : std::string("header 1 could not be held");
  });
  run(user);
  EXPECT_EQ(last_status(), 0);
  EXPECT_TRUE(xio_file_exists("ARM", AR_CURRENT_FILE));
  EXPECT_EQ(logged("the new master file is kept").size(), 1u);
  xio_cls_file(other);
}

}  // namespace
}  // namespace apptest

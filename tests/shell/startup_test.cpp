// Start-up of the application object in its three run modes: the task list and the menus follow
// the settings, the reminder, the interface check, the entry views' tasks.
#include "app/application.h"
#include "app/task.h"
#include "platform/framework/message_service.h"
#include "platform/control/control.h"
#include "platform/text/terms.h"
#include "platform/modules/modules.h"
#include "platform/ui/menu.h"
#include "platform/ui/script.h"
#include "platform/ui/window.h"
#include "shell/app.h"
#include "shell/mainframe.h"
#include "tests/app/module_company.h"
#include "tests/shell/publications.h"

namespace apptest {
namespace {

using Startup = ModuleCompany<CARApp>;

// Searches the menu bar afresh on each call, so a test sees the menus as they stand after a
// rebuild. Null means that no item carries the id; check for it before reading a field.
const qvMenu::Item* menu_item(short id) { return xw_main_menu().FindCommand(id); }
// The path is matched on plain texts, without "&" and the closing dots: {"Tasks", "Enter
// Payments", "Standard"} finds the item whose text is "S&tandard...".
const qvMenu::Item* menu_path(std::vector<std::string> path) { return xw_main_menu().FindPath(path); }

// Runs three complete start-ups on one application object. Every conditional task is checked
// twice, once as a registered command and once as a menu item, since the two lists could drift
// apart.
TEST_F(Startup, TheTaskListAndTheMenusFollowTaxesFinanceChargesAndTheRetainageConversion) {
  struct Case {
    short taxes, finance_charges, retainage_released;
  };
  // In the first two cases taxes and finance charges have the same value, so a mix-up of the two
  // flags would pass unseen. The third case, 1 and 0, tells them apart.
  for (const Case c : {Case{0, 0, 1}, Case{1, 1, 0}, Case{1, 0, 1}}) {
    SCOPED_TRACE(::testing::Message() << c.taxes << c.finance_charges << c.retainage_released);
    make_master(c.taxes, c.finance_charges, c.retainage_released);
    // Reminder 713 is the one message of a start-up whose conversion has not run.
    ui::Script user("user", c.retainage_released == 0 ? "expect message \"Create Retainage Released Transactions\\n\\n"
                                                         "Before you use Accounts Receivable, you must post all "
                                                         "entries in Accounts Receivable, back up your files, and "
                                                         "select Tools > Create Retainage Released Transactions. "
                                                         "This one-time task ensures that your Accounts Receivable "
                                                         "aging reports show accurate outstanding retainage "
                                                         "balances. (AR0713)\"\nanswer OK\n"
                                                       : "");
    ASSERT_EQ(start_interactive(user), TRUE);
    EXPECT_TRUE(user.Finished()) << "the reminder shows once";
    // An empty script has nothing left to play in any event, so only the missing last message
    // shows that no box came up.
    if (c.retainage_released != 0) {
      EXPECT_EQ(ui::LastMessage(), nullptr);
    }

    EXPECT_EQ(registered(AR_ID_TAX_RATES), c.taxes != 0);
    EXPECT_EQ(registered(AR_ID_TAX_GROUPS), c.taxes != 0);
    EXPECT_EQ(registered(AR_ID_FINANCE_CHARGES), c.finance_charges != 0);
    EXPECT_EQ(registered(AR_ID_CREATE_RETAINAGE_RELEASED), c.retainage_released == 0);
    // These tasks depend on none of the three settings and must be there in each case.
    for (unsigned short always : {AR_ID_SETTINGS, AR_ID_ADJUST, AR_ID_POST, AR_ID_CUSTOMERS, AR_ID_IMPORT_INVOICES,
                                  AR_ID_CUSTOMIZE_PAYMENT_ENTRY, AR_ID_PAYMENT_MENU, QV_ID_FORMULAS, QV_ID_MACROS})
      EXPECT_TRUE(registered(always)) << always;

    // The lookup by id shows that the item exists, the lookups by path that it stands under the
    // right popup.
    EXPECT_EQ(menu_item(AR_ID_TAX_RATES) != nullptr, c.taxes != 0);
    EXPECT_EQ(menu_path({"Setup", "Taxes", "Tax Rates"}) != nullptr, c.taxes != 0);
    EXPECT_EQ(menu_path({"Tasks", "Generate Finance Charges"}) != nullptr, c.finance_charges != 0);
    EXPECT_EQ(menu_path({"Tools", "Create Retainage Released Transactions"}) != nullptr, c.retainage_released == 0);
    EXPECT_NE(app_.ScreenFile().Handle(), 0);
    EXPECT_EQ(app_.StartupState(), AR_STARTUP_MODULES_STARTED);

    // Each case needs a start-up of its own, so this one is ended here. started_ is true from a
    // start-up to its ExitInstance and has to be cleared along with the explicit exit.
    app_.ExitInstance();
    started_ = false;
  }
}

// Starts with taxes off and then changes the settings in the running application, so what appears
// afterwards comes from OnSettingsChanged and not from the start-up.
TEST_F(Startup, SavedSettingsRegisterTheTaxTasksRebuildTheMenusAndTellTheSuite) {
  make_master(0, 0, 1);
  ui::Script user("user", "");
  ASSERT_EQ(start_interactive(user), TRUE);
  ASSERT_FALSE(registered(AR_ID_TAX_RATES));
  std::vector<std::string> broadcasts;
  // Subscribed only after the start-up, so that the list holds nothing but what the change of
  // settings sends. The callback writes to a local vector by reference and must be unsubscribed
  // before that vector goes away.
  const int token = qvMessageService::Subscribe(qvMessageService::EVENT_CHANNEL,
                                                [&](const std::string& d) { broadcasts.push_back(d); });

  // As AR Settings tells it: through the application object's face to the tasks.
  ASSERT_EQ(ar_application(), &app_);
  // The arguments are taxes, then finance charges: 1 and 0 bring both tax tasks and leave the
  // finance charge task out.
  ar_application()->OnSettingsChanged(1, 0);
  qvMessageService::Unsubscribe(token);

  EXPECT_TRUE(registered(AR_ID_TAX_RATES));
  EXPECT_TRUE(registered(AR_ID_TAX_GROUPS));
  EXPECT_FALSE(registered(AR_ID_FINANCE_CHARGES));
  EXPECT_FALSE(registered(AR_ID_CREATE_RETAINAGE_RELEASED)) << "the conversion flag is not read again";
  EXPECT_NE(menu_path({"Setup", "Taxes", "Tax Groups"}), nullptr) << "the Setup menu gains its tax popup";
  // Comparing the whole list also proves that the change is broadcast exactly once.
  EXPECT_EQ(broadcasts, std::vector<std::string>{"<MessageTypeDescriptor MessageId='FileIO.WriteHeader.ARM' />"});
}

// No make_master call here: the settings cannot be read at start-up, and the tax and finance
// charge tasks stay registered rather than being taken away on a guess. Only the retainage
// conversion is left out.
TEST_F(Startup, AMasterFileThatCannotBeOpenedLeavesEveryTaskAndALaterReloadForcesOnlyTaxesOn) {
  ui::Script user("user", "");  // no master file: no reminder either
  ASSERT_EQ(start_interactive(user), TRUE);
  for (unsigned short id : {AR_ID_TAX_RATES, AR_ID_TAX_GROUPS, AR_ID_FINANCE_CHARGES})
    EXPECT_TRUE(registered(id)) << id;
  EXPECT_FALSE(registered(AR_ID_CREATE_RETAINAGE_RELEASED));

  // Takes the tasks away first, so that the reload below starts from a known state with both
  // settings off.
  app_.OnSettingsChanged(0, 0);
  EXPECT_FALSE(registered(AR_ID_TAX_RATES));
  // The master file still cannot be opened. The reload turns taxes back on, while finance charges
  // keep the 0 set just above.
  app_.RefreshAfterSettings();
  EXPECT_TRUE(registered(AR_ID_TAX_RATES));
  EXPECT_FALSE(registered(AR_ID_FINANCE_CHARGES));
}

// Calls AfterOpen and FinishStartup one by one, because start_interactive would not let the test
// look at the state between the two. Input, command line and started_ are therefore set by hand.
TEST_F(Startup, WhenTheSettingsAreReadTwiceTheReminderStillShowsOnce) {
  make_master(1, 0, 0);
  // Holds one answer only, for the reminder that is due because the retainage flag is 0. A second
  // box would find no answer left.
  ui::Script user("user", "answer OK\n");
  ui::SetInput(&user);
  set_command_line();
  started_ = true;
  app_.AfterOpen();
  ASSERT_EQ(app_.StartupState(), AR_STARTUP_NO_CONTROL_FILE);
  app_.FinishStartup();  // a second reading, as without a control file: no second box
  EXPECT_TRUE(user.Finished());
  EXPECT_EQ(app_.StartupState(), AR_STARTUP_MODULES_STARTED);
  EXPECT_TRUE(registered(AR_ID_CREATE_RETAINAGE_RELEASED));
}

// The master file has its retainage flag at 1, so the reminder stays away and the interface
// message is the only one the script has to answer.
TEST_F(Startup, ContractsWithoutJobCostTurnsTheContractsInterfaceOffAndSaysSo) {
  make_master(1, 0, 1);
  SwitchInterface("JC", false);

  // The script pins the message number and type; the wording is compared afterwards through the
  // last message.
  ui::Script user("user", "expect message 10243 type 101\nanswer OK\n");
  ASSERT_EQ(start_interactive(user), TRUE);
  EXPECT_TRUE(user.Finished());
  EXPECT_EQ(ui::LastMessage()->text,
            "The interface to Job Cost is required if the interface to Contracts is active.  The interface to "
            "Contracts has been turned off.");
  // The message alone is not enough: the switch itself must read as off afterwards, and the log
  // must hold one line about it.
  EXPECT_EQ(zc_interface_active("AR", "CN"), 0);
  EXPECT_EQ(logged("The interface from AR to CN was turned off").size(), 1u);
}

// Payment views get ids from 3002 and invoice views from 3102, in record order. Standard is added
// first, yet Counter comes before it in the file, so Counter is 3002 and Standard 3003.
TEST_F(Startup, EntryViewsBecomeTasksAndTasksMenuItems) {
  make_master(1, 0, 1);
  const std::string long_name = "Progress Billing and Retainage";  // 30 characters, as long as a view name is
  add_views(1, {{"Standard", 2}, {"Counter", 0}});
  add_views(2, {{long_name, 1}});
  ui::Script user("user", "");
  ASSERT_EQ(start_interactive(user), TRUE);

  // Two payment views: a popup under the label, "&" at each view's access-key position.
  auto* counter = dynamic_cast<arTask*>(qvFindCommand(3002));
  auto* standard = dynamic_cast<arTask*>(qvFindCommand(3003));
  ASSERT_TRUE(counter && standard) << "ids in the view file's record order";
  EXPECT_EQ(counter->ViewName(), "Counter");
  // Position 2 puts the "&" before the second character, giving "S&tandard...", while Counter's
  // position 0 puts it before the first.
  EXPECT_EQ(standard->AccessKeyPosition(), 2);
  EXPECT_EQ(menu_item(3002)->text, "&Counter...");
  EXPECT_EQ(menu_item(3003)->text, "S&tandard...");
  EXPECT_NE(menu_path({"Tasks", "Enter Payments", "Standard"}), nullptr);
  EXPECT_EQ(standard->Description(), "Adds payment entries");

  // One invoice view: an item of the Tasks menu itself, and the name cut to 30 characters.
  auto* invoices = dynamic_cast<arTask*>(qvFindCommand(3102));
  ASSERT_NE(invoices, nullptr);
  EXPECT_FALSE(registered(3103));
  EXPECT_EQ(invoices->AccessKeyPosition(), 0) << "a single view's position is not used";
  // "Enter Invoices - " takes 17 of the 30 characters, which leaves 13 for the view: the task is
  // called "Enter Invoices - Progress Bill" until ApplyNames sets the full name.
  EXPECT_EQ(invoices->Name(), ("Enter Invoices - " + long_name).substr(0, 30));
  EXPECT_EQ(menu_item(3102)->text, "E&nter Invoices: " + long_name + "...") << "E is taken by Enter Payments";
  invoices->ApplyNames();
  EXPECT_EQ(invoices->Name(), "Enter Invoices - " + long_name) << "renamed uncut";

  // The tool bar's split buttons list the views.
  const qvMenu* payment_drop_down = xw_tool_bar().DropDown(AR_ID_PAYMENT_MENU);
  ASSERT_NE(payment_drop_down, nullptr);
  ASSERT_EQ(payment_drop_down->Count(), 2);
  EXPECT_EQ(payment_drop_down->At(1).text, "S&tandard...");

  // The views change: the menus and tasks are built again from the caller's open view file.
  add_views(1, {{"Zero", 0}});
  const short view_file = open(AR_OPEN_VIEW_FILE);
  app_.NotifyEntryViewsChanged(view_file);
  EXPECT_TRUE(registered(3004));
  EXPECT_EQ(menu_item(3004)->text, "&Zero...");
  x_value_def probe;
  // A successful read through the same handle shows that the rebuild did not close it. Closing
  // remains the caller's duty, which the test does itself below.
  EXPECT_EQ(xio_get_field(view_file, 1, 1, &probe), XIO_OK) << "the caller's view file stays open";
  xio_cls_file(view_file);
}

// No views are added, so each drop-down falls back to one item that opens the customizing task.
// Only the payment item's text ends in dots.
TEST_F(Startup, WithoutViewsTheSplitButtonsOfferCustomizeEntry) {
  make_master(0, 0, 1);
  ui::Script user("user", "");
  ASSERT_EQ(start_interactive(user), TRUE);
  const qvMenu* payments = xw_tool_bar().DropDown(AR_ID_PAYMENT_MENU);
  const qvMenu* invoices = xw_tool_bar().DropDown(AR_ID_INVOICE_MENU);
  ASSERT_TRUE(payments && invoices);
  ASSERT_EQ(payments->Count(), 1);
  EXPECT_EQ(payments->At(0).id, AR_ID_CUSTOMIZE_PAYMENT_ENTRY);
  EXPECT_EQ(payments->At(0).text, "&Customize...");
  EXPECT_EQ(invoices->At(0).id, AR_ID_CUSTOMIZE_INVOICE_ENTRY);
  EXPECT_EQ(invoices->At(0).text, "&Customize");
  const qvMenu* setup = xw_main_menu().Popup(xw_main_menu().FindPopup(AR_MENU_SETUP, AR_HINT_SETUP));
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(setup->Count(), 2) << "customers and contacts only, without taxes";
}

// The retainage flag is 0 so that the conversion item appears and its place in the Tools menu can
// be checked too.
TEST_F(Startup, TheToolsMenuPutsTheModulesToolsBeforeTheFrameworksJustBeforeWindow) {
  make_master(1, 0, 0);
  ui::Script user("user", "answer OK\n");  // the reminder
  ASSERT_EQ(start_interactive(user), TRUE);
  const qvMenu& bar = xw_main_menu();
  const int tools_at = bar.FindPopup(AR_MENU_TOOLS, AR_HINT_TOOLS);
  ASSERT_GE(tools_at, 0);
  EXPECT_EQ(bar.At(tools_at + 1).text, AR_MENU_WINDOW);
  EXPECT_EQ(bar.At(2).text, AR_MENU_TASKS);
  EXPECT_EQ(bar.At(3).text, AR_MENU_SETUP);
  const qvMenu& tools = *bar.Popup(tools_at);
  std::vector<std::string> texts;
  // Six items reach just past the border between the two groups: four of the module, the separator
  // written as "-", and the first of the framework.
  for (int i = 0; i < 6; ++i) texts.push_back(tools.At(i).separator ? "-" : tools.At(i).text);
  // Access keys avoid the reserved ones (N F R B L D S C O M) and each other.
  EXPECT_EQ(texts, (std::vector<std::string>{"C&ustomize Entry", "Mo&ve Invoices", "&Import Invoices...",
                                             "Cr&eate Retainage Released Transactions...", "-", "&Formulas..."}));
  EXPECT_EQ(menu_path({"Tools", "Customize Entry", "Payments"})->id, AR_ID_CUSTOMIZE_PAYMENT_ENTRY);
  EXPECT_EQ(menu_path({"Tools", "Move Invoices", "History to Current"})->id, AR_ID_HISTORY_TO_CURRENT);
}

// The retainage flag is 0 throughout, so only the desktop's task decides. All three cases use one
// application object, with the reminding case last: it shows that the two silent runs held the
// reminder back without using it up.
TEST_F(Startup, TheRetainageReminderWaitsWhileTheDesktopRunsTheConversionOrAdjustments) {
  make_master(0, 0, 0);
  set_command_line();
  started_ = true;
  for (const auto& [desktop_task, reminds] : std::vector<std::pair<unsigned short, bool>>{
           {AR_ID_CREATE_RETAINAGE_RELEASED, false}, {AR_ID_ADJUST, false}, {AR_ID_AGE, true}}) {
    SCOPED_TRACE(desktop_task);
    // Clears the last message of the previous case, which the check at the end of the loop would
    // otherwise read as this one's.
    ui::Reset();
    app_.SetDesktop(std::make_unique<qvDesktop>(desktop_task));
    ui::Script user("user", reminds ? "answer OK\n" : "");
    ui::SetInput(&user);
    app_.AfterOpen();
    EXPECT_TRUE(user.Finished());
    EXPECT_EQ(ui::LastMessage() && ui::LastMessage()->text.ends_with("(AR0713)"), reminds);
  }
}

TEST_F(Startup, NewCustomDescriptionsRenameTheTasksAndMenusWhenAskedTo) {
  make_master(0, 0, 1);
  add_views(2, {{"Progress", 0}});
  ui::Script user("user", "");
  ASSERT_EQ(start_interactive(user), TRUE);
  // Setting the description renames nothing by itself; tasks and menus keep their old texts until
  // OnRefreshNames(true). That call returns TRUE for false as well, so its result does not tell
  // whether anything was renamed.
  ASSERT_TRUE(xk_set_custom_description(306, "Bill", "Bills"));
  EXPECT_TRUE(app_.OnRefreshNames(false));
  EXPECT_EQ(qvFindCommand(3102)->Name(), "Enter Invoices - Progress") << "not asked: nothing changes";
  EXPECT_TRUE(app_.OnRefreshNames(true));
  EXPECT_EQ(qvFindCommand(3102)->Name(), "Enter Bills - Progress");
  // Menu items join entry and view name with a colon, while task names use a dash.
  EXPECT_NE(menu_path({"Tasks", "Enter Bills: Progress"}), nullptr);
  EXPECT_NE(menu_path({"Tools", "Import Bills"}), nullptr);
}

// A task that stays open until the test ends it.
class OpenTask : public qvTask {
 public:
  OpenTask() : qvTask("Open", 0, 9002, 0, "", "") {}
  // Starts the task and returns without calling End, so it counts as running until the test ends
  // it.
  void Start() override { qvTask::Start(); }
};

TEST_F(Startup, SettingsCustomizingAndMovingInvoicesWaitUntilNoOtherTaskRuns) {
  make_master(1, 1, 0);
  ui::Script user("user", "answer OK\n");
  ASSERT_EQ(start_interactive(user), TRUE);
  auto* open = new OpenTask;
  open->Start();
  // True marks the tasks that may run beside another one; those with false must wait.
  for (const auto& [id, enabled] : std::vector<std::pair<unsigned short, bool>>{
           {AR_ID_SETTINGS, false}, {AR_ID_CUSTOMIZE_PAYMENT_ENTRY, false}, {AR_ID_CUSTOMIZE_INVOICE_ENTRY, false},
           {AR_ID_CURRENT_TO_HISTORY, false}, {AR_ID_HISTORY_TO_CURRENT, false}, {AR_ID_ADJUST, true},
           {AR_ID_CUSTOMERS, true}}) {
    EXPECT_EQ(app_.FindTask(id)->IsEnabled(), enabled) << id;
  }
  // The rebuild makes the items anew while the other task still runs, so their states have to be
  // carried over as well.
  app_.RefreshNamesAndMenus();
  EXPECT_FALSE(menu_item(AR_ID_CUSTOMIZE_PAYMENT_ENTRY)->enabled) << "rebuilt menus keep the items' states";
  EXPECT_TRUE(menu_item(AR_ID_ADJUST)->enabled);
  // Ending the last other task must enable the waiting ones without a further call from the test.
  open->End(QV_TASK_SUCCEEDED);
  EXPECT_TRUE(app_.FindTask(AR_ID_SETTINGS)->IsEnabled());
}

TEST_F(Startup, AnotherCompanyIsOpenedWithItsOwnSettingsAndModules) {
  make_master(0, 0, 1);
  ui::Script user("user", "");
  ASSERT_EQ(start_interactive(user), TRUE);
  ASSERT_FALSE(registered(AR_ID_TAX_RATES));
  // The count depends on the way in: a start-up publishes two objects, opening a company all six.
  // The later count of 6 therefore proves that OnCompanyOpen published again.
  EXPECT_EQ(published().size(), 2u) << "the start-up publishes the module's two objects";

  // File > Open Company closes the files and opens the other company; the test makes the other
  // company's master file through the same bindings, so the application lets its modules go first.
  xio_close_all();
  db::Company::open(folder_ / "other", db::FolderMissing::Create);
  app_.ReleaseSiblingModules();
  make_master(1, 1, 1);
  ASSERT_TRUE(app_.OnCompanyOpen(true));
  EXPECT_EQ(published().size(), 6u) << "the company opened publishes all the module's objects";
  EXPECT_TRUE(registered(AR_ID_TAX_RATES));
  EXPECT_TRUE(registered(AR_ID_FINANCE_CHARGES));
  EXPECT_NE(xdll_dll_loaded("GL"), nullptr) << "the modules are loaded again";
}

// A background job for a task of the catalogue that has nothing to run.
std::string write_job(const fs::path& company, unsigned short task) {
  // The path is fixed for a company folder, so a second call replaces the first job. A test can
  // have one job waiting at a time.
  qvBackgroundJob job;
  job.application = "AR";
  job.program_version = "9.8.45";
  job.task = task;
  job.company = company.string();
  const fs::path path = company / "background" / "test.job";
  fs::create_directories(path.parent_path());
  job.Write(path);
  return path.string();
}

TEST_F(Startup, ABackgroundRunMakesTheViewTasksFromTheViewFileAndOpensNoScreenFile) {
  // With windows these flags would remove the tax tasks and bring up the reminder. Here neither
  // may happen, which the checks below rely on.
  make_master(0, 0, 0);
  add_views(1, {{"Zeta", 3}, {"Alpha", 0}});
  add_views(2, {{"Contract", 0}});
  const std::string job = write_job(folder_, AR_ID_QUICK_ADD_CUSTOMERS);
  set_command_line("--background", job);
  started_ = true;
  EXPECT_EQ(app_.InitInstance(), FALSE) << "the run ends after the job";
  EXPECT_EQ(app_.ExitStatus(), QV_EXIT_JOB_REFUSED);

  // Zeta is added first but has the higher id, so the ids follow the view file's order without
  // windows too.
  auto* alpha = dynamic_cast<arTask*>(qvFindCommand(3002));
  auto* zeta = dynamic_cast<arTask*>(qvFindCommand(3003));
  auto* contract = dynamic_cast<arTask*>(qvFindCommand(3102));
  ASSERT_TRUE(alpha && zeta && contract);
  EXPECT_EQ(alpha->Name(), "Enter Payments - Alpha");
  EXPECT_EQ(zeta->AccessKeyPosition(), 3);
  EXPECT_EQ(zeta->Description(), "") << "no descriptions without windows";
  EXPECT_TRUE(registered(AR_ID_TAX_RATES)) << "without windows every task of the catalogue stays";
  EXPECT_EQ(app_.MainWindow(), nullptr);
  EXPECT_NE(xw_cls_screen_file(1), XW_OK) << "no screen file was opened";
  EXPECT_EQ(ui::LastMessage(), nullptr) << "no reminder";
  EXPECT_EQ(logged("task 4002 \"Allow Customer Quick Add\" has nothing to do in a background run.").size(), 1u);
  EXPECT_TRUE(fs::exists(job)) << "the refused job is kept";
}

TEST_F(Startup, AMacroReplayMakesNoViewTasks) {
  make_master(1, 1, 1);
  add_views(1, {{"Standard", 0}});
  const fs::path macro = folder_ / "tasks.mac";
  // The macro's lines are the real checks. The view is in the file, so task 3002 can be absent
  // only because of the run mode, while the catalogue's task 4009 must be there. A line that fails
  // shows in the exit status.
  std::ofstream(macro) << "expect task 3002 absent\nexpect task 4009 \"Tax Rates\"\n";
  set_command_line("--macro", macro.string());
  started_ = true;
  EXPECT_EQ(app_.InitInstance(), FALSE);
  EXPECT_EQ(app_.ExitStatus(), QV_EXIT_OK) << ::testing::PrintToString(logged("macro"));
  EXPECT_EQ(app_.MainWindow(), nullptr);
}

}  // namespace
}  // namespace apptest

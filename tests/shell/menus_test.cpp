// The main frame's menus and tool bar over the entry views, and the view file they are read from:
// its upgrade prompt and a corrupt file.
#include <cctype>
#include <cstdio>

#include "app/application.h"
#include "app/task.h"
#include "platform/framework/message_service.h"
#include "platform/control/control.h"
#include "platform/base/paths.h"
#include "platform/db/company.h"
#include "platform/db/sqlite.h"
#include "platform/io/io.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/script.h"
#include "platform/ui/window.h"
#include "shell/app.h"
#include "shell/entry_views.h"
#include "shell/mainframe.h"
#include "tests/app/module_company.h"

namespace apptest {
namespace {

class Menus : public ModuleCompany<CARApp> {
 protected:
  static const qvMenu::Item* item(short id) { return xw_main_menu().FindCommand(id); }
  static const qvMenu& tasks_menu() {
    const qvMenu& bar = xw_main_menu();
    return *bar.Popup(bar.FindPopup(AR_MENU_TASKS, AR_HINT_TASKS));
  }
  static std::vector<std::string> texts(const qvMenu& menu) {
    std::vector<std::string> out;
    for (int i = 0; i < menu.Count(); ++i) out.push_back(menu.At(i).separator ? "-" : menu.At(i).text);
    return out;
  }
  static std::string view_path() {
    xc_file_control_def control{};
    std::snprintf(control.code, sizeof control.code, "ARV");
    EXPECT_EQ(xc_get_file_control_def(&control), XC_OK);
    return std::string(control.folder) + "VIEW.ARV";
  }
  // The view file as an older layout made it: the payment views without their last column.
  void make_older_view_file() {
    const fs::path old_dictionaries = folder_.string() + ".dictionaries";
    fs::create_directories(old_dictionaries);
    std::ifstream in(x_resource_dir() / "dictionaries" / "ar_view.json");
    std::ofstream out(old_dictionaries / "ar_view.json");
    for (std::string line; std::getline(in, line);)
      if (line.find("\"PVCOL30\"") == std::string::npos) out << line << '\n';
    out.close();
    xio_set_dictionary_dir(old_dictionaries);
    xio_open_def def;
    ASSERT_EQ(xio_init_open_def(&def, view_path(), XIO_UPDATE, 1, "ar_view"), XIO_OK);
    ASSERT_EQ(xio_open_file(&def), XIO_OK);
    xio_cls_file(def.file);
    xio_set_dictionary_dir(x_resource_dir() / "dictionaries");
  }
};

const char* const kIncompatible =
    "AR VIEW file is incompatible.\n\nClick [OK] to upgrade the file.  If you click [Cancel], you can upgrade this "
    "file later\nby doing one of the following:\n\u2022  From QV-Main, select Tools > Upgrade Files.\n\u2022  From "
    "Desktop's Tasks pane, double-click the Ostrel Quillmoor Office\\Common Tasks\\Tools\\Upgrade Files task.";

TEST_F(Menus, TheTasksMenuAndTheSplitButtonsFollowNoneOneOrThreeViewsOfEachKind) {
  make_master(0, 0, 1);
  ui::Script user("user", "");
  ASSERT_EQ(start_interactive(user), TRUE);
  const qvToolBar& bar = xw_tool_bar();

  // No views: the labels are not in the Tasks menu; the split buttons offer Customize Entry.
  EXPECT_EQ(texts(tasks_menu()).front(), "&Adjust Receivables...");
  EXPECT_EQ(item(3002), nullptr);
  EXPECT_EQ(item(3102), nullptr);
  EXPECT_EQ(texts(*bar.DropDown(AR_ID_PAYMENT_MENU)), std::vector<std::string>{"&Customize..."});
  EXPECT_EQ(texts(*bar.DropDown(AR_ID_INVOICE_MENU)), std::vector<std::string>{"&Customize"});

  // One view of each: an item of the Tasks menu under the label; its access-key position is not used.
  add_views(1, {{"Counter", 4}});
  add_views(2, {{"Progress", 3}});
  const short view_file = open(AR_OPEN_VIEW_FILE);
  std::vector<std::string> broadcasts;
  const int token = qvMessageService::Subscribe(qvMessageService::EVENT_CHANNEL,
                                                [&](const std::string& d) { broadcasts.push_back(d); });
  app_.NotifyEntryViewsChanged(view_file);
  qvMessageService::Unsubscribe(token);
  EXPECT_EQ(broadcasts, (std::vector<std::string>{"<MessageTypeDescriptor MessageId='TaskInfo.Changed.AR.PVIEW' />",
                                                  "<MessageTypeDescriptor MessageId='TaskInfo.Changed.AR.MVIEW' />"}));
  EXPECT_EQ(item(3002)->text, "&Enter Payments: Counter...");
  EXPECT_EQ(item(3102)->text, "E&nter Invoices: Progress...");
  EXPECT_EQ(texts(*bar.DropDown(AR_ID_PAYMENT_MENU)), std::vector<std::string>{"&Counter..."});
  EXPECT_EQ(texts(*bar.DropDown(AR_ID_INVOICE_MENU)), std::vector<std::string>{"&Progress..."});

  // Three of each, in name order: a popup under the label, "&" at each view's access-key position
  // (past the name's end: none); the task names are cut to 30 characters.
  const std::string longest = "Retainage And Progress Billing";  // 30 characters
  add_views(1, {{longest, 1}, {"Zed", 9}});
  add_views(2, {{longest, 11}, {"Alpha", 3}});
  app_.NotifyEntryViewsChanged(view_file);
  xio_cls_file(view_file);
  EXPECT_EQ(texts(*xw_main_menu().FindPath({"Tasks", "Enter Payments"})->popup),
            (std::vector<std::string>{"Cou&nter...", "&Retainage And Progress Billing...", "Zed..."}));
  EXPECT_EQ(texts(*xw_main_menu().FindPath({"Tasks", "Enter Invoices"})->popup),
            (std::vector<std::string>{"Al&pha...", "Pr&ogress...", "Retainage &And Progress Billing..."}));
  EXPECT_EQ(texts(*bar.DropDown(AR_ID_PAYMENT_MENU)), texts(*xw_main_menu().FindPath({"Tasks", "Enter Payments"})->popup));
  EXPECT_EQ(bar.DropDown(AR_ID_INVOICE_MENU)->At(2).id, 3104);
  EXPECT_EQ(qvFindCommand(3003)->Name(), "Enter Payments - Retainage And");
  EXPECT_EQ(qvFindCommand(3104)->Name(), "Enter Invoices - Retainage And");
  EXPECT_EQ(dynamic_cast<arTask*>(qvFindCommand(3003))->ViewName(), longest) << "the view keeps its whole name";
  EXPECT_EQ(qvFindCommand(3005), nullptr);
}

// A view task that runs until the test ends it.
void run(unsigned short id) { static_cast<qvTask*>(qvFindCommand(id))->qvTask::Start(); }

TEST_F(Menus, ViewTasksAreRenamedInPlaceAndARunningTaskOutlivesItsView) {
  make_master(0, 0, 1);
  add_views(1, {{"Beta", 0}, {"Gamma", 0}});
  ui::Script user("user", "");
  ASSERT_EQ(start_interactive(user), TRUE);
  qvCommand* second = qvFindCommand(3003);
  run(3003);

  // A view sorted first: every task moves one view down, the same objects renamed.
  add_views(1, {{"Alpha", 0}});
  app_.RefreshNamesAndMenus();
  EXPECT_EQ(qvFindCommand(3003), second) << "renamed in place while it runs";
  EXPECT_EQ(second->Name(), "Enter Payments - Beta");
  EXPECT_EQ(qvFindCommand(3004)->Name(), "Enter Payments - Gamma");

  // Fewer views: the tasks past the last are deleted, a running one only once it ends.
  const short view_file = open(AR_OPEN_VIEW_FILE);
  while (xio_rd_first(view_file, 1, 0, 1) == XIO_OK) ASSERT_EQ(xio_del_record(view_file, 1), XIO_OK);
  xio_cls_file(view_file);
  add_views(1, {{"Alpha", 0}});
  app_.RefreshNamesAndMenus();
  EXPECT_EQ(qvFindCommand(3002)->Name(), "Enter Payments - Alpha");
  EXPECT_EQ(qvFindCommand(3003), nullptr);
  EXPECT_EQ(qvActiveTaskCount(), 1) << "the running task goes on";
  static_cast<qvTask*>(second)->End(QV_TASK_SUCCEEDED);
  EXPECT_EQ(qvActiveTaskCount(), 0);
}

TEST_F(Menus, AnIncompatibleViewFileIsUpgradedWhenTheUserAgrees) {
  struct Case {
    const char* user;
    bool without_windows;
    bool opened;
  };
  for (const Case c : {Case{"answer Cancel\n", false, false}, Case{"", true, false}, Case{"answer OK\n", false, true}}) {
    SCOPED_TRACE(c.user);
    ui::Reset();
    make_older_view_file();
    if (c.without_windows) set_command_line("--macro", (folder_ / "none.mac").string());
    else set_command_line();
    ui::Script user("user", c.user);
    ui::SetInput(&user);
    const short file = ar_open_file_with_upgrade("VIEW", "ARV");
    EXPECT_TRUE(user.Finished());
    if (!c.without_windows) EXPECT_EQ(ui::LastMessage()->text, kIncompatible);
    else EXPECT_EQ(ui::LastMessage(), nullptr) << "no question without windows";
    if (c.opened) {
      ASSERT_GT(file, 0);
      EXPECT_GT(xio_num(file, 2, 1, "PVCOL30"), 0) << "the upgrade added the new field";
      xio_cls_file(file);
    } else {
      EXPECT_EQ(file, 0) << "declined: not open, and nothing more is said";
    }
  }
}

TEST_F(Menus, ACorruptFileIsReportedAndTheMenusAreBuiltWithoutItsViews) {
  // Only a corrupt file is reported; the kind follows the third letter of the file-control code.
  struct Case {
    const char* code;
    short status;
    const char* kind;  // null: no message
  };
  for (const Case c : {Case{"arm", XIO_CORRUPT, "Master"}, Case{"ARS", XIO_CORRUPT, "Standard"},
                       Case{"ARV", XIO_CORRUPT, "View"}, Case{"ARA", XIO_CORRUPT, "Data"},
                       Case{"AR", XIO_CORRUPT, "Data"}, Case{"ARV", XIO_INCOMPATIBLE, nullptr},
                       Case{"ARV", XIO_NOT_FOUND, nullptr}}) {
    SCOPED_TRACE(c.code);
    ui::Reset();
    ui::SetBackground(true);
    EXPECT_EQ(ar_report_file_error(c.code, c.status, "/co/view.arv"), c.kind ? -1 : 0);
    if (!c.kind) {
      EXPECT_EQ(ui::LastMessage(), nullptr);
      continue;
    }
    ASSERT_NE(ui::LastMessage(), nullptr);
    EXPECT_EQ(ui::LastMessage()->text, "AR " + std::string(c.kind) +
                                           " file may be corrupt.\r\rRun Vendrel from QV-Main to use this file.\r\r"
                                           "/CO/VIEW.ARV");
  }
  ui::SetBackground(false);

  // A view file whose stored layout is damaged: the upgrade finds it corrupt; the program goes on.
  make_master(0, 0, 1);
  add_views(1, {{"Counter", 0}});
  db::Company::database().prepare("UPDATE xio_files SET dictionary = ?1 WHERE kind = ?2").bind(1, "{").bind(2, "ar_view").run();
  ui::Script user("user", "answer OK\nexpect message \"AR View file may be corrupt.\\r\\rRun Vendrel from QV-Main to "
                          "use this file.\\r\\r" + [&] {
                            std::string path = view_path();
                            for (char& ch : path) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                            return path;
                          }() + "\" type 103\nanswer OK\n");
  ASSERT_EQ(start_interactive(user), TRUE);
  EXPECT_TRUE(user.Finished());
  EXPECT_EQ(item(3002), nullptr);
  EXPECT_NE(item(AR_ID_ADJUST), nullptr) << "the Tasks menu has its other items";
}

// The invoice views' table gone from the view file: the user is told, as of a corrupt file, and
// the payment views are still offered.
TEST_F(Menus, InvoiceViewsThatCannotBeReadAreReportedNotDroppedInSilence) {
  make_master(0, 0, 1);
  add_views(1, {{"Counter", 0}});
  add_views(2, {{"Standard", 0}});
  auto& database = db::Company::database();
  int64_t file = 0;
  {
    db::Statement files = database.prepare("SELECT id FROM xio_files WHERE kind = ?1");
    files.bind(1, "ar_view");
    ASSERT_TRUE(files.step());
    file = files.column_int(0);
  }
  database.exec(("DROP TABLE f" + std::to_string(file) + "_r2").c_str());
  std::string path = view_path();
  for (char& ch : path) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  ui::Script user("user", "expect message \"AR View file may be corrupt.\\r\\rRun Vendrel from QV-Main to use this "
                          "file.\\r\\r" + path + "\" type 103\nanswer OK\n");
  ASSERT_EQ(start_interactive(user), TRUE);
  EXPECT_TRUE(user.Finished());
  EXPECT_NE(item(3002), nullptr) << "the payment view";
  EXPECT_EQ(item(3102), nullptr);
}

TEST_F(Menus, TheMenuTasksPlaceASplitButtonOnALyingBarAndAPlainButtonOnAnUprightOne) {
  make_master(0, 0, 1);
  add_views(2, {{"Alpha", 1}, {"Beta", 2}});
  ui::Script user("user", "");
  ASSERT_EQ(start_interactive(user), TRUE);
  struct DropDowns : ui::Observer {
    std::vector<short> shown;
    void DropDownShown(short command) override { shown.push_back(command); }
  } drop_downs;
  ui::AddObserver(&drop_downs);
  qvToolBar& bar = xw_tool_bar();
  qvCommand* invoices = qvFindCommand(AR_ID_INVOICE_MENU);
  const int at = bar.Find(AR_ID_INVOICE_MENU);
  ASSERT_GE(at, 0);
  EXPECT_EQ(bar.At(at).text, "invoice entry");
  EXPECT_TRUE(bar.At(at).visible);

  // Pressing the face of the split button drops its menu down.
  static_cast<qvTask*>(invoices)->Start();
  EXPECT_EQ(drop_downs.shown, std::vector<short>{AR_ID_INVOICE_MENU});

  // Docked upright: a plain command button of a plain button's width, with nothing to drop down.
  bar.SetStyle(CBRS_ALIGN_LEFT);
  EXPECT_EQ(invoices->ToolItemSize(bar.Style()), QV_TOOL_BUTTON_WIDTH);
  invoices->SetToolItemInfo(bar, at, 0);
  EXPECT_EQ(bar.At(at).text, "My Invoice Entry");
  EXPECT_EQ(bar.At(at).drop_down, nullptr);
  static_cast<qvTask*>(invoices)->Start();
  EXPECT_EQ(drop_downs.shown.size(), 1u);

  // Lying again: the split button comes back with its views.
  bar.SetStyle(CBRS_ALIGN_TOP);
  EXPECT_EQ(invoices->ToolItemSize(bar.Style()), qvMenuToolButton::DefaultSize());
  invoices->SetToolItemInfo(bar, at, 0);
  ASSERT_NE(bar.DropDown(AR_ID_INVOICE_MENU), nullptr);
  EXPECT_EQ(texts(*bar.DropDown(AR_ID_INVOICE_MENU)), (std::vector<std::string>{"&Alpha...", "B&eta..."}));
  EXPECT_TRUE(bar.At(at).visible);
  invoices->DeleteToolItem();
  EXPECT_FALSE(bar.At(at).visible);
  ui::RemoveObserver(&drop_downs);
}

}  // namespace
}  // namespace apptest

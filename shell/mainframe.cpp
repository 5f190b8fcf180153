/*
 * Builds the main window's menus and places the tool bar's split buttons from the tasks that are
 * registered at that moment. OnCreate loads the fixed menu and puts in empty Tasks and Setup
 * popups; RebuildMenus later replaces these and Tools with freshly built ones. Building the Tasks
 * menu does more than draw: it reads the view file and brings the entry views' tasks up to date,
 * so the tool bar is updated after it. The opening and error reporting of module files at the end
 * also serve the background run, where no question is asked.
 */
#include "shell/mainframe.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "app/application.h"
#include "app/messages.h"
#include "app/task.h"
#include "platform/base/fatal.h"
#include "platform/control/control.h"
#include "platform/io/io.h"
#include "platform/text/terms.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "shell/entry_views.h"

namespace {

// The menus use this as their test of a setting: RefreshTaskList deletes the tasks a setting rules
// out, so a missing task means no menu item.
bool task_exists(unsigned short id) { return qvFindCommand(id) != nullptr; }

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// Where the company keeps its file `name` of file-control code `code`; "" without the code's entry.
std::string company_file_path(const std::string& name, const std::string& code) {
  xc_file_control_def control{};
  std::snprintf(control.code, sizeof control.code, "%s", code.c_str());
  if (xc_get_file_control_def(&control) != XC_OK) return "";
  // No separator is put between folder and name, so the folder must end in its own: "C:\Data\"
  // with VIEW and ARV gives "C:\Data\VIEW.ARV". A longer path is cut at XIO_PATH_LEN.
  return (std::string(control.folder) + name + "." + code).substr(0, XIO_PATH_LEN);
}

// Tasks and menu items of one kind of entry view: a single view is an item of the parent menu
// ("label: view..."), two or more a popup under the label with one item per view. Views that
// cannot be read are not dropped in silence: the user is told, and the tasks stay as they were.
void add_view_items(qvMenu& parent, short view_file, const std::string& label, const arEntryViewKind& kind) {
  // 0 and -1 both stand for a view file that is not open. The menu then has no view items, and the
  // existing view tasks are left alone.
  if (view_file <= 0) return;
  short status = XIO_OK;
  std::vector<arEntryView> views = ar_read_entry_views(view_file, kind, &status);
  // Both error branches return before ar_update_view_tasks. The views hold only what was read up
  // to the error, and passing that on would delete the tasks of all the views after it.
  if (status == XIO_CORRUPT) {
    ar_report_file_error("ARV", status, company_file_path("VIEW", "ARV"));
    return;
  }
  if (status != XIO_OK) {
    const std::string text = "AR View file cannot be read: " + xio_io_error(view_file, status);
    x_log("AR", text);
    xw_wr_message(0, XW_MSG_STOP, text.c_str(), 0);
    return;
  }
  // A single view's access key is not used: its item carries the label's.
  if (views.size() == 1) views.front().access_key_position = 0;
  ar_update_view_tasks(kind, views);
  // The tasks are updated before this return because they are wanted even where no menu is shown,
  // and because an empty list must still delete the tasks of removed views.
  if (ar_runs_without_windows() || views.empty()) return;
  if (views.size() == 1) {
    parent.AppendItem(static_cast<short>(kind.view_task.id), (label + ": " + views.front().name + "...").substr(0, 99));
    return;
  }
  auto popup = std::make_unique<qvMenu>();
  unsigned short id = kind.view_task.id;
  // Counts the ids in the same order as ar_update_view_tasks, so that each item starts the task of
  // the view it names.
  for (const arEntryView& view : views)
    popup->AppendItem(static_cast<short>(id++), ar_view_menu_text(view.name, view.access_key_position));
  parent.AppendPopup(label, std::move(popup));
}

constexpr const char* kIncompatibleText =
    "\n\nClick [OK] to upgrade the file.  If you click [Cancel], you can upgrade this file later\n"
    "by doing one of the following:\n"
    "\u2022  From QV-Main, select Tools > Upgrade Files.\n"
    "\u2022  From Desktop's Tasks pane, double-click the Ostrel Quillmoor Office\\Common Tasks\\Tools\\Upgrade Files task.";

}  // namespace

// ---- menu texts ------------------------------------------------------------------------------------

char ar_menu_access_key(const std::string& text) {
  const size_t at = text.find('&');
  // "&File" gives 'F'; a text without "&", or with one as its last character, gives '\0'.
  return at == std::string::npos || at + 1 >= text.size() ? '\0' : text[at + 1];
}

std::string ar_append_ellipsis(const std::string& text) { return text + "..."; }

// Works in two passes. The first collects the keys that texts bring along, so that none is given
// away to an earlier text: with "Post..." before "&Print...", P is already taken when "Post..."
// gets its key. Texts are replaced in place and empty ones stay empty, so callers can go on using
// fixed indexes.
void ar_assign_menu_access_keys(std::vector<std::string>& texts, const std::string& reserved_keys) {
  std::string used = upper(reserved_keys);
  for (const std::string& text : texts) {
    if (const char key = ar_menu_access_key(text)) used += static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
  }
  for (std::string& text : texts) {
    if (text.empty()) continue;
    // Asked before the term codes are replaced, so it is the text as passed in that decides
    // whether a key is added.
    const bool had_key = ar_menu_access_key(text) != '\0';
    text = wklRepTermCode(text);
    if (!had_key) wklInsertAccessKey(text, used);
  }
}

bool ar_load_accelerators(std::vector<qvAccelerator>& table, int resource_id) {
  if (resource_id != 1) return false;
  table = {{"Ctrl+C", 2020}, {"Ctrl+N", 1010}, {"Ctrl+O", 1020}, {"Ctrl+P", 1210}, {"Ctrl+S", 1040},
           {"Ctrl+V", 2030}, {"Ctrl+X", 2010}, {"Ctrl+Y", 2050}, {"Ctrl+Z", 2040}};
  return true;
}

// Menu resource 1 holds what this program does: the suite's own tools and services (file
// locations, custom descriptions and fields, the calculator, Vendrel, customizing, options, the
// suite's services, release notes and web pages) are the suite's, which it provides elsewhere.
bool ar_load_menu(qvMenu& menu, int resource_id) {
  if (resource_id != 1) return false;
  menu.Clear();
  auto file = std::make_unique<qvMenu>();
  file->AppendItem(1100, "&New Company...");
  file->AppendItem(1110, "&Open Company...");
  auto settings = std::make_unique<qvMenu>();
  settings->AppendItem(1130, "&General...");
  settings->AppendItem(1140, "&Adjustment Types...");
  settings->AppendSeparator();
  settings->AppendItem(AR_ID_SETTINGS, "AR &Settings...");
  file->AppendPopup("&Company Settings", std::move(settings));
  file->AppendSeparator();
  file->AppendItem(1210, "&Print...\tCtrl+P");
  file->AppendItem(1230, "Print Set&up...");
  file->AppendItem(1240, "P&rintouts...");
  file->AppendSeparator();
  file->AppendItem(1999, "E&xit");
  menu.AppendPopup("&File", std::move(file));

  auto edit = std::make_unique<qvMenu>();
  edit->AppendItem(2040, "&Undo\tCtrl+Z");
  edit->AppendItem(2050, "&Redo\tCtrl+Y");
  edit->AppendSeparator();
  edit->AppendItem(2010, "Cu&t\tCtrl+X");
  edit->AppendItem(2020, "&Copy\tCtrl+C");
  edit->AppendItem(2030, "&Paste\tCtrl+V");
  menu.AppendPopup(AR_MENU_EDIT, std::move(edit));

  auto tools = std::make_unique<qvMenu>();
  tools->AppendItem(7100, "&Formulas...");
  tools->AppendItem(7110, "Mac&ros...");
  tools->AppendItem(7120, "&Background Tasks...");
  menu.AppendPopup(AR_MENU_TOOLS, std::move(tools));

  auto window = std::make_unique<qvMenu>();
  window->AppendItem(8010, "&Cascade");
  window->AppendItem(8020, "&Tile");
  window->AppendItem(8030, "&Arrange Icons");
  menu.AppendPopup(AR_MENU_WINDOW, std::move(window));

  auto help = std::make_unique<qvMenu>();
  help->AppendItem(9010, "&Help Topics");
  help->AppendItem(9020, "&What's This?");
  help->AppendSeparator();
  help->AppendItem(9110, "System &Log...");
  help->AppendSeparator();
  help->AppendItem(9999, "&About Accounts Receivable...");
  menu.AppendPopup("&Help", std::move(help));
  return true;
}

int ar_find_menu_position(const std::string& title, const qvMenu* menu, int hint) {
  // A null menu gives -1, the same as a title not found; callers that add 1 then insert at the
  // front.
  return menu ? menu->FindPopup(title, hint) : -1;
}

// ---- the frame ---------------------------------------------------------------------------------------

int CMainFrame::OnCreate() {
  if (qvAppFrame::OnCreate() == -1) return -1;
  qvMenu& menu = xw_main_menu();
  if (!ar_load_menu(menu, 1) || !ar_load_accelerators(xw_accelerators(), 1)) return -1;
  const int edit = ar_find_menu_position(AR_MENU_EDIT, &menu, AR_HINT_EDIT);
  // Empty popups hold the places until RebuildMenus fills them. With File at 0 and Edit at 1,
  // Tasks goes to 2 and Setup to 3, which moves Tools and Window up by two.
  menu.InsertPopup(edit + 1, AR_MENU_TASKS, nullptr);
  menu.InsertPopup(edit + 2, AR_MENU_SETUP, nullptr);
  UpdateToolBar();
  UpdateStatusBar();
  return 0;
}

void CMainFrame::RebuildMenus(short view_file) {
  qvMenu& menu = xw_main_menu();
  // Each popup is taken out and built again: Tasks just after Edit, Setup just after Tasks, Tools
  // just before Window. A popup not found goes first (Tasks, Setup) or last (Tools).
  menu.Delete(ar_find_menu_position(AR_MENU_TASKS, &menu, AR_HINT_TASKS));
  auto tasks = BuildTasksMenu(view_file);
  menu.InsertPopup(ar_find_menu_position(AR_MENU_EDIT, &menu, AR_HINT_EDIT) + 1, AR_MENU_TASKS, std::move(tasks));
  menu.Delete(ar_find_menu_position(AR_MENU_SETUP, &menu, AR_HINT_SETUP));
  menu.InsertPopup(ar_find_menu_position(AR_MENU_TASKS, &menu, AR_HINT_TASKS) + 1, AR_MENU_SETUP, BuildSetupMenu());
  menu.Delete(ar_find_menu_position(AR_MENU_TOOLS, &menu, AR_HINT_TOOLS));
  if (auto tools = BuildToolsMenu()) {
    menu.InsertPopup(ar_find_menu_position(AR_MENU_WINDOW, &menu, AR_HINT_WINDOW), AR_MENU_TOOLS, std::move(tools));
  }
  // The new items show whether their tasks can start now.
  if (qvMainApp* app = QVGetApp()) app->UpdateCommandStates();
  UpdateMenus();
}

void CMainFrame::RefreshMenus() {
  // With 0 the Tasks menu opens and closes the view file itself; NotifyEntryViewsChanged passes a
  // file that the caller has open.
  RebuildMenus(0);
  UpdateToolBar();
  UpdateStatusBar();
}

void CMainFrame::UpdateToolBar() {
  qvToolBar& bar = xw_tool_bar();
  for (const arEntryViewKind* kind : {&ar_payment_views, &ar_invoice_views}) {
    qvCommand* task = qvFindCommand(kind->menu_id);
    if (!task) continue;
    const int at = bar.Find(static_cast<short>(task->ID()));
    // A task already on the bar keeps its place; otherwise it goes behind the last item, at index
    // 5 on a bar of five. Repeated calls are expected, and each also fills the drop-down again.
    task->SetToolItemInfo(bar, at >= 0 ? at : bar.Count(), 0);
  }
  xw_draw_menu_bar();
}

std::unique_ptr<qvMenu> CMainFrame::BuildTasksMenu(short view_file) {
  const bool finance_charges = task_exists(AR_ID_FINANCE_CHARGES);
  // The indexes below depend on this order. Without finance charges texts[5] is an empty string,
  // not left out, so that 6 to 8 still name the same items. The two view labels have no ellipsis
  // because add_view_items uses them as a popup's title or puts the view's name and "..." behind
  // them.
  std::vector<std::string> texts{
      ar_load_custom_text(10001),
      ar_append_ellipsis(ar_load_custom_text(10002)),
      ar_load_custom_text(10003),
      ar_append_ellipsis(ar_load_custom_text(10006)),
      ar_append_ellipsis(ar_load_custom_text(10004)),
      finance_charges ? ar_append_ellipsis(ar_load_custom_text(10005)) : std::string(),
      ar_append_ellipsis(ar_load_custom_text(10007)),
      ar_append_ellipsis(ar_load_custom_text(10008)),
      ar_append_ellipsis(ar_load_custom_text(10009)),
  };
  ar_assign_menu_access_keys(texts, "");
  // Only a file opened here is closed at the end; one passed in belongs to the caller. If the open
  // fails, its 0 or -1 is passed on, and the menu is built without view items.
  const short opened = view_file == 0 ? ar_open_file_with_upgrade("VIEW", "ARV") : 0;
  const short views = view_file != 0 ? view_file : opened;

  auto popup = std::make_unique<qvMenu>();
  AddPaymentViewItems(*popup, views, texts[0]);
  popup->AppendItem(AR_ID_ADJUST, texts[1]);
  AddInvoiceViewItems(*popup, views, texts[2]);
  popup->AppendItem(AR_ID_BILL_RETAINAGE, texts[3]);
  popup->AppendSeparator();
  popup->AppendItem(AR_ID_AGE, texts[4]);
  if (finance_charges) popup->AppendItem(AR_ID_FINANCE_CHARGES, texts[5]);
  popup->AppendSeparator();
  popup->AppendItem(AR_ID_POST, texts[6]);
  popup->AppendItem(AR_ID_CLOSE_YEAR, texts[7]);
  popup->AppendSeparator();
  popup->AppendItem(AR_ID_CORRESPONDENCE, texts[8]);
  if (opened > 0) xio_cls_file(opened);
  return popup;
}

void CMainFrame::AddPaymentViewItems(qvMenu& popup, short view_file, const std::string& label) {
  add_view_items(popup, view_file, label, ar_payment_views);
}

void CMainFrame::AddInvoiceViewItems(qvMenu& popup, short view_file, const std::string& label) {
  add_view_items(popup, view_file, label, ar_invoice_views);
}

std::unique_ptr<qvMenu> CMainFrame::BuildSetupMenu() {
  // One test serves for both tax items, as RefreshTaskList ties the tax rates and tax groups tasks
  // to the same flag.
  const bool taxes = task_exists(AR_ID_TAX_RATES);
  std::vector<std::string> texts{ar_append_ellipsis(ar_load_custom_text(10020)),
                                 ar_append_ellipsis(ar_load_custom_text(10023)),
                                 taxes ? ar_load_custom_text(10027) : std::string()};
  ar_assign_menu_access_keys(texts, "");
  auto popup = std::make_unique<qvMenu>();
  popup->AppendItem(AR_ID_CUSTOMERS, texts[0]);
  popup->AppendItem(AR_ID_CONTACTS, texts[1]);
  if (taxes) {
    std::vector<std::string> tax_texts{ar_append_ellipsis(ar_load_custom_text(10028)),
                                       ar_append_ellipsis(ar_load_custom_text(10029))};
    // A call of its own: access keys need to differ only within one popup, so these may repeat
    // letters used in the Setup menu.
    ar_assign_menu_access_keys(tax_texts, "");
    auto tax = std::make_unique<qvMenu>();
    tax->AppendItem(AR_ID_TAX_RATES, tax_texts[0]);
    tax->AppendItem(AR_ID_TAX_GROUPS, tax_texts[1]);
    popup->AppendPopup(texts[2], std::move(tax));
  }
  return popup;
}

std::unique_ptr<qvMenu> CMainFrame::BuildToolsMenu() {
  const bool conversion = task_exists(AR_ID_CREATE_RETAINAGE_RELEASED);
  // "Fix" takes part in choosing the access keys and is never shown.
  std::vector<std::string> texts{ar_load_custom_text(10037), ar_append_ellipsis(ar_load_custom_text(10040)), "Fix",
                                 ar_load_custom_text(10139),
                                 conversion ? ar_append_ellipsis(ar_load_custom_text(10041)) : std::string()};
  // The reserved letters include F, R and B, which the Formulas, Macros and Background Tasks items
  // of the resource's Tools menu already use. The new items share that popup and must not take
  // them.
  ar_assign_menu_access_keys(texts, "NFRBLDSCOM");

  // Starts from a fresh copy of the menu resource each time. Adding to the Tools popup on display
  // would insert the items again with every rebuild, and would not bring back an item whose task
  // has returned.
  qvMenu resource;
  ar_load_menu(resource, 1);
  auto tools = resource.Remove(ar_find_menu_position(AR_MENU_TOOLS, &resource, kToolsHint));
  if (!tools) return nullptr;
  // The cast gives the list one element type, which a braced list in a range for needs.
  for (const unsigned short id : {static_cast<unsigned short>(7098), QV_ID_FORMULAS, QV_ID_MACROS}) {
    if (!task_exists(id)) tools->DeleteCommand(static_cast<short>(id));
  }
  // Counts the items put in front of the resource's own. With the conversion they take 0 to 3 and
  // the separator goes to 4; without it, 0 to 2 and 3.
  int at = 0;
  tools->InsertPopup(at++, texts[0], BuildCustomizeEntryMenu());
  tools->InsertPopup(at++, texts[3], BuildMoveInvoicesMenu());
  tools->InsertItem(at++, AR_ID_IMPORT_INVOICES, texts[1]);
  if (conversion) tools->InsertItem(at++, AR_ID_CREATE_RETAINAGE_RELEASED, texts[4]);
  tools->InsertSeparator(at);
  return tools;
}

std::unique_ptr<qvMenu> CMainFrame::BuildCustomizeEntryMenu() {
  // The codes stand for the user's terms; ar_assign_menu_access_keys replaces them before it picks
  // the keys.
  std::vector<std::string> texts{"<307IP>...", "<306IP>..."};
  ar_assign_menu_access_keys(texts, "");
  auto popup = std::make_unique<qvMenu>();
  popup->AppendItem(AR_ID_CUSTOMIZE_PAYMENT_ENTRY, texts[0]);
  popup->AppendItem(AR_ID_CUSTOMIZE_INVOICE_ENTRY, texts[1]);
  return popup;
}

std::unique_ptr<qvMenu> CMainFrame::BuildMoveInvoicesMenu() {
  auto popup = std::make_unique<qvMenu>();
  popup->AppendItem(AR_ID_CURRENT_TO_HISTORY, ar_append_ellipsis(ar_load_custom_text(10140)));
  popup->AppendItem(AR_ID_HISTORY_TO_CURRENT, ar_append_ellipsis(ar_load_custom_text(10141)));
  return popup;
}

// Returns the file's number, 0 when it could not be opened, or -1 when it is corrupt and the user
// has been told. Callers test for a value above 0.
short ar_open_file_with_upgrade(const std::string& name, const std::string& code) {
  const std::string path = company_file_path(name, code);
  // This status stays when company_file_path finds no file-control entry, so a missing entry ends
  // like a missing file, with 0 and no message.
  short status = XIO_NOT_FOUND;
  xio_open_def def;
  if (!path.empty()) {
    status = xio_init_open_def(&def, path, XIO_UPDATE, 0);
    if (status == XIO_OK) status = xio_open_file(&def);
  }
  // Without windows nobody can agree to the upgrade, so the file stays as it is and the caller
  // gets 0.
  if (status == XIO_INCOMPATIBLE && !ar_runs_without_windows()) {
    const std::string question = "AR " + name + " file is incompatible." + kIncompatibleText;
    if (xw_wr_message(0, XW_MSG_OK_CANCEL, question.c_str(), 0) == XW_ANSWER_OK) {
      status = x_upgrade_file(path);
      // Opens with the definition already prepared above; the upgrade was given the same path.
      if (status == XIO_OK) status = xio_open_file(&def);
    } else {
      status = XIO_CANCELLED;
    }
  }
  if (status != XIO_OK) return ar_report_file_error(code, status, path);
  return def.file;
}

short ar_report_file_error(const std::string& code, short status, const std::string& path) {
  // Only corruption is reported here. Any other failure, the cancelled upgrade among them, returns
  // 0 in silence.
  if (status != XIO_CORRUPT) return 0;
  const std::string file_code = upper(code);
  // The third letter of the code tells the kind of file: "ARV" gives V and so "View", "ARM" gives
  // "Master". A shorter code or another letter is called "Data".
  const char kind_letter = file_code.size() >= 3 ? file_code[2] : '\0';
  const char* kind = kind_letter == 'M' ? "Master" : kind_letter == 'S' ? "Standard" : kind_letter == 'V' ? "View" : "Data";
  // The user is told and works on without the file: ending the program from a menu rebuild
  // would lose the work of every open task.
  const std::string text =
      fmt::format("AR {} file may be corrupt.\r\rRun Vendrel from QV-Main to use this file.\r\r{}", kind, upper(path));
  x_log("AR", text);
  xw_wr_message(0, XW_MSG_STOP, text.c_str(), 0);
  return -1;
}

// The main window: the menu bar of menu resource 1 with the Tasks, Setup and Tools menus built
// from the registered tasks (the Tasks menu lists the entry views of the view file and creates
// their tasks), and the tool bar's split buttons of the entry views.
#pragma once

#include <string>
#include <vector>

#include "platform/framework/application.h"

class qvMenu;
struct qvAccelerator;

// Window styles the frame is loaded with.
inline constexpr unsigned WS_OVERLAPPEDWINDOW = 0x00CF0000;
inline constexpr unsigned FWS_ADDTOTITLE = 0x00008000;

// Titles and position hints of the menu-bar popups.
inline constexpr const char* AR_MENU_EDIT = "&Edit";
inline constexpr const char* AR_MENU_TASKS = "&Tasks";
inline constexpr const char* AR_MENU_SETUP = "&Setup";
inline constexpr const char* AR_MENU_TOOLS = "Too&ls";
inline constexpr const char* AR_MENU_WINDOW = "&Window";
enum : int { AR_HINT_EDIT = 1, AR_HINT_TASKS = 2, AR_HINT_SETUP = 3, AR_HINT_TOOLS = 6, AR_HINT_WINDOW = 7 };

class CMainFrame : public qvAppFrame {
 public:
  int OnCreate() override;
  // Replaces the Tasks, Setup and Tools menus. A view file of 0 lets the Tasks menu open and
  // close the view file itself; a given one stays open.
  void RebuildMenus(short view_file);
  // RebuildMenus(0), UpdateToolBar and UpdateStatusBar.
  void RefreshMenus();
  // Places the two entry-view menu tasks on the tool bar (SetToolItemInfo): their split buttons
  // with drop-down menus of the registered entry-view tasks.
  void UpdateToolBar();

  std::unique_ptr<qvMenu> BuildTasksMenu(short view_file);
  std::unique_ptr<qvMenu> BuildSetupMenu();
  // Null when menu resource 1 has no Tools popup.
  std::unique_ptr<qvMenu> BuildToolsMenu();
  // One task and menu item per payment (invoice) view: a single view is an item of popup
  // ("label: view..."), two or more a popup under the label with one item per view.
  void AddPaymentViewItems(qvMenu& popup, short view_file, const std::string& label);
  void AddInvoiceViewItems(qvMenu& popup, short view_file, const std::string& label);
  std::unique_ptr<qvMenu> BuildCustomizeEntryMenu();
  std::unique_ptr<qvMenu> BuildMoveInvoicesMenu();

 private:
  // Position in menu resource 1 of the Tools popup.
  static constexpr int kToolsHint = 2;
};

// --- menu texts -----------------------------------------------------------------------------------

// The character after the first "&" of a text; 0 when there is none or "&" ends the text.
char ar_menu_access_key(const std::string& text);
std::string ar_append_ellipsis(const std::string& text);
// Gives every non-empty text an access key: keys a text marks already and the reserved keys
// are kept from the others; term codes are replaced; a text without a key gets the first free one.
void ar_assign_menu_access_keys(std::vector<std::string>& texts, const std::string& reserved_keys);
// Fills menu with menu resource `resource_id` (1: the main window's menu bar); false for
// another id.
bool ar_load_menu(qvMenu& menu, int resource_id);
// Fills table with accelerator table `resource_id` (1: the main window's); false for another id.
bool ar_load_accelerators(std::vector<qvAccelerator>& table, int resource_id);
// The position of the popup titled exactly `title`: the hint first, then the position before
// it, then every position from the last down; -1 when menu is null or no popup matches.
int ar_find_menu_position(const std::string& title, const qvMenu* menu, int hint);

// --- the module's files ----------------------------------------------------------------------------

// Opens the module's file `name` of file-control code `code` ("VIEW", "ARV") for update. An
// incompatible file is upgraded when the user agrees (runs without windows do not ask). Answers
// the file number, 0 when it is not open (a declined upgrade: status 13, no message), -1 for a
// corrupt file (ar_report_file_error).
short ar_open_file_with_upgrade(const std::string& name, const std::string& code);
// Tells the user of a corrupt file (status 14), which the caller then works without, and answers
// -1; 0, with no message, for any other status.
short ar_report_file_error(const std::string& code, short status, const std::string& path);

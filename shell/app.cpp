/*
 * Takes the module from process start to exit and keeps its task list and menus in step with the
 * settings. InitInstance registers the tasks first, then either starts the sibling modules and
 * runs the job or macro without windows, or builds the main window and goes through
 * InitInteractive and FinishStartup. AfterOpen is the common path after start-up, a company change
 * or a data-folder change: it loads flags_, from which the task list follows, and the menus then
 * follow from the task list. startup_state_ tells OnCompanyOpen whether start-up has finished, and
 * contracts_server_started_ pairs each start of the contracts server with one stop.
 */
#include "shell/app.h"

#include <fmt/format.h>

#include "app/binding.h"
#include "app/constants.h"
#include "app/suite_session.h"
#include "app/task.h"
#include "platform/framework/message_service.h"
#include "platform/base/fatal.h"
#include "platform/control/control.h"
#include "platform/io/io.h"
#include "platform/modules/modules.h"
#include "platform/text/rcstring.h"
#include "platform/ui/message_box.h"
#include "shell/catalogue.h"
#include "shell/entry_views.h"
#include "shell/mainframe.h"

namespace {

constexpr const char* kModuleVersion = "9.2.18.0";

// The entry-view kinds, in the order of their tool-bar menu tasks.
constexpr const arEntryViewKind* kViewKinds[] = {&ar_payment_views, &ar_invoice_views};

// Constructs a task of the task list: the framework's formulas and macros, or a catalogue row.
void construct_listed_task(unsigned short id) {
  // These two have no row in the catalogue, so ar_construct_task would return null for them. The
  // new object is not kept here: RefreshTaskList finds it again by id through qvFindCommand.
  if (id == QV_ID_FORMULAS) {
    new qvFormulasTask;
  } else if (id == QV_ID_MACROS) {
    new qvMacrosTask;
  } else {
    ar_construct_task(id);
  }
}

}  // namespace

CARApp::CARApp() : qvMainApp("Accounts Receivable", "AR", qvVersion("9.8.45"), qvVersion("9.8.10")) {}

CMainFrame* CARApp::MainFrame() const { return dynamic_cast<CMainFrame*>(MainWindow()); }

BOOL CARApp::InitInstance() {
  if (!qvMainApp::InitInstance()) return FALSE;
  // COM has to be up before LoadSiblingModules starts the contracts server by its class id;
  // ExitInstance holds the matching CoUninitialize.
  CoInitialize(nullptr);
  // The tasks come before the frame because CMainFrame looks them up by id for its tool bar and
  // menus and leaves out what it does not find.
  CreateCommands();
  if (ar_runs_without_windows()) {
    // Without windows no user can answer what the interactive start-up would ask: a run whose
    // modules do not start ends here.
    if (!StartModules()) {
      x_log(Abbreviation(), fmt::format("The sibling modules could not be started; the {} ends.",
                                        InBackground() ? "background run" : "macro replay"));
      // A windowless run returns FALSE after success too, so the exit status is what tells this
      // end from a finished job.
      SetExitStatus(QV_EXIT_NOT_STARTED);
      return FALSE;
    }
    ProcessMacro();
    return FALSE;
  }
  {
    // The block bounds the splash screen's life: it is gone before the main window is shown, and
    // also on the early returns.
    const qvSplashScreen splash;
    auto frame = std::make_unique<CMainFrame>();
    if (!frame->LoadFrame(1, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) return FALSE;
    // From here MainFrame() finds the window, which InitInteractive needs: its AfterOpen builds
    // the menus through it.
    SetMainWindow(std::move(frame));
    AddInqRptDropDowns(3);
    if (!InitForeground() || !InitInteractive()) return FALSE;
    FinishStartup();
  }
  MainWindow()->ShowWindow();
  MainWindow()->UpdateMenus();
  if (!ar_check_file_access(MainWindow(), AR_ACCESS_STARTUP)) {
    ar_suite_session_close();
    return FALSE;
  }
  // Only a module whose files may be used offers its objects to the suite.
  ar_register_publications(AR_ACCESS_STARTUP);
  return TRUE;
}

void CARApp::CreateCommands() {
  NewCommonCommands(false);
  NewInqRptCommands(3, 2);
  // All rows are constructed whatever the settings say, since flags_ is not loaded yet. In an
  // interactive start RefreshTaskList later deletes those the flags rule out, such as the tax
  // tasks when taxes are not used.
  for (const arCatalogueRow& row : ar_catalogue()) row.construct(row.info);
  new CPaymentMenuTask;
  new CInvoiceMenuTask;
  // No main frame builds the Tasks menu in a background run, so its entry views' tasks are made
  // here; a macro replay has none.
  if (InBackground()) CreateViewTasks();
}

void CARApp::CreateViewTasks() {
  const short view_file = ar_open_file_with_upgrade("VIEW", "ARV");
  // Both failure results of the open end here: 0 for a file that could not be opened, -1 for a
  // corrupt one already reported.
  if (view_file <= 0) return;
  for (const arEntryViewKind* kind : kViewKinds) ar_update_view_tasks(*kind, ar_read_entry_views(view_file, *kind));
  xio_cls_file(view_file);
}

bool CARApp::StartModules() {
  if (!LoadSiblingModules() || !CheckInterfaces()) return false;
  // In an interactive start InitInteractive overwrites this with the control-file state, and
  // FinishStartup sets it again at the end.
  startup_state_ = AR_STARTUP_MODULES_STARTED;
  return true;
}

bool CARApp::LoadSiblingModules() {
  const auto start_contracts_server = [this] {
    // The flag keeps a load without a release before it, as in ReloadModules(false), from
    // initializing the server a second time.
    if (!contracts_server_started_)
      contracts_server_started_ = InitializeServer(CLSID_Contracts, "CN", 1, "AR", "CN", kModuleVersion) == 1;
    return contracts_server_started_;
  };
  // In this order; the first step that fails ends the load and releases every module.
  const bool loaded = qv3zz_initialize("9.5.0.0") == 1 &&
                      ar_load_ar_common_module("", "", "9.8.45") == 1 &&
                      ar_load_cm_module("AR", ar_cm_module_code.data(), kModuleVersion) == 1 &&
                      ar_load_tx_module("AR", "TX", kModuleVersion) == 1 &&
                      ar_load_jc_module("AR", "JC", kModuleVersion) == 1 &&
                      start_contracts_server() &&
                      ar_load_gl_module("AR", "GL", kModuleVersion) == 1;
  if (!loaded) ReleaseSiblingModules();
  return loaded;
}

// Releases in the reverse order of LoadSiblingModules. It also runs after a load that broke off
// halfway and again at exit, so the release functions get calls for modules that are not loaded;
// the contracts server alone is guarded by a flag, cleared so that the next load starts it anew.
void CARApp::ReleaseSiblingModules() {
  ar_release_gl_module();
  if (contracts_server_started_) TerminateServer(CLSID_Contracts);
  contracts_server_started_ = false;
  ar_release_jc_module();
  ar_release_tx_module();
  ar_release_cm_module();
  ar_release_ar_common_module();
}

bool CARApp::CheckInterfaces() {
  if (ar_runs_without_windows()) return true;
  // Only an active CN interface without an active JC one goes on to the repair below. JC and CN
  // both on, JC alone, or neither, returns true and leaves the control file alone.
  if (zc_interface_active("AR", "JC") != 0 || zc_interface_active("AR", "CN") == 0) return true;
  wklRCString().Display(XW_MSG_INFORMATION, 10243, "Job Cost", "<303FP>", "<303FP>");
  if (xc_open_control_file(1) == -1) return false;
  xc_interface_def contracts{};
  std::snprintf(contracts.from, sizeof contracts.from, "AR");
  std::snprintf(contracts.to, sizeof contracts.to, "CN");
  xc_deactivate_interface(&contracts);
  // The result is held until the control file is closed, so that a failed write closes it as well.
  // A failed write then makes StartModules fail.
  const bool written = xc_wr_control_file() != 0;
  xc_cls_control_file();
  // The switch is the suite's, not this user's: whoever starts Accounts Receivable next finds it off.
  if (written) x_log(Abbreviation(), "The interface from AR to CN was turned off in the control file: it needs the interface from AR to JC.");
  return written;
}

bool CARApp::InitInteractive() {
  if (!StartModules() || !screen_file_.Open()) return false;
  // The control file is opened only to learn whether it can be, and closed at once; the answer
  // decides whether FinishStartup runs AfterOpen again.
  if (xc_open_control_file(0) == -1) {
    startup_state_ = AR_STARTUP_NO_CONTROL_FILE;
  } else {
    xc_cls_control_file();
    startup_state_ = AR_STARTUP_CONTROL_FILE;
  }
  AfterOpen();
  return true;
}

// The order matters: RefreshTaskList reads the flags just loaded, and the menus ask which tasks
// exist. The reminder is left out while the desktop's current task is the conversion itself or the
// adjustments.
void CARApp::AfterOpen(bool remind) {
  flags_.Load();
  RefreshTaskList();
  RefreshNamesAndMenus();
  const qvDesktop* desktop = DesktopMode() ? Desktop() : nullptr;
  const bool desktop_runs_conversion =
      desktop && (desktop->CurrentTaskID() == AR_ID_CREATE_RETAINAGE_RELEASED || desktop->CurrentTaskID() == AR_ID_ADJUST);
  if (remind && flags_.RetainageReleasedCreated() == 0 && !desktop_runs_conversion) {
    ar_message_box_id(AR_REMINDER_RETAINAGE_RELEASED, MB_ICONINFORMATION, AR_REMINDER_RETAINAGE_RELEASED, 1);
  }
}

void CARApp::FinishStartup() {
  // Without a control file the settings are read again; the reminder was shown already.
  if (startup_state_ == AR_STARTUP_NO_CONTROL_FILE) AfterOpen(false);
  startup_state_ = AR_STARTUP_MODULES_STARTED;
}

void CARApp::CloseScreenAndModules() {
  screen_file_.Close();
  ReleaseSiblingModules();
}

void CARApp::RefreshTaskList() {
  struct Rule {
    unsigned short id;
    bool exists;
  };
  const Rule rules[] = {
      {AR_ID_CUSTOMIZE_PAYMENT_ENTRY, true},
      {AR_ID_CUSTOMIZE_INVOICE_ENTRY, true},
      {QV_ID_FORMULAS, true},
      {QV_ID_MACROS, true},
      {AR_ID_TAX_RATES, flags_.UsingTaxes() != 0},
      {AR_ID_TAX_GROUPS, flags_.UsingTaxes() != 0},
      {AR_ID_FINANCE_CHARGES, flags_.UsingFinanceCharges() != 0},
      {AR_ID_CREATE_RETAINAGE_RELEASED, flags_.RetainageReleasedCreated() == 0},
  };
  // Acts only where the list and the rule disagree, so repeated calls change nothing. With taxes
  // switched on, a missing tax-rates task is constructed; switched off, it is deleted; a rule of
  // true only restores a missing task.
  for (const Rule& rule : rules) {
    qvCommand* task = qvFindCommand(rule.id);
    if (task && !rule.exists) task->Delete();
    if (!task && rule.exists) construct_listed_task(rule.id);
  }
}

void CARApp::RefreshTaskNames() {
  for (unsigned short id : {AR_ID_FIRST_PAYMENT_VIEW, AR_ID_FIRST_INVOICE_VIEW, AR_ID_FINANCE_CHARGES,
                            AR_ID_CORRESPONDENCE, AR_ID_CUSTOMERS, AR_ID_CONTACTS, AR_ID_CUSTOMIZE_PAYMENT_ENTRY,
                            AR_ID_CUSTOMIZE_INVOICE_ENTRY, AR_ID_IMPORT_INVOICES, AR_ID_CREATE_RETAINAGE_RELEASED}) {
    // An id without a task is skipped: the cast of a null pointer gives null. This is normal for
    // finance charges and for the run-once conversion.
    if (auto* task = dynamic_cast<arTask*>(qvFindCommand(id))) task->ApplyNames();
  }
}

void CARApp::RefreshNamesAndMenus() {
  RefreshTaskNames();
  if (CMainFrame* frame = MainFrame()) frame->RefreshMenus();
}

// Takes the two values from the caller instead of loading the settings, then follows the same
// order as AfterOpen, without the reminder.
void CARApp::OnSettingsChanged(short taxes_used, short finance_charges_used) {
  flags_.SetTaxAndFinanceCharge(taxes_used, finance_charges_used);
  RefreshTaskList();
  RefreshNamesAndMenus();
  NotifySettingsHeaderWritten();
}

void CARApp::NotifySettingsHeaderWritten() {
  qvMessageService service(qvMessageService::EVENT_CHANNEL);
  service.SendMessage("<MessageTypeDescriptor MessageId='FileIO.WriteHeader.ARM' />");
}

void CARApp::RefreshAfterSettings() {
  if (DesktopMode()) return;
  flags_.Load();
  RefreshTaskList();
  RefreshNamesAndMenus();
}

void CARApp::NotifyEntryViewsChanged(short view_file) {
  qvMessageService service(qvMessageService::EVENT_CHANNEL);
  service.SendMessage("<MessageTypeDescriptor MessageId='TaskInfo.Changed.AR.PVIEW' />");
  service.SendMessage("<MessageTypeDescriptor MessageId='TaskInfo.Changed.AR.MVIEW' />");
  if (CMainFrame* frame = MainFrame()) {
    // Rebuilding comes first because it renames, adds and deletes the view tasks that the tool
    // bar's drop-downs are then filled from. The caller's view file is used and stays open.
    frame->RebuildMenus(view_file);
    frame->UpdateToolBar();
  }
}

bool CARApp::OnDataFolderChanged() {
  ReleaseSiblingModules();
  if (!LoadSiblingModules()) return false;
  AfterOpen();
  ar_suite_session_refresh();
  return true;
}

bool CARApp::OnCompanyOpen(bool reopen) {
  if (reopen) {
    // While start-up is still going on, the access check and AfterOpen are skipped: InitInstance
    // and InitInteractive do both themselves. A refused check returns before the modules are
    // released.
    if (startup_state_ == AR_STARTUP_MODULES_STARTED) {
      if (!ar_check_file_access(MainWindow(), AR_ACCESS_OPEN_COMPANY)) {
        ar_suite_session_close();
        return false;
      }
      ar_register_publications(AR_ACCESS_OPEN_COMPANY);
    }
    ReleaseSiblingModules();
  }
  if (!LoadSiblingModules()) return false;
  if (startup_state_ == AR_STARTUP_MODULES_STARTED) AfterOpen();
  return true;
}

bool CARApp::ReloadModules(bool release) {
  if (release) ReleaseSiblingModules();
  return LoadSiblingModules();
}

bool CARApp::OnRefreshNames(bool refresh) {
  if (refresh) RefreshNamesAndMenus();
  return true;
}

// The modules go before CoUninitialize, since stopping the contracts server still needs COM.
int CARApp::ExitInstance() {
  if (InBackground()) {
    ReleaseSiblingModules();
  } else {
    CloseScreenAndModules();
  }
  ar_suite_session_close();
  CoUninitialize();
  return qvMainApp::ExitInstance();
}

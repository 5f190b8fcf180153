// The module's application object: it registers Accounts Receivable with the framework, creates
// the tasks, binds the sibling modules, builds the main window and keeps the feature flags that
// decide which tasks exist.
//
// Run modes: interactive (the main window); background (a job of the suite: the tasks, the entry
// views' tasks and the modules, then the job); macro replay (the tasks and the modules, then the
// macro). Runs without windows never open the screen file.
#pragma once

#include "app/messages.h"
#include "platform/app/application.h"
#include "platform/modules/com.h"

class CMainFrame;

// The three feature flags read from the master file; 1 until read.
class arSettingsFlags {
 public:
  // Reads STAXES and SFCS (header 2) and RRTCRT (header 1). A header that cannot be read keeps
  // its flags; a master file that cannot be opened sets only the taxes flag to 1.
  void Load();
  void SetTaxAndFinanceCharge(short taxes_used, short finance_charges_used);
  short UsingTaxes() const { return taxes_used_; }
  short UsingFinanceCharges() const { return finance_charges_used_; }
  // While 0 the one-time Create Retainage Released Transactions task exists and is reminded of.
  short RetainageReleasedCreated() const { return retainage_released_created_; }

 private:
  short taxes_used_ = 1;
  short finance_charges_used_ = 1;
  short retainage_released_created_ = 1;
};

// Start-up states.
enum : short {
  AR_STARTUP_NO_CONTROL_FILE = 0,
  AR_STARTUP_CONTROL_FILE = 1,
  AR_STARTUP_MODULES_STARTED = 2,
};

// The string of the reminder to create the released-retainage transactions.
inline constexpr int AR_REMINDER_RETAINAGE_RELEASED = 713;

class CARApp : public qvMainApp {
 public:
  CARApp();
  ~CARApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;

  // The main window, null before it exists and in runs without windows.
  CMainFrame* MainFrame() const;

  void CreateCommands();
  bool StartModules();
  bool LoadSiblingModules();
  void ReleaseSiblingModules();
  bool CheckInterfaces();
  bool InitInteractive();
  // Flags, task list, names and menus from the settings; then the reminder, unless remind is
  // false or it needs none.
  void AfterOpen(bool remind = true);
  void FinishStartup();
  void CloseScreenAndModules();

  void RefreshTaskList();
  void RefreshTaskNames();
  void RefreshNamesAndMenus();

  // AR Settings saved the settings header.
  void OnSettingsChanged(short taxes_used, short finance_charges_used);
  void NotifySettingsHeaderWritten();
  // Header 1 of the master file was rewritten.
  void RefreshAfterSettings();
  // The entry views changed; the caller's view file stays open.
  void NotifyEntryViewsChanged(short view_file);

  bool OnDataFolderChanged() override;
  bool OnCompanyOpen(bool reopen) override;
  bool ReloadModules(bool release) override;
  bool OnRefreshNames(bool refresh) override;

  const arSettingsFlags& Flags() const { return flags_; }
  arScreenFile& ScreenFile() { return screen_file_; }
  short StartupState() const { return startup_state_; }

 private:
  // Creates the entry views' tasks of a background run from the view file.
  void CreateViewTasks();

  arSettingsFlags flags_;
  arScreenFile screen_file_{"AR"};
  short startup_state_ = AR_STARTUP_NO_CONTROL_FILE;
  bool contracts_server_started_ = false;
};

// The application object.
extern CARApp* ar_app;

// Background runs and macro replays have no windows: no screen file, no menus, no descriptions.
bool ar_runs_without_windows();

// The class id of the contracts server.
inline constexpr CLSID CLSID_Contracts = qv_guid("{A5953B05-72E8-11D0-B5DA-000083225D64}");

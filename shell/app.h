// The module's application object: it registers Accounts Receivable with the framework, creates
// the tasks of the catalogue (shell/catalogue.h), binds the sibling modules, builds the main
// window and keeps the feature flags that decide which tasks exist. Tasks reach it as
// arApplication (app/application.h).
//
// Run modes: interactive (the main window); background (a job of the suite: the tasks, the entry
// views' tasks and the modules, then the job); macro replay (the tasks and the modules, then the
// macro). Runs without windows never open the screen file.
#pragma once

#include "app/application.h"
#include "app/messages.h"
#include "app/settings.h"
#include "platform/framework/application.h"
#include "platform/modules/com.h"

class CMainFrame;

// Start-up states.
enum : short {
  AR_STARTUP_NO_CONTROL_FILE = 0,
  AR_STARTUP_CONTROL_FILE = 1,
  AR_STARTUP_MODULES_STARTED = 2,
};

// The string of the reminder to create the released-retainage transactions.
inline constexpr int AR_REMINDER_RETAINAGE_RELEASED = 713;

class CARApp : public qvMainApp, public arApplication {
 public:
  CARApp();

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

  // arApplication
  arScreenFile& ScreenFile() override { return screen_file_; }
  const arSettingsFlags& Flags() const override { return flags_; }
  void OnSettingsChanged(short taxes_used, short finance_charges_used) override;
  void NotifySettingsHeaderWritten() override;
  void RefreshAfterSettings() override;
  void NotifyEntryViewsChanged(short view_file) override;

  bool OnDataFolderChanged() override;
  bool OnCompanyOpen(bool reopen) override;
  bool ReloadModules(bool release) override;
  bool OnRefreshNames(bool refresh) override;

  short StartupState() const { return startup_state_; }

 private:
  // Creates the entry views' tasks of a background run from the view file.
  void CreateViewTasks();

  arSettingsFlags flags_;
  arScreenFile screen_file_{"AR"};
  short startup_state_ = AR_STARTUP_NO_CONTROL_FILE;
  bool contracts_server_started_ = false;
};

// The class id of the contracts server.
inline constexpr CLSID CLSID_Contracts = qv_guid("{A5953B05-72E8-11D0-B5DA-000083225D64}");

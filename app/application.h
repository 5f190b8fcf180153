// What a task asks of the module's application object. The application object is the shell's
// (shell/app.h) and answers these; a task reaches it through ar_application(), so that no task
// folder includes the shell.
#pragma once

class arScreenFile;
class arSettingsFlags;

class arApplication {
 public:
  virtual ~arApplication() = default;

  // The screen file the module's panels are opened from.
  virtual arScreenFile& ScreenFile() = 0;
  // The feature flags that decide which tasks exist.
  virtual const arSettingsFlags& Flags() const = 0;
  // AR Settings saved the settings header: the task list, names and menus follow the flags.
  virtual void OnSettingsChanged(short taxes_used, short finance_charges_used) = 0;
  // Tells the suite that the settings header was written.
  virtual void NotifySettingsHeaderWritten() = 0;
  // Header 1 of the master file was rewritten: the flags are read again.
  virtual void RefreshAfterSettings() = 0;
  // The entry views changed: their tasks, menus and tool bar are built again from the caller's
  // view file, which stays open.
  virtual void NotifyEntryViewsChanged(short view_file) = 0;
};

// The module's application object; null when the process runs another application (a test of
// the services on the framework's own).
arApplication* ar_application();

// Background runs and macro replays have no windows: no screen file, no menus, no descriptions.
bool ar_runs_without_windows();

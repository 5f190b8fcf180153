// AR Settings (1060): the company's receivables settings (header 2 of the master file), the
// captions of the ageing periods (custom descriptions 313 to 316) and the interfaces between the
// modules (the control file). Nothing is written until the main panel's OK; then the header and
// the control file are written in one transaction.
//
// A run of the task is one arSettingsSession:
//
//   SettingUp --every step succeeded--> MainOpen --OK saved / Cancel--> Closed
//   SettingUp --a step failed----------------------------------------> Closed
//
// While MainOpen the sub-panels (ageing, finance charges, entry, GL entry, default accounts) open over the
// main panel and change only the settings in memory; an account panel may open over the GL entry
// panel. Header 2 stays locked from Load to Close.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "app/settings.h"
#include "app/task.h"
#include "entry/combo.h"
#include "platform/ui/window.h"
#include "suite/interfaces/cashmgmt.h"
#include "suite/interfaces/gl_types.h"

// AR Settings.
class ARControlsTask : public arTask {
 public:
  using arTask::arTask;
  void Start() override;
};

// The suite-manager connection that the publications are registered through; closed when it
// goes.
class CSubscribe {
 public:
  CSubscribe() = default;
  virtual ~CSubscribe();
  CSubscribe(const CSubscribe&) = delete;
  CSubscribe& operator=(const CSubscribe&) = delete;
};

// The account kinds (a mask of GL_KIND_*) each field of the default-account panels takes; 0
// outside their fields.
short ar_revenue_account_mask(short field);
short ar_balance_sheet_account_mask(short field);
short ar_misc_account_mask(short field);

struct arAccountPanel;

class arSettingsSession {
 public:
  enum class State { SettingUp, MainOpen, Closed };

  arSettingsSession() = default;
  arSettingsSession(const arSettingsSession&) = delete;
  arSettingsSession& operator=(const arSettingsSession&) = delete;

  // The set-up chain, in this order; each answers true to go on.
  void Begin(short task_id);
  bool OpenMaster();
  bool OpenView();
  bool OpenStandardFile();
  bool OpenControlFile();
  bool OpenGL();
  bool Verify();
  bool Load();

  static short OnMainPanel(short panel, short message, short field, short key, short button, long a5, long a6);
  // Releases everything, frees the session and ends the task with status 0.
  short Close(bool saved);

 private:
  short MainPanel(short message, short field, short key, short button);
  void InitMainPanel(short panel);
  short MainFieldChanged(short field);
  void SaveMainPanel();
  // The interfaces window; what it changed is written with the settings.
  void EditInterfaces();
  // Contracts send through job cost: with the contracts interface on, job cost's is turned on.
  void CheckJobCostInterface();
  void EnableGLEntry();
  // The designs used as forms and journals; accepted names are taken into the settings, which
  // OK writes and Cancel leaves as they were.
  void EditFormsAndJournals();
  // Captions, control file and header in one transaction; false (the I/O box shown, nothing
  // stored) when it failed.
  bool Save();
  // Opens a sub-panel of library "CONTROL" over the active panel; its window, 0 when it failed.
  short ShowPanel(const char* panel, xw_window_proc callback);
  // Closes a sub-panel: accepted (its values stored), or cancelled when the user agrees; 0.
  short FinishPanel(short panel, short* panel_changed, bool accepted);

  // The ageing panel.
  static short OnAgingPanel(short panel, short message, short field, short key, short button, long a5, long a6);
  void InitAgingPanel(short panel);
  void AgingFieldChanged(short panel, short field);
  bool PeriodsAreDefaults(short panel, short method) const;
  bool CheckAgingPeriods(short panel) const;
  void SaveAgingPanel(short panel);
  void ShowPeriodLabels(short panel);

  // The finance-charge panel.
  static short OnFinanceChargePanel(short panel, short message, short field, short key, short button, long a5,
                                    long a6);
  void InitFinanceChargePanel(short panel);
  bool CheckFinanceChargeFields(short panel, short kind);
  void SaveFinanceChargePanel(short panel);
  void OpenTaxFile();
  void CloseTaxFile();

  // The entry panel.
  static short OnEntryPanel(short panel, short message, short field, short key, short button, long a5, long a6);
  void InitEntryPanel(short panel);
  void UpdateEntryDependents(short panel);
  bool ValidateBank(short panel, short field);
  void ShowBankName(short panel, short field);
  bool CheckEntryFields(short panel);
  void SaveEntryPanel(short panel);

  // The GL entry panel ("GLTRANS", or "GLTRAN" when the account format has prefix sections).
  static short OnGLEntryPanel(short panel, short message, short field, short key, short button, long a5, long a6);
  void InitGLEntryPanel(short panel);
  // Field 0: every field, in the order the ledger's answers depend on; true when valid.
  bool ValidateGLEntryField(short panel, short field);
  bool SaveGLEntryPanel(short panel);
  void ListGLEntryField(short panel, short field);
  void ShowJournalTitle(short panel, short field);
  // ar_show_account_title on the task's ledger file, the text ending where this panel's may.
  void ShowAccountTitle(short kind, short panel, short field);

  // The default-account panels: revenue ("ACCT1"), balance sheet ("ACCT2"), miscellaneous
  // ("ACCTMIS") and cash method ("ACCT3").
  static short OnRevenuePanel(short panel, short message, short field, short key, short button, long a5, long a6);
  static short OnBalanceSheetPanel(short panel, short message, short field, short key, short button, long a5,
                                   long a6);
  static short OnMiscPanel(short panel, short message, short field, short key, short button, long a5, long a6);
  static short OnCashPanel(short panel, short message, short field, short key, short button, long a5, long a6);
  short AccountPanel(const arAccountPanel& kind, short panel, short message, short field, short key, short button);
  void InitAccountPanel(const arAccountPanel& kind, short panel);
  bool SaveAccountPanel(const arAccountPanel& kind, short panel);
  void ListAccount(const arAccountPanel& kind, short panel, short field);
  short ShowAccountPanel(const arAccountPanel& kind);
  // Field 0: every enterable field, the first invalid one taking the cursor. True when valid.
  bool ValidateAccountFields(short panel, short field, short mask, bool required, short kind);
  bool ValidateAccountField(short panel, short field, short mask, bool required, short kind);
  // Nothing the settings need is missing; otherwise the panel that holds it is opened with its
  // check run (after_gl_entry: only the default accounts are looked at).
  bool CheckComplete(bool after_gl_entry);

  // The texts of the first finance-charge period, from the record's ageing settings.
  void BuildFirstPeriodTexts();

  short task_id_ = 0;
  State state_ = State::SettingUp;
  short changed_ = 0;
  bool saved_ = false;  // OK stored the settings
  short main_panel_ = 0;
  short control_file_ = -1;
  short master_file_ = 0;
  short master_created_ = 0;  // the opener created the master file in this run
  short view_file_ = 0;
  short standard_file_ = 0;
  short view_existed_ = 0;
  short gl_master_file_ = 0;
  short tax_master_file_ = 0;
  short ar_gl_active_ = 0;
  short entry_changed_ = 0;
  short finance_charges_changed_ = 0;
  short ageing_changed_ = 0;
  short gl_entry_changed_ = 0;
  short gl_entry_panel_ = 0;  // while the GL entry panel is the active window
  std::array<short, 4> account_changed_{};  // by account panel
  short accounting_method_ = 0;
  glAccountLister* gl_account_lister_ = nullptr;
  std::array<std::string, 5> period_captions_;
  std::array<std::string, 5> panel_captions_;  // as the ageing panel shows them until its OK
  short captions_customized_ = 0;
  short captions_changed_ = 0;
  std::array<std::string, 4> first_period_texts_;
  short activity_exists_ = 0;
  short unlocked_ = 0;
  bool billing_installed_ = false;
  bool service_management_linked_ = false;
  ComboFld draw_numbering_;
  std::unique_ptr<arSettings> settings_;
  IcmApplication* cm_application_ = nullptr;
  IcmBankAccount* cm_bank_ = nullptr;
};

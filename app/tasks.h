// The task catalogue: every function a user can start, one task class each, registered with the
// framework under its command id when constructed and unregistered when deleted.
#pragma once

#include <string>
#include <string_view>

#include "platform/app/task.h"

class qvMenu;

// Command ids of the catalogue.
inline constexpr unsigned short AR_ID_SETTINGS = 1060;
inline constexpr unsigned short AR_ID_PAYMENT_MENU = 3001;
inline constexpr unsigned short AR_ID_FIRST_PAYMENT_VIEW = 3002;
inline constexpr unsigned short AR_ID_LAST_PAYMENT_VIEW = 3099;
inline constexpr unsigned short AR_ID_ADJUST = 3100;
inline constexpr unsigned short AR_ID_INVOICE_MENU = 3101;
inline constexpr unsigned short AR_ID_FIRST_INVOICE_VIEW = 3102;
inline constexpr unsigned short AR_ID_LAST_INVOICE_VIEW = 3199;
inline constexpr unsigned short AR_ID_AGE = 3200;
inline constexpr unsigned short AR_ID_FINANCE_CHARGES = 3201;
inline constexpr unsigned short AR_ID_BILL_RETAINAGE = 3202;
inline constexpr unsigned short AR_ID_POST = 3203;
inline constexpr unsigned short AR_ID_CLOSE_YEAR = 3204;
inline constexpr unsigned short AR_ID_CORRESPONDENCE = 3205;
inline constexpr unsigned short AR_ID_CUSTOMERS = 4001;
inline constexpr unsigned short AR_ID_QUICK_ADD_CUSTOMERS = 4002;
inline constexpr unsigned short AR_ID_CONTACTS = 4004;
inline constexpr unsigned short AR_ID_QUICK_ADD_CONTACTS = 4005;
inline constexpr unsigned short AR_ID_TAX_RATES = 4009;
inline constexpr unsigned short AR_ID_TAX_GROUPS = 4010;
inline constexpr unsigned short AR_ID_CUSTOMIZE_PAYMENT_ENTRY = 7025;
inline constexpr unsigned short AR_ID_CUSTOMIZE_INVOICE_ENTRY = 7030;
inline constexpr unsigned short AR_ID_CURRENT_TO_HISTORY = 7041;
inline constexpr unsigned short AR_ID_HISTORY_TO_CURRENT = 7043;
inline constexpr unsigned short AR_ID_IMPORT_INVOICES = 7045;
inline constexpr unsigned short AR_ID_CREATE_RETAINAGE_RELEASED = 7046;

// The longest name a task of an entry view is given when constructed.
inline constexpr size_t AR_VIEW_TASK_NAME_LEN = 30;

// The enabling rule that AR Settings, the Customize Entry tasks and the moves between current and
// history share: the framework's own rule for the task, and no task running.
bool ar_enabled_when_no_task_runs(qvTask& task);

// The suite's accounting method (1 accrual only, 2 cash only, anything else both); 0 when the
// control definition cannot be read.
short ar_get_accounting_method();

// The base of every task of the module: its name and background name come from the string table
// with the company's custom descriptions, so that they can be applied again when those change.
class arTask : public qvTask {
 public:
  arTask(unsigned short id, int name_id, int background_name_id, FlagsType flags, int bitmap);
  // A task of an entry view: its name is the loaded name, " - " and the view name, cut to
  // AR_VIEW_TASK_NAME_LEN characters; access_key_position is 0, or the 1-based position of the
  // view-name character that carries the menu access key.
  arTask(unsigned short id, int name_id, int background_name_id, FlagsType flags, int bitmap,
         std::string_view view_name, short access_key_position);

  void Start() override = 0;

  std::string ViewName() const { return view_name_; }
  short AccessKeyPosition() const { return access_key_position_; }
  // Sets the name and background name again from the string table, the view name uncut.
  void ApplyNames();

 protected:
  // The Start of a task whose work this program does not do yet: the user is told, and the run
  // ends as failed.
  void StartUnavailable();

 private:
  int name_id_;
  int background_name_id_;
  std::string view_name_;
  short access_key_position_ = 0;
};

// AR Settings (1060).
class ARControlsTask : public arTask {
 public:
  ARControlsTask();
  bool IsEnabled() override;  // only while no task runs
  void Start() override;
};

// Adjust Receivables (3100).
class AdjustmentsTask : public arTask {
 public:
  AdjustmentsTask();
  void Start() override;
};

// Age Receivable Balances (3200).
class AgeBalancesTask : public arTask {
 public:
  AgeBalancesTask();
  void Start() override;
};

// Generate Finance Charges (3201).
class GenerateFinanceChargesTask : public arTask {
 public:
  GenerateFinanceChargesTask();
  void Start() override;
};

// Bill Retainage (3202).
class BillRetainageTask : public arTask {
 public:
  BillRetainageTask();
  void Start() override;
};

// Post Entries (3203).
class PostTask : public arTask {
 public:
  PostTask();
  void Start() override;
};

// Close Year (3204).
class CloseYearTask : public arTask {
 public:
  CloseYearTask();
  void Start() override;
};

// Correspondence (3205): the common library runs it.
class CorrespondenceTask : public arTask {
 public:
  CorrespondenceTask();
  void Start() override;
};

// Customers (4001).
class CustomerSetupTask : public arTask {
 public:
  CustomerSetupTask();
  void Start() override;
};

// Allow Customer Quick Add (4002): a setting, nothing to run.
class QACustomersTask : public arTask {
 public:
  QACustomersTask();
  void Start() override;
};

// Contacts (4004).
class ContactSetupTask : public arTask {
 public:
  ContactSetupTask();
  void Start() override;
};

// Allow Contact Quick Add (4005): a setting, nothing to run.
class QAContactsTask : public arTask {
 public:
  QAContactsTask();
  void Start() override;
};

// Tax Rates (4009): the tax module runs it.
class arSetupTaxRatesTask : public arTask {
 public:
  arSetupTaxRatesTask();
  void Start() override;
};

// Tax Groups (4010): the tax module runs it.
class arSetupTaxGroupsTask : public arTask {
 public:
  arSetupTaxGroupsTask();
  void Start() override;
};

// Customize Payment Entry (7025).
class CustomizePaymentEntryTask : public arTask {
 public:
  CustomizePaymentEntryTask();
  bool IsEnabled() override;  // only while no task runs
  void Start() override;
};

// Customize Invoice Entry (7030).
class CustomizeInvoiceEntryTask : public arTask {
 public:
  CustomizeInvoiceEntryTask();
  bool IsEnabled() override;  // only while no task runs
  void Start() override;
};

// Current to History (7041).
class MoveInvCurrentHistoryTask : public arTask {
 public:
  MoveInvCurrentHistoryTask();
  bool IsEnabled() override;  // only while no task runs
  void Start() override;
};

// History to Current (7043).
class MoveInvHistoryCurrentTask : public arTask {
 public:
  MoveInvHistoryCurrentTask();
  bool IsEnabled() override;  // only while no task runs
  void Start() override;
};

// Import Invoices (7045).
class ImportInvoicesTask : public arTask {
 public:
  ImportInvoicesTask();
  void Start() override;
};

// Create Retainage Released Transactions (7046), run once.
class CreateRetainageReleasedTransactionsTask : public arTask {
 public:
  CreateRetainageReleasedTransactionsTask();
  void Start() override;
};

// Enter Payments for one payment view (ids 3002 to 3099).
class PaymentsTask : public arTask {
 public:
  explicit PaymentsTask(std::string_view view_name);
  PaymentsTask(std::string_view view_name, unsigned short id, short access_key_position);
  void Start() override;
};

// Enter Invoices for one invoice view (ids 3102 to 3199).
class EnterInvoicesTask : public arTask {
 public:
  explicit EnterInvoicesTask(std::string_view view_name);
  EnterInvoicesTask(std::string_view view_name, unsigned short id, short access_key_position);
  void Start() override;
};

// The tool-bar tasks "My <307I> Entry" and "My <306I> Entry": a split button whose drop-down
// lists the entry views of their kind.
class CPaymentMenuTask : public qvTask {
 public:
  CPaymentMenuTask();
  // The drop-down: one item per payment view task, or "&Customize..." when there is none.
  void FillDropDown(qvMenu& menu);
  // The front end drops the split button's menu down itself; the task has nothing to run.
  void Start() override {}
};

class CInvoiceMenuTask : public qvTask {
 public:
  CInvoiceMenuTask();
  // The drop-down: one item per invoice view task, or "&Customize" when there is none.
  void FillDropDown(qvMenu& menu);
  void Start() override {}
};

// The menu text of an entry view: its name with "&" before the character at the access-key
// position (1-based; 0 puts it first), and "...".
std::string ar_view_menu_text(const std::string& view_name, short access_key_position);

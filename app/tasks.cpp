/*
 * Builds the tasks a user can start and the rules they share for naming, enabling and starting. A
 * task passes its command id, string ids, flags and bitmap up to arTask, which loads the texts and
 * keeps the string ids so that ApplyNames can load them again. Starting a task either hands over
 * to another module, does nothing, or goes through StartUnavailable, which opens the run, tells
 * the user and ends it as failed. Entry-view tasks also carry a view name and access-key position;
 * the two menu tasks find them through the framework's command lookup and turn them into drop-down
 * items.
 */
#include "app/tasks.h"

#include <fmt/format.h>

#include "app/binding.h"
#include "app/app.h"
#include "app/messages.h"
#include "platform/app/application.h"
#include "platform/base/fatal.h"
#include "platform/control/control.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace {

// The result is not cut here: the constructor trims it to AR_VIEW_TASK_NAME_LEN, while ApplyNames
// uses it whole.
std::string view_task_name(int name_id, std::string_view view_name) {
  return ar_load_custom_text(name_id) + " - " + std::string(view_name);
}

// The drop-down of a tool-bar menu task: one item per registered view task of ids first to last,
// or the Customize Entry item of that kind when there is none.
template <class ViewTask>
void fill_view_drop_down(qvMenu& menu, unsigned short first, unsigned short last, short customize_id,
                         const char* customize_text) {
  // Emptied first, so that a second fill does not repeat items and the Count() test below sees
  // only what this call added.
  menu.Clear();
  // The counter is wider than a command id, so the loop would still end if last were 65535, where
  // an unsigned short would wrap to 0.
  for (unsigned id = first; id <= last; ++id) {
    // The cast gives null both for an id without a command and for a command of another class, so
    // gaps in the range are skipped.
    auto* task = dynamic_cast<ViewTask*>(qvFindCommand(static_cast<unsigned short>(id)));
    if (task) menu.AppendItem(static_cast<short>(id), ar_view_menu_text(task->ViewName(), task->AccessKeyPosition()));
  }
  if (menu.Count() == 0) menu.AppendItem(customize_id, wklRepTermCode(customize_text));
}

}  // namespace

bool ar_enabled_when_no_task_runs(qvTask& task) {
  const qvMainApp* app = QVGetApp();
  // The qualified call bypasses virtual dispatch. The IsEnabled overrides call this function, so a
  // plain task.IsEnabled() would come back here without end. Without an application object, no
  // task counts as running.
  return task.qvTask::IsEnabled() && (!app || app->ActiveTasks() == 0);
}

short ar_get_accounting_method() {
  xc_control_def def{};
  if (xc_get_control_def(&def) != XC_OK) return 0;
  return def.accounting_method;
}

std::string ar_view_menu_text(const std::string& view_name, short access_key_position) {
  std::string text = view_name;
  // Turns the 1-based position into an index, with 0 and negative values going to the front:
  // "Retail" with 3 gives index 2 and "Re&tail...", with 0 "&Retail...".
  const size_t at = access_key_position > 0 ? static_cast<size_t>(access_key_position - 1) : 0;
  // The index is held to the length because insert throws beyond it; "Retail" with 9 becomes
  // "Retail&...".
  text.insert(std::min(at, text.size()), "&");
  return text + "...";
}

// ---- arTask ------------------------------------------------------------------------------------

arTask::arTask(unsigned short id, int name_id, int background_name_id, FlagsType flags, int bitmap)
    : qvTask(ar_load_custom_text(name_id), flags, id, bitmap, "", ar_load_custom_text(background_name_id)),
      name_id_(name_id),
      background_name_id_(background_name_id) {
  // The command id doubles as the string id of the description. The entry-view constructor below
  // sets none, so its derived classes do that themselves.
  SetDescription(ar_load_string(id));
}

// Only the name handed to qvTask is cut; view_name_ keeps the full text for menus and ApplyNames.
// With a loaded name of 14 characters, " - " brings it to 17 and leaves 13 for the view name.
arTask::arTask(unsigned short id, int name_id, int background_name_id, FlagsType flags, int bitmap,
               std::string_view view_name, short access_key_position)
    : qvTask(view_task_name(name_id, view_name).substr(0, AR_VIEW_TASK_NAME_LEN), flags, id, bitmap, "",
             ar_load_custom_text(background_name_id)),
      name_id_(name_id),
      background_name_id_(background_name_id),
      view_name_(view_name),
      access_key_position_(access_key_position) {}

void arTask::ApplyNames() {
  // An empty view_name_ marks a task that belongs to no entry view. The description is not loaded
  // again here.
  SetName(view_name_.empty() ? ar_load_custom_text(name_id_) : view_task_name(name_id_, view_name_));
  SetBackgroundName(ar_load_custom_text(background_name_id_));
}

void arTask::StartUnavailable() {
  // Must name qvTask: the overrides of Start call this method, so a virtual call would recurse.
  qvTask::Start();
  const std::string text = fmt::format("\"{}\" is not available in this version of Accounts Receivable.", Name());
  x_log(std::to_string(ID()), text);
  xw_wr_message(0, XW_MSG_INFORMATION, text.c_str(), 0);
  // Comes last, so the run stays open until the message call has returned.
  End(QV_TASK_FAILED);
}

// ---- the catalogue -------------------------------------------------------------------------------

ARControlsTask::ARControlsTask() : arTask(AR_ID_SETTINGS, 10000, 10100, 4, 1060) {}
bool ARControlsTask::IsEnabled() { return ar_enabled_when_no_task_runs(*this); }
void ARControlsTask::Start() { StartUnavailable(); }

AdjustmentsTask::AdjustmentsTask() : arTask(AR_ID_ADJUST, 10002, 10102, 12, 3100) {}
void AdjustmentsTask::Start() { StartUnavailable(); }

AgeBalancesTask::AgeBalancesTask() : arTask(AR_ID_AGE, 10004, 10104, 15, 3200) {}
void AgeBalancesTask::Start() { StartUnavailable(); }

GenerateFinanceChargesTask::GenerateFinanceChargesTask() : arTask(AR_ID_FINANCE_CHARGES, 10005, 10105, 5, 3201) {}
void GenerateFinanceChargesTask::Start() { StartUnavailable(); }

BillRetainageTask::BillRetainageTask() : arTask(AR_ID_BILL_RETAINAGE, 10006, 10106, 12, 3202) {}
void BillRetainageTask::Start() { StartUnavailable(); }

PostTask::PostTask() : arTask(AR_ID_POST, 10007, 10107, 15, 3203) {}
void PostTask::Start() { StartUnavailable(); }

CloseYearTask::CloseYearTask() : arTask(AR_ID_CLOSE_YEAR, 10008, 10108, 7, 3204) {}
void CloseYearTask::Start() { StartUnavailable(); }

CorrespondenceTask::CorrespondenceTask() : arTask(AR_ID_CORRESPONDENCE, 10009, 10109, 12, 3205) {}
void CorrespondenceTask::Start() { AR_SETUP_CUST_CORRESPONDENCE(static_cast<short>(ID())); }

CustomerSetupTask::CustomerSetupTask() : arTask(AR_ID_CUSTOMERS, 10020, 10120, 4, 4001) {}
void CustomerSetupTask::Start() { StartUnavailable(); }

QACustomersTask::QACustomersTask() : arTask(AR_ID_QUICK_ADD_CUSTOMERS, 10021, 10121, 4, 0) {}
void QACustomersTask::Start() {}

ContactSetupTask::ContactSetupTask() : arTask(AR_ID_CONTACTS, 10023, 10123, 4, 4004) {}
void ContactSetupTask::Start() { StartUnavailable(); }

QAContactsTask::QAContactsTask() : arTask(AR_ID_QUICK_ADD_CONTACTS, 10024, 10124, 4, 0) {}
void QAContactsTask::Start() {}

arSetupTaxRatesTask::arSetupTaxRatesTask() : arTask(AR_ID_TAX_RATES, 10028, 10128, 4, 4009) {}
void arSetupTaxRatesTask::Start() {
  // The command id is split into thousands and remainder: 4009 is passed as 4 and 9.
  TX_SETUP_TAX(static_cast<short>(ID() / 1000), static_cast<short>(ID() % 1000));
  xw_refresh();
}

arSetupTaxGroupsTask::arSetupTaxGroupsTask() : arTask(AR_ID_TAX_GROUPS, 10029, 10129, 4, 4010) {}
void arSetupTaxGroupsTask::Start() {
  // Split in the same way: 4010 is passed as 4 and 10.
  TX_SETUP_TAX_GROUP(static_cast<short>(ID() / 1000), static_cast<short>(ID() % 1000));
  xw_refresh();
}

// Up to here the background name id is the name id plus 100. That step does not hold for this task
// and those down to CreateRetainageReleasedTransactionsTask (10038 goes with 10136, 10140 with
// 10142), so look the pair up rather than compute it.
CustomizePaymentEntryTask::CustomizePaymentEntryTask()
    : arTask(AR_ID_CUSTOMIZE_PAYMENT_ENTRY, 10038, 10136, 4, 7025) {}
bool CustomizePaymentEntryTask::IsEnabled() { return ar_enabled_when_no_task_runs(*this); }
void CustomizePaymentEntryTask::Start() { StartUnavailable(); }

CustomizeInvoiceEntryTask::CustomizeInvoiceEntryTask()
    : arTask(AR_ID_CUSTOMIZE_INVOICE_ENTRY, 10039, 10137, 4, 7030) {}
bool CustomizeInvoiceEntryTask::IsEnabled() { return ar_enabled_when_no_task_runs(*this); }
void CustomizeInvoiceEntryTask::Start() { StartUnavailable(); }

MoveInvCurrentHistoryTask::MoveInvCurrentHistoryTask() : arTask(AR_ID_CURRENT_TO_HISTORY, 10140, 10142, 7, 7041) {}
bool MoveInvCurrentHistoryTask::IsEnabled() { return ar_enabled_when_no_task_runs(*this); }
void MoveInvCurrentHistoryTask::Start() { StartUnavailable(); }

// Uses the bitmap of the move to history.
MoveInvHistoryCurrentTask::MoveInvHistoryCurrentTask() : arTask(AR_ID_HISTORY_TO_CURRENT, 10141, 10143, 7, 7041) {}
bool MoveInvHistoryCurrentTask::IsEnabled() { return ar_enabled_when_no_task_runs(*this); }
void MoveInvHistoryCurrentTask::Start() { StartUnavailable(); }

ImportInvoicesTask::ImportInvoicesTask() : arTask(AR_ID_IMPORT_INVOICES, 10040, 10138, 7, 145) {}
void ImportInvoicesTask::Start() { StartUnavailable(); }

CreateRetainageReleasedTransactionsTask::CreateRetainageReleasedTransactionsTask()
    : arTask(AR_ID_CREATE_RETAINAGE_RELEASED, 10041, 10144, 0, 0) {}
void CreateRetainageReleasedTransactionsTask::Start() { StartUnavailable(); }

// ---- entry-view tasks ------------------------------------------------------------------------------

PaymentsTask::PaymentsTask(std::string_view view_name) : PaymentsTask(view_name, AR_ID_FIRST_PAYMENT_VIEW, 0) {}

PaymentsTask::PaymentsTask(std::string_view view_name, unsigned short id, short access_key_position)
    : arTask(id, 10001, 10101, 20, 3001, view_name, access_key_position) {
  // Loaded under the first view's id whatever this task's own id is, so a view at 3050 shows the
  // description of 3002.
  SetDescription(ar_runs_without_windows() ? "" : wklRCString().Get(AR_ID_FIRST_PAYMENT_VIEW));
}

void PaymentsTask::Start() { StartUnavailable(); }

EnterInvoicesTask::EnterInvoicesTask(std::string_view view_name)
    : EnterInvoicesTask(view_name, AR_ID_FIRST_INVOICE_VIEW, 0) {}

EnterInvoicesTask::EnterInvoicesTask(std::string_view view_name, unsigned short id, short access_key_position)
    : arTask(id, 10003, 10103, 20, 3101, view_name, access_key_position) {
  SetDescription(ar_runs_without_windows() ? "" : wklRCString().Get(AR_ID_FIRST_INVOICE_VIEW));
}

void EnterInvoicesTask::Start() { StartUnavailable(); }

// ---- tool-bar menu tasks ---------------------------------------------------------------------------

CPaymentMenuTask::CPaymentMenuTask()
    : qvTask(wklRepTermCode("My <307I> Entry"), 8, AR_ID_PAYMENT_MENU, 3001, "", "") {
  // This class derives from qvTask directly, so ApplyNames does not exist for it and its name
  // stays as built in the constructor.
  SetDescription(ar_load_string(AR_ID_PAYMENT_MENU));
}

void CPaymentMenuTask::FillDropDown(qvMenu& menu) {
  // The range starts just after the menu task's own id, 3001, and has room for 98 views.
  fill_view_drop_down<PaymentsTask>(menu, AR_ID_FIRST_PAYMENT_VIEW, AR_ID_LAST_PAYMENT_VIEW,
                                    AR_ID_CUSTOMIZE_PAYMENT_ENTRY, "&Customize...");
}

CInvoiceMenuTask::CInvoiceMenuTask()
    : qvTask(wklRepTermCode("My <306I> Entry"), 12, AR_ID_INVOICE_MENU, 3101, "", "") {
  SetDescription(ar_load_string(AR_ID_INVOICE_MENU));
}

void CInvoiceMenuTask::FillDropDown(qvMenu& menu) {
  fill_view_drop_down<EnterInvoicesTask>(menu, AR_ID_FIRST_INVOICE_VIEW, AR_ID_LAST_INVOICE_VIEW,
                                         AR_ID_CUSTOMIZE_INVOICE_ENTRY, "&Customize");
}

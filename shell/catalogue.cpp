/*
 * Keeps the fixed table that pairs each task's description with the function that constructs it.
 * Start-up walks the whole table through ar_catalogue and constructs every row in table order;
 * later ar_construct_task brings back a single task by id, when a setting makes it needed again.
 * Both ways pass the same row data to the same constructor function, so a task made again has the
 * same names, flags and bitmap as at start-up.
 */
#include "shell/catalogue.h"

#include <fmt/format.h>

#include "adjustments/tasks.h"
#include "entry/customize_entry.h"
#include "platform/base/fatal.h"
#include "platform/ui/message_box.h"
#include "processing/tasks.h"
#include "retainage/tasks.h"
#include "setup/settings.h"
#include "setup/tasks.h"

namespace {

// Shorthand for the quick-add rows, whose tasks have an empty Start: they are in the list to be
// found there, not to be run.
constexpr auto setting = &ar_construct<arSettingTask>;
constexpr arEnabling kWhileNoTaskRuns = arEnabling::WhileNoTaskRuns;

// Each stand-in row carries the name of the class that will take its place.
constexpr arCatalogueRow kCatalogue[] = {
    // {id, name, background name, flags, bitmap[, enabling]}, construct
    {{AR_ID_SETTINGS, 10000, 10100, QV_FLAG_BACKGROUND, 1060, kWhileNoTaskRuns}, ar_construct<ARControlsTask>},
    {{AR_ID_ADJUST, 10002, 10102, QV_FLAG_MTI | QV_FLAG_BACKGROUND, 3100}, ar_construct<AdjustmentsTask>},
    {{AR_ID_AGE, 10004, 10104, QV_FLAG_EXCLUSIVE | QV_FLAG_DEFAULT_TOOL | QV_FLAG_BACKGROUND | QV_FLAG_MTI, 3200},
     ar_construct<AgeBalancesTask>},
    // BillRetainageTask
    {{AR_ID_BILL_RETAINAGE, 10006, 10106, QV_FLAG_MTI | QV_FLAG_BACKGROUND, 3202}, ar_construct<BillRetainageTask>},
    // GenerateFinanceChargesTask
    {{AR_ID_FINANCE_CHARGES, 10005, 10105, QV_FLAG_EXCLUSIVE | QV_FLAG_BACKGROUND, 3201}, ar_construct<GenerateFinanceChargesTask>},
    {{AR_ID_POST, 10007, 10107, QV_FLAG_EXCLUSIVE | QV_FLAG_DEFAULT_TOOL | QV_FLAG_BACKGROUND | QV_FLAG_MTI, 3203},
     ar_construct<PostTask>},
    {{AR_ID_CLOSE_YEAR, 10008, 10108, QV_FLAG_EXCLUSIVE | QV_FLAG_DEFAULT_TOOL | QV_FLAG_BACKGROUND, 3204},
     ar_construct<CloseYearTask>},
    {{AR_ID_CORRESPONDENCE, 10009, 10109, QV_FLAG_MTI | QV_FLAG_BACKGROUND, 3205}, ar_construct<CorrespondenceTask>},
    {{AR_ID_CUSTOMERS, 10020, 10120, QV_FLAG_BACKGROUND, 4001}, ar_construct<CustomerSetupTask>},
    // QACustomersTask
    {{AR_ID_QUICK_ADD_CUSTOMERS, 10021, 10121, QV_FLAG_BACKGROUND, 0}, setting},
    {{AR_ID_CONTACTS, 10023, 10123, QV_FLAG_BACKGROUND, 4004}, ar_construct<ContactSetupTask>},
    // QAContactsTask
    {{AR_ID_QUICK_ADD_CONTACTS, 10024, 10124, QV_FLAG_BACKGROUND, 0}, setting},
    {{AR_ID_TAX_RATES, 10028, 10128, QV_FLAG_BACKGROUND, 4009}, ar_construct<arSetupTaxRatesTask>},
    {{AR_ID_TAX_GROUPS, 10029, 10129, QV_FLAG_BACKGROUND, 4010}, ar_construct<arSetupTaxGroupsTask>},
    {{AR_ID_CUSTOMIZE_PAYMENT_ENTRY, 10038, 10136, QV_FLAG_BACKGROUND, 7025, kWhileNoTaskRuns},
     ar_construct<CustomizePaymentEntryTask>},
    {{AR_ID_CUSTOMIZE_INVOICE_ENTRY, 10039, 10137, QV_FLAG_BACKGROUND, 7030, kWhileNoTaskRuns},
     ar_construct<CustomizeInvoiceEntryTask>},
    {{AR_ID_CURRENT_TO_HISTORY, 10140, 10142, QV_FLAG_EXCLUSIVE | QV_FLAG_DEFAULT_TOOL | QV_FLAG_BACKGROUND, 7041,
      kWhileNoTaskRuns},
     ar_construct<MoveInvCurrentHistoryTask>},
    // The bitmap of the move to history.
    {{AR_ID_HISTORY_TO_CURRENT, 10141, 10143, QV_FLAG_EXCLUSIVE | QV_FLAG_DEFAULT_TOOL | QV_FLAG_BACKGROUND, 7041,
      kWhileNoTaskRuns},
     ar_construct<MoveInvHistoryCurrentTask>},
    // ImportInvoicesTask
    {{AR_ID_IMPORT_INVOICES, 10040, 10138, QV_FLAG_EXCLUSIVE | QV_FLAG_DEFAULT_TOOL | QV_FLAG_BACKGROUND, 145},
     ar_construct<ImportInvoicesTask>},
    // CreateRetainageReleasedTransactionsTask: run once.
    {{AR_ID_CREATE_RETAINAGE_RELEASED, 10041, 10144, 0, 0}, ar_construct<CreateRetainageReleasedTransactionsTask>},
    {AR_IMPORT_FORMAT_TASK, ar_construct<ImportFileFormatTask>},
};

}  // namespace

// The span refers to a constant array that lasts as long as the program, so callers may keep it
// and the row references taken from it.
std::span<const arCatalogueRow> ar_catalogue() { return kCatalogue; }

// Searches from the top and takes the first row with the id, so ids must be unique in the table.
// It does not look whether such a task is registered already: a second call makes a second object,
// which is why RefreshTaskList asks qvFindCommand first.
arTask* ar_construct_task(unsigned short id) {
  for (const arCatalogueRow& row : kCatalogue) {
    if (row.info.id == id) return row.construct(row.info);
  }
  // Formulas and macros end here if asked for, as they have no row.
  return nullptr;
}


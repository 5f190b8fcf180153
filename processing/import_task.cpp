// Import Invoices as the shell starts it: the worker's set-up chain, then the import window. An
// interactive run only keeps the user's choices for the background run, which imports.
#include "platform/framework/application.h"
#include "platform/framework/options.h"
#include "platform/import/hub.h"
#include "platform/print/hub.h"
#include "platform/text/rcstring.h"
#include "processing/import_format.h"
#include "processing/import_run.h"
#include "processing/tasks.h"

namespace {

constexpr short kOptionsBlock = 1;

struct ImportRun {
  ImportInvoicesTask& task;
  arInvoiceImport worker;
  bool failed = false;
};

// The options the window hands over, with the marks of the sibling files kept.
void copy_options(void* data, const wkl_imp_options_def* options) {
  auto* run = static_cast<ImportRun*>(data);
  wkl_imp_options_block block = run->worker.Options();
  block.options = *options;
  run->worker.SetOptions(block);
}

short run_import(void* data, wkl_imp_run_def* hub_run) {
  auto* run = static_cast<ImportRun*>(data);
  wkl_imp_options_block block = run->worker.Options();
  block.options = *hub_run->options;
  // A run with the user only keeps the choices: the background run imports.
  // (Without a background job prepared, as while a macro plays, there is nothing to keep them for.)
  if (hub_run->background || !run->worker.Importing()) {
    const short kept = wkl_imp_put_options(run->task.ID(), kOptionsBlock, block);
    return kept == XM_OK || kept == XM_NO_JOB ? 0 : 1;
  }
  run->worker.SetOptions(block);
  run->worker.Import(hub_run->printer, [hub_run](short percent) { return wkl_imp_progress(hub_run, percent); });
  return 0;
}

void clean_up(void* data, short result) {
  auto* run = static_cast<ImportRun*>(data);
  ImportInvoicesTask& task = run->task;
  const bool errors = run->worker.Totals().errors;
  // A cancelled window hands nothing over: no background run starts, and the batch is let go.
  if (result == XH_CANCELLED) task.TermBackground();
  delete run;
  if (errors) task.UpdateBackgroundStatus(100, wklRCString().Get(10600));
  task.End(result == XH_FAILED ? QV_TASK_FAILED : QV_TASK_SUCCEEDED);
}

}  // namespace

void ImportInvoicesTask::Start() {
  qvTask::Start();
  const unsigned short id = ID();
  const qvMainApp* app = QVGetApp();
  const bool importing = app && (app->InBackground() || app->MacroStatus() == QV_MACRO_REPLAY);
  auto* run = new ImportRun{*this, arInvoiceImport(*this, importing)};
  // The background run and a macro replay take the options the interactive run kept.
  // Without options kept (a macro replayed on its own) every sibling file is tried.
  wkl_imp_options_block block{};
  if (!importing || wkl_imp_get_options(id, kOptionsBlock, &block) != 0)
    block.jc_master_opened = block.gl_master_opened = block.tax_master_opened = block.contract_access =
        block.billing_read = block.billing_write = 1;
  run->worker.SetOptions(block);
  if (run->worker.SetUp() != 0) {
    delete run;
    End(QV_TASK_FAILED);
    return;
  }
  InitBackground();
  wkl_imp_hub_setup_def hub;
  hub.task_id = id;
  hub.task = "Import Invoices";
  hub.batch = run->worker.BatchId();
  hub.options_copy = copy_options;
  hub.run = run_import;
  hub.clean_up = clean_up;
  hub.template_format = [](void*, short window) { ar_print_import_template(window); };
  hub.data = run;
  // A macro played in an interactive run starts on the options kept, as the background run does.
  if (importing || (app && app->MacroStatus() == QV_MACRO_PLAYING)) hub.preset = &run->worker.Options().options;
  wkl_imp_process_hub(&hub);
}

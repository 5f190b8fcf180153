// Import Invoices as the shell starts it: the worker's set-up chain, then the import window. An
// interactive run only keeps the user's choices for the background run, which imports.
#include "platform/app/application.h"
#include "platform/import/hub.h"
#include "platform/print/hub.h"
#include "platform/text/rcstring.h"
#include "processing/import_run.h"
#include "processing/tasks.h"

namespace {

constexpr short kOptionsBlock = 1;

struct ImportRun {
  ImportInvoicesTask& task;
  arInvoiceImport worker;
  bool failed = false;
};

void copy_options(void* data, const wkl_imp_options_def* options) {
  auto* run = static_cast<ImportRun*>(data);
  wkl_imp_options_block block = run->worker.Options();
  block.options = *options;
  run->worker.SetOptions(block);
}

short run_import(void* data, wkl_imp_run_def* hub_run) {
  auto* run = static_cast<ImportRun*>(data);
  if (hub_run->background) {
    wkl_imp_options_block block = run->worker.Options();
    block.options = *hub_run->options;
    return wkl_imp_put_options(run->task.ID(), kOptionsBlock, block) == 0 ? 0 : 1;
  }
  copy_options(data, hub_run->options);
  run->worker.Import(hub_run->printer);
  return 0;
}

void clean_up(void* data, short result) {
  auto* run = static_cast<ImportRun*>(data);
  ImportInvoicesTask& task = run->task;
  const bool errors = run->worker.Totals().errors;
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
  wkl_imp_options_block block{};
  if (importing && wkl_imp_get_options(id, kOptionsBlock, &block) == 0) run->worker.SetOptions(block);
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
  hub.data = run;
  // Macro status 2 (recording) also starts on the options kept.
  if (importing || (app && app->MacroStatus() == 2)) hub.preset = &run->worker.Options().options;
  wkl_imp_process_hub(&hub);
}

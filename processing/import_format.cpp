/*
 * Prints the layout of the import template through the processing hub, as a task of its own.
 * ar_print_import_template hands over a window, Start hides it and runs the hub, print_format
 * writes the pages and format_done brings the window back. A FormatRun on Start's stack links
 * these callbacks, so it and the activity file must outlive the hub call.
 */
#include "processing/import_format.h"

#include <memory>
#include <utility>

#include "app/binding.h"
#include "platform/io/io.h"
#include "platform/print/hub.h"
#include "platform/print/printer.h"
#include "platform/text/custom_lists.h"
#include "platform/text/terms.h"
#include "platform/ui/model.h"
#include "platform/ui/window.h"
#include "processing/import_template.h"
#include "processing/processing_hub.h"
#include "processing/tasks.h"

namespace {

struct FormatRun {
  short activity_file = 0;  // types the template's fields
  short import_window = 0;
};

short print_format(void* context, xh_print_def* print) {
  const auto* run = static_cast<FormatRun*>(context);
  ar_print_import_format(print->printer, ar_import_template_path(), run->activity_file);
  return xp_status(print->printer) == XP_READY ? 0 : 1;
}

void format_done(void* context, short) {
  const auto* run = static_cast<FormatRun*>(context);
  // The window may have been closed while the printout ran, so it is looked up before being shown.
  if (run->import_window && ui::FindWindow(run->import_window)) {
    xw_show_window(run->import_window);
    xw_set_active_window(run->import_window);
  }
}

// The current activity file, read only; 0 when it cannot be opened (the printout then says why the
// template cannot be read).
short open_activity_file(unsigned short task) {
  arFileOpenRequest request{};
  request.command_id = static_cast<short>(task);
  request.data_file = 1;
  request.kind = 1;
  request.current_file = 1;
  const short file = ar_opened_file(AR_OPEN_ACTIVITY_FILE(&request, 0, 0), request);
  return file > 0 ? file : short{0};
}

}  // namespace

ImportFileFormatTask::ImportFileFormatTask(const arTaskInfo& info) : arTask(info) {
  SetName("Import Template");
  SetDescription("");
}

void ImportFileFormatTask::Start() {
  qvTask::Start();
  // Taking the window and zeroing the member means a later start of the same task object, without
  // a window set, doesn't hide or show this one again.
  FormatRun run{open_activity_file(ID()), std::exchange(import_window_, 0)};
  if (run.import_window) xw_hide_window(run.import_window);
  const std::string title = x_abbreviate(wklRepTermCode("Import <306IP> Template Format"), 30, 31);
  xh_hub_def hub = ar_processing_hub(*this, title.c_str(), &run);
  hub.title = title;
  hub.noun = "file format";
  hub.report_noun = "import file format";
  hub.run = print_format;
  hub.end = format_done;
  xh_process_hub(&hub);
  if (run.activity_file) xio_cls_file(run.activity_file);
  End(QV_TASK_SUCCEEDED);
}

void ar_print_import_template(short import_window) {
  auto* task = dynamic_cast<ImportFileFormatTask*>(qvFindCommand(AR_ID_IMPORT_FORMAT));
  // Holds just a task made here; for a registered one it stays null, so the deleter, which calls
  // Delete, doesn't touch it.
  std::unique_ptr<ImportFileFormatTask, void (*)(ImportFileFormatTask*)> made(nullptr, [](ImportFileFormatTask* t) {
    t->Delete();
  });
  if (!task) {
    made.reset(new ImportFileFormatTask(AR_IMPORT_FORMAT_TASK));
    task = made.get();
  }
  task->SetImportWindow(import_window);
  task->Start();
}

/*
 * Builds the hub definition for periodic tasks from the journals' one, adding the wide report and
 * the application's screen file, or 0 without an application.
 */
#include "processing/processing_hub.h"

#include "app/application.h"
#include "app/messages.h"
#include "app/task.h"
#include "entry/entry_run.h"
#include "platform/print/printer.h"

xh_hub_def ar_processing_hub(arTask& task, const char* report, void* context) {
  xh_hub_def hub = ar_journal_hub(task, report, nullptr, nullptr, context);
  hub.setup.columns = XP_WIDE;
  hub.screen_file = ar_application() ? ar_application()->ScreenFile().Handle() : 0;
  return hub;
}

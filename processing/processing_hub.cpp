#include "processing/processing_hub.h"

#include <cstdio>

#include "app/application.h"
#include "app/messages.h"
#include "app/task.h"
#include "platform/print/printer.h"

xh_hub_def ar_processing_hub(arTask& task, const char* report, void* context) {
  xh_hub_def hub;
  std::snprintf(hub.setup.title, sizeof hub.setup.title, "%s", report);
  hub.setup.preferences = static_cast<unsigned short>(xp_get_preferences(0) | 0x41);
  hub.setup.columns = XP_WIDE;
  hub.application_id = static_cast<short>(task.ID());
  hub.task = task.Name();
  hub.screen_file = ar_application() ? ar_application()->ScreenFile().Handle() : 0;
  hub.context = context;
  return hub;
}

// What the hubs of the periodic tasks share: the report at 132 columns with the user's print
// preferences, the task's id and name, the screen file for a panel of the task's own, and the
// working object as the callbacks' context.
#pragma once

#include "platform/print/hub.h"

class arTask;

xh_hub_def ar_processing_hub(arTask& task, const char* report, void* context);

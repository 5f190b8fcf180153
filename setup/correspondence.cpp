/*
 * Starting the task runs correspondence setup under the task's own id.
 */
#include "setup/tasks.h"

#include "app/binding.h"

void CorrespondenceTask::Start() { AR_SETUP_CUST_CORRESPONDENCE(static_cast<short>(ID())); }

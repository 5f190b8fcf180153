#include "setup/tasks.h"

#include "app/binding.h"
#include "platform/ui/window.h"

// The tax module's set-up windows take the module number and the task's number within it.

void arSetupTaxRatesTask::Start() {
  TX_SETUP_TAX(static_cast<short>(ID() / 1000), static_cast<short>(ID() % 1000));
  xw_refresh();
}

void arSetupTaxGroupsTask::Start() {
  TX_SETUP_TAX_GROUP(static_cast<short>(ID() / 1000), static_cast<short>(ID() % 1000));
  xw_refresh();
}

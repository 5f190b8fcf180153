// Job cost: a sibling module of the suite, loaded by the module code "JC". It serves the
// job-cost object and stays loaded while a caller holds one of its objects.
#include "platform/modules/module_identity.h"
#include "suite/jc/internal.h"
#include "platform/modules/server.h"

QV_MODULE_IDENTITY("JC", QV_SUITE_MODULE_VERSION, "JC")
QV_SERVER_CAN_UNLOAD_NOW()

// Others find the module's master file by its file-control code once the module is loaded.
static const sib::DefinedFile kMasterFileDefined(jc::kMasterFile);

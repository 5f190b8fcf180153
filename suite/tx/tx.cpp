// Tax: a sibling module of the suite, loaded by the module code "TX".
#include "platform/modules/module_identity.h"
#include "suite/tx/internal.h"

QV_MODULE_IDENTITY("TX", QV_SUITE_MODULE_VERSION, "TX")

// Others find the module's master file by its file-control code once the module is loaded.
static const sib::DefinedFile kMasterFileDefined(tx::kMasterFile);

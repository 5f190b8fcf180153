// General ledger: a sibling module of the suite, loaded by the module code "GL". Other modules
// find its objects under the library name "GLCOMMON"; it stays loaded while they hold one.
#include "platform/modules/module_identity.h"
#include "suite/gl/internal.h"
#include "platform/modules/server.h"

QV_MODULE_IDENTITY("GL", QV_SUITE_MODULE_VERSION, "GLCOMMON")
QV_SERVER_CAN_UNLOAD_NOW()

// Others find the module's master file by its file-control code once the module is loaded.
static const sib::DefinedFile kMasterFileDefined(gl::kMasterFile);

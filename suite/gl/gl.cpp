// General ledger: a sibling module of the suite, loaded by the module code "GL". Other modules
// find its objects under the library name "GLCOMMON".
#include "platform/modules/module_identity.h"

QV_MODULE_IDENTITY("GL", QV_SUITE_MODULE_VERSION, "GLCOMMON")

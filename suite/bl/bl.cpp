// Billing: a sibling module of the suite, loaded by the module code "BL"; it will serve the
// billing class.
#include "platform/modules/module_identity.h"

QV_MODULE_IDENTITY("BL", QV_SUITE_MODULE_VERSION, "BL")

// Tax: a sibling module of the suite, loaded by the module code "TX".
#include "platform/modules/module_identity.h"

QV_MODULE_IDENTITY("TX", QV_SUITE_MODULE_VERSION, "TX")

// Contracts: a sibling module of the suite, loaded by the module code "CN"; it will serve the
// contracts class.
#include "platform/modules/module_identity.h"

QV_MODULE_IDENTITY("CN", QV_SUITE_MODULE_VERSION, "CN")

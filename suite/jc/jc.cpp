// Job cost: a sibling module of the suite, loaded by the module code "JC".
#include "platform/modules/module_identity.h"

QV_MODULE_IDENTITY("JC", QV_SUITE_MODULE_VERSION, "JC")

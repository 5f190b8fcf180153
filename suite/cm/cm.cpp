// Cash management: a sibling module of the suite, loaded by the module code "CM".
#include "platform/modules/module_identity.h"

QV_MODULE_IDENTITY("CM", QV_SUITE_MODULE_VERSION, "CM")

// The library's identity: module code "AR", found by other modules as "ARCOMMON".
#include "platform/modules/module_identity.h"

QV_MODULE_IDENTITY("AR", QV_SUITE_MODULE_VERSION, "ARCOMMON")

// Service management: a sibling module of the suite, loaded by the module code "SM".
#include "platform/modules/module_identity.h"

QV_MODULE_IDENTITY("SM", QV_SUITE_MODULE_VERSION, "SM")

// The library's identity: module code "AR", found by other modules as "ARCOMMON". The library
// goes with the program of the same version: the program asks for at least its own version.
#include "platform/modules/module_identity.h"

QV_MODULE_IDENTITY("AR", "9.8.45.0", "ARCOMMON")

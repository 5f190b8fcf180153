// Suite manager: a sibling module of the suite, loaded by the module code "SUITEMGR"; it will
// serve the suite manager (program id "QVBrennSuiteManager.SuiteManager") and the address book.
#include "platform/modules/module_identity.h"

QV_MODULE_IDENTITY("SUITEMGR", QV_SUITE_MODULE_VERSION, "SUITEMGR")

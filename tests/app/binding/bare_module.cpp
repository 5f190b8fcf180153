// A sibling module that says who it is and exports nothing else: the general ledger or job cost
// of a suite that lacks their exports (BARE_MODULE_CODE). With BARE_UPDATES it has the general
// ledger's update exports but not the private posting export the AR common library hands its
// entries to.
#include "platform/modules/module_identity.h"

QV_MODULE_IDENTITY(BARE_MODULE_CODE, QV_SUITE_MODULE_VERSION, BARE_MODULE_CODE)

#ifdef BARE_UPDATES
extern "C" short GL_INIT_UPDATE(void*) { return 1; }
extern "C" short GL_UPDATE(void*) { return 1; }
#endif

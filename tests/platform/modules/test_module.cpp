// A module library for the loader tests: module code "TM", library name "TESTMOD".
#include "platform/modules/module_identity.h"

QV_MODULE_IDENTITY("TM", QV_SUITE_MODULE_VERSION, "TESTMOD")

namespace {
int calls = 0;  // starts at 0 each time the library is loaded
}

extern "C" int TM_ADD(int a, int b) { return a + b; }
extern "C" int TM_NEXT_CALL() { return ++calls; }

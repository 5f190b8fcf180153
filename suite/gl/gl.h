// The general ledger (module code "GL", library name "GLCOMMON"): a chart of accounts, the
// account format's prefix and base sections, a fiscal calendar, journals, and journal entries
// posted from the other modules. Its data is the general-ledger master file (file-control code
// "GLM") in the company database.
//
// Its exports, declared from their types in suite/interfaces/gl_exports.h (what each does is
// told there). Callers bind them by name to the same types and make the objects of "GLCOMMON"
// through its factories.
#pragma once

#include "suite/interfaces/exports.h"
#include "suite/interfaces/gl_exports.h"

extern "C" {
GL_EXPORTS(SUITE_DECLARE_EXPORT)
}

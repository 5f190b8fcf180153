// Tax (module code "TX"): tax ids with their rates and accounts, and tax groups of up to nine
// tax ids. Its data is the tax master file (file-control code "TXM") in the company database.
//
// Its exports, declared from their types in suite/interfaces/tx_exports.h (what each does is
// told there). Callers bind them by name to the same types.
#pragma once

#include "suite/interfaces/exports.h"
#include "suite/interfaces/tx_exports.h"

extern "C" {
TX_EXPORTS(SUITE_DECLARE_EXPORT)
}

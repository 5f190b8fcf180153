// The AR common library (module code "AR", library name "ARCOMMON"): the bookkeeping core of
// accounts receivable. It owns the module's files (master, view, activity, transaction and
// standard files), stores activity transactions as status, activity, distribution and
// transaction records, keeps every open item exact, issues invoice numbers, validates customers
// and contacts, and posts.
//
// Its exports, declared from their types in suite/interfaces/ar_exports.h (what each does is
// told there). The program loads the library by its module code and binds each export by name
// to the same type (app/binding.h).
#pragma once

#include "suite/interfaces/ar_exports.h"
#include "suite/interfaces/exports.h"

extern "C" {
AR_COMMON_EXPORTS(SUITE_DECLARE_EXPORT)
}

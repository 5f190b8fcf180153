// Job cost (module code "JC"): jobs, their extras, cost codes and cost categories with their
// status, GL prefix, tax group and revenue account, the billings posted from receivables, and
// the job-cost object that entry tasks talk to. Its data is the job-cost master file
// (file-control code "JCM") in the company database.
//
// Its exports, declared from their types in suite/interfaces/jc_exports.h (what each does is
// told there). Callers bind them by name to the same types and create the job-cost object by
// its class id.
#pragma once

#include "suite/interfaces/exports.h"
#include "suite/interfaces/jc_exports.h"

extern "C" {
JC_EXPORTS(SUITE_DECLARE_EXPORT)
}

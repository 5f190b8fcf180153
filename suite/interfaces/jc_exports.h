// The exports of job cost (module code "JC"): the type of each, and JC_EXPORTS, the list of their
// names (exports.h). Codes are stored unformatted (job format 16, cost-code format 18); every
// export takes a code as typed and compares it unformatted, without regard to case.
#pragma once

#include "platform/base/value.h"
#include "suite/interfaces/jc_types.h"
#include "suite/interfaces/posting.h"
#include "suite/interfaces/wire.h"

// Opens the master file: 0 (request->file set), 3 when the company has no job cost. With
// create 1 an absent file is made (the module's set-up).
using JC_OPEN_MASTER_FILE_fn = short(arFileOpenRequest* request, short create);
// The field number of the position-th field of header (kind 1) or record type (kind 2) n. Header
// 2 is the control header: field 5 holds 1 when cost categories are used, field 6 holds 2 when
// extras are tracked.
using JCM_NUM_fn = short(short file, short kind, short n, short position);
// Reads the control header (header 2) into the file's buffer: 0, or the data-file status.
using JC_RD_CNTL_HEADER_fn = short(short command_id, short file, short reserved);

// Lists of the active codes: a choice goes into *value and into field `field` of the active
// window; 1 when chosen. Cost codes of code information JC_CODES_BILLING are those of the
// billing level only.
using JC_LIST_JOBS_fn = short(short command_id, short file, x_value_def* value, short field, short reserved);
using JC_LIST_EXTRAS_fn = short(short command_id, short file, const char* job, x_value_def* value, short field);
using JC_LIST_PHASES_fn = short(arJcUpdateContext* context, const char* job, const char* extra, x_value_def* value,
                                short field, short code_info);
using JC_LIST_CATEGORIES_fn = short(arJcUpdateContext* context, const char* job, const char* extra,
                                    const char* phase, x_value_def* value, short field, short reserved);

// Validations: the code from the panel's field, or with panel 0 from text (the job and cost
// code) or the context (the extra and category); the job, extra and cost code a code belongs to
// from the context. Flags as above; a found code leaves its record in the file's buffer and its
// spelling in text (the extra's in context->extra). report 1 shows what is wrong.
using JC_VALID_JOB_fn = short(arJcUpdateContext* context, short panel, short field, short gl_file, short report,
                              short reserved, char* text /* AR_CODE_LEN */, short reserved2);
using JC_VALID_PHASE_fn = short(arJcUpdateContext* context, short panel, short field, short gl_file, short report,
                                short code_info, char* text /* AR_COST_CODE_LEN */, short reserved,
                                short reserved2);
using JC_VALID_EXTRA_fn = short(arJcUpdateContext* context, short panel, short field, short report, short reserved,
                                short reserved2);
using JC_VALID_CATEGORY_fn = short(arJcUpdateContext* context, short panel, short field, short report,
                                   short reserved);

// Descriptions, or "<16F> not found" (extra 15, cost code 18, category 12) with the terms replaced.
using JC_GET_JOB_DESCRIPTION_fn = void(short file, const char* job, x_value_def* text);
using JC_GET_EXTRA_DESCRIPTION_fn = void(short file, const char* job, const char* extra, x_value_def* text);
using JC_GET_PHASE_DESCRIPTION_fn = void(short file, const char* job, const char* extra, const char* phase,
                                         x_value_def* text);
using JC_GET_CATEGORY_DESCRIPTION_fn = void(short file, const char* job, const char* extra, const char* phase,
                                            const char* category, x_value_def* text);
// The cost account of the context's job, extra and cost code (the cost code's, else the module's
// default) into account (size bytes, emptied first): 1 with an account, 0 when there is none.
using JC_GET_COST_ACCOUNT_fn = short(arJcUpdateContext* context, char* account, short size, short reserved);

// Updates, as the general ledger's (gl_exports.h): Init 1 ready, 2 cannot take entries now (the
// reason was shown), 4 unusable context; billings arrive through JC_POST_AR_ENTRIES (posting.h)
// inside the poster's transaction; Update records the run (1); Term ends it.
using JC_INIT_UPDATE_fn = short(arJcUpdateContext* context);
using JC_UPDATE_fn = short(arJcUpdateContext* context, short reserved1, short reserved2, short reserved3,
                           short reserved4, short reserved5);
using JC_TERM_UPDATE_fn = void(arJcUpdateContext* context);

// The factories: a new object, deleted by the caller.
using x_jc_new_valid_extra_fn = IjcValidExtra*();
using x_jc_new_valid_phase_fn = IjcValidPhase*();
using x_jc_new_jcm_job_interface_fn = IjcmJobTable*();
using x_jc_new_jcm_extra_interface_fn = IjcmExtraTable*();

// X(name) for every export above.
#define JC_EXPORTS(X)                                                                                        \
  X(JC_OPEN_MASTER_FILE) X(JCM_NUM) X(JC_RD_CNTL_HEADER) X(JC_LIST_JOBS) X(JC_LIST_EXTRAS) X(JC_LIST_PHASES)  \
  X(JC_LIST_CATEGORIES) X(JC_VALID_JOB) X(JC_VALID_PHASE) X(JC_VALID_EXTRA) X(JC_VALID_CATEGORY)             \
  X(JC_GET_JOB_DESCRIPTION) X(JC_GET_EXTRA_DESCRIPTION) X(JC_GET_PHASE_DESCRIPTION)                          \
  X(JC_GET_CATEGORY_DESCRIPTION) X(JC_GET_COST_ACCOUNT) X(JC_INIT_UPDATE) X(JC_UPDATE) X(JC_TERM_UPDATE)     \
  X(JC_POST_AR_ENTRIES) X(x_jc_new_valid_extra) X(x_jc_new_valid_phase) X(x_jc_new_jcm_job_interface)       \
  X(x_jc_new_jcm_extra_interface)

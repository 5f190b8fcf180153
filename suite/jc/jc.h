// Job cost (module code "JC"): jobs, their extras, cost codes and cost categories with their
// status, GL prefix, tax group and revenue account, the billings posted from receivables, and
// the job-cost object that entry tasks talk to. Its data is the job-cost master file
// (file-control code "JCM") in the company database.
//
// Callers bind the exports by name (zd_function_address; bind with decltype(&NAME)) and create
// the job-cost object by its class id. Codes are stored unformatted (job format 16, cost-code
// format 18); every export takes a code as typed and compares it unformatted, without regard to
// case.
#pragma once

#include "suite/arcommon/posting.h"
#include "suite/arcommon/wire.h"
#include "suite/jc/jc_types.h"

extern "C" {

// Opens the master file: 0 (request->file set), 3 when the company has no job cost. With
// create 1 an absent file is made (the module's set-up).
short JC_OPEN_MASTER_FILE(arFileOpenRequest* request, short create);
// The field number of the position-th field of header (kind 1) or record type (kind 2) n. Header
// 2 is the control header: field 5 holds 1 when cost categories are used, field 6 holds 2 when
// extras are tracked.
short JCM_NUM(short file, short kind, short n, short position);
// Reads the control header (header 2) into the file's buffer: 0, or the data-file status.
short JC_RD_CNTL_HEADER(short command_id, short file, short reserved);

// Lists of the active codes: a choice goes into *value and into field `field` of the active
// window; 1 when chosen. Cost codes of code information JC_CODES_BILLING are those of the
// billing level only.
short JC_LIST_JOBS(short command_id, short file, x_value_def* value, short field, short reserved);
short JC_LIST_EXTRAS(short command_id, short file, const char* job, x_value_def* value, short field);
short JC_LIST_PHASES(arJcUpdateContext* context, const char* job, const char* extra, x_value_def* value,
                     short field, short code_info);
short JC_LIST_CATEGORIES(arJcUpdateContext* context, const char* job, const char* extra, const char* phase,
                         x_value_def* value, short field, short reserved);

// Validations: the code from the panel's field, or with panel 0 from text (the job and cost
// code) or the context (the extra and category); the job, extra and cost code a code belongs to
// from the context. Flags as above; a found code leaves its record in the file's buffer and its
// spelling in text (the extra's in context->extra). report 1 shows what is wrong.
short JC_VALID_JOB(arJcUpdateContext* context, short panel, short field, short gl_file, short report, short reserved,
                   char* text /* AR_CODE_LEN */, short reserved2);
short JC_VALID_PHASE(arJcUpdateContext* context, short panel, short field, short gl_file, short report,
                     short code_info, char* text /* AR_COST_CODE_LEN */, short reserved, short reserved2);
short JC_VALID_EXTRA(arJcUpdateContext* context, short panel, short field, short report, short reserved,
                     short reserved2);
short JC_VALID_CATEGORY(arJcUpdateContext* context, short panel, short field, short report, short reserved);

// Descriptions, or "<16F> not found" (extra 15, cost code 18, category 12) with the terms replaced.
void JC_GET_JOB_DESCRIPTION(short file, const char* job, x_value_def* text);
void JC_GET_EXTRA_DESCRIPTION(short file, const char* job, const char* extra, x_value_def* text);
void JC_GET_PHASE_DESCRIPTION(short file, const char* job, const char* extra, const char* phase, x_value_def* text);
void JC_GET_CATEGORY_DESCRIPTION(short file, const char* job, const char* extra, const char* phase,
                                 const char* category, x_value_def* text);
// The cost account of the context's job, extra and cost code (the cost code's, else the module's
// default) into account (size bytes): 1 with an account, 0 when there is none.
short JC_GET_COST_ACCOUNT(arJcUpdateContext* context, char* account, short size, short reserved);

// Updates, as the general ledger's (gl.h): Init 1 ready, 2 cannot take entries now (the reason
// was shown), 4 unusable context; billings arrive through JC_POST_AR_ENTRIES inside the poster's
// transaction; Update records the run (1); Term ends it.
short JC_INIT_UPDATE(arJcUpdateContext* context);
short JC_UPDATE(arJcUpdateContext* context, short reserved1, short reserved2, short reserved3, short reserved4,
                short reserved5);
void JC_TERM_UPDATE(arJcUpdateContext* context);
// The private posting interface of the AR common library (posting.h): 0 written (entries and the
// billed-to-date totals of their jobs, extras and cost codes); otherwise a data-file status and
// nothing is written (an unknown job, extra or cost code, an amount that is not whole cents).
short JC_POST_AR_ENTRIES(arJcUpdateContext* context, const arJcEntry* entries, int count);

// The factories: a new object, deleted by the caller.
IjcValidExtra* x_jc_new_valid_extra();
IjcValidPhase* x_jc_new_valid_phase();
IjcmJobTable* x_jc_new_jcm_job_interface();
IjcmExtraTable* x_jc_new_jcm_extra_interface();

}  // extern "C"

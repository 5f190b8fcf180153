// The general ledger (module code "GL", library name "GLCOMMON"): a chart of accounts, the
// account format's prefix and base sections, a fiscal calendar, journals, and journal entries
// posted from the other modules. Its data is the general-ledger master file (file-control code
// "GLM") in the company database.
//
// Callers bind the exports by name (zd_function_address; bind with decltype(&NAME)) and make
// the objects of "GLCOMMON" through its factories. Accounts are stored unformatted; every export
// takes an account as typed (formatted or not) and compares it unformatted.
#pragma once

#include "platform/modules/object_id.h"
#include "suite/arcommon/posting.h"
#include "suite/arcommon/wire.h"
#include "suite/gl/gl_types.h"

extern "C" {

// Opens the master file: 0 (request->file set), 3 when the company has no general ledger. With
// create 1 an absent file is made (the ledger's set-up).
short GL_OPEN_MASTER_FILE(arFileOpenRequest* request, short create, short reserved);
// The field number of the position-th field of header (kind 1) or record type (kind 2) n.
short GLM_NUM(short file, short kind, short n, short position);

// Accounts. The list opens at the account in *value and shows the active accounts of the kinds
// (0: all); a choice goes into *value (unformatted) and, formatted, into field `field` of the
// active window; 1 when chosen. The validation takes the account from the panel's field, or
// with panel 0 from account, and the kind mask from context->account_kind; *status gets the
// data-file status of the look-up. report 1 shows what is wrong.
short GL_LIST_ACCOUNTS(short command_id, short file, x_value_def* value, short field, short kinds, short reserved);
short GL_VALID_ACCOUNT(arGlUpdateContext* context, short panel, short field, const char* account, short required,
                       short report, short* status);

// Journals (a number in the panel's field; 0 is no journal and valid).
short GL_LIST_JOURNALS(short command_id, short file, x_value_def* value, short reserved, short field);
short GL_VALID_JOURNAL(arGlUpdateContext* context, short panel, short field, short report);

// Sections: kind 6 a whole prefix part, 1, 9, 10 the prefixes of one, two and three sections,
// 7 a base account. Validation answers GL_VALID | GL_FOUND (9), GL_VALID | GL_EMPTY (5) when
// nothing is given and nothing required, GL_NOT_FOUND, or 0 when a required value is missing.
short GL_LIST_SECTIONS(short command_id, short file, short kind, x_value_def* value, short field, short reserved);
short GL_VALID_SECTION(arGlUpdateContext* context, short kind, short panel, short field, const char* text,
                       short required, short* status);

// Updates. Init: 1 ready (context->ready set when entries are to be created), 2 the ledger
// cannot take entries now (the reason was shown), 4 the context is unusable. Entries arrive
// through GL_POST_AR_ENTRIES inside the poster's transaction; Update records the run (1);
// Term ends it.
short GL_INIT_UPDATE(arGlUpdateContext* context);
short GL_UPDATE(arGlUpdateContext* context);
void GL_TERM_UPDATE(arGlUpdateContext* context);
// The private posting interface of the AR common library (posting.h): 0 written; otherwise a
// data-file status and nothing is written (an entry that does not balance, an unknown or
// inactive account, a date in no period or in a closed period the ledger does not take).
short GL_POST_AR_ENTRIES(arGlUpdateContext* context, const arGlEntry* entries, int count);

// The factories of "GLCOMMON": a new object, released by the caller.
qvpoObject* _gl_new_fiscal_entity();
qvpoObject* _gl_new_account_builder();
qvpoObject* _gl_new_account_lister();

}  // extern "C"

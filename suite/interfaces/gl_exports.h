// The exports of the general ledger (module code "GL", library name "GLCOMMON"): the type of
// each, and GL_EXPORTS, the list of their names (exports.h). Accounts are stored unformatted;
// every export takes an account as typed (formatted or not) and compares it unformatted.
#pragma once

#include "platform/base/value.h"
#include "platform/modules/object_id.h"
#include "suite/interfaces/gl_types.h"
#include "suite/interfaces/posting.h"
#include "suite/interfaces/wire.h"

// Opens the master file: 0 (request->file set), 3 when the company has no general ledger. With
// create 1 an absent file is made (the ledger's set-up).
using GL_OPEN_MASTER_FILE_fn = short(arFileOpenRequest* request, short create, short reserved);
// The field number of the position-th field of header (kind 1) or record type (kind 2) n.
using GLM_NUM_fn = short(short file, short kind, short n, short position);

// Accounts. The list opens at the account in *value and shows the active accounts of the kinds
// (0: all); a choice goes into *value (unformatted) and, formatted, into field `field` of the
// active window; 1 when chosen. The validation takes the account from the panel's field, or
// with panel 0 from account, and the kind mask from context->account_kind; *status gets the
// data-file status of the look-up. report 1 shows what is wrong.
using GL_LIST_ACCOUNTS_fn = short(short command_id, short file, x_value_def* value, short field, short kinds,
                                  short reserved);
using GL_VALID_ACCOUNT_fn = short(arGlUpdateContext* context, short panel, short field, const char* account,
                                  short required, short report, short* status);

// Journals (a number in the panel's field; 0 is no journal and valid).
using GL_LIST_JOURNALS_fn = short(short command_id, short file, x_value_def* value, short reserved, short field);
using GL_VALID_JOURNAL_fn = short(arGlUpdateContext* context, short panel, short field, short report);

// Sections: kind 6 a whole prefix part, 1, 9, 10 the prefixes of one, two and three sections,
// 7 a base account. Validation answers GL_VALID | GL_FOUND (9), GL_VALID | GL_EMPTY (5) when
// nothing is given and nothing required, GL_NOT_FOUND, or 0 when a required value is missing.
using GL_LIST_SECTIONS_fn = short(short command_id, short file, short kind, x_value_def* value, short field,
                                  short reserved);
using GL_VALID_SECTION_fn = short(arGlUpdateContext* context, short kind, short panel, short field,
                                  const char* text, short required, short* status);

// Updates. Init: 1 ready (context->ready set when entries are to be created), 2 the ledger
// cannot take entries now (the reason was shown), 4 the context is unusable. Entries arrive
// through GL_POST_AR_ENTRIES (posting.h) inside the poster's transaction, which records the
// run with them; Update registers the run again from its entries, as often as called, and a run
// without entries (1); Term ends it.
using GL_INIT_UPDATE_fn = short(arGlUpdateContext* context);
using GL_UPDATE_fn = short(arGlUpdateContext* context);
using GL_TERM_UPDATE_fn = void(arGlUpdateContext* context);

// The factories of "GLCOMMON": a new object, released by the caller.
using _gl_new_fiscal_entity_fn = qvpoObject*();
using _gl_new_account_builder_fn = qvpoObject*();
using _gl_new_account_lister_fn = qvpoObject*();

// X(name) for every export above.
#define GL_EXPORTS(X)                                                                                        \
  X(GL_OPEN_MASTER_FILE) X(GLM_NUM) X(GL_LIST_ACCOUNTS) X(GL_VALID_ACCOUNT) X(GL_LIST_JOURNALS)              \
  X(GL_VALID_JOURNAL) X(GL_LIST_SECTIONS) X(GL_VALID_SECTION) X(GL_INIT_UPDATE) X(GL_UPDATE)                 \
  X(GL_TERM_UPDATE) X(GL_POST_AR_ENTRIES) X(_gl_new_fiscal_entity) X(_gl_new_account_builder)               \
  X(_gl_new_account_lister)

// The private posting interfaces between the AR common library and the general ledger ("GL")
// and job cost ("JC"). AR_POST hands every batch it posts to them inside the batch's data-file
// transaction, so that they keep the entries together with the receivables' records or not at
// all: an answer other than 0 refuses the batch and nothing of it is posted.
//
// A module offers the interface by exporting the function named below; without the export the
// entries are not made in that module (the module's reduced way).
#pragma once

#include "platform/base/value.h"
#include "suite/arcommon/wire.h"

// Accounting bases of an entry.
inline constexpr short AR_BASIS_ACCRUAL = 1;
inline constexpr short AR_BASIS_CASH = 2;

// One line of a journal entry: a debit or a credit of one account.
struct arGlEntryLine {
  char account[AR_ACCOUNT_LEN];
  double debit;   // whole cents, 0 or more
  double credit;  // whole cents, 0 or more
  char customer[AR_CODE_LEN];
  char document[AR_DOCUMENT_LEN];  // the invoice or payment number
  char description[AR_DESCRIPTION_LEN];
  double entry_line;               // TENTLIN
};

// One journal entry: its debits equal its credits.
struct arGlEntry {
  short journal;  // general-ledger journal
  x_date_type date;  // accounting date
  short basis;    // AR_BASIS_*
  char application[AR_APPLICATION_LEN];
  char batch_id[AR_CODE_LEN];
  short source;
  int line_count;
  const arGlEntryLine* lines;
};

// short GL_POST_AR_ENTRIES(arGlUpdateContext* context, const arGlEntry* entries, int count)
inline constexpr const char* AR_GL_POSTING_EXPORT = "GL_POST_AR_ENTRIES";
using glPostArEntriesFn = short (*)(arGlUpdateContext* context, const arGlEntry* entries, int count);

// One billing of a job.
struct arJcEntry {
  char job[AR_CODE_LEN];
  char extra[AR_CODE_LEN];
  char cost_code[AR_COST_CODE_LEN];
  char category[AR_CATEGORY_LEN];
  double amount;     // whole cents billed (negative for a credit)
  double retainage;  // whole cents of retainage
  double units;
  x_date_type date;  // accounting date
  char customer[AR_CODE_LEN];
  char document[AR_DOCUMENT_LEN];
  char application[AR_APPLICATION_LEN];
  char batch_id[AR_CODE_LEN];
  short source;
};

// short JC_POST_AR_ENTRIES(arJcUpdateContext* context, const arJcEntry* entries, int count)
inline constexpr const char* AR_JC_POSTING_EXPORT = "JC_POST_AR_ENTRIES";
using jcPostArEntriesFn = short (*)(arJcUpdateContext* context, const arJcEntry* entries, int count);

// The private posting interfaces between the AR common library and the general ledger ("GL"),
// job cost ("JC"), contracts ("CN") and cash management ("CM"). AR_POST hands every batch it
// posts to them inside the batch's data-file transaction, so that they keep the entries together
// with the receivables' records or not at all: a refusal refuses the batch and nothing of it is
// posted.
//
// The general ledger and job cost offer the interface by exporting the function named below;
// without the export the entries are not made in that module (the module's reduced way).
// Contracts and cash management take their entries through the objects the posting task hands
// to AR_POST (IcnBatch, contracts.h; IcmApplication, cashmgmt.h); without an object no entries
// are made there.
#pragma once

#include "platform/base/value.h"
#include "suite/interfaces/wire.h"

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

// The ledger numbers an entry's lines in a short: an entry has at most this many lines. A batch
// that makes more on one journal, date and basis is posted as several entries, each balanced.
inline constexpr int AR_GL_MAX_ENTRY_LINES = 32767;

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

// The general ledger's posting export: 0 written; otherwise a data-file status and nothing is
// written (an entry of more than AR_GL_MAX_ENTRY_LINES lines, an entry that does not balance, an
// unknown or inactive account, a date in no period or in a closed period the ledger does not
// take). The entries are written with the totals of the update run the context started, in the
// caller's transaction: a run's record is never without its entries.
inline constexpr const char* AR_GL_POSTING_EXPORT = "GL_POST_AR_ENTRIES";
using GL_POST_AR_ENTRIES_fn = short(arGlUpdateContext* context, const arGlEntry* entries, int count);

// The ledger keeps the entries it takes in its master file (arGlUpdateContext::master_file), where
// the AR common library's check of the books reads them: an entry record (ENUM, EBASIS: the
// AR_BASIS_*, EAPPL, EBATCH, ESOURCE) and a record per line (LNUM, LACCT unformatted, LDEBIT,
// LCREDIT, LCUST).
inline constexpr short AR_GL_ENTRY_RECORD = 8;
inline constexpr short AR_GL_ENTRY_LINE_RECORD = 9;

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

// Job cost's posting export: 0 written (entries and the billed-to-date totals of their jobs,
// extras and cost codes); otherwise a data-file status and nothing is written (an unknown job,
// extra or cost code, an amount that is not whole cents).
inline constexpr const char* AR_JC_POSTING_EXPORT = "JC_POST_AR_ENTRIES";
using JC_POST_AR_ENTRIES_fn = short(arJcUpdateContext* context, const arJcEntry* entries, int count);

// What one posted line did to a contract and its item.
struct arCnEntry {
  char contract[AR_CODE_LEN];
  char item[AR_CODE_LEN];          // empty for a line of the contract as a whole
  char customer[AR_CODE_LEN];
  char document[AR_DOCUMENT_LEN];  // the invoice
  x_date_type date;                // accounting date
  double billed;                   // whole cents added to billed to date (negative: a credit)
  double retainage;                // whole cents added to retainage held (negative: billed)
  double prepayment;               // whole cents of prepayments billed
  char application[AR_APPLICATION_LEN];
  char batch_id[AR_CODE_LEN];
  short source;
};

// The receipts of one deposit in a posted batch.
struct arCmDeposit {
  char bank[AR_CODE_LEN];
  x_date_type date;
  char deposit_id[AR_CODE_LEN];
  double amount;  // whole cents received
  char application[AR_APPLICATION_LEN];
  char batch_id[AR_CODE_LEN];
};

// The records and vocabularies that cross the boundary of the AR common library: the file-open
// request, the activity transaction, the batch list and the update contexts of the general
// ledger and job cost. The library's exports are typed in ar_exports.h.
//
// Fields, field order, widths and meanings are fixed. The records use native alignment and
// 64-bit pointers, since only this program and its stand-in modules read them. A text field
// holds its terminating zero inside its width (an 11-byte customer holds at most 10 characters).
// Amounts are doubles holding whole cents; units, run and line numbers doubles holding whole
// numbers. Dates are the platform's 6-byte date.
#pragma once

#include "platform/base/value.h"
#include "platform/batch/batch_info.h"

class qvTask;
class qvioAttachments;
class zzBatch;

// --- widths of the text fields (terminating zero included) ---------------------------------

inline constexpr int AR_CODE_LEN = 11;         // customer, contract, job, extra, bank, deposit id
inline constexpr int AR_DOCUMENT_LEN = 16;     // invoice, draw, payment, adjustment id, reference
inline constexpr int AR_COST_CODE_LEN = 13;
inline constexpr int AR_CATEGORY_LEN = 4;
inline constexpr int AR_TAX_CODE_LEN = 7;      // tax group, tax id
inline constexpr int AR_LONG_TEXT_LEN = 21;    // deposit type, adjustment type, tax status texts
inline constexpr int AR_DESCRIPTION_LEN = 31;
inline constexpr int AR_ACCOUNT_LEN = 26;
inline constexpr int AR_LOCATION_NAME_LEN = 41;
inline constexpr int AR_APPLICATION_LEN = 4;
inline constexpr int AR_LOCATION_LEN = 5;
inline constexpr int AR_TAX_ID_LIST_LEN = 256;  // out text of AR_CHECK_AND_COMPUTE_TAXABLE

// --- vocabularies ---------------------------------------------------------------------------

// State of an activity node, as the caller marks it for AR_UPDATE_ARA_INFORMATION.
// AR_NODE_REPLACED on the previous list is the stored image to remove (an entry deleted, a
// payment application taken back), or, with every line marked AR_LINE_MARK_VOIDED and reversed,
// an activity voided in place: kept hidden and taken back in the batch; on the current list it
// is an existing activity rewritten in place (a credit applied in full).
inline constexpr short AR_NODE_UNCHANGED = 0;  // as built or read back: nothing to store
inline constexpr short AR_NODE_REPLACED = 1;
inline constexpr short AR_NODE_ADDED = 2;      // a new entry
inline constexpr short AR_NODE_ADJUSTED = 3;   // an existing activity whose lines carry their own states
inline constexpr short AR_NODE_CHANGED = 4;    // an existing entry edited
inline constexpr short AR_NODE_REVERSED = 5;   // reversed by a void: a reversing activity is added
inline constexpr short AR_NODE_REFERENCE = 6;  // only the reference or description changed

// State of a transaction node (a distribution line).
inline constexpr short AR_LINE_UNCHANGED = 0;
// A line of an unapplied credit applied in full (its node AR_NODE_REPLACED on the current list):
// the credit is consumed, its amounts taken back to nothing in the batch.
inline constexpr short AR_LINE_CONSUMED = 1;
inline constexpr short AR_LINE_ADDED = 2;
inline constexpr short AR_LINE_ADJUSTED = 3;  // its amounts changed
inline constexpr short AR_LINE_CHANGED = 4;
// A voided line is taken out of its stored activity; on a reversing activity it is a reversing
// line, its amounts as the records hold them.
inline constexpr short AR_LINE_VOIDED = 5;

// line_mark of the lines a void takes back.
inline constexpr short AR_LINE_MARK_VOIDED = 4;

// Activity types (ATYPE).
inline constexpr short AR_ACTIVITY_INVOICE = 1;
inline constexpr short AR_ACTIVITY_PAYMENT = 2;
inline constexpr short AR_ACTIVITY_ADJUSTMENT = 3;
inline constexpr short AR_ACTIVITY_RETAINAGE_RELEASED = 4;

// Activity statuses (ASTAT).
inline constexpr short AR_ACTIVITY_UNPOSTED = 1;
inline constexpr short AR_ACTIVITY_POSTED = 2;
inline constexpr short AR_ACTIVITY_HIDDEN = 3;

// Open-item statuses (SSTAT, arItemStatus).
inline constexpr short AR_ITEM_UNPOSTED = 1;
inline constexpr short AR_ITEM_UNPAID = 2;
inline constexpr short AR_ITEM_PAID = 3;
inline constexpr short AR_ITEM_HELD = 4;
inline constexpr short AR_ITEM_VOID = 5;

// Posting states of a bank deposit (DPSTSTA of its deposit record).
inline constexpr short AR_DEPOSIT_OPEN = 1;
inline constexpr short AR_DEPOSIT_PARTIALLY_POSTED = 2;
inline constexpr short AR_DEPOSIT_POSTED = 3;

// Status types (STYPE).
inline constexpr short AR_STATUS_INVOICE = 2;
inline constexpr short AR_STATUS_PREPAYMENT = 3;
inline constexpr short AR_STATUS_UNAPPLIED = 4;  // a payment on account or an unapplied credit

// Transaction types (TYPE).
inline constexpr short AR_TRAN_INVOICE = 2;
inline constexpr short AR_TRAN_PAYMENT = 3;
inline constexpr short AR_TRAN_ADJUSTMENT = 4;
inline constexpr short AR_TRAN_OTHER_ADJUSTMENT = 5;

// Amount types (TATYPE, RTYPE, arAmountType).
inline constexpr short AR_AMOUNT_TAX = 9;
inline constexpr short AR_AMOUNT_CREDIT = 10;
inline constexpr short AR_AMOUNT_RETAINAGE_BILLED = 11;
inline constexpr short AR_AMOUNT_TAX_RETAINAGE_BILLED = 12;
inline constexpr short AR_AMOUNT_RETAINAGE_RELEASED = 13;
inline constexpr short AR_AMOUNT_RETAINAGE_OVERBILLED = 14;
inline constexpr short AR_AMOUNT_PREPAYMENT = 15;
inline constexpr short AR_AMOUNT_ON_ACCOUNT = 16;
inline constexpr short AR_AMOUNT_MISCELLANEOUS = 17;
inline constexpr short AR_AMOUNT_NSF_CHARGE = 18;     // the charge of a returned check
inline constexpr short AR_AMOUNT_TAX_RETAINAGE_RELEASED = 20;
inline constexpr short AR_AMOUNT_TAX_RETAINAGE_OVERBILLED = 21;
inline constexpr short AR_AMOUNT_FINANCE_CHARGE = 22;

// Payment types (APMTTYP, TPMTTYP).
inline constexpr short AR_PAYMENT_INVOICE = 2;
inline constexpr short AR_PAYMENT_PREPAYMENT = 3;
inline constexpr short AR_PAYMENT_ON_ACCOUNT = 4;
inline constexpr short AR_PAYMENT_GL_MISCELLANEOUS = 5;
inline constexpr short AR_PAYMENT_JC_MISCELLANEOUS = 6;

// Batch sources (TSOURCE, BSOURCE, arBatchSource).
inline constexpr short AR_SOURCE_INVOICES = 2;
inline constexpr short AR_SOURCE_ADJUSTMENTS = 3;
inline constexpr short AR_SOURCE_CASH_RECEIPTS = 4;
inline constexpr short AR_SOURCE_RETAINAGE_BILLING = 5;
inline constexpr short AR_SOURCE_IMPORT = 6;
inline constexpr short AR_SOURCE_FINANCE_CHARGES = 7;

// --- the file-open request of every opener --------------------------------------------------

// Zero-filled by the caller. The kind word chooses the file of the activity opener (1 current,
// 2 history) and of the transaction opener (2 current, 4 history; 1 is also the current file).
struct arFileOpenRequest {
  short command_id;
  short reserved1[2];
  short data_file;         // 1 for the activity and transaction files
  short kind;
  short reserved2;
  short current_file;      // 1 for the current activity and transaction files
  short history_activity;  // 1 when opening the history activity file
  short destination;       // 1: the file a move writes into (created when absent)
  short destination_kind;  // 2 with a destination
  short reserved3;
  short read_write;        // 1 for the history activity file, the standard file, other masters
  short created;           // out: 1 when the master-file opener created the file
  short reserved4[16];
  short file;              // out: the number of the opened file
  short reserved5;
};

// --- batches --------------------------------------------------------------------------------

// The batch information record that the batch object fills (zzBatch::FillBatchStruct); the
// library reads the batch's application, id, source, type and location from it.
using arBatchInfo = zzBatchInfo;

// One batch to post; a chain through next.
using arBatchListEntry = zzBatchListEntry;

// --- the activity transaction ---------------------------------------------------------------

struct arActivityNode;
struct arTransactionNode;

// The context of one entry or batch task run.
struct arActivityInfo {
  short command_id;             // the task's command id (also the batch's application task)
  short posting_flag;           // 1 when created; 1 again after AR_INIT_POST answered 4
  short master_file;
  short file4;                  // the library's own
  short tax_master_file;        // 0 when taxes are not used
  short standard_file;          // the contact file
  short transaction_file;       // the current transaction file
  short file8;                  // the library's own
  short file9;                  // the library's own
  short activity_file;          // the current activity file
  short history_activity_file;  // 0 when not open
  short print_channel;          // print channel of the task's print file 202
  short print_id;               // 202
  double run;                   // TRUN of this run (the transaction file's last run)
  double last_sequence;         // the library's: the last TSEQ given out in this run
  double next_entry_line;       // TENTLIN of the next new entry; the caller raises it
  short ranges_selected;        // the caller's: posting ranges were chosen
  char reserved[4];
  void* print_record;           // 47-byte record; its first short is the run's print job
  arActivityNode* current;      // the image to store
  arActivityNode* previous;     // the image to remove or replace
  arTransactionNode* transactions;  // lines not under an activity (AR_PROCESS_TRANSACTIONS)
  zzBatch* batch;
  arBatchInfo* batch_info;
  arBatchListEntry* batch_list;  // the batches to post
};

// One activity: an invoice, payment, adjustment or release of retainage. Amounts are as the
// entry windows show them: an invoice's AAMT includes its retainage held (ARETHLD is the part
// of it that is held); a payment's AAMT is the amount applied, positive, and its ARETHLD the
// retainage it pays, on top of the amount.
struct arActivityNode {
  char ACUST[AR_CODE_LEN];
  short ASTYPE;                 // status type of the open item
  x_date_type ADATE;            // status date
  short ASSEQ;                  // status sequence; 0 asks for a new open item
  short ASEQ;                   // activity sequence; 0 for a new activity
  short ATYPE;                  // activity type
  short ASTAT;                  // activity status; 1 for new entries
  char AINV[AR_DOCUMENT_LEN];
  char ADRAW[AR_DOCUMENT_LEN];
  x_date_type AINVDAT;
  x_date_type ADUEDAT;
  x_date_type ADISDAT;
  x_date_type AACTDAT;
  short deposit_type;           // → TDEPTYN; not in the activity record
  char deposit_type_text[AR_LONG_TEXT_LEN];  // → TDEPTYA; not in the activity record
  short APMTTYP;
  char APMT[AR_DOCUMENT_LEN];
  char APMTBNK[AR_CODE_LEN];
  x_date_type APMTDDT;
  char APMTDID[AR_CODE_LEN];
  short APMTDIM;
  x_date_type AADJDAT;
  short AADJTA;                 // adjustment kind
  short AADJTYN;                // adjustment type; 10 write-off
  char AADJTYA[AR_LONG_TEXT_LEN];
  char AADJ[AR_DOCUMENT_LEN];
  char ACNTRT[AR_CODE_LEN];
  char ACNTRTI[AR_CODE_LEN];
  char AJOB[AR_CODE_LEN];
  char AEXTRA[AR_CODE_LEN];
  char APHASE[AR_COST_CODE_LEN];
  char AREF[AR_DOCUMENT_LEN];
  char ADESC[AR_DESCRIPTION_LEN];
  double AAMT;
  double AFCAMT;
  double balance;               // open balance of the item after this activity; not stored
  double ARETHLD;
  double ARETBLD;
  double APPAMT;
  double ADISAMT;
  short state;                  // AR_NODE_*
  short word42;                 // carried
  short word43;                 // carried
  qvioAttachments* attachments;  // owned by the entry grid; never copied
  arTransactionNode* lines;     // designated line of the activity's lines
  arTransactionNode* second_lines;  // designated line of the removed stored lines
  arActivityNode* previous;
  arActivityNode* next;
};

// One distribution line with its transaction. Names are those of the transaction record (T*)
// or, where it has none, of the distribution record (R*).
struct arTransactionNode {
  char TCUST[AR_CODE_LEN];
  x_date_type TDATE;            // entry date
  double TRUN;                  // 0 for a new line
  double TSEQ;                  // 0 for a new line
  short TYPE;                   // transaction type
  short TATYPE;                 // amount type (RTYPE)
  char TINV[AR_DOCUMENT_LEN];
  char TDRAW[AR_DOCUMENT_LEN];
  x_date_type TREFDAT;
  x_date_type due_date;
  x_date_type discount_date;
  short TDEPTYN;
  char TDEPTYA[AR_LONG_TEXT_LEN];
  short TPMTTYP;
  char TPMT[AR_DOCUMENT_LEN];
  char TBANK[AR_CODE_LEN];
  x_date_type TDEPDAT;
  char TDEPID[AR_CODE_LEN];
  short TDEPSEQ;
  short adjustment_kind;        // from AADJTA
  short TADJTYN;
  char adjustment_type_text[AR_LONG_TEXT_LEN];  // from AADJTYA
  char adjustment_id[AR_DOCUMENT_LEN];          // from AADJ
  short line_mark;              // set by the builders (write-off 1, voids 4 ...); carried
  char TCNTRT[AR_CODE_LEN];
  char TCNTRTI[AR_CODE_LEN];
  char TJOB[AR_CODE_LEN];
  char TEXTRA[AR_CODE_LEN];
  char TPHASE[AR_COST_CODE_LEN];
  char TCAT[AR_CATEGORY_LEN];
  char TTAXGP[AR_TAX_CODE_LEN];
  char TTAXID[AR_TAX_CODE_LEN];
  char RTAXST[AR_LONG_TEXT_LEN];
  char TTAXEX[AR_LONG_TEXT_LEN];
  double RTAXRAT;               // rate times 10,000
  double TTAXABL;
  char TVEND[AR_CODE_LEN];
  char TAPINV[AR_DOCUMENT_LEN];
  short TAPID;                  // RAPINVD
  char TREF[AR_DOCUMENT_LEN];
  char TDESC[AR_DESCRIPTION_LEN];
  char TDA[AR_ACCOUNT_LEN];     // accrual debit (RADA)
  char TCA[AR_ACCOUNT_LEN];     // accrual credit (RACA)
  char RRETA[AR_ACCOUNT_LEN];   // retainage
  char RTXRTA[AR_ACCOUNT_LEN];  // tax retainage
  char TDA2[AR_ACCOUNT_LEN];    // cash debit (RCDA)
  char TCA2[AR_ACCOUNT_LEN];    // cash credit (RCCA)
  char RICP[AR_ACCOUNT_LEN];    // intercompany accounts; carried
  char RICR[AR_ACCOUNT_LEN];
  x_date_type TADATE;           // accounting date (RADATE)
  short TGLJRN;
  double RUNTBIL;               // units
  double TAMT;                  // amount of this line
  double outstanding;           // open amount of the distribution
  double retainage;             // retainage of this line
  double outstanding_retainage;  // open retainage of the distribution (RRETAMT)
  double retainage_billed;      // retainage billed stored with the line
  double outstanding_units;
  double TENTLIN;               // entry line
  short RSTYPE;                 // distribution key: status type (TSTATYP)
  x_date_type RDATE;            // status date (TACTDAT)
  short RSSEQ;                  // status sequence (TSTASEQ)
  short RASEQ;                  // activity sequence (TACTSEQ)
  short RDSEQ;                  // distribution sequence (TDSTSEQ)
  short state;                  // AR_LINE_*
  short RORTYPE;                // the distribution this line applies to or adjusts
  x_date_type RORDATE;
  short RORSSEQ;
  short RORASEQ;
  short RORDSEQ;
  x_date_type date71;           // carried
  short word72;                 // carried
  double RWRKORD;
  double RWOITEM;
  char RSLNAME[AR_LOCATION_NAME_LEN];
  short customer_changed;       // 1 after a change of customer; read only by the library
  char TAPPL[AR_APPLICATION_LEN];
  char TBATCH[AR_CODE_LEN];
  short TSOURCE;
  short word80;                 // carried
  double amount81;              // carried
  double amount82;              // carried
  short words83[4];             // carried
  x_date_type original_accounting_date;  // copy of TADATE as read from the distribution
  qvioAttachments* attachments;  // owned by the line; freed with it, never copied
  arTransactionNode* next;
  arTransactionNode* previous;
};

// --- entry terms and record terms --------------------------------------------------------------

// Nodes and lines carry amounts in entry terms (a payment of 400.00 is 400.00); the records in
// receivable terms (the payment is stored as -400.00). A line's record amounts are its amounts
// times ar_line_sign, and back.

// Adjustment types (AADJTYN, TADJTYN) that credit the receivable account: credit, write-off,
// bad debt, unapplied credit and the write-off of a whole item. The others debit it.
inline bool ar_credits_receivable(short adjustment_type) {
  switch (adjustment_type) {
    case 1: case 3: case 5: case 6: case 10: return true;
    default: return false;
  }
}

// +1, or -1 for a payment and for an adjustment that credits the receivable account.
inline int ar_activity_sign(short activity_type, short adjustment_type) {
  if (activity_type == AR_ACTIVITY_PAYMENT) return -1;
  return activity_type == AR_ACTIVITY_ADJUSTMENT && ar_credits_receivable(adjustment_type) ? -1 : 1;
}

// A credit line lowers what its activity is worth.
inline bool ar_credit_line(short amount_type, short payment_type) {
  return amount_type == AR_AMOUNT_CREDIT || (amount_type == AR_AMOUNT_PREPAYMENT && payment_type != AR_PAYMENT_PREPAYMENT);
}

// What a line's amounts are multiplied by to give its record amounts, and back; a voided line
// is in record terms already.
inline int ar_line_sign(const arTransactionNode& line, const arActivityNode& activity) {
  if (line.state == AR_LINE_VOIDED) return 1;
  return ar_activity_sign(activity.ATYPE, activity.AADJTYN) * (ar_credit_line(line.TATYPE, line.TPMTTYP) ? -1 : 1);
}

// --- update contexts of the general ledger and job cost --------------------------------------

// Handed to the general ledger's exports and to AR_POST.
struct arGlUpdateContext {
  short command_id;
  short create_entries;  // zc_create_entries ("AR", "GL")
  short master_file;     // the general-ledger master file
  short reserved1;
  short ready;           // set by GL_INIT_UPDATE: non-zero when entries can be created
  short print_file;      // print-file handle and id of the messages
  short print_file_id;
  short print_channel;   // the run's report output
  arBatchInfo* batch_info;
  arBatchListEntry* batch_list;
  short account_kind;    // set around GL_VALID_ACCOUNT only
  char work[640];        // the general ledger's own
};

// Handed to job cost's exports and to AR_POST.
struct arJcUpdateContext {
  short command_id;
  short create_entries;  // zc_create_entries ("AR", "JC")
  short master_file;     // the job-cost master file
  short reserved1;
  short ready;           // set by JC_INIT_UPDATE
  short print_channel;   // print file 202
  short print_id;        // 202
  char job[AR_CODE_LEN];
  char extra[AR_CODE_LEN];
  char cost_code[AR_COST_CODE_LEN];
  char category[AR_CATEGORY_LEN];
  void* print_record;    // 43-byte record; its first short is the run's print job
  arBatchInfo* batch_info;
  arBatchListEntry* batch_list;
  void* work;            // freed by the owner
  char reserved[256];    // job cost's own
};

// --- the bracket of a run of writes ----------------------------------------------------------

// Filled by AR_INIT_START_END_WRITES; the files whose writes are grouped.
struct arStartEndWrites {
  short files[8];
  short count;
  short started;
};

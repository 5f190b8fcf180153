// The exports of the AR common library (module code "AR", library name "ARCOMMON"): the type of
// each, and AR_COMMON_EXPORTS, the list of their names. The library declares and defines them
// from these types (suite/arcommon/arcommon.h); the program binds them by name to the same types
// (app/binding.h). The records they take are in wire.h.
#pragma once

#include "platform/base/value.h"
#include "platform/modules/object_id.h"
#include "suite/interfaces/wire.h"

inline constexpr int AR_MESSAGE_TEXT_LEN = 256;  // out text of AR_IO_ERROR_TEXT

// Openers: 0 open (request->file set), 3 not found, 7 locked, 13 the user declined the upgrade
// of an older file, other values a failure. The master and view openers create an absent file;
// a new master file also brings the current activity, transaction and standard files.
using AR_OPEN_MASTER_FILE_fn = short(arFileOpenRequest* request, short flag, short reserved);
using AR_OPEN_VIEW_FILE_fn = short(arFileOpenRequest* request, short flag, short reserved);
// history 1 (or the request's kind 2) opens the history activity file.
using AR_OPEN_ACTIVITY_FILE_fn = short(arFileOpenRequest* request, short history, short reserved);
using AR_OPEN_TRANSACTION_FILE_fn = short(arFileOpenRequest* request, short flag, short reserved);
using AR_OPEN_STANDARD_FILE_fn = short(arFileOpenRequest* request, short flag, short reserved);

// Stores the context's current list and removes its previous list in one data-file transaction
// (or inside the caller's), writes the keys it assigns back into the nodes and keeps every open
// item exact. 0 stored; otherwise the engine's status: nothing is stored, the nodes are as they
// were, and the reason was shown. edit_list is the task's edit list (print file 202) or null.
using AR_UPDATE_ARA_INFORMATION_fn = short(arActivityInfo* context, short reserved, void* edit_list,
                                           short built_from_items, short reserved2);
// Appends the activity record at the activity file's current position to the current list as
// a new node, which becomes the designated node. 0, or the engine's status.
using AR_READ_ACTIVITY_INFORMATION_fn = short(arActivityInfo* context);
// with_nodes 1: frees every node of the list designated by *list with its lines and empties
// *list; 0: frees only the lines of those nodes.
using AR_FREE_ACTIVITY_TRANSACTIONS_fn = void(arActivityNode** list, short with_nodes);
// Puts into every line of the current activity its distribution's open amounts as they stand
// before this activity (outstanding, outstanding retainage, retainage billed) and clears the
// line amounts. With add_other_distributions set on a payment of an invoice, the line amounts
// stay and every other distribution of the invoice with something open joins the lines as a new
// payment line (state 2) at zero, with its open amounts.
using ADDBALANCEANDZERODISTRIBUTIONS_fn = void(arActivityInfo* context, short add_other_distributions, short reserved);
// Reverses the signs of the amounts of the lines from first on.
using ar_reverse_tran_sign_fn = void(arTransactionNode* first);
// Writes a transaction record for every line of context->transactions under the context's batch
// and run. 0, or the engine's status.
using AR_PROCESS_TRANSACTIONS_fn = short(short transaction_file, arActivityInfo* context, short reserved,
                                         short reserved2);
// Checks the tax lines (amount type 9) of the list of lines that first designates against the
// tax groups of the tax master file tax_file, each against the last line before it that is not
// a tax line (its base line):
//   1  the tax id is not in the base line's tax group (nor is there such a group); the ids go
//      into text, each once, separated by ", " (text holds AR_TAX_ID_LIST_LEN bytes; a list
//      that does not fit ends in "...").
//   2  the base line is not "Taxable", or the tax line's taxable amount is zero (a tax line
//      without a base line keeps its own).
// A tax line whose taxable amount is 0 and whose tax id is in its taxable base line's group
// takes the base line's amount as its taxable amount (negated for a credit line, type 10).
// check_only 1 leaves the lines as they are and answers as if they had been computed: the entry
// grids check a row that a later check or the user may still send back as it was entered;
// 0 also writes the computed taxable amounts into the lines, for a caller that stores them.
// Without the tax module or a tax file nothing can be checked: 0, and text is empty.
using AR_CHECK_AND_COMPUTE_TAXABLE_fn = short(arTransactionNode* first, short tax_file, char* text,
                                              short check_only);

// Invoice numbers. Next issues the next unused number (1 issued, 0 not); Update records a number
// typed by the user as used (0); Rollback gives back the last number issued while it is still
// the last and unused (0 given back, 1 not); Duplicate answers 1 when the number exists in the
// activity file or, when given, the history activity file, 0 when not.
using AR_NEXT_INVOICE_ID_fn = short(short master_file, char* invoice /* AR_DOCUMENT_LEN */);
using AR_UPDATE_INVOICE_ID_fn = short(short master_file, const char* invoice);
using AR_ROLLBACK_INVOICE_ID_fn = short(short master_file, const char* invoice);
using AR_DUPLICATE_INVOICE_fn = short(qvTask* task, short activity_file, short history_activity_file,
                                      const char* invoice);

// Settings.
using AR_VALIDATE_DATE_fn = bool(short master_file, x_date_type date);
using AR_USING_FINCHG_fn = short(short master_file, short reserved);
using AR_USING_TAXES_fn = short(short master_file, short reserved);
// Reads a settings field by name into value; non-zero when read.
using AR_GET_SETTINGS_VALUE_fn = short(short master_file, const char* field, x_value_def* value, short reserved);

// Customers and contacts. Validation flags: 1 valid, 2 the text is kept as typed, 8 found (text
// and the panel field then hold the stored spelling), 0x10 not found, 0x400 inactive, 0x800 on
// hold. The code comes from the panel field (its format taken off), or with panel 0 from text.
// A valid customer becomes the master file's current customer record. message_flag 1 shows
// what is wrong.
using AR_VALID_CUSTOMER_fn = short(short master_file, short panel, short field, void* reserved, short message_flag,
                                   short report, char* text /* AR_CODE_LEN */, short reserved2, short reserved3);
using AR_VALID_CONTACT_fn = short(short standard_file, short panel, short field, void* reserved,
                                  short message_flag, short report, char* text /* AR_DOCUMENT_LEN */);
using AR_GET_CUSTOMER_NAME_fn = void(short master_file, const char* customer, x_value_def* name);
using AR_GET_CONTACT_NAME_fn = void(short standard_file, const char* contact, x_value_def* name);
// Lists to pick a code from (the window system's record lists). A list opens on the code in
// value, or when value is null or empty on the code in field `field` of the active window. A code
// picked goes into value (stored form) and, with a field above 0, into that field of the window
// that was active (in the field's format, written and marked changed); its record becomes the
// file's current record. 1 picked; 0 not, with value, field and record buffer as they were (also
// in a background run). mode is the caller's list mode; the lists have one form.
using AR_LIST_CUSTOMERS_fn = short(short command_id, short master_file, char* value /* AR_CODE_LEN */, short field,
                                   short mode);
using AR_LIST_CONTACTS_fn = short(short command_id, short standard_file, char* value /* AR_DOCUMENT_LEN */,
                                  short field, short mode);
// The customer's own contacts.
using AR_LIST_CONTACTS_BY_CUSTOMER_fn = short(short command_id, short standard_file, const char* customer,
                                              char* value /* AR_DOCUMENT_LEN */, short field, short mode);
// Every contact in the order of their customers, opening on the customer's contacts: a billing
// contact may be a contact of another customer (a parent company, a consultant).
using AR_LIST_CONTACTS_BY_TYPE_fn = short(short command_id, short standard_file, const char* customer,
                                          char* value /* AR_DOCUMENT_LEN */, short field, short mode);
using AR_SETUP_CUST_CORRESPONDENCE_fn = void(short command_id);

// Posting. Init: 1 ready, 2 refused (the context's batch is in use or out of balance; the reason
// was reported). Post: posts every batch of context->batch_list not posted yet, each in one
// data-file transaction, and hands its entries to the general ledger and job cost, to the
// contracts module's batch (an IcnBatch begun by the caller) and to cash management's
// application object (IcmApplication, started); non-zero when every batch was posted. The recap
// writes the accounts of the context's batch, debit and credit, to the print file (203) that
// `recap` points to (a zp_print_file_def), before the batch is posted.
using AR_INIT_POST_fn = short(arActivityInfo* context);
using AR_PRINT_RECAP_fn = void(arActivityInfo* context, void* recap);
using AR_POST_fn = short(arActivityInfo* context, arJcUpdateContext* jc, arGlUpdateContext* gl,
                         void* contracts_batch, void* cash_management);
using AR_TERM_POST_fn = void(arActivityInfo* context);
using AR_FREE_RECAP_INFO_fn = void(arActivityInfo* context);

// The bracket of a run of invoice writes: init, add files, start, dispatch after every
// invoice, term after the last.
using AR_INIT_START_END_WRITES_fn = void(arStartEndWrites* writes);
using AR_START_WRITES_ADD_FILE_fn = void(arStartEndWrites* writes, short file);
using AR_START_WRITES_fn = void(arStartEndWrites* writes);
using AR_START_END_DISPATCH_fn = void(arStartEndWrites* writes);
using AR_TERM_START_END_WRITES_fn = void(arStartEndWrites* writes);

// The text of a data-file status; text holds AR_MESSAGE_TEXT_LEN bytes.
using AR_IO_ERROR_TEXT_fn = void(short status, char* text);

// The factory of the bill-retainage engine (arBillRetainageEngine, suite/interfaces/retainage.h),
// interface ("AR", 1).
using _ar_new_bill_retainage_fn = qvpoObject*();

// X(name) for every export above.
#define AR_COMMON_EXPORTS(X)                                                                                   \
  X(AR_OPEN_MASTER_FILE) X(AR_OPEN_VIEW_FILE) X(AR_OPEN_ACTIVITY_FILE) X(AR_OPEN_TRANSACTION_FILE)            \
  X(AR_OPEN_STANDARD_FILE) X(AR_UPDATE_ARA_INFORMATION) X(AR_READ_ACTIVITY_INFORMATION)                      \
  X(AR_FREE_ACTIVITY_TRANSACTIONS) X(ADDBALANCEANDZERODISTRIBUTIONS) X(ar_reverse_tran_sign)                 \
  X(AR_PROCESS_TRANSACTIONS) X(AR_CHECK_AND_COMPUTE_TAXABLE) X(AR_NEXT_INVOICE_ID) X(AR_UPDATE_INVOICE_ID)    \
  X(AR_ROLLBACK_INVOICE_ID) X(AR_DUPLICATE_INVOICE) X(AR_VALIDATE_DATE) X(AR_USING_FINCHG) X(AR_USING_TAXES)  \
  X(AR_GET_SETTINGS_VALUE) X(AR_VALID_CUSTOMER) X(AR_VALID_CONTACT) X(AR_GET_CUSTOMER_NAME)                   \
  X(AR_GET_CONTACT_NAME) X(AR_LIST_CUSTOMERS) X(AR_LIST_CONTACTS) X(AR_LIST_CONTACTS_BY_CUSTOMER)             \
  X(AR_LIST_CONTACTS_BY_TYPE) X(AR_SETUP_CUST_CORRESPONDENCE) X(AR_INIT_POST) X(AR_PRINT_RECAP) X(AR_POST)    \
  X(AR_TERM_POST) X(AR_FREE_RECAP_INFO) X(AR_INIT_START_END_WRITES) X(AR_START_WRITES_ADD_FILE)              \
  X(AR_START_WRITES) X(AR_START_END_DISPATCH) X(AR_TERM_START_END_WRITES) X(AR_IO_ERROR_TEXT)           \
  X(_ar_new_bill_retainage)

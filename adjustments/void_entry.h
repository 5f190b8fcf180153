// Voiding the entry the main window loaded into the session's context: what the void window and
// the change of a payment's customer do alike, before the context's lists are stored.
#pragma once

struct arActivityNode;
struct arTransactionNode;
class arAdjustSession;

// Voids the context's current activity as it is loaded: its lines read and taken back into the
// adjustment journal, marked voided (a line in edit list 202 when they carry nothing). A
// reversal keeps it current as a reversing activity (lines voided, in record terms, described
// "voided"); voided in place, it moves to the front of the previous list.
void ar_void_loaded_activity(arAdjustSession& session, bool reverses);

// The accounts of a returned check's NSF charge line, and of the line that takes it back when its
// reversal is voided, which must post the same accounts: the receivable the reversal debits (its
// first line's accrual and cash debit) against the NSF account (SNSFACT, with the customer's
// prefix); the session's date and adjustment journal. False, the line untouched, without the
// general ledger.
bool ar_put_nsf_charge_accounts(arAdjustSession& session, const arActivityNode& reversal, arTransactionNode& line);
// The NSF charge of the deposit item an NSF adjustment names (PNSFCHG), 0 without one.
double NsfCharge(arAdjustSession& session, const arActivityNode& voided);
// Once taken back, the charge is no longer the deposit item's: it is not taken back twice when
// another application of the check is voided. XIO_OK, or the failure, shown.
short ClearNsfCharge(arAdjustSession& session, const arActivityNode& voided);
// Adds the reversal of the NSF charge c of a voided NSF adjustment, before it in the current
// list.
void AddNsfReversal(arAdjustSession& session, arActivityNode& voided, double c);

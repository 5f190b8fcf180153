// The deposit item on disk: its record (activity file, record type 5), the applications stored
// for it (customer items: activities by their deposit-item key, index 5; miscellaneous receipts:
// transaction lines by the same key, index 3), and the store of an item with its applications.
//
// Storing an item is one data-file transaction: the applications go through the common library,
// the stored records are read back and compared with each other (the disk tests), and the item
// record is written. Any failure, or a disagreement found by the disk tests, rolls the whole
// transaction back: the records are as they were before, so an item stored earlier stays stored
// exactly as it was.
#pragma once

#include <string>

#include "suite/interfaces/wire.h"

inline constexpr short AR_DEPOSIT_RECORD = 4;
inline constexpr short AR_DEPOSIT_ITEM_RECORD = 5;
// Key of the activities by deposit item (APMTBNK, APMTDDT, APMTDID, APMTDIM) and of the
// transactions by deposit item (TBANK, TDEPDAT, TDEPID, TDEPSEQ).
inline constexpr short AR_ACTIVITY_BY_ITEM_KEY = 5;
inline constexpr short AR_TRANSACTION_BY_ITEM_KEY = 3;
// Key of the transactions by activity (TCUST, TSTATYP, TACTDAT, TSTASEQ, TACTSEQ).
inline constexpr short AR_TRANSACTION_BY_ACTIVITY_KEY = 2;
// The item sequences a deposit holds: 1 to 999.
inline constexpr short AR_LAST_DEPOSIT_ITEM = 999;

// The outcome of the checks of an item's applications.
enum : short {
  AR_ITEM_CONSISTENT = 0,
  AR_ITEM_AMOUNT_DIFFERS = 1,        // the applications do not add up to the item's amount
  AR_ITEM_LINES_DIFFER = 2,          // an application's lines do not add up to it
  AR_ITEM_DISTRIBUTIONS_DIFFER = 3,  // a stored activity disagrees with its distribution records
  AR_ITEM_TRANSACTIONS_DIFFER = 4,   // a stored activity disagrees with its transaction records
};

// A bank deposit: its bank, date and id.
struct arDepositKey {
  char bank[AR_CODE_LEN];
  x_date_type date;
  char id[AR_CODE_LEN];
};

using arCodeText = char[AR_CODE_LEN];
using arDocumentText16 = char[AR_DOCUMENT_LEN];
using arTypeText = char[AR_LONG_TEXT_LEN];
using arDescriptionText = char[AR_DESCRIPTION_LEN];

// The fields of the deposit item record, in record order, with the member each is held in.
#define AR_DEPOSIT_ITEM_FIELDS(X) \
  X(arCodeText, PBANK)            \
  X(x_date_type, PDEPDAT)         \
  X(arCodeText, PDEPID)           \
  X(short, PDEPSEQ)               \
  X(short, PPTYPEN)               \
  X(arTypeText, PPTYPEA)          \
  X(arCodeText, PCUST)            \
  X(arDocumentText16, PCONT)      \
  X(arDocumentText16, PAYMENT)    \
  X(double, PAMT)                 \
  X(x_date_type, PCUSDAT)         \
  X(arCodeText, PBNKCDE)          \
  X(arDocumentText16, PREF)       \
  X(arDescriptionText, PDESC)     \
  X(short, PMISC)                 \
  X(double, PNSFCHG)

struct arDepositItem {
#define AR_DEPOSIT_ITEM_MEMBER(type, name) type name;
  AR_DEPOSIT_ITEM_FIELDS(AR_DEPOSIT_ITEM_MEMBER)
#undef AR_DEPOSIT_ITEM_MEMBER
};

// The record in the activity file's buffer of record type 5 into an item, and back (the buffer
// is cleared first).
void ar_get_deposit_item(short activity_file, arDepositItem* item);
void ar_put_deposit_item(short activity_file, const arDepositItem& item);
// Reads the item record of a deposit and sequence into the buffer (lock 1 locks it). The
// engine's status.
short ar_read_deposit_item(short activity_file, const arDepositKey& deposit, short sequence, short lock);
// Whether the record in the buffer is an item of the deposit (bank and id without regard to case).
bool ar_item_of_deposit(short activity_file, const arDepositKey& deposit);

// The sequence of a deposit's next new item after the highest one read; 0 when the deposit holds
// AR_LAST_DEPOSIT_ITEM already (the caller refuses the item).
short ar_next_deposit_item_sequence(short highest);

// The checks in memory of an item's applications (the current list of the context): every
// application's total (amount + ARETHLD + APPAMT) must equal the total of its lines (amount,
// negated for a credit line, plus retainage), and the applications' totals must add up to the
// item's amount; applications and lines removed (state 1 or 5) do not count. An empty list
// agrees with an amount of 0. AR_ITEM_CONSISTENT, AR_ITEM_AMOUNT_DIFFERS or AR_ITEM_LINES_DIFFER.
short ar_deposit_item_memory_test(const arActivityInfo& context, double amount);

// The checks on disk of an item's stored activities: each activity's AAMT against the sum of
// RAMT of its distribution records (AR_ITEM_DISTRIBUTIONS_DIFFER), then against the sum of
// TAMT of its transaction records (AR_ITEM_TRANSACTIONS_DIFFER).
short ar_deposit_item_disk_test(short activity_file, short transaction_file, const arDepositKey& deposit,
                                short sequence);

// What storing an item needs besides the context.
struct arDepositItemStore {
  arDepositKey deposit{};
  char cash_account[AR_ACCOUNT_LEN]{};  // the bank's: the debit of every new line
  short accounting_method = 0;          // 1 accrual only, 2 cash only, other both
  bool ledger_active = false;           // the general-ledger interface: lines get the cash account
  short gl_journal = 0;                 // SPMTJRN
  x_date_type today{};
  void* edit_list = nullptr;  // print file 202
};

// Puts the deposit and the item into every application and line of the context's current list
// before they are stored (new applications and lines get the deposit key, payment type and date;
// every one the payment id, reference, description, journal and entry line), and sets PMISC.
void ar_stamp_applications(arActivityInfo* context, const arDepositItemStore& store, arDepositItem* item);

// The result of storing an item.
struct arDepositItemResult {
  short status = 0;  // 0 stored; else the engine's or the library's status (reported)
  short check = AR_ITEM_CONSISTENT;  // a failed check (not yet reported: the grid words it)
};

// Stores an item (stamped) with the applications of the context's current list, removing those
// of its previous list: memory test (customer items), the library's update, the disk tests
// (customer items), the item record replaced (existing) or written, all in one data-file
// transaction. Anything that fails leaves the records as they were.
arDepositItemResult ar_store_deposit_item(arActivityInfo* context, const arDepositItemStore& store,
                                          const arDepositItem& item, bool existing);

// Removes a stored item: its applications (read back into the previous list) through the
// library, then its record, in one data-file transaction. 0 removed; else the status (reported),
// with nothing removed.
short ar_remove_deposit_item(arActivityInfo* context, const arDepositItemStore& store, const arDepositItem& item);

// Reads the stored applications of a customer item into the context's current list (the
// previous list is freed first). With balances, each invoice payment gets its open balance and
// every line what was open of its distribution before this payment.
short ar_load_item_applications(arActivityInfo* context, const arDepositKey& deposit, short sequence,
                                bool with_balances);
// Reads the stored lines of a miscellaneous item into the context's current list, one application
// per entry line.
short ar_load_item_miscellaneous_lines(arActivityInfo* context, const arDepositKey& deposit, short sequence);

// The stop message of a failed check (existing: the item was stored before the edit) and its line
// in the log.
std::string ar_inconsistency_text(short check, bool existing);
void ar_show_inconsistency_message(short check, bool existing);
void ar_log_inconsistency(short application_id, short check, bool existing, const arDepositKey& deposit,
                          short sequence);

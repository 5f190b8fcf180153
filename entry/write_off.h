// Writing off what remains of an invoice while cash receipts are applied: part or all of its
// outstanding amount and of its outstanding finance charge become one adjustment "Write Off"
// (adjustment type 10) stored in the entry's batch through the AR common library. Its lines take
// the amounts from the invoice's own distributions in distribution-sequence order, each carrying
// that distribution's codes, with the accounts turned around and the debit account rebuilt on the
// settings' write-off accounts.
//
// Records hold amounts in receivable terms, so the adjustment's lines carry the written-off
// amounts negated: the open item's balance falls by them.
#pragma once

#include "entry/activity_records.h"

class glAccountBuilder;

// Answers of arWriteOff::WriteOff.
enum : short {
  AR_WRITE_OFF_STORED = 0,  // stored, or nothing to store
  AR_WRITE_OFF_NO_STATUS = 1,
  AR_WRITE_OFF_ABOVE_BALANCE = 2,
  AR_WRITE_OFF_ABOVE_FINANCE_CHARGE = 3,
  AR_WRITE_OFF_NO_DISTRIBUTION = 5,  // a distribution record could not be read
  AR_WRITE_OFF_NOT_STORED = 6,
  AR_WRITE_OFF_MISSING_DISTRIBUTIONS = 7,  // the distributions do not hold the amounts
  AR_WRITE_OFF_NO_LEDGER = 8,              // the general-ledger interface is on but its account builder is missing
  AR_WRITE_OFF_NEGATIVE = 9,
  AR_WRITE_OFF_NO_ADJUSTMENT_ID = 10,  // numbering could not issue an id; the reason was shown
};

// The string-table message of a refusal (type 103); 0 when there is none to show.
int ar_write_off_message(short result);

class arWriteOff {
 public:
  // The accounting date of the write-offs; the context (not owned) gives the master, activity and
  // transaction files and the batch.
  arWriteOff(const x_date_type& accounting_date, arActivityInfo* context);
  ~arWriteOff();
  arWriteOff(const arWriteOff&) = delete;
  arWriteOff& operator=(const arWriteOff&) = delete;

  // Writes off amount and finance_charge (whole cents, neither negative) of the open item. The
  // context's activity lists are the same before and after. The adjustment id comes from the
  // document numbers and is given back when the write-off is not stored. The adjustment's entry
  // line follows the highest one stored in the batch (and the context's next entry line, which
  // then moves past it). AR_WRITE_OFF_* answers; nothing is stored unless it answers STORED.
  short WriteOff(const arStatusKey& key, double amount, double finance_charge);

  // SBALAMT, SBALFC and SSTAT of the item as last read: before a write-off, or after one stored.
  double Balance() const { return balance_; }
  double FinanceChargeBalance() const { return finance_charge_balance_; }
  short Status() const { return status_; }

 private:
  short Build(const arStatusKey& key, double amount, double finance_charge);
  bool ReadStatus(const arStatusKey& key);

  x_date_type accounting_date_;
  arActivityInfo* context_;
  short accounting_method_;
  glAccountBuilder* builder_ = nullptr;
  double balance_ = 0;
  double finance_charge_balance_ = 0;
  short status_ = 0;
};

// The adjustment type of a write-off (AADJTYN, TADJTYN).
inline constexpr short AR_ADJUSTMENT_WRITE_OFF = 10;

// The entry line of a new entry in the context's batch: after every line stored in the batch and
// no lower than the context's next entry line. 0 when the batch's lines cannot be read.
double ar_next_batch_entry_line(const arActivityInfo& context);

// Bits of ar_batch_has_entries.
enum : short {
  AR_BATCH_WRITE_OFFS = 1,       // the batch holds write-off transactions
  AR_BATCH_ONLY_WRITE_OFFS = 2,  // and nothing else
};

// Which of the bits asked for in flags hold for the batch's transactions in the transaction file:
// AR_BATCH_WRITE_OFFS when asked and it holds a write-off; AR_BATCH_ONLY_WRITE_OFFS when asked,
// it holds a write-off and nothing else. A batch whose transactions cannot be read is taken to
// hold write-offs and other entries.
short ar_batch_has_entries(short transaction_file, const arBatchInfo& batch, short flags);

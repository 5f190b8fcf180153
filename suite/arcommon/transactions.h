// Transaction records: the batch they are written under and the record of one line.
#pragma once

#include <string>
#include <string_view>

#include "suite/arcommon/ledger.h"
#include "suite/arcommon/records.h"

namespace arc {

// The batch of a context's transactions: from its batch information record, application "AR"
// when the record names none.
struct BatchIdentity {
  std::string application = "AR";
  std::string id;
  short source = 0;
  short type = 0;
  std::string location;
};
BatchIdentity batch_of(const arActivityInfo& context);

// Reads the batch record of a batch: the engine's status, 11 when it has none (it was posted, or
// never had entries). A batch is in use while a process holds the lock of its record: an entry
// context that stored into it (lock 1 takes the lock, 7 when another user holds it). The lock
// goes when released, when the file closes, or with its process.
short read_batch(BatchRecord& record, std::string_view application, std::string_view id, short source, short lock);

// Gives a line its run, its sequence in the run, its batch, and an entry date and entry line
// when it has none.
void stamp_line(arTransactionNode& line, arActivityInfo& context, const BatchIdentity& batch, const x_date_type& today);

// Writes the transaction record of a line with the given record amounts, and the account its
// retainage is posted to, so that a take-back posts to the same account after its distribution
// is gone.
void write_transaction(TransactionRecord& record, const arTransactionNode& line, const OpenAmounts& amounts,
                       std::string_view location);

// The retainage account of a line: a tax line's (or tax retainage billing line's) tax retainage
// account when it names one, else its retainage account.
std::string_view line_retainage_account(const arTransactionNode& line);

// The account that takes the retainage of a posted line: a tax line's tax retainage account when
// its distribution names one, else the distribution's retainage account.
std::string retainage_account(const DistributionRecord& distribution);

}  // namespace arc

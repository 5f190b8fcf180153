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

// Gives a line its run, its sequence in the run, its batch, and an entry date and entry line
// when it has none.
void stamp_line(arTransactionNode& line, arActivityInfo& context, const BatchIdentity& batch, const x_date_type& today);

// Writes the transaction record of a line with the given record amounts.
void write_transaction(TransactionRecord& record, const arTransactionNode& line, const OpenAmounts& amounts,
                       std::string_view location);

// The account that takes the retainage of a posted line: a tax line's tax retainage account when
// its distribution names one, else the distribution's retainage account.
std::string retainage_account(const DistributionRecord& distribution);

}  // namespace arc

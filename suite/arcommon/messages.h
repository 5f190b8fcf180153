// The library's messages, from its own string table ("ARCOMMON"), shown through the window
// system's message display.
#pragma once

#include <string>
#include <string_view>

#include "platform/text/rcstring.h"

namespace arc {

// Message ids of the "ARCOMMON" table that the library shows itself.
enum : int {
  kMsgStoreFailed = 10080,       // an activity transaction was not stored
  kMsgBatchPosted = 10081,       // entries for a batch that was posted already
  kMsgBatchInUse = 10082,        // a batch to post is locked by another user
  kMsgBatchOutOfBalance = 10083,  // a batch to post lacks accounts or does not balance
  kMsgCustomerNotFound = 10084,
  kMsgCustomerInactive = 10085,
  kMsgCustomerOnHold = 10086,
  kMsgDateBeyondYear = 10088,    // an accounting date more than a year after the year end
  kMsgCorrespondence = 10089,    // correspondence is kept by the suite
  kMsgUpgradeFile = 10090,       // asks to upgrade a file of an older version
  kMsgPostingFailed = 10091,     // a batch could not be posted
  kMsgNumbersInUse = 10092,      // the settings are locked: no invoice number now
  kMsgNumbersUsedUp = 10093,     // no invoice number is left below the largest
  kMsgNumbersNotOpen = 10094,    // invoice numbers asked of a file that is not open
  kMsgNumbersFailed = 10102,     // no invoice number for another failure of the settings file
  // Why an activity transaction was refused before anything was written.
  kMsgEntryIncomplete = 10095,      // no customer, open-item type or date
  kMsgUnknownActivityType = 10096,
  kMsgUnknownAmountType = 10097,
  kMsgUnknownState = 10098,         // of an activity or of one of its lines
  kMsgInvoiceWithoutLines = 10099,
  kMsgAmountOutOfRange = 10100,     // not whole cents, or beyond the range of amounts
  kMsgAmountNotItsLines = 10101,    // an activity's amount is not the sum of its lines
  kMsgCustomerNotOnFile = 10106,    // the entry's customer is not in the master file
  kMsgCustomerNotText = 10107,      // the entry's customer code is not UTF-8 text
  kMsgUnknownItemType = 10108,      // an open-item (status) type the receivables do not keep
  // Why a billing of held retainage cannot go ahead.
  kMsgRetainageNotBillable = 10103,     // nothing to bill, or an amount not whole cents
  kMsgRetainageOverBilled = 10104,      // more than is available, or of the other sign
  kMsgTaxRetainageOverBilled = 10105,
};

// The text of a data-file status.
std::string status_text(short status);

void show_store_failure(const std::string& customer, short status);
void show_batch_posted(const std::string& batch);
// An activity transaction refused for the reason of a message id (kMsgEntryIncomplete ...).
void show_refusal(int reason, const std::string& customer);
// Shows a message of the table with up to two arguments; answers the user's choice
// (1 Yes, 2 No, 3 OK, other Cancel).
short show_message(short message_type, int id, std::string_view a1 = wklReplacementNotSet,
                   std::string_view a2 = wklReplacementNotSet);

}  // namespace arc

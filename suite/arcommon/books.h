// The books of the receivables: what must hold between the open items, their records, the
// batches and the general ledger whenever a store or a posting has ended. A debug build checks
// them at the end of every store (the open items it touched) and every posted batch (all of
// them), inside its transaction: a violation is a programming error, logged, and the run ends
// through x_abort. Tests check them whenever they like.
//
// The books are the current and the history files together. Current to History moves whole
// open items with their transactions, while the ledger keeps what they posted and the batch of
// a moved line may still hold lines in the current files. So the open-items rule holds for the
// items of both activity files, the AR batches and the batch of each line come from both
// transaction files, and the receivables in the ledger are matched against the posted
// distributions of both activity files. The company's history files are read where they exist.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "suite/arcommon/status.h"

namespace arc {

// The current files the books are kept in; a part whose file is 0 is not checked. The history
// files of the company open now are found by the check itself.
struct BooksFiles {
  short activity = 0;
  short transaction = 0;
  short ledger = 0;  // the general ledger's master file
};

// The violations of the books, one text each; none when they hold.
//
// Open items: a status's totals are the sums over its activities: SINVAMT, SPMTAMT, SADJAMT
//     of the AAMT of its invoices, payments and adjustments, SRETHLD minus their ARETHLD, SRETBLD,
//     SDISAMT, SFCAMT, SPPAMT of their ARETBLD, ADISAMT, AFCAMT, APPAMT (a release of retainage
//     counts only in SRETHLD, plus its ARETHLD). Its balance SBALAMT is the open amounts
//     (RAMT + RPPAMT + RRETAMT, released retainage -R) of its distributions, SBALFC those of its finance-charge
//     distributions. SACTSEQ and SNDID are not below a sequence in use, and SSTAT is what its
//     records make it (item_status). Every activity and distribution has its status, every
//     status an activity.
// The receivables in the ledger: for each customer, the receivable accounts hold in the ledger's accrual
//     entries of the AR batches what the distributions posted in those entries keep open. The
//     receivable accounts are those the posted lines name: the credit account of a payment's
//     line and of an adjustment's that credits the receivable, any other line's debit account,
//     and every line's retainage account. Only all of them together match, not
//     each one: a receipt of retainage is credited to the payment line's account while the
//     invoice put the retainage on its retainage account. A customer with a line that applies
//     to another open item's distribution is left out: the line moves that distribution's open
//     amounts, so a posted distribution may hold a part that is not posted yet.
// Posted batches: every entry of an AR batch in the ledger balances, so every posted batch does,
//     and a batch with entries in the ledger has no batch record left: it was posted whole.
std::vector<std::string> books_violations(const BooksFiles& files);
// The open-items rule alone, for some open items only.
std::vector<std::string> item_violations(short activity_file, const std::set<StatusKey>& items);

// In a debug build: logs each violation and ends the run through x_abort when there is one.
// A release build checks nothing.
void check_books(const BooksFiles& files);
void check_items(short activity_file, const std::set<StatusKey>& items);

}  // namespace arc

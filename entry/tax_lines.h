// Tax distribution lines, shared by the distribution grids: every tax line of an entry is thrown
// away and built again from the tax groups of its taxable lines. The list helpers work on any line
// of a list.
#pragma once

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

#include "entry/balance.h"
#include "suite/interfaces/wire.h"

// A text into a fixed-width field of a line, cut to fit, the rest zeros.
template <size_t N>
void ar_put_text(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// What a tax record (tax file, record type 1) gives a line.
struct arTaxRecordFields {
  double TRATE = 0;
  char TCACCT[AR_CODE_LEN]{}, TRCACCT[AR_CODE_LEN]{};
  char TSTATE[21]{};
  short TARRETH = 0;
};

// The tax file's current record into out; false (10316) without a credit account. With
// tax_retainage an empty retainage credit account takes the credit account.
bool ar_load_tax_fields(short tax_file, bool tax_retainage, arTaxRecordFields& out);
// The same for the record of the tax id; true, leaving out as it is, when there is none.
bool ar_read_tax_record(short tax_file, const char* tax, bool tax_retainage, arTaxRecordFields& out);

// Removes every tax line (type 9), freeing it; answers a line of what remains, or null.
arTransactionNode* ar_remove_tax_lines(arTransactionNode* list);
// Every field of source into target, with no attachments and no neighbours.
void ar_copy_transaction_node(arTransactionNode* target, const arTransactionNode* source);
// A copy of the whole list, in order; answers its first line.
arTransactionNode* ar_clone_transaction_list(const arTransactionNode* any);
void ar_free_transaction_list(arTransactionNode* any);
char* ar_copy_tax_id(char* buffer, const char* id);
// A line whose tax-exempt status is "Taxable" (any case).
bool ar_line_taxable(const arTransactionNode& line);
// Rebuilds the tax lines of the activity: stored lines go to its second lines to be removed, the
// old tax lines leave the list (and the balance, when given), every line becomes new, and behind
// each line for which takes_tax_lines holds comes one tax line per level of its tax group (read
// from the tax file; none without it), entered in the balance. accounts fills a tax line's
// accounts.
void ar_build_tax_lines(arActivityNode* activity, short tax_file, arDistributionBalance* balance,
                        const std::function<bool(const arTransactionNode&)>& takes_tax_lines,
                        const std::function<void(arTransactionNode&)>& accounts);

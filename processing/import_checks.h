// The checks of an imported invoice that need nothing but its values: the amount type of a line,
// the signs of amount and retainage, the exempt status against the company's list, and the sums
// of the lines against the invoice. Each answers "" when the value passes, else the reason as the
// reject listing prints it (the message with its code in parentheses). Amounts are whole cents.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/text/rcstring.h"

// A message of the import as the listings print it: the text with its arguments put in, a blank
// and the message number less 10000 in parentheses ("... (624)" for 10624).
std::string ar_import_message(int id, std::string_view a1 = wklReplacementNotSet,
                              std::string_view a2 = wklReplacementNotSet);

// The amount types a line may have (1 to 10): 9 is tax, only with taxes used and the tax master
// file open.
std::string ar_import_amount_type_error(double type, bool taxes_used, bool tax_master_open);

// Retainage must have the amount's sign and may not exceed it.
std::string ar_import_sign_error(double amount, double retainage);

// An exempt status must be one of the company's (compared without regard to case); a match takes
// the list's spelling.
std::string ar_import_exempt_status(std::string* status, const std::vector<std::string>& statuses);
// The company's exempt statuses (custom list XK_EXEMPT_STATUSES).
std::vector<std::string> ar_import_exempt_statuses();

// The running sums of an invoice's lines, credits (type 10) counted negative.
class arImportSums {
 public:
  void Add(short amount_type, double amount, double retainage);
  void Clear() { amount_ = retainage_ = 0; }
  // 10612 or 10613 when the lines do not add up to the invoice's amount or retainage.
  std::string Check(double invoice_amount, double invoice_retainage) const;

 private:
  long long amount_ = 0;
  long long retainage_ = 0;
};

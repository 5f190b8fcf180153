/*
 * Validates single values of an imported invoice and totals its lines, answering with message text
 * so that an empty string means the value passed. The checks hold no state apart from
 * arImportSums, which must receive Add for each accepted line before Check compares it with the
 * header.
 */
#include "processing/import_checks.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/text/custom_lists.h"

namespace {

constexpr short kTax = 9, kCredit = 10;

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Amounts arrive counted in cents already, so 1234.0 stands for 12.34; rounding removes binary
// noise before values are compared as integers.
long long cents(double amount) { return std::llround(amount); }

}  // namespace

std::string ar_import_message(int id, std::string_view a1, std::string_view a2) {
  return fmt::format("{} ({})", wklRCString().Get(id, a1, a2), id - 10000);
}

std::string ar_import_amount_type_error(double type, bool taxes_used, bool tax_master_open) {
  // Types 0 and below are refused as well as those above 10: none of them means a line.
  if (type < 1 || type > kCredit || type != std::floor(type))
    return fmt::format("{}: {} (629)", wklRCString().Get(10313), static_cast<long long>(type));
  if (type == kTax && !taxes_used) return ar_import_message(10630);
  if (type == kTax && !tax_master_open) return ar_import_message(10631);
  return "";
}

std::string ar_import_sign_error(double amount, double retainage) {
  const long long a = cents(amount), r = cents(retainage);
  if (r < 0 && a > 0) return wklRCString().Get(10327, "positive") + " (622)";
  if (r > 0 && a < 0) return wklRCString().Get(10327, "negative") + " (622)";
  // With amount 1000, retainage 1200 fails the size test; with -1000, -1200 fails its mirror
  // image.
  if ((0 < a && a < r) || (r < a && a < 0)) return wklRCString().Get(10315) + " (623)";
  return "";
}

std::string ar_import_exempt_status(std::string* status, const std::vector<std::string>& statuses) {
  if (status->empty()) return "";
  for (const std::string& known : statuses)
    if (lower(known) == lower(*status)) {
      *status = known;
      return "";
    }
  return ar_import_message(10679, *status);
}

std::vector<std::string> ar_import_exempt_statuses() {
  std::string text;
  cListContainer list;
  std::vector<std::string> statuses;
  // When the list can't be read or parsed the result is empty, and then a status given on a line
  // is refused with 10679.
  if (xk_get_custom_list(XK_EXEMPT_STATUSES, &text) && cl_string_to_cListContainer(text, &list))
    for (const cListEntry& entry : list) statuses.push_back(entry.text);
  return statuses;
}

void arImportSums::Add(short amount_type, double amount, double retainage) {
  // A line of 1000 with type 1 and one of 200 with type 10 sum to 800.
  const int sign = amount_type == kCredit ? -1 : 1;
  amount_ += sign * cents(amount);
  retainage_ += sign * cents(retainage);
}

std::string arImportSums::Check(double invoice_amount, double invoice_retainage) const {
  if (amount_ != cents(invoice_amount)) return ar_import_message(10612);
  if (retainage_ != cents(invoice_retainage)) return ar_import_message(10613);
  return "";
}

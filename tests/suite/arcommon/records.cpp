/*
 * Walks the records of one type through the data-file engine and copies each field into a row
 * under its defined name. The ledger summary is built on those rows, matching entry lines to a
 * batch's entries by number.
 */
#include "tests/suite/arcommon/records.h"

#include <algorithm>

#include "platform/io/io.h"
#include "suite/interfaces/posting.h"

namespace artest {

std::string Row::text(const std::string& name) const { return fields.at(name).alpha; }
double Row::number(const std::string& name) const { return fields.at(name).number; }
x_date_type Row::date(const std::string& name) const { return fields.at(name).date; }

std::vector<Row> rows(short file, short record_type, short key) {
  xio_rec_def def{};
  // A failed definition lookup gives an empty result, the same as a type without records.
  if (xio_get_rec_def(file, record_type, &def) != 0) return {};
  std::vector<Row> out;
  for (short status = xio_rd_first(file, record_type, key, 0); status == 0;
       status = xio_rd_next(file, record_type, key, 0)) {
    Row row;
    for (short n = def.first_field; n < def.first_field + def.fields; ++n) {
      xio_fld_def field{};
      xio_get_fld_def(file, n, &field);
      xio_get_field(file, record_type, n, &row.fields[field.name]);
    }
    out.push_back(std::move(row));
  }
  return out;
}

std::vector<LedgerEntry> ledger_entries(short ledger, const std::string& batch) {
  std::vector<double> numbers;
  for (const Row& e : rows(ledger, AR_GL_ENTRY_RECORD))
    if (e.text("EBATCH") == batch) numbers.push_back(e.number("ENUM"));
  // Entries stay parallel to numbers, so a position found in one indexes the other.
  std::vector<LedgerEntry> entries(numbers.size());
  for (const Row& l : rows(ledger, AR_GL_ENTRY_LINE_RECORD)) {
    const auto at = std::find(numbers.begin(), numbers.end(), l.number("LNUM"));
    // Lines whose number belongs to no entry of the batch are skipped.
    if (at == numbers.end()) continue;
    LedgerEntry& entry = entries[static_cast<size_t>(at - numbers.begin())];
    entry.debits += l.number("LDEBIT");
    entry.credits += l.number("LCREDIT");
    // Debits count positive: a 70.00 credit leaves -7000.
    entry.accounts[l.text("LACCT")] += l.number("LDEBIT") - l.number("LCREDIT");
  }
  return entries;
}

}  // namespace artest

// Reading the stored records straight from the data-file engine, by field name, so that tests
// see what the library wrote without going through it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/base/value.h"

namespace artest {

// One stored record: every field by name.
struct Row {
  std::map<std::string, x_value_def> fields;
  std::string text(const std::string& name) const;
  double number(const std::string& name) const;
  x_date_type date(const std::string& name) const;
};

// Every record of a type in the order of a key.
std::vector<Row> rows(short file, short record_type, short key = 0);

// An entry the ledger took from a batch (the general ledger's master file, records 8 and 9): its
// debits, its credits and the balance of each account, in cents.
struct LedgerEntry {
  double debits = 0, credits = 0;
  std::map<std::string, double> accounts;
};
// The entries of a batch in the ledger, in the order they were made.
std::vector<LedgerEntry> ledger_entries(short ledger, const std::string& batch);

}  // namespace artest

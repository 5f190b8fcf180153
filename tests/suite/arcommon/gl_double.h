// What the general-ledger double of the posting tests accepted.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct glDoubleLedger {
  int calls = 0;        // GL_POST_AR_ENTRIES calls
  int entries = 0;      // entries accepted
  int unbalanced = 0;   // entries refused because their debits and credits differ
  int bad_lines = 0;    // lines with a negative or fractional amount
  double debits = 0, credits = 0, cash_debits = 0;
  std::vector<std::pair<std::string, double>> accounts;  // account, debit less credit
};

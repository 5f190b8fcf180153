// A general ledger for the posting tests: module "GL" with the private posting export. It
// refuses an entry whose debits and credits differ, and keeps what it accepted for the test to
// read.
#include <cmath>
#include <vector>

#include "platform/modules/module_identity.h"
#include "suite/interfaces/posting.h"
#include "tests/suite/arcommon/gl_double.h"

QV_MODULE_IDENTITY("GL", QV_SUITE_MODULE_VERSION, "GLCOMMON")

namespace {
glDoubleLedger ledger;
short next_answer = 0;
}  // namespace

extern "C" short GL_POST_AR_ENTRIES(arGlUpdateContext*, const arGlEntry* entries, int count) {
  ++ledger.calls;
  if (next_answer != 0) {
    const short answer = next_answer;
    next_answer = 0;
    return answer;
  }
  for (int e = 0; e < count; ++e) {
    double debit = 0, credit = 0;
    for (int i = 0; i < entries[e].line_count; ++i) {
      const arGlEntryLine& line = entries[e].lines[i];
      if (line.debit < 0 || line.credit < 0 || line.debit != std::floor(line.debit) ||
          line.credit != std::floor(line.credit))
        ++ledger.bad_lines;
      debit += line.debit;
      credit += line.credit;
    }
    if (debit != credit) {
      ++ledger.unbalanced;
      return 1;
    }
  }
  for (int e = 0; e < count; ++e) {
    ++ledger.entries;
    for (int i = 0; i < entries[e].line_count; ++i) {
      const arGlEntryLine& line = entries[e].lines[i];
      ledger.debits += line.debit;
      ledger.credits += line.credit;
      if (entries[e].basis == AR_BASIS_CASH) ledger.cash_debits += line.debit;
      ledger.accounts.push_back({std::string(line.account), line.debit - line.credit});
    }
  }
  return 0;
}

extern "C" const glDoubleLedger* GLTEST_LEDGER() { return &ledger; }
extern "C" void GLTEST_RESET() { ledger = glDoubleLedger{}; }
extern "C" void GLTEST_ANSWER_NEXT(short answer) { next_answer = answer; }

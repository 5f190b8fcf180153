// The books check of the receivables, kept apart from the application's headers.
#include <string>
#include <vector>

#include "suite/arcommon/books.h"

namespace adjusttest {

std::vector<std::string> BooksViolations(short activity, short transactions, short ledger) {
  return arc::books_violations({activity, transactions, ledger});
}

}  // namespace adjusttest

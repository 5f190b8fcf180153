// The books check for tests that bind the module's exports (app/binding.h), whose names the
// common library's own header would make ambiguous there.
#include <string>
#include <vector>

#include "suite/arcommon/books.h"

namespace apptest {

std::vector<std::string> BooksViolations(short activity, short transaction, short ledger) {
  return arc::books_violations({activity, transaction, ledger});
}

}  // namespace apptest

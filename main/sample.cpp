// ar_sample DIR: builds the sample company in DIR (customers, contacts, open invoices and
// payments) unless DIR holds a company already; then `ar --company DIR` works on it. Quiet unless
// the build fails: then what it logged is written to standard error with the reason.
#include <iostream>

#include "platform/base/fatal.h"
#include "platform/db/company.h"
#include "platform/io/io.h"
#include "suite/arcommon/fixture/fixture.h"

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    std::cerr << "usage: ar_sample DIR\n";
    return 2;
  }
  x_log_to_file("/dev/null");
  const std::string error = ar_open_sample_company(argv[1]);
  xio_close_all();
  db::Company::close();
  if (!error.empty()) {
    for (const std::string& line : x_log_recent()) std::cerr << line << "\n";
    std::cerr << "ar_sample: " << error << "\n";
    return 1;
  }
  return 0;
}

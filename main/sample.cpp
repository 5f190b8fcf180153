// ar_sample DIR: builds the sample company in DIR (customers, contacts, open invoices and
// payments) unless DIR holds a company already; then `ar --company DIR` works on it.
#include <iostream>

#include "platform/db/company.h"
#include "platform/io/io.h"
#include "suite/arcommon/fixture/fixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: ar_sample DIR\n";
    return 2;
  }
  const std::string error = ar_open_sample_company(argv[1]);
  xio_close_all();
  db::Company::close();
  if (!error.empty()) {
    std::cerr << "ar_sample: " << error << "\n";
    return 1;
  }
  return 0;
}

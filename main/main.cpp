// ar: the accounts-receivable module.
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/base/fatal.h"
#include "platform/db/company.h"

namespace {

int usage() {
  std::cerr << "usage: ar --company DIR\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path company;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--company") == 0 && i + 1 < argc) {
      company = argv[++i];
    } else {
      return usage();
    }
  }
  if (company.empty()) return usage();
  try {
    db::Company::open(company);
    std::cout << "Company: " << db::Company::folder().string() << "\n";
    std::cout << "Accounts Receivable 9.8.45: no windows or tasks yet; the company database is ready.\n";
    db::Company::close();
    return 0;
  } catch (const x_fatal_error& e) {
    std::cerr << "ar: fatal: " << e.what() << "\n";
  } catch (const std::exception& e) {
    std::cerr << "ar: " << e.what() << "\n";
  }
  return 1;
}

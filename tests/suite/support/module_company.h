// A fresh company built from a small fixture text, as the sample company is built, for the tests
// of the general ledger, job cost and tax; today is fixed at 15 March 2024.
#pragma once

#include <string>

#include "platform/io/io.h"
#include "tests/support/company.h"

namespace suitetest {

using testsupport::D;

class ModuleCompany : public testsupport::CompanyTest {
 protected:
  void SetUp() override { xd_fix_date(D(2024, 3, 15)); }

  // A field of the record in the buffer, by name.
  static std::string Text(short file, short type, const char* name) {
    x_value_def v{};
    xio_get_field(file, type, xio_num(file, 2, type, name), &v);
    return v.alpha;
  }
  static double Number(short file, short type, const char* name) {
    x_value_def v{};
    xio_get_field(file, type, xio_num(file, 2, type, name), &v);
    return v.number;
  }
};

}  // namespace suitetest

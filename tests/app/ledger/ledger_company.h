// A company built from a small fixture text, with the sibling modules bound as the application
// binds them, for the tests of the module's general-ledger helper, job-cost client and document
// numbers; today is fixed at 15 March 2024.
#pragma once

#include <string_view>

#include "app/binding.h"
#include "tests/support/company.h"

namespace ledgertest {

using testsupport::D;

class LedgerCompany : public testsupport::CompanyTest {
 protected:
  void SetUp() override { FixToday(); }
  void TearDown() override {
    xio_close_all();
    ar_release_tx_module();
    ar_release_jc_module();
    ar_release_gl_module();
    ar_release_ar_common_module();
    CompanyTest::TearDown();
  }

  // Builds the company from a fixture document and binds the common library; it stays open.
  void Build(std::string_view document) {
    CompanyTest::Build(document);
    if (HasFatalFailure()) return;
    ASSERT_EQ(ar_load_ar_common_module("AR", "AR", ""), 1);
    master_ = Open(AR_OPEN_MASTER_FILE);
  }
  static short Open(short (*opener)(arFileOpenRequest*, short, short)) {
    arFileOpenRequest request{};
    request.command_id = 3101;
    const short file = ar_opened_file(opener(&request, 0, 0), request);
    EXPECT_GT(file, 0);
    return file;
  }

  short master_ = 0;
};

}  // namespace ledgertest

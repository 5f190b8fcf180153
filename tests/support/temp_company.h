// A company of a test's own: a fresh folder below the test's temporary folder, named after the
// process and the count of its tests, which the test opens as its company (OpenCompany) or
// builds (see company.h). At the end the company is closed, a fixed date is released and the
// folder is removed; a test that opens data files closes them first (xio_close_all). Only the
// database layer, so that the platform's own tests use it too.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/base/date.h"
#include "platform/db/company.h"

namespace testsupport {

inline x_date_type D(int y, int m, int d) { return {short(y), short(m), short(d)}; }

class TempCompany : public ::testing::Test {
 protected:
  // Short names: the folder's path goes into fields of a few dozen characters.
  TempCompany() {
    static int tests = 0;
    folder_ = std::filesystem::path(::testing::TempDir()) /
              ("company_" + std::to_string(getpid()) + "_" + std::to_string(++tests));
    std::filesystem::remove_all(folder_);
  }
  void TearDown() override {
    db::Company::close();
    xd_release_date();
    std::filesystem::remove_all(folder_);
  }

  // Opens the folder as the company, empty at first.
  void OpenCompany() { db::Company::open(folder_, db::FolderMissing::Create); }
  // Fixes today at the date the tests' fixtures are written for, 15 March 2024.
  static void FixToday() { xd_fix_date(D(2024, 3, 15)); }

  std::filesystem::path folder_;
};

}  // namespace testsupport

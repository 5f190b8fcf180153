// Importing invoices on a company whose ledger accounts have a prefix section ("99-9999"): the
// settings keep base accounts ("4000"), a customer names its GL prefix, another takes the
// default prefix; the program imports the file as a clerk's recorded run does, and every line's
// accounts are the prefix and the whole base account, stored unformatted like an account typed
// in the file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/app.h"
#include "suite/arcommon/fixture/fixture.h"
#include "tests/app/module_company.h"
#include "tests/support/program.h"
#include "tests/support/read_file.h"
#include "tests/suite/arcommon/records.h"

namespace {

namespace fs = std::filesystem;
using ::testing::UnorderedElementsAre;

class PrefixedImport : public apptest::ModuleCompany<CARApp> {
 protected:
  void SetUp() override {
    ModuleCompany<CARApp>::SetUp();
    db::Company::close();
    fs::remove_all(folder_);
    const fs::path fixture = folder_.string() + ".prefixed.json";
    std::ofstream(fixture) << R"({
    "control": {"accounting_method": 1, "formats": [{"code": 9, "mask": "99-9999", "prefix_sections": 1}]},
    "settings": {"SYED": "2026-12-31", "STAXES": 0, "SFCS": 0, "SINVJRN": 1, "SDEFPRE": "02",
                 "SARACT": "1200", "SRRACT": "1250", "STBACT": "4000"},
    "master_flags": {"RRTCRT": 1},
    "customers": [{"CUST": "ACME", "CNAME": "Acme Construction Ltd", "CSTATUS": 1, "CGLPREF": "01"},
                  {"CUST": "BRIGHT", "CNAME": "Bright Homes", "CSTATUS": 1}],
    "files": [{"module": "GL", "code": "GLM", "headers": {"2": {"GLCURYR": 2026}},
      "records": {
        "1": [{"AACCT": "01-1200", "ATITLE": "Receivables", "AKIND": 32, "ASTATUS": 1},
              {"AACCT": "01-1250", "ATITLE": "Retainage", "AKIND": 32, "ASTATUS": 1},
              {"AACCT": "01-4000", "ATITLE": "Revenue", "AKIND": 64, "ASTATUS": 1},
              {"AACCT": "01-4100", "ATITLE": "Other revenue", "AKIND": 64, "ASTATUS": 1},
              {"AACCT": "02-1200", "ATITLE": "Receivables", "AKIND": 32, "ASTATUS": 1},
              {"AACCT": "02-4000", "ATITLE": "Revenue", "AKIND": 64, "ASTATUS": 1}],
        "3": [{"PAPRFX": "01", "PADESC": "Main office"}, {"PAPRFX": "02", "PADESC": "North yard"}],
        "7": [{"FYEAR": 2026, "FPERIOD": 1, "FSTART": "2026-01-01", "FEND": "2026-12-31", "FSTATUS": 1}]}}]})";
    const std::string built = ar_build_company(folder_, fixture);
    fs::remove(fixture);
    ASSERT_EQ(built, "");
  }

  // The distribution lines stored: "customer type amount debit credit retainage-account".
  std::vector<std::string> Lines() {
    std::vector<std::string> found;
    for (const artest::Row& r : artest::rows(open(AR_OPEN_ACTIVITY_FILE), 3))
      found.push_back(r.text("RCUST") + " " + std::to_string(static_cast<int>(r.number("RTYPE"))) + " " +
                      std::to_string(static_cast<long>(r.number("RAMT"))) + " " + r.text("RADA") + " " +
                      r.text("RACA") + " " + r.text("RRETA"));
    return found;
  }
};

TEST_F(PrefixedImport, EveryLineTakesThePrefixAndTheWholeBaseAccount) {
  const fs::path file = folder_ / "invoices.txt", rejects = folder_ / "rejects.txt";
  // ACME's lines: the job-less revenue default, one with retainage, one with an account typed
  // formatted. BRIGHT has no prefix of its own: the default prefix 02.
  std::ofstream(file, std::ios::binary) << "I,ACME,,5001,,2026-04-01,1600.00,100.00,,,\n"
                                           "D,1,,,,,,,,,1000.00,100.00,,,,\n"
                                           "D,3,,,,,,,,,600.00,,,,01-4100,\n"
                                           "I,BRIGHT,,5002,,2026-04-02,300.00,,,,\n"
                                           "D,1,,,,,,,,,300.00,,,,,\n";
  const fs::path macro = folder_.string() + ".import.mac";
  std::ofstream(macro) << "command 7045\nexpect window IMPORT/HUB\ntype 1 \"" << file.string() << "\"\ntype 2 \""
                       << rejects.string() << "\"\nbutton Run\n";
  std::string log;
  EXPECT_EQ(testsupport::RunProgram({AR_PROGRAM, "--company", folder_.string(), "--macro", macro.string()}, &log,
                                    {"AR_TODAY=2026-04-15"}),
            0)
      << log;
  fs::remove(macro);
  std::string report;
  if (fs::exists(folder_ / "Reports"))
    for (const auto& entry : fs::directory_iterator(folder_ / "Reports"))
      if (entry.path().filename().string().starts_with("Import Invoices")) report += testsupport::ReadFile(entry.path());
  EXPECT_THAT(report, ::testing::HasSubstr("Number of invoices imported:                2")) << log;
  EXPECT_EQ(testsupport::ReadFile(rejects), "") << report;
  EXPECT_THAT(Lines(), UnorderedElementsAre("ACME 1 100000 011200 014000 011250", "ACME 3 60000 011200 014100 ",
                                            "BRIGHT 1 30000 021200 024000 "));
}

}  // namespace

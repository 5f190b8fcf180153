// The amount types a distribution line of Enter Invoices offers: with taxes off in AR Settings
// there is no tax to compute, so "Tax" is not offered (picking it could only be refused with
// 10313). Played through the program on a small company of the test's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/app/program_company.h"

namespace {

using ::testing::HasSubstr;

class AmountTypes : public apptest::ProgramCompany {
 protected:
  AmountTypes() : ProgramCompany(ENTRY_COMPANY, "2024-03-20") {}
};

// The clerk's line of ACME's invoice INV-8 asks for the types offered: Billing is, Tax is not.
TEST_F(AmountTypes, TaxIsNotOfferedWithTaxesOff) {
  const std::filesystem::path macro = folder_.string() + ".types.mac";
  std::ofstream(macro) << R"(command 3102
expect window EI/FGRID
type 101 "ACME"
key Tab
type 102 "INV-8"
key Tab Tab
type 104 "Types"
key Tab
type 105 "500.00"
key Tab
type 106 "0.00"
key Tab
expect window EP/DFGRID
select 101 "Billing"
select 101 "Tax"
)";
  std::string log;
  EXPECT_EQ(testsupport::PlayProgram(folder_, macro, "2024-03-20", &log, {testsupport::kTaskLeftOpen}), 5);
  EXPECT_THAT(log, HasSubstr(macro.filename().string() + ":15: field 101 has no line \"Tax\"")) << log;
}

}  // namespace

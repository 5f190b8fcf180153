// The value checks of an imported invoice: amount types, the signs of amount and retainage, the
// exempt status and the sums of the lines, each with the reason the reject listing prints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "processing/import_checks.h"
#include "tests/app/module_company.h"

namespace {

using ImportChecks = apptest::ModuleCompany<apptest::ModuleApp>;

TEST_F(ImportChecks, AmountTypesOneToTenOnlyAndTaxOnlyWithTaxes) {
  struct Case {
    double type;
    bool taxes, tax_master;
    std::string reason;
  } const cases[] = {
      {1, false, false, ""},
      {10, false, false, ""},
      {9, true, true, ""},
      {11, true, true, "Invalid amount type.: 11 (629)"},
      {0, true, true, "Invalid amount type.: 0 (629)"},
      {-1, true, true, "Invalid amount type.: -1 (629)"},
      {9, false, true, "Tax amount type is not allowed when not using taxes. (630)"},
      {9, true, false, "Tax amount type is not allowed when the Tax Master file is not opened. (631)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ar_import_amount_type_error(c.type, c.taxes, c.tax_master), c.reason) << c.type;
}

TEST_F(ImportChecks, RetainageHasTheAmountsSignAndDoesNotExceedIt) {
  struct Case {
    double amount, retainage;  // cents
    std::string reason;
  } const cases[] = {
      {10000, 1000, ""},
      {-10000, -1000, ""},
      {10000, 10000, ""},
      {10000, 0, ""},
      {10000, -1000, "Retainage amount must be positive. (622)"},
      {-10000, 1000, "Retainage amount must be negative. (622)"},
      {1000, 2000, "Retainage held cannot exceed amount. (623)"},
      {-1000, -2000, "Retainage held cannot exceed amount. (623)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ar_import_sign_error(c.amount, c.retainage), c.reason) << c.amount << "/" << c.retainage;
}

TEST_F(ImportChecks, ExemptStatusesTakeTheCompanysSpelling) {
  const std::vector<std::string> statuses = ar_import_exempt_statuses();
  EXPECT_EQ(statuses, (std::vector<std::string>{"Taxable", "Non-Taxable", "Exempt"}));
  std::string status = "taxable";
  EXPECT_EQ(ar_import_exempt_status(&status, statuses), "");
  EXPECT_EQ(status, "Taxable");
  status = "";
  EXPECT_EQ(ar_import_exempt_status(&status, statuses), "");
  status = "Resale";
  EXPECT_EQ(ar_import_exempt_status(&status, statuses),
            "Tax-exempt status Resale is not a valid AR Exempt status in Custom Descriptions. (679)");
}

// Sums in whole cents: lines that add up exactly pass however many there are, a credit line
// counts against the invoice, and a cent off is a cent off.
TEST_F(ImportChecks, LinesAddUpToTheInvoiceToTheCent) {
  arImportSums sums;
  for (int i = 0; i < 10; ++i) sums.Add(1, 10, 1);  // ten lines of 0.10 with 0.01 retainage
  EXPECT_EQ(sums.Check(100, 10), "");
  sums.Clear();
  sums.Add(1, 10000, 0);
  sums.Add(10, 2000, 0);
  EXPECT_EQ(sums.Check(8000, 0), "");
  EXPECT_EQ(sums.Check(8001, 0), "Invoice amount does not equal the sum of its distribution amounts. (612)");
  sums.Clear();
  sums.Add(1, 150000, 15000);
  EXPECT_EQ(sums.Check(150000, 14999),
            "Invoice retainage amount does not equal the sum of its distribution retainage amounts. (613)");
}

}  // namespace

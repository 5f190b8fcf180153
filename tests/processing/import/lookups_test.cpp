// The lookup holder of the import: the customer's fields read from the master file (every field
// of the list, round trip), and which source an empty tax group or exempt status of a line takes.
#include <gtest/gtest.h>

#include <string>

#include "processing/import_lookups.h"
#include "tests/app/module_company.h"

namespace {

class ImportLookups : public apptest::ModuleCompany<apptest::ModuleApp> {
 protected:
  void TearDown() override {
    xio_close_all();
    ar_release_ar_common_module();
    ModuleCompany::TearDown();
  }
};

void put(short file, const char* name, const std::string& text) {
  x_value_def v{};
  x_set_alpha(v, text);
  ASSERT_EQ(xio_put_field(file, 1, xio_num(file, 2, 1, name), &v), XIO_OK) << name;
}

void put(short file, const char* name, double number) {
  x_value_def v{};
  v.number = number;
  ASSERT_EQ(xio_put_field(file, 1, xio_num(file, 2, 1, name), &v), XIO_OK) << name;
}

TEST_F(ImportLookups, TheCustomersFieldsAreReadFromTheMasterFile) {
  set_command_line();
  const short master = open(AR_OPEN_MASTER_FILE);
  ASSERT_EQ(xio_init_record(master, 1), XIO_OK);
  put(master, "CUST", std::string("ACME"));
  // Each field a value of its own, so that a field read into the wrong member shows.
  arImportCustomer expected;
  int n = 0;
  auto value = [&](auto* member, const char* field) {
    if constexpr (std::is_same_v<std::remove_pointer_t<decltype(member)>, double>) *member = 10 + ++n;
    else *member = std::string(field).substr(0, 4) + std::to_string(++n);
    put(master, field, *member);
  };
#define PUT_CUSTOMER(member, field) value(&expected.member, #field);
  AR_IMPORT_CUSTOMER_FIELDS(PUT_CUSTOMER)
#undef PUT_CUSTOMER
  ASSERT_EQ(xio_wr_record(master, 1), XIO_OK);

  arImportLookups lookups;
  ASSERT_TRUE(lookups.LoadCustomer(master, "ACME"));
#define CHECK_CUSTOMER(member, field) EXPECT_EQ(lookups.Customer().member, expected.member) << #field;
  AR_IMPORT_CUSTOMER_FIELDS(CHECK_CUSTOMER)
#undef CHECK_CUSTOMER
  EXPECT_FALSE(lookups.LoadCustomer(master, "NOBODY"));
  EXPECT_EQ(lookups.Customer().tax_group, "");
}

TEST_F(ImportLookups, EmptyTaxGroupsAndExemptStatusesTakeTheFirstSourceThatHasThem) {
  arImportLookups lookups;
  arImportItem item;
  item.tax_group = "ITEMTX";
  item.exempt = "Exempt";
  for (int i = 0; i < 6; ++i) item.exempts[i] = "Item" + std::to_string(i + 2);
  arImportJob job;
  job.tax_group = "JOBTX";

  // Without item or job the customer's (none loaded here: empty).
  EXPECT_EQ(lookups.DefaultTaxGroup(1), "");
  lookups.SetJob(job);
  EXPECT_EQ(lookups.DefaultTaxGroup(1), "JOBTX");
  lookups.SetItem(item);
  EXPECT_EQ(lookups.DefaultTaxGroup(1), "ITEMTX");
  EXPECT_EQ(lookups.DefaultTaxGroup(9), "");
  EXPECT_EQ(lookups.DefaultTaxGroup(15), "");

  struct Case {
    short type;
    const char* with_item;
  } const cases[] = {{1, "Exempt"}, {8, "Exempt"}, {10, "Exempt"}, {2, "Item2"}, {7, "Item7"},
                     {9, "Non-Taxable"}, {11, "Non-Taxable"}, {0, "Non-Taxable"}};
  for (const Case& c : cases) EXPECT_EQ(lookups.DefaultExemptStatus(c.type), c.with_item) << c.type;
  // An item without a general status leaves the statuses to the customer (empty here).
  item.exempt = "";
  lookups.SetItem(item);
  EXPECT_EQ(lookups.DefaultExemptStatus(2), "");
  EXPECT_EQ(lookups.DefaultExemptStatus(9), "Non-Taxable");
  lookups.ClearLine();
  EXPECT_EQ(lookups.DefaultTaxGroup(1), "");
}

}  // namespace

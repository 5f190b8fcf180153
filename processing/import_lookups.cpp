/*
 * Reads the customer's defaults from the master file and chooses between item, job and customer
 * values for the fields a line leaves empty. LoadCustomer has to come before the two Default
 * methods, which work on what it and the setters stored and touch no file.
 */
#include "processing/import_lookups.h"

#include "platform/io/io.h"

namespace {

constexpr short kCustomerRecord = 1;
constexpr short kTax = 9, kPrepayment = 15;

void read(short file, const char* name, double* out) {
  x_value_def v{};
  xio_get_field(file, kCustomerRecord, xio_num(file, 2, kCustomerRecord, name), &v);
  *out = v.number;
}

void read(short file, const char* name, std::string* out) {
  x_value_def v{};
  xio_get_field(file, kCustomerRecord, xio_num(file, 2, kCustomerRecord, name), &v);
  *out = v.alpha;
}

}  // namespace

bool arImportLookups::LoadCustomer(short master_file, const std::string& customer) {
  customer_ = {};
  x_value_def key{};
  x_set_alpha(key, customer);
  // The record buffer is cleared before the key goes in, since the read finds the customer by the
  // key field held there.
  if (xio_clr_record(master_file, kCustomerRecord) != XIO_OK ||
      xio_put_field(master_file, kCustomerRecord, xio_num(master_file, 2, kCustomerRecord, "CUST"), &key) != XIO_OK ||
      xio_rd_record(master_file, kCustomerRecord, 0, 0) != XIO_OK)
    return false;
// The member's type picks the read overload: days_due takes the number, the strings take the alpha
// value.
#define AR_IMPORT_READ_CUSTOMER(member, field) read(master_file, #field, &customer_.member);
  AR_IMPORT_CUSTOMER_FIELDS(AR_IMPORT_READ_CUSTOMER)
#undef AR_IMPORT_READ_CUSTOMER
  return true;
}

std::string arImportLookups::DefaultTaxGroup(short amount_type) const {
  if (amount_type == kTax || amount_type == kPrepayment) return "";
  if (!item_.tax_group.empty()) return item_.tax_group;
  if (!job_.tax_group.empty()) return job_.tax_group;
  return customer_.tax_group;
}

std::string arImportLookups::DefaultExemptStatus(short amount_type) const {
  if (amount_type < 1 || amount_type > 10 || amount_type == kTax) return "Non-Taxable";
  const bool from_item = !item_.exempt.empty();
  // Types 2 to 7 have a status of their own; 1, 8 and 10 take the general one.
  if (amount_type >= 2 && amount_type <= 7) {
    // The order must follow types 2 to 7: type 5 gives index 3, exempt_equipment.
    const std::string* customer[] = {&customer_.exempt_labor,     &customer_.exempt_material,
                                     &customer_.exempt_subcontract, &customer_.exempt_equipment,
                                     &customer_.exempt_overhead,  &customer_.exempt_other};
    // An item with a general status is used even where its status for this type is empty; the
    // customer isn't asked then.
    return from_item ? item_.exempts[amount_type - 2] : *customer[amount_type - 2];
  }
  return from_item ? item_.exempt : customer_.exempt_base;
}

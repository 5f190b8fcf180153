// The lookup holder of the invoice import: what an imported line takes from its customer,
// contract item and job when it leaves fields empty. The customer is read from the master file;
// the contract item's and job's values are put in by the caller from the contracts and job-cost
// modules. The rules here decide which of them a line takes.
#pragma once

#include <string>

// The customer's fields the import takes (master file record type 1); member, field name.
#define AR_IMPORT_CUSTOMER_FIELDS(X) \
  X(days_due, CDAYDUE)               \
  X(gl_prefix, CGLPREF)              \
  X(tax_group, CTXGR)                \
  X(exempt_base, CTXGRTB)            \
  X(exempt_labor, CTXGRPL)           \
  X(exempt_material, CTXGRPM)        \
  X(exempt_subcontract, CTXGRPS)     \
  X(exempt_equipment, CTXGRPE)       \
  X(exempt_overhead, CTXGRPO)        \
  X(exempt_other, CTXGRPT)

struct arImportCustomer {
  double days_due = 0;
  std::string gl_prefix, tax_group, exempt_base, exempt_labor, exempt_material, exempt_subcontract,
      exempt_equipment, exempt_overhead, exempt_other;
};

// A contract item's values (the contracts module's IIPREFX ... IITAXG).
struct arImportItem {
  std::string prefix, job, extra, receivable_account, retainage_account, revenue_account;
  std::string revenue_accounts[6];  // of amount types 2 to 7; an empty one takes revenue_account
  std::string exempt;               // IITAXE: when given, the item's statuses are used
  std::string exempts[6];           // IITAXE1 to IITAXE6, amount types 2 to 7
  std::string tax_group;
};

// A job's values (the job-cost module's job texts).
struct arImportJob {
  std::string prefix, tax_group, revenue_account;
};

class arImportLookups {
 public:
  // Reads the customer's record from the master file; false (and the customer cleared) when it
  // cannot be read.
  bool LoadCustomer(short master_file, const std::string& customer);
  void SetItem(const arImportItem& item) { item_ = item; }
  void SetJob(const arImportJob& job) { job_ = job; }
  // Forgets the lookups of the line before.
  void ClearLine() {
    item_ = {};
    job_ = {};
  }
  void Clear() {
    ClearLine();
    customer_ = {};
  }

  const arImportCustomer& Customer() const { return customer_; }
  // The tax group of a line without one (amount types 9 and 15 take none): the item's, the job's,
  // the customer's.
  std::string DefaultTaxGroup(short amount_type) const;
  // The exempt status of a line without one, by amount type: from the item when it has a general
  // status, else the customer's; tax lines and types outside 1 to 10 are "Non-Taxable".
  std::string DefaultExemptStatus(short amount_type) const;

 private:
  arImportCustomer customer_;
  arImportItem item_;
  arImportJob job_;
};

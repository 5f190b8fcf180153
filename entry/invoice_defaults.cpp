/*
 * Puts the shared invoice-entry record back to empty, wholly or for the customer part alone.
 */
#include "entry/invoice_defaults.h"

#include <cstring>

namespace {

// Zeroes the full width, so no old text stays behind the terminator; the size comes from the array
// type.
template <size_t N>
void empty(char (&text)[N]) {
  std::memset(text, 0, N);
}

}  // namespace

arInvoiceDefaults& arInvoiceDefaults::Init() {
  balance = arDistributionBalance(nullptr);
  empty(invoice_term);
  accounting_method = 0;
  job_cost_flag = 0;
  taxes_used = 0;
  tax_retainage_tracked = 0;
  duplicate_invoices = false;
  search_history = false;
  ClearCustomer();
  return *this;
}

void arInvoiceDefaults::ClearCustomer() {
  invoice_date = {0, 0, 0};
  CRETG = 0;
  CCRDLMT = 0;
  CDAYDUE = 0;
  empty(CGLPREF);
  empty(CTXGR);
  for (auto* group : {&CTXGRTB, &CTXGRPL, &CTXGRPM, &CTXGRPS, &CTXGRPE, &CTXGRPO, &CTXGRPT}) empty(*group);
  customer_prepayment_balance = 0;
  customer_retainage_balance = 0;
  empty(contract_gl_prefix);
  contract_prepayment_balance = 0;
  contract_retainage_balance = 0;
  // These five share one width, which the pointer list requires; cost_code is wider and is cleared
  // by itself.
  for (auto* code : {&customer, &contract, &contract_item, &job, &extra}) empty(*code);
  empty(cost_code);
  amount = 0;
  retainage_held = 0;
  retainage_billed = 0;
  prepayment_applied = 0;
  draw_number_issued = false;
  unsaved_distribution_row = 0;
  distribution_grid_left = false;
  saved_invoice_row = 0;
}

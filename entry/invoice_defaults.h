// The invoice-entry defaults: what Enter Invoices knows of the settings, the current customer
// and contract and the current invoice, shared by its invoice grid and distribution grid (the
// grid keeps a copy of its own). Texts hold their terminating zero within their width.
#pragma once

#include "entry/balance.h"
#include "platform/base/value.h"

struct arInvoiceDefaults {
  char invoice_term[26]{};        // the company's word for term <306>
  short accounting_method{};      // 1 accrual only, 2 cash only, any other value both
  short taxes_used{};             // STAXES
  short tax_retainage_tracked{};  // STAXRET
  bool duplicate_invoices{};      // SDUPINV is 1
  bool search_history{};          // SCHKHIS is 1
  bool finance_charges{};         // SFCS is 1
  x_date_type invoice_date{};     // of the current invoice
  // The customer's defaults and balances.
  double CRETG{};  // retainage percent times 1,000
  double CCRDLMT{};
  short CDAYDUE{};
  char CGLPREF[23]{};
  char CTXGR[7]{};
  char CTXGRTB[21]{}, CTXGRPL[21]{}, CTXGRPM[21]{}, CTXGRPS[21]{}, CTXGRPE[21]{}, CTXGRPO[21]{}, CTXGRPT[21]{};
  double customer_prepayment_balance{};  // CTCUPPB less CTCNPPB
  double customer_retainage_balance{};   // CTCRETB
  // The current contract's.
  char contract_gl_prefix[23]{};  // CCPREFX
  double contract_prepayment_balance{};
  double contract_retainage_balance{};
  // Copies of the current invoice.
  char customer[11]{};
  char contract[11]{};
  char contract_item[11]{};
  char job[11]{};
  char extra[11]{};
  char cost_code[13]{};
  double amount{};
  double retainage_held{};
  double retainage_billed{};
  double prepayment_applied{};
  short job_cost_flag{};      // field 6 of the job-cost control header; 1 without the file
  bool draw_number_issued{};  // the draw cell holds the number issued last
  arDistributionBalance balance{nullptr};
  short unsaved_distribution_row{};  // 0 when none
  bool distribution_grid_left{};
  short saved_invoice_row{};
  short draw_numbering = 3;  // SDRWNUM: 1 automatic, 2 from billing, 3 manual

  // Prepares the record: a balance without an activity transaction, the term and the settings
  // part cleared, the customer part cleared (ClearCustomer). The finance-charges flag and the
  // draw numbering are left as they are. Answers the record.
  arInvoiceDefaults& Init();
  // Clears what depends on the customer, the contract and the current invoice; the term, the
  // settings, the job-cost flag, the balance and the draw numbering stay.
  void ClearCustomer();
};

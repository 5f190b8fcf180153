// The invoice-entry defaults: what a new row clears and what stays for the whole run.
#include <gtest/gtest.h>

#include <cstring>

#include "entry/invoice_defaults.h"
#include "suite/interfaces/wire.h"

namespace {

TEST(InvoiceDefaults, ANewRowClearsTheCustomerAndInvoiceButKeepsTheRunsSettingsAndBalance) {
  arActivityNode node{};
  node.AAMT = 500;
  arActivityInfo context{};
  context.current = &node;

  arInvoiceDefaults defaults;
  defaults.finance_charges = true;
  defaults.draw_numbering = 1;
  defaults.Init();
  // What the session sets itself stays through Init.
  EXPECT_TRUE(defaults.finance_charges);
  EXPECT_EQ(defaults.draw_numbering, 1);

  std::strcpy(defaults.invoice_term, "Invoice");
  defaults.accounting_method = 2;
  defaults.taxes_used = 1;
  defaults.job_cost_flag = 1;
  defaults.balance.SetContext(&context);
  std::strcpy(defaults.customer, "ACME");
  std::strcpy(defaults.CTXGRPT, "T1");
  defaults.CRETG = 10000;
  defaults.amount = 500;
  defaults.draw_number_issued = true;
  defaults.saved_invoice_row = 4;

  defaults.ClearCustomer();
  EXPECT_STREQ(defaults.customer, "");
  EXPECT_STREQ(defaults.CTXGRPT, "");
  EXPECT_EQ(defaults.CRETG, 0);
  EXPECT_EQ(defaults.amount, 0);
  EXPECT_FALSE(defaults.draw_number_issued);
  EXPECT_EQ(defaults.saved_invoice_row, 0);
  EXPECT_STREQ(defaults.invoice_term, "Invoice");
  EXPECT_EQ(defaults.accounting_method, 2);
  EXPECT_EQ(defaults.taxes_used, 1);
  EXPECT_EQ(defaults.job_cost_flag, 1);
  EXPECT_EQ(defaults.draw_numbering, 1);
  // The balance still checks the run's activity transaction.
  defaults.balance.Recalculate();
  EXPECT_EQ(defaults.balance.DifferenceFlags(), AR_OFF_AMOUNT);

  defaults.Init();
  EXPECT_STREQ(defaults.invoice_term, "");
  EXPECT_EQ(defaults.taxes_used, 0);
  defaults.balance.Recalculate();
  EXPECT_EQ(defaults.balance.DifferenceFlags(), 0);  // no activity transaction any more
}

}  // namespace

// What the import makes of each invoice of a file, one case a row on the sample company: the
// signs of amount and retainage, credit lines, exempt statuses, customers, amount types, sums,
// contracts and their items, the accounts a line takes when it names none, and what the
// company's interfaces, accounting method and taxes allow. A rejected invoice is in the reject
// file whole and nothing of it is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/control/control.h"
#include "tests/processing/import/import_company.h"

namespace imptest {
namespace {

class ImportEdges : public ImportCompany {
 protected:
  // Changes of the company a case is imported under (on), undone after it (off).
  static void ContractsOff(bool on) { SwitchInterface("CN", !on); }
  static void CashMethod(bool on) {
    ASSERT_NE(xc_open_control_file(1), -1);
    const xc_control_def def{on ? XC_CASH : XC_ACCRUAL};
    ASSERT_EQ(xc_put_control_def(&def), XC_OK);
    ASSERT_EQ(xc_wr_control_file(), 1);
    xc_cls_control_file();
  }
  static void MealTaxWithoutCreditAccount(bool on) {
    const short taxes = OpenThrough(AR_ID_IMPORT_INVOICES, TX_OPEN_MASTER_FILE, short{0}, short{0});
    ASSERT_GT(taxes, 0);
    x_value_def v{};
    x_set_alpha(v, "MEAL");
    ASSERT_EQ(xio_put_field(taxes, 1, xio_num(taxes, 2, 1, "TAX"), &v), XIO_OK);
    ASSERT_EQ(xio_rd_record(taxes, 1, 0, 1), XIO_OK);
    x_set_alpha(v, on ? "" : "2200-00");
    ASSERT_EQ(xio_put_field(taxes, 1, xio_num(taxes, 2, 1, "TCACCT"), &v), XIO_OK);
    ASSERT_EQ(xio_rep_record(taxes, 1), XIO_OK);
    xio_cls_file(taxes);
  }
};

struct Case {
  std::string text;
  std::string reason;  // "" when imported
  std::string invoice = "";
  std::vector<std::string> lines = {};  // of the invoice imported (Lines)
  void (*company)(bool on) = nullptr;   // the company's state the case needs
  std::string note = "";                // on the information listing of an invoice imported
};

TEST_F(ImportEdges, EachInvoiceIsImportedWithItsDefaultsOrRejectedWholeWithItsReason) {
  if (HasFatalFailure()) return;
  change_settings([](arSettings& s) { s.SADDACT.Set("490000"); });
  const Case cases[] = {
      // Signs of amount and retainage.
      {I("ACME", "3001", "100.00", "10.00") + D({.type = "1", .amount = "100.00", .retainage = "10.00"}),
       "",
       "3001",
       {"1 10000 1000 120000 400000 125000 NH "}},
      {I("ACME", "3002", "100.00", "-10.00") + D({.type = "1", .amount = "100.00", .retainage = "-10.00"}),
       "Retainage amount must be positive. (622)"},
      {I("ACME", "3003", "10.00", "20.00") + D({.type = "1", .amount = "10.00", .retainage = "20.00"}),
       "Retainage held cannot exceed amount. (623)"},
      {I("ACME", "3004", "100.00") + D({.type = "1", .amount = "100.00", .retainage = "-10.00"}),
       "Retainage amount must be positive. (622)"},
      // A credit line counts against the invoice.
      {I("ACME", "3005", "80.00") + D({.type = "1", .amount = "100.00"}) + D({.type = "10", .amount = "20.00"}),
       "",
       "3005",
       {"1 10000 0 120000 400000  NH ", "10 -2000 0 120000 400000  NH "}},
      {I("ACME", "3006", "100.00") + D({.type = "1", .amount = "90.00"}),
       "Invoice amount does not equal the sum of its distribution amounts. (612)"},
      {I("ACME", "3007", "100.00", "10.00") + D({.type = "1", .amount = "100.00", .retainage = "9.99"}),
       "Invoice retainage amount does not equal the sum of its distribution retainage amounts. (613)"},
      // Exempt statuses take the company's spelling.
      {I("ACME", "3008", "100.00") + D({.type = "1", .amount = "100.00", .exempt = "taxable"}),
       "",
       "3008",
       {"1 10000 0 120000 400000  NH Taxable"}},
      {I("ACME", "3009", "100.00") + D({.type = "1", .amount = "100.00", .exempt = "Resale"}),
       "Tax-exempt status Resale is not a valid AR Exempt status in Custom Descriptions. (679)"},
      // Customers and amount types.
      {I("NOBODY", "3010", "100.00") + D({.type = "1", .amount = "100.00"}), "Customer NOBODY not found. (625)"},
      {I("DORMANT", "3011", "100.00") + D({.type = "1", .amount = "100.00"}), "Customer DORMANT is inactive. (626)"},
      {I("", "3012", "100.00") + D({.type = "1", .amount = "100.00"}), "Required field is missing: customer (624)"},
      {I("ACME", "3013", "100.00") + D({.type = "0", .amount = "100.00"}), "Invalid amount type.: 0 (629)"},
      {I("ACME", "3014", "100.00") + D({.type = "-1", .amount = "100.00"}), "Invalid amount type.: -1 (629)"},
      {I("ACME", "3015", "100.00") + D({.type = "1", .amount = "0.00"}), "Required field is missing: amount (624)"},
      {I("ACME", "3016", "100.00") + D({.type = "1", .amount = "100.00"}) +
           D({.type = "9", .amount = "5.00", .tax_group = "", .tax_id = "XX"}),
       "Tax ID XX not found. (625)"},
      // Duplicate ids: in the file, in the current file and among the billing module's invoices.
      {I("ACME", "1001", "100.00") + D({.type = "1", .amount = "100.00"}),
       "Duplicate invoice IDs are not allowed. Invoice 1001 cannot be imported. (628)"},
      {I("SLOWPAY", "2001", "100.00") + D({.type = "1", .amount = "100.00"}),
       "Duplicate invoice IDs are not allowed. Invoice 2001 cannot be imported. (628)"},
      {I("ACME", "3001", "100.00") + D({.type = "1", .amount = "100.00"}),
       "Duplicate invoice IDs are not allowed. Invoice 3001 cannot be imported. (628)"},
      // Contracts and their items; the accounts and statuses an item gives.
      {I("ACME", "3020", "100.00", "", "2026-04-01", "C100") + D({.type = "1", .amount = "100.00", .tax_group = ""}),
       "Required field is missing: contract contract item (624)"},
      {I("ACME", "3021", "100.00") + D({.type = "1", .amount = "100.00", .item = "1"}),
       "An contract item cannot be included without a contract. (648)"},
      {I("ACME", "3022", "400.00", "", "2026-04-01", "C100") +
           D({.type = "2", .amount = "100.00", .tax_group = "", .item = "1"}) +
           D({.type = "2", .amount = "100.00", .tax_group = "", .item = "2"}) +
           D({.type = "1", .amount = "100.00", .tax_group = "", .item = "1"}) +
           D({.type = "4", .amount = "100.00", .tax_group = "", .item = "1"}),
       "",
       "3022",
       {"2 10000 0 120000 401000  NH Taxable", "2 10000 0 120000 400000  NH ", "1 10000 0 120000 400000  NH Taxable",
        "4 10000 0 120000 420000  NH Non-Taxable"}},
      // An item without a job: the warning's first line, its code and the line's amount on one line.
      {I("ACME", "3023", "100.00", "", "2026-04-01", "C100") +
           D({.type = "2", .amount = "100.00", .tax_group = "", .item = "2"}),
       "",
       "3023",
       {"2 10000 0 120000 400000  NH "},
       nullptr,
       "No Job is entered for this distribution.  Billed Revenue will not be sent to Job Cost. (635)  Distribution "
       "amount type  2"},
      // Without contract, job account or prefixes: the settings' accounts (SLABACT empty: STBACT);
      // an addition takes SADDACT even on a job with a revenue account.
      {I("ACME", "3030", "200.00") + D({.type = "2", .amount = "100.00"}) +
           D({.type = "8", .amount = "100.00", .job = "J100", .tax_group = ""}),
       "",
       "3030",
       {"2 10000 0 120000 400000  NH ", "8 10000 0 120000 490000  NH "}},
      // The company's interfaces, accounting method and taxes.
      {I("ACME", "3040", "100.00", "", "2026-04-01", "C100") +
           D({.type = "1", .amount = "100.00", .tax_group = "", .item = "1"}),
       "The interface to Contracts is not active.  Contract information can not be imported. (680)",
       "",
       {},
       ContractsOff},
      {I("ACME", "3041", "100.00") + D({.type = "1", .amount = "100.00", .credit = "400000", .cash_credit = "400000"}),
       "",
       "3041",
       {"1 10000 0    NH "},
       CashMethod,
       "Your Accounting method is cash.  All accrual general-ledger accounts have been ignored. (678)"},
      {I("ACME", "3042", "100.00") + D({.type = "1", .amount = "100.00", .cash_credit = "400000"}),
       "",
       "3042",
       {"1 10000 0 120000 400000  NH "},
       nullptr,
       "Your Accounting method is accrual.  All cash general-ledger accounts have been ignored. (678)"},
      {I("ACME", "3043", "108.50") + D({.type = "1", .amount = "100.00"}) +
           D({.type = "9", .amount = "8.50", .tax_group = "", .tax_id = "MEAL"}),
       "Credit general-ledger account not set up for Tax MEAL. (644)",
       "",
       {},
       MealTaxWithoutCreditAccount},
      {I("ACME", "3044", "110.00") + D({.type = "1", .amount = "100.00"}) +
           D({.type = "9", .amount = "5.00", .tax_group = "", .tax_id = "NHST"}) +
           D({.type = "9", .amount = "5.00", .tax_group = "", .tax_id = "NHST"}),
       "Multiple tax lines have been entered for the same tax ID. (673)"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> before = Invoices();
    const double last_invoice = LastInvoice();
    if (c.company) c.company(true);
    const arImportTotals totals = Import(c.text);
    if (c.company) c.company(false);
    if (c.reason.empty()) {
      EXPECT_EQ(totals.imported, 1) << c.text << (rejections_.empty() ? "" : rejections_[0]);
      EXPECT_EQ(Lines(c.invoice), c.lines) << c.text;
      EXPECT_EQ(Rejects(), "") << c.text;
      if (!c.note.empty()) {
        EXPECT_NE(report_.find(c.note), std::string::npos) << c.text << report_;
      }
    } else {
      EXPECT_EQ(totals.imported, 0) << c.text;
      EXPECT_EQ(Reasons(), std::vector<std::string>{c.reason}) << c.text;
      EXPECT_EQ(Rejects(), c.text) << c.text;
      EXPECT_EQ(Invoices(), before) << c.text;
      EXPECT_EQ(LastInvoice(), last_invoice) << c.text;
    }
  }
}

}  // namespace
}  // namespace imptest

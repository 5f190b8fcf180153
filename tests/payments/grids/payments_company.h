// A company for the payment grids: accounts "99-9999" (a prefix section of two digits), a fiscal
// year 2024, the customer ACME with an open invoice, a tax group ONE (ST, 6 percent); the AR
// common library, the general ledger and the tax module bound as the program binds them, and an
// Enter Payments context (batch DEP1) whose current activity is one application of a deposit item.
#pragma once

#include "app/activity.h"
#include "suite/arcommon/fixture/fixture.h"
#include "tests/app/ledger/ledger_company.h"
#include "tests/suite/arcommon/records.h"
#include "tests/support/text.h"

namespace paymentstest {

using testsupport::D;

constexpr const char* kCompany = R"({
  "control": {"accounting_method": 1, "formats": [{"code": 9, "mask": "99-9999", "prefix_sections": 1}]},
  "files": [
    {"module": "GL", "code": "GLM", "headers": {"2": {"GLCURYR": 2024, "GLCLSPST": 0, "GLPFXTYP": 0}},
     "records": {
       "1": [{"AACCT": "01-1000", "AKIND": 32, "ASTATUS": 1}, {"AACCT": "01-1200", "AKIND": 32, "ASTATUS": 1},
             {"AACCT": "01-2200", "AKIND": 4, "ASTATUS": 1}, {"AACCT": "01-2400", "AKIND": 4, "ASTATUS": 1},
             {"AACCT": "01-2500", "AKIND": 4, "ASTATUS": 1}, {"AACCT": "01-4000", "AKIND": 64, "ASTATUS": 1},
             {"AACCT": "01-4700", "AKIND": 64, "ASTATUS": 1}, {"AACCT": "01-4800", "AKIND": 64, "ASTATUS": 1}],
       "7": [{"FYEAR": 2024, "FPERIOD": 1, "FSTART": "2024-01-01", "FEND": "2024-12-31", "FSTATUS": 1}]}},
    {"module": "TX", "code": "TXM", "records": {
       "1": [{"TAX": "ST", "TDESC": "State", "TRATE": 60000, "TCACCT": "00-2200"}],
       "2": [{"GROUP": "ONE", "GTAX1": "ST"}]}}],
  "settings": {"STAXES": 1, "STAXRET": 1, "SYED": "2024-12-31", "SDEFPRE": "01", "SARACT": "00-1200",
               "SPPACT": "00-2400", "SUPACT": "00-2500", "SMRACT": "00-4700", "SPMTJRN": 2},
  "customers": [{"CUST": "ACME", "CNAME": "Acme Builders", "CSTATUS": 1}],
  "invoices": [
    {"customer": "ACME", "invoice": "1001", "date": "2024-02-01", "batch": "INV1", "lines": [
      {"type": 1, "amount": 25000, "debit": "01-1200", "credit": "01-4000"}]}]})";

class PaymentsCompany : public ledgertest::LedgerCompany {
 protected:
  using CompanyTest::Play;
  using LedgerCompany::Play;

  void SetUp() override {
    LedgerCompany::SetUp();
    Build(kCompany);
    if (HasFatalFailure()) return;
    ASSERT_EQ(ar_load_gl_module("AR", "GL", ""), 1);
    ASSERT_EQ(ar_load_tx_module("AR", "TX", ""), 1);
    files_.master = master_;
    files_.activity = Open(AR_OPEN_ACTIVITY_FILE);
    files_.transaction = Open(AR_OPEN_TRANSACTION_FILE);
    context_ = ar_new_entry_context(files_, 3002, AR_SOURCE_CASH_RECEIPTS, "DEP1");
    gl_.command_id = 3002;
    gl_.master_file = Open(GL_OPEN_MASTER_FILE);
    tax_file_ = Open(TX_OPEN_MASTER_FILE);
  }
  void TearDown() override {
    ui::Reset();
    if (context_) ar_free_entry_context(context_);
    LedgerCompany::TearDown();
  }

  // An application of the deposit item as the payment grid hands it over.
  arActivityNode* Application(short payment_type, const char* customer = "") {
    arActivityNode* node = ar_new_activity_node();
    testsupport::put_text(node->ACUST, customer);
    testsupport::put_text(node->APMT, "501");
    node->ATYPE = AR_ACTIVITY_PAYMENT;
    node->APMTTYP = payment_type;
    node->ADATE = node->AACTDAT = D(2024, 3, 15);
    node->state = AR_NODE_ADDED;
    ar_link_activity(&context_->current, node);
    return node;
  }

  arEntryFiles files_{};
  arActivityInfo* context_ = nullptr;
  arGlUpdateContext gl_{};
  short tax_file_ = 0;
};

}  // namespace paymentstest

// A company for the invoice distribution grid: accounts with a one-section prefix ("99-9999"),
// a fiscal year 2024, taxes ST (6.25 percent, retainage taxed), S5 (5 percent), C2 (2 percent)
// and the groups ONE (ST), TWO (S5 then C2) and TWOC (the same, compound); the AR common library,
// the general ledger and the tax module bound as the program binds them, and an entry context of
// Enter Invoices whose current activity is an invoice. Jobs J100 (billed as a whole, prefix 02,
// tax group TWO, 5 percent retainage), J200 (billed by cost code, through contract C1) and J300
// (inactive), and contract C1 of customer C100 with item 1 (job J100, prefix 02, 10 percent
// retainage, tax group ONE) and item 2 (nothing of its own), for the tests that load job cost
// and start the contracts server.
#pragma once

#include <cstring>

#include "app/activity.h"
#include "entry/invoice_defaults.h"
#include "tests/app/ledger/ledger_company.h"
#include "tests/support/text.h"

namespace distributionstest {

using testsupport::D;

constexpr const char* kCompany = R"({
  "control": {"accounting_method": 1, "formats": [{"code": 9, "mask": "99-9999", "prefix_sections": 1}]},
  "files": [
    {"module": "GL", "code": "GLM", "headers": {"2": {"GLCURYR": 2024, "GLCLSPST": 0, "GLPFXTYP": 0}},
     "records": {
       "1": [{"AACCT": "01-1200", "AKIND": 32, "ASTATUS": 1}, {"AACCT": "02-1200", "AKIND": 32, "ASTATUS": 1},
             {"AACCT": "01-1250", "AKIND": 32, "ASTATUS": 1}, {"AACCT": "02-1250", "AKIND": 32, "ASTATUS": 1},
             {"AACCT": "01-4000", "AKIND": 64, "ASTATUS": 1}, {"AACCT": "02-4000", "AKIND": 64, "ASTATUS": 1},
             {"AACCT": "02-4100", "AKIND": 64, "ASTATUS": 1}, {"AACCT": "01-4100", "AKIND": 64, "ASTATUS": 1}, {"AACCT": "02-2200", "AKIND": 260, "ASTATUS": 1}],
       "7": [{"FYEAR": 2024, "FPERIOD": 1, "FSTART": "2024-01-01", "FEND": "2024-12-31", "FSTATUS": 1}]}},
    {"module": "TX", "code": "TXM", "records": {
       "1": [{"TAX": "ST", "TDESC": "State", "TRATE": 62500, "TCACCT": "00-2200", "TARRETH": 1},
             {"TAX": "S5", "TDESC": "Five", "TRATE": 50000, "TCACCT": "00-2200"},
             {"TAX": "C2", "TDESC": "Two", "TRATE": 20000, "TCACCT": "00-2200"},
             {"TAX": "Z0", "TDESC": "Zero", "TRATE": 0, "TCACCT": "00-2200"}],
       "2": [{"GROUP": "ONE", "GTAX1": "ST"},
             {"GROUP": "TWO", "GTAX1": "S5", "GTAX2": "C2"},
             {"GROUP": "TWOC", "GCOMP": 1, "GTAX1": "S5", "GTAX2": "C2"},
             {"GROUP": "ZERO", "GCOMP": 1, "GTAX1": "Z0", "GTAX2": "C2"}]}},
    {"module": "JC", "code": "JCM", "records": {
       "1": [{"JOB": "J100", "JDESC": "Offices", "JSTATUS": 1, "JBILLVL": 1, "JGLPRE": "02", "JTXGR": "TWO",
              "JRETPCT": 5000},
             {"JOB": "J200", "JDESC": "Kitchen", "JSTATUS": 1, "JBILLVL": 2, "JCNTRT": "C1"},
             {"JOB": "J300", "JDESC": "Shed", "JSTATUS": 2}],
       "3": [{"PJOB": "J200", "PEXTRA": "", "PHASE": "100", "PDESC": "Demolition", "PSTATUS": 1, "PLEVEL": 2},
             {"PJOB": "J200", "PEXTRA": "", "PHASE": "110", "PDESC": "Demolition labor", "PSTATUS": 1, "PLEVEL": 1},
             {"PJOB": "J200", "PEXTRA": "", "PHASE": "200", "PDESC": "Cabinets", "PSTATUS": 2, "PLEVEL": 2}]}},
    {"module": "CN", "code": "CNC", "records": {
       "1": [{"CCC": "C1", "CCDESC": "Offices", "CCCUST": "C100", "CCSTAT": 1}],
       "2": [{"IIC": "C1", "IICI": "1", "IIDESC": "Foundations", "IIJOB": "J100", "IIRPCT": 10000, "IIPREFX": "02",
              "IIREVA1": "00-4100", "IITAXG": "ONE", "IITAXE1": "Taxable"},
             {"IIC": "C1", "IICI": "2", "IIDESC": "Framing"}]}},
    {"module": "CN", "code": "CNT", "records": {}}],
  "settings": {"STAXES": 1, "SYED": "2024-12-31", "SDEFPRE": "01", "SARACT": "00-1200", "SRRACT": "00-1250",
               "SPPACT": "00-2400", "STBACT": "00-4000", "SLABACT": "00-4100", "SDEDACT": "00-4900"}})";

class DistributionsCompany : public ledgertest::LedgerCompany {
 protected:
  // Scripts played as they are, and from a command.
  using CompanyTest::Play;
  using LedgerCompany::Play;

  void SetUp() override {
    LedgerCompany::SetUp();
    Build(kCompany);
    ASSERT_EQ(ar_load_gl_module("AR", "GL", ""), 1);
    ASSERT_EQ(ar_load_tx_module("AR", "TX", ""), 1);
    context_ = ar_new_activity_info(3101);
    context_->master_file = master_;
    context_->activity_file = Open(AR_OPEN_ACTIVITY_FILE);
    context_->transaction_file = Open(AR_OPEN_TRANSACTION_FILE);
    context_->run = 1;
    context_->next_entry_line = 1;
    testsupport::put_text(context_->batch_info->batch_id, "B0001");
    context_->batch_info->source = AR_SOURCE_INVOICES;
    gl_.command_id = 3101;
    gl_.master_file = Open(GL_OPEN_MASTER_FILE);
    tax_file_ = Open(TX_OPEN_MASTER_FILE);
    defaults_.Init();
    defaults_.taxes_used = 1;
    defaults_.accounting_method = 1;
    defaults_.invoice_date = D(2024, 3, 1);
    defaults_.balance.SetContext(context_);
    invoice_ = ar_new_activity_node();
    testsupport::put_text(invoice_->ACUST, "C100");
    testsupport::put_text(invoice_->AINV, "1001");
    invoice_->ATYPE = AR_ACTIVITY_INVOICE;
    invoice_->ASTYPE = AR_STATUS_INVOICE;
    invoice_->ADATE = invoice_->AINVDAT = invoice_->AACTDAT = D(2024, 3, 1);
    ar_link_activity(&context_->current, invoice_);
  }
  void TearDown() override {
    if (context_) ar_free_activity_info(context_);
    LedgerCompany::TearDown();
  }

  // The invoice's amounts as the invoice grid hands them over.
  void Invoice(double amount, double retainage) {
    invoice_->AAMT = defaults_.amount = amount;
    invoice_->ARETHLD = defaults_.retainage_held = retainage;
    defaults_.balance.Recalculate();
  }
  // A line of the invoice: added (2) or as stored (0).
  arTransactionNode* Line(short type, double amount, const char* group = "", short state = AR_LINE_ADDED,
                          double retainage = 0) {
    arTransactionNode* line = ar_new_transaction_node();
    line->TATYPE = type;
    line->TAMT = amount;
    line->retainage = retainage;
    testsupport::put_text(line->TTAXGP, group);
    testsupport::put_text(line->TTAXEX, group[0] ? "Taxable" : "Non-Taxable");
    line->state = state;
    line->TRUN = state == AR_LINE_ADDED ? 0 : 1;
    line->TSEQ = state == AR_LINE_ADDED ? 0 : 7;
    ar_link_line(&invoice_->lines, line);
    return line;
  }

  arActivityInfo* context_ = nullptr;
  arActivityNode* invoice_ = nullptr;
  arGlUpdateContext gl_{};
  short tax_file_ = 0;
  arInvoiceDefaults defaults_{};
};

}  // namespace distributionstest

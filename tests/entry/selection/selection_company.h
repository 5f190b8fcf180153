// A company of open items for the write-off and the open-item selection window: invoices with
// amount, finance-charge and retainage-billed distributions, a payment, a credit item and an
// overbilled one, stored through the AR common library, which is loaded by code with the general
// ledger; an entry context of cash receipts (batch DEP9) on the AR files. Today is 15 March 2024.
#pragma once

#include <string>
#include <vector>

#include "app/binding.h"
#include "entry/write_off.h"
#include "suite/arcommon/fixture/fixture.h"
#include "tests/suite/arcommon/records.h"
#include "tests/support/company.h"
#include "tests/support/text.h"

namespace selectiontest {

using testsupport::D;

// Accounts are "99-9999": a prefix section of two digits and a base of four.
// 1001 (ACME): 60.37 of which 50.00 paid, a finance charge of 15.21 of which 5.00 paid, 40.05.
// 1002 (ACME): 250.00. 1003 (ACME): 80.00. 1004 (ACME): a credit of 30.00.
// 1005 (ACME): retainage billed 20.00. %n%s1006 (BRIGHT): 90.00 and an overbilled distribution.
inline constexpr const char* kCompany = R"({
  "control": {"accounting_method": 1, "formats": [{"code": 9, "mask": "99-9999", "prefix_sections": 1}]},
  "settings": {"SPMTJRN": 2, "SADJNUM": 1, "SNXTADJ": "WO0009", "SWOACT": "00-6900", "SFWOACT": "00-6950",
               "SFCS": 1, "SAPPCAS": 1, "SCASORD": 1},
  "customers": [{"CUST": "ACME", "CNAME": "Acme Builders", "CSTATUS": 1},
                {"CUST": "BRIGHT", "CNAME": "Bright", "CSTATUS": 1}],
  "invoices": [
    {"customer": "ACME", "invoice": "1001", "date": "2024-02-01", "batch": "INV1", "lines": [
      {"type": 1, "amount": 6037, "debit": "01-1200", "credit": "01-4000", "job": "J100"},
      {"type": 22, "amount": 1521, "debit": "01-1200", "credit": "01-4500"},
      {"type": 2, "amount": 4005, "debit": "02-1200", "credit": "02-4100"}]},
    {"customer": "ACME", "invoice": "1002", "date": "2024-02-05", "batch": "INV1", "lines": [
      {"type": 1, "amount": 15000, "debit": "01-1200", "credit": "01-4000"},
      {"type": 2, "amount": 10000, "debit": "01-1200", "credit": "01-4100"}]},
    {"customer": "ACME", "invoice": "1003", "date": "2024-02-09", "batch": "INV1", "lines": [
      {"type": 1, "amount": 8000, "debit": "01-1200", "credit": "01-4000", "cash_debit": "01-1000",
       "cash_credit": "01-4000"}]},
    {"customer": "ACME", "invoice": "1004", "date": "2024-02-12", "batch": "INV1", "lines": [
      {"type": 10, "amount": 3000, "debit": "01-1200", "credit": "01-4000"}]},
    {"customer": "ACME", "invoice": "1005", "date": "2024-02-14", "batch": "INV1", "lines": [
      {"type": 11, "amount": 0, "retainage": 2000, "debit": "01-1200", "credit": "01-1250"}]},
    {"customer": "BRIGHT", "invoice": "%n%s1006", "date": "2024-02-20", "batch": "INV1", "lines": [
      {"type": 1, "amount": 9000, "debit": "01-1200", "credit": "01-4000"},
      {"type": 14, "amount": 0, "retainage": 500, "debit": "01-1200", "credit": "01-1250"}]}],
  "payments": [
    {"customer": "ACME", "invoice": "1001", "date": "2024-03-01", "check": "501", "batch": "DEP1", "lines": [
      {"sequence": 1, "amount": 5000, "debit": "01-1000", "credit": "01-1200"},
      {"sequence": 2, "type": 22, "amount": 500, "debit": "01-1000", "credit": "01-1200"}]}]
})";

class SelectionCompany : public testsupport::CompanyTest {
 protected:
  void SetUp() override {
    FixToday();
    Build(kCompany);
    if (HasFatalFailure()) return;
    ASSERT_EQ(ar_load_ar_common_module("AR", "AR", ""), 1);
    ASSERT_EQ(ar_load_gl_module("AR", "GL", ""), 1);
    files_.master = Open(AR_OPEN_MASTER_FILE, 0);
    files_.activity = Open(AR_OPEN_ACTIVITY_FILE, 1);
    files_.transaction = Open(AR_OPEN_TRANSACTION_FILE, 2);
    context_ = NewContext("DEP9");
  }

  void TearDown() override {
    ui::Reset();  // windows still open end before the context they show
    ar_free_entry_context(context_);
    xio_close_all();
    ar_release_gl_module();
    ar_release_ar_common_module();
    CompanyTest::TearDown();
  }

  static short Open(short (*opener)(arFileOpenRequest*, short, short), short kind) {
    arFileOpenRequest request{};
    request.command_id = 3002;
    request.kind = kind;
    const short file = ar_opened_file(opener(&request, 0, 0), request);
    EXPECT_GT(file, 0);
    return file;
  }

  // A cash-receipts context of Enter Payments on the AR files in a batch of its own.
  arActivityInfo* NewContext(const char* batch) const {
    return ar_new_entry_context(files_, 3002, AR_SOURCE_CASH_RECEIPTS, batch);
  }

  // The open item of an invoice.
  arStatusKey Item(const std::string& invoice) const {
    for (const artest::Row& s : artest::rows(files_.activity, 1))
      if (s.text("SINV") == invoice) {
        arStatusKey key{};
        testsupport::put_text(key.customer, s.text("SCUST"));
        key.status_type = static_cast<short>(s.number("STYPE"));
        key.status_date = s.date("SDATE");
        key.status_sequence = static_cast<short>(s.number("SSEQ"));
        return key;
      }
    ADD_FAILURE() << "no open item of invoice " << invoice;
    return {};
  }

  // A field of an invoice's status record.
  double StatusField(const std::string& invoice, const char* name) const {
    for (const artest::Row& s : artest::rows(files_.activity, 1))
      if (s.text("SINV") == invoice) return s.number(name);
    return -1;
  }

  // The stored transactions of a batch, in entry order.
  std::vector<artest::Row> BatchTransactions(const std::string& batch) const {
    std::vector<artest::Row> out;
    for (artest::Row& t : artest::rows(files_.transaction, 1, 1))
      if (t.text("TBATCH") == batch) out.push_back(std::move(t));
    return out;
  }

  arEntryFiles files_;
  arActivityInfo* context_ = nullptr;
};

}  // namespace selectiontest

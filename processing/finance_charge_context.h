// One run's selection and computation of finance charges: the customers in the ranges that are
// active and not exempt, their unpaid invoices past due on the generation date (status type 2
// only), on each the chargeable lines that meet the record conditions and are not exempt, each
// with the setup that charges it; then the charges of those lines, gathered into one new
// finance-charge invoice per customer (SFCGLVL 1) or added to each charged invoice (SFCGLVL 2).
// The invoices and lines are selected and charged one customer at a time: a run holds one
// customer's lines, however many the company has.
//
// Money is in whole cents (doubles holding whole cents); every charge is rounded with zc_round.
// Lines that share a setup form a charge group: its percentage is rounded once on the group's
// total and its flat amount charged once, both spread over its lines by their amounts, the
// rounding difference on the last line.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/value.h"
#include "processing/finance_charge.h"

class CARFCInvoice;
class CARFCInvoiceLines;
class CARFCRecordFields;
class glAccountBuilder;

// The settings the selection and the computation read.
struct CARFCSettings {
  short age_basis = 1;                  // SAGEBAS: 1 the status date, else the due date
  short age_method = 1;                 // SAGEDOM: 1 days, else calendar months
  short periods[4] = {};                // SAP1 to SAP4
  short past_due_period = 1;            // SFAPCPD: which of them makes an invoice past due
  short level = 1;                      // SFCGLVL: 1 one finance-charge invoice per customer, 2 a charge per invoice
  double minimum_balance = 0;           // SMINBAL, cents
  double minimum_charge = 0;            // SMINCHG, cents
  bool charge_tax = false;              // SFCTAX
  bool charge_finance_charges = false;  // SFCINFC
  std::string revenue_account;          // SFCACT, else STBACT
  std::string receivable_account;       // SARACT
  std::string tax_group;                // SFCTAXG when taxes are used
  short journal = 0;                    // SFCJRN
  short accounting_method = 1;          // 1 accrual, 2 cash, 3 both
};

// One distribution line as read, or one finance-charge line made. Amounts in cents.
class CARFCDistribution {
 public:
  CARFCDistribution() = default;
  CARFCDistribution(const CARFCDistribution& other);
  virtual ~CARFCDistribution() = default;

  short distribution_sequence = 0;
  short activity_sequence = 0;
  std::string customer, job, extra, contract, item;
  double amount = 0;
  double retainage = 0;
  std::string accrual_credit, accrual_debit, cash_credit, cash_debit, retainage_account, tax_retainage_account;
  short amount_type = 0;
  std::string tax_group;
  short journal = 0;
  double flat_charge = 0;
  double percentage_charge = 0;
  std::string invoice;
  std::unique_ptr<CARFCFinanceChargeInfo> setup;

  // RAMT + RRETAMT: what a charge is computed on.
  double Base() const { return amount + retainage; }
  // The line's charge by its setup's rate type: the percentage for 2 and 4, the flat for 3 and 4.
  double Charge() const;
};

// The distribution records of one customer's invoices (key 0), read in one pass beside the pass
// over its status records: an invoice's lines are reached by reading on from the last invoice's
// where they follow them, by a read at the invoice's key where lines of invoices passed over lie
// between. The line read is in the activity file's buffer.
class CARFCInvoiceLines {
 public:
  CARFCInvoiceLines(short file, CARFCRecordFields& fields);
  // Onto the invoice's first line: XIO_OK, XIO_END when it has none, else the status of the read
  // that failed. Invoices are asked for in key order.
  short First(const CARFCInvoice& invoice);
  // Onto the invoice's next line; the same answers.
  short Next();

 private:
  // Unread records skipped; the end of an empty file is the end.
  short Settle(short read);
  // The line in the buffer against the invoice asked for: below 0 a line of an invoice before it,
  // 0 its own, above 0 one after it.
  int Compare();
  short Answer();

  short file_;
  CARFCRecordFields& fields_;
  const CARFCInvoice* invoice_ = nullptr;
  bool started_ = false;
  short status_ = 0;  // of the last read
};

// One invoice as read from its status record, or a finance-charge invoice made.
class CARFCInvoice {
 public:
  CARFCInvoice() = default;
  virtual ~CARFCInvoice() = default;
  // Every field but the lines.
  std::unique_ptr<CARFCInvoice> CopyWithoutLines() const;
  // Reads the invoice's chargeable lines through the reader of its customer's lines;
  // *chargeable their sum.
  void ReadDistributions(CARFCGenerationContext& context, CARFCInvoiceLines& reader, double* chargeable);

  short status_type = 1;
  x_date_type status_date{};
  short status_sequence = 1;
  short status = 2;
  std::string customer, invoice, draw, contract, item, job, extra, cost_code;
  x_date_type due_date{};
  double invoice_amount = 0;
  double finance_charge = 0;
  double balance = 0;
  double finance_charge_balance = 0;
  short last_activity = 1;
  short next_distribution = 0;  // SNDID: the last distribution sequence used
  bool valid = true;
  short activity_file = 0;
  short conditions = 0;
  std::vector<std::unique_ptr<CARFCDistribution>> lines;
};

// What the list manager answers for a line's keys: exempt, or a setup not valid at some level
// (error), else the setup that charges it (none when no level applies).
struct CARFCLineSetup {
  std::vector<std::string> keys;  // customer, job, extra, contract, item
  bool exempt = false;
  bool error = false;
  std::unique_ptr<CARFCFinanceChargeInfo> setup;
};

struct CARFCCustomerEntry {
  std::string customer;
  std::string name;  // CNAME, for the journal
  double days_due = 0;
  std::vector<std::unique_ptr<CARFCInvoice>> invoices;
};

// The result: finance-charge invoices (and, one per customer, after each the invoices it was
// charged on), in order.
struct CARFCInvoiceList {
  std::vector<std::unique_ptr<CARFCInvoice>> invoices;
};

// Lines that share a setup: the same customer (ignoring case), level and key texts.
struct CARFCChargeGroup {
  std::string customer;
  int level = AR_FC_NO_LEVEL;
  std::vector<std::string> keys;
  double total = 0;
  double flat_remainder = 0;
  double percentage_remainder = 0;
  int count = 0;

  bool Matches(const CARFCChargeGroup& other) const;
};

class CARFCGenerationContext {
 public:
  explicit CARFCGenerationContext(CARFCListManager& manager);
  ~CARFCGenerationContext();

  // The active customers in the ranges that are not exempt.
  void BuildCustomerList();
  // The customer's chargeable invoices with their lines, in place of those it held: per customer
  // all of them (none when one could not be read, and each not valid under the minimum balance),
  // per invoice those that reach the minimum balance.
  void SelectInvoices(CARFCCustomerEntry& entry);
  // The invoice of the status record in the activity file's buffer, with its lines read through
  // the reader of its customer's lines.
  std::unique_ptr<CARFCInvoice> ReadInvoice(CARFCInvoiceLines& lines, double* chargeable);
  // The answer for the line's keys; the last is kept, lines in a row mostly sharing their keys.
  const CARFCLineSetup& LineSetup(const CARFCDistribution& line);
  bool IsPastDue(const x_date_type& age_date);
  bool IsChargeableType(short amount_type);

  // One customer at a time: selects its invoices, computes its charges and hands them to
  // `charged` with the customer, in the order of the customers (a customer charged nothing is not
  // handed over). Only one customer's lines are held at a time; `charged` may write.
  using Charged = std::function<void(const CARFCCustomerEntry&, CARFCInvoiceList&)>;
  void Generate(const Charged& charged);
  // The charges of a customer's selected invoices: per invoice one for each invoice; per customer
  // one finance-charge invoice followed by the invoices charged, which move out of the entry.
  CARFCInvoiceList GenerateByInvoice(const CARFCCustomerEntry& entry);
  CARFCInvoiceList GenerateByCustomer(CARFCCustomerEntry& entry);
  void ComputeGroupCharges(const std::vector<CARFCDistribution*>& lines) const;
  std::string PrefixOf(const std::string& account);
  void SetLineAccounts(CARFCDistribution& line, const std::string& prefix);
  void ApplyMinimumCharge(CARFCInvoice& invoice, double total) const;
  x_date_type DueDate(const CARFCCustomerEntry& entry) const;
  const std::string& RevenueAccount() { return Settings().revenue_account; }
  const std::string& ReceivableAccount() { return Settings().receivable_account; }

  // The settings, read from the master file on first use.
  CARFCSettings& Settings();
  // The general ledger's account builder, obtained on first use (null without the ledger).
  glAccountBuilder* AccountBuilder();
  void SetAccountBuilder(glAccountBuilder* builder);

  // The fields of a record type of the activity file, by name (status and distribution records).
  CARFCRecordFields& ActivityFields(short record_type);

  CARFCListManager& Manager() { return manager_; }
  std::vector<CARFCCustomerEntry>& Customers() { return customers_; }

 private:
  // A source line's account by its invoice and distribution sequence.
  using SourceAccounts = std::map<std::pair<std::string, short>, std::string>;
  // Charges an invoice's lines into finance-charge lines, one per account prefix, numbered from
  // first_sequence; answers their total. accounts: the receivable account of a source line by
  // its invoice and distribution sequence.
  double FormLines(const std::vector<CARFCDistribution*>& sources, const std::string& customer, short first_sequence,
                   const SourceAccounts& accounts, std::vector<std::unique_ptr<CARFCDistribution>>* formed);
  void RememberAccounts(const CARFCInvoice& invoice, SourceAccounts* accounts);

  CARFCListManager& manager_;
  std::vector<CARFCCustomerEntry> customers_;
  CARFCLineSetup line_setup_;
  std::unique_ptr<CARFCSettings> settings_;
  std::map<short, std::unique_ptr<CARFCRecordFields>> activity_fields_;
  glAccountBuilder* builder_ = nullptr;
  bool builder_asked_ = false;
  bool builder_owned_ = false;
};

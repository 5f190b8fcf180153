// The fields of the BILL window, each driven by an object that knows its panel field and its
// description field: defaults (the next invoice and draw numbers, the retainage available for
// the criteria), checks against the customer master, contracts, job cost and the common library,
// descriptions, lookup lists, and the fields that depend on it, reached through links.
//
// Values stand in the panel in display form; GetValue answers the stored form. Amounts are whole
// cents.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/doc_number.h"
#include "platform/base/value.h"

class ContractInterface;
class JcInterface;
class arBillRetainageEngine;
class qvTask;

// The BILL window's fields.
enum : short {
  AR_BILL_CUSTOMER = 1,
  AR_BILL_CONTRACT = 2,
  AR_BILL_ITEM = 3,
  AR_BILL_JOB = 4,
  AR_BILL_EXTRA = 5,
  AR_BILL_COST_CODE = 6,
  AR_BILL_INVOICE = 7,
  AR_BILL_DRAW = 8,
  AR_BILL_ACCOUNTING_DATE = 9,
  AR_BILL_TRANSACTION_DATE = 10,
  AR_BILL_PERCENT = 11,
  AR_BILL_AMOUNT = 12,
  AR_BILL_TAX_AMOUNT = 13,
  AR_BILL_AVAILABLE = 14,
  AR_BILL_TAX_AVAILABLE = 15,
  AR_BILL_FIELDS = 16,
};

class BillWindowField {
 public:
  BillWindowField(short panel, short field, short description = 0) : panel_(panel), field_(field), description_(description) {}
  virtual ~BillWindowField() = default;
  BillWindowField(const BillWindowField&) = delete;
  BillWindowField& operator=(const BillWindowField&) = delete;

  // Empties the field and its description.
  virtual void Clear();
  virtual void SetCommitted(bool committed) { committed_ = committed; }
  virtual void FillDefault() {}
  virtual void Display() {}
  // reason: 0 a plain exit, the key of an exit by key, 5 an exit by click or the Bill button.
  virtual bool Validate(short) { return true; }
  virtual bool List() { return true; }
  virtual bool CanList() { return false; }
  virtual void SetOutputOnly(bool output);
  virtual void SetLink(int, BillWindowField*) {}
  virtual void Hide();
  virtual void Move(short dx, short dy);
  // The value in stored form (codes unformatted).
  virtual std::string GetValue() const;
  virtual void PutValue(std::string_view text);
  bool IsModified() const;
  // The change is taken: the next exit checks the field again only when the user changes it.
  void ClearModified();

  double Number() const;
  void PutNumber(double number);
  x_date_type Date() const;
  void PutDate(const x_date_type& date);
  short Field() const { return field_; }

  // The next enterable field after field (past the last: field 1), made active now or, with post,
  // by message 1001 once the exit is over.
  static void NextField(short panel, short field, bool post);

 protected:
  void PutDescription(const std::string& text);

  short panel_;
  short field_;
  short description_;
  bool committed_ = true;
};

// A code of a field format (customer, contract, item, job, cost code): shown formatted.
class CodeField : public BillWindowField {
 public:
  CodeField(short panel, short field, short description, short format)
      : BillWindowField(panel, field, description), format_(format) {}
  std::string GetValue() const override;
  void PutValue(std::string_view text) override;

 protected:
  // The value rewritten in display form.
  void Reformat() { PutValue(GetValue()); }
  short format_;
};

class AmountField;

// What every criterion field shares: the amounts proposed again when it changes while shown.
struct arBillCriteria {
  short command_id = 0;
  short master_file = 0;
  short job_cost_file = 0;
  ContractInterface* contracts = nullptr;
  const bool* amounts_filled = nullptr;
  AmountField* amount = nullptr;
  void Repropose() const;
};

class CustomerField : public CodeField {
 public:
  CustomerField(short panel, const arBillCriteria& criteria);
  void Display() override;
  bool Validate(short reason) override;
  bool List() override;
  bool CanList() override { return true; }
  void SetLink(int kind, BillWindowField* field) override;

 private:
  const arBillCriteria& criteria_;
  BillWindowField *contract_ = nullptr, *item_ = nullptr, *job_ = nullptr;
};

class ContractField : public CodeField {
 public:
  ContractField(short panel, const arBillCriteria& criteria, BillWindowField* customer);
  void Clear() override;
  void Display() override;
  bool Validate(short reason) override;
  bool List() override;
  bool CanList() override;
  void SetLink(int kind, BillWindowField* field) override;
  void Hide() override;

 private:
  const arBillCriteria& criteria_;
  BillWindowField* customer_;
  BillWindowField *item_ = nullptr, *job_ = nullptr;
};

class ItemField : public CodeField {
 public:
  ItemField(short panel, const arBillCriteria& criteria, BillWindowField* customer, BillWindowField* contract);
  void Display() override;
  bool Validate(short reason) override;
  bool List() override;
  bool CanList() override;

 private:
  const arBillCriteria& criteria_;
  BillWindowField *customer_, *contract_;
};

class JobField : public CodeField {
 public:
  JobField(short panel, const arBillCriteria& criteria);
  ~JobField() override;
  void Clear() override;
  void Display() override;
  bool Validate(short reason) override;
  bool List() override;
  bool CanList() override;
  void SetOutputOnly(bool output) override;
  void SetLink(int kind, BillWindowField* field) override;
  void Hide() override;

 private:
  const arBillCriteria& criteria_;
  std::unique_ptr<JcInterface> jc_;
  BillWindowField *contract_ = nullptr, *extra_ = nullptr, *cost_code_ = nullptr;
};

// The extra and the cost code of a job: checked against job cost's descriptions.
class ExtraField : public BillWindowField {
 public:
  ExtraField(short panel, const arBillCriteria& criteria);
  void Display() override;
  bool Validate(short reason) override;
  bool CanList() override { return false; }
  void SetOutputOnly(bool output) override;
  void SetLink(int kind, BillWindowField* field) override;

 private:
  const arBillCriteria& criteria_;
  BillWindowField *job_ = nullptr, *cost_code_ = nullptr;
};

class PhaseField : public CodeField {
 public:
  PhaseField(short panel, const arBillCriteria& criteria);
  void Display() override;
  bool Validate(short reason) override;
  void SetLink(int kind, BillWindowField* field) override;

 private:
  const arBillCriteria& criteria_;
  BillWindowField *job_ = nullptr, *extra_ = nullptr;
};

// The invoice id: a proposed number goes back unless a billing took it; a typed id is recorded
// as used only when a billing commits it.
class InvoiceField : public BillWindowField {
 public:
  InvoiceField(short panel, short master_file, short activity_file, short history_file, bool duplicates_allowed,
               qvTask* task);
  ~InvoiceField() override;
  void FillDefault() override;
  bool Validate(short reason) override;
  void SetCommitted(bool committed) override;

 private:
  short master_file_, activity_file_, history_file_;
  bool duplicates_allowed_;
  qvTask* task_;
  std::unique_ptr<arDocNumber> number_;
  std::string issued_;  // the last id proposed
};

class DrawField : public BillWindowField {
 public:
  DrawField(short panel, short master_file, BillWindowField* customer, BillWindowField* contract, qvTask* task,
            ContractInterface* contracts);
  ~DrawField() override;
  void FillDefault() override;
  bool Validate(short reason) override;
  void SetLink(int kind, BillWindowField* field) override;

 private:
  short master_file_;
  BillWindowField *customer_, *contract_, *job_ = nullptr;
  qvTask* task_;
  ContractInterface* contracts_;
  std::unique_ptr<arDocNumber> number_;
};

class AcctDateField : public BillWindowField {
 public:
  AcctDateField(short panel, short master_file);
  void SetCommitted(bool committed) override;
  void Display() override { PutDate(date_); }
  bool Validate(short reason) override;

 private:
  short master_file_;
  x_date_type date_;
  bool verified_ = false;
};

class TranDateField : public BillWindowField {
 public:
  explicit TranDateField(short panel);
  void Display() override { PutDate(date_); }
  bool Validate(short reason) override;

 private:
  x_date_type date_;
};

class PercentField : public BillWindowField {
 public:
  explicit PercentField(short panel) : BillWindowField(panel, AR_BILL_PERCENT) {}
  void FillDefault() override { PutNumber(0); }
  bool Validate(short reason) override;
  // A percent turns into the amounts of what is available, to the cent.
  void Display() override;
};

class AmountField : public BillWindowField {
 public:
  AmountField(short panel, arBillRetainageEngine* engine, bool tax_tracked);
  void Clear() override;
  // The amounts available for the criteria, proposed in full.
  void FillDefault() override;
  bool Validate(short reason) override;
  void SetLink(int kind, BillWindowField* field) override;
  double Available() const { return available_; }
  double TaxAvailable() const { return tax_available_; }

 private:
  arBillRetainageEngine* engine_;
  bool tax_tracked_;
  BillWindowField* criteria_[6] = {};
  double available_ = 0, tax_available_ = 0;
};

class TaxAmountField : public BillWindowField {
 public:
  explicit TaxAmountField(short panel) : BillWindowField(panel, AR_BILL_TAX_AMOUNT) {}
  bool Validate(short reason) override;
};

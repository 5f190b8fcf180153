/*
 * Runs the entry fields of a retainage billing window: they read and write their panel fields,
 * check entries, show descriptions, and open, lock or empty the fields that depend on them. When a
 * criterion such as the customer or job changes, its Validate adjusts the linked fields and then
 * calls Repropose, which has the amount field ask the engine for new totals. A contract and a job
 * shut each other out. Invoice and draw numbers are drawn as proposals and rolled back unless a
 * billing commits them.
 */
#include "retainage/bill_fields.h"

#include <cmath>

#include "app/binding.h"
#include "app/contracts.h"
#include "app/jc_interface.h"
#include "platform/base/date.h"
#include "platform/control/control.h"
#include "platform/io/io.h"
#include "platform/text/format.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "suite/interfaces/jc_types.h"
#include "suite/interfaces/retainage.h"

namespace {

constexpr int kMsgDuplicateInvoice = 10333;
constexpr int kMsgOverAvailable = 10435;
constexpr int kMsgTaxOverAvailable = 10437;
constexpr int kMsgNegative = 10438;

void required_entry(short panel) {
  xw_beep();
  xw_wr_message(panel, XW_MSG_STATUS, "Required entry.", 0);
}

}  // namespace

// ---- the base ---------------------------------------------------------------------------------

void BillWindowField::Clear() {
  x_value_def empty{};
  xw_put_field(panel_, field_, &empty);
  xw_wr_fields(panel_, field_, field_);
  PutDescription("");
}

// A field without a description has description_ 0 and is left alone here, so Clear and the
// Display methods need not ask first.
void BillWindowField::PutDescription(const std::string& text) {
  if (!description_) return;
  x_value_def value{};
  x_set_alpha(value, text);
  xw_put_field(panel_, description_, &value);
  xw_wr_fields(panel_, description_, description_);
}

void BillWindowField::SetOutputOnly(bool output) { wklSetFieldOutputProperty(panel_, field_, output ? 1 : 0); }

void BillWindowField::Hide() { wklHideFieldWithText(panel_, field_, 1); }

void BillWindowField::Move(short dx, short dy) {
  wklRelativeMoveFieldWithText(panel_, field_, 0, dx, dy, 1);
  if (description_) wklRelativeMoveFieldWithText(panel_, description_, 0, dx, dy, 0);
}

std::string BillWindowField::GetValue() const {
  x_value_def value{};
  xw_get_field(panel_, field_, &value);
  return value.alpha;
}

void BillWindowField::PutValue(std::string_view text) {
  x_value_def value{};
  x_set_alpha(value, text);
  xw_put_field(panel_, field_, &value);
  xw_wr_fields(panel_, field_, field_);
}

// A definition that cannot be read counts as not modified, so the caller treats the field as
// unchanged.
bool BillWindowField::IsModified() const {
  xw_field_def def{};
  return xw_get_field_def(panel_, field_, &def) == 0 && def.changed == 1;
}

void BillWindowField::ClearModified() {
  xw_field_def def{};
  if (xw_get_field_def(panel_, field_, &def) != 0 || !def.changed) return;
  def.changed = 0;
  xw_chg_field(panel_, field_, &def);
}

double BillWindowField::Number() const {
  x_value_def value{};
  xw_get_field(panel_, field_, &value);
  return value.number;
}

void BillWindowField::PutNumber(double number) {
  x_value_def value{};
  value.number = number;
  xw_put_field(panel_, field_, &value);
  xw_wr_fields(panel_, field_, field_);
}

x_date_type BillWindowField::Date() const {
  x_value_def value{};
  xw_get_field(panel_, field_, &value);
  return value.date;
}

void BillWindowField::PutDate(const x_date_type& date) {
  x_value_def value{};
  value.date = date;
  xw_put_field(panel_, field_, &value);
  xw_wr_fields(panel_, field_, field_);
}

// Looks past the given field for the first one that is neither output only, hidden nor disabled.
// From field 4, with 5 hidden and 6 output only, it picks 7; when the window ends at 6 it falls
// back to field 1, whose own state is not looked at. With post the move is queued as a program
// message, otherwise the active field changes at once.
void BillWindowField::NextField(short panel, short field, bool post) {
  xw_window_def window{};
  xw_get_window_def(panel, &window);
  short next = 1;
  for (short f = static_cast<short>(field + 1); f <= window.field_count; ++f) {
    xw_field_def def{};
    if (xw_get_field_def(panel, f, &def) != 0) continue;
    if (!def.output_only && !def.hidden && !def.disabled) {
      next = f;
      break;
    }
  }
  if (post) xw_post_message(panel, XW_MSG_PROGRAM, next, 0, 0, 0, 0);
  else xw_set_active_field(panel, next);
}

// The panel holds the code as formatted for display, while callers get and give the stored form;
// PutValue is the reverse of this. An empty code skips the formatter in both directions, so it
// stays empty and the emptiness tests of the Validate methods hold.
std::string CodeField::GetValue() const {
  std::string text = BillWindowField::GetValue();
  if (!text.empty()) xk_unformat_field(format_, XK_WHOLE, &text);
  return text;
}

void CodeField::PutValue(std::string_view text) {
  std::string shown(text);
  if (!shown.empty()) xk_format_field(format_, XK_WHOLE, &shown);
  BillWindowField::PutValue(shown);
}

// A changed criterion refreshes the amounts only once they have been filled. Before that the flag
// behind amounts_filled is false and nothing is asked of the engine. The refresh writes the full
// available amount over whatever was typed.
void arBillCriteria::Repropose() const {
  if (amounts_filled && *amounts_filled && amount) amount->FillDefault();
}

// ---- customer, contract, contract item ------------------------------------------------------

CustomerField::CustomerField(short panel, const arBillCriteria& criteria)
    : CodeField(panel, AR_BILL_CUSTOMER, 16, XK_CUSTOMER), criteria_(criteria) {}

// The kind numbers belong to the class: here 1 is the contract, 2 the item and 3 the job, while
// ContractField counts its links from 0. An unknown kind is ignored.
void CustomerField::SetLink(int kind, BillWindowField* field) {
  if (kind == 1) contract_ = field;
  else if (kind == 2) item_ = field;
  else if (kind == 3) job_ = field;
}

// No lookup by code happens here: CNAME is taken from the master file as it stands, and an empty
// code shows no name.
void CustomerField::Display() {
  x_value_def name{};
  xio_get_field(criteria_.master_file, 1, xio_num(criteria_.master_file, 2, 1, "CNAME"), &name);
  PutDescription(GetValue().empty() ? "" : name.alpha);
}

bool CustomerField::Validate(short) {
  char code[AR_CODE_LEN] = {};
  // Bit 1 of the answer means the customer is accepted. A refusal returns before any linked field
  // is touched, so the contract and job entered earlier survive a mistyped customer.
  if (!(AR_VALID_CUSTOMER(criteria_.master_file, panel_, field_, nullptr, 1, 1, code, 0, 0) & 1)) return false;
  if (IsModified()) {
    // Contracts and jobs entered for the former customer no longer apply. Clearing the contract
    // also empties its item, which then stays locked until a contract is accepted.
    if (contract_) {
      contract_->Clear();
      contract_->SetOutputOnly(false);
    }
    if (item_) item_->SetOutputOnly(true);
    if (job_) {
      job_->Clear();
      // Locking and then opening the job is deliberate in effect: locking passes on to the extra
      // and cost code, opening does not. The job ends up enterable with its two dependents locked,
      // as an empty job requires. Without the first call they would keep the state the previous
      // job gave them.
      job_->SetOutputOnly(true);
      job_->SetOutputOnly(false);
    }
    criteria_.Repropose();
  }
  Reformat();
  return true;
}

bool CustomerField::List() {
  char picked[AR_CODE_LEN] = {};
  if (AR_LIST_CUSTOMERS(criteria_.command_id, criteria_.master_file, picked, field_, 0) != 1) return true;
  if (Validate(0)) NextField(panel_, field_, false);
  return true;
}

ContractField::ContractField(short panel, const arBillCriteria& criteria, BillWindowField* customer)
    : CodeField(panel, AR_BILL_CONTRACT, 17, XK_CONTRACT), criteria_(criteria), customer_(customer) {}

void ContractField::SetLink(int kind, BillWindowField* field) {
  if (kind == 0) item_ = field;
  else if (kind == 1) job_ = field;
}

// An item has meaning only within its contract, so emptying or hiding the contract does the same
// to the item.
void ContractField::Clear() {
  BillWindowField::Clear();
  if (item_) item_->Clear();
}

void ContractField::Hide() {
  BillWindowField::Hide();
  if (item_) item_->Hide();
}

bool ContractField::CanList() {
  ContractInterface* c = criteria_.contracts;
  return c && c->IsOpen() && c->HasStatus("CNC", "Active");
}

void ContractField::Display() {
  std::string text;
  const std::string contract = GetValue();
  if (!contract.empty() && criteria_.contracts) criteria_.contracts->ContractDescription(contract, &text);
  PutDescription(text);
}

// An accepted contract opens its item and locks the job, and through the job its extra and cost
// code. An emptied contract does the opposite: the item is cleared and locked, the job opened. A
// refused contract returns first and leaves the links as they were. With no contract interface the
// code is accepted as typed.
bool ContractField::Validate(short reason) {
  if (IsModified()) {
    std::string contract = GetValue();
    if (!contract.empty()) {
      if (criteria_.contracts &&
          criteria_.contracts->ValidateContract(panel_, field_, customer_->GetValue().c_str(), &contract, false, true) != 1)
        return false;
      if (item_) item_->SetOutputOnly(false);
      if (job_) job_->SetOutputOnly(true);
    } else {
      if (item_) {
        item_->Clear();
        item_->SetOutputOnly(true);
      }
      if (job_) job_->SetOutputOnly(false);
    }
    Reformat();
    criteria_.Repropose();
  }
  // Comes after the links are set, because NextField skips output-only fields and must see their
  // new state. Reasons 2 and 5 leave the active field to the caller.
  if (reason != 2 && reason != 5) NextField(panel_, field_, true);
  return true;
}

bool ContractField::List() {
  std::string contract = GetValue();
  if (!criteria_.contracts || criteria_.contracts->LookupContract(customer_->GetValue().c_str(), &contract, field_) != 1)
    return true;
  // Validate does its work only for a field marked changed, so the mark is set by hand after a
  // pick. Without it the item and job could keep the state of the former contract and the amounts
  // would not be proposed again.
  xw_field_def def{};
  xw_get_field_def(panel_, field_, &def);
  def.changed = 1;
  xw_chg_field(panel_, field_, &def);
  if (Validate(0)) NextField(panel_, field_, true);
  return true;
}

ItemField::ItemField(short panel, const arBillCriteria& criteria, BillWindowField* customer, BillWindowField* contract)
    : CodeField(panel, AR_BILL_ITEM, 18, XK_CONTRACT_ITEM), criteria_(criteria), customer_(customer), contract_(contract) {}

bool ItemField::CanList() {
  ContractInterface* c = criteria_.contracts;
  return c && c->IsOpen() && c->HasStatus("CNC", "Active");
}

void ItemField::Display() {
  std::string text;
  const std::string item = GetValue();
  if (!item.empty() && criteria_.contracts) criteria_.contracts->ItemDescriptionText(contract_->GetValue(), item, &text);
  PutDescription(text);
}

// The item is checked together with the customer and contract, so it must be validated after them.
// An empty item passes without a lookup and widens the billing to the whole contract, as the
// engine is then given no item.
bool ItemField::Validate(short) {
  if (!IsModified()) return true;
  std::string item = GetValue();
  bool valid = true;
  if (!item.empty() && criteria_.contracts)
    valid = criteria_.contracts->ValidateItem(panel_, field_, customer_->GetValue().c_str(),
                                              contract_->GetValue().c_str(), &item, false, true) == 1;
  Reformat();
  criteria_.Repropose();
  return valid;
}

bool ItemField::List() {
  std::string item = GetValue();
  if (!criteria_.contracts || criteria_.contracts->LookupItemCode(customer_->GetValue().c_str(),
                                                                  contract_->GetValue().c_str(), &item, field_) != 1)
    return true;
  if (Validate(0)) NextField(panel_, field_, true);
  return true;
}

// ---- job, extra, cost code ------------------------------------------------------------------

JobField::JobField(short panel, const arBillCriteria& criteria)
    : CodeField(panel, AR_BILL_JOB, 19, XK_JOB), criteria_(criteria), jc_(std::make_unique<JcInterface>()) {
  jc_->Create();
}

// Defined here, where JcInterface is a complete type, which unique_ptr needs in order to delete
// it.
JobField::~JobField() = default;

void JobField::SetLink(int kind, BillWindowField* field) {
  if (kind == 0) contract_ = field;
  else if (kind == 1) extra_ = field;
  else if (kind == 2) cost_code_ = field;
}

void JobField::Clear() {
  BillWindowField::Clear();
  if (extra_) extra_->Clear();
  if (cost_code_) cost_code_->Clear();
}

void JobField::Hide() {
  BillWindowField::Hide();
  if (extra_) extra_->Hide();
  if (cost_code_) cost_code_->Hide();
}

// Only locking is passed on. Opening the job must not open the extra and cost code, since these
// wait for a job to be accepted; Validate opens them itself.
void JobField::SetOutputOnly(bool output) {
  BillWindowField::SetOutputOnly(output);
  if (output && extra_) extra_->SetOutputOnly(true);
  if (output && cost_code_) cost_code_->SetOutputOnly(true);
}

bool JobField::CanList() { return zc_interface_active("AR", "JC") && criteria_.job_cost_file > 0; }

void JobField::Display() {
  const std::string job = GetValue();
  // Clear empties the extra and cost code along with the description, so showing an empty job also
  // removes what depended on it.
  if (job.empty()) return Clear();
  if (!criteria_.job_cost_file) return;
  x_value_def text{};
  JC_GET_JOB_DESCRIPTION(criteria_.job_cost_file, job.c_str(), &text);
  PutDescription(text.alpha);
}

// Without the job cost interface, or for an unchanged job, nothing is checked and the active field
// does not move. Otherwise a job that is not empty must come back with JC_VALID when a job cost
// file is open; a refusal leaves the linked fields alone.
bool JobField::Validate(short reason) {
  if (!zc_interface_active("AR", "JC") || !IsModified()) return true;
  const std::string job = GetValue();
  if (criteria_.job_cost_file && !job.empty()) {
    char text[AR_CODE_LEN] = {};
    const short flags = jc_->ValidateJobEntry(criteria_.job_cost_file, panel_, field_, text, 0, criteria_.command_id,
                                              0, 1, 0, 1, 1, 0, 0);
    if (!(flags & JC_VALID)) return false;
  }
  // Extras and cost codes are looked up under their job, so the old ones are emptied even when the
  // new job is valid.
  if (extra_) extra_->Clear();
  if (cost_code_) cost_code_->Clear();
  if (!job.empty()) {
    if (extra_) extra_->SetOutputOnly(false);
    // A QueryJob answer of 1, or no job cost file, keeps the cost code locked although the job is
    // accepted. The extra is opened in either case.
    const bool phases = criteria_.job_cost_file && jc_->QueryJob(criteria_.job_cost_file, job.c_str()) != 1;
    if (cost_code_) cost_code_->SetOutputOnly(!phases);
    if (contract_) contract_->SetOutputOnly(true);
  } else {
    if (extra_) extra_->SetOutputOnly(true);
    if (cost_code_) cost_code_->SetOutputOnly(true);
    if (contract_) contract_->SetOutputOnly(false);
  }
  Reformat();
  criteria_.Repropose();
  if (reason != 2 && reason != 5) NextField(panel_, field_, true);
  return true;
}

bool JobField::List() {
  x_value_def value{};
  if (jc_->ListJobs(criteria_.command_id, criteria_.job_cost_file, &value, field_, 0, 1) != 1) return true;
  if (Validate(0)) NextField(panel_, field_, false);
  return true;
}

ExtraField::ExtraField(short panel, const arBillCriteria& criteria)
    : BillWindowField(panel, AR_BILL_EXTRA, 20), criteria_(criteria) {}

void ExtraField::SetLink(int kind, BillWindowField* field) {
  if (kind == 0) job_ = field;
  else if (kind == 1) cost_code_ = field;
}

void ExtraField::SetOutputOnly(bool output) {
  BillWindowField::SetOutputOnly(output);
  if (output && cost_code_) cost_code_->SetOutputOnly(true);
}

void ExtraField::Display() {
  const std::string extra = GetValue();
  if (extra.empty() || !criteria_.job_cost_file || !job_) return PutDescription("");
  x_value_def text{};
  JC_GET_EXTRA_DESCRIPTION(criteria_.job_cost_file, job_->GetValue().c_str(), extra.c_str(), &text);
  PutDescription(text.alpha);
}

// Job cost knows the extra when it can describe it.
bool ExtraField::Validate(short) {
  if (!criteria_.job_cost_file || !IsModified() || !job_) return true;
  const std::string extra = GetValue();
  if (!extra.empty()) {
    x_value_def text{};
    JC_GET_EXTRA_DESCRIPTION(criteria_.job_cost_file, job_->GetValue().c_str(), extra.c_str(), &text);
    // The only sign of an unknown extra is the text that comes back in place of a description. The
    // comparison is exact, so this wording, after its term is filled in, must stay the same as the
    // one job cost gives.
    if (text.alpha == wklRepTermCode("<15F> not found")) {
      xw_wr_message(panel_, XW_MSG_STOP, text.alpha, 0);
      return false;
    }
  }
  // A cost code is looked up under job and extra together, so a new extra makes the old code
  // meaningless.
  if (cost_code_) cost_code_->Clear();
  criteria_.Repropose();
  return true;
}

PhaseField::PhaseField(short panel, const arBillCriteria& criteria)
    : CodeField(panel, AR_BILL_COST_CODE, 21, XK_COST_CODE), criteria_(criteria) {}

void PhaseField::SetLink(int kind, BillWindowField* field) {
  if (kind == 0) job_ = field;
  else if (kind == 1) extra_ = field;
}

void PhaseField::Display() {
  const std::string code = GetValue();
  if (code.empty() || !criteria_.job_cost_file || !job_) return PutDescription("");
  x_value_def text{};
  // A missing extra is passed as an empty string, which asks for the code directly under the job.
  // Validate has to pass the same keys, or a code could be accepted and then shown with another
  // description.
  JC_GET_PHASE_DESCRIPTION(criteria_.job_cost_file, job_->GetValue().c_str(), extra_ ? extra_->GetValue().c_str() : "",
                           code.c_str(), &text);
  PutDescription(text.alpha);
}

bool PhaseField::Validate(short) {
  if (!criteria_.job_cost_file || !IsModified() || !job_) return true;
  const std::string code = GetValue();
  if (!code.empty()) {
    x_value_def text{};
    JC_GET_PHASE_DESCRIPTION(criteria_.job_cost_file, job_->GetValue().c_str(),
                             extra_ ? extra_->GetValue().c_str() : "", code.c_str(), &text);
    if (text.alpha == wklRepTermCode("<18F> not found")) {
      xw_wr_message(panel_, XW_MSG_STOP, text.alpha, 0);
      return false;
    }
  }
  criteria_.Repropose();
  return true;
}

// ---- invoice and draw numbers ---------------------------------------------------------------

InvoiceField::InvoiceField(short panel, short master_file, short activity_file, short history_file,
                           bool duplicates_allowed, qvTask* task)
    : BillWindowField(panel, AR_BILL_INVOICE),
      master_file_(master_file),
      activity_file_(activity_file),
      history_file_(history_file),
      duplicates_allowed_(duplicates_allowed),
      task_(task) {}

// Closing the window without a billing gives back the number that was proposed.
InvoiceField::~InvoiceField() {
  if (number_ && !committed_) number_->Rollback();
}

void InvoiceField::FillDefault() {
  if (!number_) number_ = std::make_unique<arDocNumber>(arDocNumber::kInvoice, master_file_, task_, nullptr);
  // An unused proposal goes back before the next number is drawn, so filling the default again
  // does not use up numbers. This must read committed_ before the next line resets it for the new
  // proposal. If no number comes, the field keeps its content.
  if (!committed_) number_->Rollback();
  committed_ = false;
  arDocumentText next = {};
  if (number_->Next(next) == 1 && next[0]) {
    issued_ = next;
    PutValue(issued_);
  }
}

bool InvoiceField::Validate(short) {
  const std::string id = GetValue();
  if (id.empty()) {
    required_entry(panel_);
    return false;
  }
  // The duplicate check covers both the activity and the history file and is skipped where
  // duplicates are allowed. An empty number is refused either way.
  if (!duplicates_allowed_ && AR_DUPLICATE_INVOICE(task_, activity_file_, history_file_, id.c_str()) != 0) {
    wklRCString().Display(XW_MSG_STATUS, kMsgDuplicateInvoice);
    return false;
  }
  return true;
}

// A billing took the id: a typed id replaces the proposal, which goes back, and is recorded as
// the last one used only now.
void InvoiceField::SetCommitted(bool committed) {
  if (committed) {
    const std::string id = GetValue();
    // With 1001 proposed and A-7 typed over it, 1001 is rolled back and A-7 recorded. With 1001
    // kept, neither call is made, as the number was drawn properly.
    if (!id.empty() && id != issued_) {
      if (number_ && !committed_) number_->Rollback();
      AR_UPDATE_INVOICE_ID(master_file_, id.c_str());
    }
    issued_.clear();
  }
  // Comes last: the rollback above has to see committed_ as it was before this billing.
  BillWindowField::SetCommitted(committed);
}

DrawField::DrawField(short panel, short master_file, BillWindowField* customer, BillWindowField* contract, qvTask* task,
                     ContractInterface* contracts)
    : BillWindowField(panel, AR_BILL_DRAW),
      master_file_(master_file),
      customer_(customer),
      contract_(contract),
      task_(task),
      contracts_(contracts) {}

DrawField::~DrawField() {
  if (number_ && !committed_) number_->Rollback();
}

void DrawField::SetLink(int kind, BillWindowField* field) {
  if (kind == 0) job_ = field;
}

void DrawField::FillDefault() {
  if (!number_) number_ = std::make_unique<arDocNumber>(arDocNumber::kDraw, master_file_, task_, contracts_);
  if (!committed_) number_->Rollback();
  committed_ = false;
  arDocumentText next = {};
  // With contracts open, the draw number is counted for the contract and customer in their fields,
  // so both should be filled before the default is asked for. Otherwise the general sequence is
  // used.
  const short got = contracts_ && contracts_->IsOpen()
                        ? number_->NextFor(next, contract_->GetValue().c_str(), customer_->GetValue().c_str())
                        : number_->Next(next);
  if (got == 1 && next[0]) PutValue(next);
}

bool DrawField::Validate(short) {
  // A draw number is required only when the billing names a contract or a job; without either, an
  // empty draw passes.
  if (contract_->GetValue().empty() && (!job_ || job_->GetValue().empty())) return true;
  if (!GetValue().empty()) return true;
  required_entry(panel_);
  return false;
}

// ---- dates ------------------------------------------------------------------------------------

AcctDateField::AcctDateField(short panel, short master_file)
    : BillWindowField(panel, AR_BILL_ACCOUNTING_DATE), master_file_(master_file) {
  xd_get_date(&date_);
}

void AcctDateField::SetCommitted(bool committed) {
  // The next billing has its date checked again, even if the user leaves the same date in the
  // field.
  if (committed) verified_ = false;
  BillWindowField::SetCommitted(committed);
}

bool AcctDateField::Validate(short) {
  // A date that has passed is not checked again until it is edited. date_ changes only on success,
  // so after a refusal it still holds the last accepted date, or the date the constructor read.
  if (IsModified()) verified_ = false;
  if (verified_) return true;
  const x_date_type date = Date();
  if (!AR_VALIDATE_DATE(master_file_, date)) return false;
  date_ = date;
  verified_ = true;
  return true;
}

TranDateField::TranDateField(short panel) : BillWindowField(panel, AR_BILL_TRANSACTION_DATE) { xd_get_date(&date_); }

bool TranDateField::Validate(short) {
  date_ = Date();
  return true;
}

// ---- amounts ----------------------------------------------------------------------------------

void PercentField::Display() {
  const double percent = Number();
  // A percent of 0 means none was entered, so amounts typed by hand are left alone.
  if (percent == 0) return;
  auto part = [&](short available) {
    x_value_def value{};
    xw_get_field(panel_, available, &value);
    // Rounds to a whole number, halves upward: 25 percent of 1002 is 250.5 and gives 251, while of
    // -1002 it gives -250.
    return std::floor(percent / 100 * value.number + 0.5);
  };
  x_value_def value{};
  value.number = part(AR_BILL_AVAILABLE);
  xw_put_field(panel_, AR_BILL_AMOUNT, &value);
  value.number = part(AR_BILL_TAX_AVAILABLE);
  xw_put_field(panel_, AR_BILL_TAX_AMOUNT, &value);
  xw_wr_fields(panel_, AR_BILL_AMOUNT, AR_BILL_TAX_AMOUNT);
}

// A percent is of what is available: above 100 it bills more than is held, below 0 negative
// retainage. Refused, it is emptied with the amounts it made.
bool PercentField::Validate(short) {
  const double percent = Number();
  if (percent >= 0 && percent <= 100) return true;
  wklRCString().Display(XW_MSG_STOP, percent > 100 ? kMsgOverAvailable : kMsgNegative);
  PutNumber(0);
  x_value_def zero{};
  for (short f : {AR_BILL_AMOUNT, AR_BILL_TAX_AMOUNT}) xw_put_field(panel_, f, &zero);
  xw_wr_fields(panel_, AR_BILL_AMOUNT, AR_BILL_TAX_AMOUNT);
  return false;
}

AmountField::AmountField(short panel, arBillRetainageEngine* engine, bool tax_tracked)
    : BillWindowField(panel, AR_BILL_AMOUNT), engine_(engine), tax_tracked_(tax_tracked) {}

// The slots are read by position in FillDefault: 0 customer, 1 contract, 2 contract item, 3 job, 4
// extra, 5 cost code. A kind outside 0 to 5 is dropped.
void AmountField::SetLink(int kind, BillWindowField* field) {
  if (kind >= 0 && kind < 6) criteria_[kind] = field;
}

void AmountField::Clear() {
  for (short f : {AR_BILL_AMOUNT, AR_BILL_AVAILABLE, AR_BILL_TAX_AMOUNT, AR_BILL_TAX_AVAILABLE}) {
    x_value_def empty{};
    xw_put_field(panel_, f, &empty);
  }
  xw_wr_fields(panel_, AR_BILL_AMOUNT, AR_BILL_TAX_AVAILABLE);
  available_ = tax_available_ = 0;
}

// Hands the engine all six criteria before asking for totals, with an empty string for an unlinked
// field, so no value from an earlier request lingers. What is available is what is held less what
// is billed, and it is also proposed as the amount.
void AmountField::FillDefault() {
  if (!engine_) return;
  auto value = [&](int kind) { return criteria_[kind] ? criteria_[kind]->GetValue() : std::string(); };
  engine_->SetCustomer(value(0).c_str());
  engine_->SetContract(value(1).c_str());
  engine_->SetContractItem(value(2).c_str());
  engine_->SetJob(value(3).c_str());
  engine_->SetExtra(value(4).c_str());
  engine_->SetCostCode(value(5).c_str());
  double held = 0, billed = 0, tax_held = 0, tax_billed = 0;
  engine_->GetTotals(&held, &billed, &tax_held, &tax_billed);
  available_ = held - billed;
  tax_available_ = tax_held - tax_billed;
  auto put = [&](short field, double number) {
    x_value_def v{};
    v.number = number;
    xw_put_field(panel_, field, &v);
  };
  // With 1000 held and 400 billed, and tax of 60 held and 10 billed, the tracked case shows 600
  // and 50 apart. The other case shows 650 as one figure and leaves the tax fields unwritten;
  // available_ and tax_available_ stay separate in both.
  if (tax_tracked_) {
    put(AR_BILL_AMOUNT, available_);
    put(AR_BILL_AVAILABLE, available_);
    put(AR_BILL_TAX_AMOUNT, tax_available_);
    put(AR_BILL_TAX_AVAILABLE, tax_available_);
  } else {
    put(AR_BILL_AMOUNT, available_ + tax_available_);
    put(AR_BILL_AVAILABLE, available_ + tax_available_);
  }
  xw_wr_fields(panel_, AR_BILL_AMOUNT, AR_BILL_TAX_AVAILABLE);
}

bool AmountField::Validate(short) {
  x_value_def available{};
  xw_get_field(panel_, AR_BILL_AVAILABLE, &available);
  bool valid = true;
  // The limit follows the sign of what is available: with 500 available 600 is refused, and with
  // -500 available -600 is refused. A refused amount is set to 0.
  if (available.number >= 0 ? Number() > available.number : Number() < available.number) {
    wklRCString().Display(XW_MSG_STOP, kMsgOverAvailable);
    PutNumber(0);
    valid = false;
  }
  // An amount entered directly replaces the percent. Left in place, the percent would compute the
  // amounts again the next time it is displayed and overwrite the entry.
  x_value_def zero{};
  xw_put_field(panel_, AR_BILL_PERCENT, &zero);
  xw_wr_fields(panel_, AR_BILL_PERCENT, AR_BILL_PERCENT);
  return valid;
}

bool TaxAmountField::Validate(short) {
  x_value_def available{};
  xw_get_field(panel_, AR_BILL_TAX_AVAILABLE, &available);
  // The same signed limit as for the retainage amount, held against the tax available and with its
  // own message.
  if (available.number >= 0 ? Number() > available.number : Number() < available.number) {
    wklRCString().Display(XW_MSG_STOP, kMsgTaxOverAvailable);
    PutNumber(0);
    return false;
  }
  return true;
}

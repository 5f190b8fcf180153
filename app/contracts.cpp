/*
 * Connects the module to the contracts server ("CN") and asks for its interfaces one by one, when
 * an operation first needs them. Open has to come first: without module_, registrations and batch
 * calls report success with nothing done, while lookups and reads answer 0. Codes are unformatted
 * on their way to the server and formatted again for display. Lookups, reads and validations pass
 * through Available, which wants the contracts file active. The reads share one current record per
 * table, so fetching several fields of one contract or item reads it once.
 */
#include "app/contracts.h"

#include <algorithm>
#include <cstring>

#include "app/panel_fields.h"
#include "platform/framework/application.h"
#include "platform/control/control.h"
#include "platform/io/io.h"
#include "platform/text/format.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/window.h"
#include "suite/interfaces/wire.h"

namespace {

// Messages of the AR common library's string table.
enum : int {
  kMsgContractNotFound = 10060,
  kMsgCodeRequired = 10061,
  kMsgItemNotFound = 10062,
  kMsgContractOfAnotherCustomer = 10063,
  kMsgItemOfAnotherCustomer = 10065,
};

short Show(int id, std::string_view a1 = wklReplacementNotSet, std::string_view a2 = wklReplacementNotSet,
           std::string_view a3 = wklReplacementNotSet) {
  return wklRCString("ARCOMMON").Display(102, id, a1, a2, a3);
}

// Text beyond XK_CODE_LEN characters is cut off before the format is removed. Server keys and the
// comparisons with current records use this form.
std::string Unformatted(short format, std::string_view code) {
  std::string text(code.substr(0, XK_CODE_LEN));
  xk_unformat_field(format, XK_WHOLE, &text);
  return text;
}

std::string Formatted(short format, std::string_view code) {
  std::string text(code);
  xk_format_field(format, XK_WHOLE, &text);
  return text;
}

x_value_def Value(std::string_view text) {
  x_value_def value;
  x_clear_value(value);
  x_set_alpha(value, text);
  return value;
}

bool Interactive() {
  const qvMainApp* app = QVGetApp();
  // Without an application object the answer is true; only an application running in the
  // background suppresses the message for an empty code.
  return !(app && app->InBackground());
}

// A panel field's text.
// Writes a code into a panel field and shows it; a field the user had changed stays marked so.
void PutCode(short panel, short field, const std::string& text) {
  const x_value_def value = Value(text);
  if (ar_field_changed(panel, field)) {
    ar_set_field_changed(panel, field, &value);
    return;
  }
  xw_put_field(panel, field, &value);
  xw_wr_fields(panel, field, field);
}

// Answers a lookup's choice: the code chosen, formatted, goes into *chosen (when given) and into
// field `field` of the active window (when not 0). 1 when a code was chosen, else 0.
short TakeChoice(HRESULT result, const x_value_def& code, short format, short field, std::string* chosen) {
  // Any result but S_OK leaves both the field and *chosen as they were.
  if (result != S_OK) return 0;
  const std::string text = Formatted(format, code.alpha);
  if (field != 0) {
    const short window = xw_active_window();
    const x_value_def value = Value(text);
    xw_put_field(window, field, &value);
    xw_wr_fields(window, field, field);
  }
  if (chosen) *chosen = text;
  return 1;
}

// Takes the pointer by reference so that the member itself becomes null; Query relies on that to
// know that it must ask again.
template <class I>
void ReleaseInterface(I*& pointer) {
  if (pointer) pointer->Release();
  pointer = nullptr;
}

}  // namespace

ContractInterface::ContractInterface()
    : interface_active_(zc_interface_active("AR", "CN") == 1), create_entries_(zc_create_entries("AR", "CN") == 1) {
  xc_interface_def def{"AR", "CN", 0, 0, 0};
  // Batch keys are wanted only at detail 2; a definition that cannot be read counts as not wanted.
  batch_keys_wanted_ = xc_get_interface_def(&def) == XC_OK && def.detail == 2;
}

// The uses are withdrawn while file_use_ is still held. The loop needs no null test, because
// Register adds to uses_ only after obtaining that interface. The server object module_ goes last,
// after the interfaces obtained through it.
ContractInterface::~ContractInterface() {
  // A task ends with its interface: the files it registered are free for the next task.
  for (const Use& use : uses_) {
    if (use.reading) file_use_->WithdrawForReading(use.task, use.code.c_str(), use.variant);
    else file_use_->Withdraw(use.task, use.code.c_str(), use.variant);
  }
  ReleaseInterface(batch);
  ReleaseInterface(validation_);
  ReleaseInterface(lookup_);
  ReleaseInterface(tables_);
  ReleaseInterface(status_);
  ReleaseInterface(file_use_);
  ReleaseInterface(contract_fields_);
  ReleaseInterface(contract_record_);
  ReleaseInterface(contract_tables_);
  ReleaseInterface(contract_table_);
  ReleaseInterface(item_fields_);
  ReleaseInterface(item_record_);
  ReleaseInterface(item_table_);
  ReleaseInterface(module_);
}

// Fills *out at most once: a pointer already set is kept, so repeated calls neither ask again nor
// take a second reference. A null source answers false, which lets callers pass a member that was
// never obtained.
template <class I>
bool ContractInterface::Query(IUnknown* from, const IID& iid, I** out) {
  if (*out) return true;
  if (!from) return false;
  void* object = nullptr;
  if (FAILED(from->QueryInterface(iid, &object))) return false;
  *out = static_cast<I*>(object);
  return *out != nullptr;
}

// Answers 1 whether or not the server could be created; the other methods test module_ themselves.
// A later call does nothing once module_ is set, but tries again after a failed creation.
short ContractInterface::Open(short) {
  if (interface_active_ && !module_) {
    module_ = CreateInstance(CLSID_ContractsServer, "CN");
    if (module_) server_ready_ = CheckServer();
  }
  return 1;
}

bool ContractInterface::CheckServer() {
  if (!module_ || !Query(module_, IID_IcnStatus, &status_)) return false;
  return status_->Ready() == S_OK;
}

bool ContractInterface::FileUse() { return Query(module_, IID_IcnFileUse, &file_use_); }

// The refusal is picked out before the general failure test, so it alone becomes XIO_CANCELLED and
// every other failure XIO_NOT_FOUND.
short ContractInterface::FileUseStatus(HRESULT result) {
  if (result == CN_E_REFUSED) return XIO_CANCELLED;
  return FAILED(result) ? XIO_NOT_FOUND : XIO_OK;
}

// Common path of WriteEntry and PostEntry. Without a server there is nobody to register with, and
// the answer is XIO_OK; a server that lacks the file-use interface gives XIO_NOT_FOUND.
short ContractInterface::Register(short task, const char* code, short variant, short exclusive, const char* text,
                                   bool reading) {
  if (!module_) return XIO_OK;
  if (!FileUse()) return XIO_NOT_FOUND;
  const HRESULT result = reading ? file_use_->RegisterForReading(task, code, variant, exclusive, text)
                                 : file_use_->Register(task, code, variant, exclusive, text);
  // Task, code, variant and kind of use together identify a registration. Registering the same
  // four again adds no second entry, so the destructor withdraws it once.
  const bool known = std::any_of(uses_.begin(), uses_.end(), [&](const Use& use) {
    return use.task == task && use.code == code && use.variant == variant && use.reading == reading;
  });
  if (result == S_OK && !known) uses_.push_back(Use{task, code, variant, reading});
  return FileUseStatus(result);
}

short ContractInterface::WriteEntry(short task, const char* code, short variant, short exclusive, const char* text) {
  return Register(task, code, variant, exclusive, text, false);
}

// Registers or withdraws, as register_use says; second_form chooses the for-reading calls in both
// directions and must be the same for the withdrawal as it was for the registration.
short ContractInterface::PostEntry(short task, const char* code, short variant, short exclusive, const char* text,
                                   bool register_use, bool second_form) {
  if (register_use) return Register(task, code, variant, exclusive, text, second_form);
  if (!module_) return XIO_OK;
  if (!FileUse()) return XIO_NOT_FOUND;
  const HRESULT result =
      second_form ? file_use_->WithdrawForReading(task, code, variant) : file_use_->Withdraw(task, code, variant);
  // The entry is dropped whatever the server answered, so the destructor will not withdraw it
  // again.
  std::erase_if(uses_, [&](const Use& use) {
    return use.task == task && use.code == code && use.variant == variant && use.reading == second_form;
  });
  // A file that was not registered counts as withdrawn, so withdrawing twice still answers XIO_OK.
  return result == S_OK || result == CN_E_NOT_REGISTERED ? XIO_OK : XIO_CANCELLED;
}

// Asks the server rather than uses_, so the answer does not depend on what this object registered
// itself.
bool ContractInterface::EntryExists(short task, const char* code, short variant) {
  return module_ && FileUse() && file_use_->InUse(task, code, variant) == S_OK;
}

bool ContractInterface::HasStatus(const char* code, const char* status) {
  return file_use_ && file_use_->HasStatus(code, status) == S_OK;
}

// With obtain_file_use false the file-use interface is not asked for, and the answer stays false
// until another call has obtained it: Available(true), as in the validations, or Register,
// PostEntry or EntryExists.
bool ContractInterface::Available(bool obtain_file_use) {
  if (!module_) return false;
  if (obtain_file_use) FileUse();
  return HasStatus("CNC", CN_STATUS_ACTIVE);
}

// ---- posting --------------------------------------------------------------------------------

short ContractInterface::BeginBatch(short task) {
  // 1 means that posting may go on, also when there is no server; 2 means that the batch could not
  // be begun.
  if (!module_) return 1;
  // Query keeps a pointer that is already set, so an earlier batch object has to go first for a
  // new one to be asked for.
  ReleaseInterface(batch);
  if (!Query(module_, IID_IcnBatch, &batch)) return 2;
  return batch->Begin(task, batch_keys_wanted_ ? 1 : 0, create_entries_ ? 1 : 0, 0) == S_OK ? 1 : 2;
}

void ContractInterface::EndBatch() {
  if (!batch) return;
  batch->End();
  // With the pointer null, a later SendBatchKeys or EndBatch finds no batch and does nothing.
  ReleaseInterface(batch);
}

short ContractInterface::SendBatchKeys(const arBatchListEntry* first, const cnReportRequest* report) {
  // Having nothing to send is a success, here and for an empty list below; 0 comes only from a
  // SendKeys that did not answer S_OK.
  if (!module_ || !batch || !batch_keys_wanted_) return 1;
  CContractBatchKeyList keys;
  // The list's texts are fixed-size arrays that may be filled to the last character without a
  // closing zero, so strnlen stops at the array's size.
  for (const arBatchListEntry* entry = first; entry; entry = entry->next)
    keys.push_back({std::string(entry->application, strnlen(entry->application, sizeof entry->application)),
                    std::string(entry->batch_id, strnlen(entry->batch_id, sizeof entry->batch_id))});
  if (keys.empty()) return 1;
  return batch->SendKeys(keys, report) == S_OK ? 1 : 0;
}

// ---- lookups --------------------------------------------------------------------------------

short ContractInterface::LookupContract(const char* customer, std::string* contract, short field) {
  if (!Available(false) || !Query(module_, IID_IcnLookup, &lookup_)) return 0;
  const std::string owner = Unformatted(XK_CUSTOMER, customer ? customer : "");
  const x_value_def keys[] = {Value(owner)};
  x_value_def code;
  x_clear_value(code);
  // Without a customer the lookup offers contracts with no key at all; with one, the customer is
  // the single key.
  const HRESULT result = owner.empty() ? lookup_->Show(CN_LOOKUP_CONTRACTS, 0, nullptr, &code)
                                       : lookup_->Show(CN_LOOKUP_CUSTOMER_CONTRACTS, 1, keys, &code);
  return TakeChoice(result, code, XK_CONTRACT, field, contract);
}

short ContractInterface::LookupItemCode(const char* customer, const char* contract, std::string* item, short field) {
  if (!Available(false) || !Query(module_, IID_IcnLookup, &lookup_)) return 0;
  const std::string owner = Unformatted(XK_CUSTOMER, customer ? customer : "");
  const std::string of = Unformatted(XK_CONTRACT, contract ? contract : "");
  const x_value_def keys[] = {Value(owner), Value(of)};
  x_value_def code;
  x_clear_value(code);
  // The customer comes first in keys so that the array serves both lookups: without a customer,
  // &keys[1] with count 1 passes the contract alone.
  const HRESULT result = owner.empty() ? lookup_->Show(CN_LOOKUP_ITEMS, 1, &keys[1], &code)
                                       : lookup_->Show(CN_LOOKUP_CUSTOMER_ITEMS, 2, keys, &code);
  return TakeChoice(result, code, XK_CONTRACT_ITEM, field, item);
}

// ---- records --------------------------------------------------------------------------------

bool ContractInterface::ContractTable() {
  // The record interface is obtained last, so having it means that every earlier step succeeded.
  // After a failure part way, the next call goes through the steps again and keeps the interfaces
  // it already has.
  if (contract_record_) return true;
  if (!Query(module_, IID_IcnTables, &tables_)) return false;
  if (!contract_table_ && tables_->Table(CN_TABLE_CONTRACTS, &contract_table_) != S_OK) return false;
  if (!Query(contract_table_, IID_IcnFieldList, &contract_fields_)) return false;
  for (const char* name : kContractFields)
    if (contract_fields_->Add(name) != S_OK) return false;
  return Query(contract_table_, IID_IcnRecord, &contract_record_);
}

bool ContractInterface::ItemTable() {
  if (item_record_) return true;
  // The items table is reached through the contracts table, not through module_, so ContractTable
  // must succeed first.
  if (!ContractTable() || !Query(contract_table_, IID_IcnTables, &contract_tables_)) return false;
  if (!item_table_ && contract_tables_->Table(CN_TABLE_ITEMS, &item_table_) != S_OK) return false;
  if (!Query(item_table_, IID_IcnFieldList, &item_fields_)) return false;
  for (const char* name : kItemFields)
    if (item_fields_->Add(name) != S_OK) return false;
  return Query(item_table_, IID_IcnRecord, &item_record_);
}

// 1 when the contract's record is the table's current record; a read that fails leaves no
// current record, so that the next call reads again.
short ContractInterface::ReadContractRecord(const std::string& contract) {
  if (contract.empty() || !Available(false) || !ContractTable()) return 0;
  const std::string code = Unformatted(XK_CONTRACT, contract);
  x_value_def current;
  x_clear_value(current);
  contract_record_->Get("CCC", &current);
  // The key in the record tells which contract is current: a second field of the same contract is
  // answered without another read.
  if (code == current.alpha) return 1;
  x_value_def key = Value(code);
  contract_record_->Set("CCC", &key);
  if (contract_record_->Read(0, 1) == S_OK) return 1;
  // The key already holds the wanted code although the read failed. Left there, it would match on
  // the next call for that code and pass the failed read off as a current record.
  key = Value("");
  contract_record_->Set("CCC", &key);
  return 0;
}

short ContractInterface::ReadItemRecord(const std::string& contract, const std::string& item) {
  if (contract.empty() || item.empty() || !Available(false) || !ItemTable()) return 0;
  const std::string contract_code = Unformatted(XK_CONTRACT, contract), item_code = Unformatted(XK_CONTRACT_ITEM, item);
  x_value_def current_contract, current_item;
  x_clear_value(current_contract);
  x_clear_value(current_item);
  item_record_->Get("IIC", &current_contract);
  item_record_->Get("IICI", &current_item);
  // Both keys must match. Going from item 1 to item 2 of the same contract reads again, and so
  // does item 1 of another contract.
  if (contract_code == current_contract.alpha && item_code == current_item.alpha) return 1;
  x_value_def key = Value(contract_code);
  item_record_->Set("IIC", &key);
  key = Value(item_code);
  item_record_->Set("IICI", &key);
  if (item_record_->Read(0, 1) == S_OK) return 1;
  // Both keys are blanked after a failed read, for the same reason as in ReadContractRecord.
  key = Value("");
  item_record_->Set("IIC", &key);
  item_record_->Set("IICI", &key);
  return 0;
}

short ContractInterface::ReadContract(const std::string& contract, const char* field, x_value_def* value) {
  if (!value || !ReadContractRecord(contract)) return 0;
  return contract_record_->Get(field, value) == S_OK ? 1 : 0;
}

short ContractInterface::ReadItem(const std::string& contract, const std::string& item, const char* field,
                                  x_value_def* value) {
  if (!value || !ReadItemRecord(contract, item)) return 0;
  return item_record_->Get(field, value) == S_OK ? 1 : 0;
}

// Reads the record once and then takes the fields in order. When a field fails, the values before
// it are already filled, so a caller must ignore the whole array on 0.
short ContractInterface::ReadItemFields(const std::string& contract, const std::string& item, const char* const* names,
                                        int count, x_value_def* values) {
  if (!names || !values || count <= 0 || !ReadItemRecord(contract, item)) return 0;
  for (int i = 0; i < count; ++i)
    if (item_record_->Get(names[i], &values[i]) != S_OK) return 0;
  return 1;
}

void ContractInterface::SetCustomer(std::string_view code) { customer_ = Unformatted(XK_CUSTOMER, code); }
void ContractInterface::SetContract(std::string_view code) { contract_ = Unformatted(XK_CONTRACT, code); }
void ContractInterface::SetItem(std::string_view code) { item_ = Unformatted(XK_CONTRACT_ITEM, code); }

// ---- validations ----------------------------------------------------------------------------

// S_OK when the contract exists (for the customer, when one is given); a failure of the
// validation interface answers as "not valid".
bool ContractInterface::ContractValid(const std::string& customer, const std::string& contract) {
  // The customer stands last so that one array serves both checks: count 1 passes the contract
  // alone, count 2 adds the customer. validation_ must have been obtained by the caller.
  const x_value_def values[] = {Value(contract), Value(customer)};
  return validation_->Validate(customer.empty() ? CN_VALID_CONTRACT : CN_VALID_CUSTOMER_CONTRACT,
                               customer.empty() ? 1 : 2, values) == S_OK;
}

bool ContractInterface::ItemValid(const std::string& customer, const std::string& contract, const std::string& item) {
  // Laid out as in ContractValid: count 2 passes contract and item, count 3 the customer as well.
  const x_value_def values[] = {Value(contract), Value(item), Value(customer)};
  return validation_->Validate(customer.empty() ? CN_VALID_ITEM : CN_VALID_CUSTOMER_ITEM, customer.empty() ? 2 : 3,
                               values) == S_OK;
}

// Takes the code from *contract, or from the panel field when that is missing or empty. 1 lets the
// caller go on, 0 refuses; outcome_ tells a contract of another customer from one not found.
short ContractInterface::ValidateContract(short panel, short field, const char* customer_text, std::string* contract,
                                          bool report_empty, bool report_errors) {
  outcome_ = AR_CONTRACT_VALID;
  std::string shown;
  if (contract && !contract->empty()) shown = Formatted(XK_CONTRACT, Unformatted(XK_CONTRACT, *contract));
  else if (panel != 0 && field != 0) shown = ar_field_text_to_bstr(panel, field).str();
  const std::string code = Unformatted(XK_CONTRACT, shown);
  // An empty code is accepted even when the message is shown; report_empty only decides whether
  // the user is told.
  if (code.empty()) {
    if (report_empty && Interactive()) Show(kMsgCodeRequired);
    return 1;
  }
  // Without an active contracts file the code cannot be checked and is accepted as typed.
  if (!Available(true)) return 1;
  if (!Query(module_, IID_IcnValidation, &validation_)) return 0;
  const std::string customer = Unformatted(XK_CUSTOMER, customer_text ? customer_text : "");
  if (ContractValid(customer, code)) {
    if (panel != 0 && field != 0) {
      x_value_def stored;
      // The field gets the code as the server stores it, which may differ from what was typed;
      // when the read fails, the typed text stays.
      if (ReadContract(code, "CCC", &stored)) PutCode(panel, field, Formatted(XK_CONTRACT, stored.alpha));
    }
    return 1;
  }
  // Asking again without the customer finds the reason. If contract 100 belongs to customer B and
  // is entered for A, the first check fails and this one succeeds, so it is another customer's.
  // With no customer given, the first check already was this one, and it is not repeated.
  if (!customer.empty() && ContractValid("", code)) {
    outcome_ = AR_CONTRACT_OF_ANOTHER_CUSTOMER;
    if (report_errors) Show(kMsgContractOfAnotherCustomer, Formatted(XK_CUSTOMER, customer), shown);
  } else {
    outcome_ = AR_CONTRACT_NOT_FOUND;
    if (report_errors) Show(kMsgContractNotFound, Formatted(XK_CONTRACT, code));
  }
  return 0;
}

// Follows the steps of ValidateContract for an item within its contract, but leaves outcome_
// alone, so that still describes the last contract validated.
short ContractInterface::ValidateItem(short panel, short field, const char* customer_text, const char* contract_text,
                                      std::string* item, bool report_empty, bool report_errors) {
  const std::string contract = Unformatted(XK_CONTRACT, contract_text ? contract_text : "");
  const std::string contract_shown = Formatted(XK_CONTRACT, contract);
  std::string shown;
  if (item && !item->empty()) shown = *item;
  else if (panel != 0 && field != 0) shown = ar_field_text_to_bstr(panel, field).str();
  const std::string code = Unformatted(XK_CONTRACT_ITEM, shown);
  if (code.empty()) {
    if (report_empty && Interactive()) Show(kMsgCodeRequired);
    return 1;
  }
  if (!Available(true)) return 1;
  if (!Query(module_, IID_IcnValidation, &validation_)) return 0;
  const std::string customer = Unformatted(XK_CUSTOMER, customer_text ? customer_text : "");
  if (ItemValid(customer, contract, code)) {
    x_value_def stored;
    if (ReadItem(contract, code, "IICI", &stored)) {
      const std::string spelled = Formatted(XK_CONTRACT_ITEM, stored.alpha);
      // Only one place receives the stored spelling: the panel field when there is one, otherwise
      // *item. A caller that passes both finds *item unchanged.
      if (panel != 0 && field != 0) PutCode(panel, field, spelled);
      else if (item) *item = spelled;
    }
    return 1;
  }
  // The second check serves only to choose the message, so it is skipped when errors are not
  // reported.
  if (report_errors) {
    if (!customer.empty() && ItemValid("", contract, code))
      Show(kMsgItemOfAnotherCustomer, Formatted(XK_CUSTOMER, customer), contract_shown, Formatted(XK_CONTRACT_ITEM, code));
    else
      Show(kMsgItemNotFound, Formatted(XK_CONTRACT_ITEM, code), contract_shown);
  }
  return 0;
}

// ---- descriptions ---------------------------------------------------------------------------

void ContractInterface::ContractDescription(const std::string& contract, std::string* text) {
  // When contracts are not available *text keeps its content; a contract that cannot be read
  // replaces it with the "not found" text.
  if (!text || !Available(false)) return;
  x_value_def value;
  *text = ReadContract(contract, "CCDESC", &value) ? std::string(value.alpha) : wklRepTermCode("<303I> not found");
}

void ContractInterface::ContractPrefix(const std::string& contract, std::string* text) {
  if (!text || !Available(false)) return;
  x_value_def value;
  // Unlike the description, a prefix that cannot be read leaves *text as it was.
  if (ReadContract(contract, "CCPREFX", &value)) *text = value.alpha;
}

short ContractInterface::ContractBalances(const std::string& contract, double* retainage_held, double* prepayments) {
  x_value_def retainage, prepaid;
  // Both fields are read before either result is written, so on 0 the caller's two amounts are
  // unchanged. The second read finds the contract already current.
  if (!retainage_held || !prepayments || !ReadContract(contract, "CCRETHD", &retainage) ||
      !ReadContract(contract, "CCPPAMT", &prepaid))
    return 0;
  *retainage_held = retainage.number;
  *prepayments = prepaid.number;
  return 1;
}

// Treats *text as ContractDescription does: untouched when contracts are not available, the "not
// found" text when the item cannot be read.
void ContractInterface::ItemDescriptionText(const std::string& contract, const std::string& item, std::string* text) {
  if (!text || !Available(false)) return;
  x_value_def value;
  *text = ReadItem(contract, item, "IIDESC", &value) ? std::string(value.alpha) : wklRepTermCode("<304I> not found");
}

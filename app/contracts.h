// The module's client of the contracts module's server ("CN"). Each entry task makes one; the
// entry grids look up, validate and describe contracts and contract items through it, the
// tasks register their use of the contracts files, and posting hands the posted batches to the
// contracts module. When the interface from AR to CN is off, or the server makes no object,
// every operation answers a neutral or accepting default, so that callers need no case of their
// own for an absent contracts module.
//
// Codes are kept and passed unformatted (custom formats 300 customer, 303 contract, 304 item)
// and given back to windows formatted. Statuses: 0 success, 3 not available, 13 cancelled.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/value.h"
#include "suite/interfaces/contracts.h"
#include "suite/interfaces/wire.h"


// Outcomes of the last contract validation.
enum : short {
  AR_CONTRACT_VALID = 0,            // valid, or not validated yet
  AR_CONTRACT_NOT_FOUND = 1,
  AR_CONTRACT_OF_ANOTHER_CUSTOMER = 2,  // found only without the customer
};

class ContractInterface {
 public:
  ContractInterface();
  virtual ~ContractInterface();
  ContractInterface(const ContractInterface&) = delete;
  ContractInterface& operator=(const ContractInterface&) = delete;

  // Makes the module object when the interface is active (the server itself is started once
  // for the process by the application). Always 1; IsOpen tells whether there is an object.
  short Open(short command_id);
  bool InterfaceActive() const { return interface_active_; }
  bool IsOpen() const { return module_ != nullptr; }
  // True when the server says it can serve.
  bool CheckServer();

  // A task's use of a file code ("CNC", "CNT"): 0 granted (also without the module), 3 not
  // available (also when the server fails), 13 refused.
  short WriteEntry(short task, const char* code, short variant, short exclusive, const char* text);
  // With register_use set as WriteEntry (second_form: to read); otherwise withdraws the use:
  // 0 withdrawn or never registered, 13 otherwise.
  short PostEntry(short task, const char* code, short variant, short exclusive, const char* text, bool register_use,
                  bool second_form);
  // True when the task has registered its use of the code.
  bool EntryExists(short task, const char* code, short variant);
  // True when the file-use interface is held (a file-use call obtained it) and the code has
  // the status; never obtains the interface itself.
  bool HasStatus(const char* code, const char* status);

  // Posting: 1 ready (also without the module), 2 refused. The batch stays in `batch` for
  // AR_POST until EndBatch.
  short BeginBatch(short task);
  void EndBatch();
  // Hands the application and batch id of every posted batch of the chain to the batch when
  // the control file wants batch keys; 1 done (or nothing to hand), 0 refused.
  short SendBatchKeys(const arBatchListEntry* first, const cnReportRequest* report);

  // Lookup lists: 1 when the user chose a code, which then is written (formatted) into field
  // `field` of the active window (when not 0) and given back formatted.
  short LookupContract(const char* customer, std::string* contract, short field);
  short LookupItemCode(const char* customer, const char* contract, std::string* item, short field);

  // A field of a contract or contract item into *value; 1 read, 0 not. A record is read again
  // only when its key differs from the one read last.
  short ReadContract(const std::string& contract, const char* field, x_value_def* value);
  short ReadItem(const std::string& contract, const std::string& item, const char* field, x_value_def* value);
  // The named fields of an item, in the order of the names, into consecutive value records.
  short ReadItemFields(const std::string& contract, const std::string& item, const char* const* names, int count,
                       x_value_def* values);

  // The codes later lookups and validations use, kept unformatted (at most 12 characters).
  void SetCustomer(std::string_view code);
  void SetContract(std::string_view code);
  void SetItem(std::string_view code);
  std::string GetCustomer() const { return customer_; }
  std::string GetContract() const { return contract_; }
  std::string GetItem() const { return item_; }

  // 1 valid (also an empty code, and without the module), 0 not; the code comes from *contract
  // (formatted back into it) or, when empty, from the panel field. Messages 10061 (empty, in an
  // interactive run, with report_empty), 10060 and 10063 (with report_errors).
  short ValidateContract(short panel, short field, const char* customer, std::string* contract, bool report_empty,
                         bool report_errors);
  // The same for an item of a contract: messages 10061, 10062 and 10065; *item receives the
  // module's spelling when no panel field is given.
  short ValidateItem(short panel, short field, const char* customer, const char* contract, std::string* item,
                     bool report_empty, bool report_errors);
  short ValidationOutcome() const { return outcome_; }

  // Descriptions: the contract's and item's description, or "<303I> not found" / "<304I> not
  // found"; the contract's GL prefix (the later subsystems' ItemDescription), left unchanged
  // when the contract cannot be read. Nothing without the module.
  void ContractDescription(const std::string& contract, std::string* text);
  void ContractPrefix(const std::string& contract, std::string* text);
  // The retainage held on the contract and its prepayments (whole cents): the limits of the
  // retainage billed and the prepayment applied on an invoice of the contract. 1 read; 0 (both
  // left as they were) when the contract cannot be read.
  short ContractBalances(const std::string& contract, double* retainage_held, double* prepayments);
  void ItemDescriptionText(const std::string& contract, const std::string& item, std::string* text);

  // The posting batch between BeginBatch and EndBatch; AR_POST posts the contract side of the
  // entries into it.
  IcnBatch* batch = nullptr;

  // The fields the module reads of contracts and of contract items, in this order.
  static constexpr std::array<const char*, 9> kContractFields = {
      "CCC", "CCDESC", "CCPREFX", "CCXFC", "CCFTYPE", "CCFPCNT", "CCFFLAT", "CCRETHD", "CCPPAMT"};
  static constexpr std::array<const char*, 28> kItemFields = {
      "IIC",     "IICI",    "IIDESC",  "IIPREFX", "IIJOB",   "IIEXTRA", "IIRPCT",  "IIARACT", "IIRRACT", "IIREVAD",
      "IIREVA1", "IIREVA2", "IIREVA3", "IIREVA4", "IIREVA5", "IIREVA6", "IITAXE",  "IITAXE1", "IITAXE2", "IITAXE3",
      "IITAXE4", "IITAXE5", "IITAXE6", "IITAXG",  "IIXFC",   "IIFTYPE", "IIFPCNT", "IIFFLAT"};

 private:
  template <class I>
  bool Query(IUnknown* from, const IID& iid, I** out);
  bool FileUse();
  // What every read, lookup and validation needs: the module object and "CNC" active. A
  // validation first obtains the file-use interface, so that it never accepts a code only
  // because no task has registered its file use yet.
  bool Available(bool obtain_file_use);
  // The contracts table and the contract-items table with their fields and records.
  bool ContractTable();
  bool ItemTable();
  short ReadContractRecord(const std::string& contract);
  short ReadItemRecord(const std::string& contract, const std::string& item);
  bool ContractValid(const std::string& customer, const std::string& contract);
  bool ItemValid(const std::string& customer, const std::string& contract, const std::string& item);
  static short FileUseStatus(HRESULT result);
  // Registers a use (reading: the second form) and remembers it, so that the interface gives
  // back at its end every use its task still holds.
  short Register(short task, const char* code, short variant, short exclusive, const char* text, bool reading);

  struct Use {
    short task;
    std::string code;
    short variant;
    bool reading;
  };
  std::vector<Use> uses_;

  IcnValidation* validation_ = nullptr;
  IcnLookup* lookup_ = nullptr;
  IcnTables* tables_ = nullptr;
  IcnStatus* status_ = nullptr;
  IUnknown* module_ = nullptr;
  IcnFileUse* file_use_ = nullptr;
  IUnknown* contract_table_ = nullptr;
  IcnFieldList* contract_fields_ = nullptr;
  IcnRecord* contract_record_ = nullptr;
  IcnTables* contract_tables_ = nullptr;
  IUnknown* item_table_ = nullptr;
  IcnFieldList* item_fields_ = nullptr;
  IcnRecord* item_record_ = nullptr;
  bool interface_active_ = false;
  bool create_entries_ = false;
  bool batch_keys_wanted_ = false;
  bool server_ready_ = false;
  std::string customer_, contract_, item_;
  short outcome_ = AR_CONTRACT_VALID;
};

// The contracts module ("CN") as its callers see it: the server class, the interfaces of its
// module object and tables, and the results they answer. Operation numbers count
// QueryInterface, AddRef and Release as 0 to 2; QV_UNUSED_SLOT keeps the numbers of the
// operations after a slot no caller uses.
//
// The module keeps its data in the company's files "CNC" (contracts and their items) and "CNT"
// (the receivables entries posted to contracts). A file code is "Active" while contracts are
// installed and the company has its file; tasks register their use of it, which may be for
// themselves alone.
#pragma once

#include <string>
#include <vector>

#include "platform/base/value.h"
#include "platform/modules/com.h"
#include "suite/interfaces/posting.h"

inline constexpr CLSID CLSID_ContractsServer = qv_guid("{A5953B05-72E8-11D0-B5DA-000083225D64}");

inline constexpr IID IID_IcnStatus = qv_guid("{A5953AF3-72E8-11D0-B5DA-000083225D64}");
inline constexpr IID IID_IcnFieldList = qv_guid("{A5953AF4-72E8-11D0-B5DA-000083225D64}");
inline constexpr IID IID_IcnTables = qv_guid("{A5953AF5-72E8-11D0-B5DA-000083225D64}");
inline constexpr IID IID_IcnRecord = qv_guid("{A5953AF6-72E8-11D0-B5DA-000083225D64}");
inline constexpr IID IID_IcnLookup = qv_guid("{A5953AF8-72E8-11D0-B5DA-000083225D64}");
inline constexpr IID IID_IcnValidation = qv_guid("{A5953AF9-72E8-11D0-B5DA-000083225D64}");
inline constexpr IID IID_IcnFileUse = qv_guid("{A5953B02-72E8-11D0-B5DA-000083225D64}");
inline constexpr IID IID_IcnBatch = qv_guid("{A5953B03-72E8-11D0-B5DA-000083225D64}");

// Results besides S_OK. S_FALSE is a plain "no": not found, nothing chosen, another status.
inline constexpr HRESULT CN_E_NOT_AVAILABLE = qv_hresult(0x80040202);   // no such file code, or it is not active
inline constexpr HRESULT CN_E_REFUSED = qv_hresult(0x8004020C);         // another task holds the file for itself
inline constexpr HRESULT CN_E_NOT_REGISTERED = qv_hresult(0x80040222);  // a withdrawal of a use never registered

// File-code statuses (IcnFileUse::HasStatus).
inline constexpr const char* CN_STATUS_ACTIVE = "Active";
inline constexpr const char* CN_STATUS_INACTIVE = "Inactive";

// Tables: table 1 of the module object is the contracts table, table 2 of the contracts table
// the contract-items table.
inline constexpr short CN_TABLE_CONTRACTS = 1;
inline constexpr short CN_TABLE_ITEMS = 2;

// Kinds of lookup list and of validation, with their keys or values in order.
enum : short {
  CN_LOOKUP_CONTRACTS = 1,              // none
  CN_LOOKUP_CUSTOMER_CONTRACTS = 2,     // customer
  CN_LOOKUP_ITEMS = 3,                  // contract
  CN_LOOKUP_CUSTOMER_ITEMS = 4,         // customer, contract
  CN_VALID_CONTRACT = 1,                // contract
  CN_VALID_CUSTOMER_CONTRACT = 2,       // contract, customer
  CN_VALID_ITEM = 3,                    // contract, item
  CN_VALID_CUSTOMER_ITEM = 4,           // contract, item, customer
};

// A posted batch of the receivables module.
struct CContractBatchKey {
  std::string application;
  std::string batch_id;
};
using CContractBatchKeyList = std::vector<CContractBatchKey>;

// What the posting task asks of the module's report of the entries it received.
struct cnReportRequest {
  short report;     // 1: the module reports the batches it confirms
  short print_job;  // the posting run's printer (xp_*), which takes a line per confirmed batch
};

// Whether the server can serve: a company is open and contracts are installed in it.
struct IcnStatus : IUnknown {
  QV_UNUSED_SLOT(3)
  QV_UNUSED_SLOT(4)
  virtual HRESULT Ready() = 0;  // 5

 protected:
  ~IcnStatus() = default;
};

// A task's use of a file code. `exclusive` 1 asks for the file for the task alone, refused
// (CN_E_REFUSED) while another task uses it; `text` names the file in the refusal's message.
struct IcnFileUse : IUnknown {
  QV_UNUSED_SLOT(3)
  // 4 to update its records, 5 to read them; CN_E_NOT_AVAILABLE, CN_E_REFUSED.
  virtual HRESULT Register(short task, const BSTR& code, short variant, short exclusive, const BSTR& text) = 0;
  virtual HRESULT RegisterForReading(short task, const BSTR& code, short variant, short exclusive,
                                     const BSTR& text) = 0;
  QV_UNUSED_SLOT(6)
  // 7 and 8 take back a use of 4 and 5; CN_E_NOT_REGISTERED when the task had none.
  virtual HRESULT Withdraw(short task, const BSTR& code, short variant) = 0;
  virtual HRESULT WithdrawForReading(short task, const BSTR& code, short variant) = 0;
  QV_UNUSED_SLOT(9)
  QV_UNUSED_SLOT(10)
  // 11: S_OK when the task has registered its use of the code.
  virtual HRESULT InUse(short task, const BSTR& code, short variant) = 0;
  // 12: S_OK when the code's status is `status` (CN_STATUS_*), S_FALSE when it is another.
  virtual HRESULT HasStatus(const BSTR& code, const BSTR& status) = 0;

 protected:
  ~IcnFileUse() = default;
};

// The posting batch: a fresh one at every query. Begin needs the file codes "CNC" and "CNT"
// active.
struct IcnBatch : IUnknown {
  // 3: keys_wanted 1 keeps the entries received until the posting confirms their batches
  // (SendKeys); create_entries 0 receives entries without recording them.
  virtual HRESULT Begin(short task, short keys_wanted, short create_entries, short reserved) = 0;
  virtual HRESULT End() = 0;  // 4
  // 5: records the entries of one posted batch against their contracts and items, inside the
  // caller's data-file transaction. CN_E_NOT_AVAILABLE for a contract or item the module does
  // not have (nothing of the call is then kept); E_UNEXPECTED before Begin.
  virtual HRESULT PostEntries(const arCnEntry* entries, int count) = 0;
  QV_UNUSED_SLOT(6) QV_UNUSED_SLOT(7) QV_UNUSED_SLOT(8) QV_UNUSED_SLOT(9) QV_UNUSED_SLOT(10)
  QV_UNUSED_SLOT(11) QV_UNUSED_SLOT(12) QV_UNUSED_SLOT(13) QV_UNUSED_SLOT(14) QV_UNUSED_SLOT(15)
  QV_UNUSED_SLOT(16) QV_UNUSED_SLOT(17) QV_UNUSED_SLOT(18) QV_UNUSED_SLOT(19) QV_UNUSED_SLOT(20)
  QV_UNUSED_SLOT(21) QV_UNUSED_SLOT(22) QV_UNUSED_SLOT(23) QV_UNUSED_SLOT(24) QV_UNUSED_SLOT(25)
  QV_UNUSED_SLOT(26) QV_UNUSED_SLOT(27) QV_UNUSED_SLOT(28) QV_UNUSED_SLOT(29) QV_UNUSED_SLOT(30)
  QV_UNUSED_SLOT(31) QV_UNUSED_SLOT(32) QV_UNUSED_SLOT(33) QV_UNUSED_SLOT(34) QV_UNUSED_SLOT(35)
  QV_UNUSED_SLOT(36) QV_UNUSED_SLOT(37) QV_UNUSED_SLOT(38)
  // 39: the posted batches whose entries are confirmed.
  virtual HRESULT SendKeys(const CContractBatchKeyList& keys, const cnReportRequest* report) = 0;

 protected:
  ~IcnBatch() = default;
};

// A lookup list of contracts or items; S_OK when the user chose one, whose code is then in
// `code`, S_FALSE when not.
struct IcnLookup : IUnknown {
  virtual HRESULT Show(short kind, short key_count, const x_value_def* keys, x_value_def* code) = 0;  // 3

 protected:
  ~IcnLookup() = default;
};

// S_OK when the code exists as the kind asks, S_FALSE when not.
struct IcnValidation : IUnknown {
  virtual HRESULT Validate(short kind, short count, const x_value_def* values) = 0;  // 3

 protected:
  ~IcnValidation() = default;
};

struct IcnTables : IUnknown {
  virtual HRESULT Table(short number, IUnknown** table) = 0;  // 3

 protected:
  ~IcnTables() = default;
};

// The fields of a table's record: only the fields added can be read and set.
struct IcnFieldList : IUnknown {
  virtual HRESULT Add(const BSTR& name) = 0;  // 3; E_INVALIDARG for a field the table lacks

 protected:
  ~IcnFieldList() = default;
};

// A table's record. Read (key 0, exact 1) reads the record whose key fields were set.
struct IcnRecord : IUnknown {
  virtual HRESULT Get(const BSTR& name, x_value_def* value) = 0;        // 3
  virtual HRESULT Set(const BSTR& name, const x_value_def* value) = 0;  // 4
  virtual HRESULT Read(short key, short exact) = 0;                     // 5; S_FALSE: no such record

 protected:
  ~IcnRecord() = default;
};

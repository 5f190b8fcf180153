// Job cost (module code "JC").
//
// This header holds what callers of job cost share with it: answers, the job-cost object's
// interfaces and those of the factories' objects. The exports are typed in jc_exports.h.
#pragma once

#include <string>

#include "platform/base/value.h"
#include "platform/modules/com.h"

// Validation flags.
inline constexpr short JC_VALID = 0x1;
inline constexpr short JC_NO_FURTHER_CHECK = 0x4;  // nothing to check further (no code given)
inline constexpr short JC_FOUND = 0x8;
inline constexpr short JC_NOT_FOUND = 0x10;
inline constexpr short JC_INACTIVE = 0x20;       // found, but inactive or closed
inline constexpr short JC_NOT_TRACKED = 0x40;    // extras or categories are not tracked
inline constexpr short JC_WRONG_LEVEL = 0x400;   // a cost code below the billing group level

// Billing levels of a job (JBILLVL), as QueryJob answers them; 0 for an unknown job.
inline constexpr short JC_BILL_BY_JOB = 1;
inline constexpr short JC_BILL_BY_COST_CODE = 2;
// Code information (QueryJobCodeInfo): which cost codes a job takes. 0 any; 2 only the cost
// codes of the billing group level.
inline constexpr short JC_CODES_ANY = 0;
inline constexpr short JC_CODES_BILLING = 2;

// Field ids of the job and extra tables' ReadField: finance-charge exempt flag, rate type, rate
// (fraction times 1,000,000) and flat amount.
inline constexpr short JC_JOB_FC_FIELDS[4] = {431, 432, 433, 434};
inline constexpr short JC_EXTRA_FC_FIELDS[4] = {189, 190, 191, 192};

// ---- The job-cost object ----------------------------------------------------------------------

inline constexpr CLSID CLSID_JobCost = qv_guid("{D3B2F481-7341-11D2-8A0D-0000A00B04AF}");
inline constexpr IID IID_IjcJob = qv_guid("{4EF668B1-7D6E-11D2-8A19-0000A00B04AF}");
inline constexpr IID IID_IjcLookup = qv_guid("{2F943951-8497-11D2-8A22-0000A00B04AF}");
inline constexpr IID IID_IjcJobEntry = qv_guid("{2A18C471-69C7-11D2-8A01-000000000000}");

// Jobs: their status and the texts entry shows and defaults from.
struct IjcJob : IUnknown {
  // 3: 2 when the job bills through a contract (its lines must name the contract's job), 1
  // for another job, 0 for an unknown one.
  virtual HRESULT CheckJobStatus(short master, const BSTR& job, short* status) = 0;
  // 4: the job's billing level (JC_BILL_BY_*), 0 for an unknown job.
  virtual HRESULT QueryJob(short master, const BSTR& job, short* level) = 0;
  // 5: the job's GL prefix.
  virtual HRESULT GetGlPrefix(short master, const BSTR& job, BSTR* text) = 0;
  // 6: the code information for a billing level (JC_CODES_*).
  virtual HRESULT QueryJobCodeInfo(short level, short* info) = 0;
  // 7: not used by callers.
  virtual HRESULT Slot7() { return E_NOTIMPL; }
  // 8: the job's revenue account; 9: its tax group; 10: its retainage percent times 1,000.
  virtual HRESULT GetRevenueAccount(short master, const BSTR& job, BSTR* text) = 0;
  virtual HRESULT GetTaxGroup(short master, const BSTR& job, BSTR* text) = 0;
  virtual HRESULT GetRetainagePercent(short master, const BSTR& job, double* value) = 0;

 protected:
  ~IjcJob() = default;
};

// Look-ups.
struct IjcLookup : IUnknown {
  // 3: the jobs list (as JC_LIST_JOBS); *chosen 1 when one was chosen. mode 2 lists the jobs of
  // a line that has a contract.
  virtual HRESULT ListJobs(short command_id, short master, x_value_def* value, short field, short reserved,
                           short mode, short* chosen) = 0;

 protected:
  ~IjcLookup() = default;
};

// The job-cost entry logic: the job of one entry line.
struct IjcJobEntry : IUnknown {
  // 3: the job to check is in the panel's field; 4: the job is the text.
  virtual HRESULT SetJobFromPanel(short master, short panel, short field) = 0;
  virtual HRESULT SetJob(short master, const BSTR& job) = 0;
  // 5: the task whose edit list gets the messages (command id, a value of the caller's, the
  // print channel and print id).
  virtual HRESULT SetEditList(short command_id, short value, short print_channel, short print_id) = 0;
  // 6 to 8: not used by callers.
  virtual HRESULT Slot6() { return E_NOTIMPL; }
  virtual HRESULT Slot7() { return E_NOTIMPL; }
  virtual HRESULT Slot8() { return E_NOTIMPL; }
  // 9: checks the job; report shows what is wrong.
  virtual HRESULT Validate(short reserved, short reserved2, short report) = 0;
  // 10: why the last check refused the job ("" when it did not).
  virtual HRESULT GetErrorText(BSTR* text, short reserved) = 0;
  // 11, 12: not used by callers.
  virtual HRESULT Slot11() { return E_NOTIMPL; }
  virtual HRESULT Slot12() { return E_NOTIMPL; }
  // 13: the job checked, formatted; differed tells whether the text given was not in its
  // unformatted form.
  virtual HRESULT FormattedJob(short differed, BSTR* text) = 0;
  // 14: the flags of the last check (JC_VALID ...).
  virtual HRESULT Flags(short* flags) = 0;
  // 15: whether the line has a contract (1 no, 2 yes).
  virtual HRESULT SetContractState(short state) = 0;

 protected:
  ~IjcJobEntry() = default;
};

// ---- The objects of the factories -------------------------------------------------------------
// Slot 0 is the destructor: the caller deletes an object. A code is given as text or, with a
// panel, read from the panel's field when the object validates.

// Checks an extra of a job.
class IjcValidExtra {
 public:
  virtual ~IjcValidExtra() = default;
  virtual void SetFiles(short master_file, short gl_file, short command_id, short flag) = 0;
  virtual void SetPanel(short panel, short field, short flag) = 0;
  virtual void SetJob(const char* job, const char* contract, short flag) = 0;
  virtual void SetExtra(const char* extra) = 0;
  virtual void SetCostCode(const char* cost_code) = 0;
  virtual void SetCategory(const char* category) = 0;
  virtual void SetMessages(short message_flag, short print_channel, short print_id) = 0;
  // Flags: JC_FOUND, JC_VALID, JC_NOT_FOUND ...
  virtual short Validate() = 0;
  // The data-file status of the last look-up.
  virtual short Status() = 0;
  // The module's spelling of the code found last ("" when none was).
  virtual std::string Spelling() = 0;
  // 1 when the module tracks extras.
  virtual short Active() = 0;
};

// Checks a cost code of a job and extra.
class IjcValidPhase {
 public:
  virtual ~IjcValidPhase() = default;
  virtual void SetFiles(short master_file, short gl_file, short command_id, short flag, short flag2) = 0;
  virtual void SetPanel(short panel, short field, short flag, short flag2) = 0;
  virtual void SetJob(const char* job, const char* extra, short flag, short flag2, short flag3) = 0;
  virtual void SetExtra(const char* extra) = 0;
  virtual void SetCostCode(const char* cost_code) = 0;
  virtual void SetCategory(const char* category) = 0;
  virtual void SetMessages(short message_flag, short print_channel, short print_id) = 0;
  // The job's code information (JC_CODES_*): which cost codes it takes.
  virtual void SetCodeInfo(short code_info) = 0;
  // Flags: JC_FOUND, JC_VALID, JC_WRONG_LEVEL, JC_NOT_FOUND ...
  virtual short Validate() = 0;
  virtual short Status() = 0;
  // The module's spelling of the cost code found last, formatted when asked.
  virtual std::string Spelling(short formatted) = 0;
  virtual short Active() = 0;
};

// The job table: open (0 opened), find a job (0 found), read a field by its id.
class IjcmJobTable {
 public:
  virtual ~IjcmJobTable() = default;
  virtual short Open(short flag, short command_id) = 0;
  virtual short Find(const char* job) = 0;
  virtual void ReadField(short field_id, x_value_def* value, short flag) = 0;
};

// The extra table: open, find a job's extra, read a field by its id.
class IjcmExtraTable {
 public:
  virtual ~IjcmExtraTable() = default;
  virtual short Open(short flag, short command_id) = 0;
  virtual short Find(const char* job, const char* extra) = 0;
  virtual void ReadField(short field_id, x_value_def* value, short flag) = 0;
};

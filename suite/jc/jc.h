// Job cost (module code "JC"): jobs, their extras, cost codes and cost categories with their
// status, GL prefix, tax group and revenue account, the billings posted from receivables, and
// the job-cost object that entry tasks talk to. Its data is the job-cost master file
// (file-control code "JCM") in the company database.
//
// Callers bind the exports by name (zd_function_address; bind with decltype(&NAME)) and create
// the job-cost object by its class id. Codes are stored unformatted (job format 16, cost-code
// format 18); every export takes a code as typed and compares it unformatted, without regard to
// case.
#pragma once

#include "platform/base/value.h"
#include "platform/modules/com.h"
#include "suite/arcommon/arcommon.h"
#include "suite/arcommon/posting.h"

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
// Each class answers as an absent module would (the binding hands out one of these when the
// export is missing); the module's objects derive from them. The caller deletes the object.

// Checks an extra of a job.
class IjcValidExtra {
 public:
  virtual ~IjcValidExtra() = default;
  virtual void Reset(short /*master*/, short /*command_id*/, short /*panel*/, short /*field*/) {}
  // The job and the extra, as text or (text null) from a panel's field.
  virtual void SetJob(const char* /*job*/, short /*panel*/, short /*field*/) {}
  virtual void SetExtra(const char* /*extra*/, short /*panel*/, short /*field*/) {}
  virtual void SetMaster(short /*master*/) {}
  virtual void SetMessages(short /*report*/) {}
  virtual void SetRequired(short /*required*/) {}
  virtual void SetEditList(short /*print_channel*/, short /*print_id*/, short /*command_id*/) {}
  // Flags: JC_FOUND, JC_VALID, JC_NOT_FOUND ...
  virtual short Validate() { return 0; }
  // The data-file status of the last look-up.
  virtual short Status() { return 0; }
  // The module's spelling of the extra checked last.
  virtual const char* Spelling() { return ""; }
  // 1 when the module tracks extras.
  virtual short Used() { return 1; }
};

// Checks a cost code of a job and extra.
class IjcValidPhase {
 public:
  virtual ~IjcValidPhase() = default;
  virtual void Reset(short /*master*/, short /*command_id*/, short /*panel*/, short /*field*/, short /*code_info*/) {}
  virtual void SetJob(const char* /*job*/, const char* /*extra*/, short /*panel*/, short /*field*/) {}
  // The cost code, as text or (text null) from a panel's field.
  virtual void SetPhase(const char* /*job*/, const char* /*extra*/, const char* /*phase*/, short /*panel*/, short /*field*/) {}
  virtual void SetMaster(short /*master*/) {}
  virtual void SetMessages(short /*report*/) {}
  virtual void SetRequired(short /*required*/) {}
  virtual void SetEditList(short /*print_channel*/, short /*print_id*/, short /*command_id*/) {}
  virtual void SetCodeInfo(short /*code_info*/) {}
  // Flags: JC_FOUND, JC_VALID, JC_WRONG_LEVEL, JC_NOT_FOUND ...
  virtual short Validate() { return 0; }
  virtual short Status() { return 0; }
  // The module's spelling of the cost code checked last; formatted when asked.
  virtual const char* Spelling(short /*formatted*/) { return ""; }
  virtual short Used() { return 1; }
};

// The job table: open (0 opened), find a job (0 found), read a field by its id.
class IjcmJobTable {
 public:
  virtual ~IjcmJobTable() = default;
  virtual short Open(short /*reserved*/, short /*command_id*/) { return 0; }
  virtual short Find(const char* /*job*/) { return 0; }
  virtual void ReadField(short /*field_id*/, x_value_def* /*value*/, short /*reserved*/) {}
};

// The extra table: open, find a job's extra, read a field by its id.
class IjcmExtraTable {
 public:
  virtual ~IjcmExtraTable() = default;
  virtual short Open(short /*reserved*/, short /*command_id*/) { return 0; }
  virtual short Find(const char* /*job*/, const char* /*extra*/) { return 0; }
  virtual void ReadField(short /*field_id*/, x_value_def* /*value*/, short /*reserved*/) {}
};

extern "C" {

// Opens the master file: 0 (request->file set), 3 when the company has no job cost. With
// create 1 an absent file is made (the module's set-up).
short JC_OPEN_MASTER_FILE(arFileOpenRequest* request, short create);
// The field number of the position-th field of header (kind 1) or record type (kind 2) n. Header
// 2 is the control header: field 5 holds 1 when cost categories are used, field 6 holds 2 when
// extras are tracked.
short JCM_NUM(short file, short kind, short n, short position);
// Reads the control header (header 2) into the file's buffer: 0, or the data-file status.
short JC_RD_CNTL_HEADER(short command_id, short file, short reserved);

// Lists of the active codes: a choice goes into *value and into field `field` of the active
// window; 1 when chosen. Cost codes of code information JC_CODES_BILLING are those of the
// billing level only.
short JC_LIST_JOBS(short command_id, short file, x_value_def* value, short field, short reserved);
short JC_LIST_EXTRAS(short command_id, short file, const char* job, x_value_def* value, short field);
short JC_LIST_PHASES(arJcUpdateContext* context, const char* job, const char* extra, x_value_def* value,
                     short field, short code_info);
short JC_LIST_CATEGORIES(arJcUpdateContext* context, const char* job, const char* extra, const char* phase,
                         x_value_def* value, short field, short reserved);

// Validations: the code from the panel's field, or with panel 0 from text (the job and cost
// code) or the context (the extra and category); the job, extra and cost code a code belongs to
// from the context. Flags as above; a found code leaves its record in the file's buffer and its
// spelling in text (the extra's in context->extra). report 1 shows what is wrong.
short JC_VALID_JOB(arJcUpdateContext* context, short panel, short field, short gl_file, short report, short reserved,
                   char* text /* AR_CODE_LEN */, short reserved2);
short JC_VALID_PHASE(arJcUpdateContext* context, short panel, short field, short gl_file, short report,
                     short code_info, char* text /* AR_COST_CODE_LEN */, short reserved, short reserved2);
short JC_VALID_EXTRA(arJcUpdateContext* context, short panel, short field, short report, short reserved,
                     short reserved2);
short JC_VALID_CATEGORY(arJcUpdateContext* context, short panel, short field, short report, short reserved);

// Descriptions, or "<16F> not found" (extra 15, cost code 18, category 12) with the terms replaced.
void JC_GET_JOB_DESCRIPTION(short file, const char* job, x_value_def* text);
void JC_GET_EXTRA_DESCRIPTION(short file, const char* job, const char* extra, x_value_def* text);
void JC_GET_PHASE_DESCRIPTION(short file, const char* job, const char* extra, const char* phase, x_value_def* text);
void JC_GET_CATEGORY_DESCRIPTION(short file, const char* job, const char* extra, const char* phase,
                                 const char* category, x_value_def* text);
// The cost account of the context's job, extra and cost code (the cost code's, else the module's
// default) into account (size bytes): 1 with an account, 0 when there is none.
short JC_GET_COST_ACCOUNT(arJcUpdateContext* context, char* account, short size, short reserved);

// Updates, as the general ledger's (gl.h): Init 1 ready, 2 cannot take entries now (the reason
// was shown), 4 unusable context; billings arrive through JC_POST_AR_ENTRIES inside the poster's
// transaction; Update records the run (1); Term ends it.
short JC_INIT_UPDATE(arJcUpdateContext* context);
short JC_UPDATE(arJcUpdateContext* context, short reserved1, short reserved2, short reserved3, short reserved4,
                short reserved5);
void JC_TERM_UPDATE(arJcUpdateContext* context);
// The private posting interface of the AR common library (posting.h): 0 written (entries and the
// billed-to-date totals of their jobs, extras and cost codes); otherwise a data-file status and
// nothing is written (an unknown job, extra or cost code, an amount that is not whole cents).
short JC_POST_AR_ENTRIES(arJcUpdateContext* context, const arJcEntry* entries, int count);

// The factories: a new object, deleted by the caller.
IjcValidExtra* x_jc_new_valid_extra();
IjcValidPhase* x_jc_new_valid_phase();
IjcmJobTable* x_jc_new_jcm_job_interface();
IjcmExtraTable* x_jc_new_jcm_extra_interface();

}  // extern "C"

// Sibling modules: loading and releasing them, and calling their exports by name.
//
// Each export the module calls has one binding of the same name and of the export's own type
// (suite/interfaces), called as the export would be. Its first call looks the export up in the
// loaded module (zd_function_address) and keeps the address; while the module or the export is
// absent it answers the export's "missing" value without calling anything, and looks again at
// its next call. Releasing a module forgets every address found in it. The bindings live in
// their own namespace, so that they never take the place of the modules' own exports of the
// same names inside the process.
#pragma once

#include <vector>

#include "platform/base/value.h"
#include "platform/modules/com.h"
#include "platform/modules/object_id.h"
#include "suite/interfaces/ar_exports.h"
#include "suite/interfaces/gl_exports.h"
#include "suite/interfaces/jc_exports.h"
#include "suite/interfaces/tx_exports.h"

// --- modules ---------------------------------------------------------------------------------

// A sibling module as the module binds it: its code, the flag its release reports, the handle of
// the load this module holds (null while not loaded) and the addresses found in it.
class arSiblingModule {
 public:
  arSiblingModule(const char* code, unsigned release_flag) : code_(code), release_flag_(release_flag) {}
  arSiblingModule(const arSiblingModule&) = delete;
  arSiblingModule& operator=(const arSiblingModule&) = delete;

  // zd_load_dll for the module: 1 loaded, anything else not loaded. A module this module holds
  // loaded already answers 1 without a second load, so that one release always undoes it.
  short Load(const char* caller_code, const char* target_code, const char* minimum_version);
  // Forgets every export address, then releases the load this module holds, if any.
  void Release();
  const char* Code() const { return code_; }

  // An export's cache entry; its address is looked up while it is null.
  class Export {
   public:
    Export(arSiblingModule& module, const char* name);
    void* Address();
    const arSiblingModule& Module() const { return module_; }
    const char* Name() const { return name_; }

   private:
    arSiblingModule& module_;
    const char* name_;
    void* address_ = nullptr;
    friend class arSiblingModule;
  };

 private:
  const char* code_;
  unsigned release_flag_;
  void* handle_ = nullptr;
  std::vector<Export*> exports_;
};

// Load (caller code, target code, minimum version): 1 loaded, any other value not loaded.
// Release: forgets the module's exports and releases it; nothing when it is not loaded.
short ar_load_ar_common_module(const char* caller_code, const char* target_code, const char* minimum_version);
short ar_load_cm_module(const char* caller_code, const char* target_code, const char* minimum_version);
short ar_load_tx_module(const char* caller_code, const char* target_code, const char* minimum_version);
short ar_load_jc_module(const char* caller_code, const char* target_code, const char* minimum_version);
short ar_load_gl_module(const char* caller_code, const char* target_code, const char* minimum_version);
void ar_release_ar_common_module();
void ar_release_cm_module();
void ar_release_tx_module();
void ar_release_jc_module();
void ar_release_gl_module();

// The file number an opener of a sibling module gave: the request's file when the opener
// answered 0 and named a file, else 0. A missing GL, TX, JC or standard-file opener answers 0
// without a file, so callers take a file as open only when this is not 0.
short ar_opened_file(short status, const arFileOpenRequest& request);

// --- interface objects of loaded modules -------------------------------------------------------

// Answers of ar_get_interface_object.
enum : short {
  AR_OBJECT_OK = 0,
  AR_OBJECT_NO_MODULE = 1,
  AR_OBJECT_NO_FACTORY = 2,
  AR_OBJECT_NO_INTERFACE = 3,
  AR_OBJECT_NOT_MADE = 4,
};

// Makes the object of `object` and answers its interface `wanted` in *out: the object itself for
// the default interface, otherwise what the object hands out for `wanted` (the object is given
// back when it refuses).
short ar_get_interface_object(const qvpoObjectID& object, const qvpoInterfaceID& wanted, void** out);

// The class object of cash management (its export _qvcmdllgetclassobject, looked up at every
// call); CLASS_E_CLASSNOTAVAILABLE when the export is missing.
HRESULT ar_cm_get_class_object(REFCLSID clsid, REFIID iid, void** out);

// --- exports ------------------------------------------------------------------------------------
// X(module, name, answer) for every export the module calls. The binding `name` has the export's
// type, name_fn (suite/interfaces), and answers `answer` while the export is missing:
//   a value;
//   nothing: the export answers nothing;
//   make<Class>: a new object of a class that does nothing (the job-cost factories): its setters
//     do nothing, Validate and Status answer 0, the spelling is empty and Active answers 1 (the
//     job-cost tables answer 0 and read nothing). The caller deletes it as it would a real one;
//   no_account: the account is emptied, and the answer is 1;
//   posting_needs(update, posting): an update's init export. While the interface from AR to the
//     module is on, posting through it needs the init, update and private posting exports; when
//     the module lacks one, posting stops (4) and the user is told why, even if the init export
//     is there. While the interface is off a missing init export answers 1.
#define AR_BOUND_EXPORTS(X)                                                          \
  X(ar_common, AR_OPEN_MASTER_FILE, 1)                                               \
  X(ar_common, AR_OPEN_VIEW_FILE, 1)                                                 \
  X(ar_common, AR_OPEN_ACTIVITY_FILE, 1)                                             \
  X(ar_common, AR_OPEN_TRANSACTION_FILE, 1)                                          \
  X(ar_common, AR_OPEN_STANDARD_FILE, 0)                                             \
  X(ar_common, AR_UPDATE_ARA_INFORMATION, 1)                                         \
  X(ar_common, AR_READ_ACTIVITY_INFORMATION, 1)                                      \
  X(ar_common, AR_FREE_ACTIVITY_TRANSACTIONS, nothing)                               \
  X(ar_common, ADDBALANCEANDZERODISTRIBUTIONS, nothing)                              \
  X(ar_common, ar_reverse_tran_sign, nothing)                                        \
  X(ar_common, AR_PROCESS_TRANSACTIONS, 0)                                           \
  X(ar_common, AR_CHECK_AND_COMPUTE_TAXABLE, 0)                                      \
  X(ar_common, AR_VALIDATE_DATE, true)                                               \
  X(ar_common, AR_USING_FINCHG, 1)                                                   \
  X(ar_common, AR_USING_TAXES, 1)                                                    \
  X(ar_common, AR_GET_SETTINGS_VALUE, 1)                                             \
  X(ar_common, AR_NEXT_INVOICE_ID, 1)                                                \
  X(ar_common, AR_UPDATE_INVOICE_ID, 1)                                              \
  X(ar_common, AR_ROLLBACK_INVOICE_ID, 1)                                            \
  X(ar_common, AR_DUPLICATE_INVOICE, 2)                                              \
  X(ar_common, AR_LIST_CUSTOMERS, 0)                                                 \
  X(ar_common, AR_LIST_CONTACTS, 0)                                                  \
  X(ar_common, AR_LIST_CONTACTS_BY_CUSTOMER, 0)                                      \
  X(ar_common, AR_LIST_CONTACTS_BY_TYPE, 0)                                          \
  X(ar_common, AR_VALID_CUSTOMER, 0)                                                 \
  X(ar_common, AR_VALID_CONTACT, 0)                                                  \
  X(ar_common, AR_GET_CUSTOMER_NAME, nothing)                                        \
  X(ar_common, AR_GET_CONTACT_NAME, nothing)                                         \
  X(ar_common, AR_SETUP_CUST_CORRESPONDENCE, nothing)                                \
  X(ar_common, AR_INIT_POST, 1)                                                      \
  X(ar_common, AR_PRINT_RECAP, nothing)                                              \
  X(ar_common, AR_POST, 0)                                                           \
  X(ar_common, AR_TERM_POST, nothing)                                                \
  X(ar_common, AR_FREE_RECAP_INFO, nothing)                                          \
  X(ar_common, AR_INIT_START_END_WRITES, nothing)                                    \
  X(ar_common, AR_START_WRITES_ADD_FILE, nothing)                                    \
  X(ar_common, AR_START_WRITES, nothing)                                             \
  X(ar_common, AR_START_END_DISPATCH, nothing)                                       \
  X(ar_common, AR_TERM_START_END_WRITES, nothing)                                    \
  X(ar_common, AR_IO_ERROR_TEXT, nothing)                                            \
  X(general_ledger, GL_OPEN_MASTER_FILE, 0)                                          \
  X(general_ledger, GLM_NUM, 0)                                                      \
  X(general_ledger, GL_LIST_ACCOUNTS, 1)                                             \
  X(general_ledger, GL_VALID_ACCOUNT, 1)                                             \
  X(general_ledger, GL_LIST_JOURNALS, 1)                                             \
  X(general_ledger, GL_LIST_SECTIONS, 1)                                             \
  X(general_ledger, GL_VALID_JOURNAL, 1)                                             \
  X(general_ledger, GL_VALID_SECTION, 1)                                             \
  X(general_ledger, GL_INIT_UPDATE, posting_needs("GL_UPDATE", AR_GL_POSTING_EXPORT)) \
  X(general_ledger, GL_UPDATE, 1)                                                    \
  X(general_ledger, GL_TERM_UPDATE, nothing)                                         \
  X(job_cost, JC_OPEN_MASTER_FILE, 0)                                                \
  X(job_cost, JCM_NUM, 0)                                                            \
  X(job_cost, JC_RD_CNTL_HEADER, 0)                                                  \
  X(job_cost, JC_LIST_JOBS, 1)                                                       \
  X(job_cost, JC_LIST_EXTRAS, 1)                                                     \
  X(job_cost, JC_LIST_PHASES, 1)                                                     \
  X(job_cost, JC_LIST_CATEGORIES, 1)                                                 \
  X(job_cost, JC_VALID_JOB, 1)                                                       \
  X(job_cost, JC_VALID_PHASE, 1)                                                     \
  X(job_cost, JC_VALID_EXTRA, 1)                                                     \
  X(job_cost, JC_VALID_CATEGORY, 1)                                                  \
  X(job_cost, JC_GET_JOB_DESCRIPTION, nothing)                                       \
  X(job_cost, JC_GET_EXTRA_DESCRIPTION, nothing)                                     \
  X(job_cost, JC_GET_PHASE_DESCRIPTION, nothing)                                     \
  X(job_cost, JC_GET_CATEGORY_DESCRIPTION, nothing)                                  \
  X(job_cost, JC_GET_COST_ACCOUNT, no_account)                                       \
  X(job_cost, JC_INIT_UPDATE, posting_needs("JC_UPDATE", AR_JC_POSTING_EXPORT))      \
  X(job_cost, JC_UPDATE, 1)                                                          \
  X(job_cost, JC_TERM_UPDATE, nothing)                                               \
  X(job_cost, x_jc_new_valid_extra, make<NoValidExtra>)                              \
  X(job_cost, x_jc_new_valid_phase, make<NoValidPhase>)                              \
  X(job_cost, x_jc_new_jcm_job_interface, make<NoJobTable>)                          \
  X(job_cost, x_jc_new_jcm_extra_interface, make<NoExtraTable>)                      \
  X(tax, TX_OPEN_MASTER_FILE, 0)                                                     \
  X(tax, TXM_NUM, 0)                                                                 \
  X(tax, TX_GET_TAX_GROUP, nothing)                                                  \
  X(tax, TX_VALID_TAX, 1)                                                            \
  X(tax, TX_VALID_TAX_GROUP, 1)                                                      \
  X(tax, TX_LIST_TAX_GROUPS, 1)                                                      \
  X(tax, TX_SETUP_TAX, nothing)                                                      \
  X(tax, TX_SETUP_TAX_GROUP, nothing)

inline namespace ar_binding {

#define AR_DECLARE_BINDING(module, name, answer) extern name##_fn& name;
AR_BOUND_EXPORTS(AR_DECLARE_BINDING)
#undef AR_DECLARE_BINDING

}  // namespace ar_binding

// Sibling modules: loading and releasing them, and calling their exports by name.
//
// Each export the module calls has one binding function of the same name. Its first call looks
// the export up in the loaded module (zd_function_address) and keeps the address; while the
// module or the export is absent it answers the export's "missing" value without calling
// anything, and looks again at its next call. Releasing a module forgets every address found in
// it. The binding functions live in their own namespace, so that they never take the place of
// the modules' own exports of the same names inside the process.
#pragma once

#include <string>
#include <vector>

#include "platform/base/value.h"
#include "platform/modules/com.h"
#include "platform/modules/object_id.h"
#include "suite/arcommon/wire.h"
#include "suite/jc/jc_types.h"
#include "suite/tx/tx_types.h"

class qvTask;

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

// --- job-cost objects ---------------------------------------------------------------------------
// The interfaces are job cost's (suite/jc/jc_types.h). When job cost lacks a factory, the binding
// makes an object that does nothing: its setters do nothing, Validate and Status answer 0,
// ErrorText is empty and Active answers 1 (the job-cost tables answer 0 and read nothing). The
// caller deletes it as it would a real one.

// --- exports ------------------------------------------------------------------------------------
// Arguments as the modules take them; the comment gives the answer when the export is missing.

inline namespace ar_binding {

// The AR common library (module "AR").
short AR_OPEN_MASTER_FILE(arFileOpenRequest* request, short flag, short reserved);       // 1
short AR_OPEN_VIEW_FILE(arFileOpenRequest* request, short flag, short reserved);         // 1
short AR_OPEN_ACTIVITY_FILE(arFileOpenRequest* request, short history, short reserved);  // 1
short AR_OPEN_TRANSACTION_FILE(arFileOpenRequest* request, short flag, short reserved);  // 1
short AR_OPEN_STANDARD_FILE(arFileOpenRequest* request, short flag, short reserved);     // 0
short AR_UPDATE_ARA_INFORMATION(arActivityInfo* context, short reserved, void* edit_list,
                                short built_from_items, short reserved2);                 // 1
short AR_READ_ACTIVITY_INFORMATION(arActivityInfo* context);                            // 1
void AR_FREE_ACTIVITY_TRANSACTIONS(arActivityNode** list, short with_nodes);
void ADDBALANCEANDZERODISTRIBUTIONS(arActivityInfo* context, short reserved, short reserved2);
void ar_reverse_tran_sign(arTransactionNode* first);
short AR_PROCESS_TRANSACTIONS(short transaction_file, arActivityInfo* context, short reserved,
                              short reserved2);                                         // 0
// text holds AR_TAX_ID_LIST_LEN bytes; check_only 1 leaves the lines as they are. Missing: 0.
short AR_CHECK_AND_COMPUTE_TAXABLE(arTransactionNode* first, short tax_file, char* text, short check_only);
// The date by value; missing: true.
bool AR_VALIDATE_DATE(short master_file, x_date_type date);
short AR_USING_FINCHG(short master_file, short reserved);  // 1
short AR_USING_TAXES(short master_file, short reserved);   // 1
short AR_GET_SETTINGS_VALUE(short master_file, const char* field, x_value_def* value, short reserved);  // 1
short AR_NEXT_INVOICE_ID(short master_file, char* invoice);           // 1
short AR_UPDATE_INVOICE_ID(short master_file, const char* invoice);   // 1
short AR_ROLLBACK_INVOICE_ID(short master_file, const char* invoice);  // 1
// The invoice number is the caller's own copy, released after the call; missing: 2.
short AR_DUPLICATE_INVOICE(qvTask* task, short activity_file, short history_activity_file, std::string invoice);
short AR_LIST_CUSTOMERS(short command_id, short panel, x_value_def* value, short field, short reserved);  // 0
short AR_LIST_CONTACTS(short command_id, short panel, x_value_def* value, short field, short reserved);   // 0
short AR_LIST_CONTACTS_BY_CUSTOMER(short command_id, short panel, const char* customer, x_value_def* value,
                                   short field, short reserved);  // 0
short AR_LIST_CONTACTS_BY_TYPE(short command_id, short standard_file, const char* customer, short reserved,
                               short field, short reserved2);     // 0
short AR_VALID_CUSTOMER(short master_file, short panel, short field, void* reserved, short message_flag,
                        short report, char* text, short reserved2, short reserved3);  // 0
short AR_VALID_CONTACT(short standard_file, short panel, short field, void* reserved, short message_flag,
                       short report, char* text);                                     // 0
void AR_GET_CUSTOMER_NAME(short master_file, const char* customer, x_value_def* name);
void AR_GET_CONTACT_NAME(short standard_file, const char* contact, x_value_def* name);
void AR_SETUP_CUST_CORRESPONDENCE(short command_id);
short AR_INIT_POST(arActivityInfo* context);  // 1
void AR_PRINT_RECAP(arActivityInfo* context, void* recap);
short AR_POST(arActivityInfo* context, arJcUpdateContext* jc, arGlUpdateContext* gl, void* contracts_batch,
              void* cash_management);  // 0
void AR_TERM_POST(arActivityInfo* context);
void AR_FREE_RECAP_INFO(arActivityInfo* context);
void AR_INIT_START_END_WRITES(arStartEndWrites* writes);
void AR_START_WRITES_ADD_FILE(arStartEndWrites* writes, short file);
void AR_START_WRITES(arStartEndWrites* writes);
void AR_START_END_DISPATCH(arStartEndWrites* writes);
void AR_TERM_START_END_WRITES(arStartEndWrites* writes);
void AR_IO_ERROR_TEXT(short status, char* text);

// The general ledger (module "GL").
short GL_OPEN_MASTER_FILE(arFileOpenRequest* request, short flag, short reserved);  // 0, no file
short GLM_NUM(short master_file, short kind, short type, short position);           // 0
short GL_LIST_ACCOUNTS(short command_id, short panel, x_value_def* value, short field, short kinds,
                       short flag);  // 1
short GL_VALID_ACCOUNT(arGlUpdateContext* context, short panel, short field, const char* account,
                       short flag, short flag2, short* status);  // 1
// Missing while the AR-GL interface is on: posting stops (4) and the user is told why.
short GL_INIT_UPDATE(arGlUpdateContext* context);  // 1
short GL_UPDATE(arGlUpdateContext* context);       // 1
void GL_TERM_UPDATE(arGlUpdateContext* context);

// Job cost (module "JC").
short JC_OPEN_MASTER_FILE(arFileOpenRequest* request, short flag);  // 0, no file
short JCM_NUM(short master_file, short kind, short type, short position);  // 0
short JC_RD_CNTL_HEADER(short command_id, short master_file, short reserved);  // 0
short JC_LIST_JOBS(short command_id, short panel, x_value_def* value, short field, short reserved);  // 1
short JC_LIST_EXTRAS(short command_id, short panel, const char* job, x_value_def* value, short field);  // 1
short JC_LIST_PHASES(arJcUpdateContext* context, const char* job, const char* extra, x_value_def* value,
                     short field, short code_info);  // 1
short JC_LIST_CATEGORIES(arJcUpdateContext* context, const char* job, const char* extra, const char* cost_code,
                         x_value_def* value, short field, short flag);  // 1
short JC_VALID_JOB(arJcUpdateContext* context, short panel, short field, short gl_file, short message_flag,
                   short flag, char* text, short flag2);  // 1
short JC_VALID_PHASE(arJcUpdateContext* context, short panel, short field, short gl_file, short message_flag,
                     short code_info, char* text, short reserved, short flag);  // 1
short JC_VALID_EXTRA(arJcUpdateContext* context, short panel, short field, short message_flag, short flag,
                     short flag2);  // 1
short JC_VALID_CATEGORY(arJcUpdateContext* context, short panel, short field, short message_flag,
                        short flag);  // 1
void JC_GET_JOB_DESCRIPTION(short master_file, const char* job, x_value_def* text);
void JC_GET_EXTRA_DESCRIPTION(short master_file, const char* job, const char* extra, x_value_def* text);
void JC_GET_PHASE_DESCRIPTION(short master_file, const char* job, const char* extra, const char* cost_code,
                              x_value_def* text);
void JC_GET_CATEGORY_DESCRIPTION(short master_file, const char* job, const char* extra, const char* cost_code,
                                 const char* category, x_value_def* text);
// Empties the account first, so that a missing export leaves it empty; missing: 1.
short JC_GET_COST_ACCOUNT(arJcUpdateContext* context, char* account, short size, short flag);
// Missing while the AR-JC interface is on: posting stops (4) and the user is told why.
short JC_INIT_UPDATE(arJcUpdateContext* context);  // 1
short JC_UPDATE(arJcUpdateContext* context, short, short, short, short, short);  // 1
void JC_TERM_UPDATE(arJcUpdateContext* context);

// Tax (module "TX").
short TX_OPEN_MASTER_FILE(arFileOpenRequest* request, short flag, short reserved);  // 0, no file
short TXM_NUM(short master_file, short kind, short type, short position);           // 0
void TX_GET_TAX_GROUP(short master_file, txTaxGroup* group);
short TX_VALID_TAX(txRequest* request, short panel, short field, short flag);          // 1
short TX_VALID_TAX_GROUP(txRequest* request, short panel, short field, short flag);    // 1
short TX_LIST_TAX_GROUPS(short command_id, short panel, x_value_def* value, short field);  // 1
void TX_SETUP_TAX(short application, short task);
void TX_SETUP_TAX_GROUP(short application, short task);

// Job-cost factories; missing: a new do-nothing object.
IjcValidExtra* x_jc_new_valid_extra();
IjcValidPhase* x_jc_new_valid_phase();
IjcmJobTable* x_jc_new_jcm_job_interface();
IjcmExtraTable* x_jc_new_jcm_extra_interface();

}  // namespace ar_binding

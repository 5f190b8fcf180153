#include "app/binding.h"

#include <dlfcn.h>

#include <initializer_list>

#include <fmt/format.h>

#include "app/constants.h"
#include "platform/base/fatal.h"
#include "platform/control/control.h"
#include "platform/modules/modules.h"
#include "platform/ui/message_box.h"
#include "suite/arcommon/posting.h"

namespace {

arSiblingModule ar_common("AR", 0x800);
arSiblingModule cash_management(ar_cm_module_code.data(), 0x2);
arSiblingModule tax("TX", 0x40);
arSiblingModule job_cost("JC", 0x8);
arSiblingModule general_ledger("GL", 0x4);

using Export = arSiblingModule::Export;

// Calls an export of type Fn at address, or answers missing when there is none.
template <class Fn>
struct Call;

template <class R, class... P>
struct Call<R(P...)> {
  static R Or(void* address, R missing, P... args) {
    return address ? reinterpret_cast<R (*)(P...)>(address)(args...) : missing;
  }
};

template <class... P>
struct Call<void(P...)> {
  static void Run(void* address, P... args) {
    if (address) reinterpret_cast<void (*)(P...)>(address)(args...);
  }
};

// Posting through an interface that is on needs the module's update exports and the private
// posting export the AR common library hands each batch to: without them the entries would be
// posted in receivables while the other module gets nothing. Answers the
// first of the exports the module lacks, or null.
const char* missing_update_export(const arSiblingModule& module, std::initializer_list<const char*> names) {
  if (zc_interface_active("AR", module.Code()) == 0) return nullptr;
  for (const char* name : names) {
    if (!zd_function_address(module.Code(), name)) return name;
  }
  return nullptr;
}

// Stops posting (the answer 4 of an init-update export) and tells the user why.
short stop_posting(const arSiblingModule& module, const char* name) {
  const std::string text = fmt::format(
      "Entries cannot be posted: the interface from AR to {} is on, but module {} is not loaded or "
      "lacks {}.  Nothing was posted.",
      module.Code(), module.Code(), name);
  x_log("AR", text);
  xw_wr_message(0, XW_MSG_STOP, text.c_str(), 0);
  return 4;
}

// The do-nothing job-cost objects.
class NoValidExtra final : public IjcValidExtra {
 public:
  void SetFiles(short, short, short, short) override {}
  void SetPanel(short, short, short) override {}
  void SetJob(const char*, const char*, short) override {}
  void SetExtra(const char*) override {}
  void SetCostCode(const char*) override {}
  void SetCategory(const char*) override {}
  void SetMessages(short, short, short) override {}
  short Validate() override { return 0; }
  short Status() override { return 0; }
  std::string Spelling() override { return {}; }
  short Active() override { return 1; }
};

class NoValidPhase final : public IjcValidPhase {
 public:
  void SetFiles(short, short, short, short, short) override {}
  void SetPanel(short, short, short, short) override {}
  void SetJob(const char*, const char*, short, short, short) override {}
  void SetExtra(const char*) override {}
  void SetCostCode(const char*) override {}
  void SetCategory(const char*) override {}
  void SetMessages(short, short, short) override {}
  void SetCodeInfo(short) override {}
  short Validate() override { return 0; }
  short Status() override { return 0; }
  std::string Spelling(short) override { return {}; }
  short Active() override { return 1; }
};

class NoJobTable final : public IjcmJobTable {
 public:
  short Open(short, short) override { return 0; }
  short Find(const char*) override { return 0; }
  void ReadField(short, x_value_def*, short) override {}
};

class NoExtraTable final : public IjcmExtraTable {
 public:
  short Open(short, short) override { return 0; }
  short Find(const char*, const char*) override { return 0; }
  void ReadField(short, x_value_def*, short) override {}
};

// A job-cost factory's object, or a new do-nothing one when job cost lacks the factory.
template <class Interface, class Nothing>
Interface* make_or_nothing(Export& bound) {
  if (auto* factory = reinterpret_cast<Interface* (*)()>(bound.Address())) return factory();
  return new Nothing;
}

}  // namespace

// ---- modules ----------------------------------------------------------------------------------

short arSiblingModule::Load(const char* caller_code, const char* target_code, const char* minimum_version) {
  if (handle_) return ZD_LOADED;
  return zd_load_dll(code_, minimum_version, caller_code, target_code, &handle_);
}

void arSiblingModule::Release() {
  for (Export* entry : exports_) entry->address_ = nullptr;
  if (handle_) zd_release_dll(code_, release_flag_, &handle_);
}

arSiblingModule::Export::Export(arSiblingModule& module, const char* name) : module_(module), name_(name) {
  module_.exports_.push_back(this);
}

void* arSiblingModule::Export::Address() {
  if (!address_) address_ = zd_function_address(module_.code_, name_);
  return address_;
}

short ar_load_ar_common_module(const char* caller_code, const char* target_code, const char* minimum_version) {
  return ar_common.Load(caller_code, target_code, minimum_version);
}
short ar_load_cm_module(const char* caller_code, const char* target_code, const char* minimum_version) {
  return cash_management.Load(caller_code, target_code, minimum_version);
}
short ar_load_tx_module(const char* caller_code, const char* target_code, const char* minimum_version) {
  return tax.Load(caller_code, target_code, minimum_version);
}
short ar_load_jc_module(const char* caller_code, const char* target_code, const char* minimum_version) {
  return job_cost.Load(caller_code, target_code, minimum_version);
}
short ar_load_gl_module(const char* caller_code, const char* target_code, const char* minimum_version) {
  return general_ledger.Load(caller_code, target_code, minimum_version);
}
void ar_release_ar_common_module() { ar_common.Release(); }
void ar_release_cm_module() { cash_management.Release(); }
void ar_release_tx_module() { tax.Release(); }
void ar_release_jc_module() { job_cost.Release(); }
void ar_release_gl_module() { general_ledger.Release(); }

short ar_opened_file(short status, const arFileOpenRequest& request) {
  return status == 0 && request.file > 0 ? request.file : 0;
}

// ---- interface objects --------------------------------------------------------------------------

short ar_get_interface_object(const qvpoObjectID& object, const qvpoInterfaceID& wanted, void** out) {
  *out = nullptr;
  void* factory = nullptr;
  if (object.kind == 0) {
    void* module = xdll_dll_loaded(std::string(object.module).c_str());
    if (!module) return AR_OBJECT_NO_MODULE;
    factory = xdll_get_function(module, std::string(object.factory).c_str());
  } else if (object.kind == 1) {
    // Only a library that is loaded already: RTLD_NOLOAD finds it without loading it, and the
    // reference it adds is given back at once, leaving the library to its owner.
    void* library = dlopen(std::string(object.module).c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!library) return AR_OBJECT_NO_MODULE;
    factory = dlsym(library, std::string(object.factory).c_str());
    dlclose(library);
  } else {
    return AR_OBJECT_NO_MODULE;
  }
  if (!factory) return AR_OBJECT_NO_FACTORY;
  qvpoObject* made = reinterpret_cast<qvpoFactory>(factory)();
  if (!made) return AR_OBJECT_NOT_MADE;
  if (wanted == ar_default_interface_id) {
    *out = made;
    return AR_OBJECT_OK;
  }
  void* interface = nullptr;
  if (!made->QueryInterface(wanted, &interface) || !interface) {
    made->Release();
    return AR_OBJECT_NO_INTERFACE;
  }
  *out = interface;
  return AR_OBJECT_OK;
}

HRESULT ar_cm_get_class_object(REFCLSID clsid, REFIID iid, void** out) {
  void* export_address = zd_function_address(ar_cm_module_code.data(), "_qvcmdllgetclassobject");
  if (!export_address) return CLASS_E_CLASSNOTAVAILABLE;
  return reinterpret_cast<qv_get_class_object_fn>(export_address)(clsid, iid, out);
}

// ---- exports ---------------------------------------------------------------------------------------

inline namespace ar_binding {

// The AR common library.

short AR_OPEN_MASTER_FILE(arFileOpenRequest* request, short flag, short reserved) {
  static Export bound(ar_common, __func__);
  return Call<decltype(AR_OPEN_MASTER_FILE)>::Or(bound.Address(), 1, request, flag, reserved);
}

short AR_OPEN_VIEW_FILE(arFileOpenRequest* request, short flag, short reserved) {
  static Export bound(ar_common, __func__);
  return Call<decltype(AR_OPEN_VIEW_FILE)>::Or(bound.Address(), 1, request, flag, reserved);
}

short AR_OPEN_ACTIVITY_FILE(arFileOpenRequest* request, short history, short reserved) {
  static Export bound(ar_common, __func__);
  return Call<decltype(AR_OPEN_ACTIVITY_FILE)>::Or(bound.Address(), 1, request, history, reserved);
}

short AR_OPEN_TRANSACTION_FILE(arFileOpenRequest* request, short flag, short reserved) {
  static Export bound(ar_common, __func__);
  return Call<decltype(AR_OPEN_TRANSACTION_FILE)>::Or(bound.Address(), 1, request, flag, reserved);
}

short AR_OPEN_STANDARD_FILE(arFileOpenRequest* request, short flag, short reserved) {
  static Export bound(ar_common, __func__);
  return Call<decltype(AR_OPEN_STANDARD_FILE)>::Or(bound.Address(), 0, request, flag, reserved);
}

short AR_UPDATE_ARA_INFORMATION(arActivityInfo* context, short reserved, void* edit_list, short built_from_items,
                                short reserved2) {
  static Export bound(ar_common, __func__);
  return Call<decltype(AR_UPDATE_ARA_INFORMATION)>::Or(bound.Address(), 1, context, reserved, edit_list,
                                                       built_from_items, reserved2);
}

short AR_READ_ACTIVITY_INFORMATION(arActivityInfo* context) {
  static Export bound(ar_common, __func__);
  return Call<decltype(AR_READ_ACTIVITY_INFORMATION)>::Or(bound.Address(), 1, context);
}

void AR_FREE_ACTIVITY_TRANSACTIONS(arActivityNode** list, short with_nodes) {
  static Export bound(ar_common, __func__);
  Call<decltype(AR_FREE_ACTIVITY_TRANSACTIONS)>::Run(bound.Address(), list, with_nodes);
}

void ADDBALANCEANDZERODISTRIBUTIONS(arActivityInfo* context, short reserved, short reserved2) {
  static Export bound(ar_common, __func__);
  Call<decltype(ADDBALANCEANDZERODISTRIBUTIONS)>::Run(bound.Address(), context, reserved, reserved2);
}

void ar_reverse_tran_sign(arTransactionNode* first) {
  static Export bound(ar_common, __func__);
  Call<decltype(ar_reverse_tran_sign)>::Run(bound.Address(), first);
}

short AR_PROCESS_TRANSACTIONS(short transaction_file, arActivityInfo* context, short reserved, short reserved2) {
  static Export bound(ar_common, __func__);
  return Call<decltype(AR_PROCESS_TRANSACTIONS)>::Or(bound.Address(), 0, transaction_file, context, reserved,
                                                     reserved2);
}

short AR_CHECK_AND_COMPUTE_TAXABLE(arTransactionNode* first, short tax_file, char* text, short check_only) {
  static Export bound(ar_common, __func__);
  return Call<decltype(AR_CHECK_AND_COMPUTE_TAXABLE)>::Or(bound.Address(), 0, first, tax_file, text, check_only);
}

bool AR_VALIDATE_DATE(short master_file, x_date_type date) {
  static Export bound(ar_common, __func__);
  return Call<decltype(AR_VALIDATE_DATE)>::Or(bound.Address(), true, master_file, date);
}

short AR_USING_FINCHG(short master_file, short reserved) {
  static Export bound(ar_common, __func__);
  return Call<decltype(AR_USING_FINCHG)>::Or(bound.Address(), 1, master_file, reserved);
}

short AR_USING_TAXES(short master_file, short reserved) {
  static Export bound(ar_common, __func__);
  return Call<decltype(AR_USING_TAXES)>::Or(bound.Address(), 1, master_file, reserved);
}

short AR_GET_SETTINGS_VALUE(short master_file, const char* field, x_value_def* value, short reserved) {
  static Export bound(ar_common, __func__);
  return Call<decltype(AR_GET_SETTINGS_VALUE)>::Or(bound.Address(), 1, master_file, field, value, reserved);
}

short AR_NEXT_INVOICE_ID(short master_file, char* invoice) {
  static Export bound(ar_common, __func__);
  return Call<decltype(AR_NEXT_INVOICE_ID)>::Or(bound.Address(), 1, master_file, invoice);
}

short AR_UPDATE_INVOICE_ID(short master_file, const char* invoice) {
  static Export bound(ar_common, __func__);
  return Call<decltype(AR_UPDATE_INVOICE_ID)>::Or(bound.Address(), 1, master_file, invoice);
}

short AR_ROLLBACK_INVOICE_ID(short master_file, const char* invoice) {
  static Export bound(ar_common, __func__);
  return Call<decltype(AR_ROLLBACK_INVOICE_ID)>::Or(bound.Address(), 1, master_file, invoice);
}

short AR_DUPLICATE_INVOICE(qvTask* task, short activity_file, short history_activity_file, std::string invoice) {
  static Export bound(ar_common, __func__);
  return Call<short(qvTask*, short, short, const char*)>::Or(bound.Address(), 2, task, activity_file,
                                                             history_activity_file, invoice.c_str());
}

short AR_LIST_CUSTOMERS(short command_id, short panel, x_value_def* value, short field, short reserved) {
  static Export bound(ar_common, __func__);
  return Call<decltype(AR_LIST_CUSTOMERS)>::Or(bound.Address(), 0, command_id, panel, value, field, reserved);
}

short AR_LIST_CONTACTS(short command_id, short panel, x_value_def* value, short field, short reserved) {
  static Export bound(ar_common, __func__);
  return Call<decltype(AR_LIST_CONTACTS)>::Or(bound.Address(), 0, command_id, panel, value, field, reserved);
}

short AR_LIST_CONTACTS_BY_CUSTOMER(short command_id, short panel, const char* customer, x_value_def* value,
                                   short field, short reserved) {
  static Export bound(ar_common, __func__);
  return Call<decltype(AR_LIST_CONTACTS_BY_CUSTOMER)>::Or(bound.Address(), 0, command_id, panel, customer,
                                                          value, field, reserved);
}

short AR_LIST_CONTACTS_BY_TYPE(short command_id, short standard_file, const char* customer, short reserved,
                               short field, short reserved2) {
  static Export bound(ar_common, __func__);
  return Call<decltype(AR_LIST_CONTACTS_BY_TYPE)>::Or(bound.Address(), 0, command_id, standard_file, customer,
                                                      reserved, field, reserved2);
}

short AR_VALID_CUSTOMER(short master_file, short panel, short field, void* reserved, short message_flag,
                        short report, char* text, short reserved2, short reserved3) {
  static Export bound(ar_common, __func__);
  return Call<decltype(AR_VALID_CUSTOMER)>::Or(bound.Address(), 0, master_file, panel, field, reserved,
                                               message_flag, report, text, reserved2, reserved3);
}

short AR_VALID_CONTACT(short standard_file, short panel, short field, void* reserved, short message_flag,
                       short report, char* text) {
  static Export bound(ar_common, __func__);
  return Call<decltype(AR_VALID_CONTACT)>::Or(bound.Address(), 0, standard_file, panel, field, reserved,
                                              message_flag, report, text);
}

void AR_GET_CUSTOMER_NAME(short master_file, const char* customer, x_value_def* name) {
  static Export bound(ar_common, __func__);
  Call<decltype(AR_GET_CUSTOMER_NAME)>::Run(bound.Address(), master_file, customer, name);
}

void AR_GET_CONTACT_NAME(short standard_file, const char* contact, x_value_def* name) {
  static Export bound(ar_common, __func__);
  Call<decltype(AR_GET_CONTACT_NAME)>::Run(bound.Address(), standard_file, contact, name);
}

void AR_SETUP_CUST_CORRESPONDENCE(short command_id) {
  static Export bound(ar_common, __func__);
  Call<decltype(AR_SETUP_CUST_CORRESPONDENCE)>::Run(bound.Address(), command_id);
}

short AR_INIT_POST(arActivityInfo* context) {
  static Export bound(ar_common, __func__);
  return Call<decltype(AR_INIT_POST)>::Or(bound.Address(), 1, context);
}

void AR_PRINT_RECAP(arActivityInfo* context, void* recap) {
  static Export bound(ar_common, __func__);
  Call<decltype(AR_PRINT_RECAP)>::Run(bound.Address(), context, recap);
}

short AR_POST(arActivityInfo* context, arJcUpdateContext* jc, arGlUpdateContext* gl, void* contracts_batch,
              void* cash_management_part) {
  static Export bound(ar_common, __func__);
  return Call<decltype(AR_POST)>::Or(bound.Address(), 0, context, jc, gl, contracts_batch, cash_management_part);
}

void AR_TERM_POST(arActivityInfo* context) {
  static Export bound(ar_common, __func__);
  Call<decltype(AR_TERM_POST)>::Run(bound.Address(), context);
}

void AR_FREE_RECAP_INFO(arActivityInfo* context) {
  static Export bound(ar_common, __func__);
  Call<decltype(AR_FREE_RECAP_INFO)>::Run(bound.Address(), context);
}

void AR_INIT_START_END_WRITES(arStartEndWrites* writes) {
  static Export bound(ar_common, __func__);
  Call<decltype(AR_INIT_START_END_WRITES)>::Run(bound.Address(), writes);
}

void AR_START_WRITES_ADD_FILE(arStartEndWrites* writes, short file) {
  static Export bound(ar_common, __func__);
  Call<decltype(AR_START_WRITES_ADD_FILE)>::Run(bound.Address(), writes, file);
}

void AR_START_WRITES(arStartEndWrites* writes) {
  static Export bound(ar_common, __func__);
  Call<decltype(AR_START_WRITES)>::Run(bound.Address(), writes);
}

void AR_START_END_DISPATCH(arStartEndWrites* writes) {
  static Export bound(ar_common, __func__);
  Call<decltype(AR_START_END_DISPATCH)>::Run(bound.Address(), writes);
}

void AR_TERM_START_END_WRITES(arStartEndWrites* writes) {
  static Export bound(ar_common, __func__);
  Call<decltype(AR_TERM_START_END_WRITES)>::Run(bound.Address(), writes);
}

void AR_IO_ERROR_TEXT(short status, char* text) {
  static Export bound(ar_common, __func__);
  Call<decltype(AR_IO_ERROR_TEXT)>::Run(bound.Address(), status, text);
}

// The general ledger.

short GL_OPEN_MASTER_FILE(arFileOpenRequest* request, short flag, short reserved) {
  static Export bound(general_ledger, __func__);
  return Call<decltype(GL_OPEN_MASTER_FILE)>::Or(bound.Address(), 0, request, flag, reserved);
}

short GLM_NUM(short master_file, short kind, short type, short position) {
  static Export bound(general_ledger, __func__);
  return Call<decltype(GLM_NUM)>::Or(bound.Address(), 0, master_file, kind, type, position);
}

short GL_LIST_ACCOUNTS(short command_id, short panel, x_value_def* value, short field, short kinds, short flag) {
  static Export bound(general_ledger, __func__);
  return Call<decltype(GL_LIST_ACCOUNTS)>::Or(bound.Address(), 1, command_id, panel, value, field, kinds, flag);
}

short GL_VALID_ACCOUNT(arGlUpdateContext* context, short panel, short field, const char* account, short flag,
                       short flag2, short* status) {
  static Export bound(general_ledger, __func__);
  return Call<decltype(GL_VALID_ACCOUNT)>::Or(bound.Address(), 1, context, panel, field, account, flag, flag2,
                                              status);
}

short GL_INIT_UPDATE(arGlUpdateContext* context) {
  static Export bound(general_ledger, __func__);
  if (const char* missing = missing_update_export(general_ledger, {"GL_INIT_UPDATE", "GL_UPDATE", AR_GL_POSTING_EXPORT}))
    return stop_posting(general_ledger, missing);
  return Call<decltype(GL_INIT_UPDATE)>::Or(bound.Address(), 1, context);
}

short GL_UPDATE(arGlUpdateContext* context) {
  static Export bound(general_ledger, __func__);
  return Call<decltype(GL_UPDATE)>::Or(bound.Address(), 1, context);
}

void GL_TERM_UPDATE(arGlUpdateContext* context) {
  static Export bound(general_ledger, __func__);
  Call<decltype(GL_TERM_UPDATE)>::Run(bound.Address(), context);
}

// Job cost.

short JC_OPEN_MASTER_FILE(arFileOpenRequest* request, short flag) {
  static Export bound(job_cost, __func__);
  return Call<decltype(JC_OPEN_MASTER_FILE)>::Or(bound.Address(), 0, request, flag);
}

short JCM_NUM(short master_file, short kind, short type, short position) {
  static Export bound(job_cost, __func__);
  return Call<decltype(JCM_NUM)>::Or(bound.Address(), 0, master_file, kind, type, position);
}

short JC_RD_CNTL_HEADER(short command_id, short master_file, short reserved) {
  static Export bound(job_cost, __func__);
  return Call<decltype(JC_RD_CNTL_HEADER)>::Or(bound.Address(), 0, command_id, master_file, reserved);
}

short JC_LIST_JOBS(short command_id, short panel, x_value_def* value, short field, short reserved) {
  static Export bound(job_cost, __func__);
  return Call<decltype(JC_LIST_JOBS)>::Or(bound.Address(), 1, command_id, panel, value, field, reserved);
}

short JC_LIST_EXTRAS(short command_id, short panel, const char* job, x_value_def* value, short field) {
  static Export bound(job_cost, __func__);
  return Call<decltype(JC_LIST_EXTRAS)>::Or(bound.Address(), 1, command_id, panel, job, value, field);
}

short JC_LIST_PHASES(arJcUpdateContext* context, const char* job, const char* extra, x_value_def* value,
                     short field, short code_info) {
  static Export bound(job_cost, __func__);
  return Call<decltype(JC_LIST_PHASES)>::Or(bound.Address(), 1, context, job, extra, value, field, code_info);
}

short JC_LIST_CATEGORIES(arJcUpdateContext* context, const char* job, const char* extra, const char* cost_code,
                         x_value_def* value, short field, short flag) {
  static Export bound(job_cost, __func__);
  return Call<decltype(JC_LIST_CATEGORIES)>::Or(bound.Address(), 1, context, job, extra, cost_code, value, field,
                                                flag);
}

short JC_VALID_JOB(arJcUpdateContext* context, short panel, short field, short gl_file, short message_flag,
                   short flag, char* text, short flag2) {
  static Export bound(job_cost, __func__);
  return Call<decltype(JC_VALID_JOB)>::Or(bound.Address(), 1, context, panel, field, gl_file, message_flag, flag,
                                          text, flag2);
}

short JC_VALID_PHASE(arJcUpdateContext* context, short panel, short field, short gl_file, short message_flag,
                     short code_info, char* text, short reserved, short flag) {
  static Export bound(job_cost, __func__);
  return Call<decltype(JC_VALID_PHASE)>::Or(bound.Address(), 1, context, panel, field, gl_file, message_flag,
                                            code_info, text, reserved, flag);
}

short JC_VALID_EXTRA(arJcUpdateContext* context, short panel, short field, short message_flag, short flag,
                     short flag2) {
  static Export bound(job_cost, __func__);
  return Call<decltype(JC_VALID_EXTRA)>::Or(bound.Address(), 1, context, panel, field, message_flag, flag, flag2);
}

short JC_VALID_CATEGORY(arJcUpdateContext* context, short panel, short field, short message_flag, short flag) {
  static Export bound(job_cost, __func__);
  return Call<decltype(JC_VALID_CATEGORY)>::Or(bound.Address(), 1, context, panel, field, message_flag, flag);
}

void JC_GET_JOB_DESCRIPTION(short master_file, const char* job, x_value_def* text) {
  static Export bound(job_cost, __func__);
  Call<decltype(JC_GET_JOB_DESCRIPTION)>::Run(bound.Address(), master_file, job, text);
}

void JC_GET_EXTRA_DESCRIPTION(short master_file, const char* job, const char* extra, x_value_def* text) {
  static Export bound(job_cost, __func__);
  Call<decltype(JC_GET_EXTRA_DESCRIPTION)>::Run(bound.Address(), master_file, job, extra, text);
}

void JC_GET_PHASE_DESCRIPTION(short master_file, const char* job, const char* extra, const char* cost_code,
                              x_value_def* text) {
  static Export bound(job_cost, __func__);
  Call<decltype(JC_GET_PHASE_DESCRIPTION)>::Run(bound.Address(), master_file, job, extra, cost_code, text);
}

void JC_GET_CATEGORY_DESCRIPTION(short master_file, const char* job, const char* extra, const char* cost_code,
                                 const char* category, x_value_def* text) {
  static Export bound(job_cost, __func__);
  Call<decltype(JC_GET_CATEGORY_DESCRIPTION)>::Run(bound.Address(), master_file, job, extra, cost_code, category,
                                                   text);
}

short JC_GET_COST_ACCOUNT(arJcUpdateContext* context, char* account, short size, short flag) {
  static Export bound(job_cost, __func__);
  if (account) account[0] = '\0';
  return Call<decltype(JC_GET_COST_ACCOUNT)>::Or(bound.Address(), 1, context, account, size, flag);
}

short JC_INIT_UPDATE(arJcUpdateContext* context) {
  static Export bound(job_cost, __func__);
  if (const char* missing = missing_update_export(job_cost, {"JC_INIT_UPDATE", "JC_UPDATE", AR_JC_POSTING_EXPORT}))
    return stop_posting(job_cost, missing);
  return Call<decltype(JC_INIT_UPDATE)>::Or(bound.Address(), 1, context);
}

short JC_UPDATE(arJcUpdateContext* context, short a, short b, short c, short d, short e) {
  static Export bound(job_cost, __func__);
  return Call<decltype(JC_UPDATE)>::Or(bound.Address(), 1, context, a, b, c, d, e);
}

void JC_TERM_UPDATE(arJcUpdateContext* context) {
  static Export bound(job_cost, __func__);
  Call<decltype(JC_TERM_UPDATE)>::Run(bound.Address(), context);
}

IjcValidExtra* x_jc_new_valid_extra() {
  static Export bound(job_cost, __func__);
  return make_or_nothing<IjcValidExtra, NoValidExtra>(bound);
}

IjcValidPhase* x_jc_new_valid_phase() {
  static Export bound(job_cost, __func__);
  return make_or_nothing<IjcValidPhase, NoValidPhase>(bound);
}

IjcmJobTable* x_jc_new_jcm_job_interface() {
  static Export bound(job_cost, __func__);
  return make_or_nothing<IjcmJobTable, NoJobTable>(bound);
}

IjcmExtraTable* x_jc_new_jcm_extra_interface() {
  static Export bound(job_cost, __func__);
  return make_or_nothing<IjcmExtraTable, NoExtraTable>(bound);
}

// Tax.

short TX_OPEN_MASTER_FILE(arFileOpenRequest* request, short flag, short reserved) {
  static Export bound(tax, __func__);
  return Call<decltype(TX_OPEN_MASTER_FILE)>::Or(bound.Address(), 0, request, flag, reserved);
}

short TXM_NUM(short master_file, short kind, short type, short position) {
  static Export bound(tax, __func__);
  return Call<decltype(TXM_NUM)>::Or(bound.Address(), 0, master_file, kind, type, position);
}

void TX_GET_TAX_GROUP(short master_file, txTaxGroup* group) {
  static Export bound(tax, __func__);
  Call<decltype(TX_GET_TAX_GROUP)>::Run(bound.Address(), master_file, group);
}

short TX_VALID_TAX(txRequest* request, short panel, short field, short flag) {
  static Export bound(tax, __func__);
  return Call<decltype(TX_VALID_TAX)>::Or(bound.Address(), 1, request, panel, field, flag);
}

short TX_VALID_TAX_GROUP(txRequest* request, short panel, short field, short flag) {
  static Export bound(tax, __func__);
  return Call<decltype(TX_VALID_TAX_GROUP)>::Or(bound.Address(), 1, request, panel, field, flag);
}

short TX_LIST_TAX_GROUPS(short command_id, short panel, x_value_def* value, short field) {
  static Export bound(tax, __func__);
  return Call<decltype(TX_LIST_TAX_GROUPS)>::Or(bound.Address(), 1, command_id, panel, value, field);
}

void TX_SETUP_TAX(short application, short task) {
  static Export bound(tax, __func__);
  Call<decltype(TX_SETUP_TAX)>::Run(bound.Address(), application, task);
}

void TX_SETUP_TAX_GROUP(short application, short task) {
  static Export bound(tax, __func__);
  Call<decltype(TX_SETUP_TAX_GROUP)>::Run(bound.Address(), application, task);
}

}  // namespace ar_binding

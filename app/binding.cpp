#include "app/binding.h"

#include <dlfcn.h>

#include <initializer_list>
#include <string>
#include <type_traits>

#include <fmt/format.h>

#include "app/constants.h"
#include "platform/base/fatal.h"
#include "platform/control/control.h"
#include "platform/modules/modules.h"
#include "platform/ui/message_box.h"
#include "suite/interfaces/cashmgmt.h"

namespace {

arSiblingModule ar_common("AR", 0x800);
arSiblingModule cash_management(ar_cm_module_code.data(), 0x2);
arSiblingModule tax("TX", 0x40);
arSiblingModule job_cost("JC", 0x8);
arSiblingModule general_ledger("GL", 0x4);

using Export = arSiblingModule::Export;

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

// The answers of missing exports (AR_BOUND_EXPORTS).

constexpr auto nothing = [](auto&&...) {};

template <class Class>
constexpr auto make = [] { return new Class; };

constexpr auto no_account = [](auto, char* account, auto...) -> short {
  if (account) account[0] = '\0';
  return 1;
};

// Posting through an interface that is on needs the module's update exports and the private
// posting export the AR common library hands each batch to: without them the entries would be
// posted in receivables while the other module gets nothing.
struct PostingNeeds {
  const char* update;
  const char* posting;

  // 4 when posting stops before the init export is called, else 0.
  short Stop(const Export& init) const {
    const arSiblingModule& module = init.Module();
    if (zc_interface_active("AR", module.Code()) == 0) return 0;
    for (const char* name : {init.Name(), update, posting}) {
      if (!zd_function_address(module.Code(), name)) return stop_posting(module, name);
    }
    return 0;
  }
  short operator()(auto&&...) const { return 1; }
};

constexpr PostingNeeds posting_needs(const char* update, const char* posting) { return {update, posting}; }

// A binding of an export of type Fn: calls the export when it is there, else gives the answer, a
// value or a callable given the arguments. An answer with a Stop step may answer first.
template <class Fn>
struct Binding;

template <class R, class... P>
struct Binding<R(P...)> {
  template <class Answer>
  static R Call(Export& bound, const Answer& answer, P... args) {
    if constexpr (requires { answer.Stop(bound); }) {
      if (const R stopped = answer.Stop(bound)) return stopped;
    }
    if (void* address = bound.Address()) return reinterpret_cast<R (*)(P...)>(address)(args...);
    if constexpr (std::is_invocable_v<const Answer&, P...>) return answer(args...);
    else return answer;
  }
};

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
  void* export_address = zd_function_address(ar_cm_module_code.data(), CM_GET_CLASS_OBJECT);
  if (!export_address) return CLASS_E_CLASSNOTAVAILABLE;
  return reinterpret_cast<_qvcmdllgetclassobject_fn*>(export_address)(clsid, iid, out);
}

// ---- exports ---------------------------------------------------------------------------------------

inline namespace ar_binding {

// Each binding is a function of the export's type, made from a generic lambda; its first call
// registers its export with the module.
#define AR_DEFINE_BINDING(module, name, answer)                               \
  constinit name##_fn& name = *static_cast<name##_fn*>([](auto... args) {    \
    static Export bound(module, #name);                                       \
    return Binding<name##_fn>::Call(bound, answer, args...);                  \
  });
AR_BOUND_EXPORTS(AR_DEFINE_BINDING)
#undef AR_DEFINE_BINDING

}  // namespace ar_binding

/*
 * Maps class ids to module libraries and makes objects through the class factories those libraries
 * export. There are two ways in: CoCreateInstance looks the class up in the registry and loads its
 * module itself, while InitializeServer, CreateInstance and TerminateServer are given the module
 * code by the caller and count starts per class. Both end in create_object. The registry, the
 * running servers and the set of loaded modules are shared by the process and guarded by
 * com_mutex. The VARIANT members here keep the reference count of a held object balanced across
 * copies, moves and assignment.
 */
#include "platform/modules/com.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/base/fatal.h"
#include "platform/base/paths.h"
#include "platform/modules/modules.h"

namespace {

// An empty progid is allowed; such a class can be found by its id only, since CLSIDFromProgID
// skips it.
struct RegisteredClass {
  CLSID clsid;
  std::string progid;
  std::string module;
};

// The module is loaded once for the server, however high starts goes; starts counts the
// InitializeServer calls not yet undone by TerminateServer.
struct RunningServer {
  std::string module;
  int starts;
};

std::recursive_mutex com_mutex;  // a server may make objects of other classes while it makes one
// CoInitialize calls not yet matched by CoUninitialize; CoCreateInstance refuses to work while it
// is 0.
int initialized = 0;
bool registry_read = false;
std::vector<RegisteredClass> registry;
std::set<std::string> modules_loaded_for_objects;  // released by the last CoUninitialize
std::vector<std::pair<CLSID, RunningServer>> servers;

void log_line(const std::string& text) { x_log("COM", text); }

// The four-iterator form of std::equal also compares lengths, so a prefix does not match.
bool same_text(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// Reads components.json once: {"classes": [{"clsid", "progid", "module"}]}. A damaged file
// is reported and leaves only the classes registered in-process.
void read_registry() {
  if (registry_read) return;
  // Set before the file is opened, so a missing or damaged file is reported once and not again on
  // each lookup.
  registry_read = true;
  const auto path = x_resource_path("components.json");
  std::ifstream in(path);
  if (!in) {
    log_line(fmt::format("The component registry {} is missing.", path.string()));
    return;
  }
  try {
    const auto document = nlohmann::json::parse(in);
    for (const auto& entry : document.at("classes")) {
      const auto clsid = qv_parse_guid(entry.at("clsid").get<std::string>());
      if (!clsid) throw std::runtime_error("bad class id " + entry.at("clsid").dump());
      // The program id may be absent, but a missing class id or module makes at() throw into the
      // handler below.
      registry.push_back({*clsid, entry.value("progid", ""), entry.at("module").get<std::string>()});
    }
  } catch (const std::exception& e) {
    log_line(fmt::format("The component registry {} is damaged ({}); its classes are not "
                         "available.", path.string(), e.what()));
  }
}

// The pointer goes into the registry vector, so it holds only until a class is next added or
// erased.
const RegisteredClass* find_class(REFCLSID clsid) {
  read_registry();
  const auto it = std::find_if(registry.begin(), registry.end(),
                               [&](const RegisteredClass& c) { return c.clsid == clsid; });
  return it == registry.end() ? nullptr : &*it;
}

// The pointer is valid until servers next changes; callers hold com_mutex while they use it.
RunningServer* find_server(REFCLSID clsid) {
  const auto it = std::find_if(servers.begin(), servers.end(),
                               [&](const auto& entry) { return entry.first == clsid; });
  return it == servers.end() ? nullptr : &it->second;
}

// The class factory of `clsid` in the loaded module `code`.
HRESULT class_factory(REFCLSID clsid, const std::string& code, IClassFactory** factory) {
  *factory = nullptr;
  auto* get_class_object =
      reinterpret_cast<qv_get_class_object_fn>(zd_function_address(code.c_str(), QV_GET_CLASS_OBJECT));
  if (!get_class_object) return CLASS_E_CLASSNOTAVAILABLE;
  const HRESULT result = get_class_object(clsid, IID_IClassFactory, reinterpret_cast<void**>(factory));
  // A failing server may have left something in the pointer; clearing it means that callers see
  // either a factory or null.
  if (FAILED(result)) *factory = nullptr;
  return result;
}

// The factory lives only for this call: its reference is dropped whether or not CreateInstance
// succeeded, and the new object carries its own.
HRESULT create_object(REFCLSID clsid, const std::string& code, IUnknown* outer, REFIID iid,
                      void** object) {
  IClassFactory* factory = nullptr;
  HRESULT result = class_factory(clsid, code, &factory);
  if (FAILED(result)) return result;
  result = factory->CreateInstance(outer, iid, object);
  factory->Release();
  return result;
}

}  // namespace

// The fourth group is the first two bytes of Data4 and the last group the other six, so
// IID_IUnknown, whose Data4 starts with C0 00 and ends with 46, ends in "-C000-000000000046}".
std::string qv_guid_text(const GUID& g) {
  return fmt::format("{{{:08X}-{:04X}-{:04X}-{:02X}{:02X}-{:02X}{:02X}{:02X}{:02X}{:02X}{:02X}}}",
                     g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                     g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
}

// ---- VARIANT -------------------------------------------------------------------------------

VARIANT::VARIANT(IUnknown* object, VARENUM type) : vt_(type), object_(object) {
  if (object_) object_->AddRef();
}

VARIANT VARIANT::Bool(bool value) {
  // The short constructor stores true as -1 in integer_, where boolVal reads it, and tags the
  // value VT_I2; the tag is then corrected.
  VARIANT v(static_cast<short>(value ? VARIANT_TRUE : VARIANT_FALSE));
  v.vt_ = VT_BOOL;
  return v;
}

VARIANT::VARIANT(const VARIANT& other)
    : vt_(other.vt_), integer_(other.integer_), number_(other.number_), text_(other.text_),
      object_(other.object_) {
  if (object_) object_->AddRef();
}

// The reference moves with the pointer, so there is no AddRef; the source is left null and
// VT_EMPTY, and its destructor releases nothing.
VARIANT::VARIANT(VARIANT&& other) noexcept
    : vt_(other.vt_), integer_(other.integer_), number_(other.number_),
      text_(std::move(other.text_)), object_(std::exchange(other.object_, nullptr)) {
  other.vt_ = VT_EMPTY;
}

// The parameter is already a copy with its own reference. After the swaps it holds the old value,
// whose object is released when the parameter is destroyed, so assigning a variant to itself is
// harmless.
VARIANT& VARIANT::operator=(VARIANT other) noexcept {
  std::swap(vt_, other.vt_);
  std::swap(integer_, other.integer_);
  std::swap(number_, other.number_);
  std::swap(text_, other.text_);
  std::swap(object_, other.object_);
  return *this;
}

VARIANT::~VARIANT() {
  if (object_) object_->Release();
}

// ---- The component model -------------------------------------------------------------------

HRESULT CoInitialize(void*) {
  std::lock_guard lock(com_mutex);
  read_registry();
  // The old count decides the answer: the first call finds 0 and gives S_OK, a second finds 1 and
  // gives S_FALSE, leaving the count at 2.
  return initialized++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  std::lock_guard lock(com_mutex);
  // A call without a matching CoInitialize is ignored, so the count never drops below 0.
  if (initialized == 0 || --initialized > 0) return;
  // One release per code matches the single load CoCreateInstance made for it. Loads made by
  // InitializeServer are separate and stay until TerminateServer.
  for (const auto& code : modules_loaded_for_objects) zd_release_dll(code.c_str(), 0, nullptr);
  modules_loaded_for_objects.clear();
}

HRESULT CoRegisterServer(REFCLSID clsid, const char* progid, const char* module_code) {
  if (!module_code || !*module_code) return E_INVALIDARG;
  std::lock_guard lock(com_mutex);
  // Reading the file first lets the erase below replace its entry for the class too; a later read
  // would add that entry back beside the new one.
  read_registry();
  std::erase_if(registry, [&](const RegisteredClass& c) { return c.clsid == clsid; });
  registry.push_back({clsid, progid ? progid : "", module_code});
  return S_OK;
}

HRESULT CLSIDFromProgID(const BSTR& progid, CLSID* clsid) {
  if (!clsid) return E_POINTER;
  std::lock_guard lock(com_mutex);
  read_registry();
  // When two entries share a program id, the one registered earlier wins.
  for (const auto& entry : registry) {
    if (!entry.progid.empty() && same_text(entry.progid, progid.str())) {
      *clsid = entry.clsid;
      return S_OK;
    }
  }
  *clsid = GUID{};
  return CO_E_CLASSSTRING;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, unsigned, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  std::lock_guard lock(com_mutex);
  if (initialized == 0) return CO_E_NOTINITIALIZED;
  const RegisteredClass* entry = find_class(clsid);
  if (!entry) {
    log_line(fmt::format("Class {} is not registered.", qv_guid_text(clsid)));
    return REGDB_E_CLASSNOTREG;
  }
  // Copied because entry points into the registry vector, which a CoRegisterServer call made
  // during the load could reallocate.
  const std::string code = entry->module;
  if (!modules_loaded_for_objects.contains(code)) {
    // The empty minimum accepts any version. After a failure the code stays out of the set, so the
    // next call tries the load again.
    if (zd_load_dll(code.c_str(), "", "", "", nullptr) != ZD_LOADED) return CLASS_E_CLASSNOTAVAILABLE;
    modules_loaded_for_objects.insert(code);
  }
  return create_object(clsid, code, outer, iid, object);
}

short InitializeServer(REFCLSID clsid, const char* code_text, short server_type,
                       const char* caller_code, const char* target_code, const char* version) {
  const std::string code = code_text ? code_text : "";
  std::lock_guard lock(com_mutex);
  // For a server already running, the code and version arguments are not looked at; only the count
  // goes up.
  if (RunningServer* server = find_server(clsid)) {
    ++server->starts;
    return 1;
  }
  if (zd_load_dll(code.c_str(), version, caller_code, target_code, nullptr) != ZD_LOADED) return 0;
  servers.emplace_back(clsid, RunningServer{code, 1});
  log_line(fmt::format("Server {} of module {} started (type {}).", qv_guid_text(clsid), code,
                       server_type));
  return 1;
}

void TerminateServer(REFCLSID clsid) {
  std::lock_guard lock(com_mutex);
  RunningServer* server = find_server(clsid);
  // After two starts, the first call brings the count to 1 and returns here; the second brings it
  // to 0 and goes on to release the module.
  if (!server || --server->starts > 0) return;
  // Copied before the erase destroys the entry that server points to.
  const std::string code = server->module;
  std::erase_if(servers, [&](const auto& entry) { return entry.first == clsid; });
  zd_release_dll(code.c_str(), 0, nullptr);
  log_line(fmt::format("Server {} of module {} stopped.", qv_guid_text(clsid), code));
}

// Uses neither the registry nor the CoInitialize count and loads nothing: the module must already
// be loaded, for example by InitializeServer.
IUnknown* CreateInstance(REFCLSID clsid, const char* code) {
  void* object = nullptr;
  const HRESULT result = create_object(clsid, code ? code : "", nullptr, IID_IUnknown, &object);
  if (FAILED(result)) {
    log_line(fmt::format("No object of class {} from module {} ({:#010x}).", qv_guid_text(clsid),
                         code ? code : "", static_cast<uint32_t>(result)));
    return nullptr;
  }
  return static_cast<IUnknown*>(object);
}

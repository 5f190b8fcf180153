/*
 * Loads module libraries by code, checks that each declares the expected code and a recent enough
 * version, and counts loads so that the library is closed on the last release. A successful
 * zd_load_dll needs one zd_release_dll to undo it; in between, zd_function_address finds exports
 * by module code, and xdll_dll_loaded with xdll_get_function do so by library name and handle. All
 * of them share one table under modules_mutex. That mutex is not recursive and is held while
 * library code runs during loading and unloading, so a module's static initialisers and its
 * identity and unload exports must not call back into these functions.
 */
#include "platform/modules/modules.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include <fmt/format.h>

#include "platform/base/fatal.h"

namespace {

// One entry stands for one dlopen of the library; repeated loads only raise loads.
struct LoadedModule {
  void* handle;
  std::string name;     // the library's own name ("GLCOMMON")
  std::string version;
  int loads;
};

std::mutex modules_mutex;
std::map<std::string, LoadedModule> loaded;  // by upper-case module code

std::string upper(std::string_view text) {
  std::string out(text);
  // The cast matters because std::toupper is undefined for negative char values other than EOF.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string text_or_empty(const char* text) { return text ? text : ""; }

std::optional<std::vector<long>> parse_version(const std::string& text) {
  std::vector<long> parts;
  const char* p = text.data();
  const char* end = p + text.size();
  while (true) {
    long part = 0;
    auto [next, ec] = std::from_chars(p, end, part);
    if (ec != std::errc() || part < 0) return std::nullopt;
    parts.push_back(part);
    if (next == end) return parts;
    if (*next != '.') return std::nullopt;
    p = next + 1;
  }
}

// Calls a "const char* f()" export of an open library; null when it lacks it.
const char* identity_text(void* handle, const char* export_name) {
  auto* fn = reinterpret_cast<const char* (*)()>(dlsym(handle, export_name));
  return fn ? fn() : nullptr;
}

void log_line(const std::string& text) { x_log("MODULES", text); }

}  // namespace

std::optional<int> zd_compare_versions(const std::string& a, const std::string& b) {
  auto pa = parse_version(a);
  auto pb = parse_version(b);
  if (!pa || !pb) return std::nullopt;
  const size_t n = std::max(pa->size(), pb->size());
  pa->resize(n, 0);
  pb->resize(n, 0);
  if (*pa < *pb) return -1;
  if (*pa > *pb) return 1;
  return 0;
}

short qv3zz_initialize(const char* version) {
  const std::string minimum = text_or_empty(version);
  const auto cmp = zd_compare_versions(QV_PLATFORM_VERSION, minimum);
  // An empty or malformed minimum cannot be compared and is refused, unlike in zd_load_dll, where
  // an empty minimum accepts any version.
  if (cmp && *cmp >= 0) return 1;
  log_line(fmt::format("The accounting library {} does not meet the minimum version \"{}\".",
                       QV_PLATFORM_VERSION, minimum));
  return 0;
}

// AR_MODULE_DIR wins when set and not empty; otherwise modules are looked for beside the running
// executable, or in the current directory if the /proc link cannot be read.
std::filesystem::path zd_module_folder() {
  if (const char* dir = std::getenv("AR_MODULE_DIR"); dir && *dir) return dir;
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : exe.parent_path();
}

// The code is lowered for the file name, so code GL gives libsuite_gl.so; zd_load_dll checks the
// characters of the code before calling this.
std::filesystem::path zd_module_file(const std::string& code) {
  return zd_module_folder() / ("libsuite_" + lower(code) + ".so");
}

short zd_load_dll(const char* code_text, const char* minimum_version, const char* caller_code,
                  const char* target_code, void** handle) {
  if (handle) *handle = nullptr;
  const std::string code = upper(text_or_empty(code_text));
  const std::string minimum = text_or_empty(minimum_version);
  const std::string why = fmt::format("(for {} to {})", text_or_empty(caller_code),
                                      text_or_empty(target_code));
  std::lock_guard lock(modules_mutex);

  // A version that cannot be parsed fails any minimum that is not empty.
  auto meets_minimum = [&](const std::string& version) {
    if (minimum.empty()) return true;
    const auto cmp = zd_compare_versions(version, minimum);
    return cmp && *cmp >= 0;
  };

  // An already loaded module is checked against this caller's minimum as well, and the count rises
  // only if it passes, so a refused caller has nothing to release.
  if (auto it = loaded.find(code); it != loaded.end()) {
    if (!meets_minimum(it->second.version)) {
      log_line(fmt::format("Module {} version {} is older than the required {} {}; not loaded.",
                           code, it->second.version, minimum, why));
      return ZD_TOO_OLD;
    }
    ++it->second.loads;
    if (handle) *handle = it->second.handle;
    return ZD_LOADED;
  }

  // A code names a file in the module folder: letters and digits only, never a path.
  const bool plain_code = !code.empty() && std::all_of(code.begin(), code.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
  });
  if (!plain_code) {
    log_line(fmt::format("\"{}\" is not a module code {}; not loaded.", code, why));
    return ZD_ABSENT;
  }
  const auto file = zd_module_file(code);
  if (!std::filesystem::exists(file)) {
    log_line(fmt::format("Module {} is not installed: {} is missing {}; not loaded.", code,
                         file.string(), why));
    return ZD_ABSENT;
  }
  // RTLD_NOW makes unresolved symbols fail here and not at a later call; RTLD_LOCAL keeps this
  // module's symbols from being used to resolve those of libraries loaded later.
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    log_line(fmt::format("Module {} cannot be loaded from {}: {} {}.", code, file.string(),
                         text_or_empty(dlerror()), why));
    return ZD_ABSENT;
  }
  const char* own_code = identity_text(library, "qv_module_code");
  const char* version = identity_text(library, "qv_module_version");
  const char* name = identity_text(library, "qv_module_name");
  // Code and version are required, and the declared code must match the requested one apart from
  // case, so a renamed library is turned away. The name is optional and falls back to the code
  // below.
  if (!own_code || !version || upper(own_code) != code) {
    log_line(fmt::format("{} does not declare module {} and its version {}; not loaded.",
                         file.string(), code, why));
    dlclose(library);
    return ZD_NOT_A_MODULE;
  }
  if (!meets_minimum(version)) {
    // Logged before dlclose because version may point into the library's own memory, which closing
    // can unmap.
    log_line(fmt::format("Module {} version {} is older than the required {} {}; not loaded.",
                         code, version, minimum, why));
    dlclose(library);
    return ZD_TOO_OLD;
  }
  // The table keeps its own copies of the name and version, with a first load count of 1.
  loaded.emplace(code, LoadedModule{library, name ? name : code, version, 1});
  log_line(fmt::format("Module {} version {} loaded {}.", code, version, why));
  if (handle) *handle = library;
  return ZD_LOADED;
}

// Null means that the module is not loaded or has no such export; nothing is loaded on demand.
void* zd_function_address(const char* code, const char* name) {
  if (!name) return nullptr;
  std::lock_guard lock(modules_mutex);
  const auto it = loaded.find(upper(text_or_empty(code)));
  return it == loaded.end() ? nullptr : dlsym(it->second.handle, name);
}

short zd_release_dll(const char* code_text, unsigned flag, void** handle) {
  if (handle) *handle = nullptr;
  const std::string code = upper(text_or_empty(code_text));
  std::lock_guard lock(modules_mutex);
  const auto it = loaded.find(code);
  // 0 tells the caller that no such module was loaded; every other path returns 1, whether or not
  // the library was unmapped.
  if (it == loaded.end()) return 0;
  if (--it->second.loads > 0) return 1;
  void* library = it->second.handle;
  // The entry goes even if the library stays mapped, so lookups stop finding it and a later
  // zd_load_dll opens the file again. The handle was copied first because erasing destroys the
  // entry.
  loaded.erase(it);
  // A server library whose objects are still referenced must stay mapped: unloading it would
  // leave those objects without their code.
  using can_unload_fn = int32_t (*)();
  auto* can_unload = reinterpret_cast<can_unload_fn>(dlsym(library, "qv_can_unload_now"));
  // Zero means that the library may go; a library without this export is closed without being
  // asked.
  if (can_unload && can_unload() != 0) {
    log_line(fmt::format("Module {} released (flag {:#x}); it stays in memory because objects "
                         "it made are still in use.", code, flag));
    return 1;
  }
  dlclose(library);
  log_line(fmt::format("Module {} released (flag {:#x}).", code, flag));
  return 1;
}

void* xdll_dll_loaded(const char* name_text) {
  const std::string name = upper(text_or_empty(name_text));
  std::lock_guard lock(modules_mutex);
  for (const auto& [code, module] : loaded) {
    // Either the module code or the library's declared name matches, in any case; the first match
    // in order of code wins. The load count does not change, so the handle is good only while
    // someone else's load lasts.
    if (code == name || upper(module.name) == name) return module.handle;
  }
  return nullptr;
}

void* xdll_get_function(void* handle, const char* name) {
  if (!handle || !name) return nullptr;
  std::lock_guard lock(modules_mutex);
  // The handle is only compared with those in the table before dlsym sees it, so one whose module
  // has been released gives null, unless the same handle value is in use again.
  const bool known = std::any_of(loaded.begin(), loaded.end(),
                                 [&](const auto& entry) { return entry.second.handle == handle; });
  return known ? dlsym(handle, name) : nullptr;
}

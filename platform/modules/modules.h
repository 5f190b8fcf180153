// Sibling modules: shared libraries loaded by module code, their exports found by name.
//
// The library of module code C is "libsuite_<c>.so" (the code in lower case) in the module
// folder: the folder of the running program (the build's bin folder, where every suite
// library is built), or $AR_MODULE_DIR when set. Each module library declares its identity
// with QV_MODULE_IDENTITY (module_identity.h); a library that does not, that names another
// code or that is older than the minimum the caller asks for is not loaded, and the log says
// why. A module loaded twice is counted and unloaded on its last release.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Answers of zd_load_dll: 1 loaded; anything else not loaded.
enum : short {
  ZD_LOADED = 1,
  ZD_ABSENT = 2,         // no library for the code in the module folder, or it cannot be loaded
  ZD_TOO_OLD = 3,        // the module's version is below the minimum
  ZD_NOT_A_MODULE = 4,   // the library does not declare this module code and a version
};

// Version of the platform's accounting library.
inline constexpr const char* QV_PLATFORM_VERSION = "9.8.45.0";

// Checks that the accounting library is at least `version`; 1 when it is, 0 (logged) if not.
short qv3zz_initialize(const char* version);

// Loads the module `code` when its version is at least `minimum_version` ("9.2.18.0"; empty
// accepts any). `caller_code` and `target_code` name the modules on either side of the
// interface that needs the load; they go into the log line. `*handle` receives the module's
// handle (null when not loaded). Answers ZD_LOADED or the reason it did not load.
short zd_load_dll(const char* code, const char* minimum_version, const char* caller_code,
                  const char* target_code, void** handle);

// The address of export `name` of the loaded module `code`; null when the module is not
// loaded or lacks the export.
void* zd_function_address(const char* code, const char* name);

// Releases one load of module `code`; on the last the library is unloaded, unless it says
// that objects it made are still alive (then it stays mapped, and the log says so). `flag`
// is the caller's bit for the module, reported in the log. Sets *handle to null. Answers 1
// when the module was loaded, 0 when it was not.
short zd_release_dll(const char* code, unsigned flag, void** handle);

// The handle of a loaded module found by its code or its library name ("GLCOMMON"), ignoring
// case; null when no such module is loaded.
void* xdll_dll_loaded(const char* name);

// Export `name` of the loaded module `handle`; null for an unknown handle or a missing export.
void* xdll_get_function(void* handle, const char* name);

// The folder module libraries are loaded from, and the file of a module code in it.
std::filesystem::path zd_module_folder();
std::filesystem::path zd_module_file(const std::string& code);

// Compares dotted version texts ("9.2.18.0" and "9.2.18" are equal): -1, 0 or 1; nullopt
// when either is not dotted whole numbers.
std::optional<int> zd_compare_versions(const std::string& a, const std::string& b);

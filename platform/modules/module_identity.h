// Included by a module library (once, in one source file) to declare who it is: its module
// code, its version and the library name other modules find it by (xdll_dll_loaded).
#pragma once

#define QV_MODULE_IDENTITY(code, version, name)                        \
  extern "C" const char* qv_module_code() { return code; }            \
  extern "C" const char* qv_module_version() { return version; }      \
  extern "C" const char* qv_module_name() { return name; }

// Version of every sibling module built with this suite.
#define QV_SUITE_MODULE_VERSION "9.2.18.0"

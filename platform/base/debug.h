// Checks made in debug builds only (the debug and sanitize presets): the transitions of a state
// machine written down at the top of its header, and the orders of calls it relies on. A failed
// check ends the process at once with its place and reason; a release build leaves it out.
#pragma once

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void x_debug_check_failed(const char* condition, const char* why, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s (%s)\n", file, line, condition, why);
  std::abort();
}

#ifdef NDEBUG
// Not evaluated; names in the condition still count as used.
#define X_DEBUG_CHECK(condition, why) static_cast<void>(sizeof((condition) ? 1 : 0))
#else
#define X_DEBUG_CHECK(condition, why) \
  ((condition) ? static_cast<void>(0) : x_debug_check_failed(#condition, why, __FILE__, __LINE__))
#endif

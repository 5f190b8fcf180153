// Inner working of the AR common library, shared by its source files. Not for callers.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <string>
#include <string_view>

#include "platform/base/fatal.h"
#include "platform/base/money.h"
#include "platform/base/value.h"
#include "platform/io/io.h"
#include "platform/modules/modules.h"
#include "suite/support/support.h"

namespace arc {

// A data-file status that ends the work of an export, thrown by check; every export catches it
// and answers the status. The same as the sibling modules'.
using sib::check;
using sib::IoFailure;

// The code under which the library's failures are logged.
inline constexpr std::string_view kModule = "ARCOMMON";

// Whole cents. Amounts cross the boundary as doubles holding whole cents; inside they are
// integers so that sums are exact.
using Cents = int64_t;

// The cents of an amount field; a value that is not whole cents or is beyond the range of
// amounts (ZC_MAX_CENTS) is refused with XIO_BAD_VALUE, so that nothing inexact is ever stored.
inline Cents cents(double amount) {
  if (!zc_whole_cents(amount)) throw IoFailure{XIO_BAD_VALUE};
  return static_cast<Cents>(amount);
}

// The text of a fixed-width field: up to its terminating zero, or its whole width when a
// caller left no zero in it.
using sib::text_of;

// Puts text into a fixed-width field, cut to its width less the terminating zero; the rest of
// the field is zero.
template <size_t N>
void set_text(char (&field)[N], std::string_view text) {
  const size_t n = text.size() < N - 1 ? text.size() : N - 1;
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), n);
}

// Equal texts without regard to case (codes typed by users).
bool same_code(std::string_view a, std::string_view b);

// The forms a code typed in any case may be stored under, in the order to try them: as typed,
// in upper case, in lower case.
std::array<std::string, 3> code_spellings(const std::string& code);

// Export `name` of the sibling module `module` as a function of type Fn; null while the module
// is not loaded or lacks the export. The library never links a sibling module.
template <class Fn>
Fn module_export(const char* module, const char* name) {
  return reinterpret_cast<Fn>(zd_function_address(module, name));
}

// Writes an unexpected failure of an export to the log.
inline void log_failure(const char* export_name, std::string_view what) {
  sib::log_failure(kModule, export_name, what);
}

// Runs an export's body: an IoFailure becomes its status, any other exception is logged and
// becomes XIO_ERROR. Only a fatal error (the run cannot go on: x_abort, input that ended while
// a window waits) goes on to the caller, so that the run ends with its reason.
template <class Body>
short guarded(const char* export_name, Body&& body) {
  return sib::guarded(kModule, export_name, std::forward<Body>(body));
}

}  // namespace arc

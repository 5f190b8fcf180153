#include "platform/base/value.h"

#include <cstring>

void x_clear_value(x_value_def& v) { std::memset(&v, 0, sizeof v); }

bool x_set_alpha(x_value_def& v, std::string_view text) {
  const bool fits = text.size() <= static_cast<size_t>(X_ALPHA_LEN);
  const size_t n = fits ? text.size() : X_ALPHA_LEN;
  std::memcpy(v.alpha, text.data(), n);
  v.alpha[n] = '\0';
  return fits;
}

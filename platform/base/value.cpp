/*
 * Checks and fills the text of value records: x_valid_utf8 walks a string one sequence at a time,
 * and x_set_alpha cuts by bytes without consulting it.
 */
#include "platform/base/value.h"

#include <cstring>

void x_clear_value(x_value_def& v) { std::memset(&v, 0, sizeof v); }

bool x_valid_utf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // The sequence's length, and the range its second byte must lie in to be neither overlong,
    // nor a surrogate, nor above U+10FFFF.
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    // C0 and C1 could only begin overlong forms of ASCII characters, so two-byte leads start at
    // C2.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // Tested before the loop below, which would otherwise read past the end of a truncated
    // sequence.
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
    }
    i += length;
  }
  return true;
}

bool x_set_alpha(x_value_def& v, std::string_view text) {
  const bool fits = text.size() <= static_cast<size_t>(X_ALPHA_LEN);
  // At most 82 bytes are copied, so the terminator lands at index 82 at the latest, the last byte
  // of alpha.
  const size_t n = fits ? text.size() : X_ALPHA_LEN;
  std::memcpy(v.alpha, text.data(), n);
  v.alpha[n] = '\0';
  return fits;
}

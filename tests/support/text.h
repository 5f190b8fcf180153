// Texts in the fixed-width fields of the records the module and its siblings hand each other.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

namespace testsupport {

// Puts text into a field, cut to its width less the terminating zero; the rest of the field is
// zero.
template <size_t N>
void put_text(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

}  // namespace testsupport

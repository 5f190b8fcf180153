/*
 * Bounded copying, cutting and formatting of text, and a search along a linked list of lines, all
 * without shared state.
 */
#include "app/helpers.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "suite/interfaces/wire.h"

void ar_copy_text_256(char (&destination)[256], const char* source) {
  const size_t n = source ? strnlen(source, sizeof destination - 1) : 0;
  std::memcpy(destination, source ? source : "", n);
  destination[n] = '\0';
}

// The first byte dropped must start a character, so the cut moves back over UTF-8 continuation
// bytes: "aé" (3 bytes) cut to 2 leaves "a".
void ar_cut_text(std::string& text, size_t n) {
  if (text.size() <= n) return;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  text.resize(n);
}

int ar_format_82(char (&buffer)[82], const char* format, ...) {
  va_list values;
  va_start(values, format);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, values);
  va_end(values);
  if (length < 0) {
    buffer[0] = '\0';
    return length;
  }
  // vsnprintf answers the length the whole text would need, so a 100-character result is reported
  // as the 81 kept.
  return length < static_cast<int>(sizeof buffer) ? length : static_cast<int>(sizeof buffer) - 1;
}

bool ar_any_line_has_job(const arTransactionNode* line) {
  for (; line; line = line->next)
    if (line->TJOB[0] != '\0') return true;
  return false;
}

std::string ar_loggable(std::string_view text) {
  constexpr size_t kLongest = 80;
  std::string shown;
  for (const char c : text.substr(0, kLongest)) shown += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  return shown + (text.size() > kLongest ? "..." : "");
}

// Small helpers the entry tasks share: bounded copies and formats into the fixed text buffers
// of the module's records, and a look along a list of distribution lines.
#pragma once

#include <string>
#include <string_view>

struct arTransactionNode;

// Copies a zero-terminated text into a buffer of 256 characters (design and file names); a
// longer text is cut so that the terminating zero fits. A null source gives an empty text.
void ar_copy_text_256(char (&destination)[256], const char* source);

// Cuts text to at most n bytes without splitting a character.
void ar_cut_text(std::string& text, size_t n);

// A text from outside (a job, a design or view name) as a log line shows it: on one line (control
// characters as "?"), cut to 80 characters with "..." after a longer one.
std::string ar_loggable(std::string_view text);

// Formats by a printf-style format into a buffer of 82 bytes: at most 81 characters and the
// terminating zero; a longer result is cut. Answers the number of characters written, negative
// when the format fails.
int ar_format_82(char (&buffer)[82], const char* format, ...) __attribute__((format(printf, 2, 3)));

// True when the line or any line after it (along the next links) names a job.
bool ar_any_line_has_job(const arTransactionNode* line);

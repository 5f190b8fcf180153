// Small helpers the entry tasks share: bounded copies and formats into the fixed text buffers
// of the module's records, and a look along a list of distribution lines.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

struct arTransactionNode;

// Copies a zero-terminated text into a buffer of 256 characters (design and file names); a
// longer text is cut so that the terminating zero fits. A null source gives an empty text.
void ar_copy_text_256(char (&destination)[256], const char* source);

// Cuts text to at most n bytes without splitting a character.
void ar_cut_text(std::string& text, size_t n);

// Formats by a printf-style format into a buffer of 82 bytes: at most 81 characters and the
// terminating zero; a longer result is cut. Answers the number of characters written, negative
// when the format fails.
int ar_format_82(char (&buffer)[82], const char* format, ...) __attribute__((format(printf, 2, 3)));

// True when the line or any line after it (along the next links) names a job.
bool ar_any_line_has_job(const arTransactionNode* line);

// The file of a report design named by a user or a stored record: the name must be a plain file
// name (no folder separator, not "." or "..", no control character, at most 255 characters),
// and the file is the one of that name in the report-design folder (designs/ of the
// resources). An empty path for any other name, so that no name reaches outside that folder.
std::filesystem::path ar_report_design_path(std::string_view name);

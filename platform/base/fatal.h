// Fatal errors and the log.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Thrown by x_abort; main reports its text and ends the process with a failure status.
class x_fatal_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failure the program cannot survive.
[[noreturn]] void x_abort(std::string_view text);

// Appends one line to the log under an application or command id. The log goes to the file
// set by x_log_to_file, or to standard error.
void x_log(std::string_view id, std::string_view text);
void x_log_to_file(const std::string& path);
// The file the log goes to; "" while it goes to standard error.
std::string x_log_file();
// The latest lines of the log (at most 200), oldest first.
std::vector<std::string> x_log_recent();

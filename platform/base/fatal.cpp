#include "platform/base/fatal.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>

namespace {
std::mutex log_mutex;
std::ofstream log_file;
std::string log_path;
// The run's latest lines, for the user to read (System Log) wherever the log goes.
constexpr size_t kRecentLines = 200;
std::deque<std::string> recent;
}  // namespace

void x_abort(std::string_view text) {
  x_log("ABORT", text);
  throw x_fatal_error(std::string(text));
}

void x_log_to_file(const std::string& path) {
  std::lock_guard lock(log_mutex);
  if (log_file.is_open()) log_file.close();
  log_file.open(path, std::ios::app);
  log_path = log_file.is_open() ? path : "";
}

std::string x_log_file() {
  std::lock_guard lock(log_mutex);
  return log_path;
}

std::vector<std::string> x_log_recent() {
  std::lock_guard lock(log_mutex);
  return {recent.begin(), recent.end()};
}

void x_log(std::string_view id, std::string_view text) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  // A line is bounded: a text from outside (a name, a file's contents) cannot flood the log.
  constexpr size_t kLongestText = 1000;
  size_t n = std::min(text.size(), kLongestText);
  while (n < text.size() && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::lock_guard lock(log_mutex);
  std::ostream& out = log_file.is_open() ? static_cast<std::ostream&>(log_file) : std::cerr;
  std::string line = std::string(stamp) + ' ' + std::string(id) + ": " + std::string(text.substr(0, n)) + (n < text.size() ? " ..." : "");
  out << line << '\n';
  out.flush();
  recent.push_back(std::move(line));
  if (recent.size() > kRecentLines) recent.pop_front();
}

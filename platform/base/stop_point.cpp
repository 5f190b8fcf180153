/*
 * Halts the process at a point named in the environment, after reporting it through a descriptor;
 * if that write fails, the process carries on.
 */
#include "platform/base/stop_point.h"

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>

void x_stop_point(std::string_view point, const char* stop_at, const char* stop_fd) {
  const char* at = std::getenv(stop_at);
  const char* fd = std::getenv(stop_fd);
  if (!at || !fd) return;
  const std::string_view wanted(at);
  const size_t hash = wanted.find('#');
  if (wanted.substr(0, hash) != point) return;
  if (hash != std::string_view::npos) {
    static std::map<std::string, long, std::less<>> reached;
    // With "NAME#2" the first arrival counts 1 and returns; the second matches and stops.
    if (++reached[std::string(point)] != std::atol(at + hash + 1)) return;
  }
  const std::string line = std::string(point) + "\n";
  if (::write(std::atoi(fd), line.data(), line.size()) != static_cast<ssize_t>(line.size())) return;
  for (;;) ::pause();
}

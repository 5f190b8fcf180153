#include "platform/base/stop_point.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

void x_stop_point(std::string_view point, const char* stop_at, const char* stop_fd) {
  const char* at = std::getenv(stop_at);
  const char* fd = std::getenv(stop_fd);
  if (!at || !fd || point != at) return;
  const std::string line = std::string(point) + "\n";
  if (::write(std::atoi(fd), line.data(), line.size()) != static_cast<ssize_t>(line.size())) return;
  for (;;) ::pause();
}

/*
 * Builds resource and user-data paths from the environment, with fallbacks, without checking that
 * they exist.
 */
#include "platform/base/paths.h"

#include <cstdlib>

std::filesystem::path x_resource_dir() {
  if (const char* dir = std::getenv("AR_RESOURCE_DIR"); dir && *dir) return dir;
  return AR_RESOURCE_DIR;
}

std::filesystem::path x_resource_path(std::string_view relative) { return x_resource_dir() / relative; }

std::filesystem::path qvPath::ApplicationData(std::string_view relative) {
  std::filesystem::path base;
  // A relative XDG_DATA_HOME is ignored like an unset one, so the result doesn't depend on the
  // working directory.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home && *home ? home : "/tmp") / ".local" / "share";
  }
  return base / relative;
}

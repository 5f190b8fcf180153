#include "platform/base/paths.h"

#include <cstdlib>

std::filesystem::path x_resource_dir() {
  if (const char* dir = std::getenv("AR_RESOURCE_DIR"); dir && *dir) return dir;
  return AR_RESOURCE_DIR;
}

std::filesystem::path x_resource_path(std::string_view relative) { return x_resource_dir() / relative; }

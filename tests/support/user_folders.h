// The user's folders of a test or bench program: a configuration folder and a data folder
// ($XDG_CONFIG_HOME, $XDG_DATA_HOME) of its own, so that it never reads or writes the preferences,
// window placements or templates of the user who runs it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace userfolders {

// A new empty folder under `parent`; empty when none can be made.
inline std::filesystem::path make(const std::filesystem::path& parent) {
  std::string pattern = (parent / "ar-user-XXXXXX").string();
  return ::mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
}

// The configuration and data folders go below `folder`; child processes inherit them.
inline void point_to(const std::filesystem::path& folder) {
  ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
}

}  // namespace userfolders

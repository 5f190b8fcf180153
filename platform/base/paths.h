// Where the program's resources are.
#pragma once

#include <filesystem>
#include <string_view>

// The resources folder: $AR_RESOURCE_DIR when set, else the source tree's resources/.
std::filesystem::path x_resource_dir();
// A file below the resources folder.
std::filesystem::path x_resource_path(std::string_view relative);

// Folders of the user's own data.
struct qvPath {
  // A folder below the user's application-data folder ($XDG_DATA_HOME, else ~/.local/share),
  // e.g. ApplicationData("Accounting/Template/"). The folder is not created.
  static std::filesystem::path ApplicationData(std::string_view relative);
};

// The control file's folders of file-control codes, set by the tests, in place of the control
// file itself.
#include <map>
#include <string>
#include <string_view>

std::map<std::string, std::string> test_control_folders;

bool xc_file_control_folder(std::string_view code, std::string* folder) {
  const auto it = test_control_folders.find(std::string(code));
  if (it == test_control_folders.end()) return false;
  *folder = it->second;
  return true;
}

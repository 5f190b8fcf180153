#include "app/window_placement.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>

#include "platform/base/fatal.h"

namespace {

// The user's configuration folder.
std::filesystem::path config_dir() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return xdg;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : ".") / ".config";
}

// A name cannot leave its key: path separators go, and the key stays within its length.
std::string key_of(std::string_view name) {
  std::string key = AR_WINDOW_PLACEMENT_KEY;
  for (const char c : name)
    if (c != '\\' && c != '/' && c != '\0') key += c;
  return key.substr(0, AR_WINDOW_PLACEMENT_KEY_LEN);
}

bool meets(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

CWindowPlacement::CWindowPlacement(arPlacedWindow& window, std::string_view name, bool restore)
    : window_(window), key_(key_of(name)) {
  length = 44;
  if (restore) restored_ = Restore();
  if (!restored_) window_.ShowNormal(true);
}

CWindowPlacement::~CWindowPlacement() { Save(); }

std::filesystem::path CWindowPlacement::File() const {
  // The name part of the key, which holds no separator, names the file; a name of dots alone
  // (or none) would name a folder.
  std::string part = key_.substr(std::string_view(AR_WINDOW_PLACEMENT_KEY).size());
  if (part.find_first_not_of('.') == std::string::npos) part.insert(0, "_");
  return config_dir() / "Quillmoor" / "WindowPlacement" / part;
}

void CWindowPlacement::Save() {
  static_cast<tagWINDOWPLACEMENT&>(*this) = window_.GetWindowPlacement();
  std::error_code error;
  std::filesystem::create_directories(File().parent_path(), error);
  std::ofstream out(File(), std::ios::trunc);
#define AR_WRITE_VALUE(value_name, member) out << value_name << '=' << static_cast<long long>(member) << '\n';
  AR_WINDOW_PLACEMENT_VALUES(AR_WRITE_VALUE)
#undef AR_WRITE_VALUE
  if (!out) x_log("AR", "The window placement " + key_ + " could not be kept in " + File().string() + ".");
}

bool CWindowPlacement::Restore() {
  std::ifstream in(File());
  if (!in) return false;
  std::map<std::string, std::string> values;
  for (std::string line; std::getline(in, line);) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  // A value that is missing or not a number leaves its member as it was.
  const auto read = [&](const char* value_name, auto& member) {
    const auto found = values.find(value_name);
    if (found == values.end()) return;
    long long number = 0;
    const std::string& text = found->second;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (status == std::errc()) member = static_cast<std::remove_reference_t<decltype(member)>>(number);
  };
#define AR_READ_VALUE(value_name, member) read(value_name, member);
  AR_WINDOW_PLACEMENT_VALUES(AR_READ_VALUE)
#undef AR_READ_VALUE
  if (meets(rcNormalPosition, window_.Screen())) {
    if (showCmd == SW_SHOWMINIMIZED || showCmd == SW_SHOWMAXIMIZED) {
      // Placed hidden first, so that the normal rectangle stays as kept.
      const unsigned shown = showCmd;
      showCmd = SW_HIDE;
      window_.SetWindowPlacement(*this);
      window_.ShowDeferred(shown);
    } else {
      window_.SetWindowPlacement(*this);
      window_.ShowNormal(false);
    }
  }
  return true;
}

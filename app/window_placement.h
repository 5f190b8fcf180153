// Where a window was last: its size, position and state, kept per user under a name and put
// back the next time the window opens. The values live in the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config) under "Quillmoor/WindowPlacement/", one file per name
// holding the ten decimal values of the key "SOFTWARE\Quillmoor\WindowPlacement\<name>".
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

struct POINT {
  int x = 0;
  int y = 0;
};

struct RECT {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// Show commands.
enum : unsigned { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3 };

struct tagWINDOWPLACEMENT {
  unsigned length = 0;
  unsigned flags = 0;
  unsigned showCmd = 0;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
};

// What a placement needs of its window.
class arPlacedWindow {
 public:
  virtual ~arPlacedWindow() = default;
  virtual tagWINDOWPLACEMENT GetWindowPlacement() const = 0;
  virtual void SetWindowPlacement(const tagWINDOWPLACEMENT& placement) = 0;
  // Brought to the top and shown in its normal state; centred when asked.
  virtual void ShowNormal(bool centre) = 0;
  // Shown with a show command once it has been laid out (message 1093).
  virtual void ShowDeferred(unsigned show_command) = 0;
  // The screen, from (0, 0).
  virtual RECT Screen() const = 0;
};

// The ten values of a placement in their order: the value's name, the member it holds.
#define AR_WINDOW_PLACEMENT_VALUES(X)                        \
  X("wp.flags", flags)                                       \
  X("wp.showCmd", showCmd)                                   \
  X("wp.ptMinPosition.x", ptMinPosition.x)                   \
  X("wp.ptMinPosition.y", ptMinPosition.y)                   \
  X("wp.ptMaxPosition.x", ptMaxPosition.x)                   \
  X("wp.ptMaxPosition.y", ptMaxPosition.y)                   \
  X("wp.rcNormalPosition.left", rcNormalPosition.left)       \
  X("wp.rcNormalPosition.right", rcNormalPosition.right)     \
  X("wp.rcNormalPosition.top", rcNormalPosition.top)         \
  X("wp.rcNormalPosition.bottom", rcNormalPosition.bottom)

inline constexpr const char* AR_WINDOW_PLACEMENT_KEY = "SOFTWARE\\Quillmoor\\WindowPlacement\\";
inline constexpr size_t AR_WINDOW_PLACEMENT_KEY_LEN = 254;

class CWindowPlacement : public tagWINDOWPLACEMENT {
 public:
  // With restore, the kept placement is put back (Restore); a window not restored is brought to
  // the top, shown normally and centred.
  CWindowPlacement(arPlacedWindow& window, std::string_view name, bool restore);
  CWindowPlacement(const CWindowPlacement&) = delete;
  CWindowPlacement& operator=(const CWindowPlacement&) = delete;
  // Saves the placement.
  virtual ~CWindowPlacement();

  // Keeps the window's placement now.
  virtual void Save();
  // Reads the kept placement (a value that is missing or not a number leaves its member as it
  // was) and applies it when its normal rectangle meets the screen; a minimized or maximized
  // window is placed hidden and then shown in that state. False when nothing is kept under the
  // name.
  virtual bool Restore();

  bool Restored() const { return restored_; }
  // "SOFTWARE\Quillmoor\WindowPlacement\" and the name without path separators, at most 254
  // characters.
  const std::string& Key() const { return key_; }
  // The file that holds the key's values.
  std::filesystem::path File() const;

 private:
  arPlacedWindow& window_;
  std::string key_;
  bool restored_ = false;
};

// The main window's menu bar and tool bar, as a model the front end draws. Choosing an item
// hands its command id to the command handler (ui::SetCommandHandler).
#pragma once

#include <memory>
#include <string>
#include <vector>

// A menu: items, separators and popups. Texts mark their access key with "&"; a tab starts the
// accelerator text ("&Print...\tCtrl+P").
class qvMenu {
 public:
  struct Item {
    short id = 0;                  // command id; 0 for a separator or a popup
    std::string text;
    bool separator = false;
    bool enabled = true;
    bool checked = false;
    std::unique_ptr<qvMenu> popup;  // set for a popup
  };

  int Count() const { return static_cast<int>(items_.size()); }
  const Item& At(int position) const { return items_.at(static_cast<size_t>(position)); }
  // The popup at a position, or null.
  qvMenu* Popup(int position) const;

  // Inserting before a position; -1 or a position past the end appends.
  void InsertItem(int position, short id, const std::string& text);
  void InsertSeparator(int position);
  void InsertPopup(int position, const std::string& title, std::unique_ptr<qvMenu> popup);
  void AppendItem(short id, const std::string& text) { InsertItem(-1, id, text); }
  void AppendSeparator() { InsertSeparator(-1); }
  void AppendPopup(const std::string& title, std::unique_ptr<qvMenu> popup) {
    InsertPopup(-1, title, std::move(popup));
  }
  // Removes and destroys the item at a position; false when there is none.
  bool Delete(int position);
  // Takes the popup at a position out of the menu; null when it is not a popup.
  std::unique_ptr<qvMenu> Remove(int position);
  // Deletes the item with a command id, searching the popups too.
  bool DeleteCommand(short id);
  void Clear() { items_.clear(); }

  // The position of the popup titled exactly so (case included): the hint first, then the
  // position before it, then every position from the last down; -1 when none matches.
  int FindPopup(const std::string& title, int hint) const;
  // The item with a command id, searching the popups too; null when absent.
  const Item* FindCommand(short id) const;
  bool EnableCommand(short id, bool enabled);
  bool CheckCommand(short id, bool checked);
  // The item reached through popup texts compared without "&", "..." and case
  // ({"Tasks", "Enter Invoices"}); null when the path leads nowhere.
  const Item* FindPath(const std::vector<std::string>& path) const;

 private:
  Item* FindCommandItem(short id);
  std::vector<Item> items_;
};

// Style bits of the tool bar: where it is docked. Docked at the left or right it stands upright.
enum : unsigned {
  CBRS_ALIGN_LEFT = 0x1000,
  CBRS_ALIGN_TOP = 0x2000,
  CBRS_ALIGN_RIGHT = 0x4000,
  CBRS_ORIENT_VERT = CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT,
};

// Widths of tool-bar items.
inline constexpr int QV_TOOL_BUTTON_WIDTH = 24;
inline constexpr int QV_SPLIT_BUTTON_WIDTH = 36;

// The tool bar: command buttons, separators and split buttons whose drop-down menu holds
// further commands.
class qvToolBar {
 public:
  struct Item {
    short id = 0;
    std::string text;
    short bitmap = 0;
    bool separator = false;
    bool enabled = true;
    bool visible = true;
    int width = QV_TOOL_BUTTON_WIDTH;
    std::unique_ptr<qvMenu> drop_down;  // set for a split button
  };

  int Count() const { return static_cast<int>(items_.size()); }
  const Item& At(int position) const { return items_.at(static_cast<size_t>(position)); }
  void InsertButton(int position, short id, const std::string& text, short bitmap);
  void InsertSplitButton(int position, short id, const std::string& text, short bitmap,
                         std::unique_ptr<qvMenu> drop_down);
  void InsertSeparator(int position);
  // Makes the item at a position (appending at Count()) a plain command button of that width.
  void SetButton(int position, short id, const std::string& text, short bitmap, int width);
  // Makes the item at a position a split button with an empty drop-down, hidden until shown.
  void SetSplitButton(int position, short id, const std::string& text, short bitmap);
  bool Delete(int position);
  void Clear() { items_.clear(); }
  unsigned Style() const { return style_; }
  void SetStyle(unsigned style) { style_ = style; }
  bool Vertical() const { return (style_ & CBRS_ORIENT_VERT) != 0; }
  // The position of the button with a command id, -1 when absent.
  int Find(short id) const;
  // The drop-down menu of the split button with a command id, null when absent.
  qvMenu* DropDown(short id) const;
  bool Enable(short id, bool enabled);
  bool Show(short id, bool visible);
  // Asks the front end to drop the split button's menu down; false when the command has no
  // split button.
  bool DisplayDropDown(short id);

 private:
  void Insert(int position, Item item);
  Item& ItemAt(int position);
  std::vector<Item> items_;
  unsigned style_ = CBRS_ALIGN_TOP;
};

// A command's split button on the tool bar: its face starts the command, its arrow (or the
// command) drops its menu down. It lies over the bar's item of the command.
class qvMenuToolButton {
 public:
  // Lays a split button over the bar's item at a position.
  qvMenuToolButton(qvToolBar& bar, int position, short id, const std::string& text, short bitmap);
  static int DefaultSize() { return QV_SPLIT_BUTTON_WIDTH; }
  // The drop-down menu; null when the bar no longer has the button.
  qvMenu* Menu() const { return bar_.DropDown(id_); }
  // Moves the button over the bar's item at a position, with an empty menu, hidden.
  void Move(int position);
  void Show(bool visible) { bar_.Show(id_, visible); }
  void DisplayDropDown() { bar_.DisplayDropDown(id_); }

 private:
  qvToolBar& bar_;
  short id_;
  std::string text_;
  short bitmap_;
};

// The accelerator table of the main window: keys (Qt's portable text, "Ctrl+C") that choose a
// command wherever the focus is, unless the focused field uses the key itself.
struct qvAccelerator {
  std::string key;
  short id;
};
std::vector<qvAccelerator>& xw_accelerators();

// The main window's menu bar and tool bar.
qvMenu& xw_main_menu();
qvToolBar& xw_tool_bar();
// Tells the front end to draw the menu bar and the tool bar again after changes.
void xw_draw_menu_bar();

// Gives a menu text an access key: "&" goes before the first letter or digit whose key (in upper
// case) is not among used_keys, and that key is added to used_keys. A text in which every
// letter and digit is taken stays as it is.
void wklInsertAccessKey(std::string& text, std::string& used_keys);

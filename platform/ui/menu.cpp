/*
 * Keeps the menu tree, the tool bar and the accelerators as plain data, each a single shared
 * object handed out by reference. Menus and split buttons own the menus below them, so deleting an
 * item also destroys its subtree. Items are placed by position but enabled, checked and found by
 * command id, with separators left out of the search. Editing the tree or the bar does not notify
 * the desktop; xw_draw_menu_bar does that once the changes are made.
 */
#include "platform/ui/menu.h"

#include <algorithm>
#include <cctype>

#include "platform/ui/desktop.h"

namespace {

// Makes captions comparable: "&Open...\tCtrl+O" and "open" both become "open".
std::string Folded(const std::string& text) {
  std::string plain = ui::PlainCaption(text);
  std::transform(plain.begin(), plain.end(), plain.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return plain;
}

template <typename Items, typename Item>
void InsertAt(Items& items, int position, Item item) {
  // A position outside the list, such as -1, appends the item and is not an error.
  if (position < 0 || position > static_cast<int>(items.size())) position = static_cast<int>(items.size());
  items.insert(items.begin() + position, std::move(item));
}

qvMenu main_menu;
qvToolBar tool_bar;
std::vector<qvAccelerator> accelerators;

}  // namespace

// The answer is null for a bad position and also for a command or separator, so callers can use it
// to test for a submenu.
qvMenu* qvMenu::Popup(int position) const {
  if (position < 0 || position >= Count()) return nullptr;
  return items_[static_cast<size_t>(position)].popup.get();
}

void qvMenu::InsertItem(int position, short id, const std::string& text) {
  Item item;
  item.id = id;
  item.text = text;
  InsertAt(items_, position, std::move(item));
}

void qvMenu::InsertSeparator(int position) {
  Item item;
  item.separator = true;
  InsertAt(items_, position, std::move(item));
}

void qvMenu::InsertPopup(int position, const std::string& title, std::unique_ptr<qvMenu> popup) {
  Item item;
  item.text = title;
  // The popup pointer is what marks an item as a submenu. A null argument is replaced by an empty
  // menu, as the item would otherwise behave like a command.
  item.popup = popup ? std::move(popup) : std::make_unique<qvMenu>();
  InsertAt(items_, position, std::move(item));
}

bool qvMenu::Delete(int position) {
  if (position < 0 || position >= Count()) return false;
  items_.erase(items_.begin() + position);
  return true;
}

// Takes a submenu out of the tree and hands its ownership to the caller, who may insert it
// elsewhere. A command or separator at the position is left alone and gives null.
std::unique_ptr<qvMenu> qvMenu::Remove(int position) {
  if (!Popup(position)) return nullptr;
  // Moved out before the erase, which would otherwise destroy the submenu together with its item.
  std::unique_ptr<qvMenu> popup = std::move(items_[static_cast<size_t>(position)].popup);
  items_.erase(items_.begin() + position);
  return popup;
}

// Removes only the first match, going through the items in order and into each submenu as it is
// met. A submenu stays in place even when its last command is removed.
bool qvMenu::DeleteCommand(short id) {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (!items_[i].separator && !items_[i].popup && items_[i].id == id) {
      items_.erase(items_.begin() + static_cast<long>(i));
      return true;
    }
    if (items_[i].popup && items_[i].popup->DeleteCommand(id)) return true;
  }
  return false;
}

// The title must match exactly, key marks included. The hint decides between equal titles: with
// hint 3 the positions tried are 3, then 2, then the others from the last one down.
int qvMenu::FindPopup(const std::string& title, int hint) const {
  auto matches = [&](int p) { return p >= 0 && p < Count() && Popup(p) && At(p).text == title; };
  if (matches(hint)) return hint;
  if (matches(hint - 1)) return hint - 1;
  for (int p = Count() - 1; p >= 0; --p)
    if (p != hint && p != hint - 1 && matches(p)) return p;
  return -1;
}

// Searches depth first, and an item with a submenu never matches by its own id. The pointer leads
// into a vector, so inserting or deleting items can invalidate it.
qvMenu::Item* qvMenu::FindCommandItem(short id) {
  for (Item& item : items_) {
    if (item.popup) {
      if (Item* found = item.popup->FindCommandItem(id)) return found;
    } else if (!item.separator && item.id == id) {
      return &item;
    }
  }
  return nullptr;
}

const qvMenu::Item* qvMenu::FindCommand(short id) const {
  // The cast is sound because FindCommandItem changes nothing itself, and the result is const
  // again on return.
  return const_cast<qvMenu*>(this)->FindCommandItem(id);
}

bool qvMenu::EnableCommand(short id, bool enabled) {
  Item* item = FindCommandItem(id);
  if (item) item->enabled = enabled;
  return item != nullptr;
}

bool qvMenu::CheckCommand(short id, bool checked) {
  Item* item = FindCommandItem(id);
  if (item) item->checked = checked;
  return item != nullptr;
}

const qvMenu::Item* qvMenu::FindPath(const std::vector<std::string>& path) const {
  if (path.empty()) return nullptr;
  const std::string wanted = Folded(path.front());
  for (const Item& item : items_) {
    // Captions are compared folded, so a path of "file" and "open" finds "&Open..." under "&File".
    if (item.separator || Folded(item.text) != wanted) continue;
    if (path.size() == 1) return &item;
    // The first submenu with a matching caption settles the search, even if the rest of the path
    // is not in it. A plain command that matches too early is passed over and the loop goes on.
    if (item.popup) return item.popup->FindPath({path.begin() + 1, path.end()});
  }
  return nullptr;
}

void qvToolBar::Insert(int position, Item item) { InsertAt(items_, position, std::move(item)); }

void qvToolBar::InsertButton(int position, short id, const std::string& text, short bitmap) {
  Item item;
  item.id = id;
  item.text = text;
  item.bitmap = bitmap;
  Insert(position, std::move(item));
}

void qvToolBar::InsertSplitButton(int position, short id, const std::string& text, short bitmap,
                                  std::unique_ptr<qvMenu> drop_down) {
  Item item;
  item.id = id;
  item.text = text;
  item.bitmap = bitmap;
  item.drop_down = drop_down ? std::move(drop_down) : std::make_unique<qvMenu>();
  Insert(position, std::move(item));
}

void qvToolBar::InsertSeparator(int position) {
  Item item;
  item.separator = true;
  Insert(position, std::move(item));
}

// A position outside the bar adds one blank item at the end, without filling a gap: on a bar of
// two items, position 7 gives the item at 2. The reference holds only until items are next added
// or removed.
qvToolBar::Item& qvToolBar::ItemAt(int position) {
  if (position < 0 || position >= Count()) {
    position = Count();
    items_.emplace_back();
  }
  return items_[static_cast<size_t>(position)];
}

void qvToolBar::SetButton(int position, short id, const std::string& text, short bitmap, int width) {
  Item& item = ItemAt(position);
  // Assigning a fresh item clears all earlier state, including a drop-down menu, which is
  // destroyed here.
  item = Item{};
  item.id = id;
  item.text = text;
  item.bitmap = bitmap;
  item.width = width;
}

void qvToolBar::SetSplitButton(int position, short id, const std::string& text, short bitmap) {
  Item& item = ItemAt(position);
  // The width is the one property that survives the reset, so it has to be read first.
  const int width = item.width;
  item = Item{};
  item.id = id;
  item.text = text;
  item.bitmap = bitmap;
  item.width = width;
  // The button stays hidden until Show is called for its id, which leaves time to fill its empty
  // drop-down.
  item.visible = false;
  item.drop_down = std::make_unique<qvMenu>();
}

bool qvToolBar::Delete(int position) {
  if (position < 0 || position >= Count()) return false;
  items_.erase(items_.begin() + position);
  return true;
}

int qvToolBar::Find(short id) const {
  for (int p = 0; p < Count(); ++p)
    if (!At(p).separator && At(p).id == id) return p;
  return -1;
}

// Null means either that no item has this id or that the item is a button without a drop-down.
qvMenu* qvToolBar::DropDown(short id) const {
  const int p = Find(id);
  return p < 0 ? nullptr : At(p).drop_down.get();
}

bool qvToolBar::Enable(short id, bool enabled) {
  const int p = Find(id);
  if (p >= 0) items_[static_cast<size_t>(p)].enabled = enabled;
  return p >= 0;
}

bool qvToolBar::Show(short id, bool visible) {
  const int p = Find(id);
  if (p >= 0) items_[static_cast<size_t>(p)].visible = visible;
  return p >= 0;
}

bool qvToolBar::DisplayDropDown(short id) {
  if (!DropDown(id)) return false;
  ui::Desktop::Get().DropDownShown(id);
  return true;
}

// Keeps a reference to the bar, so the bar must outlive this object. Construction already places
// the button.
qvMenuToolButton::qvMenuToolButton(qvToolBar& bar, int position, short id, const std::string& text, short bitmap)
    : bar_(bar), id_(id), text_(text), bitmap_(bitmap) {
  Move(position);
}

// Overwrites whatever is at the position and starts with a hidden button and an empty drop-down.
// The menu must therefore be filled, and the button shown, after each move.
void qvMenuToolButton::Move(int position) { bar_.SetSplitButton(position, id_, text_, bitmap_); }

qvMenu& xw_main_menu() { return main_menu; }
std::vector<qvAccelerator>& xw_accelerators() { return accelerators; }
qvToolBar& xw_tool_bar() { return tool_bar; }
void xw_draw_menu_bar() { ui::Desktop::Get().MenusChanged(); }

namespace ui {

void ResetMenus() {
  main_menu.Clear();
  tool_bar.Clear();
}

}  // namespace ui

// Marks the first letter or digit whose key is not taken yet. With "Save" and "S" already used,
// the text becomes "S&ave" and the used keys "SA". Keys are kept in upper case, so case makes no
// difference, and text with no free key is left unmarked.
void wklInsertAccessKey(std::string& text, std::string& used_keys) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c)) continue;
    const char key = static_cast<char>(std::toupper(c));
    if (used_keys.find(key) != std::string::npos) continue;
    used_keys += key;
    text.insert(i, "&");
    return;
  }
}

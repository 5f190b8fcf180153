/*
 * Keeps the groups and items of each list editor in a model of its own and rebuilds the lines of
 * the window's list field from it whenever the model changes. A handle leads to the model through
 * one shared map, while the field is looked up again on each call instead of being held by
 * pointer. Each line carries its group and item number, counted from 1 with item 0 for a heading,
 * and this is how the current line is translated back. Choosing another current line changes the
 * field alone, not the model.
 */
#include "platform/ui/list_editor.h"

#include <map>
#include <string>
#include <vector>

#include "platform/text/terms.h"
#include "platform/ui/desktop.h"

namespace {

struct Item {
  std::string text;
  bool disabled = false;
};

struct Group {
  std::string title;
  std::vector<Item> items;
};

struct Editor {
  short window = 0;
  short field = 0;
  std::vector<Group> groups;
};

std::map<short, Editor> editors;
short next_editor = 1;

// Null means that the window or the field cannot be found. Callers have to test for it, since an
// editor's entry does not depend on its window still being there.
ui::Field* ListField(const Editor& e) {
  ui::WindowRecord* w = ui::Desktop::Get().Require(e.window);
  if (!w) return nullptr;
  auto it = w->fields.find(e.field);
  return it == w->fields.end() ? nullptr : &it->second;
}

// The line that shows a group's item (0: its heading); 0 when there is no such line.
short LineOf(const ui::Field& f, short group, short item) {
  // Lines count from 1, which leaves 0 free to mean that no line matches.
  for (size_t i = 0; i < f.lines.size(); ++i)
    if (f.lines[i].group == group && f.lines[i].item == item) return static_cast<short>(i + 1);
  return 0;
}

// Lays the groups out as lines, keeping the current group and item.
void Redraw(const Editor& e) {
  ui::Field* f = ListField(e);
  if (!f) return;
  short group = 0, item = 0;
  const long current = static_cast<long>(f->value.number);
  if (current >= 1 && current <= static_cast<long>(f->lines.size())) {
    group = f->lines[current - 1].group;
    item = f->lines[current - 1].item;
  }
  f->lines.clear();
  for (size_t g = 0; g < e.groups.size(); ++g) {
    ui::ListLine heading;
    heading.text = e.groups[g].title;
    heading.group = static_cast<short>(g + 1);
    f->lines.push_back(heading);
    for (size_t i = 0; i < e.groups[g].items.size(); ++i) {
      ui::ListLine line;
      line.text = e.groups[g].items[i].text;
      line.disabled = e.groups[g].items[i].disabled;
      line.level = 1;
      line.group = static_cast<short>(g + 1);
      line.item = static_cast<short>(i + 1);
      f->lines.push_back(line);
    }
  }
  // With no current line before, group is 0 and matches nothing, so the value becomes 0 again. The
  // same happens when the groups have been emptied.
  f->value.number = LineOf(*f, group, item);
  f->value.flags &= static_cast<unsigned short>(~X_VALUE_NULL);
  // ListField has already found this window, so the record can be used without another test.
  ui::WindowRecord* w = ui::Desktop::Get().Require(e.window);
  ui::Desktop::Get().Show(*w, *f);
  ui::Desktop::Get().Changed(*w);
}

Editor* Find(short list) {
  auto it = editors.find(list);
  return it == editors.end() ? nullptr : &it->second;
}

}  // namespace

short xle_init_list(short window, short field) {
  Editor e{window, field, {}};
  ui::Field* f = ListField(e);
  if (!f || f->def.type != XW_LIST) return 0;
  while (editors.count(next_editor) || next_editor == 0) ++next_editor;
  // The search above passes over handles in use and over 0, which callers read as failure.
  const short handle = next_editor++;
  editors[handle] = e;
  // A new editor has no groups, so this empties any lines the field held before.
  Redraw(editors[handle]);
  return handle;
}

short xle_ins_group(short list, const char* title) {
  Editor* e = Find(list);
  if (!e || !title) return 0;
  e->groups.push_back({wklRepTermCode(title), {}});
  Redraw(*e);
  return static_cast<short>(e->groups.size());
}

short xle_ins_custom_item(short list, short group, const char* text) {
  Editor* e = Find(list);
  if (!e || !text || group < 1 || group > static_cast<short>(e->groups.size())) return 0;
  std::vector<Item>& items = e->groups[group - 1].items;
  items.push_back({wklRepTermCode(text), false});
  Redraw(*e);
  // The number is the item's position at this moment; MoveEditorLine can give it another one
  // later.
  return static_cast<short>(items.size());
}

short xle_get_active_list(short list, short* group, short* item) {
  Editor* e = Find(list);
  ui::Field* f = e ? ListField(*e) : nullptr;
  if (!f) return 1;
  const long current = static_cast<long>(f->value.number);
  // Having no current line is not a failure: the call still answers 0, with group and item both 0.
  const bool on_line = current >= 1 && current <= static_cast<long>(f->lines.size());
  if (group) *group = on_line ? f->lines[current - 1].group : 0;
  if (item) *item = on_line ? f->lines[current - 1].item : 0;
  return 0;
}

short xle_set_active_list(short list, short group, short item) {
  Editor* e = Find(list);
  ui::Field* f = e ? ListField(*e) : nullptr;
  if (!f) return 1;
  const short line = LineOf(*f, group, item);
  // Only a missing line is refused. A disabled item can still be made current.
  if (line == 0) return 1;
  f->value.number = line;
  ui::WindowRecord* w = ui::Desktop::Get().Require(e->window);
  ui::Desktop::Get().Show(*w, *f);
  ui::Desktop::Get().Changed(*w);
  return 0;
}

short xle_disable_list(short list, short group, short item, short disabled) {
  Editor* e = Find(list);
  if (!e || group < 1 || group > static_cast<short>(e->groups.size())) return 1;
  std::vector<Item>& items = e->groups[group - 1].items;
  // Item 0 passes on purpose and selects all items of the group. The heading has no disabled
  // state, so for a group without items nothing changes and the answer is still 0.
  if (item < 0 || item > static_cast<short>(items.size())) return 1;
  for (size_t i = 0; i < items.size(); ++i)
    if (item == 0 || static_cast<short>(i + 1) == item) items[i].disabled = disabled != 0;
  Redraw(*e);
  return 0;
}

short xle_term_list(short list) {
  Editor* e = Find(list);
  if (!e) return 1;
  e->groups.clear();
  // The emptied model is drawn while the editor still exists. The erase must come last, because it
  // destroys what e points to.
  Redraw(*e);
  editors.erase(list);
  return 0;
}

namespace ui {

// The answer says whether an editor owns the field, not whether anything moved: a refused move
// also gives true. False tells the caller that the field is a list without an editor.
bool MoveEditorLine(short window, short field, short line, short to) {
  for (auto& [handle, e] : editors) {
    if (e.window != window || e.field != field) continue;
    ui::Field* f = ListField(e);
    if (!f || line < 1 || to < 1 || line > static_cast<short>(f->lines.size()) ||
        to > static_cast<short>(f->lines.size()))
      return true;
    const ListLine& from = f->lines[line - 1];
    const ListLine& other = f->lines[to - 1];
    // An item moves only among the items of its group.
    if (from.item == 0 || other.item == 0 || from.group != other.group) return true;
    // from and other refer to lines that Redraw clears, so the swap must be finished before it
    // runs.
    std::vector<Item>& items = e.groups[from.group - 1].items;
    std::swap(items[from.item - 1], items[other.item - 1]);
    f->value.number = to;
    Redraw(e);
    return true;
  }
  return false;
}

// Numbering starts again at 1, so a handle kept from before may come to name a different editor.
void ResetListEditors() {
  editors.clear();
  next_editor = 1;
}

}  // namespace ui

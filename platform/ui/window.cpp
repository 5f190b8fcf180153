// The panel manager's calls on the window model.
#include "platform/ui/window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/text/custom_lists.h"
#include "platform/text/terms.h"
#include "platform/ui/desktop.h"

using ui::Desktop;
using ui::Field;
using ui::WindowRecord;

namespace {

Desktop& D() { return Desktop::Get(); }

WindowRecord* Win(short window) { return D().Require(window); }

// Null stands for a missing window as well as a missing field. Callers look the window up again
// with Win to choose between XW_NO_WINDOW and XW_NO_FIELD.
Field* FieldOf(short window, short field) {
  WindowRecord* w = Win(window);
  if (!w) return nullptr;
  auto it = w->fields.find(field);
  return it == w->fields.end() ? nullptr : &it->second;
}

// Every type other than XW_LIST is counted by its choices, so a field that has neither lines nor
// choices gives 0.
short ListCount(const Field& f) {
  return static_cast<short>(f.def.type == XW_LIST ? f.lines.size() : f.choices.size());
}

// Keeps a list's or combo's current line on a line that exists.
void ClampCurrent(Field& f) {
  const short count = ListCount(f);
  if (f.value.number > count) f.value.number = count;
  if (f.value.number < 0) f.value.number = 0;
  if (f.top < 1) f.top = 1;
  if (f.top > std::max<short>(count, 1)) f.top = std::max<short>(count, 1);
}

// The item's text may fill its array without a closing NUL, so the length is looked for only
// within the array.
ui::ListLine LineOf(const xw_list_item& item) {
  ui::ListLine line;
  line.text.assign(item.text, strnlen(item.text, sizeof item.text));
  line.checked = item.checked != 0;
  line.disabled = item.disabled != 0;
  line.data = item.data;
  line.colour = item.colour;
  line.first = item.first != 0;
  line.inactive = item.inactive != 0;
  return line;
}

// Lists show their lines and current line at once.
void ListChanged(WindowRecord& w, Field& f) {
  // The clamp comes first, so that the field is not shown with a current line that has just been
  // removed.
  ClampCurrent(f);
  D().Show(w, f);
  D().Changed(w);
}

// A field's label in the company's terms, cut to the label's room.
void SetLabel(xw_field_def& def, std::string_view text) {
  // The terms are replaced before the cut, because a replacement can change the length. The result
  // is a string of its own, so the text passed in may lie in def.label itself, as it does when a
  // panel is loaded.
  const std::string label = wklRepTermCode(text);
  const size_t n = std::min(label.size(), static_cast<size_t>(XW_LABEL_LEN));
  std::memcpy(def.label, label.data(), n);
  def.label[n] = '\0';
}

// Finds the button by number, applies the change to the first match and then reports the window as
// changed. A number that is not there gives XW_NO_ITEM and reports nothing.
template <typename F>
short WithButton(short window, short button, F change) {
  WindowRecord* w = Win(window);
  if (!w) return XW_NO_WINDOW;
  for (ui::Button& b : w->buttons) {
    if (b.number != button) continue;
    change(b);
    D().Changed(*w);
    return XW_OK;
  }
  return XW_NO_ITEM;
}

}  // namespace

short xw_open_screen_file(const char* name) { return ui::OpenScreenFile(name ? name : ""); }

short xw_cls_screen_file(short screen) { return ui::CloseScreenFile(screen) ? XW_OK : XW_NO_ITEM; }

// Answers the new window's handle, or 0 when the panel cannot be loaded. The record is filled in
// completely before Open, because the pointer is moved there and w must not be used afterwards.
short xw_display_panel(short screen, const char* library, const char* panel, short application_id,
                       xw_window_proc proc, void* data) {
  std::shared_ptr<WindowRecord> w = ui::LoadPanel(screen, library ? library : "", panel ? panel : "");
  if (!w) return 0;
  w->def.application_id = application_id;
  w->proc = proc;
  w->data = data;
  // The panel's texts in the company's terms, as the texts a program draws.
  w->title = wklRepTermCode(w->title);
  for (auto& [number, f] : w->fields) {
    SetLabel(f.def, std::string_view(f.def.label, strnlen(f.def.label, XW_LABEL_LEN)));
    for (std::string& choice : f.choices) choice = wklRepTermCode(choice);
  }
  for (ui::Button& b : w->buttons) b.caption = wklRepTermCode(b.caption);
  for (ui::Box& b : w->boxes) b.caption = wklRepTermCode(b.caption);
  for (ui::PlacedText& t : w->placed_texts) t.text = wklRepTermCode(t.text);
  return D().Open(std::move(w));
}

// Makes a window without a panel: it starts with no fields, and the program adds them with
// xw_define_field.
short xw_open_window(short application_id, const char* title, short width, short height,
                     xw_window_proc proc, void* data) {
  auto w = std::make_shared<WindowRecord>();
  w->kind = ui::WindowKind::Window;
  w->title = wklRepTermCode(title ? title : "");
  w->def.width = width;
  w->def.height = height;
  w->def.application_id = application_id;
  w->proc = proc;
  w->data = data;
  return D().Open(std::move(w));
}

short xw_define_field(short window, const xw_field_def* def) {
  WindowRecord* w = Win(window);
  if (!w) return XW_NO_WINDOW;
  // The type test takes XW_ALPHA and XW_RATE as the two ends of the type codes, so a new type must
  // get a code between them or this range must change.
  if (!def || def->number <= 0 || def->type < XW_ALPHA || def->type > XW_RATE) return XW_BAD_VALUE;
  Field f;
  f.def = *def;
  // The caller's name may fill its array, so the end is set here before anything reads it as a
  // string.
  f.def.name[XW_NAME_LEN] = '\0';
  SetLabel(f.def, std::string_view(def->label, strnlen(def->label, XW_LABEL_LEN)));
  f.value.flags = X_VALUE_NULL;
  f.shown = ui::FormatValue(f);
  // Defining a number a second time replaces the whole field, its value, lines and choices
  // included.
  w->fields[def->number] = std::move(f);
  // This is the highest field number, not how many there are: fields 1, 2 and 7 give 7.
  w->def.field_count = w->fields.rbegin()->first;
  D().Changed(*w);
  return XW_OK;
}

short xw_cls_window(short window) { return D().Close(window); }

void* xw_get_data(short window) {
  WindowRecord* w = Win(window);
  return w ? w->data : nullptr;
}

short xw_send_message(short window, short message, short field, short type, short id, long a5, long a6) {
  return D().Send(window, message, field, type, id, a5, a6);
}

// The handle is checked now, so XW_OK says only that the window existed when the message was
// posted.
short xw_post_message(short window, short message, short field, short type, short id, long a5, long a6) {
  if (!Win(window)) return XW_NO_WINDOW;
  D().Post(window, message, field, type, id, a5, a6);
  return XW_OK;
}

// Gives a copy of the value. For types other than XW_ALPHA and XW_TEXT the alpha part is filled
// with the formatted text, so the caller gets the number and what it reads as together.
short xw_get_field(short window, short field, x_value_def* value) {
  Field* f = FieldOf(window, field);
  if (!f) return Win(window) ? XW_NO_FIELD : XW_NO_WINDOW;
  *value = f->value;
  if (f->def.type != XW_ALPHA && f->def.type != XW_TEXT) x_set_alpha(*value, ui::FormatValue(*f));
  // Whether a field has changed is kept in its definition. The flag in the value is worked out at
  // each read, which is why xw_put_field strips it before storing.
  if (f->def.changed) value->flags |= X_VALUE_CHANGED;
  else value->flags &= ~X_VALUE_CHANGED;
  return XW_OK;
}

// Stores the value and, except for a list, draws nothing: the screen keeps the old text until the
// field is shown, for example by xw_wr_fields. The field's changed mark stays as it was.
short xw_put_field(short window, short field, const x_value_def* value) {
  Field* f = FieldOf(window, field);
  if (!f) return Win(window) ? XW_NO_FIELD : XW_NO_WINDOW;
  x_value_def v = *value;
  v.flags &= ~X_VALUE_CHANGED;
  if (f->def.type == XW_ALPHA || f->def.type == XW_TEXT) {
    // A length of 10 cuts a 14-byte text to 10, and a length of 0 falls back to X_ALPHA_LEN. The
    // end is written at most only when the text runs past it, so that write stays within the array
    // even for a field longer than the array.
    const size_t most = static_cast<size_t>(f->def.length > 0 ? f->def.length : X_ALPHA_LEN);
    if (strnlen(v.alpha, sizeof v.alpha) > most) v.alpha[most] = '\0';
    v.alpha[X_ALPHA_LEN] = '\0';
  }
  // These types hold a line, choice or check number, which has to be whole: 2.4 becomes 2. The
  // range is checked only for lists, in ListChanged.
  if (f->def.type == XW_CHOICE || f->def.type == XW_LIST || f->def.type == XW_CHECK)
    v.number = std::round(v.number);
  f->value = v;
  if (f->def.type == XW_TEXT) f->text = v.alpha;
  if (f->def.type == XW_LIST) {
    ListChanged(*Win(window), *f);
  }
  return XW_OK;
}

// Reads the text kept beside the value, because the value's alpha part is an array of fixed size
// and a text field may be longer.
short xw_get_text(short window, short field, std::string* text) {
  Field* f = FieldOf(window, field);
  if (!f) return Win(window) ? XW_NO_FIELD : XW_NO_WINDOW;
  if (f->def.type != XW_TEXT) return XW_BAD_VALUE;
  *text = f->text;
  return XW_OK;
}

// Unlike xw_put_field, this shows the field at once and takes away its changed mark. The text is
// cut to the field's length, or to X_ALPHA_LEN when it has none.
short xw_put_text(short window, short field, std::string_view text) {
  Field* f = FieldOf(window, field);
  if (!f) return Win(window) ? XW_NO_FIELD : XW_NO_WINDOW;
  if (f->def.type != XW_TEXT) return XW_BAD_VALUE;
  const size_t most = static_cast<size_t>(f->def.length > 0 ? f->def.length : X_ALPHA_LEN);
  f->text = std::string(text.substr(0, most));
  x_clear_value(f->value);
  x_set_alpha(f->value, f->text);
  f->def.changed = 0;
  D().Show(*Win(window), *f);
  return XW_OK;
}

// Both ends are included and neither has to exist: with fields 2, 5 and 9, the range 3 to 9 shows
// 5 and 9. A range whose end lies before its start shows nothing.
short xw_wr_fields(short window, short from, short to) {
  WindowRecord* w = Win(window);
  if (!w) return XW_NO_WINDOW;
  for (auto it = w->fields.lower_bound(from); it != w->fields.end() && it->first <= to; ++it)
    D().Show(*w, it->second);
  return XW_OK;
}

short xw_wr_panel(short window) {
  WindowRecord* w = Win(window);
  if (!w) return XW_NO_WINDOW;
  for (auto& [number, field] : w->fields) D().Show(*w, field);
  return XW_OK;
}

// Empties the values without drawing them, so the old texts stay on the screen until the fields
// are shown. Lines and choices are kept.
short xw_init_fields(short window, short from, short to) {
  WindowRecord* w = Win(window);
  if (!w) return XW_NO_WINDOW;
  for (auto it = w->fields.lower_bound(from); it != w->fields.end() && it->first <= to; ++it) {
    x_clear_value(it->second.value);
    it->second.text.clear();
    // The flags are set after the clearing, so that the null flag is what remains.
    it->second.value.flags = X_VALUE_NULL;
    it->second.def.changed = 0;
  }
  return XW_OK;
}

short xw_get_field_def(short window, short field, xw_field_def* def) {
  Field* f = FieldOf(window, field);
  if (!f) return Win(window) ? XW_NO_FIELD : XW_NO_WINDOW;
  *def = f->def;
  return XW_OK;
}

// The whole definition is replaced, the changed mark included. A caller that wants to alter one
// property should start from a copy made by xw_get_field_def.
short xw_chg_field(short window, short field, const xw_field_def* def) {
  Field* f = FieldOf(window, field);
  if (!f) return Win(window) ? XW_NO_FIELD : XW_NO_WINDOW;
  // Both are saved before the overwrite. The number is the key the field is stored under, and the
  // type decides whether its lines or its choices are used.
  const short number = f->def.number, type = f->def.type;
  f->def = *def;
  f->def.number = number;  // a field keeps its number and type
  f->def.type = type;
  f->def.name[XW_NAME_LEN] = '\0';
  SetLabel(f->def, std::string_view(def->label, strnlen(def->label, XW_LABEL_LEN)));
  D().Changed(*Win(window));
  return XW_OK;
}

// Answers the number of the first required field that is empty, or 0 when there is none. Fields
// the user cannot enter are passed over: if 2 and 5 are both required and empty but 2 is not
// enterable, the answer is 5. The cursor is not moved here.
short xw_edit_fields(short window, short from, short to) {
  WindowRecord* w = Win(window);
  if (!w) return XW_NO_WINDOW;
  for (auto it = w->fields.lower_bound(from); it != w->fields.end() && it->first <= to; ++it) {
    const Field& f = it->second;
    if (f.def.required && f.Enterable() && ui::ValueEmpty(f)) {
      D().ShowStatus(window, "Required entry.", 0);
      return it->first;
    }
  }
  return 0;
}

// 32767 is the largest short, so the range takes in every field number from 1 up.
short xw_edit_panel(short window) { return xw_edit_fields(window, 1, 32767); }

// The size includes the closing NUL: "Billing" with a size of 5 gives "Bill". A field that is not
// a combo still gets an empty string in the buffer before XW_BAD_VALUE is returned, so the caller
// never reads old contents.
short xw_get_combo_alpha(short window, short field, char* text, short size) {
  Field* f = FieldOf(window, field);
  if (!f) return Win(window) ? XW_NO_FIELD : XW_NO_WINDOW;
  if (!text || size <= 0) return XW_BAD_VALUE;
  const std::string chosen = f->def.type == XW_CHOICE ? ui::FormatValue(*f) : std::string();
  const size_t n = std::min(chosen.size(), static_cast<size_t>(size - 1));
  std::memcpy(text, chosen.data(), n);
  text[n] = '\0';
  return f->def.type == XW_CHOICE ? XW_OK : XW_BAD_VALUE;
}

short xw_ins_combo(short window, short field, short position, const char* text) {
  Field* f = FieldOf(window, field);
  if (!f) return Win(window) ? XW_NO_FIELD : XW_NO_WINDOW;
  if (f->def.type != XW_CHOICE || !text) return XW_BAD_VALUE;
  // Positions count from 1, and one that does not exist appends. With three choices, 2 inserts
  // before the second, while 0 and 9 both add at the end.
  const size_t at = position >= 1 && static_cast<size_t>(position) <= f->choices.size()
                        ? static_cast<size_t>(position - 1)
                        : f->choices.size();
  f->choices.insert(f->choices.begin() + static_cast<long>(at), wklRepTermCode(text));
  D().Changed(*Win(window));
  return XW_OK;
}

// The result replaces the label in the field's definition, because xw_chg_title is given the
// field's number. A width of 0 or less leaves the text unabbreviated, but it is still cut to
// XW_LABEL_LEN there.
short wklExpandTextForField(short window, short field, short width) {
  Field* f = FieldOf(window, field);
  if (!f) return Win(window) ? XW_NO_FIELD : XW_NO_WINDOW;
  std::string text = wklRepTermCode(f->def.label);
  if (width > 0) text = x_abbreviate(text, width, XW_LABEL_LEN + 1);
  return xw_chg_title(window, &field, text.c_str());
}

short wklHideFieldWithText(short window, short field, short hide) {
  Field* f = FieldOf(window, field);
  if (!f) return Win(window) ? XW_NO_FIELD : XW_NO_WINDOW;
  f->def.hidden = f->def.label_hidden = hide != 0;
  WindowRecord* w = Win(window);
  // Hiding throws away the text written right of the field, and showing the field again does not
  // bring it back; the program has to write it again with xw_wr_text.
  if (hide) w->texts.erase(field);
  D().Changed(*w);
  return XW_OK;
}

short wklSetFieldOutputProperty(short window, short field, short output) {
  Field* f = FieldOf(window, field);
  if (!f) return Win(window) ? XW_NO_FIELD : XW_NO_WINDOW;
  f->def.output_only = output != 0;
  D().Changed(*Win(window));
  return XW_OK;
}

// The fourth parameter has no name and no effect.
short wklRelativeMoveFieldWithText(short window, short field, short, short dx, short dy, short with_label) {
  Field* f = FieldOf(window, field);
  if (!f) return Win(window) ? XW_NO_FIELD : XW_NO_WINDOW;
  // Nothing moves above row 1 or left of column 1. Field and label are held back separately, so
  // their distance can shrink: a field at column 10 and its label at 2, moved by -5, end up at 5
  // and 1.
  auto moved = [](short at, short by) { return static_cast<short>(std::max(1, at + by)); };
  f->def.row = moved(f->def.row, dy);
  f->def.column = moved(f->def.column, dx);
  if (with_label && f->def.label_row > 0) {
    f->def.label_row = moved(f->def.label_row, dy);
    f->def.label_column = moved(f->def.label_column, dx);
  }
  D().Changed(*Win(window));
  return XW_OK;
}

short wklDisableFieldWithText(short window, short field, short disable) {
  Field* f = FieldOf(window, field);
  if (!f) return Win(window) ? XW_NO_FIELD : XW_NO_WINDOW;
  f->def.disabled = disable != 0;
  D().Changed(*Win(window));
  return XW_OK;
}

short xk_custom_list_put_field(short window, short field, short list) {
  Field* f = FieldOf(window, field);
  if (!f) return Win(window) ? XW_NO_FIELD : XW_NO_WINDOW;
  std::string text;
  cListContainer entries;
  // The list is fetched and taken apart before the choices are touched, so a list that is missing
  // or cannot be read leaves the old choices in place.
  if (f->def.type != XW_CHOICE || !xk_get_custom_list(list, &text) || !cl_string_to_cListContainer(text, &entries))
    return XW_BAD_VALUE;
  f->choices.clear();
  for (const cListEntry& entry : entries) f->choices.push_back(entry.text);
  D().Changed(*Win(window));
  return XW_OK;
}

// Formats a value as this field would show it, without storing it in the field or drawing
// anything.
short xe_edit_field(short window, short field, const x_value_def* value, std::string* text) {
  const Field* f = FieldOf(window, field);
  if (!f) return Win(window) ? XW_NO_FIELD : XW_NO_WINDOW;
  if (!value || !text) return XW_BAD_VALUE;
  *text = ui::FormatValueOf(*f, *value);
  return XW_OK;
}

short xw_set_active_field(short window, short field) {
  WindowRecord* w = Win(window);
  if (!w) return XW_NO_WINDOW;
  if (!w->fields.count(field)) return XW_NO_FIELD;
  // The previous field changes only on a real move. Going from 3 to 5 makes 3 the previous field;
  // setting 5 once more leaves that and enter_type alone, but still marks the cursor as placed.
  if (w->active_field != field) {
    w->previous_field = w->active_field;
    w->enter_type = 0;
  }
  w->active_field = field;
  w->cursor_placed = true;
  return XW_OK;
}

short xw_reenter_field(short window) {
  WindowRecord* w = Win(window);
  if (!w) return XW_NO_WINDOW;
  w->previous_field = w->active_field;  // 106 tells it came from the field itself
  // xw_define_field refuses number 0, so after this no field defined there matches entered_field.
  w->entered_field = 0;
  return XW_OK;
}

short xw_active_field(short window) {
  WindowRecord* w = Win(window);
  return w ? w->active_field : 0;
}

short xw_active_window() { return D().Active(); }

short xw_set_active_window(short window) {
  WindowRecord* w = Win(window);
  if (!w || w->closing) return XW_NO_WINDOW;
  // A window that is already active makes no request, and the caller still gets XW_OK.
  if (D().Active() != window) D().RequestActive(window, 0, 0);
  return XW_OK;
}

short xw_set_origin(short window, short row, short column) {
  WindowRecord* w = Win(window);
  if (!w) return XW_NO_WINDOW;
  w->def.origin_row = row;
  w->def.origin_column = column;
  D().Changed(*w);
  return XW_OK;
}

// Only marks the window. The drawing waits for xw_refresh, so priming it several times before then
// costs a single write of the panel.
short xw_prime_window(short window) {
  WindowRecord* w = Win(window);
  if (!w) return XW_NO_WINDOW;
  w->primed = true;
  return XW_OK;
}

short xw_refresh() {
  for (short h : D().Order()) {
    WindowRecord* w = Win(h);
    if (!w || !w->primed) continue;
    // The mark is cleared before the writing, so a window primed again while its panel is being
    // written keeps the new mark for the next refresh.
    w->primed = false;
    xw_wr_panel(h);
    D().Changed(*w);
  }
  return XW_OK;
}

short xw_get_window_def(short window, xw_window_def* def) {
  WindowRecord* w = Win(window);
  if (!w) return XW_NO_WINDOW;
  *def = w->def;
  return XW_OK;
}

short xw_chg_window(short window, const xw_window_def* def) {
  WindowRecord* w = Win(window);
  if (!w) return XW_NO_WINDOW;
  // The field count belongs to the fields the window really has, so the caller's figure is not
  // taken. Everything else in the definition is replaced, whether the window is hidden included.
  const short fields = w->def.field_count;
  w->def = *def;
  w->def.field_count = fields;
  D().Changed(*w);
  return XW_OK;
}

short xw_draw_in(short window, short owner) {
  WindowRecord* w = Win(window);
  // Owner 0 is allowed and means no owner. A window cannot be drawn in itself, and any other owner
  // has to exist.
  if (!w || (owner && (owner == window || !Win(owner)))) return XW_NO_WINDOW;
  w->drawn_in = owner;
  D().Changed(*w);
  return XW_OK;
}

// The field pointer chooses the target: null changes the window's title, otherwise the label of
// the field it points to. A label is cut to XW_LABEL_LEN, a title is not cut.
short xw_chg_title(short window, const short* field, const char* title) {
  WindowRecord* w = Win(window);
  if (!w) return XW_NO_WINDOW;
  const std::string text = wklRepTermCode(title ? title : "");
  if (field) {
    Field* f = FieldOf(window, *field);
    if (!f) return XW_NO_FIELD;
    const size_t n = std::min(text.size(), static_cast<size_t>(XW_LABEL_LEN));
    std::memcpy(f->def.label, text.data(), n);
    f->def.label[n] = '\0';
  } else {
    w->title = text;
  }
  D().Changed(*w);
  return XW_OK;
}

short xw_show_window(short window) {
  WindowRecord* w = Win(window);
  if (!w) return XW_NO_WINDOW;
  w->def.hidden = 0;
  D().Changed(*w);
  return XW_OK;
}

short xw_hide_window(short window) {
  WindowRecord* w = Win(window);
  if (!w) return XW_NO_WINDOW;
  w->def.hidden = 1;
  D().Changed(*w);
  return XW_OK;
}

// Counts two units for each character, not for each byte. UTF-8 continuation bytes, whose top bits
// are 10, are skipped: "é1" is three bytes but two characters and gives 4. The answer stops at
// 32767 so that it fits a short.
short xw_string_length(const char* text) {
  if (!text) return 0;
  int characters = 0;
  for (const char* p = text; *p; ++p)
    if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) ++characters;
  return static_cast<short>(std::min(2 * characters, 32767));
}

// On success it answers the position the line was given, counted from 1, rather than XW_OK. A
// position that does not exist appends.
short xw_ins_list(short window, short field, short position, const xw_list_item* item) {
  Field* f = FieldOf(window, field);
  if (!f) return Win(window) ? XW_NO_FIELD : XW_NO_WINDOW;
  if (f->def.type != XW_LIST || !item) return XW_BAD_VALUE;
  const size_t at = position >= 1 && static_cast<size_t>(position) <= f->lines.size()
                        ? static_cast<size_t>(position - 1)
                        : f->lines.size();
  f->lines.insert(f->lines.begin() + static_cast<long>(at), LineOf(*item));
  // The current line stays on the line it was on.
  if (f->value.number >= static_cast<double>(at + 1)) f->value.number += 1;
  ListChanged(*Win(window), *f);
  return static_cast<short>(at + 1);
}

short xw_chg_list(short window, short field, short position, const xw_list_item* item) {
  Field* f = FieldOf(window, field);
  if (!f) return Win(window) ? XW_NO_FIELD : XW_NO_WINDOW;
  if (f->def.type != XW_LIST || !item) return XW_BAD_VALUE;
  if (position < 1 || static_cast<size_t>(position) > f->lines.size()) return XW_NO_ITEM;
  ui::ListLine& line = f->lines[position - 1];
  // The members are copied one by one, so a member added to LineOf has to be added below too, or a
  // changed line would keep its old value.
  const ui::ListLine replacement = LineOf(*item);
  line.text = replacement.text;
  line.checked = replacement.checked;
  line.disabled = replacement.disabled;
  line.data = replacement.data;
  line.colour = replacement.colour;
  line.first = replacement.first;
  line.inactive = replacement.inactive;
  ListChanged(*Win(window), *f);
  return XW_OK;
}

short xw_del_list(short window, short field, short position) {
  Field* f = FieldOf(window, field);
  if (!f) return Win(window) ? XW_NO_FIELD : XW_NO_WINDOW;
  if (f->def.type != XW_LIST) return XW_BAD_VALUE;
  // Position 0 empties the whole list.
  if (position == 0) {
    f->lines.clear();
    f->value.number = 0;
    f->top = 1;
  } else {
    if (position < 1 || static_cast<size_t>(position) > f->lines.size()) return XW_NO_ITEM;
    f->lines.erase(f->lines.begin() + position - 1);
    if (f->value.number > position) f->value.number -= 1;
  }
  ListChanged(*Win(window), *f);
  return XW_OK;
}

short xw_set_list_top(short window, short field, short position) {
  Field* f = FieldOf(window, field);
  if (!f) return Win(window) ? XW_NO_FIELD : XW_NO_WINDOW;
  if (f->def.type != XW_LIST) return XW_BAD_VALUE;
  // Taken unchecked, because ListChanged brings it into range: in a list of 4 lines, 0 becomes 1
  // and 9 becomes 4.
  f->top = position;
  ListChanged(*Win(window), *f);
  return XW_OK;
}

// Answers the number of lines whether or not an item was copied, so a null item just asks for the
// count. A position out of range leaves the item untouched. A missing window, a field that is not
// a list and an empty list all give 0.
short xw_get_list_def(short window, short field, short position, xw_list_item* item) {
  Field* f = FieldOf(window, field);
  if (!f || f->def.type != XW_LIST) return 0;
  if (item && position >= 1 && static_cast<size_t>(position) <= f->lines.size()) {
    const ui::ListLine& line = f->lines[position - 1];
    const size_t n = std::min(line.text.size(), static_cast<size_t>(XW_LIST_TEXT_LEN));
    std::memcpy(item->text, line.text.data(), n);
    item->text[n] = '\0';
    item->checked = line.checked;
    item->disabled = line.disabled;
    item->data = line.data;
    item->colour = line.colour;
    item->first = line.first;
    item->inactive = line.inactive;
  }
  return static_cast<short>(f->lines.size());
}

short xw_draw_button(short window, short button, const char* caption, short row, short column, short options) {
  WindowRecord* w = Win(window);
  if (!w) return XW_NO_WINDOW;
  if (button <= 0) return XW_BAD_VALUE;
  ui::Button drawn{button, wklRepTermCode(caption ? caption : ""), row, column, options, true,
                   (options & XW_BUTTON_DEFAULT) != 0};
  // Drawing a number that is already there replaces the whole button in its place, so an earlier
  // disabling or highlighting is lost and has to be repeated.
  auto it = std::find_if(w->buttons.begin(), w->buttons.end(), [&](const ui::Button& b) { return b.number == button; });
  if (it != w->buttons.end()) *it = drawn;
  else w->buttons.push_back(drawn);
  D().Changed(*w);
  return XW_OK;
}

short xw_clr_button(short window, short button) {
  WindowRecord* w = Win(window);
  if (!w) return XW_NO_WINDOW;
  // Button 0 clears them all; xw_draw_button refuses 0 as a number, so the two meanings cannot
  // clash. Clearing a button that does not exist still gives XW_OK.
  if (button == 0) w->buttons.clear();
  else std::erase_if(w->buttons, [&](const ui::Button& b) { return b.number == button; });
  D().Changed(*w);
  return XW_OK;
}

short xw_enable_button(short window, short button) {
  return WithButton(window, button, [](ui::Button& b) { b.enabled = true; });
}

short xw_disable_button(short window, short button) {
  return WithButton(window, button, [](ui::Button& b) { b.enabled = false; });
}

short xw_highlight_button(short window, short button) {
  return WithButton(window, button, [](ui::Button& b) { b.highlighted = true; });
}

short xw_unhighlight_button(short window, short button) {
  return WithButton(window, button, [](ui::Button& b) { b.highlighted = false; });
}

// Boxes are only ever added here, so drawing the same box twice keeps it twice.
short xw_draw_box(short window, short top, short left, short bottom, short right, const char* caption) {
  WindowRecord* w = Win(window);
  if (!w) return XW_NO_WINDOW;
  w->boxes.push_back({top, left, bottom, right, wklRepTermCode(caption ? caption : "")});
  D().Changed(*w);
  return XW_OK;
}

short xw_draw_inset_box(short window, short top, short left, short bottom, short right) {
  WindowRecord* w = Win(window);
  if (!w) return XW_NO_WINDOW;
  w->boxes.push_back({top, left, bottom, right, "", true});
  D().Changed(*w);
  return XW_OK;
}

short xw_wr_text_at(short window, short row, short column, const char* text) {
  WindowRecord* w = Win(window);
  if (!w) return XW_NO_WINDOW;
  if (row < 1 || column < 1) return XW_BAD_VALUE;
  // One text at most starts at a given row and column, so writing there again replaces it. A text
  // that starts elsewhere and runs across this place is kept.
  std::erase_if(w->placed_texts, [&](const ui::PlacedText& t) { return t.row == row && t.column == column; });
  w->placed_texts.push_back({row, column, wklRepTermCode(text ? text : "")});
  D().Changed(*w);
  return XW_OK;
}

short xw_clr_text_at(short window, short row, short from, short to) {
  WindowRecord* w = Win(window);
  if (!w) return XW_NO_WINDOW;
  // A text is judged by the column it starts in, both ends included. Clearing 8 to 20 leaves a
  // text that starts at 5, however far it reaches.
  std::erase_if(w->placed_texts,
                [&](const ui::PlacedText& t) { return t.row == row && t.column >= from && t.column <= to; });
  D().Changed(*w);
  return XW_OK;
}

short xw_wr_text(short window, short field, const char* text) {
  WindowRecord* w = Win(window);
  if (!w) return XW_NO_WINDOW;
  if (!FieldOf(window, field)) return XW_NO_FIELD;
  w->texts[field] = text ? text : "";
  D().Changed(*w);
  return XW_OK;
}

short xw_clr_text(short window, short field, short columns) {
  WindowRecord* w = Win(window);
  if (!w) return XW_NO_WINDOW;
  if (!FieldOf(window, field)) return XW_NO_FIELD;
  auto text = w->texts.find(field);
  if (text == w->texts.end()) return XW_OK;
  // What lies beyond the cleared columns stays.
  const size_t keep = static_cast<size_t>(std::max<short>(columns, 0));
  text->second = text->second.size() > keep ? std::string(keep, ' ') + text->second.substr(keep) : "";
  if (text->second.find_first_not_of(' ') == std::string::npos) w->texts.erase(text);
  D().Changed(*w);
  return XW_OK;
}

short xw_draw_icon(short window, short row, short column, short icon, short style, short size) {
  WindowRecord* w = Win(window);
  if (!w) return 0;
  // Handles only count up, and clearing an icon does not free its number, so an old handle cannot
  // hit a newer icon. A missing window gives 0.
  const short handle = w->next_icon++;
  w->icons.push_back({handle, row, column, icon, style, size});
  D().Changed(*w);
  return handle;
}

short xw_clr_icon(short window, short handle) {
  WindowRecord* w = Win(window);
  if (!w) return XW_NO_WINDOW;
  // The count before and after tells whether an icon with that handle was there.
  const size_t before = w->icons.size();
  std::erase_if(w->icons, [&](const ui::Icon& i) { return i.handle == handle; });
  if (w->icons.size() == before) return XW_NO_ITEM;
  D().Changed(*w);
  return XW_OK;
}

short xw_chg_icon(short window, short handle, short icon) {
  WindowRecord* w = Win(window);
  if (!w) return XW_NO_WINDOW;
  for (ui::Icon& i : w->icons)
    if (i.handle == handle) {
      i.icon = icon;
      D().Changed(*w);
      return XW_OK;
    }
  return XW_NO_ITEM;
}

namespace {

// Runs the loop while the window waits; the wait is taken down however the loop ends.
short Read(ui::Wait::Kind kind, short window, short* value) {
  WindowRecord* w = Win(window);
  // A window that is gone or closing reads as Escape with value 0, so the caller leaves its input
  // loop instead of waiting for keys.
  if (!w || w->closing) {
    if (value) *value = 0;
    return XW_READ_ESCAPE;
  }
  // The loop's test, the result and the clean-up all use this one wait by reference, so it must
  // stay where it is in memory while reads nested in the loop push waits of their own.
  const ui::Wait& wait = D().PushWait({kind, window});
  struct Pop {
    const ui::Wait& wait;
    ~Pop() { D().PopWait(wait); }
  } pop{wait};
  D().Pump([&] { return wait.Done(); });
  if (value) *value = wait.Value();
  // The result is taken before pop is destroyed, so the wait is still there to be read.
  return wait.Result();
}

}  // namespace

short xw_rd_key(short window, short* value) { return Read(ui::Wait::Kind::Key, window, value); }

short xw_rd_panel(short window, short* key) { return Read(ui::Wait::Kind::Panel, window, key); }

void xw_start_wait(const char* text) { D().SetWait(true, wklRepTermCode(text ? text : "")); }

void xw_stop_wait() { D().SetWait(false, ""); }

void xw_beep() { D().Beep(); }

namespace ui {

void AddObserver(Observer* observer) { Desktop::Get().AddObserver(observer); }
void RemoveObserver(Observer* observer) { Desktop::Get().RemoveObserver(observer); }

// The pointer leads into the desktop's own record, so look the window up again by its handle
// rather than keep it across calls that may close the window.
const Window* FindWindow(short handle) { return Desktop::Get().Require(handle); }
std::vector<short> OpenWindows() { return Desktop::Get().Order(); }
short ActiveWindow() { return Desktop::Get().Active(); }
short InputWindow() { return Desktop::Get().InputWindow(); }
const Message* LastMessage() { return Desktop::Get().LastMessage(); }
Read ReadOf(short window) { return Desktop::Get().ReadOf(window); }
bool Waiting() { return Desktop::Get().Waiting(); }
const std::string& WaitText() { return Desktop::Get().WaitText(); }
void ShowProgress(const Progress& progress) { Desktop::Get().SetProgress(progress); }
// Having no progress at all is what CurrentProgress reports as ended, so an empty optional is
// passed rather than a finished one.
void EndProgress() { Desktop::Get().SetProgress(std::nullopt); }
const Progress* CurrentProgress() { return Desktop::Get().CurrentProgress(); }
int BeepCount() { return Desktop::Get().Beeps(); }

void SetInput(InputSource* source) { Desktop::Get().SetInput(source); }
void Run() {
  // The condition is never true, so this loop ends only when Pump itself gives up.
  Desktop::Get().Pump([] { return false; });
}
void Idle() {
  // Posted messages run first, so that what they change is there when the desktop settles.
  Desktop::Get().RunPosted();
  Desktop::Get().Settle();
}
bool TakeCancel() { return Desktop::Get().TakeCancel(); }
namespace {
// The opener lives inside a function so that it is constructed at first use, whatever order the
// program's globals are set up in.
std::function<bool(const std::string&)>& DocumentOpener() {
  static std::function<bool(const std::string&)> opener;
  return opener;
}
}  // namespace

void SetDocumentOpener(std::function<bool(const std::string& path)> opener) { DocumentOpener() = std::move(opener); }

bool OpenDocument(const std::string& path) {
  std::error_code error;
  // With an error code passed, the file test answers false instead of throwing. A folder, a
  // missing path or an opener that was never set all give false, and the opener is not called.
  if (!DocumentOpener() || !std::filesystem::is_regular_file(path, error)) return false;
  return DocumentOpener()(path);
}

void SetCommandHandler(std::function<bool(short)> handler) { Desktop::Get().SetCommandHandler(std::move(handler)); }
void SetApplicationTitle(const std::string& title) { Desktop::Get().SetApplicationTitle(title); }
const MainFrame& Frame() { return Desktop::Get().Frame(); }
void SetFrame(const MainFrame& frame) { Desktop::Get().SetFrame(frame); }
void SetBackground(bool background) { Desktop::Get().SetBackground(background); }
bool InBackground() { return Desktop::Get().Background(); }
void AddScreenFolder(const std::string& folder) { AddFolder(folder); }

// Screen files, menus, list editors and conditions are held outside the desktop and need their own
// resets. A new store of that kind has to be added here, or its contents carry over.
void Reset() {
  Desktop::Get().Reset();
  ResetScreenFiles();
  ResetMenus();
  ResetListEditors();
  ResetConditions();
}

}  // namespace ui

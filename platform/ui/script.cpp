/*
 * Plays a macro text: each line is either an action, turned into input events, or an "expect"
 * assertion checked against the desktop. The constructor checks the form of the whole text, then
 * rewinds it. Next and Peek go through ReadOn, which runs lines until an event is pending. Names
 * of windows, fields and buttons are therefore looked up when their line runs, against the desktop
 * left by the events before it. A line that cannot be carried out throws Refusal, which Run turns
 * into an input_error naming the macro and the line.
 */
#include "platform/ui/script.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/base/date.h"
#include "platform/base/money.h"
#include "platform/io/io.h"
#include "platform/ui/data_manager.h"
#include "platform/ui/desktop.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"

namespace ui {

namespace {

using Token = Script::Token;
using Line = Script::Line;

std::string Lower(std::string text) {
  // The lambda takes an unsigned char because std::tolower is undefined for negative values, which
  // bytes above 127 would be where char is signed.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

// A quoted word is text even when it is made of digits, so a field or button named "12" can be
// told from number 12. A lone "-" is no number.
bool IsNumber(const Token& t) {
  if (t.quoted || t.text.empty()) return false;
  size_t i = t.text[0] == '-' ? 1 : 0;
  if (i == t.text.size()) return false;
  for (; i < t.text.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(t.text[i]))) return false;
  // Six characters at most, the sign included, keep std::stoi in Number within the range of an
  // int.
  return t.text.size() <= 6;
}

// Call it after IsNumber has agreed: std::stoi throws on a word that does not start with a number.
short Number(const Token& t) { return static_cast<short>(std::stoi(t.text)); }

// The names are in lower case because KeyCode lowers the word before looking it up. Several names
// may stand for one key, as esc and escape.
const std::map<std::string, short>& KeyNames() {
  static const std::map<std::string, short> keys{
      {"tab", XW_KEY_TAB},         {"backtab", XW_KEY_BACKTAB},   {"shift+tab", XW_KEY_BACKTAB},
      {"home", XW_KEY_HOME},       {"end", XW_KEY_END},           {"down", XW_KEY_DOWN},
      {"up", XW_KEY_UP},           {"left", XW_KEY_LEFT},         {"right", XW_KEY_RIGHT},
      {"pageup", XW_KEY_PAGE_UP},  {"pagedown", XW_KEY_PAGE_DOWN}, {"pgup", XW_KEY_PAGE_UP},
      {"pgdn", XW_KEY_PAGE_DOWN},  {"escape", XW_KEY_ESCAPE},     {"esc", XW_KEY_ESCAPE},
      {"ctrl+down", XW_KEY_CTRL_DOWN}, {"ctrl+up", XW_KEY_CTRL_UP}, {"enter", XW_KEY_ENTER},
      {"return", XW_KEY_ENTER}, {"attachments", XW_KEY_ATTACHMENTS}};
  return keys;
}

// Gives no code for a quoted word, so that "tab" in quotes is not the Tab key. An f with digits
// counts from F1: f5 is XW_KEY_F1 + 4, while f13 has no code. A lone f is left to Key, which types
// it as a letter.
std::optional<short> KeyCode(const Token& t) {
  const std::string name = Lower(t.text);
  if (!t.quoted) {
    auto it = KeyNames().find(name);
    if (it != KeyNames().end()) return it->second;
    if (name.size() >= 2 && name[0] == 'f' && std::all_of(name.begin() + 1, name.end(), ::isdigit)) {
      const int n = std::stoi(name.substr(1));
      if (n >= 1 && n <= 12) return static_cast<short>(XW_KEY_F1 + n - 1);
    }
  }
  return std::nullopt;
}

// Read in both directions: the Answer verb goes from name to id, AnswerName from id to name.
const std::map<std::string, short>& AnswerNames() {
  static const std::map<std::string, short> answers{
      {"yes", IDYES},     {"no", IDNO},         {"ok", IDOK},         {"cancel", IDCANCEL},
      {"retry", IDRETRY}, {"abort", IDABORT},   {"ignore", IDIGNORE}, {"help", IDHELP}};
  return answers;
}

// An id outside the table comes back as its digits, so a failed comparison can still show it.
std::string AnswerName(short id) {
  for (const auto& [name, value] : AnswerNames())
    if (value == id) return name;
  return std::to_string(id);
}

// Splits a line into words; quoted texts keep their blanks.
std::vector<Token> Split(std::string_view text, std::string* error) {
  std::vector<Token> words;
  size_t i = 0;
  while (i < text.size()) {
    if (std::isspace(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    // A comment starts where a word could start: in a#b the sign belongs to the word, and inside
    // quotes it is text.
    if (text[i] == '#') break;
    Token t;
    if (text[i] == '"') {
      // The word counts even when nothing stands between the quotes; that is how a macro writes an
      // empty expected text.
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < text.size()) {
        char c = text[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < text.size()) {
          const char e = text[i++];
          c = e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
        }
        t.text += c;
      }
      if (!closed) {
        *error = "a quoted text is not closed";
        // Without the error text this answer would look like a blank line, so the caller has to
        // test the error before the words.
        return {};
      }
    } else {
      while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) t.text += text[i++];
    }
    words.push_back(std::move(t));
  }
  return words;
}

// Path of texts separated by ">": bare words between separators join with blanks.
std::vector<std::string> PathOf(const std::vector<Token>& words, size_t from) {
  // Example: the words File > Save As give the two parts "File" and "Save As".
  std::vector<std::string> path;
  std::string part;
  bool open = false;
  for (size_t i = from; i < words.size(); ++i) {
    // A quoted ">" is part of a caption, not a separator.
    if (!words[i].quoted && words[i].text == ">") {
      path.push_back(part);
      part.clear();
      open = false;
      continue;
    }
    if (open) part += ' ';
    part += words[i].text;
    open = true;
  }
  // The last part is added even when it is empty, so a path has at least one entry and callers may
  // use path[0] and path.back() without a test.
  path.push_back(part);
  return path;
}

// May be null when no window takes input; TakingInput is the form that refuses instead.
const WindowRecord* InputWin() { return Desktop::Get().Require(Desktop::Get().InputWindow()); }

// Names a window for messages: a message box by its text, a panel window by library and panel,
// another window by its title.
std::string WindowName(const Window& w) {
  if (w.kind == WindowKind::MessageBox) return "message box " + Quote(w.box_text);
  if (!w.panel.empty()) return w.library + "/" + w.panel;
  return Quote(w.title);
}

// A quoted reference must equal the title exactly, capitals included. A bare one is LIBRARY/PANEL
// without regard to case; a bare word without a slash matches no window.
bool Matches(const Window& w, const Token& ref) {
  if (ref.quoted) return w.title == ref.text;
  const size_t slash = ref.text.find('/');
  if (slash == std::string::npos) return false;
  return Lower(w.library) == Lower(ref.text.substr(0, slash)) && Lower(w.panel) == Lower(ref.text.substr(slash + 1));
}

// The topmost open window a reference names.
const WindowRecord* FindRef(const Token& ref) {
  const std::vector<short> order = Desktop::Get().Order();
  // The order is walked from its end, so of two windows on the same panel the upper one is found.
  // A window already closing is passed over.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const WindowRecord* w = Desktop::Get().Require(*it);
    if (w && !w->closing && Matches(*w, ref)) return w;
  }
  return nullptr;
}

// Lists the states that do hold, for the message of a failed state assertion.
std::string ShowStates(const Field& f) {
  std::string s;
  auto add = [&](bool on, const char* word) {
    if (on) s += std::string(s.empty() ? "" : " ") + word;
  };
  add(f.Enterable(), "enterable");
  add(f.def.output_only, "output");
  add(f.def.protect, "protected");
  add(f.def.hidden, "hidden");
  add(f.def.disabled, "disabled");
  add(f.def.required, "required");
  add(f.def.changed, "changed");
  return s.empty() ? "none" : s;
}

// Why a line cannot be carried out; Script::Run adds the file and the line.
struct Refusal {
  std::string reason;
};

// Marked noreturn so that a function with a result may end in a refusal without a return after it.
// The throw also leaves a verb before it has handed over any event of its line.
[[noreturn]] void Refuse(std::string reason) { throw Refusal{std::move(reason)}; }

// A NUL byte read from the file would end the message's text: it shows as \0.
std::string Whole(std::string_view text) {
  std::string shown;
  for (char c : text) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
  return shown;
}

// Actions: each verb's function makes the input events of its line.

using Words = std::vector<Token>;
using Events = std::vector<InputEvent>;
using Kind = InputEvent::Kind;

// Sets the kind and number; window, field and text keep the defaults of InputEvent until the verb
// fills them in.
InputEvent Event(Kind kind, short number = 0) {
  InputEvent e;
  e.kind = kind;
  e.number = number;
  return e;
}

// The reference is to the desktop's own record, so what a verb or assertion reads from it is the
// present state.
const WindowRecord& TakingInput() {
  const WindowRecord* win = InputWin();
  if (!win) Refuse("no window takes input");
  return *win;
}

// A number is passed on without a look at the window's fields; a name has to be found among them.
// FieldIn, used by assertions, wants the field to exist in both cases.
short FieldNumber(const WindowRecord& win, const Token& t) {
  if (IsNumber(t)) return Number(t);
  for (const auto& [number, f] : win.fields)
    if (Lower(f.def.name) == Lower(t.text)) return number;
  Refuse(WindowName(win) + " has no field " + Quote(t.text));
}

// The number goes straight into the event; unlike Menu and Tool, nothing here looks at whether a
// menu item with it is enabled.
Events Command(const Words& w) {
  if (!IsNumber(w[1])) Refuse("a command is given by its number");
  return {Event(Kind::Command, Number(w[1]))};
}

// Returns the item it was given, so the caller can take the id in the same expression once the
// test has passed.
const qvMenu::Item& EnabledCommand(const qvMenu::Item& item, const std::string& text) {
  if (!item.enabled) Refuse(Quote(text) + " is disabled");
  return item;
}

// Walks the menu by captions and sends the command of the item found, so a macro follows the menu
// a user sees. A submenu or a separator has no command to send and is refused.
Events Menu(const Words& w) {
  const std::vector<std::string> path = PathOf(w, 1);
  const qvMenu::Item* item = xw_main_menu().FindPath(path);
  if (!item) Refuse("the menu has no item " + Quote(path.back()));
  if (item->popup || item->separator) Refuse(Quote(path.back()) + " is not a command");
  return {Event(Kind::Command, EnabledCommand(*item, path.back()).id)};
}

// One part presses the button itself; further parts are a path in its drop-down menu. With New >
// Invoice, path[0] finds the button New and the rest, "Invoice", is looked up in its menu.
Events Tool(const Words& w) {
  const std::vector<std::string> path = PathOf(w, 1);
  const qvToolBar& bar = xw_tool_bar();
  int position = -1;
  // The loop does not stop at a match, so of two buttons with the same caption the later one is
  // taken.
  for (int p = 0; p < bar.Count(); ++p)
    if (!bar.At(p).separator && Lower(PlainCaption(bar.At(p).text)) == Lower(PlainCaption(path[0]))) position = p;
  if (position < 0) Refuse("the tool bar has no button " + Quote(path[0]));
  const qvToolBar::Item& button = bar.At(position);
  if (!button.enabled || !button.visible) Refuse("the tool-bar button " + Quote(path[0]) + " is not available");
  if (path.size() == 1) return {Event(Kind::Command, button.id)};
  if (!button.drop_down) Refuse(Quote(path[0]) + " has no drop-down menu");
  const qvMenu::Item* item = button.drop_down->FindPath({path.begin() + 1, path.end()});
  if (!item || item->popup || item->separator) Refuse("the drop-down menu has no item " + Quote(path.back()));
  return {Event(Kind::Command, EnabledCommand(*item, path.back()).id)};
}

Events Answer(const Words& w) {
  auto it = AnswerNames().find(Lower(w[1].text));
  if (it == AnswerNames().end()) Refuse("unknown answer " + Quote(w[1].text));
  return {Event(Kind::Answer, it->second)};
}

// One event per word, in order: key tab 5 "x" gives a key event and two character events. A longer
// word that names no key is refused; whole texts are for the type verb. The events are gathered
// first, so a bad word at the end keeps the earlier keys from being sent.
Events Key(const Words& w) {
  Events events;
  for (size_t i = 1; i < w.size(); ++i) {
    if (std::optional<short> code = KeyCode(w[i])) {
      events.push_back(Event(Kind::Key, *code));
    } else if (w[i].text.size() == 1) {
      events.push_back(Event(Kind::Char));
      events.back().text = w[i].text;
    } else {
      Refuse("unknown key " + Quote(w[i].text));
    }
  }
  return events;
}

// Without a window word the event names no window.
Events Close(const Words& w) {
  InputEvent e = Event(Kind::Close);
  if (w.size() > 1) {
    const WindowRecord* target = FindRef(w[1]);
    if (!target) Refuse("no open window " + w[1].text);
    e.window = target->handle;
  }
  return {e};
}

// The window a line of `words` words names after its verb, else (a shorter line) the input window.
const WindowRecord& Target(const Words& w, size_t words) {
  if (w.size() < words) return TakingInput();
  // The count includes the verb: with 3, "focus LIB/PANEL 5" names its window, while "focus 5" has
  // two words and means the input window.
  const WindowRecord* target = FindRef(w[1]);
  if (!target) Refuse("no open window " + w[1].text);
  return *target;
}

Events Focus(const Words& w) {
  const WindowRecord& target = Target(w, 3);
  InputEvent e = Event(Kind::Focus);
  e.window = target.handle;
  // The field is the last word in both forms of the line.
  e.field = FieldNumber(target, w.back());
  return {e};
}

// A button of another window than the input window is pressed where it is (the user clicks it
// there); the input window stays.
Events PressButton(const Words& w) {
  const WindowRecord& win = Target(w, 3);
  InputEvent e = Event(Kind::Button);
  // The handle is set when the line names a window; without it the press goes the ordinary way of
  // the input window.
  if (w.size() == 3) e.window = win.handle;
  // A number is sent unchecked; a caption must be found among the window's buttons.
  if (IsNumber(w.back())) {
    e.number = Number(w.back());
    return {e};
  }
  for (const Button& b : win.buttons)
    if (Lower(PlainCaption(b.caption)) == Lower(PlainCaption(w.back().text))) e.number = b.number;
  // The number stays 0 until a caption matches, which works as "not found" because panel buttons
  // are numbered from 1.
  if (e.number == 0) Refuse(WindowName(win) + " has no button " + Quote(w.back().text));
  return {e};
}

// The whole text travels in one event, where the key verb sends a character at a time.
Events Type(const Words& w) {
  const WindowRecord& win = TakingInput();
  InputEvent e = Event(Kind::Type);
  e.field = FieldNumber(win, w[1]);
  e.text = w[2].text;
  return {e};
}

Events Resize(const Words& w) {
  // Called for its refusal alone: a resize needs a window that takes input.
  TakingInput();
  if (!IsNumber(w[1]) || !IsNumber(w[2])) Refuse("a window is resized to rows and columns");
  InputEvent e = Event(Kind::Resize, Number(w[1]));
  // The event's field member carries the columns here: "resize 20 80" gives number 20 and field
  // 80.
  e.field = Number(w[2]);
  return {e};
}

Events Move(const Words& w) {
  const WindowRecord& win = TakingInput();
  InputEvent e = Event(Kind::Move);
  e.field = FieldNumber(win, w[1]);
  const std::string way = Lower(w[2].text);
  if (way != "up" && way != "down") Refuse("a line moves up or down");
  // The number is a direction, -1 up and 1 down; the event does not say which line of the field
  // moves.
  e.number = way == "up" ? -1 : 1;
  return {e};
}

// select and toggle: a line by number, or by its text.
Events ChooseLine(const Words& w, Kind kind) {
  const WindowRecord& win = TakingInput();
  InputEvent e = Event(kind);
  e.field = FieldNumber(win, w[1]);
  // toggle may come without a line; the number then stays 0 and the event names the field alone.
  if (w.size() == 3) {
    if (IsNumber(w[2])) {
      e.number = Number(w[2]);
    } else {
      const Field* f = win.FindField(e.field);
      if (!f) Refuse(WindowName(win) + " has no field " + std::to_string(e.field));
      std::vector<std::string> texts;
      for (const ListLine& l : f->lines) texts.push_back(l.text);
      // A choice field keeps its entries in choices, not in lines, so its texts replace those
      // gathered above.
      if (f->def.type == XW_CHOICE) texts = f->choices;
      // Stops at the first match. Lines count from 1 in events, so index 0 becomes 1 and a number
      // of 0 still means nothing found.
      for (size_t i = 0; i < texts.size() && e.number == 0; ++i)
        if (Lower(PlainCaption(texts[i])) == Lower(PlainCaption(w[2].text))) e.number = static_cast<short>(i + 1);
      if (e.number == 0) Refuse("field " + std::to_string(e.field) + " has no line " + Quote(w[2].text));
    }
  }
  return {e};
}

// The key panel of the record-setup window the input window belongs to.
const WindowRecord& SetupKeyPanel() {
  const WindowRecord& win = TakingInput();
  // The list of pages marks the key panel. A page panel has none and points to its key panel by
  // setup_key, so either one may hold the cursor.
  if (!win.pages.empty()) return win;
  const WindowRecord* key = win.setup_key ? Desktop::Get().Require(win.setup_key) : nullptr;
  if (!key) Refuse(WindowName(win) + " is no record-setup window");
  return *key;
}

// A page by number, or by its name.
short PageOf(const WindowRecord& key, const Token& t) {
  if (IsNumber(t)) return Number(t);
  // A page with an empty name is skipped but keeps its place in the count: with the names
  // "Address", "" and "Bank", Bank is page 3.
  for (size_t i = 0; i < key.pages.size(); ++i)
    if (!key.pages[i].empty() && Lower(key.pages[i]) == Lower(t.text)) return static_cast<short>(i + 1);
  Refuse(WindowName(key) + " has no page " + Quote(t.text));
}

Events Page(const Words& w) {
  const WindowRecord& key = SetupKeyPanel();
  InputEvent e = Event(Kind::Page, PageOf(key, w[1]));
  e.window = key.handle;  // the tabs are the key panel's, whichever panel holds the cursor
  return {e};
}

// An icon of the input window, or of the window named, by its handle.
Events ClickIcon(const Words& w) {
  const WindowRecord& win = Target(w, 3);
  if (!IsNumber(w.back())) Refuse("an icon is clicked by its number");
  InputEvent e = Event(Kind::Icon, Number(w.back()));
  e.window = win.handle;
  return {e};
}

// The user gives a file dialog its path and accepts it.
Events GiveFile(const Words& w) {
  const WindowRecord& win = TakingInput();
  if (!win.file_dialog) Refuse(WindowName(win) + " is no file dialog");
  InputEvent type = Event(Kind::Type);
  type.field = 1;
  type.text = w[1].text;
  return {type, Event(Kind::Button, 3)};
}

// The notebook of the input window: tabs, and rows, cells and keys of the current page's grid.
const qvdmNotebook& NotebookInHand() {
  const WindowRecord& win = TakingInput();
  if (!win.notebook) Refuse(WindowName(win) + " shows no notebook");
  return *win.notebook;
}

const qvdmGridWnd& GridInHand() {
  const qvdmNotebook& notebook = NotebookInHand();
  // CurrentGrid is null on a page without a grid; the refusal names that page, since a macro
  // usually gets here by a wrong or forgotten tab line.
  if (!notebook.CurrentGrid()) Refuse("the page " + Quote(notebook.PageAt(notebook.CurrentPage()).Title()) + " shows no grid");
  return *notebook.CurrentGrid();
}

// A page by number, or by its title.
short TabOf(const Token& t) {
  const qvdmNotebook& notebook = NotebookInHand();
  if (IsNumber(t)) return Number(t);
  // The notebook counts pages from 0, macros and events from 1.
  for (int p = 0; p < notebook.PageCount(); ++p)
    if (Lower(PlainCaption(notebook.PageAt(p).Title())) == Lower(PlainCaption(t.text))) return static_cast<short>(p + 1);
  Refuse("the notebook has no page " + Quote(t.text));
}

// Only the form is tested; whether the grid has that row is not looked at here.
short RowOf(const Token& t) {
  if (!IsNumber(t)) Refuse("a grid row is given by its number");
  return Number(t);
}

// The row travels in the number and the column or key name in the text.
InputEvent GridEvent(Kind kind, const Token& row, std::string text) {
  InputEvent e = Event(kind, RowOf(row));
  e.text = std::move(text);
  return e;
}

Events ShowTab(const Words& w) { return {Event(Kind::Tab, TabOf(w[1]))}; }

// tick ROW: a click on the row's check box.
Events Tick(const Words& w) {
  // Takes the first column that holds a check box and sends the same click that the click verb
  // would send with this column's name.
  for (const qvdmGridWnd::Column& c : GridInHand().Columns())
    if (c.control->kind() == qvdmControl::Kind::CheckBox) return {GridEvent(Kind::GridClick, w[1], c.proxy.Column())};
  Refuse("the grid has no check box");
}

// click ROW COLUMN: a click on a cell, the column named by its data-source column.
Events ClickCell(const Words& w) {
  // Refuses when no grid is shown. The result is not needed, because the event carries the column
  // as text.
  GridInHand();
  return {GridEvent(Kind::GridClick, w[1], w[2].text)};
}

// gridkey ROW KEY...: keys pressed on a row.
Events GridKeys(const Words& w) {
  GridInHand();
  Events events;
  for (size_t i = 2; i < w.size(); ++i) {
    // The event carries the key as its name. Parsing it here makes a misspelled key stop the line
    // before any of its keys is sent.
    if (!qvdmParseKey(w[i].text)) Refuse("unknown key " + Quote(w[i].text));
    events.push_back(GridEvent(Kind::GridKey, w[1], w[i].text));
  }
  return events;
}

// dblclick CONTROL: a double-click on the current page at a control's place.
Events DoubleClick(const Words& w) {
  NotebookInHand();
  if (!IsNumber(w[1])) Refuse("a control is given by its id");
  InputEvent e = Event(Kind::DoubleClick);
  // The control's id travels in the field member; whether the page has such a control is not
  // tested here.
  e.field = Number(w[1]);
  return {e};
}

Events Select(const Words& w) { return ChooseLine(w, Kind::Select); }
Events Toggle(const Words& w) { return ChooseLine(w, Kind::Toggle); }

// The verbs: the least and most words after the verb (-1: any number) and the function.
struct Verb {
  std::string_view name;
  int least, most;
  // Null for "expect", which Run sends to Script::Expect before it would call this.
  Events (*run)(const Words& words);
};

constexpr std::string_view kExpect = "expect";  // its assertions: Script::Expect

// ReadLine enforces these counts when the text is loaded, so a function may use the words up to
// `least` without a test. A word beyond it, such as the line of toggle, needs a look at the size
// first.
const Verb kVerbs[] = {
    {"command", 1, 1, Command},
    {"menu", 1, -1, Menu},
    {"tool", 1, -1, Tool},
    {"type", 2, 2, Type},
    {"key", 1, -1, Key},
    {"button", 1, 2, PressButton},
    {"select", 2, 2, Select},
    {"toggle", 1, 2, Toggle},
    {"move", 2, 2, Move},
    {"focus", 1, 2, Focus},
    {"answer", 1, 1, Answer},
    {"close", 0, 1, Close},
    {"resize", 2, 2, Resize},
    {"page", 1, 1, Page},
    {"icon", 1, 2, ClickIcon},
    {"file", 1, 1, GiveFile},
    {"tab", 1, 1, ShowTab},
    {"tick", 1, 1, Tick},
    {"click", 2, 2, ClickCell},
    {"gridkey", 2, -1, GridKeys},
    {"dblclick", 1, 1, DoubleClick},
    {kExpect, 1, -1, nullptr},
};

// A quoted first word is no verb, so a text that stands where an action should be is reported as
// unknown.
const Verb* FindVerb(const Token& word) {
  if (word.quoted) return nullptr;
  const std::string name = Lower(word.text);
  for (const Verb& verb : kVerbs)
    if (verb.name == name) return &verb;
  return nullptr;
}

// Assertions: "expect NAME ...", each a function given the line's words.

const Field& FieldIn(const WindowRecord& win, const Token& t) {
  // A number and a name are kept apart: a number is compared with the field's number alone, and
  // anything else, quoted digits included, with its name.
  for (const auto& [number, f] : win.fields)
    if ((IsNumber(t) && number == Number(t)) || (!IsNumber(t) && Lower(f.def.name) == Lower(t.text))) return f;
  Refuse(WindowName(win) + " has no field " + Quote(t.text));
}

const Field& FieldOf(const Token& t) { return FieldIn(TakingInput(), t); }

// An exact comparison: capitals, blanks and line breaks count.
void Same(const std::string& found, const std::string& wanted, const std::string& of) {
  if (found != wanted) Refuse(of + ": expected " + Quote(wanted) + ", found " + Quote(found));
}

// In quotes "none" is ordinary text, so a message that really says none can be expected.
bool IsNone(const Token& t) { return !t.quoted && Lower(t.text) == "none"; }

// Speaks of the window that takes input. A window that is open behind it fails here and is a
// matter for "expect open".
void ExpectWindow(const Words& w) {
  const WindowRecord* win = InputWin();
  if (IsNone(w[2])) {
    if (win) Refuse("expected no window, found " + WindowName(*win));
    return;
  }
  if (!win) Refuse("expected window " + w[2].text + ", found none");
  if (!Matches(*win, w[2])) Refuse("expected window " + w[2].text + ", found " + WindowName(*win));
}

void ExpectTitle(const Words& w) { Same(TakingInput().title, w[2].text, "the title"); }

// The window an assertion names before its field (LIBRARY/PANEL), or the input window; *field
// is the position of the word that names the field.
const WindowRecord& WindowOfField(const Words& w, size_t* field) {
  // An unquoted word with a slash is taken for a window, so a field whose name has a slash must be
  // quoted, and a window cannot be given by its title here.
  const bool named = !w[2].quoted && w[2].text.find('/') != std::string::npos;
  *field = named ? 3 : 2;
  if (!named) return TakingInput();
  const WindowRecord* win = FindRef(w[2]);
  if (!win) Refuse("no open window " + w[2].text);
  return *win;
}

// expect field [WINDOW] FIELD TEXT: what the screen shows in a field of the input window, or of
// the window named.
void ExpectField(const Words& w) {
  size_t field = 0;
  const WindowRecord& win = WindowOfField(w, &field);
  // Exactly four words without a window and five with one. The table can only demand the lower
  // count, and without this test a line that names a window but lacks its text would read past the
  // words.
  if (w.size() != field + 2) Refuse("a field is checked by its number or name and the text shown");
  Same(FieldIn(win, w[field]).shown, w[field + 1].text, "field " + w[field].text);
}

void ExpectText(const Words& w) {
  const WindowRecord& window = TakingInput();
  // A field with no entry in texts counts as having an empty text beside it.
  const auto text = window.texts.find(FieldOf(w[2]).def.number);
  Same(text == window.texts.end() ? std::string() : text->second, w[3].text, "the text right of field " + w[2].text);
}

// Compares the value the field holds, formatted, where "expect field" compares what is shown on
// the screen.
void ExpectValue(const Words& w) { Same(FormatValue(FieldOf(w[2])), w[3].text, "the value of field " + w[2].text); }

// expect state [WINDOW] FIELD STATE...: a field of the input window, or of the window named.
void ExpectState(const Words& w) {
  size_t field = 0;
  const WindowRecord& win = WindowOfField(w, &field);
  if (w.size() < field + 2) Refuse("a field's state is checked by its number or name and the states");
  const Field& f = FieldIn(win, w[field]);
  // The states listed must hold together. The first that does not ends the check, and the message
  // adds the states that do hold.
  for (size_t i = field + 1; i < w.size(); ++i) {
    const std::string s = Lower(w[i].text);
    bool holds;
    if (s == "enterable") holds = f.Enterable();
    else if (s == "output") holds = f.def.output_only;
    else if (s == "protected") holds = f.def.protect;
    else if (s == "hidden") holds = f.def.hidden;
    else if (s == "visible") holds = !f.def.hidden;
    else if (s == "disabled") holds = f.def.disabled;
    else if (s == "enabled") holds = !f.def.disabled;
    else if (s == "required") holds = f.def.required;
    else if (s == "changed") holds = f.def.changed;
    else if (s == "unchanged") holds = !f.def.changed;
    else Refuse("unknown field state " + Quote(w[i].text));
    if (!holds) Refuse("field " + w[field].text + " is not " + s + " (" + ShowStates(f) + ")");
  }
}

void ExpectActive(const Words& w) {
  const Field& f = FieldOf(w[2]);
  const short active = TakingInput().active_field;
  if (active != f.def.number)
    Refuse("expected the cursor in field " + w[2].text + ", found it in field " + std::to_string(active));
}

// The number of the last message shown before the script's latest action: an assertion on a
// message speaks only of what was shown since (Script::Expect sets it).
long messages_before_action = 0;

// The last message, when it was shown since the latest action or is the box waiting now.
const Message* MessageSinceAction() {
  const Desktop& desktop = Desktop::Get();
  const Message* m = desktop.LastMessage();
  if (!m) return nullptr;
  // Example: the serial was 4 when the action began; a message shown since makes it at least 5 and
  // counts, while an unchanged 4 means the last message is older than the action.
  if (desktop.MessageSerial() > messages_before_action) return m;
  const WindowRecord* waiting = InputWin();
  // A box from an earlier action still counts while it waits for its answer. It is recognised by
  // having the same text as the last message.
  return waiting && waiting->kind == WindowKind::MessageBox && waiting->box_text == m->text ? m : nullptr;
}

void ExpectMessage(const Words& w) {
  const Message* m = MessageSinceAction();
  if (IsNone(w[2])) {
    if (m) Refuse("expected no message, found " + Quote(m->text));
    return;
  }
  if (!m) Refuse("no message was shown since the last action");
  // A bare number is compared with the message's id, another word with its text; a text made of
  // digits has to be quoted.
  if (IsNumber(w[2])) {
    if (m->id != Number(w[2]))
      Refuse("expected message " + w[2].text + ", found " + (m->id ? std::to_string(m->id) + " " : "") + Quote(m->text));
  } else {
    Same(m->text, w[2].text, "the last message");
  }
  // The rest of the line is read in pairs, as "type 2" or "answer yes".
  for (size_t i = 3; i + 1 < w.size(); i += 2) {
    const std::string key = Lower(w[i].text);
    if (key == "type") {
      if (!IsNumber(w[i + 1]) || m->type != Number(w[i + 1]))
        Refuse("expected message type " + w[i + 1].text + ", found " + std::to_string(m->type));
    } else if (key == "answer") {
      Same(AnswerName(m->answer), Lower(w[i + 1].text), "the answer");
    } else {
      Refuse("unknown message detail " + Quote(w[i].text));
    }
  }
  // The line is three words and then pairs, so an even count means the last detail has no value.
  // The pair loop has left that word unread.
  if (w.size() % 2 == 0) Refuse("a message detail needs its value");
}

void ExpectStatus(const Words& w) { Same(TakingInput().status, w[2].text, "the status text"); }

void ExpectButton(const Words& w) {
  const WindowRecord& win = TakingInput();
  // Stays null when no button matches. Then "absent" holds and the other states fail, "disabled"
  // included: a missing button is not a disabled one.
  const Button* b = nullptr;
  for (const Button& candidate : win.buttons)
    if ((IsNumber(w[2]) && candidate.number == Number(w[2])) ||
        (!IsNumber(w[2]) && Lower(PlainCaption(candidate.caption)) == Lower(PlainCaption(w[2].text))))
      b = &candidate;
  const std::string s = Lower(w[3].text);
  bool holds;
  if (s == "absent") holds = !b;
  else if (s == "present") holds = b;
  else if (s == "enabled") holds = b && b->enabled;
  else if (s == "disabled") holds = b && !b->enabled;
  else if (s == "highlighted") holds = b && b->highlighted;
  else Refuse("unknown button state " + Quote(w[3].text));
  if (!holds) Refuse("button " + w[2].text + " is not " + s);
}

void ExpectLines(const Words& w) {
  const Field& f = FieldOf(w[2]);
  // As in ChooseLine, a choice field counts its choices and another field its lines.
  const size_t count = f.def.type == XW_CHOICE ? f.choices.size() : f.lines.size();
  if (!IsNumber(w[3]) || count != static_cast<size_t>(Number(w[3])))
    Refuse("expected " + w[3].text + " lines in field " + w[2].text + ", found " + std::to_string(count));
}

void ExpectLine(const Words& w) {
  const Field& f = FieldOf(w[2]);
  // Lines count from 1. The bounds are tested before the index is made, because a 0 would become a
  // huge index after the cast.
  if (!IsNumber(w[3]) || Number(w[3]) < 1 || static_cast<size_t>(Number(w[3])) > f.lines.size())
    Refuse("field " + w[2].text + " has no line " + w[3].text);
  const ListLine& l = f.lines[static_cast<size_t>(Number(w[3]) - 1)];
  Same(l.text, w[4].text, "line " + w[3].text + " of field " + w[2].text);
  // Words after the text are states of the line, and they must hold together.
  for (size_t i = 5; i < w.size(); ++i) {
    const std::string s = Lower(w[i].text);
    bool holds;
    if (s == "checked") holds = l.checked;
    else if (s == "unchecked") holds = !l.checked;
    else if (s == "disabled") holds = l.disabled;
    else if (s == "enabled") holds = !l.disabled;
    else Refuse("unknown line state " + Quote(w[i].text));
    if (!holds) Refuse("line " + w[3].text + " of field " + w[2].text + " is not " + s);
  }
}

void ExpectOpenness(const Words& w, bool open) {
  // A window hidden by its program still counts as open, since FindRef does not look at that flag.
  if ((FindRef(w[2]) != nullptr) != open) Refuse("window " + w[2].text + (open ? " is not open" : " is open"));
}

void ExpectOpen(const Words& w) { ExpectOpenness(w, true); }
void ExpectClosed(const Words& w) { ExpectOpenness(w, false); }

// expect hidden WINDOW | expect shown WINDOW: an open window hidden by its program, or not.
void ExpectHidden(const Words& w) {
  const WindowRecord* win = FindRef(w[2]);
  if (!win) Refuse("no open window " + w[2].text);
  // Both "hidden" and "shown" come to this function, and the assertion's own name says which one
  // is wanted.
  const bool hidden = Lower(w[1].text) == "hidden";
  if ((win->def.hidden != 0) != hidden) Refuse("window " + w[2].text + (hidden ? " is shown" : " is hidden"));
}

void ExpectWait(const Words& w) {
  const Desktop& d = Desktop::Get();
  const bool none = IsNone(w[2]);
  // "none" demands that nothing waits; a text demands both a wait and exactly that text. Peek runs
  // this assertion while a wait goes on, which it does not do for the others.
  if (none ? d.Waiting() : !d.Waiting() || d.WaitText() != w[2].text)
    Refuse("expected the wait " + (none ? std::string("to be over") : Quote(w[2].text)) + ", found " +
           (d.Waiting() ? Quote(d.WaitText()) : std::string("none")));
}

// Whether the field named in "FIELD=VALUE" of the record in the file's buffer holds the value as
// a macro writes it: a text as it is, a date as 2026-04-30 ("" none), an amount as 8175.00 or
// 8,175.00, another number as it is.
bool Holds(short file, short record_type, const Token& condition) {
  // The first "=" divides the word, so the value may contain more of them. One at the very start
  // leaves no field name and is refused.
  const size_t equals = condition.text.find('=');
  if (equals == std::string::npos || equals == 0) Refuse("a record's field is given as FIELD=VALUE");
  const std::string name = condition.text.substr(0, equals), wanted = condition.text.substr(equals + 1);
  const short field = xio_num(file, 2, record_type, name.c_str());
  xio_fld_def def{};
  if (field <= 0 || xio_get_fld_def(file, field, &def) != XIO_OK) Refuse("the record has no field " + name);
  x_value_def value{};
  xio_get_field(file, record_type, field, &value);
  switch (def.type) {
    case XIO_ALPHA: return value.alpha == wanted;
    case XIO_TEXT: {
      std::string text;
      xio_get_text(file, record_type, field, &text);
      return text == wanted;
    }
    case XIO_DATE: return (xd_empty_date(value.date) ? std::string() : xd_to_iso(value.date)) == wanted;
    default: break;
  }
  // Commas are dropped, so 8,175.00 and 8175.00 are the same amount.
  std::string digits = wanted;
  std::erase(digits, ',');
  double number = 0;
  try {
    size_t used = 0;
    number = std::stod(digits, &used);
    // std::stod stops at the first character it cannot use: for 12abc it uses 2 of 5 and the value
    // is refused. The throw lands in the handler below, together with those of std::stod itself.
    if (used != digits.size()) throw std::invalid_argument(digits);
  } catch (const std::exception&) {
    Refuse("the value of " + name + " is not a number: " + Quote(wanted));
  }
  // A currency field holds hundredths: 8175.00 is compared as 817500. The product goes through
  // zc_round because in a double 0.29 * 100 comes out just below 29 and would not equal it.
  return value.number == (def.type == XIO_CURRENCY ? zc_round(number * 100) : number);
}

// Opens the data file itself, read-only, and counts the records by reading them, so it speaks of
// what is stored in the file and not of what a window shows.
void ExpectRecords(const Words& w) {
  constexpr const char* kUsage = "expect records CODE[:VARIANT] RECORD_TYPE COUNT [FIELD=VALUE ...]";
  if (!IsNumber(w[3]) || !IsNumber(w[4])) Refuse(kUsage);
  const std::string& name = w[2].text;
  const size_t colon = name.find(':');
  // Without a colon this is the whole name and the variant stays 1; "arm:2" gives the code "arm"
  // and the variant 2.
  const std::string code = name.substr(0, colon);
  short variant = 1;
  if (colon != std::string::npos) {
    // Made into an unquoted word so that IsNumber can judge it; an empty variant, as in "arm:", is
    // refused.
    const Token number{name.substr(colon + 1)};
    if (!IsNumber(number)) Refuse(kUsage);
    variant = Number(number);
  }
  xio_open_def def;
  short status = xio_open_prenamed_def(&def, code, variant, XIO_READ_ONLY);
  if (status == XIO_OK) status = xio_open_file(&def);
  if (status != XIO_OK) Refuse("the data file of " + name + " cannot be opened: " + xio_status_string(status));
  const short record_type = Number(w[3]);
  int count = 0;
  try {
    // In the order of its first key: a record type's keys may start at 1.
    short key = 0;
    status = xio_rd_first(def.file, record_type, key, 0);
    if (status == XIO_NO_SUCH_FIELD) status = xio_rd_first(def.file, record_type, ++key, 0);
    // With no conditions std::all_of over the empty range is true, so every record read counts.
    // Otherwise a record counts when it meets all of them.
    for (; status == XIO_OK; status = xio_rd_next(def.file, record_type, key, 0))
      count += std::all_of(w.begin() + 5, w.end(), [&](const Token& c) { return Holds(def.file, record_type, c); });
  } catch (...) {
    // Holds refuses by throwing from inside the loop, and the file has to be closed before the
    // refusal goes on.
    xio_cls_file(def.file);
    throw;
  }
  xio_cls_file(def.file);
  // The loop ends on the first status that is not XIO_OK. An empty file or the end of the records
  // is the normal way out; another status means the count is incomplete and must not be compared.
  if (status != XIO_EMPTY && status != XIO_END)
    Refuse("the records of " + name + " cannot be read: " + xio_status_string(status));
  if (count != Number(w[4])) {
    std::string which;
    for (auto c = w.begin() + 5; c != w.end(); ++c) which += " " + c->text;
    Refuse("expected " + w[4].text + " records of type " + w[3].text + (which.empty() ? "" : " with" + which) +
           " in " + name + ", found " + std::to_string(count));
  }
}

void ExpectPage(const Words& w) {
  const WindowRecord& key = SetupKeyPanel();
  const short page = PageOf(key, w[2]);
  if (key.page_shown != page) {
    const auto name = [&](short p) {
      // The page shown can be 0 or beyond the list, so the bounds are tested before its name is
      // fetched; such a page is given by its number alone.
      return p >= 1 && p <= static_cast<short>(key.pages.size()) ? " " + Quote(key.pages[static_cast<size_t>(p - 1)]) : "";
    };
    Refuse("expected page " + std::to_string(page) + name(page) + ", found page " + std::to_string(key.page_shown) +
           name(key.page_shown));
  }
}

// expect icon [WINDOW] HANDLE RESOURCE: the icon of that handle shows that resource.
void ExpectIcon(const Words& w) {
  // Four words mean the input window, five or more name one. The handle and the resource are then
  // counted from the end of the line, where both forms agree.
  const WindowRecord* named = w.size() >= 5 ? FindRef(w[2]) : &TakingInput();
  if (!named) Refuse("no open window " + w[2].text);
  const WindowRecord& win = *named;
  if (!IsNumber(w[w.size() - 2]) || !IsNumber(w.back())) Refuse("an icon is checked by its number and resource");
  const short handle = Number(w[w.size() - 2]);
  for (const Icon& icon : win.icons)
    if (icon.handle == handle) {
      if (icon.icon != Number(w.back()))
        Refuse("icon " + std::to_string(handle) + ": expected " + w.back().text + ", found " + std::to_string(icon.icon));
      return;
    }
  Refuse(WindowName(win) + " has no icon " + std::to_string(handle));
}

void ExpectBeeps(const Words& w) {
  const int beeps = Desktop::Get().Beeps();
  if (!IsNumber(w[2]) || beeps != Number(w[2]))
    Refuse("expected " + w[2].text + " beeps, found " + std::to_string(beeps));
}

// Dialogs of dialog resources: "expect dialog 153", the input window shows that resource;
// "expect help 1043 3211265", a control of it carries that context help id.
const qvDialogResource& InputDialog() {
  // Finds the dialog resource behind the input window; a window that was not made from one is
  // refused.
  const WindowRecord& win = TakingInput();
  const qvDialogResource* dialog = qv_dialog_of_window(win.handle);
  if (!dialog) Refuse(WindowName(win) + " is no dialog");
  return *dialog;
}

void ExpectDialog(const Words& w) {
  if (!IsNumber(w[2])) Refuse("a dialog is given by its resource number");
  const WindowRecord& win = TakingInput();
  // Asked directly instead of through InputDialog, so that a window that is no dialog is reported
  // as found in place of the one expected.
  const qvDialogResource* dialog = qv_dialog_of_window(win.handle);
  if (!dialog || dialog->id != Number(w[2]))
    Refuse("expected dialog " + w[2].text + ", found " + (dialog ? "dialog " + std::to_string(dialog->id) : WindowName(win)));
}

void ExpectHelp(const Words& w) {
  const WindowRecord& win = TakingInput();
  if (!IsNumber(w[2])) Refuse("a control is given by its id");
  // A notebook window: the current page's controls and the window's buttons.
  if (!win.notebook && !InputDialog().Find(Number(w[2]))) Refuse("the dialog has no control " + w[2].text);
  Same(std::to_string(qv_control_help_id(win.handle, Number(w[2]))), w[3].text, "the help id of control " + w[2].text);
}

// expect tab PAGE: the notebook shows that page (number or title).
void ExpectTab(const Words& w) {
  const qvdmNotebook& notebook = NotebookInHand();
  const short page = TabOf(w[2]);
  // CurrentPage counts from 0 and TabOf answers from 1.
  if (notebook.CurrentPage() + 1 != page)
    Refuse("expected page " + w[2].text + ", found " + Quote(notebook.PageAt(notebook.CurrentPage()).Title()));
}

// expect cell ROW COLUMN TEXT: what the grid shows in the cell (the column by its data-source name).
void ExpectCell(const Words& w) {
  const qvdmGridWnd& grid = GridInHand();
  const short row = RowOf(w[2]);
  // The answer is negative for a column the grid does not show; that is tested before the cast to
  // an index below.
  const int column = grid.ColumnOf(w[3].text);
  if (column < 0) Refuse("the grid shows no column " + w[3].text);
  // Rows count from 1 among the rows shown, so the row number depends on what the grid displays at
  // the moment.
  if (row < 1 || row > static_cast<short>(grid.ShownRows().size())) Refuse("the grid shows no row " + w[2].text);
  Same(grid.ShownRows()[static_cast<size_t>(row - 1)][static_cast<size_t>(column)], w[4].text,
       "the cell " + w[2].text + " " + w[3].text);
}

// expect rows COUNT: the rows the grid shows.
void ExpectRows(const Words& w) {
  const size_t rows = GridInHand().ShownRows().size();
  if (!IsNumber(w[2]) || rows != static_cast<size_t>(Number(w[2])))
    Refuse("expected " + w[2].text + " rows, found " + std::to_string(rows));
}

// expect control ID TEXT [shown|hidden]: a control of the current page (a total, a detail line).
void ExpectControl(const Words& w) {
  const qvdmNotebook& notebook = NotebookInHand();
  const qvdmNBDialog* page = notebook.PageAt(notebook.CurrentPage()).Page();
  if (!IsNumber(w[2])) Refuse("a control is given by its id");
  Same(page->Text(Number(w[2])), w[3].text, "control " + w[2].text);
  // The state word is optional; without it a hidden control passes if its text is right.
  if (w.size() > 4) {
    const std::string s = Lower(w[4].text);
    if (s != "shown" && s != "hidden") Refuse("unknown control state " + Quote(w[4].text));
    if (page->ControlShown(Number(w[2])) != (s == "shown")) Refuse("control " + w[2].text + " is not " + s);
  }
}

// expect colour CONTROL #RRGGBB: the text colour of a control of the current page ("none": the
// page's own).
void ExpectColour(const Words& w) {
  const qvdmNotebook& notebook = NotebookInHand();
  if (!IsNumber(w[2])) Refuse("a control is given by its id");
  const long colour = notebook.PageAt(notebook.CurrentPage()).Page()->TextColour(Number(w[2]));
  // A negative colour means the control has none of its own and is written as "none".
  Same(colour < 0 ? "none" : qv_colour_text(static_cast<unsigned>(colour)), w[3].text, "the colour of control " + w[2].text);
}

// The assertions: the least words after their name and the function, given the whole line.
struct Check {
  std::string_view name;
  // Does not count "expect" and the name, so Expect adds 2: for cell, with row, column and text, a
  // line needs at least 5 words.
  size_t least;
  void (*check)(const Words& words);
};

// Unlike the verbs, these names and counts are tested when the line runs: AddAssertion can add
// names after the constructor has read the text. There is no upper limit here, so a function that
// cares about extra words has to count them.
const Check kChecks[] = {
    {"window", 1, ExpectWindow},
    {"title", 1, ExpectTitle},
    {"field", 2, ExpectField},
    {"value", 2, ExpectValue},
    {"text", 2, ExpectText},
    {"state", 2, ExpectState},
    {"active", 1, ExpectActive},
    {"message", 1, ExpectMessage},
    {"status", 1, ExpectStatus},
    {"button", 2, ExpectButton},
    {"lines", 2, ExpectLines},
    {"line", 3, ExpectLine},
    {"open", 1, ExpectOpen},
    {"closed", 1, ExpectClosed},
    {"wait", 1, ExpectWait},
    {"records", 3, ExpectRecords},
    {"beeps", 1, ExpectBeeps},
    {"page", 1, ExpectPage},
    {"icon", 2, ExpectIcon},
    {"dialog", 1, ExpectDialog},
    {"help", 2, ExpectHelp},
    {"hidden", 1, ExpectHidden},
    {"shown", 1, ExpectHidden},
    {"tab", 1, ExpectTab},
    {"cell", 3, ExpectCell},
    {"rows", 1, ExpectRows},
    {"control", 2, ExpectControl},
    {"colour", 2, ExpectColour},
};

const Check* FindCheck(const std::string& name) {
  for (const Check& check : kChecks)
    if (check.name == name) return &check;
  return nullptr;
}

}  // namespace

// The text is copied into the stream, so the caller's text need not outlive the script.
Script::Script(std::string name, std::string_view text)
    : Script(std::move(name), std::make_unique<std::istringstream>(std::string(text))) {}

// Needs a stream that can seek, because the text is read twice.
Script::Script(std::string name, std::unique_ptr<std::istream> in) : name_(std::move(name)), in_(std::move(in)) {
  // An editor may start the file with a UTF-8 byte-order mark.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  char start[kByteOrderMark.size()] = {};
  in_->read(start, sizeof start);
  // gcount tells how much was really read, so a text shorter than the mark is compared by its own
  // length and taken as having none.
  const std::streamoff first =
      std::string_view(start, static_cast<size_t>(in_->gcount())) == kByteOrderMark ? kByteOrderMark.size() : 0;
  // Every line is checked before the first one runs, one line in memory at a time; then the run
  // reads the file again from its start.
  const auto rewind = [&] {
    // The flags must be cleared before the seek: reading to the end sets the fail flag, and seekg
    // does nothing while it is set.
    in_->clear();
    in_->seekg(first);
    // Line numbers start again with the second reading, so messages during the run name the same
    // lines as the check before it.
    lines_read_ = 0;
  };
  rewind();
  while (ReadLine()) next_line_.reset();
  rewind();
}

// Looks one line ahead and keeps it in next_line_; while a line is held, further calls read
// nothing and answer true. That lets Finished and Where ask without losing a line. Blank and
// comment lines are passed over but counted.
bool Script::ReadLine() const {
  std::string raw;
  while (!next_line_ && in_ && std::getline(*in_, raw)) {
    ++lines_read_;
    std::string error;
    Line line{lines_read_, Split(raw, &error)};
    // Tested before the words, because Split gives no words for a faulty line and it would pass
    // for a blank one.
    if (!error.empty()) throw input_error(At(lines_read_, error));
    if (line.words.empty()) continue;
    const Verb* verb = FindVerb(line.words[0]);
    if (!verb) throw input_error(At(lines_read_, "unknown action \"" + line.words[0].text + "\""));
    const int args = static_cast<int>(line.words.size()) - 1;
    if (args < verb->least || (verb->most >= 0 && args > verb->most))
      throw input_error(At(lines_read_, "wrong number of words for \"" + std::string(verb->name) + "\""));
    next_line_ = std::move(line);
  }
  return next_line_.has_value();
}

// Blank lines and comments at the end do not count as work left, since ReadLine skips them.
bool Script::Finished() const { return pending_.empty() && !ReadLine(); }

Script Script::FromFile(const std::string& path) {
  std::error_code error;
  // On some platforms a folder can be opened as a stream and then yields no lines, which would
  // look like an empty macro. The form with an error code does not throw; a path that cannot be
  // examined is left to the opening below.
  if (std::filesystem::is_directory(path, error))
    throw input_error("cannot read the macro file " + path + ": it is a folder");
  auto in = std::make_unique<std::ifstream>(path);
  if (!*in) throw input_error("cannot read the macro file " + path);
  return Script(path, std::move(in));
}

// The word is kept in lower case because Expect lowers the word of the line. Added assertions are
// asked before the built-in ones, so one of the same name takes its place.
void Script::AddAssertion(const std::string& word, Assertion assertion) {
  assertions_.emplace_back(Lower(word), std::move(assertion));
}

std::string Script::Where() const {
  // No line has run yet, so there is no number to give.
  if (current_ == 0) return name_;
  return name_ + ":" + std::to_string(current_) + (Finished() ? " (the last line)" : "");
}

std::string Script::At(int line, const std::string& reason) const {
  // The reason may quote text from the macro, so it passes through Whole to keep a NUL byte from
  // cutting the message short.
  return name_ + ":" + std::to_string(line) + ": " + Whole(reason);
}

// Names the line that ran last, which ReadOn records before it runs the line.
void Script::Fail(const std::string& reason) const { throw input_error(At(current_, reason)); }

// An event that is turned down ends the script in the same way as a line that cannot be carried
// out.
void Script::Refused(const InputEvent&, const std::string& reason) { Fail(reason); }

// Runs lines until one leaves an event. Assertions leave none, so the loop goes on past them, or
// stops before them when through_assertions is false. The pointer is good until Next takes the
// event.
const InputEvent* Script::ReadOn(bool through_assertions) {
  while (pending_.empty() && ReadLine()) {
    if (!through_assertions && FindVerb(next_line_->words[0])->name == kExpect &&
        !(next_line_->words.size() > 1 && Lower(next_line_->words[1].text) == "wait"))
      break;
    // The line is taken out and its number noted before it runs: a failure then names this line,
    // and Finished does not mistake it for one still to come.
    const Line line = std::move(*next_line_);
    next_line_.reset();
    current_ = line.number;
    Run(line);
  }
  return pending_.empty() ? nullptr : &pending_.front();
}

// A long run looks ahead for a Cancel while it works: an assertion on its way speaks of the
// moment the run has ended, so the look stops there and leaves it for Next; only the wait for
// another user's work is seen while the run waits.
const InputEvent* Script::Peek() { return ReadOn(false); }

std::optional<InputEvent> Script::Next() {
  if (!ReadOn(true)) return std::nullopt;
  InputEvent event = pending_.front();
  pending_.pop_front();
  // pending_lines_ runs parallel to pending_, one line number for each event, and the two must be
  // filled and emptied together.
  const int line = pending_lines_.front();
  pending_lines_.pop_front();
  if (line != acting_line_) {  // a new action starts: messages before it are past
    acting_line_ = line;
    // Noted once for a line, not for each event: after "key tab tab" a message raised by the first
    // tab still counts as shown since the action.
    messages_before_action_ = Desktop::Get().MessageSerial();
  }
  return event;
}

// The verb builds all events of its line before the first is handled, so its names are looked up
// on the desktop as it was before the line.
void Script::Run(const Line& line) {
  const Verb* verb = FindVerb(line.words[0]);  // known: the line was read
  try {
    if (verb->name == kExpect) {
      Expect(line.words);
      return;
    }
    for (InputEvent& event : verb->run(line.words)) {
      pending_.push_back(std::move(event));
      pending_lines_.push_back(line.number);
    }
  } catch (const Refusal& refusal) {
    // Fail throws an input_error with the macro's name and line, the form in which the caller of
    // Next or Peek sees a refusal.
    Fail(refusal.reason);
  }
}

void Script::Expect(const std::vector<Token>& words) {
  // The checks are plain functions that know nothing of the script, so the script's own count is
  // copied to where they read it before each assertion.
  messages_before_action = messages_before_action_;
  const std::string name = Lower(words[1].text);
  for (const auto& [word, assertion] : assertions_) {
    if (word != name) continue;
    std::vector<std::string> texts;
    // An added assertion gets the words after its name as plain texts; whether one was quoted is
    // lost.
    for (size_t i = 2; i < words.size(); ++i) texts.push_back(words[i].text);
    // An empty answer means the assertion holds; otherwise the answer is the reason shown.
    const std::string failure = assertion(texts);
    if (!failure.empty()) Refuse(failure);
    return;
  }
  const Check* check = FindCheck(name);
  if (!check) Refuse("unknown assertion \"" + words[1].text + "\"");
  // The checks index their words without a test up to this count, so a short line has to be
  // stopped here.
  if (words.size() < check->least + 2) Refuse("wrong number of words for \"expect " + name + "\"");
  check->check(words);
}

}  // namespace ui

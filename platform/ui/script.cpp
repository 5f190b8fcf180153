#include "platform/ui/script.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/io/io.h"
#include "platform/ui/desktop.h"
#include "platform/ui/menu.h"

namespace ui {

namespace {

using Token = Script::Token;
using Line = Script::Line;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

bool IsNumber(const Token& t) {
  if (t.quoted || t.text.empty()) return false;
  size_t i = t.text[0] == '-' ? 1 : 0;
  if (i == t.text.size()) return false;
  for (; i < t.text.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(t.text[i]))) return false;
  return t.text.size() <= 6;
}

short Number(const Token& t) { return static_cast<short>(std::stoi(t.text)); }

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

const std::map<std::string, short>& AnswerNames() {
  static const std::map<std::string, short> answers{
      {"yes", IDYES},     {"no", IDNO},         {"ok", IDOK},         {"cancel", IDCANCEL},
      {"retry", IDRETRY}, {"abort", IDABORT},   {"ignore", IDIGNORE}, {"help", IDHELP}};
  return answers;
}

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
    if (text[i] == '#') break;
    Token t;
    if (text[i] == '"') {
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
  std::vector<std::string> path;
  std::string part;
  bool open = false;
  for (size_t i = from; i < words.size(); ++i) {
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
  path.push_back(part);
  return path;
}

// The syntax of each verb: the least and most words after it (-1: any number).
struct Shape {
  int least, most;
};

const std::map<std::string, Shape>& Verbs() {
  static const std::map<std::string, Shape> verbs{
      {"command", {1, 1}}, {"menu", {1, -1}},   {"tool", {1, -1}},  {"type", {2, 2}},
      {"key", {1, -1}},    {"button", {1, 1}},  {"select", {2, 2}}, {"toggle", {1, 2}},
      {"move", {2, 2}},    {"focus", {1, 2}},   {"answer", {1, 1}}, {"close", {0, 1}},
      {"resize", {2, 2}},
      {"expect", {1, -1}}};
  return verbs;
}

const WindowRecord* InputWin() { return Desktop::Get().Require(Desktop::Get().InputWindow()); }

std::string WindowName(const Window& w) {
  if (w.kind == WindowKind::MessageBox) return "message box " + Quote(w.box_text);
  if (!w.panel.empty()) return w.library + "/" + w.panel;
  return Quote(w.title);
}

bool Matches(const Window& w, const Token& ref) {
  if (ref.quoted) return w.title == ref.text;
  const size_t slash = ref.text.find('/');
  if (slash == std::string::npos) return false;
  return Lower(w.library) == Lower(ref.text.substr(0, slash)) && Lower(w.panel) == Lower(ref.text.substr(slash + 1));
}

// The topmost open window a reference names.
const WindowRecord* FindRef(const Token& ref) {
  const std::vector<short> order = Desktop::Get().Order();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const WindowRecord* w = Desktop::Get().Require(*it);
    if (w && !w->closing && Matches(*w, ref)) return w;
  }
  return nullptr;
}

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

}  // namespace

Script::Script(std::string name, std::string_view text) : name_(std::move(name)) {
  std::istringstream in{std::string(text)};
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    std::string error;
    Line line{number, Split(raw, &error)};
    if (!error.empty()) throw input_error(name_ + ":" + std::to_string(number) + ": " + error);
    if (line.words.empty()) continue;
    const std::string verb = Lower(line.words[0].text);
    auto shape = Verbs().find(verb);
    if (line.words[0].quoted || shape == Verbs().end())
      throw input_error(name_ + ":" + std::to_string(number) + ": unknown action \"" + line.words[0].text + "\"");
    const int args = static_cast<int>(line.words.size()) - 1;
    if (args < shape->second.least || (shape->second.most >= 0 && args > shape->second.most))
      throw input_error(name_ + ":" + std::to_string(number) + ": wrong number of words for \"" + verb + "\"");
    lines_.push_back(std::move(line));
  }
}

Script Script::FromFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw input_error("cannot read the macro file " + path);
  std::stringstream text;
  text << in.rdbuf();
  return Script(path, text.str());
}

void Script::AddAssertion(const std::string& word, Assertion assertion) {
  assertions_.emplace_back(Lower(word), std::move(assertion));
}

std::string Script::Where() const {
  if (current_ == 0) return name_;
  return name_ + ":" + std::to_string(current_) + (Finished() ? " (the last line)" : "");
}

void Script::Fail(const std::string& reason) const {
  throw input_error(name_ + ":" + std::to_string(current_) + ": " + reason);
}

void Script::Refused(const InputEvent&, const std::string& reason) { Fail(reason); }

std::optional<InputEvent> Script::Next() {
  while (pending_.empty() && next_ < lines_.size()) {
    const Line& line = lines_[next_++];
    current_ = line.number;
    Run(line);
  }
  if (pending_.empty()) return std::nullopt;
  InputEvent event = pending_.front();
  pending_.pop_front();
  return event;
}

void Script::Run(const Line& line) {
  const std::string verb = Lower(line.words[0].text);
  const std::vector<Token>& w = line.words;
  using Kind = InputEvent::Kind;
  auto event = [](Kind kind) {
    InputEvent e;
    e.kind = kind;
    return e;
  };
  auto field_number = [&](const WindowRecord* win, const Token& t) -> short {
    if (!win) Fail("no window takes input");
    if (IsNumber(t)) return Number(t);
    for (const auto& [number, f] : win->fields)
      if (Lower(f.def.name) == Lower(t.text)) return number;
    Fail(WindowName(*win) + " has no field " + Quote(t.text));
  };

  if (verb == "expect") {
    Expect(line);
    return;
  }
  if (verb == "command") {
    if (!IsNumber(w[1])) Fail("a command is given by its number");
    InputEvent e = event(Kind::Command);
    e.number = Number(w[1]);
    pending_.push_back(e);
    return;
  }
  if (verb == "menu" || verb == "tool") {
    const std::vector<std::string> path = PathOf(w, 1);
    const qvMenu::Item* item = nullptr;
    short id = 0;
    if (verb == "menu") {
      item = xw_main_menu().FindPath(path);
      if (!item) Fail("the menu has no item " + Quote(path.back()));
      if (item->popup || item->separator) Fail(Quote(path.back()) + " is not a command");
      id = item->id;
    } else {
      const qvToolBar& bar = xw_tool_bar();
      int position = -1;
      for (int p = 0; p < bar.Count(); ++p)
        if (!bar.At(p).separator && Lower(PlainCaption(bar.At(p).text)) == Lower(PlainCaption(path[0]))) position = p;
      if (position < 0) Fail("the tool bar has no button " + Quote(path[0]));
      const qvToolBar::Item& button = bar.At(position);
      if (!button.enabled || !button.visible) Fail("the tool-bar button " + Quote(path[0]) + " is not available");
      id = button.id;
      if (path.size() > 1) {
        if (!button.drop_down) Fail(Quote(path[0]) + " has no drop-down menu");
        item = button.drop_down->FindPath({path.begin() + 1, path.end()});
        if (!item || item->popup || item->separator) Fail("the drop-down menu has no item " + Quote(path.back()));
        id = item->id;
      }
    }
    if (item && !item->enabled) Fail(Quote(path.back()) + " is disabled");
    InputEvent e = event(Kind::Command);
    e.number = id;
    pending_.push_back(e);
    return;
  }
  if (verb == "answer") {
    auto it = AnswerNames().find(Lower(w[1].text));
    if (it == AnswerNames().end()) Fail("unknown answer " + Quote(w[1].text));
    InputEvent e = event(Kind::Answer);
    e.number = it->second;
    pending_.push_back(e);
    return;
  }
  if (verb == "key") {
    for (size_t i = 1; i < w.size(); ++i) {
      if (std::optional<short> code = KeyCode(w[i])) {
        InputEvent e = event(Kind::Key);
        e.number = *code;
        pending_.push_back(e);
      } else if (w[i].text.size() == 1) {
        InputEvent e = event(Kind::Char);
        e.text = w[i].text;
        pending_.push_back(e);
      } else {
        Fail("unknown key " + Quote(w[i].text));
      }
    }
    return;
  }
  if (verb == "close") {
    InputEvent e = event(Kind::Close);
    if (w.size() > 1) {
      const WindowRecord* target = FindRef(w[1]);
      if (!target) Fail("no open window " + w[1].text);
      e.window = target->handle;
    }
    pending_.push_back(e);
    return;
  }
  if (verb == "focus") {
    const WindowRecord* target = w.size() == 3 ? FindRef(w[1]) : InputWin();
    if (!target) Fail(w.size() == 3 ? "no open window " + w[1].text : "no window takes input");
    InputEvent e = event(Kind::Focus);
    e.window = target->handle;
    e.field = field_number(target, w.back());
    pending_.push_back(e);
    return;
  }

  const WindowRecord* win = InputWin();
  if (!win) Fail("no window takes input");
  if (verb == "button") {
    InputEvent e = event(Kind::Button);
    if (IsNumber(w[1])) {
      e.number = Number(w[1]);
    } else {
      for (const Button& b : win->buttons)
        if (Lower(PlainCaption(b.caption)) == Lower(PlainCaption(w[1].text))) e.number = b.number;
      if (e.number == 0) Fail(WindowName(*win) + " has no button " + Quote(w[1].text));
    }
    pending_.push_back(e);
    return;
  }
  if (verb == "type") {
    InputEvent e = event(Kind::Type);
    e.field = field_number(win, w[1]);
    e.text = w[2].text;
    pending_.push_back(e);
    return;
  }
  if (verb == "resize") {
    if (!IsNumber(w[1]) || !IsNumber(w[2])) Fail("a window is resized to rows and columns");
    InputEvent e = event(Kind::Resize);
    e.number = Number(w[1]);
    e.field = Number(w[2]);
    pending_.push_back(e);
    return;
  }
  if (verb == "move") {
    InputEvent e = event(Kind::Move);
    e.field = field_number(win, w[1]);
    const std::string way = Lower(w[2].text);
    if (way != "up" && way != "down") Fail("a line moves up or down");
    e.number = way == "up" ? -1 : 1;
    pending_.push_back(e);
    return;
  }
  // select and toggle: a line by number, or by its text.
  InputEvent e = event(verb == "select" ? Kind::Select : Kind::Toggle);
  e.field = field_number(win, w[1]);
  if (w.size() == 3) {
    if (IsNumber(w[2])) {
      e.number = Number(w[2]);
    } else {
      const Field* f = win->FindField(e.field);
      if (!f) Fail(WindowName(*win) + " has no field " + std::to_string(e.field));
      std::vector<std::string> texts;
      for (const ListLine& l : f->lines) texts.push_back(l.text);
      if (f->def.type == XW_CHOICE) texts = f->choices;
      for (size_t i = 0; i < texts.size() && e.number == 0; ++i)
        if (Lower(PlainCaption(texts[i])) == Lower(PlainCaption(w[2].text))) e.number = static_cast<short>(i + 1);
      if (e.number == 0) Fail("field " + std::to_string(e.field) + " has no line " + Quote(w[2].text));
    }
  }
  pending_.push_back(e);
}

void Script::Expect(const Line& line) {
  const std::vector<Token>& w = line.words;
  const std::string what = Lower(w[1].text);
  const WindowRecord* win = InputWin();
  auto need = [&](size_t least) {
    if (w.size() < least) Fail("wrong number of words for \"expect " + what + "\"");
  };
  auto field_of = [&](const Token& t) -> const Field& {
    if (!win) Fail("no window takes input");
    for (const auto& [number, f] : win->fields)
      if ((IsNumber(t) && number == Number(t)) || (!IsNumber(t) && Lower(f.def.name) == Lower(t.text))) return f;
    Fail(WindowName(*win) + " has no field " + Quote(t.text));
  };
  auto same = [&](const std::string& found, const std::string& wanted, const std::string& of) {
    if (found != wanted) Fail(of + ": expected " + Quote(wanted) + ", found " + Quote(found));
  };

  for (const auto& [word, assertion] : assertions_) {
    if (word != what) continue;
    std::vector<std::string> words;
    for (size_t i = 2; i < w.size(); ++i) words.push_back(w[i].text);
    const std::string failure = assertion(words);
    if (!failure.empty()) Fail(failure);
    return;
  }

  if (what == "window") {
    need(3);
    if (!w[2].quoted && Lower(w[2].text) == "none") {
      if (win) Fail("expected no window, found " + WindowName(*win));
      return;
    }
    if (!win) Fail("expected window " + w[2].text + ", found none");
    if (!Matches(*win, w[2])) Fail("expected window " + w[2].text + ", found " + WindowName(*win));
  } else if (what == "title") {
    need(3);
    if (!win) Fail("no window takes input");
    same(win->title, w[2].text, "the title");
  } else if (what == "field" || what == "value") {
    need(4);
    const Field& f = field_of(w[2]);
    same(what == "field" ? f.shown : FormatValue(f), w[3].text, (what == "field" ? "field " : "the value of field ") + w[2].text);
  } else if (what == "state") {
    need(4);
    const Field& f = field_of(w[2]);
    for (size_t i = 3; i < w.size(); ++i) {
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
      else Fail("unknown field state " + Quote(w[i].text));
      if (!holds) Fail("field " + w[2].text + " is not " + s + " (" + ShowStates(f) + ")");
    }
  } else if (what == "active") {
    need(3);
    const Field& f = field_of(w[2]);
    if (win->active_field != f.def.number)
      Fail("expected the cursor in field " + w[2].text + ", found it in field " + std::to_string(win->active_field));
  } else if (what == "message") {
    need(3);
    const Message* m = Desktop::Get().LastMessage();
    if (!w[2].quoted && Lower(w[2].text) == "none") {
      if (m) Fail("expected no message, found " + Quote(m->text));
      return;
    }
    if (!m) Fail("no message was shown");
    if (IsNumber(w[2])) {
      if (m->id != Number(w[2]))
        Fail("expected message " + w[2].text + ", found " + (m->id ? std::to_string(m->id) + " " : "") + Quote(m->text));
    } else {
      same(m->text, w[2].text, "the last message");
    }
    for (size_t i = 3; i + 1 < w.size(); i += 2) {
      const std::string key = Lower(w[i].text);
      if (key == "type") {
        if (!IsNumber(w[i + 1]) || m->type != Number(w[i + 1]))
          Fail("expected message type " + w[i + 1].text + ", found " + std::to_string(m->type));
      } else if (key == "answer") {
        same(AnswerName(m->answer), Lower(w[i + 1].text), "the answer");
      } else {
        Fail("unknown message detail " + Quote(w[i].text));
      }
    }
    if (w.size() % 2 == 0) Fail("a message detail needs its value");
  } else if (what == "status") {
    need(3);
    if (!win) Fail("no window takes input");
    same(win->status, w[2].text, "the status text");
  } else if (what == "button") {
    need(4);
    if (!win) Fail("no window takes input");
    const Button* b = nullptr;
    for (const Button& candidate : win->buttons)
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
    else Fail("unknown button state " + Quote(w[3].text));
    if (!holds) Fail("button " + w[2].text + " is not " + s);
  } else if (what == "lines") {
    need(4);
    const Field& f = field_of(w[2]);
    const size_t count = f.def.type == XW_CHOICE ? f.choices.size() : f.lines.size();
    if (!IsNumber(w[3]) || count != static_cast<size_t>(Number(w[3])))
      Fail("expected " + w[3].text + " lines in field " + w[2].text + ", found " + std::to_string(count));
  } else if (what == "line") {
    need(5);
    const Field& f = field_of(w[2]);
    if (!IsNumber(w[3]) || Number(w[3]) < 1 || static_cast<size_t>(Number(w[3])) > f.lines.size())
      Fail("field " + w[2].text + " has no line " + w[3].text);
    const ListLine& l = f.lines[static_cast<size_t>(Number(w[3]) - 1)];
    same(l.text, w[4].text, "line " + w[3].text + " of field " + w[2].text);
    for (size_t i = 5; i < w.size(); ++i) {
      const std::string s = Lower(w[i].text);
      bool holds;
      if (s == "checked") holds = l.checked;
      else if (s == "unchecked") holds = !l.checked;
      else if (s == "disabled") holds = l.disabled;
      else if (s == "enabled") holds = !l.disabled;
      else Fail("unknown line state " + Quote(w[i].text));
      if (!holds) Fail("line " + w[3].text + " of field " + w[2].text + " is not " + s);
    }
  } else if (what == "open" || what == "closed") {
    need(3);
    const bool open = FindRef(w[2]) != nullptr;
    if (open != (what == "open")) Fail("window " + w[2].text + (open ? " is open" : " is not open"));
  } else if (what == "wait") {
    need(3);
    const bool none = !w[2].quoted && Lower(w[2].text) == "none";
    if (none ? Desktop::Get().Waiting() : !Desktop::Get().Waiting() || Desktop::Get().WaitText() != w[2].text)
      Fail("expected the wait " + (none ? std::string("to be over") : Quote(w[2].text)) + ", found " +
           (Desktop::Get().Waiting() ? Quote(Desktop::Get().WaitText()) : std::string("none")));
  } else if (what == "records") {
    need(5);
    if (!IsNumber(w[3]) || !IsNumber(w[4])) Fail("expect records CODE RECORD_TYPE COUNT");
    const std::string code = w[2].text;
    xio_open_def def;
    short status = xio_open_prenamed_def(&def, code, 1, XIO_READ_ONLY);
    if (status == XIO_OK) status = xio_open_file(&def);
    if (status != XIO_OK) Fail("the data file of " + code + " cannot be opened: " + xio_status_string(status));
    int count = 0;
    for (status = xio_rd_first(def.file, Number(w[3]), 0, 0); status == XIO_OK;
         status = xio_rd_next(def.file, Number(w[3]), 0, 0))
      ++count;
    xio_cls_file(def.file);
    if (status != XIO_EMPTY && status != XIO_END)
      Fail("the records of " + code + " cannot be read: " + xio_status_string(status));
    if (count != Number(w[4]))
      Fail("expected " + w[4].text + " records of type " + w[3].text + " in " + code + ", found " + std::to_string(count));
  } else if (what == "beeps") {
    need(3);
    if (!IsNumber(w[2]) || Desktop::Get().Beeps() != Number(w[2]))
      Fail("expected " + w[2].text + " beeps, found " + std::to_string(Desktop::Get().Beeps()));
  } else {
    Fail("unknown assertion \"" + w[1].text + "\"");
  }
}

}  // namespace ui

/*
 * Turns the window model's notifications into lines of text on a stream. The constructor registers
 * the object as an observer and the destructor takes it off again, so the stream must outlive the
 * object. Each callback formats its own line: window and field are joined as "1.2", and free text
 * goes through QuoteText so that a line break in it cannot split a line. Nothing is remembered
 * between callbacks, so the lines stand in the order in which the model makes its calls.
 */
#include "platform/ui/transcript.h"

#include "platform/ui/message_box.h"

namespace ui {

namespace {

// An id without a word here is written as its number, so an unusual answer still shows.
std::string AnswerWord(short id) {
  switch (id) {
    case IDOK: return "ok";
    case IDCANCEL: return "cancel";
    case IDABORT: return "abort";
    case IDRETRY: return "retry";
    case IDIGNORE: return "ignore";
    case IDYES: return "yes";
    case IDNO: return "no";
    default: return std::to_string(id);
  }
}

std::string At(short window, short field) { return std::to_string(window) + "." + std::to_string(field); }

}  // namespace

// The backslash is escaped as well, so a reader can tell an escape from the text itself: a"b
// becomes "a\"b". Other bytes pass unchanged, which keeps UTF-8 characters whole.
std::string QuoteText(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\t': quoted += "\\t"; break;
      case '\r': quoted += "\\r"; break;
      default: quoted += c;
    }
  }
  return quoted + "\"";
}

Transcript::Transcript(std::ostream& out) : out_(out) { AddObserver(this); }

Transcript::~Transcript() { RemoveObserver(this); }

void Transcript::WindowOpened(const Window& w) {
  if (w.kind == WindowKind::MessageBox) return;  // its message is written instead
  out_ << "open " << w.handle << ' ' << (w.panel.empty() ? "-" : w.library + "/" + w.panel) << ' '
       << QuoteText(w.title) << '\n';
  // Fields that already show something get their lines right after the open line, in order of
  // number; empty ones are left out.
  for (const auto& [number, field] : w.fields)
    if (!field.shown.empty()) FieldShown(w, field);
}

void Transcript::WindowClosed(short window) {
  // The lookup only serves to leave out message boxes. If the handle is no longer found, the close
  // line is still written.
  const Window* w = FindWindow(window);
  if (w && w->kind == WindowKind::MessageBox) return;
  out_ << "close " << window << '\n';
}

void Transcript::FieldShown(const Window& w, const Field& f) {
  out_ << "field " << At(w.handle, f.def.number) << ' ' << QuoteText(f.shown) << '\n';
}

void Transcript::FocusChanged(short window, short field) { out_ << "focus " << At(window, field) << '\n'; }

void Transcript::MessageShown(const Message& m) {
  // A status line names its window, while a box gives its type instead.
  if (m.type == XW_MSG_STATUS) {
    out_ << "status " << m.window << ' ' << QuoteText(m.text) << (m.background ? " (logged)" : "") << '\n';
    return;
  }
  out_ << "message " << m.type << ' ' << QuoteText(m.text) << (m.background ? " (logged)" : "") << '\n';
}

void Transcript::MessageAnswered(const Message& m) {
  out_ << "answer " << AnswerWord(m.answer) << (m.background ? " (default)" : "") << '\n';
}

void Transcript::WaitChanged(bool waiting, const std::string& text) {
  if (waiting) out_ << "wait " << QuoteText(text) << '\n';
  else out_ << "wait end\n";
}

void Transcript::Beeped() { out_ << "beep\n"; }

void Transcript::InputTaken(const InputEvent& e) {
  using Kind = InputEvent::Kind;
  out_ << "> ";
  switch (e.kind) {
    case Kind::Command: out_ << "command " << e.number; break;
    case Kind::Type: out_ << "type " << At(e.window, e.field) << ' ' << QuoteText(e.text); break;
    case Kind::Key: out_ << "key " << e.window << ' ' << e.number; break;
    case Kind::Char: out_ << "char " << e.window << ' ' << QuoteText(e.text); break;
    case Kind::Button: out_ << "button " << e.window << ' ' << e.number; break;
    case Kind::Select: out_ << "select " << At(e.window, e.field) << ' ' << e.number; break;
    case Kind::Toggle: out_ << "toggle " << At(e.window, e.field) << ' ' << e.number; break;
    // Only the sign counts: below zero is up, and zero or more is down.
    case Kind::Move: out_ << "move " << At(e.window, e.field) << (e.number < 0 ? " up" : " down"); break;
    case Kind::Focus: out_ << "focus " << At(e.window, e.field); break;
    case Kind::Answer: out_ << "answer " << AnswerWord(e.number); break;
    case Kind::Close: out_ << "close " << e.window; break;
    // Here e.field is not a field number but the second of the two sizes.
    case Kind::Resize: out_ << "resize " << e.window << ' ' << e.number << ' ' << e.field; break;
    case Kind::Page: out_ << "page " << e.window << ' ' << e.number; break;
    case Kind::Icon: out_ << "icon " << e.window << ' ' << e.number; break;
    case Kind::Tab: out_ << "tab " << e.window << ' ' << e.number; break;
    case Kind::GridClick: out_ << "click " << e.window << ' ' << e.number << ' ' << e.text; break;
    case Kind::GridKey: out_ << "gridkey " << e.window << ' ' << e.number << ' ' << QuoteText(e.text); break;
    case Kind::DoubleClick: out_ << "dblclick " << e.window << ' ' << e.field; break;
  }
  out_ << '\n';
}

}  // namespace ui

/*
 * Keeps the open windows, carries user input to the one that may take it, and turns that input
 * into messages for the window's procedure. Pump drives this: it runs posted messages, lets the
 * focus settle, asks its caller whether it is done, and only then takes one event for Deliver,
 * which acts on it or returns a reason for refusing it. Waits form a stack whose innermost entry
 * decides where input goes, so a message box shown from inside a procedure runs a Pump of its own.
 * A procedure may close windows, even its own, so windows are looked up again by handle after a
 * message.
 */
#include "platform/ui/desktop.h"

#include <algorithm>
#include <cassert>

#include "platform/base/fatal.h"
#include "platform/text/rcstring.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"

namespace ui {

namespace {

// A run that keeps posting messages without ever waiting for input would never end.
constexpr long kMaxPostedInARow = 1000000;
// Limits Settle when windows keep handing the focus to each other from their activation messages.
constexpr int kMaxFocusRounds = 64;

bool IsListLike(const Field& f) { return f.def.type == XW_LIST || f.def.type == XW_CHOICE; }

// Any type but XW_LIST is counted by its choices, so callers test IsListLike first.
short LineCount(const Field& f) {
  return static_cast<short>(f.def.type == XW_LIST ? f.lines.size() : f.choices.size());
}

// Names a window in refusals and errors: a box by its text, a panel by library and name, anything
// else by its title.
std::string Describe(const Window& w) {
  if (w.kind == WindowKind::MessageBox) return "the message box \"" + w.box_text + "\"";
  if (!w.panel.empty()) return "window " + std::to_string(w.handle) + " (" + w.library + "/" + w.panel + ")";
  return "window " + std::to_string(w.handle) + " (\"" + w.title + "\")";
}

}  // namespace

bool Field::Enterable() const { return !def.hidden && !def.disabled && !def.output_only; }

const Field* Window::FindField(short number) const {
  auto it = fields.find(number);
  return it == fields.end() ? nullptr : &it->second;
}

const Button* Window::FindButton(short number) const {
  for (const Button& b : buttons)
    if (b.number == number) return &b;
  return nullptr;
}

namespace {

// Messages built from the string table (wklRCString::Display) show here.
short DisplayMessage(short type, int id, const std::string& text) {
  return ShowTypedMessage(0, type, text, id, 0);
}

// Installed when the program starts, so that no message can miss the window system.
const bool display_installed = (wklSetMessageDisplay(DisplayMessage), true);

}  // namespace

// Built on first use, so code that runs during static initialization can already call it.
Desktop& Desktop::Get() {
  static Desktop desktop;
  return desktop;
}

// The result shares ownership: a caller that keeps it can still use the record after Close has
// taken it out of windows_.
std::shared_ptr<WindowRecord> Desktop::Find(short handle) const {
  auto it = windows_.find(handle);
  return it == windows_.end() ? nullptr : it->second;
}

// The pointer owns nothing and stays good only while windows_ or some shared_ptr keeps the record;
// null for an unknown handle.
WindowRecord* Desktop::Require(short handle) const { return Find(handle).get(); }

// Registers the window, then lets its procedure build it before the fields are shown and
// activation is requested. The handle is returned even when the procedure closed the window
// meanwhile, so it may already be out of use.
short Desktop::Open(std::shared_ptr<WindowRecord> window) {
  while (HandleInUse(next_handle_)) next_handle_ = next_handle_ == 32767 ? 1 : next_handle_ + 1;
  const short h = next_handle_;
  // Handles run from 1 to 32767 and then start again at 1, passing over those in use; 0 is left
  // free to mean no window.
  next_handle_ = next_handle_ == 32767 ? 1 : next_handle_ + 1;
  window->handle = h;
  // Handles are reused but serials only grow until Reset, so comparing serials tells which of two
  // windows was opened later.
  window->serial = ++serial_;
  // This is the highest field number, not the number of fields: fields 1, 2 and 10 give 10.
  window->def.field_count = window->fields.empty() ? 0 : window->fields.rbegin()->first;
  // Set before observers hear of the window, so they find its texts ready; the later Show then
  // reports only what the creation messages changed.
  for (auto& [number, field] : window->fields) field.shown = FormatValue(field);
  windows_[h] = window;
  order_.push_back(h);
  Notify([&](Observer& o) { o.WindowOpened(*window); });
  // A message box has no procedure to tell and does not become active; it gets its input through
  // its wait instead.
  if (window->kind == WindowKind::MessageBox) return h;
  Send(h, XW_MSG_CREATED, 0, 0, 0, 0, 0);
  // The window is looked up again because its procedure may have closed it during the message
  // before.
  if (Find(h)) Send(h, XW_MSG_BUILT, 0, 0, 0, 0, 0);
  // The panel is written once the program has built it.
  if (auto w = Find(h); w && !w->closing) {
    for (auto& [number, field] : w->fields) Show(*w, field);
    // This only records the request; the activation messages go out at the next Settle.
    RequestActive(h, 0, 0);
  }
  return h;
}

bool Desktop::HandleInUse(short h) const { return windows_.count(h) != 0; }

// Refuses a window that is already closing, so a procedure that closes its own window from
// XW_MSG_CLOSING does not start a second round.
short Desktop::Close(short handle) {
  auto w = Find(handle);
  if (!w || w->closing) return XW_NO_WINDOW;
  w->closing = true;
  Send(handle, XW_MSG_CLOSING, 0, 0, 0, 0, 0);
  order_.erase(std::remove(order_.begin(), order_.end(), handle), order_.end());
  // Done after XW_MSG_CLOSING, so messages the procedure posted to this window while closing are
  // dropped as well.
  std::erase_if(posted_, [&](const Posted& p) { return p.window == handle; });
  // Outer waits are finished too, not just the innermost: a read whose window goes away beneath a
  // nested box then ends as soon as control returns to its Pump.
  for (Wait& wait : waits_)
    if (wait.window == handle && !wait.Done()) wait.WindowClosed();
  if (active_ == handle) {
    active_ = 0;
    // Searches from the top of the drawing order down, so the uppermost visible window that is not
    // a box or closing becomes active.
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
      auto other = Find(*it);
      if (other && !other->closing && !other->def.hidden && other->kind != WindowKind::MessageBox) {
        RequestActive(*it, 0, 1);
        break;
      }
    }
  }
  Notify([&](Observer& o) { o.WindowClosed(handle); });
  // The record must still be in windows_ here, because Send finds the procedure by handle; that is
  // why the erase comes last.
  Send(handle, XW_MSG_DESTROYED, 0, 0, 0, 0, 0);
  windows_.erase(handle);
  return XW_OK;
}

// A missing window answers 0, which callers take as a refusal, while a window without a procedure
// answers 1 and so gets the default handling. The local shared_ptr keeps the record alive if the
// procedure closes its own window.
short Desktop::Send(short window, short message, short field, short type, short id, long a5,
                    long a6) {
  auto w = Find(window);
  if (!w) return 0;
  if (!w->proc) return 1;
  return w->proc(window, message, field, type, id, a5, a6);
}

void Desktop::Post(short window, short message, short field, short type, short id, long a5,
                   long a6) {
  posted_.push_back({window, message, field, type, id, a5, a6});
}

// active_ is the window that should have the focus, focused_ the one last told so. Only active_
// changes here, so several requests before the next Settle end in one change, with the type and id
// of the last.
void Desktop::RequestActive(short window, short type, short id) {
  active_ = window;
  activate_type_ = type;
  activate_id_ = id;
  // The active window is drawn on top of the others.
  auto it = std::find(order_.begin(), order_.end(), window);
  if (it != order_.end()) {
    order_.erase(it);
    order_.push_back(window);
  }
}

// Brings what the windows have been told in line with what was requested, one step a round: first
// the window, then the field in it. A message may move the focus again, so each round starts from
// the current state and the loop ends when nothing differs.
void Desktop::Settle() {
  for (int round = 0; round < kMaxFocusRounds; ++round) {
    if (active_ != focused_) {
      const short old = focused_;
      // Taken over before the messages go out: if a handler opens a message box, the Settle in its
      // nested Pump must not report the same change again.
      focused_ = active_;
      const short type = activate_type_, id = activate_id_;
      activate_type_ = activate_id_ = 0;
      if (auto o = Find(old); o && !o->closing) {
        // Forgetting the entered field makes the window get XW_MSG_FIELD_ENTERED again when it is
        // next activated.
        o->entered_field = 0;
        Send(old, XW_MSG_DEACTIVATED, focused_, type, id, 0, 0);
      }
      if (Find(focused_)) Send(focused_, XW_MSG_ACTIVATED, old, type, id, 0, 0);
      continue;
    }
    auto w = Find(focused_);
    if (!w || w->closing) return;
    // A window without a cursor gets it in its first enterable field; if there is none, the field
    // stays 0 and nothing is entered.
    if (w->active_field == 0) w->active_field = NextEnterable(*w, 0, 1);
    if (w->active_field == 0 || w->active_field == w->entered_field) return;
    const short field = w->active_field;
    const short type = w->enter_type;
    // The field MoveCursor or DeliverKey left takes precedence; otherwise it is the last one
    // entered, or 0 just after activation.
    const short from = w->previous_field ? w->previous_field : w->entered_field;
    w->entered_field = field;
    w->enter_type = 0;
    w->previous_field = 0;
    Notify([&](Observer& o) { o.FocusChanged(w->handle, field); });
    Send(w->handle, XW_MSG_FIELD_ENTERED, field, type, 0, from, 0);
  }
  x_log("UI", "the focus did not settle between the windows");
}

// Looks at the next event without taking it, and takes it only if it means cancel. Other input
// stays in place for Pump, and a cancel queued behind it is not seen until that input is gone.
bool Desktop::TakeCancel() {
  const InputEvent* next = input_ ? input_->Peek() : nullptr;
  if (!next) return false;
  bool cancel = false;
  switch (next->kind) {
    case InputEvent::Kind::Close: cancel = true; break;
    case InputEvent::Kind::Key: cancel = next->number == XW_KEY_ESCAPE; break;
    case InputEvent::Kind::Answer: cancel = next->number == IDCANCEL; break;
    case InputEvent::Kind::Button: {
      // A button cancels by its caption, whatever its number; a press aimed at an unknown window
      // or button does not count.
      const WindowRecord* window = Require(next->window ? next->window : InputWindow());
      const Button* button = window ? window->FindButton(next->number) : nullptr;
      cancel = button && PlainCaption(button->caption) == "Cancel";
      break;
    }
    default: break;
  }
  if (cancel) input_->Next();
  return cancel;
}

void Desktop::RunPosted() {
  long in_a_row = 0;
  while (!posted_.empty()) {
    // Counts the messages run in this one call, including those that the handled messages post in
    // turn.
    if (++in_a_row > kMaxPostedInARow) x_abort("Window messages are posted without end");
    // Copied and removed before sending, because the procedure may post more messages or close a
    // window, and both change the queue.
    const Posted p = posted_.front();
    posted_.pop_front();
    Send(p.window, p.message, p.field, p.type, p.id, p.a5, p.a6);
    // Focus changes caused by one message are reported before the next posted message runs.
    Settle();
  }
}

// Ends the wait in one step, for boxes and key reads, where no procedure has a say.
void Wait::Answer(short result, short value) {
  assert(state_ == State::Waiting);
  state_ = State::Done;
  result_ = result;
  value_ = value;
}

// Keeps a proposed result while the panel's procedure decides. From here LetThrough accepts it,
// KeepOpen drops it, and WindowClosed ends the wait with it.
void Wait::Hold(short result, short value) {
  assert(state_ == State::Waiting && kind == Kind::Panel);
  state_ = State::Answering;
  result_ = result;
  value_ = value;
}

void Wait::LetThrough() {
  assert(state_ == State::Answering);
  state_ = State::Done;
}

void Wait::KeepOpen() {
  assert(state_ == State::Answering);
  state_ = State::Waiting;
  // WindowClosed sets a result but no value, so a button number left here would come back with a
  // later escape.
  result_ = value_ = 0;
}

// A wait without an answer ends as cancelled, but one that holds a result keeps it. If button 5 is
// held and the procedure closes the panel, the read returns XW_READ_BUTTON with 5, not
// XW_READ_ESCAPE.
void Wait::WindowClosed() {
  assert(state_ != State::Done);
  if (state_ == State::Waiting) result_ = kind == Kind::Box ? short{IDCANCEL} : short{XW_READ_ESCAPE};
  state_ = State::Done;
}

// Callers hold this reference while nested waits come and go, so waits_ must be a container whose
// elements stay in place when it grows.
Wait& Desktop::PushWait(Wait wait) {
  waits_.push_back(wait);
  return waits_.back();
}

// Waits must end in the reverse order of their start; the assertion checks that the caller's own
// wait is the innermost.
void Desktop::PopWait([[maybe_unused]] const Wait& wait) {
  assert(!waits_.empty() && &waits_.back() == &wait);
  waits_.pop_back();
}

// Runs until the caller's condition holds or, with no wait pending, until the input ends. The
// condition is tested only after the posted messages and the focus changes, so the effects of the
// event that answered a wait are worked off before its caller continues.
void Desktop::Pump(const std::function<bool()>& done) {
  for (;;) {
    RunPosted();
    Settle();
    if (done()) return;
    // Settle may have led to new posted messages; they run before the next event is taken.
    if (!posted_.empty()) continue;
    std::optional<InputEvent> event = input_ ? input_->Next() : std::nullopt;
    if (!event) {
      // Without a wait the end of input simply ends the run. With one, the caller could never get
      // its answer, so the error names the window and, if known, the place in the input.
      if (waits_.empty()) return;
      const Wait& wait = waits_.back();
      auto w = Find(wait.window);
      std::string what = w ? Describe(*w) : "a window";
      std::string where = input_ ? input_->Where() : "";
      throw input_error((where.empty() ? "" : where + ": ") + "the input ended while " + what +
                        (wait.kind == Wait::Kind::Box ? " waits for an answer" : " waits for input"));
    }
    const std::string reason = Deliver(*event);
    // Refused input is no error: it beeps, the input source is told why, and the loop goes on to
    // the next event.
    if (!reason.empty()) {
      Beep();
      if (input_) input_->Refused(*event, reason);
    }
  }
}

// Searches from the innermost wait outwards and skips finished ones, which stay on the stack until
// their own Pump returns.
Wait* Desktop::WaitFor(short window) {
  for (auto it = waits_.rbegin(); it != waits_.rend(); ++it)
    if (it->window == window && !it->Done()) return &*it;
  return nullptr;
}

// Only the window's innermost unfinished wait counts, so a panel read with a key read of the same
// window on top of it is not found.
Wait* Desktop::PanelReadOf(short window) {
  Wait* wait = WaitFor(window);
  return wait && wait->kind == Wait::Kind::Panel ? wait : nullptr;
}

// Chooses the window for events that name none: the active one when nothing waits, otherwise as
// the innermost wait allows.
short Desktop::InputWindow() const {
  if (!waits_.empty()) {
    const Wait& wait = waits_.back();
    if (wait.kind != Wait::Kind::Panel) return wait.window;
    // A panel read also lets the user work in windows the panel opened.
    auto top = Find(wait.window);
    auto act = Find(active_);
    // With a read on a window of serial 5, an active window of serial 7 gets the input; if the
    // active one has serial 3, the input goes to the reading window.
    if (top && act && act->serial >= top->serial) return active_;
    return wait.window;
  }
  return active_;
}

Read Desktop::ReadOf(short window) const {
  for (auto it = waits_.rbegin(); it != waits_.rend(); ++it) {
    if (it->window != window || it->Done()) continue;
    switch (it->kind) {
      case Wait::Kind::Box: return Read::Box;
      case Wait::Kind::Key: return Read::Key;
      case Wait::Kind::Panel: return Read::Panel;
    }
  }
  return Read::None;
}

// Finds some modal panel opened after the window, not necessarily the topmost. Message boxes are
// left out, since they hold back other windows through their wait.
std::shared_ptr<WindowRecord> Desktop::ModalAbove(short window) const {
  auto w = Find(window);
  if (!w) return nullptr;
  for (const auto& [handle, other] : windows_)
    if (other->kind == WindowKind::Panel && other->def.modal && !other->closing && other->serial > w->serial)
      return other;
  return nullptr;
}

// A later modal panel blocks the window whatever waits. After that the innermost wait decides: a
// box or key read admits only its own window, a panel read also those opened since.
bool Desktop::Reachable(short window) const {
  if (ModalAbove(window)) return false;
  if (waits_.empty()) return true;
  const Wait& wait = waits_.back();
  if (window == wait.window) return true;
  if (wait.kind != Wait::Kind::Panel) return false;
  auto top = Find(wait.window);
  auto w = Find(window);
  return top && w && w->serial >= top->serial;
}

// Returns an empty string when the event was accepted, otherwise the reason Pump passes to the
// input source. Commands are dealt with apart from the rest because they go to the application and
// not to a window.
std::string Desktop::Deliver(const InputEvent& event) {
  InputEvent taken = event;
  if (event.kind == InputEvent::Kind::Command) {
    Notify([&](Observer& o) { o.InputTaken(taken); });
    if (!waits_.empty()) {
      auto w = Find(waits_.back().window);
      return "a command cannot start while " + (w ? Describe(*w) : std::string("a window")) + " waits";
    }
    // Only a menu item that exists and is disabled stops the command here; one that is in no menu
    // is left to the command handler to accept or refuse.
    if (const qvMenu::Item* item = xw_main_menu().FindCommand(event.number); item && !item->enabled)
      return "command " + std::to_string(event.number) + " is disabled";
    if (!command_ || !command_(event.number))
      return "there is no command " + std::to_string(event.number);
    return "";
  }
  // Filled in before observers are told, so they see the window chosen instead of 0.
  if (taken.window == 0) taken.window = InputWindow();
  Notify([&](Observer& o) { o.InputTaken(taken); });
  if (event.kind == InputEvent::Kind::Answer) {
    if (waits_.empty() || waits_.back().kind != Wait::Kind::Box) return "no message box waits for an answer";
    // An answer goes to the innermost box even if the event names another window.
    taken.window = waits_.back().window;
  }
  // This shared_ptr must live until DeliverTo returns: the methods below take the record by
  // reference, and the procedure may close the window while they use it.
  auto w = Find(taken.window);
  if (!w || w->closing) return taken.window ? "there is no window " + std::to_string(taken.window) : "no window takes input";
  if (!Reachable(taken.window)) {
    auto top = ModalAbove(taken.window);
    // The refusal names what is in the way: the modal panel if there is one, else the window that
    // waits.
    if (!top && !waits_.empty()) top = Find(waits_.back().window);
    return Describe(*w) + " is behind " + (top ? Describe(*top) : std::string("a waiting window"));
  }
  if (w->def.hidden) return Describe(*w) + " is hidden";
  return DeliverTo(*w, taken);
}

// A key read takes its input before the usual handling, so a button pressed then only answers the
// read and the procedure gets no XW_MSG_BUTTON.
std::string Desktop::DeliverTo(WindowRecord& win, const InputEvent& event) {
  if (win.kind == WindowKind::MessageBox) return DeliverToBox(win, event);
  if (Wait* wait = WaitFor(win.handle); wait && wait->kind == Wait::Kind::Key)
    return DeliverToKeyRead(win, *wait, event);
  return DeliverToWindow(win, event);
}

std::string Desktop::DeliverToBox(WindowRecord& box, const InputEvent& event) {
  using Kind = InputEvent::Kind;
  short answer = 0;
  if (event.kind == Kind::Answer || event.kind == Kind::Button) {
    answer = event.number;
  } else if (event.kind == Kind::Key && event.number == XW_KEY_ENTER) {
    answer = box.def.default_button;
  } else if ((event.kind == Kind::Key && event.number == XW_KEY_ESCAPE) || event.kind == Kind::Close) {
    // Escape answers Cancel, or OK on a box that has only OK (and Help).
    const size_t answers = box.buttons.size() - (box.FindButton(kHelpButton) ? 1 : 0);
    // A box with OK and Help has two buttons but one answer, so Escape gives IDOK. Yes and No are
    // two answers without a Cancel, which leaves 0 and a refusal.
    answer = box.FindButton(IDCANCEL) ? IDCANCEL : (answers == 1 ? IDOK : 0);
    if (answer == 0) return "the message box has no Cancel button";
  } else {
    return "the message box \"" + box.box_text + "\" waits for an answer";
  }
  // Holds for all the ways to answer: IDYES sent to a box with only OK is refused and the box
  // waits on.
  if (!box.FindButton(answer)) return "the message box has no button " + std::to_string(answer);
  if (answer == kHelpButton) {
    x_log("UI", "help " + help_file_ + " context " + std::to_string(box.help_context));
    // The help of the message, over the message, which waits on for its answer.
    const std::string help = qv_help_text("messages", std::to_string(box.help_context & 0xFFFF));
    // Runs a nested Pump and returns once the help is dismissed. Without MB_HELP in its flags,
    // this box has no Help button of its own.
    ShowBox(box.handle, help.empty() ? "No help is written for this message yet." : help, MB_OK | MB_ICONINFORMATION, 0, 0, 0);
    return "";
  }
  if (Wait* wait = WaitFor(box.handle)) wait->Answer(answer, 0);
  return "";
}

// Turns the event into a result and a value and ends the read. Escape and a close both give
// XW_READ_ESCAPE with value 0, so the reader cannot tell them apart.
std::string Desktop::DeliverToKeyRead(WindowRecord& win, Wait& wait, const InputEvent& event) {
  using Kind = InputEvent::Kind;
  short result = 0, value = 0;
  switch (event.kind) {
    case Kind::Button: {
      const Button* b = win.FindButton(event.number);
      if (!b) return Describe(win) + " has no button " + std::to_string(event.number);
      if (!b->enabled) return "button " + std::to_string(event.number) + " is disabled";
      result = XW_READ_BUTTON;
      value = event.number;
      break;
    }
    case Kind::Key:
      result = event.number == XW_KEY_ESCAPE ? XW_READ_ESCAPE : XW_READ_KEY;
      value = event.number == XW_KEY_ESCAPE ? 0 : event.number;
      break;
    case Kind::Char:
      result = XW_READ_CHAR;
      // Takes the first byte only, and as unsigned: byte 0xE4 gives 228, where a signed char would
      // give -28. Empty text gives 0.
      value = static_cast<unsigned char>(event.text.empty() ? 0 : event.text[0]);
      break;
    case Kind::Close:
      result = XW_READ_ESCAPE;
      break;
    default:
      return Describe(win) + " waits for a key";
  }
  wait.Answer(result, value);
  return "";
}

std::string Desktop::DeliverToWindow(WindowRecord& win, const InputEvent& event) {
  using Kind = InputEvent::Kind;
  const short h = win.handle;
  // A status message lasts until the next input reaches the window, even input that is then
  // refused.
  if (!win.status.empty()) {
    win.status.clear();
    Changed(win);
  }
  // Type, select, toggle and move go to the active field when the event names none.
  const short field = event.field ? event.field : win.active_field;
  std::string reason;
  switch (event.kind) {
    case Kind::Type:
      return TypeInto(win, field, event.text);
    case Kind::Select:
    case Kind::Toggle:
      return ChooseLine(win, field, event.number, event.kind == Kind::Toggle);
    case Kind::Move:
      return MoveLine(win, field, event.number < 0 ? -1 : 1);
    case Kind::Focus:
      // Uses the event's own field, not the active one, because a focus event that names no field
      // has no place to go.
      if (!EnterableField(win, event.field, &reason)) return reason;
      return MoveCursor(h, event.field);
    case Kind::Key:
      return DeliverKey(win, event.number);
    case Kind::Tab:
    case Kind::GridClick:
    case Kind::GridKey:
    case Kind::DoubleClick:
      return DeliverToNotebook(win, event);
    case Kind::Button:
      return PressButton(h, event.number);
    case Kind::Close:
      CloseRequest(h);
      return "";
    case Kind::Resize:
      // A resize carries the rows in number and the columns in field.
      if (event.number < 1 || event.field < 1) return "a window needs at least one row and one column";
      win.def.height = event.number;
      win.def.width = event.field;
      Changed(win);
      Send(h, XW_MSG_RESIZED, 0, 0, 0, event.number, event.field);
      return "";
    case Kind::Page: {
      if (!win.show_page) return Describe(win) + " has no pages";
      // The page's panel replaces the one shown: the handler outlives the window it came with.
      const auto show = win.show_page;
      return show(event.number);
    }
    case Kind::Icon: {
      const bool drawn = std::any_of(win.icons.begin(), win.icons.end(),
                                     [&](const Icon& icon) { return icon.handle == event.number; });
      // The handle must belong to an icon the window holds now, or a click meant for an earlier
      // picture would reach the procedure.
      if (!drawn) return Describe(win) + " has no icon " + std::to_string(event.number);
      // A click on an icon is the attachments key of the field in hand (type 1: by the mouse).
      Send(h, XW_MSG_ATTACHMENTS, win.active_field, 1, event.number, 0, 0);
      return "";
    }
    case Kind::Char:
      return "a character goes only to a key read; type into a field instead";
    case Kind::Answer:
    // Deliver deals with commands itself and directs answers to a box, so they are not handled for
    // ordinary windows.
    case Kind::Command:
      break;
  }
  return "the input cannot be used here";
}

// Finds a field the user may enter, or fills in the reason and returns null. A protected field
// passes, since it is only ChangeValue that turns its input away. The pointer must not be kept
// across a message, as the procedure may change the fields.
Field* Desktop::EnterableField(WindowRecord& win, short number, std::string* reason) {
  auto it = win.fields.find(number);
  if (it == win.fields.end()) {
    *reason = Describe(win) + " has no field " + std::to_string(number);
    return nullptr;
  }
  if (!it->second.Enterable()) {
    *reason = "field " + std::to_string(number) + " cannot be entered";
    return nullptr;
  }
  return &it->second;
}

// The cursor moves into the field first, as a click would; the field must then hold it.
std::string Desktop::Enter(short window, short field) {
  // Settle sends the entry message at once, and its handler may move the cursor on or close the
  // window; the check afterwards catches both. An empty result therefore also means the window
  // still exists, which callers rely on when they use Find without a test.
  std::string reason = MoveCursor(window, field);
  if (!reason.empty()) return reason;
  Settle();
  auto again = Find(window);
  if (!again || focused_ != window || again->active_field != field)
    return "the cursor did not stay in field " + std::to_string(field);
  return "";
}

std::string Desktop::TypeInto(WindowRecord& win, short number, const std::string& text) {
  std::string reason;
  Field* f = EnterableField(win, number, &reason);
  if (!f) return reason;
  if (f->def.type == XW_LIST) return "field " + std::to_string(number) + " is a list: select a line";
  std::string error;
  // Parsed before the cursor moves, so text that does not fit the field leaves everything as it
  // was.
  std::optional<x_value_def> value = ParseValue(*f, text, &error);
  if (!value) return "field " + std::to_string(number) + ": " + error;
  const short h = win.handle;
  if (!(reason = Enter(h, number)).empty()) return reason;
  // Fetched anew, because the messages sent by Enter may have changed the fields since f was
  // found.
  Field& field = Find(h)->fields.at(number);
  // A text field keeps what was typed as it stands; other types show their value in its formatted
  // form.
  return ChangeValue(h, number, *value, field.def.type == XW_TEXT ? text : FormatValueOf(field, *value));
}

// Makes the line current (0: the current one) and, to toggle, tells the list to toggle its
// check; toggling a check box flips its value.
std::string Desktop::ChooseLine(WindowRecord& win, short number, short line, bool toggle) {
  std::string reason;
  Field* f = EnterableField(win, number, &reason);
  if (!f) return reason;
  if (toggle && f->def.type == XW_CHECK) return ToggleCheck(win.handle, number);
  if (!IsListLike(*f) || (toggle && f->def.type != XW_LIST))
    return "field " + std::to_string(number) + " has no lines to " + (toggle ? "check" : "select");
  // A list without a current line still gives 0 here and is refused by the next check.
  if (line == 0) line = static_cast<short>(f->value.number);
  if (line < 1 || line > LineCount(*f))
    return "field " + std::to_string(number) + " has no line " + std::to_string(line);
  const short h = win.handle;
  if (!(reason = Enter(h, number)).empty()) return reason;
  Field& field = Find(h)->fields.at(number);
  // The current line is kept in the value, counted from 1. Choosing it again sends no change
  // message, though a toggle still goes out.
  if (static_cast<short>(field.value.number) != line) {
    x_value_def value = field.value;
    value.number = line;
    // Without this the field would still count as empty although it now has a number.
    value.flags &= ~X_VALUE_NULL;
    reason = ChangeValue(h, number, value, FormatValueOf(field, value));
    if (!reason.empty()) return reason;
  }
  // The change message may have closed the window, so it is looked up before the toggle goes out.
  if (toggle && Find(h)) Send(h, XW_MSG_LIST, number, XW_EVENT_KEY, XW_LIST_TOGGLE, line, 0);
  return "";
}

std::string Desktop::ToggleCheck(short window, short number) {
  if (std::string reason = Enter(window, number); !reason.empty()) return reason;
  Field& field = Find(window)->fields.at(number);
  x_value_def value = field.value;
  // Any number but 0 counts as checked, so both 1 and 5 turn into 0.
  value.number = field.value.number != 0 ? 0 : 1;
  value.flags &= ~X_VALUE_NULL;
  return ChangeValue(window, number, value, FormatValueOf(field, value));
}

// Offers the move to the procedure first and swaps the two lines here only if nobody else took
// care of it.
std::string Desktop::MoveLine(WindowRecord& win, short number, int step) {
  std::string reason;
  Field* f = EnterableField(win, number, &reason);
  if (!f) return reason;
  if (f->def.type != XW_LIST) return "field " + std::to_string(number) + " is not a list";
  const short line = static_cast<short>(f->value.number);
  const short to = static_cast<short>(line + step);
  if (line < 1 || to < 1 || to > LineCount(*f)) return "the current line cannot move that way";
  const short h = win.handle;
  if (!(reason = Enter(h, number)).empty()) return reason;
  const short answer =
      Send(h, XW_MSG_LIST, number, XW_EVENT_KEY, step < 0 ? XW_LIST_MOVE_UP : XW_LIST_MOVE_DOWN, line, 0);
  auto again = Find(h);
  // An answer of 0 means the list is left alone here.
  if (!again || answer == 0) return "";
  if (MoveEditorLine(h, number, line, to)) return "";
  Field& field = again->fields.at(number);
  // The procedure may have shortened the list during the message, so both lines are checked again
  // before the swap.
  if (line > LineCount(field) || to > LineCount(field)) return "";
  std::swap(field.lines[line - 1], field.lines[to - 1]);
  field.value.number = to;
  field.shown = FormatValue(field);
  Changed(*again);
  return "";
}

// Asks the field being left whether the cursor may go, then records the new place; the entry
// messages follow at the next Settle. An empty result only says that nothing held the cursor back,
// which is why Enter checks where it ended up.
std::string Desktop::MoveCursor(short window, short field) {
  const short from_window = focused_;
  auto current = Find(from_window);
  const short from = current && !current->closing ? current->active_field : 0;
  if (from_window == window && from == field) return "";
  if (from != 0) {
    // Cleared first, so that a mark found after the message was made while it ran.
    current->cursor_placed = false;
    const short answer = Send(from_window, XW_MSG_FIELD_EVENT, from, XW_EVENT_EXIT, 0, field, window);
    current = Find(from_window);
    // The field keeps the cursor if the procedure answers 0, or if it placed the cursor itself and
    // that left it in the same field.
    if (current && (answer == 0 || (current->cursor_placed && current->active_field == from)))
      return "field " + std::to_string(from) + " kept the cursor";
  }
  auto target = Find(window);
  if (!target || target->closing) return "";
  target->active_field = field;
  target->enter_type = XW_EVENT_EXIT;
  // Kept only within one window, since a field number of another window would mean nothing to the
  // procedure here.
  target->previous_field = from_window == window ? from : 0;
  if (window != focused_) RequestActive(window, XW_EVENT_EXIT, 2);
  return "";
}

// Steps through the enterable fields in number order and wraps at both ends. With 2, 5 and 9,
// forward from 5 gives 9 and from 9 gives 2, while back from 2 gives 9. The start need not be
// enterable: forward from 6 also gives 9. A start of 0 gives the first or last field, and 0 comes
// back when there is none.
short Desktop::NextEnterable(const WindowRecord& w, short from, int step) const {
  if (w.fields.empty()) return 0;
  std::vector<short> numbers;
  for (const auto& [number, field] : w.fields)
    if (field.Enterable()) numbers.push_back(number);
  if (numbers.empty()) return 0;
  if (from == 0) return step > 0 ? numbers.front() : numbers.back();
  if (step > 0) {
    auto it = std::upper_bound(numbers.begin(), numbers.end(), from);
    return it == numbers.end() ? numbers.front() : *it;
  }
  auto it = std::lower_bound(numbers.begin(), numbers.end(), from);
  return it == numbers.begin() ? numbers.back() : *std::prev(it);
}

// Tries the attachments key first, then line movement in a list, then offers the key to the
// procedure; the default effect follows only if the procedure agrees.
std::string Desktop::DeliverKey(WindowRecord& win, short key) {
  const short h = win.handle;
  const short field = win.active_field;
  if (key == XW_KEY_ATTACHMENTS) {
    Send(h, XW_MSG_ATTACHMENTS, field, 0, 0, 0, 0);
    return "";
  }
  auto fit = win.fields.find(field);
  // In a list or combo the line keys move the current line.
  if (fit != win.fields.end() && IsListLike(fit->second) && LineCount(fit->second) > 0) {
    Field& f = fit->second;
    const short count = LineCount(f);
    // A field without a height still moves by one line.
    const short page = static_cast<short>(std::max<short>(1, f.def.height));
    short line = static_cast<short>(f.value.number);
    bool moves = true;
    switch (key) {
      case XW_KEY_DOWN: line = static_cast<short>(std::min<int>(count, line + 1)); break;
      case XW_KEY_UP: line = static_cast<short>(std::max(1, line - 1)); break;
      case XW_KEY_HOME: line = 1; break;
      case XW_KEY_END: line = count; break;
      case XW_KEY_PAGE_DOWN: line = static_cast<short>(std::min<int>(count, line + page)); break;
      case XW_KEY_PAGE_UP: line = static_cast<short>(std::max(1, line - page)); break;
      // Tab, Enter, Escape and the rest are not line keys and go on to the handling below.
      default: moves = false;
    }
    if (moves) {
      // A line key at the end of the list is used up here, so Down on the last line does not move
      // to the next field.
      if (line == static_cast<short>(f.value.number)) return "";
      x_value_def value = f.value;
      value.number = line;
      value.flags &= ~X_VALUE_NULL;
      return ChangeValue(h, field, value, FormatValueOf(f, value));
    }
  }
  short target = field;
  if (key == XW_KEY_TAB || key == XW_KEY_ENTER || key == XW_KEY_DOWN)
    target = NextEnterable(win, field, 1);
  else if (key == XW_KEY_BACKTAB || key == XW_KEY_UP)
    target = NextEnterable(win, field, -1);
  win.cursor_placed = false;
  // The procedure is told the field the cursor would go to and can answer 0 to stop the move.
  const short answer = Send(h, XW_MSG_FIELD_EVENT, field, XW_EVENT_KEY, key, target, h);
  auto w = Find(h);
  if (!w || w->closing) return "";
  // cursor_placed covers a procedure that put the cursor back into the same field, which comparing
  // field numbers alone would miss.
  if (w->active_field != field || w->cursor_placed) {
    // The procedure moved the cursor itself.
    w->enter_type = XW_EVENT_KEY;
    return "";
  }
  if (answer == 0) return "";
  if (key == XW_KEY_ESCAPE) {
    // Escape closes only after the key message was agreed to, and the close request can still be
    // refused on its own.
    CloseRequest(h);
  } else if (target != field && target != 0) {
    // No exit event is sent as in MoveCursor, because the key message has already asked the
    // procedure about leaving.
    w->active_field = target;
    w->enter_type = XW_EVENT_KEY;
    w->previous_field = field;
  }
  return "";
}

// Stores the new value first and then asks, so the procedure finds it in the field while it
// decides; a refusal puts the old state back. The window and the field must exist when this is
// called.
std::string Desktop::ChangeValue(short window, short number, const x_value_def& value, std::string shown) {
  auto w = Find(window);
  Field& f = w->fields.at(number);
  const x_value_def old = f.value;
  const std::string old_shown = f.shown;
  // The changed mark is saved with the value and texts, so a refused edit does not leave the field
  // marked as changed.
  const short old_changed = f.def.changed;
  const std::string old_text = f.text;
  f.value = value;
  f.def.changed = 1;
  if (f.def.type == XW_TEXT) f.text = shown;
  f.shown = std::move(shown);
  if (f.shown != old_shown) Notify([&](Observer& o) { o.FieldShown(*w, f); });
  const short answer = Send(window, XW_MSG_VALUE_CHANGING, number, 0, 0, 0, 0);
  w = Find(window);
  if (!w) return "";
  // The procedure may have closed the window or removed the field, and then there is nothing left
  // to put back.
  auto it = w->fields.find(number);
  if (it == w->fields.end()) return "";
  Field& after = it->second;
  // A protected field is entered but never changed.
  if (answer != 0 && !after.def.protect) return "";
  after.value = old;
  after.text = old_text;
  after.def.changed = old_changed;
  if (after.shown != old_shown) {
    after.shown = old_shown;
    Notify([&](Observer& o) { o.FieldShown(*w, after); });
  }
  // Only protection is reported to the user as a reason; when the procedure itself refuses, the
  // input still counts as taken.
  if (answer != 0) return "field " + std::to_string(number) + " is protected";
  return "";
}

// Sends the press as a button message and then, if that is agreed to, as an event of the active
// field. An answer of 0 to either leaves a panel read waiting.
std::string Desktop::PressButton(short window, short button) {
  auto w = Find(window);
  const Button* b = w->FindButton(button);
  if (!b) return Describe(*w) + " has no button " + std::to_string(button);
  if (!b->enabled) return "button " + std::to_string(button) + " of " + Describe(*w) + " is disabled";
  const short field = w->active_field;
  // A panel read answers this button even when the procedure closes the panel on it.
  Wait* read = PanelReadOf(window);
  if (read) read->Hold(XW_READ_BUTTON, button);
  short answer = Send(window, XW_MSG_BUTTON, field, XW_EVENT_BUTTON, button, 0, 0);
  if (Find(window) && answer != 0)
    answer = Send(window, XW_MSG_FIELD_EVENT, field, XW_EVENT_BUTTON, button, field, window);
  // Waits nested meanwhile are gone again: the read is where it was, done when the panel closed.
  if (read && !read->Done()) {
    // A read still open here means the panel was not closed on the press, so the answer decides
    // whether it ends.
    if (Find(window) && answer != 0)
      read->LetThrough();
    else
      read->KeepOpen();
  }
  return "";
}

// Asks twice, like PressButton, before anything closes. When a read is waiting, agreement ends the
// read with XW_READ_ESCAPE and leaves the panel open for the code that reads it.
void Desktop::CloseRequest(short window) {
  auto w = Find(window);
  const short field = w->active_field;
  // A panel read ends on an agreed close request; any other window closes.
  Wait* read = PanelReadOf(window);
  if (read) read->Hold(XW_READ_ESCAPE, 0);
  short answer = Send(window, XW_MSG_CLOSE_REQUEST, field, XW_EVENT_CLOSE, 0, 0, 0);
  if (Find(window) && answer != 0)
    answer = Send(window, XW_MSG_FIELD_EVENT, field, XW_EVENT_CLOSE, 0, field, window);
  // A procedure that closed the window itself leaves nothing to agree on, and Close is not called
  // a second time.
  const bool agreed = Find(window) && answer != 0;
  if (!read) {
    if (agreed) Close(window);
  } else if (!read->Done()) {
    if (agreed)
      read->LetThrough();
    else
      read->KeepOpen();
  }
}

// Shows a message without waiting for an answer. Window 0 stands for the active window; a
// background run writes the text to the log instead.
short Desktop::ShowStatus(short window, std::string text, long id) {
  Message m;
  m.window = window ? window : active_;
  m.type = XW_MSG_STATUS;
  m.id = id;
  m.text = std::move(text);
  m.background = background_;
  if (background_) {
    x_log("message", m.text);
  } else if (auto w = Find(m.window)) {
    w->status = m.text;
    Changed(*w);
  }
  last_message_ = m;
  last_serial_ = ++message_serial_;
  Notify([&](Observer& o) { o.MessageShown(m); });
  return XW_ANSWER_NONE;
}

namespace {

struct BoxButton {
  short id;
  const char* caption;
};

// The low four bits choose the set, and an unknown value gives a plain OK. The order matters,
// because the default button is chosen by its position.
std::vector<BoxButton> BoxButtons(unsigned flags) {
  switch (flags & 0x0F) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "~Abort"}, {IDRETRY, "~Retry"}, {IDIGNORE, "~Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "~Yes"}, {IDNO, "~No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "~Yes"}, {IDNO, "~No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "~Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
  }
}

}  // namespace

// Shows a message box and returns only when it is answered. A background run has nobody to ask, so
// it logs the text and gives the default answer at once.
short Desktop::ShowBox(short window, std::string text, unsigned flags, unsigned help_context,
                       short type, long id) {
  const std::vector<BoxButton> buttons = BoxButtons(flags);
  const size_t default_index = (flags >> 8) & 0x3;
  // Bits 8 and 9 hold the position of the default: 0x100 gives 1, which is IDNO in a Yes/No box. A
  // position past the end, such as 2 there, falls back to the first button.
  const short default_id = buttons[default_index < buttons.size() ? default_index : 0].id;
  Message m;
  m.window = window;
  m.type = type;
  m.id = id;
  m.text = std::move(text);
  m.background = background_;
  const long serial = ++message_serial_;
  last_message_ = m;
  last_serial_ = serial;
  if (background_) {
    x_log("message", m.text);
    m.answer = default_id;
    last_message_->answer = default_id;
    Notify([&](Observer& o) { o.MessageShown(m); });
    Notify([&](Observer& o) { o.MessageAnswered(m); });
    return default_id;
  }

  auto box = std::make_shared<WindowRecord>();
  box->kind = WindowKind::MessageBox;
  box->title = application_title_;
  box->box_text = m.text;
  box->box_flags = flags;
  box->help_context = help_context;
  for (const BoxButton& b : buttons) box->buttons.push_back({b.id, b.caption, 0, 0, 0, true, b.id == default_id});
  // Added after the default was chosen from the answers alone, so Help cannot become the default
  // button.
  if (flags & MB_HELP) box->buttons.push_back({kHelpButton, "Help", 0, 0, 0, true, false});
  box->def.default_button = default_id;
  box->def.modal = 1;
  const short h = Open(box);
  Notify([&](Observer& o) { o.MessageShown(m); });

  Wait& wait = PushWait({Wait::Kind::Box, h});
  // Also runs when Pump throws at the end of the input, so neither the wait nor the box is left
  // behind. The wait goes first, as the box it belongs to is about to close.
  struct Done {
    Desktop& d;
    const Wait& wait;
    short h;
    ~Done() {
      d.PopWait(wait);
      d.Close(h);
    }
  } done{*this, wait, h};
  Pump([&] { return wait.Done(); });
  m.answer = wait.Result();
  // Messages shown while this one waited replace last_message_. If this is serial 7 and its help
  // box was 8, the answer must not be written into the record of 8.
  if (last_serial_ == serial) last_message_->answer = m.answer;
  Notify([&](Observer& o) { o.MessageAnswered(m); });
  return m.answer;
}

void Desktop::SetFrame(const MainFrame& frame) {
  frame_ = frame;
  Notify([&](Observer& o) { o.FrameChanged(frame_); });
}

void Desktop::SetWait(bool waiting, std::string text) {
  waiting_ = waiting;
  wait_text_ = std::move(text);
  Notify([&](Observer& o) { o.WaitChanged(waiting_, wait_text_); });
}

void Desktop::SetProgress(std::optional<Progress> progress) {
  progress_ = std::move(progress);
  Notify([&](Observer& o) { o.ProgressChanged(CurrentProgress()); });
}

void Desktop::Beep() {
  ++beeps_;
  Notify([&](Observer& o) { o.Beeped(); });
}

// The observer is not owned and has to stay alive until RemoveObserver or Reset takes it off the
// list.
void Desktop::AddObserver(Observer* observer) { observers_.push_back(observer); }

void Desktop::RemoveObserver(Observer* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

// A caller may still hold the record of a window its procedure has closed; such a window is no
// longer reported.
void Desktop::Changed(const WindowRecord& window) {
  if (windows_.count(window.handle)) Notify([&](Observer& o) { o.WindowChanged(window); });
}

// Observers hear of a field only when its formatted text differs from what was last shown.
void Desktop::Show(const WindowRecord& window, Field& field) {
  std::string text = FormatValue(field);
  if (text == field.shown) return;
  field.shown = std::move(text);
  Notify([&](Observer& o) { o.FieldShown(window, field); });
}

void Desktop::MenusChanged() {
  Notify([&](Observer& o) { o.MenusChanged(); });
}

void Desktop::DropDownShown(short command) {
  Notify([&](Observer& o) { o.DropDownShown(command); });
}

// Puts the desktop back to its starting state. It must not run beneath a ShowBox, which still
// refers to its own entry in waits_.
void Desktop::Reset() {
  waits_.clear();
  posted_.clear();
  // Windows close from the top down; their procedures free what they own.
  while (!windows_.empty()) {
    // A window can be missing from the drawing order while it is closing, so what is left is then
    // taken straight from windows_.
    const short h = order_.empty() ? windows_.begin()->first : order_.back();
    // Close refuses a window that is already closing; erasing it here makes sure the loop comes to
    // an end.
    if (Close(h) != XW_OK) windows_.erase(h);
    order_.erase(std::remove(order_.begin(), order_.end(), h), order_.end());
  }
  order_.clear();
  // Cleared a second time, because procedures may have posted messages while their windows closed.
  posted_.clear();
  next_handle_ = 1;
  active_ = focused_ = 0;
  activate_type_ = activate_id_ = 0;
  // Dropped only after the windows, so observers still hear of each one that Close takes down.
  observers_.clear();
  input_ = nullptr;
  command_ = nullptr;
  last_message_.reset();
  last_serial_ = 0;
  background_ = false;
  help_file_.clear();
  application_title_.clear();
  frame_ = MainFrame{};
  waiting_ = false;
  wait_text_.clear();
  progress_.reset();
  beeps_ = 0;
  serial_ = 0;
}

}  // namespace ui

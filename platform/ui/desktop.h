// Inside the window model: the one desktop that holds every window, the posted messages, the
// focus, the modal waits and the event loop. Only the sources of platform/ui include this.
//
// Modal waits. A message box, a key read (xw_rd_key) or a panel read (xw_rd_panel) pushes a Wait
// on its window and runs the loop until the wait is done, then pops it. Waits nest: the innermost
// takes the input (a panel read also lets the user work in the windows its panel opened), and a
// loop pops only its own wait, the innermost. The states of a wait:
//
//   Waiting   -- answered -->       Done       a box's button; a key read's key, character,
//                                              button or close request
//   Waiting   -- button, close -->  Answering  panel read: its procedure is told of a button or
//                                              a close request; the read holds that answer
//   Answering -- let through -->    Done       with the held answer
//   Answering -- kept open -->      Waiting    the held answer is dropped
//   Waiting, Answering -- the window closes --> Done   with the held answer, else Cancel (a box)
//                                                      or Escape (a read)
//
// Debug builds check every transition, and that a loop pops its own wait.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/message_box.h"
#include "platform/ui/model.h"
#include "platform/ui/window.h"

namespace ui {

inline constexpr short kHelpButton = IDHELP;

struct WindowRecord : Window {
  xw_window_proc proc = nullptr;
  void* data = nullptr;
  bool closing = false;     // 204 was sent; no further input reaches it
  short entered_field = 0;  // the field last told 106 while the window had the focus
  short enter_type = 0;     // how the cursor moves into the next field entered (106's type)
  short previous_field = 0; // the field the cursor came from (106's a5)
  bool cursor_placed = false;  // the procedure put the cursor (xw_set_active_field) during 107
  short next_icon = 1;
  long serial = 0;          // order of opening: a panel read admits the windows opened after it
  bool primed = false;      // xw_refresh rewrites its fields
  // A panel of a record-setup window: shows another page of it ("" or why not).
  std::function<std::string(short page)> show_page;
};

// A modal wait (see the top of this file).
class Wait {
 public:
  enum class Kind { Box, Key, Panel };
  enum class State { Waiting, Answering, Done };

  Wait(Kind of_kind, short on_window) : kind(of_kind), window(on_window) {}

  Kind kind;
  short window;

  bool Done() const { return state_ == State::Done; }
  short Result() const { return result_; }  // the class of a read, the button id of a box
  short Value() const { return value_; }    // a read's key, character or button

  void Answer(short result, short value);  // Waiting -> Done
  void Hold(short result, short value);    // Waiting -> Answering (a panel read)
  void LetThrough();                       // Answering -> Done
  void KeepOpen();                         // Answering -> Waiting
  void WindowClosed();                     // Waiting, Answering -> Done

 private:
  State state_ = State::Waiting;
  short result_ = 0;
  short value_ = 0;
};

class Desktop {
 public:
  static Desktop& Get();

  // Windows.
  std::shared_ptr<WindowRecord> Find(short handle) const;  // open and not closing
  WindowRecord* Require(short handle) const;               // as Find, null when absent
  short Open(std::shared_ptr<WindowRecord> window);  // assigns the handle, 101, 103, shows it
  short Close(short handle);
  std::vector<short> Order() const { return order_; }

  // Messages.
  short Send(short window, short message, short field, short type, short id, long a5, long a6);
  void Post(short window, short message, short field, short type, short id, long a5, long a6);

  // Focus: the window asked to be active and how (104's type and id).
  void RequestActive(short window, short type, short id);
  short Active() const { return active_; }
  void Settle();
  void RunPosted();

  // The loop: takes input until done() answers true; without input it throws input_error when
  // a wait is open and returns otherwise.
  void Pump(const std::function<bool()>& done);
  Wait& PushWait(Wait wait);
  void PopWait(const Wait& wait);  // the innermost
  short InputWindow() const;
  Read ReadOf(short window) const;

  // Input.
  void SetInput(InputSource* source) { input_ = source; }
  std::string Deliver(const InputEvent& event);
  bool TakeCancel();
  void SetCommandHandler(std::function<bool(short)> handler) { command_ = std::move(handler); }

  // Messages to the user.
  short ShowStatus(short window, std::string text, long id);
  short ShowBox(short window, std::string text, unsigned flags, unsigned help_context, short type,
                long id);
  const Message* LastMessage() const { return last_message_ ? &*last_message_ : nullptr; }
  // Counts the messages shown (status texts and boxes): the last one's number, 0 before any.
  long MessageSerial() const { return last_serial_; }
  void SetBackground(bool background) { background_ = background; }
  bool Background() const { return background_; }
  void SetHelpFile(std::string file) { help_file_ = std::move(file); }
  void SetApplicationTitle(std::string title) { application_title_ = std::move(title); }
  const std::string& HelpFile() const { return help_file_; }

  // State the front end shows.
  const MainFrame& Frame() const { return frame_; }
  void SetFrame(const MainFrame& frame);
  void SetWait(bool waiting, std::string text);
  bool Waiting() const { return waiting_; }
  void SetProgress(std::optional<Progress> progress);
  const Progress* CurrentProgress() const { return progress_ ? &*progress_ : nullptr; }
  const std::string& WaitText() const { return wait_text_; }
  void Beep();
  int Beeps() const { return beeps_; }

  // Notifications.
  void AddObserver(Observer* observer);
  void RemoveObserver(Observer* observer);
  void Changed(const WindowRecord& window);
  void Show(const WindowRecord& window, Field& field);  // writes the field's text on the screen
  void MenusChanged();
  void DropDownShown(short command);

  void Reset();

 private:
  Desktop() = default;
  template <typename F>
  void Notify(F f) {
    for (Observer* o : std::vector<Observer*>(observers_)) f(*o);
  }
  void Focus(short window);
  short NextEnterable(const WindowRecord& w, short from, int step) const;
  std::string MoveCursor(short window, short field);
  bool Reachable(short window) const;
  // A modal panel opened after the window (screen member "modal"): it holds the input until it
  // closes.
  std::shared_ptr<WindowRecord> ModalAbove(short window) const;
  bool HandleInUse(short h) const;
  // Input to a window goes to one of three receivers: a message box takes an answer, a window
  // in a key read takes a key, any other window takes the event itself.
  std::string DeliverTo(WindowRecord& w, const InputEvent& event);
  std::string DeliverToBox(WindowRecord& box, const InputEvent& event);
  std::string DeliverToKeyRead(WindowRecord& w, Wait& wait, const InputEvent& event);
  std::string DeliverToWindow(WindowRecord& w, const InputEvent& event);
  std::string DeliverKey(WindowRecord& w, short key);
  Field* EnterableField(WindowRecord& w, short number, std::string* reason);
  std::string Enter(short window, short field);
  std::string TypeInto(WindowRecord& w, short field, const std::string& text);
  std::string ChooseLine(WindowRecord& w, short field, short line, bool toggle);
  std::string ToggleCheck(short window, short field);
  std::string MoveLine(WindowRecord& w, short field, int step);
  std::string ChangeValue(short window, short field, const x_value_def& value, std::string shown);
  std::string PressButton(short window, short button);
  void CloseRequest(short window);
  Wait* WaitFor(short window);
  Wait* PanelReadOf(short window);

  std::map<short, std::shared_ptr<WindowRecord>> windows_;
  std::vector<short> order_;
  struct Posted {
    short window, message, field, type, id;
    long a5, a6;
  };
  std::deque<Posted> posted_;
  short next_handle_ = 1;
  short active_ = 0;        // the window asked to be active
  short focused_ = 0;       // the window last told 104
  short activate_type_ = 0; // 104's type and id for the next activation
  short activate_id_ = 0;
  std::deque<Wait> waits_;  // references stay valid while waits nest
  std::vector<Observer*> observers_;
  InputSource* input_ = nullptr;
  std::function<bool(short)> command_;
  std::optional<Message> last_message_;
  long message_serial_ = 0;
  long last_serial_ = 0;
  long serial_ = 0;
  std::string application_title_;
  bool background_ = false;
  std::string help_file_;
  MainFrame frame_;
  bool waiting_ = false;
  std::string wait_text_;
  std::optional<Progress> progress_;
  int beeps_ = 0;
};

// Field values: the text a field shows for its value, and the value a typed text gives.
std::string FormatValueOf(const Field& field, const x_value_def& value);
inline std::string FormatValue(const Field& field) {
  return field.def.type == XW_TEXT ? field.text : FormatValueOf(field, field.value);
}
// Answers the value, or an error text.
std::optional<x_value_def> ParseValue(const Field& field, std::string_view text, std::string* error);
bool ValueEmpty(const Field& field);
// The caption without its access-key marks ("~", "&") and a trailing "...".
std::string PlainCaption(std::string_view caption);

// A message of a message type (101 to 111) with its string-table id (0 for a literal text);
// answers as xw_wr_message.
short ShowTypedMessage(short window, short type, const std::string& text, long id, unsigned help_context);

// Screen files and panel libraries.
short OpenScreenFile(const std::string& name);
bool CloseScreenFile(short screen);
// A new window holding the panel's definition; null (logged) when it cannot be found.
std::shared_ptr<WindowRecord> LoadPanel(short screen, const std::string& library,
                                        const std::string& panel);
void AddFolder(const std::string& folder);

// Moves a line of a list editor's list (false when the field is no list editor's).
bool MoveEditorLine(short window, short field, short line, short to);

// A tab, click or key for the notebook of a window (platform/ui/data_manager.h): "" or why not.
std::string DeliverToNotebook(WindowRecord& window, const InputEvent& event);

// Each part of the model forgets its state (ui::Reset).
void ResetScreenFiles();
void ResetMenus();
void ResetListEditors();
void ResetConditions();

}  // namespace ui

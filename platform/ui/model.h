// The headless window model: what a front end draws and how it feeds the user's actions in.
//
// The model owns every window, field value and state, button, list and message box. A front
// end attaches an Observer to learn what changed and reads the state through the queries
// below; it hands every user action to the one event loop as an InputEvent through its own
// InputSource. Tests and macro replay use a script as the input source (platform/ui/script.h).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/fatal.h"
#include "platform/base/value.h"
#include "platform/ui/window.h"

class qvdmNotebook;  // platform/ui/data_manager.h

namespace ui {

struct ListLine {
  std::string text;
  bool checked = false;
  bool disabled = false;
  void* data = nullptr;  // the program's, kept with the line
  short colour = 0;      // a palette colour number, 0 the list's own
  bool first = false;    // the first line of a group
  bool inactive = false; // shown dimmed
  short level = 0;   // list editor: 0 a group heading, 1 an item of the group
  short group = 0;   // list editor: the group and item this line shows
  short item = 0;
};

struct Field {
  xw_field_def def{};
  x_value_def value{};
  std::string shown;                 // what the screen shows (written, or typed by the user)
  std::string text;                  // XW_TEXT: the whole text; value.alpha holds its beginning
  std::vector<std::string> choices;  // XW_CHOICE: item texts, position 1 first
  std::vector<ListLine> lines;       // XW_LIST: line 1 first
  short top = 1;                     // XW_LIST: first line shown
  bool Enterable() const;
};

struct Button {
  short number = 0;
  std::string caption;  // "~" marks the access key
  short row = 0, column = 0;  // 0: in the window's button bar, in the order drawn
  short options = 0;
  bool enabled = true;
  bool highlighted = false;
};

struct Icon {
  short handle = 0;
  short row = 0, column = 0, icon = 0, style = 0, size = 0;
};

// A group box: a captioned frame, in half cells (a cell is two by two), from 1; or an inset
// box, a sunken frame without caption.
struct Box {
  short top = 0, left = 0, bottom = 0, right = 0;
  std::string caption;
  bool inset = false;
};

// A text written at a row and column of a window, in cells from 1.
struct PlacedText {
  short row = 0, column = 0;
  std::string text;
};

enum class WindowKind { Panel, Window, MessageBox };

// The modal read a window is in: a message box waiting for its answer, a key read (xw_rd_key)
// or a panel read (xw_rd_panel).
enum class Read { None, Box, Key, Panel };

// The main window of an interactive run: what a front end shows around the task windows.
struct MainFrame {
  bool shown = false;
  std::string title;   // the application's name and the company
  std::string status;  // the status bar's text; "" leaves the front end's idle text
  std::string splash;  // the splash screen's text while the program starts; "" none
};

// A message shown to the user, as a box or as a status text.
struct Message {
  short window = 0;      // the window it was shown on (0 none)
  short type = 0;        // message type (0 for a class-library box)
  long id = 0;           // string-table id when it came from the string table
  std::string text;
  short answer = 0;      // the button id the box was answered with (0 none yet, or no box)
  bool background = false;  // logged, not shown
};

struct Window {
  short handle = 0;
  WindowKind kind = WindowKind::Panel;
  std::string library, panel;  // of a panel
  std::string title;
  xw_window_def def{};
  std::map<short, Field> fields;
  std::vector<Button> buttons;  // in the order drawn
  std::vector<Icon> icons;
  std::vector<Box> boxes;
  std::map<short, std::string> texts;  // a text written right of a field, by field
  std::vector<PlacedText> placed_texts;
  short active_field = 0;
  std::string status;           // the last status text (message type 111)
  // A message box: its text, flags and help context; buttons carry the class-library ids.
  std::string box_text;
  unsigned box_flags = 0;
  unsigned help_context = 0;
  // A record-setup window (platform/ui/record_setup.h): its key panel holds the names of its
  // pages (page 1 first; "" a page the window leaves out) and the page shown; the panel of the
  // page shown names the key panel it belongs under.
  std::vector<std::string> pages;
  short page_shown = 0;
  short setup_key = 0;
  // A window drawn inside the task window of another (xw_draw_in), 0 one of its own.
  short drawn_in = 0;
  // A file dialog (xw_file_dialog): the user gives a path, a front end may ask with its own.
  bool file_dialog = false;
  bool file_dialog_save = false;  // it asks for a file to write
  bool file_dialog_folder = false;  // it asks for a folder
  // A window that shows a notebook of data-manager controls (platform/ui/data_manager.h): its
  // tabs, grids and page controls; null for other windows.
  ::qvdmNotebook* notebook = nullptr;

  const Field* FindField(short number) const;
  const Button* FindButton(short number) const;
};

// Thrown when the input cannot go on: a script that ran out while a window waits, a macro
// line that cannot be carried out or an assertion that failed.
class input_error : public x_fatal_error {
 public:
  using x_fatal_error::x_fatal_error;
};

// One user action.
struct InputEvent {
  enum class Kind {
    Command,  // number: command id (a menu item, a tool-bar button, a task by id)
    Type,     // text typed into field (window 0: the input window); replaces the field's text
    Key,      // number: key code, to the input window's active field
    Char,     // text: one character, to a key read
    Button,   // number: button of the input window (also a message box's button id)
    Select,   // field, number: make that line of a list (or item of a combo) current
    Toggle,   // field, number: toggle the check of that list line, or of a check box
    Move,     // field, number: move the current line of a list up (-1) or down (1)
    Focus,    // window, field: the user clicks into that field
    Answer,   // number: the button id that answers the waiting message box
    Close,    // window: a close request
    Resize,   // window, number rows, field columns: the user resized the window
    Page,     // window, number: the user shows that page of a record-setup window
    Icon,     // window, number: the user clicks the icon of that handle
    // The notebook of the window (platform/ui/data_manager.h): a tab, a grid cell, a key on a row.
    Tab,        // window, number: show that page (from 1)
    GridClick,  // window, number: the row (from 1), text: the grid column's data-source column
    GridKey,    // window, number: the row (from 1), text: the key ("Space", "Shift+Space")
    DoubleClick,  // window, field: a double-click on the current page at that control's place
  };
  Kind kind = Kind::Key;
  short window = 0;
  short field = 0;
  short number = 0;
  std::string text;
};

class InputSource {
 public:
  virtual ~InputSource() = default;
  // The next action, or nothing when the input has ended.
  virtual std::optional<InputEvent> Next() = 0;
  // The model could not carry the action out. A script fails here; a front end beeps.
  virtual void Refused(const InputEvent& event, const std::string& reason) = 0;
  // Where the input stands, for messages ("file:line"); "" when it has no such place.
  virtual std::string Where() const { return ""; }
  // The next action when the user has given it already (it stays to be taken by Next); null when
  // none is there. Never waits for the user.
  virtual const InputEvent* Peek() { return nullptr; }
};

// A long run's progress as the user sees it: the task, the step in hand and how far it is.
struct Progress {
  std::string title;
  std::string step;
  short percent = 0;  // 0 to 100
};

class Observer {
 public:
  virtual ~Observer() = default;
  virtual void WindowOpened(const Window&) {}
  virtual void WindowClosed(short /*window*/) {}
  // Title, definition, field definitions, buttons, icons, lists, status text, visibility.
  virtual void WindowChanged(const Window&) {}
  // The text the screen shows for a field.
  virtual void FieldShown(const Window&, const Field&) {}
  virtual void FocusChanged(short /*window*/, short /*field*/) {}
  virtual void MessageShown(const Message&) {}
  virtual void MessageAnswered(const Message&) {}
  virtual void MenusChanged() {}
  // The split button of a command drops its menu down.
  virtual void DropDownShown(short /*command*/) {}
  virtual void FrameChanged(const MainFrame&) {}
  virtual void WaitChanged(bool /*waiting*/, const std::string& /*text*/) {}
  // The progress shown changed; null when it is no longer shown.
  virtual void ProgressChanged(const Progress* /*progress*/) {}
  virtual void Beeped() {}
  virtual void InputTaken(const InputEvent&) {}
};

void AddObserver(Observer* observer);
void RemoveObserver(Observer* observer);

// Queries.
const Window* FindWindow(short handle);
std::vector<short> OpenWindows();  // bottom to top: the last is drawn on top
short ActiveWindow();
short InputWindow();               // where input goes: the innermost waiting window, else active
const Message* LastMessage();
Read ReadOf(short window);         // the modal read open on the window, innermost first
bool Waiting();
const std::string& WaitText();
// The progress of a long run: shown until EndProgress; a cancel request meanwhile is taken with
// TakeCancel. Null when none is shown.
void ShowProgress(const Progress& progress);
void EndProgress();
const Progress* CurrentProgress();
int BeepCount();

// The event loop. Run takes input until the source ends; a window that waits for input when
// the source ends throws input_error.
void SetInput(InputSource* source);
void Run();
// Runs posted messages and lets the focus settle, without taking input.
void Idle();
// Takes the next action when the user has given it already and it is Escape, a close request or
// a Cancel button, and answers true: the user cancels the work in hand. Any other action stays to
// be taken in its turn.
bool TakeCancel();

// Where chosen commands go (menu items, tool-bar buttons, tasks started by id). The handler
// answers false for a command it does not know.
void SetCommandHandler(std::function<bool(short command)> handler);

// Opens a document with the desktop's program for it (a front end sets the opener; a run without
// one opens nothing). The path is data: only an existing regular file is handed over, as a file
// and never through a command line. False when nothing was opened.
void SetDocumentOpener(std::function<bool(const std::string& path)> opener);
bool OpenDocument(const std::string& path);

// The title of message boxes.
void SetApplicationTitle(const std::string& title);

// The main window and the splash screen; a front end draws them (FrameChanged).
const MainFrame& Frame();
void SetFrame(const MainFrame& frame);

// A background run shows no box: messages are logged and answered with the default button.
void SetBackground(bool background);
bool InBackground();

// Folders searched for screen files and panel libraries (the resources' screens folder first).
void AddScreenFolder(const std::string& folder);

// Closes every window (their procedures get 204 and 102), drops posted messages, menus and
// state. For the end of a run and between tests.
void Reset();

}  // namespace ui

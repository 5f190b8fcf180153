// Scripts and macro files: user actions and assertions, one a line, fed to the event loop.
//
//   # a comment; blank lines are skipped
//   command 3102                    start a task / choose a command by its id
//   menu Tasks > Enter Invoices     choose a menu item by its texts (no "&", "...", case)
//   tool "My Entry" > Standard      press a tool-bar button, or choose from its drop-down
//   type 3 "ACME"                   type into field 3 (or a field name) of the input window
//   key Tab Enter Escape F5 y       press keys (a single character goes to a key read); the
//                                   names: Tab BackTab Enter Escape Up Down Left Right Home End
//                                   PageUp PageDown Ctrl+Up Ctrl+Down F1..F12 Attachments
//   button 3 | button OK            press a button by number or caption (of the input window,
//   button EI/MAIN 3                 or of the window named, which does not become active)
//   select 11 2 | select 11 "Cash"  make a line of a list, or an item of a combo, current
//   toggle 11 2 | toggle 4          toggle a list line's check, or a check box
//   move 11 up|down                 ask to move the current line of a list
//   focus 4 | focus EP/DEPOSIT 4    click into a field (of another window)
//   answer Yes|No|OK|Cancel|Retry|Abort|Ignore|Help    answer the waiting message box
//   close | close "Attachments"     ask to close the input window (or the window named)
//   resize 20 80                    the user resizes the input window to rows and columns
//   page 3 | page "Billing"         show a page of the record-setup window in hand
//   icon 1 | icon ARM1/KEY 1        click the icon of that handle (of the window named)
//   file "/tmp/a.rpt"               give the file dialog in hand its path and accept it
//   expect window EP/DEPOSIT | expect window "Deposits" | expect window none
//   expect title "Enter Invoices"   the input window's title
//   expect field 3 "ACME"           what the screen shows for the field
//   expect field EI/MAIN 2 "Acme"     a field of the window named
//   expect value 3 "ACME"           the field's value, whether written or not
//   expect text 14 "First Bank"     the text written right of the field ("" none)
//   expect state 3 protected changed   enterable output protected hidden disabled required
//                                      changed unchanged visible enabled
//   expect state ARM1/KEY 2 disabled   a field of the window named
//   expect active 3                 the field that holds the cursor
//   expect message "Required entry." [type 111] [answer OK] | expect message 10259 | none
//                                   the last message shown since the latest action, or the box
//                                   waiting now
//   expect status "Adding a new Deposit."
//   expect button 3 enabled         enabled disabled present absent highlighted
//   expect lines 11 4 | expect line 11 2 "text" [checked|unchecked] [disabled|enabled]
//   expect open EP/SELECT | expect closed EP/SELECT
//   expect hidden ARM1/KEY | expect shown ARM1/KEY    an open window hidden by its program, or not
//   expect wait "Accepting" | expect wait none | expect beeps 2
//   expect records ARA 4 2          records of a type in the data file of a file-control code
//   expect records ARA:2 1 1 SCUST=BRIGHT SINV=1002    of its variant 2 (history), whose fields
//                                   hold the values (dates 2026-04-30, amounts 8175.00)
//   expect dialog 153               the input window is the dialog of that resource
//   expect help 1043 3211265        a control of that dialog has that context help id
//
// Texts with blanks are written in double quotes (\" \\ \n \t inside). Windows are named
// LIBRARY/PANEL or by their title in quotes. A line that cannot be read, an action the model
// refuses and an assertion that fails throw input_error with the file, the line and the reason
// (a NUL byte in it shows as \0). A file may start with a UTF-8 byte-order mark; a folder given
// as the file is refused. A file is read a line at a time.
//
// Each verb is a row of the verb table in script.cpp (its name, the least and most words after
// it, the function that makes its input events); each assertion a row of the assertion table.
// A caller adds assertions of its own with AddAssertion. A long run looks ahead in the script for
// a Cancel (ui::TakeCancel): that look stops at an assertion other than "expect wait", which is
// checked when the run has ended.
#pragma once

#include <deque>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/model.h"

namespace ui {

class Script : public InputSource {
 public:
  Script(std::string name, std::string_view text);
  static Script FromFile(const std::string& path);

  std::optional<InputEvent> Next() override;
  // Reads on up to the next action, but not past an assertion other than "expect wait": one
  // given after an action that starts a long run is checked once that run has ended (Next).
  const InputEvent* Peek() override;
  void Refused(const InputEvent& event, const std::string& reason) override;
  std::string Where() const override;

  // An assertion of the caller's own, "expect WORD ..."; it answers "" or why it failed.
  using Assertion = std::function<std::string(const std::vector<std::string>& words)>;
  void AddAssertion(const std::string& word, Assertion assertion);

  // Reads ahead to the next line that is not blank or a comment to tell.
  bool Finished() const;

  struct Token {
    std::string text;
    bool quoted = false;
  };
  struct Line {
    int number = 0;
    std::vector<Token> words;
  };

 private:
  Script(std::string name, std::unique_ptr<std::istream> in);
  // Reads up to the next line to run into next_line_; false at the end of the file. A line that
  // cannot be read throws input_error.
  bool ReadLine() const;
  std::string At(int line, const std::string& reason) const;  // "file:line: reason"
  [[noreturn]] void Fail(const std::string& reason) const;
  // Runs the lines up to the next action (assertions too, or stopping before one).
  const InputEvent* ReadOn(bool through_assertions);
  void Run(const Line& line);
  void Expect(const std::vector<Token>& words);

  std::string name_;
  // The file is read a line at a time, once to check every line before the run and once as the
  // run goes on: a long file takes no more memory than its longest line.
  mutable std::unique_ptr<std::istream> in_;
  mutable std::optional<Line> next_line_;  // read and checked, not yet run
  mutable int lines_read_ = 0;
  int current_ = 0;  // the line being carried out
  std::deque<InputEvent> pending_;
  std::deque<int> pending_lines_;     // the line each pending event came from
  int acting_line_ = 0;               // the line of the action carried out last
  long messages_before_action_ = 0;   // the desktop's message count when that action began
  std::vector<std::pair<std::string, Assertion>> assertions_;
};

}  // namespace ui

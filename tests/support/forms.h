// A small program on the test panels, shared by the front-end tests, their demonstration and
// the macro replay: command 1 opens the receipt entry FORMS/ENTRY, command 2 asks the
// future-period question GLWARN/FUTGLM with a key read, command 3 shows the message of
// `next_message`, command 4 posts under a wait; the menus and the tool bar hold them.
#pragma once

#include <string>

#include "platform/ui/message_box.h"

namespace testforms {

// The fields and buttons of FORMS/ENTRY.
enum : short { kCode = 1, kName = 2, kAmount = 3, kDate = 4, kKind = 5, kDone = 6, kNote = 7 };
enum : short { kCancel = 1, kOk = 3, kList = 5 };

struct NextMessage {
  short type = XW_MSG_INFORMATION;
  std::string text = "Nothing to report.";
  unsigned flags = 0;  // not 0: the class library's box with these flags and help context 713
};
extern NextMessage next_message;

// Makes the program the model's: its panels are found and the commands reach `Command`.
void Install();

// Carries out a command; false for a command the program does not know.
bool Command(short command);

// The menu bar and tool bar of the program.
void BuildMenus();

}  // namespace testforms

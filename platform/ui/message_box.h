// Messages to the user: message boxes by message type, status texts on a panel, and the class
// library's message box with box flags, button ids and a help context.
//
// In a background run no box is shown: the message goes to the log and the box answers its
// default button.
#pragma once

#include <string>

// Box flags of the class library's message box.
enum : unsigned {
  MB_OK = 0x0000,
  MB_OKCANCEL = 0x0001,
  MB_ABORTRETRYIGNORE = 0x0002,
  MB_YESNOCANCEL = 0x0003,
  MB_YESNO = 0x0004,
  MB_RETRYCANCEL = 0x0005,
  MB_ICONSTOP = 0x0010,
  MB_ICONQUESTION = 0x0020,
  MB_ICONWARNING = 0x0030,
  MB_ICONINFORMATION = 0x0040,
  MB_DEFBUTTON2 = 0x0100,
  MB_DEFBUTTON3 = 0x0200,
  MB_TASKMODAL = 0x2000,
  MB_HELP = 0x4000,
};

// Button ids the class library's message box answers.
enum : short {
  IDOK = 1,
  IDCANCEL = 2,
  IDABORT = 3,
  IDRETRY = 4,
  IDIGNORE = 5,
  IDYES = 6,
  IDNO = 7,
  IDHELP = 9,
};

// Message types: 101 to 110 show a box, 111 writes a status text on the active panel.
enum : short {
  XW_MSG_INFORMATION = 101,  // information icon, OK
  XW_MSG_WARNING = 102,      // warning icon, OK (field and row validation)
  XW_MSG_STOP = 103,         // stop icon, OK (errors that end an action)
  XW_MSG_YES_NO = 104,       // question, Yes and No
  XW_MSG_OK_CANCEL = 105,    // warning, OK and Cancel
  XW_MSG_RETRY_CANCEL = 106, // warning, Retry and Cancel
  XW_MSG_YES_NO_CANCEL = 107,
  XW_MSG_YES_NO_DEFAULT_NO = 108,
  XW_MSG_YES_NO_CANCEL_DEFAULT_NO = 109,
  XW_MSG_STOP_2 = 110,       // as 103
  XW_MSG_STATUS = 111,       // a status text on the active panel: no box, no answer
};

// Answers of a message by type: 1 yes, 2 no, 3 OK; callers take any other value as cancel.
enum : short {
  XW_ANSWER_NONE = 0,  // type 111
  XW_ANSWER_YES = 1,
  XW_ANSWER_NO = 2,
  XW_ANSWER_OK = 3,
  XW_ANSWER_CANCEL = 4,
  XW_ANSWER_RETRY = 5,
};

// The box flags of message types 101 to 110; any other type calls x_abort with
// "Unknown message type".
unsigned xw_message_flags(short type);

// Shows a literal text with a message type on the window (0: the active window) and answers as
// above. Term codes in the text ("<306>", "%306") are replaced by the company's words.
short xw_wr_message(short window, short type, const char* text, long help_context);

// The class library's message box: the text as given, buttons, icon and default button from the
// flags; MB_HELP adds a Help button for the help context of the current help file. Answers the
// button id.
int AfxMessageBox(const char* text, unsigned flags, unsigned help_context);

// Makes a help file the current one until the swapper is destroyed.
class qvHelpSwapper {
 public:
  explicit qvHelpSwapper(const std::string& help_file);
  ~qvHelpSwapper();
  qvHelpSwapper(const qvHelpSwapper&) = delete;
  qvHelpSwapper& operator=(const qvHelpSwapper&) = delete;

 private:
  std::string previous_;
};

// The help file a Help button refers to ("" none).
const std::string& xw_help_file();

// The module's screen file, its own message boxes (with the module's help file and help
// contexts) and its string table (resources/strings/AR.json) with term codes replaced.
//
// Most messages go through wklRCString (platform/text/rcstring.h) with a message type
// (platform/ui/message_box.h: 101 to 111; answers 1 Yes, 2 No, 3 OK, anything else Cancel).
// The functions here are for the messages that need the module's help file or a help topic;
// they answer the class library's button ids (IDOK, IDYES ...).
#pragma once

#include <string>
#include <string_view>

// The application's screen file, the file of panels its windows are opened from. A background
// run or a macro replay never opens it: Open reports success and Handle reads 0 there.
class arScreenFile {
 public:
  explicit arScreenFile(std::string_view name) : name_(name) {}
  arScreenFile(const arScreenFile&) = delete;
  arScreenFile& operator=(const arScreenFile&) = delete;

  // 1 when the screen file is open (or need not be), 0 when it cannot be opened.
  short Open();
  void Close();
  // The handle to open panels with (xw_display_panel); 0 when closed and in runs without windows.
  short Handle() const;
  const std::string& Name() const { return name_; }

 private:
  short handle_ = 0;
  std::string name_;
};

// The help file of the module's message boxes.
inline constexpr const char* AR_HELP_FILE = "AR.CHM";

// Box flags of message types 101 to 110; any other type ends the program (x_abort) with
// "Unknown message type".
unsigned ar_message_type_flags(short message_type);

// Help context of a message box: help id in the low 16 bits, (help topic - 3) modulo 65536 in
// the high 16 bits; 0 for help id 0.
unsigned ar_help_context(int help_id, int help_topic);

// Shows text (term codes replaced) in the class library's message box with the module's help
// file current. A non-zero help id adds the Help button (MB_HELP) for ar_help_context. Answers
// the button id.
int ar_message_box(std::string_view text, unsigned flags, int help_id, int help_topic);
// The same for string-table text string_id.
int ar_message_box_id(int string_id, unsigned flags, int help_id, int help_topic);

// String id of the module's table with its term codes replaced; "" when there is no such text.
std::string ar_load_string(int string_id);
// The same for task names and menu texts: "" for an id of 0 or less.
std::string ar_load_custom_text(int string_id);

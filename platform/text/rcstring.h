// Messages built from string-table texts: arguments put into the text's tokens, then the term
// codes replaced.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// An argument slot that holds no argument. Callers pass it for every argument a text does not use.
inline constexpr std::string_view wklReplacementNotSet = "!#REPLACEMENT_NOT_SET#!";

// The string table a wklRCString reads unless it is given another module code.
inline constexpr std::string_view WKL_PROGRAM_MODULE = "AR";

// How a built message reaches the user, with the string id it was set from (0 none). The window
// system installs one; without it a message is written to the log and answered 0 (Cancel).
using wklMessageDisplay = short (*)(short message_type, int id, const std::string& text);
void wklSetMessageDisplay(wklMessageDisplay display);

// A message text. Tokens are words between number signs ("#app1#", "#positive or negative#");
// the n-th token of the text takes the n-th argument, even when a token name repeats. A token
// whose argument is not set stays as written. Term codes are replaced after the arguments, so
// an argument may itself be a term code ("<303FP>").
class wklRCString {
 public:
  wklRCString() : wklRCString(WKL_PROGRAM_MODULE) {}
  explicit wklRCString(std::string_view module) : module_(module) {}

  // Sets the text to string id with up to eight arguments.
  void Set(int id, std::string_view a1 = wklReplacementNotSet, std::string_view a2 = wklReplacementNotSet,
           std::string_view a3 = wklReplacementNotSet, std::string_view a4 = wklReplacementNotSet,
           std::string_view a5 = wklReplacementNotSet, std::string_view a6 = wklReplacementNotSet,
           std::string_view a7 = wklReplacementNotSet, std::string_view a8 = wklReplacementNotSet);
  // Appends string id to the text.
  void AddString(int id);
  // Puts text into the first argument slot not set yet.
  void AddReplacement(std::string_view text);
  // The text with its arguments and term codes put in.
  std::string Get() const;
  // Set, then Get.
  std::string Get(int id, std::string_view a1 = wklReplacementNotSet, std::string_view a2 = wklReplacementNotSet,
                  std::string_view a3 = wklReplacementNotSet, std::string_view a4 = wklReplacementNotSet,
                  std::string_view a5 = wklReplacementNotSet, std::string_view a6 = wklReplacementNotSet,
                  std::string_view a7 = wklReplacementNotSet, std::string_view a8 = wklReplacementNotSet);
  // Shows the text with a message type (101 to 111) and answers the user's choice:
  // 1 Yes, 2 No, 3 OK, anything else Cancel.
  short Display(short message_type) const;
  // Set, then Display.
  short Display(short message_type, int id, std::string_view a1 = wklReplacementNotSet,
                std::string_view a2 = wklReplacementNotSet, std::string_view a3 = wklReplacementNotSet,
                std::string_view a4 = wklReplacementNotSet, std::string_view a5 = wklReplacementNotSet,
                std::string_view a6 = wklReplacementNotSet, std::string_view a7 = wklReplacementNotSet,
                std::string_view a8 = wklReplacementNotSet);

 private:
  std::string module_;
  int id_ = 0;  // the string id of the last Set
  std::string text_;
  std::vector<std::string> arguments_;
};

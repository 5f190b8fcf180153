/*
 * Builds a message by putting arguments into a numbered text, then translating its term codes, and
 * hands the result to the installed display function or the log. Setting a text loads it and
 * replaces all argument slots; texts and arguments added afterwards extend that state. Tokens and
 * arguments are matched only when the message is read, which leaves the stored state unchanged.
 */
#include "platform/text/rcstring.h"

#include <cctype>

#include "platform/base/fatal.h"
#include "platform/text/strings.h"
#include "platform/text/terms.h"

namespace {

wklMessageDisplay message_display = nullptr;

// Length of the "#token#" at text[at] ('#'), 0 when none starts there. A token is not empty,
// does not start with a blank and does not cross a line.
size_t token_length(std::string_view text, size_t at) {
  const size_t close = text.find('#', at + 1);
  if (close == std::string_view::npos || close == at + 1) return 0;
  // A number sign followed by a blank is ordinary text: in "Item # 5 of #app1#" the first sign is
  // copied and "#app1#" is still found.
  if (std::isspace(static_cast<unsigned char>(text[at + 1]))) return 0;
  if (text.substr(at + 1, close - at - 1).find('\n') != std::string_view::npos) return 0;
  return close + 1 - at;
}

}  // namespace

void wklSetMessageDisplay(wklMessageDisplay display) { message_display = display; }

void wklRCString::Set(int id, std::string_view a1, std::string_view a2, std::string_view a3, std::string_view a4,
                      std::string_view a5, std::string_view a6, std::string_view a7, std::string_view a8) {
  id_ = id;
  text_ = wklLoadString(module_, id);
  // All eight slots are stored, set or not, so that AddReplacement can find the free ones by their
  // marker. Arguments from before this call are dropped.
  arguments_.assign({std::string(a1), std::string(a2), std::string(a3), std::string(a4), std::string(a5),
                     std::string(a6), std::string(a7), std::string(a8)});
}

void wklRCString::AddString(int id) { text_ += wklLoadString(module_, id); }

void wklRCString::AddReplacement(std::string_view text) {
  for (auto& argument : arguments_) {
    if (argument == wklReplacementNotSet) {
      argument = text;
      return;
    }
  }
  arguments_.emplace_back(text);
}

std::string wklRCString::Get() const {
  std::string out;
  size_t next_argument = 0;
  for (size_t i = 0; i < text_.size();) {
    const size_t length = text_[i] == '#' ? token_length(text_, i) : 0;
    if (length == 0) {
      out += text_[i++];
      continue;
    }
    // An empty argument counts as set and removes its token; only the marker, or having no slot,
    // keeps the token.
    const bool set = next_argument < arguments_.size() && arguments_[next_argument] != wklReplacementNotSet;
    out += set ? std::string_view(arguments_[next_argument]) : std::string_view(text_).substr(i, length);
    // An unset slot is used up too, so later tokens keep their own arguments.
    ++next_argument;
    i += length;
  }
  return wklRepTermCode(out);
}

std::string wklRCString::Get(int id, std::string_view a1, std::string_view a2, std::string_view a3,
                             std::string_view a4, std::string_view a5, std::string_view a6, std::string_view a7,
                             std::string_view a8) {
  Set(id, a1, a2, a3, a4, a5, a6, a7, a8);
  return Get();
}

short wklRCString::Display(short message_type) const {
  const std::string text = Get();
  if (message_display != nullptr) return message_display(message_type, id_, text);
  x_log("MESSAGE " + std::to_string(message_type), text);
  return 0;
}

short wklRCString::Display(short message_type, int id, std::string_view a1, std::string_view a2,
                           std::string_view a3, std::string_view a4, std::string_view a5, std::string_view a6,
                           std::string_view a7, std::string_view a8) {
  Set(id, a1, a2, a3, a4, a5, a6, a7, a8);
  return Display(message_type);
}

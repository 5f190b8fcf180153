/*
 * Opens and closes the module's screen file and shows texts, given directly or by string id, in
 * message boxes tied to the module's help file. Term codes are replaced just before a text is
 * shown or returned.
 */
#include "app/messages.h"

#include "app/application.h"
#include "platform/text/strings.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace {

// The module's string table.
constexpr std::string_view kModule = "AR";
// Longest string the module loads.
constexpr size_t kStringLen = 1024;

std::string load(int string_id) { return wklLoadString(kModule, string_id).substr(0, kStringLen); }

}  // namespace

short arScreenFile::Open() {
  if (ar_runs_without_windows()) return 1;
  handle_ = xw_open_screen_file(name_.c_str());
  return handle_ != 0 ? 1 : 0;
}

void arScreenFile::Close() {
  if (handle_ == 0) return;
  if (!ar_runs_without_windows()) xw_cls_screen_file(handle_);
  handle_ = 0;
}

short arScreenFile::Handle() const { return ar_runs_without_windows() ? 0 : handle_; }

unsigned ar_message_type_flags(short message_type) { return xw_message_flags(message_type); }

unsigned ar_help_context(int help_id, int help_topic) {
  if (help_id == 0) return 0;
  // The topic wraps within 16 bits: topic 5 with help id 100 gives 2 * 65536 + 100 = 131172, and
  // topic 1 puts 65534 in the high half.
  const unsigned topic = static_cast<unsigned>(help_topic - 3) & 0xFFFFu;
  return (topic << 16) | (static_cast<unsigned>(help_id) & 0xFFFFu);
}

int ar_message_box(std::string_view text, unsigned flags, int help_id, int help_topic) {
  // Has to be a named object so that it lives until the box is closed.
  const qvHelpSwapper help(AR_HELP_FILE);
  if (help_id != 0) flags |= MB_HELP;
  return AfxMessageBox(wklRepTermCode(text).c_str(), flags, ar_help_context(help_id, help_topic));
}

int ar_message_box_id(int string_id, unsigned flags, int help_id, int help_topic) {
  // The loaded text is passed on as it is because ar_message_box replaces the term codes itself.
  return ar_message_box(load(string_id), flags, help_id, help_topic);
}

std::string ar_load_string(int string_id) { return wklRepTermCode(load(string_id)); }

std::string ar_load_custom_text(int string_id) { return string_id > 0 ? ar_load_string(string_id) : std::string(); }

// Message boxes by message type, and the class library's message box.
#include "platform/ui/message_box.h"

#include "platform/base/fatal.h"
#include "platform/text/terms.h"
#include "platform/ui/desktop.h"

using ui::Desktop;

// Each result joins one icon, one button set and, for the "default no" types, MB_DEFBUTTON2: type
// 108 gives 0x2000 | 0x20 | 0x4 | 0x100 = 0x2124.
unsigned xw_message_flags(short type) {
  switch (type) {
    case XW_MSG_INFORMATION: return MB_TASKMODAL | MB_ICONINFORMATION | MB_OK;
    case XW_MSG_WARNING: return MB_TASKMODAL | MB_ICONWARNING | MB_OK;
    case XW_MSG_STOP:
    case XW_MSG_STOP_2: return MB_TASKMODAL | MB_ICONSTOP | MB_OK;
    case XW_MSG_YES_NO: return MB_TASKMODAL | MB_ICONQUESTION | MB_YESNO;
    case XW_MSG_OK_CANCEL: return MB_TASKMODAL | MB_ICONWARNING | MB_OKCANCEL;
    case XW_MSG_RETRY_CANCEL: return MB_TASKMODAL | MB_ICONWARNING | MB_RETRYCANCEL;
    case XW_MSG_YES_NO_CANCEL: return MB_TASKMODAL | MB_ICONQUESTION | MB_YESNOCANCEL;
    case XW_MSG_YES_NO_DEFAULT_NO: return MB_TASKMODAL | MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2;
    case XW_MSG_YES_NO_CANCEL_DEFAULT_NO:
      return MB_TASKMODAL | MB_ICONQUESTION | MB_YESNOCANCEL | MB_DEFBUTTON2;
    default: x_abort("Unknown message type");
  }
}

namespace ui {

short ShowTypedMessage(short window, short type, const std::string& text, long id, unsigned help_context) {
  // The status type has to leave before the flags are looked up, because xw_message_flags aborts
  // on 111.
  if (type == XW_MSG_STATUS) return Desktop::Get().ShowStatus(window, text, id);
  const unsigned flags = xw_message_flags(type);
  switch (Desktop::Get().ShowBox(window, text, flags, help_context, type, id)) {
    case IDYES: return XW_ANSWER_YES;
    case IDNO: return XW_ANSWER_NO;
    case IDOK: return XW_ANSWER_OK;
    case IDRETRY: return XW_ANSWER_RETRY;
    // Cancel and every button id without a case of its own end up here.
    default: return XW_ANSWER_CANCEL;
  }
}

}  // namespace ui

// Null text counts as empty. Term codes are replaced here, so callers of ui::ShowTypedMessage must
// pass text that is already final.
short xw_wr_message(short window, short type, const char* text, long help_context) {
  return ui::ShowTypedMessage(window, type, wklRepTermCode(text ? text : ""), 0,
                              static_cast<unsigned>(help_context));
}

// Answers the raw button id, not an XW_ANSWER value: Yes is 6 here but 1 from xw_wr_message. Term
// codes stay as written.
int AfxMessageBox(const char* text, unsigned flags, unsigned help_context) {
  return Desktop::Get().ShowBox(0, text ? text : "", flags, help_context, 0, 0);
}

// The old name is copied before the body replaces it. Nested swappers must end in reverse order,
// as locals do, or the wrong file comes back.
qvHelpSwapper::qvHelpSwapper(const std::string& help_file) : previous_(Desktop::Get().HelpFile()) {
  Desktop::Get().SetHelpFile(help_file);
}

qvHelpSwapper::~qvHelpSwapper() { Desktop::Get().SetHelpFile(previous_); }

const std::string& xw_help_file() { return Desktop::Get().HelpFile(); }

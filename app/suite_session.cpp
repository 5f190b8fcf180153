#include "app/suite_session.h"

#include "platform/db/company.h"
#include "platform/text/rcstring.h"
#include "platform/ui/message_box.h"

short ar_check_file_access(qvAppFrame*, short mode) {
  if (db::Company::is_open()) return 1;
  const char* action = mode == AR_ACCESS_OPEN_COMPANY ? "open company" : "launch AR";
  wklRCString().Display(XW_MSG_STOP, 10696, action);
  return 0;
}

void ar_suite_session_refresh() {}

void ar_suite_session_close() {}

// The module's connection to the suite manager and its check that the company's files may be
// used. The suite manager serves no access information yet, so the check looks at the company
// itself; the connection functions have nothing to open or close until it does.
#pragma once

class qvAppFrame;

// Check modes.
enum : short {
  AR_ACCESS_STARTUP = 0,
  AR_ACCESS_COMMON_LIBRARY = 1,
  AR_ACCESS_OPEN_COMPANY = 2,
};

// 1 when the company's files may be used; otherwise the user is told why and the answer is 0.
short ar_check_file_access(qvAppFrame* main_window, short mode);
void ar_suite_session_refresh();
void ar_suite_session_close();

// The module's prenamed files: each file-control code with its variant (1 current, 2 history),
// its disk name inside the code's folder and its data dictionary. The AR common library and the
// program both open the module's files by code, so both define them from here.
#pragma once

#include "platform/io/io.h"

inline constexpr short AR_CURRENT_FILE = 1;
inline constexpr short AR_HISTORY_FILE = 2;

inline void ar_define_prenamed_files() {
  xio_define_prenamed("ARM", AR_CURRENT_FILE, "MASTER.ARM", "ar_master");
  xio_define_prenamed("ARV", AR_CURRENT_FILE, "VIEW.ARV", "ar_view");
  xio_define_prenamed("ARA", AR_CURRENT_FILE, "ACTIVITY.ARA", "ar_activity");
  xio_define_prenamed("ARA", AR_HISTORY_FILE, "HISTORY.ARA", "ar_activity");
  xio_define_prenamed("ART", AR_CURRENT_FILE, "CURRENT.ART", "ar_transaction");
  xio_define_prenamed("ART", AR_HISTORY_FILE, "HISTORY.ART", "ar_transaction");
  xio_define_prenamed("ARS", AR_CURRENT_FILE, "STANDARD.ARS", "ar_standard");
}

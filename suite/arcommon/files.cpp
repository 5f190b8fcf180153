// The file openers: the module's files by file-control code, created where the library owns
// their creation, upgraded with the user's consent.
#include <string>

#include "platform/base/fatal.h"
#include "suite/arcommon/arcommon.h"
#include "suite/arcommon/internal.h"
#include "suite/arcommon/messages.h"
#include "suite/interfaces/prenamed.h"
#include "suite/arcommon/records.h"

namespace arc {

namespace {

enum : short { kCurrent = AR_CURRENT_FILE, kHistory = AR_HISTORY_FILE };

// The module's files are named as soon as the library is loaded, as the other modules name
// theirs: the program opens them by code without asking the library first (the files a
// background run is handed).
const struct PrenamedFiles {
  PrenamedFiles() { ar_define_prenamed_files(); }
} kPrenamedFiles;

// Opens one file for update. A file of an older layout is upgraded when the user agrees (13
// when not).
short open_file(const char* code, short variant, bool create, short* file) {
  xio_open_def def;
  short status = xio_open_prenamed_def(&def, code, variant, XIO_UPDATE);
  if (status != XIO_OK) return status;
  status = xio_open_prenamed_file(&def, create);
  if (status == XIO_INCOMPATIBLE && xio_data_file_exists(def.path)) {
    const std::string path = def.path;
    if (show_message(108, kMsgUpgradeFile, path) != 1) return XIO_CANCELLED;
    status = x_upgrade_file(path);
    if (status == XIO_OK) status = xio_open_prenamed_file(&def, false);
  }
  if (status == XIO_OK) *file = def.file;
  return status;
}

short open_into(arFileOpenRequest* request, const char* code, short variant, bool create) {
  if (!request) return XIO_ERROR;
  short file = 0;
  const short status = open_file(code, variant, create, &file);
  if (status == XIO_OK) request->file = file;
  return status;
}

// A new master file starts a receivables company: header 1 says that no released retainage is
// waiting for conversion (RRTCRT 1, nothing to convert), header 2 holds the dictionary's
// defaults (the report designs and the ageing limits 31, 61, 91 and 121 days); the current
// activity, transaction and standard files are created with it.
short start_company(short master) {
  short status = xio_rd_header(master, 1, 1);
  if (status != XIO_OK) return status;
  x_value_def value;
  x_clear_value(value);
  value.number = 1;
  status = xio_put_field(master, 0, header_field(master, 1, "RRTCRT"), &value);
  if (status == XIO_OK) status = xio_wr_header(master, 1);
  else xio_free_header(master, 1);
  for (const char* code : {"ARA", "ART", "ARS"}) {
    if (status != XIO_OK) break;
    short file = 0;
    status = open_file(code, kCurrent, true, &file);
    if (status == XIO_OK) xio_cls_file(file);
  }
  return status;
}

}  // namespace

}  // namespace arc

using namespace arc;

extern "C" short AR_OPEN_MASTER_FILE(arFileOpenRequest* request, short, short) {
  return guarded("AR_OPEN_MASTER_FILE", [&]() -> short {
    const bool is_new = !xio_file_exists("ARM", kCurrent);
    short status = open_into(request, "ARM", kCurrent, true);
    if (status == XIO_OK && is_new) {
      status = start_company(request->file);
      if (status != XIO_OK) {
        x_log("ARCOMMON", std::string("a new master file could not be set up: ") + status_text(status));
        xio_cls_file(request->file);
        request->file = 0;
      }
    }
    if (status == XIO_OK) request->created = is_new ? 1 : 0;
    return status;
  });
}

extern "C" short AR_OPEN_VIEW_FILE(arFileOpenRequest* request, short, short) {
  return guarded("AR_OPEN_VIEW_FILE", [&] { return open_into(request, "ARV", kCurrent, true); });
}

extern "C" short AR_OPEN_ACTIVITY_FILE(arFileOpenRequest* request, short history, short) {
  return guarded("AR_OPEN_ACTIVITY_FILE", [&]() -> short {
    if (!request) return XIO_ERROR;
    const bool in_history = history == 1 || request->kind == 2 || request->history_activity == 1;
    return open_into(request, "ARA", in_history ? kHistory : kCurrent, request->destination == 1);
  });
}

extern "C" short AR_OPEN_TRANSACTION_FILE(arFileOpenRequest* request, short, short) {
  return guarded("AR_OPEN_TRANSACTION_FILE", [&]() -> short {
    if (!request) return XIO_ERROR;
    return open_into(request, "ART", request->kind == 4 ? kHistory : kCurrent, request->destination == 1);
  });
}

extern "C" short AR_OPEN_STANDARD_FILE(arFileOpenRequest* request, short, short) {
  return guarded("AR_OPEN_STANDARD_FILE", [&] { return open_into(request, "ARS", kCurrent, false); });
}

/*
 * RecordWritingTask::Start has two sides: in a background process it reads options 1 and 2 back
 * and writes the row from them; otherwise it stores those options, or writes the row directly when
 * AllowBackground declines. Both sides must agree on option numbers, sizes, version and file code.
 * TestApp::InitInstance creates the tasks before ProcessMacro runs, and written_records reads the
 * rows back.
 */
#include "tests/platform/framework/background_task.h"

#include <cstring>

#include <fmt/format.h>

#include "platform/db/company.h"
#include "platform/io/io.h"
#include "platform/text/terms.h"

namespace {

// A fixed size lets the bytes be saved and read back as one option; text past 15 characters is
// cut.
struct SavedText {
  char text[16];
};

void write_record(const std::string& text, double amount, short master_file) {
  // With no master file the number is 0, so the version is not asked for and the column gets 0.
  const int open = master_file > 0 && xio_data_version(master_file) > 0 ? 1 : 0;
  auto& database = db::Company::database();
  database.exec("CREATE TABLE IF NOT EXISTS test_records (text TEXT, amount REAL, master INTEGER)");
  database.prepare("INSERT INTO test_records VALUES (?, ?, ?)").bind(1, text).bind(2, amount).bind(3, open).run();
}

}  // namespace

void RecordWritingTask::Start() {
  qvTask::Start();
  qvMainApp* app = QVGetApp();
  if (app->InBackground()) {
    SavedText saved{};
    double saved_amount = 0;
    // The chain stops at the first failure; version 1 matches the one option 2 is saved with
    // below.
    const bool read = xm_get_options(kId, 1, sizeof saved, &saved) == XM_OK &&
                      xm_get_options(kId, 2, sizeof saved_amount, &saved_amount) == XM_OK &&
                      xm_option_version(kId, 2) == 1;
    if (!read) return End(QV_TASK_FAILED);
    // The bytes come from outside this process, so the terminator is set again before they are
    // used as a string.
    saved.text[sizeof saved.text - 1] = '\0';
    write_record(wklRepTermCode(saved.text), saved_amount, xm_handed_file(kId, 1120));
    return End(QV_TASK_SUCCEEDED);
  }
  const short master = open_master_file();
  InitBackground();
  if (!AllowBackground()) {
    write_record(text, amount, master);
    return End(QV_TASK_SUCCEEDED);
  }
  SavedText saved{};
  std::strncpy(saved.text, text.c_str(), sizeof saved.text - 1);
  xm_add_file(kId, master, 1120);
  xm_put_options(kId, 1, sizeof saved, 0, &saved);
  xm_put_options(kId, 2, sizeof amount, 1, &amount);
  End(QV_TASK_SUCCEEDED);
}

void define_master_file() { xio_define_prenamed("ARM", 1, "MASTER.ARM", "ar_master"); }

short open_master_file() {
  define_master_file();
  xio_open_def def{};
  if (xio_open_prenamed_def(&def, "ARM", 1, XIO_UPDATE) != XIO_OK || xio_open_prenamed_file(&def, true) != XIO_OK) return 0;
  return def.file;
}

BOOL TestApp::InitInstance() {
  define_master_file();
  if (!qvMainApp::InitInstance()) return FALSE;
  NewCommonCommands(false);
  new RecordWritingTask;
  new SettingTask;
  if (InBackground() || MacroStatus() == QV_MACRO_REPLAY) {
    ProcessMacro();
    return FALSE;
  }
  return TRUE;
}

std::vector<std::string> written_records() {
  std::vector<std::string> records;
  auto& database = db::Company::database();
  // Created here too, so that reading before the first write gives an empty list.
  database.exec("CREATE TABLE IF NOT EXISTS test_records (text TEXT, amount REAL, master INTEGER)");
  auto rows = database.prepare("SELECT text, amount, master FROM test_records ORDER BY rowid");
  while (rows.step()) {
    records.push_back(fmt::format("{}|{}|{}", rows.column_text(0), rows.column_double(1), rows.column_int(2)));
  }
  return records;
}

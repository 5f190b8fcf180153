/*
 * Passes a text and an amount from an interactive run to a background run, which stores them as a
 * row of test_records. Start serves both runs: one puts numbered options and a master file away,
 * the other reads them back under the same numbers, sizes and version. InitInstance creates the
 * task before ProcessMacro, and written_records reads the rows back in insertion order.
 */
#include "tests/platform/app/background_task.h"

#include <cstring>

#include <fmt/format.h>

#include "platform/db/company.h"

namespace {

struct SavedText {
  char text[16];
};

void write_record(const std::string& text, double amount, int master_file) {
  auto& database = db::Company::database();
  database.exec("CREATE TABLE IF NOT EXISTS test_records (text TEXT, amount REAL, master INTEGER)");
  database.prepare("INSERT INTO test_records VALUES (?, ?, ?)").bind(1, text).bind(2, amount).bind(3, master_file).run();
}

}  // namespace

void RecordWritingTask::Start() {
  qvTask::Start();
  qvMainApp* app = QVGetApp();
  if (app->InBackground()) {
    SavedText saved{};
    double saved_amount = 0;
    const qvBackgroundJob* job = xm_running_job();
    // Nothing is written unless both options, version 1 of the second and exactly one file with
    // code 1120 are there; job is tested before its files are touched.
    const bool read = xm_get_options(kId, 1, sizeof saved, &saved) == XM_OK &&
                      xm_get_options(kId, 2, sizeof saved_amount, &saved_amount) == XM_OK &&
                      xm_option_version(kId, 2) == 1 && job && job->files.size() == 1 &&
                      job->files[0].code == 1120;
    if (!read) return End(QV_TASK_FAILED);
    saved.text[sizeof saved.text - 1] = '\0';
    write_record(saved.text, saved_amount, job->files[0].file);
    return End(QV_TASK_SUCCEEDED);
  }
  InitBackground();
  if (!AllowBackground()) {
    // Written at once, the text keeps its full length; an option carries 15 characters.
    write_record(text, amount, kMasterFile);
    return End(QV_TASK_SUCCEEDED);
  }
  SavedText saved{};
  // The copy stops at 15 characters, so the zeroed last byte still ends the text.
  std::strncpy(saved.text, text.c_str(), sizeof saved.text - 1);
  xm_add_file(kId, kMasterFile, 1120);
  xm_put_options(kId, 1, sizeof saved, 0, &saved);
  xm_put_options(kId, 2, sizeof amount, 1, &amount);
  End(QV_TASK_SUCCEEDED);
}

BOOL TestApp::InitInstance() {
  if (!qvMainApp::InitInstance()) return FALSE;
  new RecordWritingTask;
  if (InBackground()) {
    ProcessMacro();
    return FALSE;
  }
  return TRUE;
}

std::vector<std::string> written_records() {
  std::vector<std::string> records;
  auto& database = db::Company::database();
  database.exec("CREATE TABLE IF NOT EXISTS test_records (text TEXT, amount REAL, master INTEGER)");
  auto rows = database.prepare("SELECT text, amount, master FROM test_records ORDER BY rowid");
  while (rows.step()) {
    records.push_back(fmt::format("{}|{}|{}", rows.column_text(0), rows.column_double(1), rows.column_int(2)));
  }
  return records;
}

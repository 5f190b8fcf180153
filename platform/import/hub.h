// The import hub (wkl_imp_process_hub): the window where the user picks the import file, the reject
// file and the batch, and starts a task's import; the run itself is the task's run callback.
//
// With a user the hub shows its window (fields for the two files with a Browse button each, the
// batch, "P~rint Template..." when the task has a template-format callback, Run and Cancel) until
// the user runs or cancels. Run checks the files (wkl_imp_check_files): the import file must be
// readable, the reject file another file than the import file in a folder that can be written,
// and an existing reject file is replaced only when the user says so. Then the options-copy
// callback takes the options, the run callback runs with a printer for the report (and, when the
// task hands its work to a background run, only saves its options), and the clean-up callback
// follows with the result. A background run imports at once on the preset options; under macro
// replay the window opens as with a user and the macro fills it and presses Run.
//
// States of a hub run:
//   Asking  --Run, files accepted--> Running  --Cancel or Escape--> Ended (XH_CANCELLED)
//   Asking  --P~rint Template...--> Asking    (the template-format callback runs its own hub)
//   Running --report written--> Ended (XH_DONE)   --run or report failed--> Ended (XH_FAILED)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/print/hub.h"

class wklPercentageComplete;

// Widths of the option texts, with their terminating NUL (a longer path is refused, never cut).
inline constexpr size_t WKL_IMP_PATH_SIZE = 508;
inline constexpr size_t WKL_IMP_BATCH_SIZE = 14;

// The options of an import, as the hub hands them to the task. Plain bytes only: a task saves them
// for its background run (wkl_imp_put_options).
//   import_file     the file read
//   reject_file     where groups that cannot be imported are copied
//   batch           the batch the run writes into (the task's choice, shown in the window)
//   replace_reject  1: the user agreed that an existing reject file is replaced
#define WKL_IMP_OPTIONS_FIELDS(TEXT, NUMBER) \
  TEXT(import_file, WKL_IMP_PATH_SIZE)       \
  TEXT(reject_file, WKL_IMP_PATH_SIZE)       \
  TEXT(batch, WKL_IMP_BATCH_SIZE)            \
  NUMBER(replace_reject)

#define WKL_IMP_TEXT_MEMBER(name, size) char name[size];
#define WKL_IMP_NUMBER_MEMBER(name) int16_t name;
struct wkl_imp_options_def {
  WKL_IMP_OPTIONS_FIELDS(WKL_IMP_TEXT_MEMBER, WKL_IMP_NUMBER_MEMBER)
};

// The invoice import's block of task option 1: the options followed by six marks that tell the
// background run which files of the sibling modules the interactive run could open.
#define WKL_IMP_MARK_FIELDS(NUMBER) \
  NUMBER(jc_master_opened)          \
  NUMBER(gl_master_opened)          \
  NUMBER(tax_master_opened)         \
  NUMBER(contract_access)           \
  NUMBER(billing_read)              \
  NUMBER(billing_write)

struct wkl_imp_options_block {
  wkl_imp_options_def options;
  WKL_IMP_MARK_FIELDS(WKL_IMP_NUMBER_MEMBER)
};
#undef WKL_IMP_TEXT_MEMBER
#undef WKL_IMP_NUMBER_MEMBER

// The block as saved: each field at its place in the field lists, numbers little-endian, 1044 bytes.
inline constexpr size_t WKL_IMP_OPTIONS_BYTES = 2 * WKL_IMP_PATH_SIZE + WKL_IMP_BATCH_SIZE + 2;
inline constexpr size_t WKL_IMP_BLOCK_BYTES = WKL_IMP_OPTIONS_BYTES + 6 * 2;
static_assert(WKL_IMP_BLOCK_BYTES == 1044);

// Writes the block's bytes (WKL_IMP_BLOCK_BYTES) and reads them back. Reading refuses (false) a
// text without its NUL; *block is then untouched.
void wkl_imp_pack_options(const wkl_imp_options_block& block, unsigned char* bytes);
bool wkl_imp_unpack_options(const unsigned char* bytes, wkl_imp_options_block* block);
// Saves the block as option `number` of the task (xm_put_options), and reads it back in the
// background run (xm_get_options). The xm_* answer; XM_WRONG_SIZE also for a block refused.
short wkl_imp_put_options(unsigned short task, short number, const wkl_imp_options_block& block);
short wkl_imp_get_options(unsigned short task, short number, wkl_imp_options_block* block);

// Answers of wkl_imp_check_files.
enum : short {
  WKL_IMP_FILES_OK = 0,
  WKL_IMP_NO_IMPORT_FILE = 1,      // no import file named
  WKL_IMP_IMPORT_UNREADABLE = 2,   // it does not exist, is no regular file, is empty or cannot be read
  WKL_IMP_NO_REJECT_FILE = 3,      // no reject file named
  WKL_IMP_REJECT_IS_IMPORT = 4,    // the reject file is the import file (also by another path)
  WKL_IMP_REJECT_FOLDER = 5,       // the reject file's folder does not exist or cannot be written
  WKL_IMP_REJECT_EXISTS = 6,       // the reject file exists and replace_reject is not set
  WKL_IMP_REJECT_NOT_A_FILE = 7,   // the reject path names a folder or another non-file
  WKL_IMP_PATH_TOO_LONG = 8,       // a path longer than the options hold
};
// Checks the files of the options before anything is read; the background run checks again.
// WKL_IMP_FILES_OK, or the first failure with a message for the user in *why.
short wkl_imp_check_files(const wkl_imp_options_def& options, std::string* why);

// What the run callback works with.
struct wkl_imp_run_def {
  short printer;                         // the report (xp_*), `report_width` columns
  const wkl_imp_options_def* options;    // the options the run uses
  bool background;                       // a background run is prepared: save the options, import nothing
  wklPercentageComplete* progress;       // null while the run is handed over
};

// Tells how far the run is (0 to 100): the progress dialog with a user, the task's background status
// in a background run. False when the user cancelled the run.
bool wkl_imp_progress(wkl_imp_run_def* run, short percent);

// The task's callbacks; `data` is the setup's user data.
using wkl_imp_options_callback = void (*)(void* data, const wkl_imp_options_def* options);
// "P~rint Template...": the hub's window is given; the callback may hide it while it prints.
using wkl_imp_template_callback = void (*)(void* data, short hub_window);
using wkl_imp_run_callback = short (*)(void* data, wkl_imp_run_def* run);  // 0 done, else failed
using wkl_imp_cleanup_callback = void (*)(void* data, short result);       // XH_DONE, XH_CANCELLED, XH_FAILED

struct wkl_imp_hub_setup_def {
  unsigned short task_id = 0;
  std::string title = "Import";
  std::string task;                      // names the report's files
  std::string import_extension = "txt";  // offered by Browse
  std::string reject_extension = "txt";
  std::string text = "Import";           // what the hub does, in its messages ("Import" ...)
  std::string template_button = "P~rint Template...";
  std::string batch;                     // the batch the task selected, shown in the window
  short report_width = XP_WIDE;
  unsigned short print_preferences = 0;
  wkl_imp_options_callback options_copy = nullptr;
  wkl_imp_template_callback template_format = nullptr;  // null: no button 11
  wkl_imp_run_callback run = nullptr;
  wkl_imp_cleanup_callback clean_up = nullptr;
  void* data = nullptr;
  // The options the window starts with (macro status 2) or the run uses without windows; null: empty.
  const wkl_imp_options_def* preset = nullptr;
};

// Runs the hub; answers XH_DONE, XH_CANCELLED or XH_FAILED (the clean-up callback has had it).
short wkl_imp_process_hub(wkl_imp_hub_setup_def* setup);

// Fields and buttons of the hub window.
enum : short {
  WKL_IMP_FIELD_IMPORT = 1,
  WKL_IMP_FIELD_REJECT = 2,
  WKL_IMP_FIELD_BATCH = 3,
  WKL_IMP_BUTTON_CANCEL = 1,
  WKL_IMP_BUTTON_RUN = 3,
  WKL_IMP_BUTTON_BROWSE_IMPORT = 7,
  WKL_IMP_BUTTON_BROWSE_REJECT = 8,
  WKL_IMP_BUTTON_TEMPLATE = 11,
};

/*
 * Checks an import's files, asks the user for them and runs the task's import callback between
 * opening and closing a report printer. wkl_imp_process_hub is the entry: it builds one options
 * record from the preset, lets ask and accept change it while the window is open, and passes it to
 * run. The file check needs no window, so other callers can use it on the same kind of record. The
 * pack and unpack functions turn the options block into fixed bytes for the task's option store;
 * both are driven by the same field lists, so their layouts agree.
 */
#include "platform/import/hub.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include <fmt/format.h>

#include "platform/framework/application.h"
#include "platform/framework/options.h"
#include "platform/framework/progress.h"
#include "platform/framework/task.h"
#include "platform/base/fatal.h"
#include "platform/print/printer.h"
#include "platform/ui/message_box.h"
#include "platform/ui/model.h"
#include "platform/ui/window.h"

namespace fs = std::filesystem;

namespace {

// Advances of the progress that make one percent.
constexpr long kProgressSteps = 64;

// Each field at its place, one after the other, as the field lists give them.
class Packer {
 public:
  explicit Packer(unsigned char* bytes) : at_(bytes) {}
  void Text(const char* text, size_t size) {
    // The zero fill and the limit of size - 1 bytes give the saved text its NUL, which Unpacker
    // insists on, and keep leftover memory out of the block.
    std::memset(at_, 0, size);
    std::memcpy(at_, text, strnlen(text, size - 1));
    at_ += size;
  }
  void Number(int16_t value) {
    // Going through uint16_t keeps the shift well defined for negative numbers: -2 becomes 0xfffe
    // and is stored as fe, then ff.
    const auto u = static_cast<uint16_t>(value);
    *at_++ = static_cast<unsigned char>(u & 0xff);
    *at_++ = static_cast<unsigned char>(u >> 8);
  }

 private:
  unsigned char* at_;
};

// Reads fields back in the order Packer wrote them. A text without its NUL does not stop it: ok_
// turns false and stays so, and the caller runs the whole field list before asking Ok once.
class Unpacker {
 public:
  explicit Unpacker(const unsigned char* bytes) : at_(bytes) {}
  void Text(char* text, size_t size) {
    if (std::memchr(at_, 0, size) == nullptr) ok_ = false;
    std::memcpy(text, at_, size);
    text[size - 1] = '\0';
    at_ += size;
  }
  void Number(int16_t* value) {
    *value = static_cast<int16_t>(static_cast<uint16_t>(at_[0] | (at_[1] << 8)));
    at_ += 2;
  }
  bool Ok() const { return ok_; }

 private:
  const unsigned char* at_;
  bool ok_ = true;
};

}  // namespace

// The field lists alone decide the layout: import_file starts at byte 0, reject_file at 508, batch
// at 1016, replace_reject at 1030 and the marks at 1032. Reordering the lists makes blocks saved
// earlier read wrongly, though the size still matches.
void wkl_imp_pack_options(const wkl_imp_options_block& block, unsigned char* bytes) {
  Packer out(bytes);
  const wkl_imp_options_def& o = block.options;
#define WKL_IMP_PACK_TEXT(name, size) out.Text(o.name, size);
#define WKL_IMP_PACK_NUMBER(name) out.Number(o.name);
  WKL_IMP_OPTIONS_FIELDS(WKL_IMP_PACK_TEXT, WKL_IMP_PACK_NUMBER)
#undef WKL_IMP_PACK_NUMBER
#define WKL_IMP_PACK_NUMBER(name) out.Number(block.name);
  WKL_IMP_MARK_FIELDS(WKL_IMP_PACK_NUMBER)
#undef WKL_IMP_PACK_TEXT
#undef WKL_IMP_PACK_NUMBER
}

bool wkl_imp_unpack_options(const unsigned char* bytes, wkl_imp_options_block* block) {
  Unpacker in(bytes);
  // The fields are read into a local block and copied out after Ok, so a refusal cannot leave the
  // caller's block half filled.
  wkl_imp_options_block read{};
  wkl_imp_options_def& o = read.options;
#define WKL_IMP_UNPACK_TEXT(name, size) in.Text(o.name, size);
#define WKL_IMP_UNPACK_NUMBER(name) in.Number(&o.name);
  WKL_IMP_OPTIONS_FIELDS(WKL_IMP_UNPACK_TEXT, WKL_IMP_UNPACK_NUMBER)
#undef WKL_IMP_UNPACK_NUMBER
#define WKL_IMP_UNPACK_NUMBER(name) in.Number(&read.name);
  WKL_IMP_MARK_FIELDS(WKL_IMP_UNPACK_NUMBER)
#undef WKL_IMP_UNPACK_TEXT
#undef WKL_IMP_UNPACK_NUMBER
  if (!in.Ok()) return false;
  *block = read;
  return true;
}

short wkl_imp_put_options(unsigned short task, short number, const wkl_imp_options_block& block) {
  unsigned char bytes[WKL_IMP_BLOCK_BYTES];
  wkl_imp_pack_options(block, bytes);
  return xm_put_options(task, number, static_cast<short>(sizeof bytes), 0, bytes);
}

short wkl_imp_get_options(unsigned short task, short number, wkl_imp_options_block* block) {
  unsigned char bytes[WKL_IMP_BLOCK_BYTES];
  const short status = xm_get_options(task, number, static_cast<short>(sizeof bytes), bytes);
  // The buffer is not initialised here, so it may be unpacked only after a successful read.
  if (status != XM_OK) return status;
  return wkl_imp_unpack_options(bytes, block) ? short{XM_OK} : short{XM_WRONG_SIZE};
}

namespace {

// Whether a file can be made in the folder, by making one that leaves nothing behind: 0 or errno.
int make_file_in(const fs::path& folder) {
  // O_TMPFILE makes a file without a name that vanishes on close. The three errors tested next
  // mean that the kernel or file system may not support it; a named file is then made and unlinked
  // at once. Other errors, such as a missing permission, go back to the caller.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    std::string name = (folder / ".reject-check.XXXXXX").string();
    fd = ::mkstemp(name.data());
    if (fd >= 0) ::unlink(name.c_str());
  }
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

}  // namespace

// The order of the checks matters: an existing reject file is reported last, so
// WKL_IMP_REJECT_EXISTS tells accept that the other checks passed and that asking about
// replacement makes sense.
short wkl_imp_check_files(const wkl_imp_options_def& options, std::string* why) {
  why->clear();
  const auto fail = [why](short code, std::string text) {
    *why = std::move(text);
    return code;
  };
  // The lengths are bounded by the array, so a field without a NUL is not read past its end; it
  // counts as too long.
  const size_t import_length = strnlen(options.import_file, WKL_IMP_PATH_SIZE);
  const size_t reject_length = strnlen(options.reject_file, WKL_IMP_PATH_SIZE);
  if (import_length == WKL_IMP_PATH_SIZE || reject_length == WKL_IMP_PATH_SIZE)
    return fail(WKL_IMP_PATH_TOO_LONG,
                fmt::format("A file's path may be at most {} characters long.", WKL_IMP_PATH_SIZE - 1));
  const fs::path import_file(std::string(options.import_file, import_length));
  const fs::path reject_file(std::string(options.reject_file, reject_length));
  if (import_file.empty()) return fail(WKL_IMP_NO_IMPORT_FILE, "Enter the import file.");
  struct stat in{}, out{};
  const int fd = ::open(import_file.c_str(), O_RDONLY | O_CLOEXEC);
  // errno is kept at once because the later calls may overwrite it before the message is built.
  const int open_error = errno;
  const bool readable = fd >= 0 && ::fstat(fd, &in) == 0 && S_ISREG(in.st_mode);
  if (fd >= 0) ::close(fd);
  if (!readable)
    return fail(WKL_IMP_IMPORT_UNREADABLE, fmt::format("The import file {} cannot be read: {}.", import_file.string(),
                                                       fd < 0 ? std::strerror(open_error) : "it is not a file"));
  if (in.st_size == 0)
    return fail(WKL_IMP_IMPORT_UNREADABLE, fmt::format("The import file {} is empty: it holds nothing to import.",
                                                       import_file.string()));
  // A path ending in a slash, such as "out/", has no filename and is treated like an empty field.
  if (reject_file.empty() || reject_file.filename().empty())
    return fail(WKL_IMP_NO_REJECT_FILE, "Enter the reject file.");
  // stat follows links, and device and inode identify the file itself, so another spelling of the
  // path or a link to the import file is caught too.
  const bool exists = ::stat(reject_file.c_str(), &out) == 0;
  if (exists && out.st_dev == in.st_dev && out.st_ino == in.st_ino)
    return fail(WKL_IMP_REJECT_IS_IMPORT, "The reject file cannot be the import file.");
  if (exists && !S_ISREG(out.st_mode))
    return fail(WKL_IMP_REJECT_NOT_A_FILE, fmt::format("The reject file {} is not a file.", reject_file.string()));
  // A bare name such as "reject.txt" has no parent path; it belongs to the current folder.
  const fs::path folder = reject_file.has_parent_path() ? reject_file.parent_path() : fs::path(".");
  struct stat dir{};
  if (::stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode))
    return fail(WKL_IMP_REJECT_FOLDER, fmt::format("The folder {} of the reject file does not exist.", folder.string()));
  if (const int error = make_file_in(folder); error != 0)
    return fail(WKL_IMP_REJECT_FOLDER,
                fmt::format("The reject file cannot be written in {}: {}.", folder.string(), std::strerror(error)));
  if (exists && !options.replace_reject)
    return fail(WKL_IMP_REJECT_EXISTS, fmt::format("The reject file {} exists already.", reject_file.string()));
  return WKL_IMP_FILES_OK;
}

bool wkl_imp_progress(wkl_imp_run_def* run, short percent) {
  wklPercentageComplete* progress = run->progress;
  if (!progress) return true;
  // Each percent is kProgressSteps advances: the user's Cancel is looked at once a percent.
  const long target = std::clamp<long>(percent, 0, 100) * kProgressSteps;
  bool going = true;
  // From 10 to 12 percent, done runs from 640 up to 768, which is 128 advances. A percent at or
  // below the current one advances nothing and answers true.
  for (long done = progress->Percent() * kProgressSteps; going && done < target; ++done) going = progress->Advance();
  return going;
}

namespace {

// Null when the command is not found or is not a qvTask; run copes with both.
qvTask* task_of(const wkl_imp_hub_setup_def& setup) { return dynamic_cast<qvTask*>(qvFindCommand(setup.task_id)); }

short macro_status() {
  const qvMainApp* app = QVGetApp();
  return app ? app->MacroStatus() : short{QV_MACRO_NONE};
}

bool in_background() {
  const qvMainApp* app = QVGetApp();
  return ui::InBackground() || (app && app->InBackground());
}

// Whether a user watches: message boxes for them, the log otherwise.
bool user_present() { return !in_background() && macro_status() != QV_MACRO_REPLAY; }

void tell(short type, const std::string& text) {
  if (user_present()) xw_wr_message(0, type, text.c_str(), 0);
  else x_log("IMPORT", text);
}

// "txt" gives "Text Files (*.txt)|*.txt||", while "csv" gives "csv Files (*.csv)|*.csv||".
std::string filter_of(const std::string& extension) {
  const std::string kind = extension == "txt" ? "Text" : extension;
  return fmt::format("{0} Files (*.{1})|*.{1}||", kind, extension);
}

// Cuts a text that does not fit: a batch keeps its first 13 characters. Paths must therefore be
// measured before they come here, as accept does.
void copy_text(char* to, size_t size, std::string_view text) {
  std::memset(to, 0, size);
  std::memcpy(to, text.data(), std::min(text.size(), size - 1));
}

std::string field_text(short window, short field) {
  std::string text;
  xw_get_text(window, field, &text);
  return text;
}

void browse(const wkl_imp_hub_setup_def& setup, short window, short field) {
  const bool reject = field == WKL_IMP_FIELD_REJECT;
  std::string path = field_text(window, field);
  const std::string& extension = reject ? setup.reject_extension : setup.import_extension;
  if (xw_file_dialog(static_cast<short>(setup.task_id), reject ? "Reject File" : "Import File",
                     filter_of(extension).c_str(), reject ? 1 : 0, &path) == 1)
    xw_put_text(window, field, path);
  xw_set_active_field(window, field);
}

// The options of the window's fields, checked. False keeps the window open, the cursor in the field
// at fault; an existing reject file is replaced only when the user says so.
bool accept(short window, wkl_imp_options_def* options) {
  for (const short field : {WKL_IMP_FIELD_IMPORT, WKL_IMP_FIELD_REJECT}) {
    const std::string text = field_text(window, field);
    if (text.size() >= WKL_IMP_PATH_SIZE) {
      xw_wr_message(0, XW_MSG_STOP,
                    fmt::format("A file's path may be at most {} characters long.", WKL_IMP_PATH_SIZE - 1).c_str(), 0);
      xw_set_active_field(window, field);
      return false;
    }
    copy_text(field == WKL_IMP_FIELD_IMPORT ? options->import_file : options->reject_file, WKL_IMP_PATH_SIZE, text);
  }
  // Cleared on every press of Run, so a Yes given for one reject file, or a preset flag, does not
  // carry over to another.
  options->replace_reject = 0;
  std::string why;
  short check = wkl_imp_check_files(*options, &why);
  if (check == WKL_IMP_REJECT_EXISTS) {
    const std::string question = fmt::format("The reject file {} exists already. Replace it?", options->reject_file);
    if (xw_wr_message(0, XW_MSG_YES_NO_DEFAULT_NO, question.c_str(), 0) != XW_ANSWER_YES) {
      xw_set_active_field(window, WKL_IMP_FIELD_REJECT);
      return false;
    }
    options->replace_reject = 1;
    // The whole check runs again because the files may have changed while the question was open.
    check = wkl_imp_check_files(*options, &why);
  }
  if (check == WKL_IMP_FILES_OK) return true;
  xw_wr_message(0, XW_MSG_STOP, why.c_str(), 0);
  const bool import_at_fault = check == WKL_IMP_NO_IMPORT_FILE || check == WKL_IMP_IMPORT_UNREADABLE;
  xw_set_active_field(window, import_at_fault ? WKL_IMP_FIELD_IMPORT : WKL_IMP_FIELD_REJECT);
  return false;
}

// Shows the hub window until the user runs (true, the options filled) or cancels.
bool ask(wkl_imp_hub_setup_def& setup, wkl_imp_options_def* options) {
  const short window = xw_display_panel(0, "IMPORT", "HUB", static_cast<short>(setup.task_id), nullptr, nullptr);
  if (window == 0) x_abort("The panel IMPORT/HUB cannot be opened.");
  xw_chg_title(window, nullptr, setup.title.c_str());
  xw_put_text(window, WKL_IMP_FIELD_IMPORT, options->import_file);
  xw_put_text(window, WKL_IMP_FIELD_REJECT, options->reject_file);
  x_value_def batch{};
  x_set_alpha(batch, options->batch);
  xw_put_field(window, WKL_IMP_FIELD_BATCH, &batch);
  if (setup.template_format) {
    xw_draw_button(window, WKL_IMP_BUTTON_TEMPLATE, setup.template_button.c_str(), 0, 0, 0);
    // A macro being recorded or played does not print the template.
    const short macro = macro_status();
    if (macro == QV_MACRO_RECORDING || macro == QV_MACRO_PLAYING) xw_disable_button(window, WKL_IMP_BUTTON_TEMPLATE);
  }
  xw_wr_panel(window);
  bool run = false;
  for (;;) {
    short button = 0;
    const short read = xw_rd_panel(window, &button);
    // The window may be gone after the read, so it is looked up before anything else uses it. A
    // read that ends without a button counts as cancelling.
    if (!ui::FindWindow(window) || read != XW_READ_BUTTON) break;
    if (button == WKL_IMP_BUTTON_BROWSE_IMPORT || button == WKL_IMP_BUTTON_BROWSE_REJECT) {
      browse(setup, window, button == WKL_IMP_BUTTON_BROWSE_IMPORT ? WKL_IMP_FIELD_IMPORT : WKL_IMP_FIELD_REJECT);
      continue;
    }
    if (button == WKL_IMP_BUTTON_TEMPLATE && setup.template_format) {
      setup.template_format(setup.data, window);
      continue;
    }
    if (button != WKL_IMP_BUTTON_RUN) break;
    if (!accept(window, options)) continue;
    run = true;
    break;
  }
  if (ui::FindWindow(window)) xw_cls_window(window);
  return run;
}

// Runs the task's import on the options: with a printer for the report and a progress, or, when a
// background run takes the work, only so that the task saves its options.
short run(wkl_imp_hub_setup_def& setup, const wkl_imp_options_def& options, bool with_window) {
  qvTask* task = task_of(setup);
  // A job the task prepared itself keeps the files it handed to it.
  if (task && with_window && macro_status() == QV_MACRO_NONE && !task->AllowBackground()) task->InitBackground();
  // Asked again after InitBackground, whose call may have changed the answer.
  const bool handed_over = task && task->AllowBackground();
  if (setup.options_copy) setup.options_copy(setup.data, &options);
  const xp_output_def output{setup.title, setup.task, setup.report_width, true};
  // The record points at the caller's options and, below, at the local progress; the run callback
  // must not keep either after it returns.
  wkl_imp_run_def def{xp_open_printer(output), &options, handed_over, nullptr};
  std::optional<wklPercentageComplete> progress;
  if (!handed_over) {
    progress.emplace(task, setup.text, 100 * kProgressSteps);
    def.progress = &*progress;
  }
  // A setup without a run callback counts as a successful run.
  const short status = setup.run ? setup.run(setup.data, &def) : short{0};
  progress.reset();
  if (status != 0) {
    // The printer's status text is fetched before the discard, which gives the printer up. An
    // empty text means no message, but the result is still XH_FAILED.
    const std::string why = xp_status_text(def.printer);
    xp_discard_printer(def.printer);
    if (!why.empty()) tell(XW_MSG_STOP, why);
    if (task) task->TermBackground();
    return XH_FAILED;
  }
  // Nothing was imported yet, so the report opened here is thrown away instead of printed.
  if (handed_over) {
    xp_discard_printer(def.printer);
    tell(XW_MSG_INFORMATION, fmt::format("The {} runs in the background; its report is printed there.", setup.text));
    return XH_DONE;
  }
  std::string where;
  // The same string serves both outcomes: the reason when closing fails, the report's destination
  // when it succeeds.
  if (xp_close_printer(def.printer, &where) != XP_READY) {
    tell(XW_MSG_STOP, where);
    return XH_FAILED;
  }
  tell(XW_MSG_INFORMATION, fmt::format("The {} report was printed to {}.", setup.text, where));
  return XH_DONE;
}

}  // namespace

short wkl_imp_process_hub(wkl_imp_hub_setup_def* setup) {
  wkl_imp_options_def options{};
  // The preset is copied, so the user's choices do not alter it; a batch named in the setup then
  // overrides the preset's.
  if (setup->preset) options = *setup->preset;
  if (!setup->batch.empty()) copy_text(options.batch, WKL_IMP_BATCH_SIZE, setup->batch);
  // A background run imports at once what its interactive run chose.
  const bool with_window = !in_background();
  const short result =
      !with_window || ask(*setup, &options) ? run(*setup, options, with_window) : short{XH_CANCELLED};
  // Called after a cancelled or failed run as well, so the task can release here what it prepared
  // for the hub.
  if (setup->clean_up) setup->clean_up(setup->data, result);
  return result;
}

/*
 * Shows a modal panel where the user edits a notes text and a list of file paths, working on
 * copies until OK is pressed. DoModal fills the notes field and files_ from the attachments object
 * and handles the buttons in its own loop; attaching and removing change files_ and redraw the
 * list through ShowFiles. Accept compares the copies with the object, stores them and, where
 * write_ is set, writes the record. Cancel therefore has nothing to undo.
 */
#include "platform/ui/attachments_dialog.h"

#include <algorithm>
#include <cstring>

#include "platform/base/fatal.h"
#include "platform/ui/message_box.h"
#include "platform/ui/model.h"
#include "platform/ui/window.h"

namespace {

constexpr short kWidth = 72, kHeight = 17;
constexpr short kLongestNotes = 4000;
constexpr short kLongestPath = 255;

short Procedure(short, short, short, short, short, long, long) { return 1; }

// The label takes the row above the field, which must be free: the file list at row 10 has its
// label on row 9, below the notes that fill rows 2 to 7.
void Define(short window, short number, short type, short row, short height, short length, const char* label) {
  xw_field_def def{};
  def.number = number;
  def.type = type;
  def.row = row;
  def.column = 2;
  def.width = kWidth - 4;
  def.height = height;
  def.length = length;
  def.label_row = static_cast<short>(row - 1);
  def.label_column = 2;
  // def starts zeroed, so stopping one byte short leaves a terminating zero even when the label is
  // cut.
  std::strncpy(def.label, label, sizeof def.label - 1);
  xw_define_field(window, &def);
}

std::string Trimmed(std::string text) {
  const auto blank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(static_cast<unsigned char>(text.back()))) text.pop_back();
  size_t first = 0;
  while (first < text.size() && blank(static_cast<unsigned char>(text[first]))) ++first;
  return text.substr(first);
}

}  // namespace

qvAttachmentsDlg::qvAttachmentsDlg(short window, qvioAttachments* attachments, const char* caption, short update_mode)
    : parent_(window), attachments_(attachments), caption_(caption ? caption : ""), write_(update_mode != 0) {}

// own_ is declared before attachments_ in the class and so is built first; with the members
// swapped, own_.get() would read a pointer not yet set.
qvAttachmentsDlg::qvAttachmentsDlg(short window, short file, short record_type, const char* caption)
    : parent_(window),
      own_(std::make_unique<qvioAttachments>(qvioDataFileReference(file), record_type)),
      attachments_(own_.get()),
      caption_(caption ? caption : ""),
      write_(true) {}

qvAttachmentsDlg::~qvAttachmentsDlg() = default;

short qvAttachmentsDlg::DoModal() {
  changed_ = false;
  if (!attachments_ || ui::InBackground()) return 0;
  if (own_) {
    // Fetch is tried only after Find succeeded, and a failure of either answers 0 before a window
    // is opened.
    short status = own_->Find();
    if (status == XIO_OK) status = own_->Fetch();
    if (status != XIO_OK) {
      x_log("UI", "notes: no record to attach them to (status " + std::to_string(status) + ")");
      return 0;
    }
  }
  const std::string title = caption_.empty() ? "Notes and Attachments" : "Notes - " + caption_;
  const short window = xw_open_window(0, title.c_str(), kWidth, kHeight, Procedure, this);
  Define(window, QV_NOTES_FIELD, XW_TEXT, 2, 6, kLongestNotes, "Notes");
  Define(window, QV_FILES_FIELD, XW_LIST, 10, 3, kWidth - 4, "Attached files");
  Define(window, QV_FILE_PATH_FIELD, XW_TEXT, 15, 1, kLongestPath, "File to attach");
  xw_put_text(window, QV_NOTES_FIELD, attachments_->Notes());
  files_ = attachments_->FileLinks();
  ShowFiles(window);
  xw_draw_button(window, QV_NOTES_OK, "~OK", 0, 0, XW_BUTTON_DEFAULT);
  xw_draw_button(window, QV_NOTES_CANCEL, "Cancel", 0, 0, 0);
  xw_draw_button(window, QV_NOTES_ATTACH_FILE, "~Attach File", 0, 0, 0);
  xw_draw_button(window, QV_NOTES_REMOVE_FILE, "~Remove File", 0, 0, 0);
  xw_draw_button(window, QV_NOTES_OPEN_FILE, "~Open File", 0, 0, 0);
  xw_set_active_field(window, QV_NOTES_FIELD);

  short accepted = 0;
  for (;;) {
    short button = 0;
    // Anything but a button, or a window closed in the meantime, ends the loop like Cancel, with
    // accepted still 0.
    if (xw_rd_panel(window, &button) != XW_READ_BUTTON || !ui::FindWindow(window)) break;
    if (button == QV_NOTES_CANCEL) break;
    if (button == QV_NOTES_OK) {
      if (!Accept(window)) continue;
      accepted = 1;
      break;
    }
    x_value_def line{};
    xw_get_field(window, QV_FILES_FIELD, &line);
    const size_t chosen = static_cast<size_t>(line.number);
    const bool on_file = chosen >= 1 && chosen <= files_.size();
    if (button == QV_NOTES_ATTACH_FILE) {
      std::string path;
      xw_get_text(window, QV_FILE_PATH_FIELD, &path);
      path = Trimmed(path);
      // A path typed is taken as it is; without one the user picks the file.
      if (path.empty()) {
        xw_file_dialog(0, "Attach File", "", 0, &path);
        if (ui::FindWindow(window)) xw_set_active_window(window);
      }
      // A path already listed is not added again, and a typed one then stays in its field, which
      // is cleared only after an attach.
      if (!path.empty() && std::find(files_.begin(), files_.end(), path) == files_.end()) {
        files_.push_back(path);
        ShowFiles(window);
        xw_put_text(window, QV_FILE_PATH_FIELD, "");
      }
    } else if (button == QV_NOTES_REMOVE_FILE && on_file) {
      files_.erase(files_.begin() + static_cast<long>(chosen - 1));
      ShowFiles(window);
    } else if (button == QV_NOTES_OPEN_FILE && on_file) {
      if (!ui::OpenDocument(files_[chosen - 1]))
        xw_wr_message(window, 102, ("The file cannot be opened: " + files_[chosen - 1]).c_str(), 0);
    } else {
      xw_beep();
    }
  }
  if (ui::FindWindow(window)) xw_cls_window(window);
  // The window below takes the focus back; the owner only when none did.
  if (parent_ && xw_active_window() == 0 && ui::FindWindow(parent_)) xw_set_active_window(parent_);
  return accepted;
}

bool qvAttachmentsDlg::Accept(short window) {
  std::string notes;
  xw_get_text(window, QV_NOTES_FIELD, &notes);
  // A notes text of blanks only is no notes.
  if (Trimmed(notes).empty()) notes.clear();
  // Order counts here: with files a and b, removing a and attaching it again gives b, a, which is
  // a change.
  const bool changed = notes != attachments_->Notes() || files_ != attachments_->FileLinks();
  if (!changed) return true;
  // Copied before the setters run, so that after a failed write the object holds its old values
  // again, even if the user then cancels.
  const std::string old_notes = attachments_->Notes();
  const std::vector<std::string> old_files = attachments_->FileLinks();
  attachments_->SetNotes(notes);
  attachments_->SetFileLinks(files_);
  if (write_) {
    if (const short status = attachments_->Write(); status != XIO_OK) {
      attachments_->SetNotes(old_notes);
      attachments_->SetFileLinks(old_files);
      xw_wr_message(window, 103, ("The notes were not saved: " + std::string(xio_status_string(status))).c_str(), 0);
      return false;
    }
  }
  // Not reached when OK finds nothing changed: DoModal then answers 1 while NotesChanged stays
  // false.
  changed_ = true;
  return true;
}

void qvAttachmentsDlg::ShowFiles(short window) {
  xw_del_list(window, QV_FILES_FIELD, 0);
  for (const std::string& path : files_) {
    xw_list_item item{};
    std::strncpy(item.text, path.c_str(), sizeof item.text - 1);
    xw_ins_list(window, QV_FILES_FIELD, 0, &item);
  }
  x_value_def line{};
  line.number = files_.empty() ? 0 : 1;
  xw_put_field(window, QV_FILES_FIELD, &line);
  xw_wr_fields(window, QV_FILES_FIELD, QV_FILES_FIELD);
}

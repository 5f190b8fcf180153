// The file dialog: a window of the model holding the path; a front end may draw it as its own
// file chooser, a macro gives the path with "file".
#include <cstring>

#include "platform/ui/desktop.h"
#include "platform/ui/model.h"
#include "platform/ui/window.h"

namespace {

constexpr short kPathField = 1;
constexpr short kFilterField = 2;
constexpr short kOk = 3;
// Buttons and fields are numbered separately, so this can share the number 1 with kPathField.
constexpr short kCancel = 1;

short FileDialogProc(short, short, short, short, short, long, long) { return 1; }

xw_field_def FieldDef(short number, short row, short length, bool hidden) {
  xw_field_def def{};
  def.number = number;
  def.type = XW_TEXT;
  def.row = row;
  def.column = 3;
  def.width = 60;
  def.height = 1;
  def.length = length;
  def.hidden = hidden;
  // A hidden field only carries data with the window, here the filter, so it takes no input
  // either.
  def.output_only = hidden;
  return def;
}

// Shows the dialog until the user accepts a path (1, into *path) or cancels (0).
short ask_path(short application_id, const char* title, const char* filter, bool save, bool folder, std::string* path) {
  // A background run has nobody to answer the dialog, so it gets the same 0 as a cancel and no
  // window is opened.
  if (!path || ui::InBackground()) return 0;
  const short w = xw_open_window(application_id, title, 66, 6, FileDialogProc, nullptr);
  if (w == 0) return 0;
  // The flags are set before the panel is read, so that they are in place while the window waits
  // for the user.
  if (auto* record = ui::Desktop::Get().Require(w)) {
    record->file_dialog = true;
    record->file_dialog_save = save;
    record->file_dialog_folder = folder;
  }
  xw_field_def def = FieldDef(kPathField, 2, 255, false);
  std::strncpy(def.label, folder ? "Folder" : save ? "Save as" : "File name", XW_LABEL_LEN);
  xw_define_field(w, &def);
  def = FieldDef(kFilterField, 4, 255, true);
  xw_define_field(w, &def);
  // The caller's path is the proposed value, and it stays unchanged unless a new one is accepted.
  xw_put_text(w, kPathField, *path);
  xw_put_text(w, kFilterField, filter ? filter : "");
  xw_draw_button(w, kOk, "~OK", 0, 0, XW_BUTTON_DEFAULT);
  xw_draw_button(w, kCancel, "Cancel", 0, 0, 0);
  xw_set_active_window(w);
  xw_set_active_field(w, kPathField);
  short button = 0;
  const short read = xw_rd_panel(w, &button);
  std::string chosen;
  // The text is fetched only after OK, and it must be fetched before the window is closed below.
  const bool accepted = read == XW_READ_BUTTON && button == kOk && xw_get_text(w, kPathField, &chosen) == XW_OK;
  // The window may already be gone when the read returns, so it is looked up before closing.
  if (ui::Desktop::Get().Find(w)) xw_cls_window(w);
  // OK with an empty path counts as a cancel.
  if (!accepted || chosen.empty()) return 0;
  *path = chosen;
  return 1;
}

}  // namespace

short xw_file_dialog(short application_id, const char* title, const char* filter, short save, std::string* path) {
  return ask_path(application_id, title, filter, save != 0, false, path);
}

short xw_folder_dialog(short application_id, const char* title, std::string* path) {
  return ask_path(application_id, title, "", false, true, path);
}

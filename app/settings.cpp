/*
 * Moves the AR settings between the master file and memory and answers small questions that depend
 * on them. An arSettings object binds its members to the columns of one header on the first attach
 * and then reads or writes that header as a whole, while arSettingsFlags opens the file itself,
 * picks out three flags and closes it again. The free functions stand apart from both and share no
 * state.
 */
#include "app/settings.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "app/helpers.h"
#include "platform/control/control.h"
#include "platform/io/io.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "suite/interfaces/prenamed.h"

namespace {

constexpr short kSettingsHeader = 2;
constexpr short kConversionHeader = 1;

// Buttons a save prompt presses on its panel.
constexpr short kCloseButton = 1;
constexpr short kSaveButton = 3;
// Longest save question.
constexpr size_t kQuestionLen = 99;

// Reads short fields of a header of the open master file, under the header's lock, into their
// flags; the flags keep their values when the header cannot be read.
void read_header_flags(short master, short header, std::initializer_list<std::pair<const char*, short*>> flags) {
  if (xio_rd_header(master, header, 1) != XIO_OK) return;
  for (const auto& [field, flag] : flags) {
    x_value_def value;
    x_clear_value(value);
    // The field's number is looked up by name; a field that cannot be read leaves its own flag
    // alone and the loop goes on, so the header is still freed below.
    if (xio_get_field(master, header, xio_num(master, 1, header, field), &value) == XIO_OK)
      *flag = static_cast<short>(value.number);
  }
  xio_free_header(master, header);
}

}  // namespace

// header_ is built from file_, so file_ must stay declared before it in the class.
arSettings::arSettings(short master_file) : file_(master_file), header_(file_, kSettingsHeader) {}

short arSettings::AttachColumns(bool lock) {
  // The macro makes one check per field, using the member's own name as the column name, so
  // renaming a member changes the column it looks for. A failure part-way leaves attached_ false,
  // and the next call binds again from the first field.
  if (!attached_) {
#define AR_SETTINGS_ATTACH(type, name) \
  if (const short status = header_.AttachColumn(#name, name)) return status;
    AR_SETTINGS_FIELDS(AR_SETTINGS_ATTACH)
#undef AR_SETTINGS_ATTACH
    attached_ = true;
  }
  return header_.Get(lock);
}

short arSettings::UpdateHeader() { return header_.Update(); }

short ar_trim_to_display_width(short width, char* text) {
  if (!text) return 0;
  size_t length = std::strlen(text);
  short measure = xw_string_length(text);
  // With width 10 the limit is 20: twelve characters measuring 24 lose two. The length test ends
  // the loop once the text is empty.
  while (measure > 2 * width && length > 0) {
    // Drop the last character with every byte it is written with.
    do --length;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80);
    text[length] = '\0';
    measure = xw_string_length(text);
  }
  return measure;
}

short ar_prompt_save_changes(short panel, short* changed, const char* name, short field) {
  short button = kCloseButton;
  if (changed && *changed) {
    std::string question = wklRepTermCode(std::string("Do you want to save changes to ") + (name ? name : "") + "?");
    // Cut only after the terms are replaced, since a replacement can lengthen the question.
    ar_cut_text(question, kQuestionLen);
    const short answer = xw_wr_message(0, XW_MSG_YES_NO_CANCEL, question.c_str(), 0);
    if (answer == XW_ANSWER_YES) {
      button = kSaveButton;
    } else if (answer == XW_ANSWER_NO) {
      *changed = 0;
    } else {
      return static_cast<short>(answer - 2);
    }
  }
  return xw_send_message(panel, XW_MSG_FIELD_EVENT, field, XW_EVENT_BUTTON, button, 0, 0);
}

bool ar_data_file_exists(const char* code, const char* name) {
  // Using >= keeps one byte of def.code free for the terminating zero that strcpy writes.
  if (!code || std::strlen(code) >= sizeof(xc_file_control_def::code)) return false;
  xc_file_control_def def{};
  std::strcpy(def.code, code);
  if (xc_get_file_control_def(&def) != 0) return false;
  // Nothing is put between folder and name, so def.folder has to end with its own separator.
  return xio_data_file_exists(std::string(def.folder) + (name ? name : "") + "." + code);
}

void arSettingsFlags::Load() {
  ar_define_prenamed_files();
  xio_open_def def;
  short status = xio_open_prenamed_def(&def, "ARM", 0, XIO_READ_ONLY);
  if (status == XIO_OK) status = xio_open_prenamed_file(&def, false);
  if (status != XIO_OK) {
    taxes_used_ = 1;
    return;
  }
  const short master = def.file;
  read_header_flags(master, kSettingsHeader, {{"STAXES", &taxes_used_}, {"SFCS", &finance_charges_used_}});
  read_header_flags(master, kConversionHeader, {{"RRTCRT", &retainage_released_created_}});
  xio_cls_file(master);
}

void arSettingsFlags::SetTaxAndFinanceCharge(short taxes_used, short finance_charges_used) {
  taxes_used_ = taxes_used;
  finance_charges_used_ = finance_charges_used;
}

short ar_get_accounting_method() {
  xc_control_def def{};
  if (xc_get_control_def(&def) != XC_OK) return 0;
  return def.accounting_method;
}

/*
 * Gives the setup windows their common plumbing. Record fields are reached by name, with xio_num
 * turning the name and record type into a field number for the I/O call. arSetupContext brackets a
 * window's life by starting and ending its task and holding the screen file, and
 * ar_setup_definition ties that context to the window's definition. arDeleteWarning keeps two
 * flags, so a delete only marks the warning as due and a later call shows it.
 */
#include "setup/setup_fields.h"

#include <cstdio>

#include "app/binding.h"
#include "app/panel_fields.h"
#include "platform/framework/task.h"
#include "platform/io/io.h"
#include "platform/text/terms.h"
#include "suite/interfaces/wire.h"
#include "platform/ui/window.h"

void ar_enable_field(short panel, short field, bool enabled) {
  xw_field_def def{};
  // The definition is read, altered and written back so that its other attributes survive; if it
  // can't be read, the field is left alone.
  if (xw_get_field_def(panel, field, &def) != XW_OK) return;
  def.disabled = enabled ? 0 : 1;
  xw_chg_field(panel, field, &def);
}

std::string ar_record_alpha(short file, short record_type, const char* name) {
  x_value_def v{};
  xio_get_field(file, record_type, xio_num(file, 2, record_type, name), &v);
  return v.alpha;
}

double ar_record_number(short file, short record_type, const char* name) {
  x_value_def v{};
  xio_get_field(file, record_type, xio_num(file, 2, record_type, name), &v);
  return v.number;
}

void ar_put_record_alpha(short file, short record_type, const char* name, std::string_view text) {
  x_value_def v{};
  x_set_alpha(v, text);
  xio_put_field(file, record_type, xio_num(file, 2, record_type, name), &v);
}

short ar_lookup_customer(x_setup_info* info, short master, std::string_view typed) {
  // One byte more than the code length and zero-filled: copy adds no terminator, and longer input
  // is cut to AR_CODE_LEN.
  char value[AR_CODE_LEN + 1] = {};
  typed.copy(value, AR_CODE_LEN);
  if (AR_LIST_CUSTOMERS(info->task_id, master, value, 0, 0) != 1) return X_SETUP_NOTHING_CHOSEN;
  info->chosen_file = master;
  info->chosen_record_type = 1;
  info->chosen_field = "CUST";
  return X_SETUP_CHOSEN;
}

void ar_write_field_description_label(short panel, short field, short file, short record_type, const char* name) {
  xio_fld_def def{};
  if (xio_get_fld_def(file, xio_num(file, 2, record_type, name), &def) != XIO_OK) return;
  std::string label = std::string(def.description) + ":";
  // The limit counts the colon: a description of 26 characters makes 27 with it and loses it
  // again.
  if (label.size() > 26) label.resize(26);
  xw_chg_title(panel, &field, label.c_str());
}

void arDeleteWarning::ShowIfDue(short screen, const char* library, short task_id) {
  if (!pending_) return;
  // Cleared before the panel opens, so one delete leads to at most one attempt, even if the panel
  // can't be displayed.
  pending_ = false;
  const short panel = xw_display_panel(screen, library, "ABWARN", task_id, OnPanel, this);
  if (panel == 0) return;
  short button = 0;
  xw_rd_panel(panel, &button);
}

short arDeleteWarning::OnPanel(short panel, short message, short, short, short, long, long) {
  if (message != XW_MSG_BUTTON && message != XW_MSG_CLOSE_REQUEST) return 1;
  // The tick must be read while the panel still exists, hence before the window is closed. Closing
  // the window counts as an answer just like a button.
  if (auto* warning = static_cast<arDeleteWarning*>(xw_get_data(panel))) warning->suppressed_ = ar_field_value(panel, 1).number != 0;
  xw_cls_window(panel);
  return 0;
}

arSetupContext::arSetupContext(short task_id) : task_id_(task_id), screen_(xw_open_screen_file("AR")) {
  // The qualified call bypasses virtual dispatch: only the base start runs, not a derived task's
  // Start override.
  if (auto* task = dynamic_cast<qvTask*>(qvFindCommand(static_cast<unsigned short>(task_id)))) task->qvTask::Start();
}

arSetupContext::~arSetupContext() {
  if (screen_) xw_cls_screen_file(screen_);
  if (auto* task = dynamic_cast<qvTask*>(qvFindCommand(static_cast<unsigned short>(task_id_)))) task->End(0);
}

x_setup_def ar_setup_definition(const char* title, short task_id, const char* file_name, short record_type,
                                short named_pages, arSetupContext* context) {
  x_setup_def def{};
  std::snprintf(def.title, sizeof def.title, "%s", wklRepTermCode(title).c_str());
  // Task 4010, for example, splits into application 4 and task 10.
  def.application = static_cast<short>(task_id / 1000);
  def.task = static_cast<short>(task_id % 1000);
  std::snprintf(def.file_name, sizeof def.file_name, "%s", file_name);
  def.words[2] = record_type;
  def.words[3] = named_pages;
  def.screen = context->Screen();
  // Only the pointer is kept, so the context must outlive the use of the definition.
  def.context = context;
  def.callbacks[X_SETUP_PERMISSION] = [](x_setup_info*) -> short { return 1; };
  return def;
}

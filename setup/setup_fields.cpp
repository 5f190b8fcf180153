#include "setup/setup_fields.h"

#include "platform/io/io.h"
#include "platform/ui/window.h"

std::string ar_panel_alpha(short panel, short field) {
  x_value_def v{};
  xw_get_field(panel, field, &v);
  return v.alpha;
}

double ar_panel_number(short panel, short field) {
  x_value_def v{};
  xw_get_field(panel, field, &v);
  return v.number;
}

void ar_put_panel_number(short panel, short field, double number) {
  x_value_def v{};
  v.number = number;
  xw_put_field(panel, field, &v);
  xw_wr_fields(panel, field, field);
}

void ar_enable_field(short panel, short field, bool enabled) {
  xw_field_def def{};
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

void ar_write_field_description_label(short panel, short field, short file, short record_type, const char* name) {
  xio_fld_def def{};
  if (xio_get_fld_def(file, xio_num(file, 2, record_type, name), &def) != XIO_OK) return;
  std::string label = std::string(def.description) + ":";
  if (label.size() > 26) label.resize(26);
  xw_chg_title(panel, &field, label.c_str());
}

void arDeleteWarning::ShowIfDue(short screen, const char* library, short task_id) {
  if (!pending_) return;
  pending_ = false;
  const short panel = xw_display_panel(screen, library, "ABWARN", task_id, OnPanel, this);
  if (panel == 0) return;
  short button = 0;
  xw_rd_panel(panel, &button);
}

short arDeleteWarning::OnPanel(short panel, short message, short, short, short, long, long) {
  if (message != XW_MSG_BUTTON && message != XW_MSG_CLOSE_REQUEST) return 1;
  if (auto* warning = static_cast<arDeleteWarning*>(xw_get_data(panel))) warning->suppressed_ = ar_panel_number(panel, 1) != 0;
  xw_cls_window(panel);
  return 0;
}

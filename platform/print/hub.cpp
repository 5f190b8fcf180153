#include "platform/print/hub.h"

#include "platform/base/fatal.h"
#include "platform/print/ranges.h"
#include "platform/ui/message_box.h"
#include "platform/ui/model.h"
#include "platform/ui/record_list.h"
#include "platform/ui/window.h"

namespace {

bool windows_shown = true;

std::string field_text(short window, short field) {
  x_value_def value{};
  xw_get_field(window, field, &value);
  return value.alpha;
}

// Shows the hub window until the user prints (true, with the destination and the range put
// into the hub's ranges) or cancels.
bool ask(xh_hub_def& def, short conditions, short* destination) {
  const std::string library = def.library.empty() ? "PRINT" : def.library;
  const std::string panel = def.panel.empty() ? "HUB" : def.panel;
  const short window = xw_display_panel(def.library.empty() ? short{0} : def.screen_file, library.c_str(),
                                        panel.c_str(), def.application_id, def.window, def.context);
  if (window == 0) x_abort("The panel " + library + "/" + panel + " cannot be opened.");
  const auto field = [&def](short hub_field) { return static_cast<short>(def.field_base + hub_field); };
  xw_chg_title(window, nullptr, def.title.c_str());
  x_value_def value{};
  x_set_alpha(value, def.setup.title);
  xw_put_field(window, field(XH_FIELD_REPORT), &value);
  x_clear_value(value);
  value.number = XH_TO_PDF;
  xw_put_field(window, field(XH_FIELD_DESTINATION), &value);
  if (conditions) xw_draw_button(window, XH_BUTTON_CONDITIONS, "~Conditions...", 0, 0, 0);
  if (def.dialog) def.dialog(def.context, window, 1);
  // The report's title and what the task's dialog put are shown from the start.
  xw_wr_panel(window);
  bool print = false;
  for (;;) {
    short button = 0;
    const short read = xw_rd_panel(window, &button);
    if (!ui::FindWindow(window) || read != XW_READ_BUTTON) break;
    if (button == XH_BUTTON_CONDITIONS && conditions) {
      xc_select_conditions(conditions, window, "Conditions", XC_SELECT_ONLY);
      continue;
    }
    if (button != XH_BUTTON_PRINT) break;
    if (def.dialog && !def.dialog(def.context, window, 2)) continue;
    xw_get_field(window, field(XH_FIELD_DESTINATION), &value);
    *destination = value.number == XH_TO_TEXT ? XH_TO_TEXT : XH_TO_PDF;
    const std::string from = field_text(window, field(XH_FIELD_FROM));
    const std::string to = field_text(window, field(XH_FIELD_TO));
    if (def.ranges && (!from.empty() || !to.empty())) {
      xr_put_field(def.ranges, 1, from, to);
      xr_put_range(def.ranges);
    }
    print = true;
    break;
  }
  if (ui::FindWindow(window)) xw_cls_window(window);
  return print;
}

void tell(short type, const std::string& text) {
  if (windows_shown) {
    AfxMessageBox(text.c_str(), xw_message_flags(type), 0);
  } else {
    x_log("PRINT", text);
  }
}

short run(xh_hub_def& def, short conditions, short destination) {
  xp_output_def output{def.setup.title, def.task, def.setup.columns, destination == XH_TO_PDF};
  xh_print_def print{xp_open_printer(output), def.ranges, destination, conditions};
  if (def.run(def.context, &print) != 0) {
    const std::string why = xp_status_text(print.printer);
    xp_discard_printer(print.printer);
    if (!why.empty()) tell(XW_MSG_STOP, why);
    return XH_FAILED;
  }
  std::string where;
  if (xp_close_printer(print.printer, &where) != XP_READY) {
    tell(XW_MSG_STOP, where);
    return XH_FAILED;
  }
  tell(XW_MSG_INFORMATION, "The " + def.report_noun + " was printed to " + where + ".");
  return XH_DONE;
}

}  // namespace

void xh_set_windows(bool shown) { windows_shown = shown; }

short xh_process_hub(xh_hub_def* def) {
  short destination = XH_TO_PDF;
  const short conditions =
      def->conditions_file ? xc_init_conditions(def->application_id, def->conditions_file, def->conditions_record_type)
                           : short{0};
  const short result =
      !windows_shown || ask(*def, conditions, &destination) ? run(*def, conditions, destination) : XH_CANCELLED;
  if (conditions) xc_term_conditions(conditions);
  if (def->end) def->end(def->context, result);
  return result;
}

#include "platform/print/hub.h"

#include <cstdio>
#include <tuple>
#include <vector>

#include "platform/base/fatal.h"
#include "platform/print/ranges.h"
#include "platform/ui/message_box.h"
#include "platform/ui/model.h"
#include "platform/ui/record_list.h"
#include "platform/ui/window.h"

namespace {

bool windows_shown = true;
// The report noun and destination of the hub that runs (a hub may run inside another's run).
struct Running {
  std::string noun;
  short destination;
};
std::vector<Running> running;

std::string field_text(short window, short field) {
  x_value_def value{};
  xw_get_field(window, field, &value);
  return value.alpha;
}

// The window's From and To fields of one field of the hub's ranges.
struct RangePair {
  short range_field;
  short from, to;
};

void label_pair(short window, const RangePair& pair, const std::string& caption) {
  const std::string from_label = "From " + caption, to_label = "To " + caption;
  xw_chg_title(window, &pair.from, from_label.c_str());
  xw_chg_title(window, &pair.to, to_label.c_str());
}

// The panel's From and To bound the hub's range field; each other field of the ranges gets a
// pair made like them below the panel's last row. Each pair's labels say what it bounds.
// Without ranges the panel's pair bounds nothing: the hub's own panel hides it.
std::vector<RangePair> range_pairs(const xh_hub_def& def, short window) {
  const RangePair panel_pair{def.range_field, static_cast<short>(def.field_base + XH_FIELD_FROM),
                             static_cast<short>(def.field_base + XH_FIELD_TO)};
  if (!def.ranges) {
    if (def.library.empty())
      for (const short field : {panel_pair.from, panel_pair.to}) wklHideFieldWithText(window, field, 1);
    return {};
  }
  std::vector<RangePair> pairs{panel_pair};
  label_pair(window, panel_pair, xr_field_caption(def.ranges, def.range_field));
  xw_window_def shape{};
  xw_field_def from{}, to{};
  if (xw_get_window_def(window, &shape) != XW_OK || xw_get_field_def(window, panel_pair.from, &from) != XW_OK ||
      xw_get_field_def(window, panel_pair.to, &to) != XW_OK)
    return pairs;
  short rows = shape.height, number = shape.field_count;
  for (short field = 1;; ++field) {
    if (field == def.range_field) continue;
    const std::string caption = xr_field_caption(def.ranges, field);
    if (caption.empty()) break;
    const RangePair pair{field, ++number, ++number};
    for (const auto& [made, like, name] : {std::tuple{pair.from, from, "FROM"}, std::tuple{pair.to, to, "TO"}}) {
      xw_field_def added = like;
      added.number = made;
      added.row = added.label_row = ++rows;
      std::snprintf(added.name, sizeof added.name, "%s%d", name, field);
      xw_define_field(window, &added);
    }
    label_pair(window, pair, caption);
    pairs.push_back(pair);
  }
  if (rows != shape.height) {
    xw_get_window_def(window, &shape);
    shape.height = static_cast<short>(rows + 1);
    xw_chg_window(window, &shape);
  }
  return pairs;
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
  const std::vector<RangePair> pairs = range_pairs(def, window);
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
    *destination = value.number >= XH_TO_TEXT && value.number <= XH_TO_PRINTER ? static_cast<short>(value.number) : XH_TO_PDF;
    // What the user bounded makes one range; a pair left empty leaves its field open.
    bool bounded = false;
    for (const RangePair& pair : pairs) {
      const std::string from = field_text(window, pair.from), to = field_text(window, pair.to);
      if (from.empty() && to.empty()) continue;
      xr_put_field(def.ranges, pair.range_field, from, to);
      bounded = true;
    }
    if (bounded) xr_put_range(def.ranges);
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

// "A", "A and B", "A, B and C".
std::string listed(const std::vector<std::filesystem::path>& files) {
  std::string text;
  for (size_t i = 0; i < files.size(); ++i) {
    if (i > 0) text += i + 1 == files.size() ? " and " : ", ";
    text += files[i].string();
  }
  return text;
}

// Where the report went, naming every file written.
std::string went(const std::string& noun, const xp_closed& closed) {
  const std::string files = listed(closed.files);
  const std::string the = "The " + noun;
  if (closed.device == XP_TO_FILES) return the + " was printed to " + files + ".";
  if (closed.shown == XP_CANCELLED) return the + " was not printed: the printing was cancelled. It was written to " + files + ".";
  if (closed.shown != XP_READY) return the + " could not be printed: " + closed.why + ". It was written to " + files + ".";
  return the + (closed.device == XP_TO_PREVIEW ? " was shown in the preview" : " was sent to the printer") +
         " and written to " + files + ".";
}

short device_of(short destination) {
  return destination == XH_TO_PREVIEW ? XP_TO_PREVIEW : destination == XH_TO_PRINTER ? XP_TO_PRINTER : XP_TO_FILES;
}

// Runs the run callback on the printer and closes it: the report is written, and shown or
// printed where the user chose that.
short print_and_close(const xh_hub_def& def, xh_print_def& print, const std::string& noun) {
  if (def.run(def.context, &print) != 0) {
    const std::string why = xp_status_text(print.printer);
    xp_discard_printer(print.printer);
    if (!why.empty()) tell(XW_MSG_STOP, why);
    return XH_FAILED;
  }
  std::string where;
  xp_closed closed;
  if (xp_close_printer(print.printer, &where, &closed) != XP_READY) {
    tell(XW_MSG_STOP, where);
    return XH_FAILED;
  }
  tell(closed.shown == XP_FAILED ? XW_MSG_STOP : XW_MSG_INFORMATION, went(noun, closed));
  return XH_DONE;
}

short run(xh_hub_def& def, short conditions, short destination) {
  xp_output_def output{def.setup.title, def.task, def.setup.columns, destination == XH_TO_PDF, device_of(destination)};
  xh_print_def print{xp_open_printer(output), def.ranges, destination, conditions};
  const std::string noun = def.report_noun.empty() ? def.noun : def.report_noun;
  // Off the list however the run ends (an input that failed throws).
  struct Entered {
    explicit Entered(Running now) { running.push_back(std::move(now)); }
    ~Entered() { running.pop_back(); }
  } entered({noun, destination});
  return print_and_close(def, print, noun);
}

}  // namespace

void xh_set_windows(bool shown) { windows_shown = shown; }

std::string xh_destination_note() {
  if (running.empty()) return "";
  const Running& now = running.back();
  const std::string where = now.destination == XH_TO_PREVIEW   ? "the preview"
                            : now.destination == XH_TO_PRINTER ? "the printer"
                                                               : "the company's Reports folder";
  return "The " + now.noun + " goes to " + where + " after you answer.";
}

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

#include "platform/print/hub.h"

#include <algorithm>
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
// A report of a run: what the messages call it and where it goes.
struct Report {
  std::string name;
  short destination;
};
// The reports of the hubs that run (a hub may run inside another's run).
std::vector<std::vector<Report>> running;

// The set-ups of the run's reports, the first one first.
std::vector<const xh_print_setup*> setups_of(const xh_hub_def& def) {
  std::vector<const xh_print_setup*> setups{&def.setup};
  for (const xh_print_setup& setup : def.more_setups) setups.push_back(&setup);
  return setups;
}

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

// Each further report of the run gets a Report and a Print to field made like the panel's, below
// its last row; answers their Print to fields, in the order of the reports.
std::vector<short> further_reports(const xh_hub_def& def, short window) {
  const short report_field = def.field_base + XH_FIELD_REPORT,
              destination_field = def.field_base + XH_FIELD_DESTINATION;
  xw_window_def shape{};
  xw_field_def report{}, destination{};
  const ui::Window* panel = ui::FindWindow(window);
  if (def.more_setups.empty() || !panel || xw_get_window_def(window, &shape) != XW_OK ||
      xw_get_field_def(window, report_field, &report) != XW_OK ||
      xw_get_field_def(window, destination_field, &destination) != XW_OK)
    return {};
  const std::vector<std::string> choices = panel->FindField(destination_field)->choices;
  std::vector<short> destinations;
  short rows = shape.height, number = shape.field_count;
  for (const xh_print_setup& setup : def.more_setups) {
    const short top = rows + 1;
    for (xw_field_def like : {report, destination}) {
      like.row = like.label_row = static_cast<short>(top + like.row - report.row);
      like.number = ++number;
      xw_define_field(window, &like);
      rows = static_cast<short>(like.row + std::max<short>(like.height, 1) - 1);
    }
    x_value_def value{};
    x_set_alpha(value, setup.title);
    xw_put_field(window, static_cast<short>(number - 1), &value);
    for (const std::string& choice : choices) xw_ins_combo(window, number, 0, choice.c_str());
    x_clear_value(value);
    value.number = XH_TO_PDF;
    xw_put_field(window, number, &value);
    destinations.push_back(number);
  }
  shape.height = static_cast<short>(rows + 1);
  xw_chg_window(window, &shape);
  return destinations;
}

short chosen_destination(short window, short field) {
  x_value_def value{};
  xw_get_field(window, field, &value);
  return value.number >= XH_TO_TEXT && value.number <= XH_TO_PRINTER ? static_cast<short>(value.number) : XH_TO_PDF;
}

// Shows the hub window until the user prints (true, with the destination of each report and the
// range put into the hub's ranges) or cancels.
bool ask(xh_hub_def& def, short conditions, std::vector<short>* destinations) {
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
  std::vector<short> destination_fields{field(XH_FIELD_DESTINATION)};
  for (const short further : further_reports(def, window)) destination_fields.push_back(further);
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
    for (size_t report = 0; report < destination_fields.size() && report < destinations->size(); ++report)
      (*destinations)[report] = chosen_destination(window, destination_fields[report]);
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

// Runs the run callback on the printers and closes them: each report is written, and shown or
// printed where the user chose that; one message says where every report went.
short print_and_close(const xh_hub_def& def, xh_print_def& print, const std::vector<Report>& reports) {
  std::vector<short> printers{print.printer};
  printers.insert(printers.end(), print.more_printers.begin(), print.more_printers.end());
  if (def.run(def.context, &print) != 0) {
    std::string why;
    for (const short printer : printers) {
      if (why.empty()) why = xp_status_text(printer);
      xp_discard_printer(printer);
    }
    if (!why.empty()) tell(XW_MSG_STOP, why);
    return XH_FAILED;
  }
  short result = XH_DONE;
  bool device_failed = false;
  std::string told;
  for (size_t report = 0; report < printers.size(); ++report) {
    std::string where;
    xp_closed closed;
    if (!told.empty()) told += "\n";
    if (xp_close_printer(printers[report], &where, &closed) != XP_READY) {
      told += where;
      result = XH_FAILED;
      continue;
    }
    device_failed = device_failed || closed.shown == XP_FAILED;
    told += went(reports[report].name, closed);
  }
  tell(result == XH_FAILED || device_failed ? XW_MSG_STOP : XW_MSG_INFORMATION, told);
  return result;
}

short run(xh_hub_def& def, short conditions, const std::vector<short>& destinations) {
  const std::vector<const xh_print_setup*> setups = setups_of(def);
  const std::string noun = def.report_noun.empty() ? def.noun : def.report_noun;
  std::vector<Report> reports;
  std::vector<short> printers;
  for (size_t report = 0; report < setups.size(); ++report) {
    const xh_print_setup& setup = *setups[report];
    const short destination = destinations[report];
    // A further report's files are named after the task and the report.
    const std::string task = report == 0 ? def.task : def.task + " - " + setup.title;
    printers.push_back(
        xp_open_printer({setup.title, task, setup.columns, destination == XH_TO_PDF, device_of(destination)}));
    // The one report of a run is called by the hub's noun; each of several by its title.
    reports.push_back({setups.size() == 1 ? noun : std::string(setup.title), destination});
  }
  xh_print_def print{printers.front(), def.ranges, destinations.front(), conditions,
                     std::vector<short>(printers.begin() + 1, printers.end())};
  // Off the list however the run ends (an input that failed throws).
  struct Entered {
    explicit Entered(std::vector<Report> now) { running.push_back(std::move(now)); }
    ~Entered() { running.pop_back(); }
  } entered(reports);
  return print_and_close(def, print, reports);
}

}  // namespace

void xh_set_windows(bool shown) { windows_shown = shown; }

std::string xh_destination_note() {
  if (running.empty()) return "";
  const auto where = [](short destination) -> std::string {
    return destination == XH_TO_PREVIEW   ? "the preview"
           : destination == XH_TO_PRINTER ? "the printer"
                                          : "the company's Reports folder";
  };
  const std::vector<Report>& reports = running.back();
  const bool one_place = std::ranges::all_of(
      reports, [&](const Report& report) { return where(report.destination) == where(reports.front().destination); });
  // "The A goes to X", "The A and the B go to X", "The A goes to X and the B to Y".
  std::string text = "The " + reports.front().name;
  if (!one_place) text += " goes to " + where(reports.front().destination);
  for (size_t report = 1; report < reports.size(); ++report) {
    text += (report + 1 == reports.size() ? " and the " : ", the ") + reports[report].name;
    if (!one_place) text += " to " + where(reports[report].destination);
  }
  if (one_place) text += (reports.size() == 1 ? " goes to " : " go to ") + where(reports.front().destination);
  return text + " after you answer.";
}

short xh_process_hub(xh_hub_def* def) {
  std::vector<short> destinations(1 + def->more_setups.size(), XH_TO_PDF);
  const short conditions =
      def->conditions_file ? xc_init_conditions(def->application_id, def->conditions_file, def->conditions_record_type)
                           : short{0};
  const short result =
      !windows_shown || ask(*def, conditions, &destinations) ? run(*def, conditions, destinations) : XH_CANCELLED;
  if (conditions) xc_term_conditions(conditions);
  if (def->end) def->end(def->context, result);
  return result;
}

/*
 * Holds the criteria by which receivable items and unapplied activity are listed, and runs the
 * panel they are entered in. The panel's messages reach OnMessage through ar_filter_proc: Build
 * fills the fields, CheckField guards them, and ReadPanel takes them into the members before the
 * main window is told. MatchStatus and MatchUnapplied test the record at the activity file's
 * current position, so the caller must have read it first. BuildConditions turns criteria from the
 * same members into record conditions.
 */
#include "adjustments/activity_filter.h"

#include <strings.h>

#include <string_view>

#include "app/contracts.h"
#include "app/jc_interface.h"
#include "app/panel_fields.h"
#include "entry/activity_records.h"
#include "entry/tax_lines.h"
#include "platform/base/date.h"
#include "platform/control/preferences.h"
#include "platform/io/io.h"
#include "platform/text/format.h"
#include "platform/text/rcstring.h"
#include "platform/ui/message_box.h"
#include "platform/ui/record_list.h"
#include "platform/ui/window.h"
#include "suite/interfaces/jc_types.h"

namespace {

enum : int { kMsgFromAfterTo = 10413, kMsgToBeforeFrom = 10414 };

constexpr const char* kSection = "Accounts Receivable";
constexpr const char* kStatusPreference = "Adjustments Filter Invoice Status";
constexpr const char* kUnappliedPreference = "Adjustments Filter Customer Related Status";

// The group boxes in half cells, as drawn with every field shown; they move up with the fields.
struct Box {
  short top, bottom;
  const char* caption;
};
constexpr Box kBoxes[] = {{13, 19, "Date range"}, {21, 25, "Activity status"}, {27, 31, "Unapplied <300> activity"}};
constexpr short kBoxLeft = 13, kBoxRight = 90;

bool same_text(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string record_text(short file, short type, const char* name) { return ar_record_value(file, type, name).alpha; }

short choice_preference(const char* name, short initial) {
  short value = 0;
  xpref_get_value(XPREF_USER, kSection, name, 0, &value);
  // Zero counts as nothing stored, which works because both sets of choices start at 1.
  return value != 0 ? value : initial;
}

// A date field's value; empty dates stay zero.
x_date_type field_date(short panel, short field) {
  const x_date_type date = ar_field_value(panel, field).date;
  return xd_valid_date(date) ? date : x_date_type{};
}

// The mask is taken off because the criteria are compared with the text of the records; formatted
// puts it back for the panel.
std::string unformatted(short panel, short field, short format) {
  std::string text = ar_field_value(panel, field).alpha;
  xk_unformat_field(format, XK_WHOLE, &text);
  return text;
}

std::string formatted(std::string text, short format) {
  if (!text.empty()) xk_format_field(format, XK_WHOLE, &text);
  return text;
}

// Moves a field up by whole rows, its label with it: at row 10 with two lines it goes to row 8. A
// label row of zero or less is left alone, and a field whose definition cannot be read stays where
// it is.
void move_field(short panel, short field, short lines) {
  xw_field_def def{};
  if (lines == 0 || xw_get_field_def(panel, field, &def) != XW_OK) return;
  def.row = static_cast<short>(def.row - lines);
  if (def.label_row > 0) def.label_row = static_cast<short>(def.label_row - lines);
  xw_chg_field(panel, field, &def);
}

}  // namespace

arActivityFilter::arActivityFilter(short screen, short command_id, short activity_file, short main_window,
                                   ContractInterface* contracts, JcInterface* job_cost, short job_cost_master)
    : screen_(screen),
      command_id_(command_id),
      activity_file_(activity_file),
      main_window_(main_window),
      contracts_(contracts),
      job_cost_(job_cost),
      job_cost_master_(job_cost_master),
      status_choice_(choice_preference(kStatusPreference, AR_FILTER_HIDE_PAID)),
      unapplied_choice_(choice_preference(kUnappliedPreference, AR_FILTER_SHOW_UNAPPLIED)) {}

arActivityFilter::~arActivityFilter() {
  if (panel_) {
    const short panel = panel_;
    // The handle is zero before the window closes, so the object no longer counts a panel as open
    // while the window goes away.
    panel_ = 0;
    xw_cls_window(panel);
  }
  xpref_put_value(XPREF_USER, kSection, kStatusPreference, status_choice_);
  xpref_put_value(XPREF_USER, kSection, kUnappliedPreference, unapplied_choice_);
}

bool arActivityFilter::OpenWindow(const std::string& customer, bool opened_by_mode_change) {
  customer_ = customer;
  opened_by_mode_change_ = opened_by_mode_change;
  // An open window is kept as it stands, with only the customer and the way it was opened renewed.
  // The contract check and lookup use the new customer from then on.
  if (panel_) return true;
  return xw_display_panel(screen_, "ADJUST", "FILTER", command_id_, ar_filter_proc, this) != 0;
}

short ar_filter_proc(short window, short message, short field, short type, short id, long /*a5*/, long /*a6*/) {
  auto* self = static_cast<arActivityFilter*>(xw_get_data(window));
  if (!self) return 1;
  // On creation the object does not know the panel's handle yet, so it travels in the field
  // argument, where the XW_MSG_CREATED case picks it up.
  if (message == XW_MSG_CREATED) return self->OnMessage(message, window, type, id);
  return self->OnMessage(message, field, type, id);
}

short arActivityFilter::OnMessage(short message, short field, short type, short id) {
  switch (message) {
    case XW_MSG_CREATED:
      panel_ = field;
      return 1;
    case XW_MSG_BUILT:
      Build();
      return 1;
    case XW_MSG_BUTTON:
      return OnMessage(XW_MSG_FIELD_EVENT, xw_active_field(panel_), XW_EVENT_BUTTON, id);
    case XW_MSG_FIELD_ENTERED:
      SetListButton(field);
      return 1;
    case XW_MSG_FIELD_EVENT:
      if (type == XW_EVENT_BUTTON) {
        switch (id) {
          case kOkButton:
            // The active field may not have been left when OK is pressed, so its check runs here;
            // a refusal keeps the window open and the former criteria in force.
            if (!CheckField(xw_active_field(panel_))) return 0;
            // The fields can be read only while the panel exists, and the main window must find
            // the new criteria, so reading comes first and closing last.
            ReadPanel();
            NotifyMainWindow();
            Close();
            return 0;
          case kCancelButton:
            if (opened_by_mode_change_) NotifyMainWindow();
            Close();
            return 0;
          case kListButton:
            ListLookup();
            return 0;
          default:
            return 1;
        }
      }
      if (type == XW_EVENT_KEY || type == XW_EVENT_EXIT) return CheckField(field) ? 1 : 0;
      return 1;
    case XW_MSG_CLOSE_REQUEST:
      ReadPanel();
      NotifyMainWindow();
      Close();
      return 0;
    case XW_MSG_DESTROYED:
      panel_ = 0;
      return 1;
    default:
      return 1;
  }
}

void arActivityFilter::Build() {
  // Without either client no field has a list. The flag keeps SetListButton from enabling the
  // button removed here.
  if (!job_cost_ && !contracts_) {
    lookups_allowed_ = false;
    xw_clr_button(panel_, kListButton);
  }
  // Each hidden field frees one row. With only contracts missing, hidden is 1: the job and the
  // later fields go up one row, while the date box goes from 13-19 to 11-17, as a row is two half
  // cells. With both missing the box ends up at 9-15.
  const short hidden = static_cast<short>((contracts_ ? 0 : 1) + (job_cost_ ? 0 : 1));
  if (!contracts_) wklHideFieldWithText(panel_, kContract, 1);
  if (!job_cost_) wklHideFieldWithText(panel_, kJob, 1);
  else if (!contracts_) move_field(panel_, kJob, 1);
  for (short field = kFromDate; field <= kUnappliedChoice; ++field) move_field(panel_, field, hidden);
  for (const Box& box : kBoxes)
    xw_draw_box(panel_, static_cast<short>(box.top - 2 * hidden), kBoxLeft, static_cast<short>(box.bottom - 2 * hidden),
                kBoxRight, box.caption);

  ar_put_field_text(panel_, kInvoice, invoice_);
  ar_put_field_text(panel_, kDraw, draw_);
  ar_put_field_text(panel_, kContract, formatted(contract_, XK_CONTRACT));
  ar_put_field_text(panel_, kJob, formatted(job_, XK_JOB));
  ar_put_field_date(panel_, kFromDate, from_);
  ar_put_field_date(panel_, kToDate, to_);
  ar_put_field_number(panel_, kStatusChoice, status_choice_);
  ar_put_field_number(panel_, kUnappliedChoice, unapplied_choice_);
  xw_wr_panel(panel_);
  xw_set_active_field(panel_, kInvoice);
}

// An empty contract or job passes, and so does one whose client is missing, since that field is
// hidden.
bool arActivityFilter::CheckField(short field) {
  switch (field) {
    case kContract: {
      if (!contracts_ || ar_field_value(panel_, kContract).alpha[0] == '\0') return true;
      std::string code;
      return contracts_->ValidateContract(panel_, kContract, customer_.c_str(), &code, false, true) == 1;
    }
    case kJob: {
      if (!job_cost_ || ar_field_value(panel_, kJob).alpha[0] == '\0') return true;
      char job[AR_CODE_LEN]{};
      ar_put_text(job, ar_field_value(panel_, kJob).alpha);
      const short flags = job_cost_->ValidateJobEntry(job_cost_master_, panel_, kJob, job, 0, 0, 0, 0, 0, 0, 0, 0, 0);
      return (flags & JC_VALID) != 0;
    }
    case kFromDate:
    case kToDate: {
      const x_date_type from = field_date(panel_, kFromDate), to = field_date(panel_, kToDate);
      // The order is tested only with both dates in place, and equal dates pass: 10 March to 10
      // March is one day, 10 March to 5 March is refused. The message depends on which of the two
      // fields is checked.
      if (!xd_valid_date(from) || !xd_valid_date(to) || xd_compare_dates(&from, &to) <= 0) return true;
      wklRCString().Display(XW_MSG_STOP, field == kFromDate ? kMsgFromAfterTo : kMsgToBeforeFrom);
      return false;
    }
    default:
      return true;
  }
}

void arActivityFilter::ReadPanel() {
  status_choice_ = static_cast<short>(ar_field_value(panel_, kStatusChoice).number);
  invoice_ = ar_field_value(panel_, kInvoice).alpha;
  draw_ = ar_field_value(panel_, kDraw).alpha;
  contract_ = unformatted(panel_, kContract, XK_CONTRACT);
  job_ = unformatted(panel_, kJob, XK_JOB);
  from_ = field_date(panel_, kFromDate);
  to_ = field_date(panel_, kToDate);
  unapplied_choice_ = static_cast<short>(ar_field_value(panel_, kUnappliedChoice).number);
  filters_ = status_choice_ != AR_FILTER_ALL_ITEMS || !invoice_.empty() || !draw_.empty() || !contract_.empty() ||
             !job_.empty() || xd_valid_date(from_) || xd_valid_date(to_) ||
             unapplied_choice_ == AR_FILTER_SHOW_UNAPPLIED;
  if (filters_) active_ = true;
}

void arActivityFilter::SetListButton(short field) {
  if (!lookups_allowed_) return;
  const bool lookup = (field == kContract && contracts_) || (field == kJob && job_cost_);
  if (lookup) xw_enable_button(panel_, kListButton);
  else xw_disable_button(panel_, kListButton);
}

void arActivityFilter::ListLookup() {
  const short field = xw_active_field(panel_);
  bool chosen = false;
  if (field == kContract && contracts_) {
    std::string code;
    chosen = contracts_->LookupContract(customer_.c_str(), &code, kContract) == 1;
  } else if (field == kJob && job_cost_) {
    x_value_def value = ar_field_value(panel_, kJob);
    chosen = job_cost_->ListJobs(command_id_, job_cost_master_, &value, kJob, 0, 1) != 0;
    if (chosen) {
      xw_put_field(panel_, kJob, &value);
      xw_wr_fields(panel_, kJob, kJob);
    }
  }
  // After a choice the cursor moves on by field number, as from the job, 4, to the first date, 5.
  if (chosen) xw_set_active_field(panel_, static_cast<short>(field + 1));
}

void arActivityFilter::NotifyMainWindow() {
  if (main_window_) xw_post_message(main_window_, kFilterChanged, 0, 0, 0, 0, 0);
}

void arActivityFilter::Close() {
  // panel_ is left set here; the answer to XW_MSG_DESTROYED clears it.
  const short panel = panel_;
  if (panel) xw_cls_window(panel);
}

bool arActivityFilter::MatchStatus(const arStatusKey& item, arItemRecords& lines) const {
  if (!active_) return true;
  constexpr short S = AR_STATUS_RECORD;
  const short file = activity_file_;
  // Unapplied items are settled by their own choice before the other criteria are looked at. The
  // in-range choice passes here too; its dates are tested by MatchUnapplied on the activity
  // record.
  if (item.status_type == AR_STATUS_UNAPPLIED)
    return unapplied_choice_ != AR_FILTER_HIDE_UNAPPLIED;
  const auto status = static_cast<short>(ar_record_value(file, S, "SSTAT").number);
  if (status_choice_ == AR_FILTER_HIDE_PAID && status == AR_ITEM_PAID) return false;
  if (status_choice_ == AR_FILTER_HIDE_UNPAID && status == AR_ITEM_UNPAID) return false;
  if (!invoice_.empty() && !same_text(invoice_, record_text(file, S, "SINV"))) return false;
  if (!draw_.empty() && !same_text(draw_, record_text(file, S, "SDRAW"))) return false;
  if (!contract_.empty() && !same_text(contract_, record_text(file, S, "SCNTRT"))) return false;
  // Both limits are inclusive, and a limit that is not set is skipped: from 1 March to 31 March,
  // an item of 31 March passes and one of 1 April fails.
  if (xd_valid_date(from_) && xd_compare_dates(&from_, &item.status_date) > 0) return false;
  if (xd_valid_date(to_) && xd_compare_dates(&to_, &item.status_date) < 0) return false;
  // The job comes last because it can mean reading the item's lines. An item with a job of its own
  // is judged by that alone; the lines count only when it has none.
  if (job_.empty()) return true;
  const std::string item_job = record_text(file, S, "SCJOB");
  return item_job.empty() ? DistributionHasJob(item, lines) : same_text(job_, item_job);
}

// The job on an item's lines is compared as on the item: without regard to case.
bool arActivityFilter::DistributionHasJob(const arStatusKey& item, arItemRecords& lines) const {
  const short job = xio_num(activity_file_, 2, AR_DISTRIBUTION_RECORD, "RJOB");
  x_value_def value;
  for (bool more = lines.First(item); more; more = lines.Next()) {
    // Clearing first keeps the job of the line before from standing in if the read leaves the
    // value untouched.
    x_clear_value(value);
    xio_get_field(activity_file_, AR_DISTRIBUTION_RECORD, job, &value);
    if (same_text(job_, value.alpha)) return true;
  }
  return false;
}

bool arActivityFilter::MatchUnapplied() const {
  switch (unapplied_choice_) {
    case AR_FILTER_HIDE_UNAPPLIED: return false;
    case AR_FILTER_UNAPPLIED_IN_RANGE: {
      // The limits are inclusive as in MatchStatus, but are held against the activity's own date;
      // with neither date set every activity passes.
      const x_date_type date = ar_record_value(activity_file_, AR_ACTIVITY_RECORD, "AACTDAT").date;
      if (xd_valid_date(from_) && xd_compare_dates(&from_, &date) > 0) return false;
      return !(xd_valid_date(to_) && xd_compare_dates(&to_, &date) < 0);
    }
    default: return true;
  }
}

// Only criteria that are filled become conditions, joined so that a record must meet them all. A
// nonzero handle passes to the caller. The status and unapplied choices take no part.
short arActivityFilter::BuildConditions() const {
  const short handle = xc_init_conditions(command_id_, activity_file_, AR_STATUS_RECORD);
  if (handle == 0) return 0;
  const auto add = [&](const char* field, short op, const x_value_def& value) {
    return xc_put_condition(handle, field, op, &value, XC_AND) == 0;
  };
  const auto text = [](const std::string& t) {
    x_value_def v{};
    x_set_alpha(v, t);
    return v;
  };
  const auto date = [](const x_date_type& d) {
    x_value_def v{};
    v.date = d;
    return v;
  };
  bool built = true;
  if (!invoice_.empty()) built = built && add("SINV", XC_EQUAL, text(invoice_));
  if (!draw_.empty()) built = built && add("SDRAW", XC_EQUAL, text(draw_));
  if (!contract_.empty()) built = built && add("SCNTRT", XC_EQUAL, text(contract_));
  if (!job_.empty()) built = built && add("SCJOB", XC_EQUAL, text(job_));
  if (xd_valid_date(from_)) built = built && add("SDATE", XC_GREATER_OR_EQUAL, date(from_));
  if (xd_valid_date(to_)) built = built && add("SDATE", XC_LESS_OR_EQUAL, date(to_));
  if (!built || xc_put_conditions(handle) != 0) {
    // Conditions that could not be completed are released here, since the caller gets 0 and has
    // nothing to end.
    xc_term_conditions(handle);
    return 0;
  }
  return handle;
}

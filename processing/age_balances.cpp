/*
 * Ages customer balances and prints the report through a heap object that owns itself. The task's
 * start opens the files and the design; the hub then calls back for the date, for ageing and
 * printing, and for the end, where the object deletes itself. Problems pass through error_, which
 * must be kNoError before a customer is aged, as a leftover code would count as that customer's
 * failure. ok_ is only ever cleared; once false, no report is printed and the task cannot succeed.
 * While the task allows a background run, the print callback ages nothing and saves the date for
 * that run.
 */
#include "processing/age_balances.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/binding.h"
#include "app/messages.h"
#include "app/settings.h"
#include "app/task.h"
#include "entry/entry_run.h"
#include "platform/base/date.h"
#include "platform/base/debug.h"
#include "platform/base/fatal.h"
#include "platform/base/money.h"
#include "platform/base/stop_point.h"
#include "platform/control/control.h"
#include "platform/framework/application.h"
#include "platform/framework/options.h"
#include "platform/framework/progress.h"
#include "platform/io/io.h"
#include "platform/io/joined.h"
#include "platform/io/qvio.h"
#include "platform/print/printer.h"
#include "platform/print/ranges.h"
#include "platform/text/rcstring.h"
#include "platform/ui/message_box.h"
#include "platform/ui/record_list.h"
#include "platform/ui/window.h"
#include "processing/processing_hub.h"
#include "processing/tasks.h"

namespace {

constexpr short kCustomer = 1, kTotals = 2;  // master file
constexpr short kStatus = 1, kActivity = 2;  // activity file
constexpr short kPrimaryKey = 0;
constexpr short kPrepaymentItem = 3, kUnappliedItem = 4;  // status types never aged
constexpr short kActivityPosted = 2;
constexpr short kReleasedRetainage = 4, kReleasedTaxRetainage = 5;  // activity types not aged
// Indexed by the number Bucket returns, so the order of the names matters: 1 is the future field,
// 6 the oldest. Index 0 means no period, and the loop that writes the fields starts at 1.
constexpr const char* kBucketFields[7] = {"", "CTAFUT", "CTAR0", "CTAR1", "CTAR2", "CTAR3", "CTAR4"};
constexpr const char* kDefaultDesign = "AR Age Receivables Journal.RPT";

// The messages of the error codes 6 to 13, with whether the code stops the run.
struct ErrorLine {
  int message;
  bool stops;
};
// A message of 0 prints no line, and stops makes ReportError clear ok_, which ends in a rollback.
// For example, kInUse gives {10355, false}: the customer is listed and the next one is aged. The
// design codes and kRequired have no line here because they are shown elsewhere or not at all.
ErrorLine error_line(short code) {
  switch (code) {
    case arAgeBalances::kCustomerCorrupt: return {10352, true};
    case arAgeBalances::kStatusCorrupt: return {10353, true};
    case arAgeBalances::kActivityCorrupt: return {10359, true};
    case arAgeBalances::kNotPosted: return {10354, false};
    case arAgeBalances::kInUse: return {10355, false};
    case arAgeBalances::kTotalsCorrupt: return {10356, false};
    case arAgeBalances::kMasterCorrupt: return {10357, true};
    case arAgeBalances::kSettingsInUse: return {10358, false};
    default: return {0, code == arAgeBalances::kDesignRefused || code == arAgeBalances::kNotDriving ||
                            code == arAgeBalances::kSortOrder};
  }
}

// Without an application object the answer is true, so questions and message boxes are then used.
// Start reads the saved date under exactly the opposite condition.
bool interactive() {
  const qvMainApp* app = QVGetApp();
  return !app || (!app->InBackground() && app->MacroStatus() != QV_MACRO_REPLAY);
}

// Returns the whole value; the caller must take the member that fits the field's type: number,
// date or alpha.
x_value_def field_value(short file, short record_type, short field) {
  x_value_def value{};
  xio_get_field(file, record_type, field, &value);
  return value;
}

// Changes the record in the buffer only; AgeCustomer's xio_rep_record is what writes it to the
// file.
void put_number(short file, short record_type, short field, double number) {
  x_value_def value{};
  value.number = number;
  xio_put_field(file, record_type, field, &value);
}

void put_date(short file, short record_type, short field, const x_date_type& date) {
  x_value_def value{};
  value.date = date;
  xio_put_field(file, record_type, field, &value);
}

// Zeroing the handle makes a second call do nothing, and a handle of 0 or less was never opened.
void close_file(short* file) {
  if (*file > 0) xio_cls_file(*file);
  *file = 0;
}

}  // namespace

// ---- periods ------------------------------------------------------------------------------------

arAgePeriods::arAgePeriods(short master_file, const x_date_type& ageing_date) {
  // If the settings cannot be attached, the rules keep the defaults of Rules: days, by status
  // date, with 31, 61, 91 and 121.
  arSettings settings(master_file);
  if (settings.AttachColumns(false) == XIO_OK) {
    rules_.basis = settings.SAGEBAS.Get();
    rules_.method = settings.SAGEDOM.Get();
    rules_.days[0] = settings.SAP1.Value();
    rules_.days[1] = settings.SAP2.Value();
    rules_.days[2] = settings.SAP3.Value();
    rules_.days[3] = settings.SAP4.Value();
  }
  // An empty date is not passed on, so date_ stays empty and Bucket answers 0 for every item.
  if (!xd_empty_date(ageing_date)) SetAgeingDate(ageing_date);
}

arAgePeriods::arAgePeriods(const Rules& rules, const x_date_type& ageing_date) : rules_(rules) {
  if (!xd_empty_date(ageing_date)) SetAgeingDate(ageing_date);
}

void arAgePeriods::SetAgeingDate(const x_date_type& ageing_date) {
  date_ = ageing_date;
  for (int i = 0; i < 4; ++i) {
    starts_[i] = ageing_date;
    // Days, with the default lengths: 30 June 2024 gives 30 May, 30 April, 31 March and 1 March.
    // Months: 15 June gives 15 May, 15 April, 15 March and 15 February.
    if (rules_.method == 2) xd_offset_date(&starts_[i], -(i + 1), 0);
    else xd_offset_date(&starts_[i], 0, -rules_.days[i]);
  }
}

short arAgePeriods::Bucket(const x_date_type& status_date, const x_date_type& due_date) const {
  if (xd_empty_date(date_)) return 0;
  const x_date_type& d = rules_.basis == 1 ? status_date : due_date;
  // This test comes before both methods, so a later day in the ageing month is future: with an
  // ageing date of 15 June, 20 June gives 1 even when ageing by months.
  if (xd_compare_dates(&d, &date_) > 0) return 1;
  // The starts run from newest to oldest, so the first one the date lies after decides. A start
  // day itself belongs to the older period: with starts of 30 May and 30 April, an item of 31 May
  // gives 2 and one of 30 May gives 3. A date on or before the last start gives 6.
  if (rules_.method == 1) {
    for (short i = 0; i < 4; ++i)
      if (xd_compare_dates(&d, &starts_[i]) > 0) return static_cast<short>(i + 2);
    return 6;
  }
  if (rules_.method == 2) {
    // Whole months are compared and the day is ignored; the year counts too, or June of last year
    // would pass for the current month. With an ageing date of 15 June, 1 June gives 2, 31 May
    // gives 3, any day in March gives 5 and February gives 6.
    const auto same_month = [&](const x_date_type& other) { return d.year == other.year && d.month == other.month; };
    if (same_month(date_)) return 2;
    for (short i = 0; i < 3; ++i)
      if (same_month(starts_[i])) return static_cast<short>(i + 3);
    return 6;
  }
  return 0;
}

// ---- the task -----------------------------------------------------------------------------------

void AgeBalancesTask::Start() {
  // The object frees itself, here after a failed start or in the end callback during RunHub, so
  // the pointer must not be used after either call.
  auto* ageing = new arAgeBalances(*this);
  if (!ageing->Start()) return ageing->Free();
  ageing->RunHub();
}

// The qualified name selects qvTask's own Start. A call dispatched to AgeBalancesTask::Start would
// come back to the code that creates this object.
arAgeBalances::arAgeBalances(arTask& task) : task_(task) { task_.qvTask::Start(); }

// The task is ended last, after the files and the design are closed. cancelled_ counts only when
// ok_ is false, so a cancelling path has to set both.
arAgeBalances::~arAgeBalances() {
  close_file(&master_file_);
  close_file(&activity_file_);
  if (design_) tr_term_design(design_);
  task_.End(ok_ ? QV_TASK_SUCCEEDED : cancelled_ ? QV_TASK_CANCELLED : QV_TASK_FAILED);
}

// Needs an object made with new, and no member may be touched afterwards.
void arAgeBalances::Free() {
  SetStage(Stage::Ended);
  delete this;
}

// The checks compare against the old stage, so they must precede the assignment. Ended is accepted
// from any stage; Ready and Ageing need their exact predecessor, so a second Print in one run
// fails the check.
void arAgeBalances::SetStage(Stage stage) {
  X_DEBUG_CHECK(stage == Stage::Ended || stage_ != Stage::Ended, "an ended run does nothing more");
  X_DEBUG_CHECK(stage != Stage::Ready || stage_ == Stage::Starting, "the hub runs once, after the start");
  X_DEBUG_CHECK(stage != Stage::Ageing || stage_ == Stage::Ready, "the ageing runs in the hub");
  stage_ = stage;
}

// Looks each field up by name once and keeps the number, as AgeCustomer asks for the same fields
// for every customer. The first answer is final for the life of the object, during which the file
// handles stay the same.
short arAgeBalances::Field(short file, short record_type, const char* name) {
  const auto key = std::make_tuple(file, record_type, std::string(name));
  auto it = fields_.find(key);
  if (it == fields_.end()) it = fields_.emplace(key, xio_num(file, 2, record_type, name)).first;
  return it->second;
}

bool arAgeBalances::Start() {
  const unsigned short id = task_.ID();
  const qvMainApp* app = QVGetApp();
  // Slot 1 is filled by Print's xm_put_options from the same member, so the type and size on both
  // sides must stay equal.
  if (app && (app->InBackground() || app->MacroStatus() == QV_MACRO_REPLAY))
    xm_get_options(id, 1, sizeof ageing_date_, &ageing_date_);
  short status = 0;
  master_file_ = ar_open_entry_file(AR_OPEN_MASTER_FILE, static_cast<short>(id), 0, 0, &status);
  // The assignment is also the return value. The caller then frees the object, and the destructor
  // closes whatever has been opened so far.
  if (status != 0 || master_file_ <= 0) return ok_ = false;
  {
    arSettings settings(master_file_);
    if (settings.AttachColumns(false) != XIO_OK) {
      error_ = kMasterCorrupt;
      return ok_ = false;
    }
    method_ = settings.SAGEDOM.Get();
    // snprintf cuts a name that is too long and still ends it with a zero. The default design is
    // taken when the settings name none.
    std::snprintf(design_name_, sizeof design_name_, "%s",
                  settings.SAGEDSN.Get().empty() ? kDefaultDesign : settings.SAGEDSN.Get().c_str());
  }
  activity_file_ = ar_open_entry_file(AR_OPEN_ACTIVITY_FILE, static_cast<short>(id), 1, 0, &status);
  if (status != 0 || activity_file_ <= 0) return ok_ = false;
  if (interactive()) {
    // A set flag skips the question and makes RunHub show the HUBMSG panel. Otherwise the question
    // is put only if the "art" file exists, and any answer but OK cancels the run.
    xc_file_control_def control{};
    std::strcpy(control.code, "ART");
    if (xc_get_file_control_def(&control) == 0 && control.flag != 0) {
      control_mark_ = true;
    } else if (xio_file_exists("art", 1) &&
               wklRCString().Display(XW_MSG_OK_CANCEL, 10360) != XW_ANSWER_OK) {
      cancelled_ = true;
      return ok_ = false;
    }
  }
  // Must run before the name is copied into design_def_. That copy takes sizeof design_def_.name
  // bytes, so design_name_ may not be the shorter of the two.
  wklValidateDesignNameAndAddPath(design_name_, 1);
  design_def_.task = static_cast<short>(id);
  design_def_.files[0] = master_file_;
  std::strcpy(design_def_.codes[0], "ARM");
  std::memcpy(design_def_.name, design_name_, sizeof design_def_.name);
  design_ = tr_init_design(&design_def_);
  if (!ValidateDesign()) return ok_ = false;
  return true;
}

// Called at the start and again before printing. error_ must be kNoError on entry, because the
// check with a user takes any code found there as a refusal.
bool arAgeBalances::ValidateDesign() {
  if (!design_) {
    error_ = kDesignRefused;
    // Missing, a folder, empty or not a design: the user chooses another (the log says why).
    if (interactive()) wklRCString().Display(XW_MSG_STOP, 10361, wklStripReportPathFromFilename(design_name_));
    return false;
  }
  // With a user: a design the customer record does not drive, or not in customer order, is
  // named to the user (a design over another file included) before the platform's own check.
  if (interactive()) {
    tr_design_info info{};
    tr_get_design_def(design_, &info);
    if (tr_record_exists(design_, "ARM", kCustomer, 1) != 1) error_ = kNotDriving;
    else if (info.key != 0) error_ = kSortOrder;
    if (error_ != kNoError) {
      wklRCString().Display(XW_MSG_STOP, 10351, wklStripReportPathFromFilename(design_name_), "<300>", "<300> id");
      return false;
    }
  }
  if (!tr_validate_design(design_, &design_def_)) {
    error_ = kDesignRefused;
    return false;
  }
  return true;
}

void arAgeBalances::RunHub() {
  SetStage(Stage::Ready);
  xh_hub_def hub = ar_processing_hub(task_, "Age Receivable Balances", this);
  hub.title = "Age Receivable Balances";
  hub.noun = "ageing receivables";
  hub.report_noun = "ageing report";
  hub.library = "AGE";
  hub.panel = control_mark_ ? "HUBMSG" : "HUB";
  hub.ranges = xr_init_ranges(master_file_, kCustomer, kPrimaryKey, "CUST", 1);
  hub.conditions_file = master_file_;
  hub.conditions_record_type = kCustomer;
  hub.run = ar_age_print;
  hub.end = ar_age_done;
  hub.dialog = ar_age_dialog;
  // When a background run is allowed, the two files are registered for it here, and Print later
  // saves the ageing date in place of ageing.
  task_.InitBackground();
  if (task_.AllowBackground()) {
    xm_add_file(task_.ID(), master_file_, 1120);
    xm_add_file(task_.ID(), activity_file_, 1111);
  }
  // Kept in a local because the hub receives its definition by pointer. 0 means no ranges, which
  // AgeCustomers takes as all customers.
  const short ranges = hub.ranges;
  // The end callback frees the working object: nothing of it is used after the hub.
  xh_process_hub(&hub);
  if (ranges) xr_term_ranges(ranges);
}

// Step 1 fills in a proposed date; any other step checks and stores the user's. Returning 0
// rejects the entry and leaves ageing_date_ unchanged.
short arAgeBalances::Dialog(short window, short step) {
  x_value_def value{};
  if (step == 1) {
    xd_get_date(&value.date);
    xw_put_field(window, AR_AGE_FIELD_DATE, &value);
    return 1;
  }
  xw_get_field(window, AR_AGE_FIELD_DATE, &value);
  if (xd_empty_date(value.date)) {
    error_ = kRequired;
    wklRCString().Display(XW_MSG_STATUS, 10350);
    // Reset at once, or the design check in Print would refuse a valid design because of this
    // code.
    error_ = kNoError;
    return 0;
  }
  ageing_date_ = value.date;
  return 1;
}

// ok_ is cleared even for a code without a message. first_error_ turns false only when a line is
// printed, which also tells Print to start the report on a new page.
void arAgeBalances::ReportError(short printer, const std::string& customer) {
  const ErrorLine line = error_line(error_);
  if (line.stops) ok_ = false;
  if (line.message != 0) {
    if (first_error_) {
      xp_wr_line(printer, 1, "", 0);
      xp_wr_line(printer, 1, "ERRORS ENCOUNTERED", 0);
      first_error_ = false;
    }
    std::string text = wklRCString().Get(line.message, "<300>", customer, "<300>");
    if (error_ == kNotPosted && text.size() > 80) text.resize(80);
    xp_wr_line(printer, 1, text.c_str(), 0);
  }
  error_ = kNoError;
}

void arAgeBalances::AgeCustomer(const std::string& customer, const arAgePeriods& periods) {
  const short m = master_file_, a = activity_file_;
  xio_clr_record(m, kTotals);
  x_value_def key{};
  x_set_alpha(key, customer);
  xio_put_field(m, kTotals, Field(m, kTotals, "CTCUST"), &key);
  // Once this read succeeds, every way out goes through xio_unlock_record; a failed read returns
  // before anything is changed.
  const short read = xio_rd_record(m, kTotals, kPrimaryKey, 1);
  if (read != XIO_OK) {
    error_ = read == XIO_LOCKED ? kInUse : read == XIO_NO_RECORD ? kNotPosted : kTotalsCorrupt;
    return;
  }
  // The customer's items, each with its activity, in one joined read: the posted activity of
  // the items aged goes into the item's bucket.
  const short type_field = Field(a, kStatus, "STYPE"), date_field = Field(a, kStatus, "SDATE"),
              due_field = Field(a, kStatus, "SDUEDAT"), activity_type = Field(a, kActivity, "ATYPE"),
              activity_status = Field(a, kActivity, "ASTAT");
  const short amounts[] = {Field(a, kActivity, "AAMT"), Field(a, kActivity, "ARETHLD"), Field(a, kActivity, "ARETBLD"),
                           Field(a, kActivity, "APPAMT")};
  // Slot 0 collects amounts whose item has no period, and it is never written to the record.
  double buckets[7] = {};
  bool aged = false;
  bool ageable = false;
  short item_bucket = 0;
  xio_clr_record(a, kStatus);
  xio_put_field(a, kStatus, Field(a, kStatus, "SCUST"), &key);
  xio_joined_read row{};
  for (short s = xio_join_first(a, kStatus, kPrimaryKey, 1, kActivity, kPrimaryKey, &row);
       s != XIO_END && s != XIO_EMPTY; s = xio_join_next(a, kStatus, &row)) {
    // row.item tells which side of the join failed. The break leads to the exit that unlocks the
    // totals without writing them.
    if (s != XIO_OK) {
      error_ = row.item ? kActivityCorrupt : kStatusCorrupt;
      break;
    }
    // row.record marks the row that brings in a new item. ageable and item_bucket then hold for
    // its further activity rows, so the item's type and dates are read once.
    if (row.record) {
      const auto type = static_cast<short>(field_value(a, kStatus, type_field).number);
      ageable = type != kPrepaymentItem && type != kUnappliedItem;
      if (ageable)
        item_bucket = periods.Bucket(field_value(a, kStatus, date_field).date, field_value(a, kStatus, due_field).date);
    }
    // Skips the rows of prepayment and unapplied items, and items that have no activity.
    if (!ageable || !row.item) continue;
    const auto type = static_cast<short>(field_value(a, kActivity, activity_type).number);
    if (field_value(a, kActivity, activity_status).number != kActivityPosted || type == kReleasedRetainage ||
        type == kReleasedTaxRetainage)
      continue;
    aged = true;
    // The four amounts are added with their signs as stored: 100, 10, 5 and 0 raise the bucket by
    // 115.
    for (short amount : amounts) buckets[item_bucket] += field_value(a, kActivity, amount).number;
  }
  if (error_ != kNoError) {
    xio_unlock_record(m, kTotals);
    return;
  }
  // All six fields are written, zeros included, so amounts from an earlier ageing do not remain in
  // a period that is now empty.
  for (short bucket = 1; bucket <= 6; ++bucket) put_number(m, kTotals, Field(m, kTotals, kBucketFields[bucket]), buckets[bucket]);
  put_date(m, kTotals, Field(m, kTotals, "CTLADT"), ageing_date_);
  // The average moves only if some posted activity was counted. With 3 calculations, an average of
  // 200 and a receivable of 400, the new average is (200 * 3 + 400) / 4 = 250 and the count
  // becomes 4. With a count of 0, the receivable itself becomes the average.
  if (aged) {
    const double n = field_value(m, kTotals, Field(m, kTotals, "CTCALCS")).number;
    const double average = field_value(m, kTotals, Field(m, kTotals, "CTAOBAL")).number;
    const double receivable = field_value(m, kTotals, Field(m, kTotals, "CTARTOT")).number;
    put_number(m, kTotals, Field(m, kTotals, "CTCALCS"), n + 1);
    put_number(m, kTotals, Field(m, kTotals, "CTAOBAL"), zc_round((average * n + receivable) / (n + 1)));
  }
  if (xio_rep_record(m, kTotals) != XIO_OK) error_ = kTotalsCorrupt;
  xio_unlock_record(m, kTotals);
}

// Runs inside the caller's transaction, so a later rollback takes the date back too. Set alone
// does not store it; UpdateHeader does.
bool arAgeBalances::WriteAgeingDate() {
  arSettings settings(master_file_);
  if (settings.AttachColumns(true) != XIO_OK) return false;
  settings.SAGEDAT.Set(ageing_date_);
  return settings.UpdateHeader() == XIO_OK;
}

bool arAgeBalances::AgeCustomers(short ranges, short conditions, short printer) {
  const short m = master_file_;
  // A run without windows takes the date its interactive run saved; without one nothing is
  // aged, rather than every bucket emptied under an empty date.
  if (xd_empty_date(ageing_date_)) {
    xp_wr_line(printer, 1, wklRCString().Get(10350).c_str(), 0);
    return ok_ = false;
  }
  if (xio_start_transaction() != XIO_OK) {
    // Ageing is all or nothing: without a transaction it does not start.
    xp_wr_line(printer, 1, "The balances cannot be aged now: another user's work holds the files.", 0);
    return ok_ = false;
  }
  const arAgePeriods periods(m, ageing_date_);
  // The items and their activity are read, never written back: only what the buckets take.
  const qvioFieldReads item_fields(activity_file_, kStatus, {"SDUEDAT"});
  const qvioFieldReads activity_fields(activity_file_, kActivity,
                                       {"ATYPE", "ASTAT", "AAMT", "ARETHLD", "ARETBLD", "APPAMT"});
  long customers = 0;
  // Counts the whole file, without ranges or conditions, so progress over a few ranges may end
  // short of the total. A read error just ends the count; the main loop deals with it.
  for (short r = xio_rd_first(m, kCustomer, kPrimaryKey, 0); r == XIO_OK; r = xio_rd_next(m, kCustomer, kPrimaryKey, 0))
    ++customers;
  wklPercentageComplete progress(&task_, "Ageing receivable balances", customers);
  const short cust = Field(m, kCustomer, "CUST");
  bool stopped = false;
  // Runs once per range, or a single time without ranges, when the break at the bottom ends it.
  while (!stopped && (ranges == 0 || xr_next_range(ranges) == 0)) {
    // The range's customers are read first, then aged: no write comes between their reads, which
    // go on reading ahead.
    struct Chosen {
      std::string customer;
      bool meets;
    };
    std::vector<Chosen> chosen;
    bool corrupt = false;
    // With the buffer cleared, a run without ranges starts at the lowest key; otherwise the
    // range's start is put in as the key.
    xio_clr_record(m, kCustomer);
    if (ranges) xio_put_text(m, kCustomer, cust, xr_range_start(ranges, 1));
    for (short read = xio_rd_ge(m, kCustomer, kPrimaryKey, 0); read != XIO_END && read != XIO_EMPTY;
         read = xio_rd_next(m, kCustomer, kPrimaryKey, 0)) {
      if (read != XIO_OK) {
        corrupt = true;
        break;
      }
      // Customers come in key order, so the first one outside the range ends it. The conditions
      // are tested now, while the customer's record is in the buffer, and those that fail are kept
      // so that progress still counts them.
      if (ranges && xr_in_ranges(ranges) != 1) break;
      chosen.push_back({field_value(m, kCustomer, cust).alpha,
                        conditions == 0 || xc_meets_conditions(conditions, m, kCustomer) == 1});
    }
    for (const Chosen& c : chosen) {
      if (xp_status(printer) != XP_READY || task_.Status() == QV_STATUS_CANCELLED) {
        stopped = true;
        break;
      }
      if (c.meets) {
        AgeCustomer(c.customer, periods);
        if (error_ != kNoError) ReportError(printer, c.customer);
        x_stop_point("customer", "AR_AGE_STOP_AT", "AR_AGE_STOP_FD");
        // ReportError clears ok_ only for errors that stop the run; after the others the loop goes
        // on to the next customer.
        if (!ok_) {
          stopped = true;
          break;
        }
      }
      if (!progress.Advance()) {
        stopped = true;
        break;
      }
    }
    // Reported only after the customers read before the bad record have been aged, so their own
    // errors are listed first.
    if (!stopped && corrupt) {
      error_ = kCustomerCorrupt;
      ReportError(printer);
      stopped = true;
    }
    if (ranges == 0) break;
  }
  // A failure here is listed but does not stop the run: the aged balances are still committed.
  if (!stopped && !WriteAgeingDate()) {
    error_ = kSettingsInUse;
    ReportError(printer);
  }
  if (stopped) {
    xio_rollback_transaction();
    return ok_ = false;
  }
  x_stop_point("commit", "AR_AGE_STOP_AT", "AR_AGE_STOP_FD");
  if (xio_commit_transaction() != XIO_OK) return ok_ = false;
  return true;
}

short arAgeBalances::Print(xh_print_def* print) {
  SetStage(Stage::Ageing);
  const unsigned short id = task_.ID();
  const short printer = print->printer;
  if (!design_) design_ = tr_init_design(&design_def_);
  const bool valid = ValidateDesign();
  // Ageing comes before printing so that the report shows the new balances.
  if (!task_.AllowBackground() && valid) {
    AgeCustomers(print->ranges, print->conditions, printer);
    if (!first_error_ && ok_) {
      // The report starts on a page of its own after the errors.
      xp_new_page(printer);
      xp_set_num_columns(printer, XP_WIDE);
    }
  }
  if (valid && ok_ && !task_.AllowBackground()) {
    // Ageing has stepped through the ranges with xr_next_range, so they are set back for the
    // report.
    if (print->ranges) xr_reset_ranges(print->ranges);
    design_def_.printer = printer;
    design_def_.ranges = print->ranges;
    tr_print_design(design_, &design_def_);
  }
  tr_term_design(design_);
  // Zeroed so that the destructor does not end the design a second time.
  design_ = 0;
  if (!valid) ok_ = false;
  // The background run ages on the date of this run.
  if (task_.AllowBackground()) xm_put_options(id, 1, sizeof ageing_date_, 0, &ageing_date_);
  return xp_status(printer) == XP_READY ? 0 : 1;
}

// The hub's failure is added to the result before Free, which must be the last statement.
void arAgeBalances::End(short hub_result) {
  if (hub_result == XH_FAILED) ok_ = false;
  Free();
}

// The hub knows the object only as a void pointer. The cast holds because RunHub passes this, an
// arAgeBalances, to ar_processing_hub.
short ar_age_dialog(void* ageing, short window, short step) {
  return static_cast<arAgeBalances*>(ageing)->Dialog(window, step);
}
short ar_age_print(void* ageing, xh_print_def* print) { return static_cast<arAgeBalances*>(ageing)->Print(print); }
void ar_age_done(void* ageing, short hub_result) { static_cast<arAgeBalances*>(ageing)->End(hub_result); }

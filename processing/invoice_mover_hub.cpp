// The tasks of the move, the processing hub they run and the "cutoffs" panel beside it.
#include <cstdio>

#include "app/application.h"
#include "app/messages.h"
#include "platform/framework/application.h"
#include "platform/framework/options.h"
#include "platform/framework/task.h"
#include "platform/base/date.h"
#include "platform/print/hub.h"
#include "platform/print/printer.h"
#include "platform/print/ranges.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"
#include "platform/ui/model.h"
#include "platform/ui/window.h"
#include "processing/invoice_mover.h"
#include "processing/tasks.h"

namespace {

constexpr int kMsgBeginAfterEnd = 10800;
// The numbers of the two dates and the clean up field on the cutoffs panel. CutoffsEvent and
// TakeCutoffs use them both to read the fields and to place the focus.
constexpr short kBeginField = 1, kEndField = 2, kCleanUpField = 3;
constexpr short kOkButton = 3;

// The window's data is the mover that HubDialog passes when it displays the panel; while there is
// none, a message is answered with 1 and nothing else happens. Building the panel sets only the
// clean up field, to 1. An empty date field needs no default here, because TakeCutoffs then keeps
// the mover's own date.
short cutoffs_proc(short window, short message, short field, short type, short id, long, long) {
  auto* mover = static_cast<arInvoiceMover*>(xw_get_data(window));
  if (!mover) return 1;
  switch (message) {
    case XW_MSG_BUILT: {
      x_value_def yes{};
      yes.number = 1;
      xw_put_field(window, kCleanUpField, &yes);
      xw_wr_panel(window);
      xw_set_active_field(window, kBeginField);
      return 1;
    }
    case XW_MSG_FIELD_EVENT: return mover->CutoffsEvent(window, field, type, id);
    default: return 1;
  }
}

// The hub knows its working object only as a plain pointer, so this callback and the two below
// cast it back. That holds as long as RunHub sets the context to the mover itself.
short hub_dialog(void* context, short window, short step) {
  return static_cast<arInvoiceMover*>(context)->HubDialog(window, step);
}

short hub_run(void* context, xh_print_def* print) {
  return static_cast<arInvoiceMover*>(context)->RunFromHub(print->printer, print->ranges, print->conditions);
}

void hub_end(void* context, short result) { static_cast<arInvoiceMover*>(context)->Finish(result); }

}  // namespace

void MoveInvCurrentHistoryTask::Start() { ar_start_invoice_move(*this, arMoveDirection::CurrentToHistory); }

void MoveInvHistoryCurrentTask::Start() { ar_start_invoice_move(*this, arMoveDirection::HistoryToCurrent); }

// The mover lives on the heap and deletes itself in Finish, which a failed set-up calls directly
// and a hub run reaches through hub_end. The pointer is dead after either branch.
void ar_start_invoice_move(qvTask& task, arMoveDirection direction) {
  auto* mover = new arInvoiceMover(task, direction);
  // Both free the mover.
  if (mover->SetUp()) mover->RunHub();
  else mover->Finish(XH_FAILED);
  xw_refresh();
}

// What a run saves for its background run and reads back there: X(option, member).
#define AR_MOVE_RUN_OPTIONS(X) \
  X(1, begin_) \
  X(2, end_) \
  X(3, clean_up_)

// Each member is stored as its raw bytes under its number in the list above. LoadOptions walks the
// same list, so a member added there is both saved and loaded, while a changed number or type no
// longer matches options already stored.
void arInvoiceMover::SaveOptions() {
#define AR_SAVE_OPTION(number, member) xm_put_options(task_.ID(), number, sizeof member, 0, &member);
  AR_MOVE_RUN_OPTIONS(AR_SAVE_OPTION)
#undef AR_SAVE_OPTION
}

void arInvoiceMover::LoadOptions() {
#define AR_LOAD_OPTION(number, member) xm_get_options(task_.ID(), number, sizeof member, &member);
  AR_MOVE_RUN_OPTIONS(AR_LOAD_OPTION)
#undef AR_LOAD_OPTION
}

// The ranges and the conditions both work on record type 1 of the source activity file. The ranges
// are kept in a member because Finish releases them after the hub has ended.
void arInvoiceMover::RunHub() {
  const short id = static_cast<short>(task_.ID());
  ranges_ = xr_init_ranges(files_.source_activity, 1, 0, AR_MOVE_RANGE_FIELDS, 1);
  xh_hub_def hub;
  hub.screen_file = ar_application() ? ar_application()->ScreenFile().Handle() : 0;
  hub.library = "MVINV";
  hub.panel = "HUB";
  hub.conditions_file = files_.source_activity;
  hub.conditions_record_type = 1;
  hub.title = wklRepTermCode("<306F> move");
  hub.noun = "move";
  hub.report_noun = "move report";
  hub.application_id = id;
  hub.task = task_.Name();
  std::snprintf(hub.setup.title, sizeof hub.setup.title, "%s", wklRepTermCode("Move <306IP> Report").c_str());
  hub.setup.preferences = static_cast<unsigned short>(xp_get_preferences(0) | 0x41);
  hub.setup.columns = XP_WIDE;
  hub.run = hub_run;
  hub.end = hub_end;
  hub.dialog = hub_dialog;
  hub.ranges = ranges_;
  hub.context = this;
  // This comes before the hub because RunFromHub, called from within it, asks the task whether
  // background work is allowed.
  if (!ar_runs_without_windows()) task_.InitBackground();
  // The end callback frees the mover: nothing of it is used after the hub.
  xh_process_hub(&hub);
}

// Step 1 displays the cutoffs panel and answers whether that worked. The other steps check the
// entries: 1 accepts them, 0 refuses them after the focus has gone to the field to correct.
short arInvoiceMover::HubDialog(short window, short step) {
  if (step == 1) {
    // The range is over customers: its labels name them in the company's terms.
    for (const short field : {XH_FIELD_FROM, XH_FIELD_TO}) wklExpandTextForField(window, field, 0);
    const short screen = ar_application() ? ar_application()->ScreenFile().Handle() : 0;
    // Read before the panel is displayed, so that the panel is made active below only if some
    // window was active beforehand.
    const short hub = xw_active_window();
    cutoffs_window_ = xw_display_panel(screen, "MVINV", "cutoffs", static_cast<short>(task_.ID()), cutoffs_proc, this);
    // The dates go with the hub, in its window.
    if (cutoffs_window_) xw_draw_in(cutoffs_window_, window);
    if (hub) xw_set_active_window(cutoffs_window_);
    return cutoffs_window_ != 0;
  }
  const short failing = xw_edit_panel(cutoffs_window_);
  if (failing != 0) {
    xw_set_active_window(cutoffs_window_);
    xw_set_active_field(cutoffs_window_, failing);
    return 0;
  }
  if (TakeCutoffs(cutoffs_window_)) return 1;
  xw_set_active_window(cutoffs_window_);
  xw_set_active_field(cutoffs_window_, kBeginField);
  return 0;
}

// Tab and Enter check just the current field, the OK button checks the whole panel, and other
// events go straight on to TakeCutoffs. After a refusal there the focus stays on a date field, or
// goes to the begin date when the event came from elsewhere: field 2 stays at 2, field 3 goes to
// 1.
short arInvoiceMover::CutoffsEvent(short window, short field, short type, short id) {
  short failing = 0;
  if (type == XW_EVENT_KEY && (id == XW_KEY_TAB || id == XW_KEY_ENTER)) failing = xw_edit_fields(window, field, field);
  else if (type == XW_EVENT_BUTTON && id == kOkButton) failing = xw_edit_panel(window);
  if (failing != 0) {
    xw_set_active_field(window, failing);
    return 0;
  }
  if (TakeCutoffs(window)) return 1;
  xw_set_active_field(window, field == kBeginField || field == kEndField ? field : kBeginField);
  return 0;
}

bool arInvoiceMover::TakeCutoffs(short window) {
  x_value_def begin{}, end{}, clean_up{};
  xw_get_field(window, kBeginField, &begin);
  xw_get_field(window, kEndField, &end);
  xw_get_field(window, kCleanUpField, &clean_up);
  // An empty field stands for the cutoff the mover already holds, so clearing a date does not
  // remove it.
  const x_date_type first = xd_empty_date(begin.date) ? begin_ : begin.date;
  const x_date_type last = xd_empty_date(end.date) ? end_ : end.date;
  // Equal dates pass: 5 March to 5 March compares as 0, while 6 March to 5 March shows the message
  // and stores nothing. With either side still empty there is nothing to compare.
  if (!xd_empty_date(first) && !xd_empty_date(last) && xd_compare_dates(&first, &last) > 0) {
    wklRCString().Display(XW_MSG_STOP, kMsgBeginAfterEnd);
    return false;
  }
  SetCutoffs(first, last, clean_up.number != 0);
  return true;
}

// When background work is allowed this run only saves the options and moves nothing. Otherwise it
// loads them and moves at once.
short arInvoiceMover::RunFromHub(short printer, short ranges, short conditions) {
  // The background run moves, with the options saved here.
  if (task_.AllowBackground()) {
    SaveOptions();
    return 0;
  }
  const short macro = QVGetApp() ? QVGetApp()->MacroStatus() : 0;
  if (macro != QV_MACRO_NONE && macro != QV_MACRO_REPLAY) return 0;
  LoadOptions();
  Run(printer, ranges, conditions);
  // The answer tells only whether the printer is still ready.
  return xp_status(printer) == XP_READY ? 0 : 1;
}

// Releases what the hub run used and then ends the task; the delete has to stay last. A declined
// move ends as cancelled even if something failed as well. A run still in the set-up stage counts
// as failed, whatever result was passed in.
void arInvoiceMover::Finish(short hub_result) {
  // The panel may already be gone by now, so it is closed only if its window can still be found.
  if (cutoffs_window_ && ui::FindWindow(cutoffs_window_)) xw_cls_window(cutoffs_window_);
  if (ranges_) xr_term_ranges(ranges_);
  // Read before End sets the final status, so a task already marked as failed does not end as
  // succeeded.
  const bool cancelled = task_.Status() == QV_TASK_FAILED;
  const bool failed = hub_result == XH_FAILED || stage_ == Stage::SettingUp;
  CloseFiles();
  task_.End(declined_ ? QV_TASK_CANCELLED : failed || cancelled ? QV_TASK_FAILED : QV_TASK_SUCCEEDED);
  delete this;
}

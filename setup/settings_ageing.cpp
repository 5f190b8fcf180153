/*
 * Runs the panel for ageing basis, method and periods. The callback finds the session, fills the
 * fields from settings_, reacts to edits and, on OK, checks the period starts before storing them.
 * Captions are edited in panel_captions_, a working copy that replaces period_captions_ on saving.
 * There are five periods but four start fields, since the first period has no start of its own.
 */
#include "setup/settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>

#include "app/application.h"
#include "app/binding.h"
#include "app/constants.h"
#include "app/gl_titles.h"
#include "app/messages.h"
#include "app/suite_session.h"
#include "platform/base/date.h"
#include "platform/base/debug.h"
#include "platform/base/fatal.h"
#include "platform/control/control.h"
#include "platform/control/preferences.h"
#include "platform/io/io.h"
#include "platform/print/report_window.h"
#include "platform/text/format.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/interface_setup.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "setup/settings_panels.h"
#include "suite/interfaces/prenamed.h"
#include "suite/interfaces/tx_types.h"

using namespace arsettings;

// --- ageing ---------------------------------------------------------------------------------------

short arSettingsSession::OnAgingPanel(short panel, short message, short field, short key, short button, long, long) {
  arSettingsSession* session = session_of(panel);
  if (!session) return 1;
  switch (message) {
    case XW_MSG_CLOSE_REQUEST: return ar_prompt_save_changes(panel, &session->ageing_changed_, "Aging Settings", field);
    case XW_MSG_BUILT: session->InitAgingPanel(panel); return 1;
    case XW_MSG_VALUE_CHANGING:
      // The flag goes up for any edit, before the method logic below rewrites other fields.
      session->ageing_changed_ = 1;
      session->AgingFieldChanged(panel, field);
      return 1;
    case XW_MSG_FIELD_EVENT:
      if (key != XW_EVENT_BUTTON) return 1;
      if (button == kCancel) return session->FinishPanel(panel, &session->ageing_changed_, false);
      if (button == kOk) {
        // Returning 0 here refuses OK, and nothing has been stored at that point.
        if (!session->CheckAgingPeriods(panel)) return 0;
        session->SaveAgingPanel(panel);
        return session->FinishPanel(panel, &session->ageing_changed_, true);
      }
      return 1;
    default: return 1;
  }
}

void arSettingsSession::InitAgingPanel(short panel) {
  // Starting from a fresh copy drops captions left over from an earlier visit that was cancelled.
  panel_captions_ = period_captions_;
  ShowPeriodLabels(panel);
  ar_fill_combo_from_items(master_file_, xio_num(master_file_, 1, 2, "SAGEBAS"), panel, kAgeBasis);
  ar_fill_combo_from_items(master_file_, xio_num(master_file_, 1, 2, "SAGEDOM"), panel, kAgeMethod);
  xw_draw_box(panel, 11, 5, 25, 151, "Periods");
  xw_disable_button(panel, kList);
  show(panel, kAgeBasis, settings_->SAGEBAS);
  show(panel, kAgeMethod, settings_->SAGEDOM);
  const qvText* texts[] = {&settings_->SDM0, &settings_->SDM1, &settings_->SDM2, &settings_->SDM3, &settings_->SDM4};
  const qvNum<short int>* starts[] = {&settings_->SAP1, &settings_->SAP2, &settings_->SAP3, &settings_->SAP4};
  // Period texts sit on every second field, so period 3 is shown at kFirstPeriodText + 6.
  for (size_t period = 0; period < 5; ++period)
    show(panel, static_cast<short>(kFirstPeriodText + 2 * period), *texts[period]);
  for (size_t period = 0; period < 4; ++period) show(panel, period_start_field(period), *starts[period]);
  show(panel, kLastAgeing, settings_->SAGEDAT);
  // When locked, the basis, method, period starts and last ageing date become read-only, while the
  // period texts can still be edited.
  if (!unlocked_) {
    ar_set_fields_read_only(kAgeBasis, panel, kAgeMethod);
    for (size_t period = 0; period < 4; ++period)
      ar_set_fields_read_only(period_start_field(period), panel, period_start_field(period));
    ar_set_fields_read_only(kLastAgeing, panel, kLastAgeing);
  }
  xw_wr_panel(panel);
  xw_set_active_field(panel, kAgeBasis);
}

void arSettingsSession::ShowPeriodLabels(short panel) {
  for (size_t period = 0; period < 5; ++period) {
    // Period 0 has no start field, so its label goes on the first text field. Period 3 is labelled
    // on start field index 2.
    const short field = period == 0 ? static_cast<short>(kFirstPeriodText) : period_start_field(period - 1);
    const std::string label = panel_captions_[period] + ":";
    xw_chg_title(panel, &field, label.c_str());
  }
}

// Method 2 compares with the second row of defaults and any other value with the first. One
// differing start is enough to return false.
bool arSettingsSession::PeriodsAreDefaults(short panel, short method) const {
  for (size_t period = 0; period < 4; ++period)
    if (number_in(panel, period_start_field(period)) != kPeriodDefaults[method == 2 ? 1 : 0][period]) return false;
  return true;
}

void arSettingsSession::AgingFieldChanged(short panel, short field) {
  // Customized captions block the automatic switch entirely, so neither they nor the starts are
  // overwritten.
  if (!captions_customized_ && field == kAgeMethod) {
    const short method = number_in(panel, kAgeMethod) == 2 ? 2 : 1;
    // The panel is compared with the defaults of the other method, the one being left. Choosing 2
    // tests the starts against method 1 and, if all four match, replaces them with those of method
    // 2; a start the user has altered keeps the whole set as it is.
    if (PeriodsAreDefaults(panel, method == 1 ? 2 : 1)) {
      for (size_t period = 0; period < 4; ++period)
        put_number(panel, period_start_field(period), kPeriodDefaults[method - 1][period]);
      for (size_t period = 0; period < 5; ++period) panel_captions_[period] = default_period_label(method, period);
      ShowPeriodLabels(panel);
    }
  }
  // Text fields lie at even offsets from kFirstPeriodText, up to field 11. Changing one affects
  // wording alone, so it does not bring up the message about existing activity.
  const bool period_text = field >= kFirstPeriodText && field <= 11 && (field - kFirstPeriodText) % 2 == 0;
  if (activity_exists_ && !period_text) wklRCString().Display(XW_MSG_STATUS, kMsgReage);
}

bool arSettingsSession::CheckAgingPeriods(short panel) const {
  // Beginning at 0 forces the first start to be at least 1.
  short before = 0;
  for (size_t period = 0; period < 4; ++period) {
    const short field = period_start_field(period);
    // Equal starts are refused too: 1, 31, 31 stops at the third field, because 31 is not above
    // 31.
    if (number_in(panel, field) <= before)
      return refuse(panel, field, "Each aging period must start after the one before it.");
    before = number_in(panel, field);
  }
  return true;
}

void arSettingsSession::SaveAgingPanel(short panel) {
  store(panel, kAgeBasis, settings_->SAGEBAS);
  store(panel, kAgeMethod, settings_->SAGEDOM);
  // These arrays must list the settings in the same order as InitAgingPanel, or values would move
  // to another period on saving.
  qvText* texts[] = {&settings_->SDM0, &settings_->SDM1, &settings_->SDM2, &settings_->SDM3, &settings_->SDM4};
  qvNum<short int>* starts[] = {&settings_->SAP1, &settings_->SAP2, &settings_->SAP3, &settings_->SAP4};
  for (size_t period = 0; period < 5; ++period)
    store(panel, static_cast<short>(kFirstPeriodText + 2 * period), *texts[period]);
  for (size_t period = 0; period < 4; ++period) store(panel, period_start_field(period), *starts[period]);
  store(panel, kLastAgeing, settings_->SAGEDAT);
  // captions_changed_ is raised just when the captions really differ, so saving other edits does
  // not mark them as changed.
  if (panel_captions_ != period_captions_) {
    period_captions_ = panel_captions_;
    captions_changed_ = 1;
  }
}

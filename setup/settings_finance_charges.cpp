/*
 * Runs the finance charge panel: charge level, minimums, rates, the first period charged and the
 * tax group. The callback finds the session, and building the panel fills it from settings_ and
 * opens the tax file if taxes are in use. CheckFinanceChargeFields serves both single edits and
 * the full check on OK, which must pass before anything is stored. tax_master_file_ is shared by
 * the list, the checks and the open and close methods, and stays open while the panel needs it.
 */
#include "setup/settings.h"

#include <algorithm>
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
#include "setup/setup_fields.h"
#include "suite/interfaces/prenamed.h"
#include "suite/interfaces/tx_types.h"

using namespace arsettings;

// --- finance charges -------------------------------------------------------------------------------

short arSettingsSession::OnFinanceChargePanel(short panel, short message, short field, short key, short button, long,
                                              long) {
  arSettingsSession* session = session_of(panel);
  if (!session) return 1;
  switch (message) {
    case XW_MSG_CLOSE_REQUEST: {
      const std::string name = wklRepTermCode("<311I> Settings");
      return ar_prompt_save_changes(panel, &session->finance_charges_changed_, name.c_str(), field);
    }
    case XW_MSG_BUILT: session->InitFinanceChargePanel(panel); return 1;
    case XW_MSG_FIELD_ENTERED:
      // Listing tax groups needs three things: the cursor on that field, taxes switched on and an
      // open tax file.
      if (field == kTaxGroup && session->settings_->STAXES.Get() && session->tax_master_file_ > 0)
        xw_enable_button(panel, kList);
      else xw_disable_button(panel, kList);
      return 1;
    case XW_MSG_VALUE_CHANGING:
      session->finance_charges_changed_ = 1;
      // These two fields change what else the panel shows, so they are handled at once instead of
      // waiting for OK.
      if (field == kRateType || field == kFirstPeriodCharged) session->CheckFinanceChargeFields(panel, field);
      return 1;
    case XW_MSG_FIELD_EVENT: break;
    default: return 1;
  }
  if (key != XW_EVENT_BUTTON) {
    // The tax group is checked on leaving the field, except when the panel is closing.
    if (field == kTaxGroup && key != XW_EVENT_CLOSE) return session->CheckFinanceChargeFields(panel, kTaxGroup) ? 1 : 0;
    return 1;
  }
  switch (button) {
    case kCancel: {
      const short answer = session->FinishPanel(panel, &session->finance_charges_changed_, false);
      // Null panel data is taken to mean that the panel has gone. If it is still there after
      // Cancel, the tax file stays open for further lookups.
      if (xw_get_data(panel) == nullptr) session->CloseTaxFile();
      return answer;
    }
    case kOk:
      // The check needs the tax file to look up the group, so it must come before CloseTaxFile.
      if (!session->CheckFinanceChargeFields(panel, 0)) return 0;
      session->SaveFinanceChargePanel(panel);
      session->CloseTaxFile();
      return session->FinishPanel(panel, &session->finance_charges_changed_, true);
    case kList:
      if (field == kTaxGroup && session->tax_master_file_ > 0) {
        x_value_def value = field_value(panel, kTaxGroup);
        // A pick marks the panel as changed and moves to the next field.
        if (TX_LIST_TAX_GROUPS(session->task_id_, session->tax_master_file_, &value, kTaxGroup) == 1) {
          session->finance_charges_changed_ = 1;
          ar_activate_next_field(kTaxGroup, panel);
        }
      }
      return 1;
    default: return 1;
  }
}

// Builds the four texts that describe each choice of first period charged. They are cached in
// first_period_texts_, so this has to run before a text is shown.
void arSettingsSession::BuildFirstPeriodTexts() {
  const short starts[] = {settings_->SAP1.Value(), settings_->SAP2.Value(), settings_->SAP3.Value(),
                          settings_->SAP4.Value()};
  const bool days = settings_->SAGEDOM.Get() != 2;
  // A value of 1 or less takes the singular: "1 month", but "2 months".
  const auto unit = [&](int last) { return days ? (last <= 1 ? "day" : "days") : (last <= 1 ? "month" : "months"); };
  char text[20];
  for (size_t period = 0; period < 3; ++period) {
    if (days) {
      // A period in days ends the day before the next one starts. Starts of 1, 31, 61 and 91 give
      // "1-30 days", "31-60 days" and "61-90 days".
      const int last = starts[period + 1] - 1;
      std::snprintf(text, sizeof text, "%d-%d %s", starts[period], last, unit(last));
    } else {
      std::snprintf(text, sizeof text, "%d %s", starts[period], unit(starts[period]));
    }
    first_period_texts_[period] = text;
  }
  // The last period is open-ended and is named by the day or month before it: a start of 91 gives
  // "Over 90 days", and month starts of 1, 2, 3 and 4 end with "Over 3 months".
  const int over = starts[3] - 1;
  std::snprintf(text, sizeof text, "Over %d %s", over, unit(over));
  first_period_texts_[3] = text;
}

void arSettingsSession::InitFinanceChargePanel(short panel) {
  ar_fill_combo_from_items(master_file_, xio_num(master_file_, 1, 2, "SFCGLVL"), panel, kChargeLevel);
  ar_fill_combo_from_items(master_file_, xio_num(master_file_, 1, 2, "SFAPCPD"), panel, kFirstPeriodCharged);
  ar_fill_combo_from_items(master_file_, xio_num(master_file_, 1, 2, "SFCRT"), panel, kRateType);
  xw_draw_box(panel, 19, 3, 27, 91, "Aging");
  xw_draw_box(panel, 3, 92, 13, 158, "Rate");
  xw_disable_button(panel, kList);
  show(panel, kChargeLevel, settings_->SFCGLVL);
  show(panel, kMinimumBalance, settings_->SMINBAL);
  show(panel, kMinimumCharge, settings_->SMINCHG);
  show(panel, kFirstPeriodCharged, settings_->SFAPCPD);
  show(panel, kAgeFinanceCharges, settings_->SAGEFC);
  // Ageing basis and method are put here as text for reference; SaveFinanceChargePanel does not
  // store them.
  put_text(panel, kAgeBasisText, item_text(master_file_, "SAGEBAS", settings_->SAGEBAS.Get()));
  put_text(panel, kAgeMethodText, item_text(master_file_, "SAGEDOM", settings_->SAGEDOM.Get()));
  show(panel, kRateType, settings_->SFCRT);
  const short rate_type = settings_->SFCRT.Get();
  // An amount the rate type does not use is shown as 0, whatever is stored, and OK then saves that
  // 0.
  put_number(panel, kPercentage,
             rate_type == kPercentageRate || rate_type == kBothRates ? settings_->SFCPERC.Get() : 0);
  put_number(panel, kFlatAmount, rate_type == kFlatRate || rate_type == kBothRates ? settings_->SFCFLAT.Get() : 0);
  if (rate_type == kNoRate || rate_type == kFlatRate) disable_field(panel, kPercentage);
  if (rate_type == kNoRate || rate_type == kPercentageRate) disable_field(panel, kFlatAmount);
  BuildFirstPeriodTexts();
  const short first = settings_->SFAPCPD.Get();
  // The choice counts from 1 and the array from 0, so 1 to 4 map to elements 0 to 3. Any other
  // value shows an empty text instead of reading outside the array.
  put_text(panel, kFirstPeriodChargedText, first >= 1 && first <= 4 ? first_period_texts_[first - 1] : "");
  show(panel, kTaxGroup, settings_->SFCTAXG);
  show(panel, kChargeOnTax, settings_->SFCTAX);
  show(panel, kChargeOnFinanceCharges, settings_->SFCINFC);
  if (settings_->STAXES.Get()) {
    // A file that is already open is reused, so building the panel again does not open a second
    // one.
    if (tax_master_file_ == 0) OpenTaxFile();
  } else {
    // With taxes off both tax fields are emptied as well as disabled, so pressing OK stores them
    // in that state.
    clear_and_disable(panel, kTaxGroup);
    clear_and_disable(panel, kChargeOnTax);
  }
  xw_wr_panel(panel);
  // Once a finance charge date is recorded, the charge level is fixed unless the session is
  // unlocked. The cursor then starts on the next usable field, since the level is disabled.
  if (!xd_empty_date(settings_->SFCDATE.Get()) && !unlocked_) {
    disable_field(panel, kChargeLevel);
    xw_set_active_field(panel, kMinimumBalance);
  } else {
    xw_set_active_field(panel, kChargeLevel);
  }
}

void arSettingsSession::OpenTaxFile() {
  arFileOpenRequest request{};
  request.command_id = task_id_;
  request.read_write = 1;
  // Lookups test this value for being above zero, so a file that did not open leaves the tax group
  // unchecked instead of blocking the panel.
  tax_master_file_ = ar_opened_file(TX_OPEN_MASTER_FILE(&request, 0, 0), request);
}

void arSettingsSession::CloseTaxFile() {
  if (tax_master_file_ > 0) xio_cls_file(tax_master_file_);
  // Resetting to 0 makes a second call harmless and lets the next InitFinanceChargePanel open the
  // file again.
  tax_master_file_ = 0;
}

// The kind is a field number when one field is to be handled, or 0 for the complete check made by
// OK.
bool arSettingsSession::CheckFinanceChargeFields(short panel, short kind) {
  switch (kind) {
    case kRateType: {
      const short rate_type = number_in(panel, kRateType);
      const bool percentage = rate_type == kPercentageRate || rate_type == kBothRates;
      const bool flat = rate_type == kFlatRate || rate_type == kBothRates;
      if (percentage) enable_field(panel, kPercentage);
      else {
        // The unused rate is zeroed before it is disabled, so changing from both rates to the flat
        // rate leaves no percentage to be saved.
        put_number(panel, kPercentage, 0);
        disable_field(panel, kPercentage);
      }
      if (flat) enable_field(panel, kFlatAmount);
      else {
        put_number(panel, kFlatAmount, 0);
        disable_field(panel, kFlatAmount);
      }
      return true;
    }
    case kFirstPeriodCharged: {
      const short first = number_in(panel, kFirstPeriodCharged);
      put_text(panel, kFirstPeriodChargedText, first >= 1 && first <= 4 ? first_period_texts_[first - 1] : "");
      return true;
    }
    case kTaxGroup: {
      // Without an open tax file the group cannot be looked up and is accepted as typed.
      if (tax_master_file_ <= 0) return true;
      txRequest request{};
      request.command_id = task_id_;
      request.tax_file = tax_master_file_;
      const short answer = TX_VALID_TAX_GROUP(&request, panel, kTaxGroup, 1);
      if (!(answer & TX_VALID)) return false;
      // For a group that was found, the id is read from the tax record and put on the panel, so
      // the stored spelling replaces the typed one.
      if (answer & TX_FOUND) {
        x_value_def group;
        x_clear_value(group);
        xio_get_field(tax_master_file_, 2, xio_num(tax_master_file_, 2, 2, "GROUP"), &group);
        put_value(panel, kTaxGroup, group);
      }
      return true;
    }
    default: break;
  }
  // OK: what is required, what must not be negative, and a known tax group.
  const bool percentage_on = ar_field_is_enterable(panel, kPercentage);
  const bool flat_on = ar_field_is_enterable(panel, kFlatAmount);
  short missing = 0;
  // Just enterable fields can be missing, so a flat rate is not refused for its zero percentage.
  // The first gap wins: with both rates in use, a percentage of 0 and a flat amount of 5 is
  // refused at the percentage.
  if (percentage_on && field_value(panel, kPercentage).number == 0) missing = kPercentage;
  else if (flat_on && field_value(panel, kFlatAmount).number == 0) missing = kFlatAmount;
  else if (ar_field_is_enterable(panel, kTaxGroup) && is_empty(panel, kTaxGroup)) missing = kTaxGroup;
  if (missing) return refuse(panel, missing, "Required field is missing.");
  // The minimums may be 0, but none of these four amounts may be below it.
  for (short field : {kMinimumBalance, kMinimumCharge, kPercentage, kFlatAmount})
    if (field_value(panel, field).number < 0) return refuse(panel, field, "The value cannot be negative.");
  // Exactly 100 percent is allowed, since the comparison refuses just what lies above it.
  if (field_value(panel, kPercentage).number > XW_RATE_WHOLE)
    return refuse(panel, kPercentage, "The percentage cannot be over 100.");
  // This call enters the tax group case and returns from there, so it goes no deeper than one
  // level. That case does not move the cursor itself, which is why it is done here.
  if (ar_field_is_enterable(panel, kTaxGroup) && tax_master_file_ > 0 && !CheckFinanceChargeFields(panel, kTaxGroup)) {
    xw_set_active_field(panel, kTaxGroup);
    return false;
  }
  return true;
}

// Stores without checking, so the caller must have passed the full check first.
void arSettingsSession::SaveFinanceChargePanel(short panel) {
  store(panel, kChargeLevel, settings_->SFCGLVL);
  store(panel, kMinimumBalance, settings_->SMINBAL);
  store(panel, kMinimumCharge, settings_->SMINCHG);
  store(panel, kFirstPeriodCharged, settings_->SFAPCPD);
  store(panel, kAgeFinanceCharges, settings_->SAGEFC);
  store(panel, kRateType, settings_->SFCRT);
  store(panel, kPercentage, settings_->SFCPERC);
  store(panel, kFlatAmount, settings_->SFCFLAT);
  store(panel, kTaxGroup, settings_->SFCTAXG);
  store(panel, kChargeOnTax, settings_->SFCTAX);
  store(panel, kChargeOnFinanceCharges, settings_->SFCINFC);
}

/*
 * Runs the panel for invoice, draw and adjustment numbering, cash entry and the default bank. The
 * callback finds the session, fills the panel from settings_, keeps dependent fields in step with
 * the choices they hang on, and stores everything after OK has passed the bank and prefix checks.
 * The draw numbering choice goes through the draw_numbering_ object instead of the plain field
 * helpers, and bank checks and the bank list work just when cm_bank_ is set.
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

// --- entry ---------------------------------------------------------------------------------------

short arSettingsSession::OnEntryPanel(short panel, short message, short field, short key, short button, long, long) {
  arSettingsSession* session = session_of(panel);
  if (!session) return 1;
  switch (message) {
    case XW_MSG_CLOSE_REQUEST: return ar_prompt_save_changes(panel, &session->entry_changed_, "Entry Info", field);
    case XW_MSG_BUILT: session->InitEntryPanel(panel); return 1;
    case XW_MSG_FIELD_ENTERED:
      // The list button serves the bank field alone, so entering any other field turns it off.
      if (field == kBank && session->cm_bank_) xw_enable_button(panel, kList);
      else xw_disable_button(panel, kList);
      return 1;
    case XW_MSG_VALUE_CHANGING:
      session->entry_changed_ = 1;
      // These three choices decide whether other fields can be entered; other edits need no
      // refresh.
      if (field == kDuplicateInvoices || field == kDrawNumbering || field == kAdjustmentNumbering)
        session->UpdateEntryDependents(panel);
      return 1;
    case XW_MSG_FIELD_EVENT: break;
    default: return 1;
  }
  if (key != XW_EVENT_BUTTON) {
    // The bank is checked on leaving its field, but not on a close event, so an unknown bank does
    // not stop the panel from closing.
    if (field == kBank && key != XW_EVENT_CLOSE) return session->ValidateBank(panel, kBank) ? 1 : 0;
    return 1;
  }
  switch (button) {
    case kCancel: return session->FinishPanel(panel, &session->entry_changed_, false);
    case kOk:
      // Both checks come before SaveEntryPanel, so a refusal leaves settings_ unchanged.
      if (!session->ValidateBank(panel, 0) || !session->CheckEntryFields(panel)) return 0;
      session->SaveEntryPanel(panel);
      return session->FinishPanel(panel, &session->entry_changed_, true);
    case kList:
      if (field == kBank && session->cm_bank_ && session->cm_bank_->List(1, kBank, "", 0)) {
        session->entry_changed_ = 1;
        // The result is ignored here; the call is made to bring the name beside the field in line
        // with the picked bank.
        session->ValidateBank(panel, kBank);
      }
      return 1;
    default: return 1;
  }
}

void arSettingsSession::InitEntryPanel(short panel) {
  draw_numbering_.Init(master_file_, "SDRWNUM", panel, kDrawNumbering, nullptr, 0);
  if (!billing_installed_) {
    // Unnamed array elements become zero. The exclusion has to be set before Fill, which builds
    // the choices.
    const short excluded[AR_COMBO_EXCLUSIONS] = {kDrawFromBilling};
    draw_numbering_.SetExcluded(excluded);
    // Without billing the field is hidden, yet it is still loaded below and stored on OK.
    change_field(panel, kBillingChanges, [](xw_field_def& def) { def.hidden = 1; });
  }
  if (!service_management_linked_) change_field(panel, kServiceChanges, [](xw_field_def& def) { def.hidden = 1; });
  draw_numbering_.Fill();
  ar_fill_combo_from_items(master_file_, xio_num(master_file_, 1, 2, "SADJNUM"), panel, kAdjustmentNumbering);
  ar_fill_combo_from_items(master_file_, xio_num(master_file_, 1, 2, "SCASORD"), panel, kOpenItemOrder);
  xw_draw_box(panel, 1, 2, 13, 169, "<306FP>");
  xw_draw_box(panel, 15, 2, 23, 169, "<305FP>");
  xw_draw_box(panel, 25, 2, 31, 169, "<307FP>");
  xw_disable_button(panel, kList);
  show(panel, kDuplicateInvoices, settings_->SDUPINV);
  show(panel, kCheckHistory, settings_->SCHKHIS);
  show(panel, kLastInvoice, settings_->SLSTINV);
  show(panel, kOpenItemOrder, settings_->SCASORD);
  // The choices must be in place before the value is put, so this follows Fill.
  draw_numbering_.PutValue(settings_->SDRWNUM.Get());
  show(panel, kDrawPrefix, settings_->SLSTINT);
  show(panel, kLastDraw, settings_->SLSTINN);
  show(panel, kAdjustmentNumbering, settings_->SADJNUM);
  show(panel, kNextAdjustment, settings_->SNXTADJ);
  show(panel, kBillingChanges, settings_->SBLICHG);
  show(panel, kServiceChanges, settings_->SSMICHG);
  show(panel, kReverseVoids, settings_->SRVOID);
  show(panel, kBank, settings_->SBANK);
  show(panel, kDistributionChanges, settings_->SDSTCHG);
  show(panel, kApplyCash, settings_->SAPPCAS);
  // This reads the choices back from the panel, so it has to run after they have been shown.
  UpdateEntryDependents(panel);
  ShowBankName(panel, kBank);
  // A last invoice number of 0 counts as not yet set and stays enterable even when locked.
  if (!unlocked_ && settings_->SLSTINV.Get() != 0) ar_set_fields_read_only(kLastInvoice, panel, kLastInvoice);
  xw_wr_panel(panel);
  xw_set_active_field(panel, kDuplicateInvoices);
}

void arSettingsSession::UpdateEntryDependents(short panel) {
  x_value_def draw;
  x_clear_value(draw);
  // The mode is the return value; draw merely receives the second output and is not used.
  const short mode = draw_numbering_.GetValue(&draw);
  // The prefix and last draw number matter when draws are numbered automatically or by billing,
  // and are disabled in any other mode.
  for (short field : {kDrawPrefix, kLastDraw}) {
    if (mode == kDrawAutomatic || mode == kDrawFromBilling) enable_field(panel, field);
    else disable_field(panel, field);
  }
  if (number_in(panel, kAdjustmentNumbering) == 1) enable_field(panel, kNextAdjustment);
  else disable_field(panel, kNextAdjustment);
  // Allowing duplicate invoices makes the history check pointless, so it is set to 0 and disabled.
  // Turning duplicates off again enables the field but does not bring back its earlier value.
  if (is_on(panel, kDuplicateInvoices)) {
    put_number(panel, kCheckHistory, 0);
    disable_field(panel, kCheckHistory);
  } else {
    enable_field(panel, kCheckHistory);
  }
}

void arSettingsSession::ShowBankName(short panel, short field) {
  if (!cm_bank_) return;
  std::string name;
  const std::string bank = field_value(panel, field).alpha;
  // A blank id skips the lookup. Blank and unknown banks both leave name empty, which wipes the
  // text shown before.
  if (bank.find_first_not_of(' ') != std::string::npos && cm_bank_->Find(nullptr, 0, 0, bank)) {
    // The description is cut to the buffer by snprintf and then to the display width, so a long
    // one cannot run past its place on the panel.
    char text[X_ALPHA_LEN + 1];
    std::snprintf(text, sizeof text, "%s", cm_bank_->Description().c_str());
    ar_trim_to_display_width(kBankNameWidth, text);
    name = text;
  }
  // Clearing the full width first keeps the tail of a longer, earlier name from showing behind a
  // shorter one.
  xw_clr_text(panel, field, kBankTextWidth);
  xw_wr_text(panel, field, name.c_str());
}

bool arSettingsSession::ValidateBank(short panel, short field) {
  // With no bank interface there is nothing to look up, so any entry is accepted.
  if (!cm_bank_) return true;
  ShowBankName(panel, kBank);
  // Field 0 means the whole panel, as OK asks for. Another field number refreshes the name and
  // passes.
  if (field != 0 && field != kBank) return true;
  const std::string bank = field_value(panel, kBank).alpha;
  // The bank is optional: an id made up of spaces passes.
  if (bank.find_first_not_of(' ') == std::string::npos) return true;
  cmResult result;
  // ShowBankName looks up with a null result; this second lookup supplies one so that its text can
  // explain the refusal.
  if (cm_bank_->Find(&result, 0, 0, bank)) return true;
  xw_wr_message(0, XW_MSG_STOP, result.text.c_str(), 0);
  xw_set_active_field(panel, kBank);
  return false;
}

// A draw prefix is demanded when numbering is automatic or from billing, the ids are prefixed and
// the field is empty. If any of these does not hold, the panel passes.
bool arSettingsSession::CheckEntryFields(short panel) {
  x_value_def draw;
  x_clear_value(draw);
  const short mode = draw_numbering_.GetValue(&draw);
  // Prefixed invoice ids take their prefix from here.
  if ((mode == kDrawAutomatic || mode == kDrawFromBilling) && xk_prefixed(306) && is_empty(panel, kDrawPrefix))
    return refuse(panel, kDrawPrefix, "Required field is missing.");
  return true;
}

void arSettingsSession::SaveEntryPanel(short panel) {
  store(panel, kDuplicateInvoices, settings_->SDUPINV);
  store(panel, kCheckHistory, settings_->SCHKHIS);
  store(panel, kLastInvoice, settings_->SLSTINV);
  x_value_def draw;
  x_clear_value(draw);
  // The choice is read back through the same object that showed it, not from the field directly.
  settings_->SDRWNUM.Set(draw_numbering_.GetValue(&draw));
  // The two names are easily swapped: SLSTINT holds the draw prefix and SLSTINN the last draw
  // number, matching the order in InitEntryPanel.
  store(panel, kDrawPrefix, settings_->SLSTINT);
  store(panel, kLastDraw, settings_->SLSTINN);
  store(panel, kAdjustmentNumbering, settings_->SADJNUM);
  store(panel, kNextAdjustment, settings_->SNXTADJ);
  store(panel, kBillingChanges, settings_->SBLICHG);
  store(panel, kServiceChanges, settings_->SSMICHG);
  store(panel, kReverseVoids, settings_->SRVOID);
  store(panel, kBank, settings_->SBANK);
  store(panel, kDistributionChanges, settings_->SDSTCHG);
  store(panel, kApplyCash, settings_->SAPPCAS);
  store(panel, kOpenItemOrder, settings_->SCASORD);
}

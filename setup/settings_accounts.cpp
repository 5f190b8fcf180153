/*
 * Drives four panels of default general ledger accounts through one shared handler. A static
 * callback for each panel finds the session behind it and passes the message to AccountPanel,
 * together with a description of that panel's settings, masks and captions. Building a panel
 * copies accounts from settings_ into its fields, and OK copies them back once validation has
 * passed. A gl_master_file_ above zero turns on ledger checks and the account list; without it an
 * entry is tested just for being present.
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

// --- default accounts ----------------------------------------------------------------------------

short ar_revenue_account_mask(short field) {
  // Field 9 lies inside the range tested below, so it has to be caught first: 9 accepts either
  // kind, 10 accepts revenue alone and 11 gets 0.
  if (field == 9) return GL_KIND_BALANCE_SHEET | GL_KIND_REVENUE;  // deductions
  return field >= 1 && field <= 10 ? GL_KIND_REVENUE : 0;
}

// Field 2 asks for a receivable account and field 4 for a balance sheet one, while 6 is out of
// range and yields 0.
short ar_balance_sheet_account_mask(short field) {
  if (field == 1 || field == 2) return GL_KIND_RECEIVABLE;
  return field >= 3 && field <= 5 ? GL_KIND_BALANCE_SHEET : 0;
}

// The kinds are combined as bits, so fields 1, 5 and 6 accept an account of either kind.
short ar_misc_account_mask(short field) {
  switch (field) {
    case 1:
    case 5:
    case 6: return GL_KIND_BALANCE_SHEET | GL_KIND_REVENUE;
    case 2:
    case 3:
    case 4:
    case 7:
    case 8:
    case 9: return GL_KIND_BALANCE_SHEET;
    default: return 0;
  }
}

// --- the default-account panels -------------------------------------------------------------------

short arSettingsSession::OnRevenuePanel(short panel, short message, short field, short key, short button, long, long) {
  // Without a session the answer is 1, the same one AccountPanel gives for messages it does not
  // handle.
  arSettingsSession* session = session_of(panel);
  return session ? session->AccountPanel(kRevenuePanel, panel, message, field, key, button) : 1;
}

short arSettingsSession::OnBalanceSheetPanel(short panel, short message, short field, short key, short button, long,
                                             long) {
  arSettingsSession* session = session_of(panel);
  return session ? session->AccountPanel(kBalanceSheetPanel, panel, message, field, key, button) : 1;
}

short arSettingsSession::OnMiscPanel(short panel, short message, short field, short key, short button, long, long) {
  arSettingsSession* session = session_of(panel);
  return session ? session->AccountPanel(kMiscPanel, panel, message, field, key, button) : 1;
}

short arSettingsSession::OnCashPanel(short panel, short message, short field, short key, short button, long, long) {
  arSettingsSession* session = session_of(panel);
  return session ? session->AccountPanel(kCashPanel, panel, message, field, key, button) : 1;
}

short arSettingsSession::AccountPanel(const arAccountPanel& kind, short panel, short message, short field, short key,
                                      short button) {
  // Each description's index picks its own flag, so an edit on one panel does not mark another as
  // changed.
  short* changed = &account_changed_[static_cast<size_t>(kind.index)];
  switch (message) {
    case XW_MSG_CLOSE_REQUEST: {
      const std::string name = wklRepTermCode(kind.prompt_name);
      return ar_prompt_save_changes(panel, changed, name.c_str(), field);
    }
    case XW_MSG_BUILT: InitAccountPanel(kind, panel); return 1;
    case XW_MSG_FIELD_ENTERED:
      // A locked account that holds a value is not offered another.
      if (gl_master_file_ <= 0 || (!unlocked_ && !is_empty(panel, field))) xw_disable_button(panel, kList);
      else xw_enable_button(panel, kList);
      return 1;
    case XW_MSG_VALUE_CHANGING: *changed = 1; return 1;
    case XW_MSG_FIELD_EVENT: break;
    default: return 1;
  }
  // Field 1 must be filled even on panels whose other accounts may stay blank.
  const bool required = kind.all_required || field == 1;
  // Leaving a field validates it, and 0 reports a refusal. A close event skips the check, so a bad
  // entry cannot hold up closing.
  if (key != XW_EVENT_BUTTON) {
    if (key == XW_EVENT_CLOSE) return 1;
    return ValidateAccountFields(panel, field, kind.mask(field), required, XK_BASE) ? 1 : 0;
  }
  switch (button) {
    case kCancel: return FinishPanel(panel, changed, false);
    case kOk:
      // The current field is checked against its own mask first, because SaveAccountPanel sweeps
      // the panel with the broader ok_mask.
      if (!ValidateAccountFields(panel, field, kind.mask(field), required, XK_BASE) || !SaveAccountPanel(kind, panel))
        return 0;
      return FinishPanel(panel, changed, true);
    case kList: ListAccount(kind, panel, field); return 1;
    default: return 1;
  }
}

void arSettingsSession::InitAccountPanel(const arAccountPanel& kind, short panel) {
  xw_draw_box(panel, 3, 2, kind.box_bottom, 178, kind.box_caption);
  if (gl_master_file_ > 0 && unlocked_) xw_enable_button(panel, kList);
  else xw_disable_button(panel, kList);
  for (const Setting& setting : kind.settings) {
    show_account(panel, setting.field, (*settings_).*setting.account, XK_BASE);
    ShowAccountTitle(XK_BASE, panel, setting.field);
    // Locking applies to accounts that already hold a value; an empty one stays enterable so that
    // it can still be set up.
    if (!unlocked_ && is_set((*settings_).*setting.account))
      ar_set_fields_read_only(setting.field, panel, setting.field);
  }
  // A finance_charge_field of 0 means the panel has no such account. Otherwise the field is
  // disabled while finance charges are switched off in SFCS.
  if (kind.finance_charge_field && !settings_->SFCS.Get()) disable_field(panel, kind.finance_charge_field);
  xw_wr_panel(panel);
  xw_set_active_field(panel, kind.first_field);
}

bool arSettingsSession::SaveAccountPanel(const arAccountPanel& kind, short panel) {
  // The sweep below runs with required off for these panels and would let a blank field 1 through,
  // so that field is checked separately.
  if (!kind.all_required && !ValidateAccountFields(panel, 1, kind.mask(1), true, XK_BASE)) return false;
  if (!ValidateAccountFields(panel, 0, kind.ok_mask, kind.all_required, XK_BASE)) return false;
  // Storing starts after both checks, so a refused panel leaves settings_ untouched.
  for (const Setting& setting : kind.settings)
    store_account(panel, setting.field, XK_BASE, (*settings_).*setting.account);
  return true;
}

void arSettingsSession::ListAccount(const arAccountPanel& kind, short panel, short field) {
  if (gl_master_file_ <= 0) return;
  const short mask = kind.mask(field);
  // With prefixed account ids the user picks a section; otherwise the list offers whole accounts.
  // Both are narrowed by the field's mask.
  const short chosen = xk_prefixed(XK_GL_ACCOUNT)
                           ? GL_LIST_SECTIONS(task_id_, gl_master_file_, XK_BASE, nullptr, field, mask)
                           : GL_LIST_ACCOUNTS(task_id_, gl_master_file_, nullptr, field, mask, 1);
  // A picked account goes through the same check as a typed one, which also refreshes its title,
  // before the panel counts as changed and the cursor moves on.
  if (chosen != 1 || !ValidateAccountFields(panel, field, mask, true, XK_BASE)) return;
  account_changed_[static_cast<size_t>(kind.index)] = 1;
  ar_activate_next_field(field, panel);
}

// Field 0 stands for the whole panel; any other number checks that single field.
bool arSettingsSession::ValidateAccountFields(short panel, short field, short mask, bool required, short kind) {
  if (field != 0) return ValidateAccountField(panel, field, mask, required, kind);
  xw_window_def window{};
  xw_get_window_def(panel, &window);
  // Fields count from 1. Those that are not enterable are skipped, and the sweep stops at the
  // first failure, where the cursor has been placed.
  for (short each = 1; each <= window.field_count; ++each)
    if (ar_field_is_enterable(panel, each) && !ValidateAccountField(panel, each, mask, required, kind)) return false;
  return true;
}

bool arSettingsSession::ValidateAccountField(short panel, short field, short mask, bool required, short kind) {
  if (is_empty(panel, field)) {
    if (!required) return true;
    xw_wr_message(0, XW_MSG_STATUS, "Required entry", 0);
    xw_set_active_field(panel, field);
    return false;
  }
  // With no ledger file open there is nothing to compare with, so any nonblank account passes and
  // its title is not refreshed.
  if (gl_master_file_ <= 0) return true;
  const std::string account = unformatted(panel, field, kind);
  arGlUpdateContext request{};
  request.command_id = task_id_;
  request.master_file = gl_master_file_;
  request.account_kind = mask;
  short status = 0;
  // XK_WHOLE forces the whole-account check even when ids are prefixed.
  const short answer = xk_prefixed(XK_GL_ACCOUNT) && kind != XK_WHOLE
                           ? GL_VALID_SECTION(&request, kind, panel, field, account.c_str(), required, &status)
                           : GL_VALID_ACCOUNT(&request, panel, field, account.c_str(), required, 1, &status);
  // The answer is a set of bits, so GL_VALID is masked out rather than compared.
  if (!(answer & GL_VALID)) {
    xw_set_active_field(panel, field);
    return false;
  }
  ShowAccountTitle(kind, panel, field);
  return true;
}

// The callback table is indexed by kind.index and must keep the same order as those indexes: index
// 2, for example, opens the panel with OnMiscPanel.
short arSettingsSession::ShowAccountPanel(const arAccountPanel& kind) {
  static constexpr xw_window_proc kCallbacks[] = {&OnRevenuePanel, &OnBalanceSheetPanel, &OnMiscPanel, &OnCashPanel};
  return ShowPanel(kind.name, kCallbacks[kind.index]);
}

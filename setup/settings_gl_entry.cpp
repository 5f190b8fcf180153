/*
 * Runs the panel of general-ledger entry settings: transaction summary, default prefix, five
 * journals and two intercompany accounts. OnGLEntryPanel finds the session through the panel's
 * data and sends messages on to it; InitGLEntryPanel fills the fields from settings_. Leaving a
 * field checks that one field, while OK checks them together and only then lets SaveGLEntryPanel
 * write settings_. The account buttons lead on to the default-account panels. Without an open GL
 * master file (gl_master_file_ of 0 or less) checks pass, and lists and journal titles do nothing.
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

// --- GL entry ------------------------------------------------------------------------------------

short arSettingsSession::OnGLEntryPanel(short panel, short message, short field, short key, short button, long, long) {
  arSettingsSession* session = session_of(panel);
  if (!session) return 1;
  switch (message) {
    case XW_MSG_CLOSE_REQUEST: return ar_prompt_save_changes(panel, &session->gl_entry_changed_, "GL Entry", field);
    case XW_MSG_BUILT: session->InitGLEntryPanel(panel); return 1;
    // ShowAccountTitle reads gl_entry_panel_ to place its titles, so the handle must be set while
    // this panel is active and back at 0 once it is not.
    case XW_MSG_ACTIVATED: session->gl_entry_panel_ = panel; return 1;
    case XW_MSG_DEACTIVATED:
    case XW_MSG_DESTROYED: session->gl_entry_panel_ = 0; return 1;
    case XW_MSG_FIELD_ENTERED: {
      if (session->gl_master_file_ <= 0) return 1;
      // These conditions mirror the branches of ListGLEntryField: journals can be listed, the
      // prefix only when the account format has one, the intercompany accounts only with a lister.
      // Change both together, or List is enabled where it does nothing.
      const bool listable = (field >= kFirstJournal && field <= kFinanceChargeJournal) ||
                            (field == kDefaultPrefix && xk_prefixed(XK_GL_ACCOUNT)) ||
                            (field >= kIntercompanyReceivable && session->gl_account_lister_);
      if (listable) xw_enable_button(panel, kList);
      else xw_disable_button(panel, kList);
      return 1;
    }
    case XW_MSG_VALUE_CHANGING: session->gl_entry_changed_ = 1; return 1;
    case XW_MSG_FIELD_EVENT: break;
    default: return 1;
  }
  // A field event without a button checks the field being left and answers 0 when the check fails.
  // Closing skips the check.
  if (key != XW_EVENT_BUTTON) {
    if (key == XW_EVENT_CLOSE) return 1;
    return session->ValidateGLEntryField(panel, field) ? 1 : 0;
  }
  switch (button) {
    case kCancel: return session->FinishPanel(panel, &session->gl_entry_changed_, false);
    case kOk:
      // Field 0 stands for the whole panel. The order matters: saving relies on fields already
      // checked, and a failure in either step returns 0 before FinishPanel is reached, so the
      // panel's changes stay pending.
      if (!session->ValidateGLEntryField(panel, 0) || !session->SaveGLEntryPanel(panel)) return 0;
      return session->FinishPanel(panel, &session->gl_entry_changed_, true);
    case kList: session->ListGLEntryField(panel, field); return 1;
    case kBalanceSheetAccounts: session->ShowAccountPanel(kBalanceSheetPanel); return 1;
    case kMiscAccounts: session->ShowAccountPanel(kMiscPanel); return 1;
    case kRevenueAccounts: session->ShowAccountPanel(kRevenuePanel); return 1;
    case kCashAccounts: session->ShowAccountPanel(kCashPanel); return 1;
    default: return 1;
  }
}

void arSettingsSession::InitGLEntryPanel(short panel) {
  // Set before any title is drawn, because ShowAccountTitle below picks its column from it.
  gl_entry_panel_ = panel;
  ar_fill_combo_from_items(master_file_, xio_num(master_file_, 1, 2, "STRNSUM"), panel, kTransactionSummary);
  // List starts disabled; entering a listable field enables it, and that happens only with the GL
  // master open.
  xw_disable_button(panel, kList);
  const bool sectioned = xk_prefixed(XK_GL_ACCOUNT) != 0;
  if (sectioned) {
    xw_draw_box(panel, 11, 6, 23, 128, "<10PF>");
    xw_draw_box(panel, 25, 6, 31, 128, "Intercompany <9P>");
  } else {
    xw_draw_box(panel, 7, 6, 19, 128, "<10PF>");
  }
  // Method 3 (both bases) gets the cash button and keeps the balance-sheet one; method 2 (cash)
  // gets the first and loses the second.
  if (accounting_method_ == kCashBasis || accounting_method_ == kBothBases)
    xw_draw_button(panel, kCashAccounts, wklRepTermCode("~Cash Method <9PI>").c_str(), 0, 0, 0);
  if (accounting_method_ == kCashBasis) xw_clr_button(panel, kBalanceSheetAccounts);
  show(panel, kTransactionSummary, settings_->STRNSUM);
  show_account(panel, kDefaultPrefix, settings_->SDEFPRE, XK_PREFIX);
  // The array order must follow the field numbers: index 0 is field 3 (SINVJRN), index 4 is field
  // 7 (SFCJRN). SaveGLEntryPanel relies on the same order.
  const qvNum<short int>* journals[] = {&settings_->SINVJRN, &settings_->SPMTJRN, &settings_->SADJJRN,
                                        &settings_->SBILJRN, &settings_->SFCJRN};
  for (short journal = 0; journal < 5; ++journal)
    show(panel, static_cast<short>(kFirstJournal + journal), *journals[journal]);
  show_account(panel, kIntercompanyReceivable, settings_->STOACT, XK_WHOLE);
  show_account(panel, kIntercompanyPayable, settings_->SFRMACT, XK_WHOLE);
  if (sectioned) {
    ShowAccountTitle(XK_PREFIX, panel, kDefaultPrefix);
    ShowAccountTitle(XK_BASE, panel, kIntercompanyReceivable);
    ShowAccountTitle(XK_BASE, panel, kIntercompanyPayable);
  }
  for (short field = kFirstJournal; field <= kFinanceChargeJournal; ++field) ShowJournalTitle(panel, field);
  // A default prefix that is already filled can be changed only in an unlocked session; a blank
  // one stays open so that it can be entered the first time.
  if (!unlocked_ && !is_empty(panel, kDefaultPrefix)) ar_set_fields_read_only(kDefaultPrefix, panel, kDefaultPrefix);
  if (!settings_->SFCS.Get()) disable_field(panel, kFinanceChargeJournal);
  xw_wr_panel(panel);
  xw_set_active_field(panel, kTransactionSummary);
}

// Checks one field and refreshes its title on the way; field 0 runs the check over the others by
// recursion. Fields without a rule, such as the transaction summary, pass.
bool arSettingsSession::ValidateGLEntryField(short panel, short field) {
  if (gl_master_file_ <= 0) return true;
  arGlUpdateContext request{};
  request.command_id = task_id_;
  request.master_file = gl_master_file_;
  switch (field) {
    case 0: {
      // The order decides which error the user meets first: intercompany accounts, then journals 3
      // to 7, then the prefix. The first failure takes the cursor and ends the run.
      const short order[] = {kIntercompanyReceivable, kIntercompanyPayable, kFirstJournal,         kFirstJournal + 1,
                             kFirstJournal + 2,       kFirstJournal + 3,    kFinanceChargeJournal, kDefaultPrefix};
      for (short each : order) {
        if (!ValidateGLEntryField(panel, each)) {
          xw_set_active_field(panel, each);
          return false;
        }
      }
      return true;
    }
    case kIntercompanyReceivable:
    case kIntercompanyPayable: {
      ShowAccountTitle(XK_BASE, panel, field);
      request.account_kind = kIntercompanyKinds;
      short status = 0;
      const short answer = GL_VALID_SECTION(&request, XK_BASE, panel, field, "", 0, &status);
      // Compared whole rather than bit by bit, so an answer carrying a further flag is refused. An
      // empty intercompany account is accepted here; that both are filled or neither is left to
      // SaveGLEntryPanel.
      return answer == (GL_VALID | GL_FOUND) || answer == (GL_VALID | GL_EMPTY);
    }
    case kDefaultPrefix: {
      // Only an account format with prefixes has a default prefix to require.
      if (!xk_prefixed(XK_GL_ACCOUNT)) return true;
      ShowAccountTitle(XK_PREFIX, panel, field);
      short status = 0;
      // Unlike the intercompany accounts, an empty prefix is refused: it must be found.
      return GL_VALID_SECTION(&request, XK_PREFIX, panel, field, "", 1, &status) == (GL_VALID | GL_FOUND);
    }
    default:
      if (field < kFirstJournal || field > kFinanceChargeJournal) return true;
      ShowJournalTitle(panel, field);
      // Only the invalid bit refuses a journal; other bits in the answer let it pass.
      return (GL_VALID_JOURNAL(&request, panel, field, 1) & GL_JOURNAL_INVALID) == 0;
  }
}

bool arSettingsSession::SaveGLEntryPanel(short panel) {
  const bool receivable = !is_empty(panel, kIntercompanyReceivable);
  const bool payable = !is_empty(panel, kIntercompanyPayable);
  // Intercompany accounts come as a pair. With field 8 filled and field 9 blank, the cursor goes
  // to 9, the one missing; both blank is fine.
  if (receivable != payable) {
    xw_set_active_field(panel, receivable ? kIntercompanyPayable : kIntercompanyReceivable);
    wklRCString().Display(XW_MSG_WARNING, kMsgIntercompany);
    return false;
  }
  // Checked before anything is taken, so that a Cancel after it keeps the settings as they were.
  if (!CheckComplete(true)) return false;
  store(panel, kTransactionSummary, settings_->STRNSUM);
  store_account(panel, kDefaultPrefix, XK_PREFIX, settings_->SDEFPRE);
  store_account(panel, kIntercompanyReceivable, XK_BASE, settings_->STOACT);
  store_account(panel, kIntercompanyPayable, XK_BASE, settings_->SFRMACT);
  qvNum<short int>* journals[] = {&settings_->SINVJRN, &settings_->SPMTJRN, &settings_->SADJJRN, &settings_->SBILJRN,
                                  &settings_->SFCJRN};
  for (short journal = 0; journal < 5; ++journal)
    store(panel, static_cast<short>(kFirstJournal + journal), *journals[journal]);
  return true;
}

void arSettingsSession::ListGLEntryField(short panel, short field) {
  if (gl_master_file_ <= 0) return;
  x_value_def value = field_value(panel, field);
  short chosen = 0;
  // The journal list receives the field's present value. For the account lister the last argument
  // counts the intercompany fields from 1: field 8 gives 1, field 9 gives 2. A field matching no
  // branch leaves chosen at 0.
  if (field >= kFirstJournal && field <= kFinanceChargeJournal)
    chosen = GL_LIST_JOURNALS(task_id_, gl_master_file_, &value, 1, field);
  else if (field == kDefaultPrefix && xk_prefixed(XK_GL_ACCOUNT))
    chosen = GL_LIST_SECTIONS(task_id_, gl_master_file_, XK_PREFIX, nullptr, kDefaultPrefix, 0);
  else if (field >= kIntercompanyReceivable && gl_account_lister_)
    chosen = gl_account_lister_->List(task_id_, gl_master_file_, nullptr, field, kIntercompanyKinds,
                                      static_cast<short>(field - kIntercompanyReceivable + 1));
  if (chosen != 1) return;
  // Flagged here so that a listed choice counts as an edit. The cursor moves on only if the choice
  // passes the same check as typed input.
  gl_entry_changed_ = 1;
  if (ValidateGLEntryField(panel, field)) ar_activate_next_field(field, panel);
}

void arSettingsSession::ShowJournalTitle(short panel, short field) {
  if (gl_master_file_ <= 0) return;
  const short file = gl_master_file_;
  const double journal = field_value(panel, field).number;
  std::string title;
  // A journal of 0 means none: the title stays empty and the write below just wipes the old one.
  if (journal != 0) {
    x_value_def value;
    x_clear_value(value);
    value.number = journal;
    // The record is cleared and its key field filled before the read, which finds the journal by
    // that key; the title is then taken from the same record.
    xio_clr_record(file, 2);
    xio_put_field(file, 2, GLM_NUM(file, 2, 2, 1), &value);
    if (xio_rd_record(file, 2, 0, 0) == XIO_OK) {
      xio_get_field(file, 2, GLM_NUM(file, 2, 2, 2), &value);
      title = x_get_alpha(value);
    } else {
      title = wklRepTermCode("<10F> not found");
    }
  }
  // Cleared first, so that a shorter title leaves no tail of the longer one before it.
  xw_clr_text(panel, field, kTitleColumns);
  xw_wr_text(panel, field, title.c_str());
}

void arSettingsSession::ShowAccountTitle(short kind, short panel, short field) {
  // A nonzero gl_entry_panel_ selects index 1, column 64; otherwise titles end at column 88.
  ar_show_account_title(gl_master_file_, kind, panel, field, kTitleEnd[gl_entry_panel_ != 0 ? 1 : 0]);
}

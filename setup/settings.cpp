/*
 * Runs the settings task from opening its files to writing them back. Start walks a chain of
 * set-up steps that stops at the first failure; after it the session is driven by window messages,
 * which OnMainPanel hands to MainPanel. Panel values are copied into settings_ and reach the disk
 * through Save, which the main panel's OK calls once CheckComplete finds nothing missing. Close
 * ends a run whether set-up failed or the main panel went: it releases what was opened, deletes
 * the session and ends the task, so nothing may use the session after it. The first functions are
 * helpers for the settings panels.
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

namespace {

// Fields of the main panel.
enum : short {
  // MainPanel's OK checks the range kYearEnd to kStatementOrder in one call, so these two must
  // stay the lowest and highest numbers when a field is added.
  kYearEnd = 1,
  kTaxes = 2,
  kTaxRetainage = 3,
  kFinanceChargesUsed = 4,
  kHistoryTotals = 5,
  kStatementOrder = 6,
};

constexpr const char* kLibrary = "CONTROL";

}  // namespace

// --- small panel operations shared by the settings panels -------------------------------------

bool ar_confirm_cancel(short* changed) {
  // An unchanged panel closes without a question. A yes clears the flag, so asking again on the
  // same flag passes at once.
  if (!*changed) return true;
  if (xw_wr_message(0, XW_MSG_YES_NO, kCancelChanges, 0) != XW_ANSWER_YES) return false;
  *changed = 0;
  return true;
}

// The panel stands between the two field numbers in the parameter list; all of them are shorts, so
// a mixed-up call still compiles. Both ends of the range are included.
void ar_set_fields_read_only(short first, short panel, short last) {
  for (short field = first; field <= last; ++field)
    change_field(panel, field, [](xw_field_def& def) { def.output_only = 1; });
}

// A field whose definition can't be read counts as not enterable, so loops over field numbers may
// pass over gaps.
bool ar_field_is_enterable(short panel, short field) {
  xw_field_def def{};
  if (xw_get_field_def(panel, field, &def) != XW_OK) return false;
  return !def.output_only && !def.hidden && !def.disabled;
}

// Items are read from 1 until the first status other than XIO_OK, which ends the list without an
// error. The item number becomes the combo entry's number, so the stored setting and the list
// agree, and term codes in the text are replaced before it is shown.
void ar_fill_combo_from_items(short file, short field_number, short panel, short panel_field) {
  char text[XW_LIST_TEXT_LEN + 1];
  for (short item = 1; xio_get_item_alpha(file, field_number, item, text, sizeof text) == XIO_OK; ++item)
    xw_ins_combo(panel, panel_field, item, wklRepTermCode(text).c_str());
}

// Searches forward from the field, then wraps round. From field 3 of 6 the order is 4, 5, 6, then
// 2, 3; field 1 waits for the last resort.
void ar_activate_next_field(short field, short panel) {
  xw_window_def window{};
  xw_get_window_def(panel, &window);
  const short last = window.field_count;
  for (short next = static_cast<short>(field + 1); next <= last; ++next) {
    if (ar_field_is_enterable(panel, next)) {
      xw_set_active_field(panel, next);
      return;
    }
  }
  // The starting field is part of this pass, so the cursor stays where it was when no other field
  // takes input.
  for (short next = 2; next <= field && next <= last; ++next) {
    if (ar_field_is_enterable(panel, next)) {
      xw_set_active_field(panel, next);
      return;
    }
  }
  // Field 1, or the first field that can hold the cursor at all.
  for (short first = 1; first <= last; ++first) {
    // This pass also accepts output-only fields, which ar_field_is_enterable refuses, so a panel
    // that is wholly read-only still gets a cursor position.
    xw_field_def def{};
    if (xw_get_field_def(panel, first, &def) == XW_OK && !def.hidden && !def.disabled) {
      xw_set_active_field(panel, first);
      return;
    }
  }
  xw_set_active_field(panel, 1);
}

// Box coordinates are twice the field's row and column, less a margin. A field at row 5, column 10
// with rows 2 and width 38 gives top 7, left 16, bottom 13 and right 92. Without the field's
// definition no box is drawn.
void ar_group_box_around_field(short panel, short field, short rows, short width, const char* caption) {
  xw_field_def def{};
  if (xw_get_field_def(panel, field, &def) != XW_OK) return;
  const short left = static_cast<short>(2 * def.column - 4);
  const short top = static_cast<short>(2 * def.row - 3);
  xw_draw_box(panel, top, left, static_cast<short>(2 * def.row + 2 * rows - 1), static_cast<short>(left + 2 * width),
              caption);
}

CSubscribe::~CSubscribe() { ar_suite_session_close(); }

// --- the task ----------------------------------------------------------------------------------

void ARControlsTask::Start() {
  // The session owns itself and is freed in Close. Each way out of Start must therefore either
  // call Close or leave a main panel whose destruction does.
  auto* session = new arSettingsSession();
  session->Begin(static_cast<short>(ID()));
  // The && chain keeps the order and skips the rest after a failure. Load comes last because it
  // needs the master file's handle. Close copes with a half-finished chain, since it tests each
  // handle and pointer before releasing it.
  const bool ready = session->OpenMaster() && session->OpenView() && session->OpenStandardFile() &&
                     session->OpenControlFile() && session->OpenGL() && session->Verify() && session->Load();
  if (!ready) {
    session->Close(false);
  } else {
    const short screen = ar_application() ? ar_application()->ScreenFile().Handle() : 0;
    // The session travels with the panel, and the callback gets it back through session_of. A
    // result of 0 means there is no window whose destruction could end the run, so it is ended
    // here.
    if (xw_display_panel(screen, kLibrary, "MAIN", static_cast<short>(ID()), &arSettingsSession::OnMainPanel,
                         session) == 0)
      session->Close(false);
  }
  xw_refresh();
}

// --- set-up ------------------------------------------------------------------------------------

void arSettingsSession::Begin(short task_id) {
  task_id_ = task_id;
  // The qualified call runs the base class's start. A plain virtual call would land in
  // ARControlsTask::Start again and create another session.
  if (auto* task = dynamic_cast<qvTask*>(qvFindCommand(static_cast<unsigned short>(task_id)))) task->qvTask::Start();
  control_file_ = -1;
  ar_gl_active_ = zc_interface_active("AR", "GL");
  billing_installed_ = xa_appl_installed("BL") == 1;
  service_management_linked_ = xa_appl_installed("SM") == 1 && zc_interface_active("SM", "AR") == 1;
  void* application = nullptr;
  // Cash management is optional: without its object the pointer stays null, and Verify then lets
  // the run go on.
  if (ar_cm_get_class_object(CLSID_cmApplication, IID_IcmApplication, &application) == S_OK && application) {
    cm_application_ = static_cast<IcmApplication*>(application);
    cm_application_->Start(task_id_);
  }
}

// Whether this run created the file matters later: Load fills in default designs and unlocks the
// year end, and Close removes the file again if nothing was saved.
bool arSettingsSession::OpenMaster() {
  arFileOpenRequest request{};
  request.command_id = task_id_;
  const short status = AR_OPEN_MASTER_FILE(&request, 1, 0);
  master_file_ = ar_opened_file(status, request);
  master_created_ = master_file_ > 0 && request.created == 1;
  return master_file_ > 0;
}

// When the view file is already there it is not opened, and view_file_ stays 0; Close then neither
// announces changed views nor closes anything for it.
bool arSettingsSession::OpenView() {
  if (xio_file_exists("ARV", AR_CURRENT_FILE)) {
    view_existed_ = 1;
    return true;
  }
  arFileOpenRequest request{};
  request.command_id = task_id_;
  view_file_ = ar_opened_file(AR_OPEN_VIEW_FILE(&request, 1, 0), request);
  return view_file_ > 0;
}

bool arSettingsSession::OpenStandardFile() {
  arFileOpenRequest request{};
  request.command_id = task_id_;
  request.read_write = 1;
  standard_file_ = ar_opened_file(AR_OPEN_STANDARD_FILE(&request, 1, 0), request);
  return standard_file_ > 0;
}

bool arSettingsSession::OpenControlFile() {
  control_file_ = xc_open_control_file(1);
  // Here -1 means no control file, whereas the other handles use 0. Close tests for each value
  // accordingly.
  if (control_file_ == -1) {
    zc_set_prog_status(static_cast<unsigned short>(task_id_), 3);
    return false;
  }
  accounting_method_ = ar_get_accounting_method();
  return true;
}

bool arSettingsSession::OpenGL() {
  // EditInterfaces calls this again after set-up, so a ledger that is already open is kept and not
  // opened twice.
  if (!ar_gl_active_ || gl_master_file_ != 0) return true;
  arFileOpenRequest request{};
  request.command_id = task_id_;
  const short status = GL_OPEN_MASTER_FILE(&request, 0, 0);
  if (status == XIO_OK) {
    gl_master_file_ = ar_opened_file(status, request);
    // A missing account lister costs the user some lists but does not stop the run;
    // gl_account_lister_ stays null.
    void* lister = nullptr;
    if (ar_get_interface_object(ar_gl_account_lister_object_id, ar_gl_account_lister_interface_id, &lister) ==
        AR_OBJECT_OK)
      gl_account_lister_ = static_cast<glAccountLister*>(lister);
    else
      xw_wr_message(0, XW_MSG_STOP, "Unable to access GL accounts.  Some lists will be disabled.", 0);
    return true;
  }
  // A ledger that doesn't exist or is locked is tolerated, with gl_master_file_ left at 0. Other
  // failures end the set-up.
  return status == XIO_NOT_FOUND || status == XIO_LOCKED;
}

// A refusal ends the set-up. An answer of 0 also fetches the bank object and checks it; with other
// answers the run goes on while cm_bank_ stays null.
bool arSettingsSession::Verify() {
  if (!cm_application_) return true;
  const short answer = cm_application_->Verify(1, 0, 1, 0, "verification", 1);
  if (answer == CM_VERIFY_REFUSED) return false;
  if (answer == 0) {
    void* bank = nullptr;
    if (ar_cm_get_class_object(CLSID_cmBankAccount, IID_IcmBankAccount, &bank) == S_OK && bank) {
      cm_bank_ = static_cast<IcmBankAccount*>(bank);
      cm_bank_->Check(cm_application_);
    }
  }
  return true;
}

bool arSettingsSession::Load() {
  settings_ = std::make_unique<arSettings>(master_file_);
  // A failed attach drops the settings again and is reported as settings in use; returning false
  // then makes Start close the session.
  if (settings_->AttachColumns(true) != XIO_OK) {
    settings_.reset();
    wklRCString().Display(XW_MSG_STOP, kMsgSettingsInUse);
    return false;
  }
  activity_exists_ = ar_data_file_exists("ARA", "ACTIVITY") ? 1 : 0;
  // Index and term number differ by 312: period 0 reads "<312F>" and period 4 reads "<316F>". Save
  // relies on the same offset.
  for (size_t period = 0; period < period_captions_.size(); ++period)
    period_captions_[period] = wklRepTermCode("<" + std::to_string(312 + period) + "F>");
  captions_customized_ = 0;
  // One caption that differs from the default label for the SAGEDOM setting is enough to count the
  // whole set as customized.
  for (size_t period = 0; period < period_captions_.size(); ++period)
    if (period_captions_[period] != default_period_label(settings_->SAGEDOM.Get(), period)) captions_customized_ = 1;
  captions_changed_ = 0;
  short audit_trail = 1;
  xpref_get_value(XPREF_COMPANY, "General", "Audit Trail", 1, &audit_trail);
  // Unlocked means a master file created in this run or an "Audit Trail" preference of 2. The
  // preference starts at 1, so a company without one is locked. InitMainPanel uses this to decide
  // whether the year end may be edited.
  unlocked_ = master_created_ || audit_trail == 2 ? 1 : 0;
  // Only a new master file gets these values; an existing company keeps its own. The design names
  // are repeated as defaults in EditFormsAndJournals, so change both places together.
  if (master_created_) {
    settings_->SADJFRM.Set("AR Adjust Receivables Memo.RPT");
    settings_->SPMTDSN.Set("AR Enter Cash Receipts Journal.RPT");
    settings_->SADJDSN.Set("AR Adjust Receivables Journal.RPT");
    settings_->SINVDSN.Set("AR Enter Invoices Journal.RPT");
    settings_->SAGEDSN.Set("AR Age Receivables Journal.RPT");
    settings_->SBILDSN.Set("AR Bill Retainage Journal.rpt");
    settings_->SBILFRM.Set("AR Bill Retainage Invoice (to form).rpt");
    settings_->SLSTINV.Set(1000);
  }
  return true;
}

// --- the main panel ----------------------------------------------------------------------------

short arSettingsSession::OnMainPanel(short panel, short message, short field, short key, short button, long,
                                     long) {
  arSettingsSession* session = session_of(panel);
  // Messages for a panel without a session are passed over here, before anything is dereferenced.
  if (!session) return 1;
  // Recorded before the message is handled, because MainPanel works on main_panel_ rather than on
  // a panel argument.
  if (message == XW_MSG_BUILT) session->main_panel_ = panel;
  return session->MainPanel(message, field, key, button);
}

short arSettingsSession::MainPanel(short message, short field, short key, short button) {
  switch (message) {
    case XW_MSG_CLOSE_REQUEST: return ar_prompt_save_changes(main_panel_, &changed_, "AR Settings", field);
    case XW_MSG_BUILT: InitMainPanel(main_panel_); return 1;
    // However the panel goes (OK, Cancel, the end of the run), the run ends with it.
    case XW_MSG_DESTROYED: Close(saved_); return 1;
    case XW_MSG_VALUE_CHANGING:
      changed_ = 1;
      return MainFieldChanged(field);
    case XW_MSG_FIELD_EVENT: break;
    default: return 1;
  }
  if (key != XW_EVENT_BUTTON) return 1;
  // The buttons that open sub-panels and OK need the values now on screen: CheckComplete and Save
  // read settings_, not the panel. Cancel is left out so that abandoned input isn't taken over.
  if (button != kCancel && button != 2 && button != kList) SaveMainPanel();
  switch (button) {
    case kCancel:
      if (!ar_confirm_cancel(&changed_)) return 0;
      // The interfaces window may have changed the control file's data in memory; reading it again
      // drops those changes.
      xc_rd_control_file();
      xw_cls_window(main_panel_);
      return 0;
    case kOk:
      // Field checks come first, then the checks across panels, then the write. Each failure
      // returns with the main panel still open.
      if (xw_edit_fields(main_panel_, kYearEnd, kStatementOrder) != 0 || !CheckComplete(false)) return 0;
      if (!Save()) return 0;
      // Must be set before the window is closed: the destroyed message passes saved_ to Close,
      // which would otherwise treat the run as cancelled and try to remove a newly created master
      // file.
      saved_ = true;
      xw_cls_window(main_panel_);
      return 0;
    case kInterfaces: EditInterfaces(); return 1;
    case kGLEntry: ShowPanel(xk_prefixed(XK_GL_ACCOUNT) ? "GLTRAN" : "GLTRANS", &OnGLEntryPanel); return 1;
    case kEntry: ShowPanel("ENTRY", &OnEntryPanel); return 1;
    case kAgeing: ShowPanel("AGING", &OnAgingPanel); return 1;
    case kFormsAndJournals: EditFormsAndJournals(); return 1;
    case kFinanceCharges: ShowPanel("FINCHG", &OnFinanceChargePanel); return 1;
    default: return 1;
  }
}

// The job cost interface is settled first; then the ledger's state is read afresh, because the
// user may have just switched it on. In that case OpenGL opens the ledger now, and the button
// follows the new state.
void arSettingsSession::EditInterfaces() {
  if (xc_interface_setup(control_file_) != 1) return;
  changed_ = 1;
  CheckJobCostInterface();
  ar_gl_active_ = zc_interface_active("AR", "GL");
  OpenGL();
  EnableGLEntry();
}

void arSettingsSession::EditFormsAndJournals() {
  struct Design {
    qvText arSettings::*setting;
    const char* label;
    const char* default_design;
    short kind;
  };
  // One table serves both loading and storing through member pointers, so a new design needs a
  // single row here.
  static constexpr Design kDesigns[] = {
      {&arSettings::SPMTDSN, "Enter <307P> journal", "AR Enter Cash Receipts Journal.RPT", 3},
      {&arSettings::SADJDSN, "Adjust receivables journal", "AR Adjust Receivables Journal.RPT", 4},
      {&arSettings::SADJFRM, "Adjust receivables memo", "AR Adjust Receivables Memo.RPT", 1},
      {&arSettings::SINVDSN, "Enter <306P> journal", "AR Enter Invoices Journal.RPT", 5},
      {&arSettings::SBILDSN, "Bill <64> journal", "AR Bill Retainage Journal.rpt", 8},
      {&arSettings::SBILFRM, "Bill <64> invoice", "AR Bill Retainage Invoice (to form).rpt", 9},
      {&arSettings::SAGEDSN, "Age receivables journal", "AR Age Receivables Journal.RPT", 6}};
  // The window is given the addresses of these strings and edits them in place, so they must not
  // move while it is open. They are copies: unless the answer is 1, settings_ stays untouched.
  std::array<std::string, std::size(kDesigns)> names;
  wklRptWin window(task_id_, "AR Settings - Forms and Journals", "Report designs used as forms and entry journals");
  for (size_t row = 0; row < names.size(); ++row) {
    names[row] = ((*settings_).*kDesigns[row].setting).Get();
    window.AddRow(wklRepTermCode(kDesigns[row].label).c_str(), &names[row], kDesigns[row].default_design,
                  kDesigns[row].kind);
  }
  if (window.DoModal() != 1) return;
  changed_ = 1;
  for (size_t row = 0; row < names.size(); ++row) ((*settings_).*kDesigns[row].setting).Set(names[row]);
}

void arSettingsSession::CheckJobCostInterface() {
  // Acts in one case only: contracts on and job cost off. The user is told afterwards, since an
  // interface was switched on without being asked for.
  if (zc_interface_active("AR", "JC") == 1 || zc_interface_active("AR", "CN") != 1) return;
  const xc_interface_def job_cost{"AR", "JC", 1, 1, 1};
  xc_activate_interface(&job_cost);
  wklRCString().Display(XW_MSG_INFORMATION, kMsgJobCostRequired, "Job Cost", "<303FP>", "Job Cost", "Job Cost");
}

void arSettingsSession::EnableGLEntry() {
  if (ar_gl_active_) xw_enable_button(main_panel_, kGLEntry);
  else xw_disable_button(main_panel_, kGLEntry);
}

void arSettingsSession::InitMainPanel(short panel) {
  main_panel_ = panel;
  std::string caption = wklRepTermCode("<311I> Settings...");
  std::string used = "PGEAFL";
  wklInsertAccessKey(caption, used);
  // The access key's '&' becomes '~' before the caption goes to xw_draw_button.
  for (char& c : caption)
    if (c == '&') c = '~';
  xw_draw_button(main_panel_, kFinanceCharges, caption.c_str(), 0, 0, 0);
  ar_group_box_around_field(main_panel_, kTaxes, 2, 38, "<36F> usage");
  ar_fill_combo_from_items(master_file_, xio_num(master_file_, 1, 2, "SSTMORD"), main_panel_, kStatementOrder);
  EnableGLEntry();
  show(main_panel_, kYearEnd, settings_->SYED);
  show(main_panel_, kTaxes, settings_->STAXES);
  show(main_panel_, kTaxRetainage, settings_->STAXRET);
  show(main_panel_, kFinanceChargesUsed, settings_->SFCS);
  show(main_panel_, kHistoryTotals, settings_->SHISTOT);
  show(main_panel_, kStatementOrder, settings_->SSTMORD);
  // Field 0 stands for all dependent fields and suppresses the question about taxes. It has to
  // follow the show calls, because it reads the values on the panel.
  MainFieldChanged(0);
  xw_wr_panel(main_panel_);
  // An existing year end is fixed unless the run is unlocked; an empty one can still be entered.
  // When it is fixed the cursor starts on the next field.
  if (!unlocked_ && !xd_empty_date(settings_->SYED.Get())) {
    ar_set_fields_read_only(kYearEnd, main_panel_, kYearEnd);
    xw_set_active_field(main_panel_, kTaxes);
  } else {
    xw_set_active_field(main_panel_, kYearEnd);
  }
  state_ = State::MainOpen;
}

short arSettingsSession::MainFieldChanged(short field) {
  if (field == 0 || field == kFinanceChargesUsed) {
    if (is_on(main_panel_, kFinanceChargesUsed)) xw_enable_button(main_panel_, kFinanceCharges);
    else xw_disable_button(main_panel_, kFinanceCharges);
  }
  if (field == 0 || field == kTaxes) {
    if (is_on(main_panel_, kTaxes)) {
      // Switching taxes off clears the retainage option too. During initialization and for a new
      // master file this happens silently; otherwise the user must confirm, with No as the
      // default.
      enable_field(main_panel_, kTaxRetainage);
    } else if (field == 0 || master_created_) {
      clear_and_disable(main_panel_, kTaxRetainage);
    } else if (wklRCString().Display(XW_MSG_YES_NO_DEFAULT_NO, kMsgTaxesOff) == XW_ANSWER_YES) {
      clear_and_disable(main_panel_, kTaxRetainage);
    } else {
      // The user declined, so the tax option is set back to 1 and the retainage option keeps its
      // value.
      x_value_def on;
      x_clear_value(on);
      on.number = 1;
      put_value(main_panel_, kTaxes, on);
    }
  }
  return 1;
}

void arSettingsSession::SaveMainPanel() {
  store(main_panel_, kYearEnd, settings_->SYED);
  store(main_panel_, kTaxes, settings_->STAXES);
  store(main_panel_, kTaxRetainage, settings_->STAXRET);
  store(main_panel_, kFinanceChargesUsed, settings_->SFCS);
  store(main_panel_, kHistoryTotals, settings_->SHISTOT);
  store(main_panel_, kStatementOrder, settings_->SSTMORD);
}

bool arSettingsSession::Save() {
  // Without a transaction nothing has been written yet, so there is nothing to undo.
  if (xio_start_transaction() != XIO_OK) {
    xw_wr_message(0, XW_MSG_STOP, xio_io_error(master_file_, XIO_BUSY).c_str(), 0);
    return false;
  }
  if (captions_changed_) {
    // Terms 313 to 316 map to indexes 1 to 4, so term 314 takes period_captions_[2]. Index 0, term
    // 312, is not written. Captions are cut to 25 characters.
    for (short term = 313; term <= 316; ++term) {
      const std::string caption = period_captions_[static_cast<size_t>(term - 312)].substr(0, 25);
      xc_put_custom_description(term, caption, caption);
    }
  }
  // The header first: the control file counts itself written once its own write is done, so
  // that a failed header leaves it to be written at the next try.
  short status = settings_->UpdateHeader();
  const bool header_written = status == XIO_OK;
  // Success is 1 here, unlike the XIO calls, so any other answer is turned into XIO_ERROR to reach
  // the rollback below.
  if (status == XIO_OK && xc_wr_control_file() != 1) status = XIO_ERROR;
  if (status == XIO_OK && xio_commit_transaction() != XIO_OK) {
    status = XIO_ERROR;
    // Undone after the control file's own write: what it holds is read again.
    xc_rd_control_file();
  } else if (status != XIO_OK) {
    xio_rollback_transaction();
  }
  if (status == XIO_OK) return true;
  xw_wr_message(0, XW_MSG_STOP, xio_io_error(master_file_, status).c_str(), 0);
  // The header stays the run's until it closes: locked again when the write had released it.
  if (header_written) xio_rd_header(master_file_, 2, 1);
  return false;
}

// Reached either from Start, when no main panel came up, or from the main panel's destroyed
// message. The session is deleted inside, so callers may do no more than return.
short arSettingsSession::Close(bool saved) {
  X_DEBUG_CHECK(state_ != State::Closed, "a session closes once");
  state_ = State::Closed;
  if (saved) {
    // Must come before settings_ is reset, since the application is told the new tax and
    // finance-charge options from it.
    if (arApplication* app = ar_application())
      app->OnSettingsChanged(settings_->STAXES.Get() ? 1 : 0, settings_->SFCS.Get() ? 1 : 0);
  }
  // Dropped while the master file is still open, because the settings object was built on that
  // file's handle.
  settings_.reset();
  if (master_file_ > 0) {
    if (master_created_ && !saved) {
      // Only the file this run created goes, and only while nobody else works in it.
      const short status = xio_remove_file(master_file_);
      if (status == XIO_OK) {
        // The named object keeps the connection open through the registration; its destructor
        // closes it at the end of this block. Publications are registered again only when the file
        // has really gone.
        CSubscribe subscribe;
        ar_register_publications(0);
      } else {
        x_log("AR Settings", std::string("the new master file is kept: ") + xio_status_string(status));
        xio_cls_file(master_file_);
      }
    } else {
      xio_cls_file(master_file_);
    }
  }
  if (view_file_ > 0) {
    // The application gets the handle while the file is still open, so this has to precede the
    // close.
    if (arApplication* app = ar_application()) app->NotifyEntryViewsChanged(view_file_);
    xio_cls_file(view_file_);
  }
  for (short file : {standard_file_, gl_master_file_, tax_master_file_})
    if (file > 0) xio_cls_file(file);
  if (control_file_ != -1) xc_cls_control_file();
  if (cm_bank_) cm_bank_->Release();
  if (cm_application_) cm_application_->Release();
  if (gl_account_lister_) gl_account_lister_->Release();
  // Copied out because the task is ended after the session, and with it task_id_, has been
  // deleted. The task is looked up by number and skipped if it is no longer found.
  const short task_id = task_id_;
  delete this;
  if (auto* task = dynamic_cast<qvTask*>(qvFindCommand(static_cast<unsigned short>(task_id)))) task->End(0);
  return 1;
}

short arSettingsSession::ShowPanel(const char* panel, xw_window_proc callback) {
  const short screen = ar_application() ? ar_application()->ScreenFile().Handle() : 0;
  return xw_display_panel(screen, kLibrary, panel, task_id_, callback, this);
}

// Accepting a sub-panel moves its change to the session: its own flag is cleared and changed_ is
// set, so a later Cancel on the main panel asks first. If the user declines to cancel, the
// sub-panel stays open with its input.
short arSettingsSession::FinishPanel(short panel, short* panel_changed, bool accepted) {
  if (accepted) {
    *panel_changed = 0;
    changed_ = 1;
  } else if (!ar_confirm_cancel(panel_changed)) {
    return 0;
  }
  xw_cls_window(panel);
  return 0;
}

// Stops at the first gap, opens the panel concerned and presses its OK, so that panel's own check
// points to the field. The false result keeps the main OK from saving; the user fills the gap and
// presses OK again.
bool arSettingsSession::CheckComplete(bool after_gl_entry) {
  const arSettings& settings = *settings_;
  if (!after_gl_entry) {
    const short draw = settings.SDRWNUM.Get();
    // A missing invoice prefix matters only if draws are numbered automatically or from billing
    // and invoice numbers have a prefix at all.
    if ((draw == kDrawAutomatic || draw == kDrawFromBilling) && xk_prefixed(XK_INVOICE) && !is_set(settings.SLSTINT)) {
      press_ok(ShowPanel("ENTRY", &OnEntryPanel), kDrawPrefix);
      return false;
    }
    // The tax group is needed only when finance charges and taxes are both in use.
    if (settings.SFCS.Get() && settings.STAXES.Get() && !is_set(settings.SFCTAXG)) {
      press_ok(ShowPanel("FINCHG", &OnFinanceChargePanel), kTaxGroup);
      return false;
    }
    if (zc_interface_active("AR", "CN") == 1 && zc_create_entries("AR", "CN") == 0) {
      wklRCString question;
      question.Set(kMsgContractEntriesOff);
      question.AddString(kMsgContractEntriesOffContinue);
      if (question.Display(XW_MSG_YES_NO_DEFAULT_NO) != XW_ANSWER_YES) {
        // Unless the user chooses to continue, this acts as a press of the interfaces button,
        // which opens the window where the entries can be switched on.
        xw_send_message(main_panel_, XW_MSG_FIELD_EVENT, 0, XW_EVENT_BUTTON, kInterfaces, 0, 0);
        return false;
      }
    }
  }
  // Default accounts are required only while the ledger interface is active.
  if (!ar_gl_active_) return true;
  const auto all_set = [](std::initializer_list<const qvAlpha*> accounts) {
    return std::all_of(accounts.begin(), accounts.end(), [](const qvAlpha* account) { return is_set(*account); });
  };
  const arAccountPanel* missing = nullptr;
  // The order of the branches decides which panel opens first: with both accounting bases, a gap
  // in SMRACT and one in SRBACT lead to the miscellaneous panel, and the cash panel waits for the
  // next try. A pure cash basis skips the balance-sheet accounts, and SFWOACT counts only with
  // finance charges on.
  if (accounting_method_ != kCashBasis &&
      !all_set({&settings.SARACT, &settings.SRRACT, &settings.SUPACT, &settings.SOBLACT}))
    missing = &kBalanceSheetPanel;
  else if (!all_set({&settings.SMRACT, &settings.SWOACT, &settings.SBDACT, &settings.SUCRACT, &settings.SUCHACT,
                     &settings.SREFACT, &settings.SNSFACT}) ||
           (settings.SFCS.Get() && !is_set(settings.SFWOACT)))
    missing = &kMiscPanel;
  else if (!is_set(settings.STBACT))
    missing = &kRevenuePanel;
  else if ((accounting_method_ == kCashBasis || accounting_method_ == kBothBases) &&
           !all_set({&settings.SUPRACT, &settings.SUARACT, &settings.SRBACT}))
    missing = &kCashPanel;
  if (!missing) return true;
  // Its OK, run at once, marks the first missing account.
  press_ok(ShowAccountPanel(*missing), 1);
  return false;
}

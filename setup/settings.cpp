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
#include "suite/interfaces/prenamed.h"
#include "suite/interfaces/tx_types.h"

namespace {

// Buttons of the settings panels.
enum : short {
  kCancel = 1,
  kOk = 3,
  kList = 5,
  kInterfaces = 11,
  kGLEntry = 12,
  kEntry = 13,
  kAgeing = 14,
  kFormsAndJournals = 15,
  kFinanceCharges = 16,
};
// Fields of the main panel.
enum : short {
  kYearEnd = 1,
  kTaxes = 2,
  kTaxRetainage = 3,
  kFinanceChargesUsed = 4,
  kHistoryTotals = 5,
  kStatementOrder = 6,
};
// Messages of the string table.
enum : int {
  kMsgReage = 10240,
  kMsgIntercompany = 10241,
  kMsgJobCostRequired = 10242,
  kMsgTaxesOff = 10245,
  kMsgContractEntriesOff = 10246,
  kMsgContractEntriesOffContinue = 10247,
  kMsgSettingsInUse = 10249,
};

constexpr const char* kLibrary = "CONTROL";
// The default captions of the five ageing periods, by ageing method (1 days, 2 months).
constexpr const char* kPeriodLabels[2][5] = {
    {"Current", "31-60 days", "61-90 days", "91-120 days", "Over 120 days"},
    {"Current", "1 month", "2 months", "3 months", "Over 3 months"},
};
const char* default_period_label(short method, size_t period) { return kPeriodLabels[method == 2 ? 1 : 0][period]; }
constexpr const char* kCancelChanges = "Cancel changes?";

arSettingsSession* session_of(short panel) { return static_cast<arSettingsSession*>(xw_get_data(panel)); }

// --- panel values and settings ---------------------------------------------------------------

x_value_def field_value(short panel, short field) {
  x_value_def value;
  x_clear_value(value);
  xw_get_field(panel, field, &value);
  return value;
}

void put_value(short panel, short field, const x_value_def& value) {
  xw_put_field(panel, field, &value);
  xw_wr_fields(panel, field, field);
}

// A setting shown in, or taken from, a panel field through the typed value's own conversion.
void show(short panel, short field, const qvData& setting) {
  x_value_def value;
  x_clear_value(value);
  setting.Store(value);
  xw_put_field(panel, field, &value);
}

void store(short panel, short field, qvData& setting) { setting.Load(field_value(panel, field)); }

bool is_on(short panel, short field) { return field_value(panel, field).number != 0; }

void change_field(short panel, short field, void (*change)(xw_field_def&)) {
  xw_field_def def{};
  if (xw_get_field_def(panel, field, &def) != XW_OK) return;
  change(def);
  xw_chg_field(panel, field, &def);
}
void enable_field(short panel, short field) {
  change_field(panel, field, [](xw_field_def& def) { def.disabled = 0; });
}
void disable_field(short panel, short field) {
  change_field(panel, field, [](xw_field_def& def) { def.disabled = 1; });
}

// Empties a field, shows it and disables it.
void clear_and_disable(short panel, short field) {
  x_value_def value;
  x_clear_value(value);
  put_value(panel, field, value);
  disable_field(panel, field);
}

}  // namespace

// --- small panel operations shared by the settings panels -------------------------------------

bool ar_confirm_cancel(short* changed) {
  if (!*changed) return true;
  if (xw_wr_message(0, XW_MSG_YES_NO, kCancelChanges, 0) != XW_ANSWER_YES) return false;
  *changed = 0;
  return true;
}

void ar_set_fields_read_only(short first, short panel, short last) {
  for (short field = first; field <= last; ++field)
    change_field(panel, field, [](xw_field_def& def) { def.output_only = 1; });
}

bool ar_field_is_enterable(short panel, short field) {
  xw_field_def def{};
  if (xw_get_field_def(panel, field, &def) != XW_OK) return false;
  return !def.output_only && !def.hidden && !def.disabled;
}

void ar_fill_combo_from_items(short file, short field_number, short panel, short panel_field) {
  char text[XW_LIST_TEXT_LEN + 1];
  for (short item = 1; xio_get_item_alpha(file, field_number, item, text, sizeof text) == XIO_OK; ++item)
    xw_ins_combo(panel, panel_field, item, wklRepTermCode(text).c_str());
}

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
  for (short next = 2; next <= field && next <= last; ++next) {
    if (ar_field_is_enterable(panel, next)) {
      xw_set_active_field(panel, next);
      return;
    }
  }
  // Field 1, or the first field that can hold the cursor at all.
  for (short first = 1; first <= last; ++first) {
    xw_field_def def{};
    if (xw_get_field_def(panel, first, &def) == XW_OK && !def.hidden && !def.disabled) {
      xw_set_active_field(panel, first);
      return;
    }
  }
  xw_set_active_field(panel, 1);
}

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
  auto* session = new arSettingsSession();
  session->Begin(static_cast<short>(ID()));
  const bool ready = session->OpenMaster() && session->OpenView() && session->OpenStandardFile() &&
                     session->OpenControlFile() && session->OpenGL() && session->Verify() && session->Load();
  if (!ready) {
    session->Close(false);
  } else {
    const short screen = ar_application() ? ar_application()->ScreenFile().Handle() : 0;
    if (xw_display_panel(screen, kLibrary, "MAIN", static_cast<short>(ID()), &arSettingsSession::OnMainPanel,
                         session) == 0)
      session->Close(false);
  }
  xw_refresh();
}

// --- set-up ------------------------------------------------------------------------------------

void arSettingsSession::Begin(short task_id) {
  task_id_ = task_id;
  if (auto* task = dynamic_cast<qvTask*>(qvFindCommand(static_cast<unsigned short>(task_id)))) task->qvTask::Start();
  control_file_ = -1;
  ar_gl_active_ = zc_interface_active("AR", "GL");
  billing_installed_ = xa_appl_installed("BL") == 1;
  service_management_linked_ = xa_appl_installed("SM") == 1 && zc_interface_active("SM", "AR") == 1;
  void* application = nullptr;
  if (ar_cm_get_class_object(CLSID_cmApplication, IID_IcmApplication, &application) == S_OK && application) {
    cm_application_ = static_cast<IcmApplication*>(application);
    cm_application_->Start(task_id_);
  }
}

bool arSettingsSession::OpenMaster() {
  arFileOpenRequest request{};
  request.command_id = task_id_;
  const short status = AR_OPEN_MASTER_FILE(&request, 1, 0);
  master_file_ = ar_opened_file(status, request);
  master_created_ = master_file_ > 0 && request.created == 1;
  return master_file_ > 0;
}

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
  if (control_file_ == -1) {
    zc_set_prog_status(static_cast<unsigned short>(task_id_), 3);
    return false;
  }
  accounting_method_ = ar_get_accounting_method();
  return true;
}

bool arSettingsSession::OpenGL() {
  if (!ar_gl_active_ || gl_master_file_ != 0) return true;
  arFileOpenRequest request{};
  request.command_id = task_id_;
  const short status = GL_OPEN_MASTER_FILE(&request, 0, 0);
  if (status == XIO_OK) {
    gl_master_file_ = ar_opened_file(status, request);
    void* lister = nullptr;
    if (ar_get_interface_object(ar_gl_account_lister_object_id, ar_gl_account_lister_interface_id, &lister) ==
        AR_OBJECT_OK)
      gl_account_lister_ = static_cast<glAccountLister*>(lister);
    else
      xw_wr_message(0, XW_MSG_STOP, "Unable to access GL accounts.  Some lists will be disabled.", 0);
    return true;
  }
  return status == XIO_NOT_FOUND || status == XIO_LOCKED;
}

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
  if (settings_->AttachColumns(true) != XIO_OK) {
    settings_.reset();
    wklRCString().Display(XW_MSG_STOP, kMsgSettingsInUse);
    return false;
  }
  activity_exists_ = ar_data_file_exists("ARA", "ACTIVITY") ? 1 : 0;
  for (size_t period = 0; period < period_captions_.size(); ++period)
    period_captions_[period] = wklRepTermCode("<" + std::to_string(312 + period) + "F>");
  captions_customized_ = 0;
  for (size_t period = 0; period < period_captions_.size(); ++period)
    if (period_captions_[period] != default_period_label(settings_->SAGEDOM.Get(), period)) captions_customized_ = 1;
  captions_changed_ = 0;
  short audit_trail = 1;
  xpref_get_value(XPREF_COMPANY, "General", "Audit Trail", 1, &audit_trail);
  unlocked_ = master_created_ || audit_trail == 2 ? 1 : 0;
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
  if (!session) return 1;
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
  if (button != kCancel && button != 2 && button != kList) SaveMainPanel();
  switch (button) {
    case kCancel:
      if (!ar_confirm_cancel(&changed_)) return 0;
      xc_rd_control_file();
      xw_cls_window(main_panel_);
      return 0;
    case kOk:
      if (xw_edit_fields(main_panel_, kYearEnd, kStatementOrder) != 0 || !CheckComplete(false)) return 0;
      if (!Save()) return 0;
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
  static constexpr Design kDesigns[] = {
      {&arSettings::SPMTDSN, "Enter <307P> journal", "AR Enter Cash Receipts Journal.RPT", 3},
      {&arSettings::SADJDSN, "Adjust receivables journal", "AR Adjust Receivables Journal.RPT", 4},
      {&arSettings::SADJFRM, "Adjust receivables memo", "AR Adjust Receivables Memo.RPT", 1},
      {&arSettings::SINVDSN, "Enter <306P> journal", "AR Enter Invoices Journal.RPT", 5},
      {&arSettings::SBILDSN, "Bill <64> journal", "AR Bill Retainage Journal.rpt", 8},
      {&arSettings::SBILFRM, "Bill <64> invoice", "AR Bill Retainage Invoice (to form).rpt", 9},
      {&arSettings::SAGEDSN, "Age receivables journal", "AR Age Receivables Journal.RPT", 6}};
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
  MainFieldChanged(0);
  xw_wr_panel(main_panel_);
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
      enable_field(main_panel_, kTaxRetainage);
    } else if (field == 0 || master_created_) {
      clear_and_disable(main_panel_, kTaxRetainage);
    } else if (wklRCString().Display(XW_MSG_YES_NO_DEFAULT_NO, kMsgTaxesOff) == XW_ANSWER_YES) {
      clear_and_disable(main_panel_, kTaxRetainage);
    } else {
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
  if (xio_start_transaction() != XIO_OK) {
    xw_wr_message(0, XW_MSG_STOP, xio_io_error(master_file_, XIO_BUSY).c_str(), 0);
    return false;
  }
  if (captions_changed_) {
    for (short term = 313; term <= 316; ++term) {
      const std::string caption = period_captions_[static_cast<size_t>(term - 312)].substr(0, 25);
      xc_put_custom_description(term, caption, caption);
    }
  }
  // The header first: the control file counts itself written once its own write is done, so
  // that a failed header leaves it to be written at the next try.
  short status = settings_->UpdateHeader();
  const bool header_written = status == XIO_OK;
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

short arSettingsSession::Close(bool saved) {
  X_DEBUG_CHECK(state_ != State::Closed, "a session closes once");
  state_ = State::Closed;
  if (saved) {
    if (arApplication* app = ar_application())
      app->OnSettingsChanged(settings_->STAXES.Get() ? 1 : 0, settings_->SFCS.Get() ? 1 : 0);
  }
  settings_.reset();
  if (master_file_ > 0) {
    if (master_created_ && !saved) {
      // Only the file this run created goes, and only while nobody else works in it.
      const short status = xio_remove_file(master_file_);
      if (status == XIO_OK) {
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
    if (arApplication* app = ar_application()) app->NotifyEntryViewsChanged(view_file_);
    xio_cls_file(view_file_);
  }
  for (short file : {standard_file_, gl_master_file_, tax_master_file_})
    if (file > 0) xio_cls_file(file);
  if (control_file_ != -1) xc_cls_control_file();
  if (cm_bank_) cm_bank_->Release();
  if (cm_application_) cm_application_->Release();
  if (gl_account_lister_) gl_account_lister_->Release();
  const short task_id = task_id_;
  delete this;
  if (auto* task = dynamic_cast<qvTask*>(qvFindCommand(static_cast<unsigned short>(task_id)))) task->End(0);
  return 1;
}

// --- sub-panels ----------------------------------------------------------------------------------

namespace {

// Fields of the ageing panel.
enum : short {
  kAgeBasis = 1,
  kAgeMethod = 2,
  kFirstPeriodText = 3,
  kFirstPeriodStart = 4,  // SAP1; SAP2 to SAP4 follow at every second field
  kLastAgeing = 12,
};
// Fields of the finance-charge panel.
enum : short {
  kChargeLevel = 1,
  kMinimumBalance = 2,
  kMinimumCharge = 3,
  kFirstPeriodCharged = 4,
  kAgeFinanceCharges = 5,
  kAgeBasisText = 6,
  kAgeMethodText = 7,
  kRateType = 8,
  kPercentage = 9,
  kFlatAmount = 10,
  kFirstPeriodChargedText = 11,
  kTaxGroup = 12,
  kChargeOnTax = 13,
  kChargeOnFinanceCharges = 14,
};
// Rate types of SFCRT.
enum : short { kNoRate = 1, kPercentageRate = 2, kFlatRate = 3, kBothRates = 4 };
// Fields of the entry panel.
enum : short {
  kDuplicateInvoices = 1,
  kCheckHistory = 2,
  kLastInvoice = 3,
  kOpenItemOrder = 4,
  kDrawNumbering = 5,
  kDrawPrefix = 7,
  kLastDraw = 8,
  kAdjustmentNumbering = 9,
  kNextAdjustment = 10,
  kBillingChanges = 11,
  kServiceChanges = 12,
  kReverseVoids = 13,
  kBank = 14,
  kDistributionChanges = 15,
  kApplyCash = 16,
};
// Draw numbering of SDRWNUM.
enum : short { kDrawAutomatic = 1, kDrawFromBilling = 2 };

constexpr short kPeriodDefaults[2][4] = {{31, 61, 91, 121}, {1, 2, 3, 4}};
// Rates are held scaled by a million.
constexpr double kRateScale = 1000000.0;
constexpr short kBankNameWidth = 20;
constexpr short kBankTextWidth = 24;

short period_start_field(size_t period) { return static_cast<short>(kFirstPeriodStart + 2 * period); }

short number_in(short panel, short field) { return static_cast<short>(field_value(panel, field).number); }

void put_number(short panel, short field, double number) {
  x_value_def value;
  x_clear_value(value);
  value.number = number;
  put_value(panel, field, value);
}

void put_text(short panel, short field, const std::string& text) {
  x_value_def value;
  x_clear_value(value);
  x_set_alpha(value, text);
  put_value(panel, field, value);
}

std::string item_text(short file, const char* field_name, short item) {
  char text[XW_LIST_TEXT_LEN + 1] = "";
  xio_get_item_alpha(file, xio_num(file, 1, 2, field_name), item, text, sizeof text);
  return wklRepTermCode(text);
}

bool is_empty(short panel, short field) {
  return std::string(field_value(panel, field).alpha).find_first_not_of(' ') == std::string::npos;
}

// Runs a panel's OK as if pressed in `field`: its checks mark what is missing.
void press_ok(short panel, short field) {
  if (panel != 0) xw_send_message(panel, XW_MSG_FIELD_EVENT, field, XW_EVENT_BUTTON, kOk, 0, 0);
}

// A refusal on OK: the message, and the cursor where the user can mend it.
bool refuse(short panel, short field, const char* text) {
  xw_wr_message(0, XW_MSG_STOP, text, 0);
  xw_set_active_field(panel, field);
  return false;
}

}  // namespace

short arSettingsSession::ShowPanel(const char* panel, xw_window_proc callback) {
  const short screen = ar_application() ? ar_application()->ScreenFile().Handle() : 0;
  return xw_display_panel(screen, kLibrary, panel, task_id_, callback, this);
}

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

// --- ageing ---------------------------------------------------------------------------------------

short arSettingsSession::OnAgingPanel(short panel, short message, short field, short key, short button, long,
                                      long) {
  arSettingsSession* session = session_of(panel);
  if (!session) return 1;
  switch (message) {
    case XW_MSG_CLOSE_REQUEST: return ar_prompt_save_changes(panel, &session->ageing_changed_, "Aging Settings", field);
    case XW_MSG_BUILT: session->InitAgingPanel(panel); return 1;
    case XW_MSG_VALUE_CHANGING:
      session->ageing_changed_ = 1;
      session->AgingFieldChanged(panel, field);
      return 1;
    case XW_MSG_FIELD_EVENT:
      if (key != XW_EVENT_BUTTON) return 1;
      if (button == kCancel) return session->FinishPanel(panel, &session->ageing_changed_, false);
      if (button == kOk) {
        if (!session->CheckAgingPeriods(panel)) return 0;
        session->SaveAgingPanel(panel);
        return session->FinishPanel(panel, &session->ageing_changed_, true);
      }
      return 1;
    default: return 1;
  }
}

void arSettingsSession::InitAgingPanel(short panel) {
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
  for (size_t period = 0; period < 5; ++period)
    show(panel, static_cast<short>(kFirstPeriodText + 2 * period), *texts[period]);
  for (size_t period = 0; period < 4; ++period) show(panel, period_start_field(period), *starts[period]);
  show(panel, kLastAgeing, settings_->SAGEDAT);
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
    const short field = period == 0 ? static_cast<short>(kFirstPeriodText) : period_start_field(period - 1);
    const std::string label = panel_captions_[period] + ":";
    xw_chg_title(panel, &field, label.c_str());
  }
}

bool arSettingsSession::PeriodsAreDefaults(short panel, short method) const {
  for (size_t period = 0; period < 4; ++period)
    if (number_in(panel, period_start_field(period)) != kPeriodDefaults[method == 2 ? 1 : 0][period]) return false;
  return true;
}

void arSettingsSession::AgingFieldChanged(short panel, short field) {
  if (!captions_customized_ && field == kAgeMethod) {
    const short method = number_in(panel, kAgeMethod) == 2 ? 2 : 1;
    if (PeriodsAreDefaults(panel, method == 1 ? 2 : 1)) {
      for (size_t period = 0; period < 4; ++period)
        put_number(panel, period_start_field(period), kPeriodDefaults[method - 1][period]);
      for (size_t period = 0; period < 5; ++period) panel_captions_[period] = default_period_label(method, period);
      ShowPeriodLabels(panel);
    }
  }
  const bool period_text = field >= kFirstPeriodText && field <= 11 && (field - kFirstPeriodText) % 2 == 0;
  if (activity_exists_ && !period_text) wklRCString().Display(XW_MSG_STATUS, kMsgReage);
}

bool arSettingsSession::CheckAgingPeriods(short panel) const {
  short before = 0;
  for (size_t period = 0; period < 4; ++period) {
    const short field = period_start_field(period);
    if (number_in(panel, field) <= before)
      return refuse(panel, field, "Each aging period must start after the one before it.");
    before = number_in(panel, field);
  }
  return true;
}

void arSettingsSession::SaveAgingPanel(short panel) {
  store(panel, kAgeBasis, settings_->SAGEBAS);
  store(panel, kAgeMethod, settings_->SAGEDOM);
  qvText* texts[] = {&settings_->SDM0, &settings_->SDM1, &settings_->SDM2, &settings_->SDM3, &settings_->SDM4};
  qvNum<short int>* starts[] = {&settings_->SAP1, &settings_->SAP2, &settings_->SAP3, &settings_->SAP4};
  for (size_t period = 0; period < 5; ++period)
    store(panel, static_cast<short>(kFirstPeriodText + 2 * period), *texts[period]);
  for (size_t period = 0; period < 4; ++period) store(panel, period_start_field(period), *starts[period]);
  store(panel, kLastAgeing, settings_->SAGEDAT);
  if (panel_captions_ != period_captions_) {
    period_captions_ = panel_captions_;
    captions_changed_ = 1;
  }
}

// --- finance charges -------------------------------------------------------------------------------

short arSettingsSession::OnFinanceChargePanel(short panel, short message, short field, short key, short button,
                                              long, long) {
  arSettingsSession* session = session_of(panel);
  if (!session) return 1;
  switch (message) {
    case XW_MSG_CLOSE_REQUEST: {
      const std::string name = wklRepTermCode("<311I> Settings");
      return ar_prompt_save_changes(panel, &session->finance_charges_changed_, name.c_str(), field);
    }
    case XW_MSG_BUILT: session->InitFinanceChargePanel(panel); return 1;
    case XW_MSG_FIELD_ENTERED:
      if (field == kTaxGroup && session->settings_->STAXES.Get() && session->tax_master_file_ > 0)
        xw_enable_button(panel, kList);
      else xw_disable_button(panel, kList);
      return 1;
    case XW_MSG_VALUE_CHANGING:
      session->finance_charges_changed_ = 1;
      if (field == kRateType || field == kFirstPeriodCharged) session->CheckFinanceChargeFields(panel, field);
      return 1;
    case XW_MSG_FIELD_EVENT: break;
    default: return 1;
  }
  if (key != XW_EVENT_BUTTON) {
    if (field == kTaxGroup && key != XW_EVENT_CLOSE) return session->CheckFinanceChargeFields(panel, kTaxGroup) ? 1 : 0;
    return 1;
  }
  switch (button) {
    case kCancel: {
      const short answer = session->FinishPanel(panel, &session->finance_charges_changed_, false);
      if (xw_get_data(panel) == nullptr) session->CloseTaxFile();
      return answer;
    }
    case kOk:
      if (!session->CheckFinanceChargeFields(panel, 0)) return 0;
      session->SaveFinanceChargePanel(panel);
      session->CloseTaxFile();
      return session->FinishPanel(panel, &session->finance_charges_changed_, true);
    case kList:
      if (field == kTaxGroup && session->tax_master_file_ > 0) {
        x_value_def value = field_value(panel, kTaxGroup);
        if (TX_LIST_TAX_GROUPS(session->task_id_, session->tax_master_file_, &value, kTaxGroup) == 1) {
          session->finance_charges_changed_ = 1;
          ar_activate_next_field(kTaxGroup, panel);
        }
      }
      return 1;
    default: return 1;
  }
}

void arSettingsSession::BuildFirstPeriodTexts() {
  const short starts[] = {settings_->SAP1.Value(), settings_->SAP2.Value(), settings_->SAP3.Value(),
                          settings_->SAP4.Value()};
  const bool days = settings_->SAGEDOM.Get() != 2;
  const auto unit = [&](int last) { return days ? (last <= 1 ? "day" : "days") : (last <= 1 ? "month" : "months"); };
  char text[20];
  for (size_t period = 0; period < 3; ++period) {
    if (days) {
      const int last = starts[period + 1] - 1;
      std::snprintf(text, sizeof text, "%d-%d %s", starts[period], last, unit(last));
    } else {
      std::snprintf(text, sizeof text, "%d %s", starts[period], unit(starts[period]));
    }
    first_period_texts_[period] = text;
  }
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
  put_text(panel, kAgeBasisText, item_text(master_file_, "SAGEBAS", settings_->SAGEBAS.Get()));
  put_text(panel, kAgeMethodText, item_text(master_file_, "SAGEDOM", settings_->SAGEDOM.Get()));
  show(panel, kRateType, settings_->SFCRT);
  const short rate_type = settings_->SFCRT.Get();
  put_number(panel, kPercentage,
             rate_type == kPercentageRate || rate_type == kBothRates ? settings_->SFCPERC.Get() / kRateScale : 0);
  put_number(panel, kFlatAmount, rate_type == kFlatRate || rate_type == kBothRates ? settings_->SFCFLAT.Get() : 0);
  if (rate_type == kNoRate || rate_type == kFlatRate) disable_field(panel, kPercentage);
  if (rate_type == kNoRate || rate_type == kPercentageRate) disable_field(panel, kFlatAmount);
  BuildFirstPeriodTexts();
  const short first = settings_->SFAPCPD.Get();
  put_text(panel, kFirstPeriodChargedText, first >= 1 && first <= 4 ? first_period_texts_[first - 1] : "");
  show(panel, kTaxGroup, settings_->SFCTAXG);
  show(panel, kChargeOnTax, settings_->SFCTAX);
  show(panel, kChargeOnFinanceCharges, settings_->SFCINFC);
  if (settings_->STAXES.Get()) {
    if (tax_master_file_ == 0) OpenTaxFile();
  } else {
    clear_and_disable(panel, kTaxGroup);
    clear_and_disable(panel, kChargeOnTax);
  }
  xw_wr_panel(panel);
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
  tax_master_file_ = ar_opened_file(TX_OPEN_MASTER_FILE(&request, 0, 0), request);
}

void arSettingsSession::CloseTaxFile() {
  if (tax_master_file_ > 0) xio_cls_file(tax_master_file_);
  tax_master_file_ = 0;
}

bool arSettingsSession::CheckFinanceChargeFields(short panel, short kind) {
  switch (kind) {
    case kRateType: {
      const short rate_type = number_in(panel, kRateType);
      const bool percentage = rate_type == kPercentageRate || rate_type == kBothRates;
      const bool flat = rate_type == kFlatRate || rate_type == kBothRates;
      if (percentage) enable_field(panel, kPercentage);
      else {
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
      if (tax_master_file_ <= 0) return true;
      txRequest request{};
      request.command_id = task_id_;
      request.tax_file = tax_master_file_;
      const short answer = TX_VALID_TAX_GROUP(&request, panel, kTaxGroup, 1);
      if (!(answer & TX_VALID)) return false;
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
  if (percentage_on && field_value(panel, kPercentage).number == 0) missing = kPercentage;
  else if (flat_on && field_value(panel, kFlatAmount).number == 0) missing = kFlatAmount;
  else if (ar_field_is_enterable(panel, kTaxGroup) && is_empty(panel, kTaxGroup)) missing = kTaxGroup;
  if (missing) return refuse(panel, missing, "Required field is missing.");
  for (short field : {kMinimumBalance, kMinimumCharge, kPercentage, kFlatAmount})
    if (field_value(panel, field).number < 0) return refuse(panel, field, "The value cannot be negative.");
  if (field_value(panel, kPercentage).number > 100)
    return refuse(panel, kPercentage, "The percentage cannot be over 100.");
  if (ar_field_is_enterable(panel, kTaxGroup) && tax_master_file_ > 0 && !CheckFinanceChargeFields(panel, kTaxGroup)) {
    xw_set_active_field(panel, kTaxGroup);
    return false;
  }
  return true;
}

void arSettingsSession::SaveFinanceChargePanel(short panel) {
  store(panel, kChargeLevel, settings_->SFCGLVL);
  store(panel, kMinimumBalance, settings_->SMINBAL);
  store(panel, kMinimumCharge, settings_->SMINCHG);
  store(panel, kFirstPeriodCharged, settings_->SFAPCPD);
  store(panel, kAgeFinanceCharges, settings_->SAGEFC);
  store(panel, kRateType, settings_->SFCRT);
  settings_->SFCPERC.Set(std::round(field_value(panel, kPercentage).number * kRateScale));
  store(panel, kFlatAmount, settings_->SFCFLAT);
  store(panel, kTaxGroup, settings_->SFCTAXG);
  store(panel, kChargeOnTax, settings_->SFCTAX);
  store(panel, kChargeOnFinanceCharges, settings_->SFCINFC);
}

// --- entry ---------------------------------------------------------------------------------------

short arSettingsSession::OnEntryPanel(short panel, short message, short field, short key, short button, long,
                                      long) {
  arSettingsSession* session = session_of(panel);
  if (!session) return 1;
  switch (message) {
    case XW_MSG_CLOSE_REQUEST: return ar_prompt_save_changes(panel, &session->entry_changed_, "Entry Info", field);
    case XW_MSG_BUILT: session->InitEntryPanel(panel); return 1;
    case XW_MSG_FIELD_ENTERED:
      if (field == kBank && session->cm_bank_) xw_enable_button(panel, kList);
      else xw_disable_button(panel, kList);
      return 1;
    case XW_MSG_VALUE_CHANGING:
      session->entry_changed_ = 1;
      if (field == kDuplicateInvoices || field == kDrawNumbering || field == kAdjustmentNumbering)
        session->UpdateEntryDependents(panel);
      return 1;
    case XW_MSG_FIELD_EVENT: break;
    default: return 1;
  }
  if (key != XW_EVENT_BUTTON) {
    if (field == kBank && key != XW_EVENT_CLOSE) return session->ValidateBank(panel, kBank) ? 1 : 0;
    return 1;
  }
  switch (button) {
    case kCancel: return session->FinishPanel(panel, &session->entry_changed_, false);
    case kOk:
      if (!session->ValidateBank(panel, 0) || !session->CheckEntryFields(panel)) return 0;
      session->SaveEntryPanel(panel);
      return session->FinishPanel(panel, &session->entry_changed_, true);
    case kList:
      if (field == kBank && session->cm_bank_ && session->cm_bank_->List(1, kBank, "", 0)) {
        session->entry_changed_ = 1;
        session->ValidateBank(panel, kBank);
      }
      return 1;
    default: return 1;
  }
}

void arSettingsSession::InitEntryPanel(short panel) {
  draw_numbering_.Init(master_file_, "SDRWNUM", panel, kDrawNumbering, nullptr, 0);
  if (!billing_installed_) {
    const short excluded[AR_COMBO_EXCLUSIONS] = {kDrawFromBilling};
    draw_numbering_.SetExcluded(excluded);
    change_field(panel, kBillingChanges, [](xw_field_def& def) { def.hidden = 1; });
  }
  if (!service_management_linked_)
    change_field(panel, kServiceChanges, [](xw_field_def& def) { def.hidden = 1; });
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
  UpdateEntryDependents(panel);
  ShowBankName(panel, kBank);
  if (!unlocked_ && settings_->SLSTINV.Get() != 0) ar_set_fields_read_only(kLastInvoice, panel, kLastInvoice);
  xw_wr_panel(panel);
  xw_set_active_field(panel, kDuplicateInvoices);
}

void arSettingsSession::UpdateEntryDependents(short panel) {
  x_value_def draw;
  x_clear_value(draw);
  const short mode = draw_numbering_.GetValue(&draw);
  for (short field : {kDrawPrefix, kLastDraw}) {
    if (mode == kDrawAutomatic || mode == kDrawFromBilling) enable_field(panel, field);
    else disable_field(panel, field);
  }
  if (number_in(panel, kAdjustmentNumbering) == 1) enable_field(panel, kNextAdjustment);
  else disable_field(panel, kNextAdjustment);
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
  if (bank.find_first_not_of(' ') != std::string::npos && cm_bank_->Find(nullptr, 0, 0, bank)) {
    char text[X_ALPHA_LEN + 1];
    std::snprintf(text, sizeof text, "%s", cm_bank_->Description().c_str());
    ar_trim_to_display_width(kBankNameWidth, text);
    name = text;
  }
  xw_clr_text(panel, field, kBankTextWidth);
  xw_wr_text(panel, field, name.c_str());
}

bool arSettingsSession::ValidateBank(short panel, short field) {
  if (!cm_bank_) return true;
  ShowBankName(panel, kBank);
  if (field != 0 && field != kBank) return true;
  const std::string bank = field_value(panel, kBank).alpha;
  if (bank.find_first_not_of(' ') == std::string::npos) return true;
  cmResult result;
  if (cm_bank_->Find(&result, 0, 0, bank)) return true;
  xw_wr_message(0, XW_MSG_STOP, result.text.c_str(), 0);
  xw_set_active_field(panel, kBank);
  return false;
}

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
  settings_->SDRWNUM.Set(draw_numbering_.GetValue(&draw));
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

// --- default accounts ----------------------------------------------------------------------------

short ar_revenue_account_mask(short field) {
  if (field == 9) return GL_KIND_BALANCE_SHEET | GL_KIND_REVENUE;  // deductions
  return field >= 1 && field <= 10 ? GL_KIND_REVENUE : 0;
}

short ar_balance_sheet_account_mask(short field) {
  if (field == 1 || field == 2) return GL_KIND_RECEIVABLE;
  return field >= 3 && field <= 5 ? GL_KIND_BALANCE_SHEET : 0;
}

short ar_misc_account_mask(short field) {
  switch (field) {
    case 1: case 5: case 6: return GL_KIND_BALANCE_SHEET | GL_KIND_REVENUE;
    case 2: case 3: case 4: case 7: case 8: case 9: return GL_KIND_BALANCE_SHEET;
    default: return 0;
  }
}

// One of the four default-account panels.
struct arAccountPanel {
  // An account setting and the panel field that shows it.
  struct Setting {
    short field;
    qvAlpha arSettings::*account;
  };
  short index;  // of the panel's changed flag
  const char* name;
  const char* box_caption;
  short box_bottom;
  const char* prompt_name;  // of the save prompt
  short (*mask)(short field);
  std::span<const Setting> settings;
  short finance_charge_field;  // disabled without finance charges; 0 none
  // Every account is required; otherwise only field 1, the others being checked on OK only when
  // filled.
  bool all_required;
  short ok_mask;  // the kinds OK takes in every field
  short first_field;
};

namespace {

short cash_account_mask(short field) { return field >= 1 && field <= 4 ? GL_KIND_BALANCE_SHEET | GL_KIND_REVENUE : 0; }

using Setting = arAccountPanel::Setting;
constexpr Setting kRevenueSettings[] = {
    {1, &arSettings::STBACT}, {2, &arSettings::SLABACT}, {3, &arSettings::SMATACT}, {4, &arSettings::SSUBACT},
    {5, &arSettings::SEQACT}, {6, &arSettings::SOVHACT}, {7, &arSettings::SOTHACT}, {8, &arSettings::SADDACT},
    {9, &arSettings::SDEDACT}, {10, &arSettings::SFCACT}};
constexpr Setting kBalanceSheetSettings[] = {{1, &arSettings::SARACT}, {2, &arSettings::SRRACT},
                                             {3, &arSettings::SPPACT}, {4, &arSettings::SUPACT},
                                             {5, &arSettings::SOBLACT}};
// SDISACT has no field here: it keeps the value it has.
constexpr Setting kMiscSettings[] = {{1, &arSettings::SMRACT},  {2, &arSettings::SWOACT}, {3, &arSettings::SBDACT},
                                     {5, &arSettings::SUCRACT}, {6, &arSettings::SUCHACT}, {7, &arSettings::SREFACT},
                                     {8, &arSettings::SNSFACT}, {9, &arSettings::SFWOACT}};
constexpr Setting kCashSettings[] = {{1, &arSettings::SPPRACT}, {2, &arSettings::SUPRACT},
                                     {3, &arSettings::SUARACT}, {4, &arSettings::SRBACT}};

const arAccountPanel kRevenuePanel{0, "ACCT1", "Revenue <9P>", 25, "GL <9I> Settings", &ar_revenue_account_mask,
                                   kRevenueSettings, 10, false, 0, 1};
const arAccountPanel kBalanceSheetPanel{1, "ACCT2", "Balance sheet <9P>", 13, "GL Balance Sheet <9I> Settings",
                                        &ar_balance_sheet_account_mask, kBalanceSheetSettings, 0, true, 0, 1};
const arAccountPanel kMiscPanel{2, "ACCTMIS", "Miscellaneous <9P>", 21, "GL Misc <9I> Settings", &ar_misc_account_mask,
                                kMiscSettings, 9, true, 0, 1};
const arAccountPanel kCashPanel{3, "ACCT3", "Cash method <9P>", 11, "GL Cash <9I> Settings", &cash_account_mask,
                                kCashSettings, 0, true, GL_KIND_BALANCE_SHEET | GL_KIND_REVENUE, 2};

bool is_set(const qvAlpha& setting) { return setting.Get().find_first_not_of(' ') != std::string::npos; }

}  // namespace

// --- GL entry ------------------------------------------------------------------------------------

namespace {

// Fields of the GL entry panel.
enum : short {
  kTransactionSummary = 1,
  kDefaultPrefix = 2,
  kFirstJournal = 3,  // SINVJRN; SPMTJRN, SADJJRN, SBILJRN and SFCJRN follow
  kFinanceChargeJournal = 7,
  kIntercompanyReceivable = 8,
  kIntercompanyPayable = 9,
};
// Buttons of the GL entry panel that open the account panels.
enum : short {
  kBalanceSheetAccounts = 11,
  kMiscAccounts = 12,
  kRevenueAccounts = 13,
  kCashAccounts = 14,
};
// Accounting methods of the control file: cash-basis companies keep no balance-sheet accounts
// here, and both cash-basis and mixed ones want the cash-method accounts.
enum : short { kCashBasis = 2, kBothBases = 3 };
// The mask the intercompany accounts are checked with.
constexpr short kIntercompanyKinds = GL_KIND_INTERCOMPANY | GL_KIND_BALANCE_SHEET;
constexpr short kTitleColumns = 40;
// Titles end at this column while the GL entry panel is active, at the second otherwise.
constexpr short kTitleEnd[2] = {88, 64};

// The panel's text unformatted by a section of the account format.
std::string unformatted(short panel, short field, short kind) {
  std::string text = field_value(panel, field).alpha;
  xk_unformat_field(XK_GL_ACCOUNT, kind, &text);
  return text;
}

void show_account(short panel, short field, const qvString& account, short kind) {
  std::string text = account.Get();
  if (!text.empty()) xk_format_field(XK_GL_ACCOUNT, kind, &text);
  put_text(panel, field, text);
}

void store_account(short panel, short field, short kind, qvString& account) {
  account.Set(unformatted(panel, field, kind));
}

}  // namespace

short arSettingsSession::OnGLEntryPanel(short panel, short message, short field, short key, short button, long,
                                        long) {
  arSettingsSession* session = session_of(panel);
  if (!session) return 1;
  switch (message) {
    case XW_MSG_CLOSE_REQUEST: return ar_prompt_save_changes(panel, &session->gl_entry_changed_, "GL Entry", field);
    case XW_MSG_BUILT: session->InitGLEntryPanel(panel); return 1;
    case XW_MSG_ACTIVATED: session->gl_entry_panel_ = panel; return 1;
    case XW_MSG_DEACTIVATED:
    case XW_MSG_DESTROYED: session->gl_entry_panel_ = 0; return 1;
    case XW_MSG_FIELD_ENTERED: {
      if (session->gl_master_file_ <= 0) return 1;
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
  if (key != XW_EVENT_BUTTON) {
    if (key == XW_EVENT_CLOSE) return 1;
    return session->ValidateGLEntryField(panel, field) ? 1 : 0;
  }
  switch (button) {
    case kCancel: return session->FinishPanel(panel, &session->gl_entry_changed_, false);
    case kOk:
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
  gl_entry_panel_ = panel;
  ar_fill_combo_from_items(master_file_, xio_num(master_file_, 1, 2, "STRNSUM"), panel, kTransactionSummary);
  xw_disable_button(panel, kList);
  const bool sectioned = xk_prefixed(XK_GL_ACCOUNT) != 0;
  if (sectioned) {
    xw_draw_box(panel, 11, 6, 23, 128, "<10PF>");
    xw_draw_box(panel, 25, 6, 31, 128, "Intercompany <9P>");
  } else {
    xw_draw_box(panel, 7, 6, 19, 128, "<10PF>");
  }
  if (accounting_method_ == kCashBasis || accounting_method_ == kBothBases)
    xw_draw_button(panel, kCashAccounts, wklRepTermCode("~Cash Method <9PI>").c_str(), 0, 0, 0);
  if (accounting_method_ == kCashBasis) xw_clr_button(panel, kBalanceSheetAccounts);
  show(panel, kTransactionSummary, settings_->STRNSUM);
  show_account(panel, kDefaultPrefix, settings_->SDEFPRE, XK_PREFIX);
  const qvNum<short int>* journals[] = {&settings_->SINVJRN, &settings_->SPMTJRN, &settings_->SADJJRN,
                                        &settings_->SBILJRN, &settings_->SFCJRN};
  for (short journal = 0; journal < 5; ++journal) show(panel, static_cast<short>(kFirstJournal + journal), *journals[journal]);
  show_account(panel, kIntercompanyReceivable, settings_->STOACT, XK_WHOLE);
  show_account(panel, kIntercompanyPayable, settings_->SFRMACT, XK_WHOLE);
  if (sectioned) {
    ShowAccountTitle(XK_PREFIX, panel, kDefaultPrefix);
    ShowAccountTitle(XK_BASE, panel, kIntercompanyReceivable);
    ShowAccountTitle(XK_BASE, panel, kIntercompanyPayable);
  }
  for (short field = kFirstJournal; field <= kFinanceChargeJournal; ++field) ShowJournalTitle(panel, field);
  if (!unlocked_ && !is_empty(panel, kDefaultPrefix)) ar_set_fields_read_only(kDefaultPrefix, panel, kDefaultPrefix);
  if (!settings_->SFCS.Get()) disable_field(panel, kFinanceChargeJournal);
  xw_wr_panel(panel);
  xw_set_active_field(panel, kTransactionSummary);
}

bool arSettingsSession::ValidateGLEntryField(short panel, short field) {
  if (gl_master_file_ <= 0) return true;
  arGlUpdateContext request{};
  request.command_id = task_id_;
  request.master_file = gl_master_file_;
  switch (field) {
    case 0: {
      const short order[] = {kIntercompanyReceivable, kIntercompanyPayable, kFirstJournal, kFirstJournal + 1,
                             kFirstJournal + 2, kFirstJournal + 3, kFinanceChargeJournal, kDefaultPrefix};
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
      return answer == (GL_VALID | GL_FOUND) || answer == (GL_VALID | GL_EMPTY);
    }
    case kDefaultPrefix: {
      // Only an account format with prefixes has a default prefix to require.
      if (!xk_prefixed(XK_GL_ACCOUNT)) return true;
      ShowAccountTitle(XK_PREFIX, panel, field);
      short status = 0;
      return GL_VALID_SECTION(&request, XK_PREFIX, panel, field, "", 1, &status) == (GL_VALID | GL_FOUND);
    }
    default:
      if (field < kFirstJournal || field > kFinanceChargeJournal) return true;
      ShowJournalTitle(panel, field);
      return (GL_VALID_JOURNAL(&request, panel, field, 1) & GL_JOURNAL_INVALID) == 0;
  }
}

bool arSettingsSession::SaveGLEntryPanel(short panel) {
  const bool receivable = !is_empty(panel, kIntercompanyReceivable);
  const bool payable = !is_empty(panel, kIntercompanyPayable);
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
  for (short journal = 0; journal < 5; ++journal) store(panel, static_cast<short>(kFirstJournal + journal), *journals[journal]);
  return true;
}

void arSettingsSession::ListGLEntryField(short panel, short field) {
  if (gl_master_file_ <= 0) return;
  x_value_def value = field_value(panel, field);
  short chosen = 0;
  if (field >= kFirstJournal && field <= kFinanceChargeJournal)
    chosen = GL_LIST_JOURNALS(task_id_, gl_master_file_, &value, 1, field);
  else if (field == kDefaultPrefix && xk_prefixed(XK_GL_ACCOUNT))
    chosen = GL_LIST_SECTIONS(task_id_, gl_master_file_, XK_PREFIX, nullptr, kDefaultPrefix, 0);
  else if (field >= kIntercompanyReceivable && gl_account_lister_)
    chosen = gl_account_lister_->List(task_id_, gl_master_file_, nullptr, field, kIntercompanyKinds,
                                      static_cast<short>(field - kIntercompanyReceivable + 1));
  if (chosen != 1) return;
  gl_entry_changed_ = 1;
  if (ValidateGLEntryField(panel, field)) ar_activate_next_field(field, panel);
}

void arSettingsSession::ShowJournalTitle(short panel, short field) {
  if (gl_master_file_ <= 0) return;
  const short file = gl_master_file_;
  const double journal = field_value(panel, field).number;
  std::string title;
  if (journal != 0) {
    x_value_def value;
    x_clear_value(value);
    value.number = journal;
    xio_clr_record(file, 2);
    xio_put_field(file, 2, GLM_NUM(file, 2, 2, 1), &value);
    if (xio_rd_record(file, 2, 0, 0) == XIO_OK) {
      xio_get_field(file, 2, GLM_NUM(file, 2, 2, 2), &value);
      title = x_get_alpha(value);
    } else {
      title = wklRepTermCode("<10F> not found");
    }
  }
  xw_clr_text(panel, field, kTitleColumns);
  xw_wr_text(panel, field, title.c_str());
}

void arSettingsSession::ShowAccountTitle(short kind, short panel, short field) {
  ar_show_account_title(gl_master_file_, kind, panel, field, kTitleEnd[gl_entry_panel_ != 0 ? 1 : 0]);
}

// --- the default-account panels -------------------------------------------------------------------

short arSettingsSession::OnRevenuePanel(short panel, short message, short field, short key, short button, long,
                                        long) {
  arSettingsSession* session = session_of(panel);
  return session ? session->AccountPanel(kRevenuePanel, panel, message, field, key, button) : 1;
}

short arSettingsSession::OnBalanceSheetPanel(short panel, short message, short field, short key, short button,
                                             long, long) {
  arSettingsSession* session = session_of(panel);
  return session ? session->AccountPanel(kBalanceSheetPanel, panel, message, field, key, button) : 1;
}

short arSettingsSession::OnMiscPanel(short panel, short message, short field, short key, short button, long,
                                     long) {
  arSettingsSession* session = session_of(panel);
  return session ? session->AccountPanel(kMiscPanel, panel, message, field, key, button) : 1;
}

short arSettingsSession::OnCashPanel(short panel, short message, short field, short key, short button, long,
                                     long) {
  arSettingsSession* session = session_of(panel);
  return session ? session->AccountPanel(kCashPanel, panel, message, field, key, button) : 1;
}

short arSettingsSession::AccountPanel(const arAccountPanel& kind, short panel, short message, short field, short key,
                                      short button) {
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
  const bool required = kind.all_required || field == 1;
  if (key != XW_EVENT_BUTTON) {
    if (key == XW_EVENT_CLOSE) return 1;
    return ValidateAccountFields(panel, field, kind.mask(field), required, XK_BASE) ? 1 : 0;
  }
  switch (button) {
    case kCancel: return FinishPanel(panel, changed, false);
    case kOk:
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
    if (!unlocked_ && is_set((*settings_).*setting.account))
      ar_set_fields_read_only(setting.field, panel, setting.field);
  }
  if (kind.finance_charge_field && !settings_->SFCS.Get()) disable_field(panel, kind.finance_charge_field);
  xw_wr_panel(panel);
  xw_set_active_field(panel, kind.first_field);
}

bool arSettingsSession::SaveAccountPanel(const arAccountPanel& kind, short panel) {
  if (!kind.all_required && !ValidateAccountFields(panel, 1, kind.mask(1), true, XK_BASE)) return false;
  if (!ValidateAccountFields(panel, 0, kind.ok_mask, kind.all_required, XK_BASE)) return false;
  for (const Setting& setting : kind.settings)
    store_account(panel, setting.field, XK_BASE, (*settings_).*setting.account);
  return true;
}

void arSettingsSession::ListAccount(const arAccountPanel& kind, short panel, short field) {
  if (gl_master_file_ <= 0) return;
  const short mask = kind.mask(field);
  const short chosen = xk_prefixed(XK_GL_ACCOUNT)
                           ? GL_LIST_SECTIONS(task_id_, gl_master_file_, XK_BASE, nullptr, field, mask)
                           : GL_LIST_ACCOUNTS(task_id_, gl_master_file_, nullptr, field, mask, 1);
  if (chosen != 1 || !ValidateAccountFields(panel, field, mask, true, XK_BASE)) return;
  account_changed_[static_cast<size_t>(kind.index)] = 1;
  ar_activate_next_field(field, panel);
}

bool arSettingsSession::ValidateAccountFields(short panel, short field, short mask, bool required, short kind) {
  if (field != 0) return ValidateAccountField(panel, field, mask, required, kind);
  xw_window_def window{};
  xw_get_window_def(panel, &window);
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
  if (gl_master_file_ <= 0) return true;
  const std::string account = unformatted(panel, field, kind);
  arGlUpdateContext request{};
  request.command_id = task_id_;
  request.master_file = gl_master_file_;
  request.account_kind = mask;
  short status = 0;
  const short answer = xk_prefixed(XK_GL_ACCOUNT) && kind != XK_WHOLE
                           ? GL_VALID_SECTION(&request, kind, panel, field, account.c_str(), required, &status)
                           : GL_VALID_ACCOUNT(&request, panel, field, account.c_str(), required, 1, &status);
  if (!(answer & GL_VALID)) {
    xw_set_active_field(panel, field);
    return false;
  }
  ShowAccountTitle(kind, panel, field);
  return true;
}

short arSettingsSession::ShowAccountPanel(const arAccountPanel& kind) {
  static constexpr xw_window_proc kCallbacks[] = {&OnRevenuePanel, &OnBalanceSheetPanel, &OnMiscPanel, &OnCashPanel};
  return ShowPanel(kind.name, kCallbacks[kind.index]);
}

bool arSettingsSession::CheckComplete(bool after_gl_entry) {
  const arSettings& settings = *settings_;
  if (!after_gl_entry) {
    const short draw = settings.SDRWNUM.Get();
    if ((draw == kDrawAutomatic || draw == kDrawFromBilling) && xk_prefixed(XK_INVOICE) && !is_set(settings.SLSTINT)) {
      press_ok(ShowPanel("ENTRY", &OnEntryPanel), kDrawPrefix);
      return false;
    }
    if (settings.SFCS.Get() && settings.STAXES.Get() && !is_set(settings.SFCTAXG)) {
      press_ok(ShowPanel("FINCHG", &OnFinanceChargePanel), kTaxGroup);
      return false;
    }
    if (zc_interface_active("AR", "CN") == 1 && zc_create_entries("AR", "CN") == 0) {
      wklRCString question;
      question.Set(kMsgContractEntriesOff);
      question.AddString(kMsgContractEntriesOffContinue);
      if (question.Display(XW_MSG_YES_NO_DEFAULT_NO) != XW_ANSWER_YES) {
        xw_send_message(main_panel_, XW_MSG_FIELD_EVENT, 0, XW_EVENT_BUTTON, kInterfaces, 0, 0);
        return false;
      }
    }
  }
  if (!ar_gl_active_) return true;
  const auto all_set = [](std::initializer_list<const qvAlpha*> accounts) {
    return std::all_of(accounts.begin(), accounts.end(), [](const qvAlpha* account) { return is_set(*account); });
  };
  const arAccountPanel* missing = nullptr;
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

#include "adjustments/void_window.h"

#include <fmt/format.h>

#include <cstring>
#include <string>

#include "adjustments/adjust_session.h"
#include "app/activity.h"
#include "app/billing.h"
#include "app/binding.h"
#include "app/gl_account_helper.h"
#include "app/panel_fields.h"
#include "app/task.h"
#include "entry/activity_records.h"
#include "platform/base/date.h"
#include "platform/base/stop_point.h"
#include "platform/base/typed.h"
#include "platform/io/io.h"
#include "platform/modules/com.h"
#include "platform/print/print_file.h"
#include "platform/text/format.h"
#include "platform/text/rcstring.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "suite/interfaces/service_mgmt.h"

namespace {

enum : int { kMsgVoidedEmpty = 10408, kMsgNoTransaction = 11040 };
constexpr short kNsfAdjustment = 9;
constexpr short kDepositItemRecord = 5;
constexpr short kNsfAccountIndex = 22;  // SNSFACT
constexpr const char* kVoidedText = "voided";
const x_date_type kAutomationEpoch{1899, 12, 30};

std::string text_of(short file, short record_type, const char* name) {
  return ar_record_value(file, record_type, name).alpha;
}

void put_date(short file, short record_type, const char* name, const x_date_type& date) {
  x_value_def value{};
  value.date = date;
  xio_put_field(file, record_type, xio_num(file, 2, record_type, name), &value);
}

template <size_t N>
void put(char (&target)[N], std::string_view text) {
  std::memset(target, 0, N);
  std::memcpy(target, text.data(), std::min(text.size(), N - 1));
}

bool has_amounts(const arTransactionNode* line) {
  for (; line; line = line->next)
    if (line->TAMT != 0 || line->retainage != 0 || line->RUNTBIL != 0) return true;
  return false;
}

// The service-management automation object for one void: made and opened, closed and released.
class ServiceVoid {
 public:
  ServiceVoid() = default;
  ~ServiceVoid() {
    if (object_) object_->Release();
  }
  ServiceVoid(const ServiceVoid&) = delete;
  ServiceVoid& operator=(const ServiceVoid&) = delete;

  // "" when open, else why not.
  std::string Open() {
    void* made = nullptr;
    const HRESULT created = CoCreateInstance(CLSID_smAutomation, nullptr, CLSCTX_INPROC_SERVER, IID_IsmAutomation, &made);
    if (created != S_OK) return fmt::format("The automation object cannot be made (0x{:08X}).", static_cast<unsigned>(created));
    object_ = static_cast<IsmAutomation*>(made);
    const short opened = object_->Initialize();
    return opened == XIO_OK ? std::string() : xio_status_string(opened);
  }
  short Void(const x_date_type& date, const char* invoice, const char* customer, short in_sm) {
    const short answer = object_->VoidInvoice(static_cast<double>(xd_days_between(kAutomationEpoch, date)),
                                              qvAlpha(invoice), qvAlpha(customer), in_sm);
    object_->Close();
    return answer;
  }

 private:
  IsmAutomation* object_ = nullptr;
};

}  // namespace

arVoidWindow::arVoidWindow(arAdjustSession& session, short later_state, bool billing_invoice, bool service_invoice)
    : session_(session), later_state_(later_state), billing_invoice_(billing_invoice), service_invoice_(service_invoice) {}

bool arVoidWindow::Open() {
  panel_ = session_.DisplayPanel(service_invoice_ ? "VOIDSM" : "VOID", ar_void_proc, this);
  return panel_ != 0;
}

short ar_void_proc(short window, short message, short field, short type, short id, long a5, long a6) {
  return ar_adjust_window_proc<arVoidWindow>(window, message, field, type, id, a5, a6);
}

short arVoidWindow::OnMessage(short message, short /*field*/, short type, short id) {
  switch (message) {
    case XW_MSG_BUILT:
      Build();
      return 1;
    case XW_MSG_BUTTON:
      return OnMessage(XW_MSG_FIELD_EVENT, 0, XW_EVENT_BUTTON, id);
    case XW_MSG_FIELD_EVENT:
      if (type == XW_EVENT_BUTTON && id == kVoidButton) {
        Void();
        const short main_window = session_.MainWindow();
        Close();
        if (main_window) xw_send_message(main_window, XW_MSG_PROGRAM, 0, 0, 0, 0, 0);
        return 0;
      }
      if (type == XW_EVENT_BUTTON && id == kCancelButton) {
        Close();
        return 0;
      }
      return 1;
    case XW_MSG_CLOSE_REQUEST:
      Close();
      return 0;
    case XW_MSG_DESTROYED:
      session_.FreeActivityLists();
      delete this;
      return 1;
    default:
      return 1;
  }
}

void arVoidWindow::Build() {
  xw_wr_text_at(panel_, 2, 3, "If you continue, the selected activity will be voided");
  xw_wr_text_at(panel_, 3, 3, "and will no longer be available for adjusting or editing.");
  xw_wr_text_at(panel_, 6, 3, "Are you sure you want to void this activity?");
  if (billing_invoice_ || service_invoice_) {
    ar_put_field_number(panel_, kVoidInSource, 1);
  } else {
    wklHideFieldWithText(panel_, kVoidInSource, 1);
    xw_window_def def{};
    xw_get_window_def(panel_, &def);
    def.height = static_cast<short>(def.height - 2);
    xw_chg_window(panel_, &def);
  }
  xw_wr_panel(panel_);
  xw_set_active_field(panel_, kVoidInSource);
}

void arVoidWindow::Close() {
  const short panel = panel_;
  if (panel) xw_cls_window(panel);
}

bool arVoidWindow::Reverses() const { return session_.ReverseOnVoid() || later_state_ != AR_NO_LATER_ACTIVITY; }

short arVoidWindow::Void() {
  arActivityInfo& context = *session_.Context();
  arActivityNode* activity = context.current;
  if (!activity) return XIO_NO_RECORD;
  const short file = context.activity_file;
  xw_start_wait("");
  struct StopWait {
    ~StopWait() { xw_stop_wait(); }
  } stop_wait;
  short in_source = (billing_invoice_ || service_invoice_) && panel_
                        ? static_cast<short>(ar_field_value(panel_, kVoidInSource).number)
                        : short{billing_invoice_ || service_invoice_};

  // The item's billing keys.
  arStatusKey item{};
  std::memcpy(item.customer, activity->ACUST, sizeof item.customer);
  item.status_type = activity->ASTYPE;
  item.status_date = activity->ADATE;
  item.status_sequence = activity->ASSEQ;
  qvDate billing_date;
  qvNum<short> billing_sequence;
  if (billing_invoice_) {
    ar_put_item_key(file, AR_STATUS_RECORD, item);
    if (xio_rd_record(file, AR_STATUS_RECORD, 0, 0) == XIO_OK) {
      billing_date.Set(ar_record_value(file, AR_STATUS_RECORD, "SIGDAT").date);
      billing_sequence.Set(static_cast<short>(ar_record_value(file, AR_STATUS_RECORD, "SIGSEQ").number));
    }
  }
  ServiceVoid service;
  if (service_invoice_) {
    if (const std::string failure = service.Open(); !failure.empty()) {
      xw_wr_message(0, XW_MSG_STOP, ("Unable to initialize SM interface.\n" + failure).c_str(), 0);
      return XIO_NOT_OPEN;
    }
  }

  const bool reverses = Reverses();
  ar_void_loaded_activity(session_, reverses);
  if (activity->AADJTYN == kNsfAdjustment) {
    const double charge = NsfCharge(session_, *activity);
    if (charge != 0) AddNsfReversal(session_, *activity, charge);
  }
  if (!session_.ValidateLineAccounts()) return XIO_NOT_AUTHORIZED;

  // The receivables and the source module's void are kept or taken back together: without a
  // transaction nothing is written. Billing's void of the invoice is written in it too.
  if (xio_start_transaction() != XIO_OK) {
    wklRCString().Display(XW_MSG_STOP, kMsgNoTransaction);
    return XIO_NOT_AUTHORIZED;
  }
  short result = 0;
  bool billing_voided = false;
  if (billing_invoice_ && in_source) {
    const short answer = session_.Billings()->VoidInvoice(qvAlpha(activity->ACUST), qvAlpha(activity->AINV),
                                                         billing_date, billing_sequence);
    if (answer == 0) result = XIO_NOT_AUTHORIZED;
    if (answer == 1) {
      in_source = 0;
      billing_voided = true;
    }
  }
  if (result == 0) result = AR_UPDATE_ARA_INFORMATION(&context, 0, session_.PrintFile(ZP_ADDITIONAL_INFORMATION), 0, 0);
  if (result == 0 && billing_invoice_) x_stop_point("billing", "AR_VOID_STOP_AT", "AR_VOID_STOP_FD");
  if (result == 0 && billing_invoice_ && !billing_voided) {
    const qvChoice reinstate(in_source);
    if (!session_.Billings()->VoidDraw(reinstate, qvAlpha(activity->ACUST), qvAlpha(activity->ACNTRT), billing_date,
                                       billing_sequence, qvAlpha(activity->AINV), qvAlpha(activity->ADRAW)))
      result = 13;
  }
  if (result == 0 && service_invoice_ &&
      service.Void(session_.SessionDate(), activity->AINV, activity->ACUST, in_source) != 0)
    result = 13;
  const short ended = result == 0 ? xio_commit_transaction() : xio_rollback_transaction();
  if (ended != XIO_OK) {
    xw_wr_message(0, XW_MSG_STOP, xio_io_error(file, ended).c_str(), 0);
    if (result == 0) result = ended;
  }
  return result;
}

void ar_void_loaded_activity(arAdjustSession& session, bool reverses) {
  arActivityInfo& context = *session.Context();
  arActivityNode* activity = context.current;
  // The lines, their amounts taken back.
  session.LoadDistributions(true);
  session.MoveOutstandingToAmounts(true);
  ar_reverse_tran_sign(ar_first_line(activity->lines));
  activity->state = reverses ? AR_NODE_REVERSED : AR_NODE_REPLACED;
  for (arTransactionNode* line = ar_first_line(activity->lines); line; line = line->next) {
    line->TGLJRN = session.AdjustmentJournal();
    line->line_mark = AR_LINE_MARK_VOIDED;
  }
  if (!has_amounts(ar_first_line(activity->lines))) {
    std::string customer = activity->ACUST;
    xk_format_field(300, 0, &customer);
    const zp_print_file_def* list = session.PrintFile(ZP_ADDITIONAL_INFORMATION);
    zp_put_info(list->handle, 1, nullptr, 0, wklRCString().Get(kMsgVoidedEmpty, activity->AINV, customer));
  }
  if (reverses) {
    for (arTransactionNode* line = ar_first_line(activity->lines); line; line = line->next) {
      // The lines of a reversing activity are in record terms.
      const int sign = ar_line_sign(*line, *activity);
      line->TAMT *= sign;
      line->retainage *= sign;
      line->RUNTBIL *= sign;
      line->state = AR_LINE_VOIDED;
      put(line->TDESC, kVoidedText);
    }
    return;
  }
  // Voided in place: the stored image goes to the front of the previous list.
  if (activity->previous) activity->previous->next = activity->next;
  if (activity->next) activity->next->previous = activity->previous;
  context.current = activity->previous ? activity->previous : activity->next;
  activity->previous = nullptr;
  activity->next = ar_first_activity(context.previous);
  if (activity->next) activity->next->previous = activity;
  context.previous = activity;
}

double NsfCharge(arAdjustSession& session, const arActivityNode& voided) {
  const short file = session.Context()->activity_file;
  xio_clr_record(file, kDepositItemRecord);
  ar_put_record_text(file, kDepositItemRecord, "PBANK", voided.APMTBNK);
  put_date(file, kDepositItemRecord, "PDEPDAT", voided.APMTDDT);
  ar_put_record_text(file, kDepositItemRecord, "PDEPID", voided.APMTDID);
  ar_put_record_number(file, kDepositItemRecord, "PDEPSEQ", voided.APMTDIM);
  if (xio_rd_record(file, kDepositItemRecord, 0, 0) != XIO_OK) return 0;
  return ar_record_value(file, kDepositItemRecord, "PNSFCHG").number;
}

void AddNsfReversal(arAdjustSession& session, arActivityNode& voided, double c) {
  arActivityInfo& context = *session.Context();
  arActivityNode* node = ar_new_activity_node();
  std::memcpy(node, &voided, sizeof *node);
  node->ASEQ = 0;
  put(node->AINV, "");
  put(node->ADRAW, "");
  node->AINVDAT = node->ADUEDAT = node->ADISDAT = x_date_type{};
  for (auto* code : {&node->ACNTRT, &node->ACNTRTI, &node->AJOB, &node->AEXTRA}) put(*code, "");
  put(node->APHASE, "");
  put(node->ADESC, kVoidedText);
  node->state = AR_NODE_UNCHANGED;
  node->AAMT = -c;
  node->AFCAMT = node->balance = node->ARETHLD = node->ARETBLD = node->APPAMT = node->ADISAMT = 0;
  node->attachments = nullptr;
  node->lines = node->second_lines = nullptr;
  node->previous = node->next = nullptr;

  arTransactionNode* line = ar_new_transaction_node();
  std::memcpy(line->TCUST, voided.ACUST, sizeof line->TCUST);
  xd_get_date(&line->TDATE);
  line->TREFDAT = voided.AACTDAT;
  line->TYPE = AR_TRAN_OTHER_ADJUSTMENT;
  line->TATYPE = AR_AMOUNT_NSF_CHARGE;
  std::memcpy(line->TBANK, voided.APMTBNK, sizeof line->TBANK);
  line->TDEPDAT = voided.APMTDDT;
  std::memcpy(line->TDEPID, voided.APMTDID, sizeof line->TDEPID);
  line->TDEPSEQ = voided.APMTDIM;
  line->TADJTYN = kNsfAdjustment;
  std::memcpy(line->adjustment_type_text, voided.AADJTYA, sizeof line->adjustment_type_text);
  std::memcpy(line->adjustment_id, voided.AADJ, sizeof line->adjustment_id);
  std::memcpy(line->TREF, voided.AREF, sizeof line->TREF);
  std::memcpy(line->TDESC, voided.ADESC, sizeof line->TDESC);
  if (session.LedgerUpdate() && session.AccountHelper()) {
    const arGLAccountHelper& helper = *session.AccountHelper();
    const short master = context.master_file;
    xio_clr_record(master, 1);
    ar_put_record_text(master, 1, "CUST", voided.ACUST);
    const std::string customer_prefix = xio_rd_record(master, 1, 0, 0) == XIO_OK ? text_of(master, 1, "CGLPREF") : "";
    arAccountText prefix{}, account{};
    helper.ChoosePrefix3(customer_prefix.c_str(), "", "", prefix);
    helper.GetDefaultAccount(kNsfAccountIndex, prefix, true, account, nullptr);
    const arTransactionNode* first = ar_first_line(voided.lines);
    const short method = session.Defaults().accounting_method;
    if (method != 2) {
      put(line->TDA, account);
      if (first) std::memcpy(line->TCA, first->TCA, sizeof line->TCA);
    }
    if (method != 1) {
      put(line->TDA2, account);
      if (first) std::memcpy(line->TCA2, first->TCA2, sizeof line->TCA2);
    }
    line->TADATE = session.SessionDate();
    line->TGLJRN = session.AdjustmentJournal();
    line->line_mark = AR_LINE_MARK_VOIDED;
  }
  line->TAMT = -c;
  line->state = AR_LINE_ADDED;
  ar_link_line(&node->lines, line);

  // Before the voided activity, which stays the current one.
  arActivityNode* current = context.current;
  if (!current) {
    context.current = node;
    return;
  }
  node->next = current;
  node->previous = current->previous;
  if (current->previous) current->previous->next = node;
  current->previous = node;
}

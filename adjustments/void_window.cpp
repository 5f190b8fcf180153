/*
 * Asks the user to confirm a void and carries it out across the receivables, Billing and service
 * management. Open displays the panel; its messages arrive in OnMessage, which builds it, starts
 * Void or Close, and deletes the object once the panel is destroyed. Void first changes the loaded
 * lists in memory, then writes in one transaction: Billing's invoice, the lists, the NSF charge,
 * Billing's draw and last service management. Its result holds the first failure, after which the
 * remaining steps are skipped and the transaction is rolled back.
 */
#include "adjustments/void_window.h"

#include <fmt/format.h>

#include <cstring>
#include <string>

#include "adjustments/adjust_session.h"
#include "adjustments/void_entry.h"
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

enum : int { kMsgNoTransaction = 11040 };
constexpr short kNsfAdjustment = 9;
// Day 0 of an OLE Automation date, which counts days as a double: 1 January 1900 is 2.
const x_date_type kAutomationEpoch{1899, 12, 30};

// The service-management automation object for one void: made and opened, closed and released.
class ServiceVoid {
 public:
  ServiceVoid() = default;
  // Runs on each way out of arVoidWindow::Void, so an early return after Open needs no release of
  // its own.
  ~ServiceVoid() {
    if (object_) object_->Release();
  }
  // A copy would release the same object a second time.
  ServiceVoid(const ServiceVoid&) = delete;
  ServiceVoid& operator=(const ServiceVoid&) = delete;

  // "" when open, else why not.
  std::string Open() {
    void* made = nullptr;
    const HRESULT created = CoCreateInstance(CLSID_smAutomation, nullptr, CLSCTX_INPROC_SERVER, IID_IsmAutomation, &made);
    if (created != S_OK) return fmt::format("The automation object cannot be made (0x{:08X}).", static_cast<unsigned>(created));
    // Kept before Initialize is tried, so an object that was made but would not initialize is
    // still released.
    object_ = static_cast<IsmAutomation*>(made);
    const short opened = object_->Initialize();
    return opened == XIO_OK ? std::string() : xio_status_string(opened);
  }
  // Requires a successful Open. The object is closed whatever the answer, so it serves one void;
  // the caller takes 0 as done and any other answer as a failure.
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
      // Passed on as a field event, so a button is handled in one place however it is reported.
      return OnMessage(XW_MSG_FIELD_EVENT, 0, XW_EVENT_BUTTON, id);
    case XW_MSG_FIELD_EVENT:
      if (type == XW_EVENT_BUTTON && id == kVoidButton) {
        Void();
        // Read before Close, because closing the panel can bring XW_MSG_DESTROYED and delete this
        // object. After Close only the local copy may be used.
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
      // Done here rather than in the button branches, so the lists are freed however the panel
      // goes away.
      session_.FreeActivityLists();
      // The object must have been made with new, and no member may be touched after this.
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
    // Preset to 1, so the source module's invoice is voided as well unless the user changes the
    // field.
    ar_put_field_number(panel_, kVoidInSource, 1);
  } else {
    // An entry from neither module has no source to void in: the field is hidden and the window
    // made shorter by 2, a height of 12 becoming 10.
    wklHideFieldWithText(panel_, kVoidInSource, 1);
    xw_window_def def{};
    xw_get_window_def(panel_, &def);
    def.height = static_cast<short>(def.height - 2);
    xw_chg_window(panel_, &def);
  }
  xw_wr_panel(panel_);
  xw_set_active_field(panel_, kVoidInSource);
}

// Works on a copy of the handle and touches no member after the call, since closing may delete
// this object. Without a panel it does nothing.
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
  // Ends the wait display on each return below, the early ones included.
  struct StopWait {
    ~StopWait() { xw_stop_wait(); }
  } stop_wait;
  // Without a panel there is no field to read: the value is then 1 for an invoice from Billing or
  // service management and 0 for any other entry.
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
  // SIGDAT and SIGSEQ come from the item's status record, not from the activity. They are kept in
  // locals because later steps work on the same file.
  if (billing_invoice_) {
    ar_put_item_key(file, AR_STATUS_RECORD, item);
    if (xio_rd_record(file, AR_STATUS_RECORD, 0, 0) == XIO_OK) {
      billing_date.Set(ar_record_value(file, AR_STATUS_RECORD, "SIGDAT").date);
      billing_sequence.Set(static_cast<short>(ar_record_value(file, AR_STATUS_RECORD, "SIGSEQ").number));
    }
  }
  ServiceVoid service;
  if (service_invoice_) {
    // Opened before the entry is touched, so a failure here leaves the lists as they were loaded.
    if (const std::string failure = service.Open(); !failure.empty()) {
      xw_wr_message(0, XW_MSG_STOP, ("Unable to initialize SM interface.\n" + failure).c_str(), 0);
      return XIO_NOT_OPEN;
    }
  }

  const bool reverses = Reverses();
  ar_void_loaded_activity(session_, reverses);
  // activity still points to the voided node, even when a void in place has made another one
  // current. For other adjustment types the charge is 0, which skips both its reversal and the
  // clearing further down.
  const double charge = activity->AADJTYN == kNsfAdjustment ? NsfCharge(session_, *activity) : 0;
  if (charge != 0) AddNsfReversal(session_, *activity, charge);
  // Comes after the NSF reversal has joined the list and before the transaction starts, so a
  // refusal has no written record to take back.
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
    // An answer of 0 stops the void. With 1 Billing has voided the invoice itself, so VoidDraw is
    // skipped below. Any other answer changes nothing here, and VoidDraw runs after the lists are
    // stored.
    if (answer == 0) result = XIO_NOT_AUTHORIZED;
    if (answer == 1) {
      in_source = 0;
      billing_voided = true;
    }
  }
  if (result == 0) result = AR_UPDATE_ARA_INFORMATION(&context, 0, session_.PrintFile(ZP_ADDITIONAL_INFORMATION), 0, 0);
  // In the same transaction as the lists, so a rollback undoes the stored reversal and the cleared
  // charge together.
  if (result == 0 && charge != 0) result = ClearNsfCharge(session_, *activity);
  if (result == 0 && billing_invoice_) x_stop_point("billing", "AR_VOID_STOP_AT", "AR_VOID_STOP_FD");
  // Also reached when the user set the source field to 0; VoidDraw is then called with a reinstate
  // choice of 0.
  if (result == 0 && billing_invoice_ && !billing_voided) {
    const qvChoice reinstate(in_source);
    if (!session_.Billings()->VoidDraw(reinstate, qvAlpha(activity->ACUST), qvAlpha(activity->ACNTRT), billing_date,
                                       billing_sequence, qvAlpha(activity->AINV), qvAlpha(activity->ADRAW)))
      result = 13;
  }
  // Last in order, so service management is not asked when a step before it has failed.
  if (result == 0 && service_invoice_ &&
      service.Void(session_.SessionDate(), activity->AINV, activity->ACUST, in_source) != 0)
    result = 13;
  const short ended = result == 0 ? xio_commit_transaction() : xio_rollback_transaction();
  if (ended != XIO_OK) {
    xw_wr_message(0, XW_MSG_STOP, xio_io_error(file, ended).c_str(), 0);
    // A failed commit becomes the result. A failed rollback is only shown: a result of 13 stays
    // 13, so the caller learns the first cause.
    if (result == 0) result = ended;
  }
  return result;
}

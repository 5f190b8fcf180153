/*
 * Lets the user spread one amount over open items in a list and, on OK, turns each checked item
 * into a payment application with its lines. The object belongs to its window, whose messages
 * drive it and whose end deletes it. Two members must stay in step throughout: items_, where list
 * line n is entry n - 1, and remaining_, which falls by each amount applied and rises when it is
 * taken back. Find refills the list one record per posted message, and state_ blocks the buttons
 * other than Cancel until that scan ends.
 */
#include "entry/invoice_selection.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include <fmt/format.h>

#include "app/activity.h"
#include "app/binding.h"
#include "app/contracts.h"
#include "app/gl_account_helper.h"
#include "app/helpers.h"
#include "app/messages.h"
#include "app/panel_fields.h"
#include "app/settings.h"
#include "platform/base/date.h"
#include "platform/base/debug.h"
#include "platform/base/memory.h"
#include "platform/control/control.h"
#include "platform/io/io.h"
#include "platform/text/format.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/model.h"
#include "platform/ui/record_list.h"
#include "platform/ui/window.h"

namespace {

// Fields of SELECT.
enum : short {
  kCustomer = 1,
  kCustomerName = 2,
  kContract = 3,
  kContractDescription = 4,
  kJob = 5,
  kJobDescription = 6,
  kTotal = 7,
  kApplied = 8,
  kRemaining = 9,
  kFinanceCharge = 10,
  kList = 11,
  kHeading = 12,
};

// Buttons of SELECT (and of its sub-panels: Cancel and OK).
enum : short {
  kCancel = 1,
  kOk = 3,
  kAcceptKeepingMoney = 11,
  kFind = 12,
  kAmount = 13,
  kApply = 14,
  kUnapply = 15,
  kWriteOffButton = 16,
};

// Fields of SELWAMT.
enum : short {
  kOpenInvoice = 1,
  kInvoiceWriteOff = 2,
  kOpenFinanceCharge = 3,
  kFinanceChargeWriteOff = 4,
  kOpenBalance = 5,
  kTotalWriteOff = 6,
};

// Fields of SELSTAT.
enum : short { kProgressText = 1, kProgressPercent = 2 };

enum : int {
  kMsgRemainingZero = 10206,
  kMsgDistributionsShort = 10216,
  kMsgListFull = 10227,
  kMsgAboveRemaining = 10231,
  kMsgAboveBalance = 10232,
  kMsgNegative = 10236,
  kMsgOverbilled = 10342,
  kMsgItemUnreadable = 10707,
  kMsgConfirmWriteOff = 10723,
  kMsgWriteOffAboveOpen = 10724,
};

// Line numbers are passed as short, so this limit must stay below 32768.
constexpr size_t kMaxItems = 9999;
constexpr const char* kTooMuchActivity = "To much activity to view completly";
constexpr const char* kNoEntries = "No Entries";
constexpr int kOverbilledHelpId = 801, kOverbilledHelpTopic = 44;
// Payment types the pending write-off test and the spread look at.
constexpr short kPendingActivity = AR_ACTIVITY_UNPOSTED;
constexpr short kWriteOffType = 10;
constexpr short kCreditAdjustmentTypes[] = {6, 7};
// BuildLines tests these by inequality, so any other accounting method fills both the accrual and
// the cash credit account.
constexpr short kAccrualOnly = 1, kCashOnly = 2;
// The heading and LineText pad to the same widths, which keeps titles above their columns. A
// status is cut to 6 characters in a column of 7, so a blank always follows it.
constexpr size_t kDocumentColumn = 17, kStatusColumn = 7, kStatusTextLength = 6;

// Amounts are held in cents: 123456 becomes "1234.56", right-aligned in 14 characters. The test
// for 0 also catches a negative zero, which would otherwise print as "-0.00"; LineText produces
// one when it negates a retainage of 0.
std::string money_text(double cents) {
  char text[82];
  const double units = cents / 100.0;
  ar_format_82(text, "%14.2f", units == 0 ? 0.0 : units);
  return text;
}

// Only lengthens. Text already wider than the column is kept whole and pushes the following
// columns to the right.
std::string padded(std::string text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// Rounded to whole cents so that sums and comparisons with 0 or with a balance are exact.
double field_number(short window, short field) { return std::round(ar_field_value(window, field).number); }

// Reads the definition, lets the caller alter it and writes it back, so attributes the caller does
// not touch survive. A field whose definition cannot be read is skipped.
void change_field(short window, short field, const std::function<void(xw_field_def&)>& change) {
  xw_field_def def;
  if (xw_get_field_def(window, field, &def) != XW_OK) return;
  change(def);
  xw_chg_field(window, field, &def);
}

void set_hidden(short window, short field, bool hidden) {
  change_field(window, field, [hidden](xw_field_def& def) { def.hidden = def.label_hidden = hidden; });
}

void enable_button(short window, short button, bool enabled) {
  if (enabled) xw_enable_button(window, button);
  else xw_disable_button(window, button);
}

// A payment line that lowers what its application is worth.
bool credit_line(const arTransactionNode& line) {
  // SpreadAmount turns the sign of these lines. A prepayment line counts as a credit unless the
  // payment is itself a prepayment.
  return line.TATYPE == AR_AMOUNT_CREDIT ||
         (line.TATYPE == AR_AMOUNT_PREPAYMENT && line.TPMTTYP != AR_PAYMENT_PREPAYMENT);
}

std::string status_text(short file, short status) {
  char text[X_ALPHA_LEN + 1] = "";
  xio_get_item_alpha(file, xio_num(file, 2, AR_STATUS_RECORD, "SSTAT"), status, text, sizeof text);
  std::string abbreviated = text;
  ar_cut_text(abbreviated, kStatusTextLength);
  return abbreviated;
}

// An item is identified by all four key parts together; the customer is compared without regard to
// case.
bool same_item(const arStatusKey& key, const arActivityNode& node) {
  return strcasecmp(key.customer, node.ACUST) == 0 && key.status_type == node.ASTYPE && key.status_date == node.ADATE &&
         key.status_sequence == node.ASSEQ;
}

x_date_type date_or_today(const x_date_type& date) {
  if (xd_valid_date(date)) return date;
  x_date_type today;
  xd_get_date(&today);
  return today;
}

}  // namespace

// Ownership passes to the window: when it opens, WindowProc deletes the object at the window's
// end; when it does not, the object is deleted here and 0 is returned. The outcome of the
// selection reaches the caller later, by AR_MSG_SELECTION_ENDED.
short arInvoiceSelection::Open(const arSelectionRequest& request, arActivityInfo* context, arGlUpdateContext* gl,
                               arJcUpdateContext* jc, ContractInterface* contracts) {
  auto* selection = new arInvoiceSelection(request, context, gl, jc, contracts);
  const char* library = request.mode == AR_SELECT_FOR_ADJUSTMENT ? "ADJUST" : "EP";
  const short window = xw_display_panel(request.screen, library, "SELECT", context->command_id, &WindowProc, selection);
  if (window == 0) delete selection;
  return window;
}

// The amount still to apply starts below the total when the chain already holds applications. With
// 100000 cents and one application of 30000 plus 5000 retainage, remaining_ starts at 65000 while
// total_ stays 100000, so the window shows 35000 as applied.
arInvoiceSelection::arInvoiceSelection(const arSelectionRequest& request, arActivityInfo* context,
                                       arGlUpdateContext* gl, arJcUpdateContext* jc, ContractInterface* contracts)
    : request_(request),
      context_(context),
      gl_(gl),
      jc_(jc),
      contracts_(contracts),
      total_(request.amount),
      remaining_(request.amount),
      finance_charges_(AR_USING_FINCHG(context->master_file, 0) == 1),
      job_cost_active_(zc_interface_active("AR", "JC") == 1),
      first_application_(ar_first_activity(context->current)),
      write_off_(date_or_today(request.date), context) {
  // What the caller applied already is not there to apply again.
  for (const arActivityNode* node = first_application_; node; node = node->next)
    remaining_ -= node->AAMT + node->ARETHLD;
}

// The search conditions are still held here when the window ends before XW_MSG_CONDITIONS_ENDED
// has released them and cleared the handle.
arInvoiceSelection::~arInvoiceSelection() {
  if (request_.conditions) xc_term_conditions(request_.conditions);
}

short arInvoiceSelection::WindowProc(short window, short message, short field, short, short id, long, long) {
  auto* self = static_cast<arInvoiceSelection*>(xw_get_data(window));
  if (!self) return 1;
  switch (message) {
    case XW_MSG_CREATED: self->window_ = window; return 1;
    case XW_MSG_DESTROYED: {
      // The object is freed in this case, so the two values are copied first and nothing may use
      // self after the delete.
      const short caller = self->request_.caller_window, result = self->result_;
      if (caller) xw_send_message(caller, AR_MSG_SELECTION_ENDED, result, 0, 0, 0, 0);
      delete self;
      return 1;
    }
    default: return self->OnMessage(message, field, id);
  }
}

// Buttons and close requests dealt with here return 0; the rest return 1. Once the window is
// closing, messages are ignored.
short arInvoiceSelection::OnMessage(short message, short field, short id) {
  if (state_ == State::Closing) return 1;
  switch (message) {
    case XW_MSG_BUILT: OnInitWindow(); return 1;
    case XW_MSG_LIST:
      // Marks change only while listing, so a toggle during a scan has no effect on amounts.
      if (field != kList || id != XW_LIST_TOGGLE || state_ != State::Listing) return 1;
      OnItemSelect(true);
      UpdateButtons();
      return 1;
    case XW_MSG_VALUE_CHANGING:
      if (field == kList && state_ == State::Listing) {
        OnItemSelect(false);
        UpdateButtons();
      }
      return 1;
    case XW_MSG_FIELD_ENTERED:
      if (state_ == State::Listing) UpdateButtons();
      return 1;
    case XW_MSG_CLOSE_REQUEST: Close(); return 0;
    // Accepting the conditions does not search yet: it opens the progress panel, and that panel's
    // XW_MSG_BUILT starts the scan.
    case XW_MSG_CONDITIONS_ACCEPTED:
      if (state_ != State::Listing) return 1;
      xw_display_panel(request_.screen, "EP", "SELSTAT", context_->command_id, &ProgressProc, this);
      return 1;
    case XW_MSG_CONDITIONS_ENDED:
      // The handle is cleared along with the release, so the destructor does not release it again
      // and the next Find makes a new set.
      xc_term_conditions(request_.conditions);
      request_.conditions = 0;
      return 1;
    case XW_MSG_BUTTON: break;
    default: return 1;
  }
  // Tested before the state, so Cancel also works during a scan, where the other buttons only
  // beep.
  if (id == kCancel) {
    Close();
    return 0;
  }
  if (state_ != State::Listing) {
    xw_beep();
    return 0;
  }
  switch (id) {
    // Both OK buttons close the window and may thereby free the object, so no call follows them
    // here.
    case kOk: OnAccept(false); break;
    case kAcceptKeepingMoney: OnAccept(true); break;
    case kFind: OnFind(); break;
    case kAmount:
      OnAmount();
      UpdateButtons();
      break;
    case kApply:
      OnApply();
      UpdateButtons();
      break;
    case kUnapply:
      OnUnapply();
      UpdateButtons();
      break;
    case kWriteOffButton:
      OnWriteOff();
      UpdateButtons();
      break;
    default: return 1;
  }
  return 0;
}

// The states go from Listing to Scanning and back, and from Listing to Closing, which is final. A
// scan cannot close directly: EndScan returns to Listing first.
void arInvoiceSelection::SetState(State state) {
  X_DEBUG_CHECK(state_ != State::Closing, "a closing window changes no more");
  X_DEBUG_CHECK(state != State::Closing || state_ == State::Listing, "a scan stops before the window closes");
  X_DEBUG_CHECK(state != State::Scanning || state_ == State::Listing, "one scan at a time");
  state_ = state;
}

// --- opening and listing -------------------------------------------------------------------

void arInvoiceSelection::OnInitWindow() {
  xw_chg_title(window_, nullptr, "Select <306P>");
  for (short field = kCustomer; field <= kHeading; ++field) {
    xw_field_def def;
    if (xw_get_field_def(window_, field, &def) == XW_OK && def.label[0]) xw_chg_title(window_, &field, def.label);
  }
  set_hidden(window_, kFinanceCharge, !finance_charges_);
  const bool contracts_active = contracts_ && contracts_->InterfaceActive();
  set_hidden(window_, kContract, !contracts_active);
  set_hidden(window_, kContractDescription, !contracts_active);
  // With the contract fields hidden, the job fields move up one row so that no empty row is left
  // above them.
  if (!contracts_active && job_cost_active_) {
    for (short field : {kJob, kJobDescription})
      change_field(window_, field, [](xw_field_def& def) {
        --def.row;
        --def.label_row;
      });
  }
  set_hidden(window_, kJob, !job_cost_active_);
  set_hidden(window_, kJobDescription, !job_cost_active_);

  const std::string invoice = padded(wklRepTermCode("<306I>"), kDocumentColumn);
  const std::string draw = padded(wklRepTermCode("<19I>"), kDocumentColumn);
  // The order of invoice and draw must be chosen exactly as in LineText, or the titles would stand
  // over the wrong column.
  std::string heading = request_.list_order == 1 ? invoice + draw : draw + invoice;
  // The line comes to 17 + 17 + 7 + 3 * 14 = 83 characters, and 87 with the finance charge mark.
  heading += padded("Status", kStatusColumn) + fmt::format("{:>14}{:>14}{:>14}", "Retainage", "Outstanding", "Applied");
  if (finance_charges_) heading += "  FC";
  // The heading is written at its field's place as a text of the panel, in the cells of the
  // list's characters: the line is longer than a field's value holds.
  xw_field_def at{};
  xw_get_field_def(window_, kHeading, &at);
  set_hidden(window_, kHeading, true);
  xw_clr_text_at(window_, at.row, 1, 255);
  xw_wr_text_at(window_, at.row, at.column, heading.c_str());

  FillCustomerItems();
  ShowTotals();

  short row = 0;
  xw_draw_button(window_, kOk, "~OK", row, 0, XW_BUTTON_DEFAULT);
  xw_draw_button(window_, kCancel, "Cancel", row, 0, 0);
  if (request_.mode != AR_SELECT_FOR_ADJUSTMENT) {
    // The caption is a term looked up at run time, so its access key cannot be fixed in advance.
    // The string lists letters not to use, among them those of OK, Find, Amount, Apply and
    // Unapply. The captions drawn here mark their key with ~, hence the replacement of &.
    std::string caption = wklRepTermCode("<307PI>");
    std::string used = "AFHOUM";
    wklInsertAccessKey(caption, used);
    std::replace(caption.begin(), caption.end(), '&', '~');
    xw_draw_button(window_, kAcceptKeepingMoney, (caption + "...").c_str(), row, 0, 0);
  }
  xw_draw_button(window_, kFind, "~Find...", row, 0, 0);
  xw_draw_button(window_, kAmount, "A~mount...", row, 0, 0);
  xw_draw_button(window_, kApply, "~Apply", row, 0, 0);
  xw_draw_button(window_, kUnapply, "~Unapply", row, 0, 0);
  // UpdateButtons touches this button under the same mode test, so the two conditions must be
  // changed together.
  if (request_.mode == AR_SELECT_FOR_NEW_PAYMENT) xw_draw_button(window_, kWriteOffButton, "~Write Off...", row, 0, 0);
  // Outside adjustments a scan is not limited to one customer, so with a customer given, Find
  // would bring in items of others.
  if (request_.mode != AR_SELECT_FOR_ADJUSTMENT && !request_.customer.empty()) xw_disable_button(window_, kFind);

  if (!items_.empty()) {
    ar_put_field_number(window_, kList, 1);
    ShowItemInfo(items_.front());
  }
  xw_wr_panel(window_);
  UpdateButtons();
  xw_set_active_field(window_, kList);
}

// Reads the customer's status records in key order until the customer changes. Items added here
// may be paid automatically, so that order decides which are paid first.
void arInvoiceSelection::FillCustomerItems() {
  const short file = context_->activity_file;
  // Clearing the record first keeps leftovers in the other key fields from making the read start
  // past the customer's first item.
  xio_clr_record(file, AR_STATUS_RECORD);
  ar_put_record_text(file, AR_STATUS_RECORD, "SCUST", request_.customer);
  for (short read = xio_rd_ge(file, AR_STATUS_RECORD, 0, 0); read == XIO_OK;
       read = xio_rd_next(file, AR_STATUS_RECORD, 0, 0)) {
    if (strcasecmp(ar_record_value(file, AR_STATUS_RECORD, "SCUST").alpha, request_.customer.c_str()) != 0) break;
    if (request_.conditions && xc_meets_conditions(request_.conditions, file, AR_STATUS_RECORD) != 1) continue;
    if (!AddStatusItem(true)) {
      xw_wr_message(window_, XW_MSG_STOP, kTooMuchActivity, 0);
      break;
    }
  }
  if (items_.empty()) ShowNoEntries();
}

// Returns false only when the list is full. A record that does not belong in the list also gives
// true, so the caller goes on reading.
bool arInvoiceSelection::AddStatusItem(bool automatic) {
  const short file = context_->activity_file;
  Item item;
  item.key = ar_status_key_in_buffer(file);
  item.invoice = ar_record_value(file, AR_STATUS_RECORD, "SINV").alpha;
  item.draw = ar_record_value(file, AR_STATUS_RECORD, "SDRAW").alpha;
  item.contract = ar_record_value(file, AR_STATUS_RECORD, "SCNTRT").alpha;
  item.job = ar_record_value(file, AR_STATUS_RECORD, "SCJOB").alpha;
  item.balance = ar_record_value(file, AR_STATUS_RECORD, "SBALAMT").number;
  item.finance_charge = ar_record_value(file, AR_STATUS_RECORD, "SBALFC").number;
  item.retainage_held = ar_record_value(file, AR_STATUS_RECORD, "SRETHLD").number;
  const short status = static_cast<short>(ar_record_value(file, AR_STATUS_RECORD, "SSTAT").number);
  const bool selectable = status == AR_ITEM_UNPOSTED || status == AR_ITEM_UNPAID || status == AR_ITEM_HELD;
  // Tested before the limit, so records that would not be listed anyway never report a full list.
  if (item.balance == 0 || item.key.status_type != AR_STATUS_INVOICE || !selectable || IsAlreadyApplied(item.key))
    return true;
  if (items_.size() >= kMaxItems) return false;
  item.status_text = status_text(file, status);
  // Takes as much as the money allows. With 50000 remaining and balances of 30000, 40000 and
  // 10000, the amounts are 30000, 20000 and 0, and the third item stays unchecked. A credit of
  // -10000 is taken whole and raises remaining_ by 10000. Held items wait for the user.
  if (automatic && request_.automatic && request_.mode != AR_SELECT_FROM_PAYMENT_GRID && status != AR_ITEM_HELD) {
    item.amount = std::min(item.balance, remaining_);
    remaining_ -= item.amount;
  }
  item.checked = item.amount != 0;
  // The entry and its list line are added together; a list line without an entry would shift the
  // line numbers of all later items.
  items_.push_back(item);
  xw_list_item line{};
  ar_put_fixed(line.text, LineText(item));
  line.checked = item.checked;
  xw_ins_list(window_, kList, 0, &line);
  if (items_.size() == 1) ShowCustomer(item.key.customer);
  return true;
}

// The constructor has already taken these applications off remaining_, so listing their items
// again would allow paying them twice.
bool arInvoiceSelection::IsAlreadyApplied(const arStatusKey& key) const {
  for (const arActivityNode* node = first_application_; node; node = node->next)
    if (same_item(key, *node)) return true;
  return false;
}

// Puts a line in the list while items_ stays empty. Code that indexes items_ by the current line
// must therefore check the size first.
void arInvoiceSelection::ShowNoEntries() {
  xw_list_item line{};
  ar_put_fixed(line.text, kNoEntries);
  line.disabled = 1;
  xw_ins_list(window_, kList, 0, &line);
  ShowCustomer(request_.customer);
}

// Builds the columns in the order and widths of the heading written by OnInitWindow. Retainage
// held is shown with its sign reversed.
std::string arInvoiceSelection::LineText(const Item& item) const {
  const std::string invoice = padded(item.invoice, kDocumentColumn), draw = padded(item.draw, kDocumentColumn);
  std::string text = request_.list_order == 1 ? invoice + draw : draw + invoice;
  text += padded(item.status_text, kStatusColumn);
  text += money_text(-item.retainage_held) + money_text(item.balance) + money_text(item.amount);
  text += finance_charges_ && item.finance_charge > 0 ? "  FC" : "    ";
  return text;
}

// Takes an index into items_, which starts at 0; the list counts its lines from 1.
void arInvoiceSelection::RedrawItem(size_t index) {
  xw_list_item line{};
  ar_put_fixed(line.text, LineText(items_[index]));
  line.checked = items_[index].checked;
  xw_chg_list(window_, kList, static_cast<short>(index + 1), &line);
}

// The result may be below 1 or point at the "No Entries" line, so callers compare it with 1 and
// with the number of items before using it.
short arInvoiceSelection::CurrentLine() const {
  x_value_def value;
  x_clear_value(value);
  xw_get_field(window_, kList, &value);
  return static_cast<short>(std::lround(value.number));
}

void arInvoiceSelection::ShowTotals() {
  ar_put_field_number(window_, kTotal, total_);
  // Applied is derived from the other two figures rather than kept, so the three always agree.
  ar_put_field_number(window_, kApplied, total_ - remaining_);
  ar_put_field_number(window_, kRemaining, remaining_);
  xw_wr_fields(window_, kTotal, kRemaining);
}

// After a Find the list can hold several customers, so the customer is looked up again when it
// differs from the one shown. A negative finance charge is shown as 0.
void arInvoiceSelection::ShowItemInfo(const Item& item) {
  if (finance_charges_) {
    ar_put_field_number(window_, kFinanceCharge, std::max(0.0, item.finance_charge));
    xw_wr_fields(window_, kFinanceCharge, kFinanceCharge);
  }
  if (strcasecmp(item.key.customer, shown_customer_.c_str()) != 0) ShowCustomer(item.key.customer);
  ShowContractAndJob(item.contract, item.job);
}

void arInvoiceSelection::ShowCustomer(const std::string& customer) {
  shown_customer_ = customer;
  std::string formatted = customer;
  xk_format_field(XK_CUSTOMER, XK_WHOLE, &formatted);
  ar_put_field_text(window_, kCustomer, customer.empty() ? "" : formatted);
  x_value_def name;
  x_clear_value(name);
  if (!customer.empty()) AR_GET_CUSTOMER_NAME(context_->master_file, customer.c_str(), &name);
  xw_put_field(window_, kCustomerName, &name);
  xw_wr_fields(window_, kCustomer, kCustomerName);
}

// Job and contract are each compared with the value last shown, which spares the description
// lookups while the user moves between items of the same job. Two empty strings blank the fields.
void arInvoiceSelection::ShowContractAndJob(const std::string& contract, const std::string& job) {
  if (job_cost_active_ && job != shown_job_) {
    shown_job_ = job;
    std::string formatted = job;
    xk_format_field(XK_JOB, XK_WHOLE, &formatted);
    ar_put_field_text(window_, kJob, job.empty() ? "" : formatted);
    x_value_def description;
    x_clear_value(description);
    if (!job.empty()) JC_GET_JOB_DESCRIPTION(jc_ ? jc_->master_file : 0, job.c_str(), &description);
    xw_put_field(window_, kJobDescription, &description);
    xw_wr_fields(window_, kJob, kJobDescription);
  }
  if (contracts_ && contracts_->InterfaceActive() && contract != shown_contract_) {
    shown_contract_ = contract;
    std::string formatted = contract, description;
    xk_format_field(XK_CONTRACT, XK_WHOLE, &formatted);
    if (!contract.empty()) contracts_->ContractDescription(contract, &description);
    ar_put_field_text(window_, kContract, contract.empty() ? "" : formatted);
    ar_put_field_text(window_, kContractDescription, description);
    xw_wr_fields(window_, kContract, kContractDescription);
  }
}

// --- checking and amounts ------------------------------------------------------------------

void arInvoiceSelection::OnItemSelect(bool toggle) {
  const short line = CurrentLine();
  xw_list_item shown{};
  // The call fills the line's definition, and its result serves as the upper bound for the line
  // number.
  if (line < 1 || line > xw_get_list_def(window_, kList, line, &shown)) return;
  // The placeholder line has no entry behind it: its mark is wiped and items_ is not touched.
  if (items_.empty() || shown.disabled) {
    xw_beep();
    shown.checked = 0;
    xw_chg_list(window_, kList, line, &shown);
    return;
  }
  Item& item = items_[static_cast<size_t>(line - 1)];
  // On a toggle the mark still shows the old state and must be inverted; otherwise the mark is
  // taken as it stands.
  const bool checked = toggle ? shown.checked == 0 : shown.checked != 0;
  if (checked != item.checked) {
    // A credit raises what remains: it may always be checked, to offset the invoices paid.
    if (checked && remaining_ == 0 && item.balance > 0) {
      wklRCString().Display(XW_MSG_STATUS, kMsgRemainingZero);
      xw_beep();
    } else if (checked) {
      // With 20000 remaining and a balance of 50000 the item takes 20000 and nothing remains. With
      // 0 remaining and a credit of -5000 it takes -5000, and 5000 becomes available.
      item.amount = std::min(remaining_, item.balance);
      remaining_ -= item.amount;
      item.checked = true;
    } else {
      remaining_ += item.amount;
      item.amount = 0;
      item.checked = false;
    }
  }
  // Redrawn even when nothing changed: after a refused check this puts the list's mark back to
  // what the item holds.
  RedrawItem(static_cast<size_t>(line - 1));
  ShowTotals();
  ShowItemInfo(item);
}

void arInvoiceSelection::UpdateButtons() {
  const short line = CurrentLine();
  const Item* current =
      line >= 1 && static_cast<size_t>(line) <= items_.size() ? &items_[static_cast<size_t>(line - 1)] : nullptr;
  enable_button(window_, kAmount, current && current->checked);
  enable_button(window_, kUnapply, total_ - remaining_ != 0);
  enable_button(window_, kApply, remaining_ != 0 && !items_.empty());
  // Only an unchecked item with a positive balance can be written off, so no applied amount has to
  // be undone. HasPendingWriteOff stands last because it reads the file.
  if (request_.mode == AR_SELECT_FOR_NEW_PAYMENT)
    enable_button(window_, kWriteOffButton,
                  current && !current->checked && current->balance > 0 && !HasPendingWriteOff(*current));
}

// Runs its own read loop until Cancel or an amount that passes both tests. Nothing on the item
// changes before that.
void arInvoiceSelection::OnAmount() {
  const short line = CurrentLine();
  if (line < 1 || static_cast<size_t>(line) > items_.size()) return;
  const size_t index = static_cast<size_t>(line - 1);
  const char* library = request_.mode == AR_SELECT_FOR_ADJUSTMENT ? "ADJUST" : "EP";
  const short panel = xw_display_panel(request_.screen, library, "SELAMT", context_->command_id, nullptr, nullptr);
  if (panel == 0) return;
  ar_put_field_number(panel, 1, items_[index].amount);
  xw_wr_panel(panel);
  xw_set_active_field(panel, 1);
  for (;;) {
    short button = 0;
    if (xw_rd_panel(panel, &button) != XW_READ_BUTTON || button == kCancel) break;
    if (button != kOk) continue;
    Item& item = items_[index];
    const double entered = field_number(panel, 1);
    // What the item already holds counts as available. With 10000 remaining and 30000 on the item,
    // 45000 is refused and 40000 is offered instead.
    if (remaining_ + item.amount - entered < 0) {
      wklRCString().Display(XW_MSG_STOP, kMsgAboveRemaining);
      ar_put_field_number(panel, 1, remaining_ + item.amount);
      xw_wr_fields(panel, 1, 1);
      continue;
    }
    // Within the sign of the balance: an invoice takes 0 up to its balance, a credit its
    // balance up to 0.
    if (entered < std::min(0.0, item.balance) || entered > std::max(0.0, item.balance)) {
      wklRCString().Display(XW_MSG_STOP, kMsgAboveBalance);
      ar_put_field_number(panel, 1, item.balance);
      xw_wr_fields(panel, 1, 1);
      continue;
    }
    // Must precede the next assignment, because it needs the item's old amount. Entering 0
    // unchecks the item.
    remaining_ += item.amount - entered;
    item.amount = entered;
    item.checked = entered != 0;
    RedrawItem(index);
    ShowTotals();
    break;
  }
  xw_cls_window(panel);
  xw_set_active_window(window_);
}

void arInvoiceSelection::OnApply() {
  const short line = CurrentLine();
  // Starts at the current line and does not go back to the lines above it; with no current line it
  // starts at the top.
  size_t index = line >= 1 ? static_cast<size_t>(line - 1) : 0;
  size_t last = index;
  for (; index < items_.size() && remaining_ != 0; ++index) {
    Item& item = items_[index];
    if (item.checked) continue;
    // With 25000 remaining and open balances of 10000, -5000 and 40000, the items take 10000,
    // -5000 and 20000: what remains goes to 15000, up to 20000, then to 0, and the loop stops.
    item.amount = std::min(remaining_, item.balance);
    remaining_ -= item.amount;
    item.checked = true;
    RedrawItem(index);
    last = index;
  }
  ShowTotals();
  if (items_.empty()) return;
  // The index stops short of the end when the money ran out; the list then moves to the last line
  // that was applied.
  if (index < items_.size()) {
    ar_put_field_number(window_, kList, static_cast<double>(last + 1));
    xw_wr_fields(window_, kList, kList);
    ShowItemInfo(items_[last]);
  } else {
    ShowItemInfo(items_.back());
  }
}

// Takes back only what was applied in this window's list; applications the caller made earlier are
// not among the items and stay.
void arInvoiceSelection::OnUnapply() {
  if (items_.empty() || total_ - remaining_ == 0) return;
  for (size_t index = 0; index < items_.size(); ++index) {
    Item& item = items_[index];
    if (!item.checked) continue;
    remaining_ += item.amount;
    item.amount = 0;
    item.checked = false;
    RedrawItem(index);
  }
  ShowTotals();
  ar_put_field_number(window_, kList, 1);
  xw_wr_fields(window_, kList, kList);
  ShowItemInfo(items_.front());
}

// --- Find ----------------------------------------------------------------------------------

void arInvoiceSelection::OnFind() {
  // The conditions are made on the first Find and kept for the next until XW_MSG_CONDITIONS_ENDED
  // releases them. If they cannot be made, the list stays as it is.
  if (request_.conditions == 0)
    request_.conditions = xc_init_conditions(context_->command_id, context_->activity_file, AR_STATUS_RECORD);
  if (request_.conditions == 0) return;
  xc_select_conditions(request_.conditions, window_, "Find", XC_SELECT_AND_POST);
}

// Each XW_MSG_PROGRAM handles one record and posts the next, so the window keeps answering the
// user between records. A button or close request only sets a flag that the next message reads.
short arInvoiceSelection::ProgressProc(short window, short message, short, short, short, long, long) {
  auto* self = static_cast<arInvoiceSelection*>(xw_get_data(window));
  if (!self) return 1;
  switch (message) {
    case XW_MSG_BUILT: self->StartProgressScan(window); return 1;
    case XW_MSG_PROGRAM:
      if (self->stop_scan_ || !self->ScanStep()) self->EndScan();
      else xw_post_message(window, XW_MSG_PROGRAM, 0, 0, 0, 0, 0);
      return 1;
    case XW_MSG_BUTTON:
    case XW_MSG_CLOSE_REQUEST:
      // The scan's next step closes the panel.
      self->stop_scan_ = true;
      return 0;
    default: return 1;
  }
}

void arInvoiceSelection::StartProgressScan(short progress_window) {
  SetState(State::Scanning);
  progress_window_ = progress_window;
  // The list starts again: nothing of the amount is applied.
  items_.clear();
  xw_del_list(window_, kList, 0);
  remaining_ = total_;
  ShowTotals();
  // Cleared before the first step, or a stop from an earlier scan would end this one at once.
  stop_scan_ = close_after_scan_ = false;
  const short file = context_->activity_file;
  // When no first record can be read, the stop flag is set but the message is still posted, so the
  // panel is closed by the same path as after a normal scan.
  if (xio_rd_first(file, AR_STATUS_RECORD, 0, 0) == XIO_OK) scan_position_ = ar_status_key_in_buffer(file);
  else stop_scan_ = true;
  xw_post_message(progress_window, XW_MSG_PROGRAM, 0, 0, 0, 0, 0);
}

// Handles the record at scan_position_ and moves the position on. False means the scan is over,
// whether at the end of the file, on a read error or with a full list.
bool arInvoiceSelection::ScanStep() {
  const short file = context_->activity_file;
  // Other reads may have moved the file: the scan goes on from the record it is at.
  ar_put_item_key(file, AR_STATUS_RECORD, scan_position_);
  // Reads the key or the next one after it, so the scan continues even if that record is gone by
  // now.
  if (xio_rd_ge(file, AR_STATUS_RECORD, 0, 0) != XIO_OK) return false;
  const bool customer =
      request_.mode != AR_SELECT_FOR_ADJUSTMENT ||
      strcasecmp(ar_record_value(file, AR_STATUS_RECORD, "SCUST").alpha, request_.customer.c_str()) == 0;
  if (customer && (request_.conditions == 0 || xc_meets_conditions(request_.conditions, file, AR_STATUS_RECORD) == 1)) {
    // Found items are added without an amount; automatic payment applies only to the list filled
    // when the window opens.
    if (!AddStatusItem(false)) {
      wklRCString().Display(XW_MSG_WARNING, kMsgListFull);
      return false;
    }
  }
  if (xio_rd_next(file, AR_STATUS_RECORD, 0, 0) != XIO_OK) return false;
  scan_position_ = ar_status_key_in_buffer(file);
  const short percent = xio_get_relative_position(file, AR_STATUS_RECORD);
  ar_put_field_text(progress_window_, kProgressText, fmt::format("{}% Complete", percent));
  ar_put_field_number(progress_window_, kProgressPercent, percent);
  xw_wr_fields(progress_window_, kProgressText, kProgressPercent);
  // The user may stop the scan (Escape, Cancel, closing a window) between its steps.
  if (ui::TakeCancel()) stop_scan_ = true;
  // True even after a cancel: the stop flag is seen when the next message arrives, which then ends
  // the scan.
  return true;
}

void arInvoiceSelection::EndScan() {
  if (items_.empty()) {
    ShowNoEntries();
  } else {
    ar_put_field_number(window_, kList, 1);
    xw_wr_fields(window_, kList, kList);
    ShowItemInfo(items_.front());
  }
  // Has to come before CloseWindow, since closing is allowed only from Listing.
  SetState(State::Listing);
  const short panel = progress_window_;
  progress_window_ = 0;
  xw_cls_window(panel);
  // The object may be gone after this call, so the remaining lines are skipped.
  if (close_after_scan_) return CloseWindow();
  UpdateButtons();
  xw_set_active_window(window_);
}

// --- write-offs ----------------------------------------------------------------------------

bool arInvoiceSelection::HasPendingWriteOff(const Item& item) const {
  const short file = context_->activity_file;
  ar_put_item_key(file, AR_ACTIVITY_RECORD, item.key);
  short read = xio_rd_ge(file, AR_ACTIVITY_RECORD, 0, 0);
  // The loop ends with XIO_OK when the next record belongs to another item, or with an end code
  // when the file runs out; both mean nothing is pending. Any other code counts as pending and
  // keeps the write-off button disabled.
  for (; read == XIO_OK && ar_record_of_item(file, AR_ACTIVITY_RECORD, item.key);
       read = xio_rd_next(file, AR_ACTIVITY_RECORD, 0, 0)) {
    if (ar_record_value(file, AR_ACTIVITY_RECORD, "ASTAT").number == kPendingActivity &&
        ar_record_value(file, AR_ACTIVITY_RECORD, "AADJTYN").number == kWriteOffType)
      return true;
  }
  // What cannot be read may hold one.
  return read != XIO_OK && read != XIO_END && read != XIO_EMPTY;
}

// Looks only at the distributions of activity 1, as the loop stops at the first record with
// another RASEQ.
bool arInvoiceSelection::HasOverbilledDistribution(const Item& item) const {
  const short file = context_->activity_file;
  ar_put_item_key(file, AR_DISTRIBUTION_RECORD, item.key);
  ar_put_record_number(file, AR_DISTRIBUTION_RECORD, "RASEQ", 1);
  for (short read = xio_rd_ge(file, AR_DISTRIBUTION_RECORD, 0, 0);
       read == XIO_OK && ar_record_of_item(file, AR_DISTRIBUTION_RECORD, item.key) &&
       ar_record_value(file, AR_DISTRIBUTION_RECORD, "RASEQ").number == 1;
       read = xio_rd_next(file, AR_DISTRIBUTION_RECORD, 0, 0)) {
    const double type = ar_record_value(file, AR_DISTRIBUTION_RECORD, "RTYPE").number;
    if (type == AR_AMOUNT_RETAINAGE_OVERBILLED || type == AR_AMOUNT_TAX_RETAINAGE_OVERBILLED) return true;
  }
  return false;
}

void arInvoiceSelection::OnWriteOff() {
  const short line = CurrentLine();
  if (line < 1 || static_cast<size_t>(line) > items_.size()) return;
  // This refers into items_. A completed write-off may erase the entry, so it is not used after
  // the loop below.
  const Item& item = items_[static_cast<size_t>(line - 1)];
  if (HasOverbilledDistribution(item)) {
    ar_message_box_id(kMsgOverbilled, ar_message_type_flags(XW_MSG_STOP), kOverbilledHelpId, kOverbilledHelpTopic);
    xw_set_active_window(window_);
    return;
  }
  const char* library = request_.mode == AR_SELECT_FOR_ADJUSTMENT ? "ADJUST" : "EP";
  const short panel = xw_display_panel(request_.screen, library, "SELWAMT", context_->command_id, &WriteOffProc, this);
  if (panel == 0) return;
  // Both members must be set before the panel is read: the field checks and WriteOff find the
  // panel and the item through them.
  write_off_window_ = panel;
  write_off_item_ = static_cast<size_t>(line - 1);
  // The balance includes the finance charge. With a balance of 50000 and a charge of 2000, the
  // invoice part open to write off is 48000.
  ar_put_field_number(panel, kOpenInvoice, item.balance - item.finance_charge);
  ar_put_field_number(panel, kInvoiceWriteOff, 0);
  ar_put_field_number(panel, kOpenFinanceCharge, item.finance_charge);
  ar_put_field_number(panel, kFinanceChargeWriteOff, 0);
  ar_put_field_number(panel, kOpenBalance, item.balance);
  ar_put_field_number(panel, kTotalWriteOff, 0);
  if (!finance_charges_) change_field(panel, kFinanceChargeWriteOff, [](xw_field_def& def) { def.disabled = 1; });
  xw_wr_panel(panel);
  xw_set_active_field(panel, kInvoiceWriteOff);
  for (;;) {
    short button = 0;
    if (xw_rd_panel(panel, &button) != XW_READ_BUTTON || button == kCancel) break;
    // OK checks both amounts again, because WriteOffProc lets button events through without a
    // check.
    if (button != kOk || !CheckWriteOffAmounts(0)) continue;
    if (wklRCString().Display(XW_MSG_YES_NO_DEFAULT_NO, kMsgConfirmWriteOff) != XW_ANSWER_YES) continue;
    // A write-off that fails leaves the panel open with the amounts entered, so the user can
    // change them or cancel.
    if (WriteOff()) break;
  }
  write_off_window_ = 0;
  xw_cls_window(panel);
  xw_set_active_window(window_);
}

short arInvoiceSelection::WriteOffProc(short window, short message, short field, short type, short, long, long) {
  auto* self = static_cast<arInvoiceSelection*>(xw_get_data(window));
  if (!self || message != XW_MSG_FIELD_EVENT || (field != kInvoiceWriteOff && field != kFinanceChargeWriteOff))
    return 1;
  // Leaving a field by a button or by closing is not checked, so a bad amount cannot keep the user
  // from cancelling.
  if (type == XW_EVENT_BUTTON || type == XW_EVENT_CLOSE) return 1;
  return self->CheckWriteOffAmounts(field) ? 1 : 0;
}

// Checks one amount field, or both when field is 0. The total is rewritten only after the checks
// pass, so it never shows a refused amount.
bool arInvoiceSelection::CheckWriteOffAmounts(short field) {
  const short panel = write_off_window_;
  auto fits = [&](short amount_field, short open_field) {
    const double amount = field_number(panel, amount_field);
    if (amount < 0) {
      wklRCString().Display(XW_MSG_STOP, kMsgNegative);
      return false;
    }
    if (amount > field_number(panel, open_field)) {
      wklRCString().Display(XW_MSG_STOP, kMsgWriteOffAboveOpen);
      return false;
    }
    return true;
  };
  if ((field == 0 || field == kInvoiceWriteOff) && !fits(kInvoiceWriteOff, kOpenInvoice)) return false;
  if ((field == 0 || field == kFinanceChargeWriteOff) && !fits(kFinanceChargeWriteOff, kOpenFinanceCharge))
    return false;
  ar_put_field_number(panel, kTotalWriteOff,
             field_number(panel, kInvoiceWriteOff) + field_number(panel, kFinanceChargeWriteOff));
  xw_wr_fields(panel, kTotalWriteOff, kTotalWriteOff);
  return true;
}

// True means the panel can close. Two amounts that add up to 0 count as done, with nothing stored.
bool arInvoiceSelection::WriteOff() {
  const double amount = field_number(write_off_window_, kInvoiceWriteOff);
  const double finance_charge = field_number(write_off_window_, kFinanceChargeWriteOff);
  if (amount + finance_charge == 0) return true;
  const short answer = write_off_.WriteOff(items_[write_off_item_].key, amount, finance_charge);
  if (answer == AR_WRITE_OFF_STORED) {
    AfterWriteOff(write_off_item_);
    return true;
  }
  // An answer without a message id fails silently here, and the panel stays open.
  if (const int message = ar_write_off_message(answer)) wklRCString().Display(XW_MSG_STOP, message);
  return false;
}

// The item was unchecked when it was written off, so remaining_ needs no correction. An item with
// something left is updated in place; one fully written off leaves the list.
void arInvoiceSelection::AfterWriteOff(size_t index) {
  if (write_off_.Balance() > 0) {
    Item& item = items_[index];
    item.finance_charge = write_off_.FinanceChargeBalance();
    item.status_text = status_text(context_->activity_file, write_off_.Status());
    item.balance = write_off_.Balance();
    RedrawItem(index);
    ShowItemInfo(item);
    xw_disable_button(window_, kWriteOffButton);
    return;
  }
  // Removed from both places at once to keep list lines and entries matched.
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  xw_del_list(window_, kList, static_cast<short>(index + 1));
  if (items_.empty()) {
    ShowNoEntries();
    ShowContractAndJob("", "");
    ar_put_field_number(window_, kFinanceCharge, 0);
    xw_wr_fields(window_, kFinanceCharge, kFinanceCharge);
    return;
  }
  ar_put_field_number(window_, kList, static_cast<double>(std::min(index, items_.size() - 1) + 1));
  xw_wr_fields(window_, kList, kList);
  OnItemSelect(false);
}

// --- OK: the applications ------------------------------------------------------------------

void arInvoiceSelection::OnAccept(bool keep_money) {
  while (context_->current && context_->current->next) context_->current = context_->current->next;
  // The chain has been advanced to its last node above, so the new applications follow the
  // existing ones in list order.
  for (const Item& item : items_) {
    if (!item.checked) continue;
    const arActivityNode* application = BuildApplication(item);
    // A null application has not been linked, and its whole amount goes back to remaining_. One
    // that took 25000 plus 3000 retainage of an item's 30000 gives 2000 back.
    if (!application) wklRCString().Display(XW_MSG_STOP, kMsgItemUnreadable, item.key.customer);
    // What the item's distributions could not take stays to apply.
    remaining_ += item.amount - (application ? application->AAMT + application->ARETHLD : 0);
  }
  // Decided after the loop, because the applications may have returned money to remaining_.
  if (request_.mode == AR_SELECT_FROM_PAYMENT_GRID) result_ = AR_SELECTION_FROM_GRID;
  else result_ = keep_money || remaining_ != 0 ? AR_SELECTION_MONEY_LEFT : AR_SELECTION_APPLIED;
  CloseWindow();
}

// Returns null when the item's status record or its activity 1 cannot be read. Both reads come
// before the node is created, so a failure leaves nothing to free.
const arActivityNode* arInvoiceSelection::BuildApplication(const Item& item) {
  const short file = context_->activity_file;
  ar_put_item_key(file, AR_STATUS_RECORD, item.key);
  if (xio_rd_record(file, AR_STATUS_RECORD, 0, 0) != XIO_OK) return nullptr;
  ar_put_item_key(file, AR_ACTIVITY_RECORD, item.key);
  ar_put_record_number(file, AR_ACTIVITY_RECORD, "ASEQ", 1);
  if (xio_rd_record(file, AR_ACTIVITY_RECORD, 0, 0) != XIO_OK) return nullptr;
  // These read from the record buffer, so the fields must be copied before activity records are
  // read again.
  auto text = [&](const char* name) { return std::string(ar_record_value(file, AR_ACTIVITY_RECORD, name).alpha); };
  auto date = [&](const char* name) { return ar_record_value(file, AR_ACTIVITY_RECORD, name).date; };
  arActivityNode* application = ar_new_activity_node();
  ar_put_fixed(application->ACUST, item.key.customer);
  application->ASTYPE = item.key.status_type;
  application->ADATE = item.key.status_date;
  application->ASSEQ = item.key.status_sequence;
  application->ATYPE = AR_ACTIVITY_PAYMENT;
  ar_put_fixed(application->AINV, text("AINV"));
  ar_put_fixed(application->ADRAW, text("ADRAW"));
  application->AINVDAT = date("AINVDAT");
  application->ADUEDAT = date("ADUEDAT");
  application->ADISDAT = date("ADISDAT");
  application->APMTTYP = AR_PAYMENT_INVOICE;
  ar_put_fixed(application->ACNTRT, text("ACNTRT"));
  ar_put_fixed(application->ACNTRTI, text("ACNTRTI"));
  ar_put_fixed(application->AJOB, text("AJOB"));
  ar_put_fixed(application->AEXTRA, text("AEXTRA"));
  ar_put_fixed(application->APHASE, text("APHASE"));
  application->balance = item.balance;
  // A starting value: BuildLines may lower it to what is open, and SpreadAmount replaces it with
  // what the lines took.
  application->AAMT = item.amount;
  application->state = AR_NODE_ADDED;
  ar_link_activity(&context_->current, application);
  // BuildLines must run first, since SpreadAmount divides the money by the open amounts it
  // collects.
  BuildLines(*application);
  SpreadAmount(*application);
  return application;
}

// Gathers the item's distribution records by RDSEQ, one payment line for each. The first record of
// a sequence creates the line and later ones only add to its open amounts: 10000 and then -4000
// leave 6000 outstanding.
void arInvoiceSelection::BuildLines(arActivityNode& application) {
  const short file = context_->activity_file;
  arStatusKey key{};
  ar_put_fixed(key.customer, application.ACUST);
  key.status_type = application.ASTYPE;
  key.status_date = application.ADATE;
  key.status_sequence = application.ASSEQ;
  const short method = gl_ ? ar_get_accounting_method() : 0;
  std::map<short, arTransactionNode*> lines;  // by distribution sequence
  double total = 0;
  ar_put_item_key(file, AR_DISTRIBUTION_RECORD, key);
  for (short read = xio_rd_ge(file, AR_DISTRIBUTION_RECORD, 0, 0);
       read == XIO_OK && ar_record_of_item(file, AR_DISTRIBUTION_RECORD, key);
       read = xio_rd_next(file, AR_DISTRIBUTION_RECORD, 0, 0)) {
    arTransactionNode record{};
    ar_read_distribution_line(file, record);
    const arDistributionOpen open = ar_read_distribution_open(file);
    const double outstanding = open.amount + open.prepayment;
    // A release of retainage (-R) takes what a billing invoice now bills out of this item.
    total += outstanding + open.retainage;
    // A reference into the map: a sequence seen for the first time gives null, and the new line is
    // stored in the map through it.
    arTransactionNode*& line = lines[record.RDSEQ];
    if (!line) {
      line = ar_new_transaction_node();
      *line = record;
      // A payment credits what the distribution debited; no other account of it goes along.
      for (char* account :
           {line->TDA, line->TCA, line->RRETA, line->RTXRTA, line->TDA2, line->TCA2, line->RICP, line->RICR})
        account[0] = '\0';
      line->TYPE = AR_TRAN_PAYMENT;
      ar_put_fixed(line->TINV, application.AINV);
      ar_put_fixed(line->TDRAW, application.ADRAW);
      line->due_date = application.ADUEDAT;
      line->discount_date = application.ADISDAT;
      line->TPMTTYP = application.APMTTYP;
      // Without a GL context the accounts stay blank. Otherwise the accrual credit comes from the
      // distribution's debit, or from its credit for a prepayment or when the request asks for the
      // credit account.
      if (gl_) {
        // Stored in the one form of accounts, whatever form the distribution kept them in.
        if (method != kCashOnly)
          ar_put_fixed(line->TCA, ar_unformatted_account(line->TATYPE == AR_AMOUNT_PREPAYMENT || request_.credit_account
                                                             ? record.TCA
                                                             : record.TDA));
        if (method != kAccrualOnly) ar_put_fixed(line->TCA2, ar_unformatted_account(record.TCA2));
      }
      line->state = AR_LINE_ADDED;
    }
    line->outstanding += outstanding;
    line->outstanding_retainage += open.retainage;
  }
  // The map yields the lines in sequence order. Up to here it alone holds them, so a line that is
  // not linked has to be freed.
  for (auto& [sequence, line] : lines) {
    // A distribution with nothing open (closed by a write-off, say) takes no payment line.
    if (line->outstanding == 0 && line->outstanding_retainage == 0) {
      x_free(line);
      continue;
    }
    ar_link_line(&application.lines, line);
  }
  // SpreadAmount follows only the next pointers, so the application must point at its first line.
  application.lines = ar_first_line(application.lines);
  // The distributions win over the status balance. If the balance and the amount were 50000 and
  // the lines total 45000, both become 45000; an amount of 20000 would stay. The user is told of
  // any difference.
  if (total != application.balance) {
    application.balance = total;
    if (application.balance < application.AAMT) application.AAMT = application.balance;
    wklRCString().Display(XW_MSG_STOP, kMsgDistributionsShort);
  }
}

// Prepayment lines are left out when the previous activity is an adjustment of a listed type.
// Without a previous activity nothing is excluded.
bool arInvoiceSelection::IsSpreadExcluded(const arTransactionNode& line) const {
  if (line.TATYPE != AR_AMOUNT_PREPAYMENT || !context_->previous) return false;
  const short type = context_->previous->AADJTYN;
  return std::find(std::begin(kCreditAdjustmentTypes), std::end(kCreditAdjustmentTypes), type) !=
         std::end(kCreditAdjustmentTypes);
}

// Works in two passes because credits must enlarge the money before it is spread. With 10000 and
// lines open for -3000, 8000 and 9000, the first pass makes 13000 available, and the second gives
// 8000 and 5000. The three amounts add up to 10000 again.
void arInvoiceSelection::SpreadAmount(arActivityNode& application) const {
  double left = application.AAMT;
  // What is open the other way (a credit) adds to the money spread over the rest.
  for (arTransactionNode* line = application.lines; line; line = line->next) {
    if (IsSpreadExcluded(*line)) continue;
    if (line->outstanding < 0) {
      line->TAMT = line->outstanding;
      left -= line->outstanding;
    }
    if (line->outstanding_retainage < 0) {
      line->retainage = line->outstanding_retainage;
      left -= line->outstanding_retainage;
    }
  }
  double amount = 0, retainage = 0;
  for (arTransactionNode* line = application.lines; line; line = line->next) {
    if (!IsSpreadExcluded(*line)) {
      // Within a line the amount is served before the retainage, so retainage gets only what is
      // left over.
      if (line->outstanding > 0) {
        line->TAMT = std::min(left, line->outstanding);
        left -= line->TAMT;
      }
      if (line->outstanding_retainage > 0) {
        line->retainage = std::min(left, line->outstanding_retainage);
        left -= line->retainage;
      }
    }
    // Credit lines are kept with the opposite sign: one that took -3000 is stored as 3000, and the
    // sum below turns it back so that it still lowers the application.
    if (credit_line(*line)) {
      line->TAMT = -line->TAMT;
      line->outstanding = -line->outstanding;
    }
    amount += credit_line(*line) ? -line->TAMT : line->TAMT;
    retainage += line->retainage;
  }
  // The application pays what its lines take: its amount, and its retainage on top.
  application.AAMT = amount;
  application.ARETHLD = retainage;
}

// --- closing -------------------------------------------------------------------------------

void arInvoiceSelection::Close() {
  // Closing straight out of a scan is not allowed, so the wish is only noted. The next scan
  // message ends the scan, and EndScan then closes the window.
  if (state_ == State::Scanning) {
    stop_scan_ = close_after_scan_ = true;
    return;
  }
  CloseWindow();
}

void arInvoiceSelection::CloseWindow() {
  // Set before the window is closed, so messages that arrive while it shuts down are ignored by
  // OnMessage.
  SetState(State::Closing);
  items_.clear();
  // The window's end frees the object (102): nothing of it is touched after this.
  xw_cls_window(window_);
}

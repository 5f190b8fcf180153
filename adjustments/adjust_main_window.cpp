/*
 * Shows a customer's invoices or activity in a list and keeps the fields, icon and buttons around
 * it in step with the selected row. Window messages arrive through ar_adjust_main_proc and
 * OnMessage, which enter a customer, change the mode or start an action. A customer, mode or
 * filter change leads to BuildList, which reads the items and adds one arAdjustRow per line. Each
 * list line points to its row in rows_, so the two must be cleared and filled together. After an
 * action is stored, the row is released and the list is built again.
 */
#include "adjustments/adjust_main_window.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

#include "adjustments/activity_filter.h"
#include "adjustments/adjust_session.h"
#include "adjustments/apply_credit.h"
#include "app/activity.h"
#include "app/binding.h"
#include "app/cashmgmt.h"
#include "app/contracts.h"
#include "app/messages.h"
#include "app/panel_fields.h"
#include "app/task.h"
#include "entry/activity_records.h"
#include "entry/attachment_list.h"
#include "entry/invoice_selection.h"
#include "entry/tax_lines.h"
#include "platform/base/date.h"
#include "platform/base/debug.h"
#include "platform/base/money.h"
#include "platform/batch/batch.h"
#include "platform/control/control.h"
#include "platform/framework/progress.h"
#include "platform/io/io.h"
#include "platform/io/qvio.h"
#include "platform/print/print_file.h"
#include "platform/text/custom_lists.h"
#include "platform/text/format.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/attachments_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace {

enum : int { kMsgNoActivity = 10377, kMsgNothingToAdjust = 10393 };

enum : short { kIconNoAttachments = 15500, kIconAttachments = 15501 };
constexpr short kIconRow = 5, kIconColumn = 72;
constexpr short kHeadingRow = 8;
// The most characters of a row's text that AddLine copies; the column widths used for both kinds
// of row stay within it.
constexpr short kListWidth = 90;
// The items of a customer from which building the list shows its progress.
constexpr long kProgressItems = 500;

// Text already as wide or wider comes back unchanged, so a long ID is not cut but pushes the later
// columns to the right.
std::string padded(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// Appends text right-aligned in `width` columns.
void append_right(std::string& text, std::string_view part, size_t width) {
  // A part wider than its column is appended whole: an amount may break the alignment but loses no
  // digits.
  if (part.size() < width) text.append(width - part.size(), ' ');
  text += part;
}

// Appends an amount of cents in dollars, two decimals, right-aligned in `width` columns, as
// fmt's "{:W.2f}" shows cents / 100. Whole cents are written digit by digit; anything else (a
// fraction of a cent, a negative zero, a huge value) goes through fmt.
void append_amount(std::string& text, double cents, size_t width) {
  // Below this limit a double holds whole cents exactly and the value fits a long long. The
  // longest result, 13 digits of dollars, the point, two decimals and a sign, takes 17 of the 24
  // characters in the buffer.
  constexpr double kLargest = 1e15;
  if (cents != std::trunc(cents) || std::fabs(cents) >= kLargest || (cents == 0 && std::signbit(cents))) {
    text += fmt::format("{:{}.2f}", cents / 100, width);
    return;
  }
  // The digits are written from the right end backwards. For -123456 the two cents digits give 56,
  // then the point, then 1234 and the sign, making -1234.56, which a width of 13 pads with five
  // spaces.
  auto whole = static_cast<long long>(std::fabs(cents));
  char digits[24];
  char* end = digits + sizeof digits;
  char* p = end;
  *--p = static_cast<char>('0' + whole % 10);
  *--p = static_cast<char>('0' + whole / 10 % 10);
  *--p = '.';
  whole /= 100;
  // The loop runs at least once so that less than a dollar still gets its leading zero: 5 cents
  // becomes 0.05.
  do {
    *--p = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole > 0);
  if (cents < 0) *--p = '-';
  append_right(text, std::string_view(p, static_cast<size_t>(end - p)), width);
}

}  // namespace

// ---- the window ------------------------------------------------------------------------------

arAdjustMainWindow::arAdjustMainWindow(arAdjustSession& session) : session_(session) {}

// Defaulted in this source file because unique_ptr needs the complete types of the filter and the
// credit application to delete them.
arAdjustMainWindow::~arAdjustMainWindow() = default;

// Messages for the new window can arrive before DisplayPanel has returned its number, which is why
// the created message also stores it. A zero panel means the window did not open.
bool arAdjustMainWindow::Open() {
  panel_ = session_.DisplayPanel("MAIN", ar_adjust_main_proc, this);
  if (panel_ == 0) return false;
  xw_refresh();
  return true;
}

// The object travels in the window's data, and a window without one is left alone. The created
// message passes the window number in place of the field, since panel_ may not be set yet. On
// destruction the object handles the message and is then deleted, so it must come from new and
// must not be used afterwards.
short ar_adjust_main_proc(short window, short message, short field, short type, short id, long a5, long a6) {
  auto* self = static_cast<arAdjustMainWindow*>(xw_get_data(window));
  if (!self) return 1;
  if (message == XW_MSG_CREATED) return self->OnMessage(message, window, type, id, a5, a6);
  if (message == XW_MSG_DESTROYED) {
    self->OnMessage(message, field, type, id, a5, a6);
    delete self;
    return 1;
  }
  return self->OnMessage(message, field, type, id, a5, a6);
}

short arAdjustMainWindow::OnMessage(short message, short field, short type, short id, long /*a5*/, long /*a6*/) {
  switch (message) {
    case XW_MSG_CREATED:
      if (panel_ == 0) panel_ = field;
      session_.SetMainWindow(field);
      return 1;
    case XW_MSG_BUILT:
      if (panel_ == 0) return 1;
      Build();
      return 1;
    // Being active again means the user is back in this window, so a row still locked for an
    // action is given back to other users.
    case XW_MSG_ACTIVATED:
      ReleaseRow();
      return 1;
    case XW_MSG_FIELD_ENTERED:
      if (field == kList) ShowRowInfo();
      UpdateButtons();
      return 1;
    // Emptying the customer field clears the window at once, while a newly typed code waits for
    // the field event below, where it can be validated as a whole.
    case XW_MSG_VALUE_CHANGING:
      if (field == kCustomer && ar_field_value(panel_, kCustomer).alpha[0] == '\0') ClearCustomer();
      if (field == kMode) ChangeMode(static_cast<short>(ar_field_value(panel_, kMode).number));
      if (field == kList) {
        ShowRowInfo();
        UpdateButtons();
      }
      return 1;
    case XW_MSG_FIELD_EVENT:
      // The customer is validated again only if its field has changed; just passing through the
      // field does not read the list anew.
      if (type == XW_EVENT_KEY || type == XW_EVENT_EXIT) {
        if (field == kCustomer && ar_field_changed(panel_, kCustomer)) EnterCustomer();
        if (field == kDate) session_.SetSessionDate(ar_field_value(panel_, kDate).date);
        if (field == kList && type == XW_EVENT_KEY && id == XW_KEY_ENTER) {
          RunAction(Action::Adjust);
          return 0;
        }
      }
      return 1;
    case XW_MSG_BUTTON:
      switch (id) {
        case kFinishButton:
          session_.RunJournalHub();
          return 0;
        case kCloseButton:
          Close();
          return 0;
        case kListButton:
          ListCustomers();
          return 0;
        case kFilterButton:
          OpenFilter(false);
          return 0;
        case kAttachButton:
          Attach();
          return 0;
        case kAdjustButton:
        case kEditButton:
        case kApplyButton:
        case kVoidButton:
        case kChangeCustomerButton:
          // The cast requires each Action value to equal the identifier of its button. A new
          // action needs both to be kept equal.
          RunAction(static_cast<Action>(id));
          return 0;
        default:
          return 1;
      }
    case XW_MSG_CLOSE_REQUEST:
      // Once entries have been made, the window cannot be closed this way and the user has to go
      // through Finish.
      if (entries_made_) xw_beep();
      else Close();
      return 0;
    case XW_MSG_ATTACHMENTS: {
      qvioAttachments* attachments = field == kList ? row_attachments_.get() : customer_attachments_.get();
      if (attachments && (field == kList || field == kCustomer || field == kMode)) {
        qvAttachmentsDlg dialog(panel_, attachments->FileNumber(), attachments->RecordType(), "");
        dialog.DoModal();
      }
      return 0;
    }
    case XW_MSG_PROGRAM:
      ActionStored();
      return 1;
    case arActivityFilter::kFilterChanged:
      FilterChanged();
      return 1;
    // Ends the credit application that RunAction started. A cancelled selection commits with
    // false, and the object is dropped in either case.
    case AR_MSG_SELECTION_ENDED:
      if (apply_) apply_->Commit(field != AR_SELECTION_CANCELLED);
      apply_.reset();
      return 1;
    case XW_MSG_DESTROYED:
      // The row is released first because that needs the session's context, which Free may take
      // away further down. The rows and the filter go before the panel number is reset.
      ReleaseRow();
      rows_.clear();
      filter_.reset();
      panel_ = 0;
      // Closed by the platform (the application ends): the task ends with its window.
      if (session_.CurrentStage() != arAdjustSession::Stage::Ended) {
        session_.SetMainWindow(0);
        session_.Free();
      }
      return 1;
    default:
      return 1;
  }
}

void arAdjustMainWindow::Build() {
  const short master = session_.Context()->master_file;
  wklExpandTextForField(panel_, kCustomer, 0);
  wklExpandTextForField(panel_, kContact, 0);
  // Without contracts the job field moves up to the contract's row, label included, so that hiding
  // the contract leaves no gap.
  if (!session_.ContractsActive()) {
    xw_field_def contract{}, job{};
    xw_get_field_def(panel_, kContract, &contract);
    xw_get_field_def(panel_, kJob, &job);
    wklHideFieldWithText(panel_, kContract, 1);
    job.row = contract.row;
    job.label_row = contract.label_row;
    xw_chg_field(panel_, kJob, &job);
  }
  if (!session_.JobCostActive()) wklHideFieldWithText(panel_, kJob, 1);
  finance_charges_ = AR_USING_FINCHG(master, 0) != 0;
  if (!finance_charges_) wklHideFieldWithText(panel_, kFinanceCharge, 1);
  DrawButtons();
  // The order of these entries must follow the mode numbers: mode_ is written to the field as a
  // number, and ChangeMode takes the field's number back as the mode.
  for (const char* entry : {"Unpaid <306P>", "All <306P>", "Unpaid activity", "All activity", "Filter activity"})
    xw_ins_combo(panel_, kMode, 0, wklRepTermCode(entry).c_str());
  ar_put_field_number(panel_, kMode, mode_);
  // The column headings stand over inset boxes, in half cells.
  std::vector<std::pair<short, short>> boxes{{3, 24}, {24, 60}, {60, 82}, {82, 111}, {111, 142}};
  if (finance_charges_) {
    boxes.emplace_back(142, 171);
    boxes.emplace_back(171, 179);
  } else {
    boxes.emplace_back(142, 179);
  }
  // Heading row 8 becomes half rows 16 to 18. With finance charges in use, the last box is divided
  // at 171 to make room for the FC column.
  for (const auto& [left, right] : boxes)
    xw_draw_inset_box(panel_, 2 * kHeadingRow, left, 2 * kHeadingRow + 2, right);
  DrawHeadings();
  ShowAttachmentsIcon();
  UpdateButtons();
  xw_wr_panel(panel_);
  xw_set_active_field(panel_, kCustomer);
}

// The whole row is cleared first because the headings differ between invoice and activity modes in
// both text and starting column, and remains of the old ones would show through.
void arAdjustMainWindow::DrawHeadings() {
  const bool invoices = mode_ <= AR_ADJUST_ALL_INVOICES;
  xw_clr_text_at(panel_, kHeadingRow, 1, 93);
  xw_wr_text_at(panel_, kHeadingRow, 3, "Type");
  xw_wr_text_at(panel_, kHeadingRow, 14, "ID");
  xw_wr_text_at(panel_, kHeadingRow, 34, "Date");
  xw_wr_text_at(panel_, kHeadingRow, 46, "Amount");
  if (invoices) xw_wr_text_at(panel_, kHeadingRow, 60, "Debit/Credit");
  else xw_wr_text_at(panel_, kHeadingRow, 61, "Retainage");
  xw_wr_text_at(panel_, kHeadingRow, 76, invoices ? "Balance" : "Pmt/Adj");
  if (finance_charges_) xw_wr_text_at(panel_, kHeadingRow, 87, "FC");
}

void arAdjustMainWindow::DrawButtons() {
  xw_draw_button(panel_, kAdjustButton, "A~djust...", 0, 0, 0);
  xw_draw_button(panel_, kEditButton, "~Edit...", 0, 0, 0);
  xw_draw_button(panel_, kApplyButton, "A~pply...", 0, 0, 0);
  xw_draw_button(panel_, kVoidButton, "~Void...", 0, 0, 0);
  xw_draw_button(panel_, kChangeCustomerButton, wklRepTermCode("Cha~nge <300F>...").c_str(), 0, 0, 0);
  xw_draw_button(panel_, kListButton, "~List...", 0, 0, 0);
  xw_draw_button(panel_, kAttachButton, "~Attach...", 0, 0, 0);
  xw_draw_button(panel_, kCloseButton, "~Close", 0, 0, 0);
}

// ---- the customer ----------------------------------------------------------------------------

bool arAdjustMainWindow::EnterCustomer() {
  // Validates the code in the customer field, fills in the customer's details and builds the list.
  // An invalid code leaves the window with no customer and an empty list, and returns false.
  arActivityInfo& context = *session_.Context();
  char code[AR_CODE_LEN] = {};
  const short valid = AR_VALID_CUSTOMER(context.master_file, panel_, kCustomer, nullptr, 1, 0, code, 0, 0);
  customer_attachments_.reset();
  // The low bit of the answer means the customer is valid. customer_ is emptied before
  // ShowEmptyList, which would otherwise warn that the customer has nothing to list.
  if (!(valid & 1)) {
    customer_.clear();
    ClearList();
    ShowEmptyList();
    ShowAttachmentsIcon();
    UpdateButtons();
    return false;
  }
  const short master = context.master_file;
  ar_put_field_text(panel_, kName, ar_record_text(master, 1, "CNAME"));
  ar_put_field_text(panel_, kCustomerStatus,
                    ar_choice_text(master, 1, "CSTATUS", static_cast<short>(ar_record_number(master, 1, "CSTATUS"))));
  ar_put_field_text(panel_, kPhone, "");
  const std::string contact = ar_record_text(master, 1, "CBCONT");
  if (!contact.empty()) {
    // Starts at 2, the answer for showing the contact as stored, which therefore applies when
    // there is no standard file to look in. Bit 8 takes name and phone from the contact's record,
    // and an answer with neither bit shows the contact as not found.
    short answer = 2;
    char spelling[AR_DOCUMENT_LEN] = {};
    if (context.standard_file) {
      std::strncpy(spelling, contact.c_str(), sizeof spelling - 1);
      answer = AR_VALID_CONTACT(context.standard_file, 0, 0, nullptr, 0, 0, spelling);
    }
    if (answer & 2) {
      ar_put_field_text(panel_, kContact, contact);
    } else if (answer & 8) {
      ar_put_field_text(panel_, kContact, ar_record_text(context.standard_file, 1, "CONAME"));
      ar_put_field_text(panel_, kPhone, ar_record_text(context.standard_file, 1, "COPHONE"));
      if (session_.Attachments()) session_.Attachments()->Select(context.standard_file, 1);
    } else {
      ar_put_field_text(panel_, kContact, wklRepTermCode("<301F> not found"));
    }
  } else {
    ar_put_field_text(panel_, kContact, "");
  }
  if (session_.Attachments()) session_.Attachments()->Select(master, 1);
  // The code returned by the validation is preferred to the field's text; the text is used only if
  // none was returned.
  customer_ = code[0] ? code : ar_field_value(panel_, kCustomer).alpha;
  customer_attachments_ = std::make_unique<qvioAttachments>(qvioDataFileReference(master), 1);
  // The pointer is kept only when Find succeeds, so a null pointer disables the Attach button and
  // makes the icon inactive.
  if (customer_attachments_->Find() != XIO_OK) customer_attachments_.reset();
  xw_wr_fields(panel_, kCustomer, kList);
  BuildList(false);
  return true;
}

// A customer picked from the list keeps the attachments its validation made.
void arAdjustMainWindow::ListCustomers() {
  char picked[AR_CODE_LEN] = {};
  // Any result but 1 leaves the current customer and list as they were. After a pick the cursor
  // goes to the date if there are rows to act on, otherwise to the mode, where another list can be
  // chosen.
  if (AR_LIST_CUSTOMERS(static_cast<short>(session_.Task().ID()), session_.Context()->master_file, picked, kCustomer,
                        1) != 1)
    return;
  xw_refresh();
  EnterCustomer();
  xw_set_active_field(panel_, row_count_ > 0 ? kDate : kMode);
}

void arAdjustMainWindow::ClearCustomer() {
  customer_.clear();
  customer_attachments_.reset();
  if (session_.Attachments()) session_.Attachments()->ClearSelection();
  // The loop depends on the field identifiers from kPhone to kCustomerStatus being consecutive; a
  // field placed between them would be cleared too.
  for (short field = kPhone; field <= kCustomerStatus; ++field) ar_put_field_text(panel_, field, "");
  ClearList();
  xw_wr_fields(panel_, kPhone, kCustomerStatus);
  ShowAttachmentsIcon();
  UpdateButtons();
}

// Numbers outside the five modes are ignored. mode_ must be set before the headings, list and
// buttons are redone, since all of them read it.
void arAdjustMainWindow::ChangeMode(short mode) {
  if (mode < AR_ADJUST_UNPAID_INVOICES || mode > AR_ADJUST_FILTER_ACTIVITY) return;
  if (mode == AR_ADJUST_FILTER_ACTIVITY)
    xw_draw_button(panel_, kFilterButton, filter_ && filter_->Filters() ? "* Filter... *" : "Filter...", 0, 0, 0);
  else if (mode_ == AR_ADJUST_FILTER_ACTIVITY) xw_clr_button(panel_, kFilterButton);
  mode_ = mode;
  DrawHeadings();
  // Choosing the filter mode opens the filter window instead of reading the list, which is built
  // when the filter reports a change.
  if (mode_ == AR_ADJUST_FILTER_ACTIVITY) OpenFilter(true);
  else if (!customer_.empty()) BuildList(false);
  UpdateButtons();
}

void arAdjustMainWindow::OpenFilter(bool by_mode_change) {
  // The filter is made on first use and then kept, so its settings survive a switch to another
  // mode and back. Contracts and job cost are passed only where they are active.
  if (!filter_)
    filter_ = std::make_unique<arActivityFilter>(session_.Screen(), static_cast<short>(session_.Task().ID()),
                                                 session_.Context()->activity_file, panel_,
                                                 session_.ContractsActive() ? session_.Contracts() : nullptr,
                                                 session_.JobCostActive() ? session_.JobCost() : nullptr,
                                                 session_.JobCostFile());
  filter_->OpenWindow(customer_, by_mode_change);
}

void arAdjustMainWindow::FilterChanged() {
  if (!panel_) return;
  if (mode_ == AR_ADJUST_FILTER_ACTIVITY)
    xw_draw_button(panel_, kFilterButton, filter_ && filter_->Filters() ? "* Filter... *" : "Filter...", 0, 0, 0);
  // Building with keep_position leaves the user near the same line after a filter change.
  if (!customer_.empty()) BuildList(true);
  UpdateButtons();
}

// ---- the list --------------------------------------------------------------------------------

void arAdjustMainWindow::ClearList() {
  // The screen's lines go before rows_, because each line holds a plain pointer to its row.
  if (panel_) xw_del_list(panel_, kList, 0);
  rows_.clear();
  row_count_ = 0;
  row_attachments_.reset();
}

// Reads the customer's items in key order and adds their rows, then selects a line or disables the
// empty list. The old line number is taken before ClearList removes it, and the caches of field
// numbers and texts start afresh on each build.
void arAdjustMainWindow::BuildList(bool keep_position) {
  const short kept = static_cast<short>(ar_field_value(panel_, kList).number);
  xw_start_wait("");
  ClearList();
  status_fields_.clear();
  activity_fields_.clear();
  date_texts_.clear();
  type_texts_.clear();
  bool limited = false;
  if (!customer_.empty()) {
    const short file = session_.Context()->activity_file;
    constexpr short S = AR_STATUS_RECORD;
    const auto first_item = [&] {
      xio_clr_record(file, S);
      ar_put_record_text(file, S, "SCUST", customer_);
      return xio_rd_ge(file, S, 0, 0);
    };
    const auto next_item = [&] { return xio_rd_next(file, S, 0, 0); };
    // The items and their activity are read in one read transaction. A customer of many items
    // shows how far the list is (it is not cancelled: the list is read whole, up to its limit);
    // the bar's count is the customer's items in the key, counted by the index.
    qvioReadTransaction reads;
    long items = 0;
    xio_clr_record(file, S);
    ar_put_record_text(file, S, "SCUST", customer_);
    xio_count_key(file, S, 0, 1, &items);
    std::optional<wklPercentageComplete> progress;
    if (items >= kProgressItems) progress.emplace(nullptr, "Listing the customer's activity", items);
    // The items' activity and lines are read in passes of their own beside the items, each
    // record with only what the rows of this list show and the filter checks (none is written
    // back).
    arItemRecords activity(file, AR_ACTIVITY_RECORD, customer_), lines(file, AR_DISTRIBUTION_RECORD, customer_);
    const auto status_field = [&](const char* name) { return xio_num(file, 2, S, name); };
    // SSTAT is wanted in every mode, as it decides whether an item is listed at all. The rest
    // follows the mode: a further status field shown by AddInvoiceRow also has to be named in this
    // list.
    std::vector<short> item_fields{status_field("SSTAT")};
    if (mode_ <= AR_ADJUST_ALL_INVOICES)
      for (const char* name : {"SBLINV", "SRETBLD", "SINV", "SDRAW", "SINVAMT", "SPPAMT", "SRETHLD", "SPMTAMT",
                               "SADJAMT", "SBALAMT", "SBALFC"})
        item_fields.push_back(status_field(name));
    if (mode_ == AR_ADJUST_FILTER_ACTIVITY)
      for (const char* name : {"SINV", "SDRAW", "SCNTRT", "SCJOB"}) item_fields.push_back(status_field(name));
    const qvioFieldReads item_reads(file, S, item_fields);
    const qvioFieldReads activity_reads(
        file, AR_ACTIVITY_RECORD,
        {"ATYPE", "ASTAT", "AINV", "ADRAW", "APMT", "AADJ", "AACTDAT", "AAMT", "APPAMT", "ARETHLD", "ARETBLD", "AFCAMT",
         "AADJACT", "AADJTYA", "AADJTYN", "APMTTYP"});
    const qvioFieldReads line_reads(file, AR_DISTRIBUTION_RECORD, {"RJOB"});
    const arItemKeyFields item_key(file, S);
    for (short read = first_item(); read == XIO_OK; read = next_item()) {
      const arStatusKey key = item_key.Read();
      // The read by key runs on past the customer's last item, so the first item of another
      // customer ends the list.
      if (!ar_same_customer(key.customer, customer_)) break;
      if (progress) progress->Advance();
      // The limit is tested before an item is added. AddActivityRows stops at the same limit
      // within an item, and if the customer has a further item, the message is then shown after
      // the loop.
      if (row_count_ >= kMaxRows) {
        limited = true;
        break;
      }
      const auto status = static_cast<short>(Field(S, "SSTAT").number);
      // Void items are left out of every mode, while paid ones are left out only of the two unpaid
      // modes.
      if (status == AR_ITEM_VOID) continue;
      if ((mode_ == AR_ADJUST_UNPAID_INVOICES || mode_ == AR_ADJUST_UNPAID_ACTIVITY) && status == AR_ITEM_PAID) continue;
      if (mode_ == AR_ADJUST_FILTER_ACTIVITY && filter_ && !filter_->MatchStatus(key, lines)) continue;
      if (mode_ <= AR_ADJUST_ALL_INVOICES) {
        if (key.status_type == AR_STATUS_INVOICE) AddInvoiceRow(key, status);
      } else {
        AddActivityRows(activity, key);
      }
    }
  }
  if (row_count_ > 0) {
    xw_field_def def{};
    xw_get_field_def(panel_, kList, &def);
    def.disabled = 0;
    xw_chg_field(panel_, kList, &def);
    SelectLine(keep_position ? std::clamp<short>(kept, 1, row_count_) : short{1});
    if (keep_position) xw_set_active_field(panel_, kList);
    xw_wr_fields(panel_, kList, kList);
  } else {
    ShowEmptyList();
  }
  xw_stop_wait();
  if (limited) {
    row_count_ = kMaxRows;
    xw_wr_message(0, XW_MSG_STOP, "To much activity to view completly", 0);
  }
  UpdateButtons();
}

// Warns only when there is a customer, and stays silent in the filter mode, where an empty result
// is left to the user's own conditions. The list is disabled until BuildList has rows for it
// again.
void arAdjustMainWindow::ShowEmptyList() {
  if (!customer_.empty()) {
    switch (mode_) {
      case AR_ADJUST_UNPAID_INVOICES: wklRCString().Display(XW_MSG_WARNING, kMsgNothingToAdjust, wklRepTermCode("unpaid <306P>")); break;
      case AR_ADJUST_ALL_INVOICES: wklRCString().Display(XW_MSG_WARNING, kMsgNothingToAdjust, wklRepTermCode("<306P>")); break;
      case AR_ADJUST_UNPAID_ACTIVITY: wklRCString().Display(XW_MSG_WARNING, kMsgNothingToAdjust, "unpaid activity"); break;
      case AR_ADJUST_ALL_ACTIVITY: wklRCString().Display(XW_MSG_WARNING, kMsgNoActivity); break;
      default: break;
    }
  }
  xw_field_def def{};
  xw_get_field_def(panel_, kList, &def);
  def.disabled = 1;
  xw_chg_field(panel_, kList, &def);
  ar_put_field_text(panel_, kContract, "");
  ar_put_field_text(panel_, kJob, "");
  xw_wr_fields(panel_, kContract, kList);
}

// Builds a row from the status record in the buffer, so it must run before the next item is read.
// Its columns take 10, 17, 11, 15, 16 and 15 characters plus a space, so FC starts at 85 and ends
// within the 90 that are copied.
void arAdjustMainWindow::AddInvoiceRow(const arStatusKey& key, short status) {
  const short file = session_.Context()->activity_file;
  constexpr short S = AR_STATUS_RECORD;
  const auto number = [&](const char* name) { return Field(S, name).number; };
  auto row = std::make_unique<arAdjustRow>();
  row->status_type = key.status_type;
  row->status_date = key.status_date;
  row->status_sequence = key.status_sequence;
  row->billing_invoice = static_cast<short>(number("SBLINV"));
  const double retainage_billed = number("SRETBLD");
  row->kind = retainage_billed != 0 ? AR_ROW_RETAINAGE_BILLED : AR_ROW_INVOICE;
  std::string text = padded(TypeText(retainage_billed != 0 ? "<64F> Billed" : "<306F>", wklRepTermCode), 10);
  text += padded(Field(S, session_.CashOrder() == 1 ? "SINV" : "SDRAW").alpha, 17);
  append_right(text, DateText(key.status_date), 11);
  append_amount(text, number("SINVAMT") + retainage_billed, 15);
  // An unposted item shows its status in place of the amounts. Marking the row inactive makes
  // CheckAction refuse it and UpdateButtons disable the row's actions.
  if (status == AR_ITEM_UNPOSTED || status == AR_ITEM_VOID) {
    text += "  " + ar_choice_text(file, S, "SSTAT", status);
    row->inactive = true;
  } else {
    append_amount(text, number("SPPAMT") + number("SRETHLD") + number("SPMTAMT") + number("SADJAMT"), 16);
    append_amount(text, number("SBALAMT"), 15);
    text += ' ';
  }
  if (zc_round(number("SBALFC")) > 0) text += "FC";
  AddLine(text, std::move(row), false, 0);
}

// Adds a row for each of the item's activities that is to be shown, from the pass of activity
// records that runs beside the items. The item's first listed row is marked, and later ones are
// usually indented under it.
void arAdjustMainWindow::AddActivityRows(arItemRecords& activity, const arStatusKey& key) {
  const short file = session_.Context()->activity_file;
  constexpr short A = AR_ACTIVITY_RECORD;
  const auto value = [&](const char* name) { return Field(A, name); };
  const auto whole = [&](const char* name) { return static_cast<short>(value(name).number); };
  const auto number = [&](const char* name) { return value(name).number; };
  bool first = true;
  for (bool more = activity.First(key); more; more = activity.Next()) {
    if (row_count_ >= kMaxRows) return;
    const short activity_type = whole("ATYPE");
    const short status = whole("ASTAT");
    if (status == AR_ACTIVITY_HIDDEN) continue;
    // Activity of a prepayment item that already has an invoice number is skipped. Skipped records
    // leave `first` set, so the first row that is really listed gets the mark.
    if (key.status_type == AR_STATUS_PREPAYMENT && value("AINV").alpha[0] != '\0') continue;
    if (activity_type == AR_ACTIVITY_RETAINAGE_RELEASED || activity_type == 5) continue;
    if (mode_ == AR_ADJUST_FILTER_ACTIVITY && key.status_type == AR_STATUS_UNAPPLIED && filter_ &&
        !filter_->MatchUnapplied())
      continue;
    auto row = std::make_unique<arAdjustRow>();
    row->status_type = key.status_type;
    row->status_date = key.status_date;
    row->status_sequence = key.status_sequence;
    row->activity_sequence = whole("ASEQ");
    row->payment_type = whole("APMTTYP");
    const double retainage_billed = number("ARETBLD");
    row->kind = activity_type;
    // An invoice or payment that bills retainage becomes a retainage row. From here on it shows
    // its amounts in the invoice columns, gets no deposit state and meets CheckAction's retainage
    // test.
    if ((activity_type == AR_ACTIVITY_INVOICE || activity_type == AR_ACTIVITY_PAYMENT) && retainage_billed != 0)
      row->kind = AR_ROW_RETAINAGE_BILLED;
    // The type's text by its term code, its choice in APMTTYP (a '#' and the number) or the
    // adjustment type's own text (a '=' before it).
    const std::string* type = nullptr;
    // The different first characters keep the cache keys apart: payment type 3 is stored as #3,
    // while an adjustment whose text is 3 is stored as =3. The pointer refers to the cached text,
    // which lasts until the next build.
    switch (row->kind) {
      case AR_ROW_INVOICE: type = &TypeText("<306F>", wklRepTermCode); break;
      case AR_ROW_PAYMENT:
        if (row->payment_type == AR_PAYMENT_INVOICE) {
          type = &TypeText("<307F>", wklRepTermCode);
        } else {
          type = &TypeText("#" + std::to_string(row->payment_type), [&](const std::string&) {
            return ar_choice_text(file, A, "APMTTYP", row->payment_type);
          });
        }
        break;
      case AR_ROW_ADJUSTMENT:
        type = &TypeText(std::string("=") + value("AADJTYA").alpha, [](const std::string& text) { return text.substr(1); });
        row->adjustment_type = whole("AADJTYN");
        break;
      default: type = &TypeText("<64F> Billed", wklRepTermCode); break;
    }
    // Only payments ask for the state of their deposit. UpdateButtons later uses it to block
    // editing and voiding, so a change made to the deposit meanwhile shows only after a rebuild.
    if (row->kind == AR_ROW_PAYMENT)
      row->deposit_state = session_.CashManagement()->QueryDeposit(value("APMTBNK").alpha, value("APMTDDT").date,
                                                                   value("APMTDID").alpha);
    // A payment of any type other than AR_PAYMENT_INVOICE stays at the margin even when it is not
    // the item's first row.
    const bool indented = !first && !(row->kind == AR_ROW_PAYMENT && row->payment_type != AR_PAYMENT_INVOICE);
    std::string text = padded((indented ? "  " : "") + *type, 10);
    const bool invoice_like = row->kind == AR_ROW_INVOICE || row->kind == AR_ROW_RETAINAGE_BILLED;
    const char* id = invoice_like ? (session_.CashOrder() == 1 ? "AINV" : "ADRAW")
                                  : row->kind == AR_ROW_PAYMENT ? "APMT" : "AADJ";
    text += padded(value(id).alpha, 17);
    append_right(text, DateText(value("AACTDAT").date), 10);
    text += "  ";
    // Unposted activity with a nonzero AADJACT is still shown with amounts and can be acted on;
    // without it the status text takes their place.
    if (status == AR_ACTIVITY_UNPOSTED && whole("AADJACT") == 0) {
      text += "  " + ar_choice_text(file, A, "ASTAT", status);
      row->inactive = true;
    } else {
      const double amount = number("AAMT");
      const double prepaid = number("APPAMT");
      append_amount(text, invoice_like ? retainage_billed + amount : 0.0, 13);
      // Adding 0.0 turns the negative zero that comes from negating 0 into a plain zero, which
      // would otherwise print as -0.00. For a payment with AAMT -25000 and no other amounts, the
      // three columns read 0.00, 0.00 and -250.00.
      append_amount(text, -number("ARETHLD") + 0.0, 13);
      append_amount(text, invoice_like ? prepaid : prepaid + retainage_billed + amount, 13);
      if (row->deposit_state == AR_DEPOSIT_CLEARED) text += "c";
      if (row->deposit_state == AR_DEPOSIT_RECONCILED) text += "r";
    }
    // Padding to 87 puts the mark under its heading whether or not a deposit letter was added. It
    // ends at 89, within the width of the list.
    if (finance_charges_ && zc_round(number("AFCAMT")) > 0) text = padded(text, 87) + "FC";
    const short colour = row->deposit_state == AR_DEPOSIT_CLEARED     ? 20
                         : row->deposit_state == AR_DEPOSIT_RECONCILED ? 32
                                                                       : 0;
    AddLine(text, std::move(row), first, colour);
    first = false;
  }
}

// The line takes the row's plain address before ownership passes to rows_. Moving the unique_ptr
// does not move the row, so the address stays valid until ClearList. The copy stops short of the
// text's last byte, which the zeroed line keeps as its end.
void arAdjustMainWindow::AddLine(const std::string& text, std::unique_ptr<arAdjustRow> row, bool first, short colour) {
  xw_list_item line{};
  std::strncpy(line.text, text.c_str(), std::min<size_t>({text.size(), kListWidth, sizeof line.text - 1}));
  line.inactive = row->inactive;
  line.first = first;
  line.colour = colour;
  line.data = row.get();
  xw_ins_list(panel_, kList, 0, &line);
  rows_.push_back(std::move(row));
  ++row_count_;
}

// Gets a field of the record now in the buffer. The field's number is looked up by name once per
// build and then kept, which saves a search for every column of every row. The two caches are
// separate because a number belongs to its record type.
x_value_def arAdjustMainWindow::Field(short record_type, const char* name) {
  auto& numbers = record_type == AR_STATUS_RECORD ? status_fields_ : activity_fields_;
  auto it = numbers.find(name);
  if (it == numbers.end())
    it = numbers.emplace(name, xio_num(session_.Context()->activity_file, 2, record_type, name)).first;
  x_value_def value;
  x_clear_value(value);
  xio_get_field(session_.Context()->activity_file, record_type, it->second, &value);
  return value;
}

// Formats each different date once per build, as many rows tend to share one.
const std::string& arAdjustMainWindow::DateText(const x_date_type& date) {
  // Makes a single number of the date to serve as the key: year 2024, month 3 and day 15 give
  // 20240315. Two different dates cannot meet, since month and day stay below 100.
  const int day = (date.year * 100 + date.month) * 100 + date.day;
  auto it = date_texts_.find(day);
  if (it == date_texts_.end()) it = date_texts_.emplace(day, xk_format_date(date)).first;
  return it->second;
}

const std::string& arAdjustMainWindow::TypeText(const std::string& key,
                                                const std::function<std::string(const std::string&)>& text) {
  // The function runs only for a key not seen before, and it is given the key as stored. That is
  // why the adjustment's function first drops the leading character.
  auto it = type_texts_.find(key);
  if (it == type_texts_.end()) it = type_texts_.emplace(key, x_abbreviate(text(key), 8, 32)).first;
  return it->second;
}

// Returns null when there is no list or the chosen line does not exist, which shows as a list
// answer below the line asked for. The row still belongs to rows_, so the pointer must not be kept
// across ClearList or BuildList.
const arAdjustRow* arAdjustMainWindow::SelectedRow() const {
  if (row_count_ == 0 || panel_ == 0) return nullptr;
  const auto line = static_cast<short>(ar_field_value(panel_, kList).number);
  xw_list_item item{};
  if (line < 1 || xw_get_list_def(panel_, kList, line, &item) < line) return nullptr;
  return static_cast<const arAdjustRow*>(item.data);
}

std::string arAdjustMainWindow::LineText(short line) const {
  xw_list_item item{};
  if (xw_get_list_def(panel_, kList, line, &item) < line) return "";
  return item.text;
}

void arAdjustMainWindow::SelectLine(short line) {
  ar_put_field_number(panel_, kList, line);
  ShowRowInfo();
  UpdateButtons();
}

// Puts the selected row's record into the file's buffer: the status record in the invoice modes,
// the activity record in the others. Callers must choose the same record type when they then read
// fields. A lock of 1 has to be released by the caller.
short arAdjustMainWindow::ReadRowRecord(short lock) {
  const arAdjustRow* row = SelectedRow();
  if (!row) return XIO_NO_RECORD;
  const short file = session_.Context()->activity_file;
  const arStatusKey key = ar_row_key(customer_, *row);
  if (mode_ <= AR_ADJUST_ALL_INVOICES) {
    ar_put_item_key(file, AR_STATUS_RECORD, key);
    return xio_rd_record(file, AR_STATUS_RECORD, 0, lock);
  }
  ar_put_item_key(file, AR_ACTIVITY_RECORD, key);
  ar_put_record_number(file, AR_ACTIVITY_RECORD, "ASEQ", row->activity_sequence);
  return xio_rd_record(file, AR_ACTIVITY_RECORD, 0, lock);
}

// Shows the contract, job and finance charge of the selected row. If no row is selected or its
// record cannot be read, contract and job are emptied so that they do not show another row's data.
void arAdjustMainWindow::ShowRowInfo() {
  row_attachments_.reset();
  const bool invoices = mode_ <= AR_ADJUST_ALL_INVOICES;
  const short record_type = invoices ? AR_STATUS_RECORD : AR_ACTIVITY_RECORD;
  if (!SelectedRow() || ReadRowRecord(0) != XIO_OK) {
    ar_put_field_text(panel_, kContract, "");
    ar_put_field_text(panel_, kJob, "");
    xw_wr_fields(panel_, kContract, kJob);
    ShowAttachmentsIcon();
    return;
  }
  const short file = session_.Context()->activity_file;
  std::string contract = ar_record_text(file, record_type, invoices ? "SCNTRT" : "ACNTRT");
  if (session_.Contracts() && !contract.empty()) {
    std::string description;
    session_.Contracts()->ContractDescription(contract, &description);
    contract = fmt::format("{} {}", contract, description);
  }
  ar_put_field_text(panel_, kContract, contract);
  std::string job = ar_record_text(file, record_type, invoices ? "SCJOB" : "AJOB");
  if (session_.JobCostFile() && !job.empty()) {
    x_value_def description{};
    JC_GET_JOB_DESCRIPTION(session_.JobCostFile(), job.c_str(), &description);
    job = fmt::format("{} {}", job, description.alpha);
  }
  ar_put_field_text(panel_, kJob, job);
  const double finance_charge = ar_record_number(file, record_type, invoices ? "SBALFC" : "AFCAMT");
  ar_put_field_number(panel_, kFinanceCharge, zc_round(finance_charge) > 0 ? finance_charge : 0);
  // The attachments are looked up by file and record type without a key, so the row's record has
  // to be the current one, as the read above leaves it.
  row_attachments_ = std::make_unique<qvioAttachments>(qvioDataFileReference(file), record_type);
  if (row_attachments_->Find() != XIO_OK) row_attachments_.reset();
  xw_wr_fields(panel_, kContract, kFinanceCharge);
  ShowAttachmentsIcon();
}

// With the cursor in the list the icon stands for the row's attachments, but falls back to the
// customer's when the row has none. The earlier icon is removed before the new one is drawn, and
// its number is kept for the next time.
void arAdjustMainWindow::ShowAttachmentsIcon() {
  if (!panel_) return;
  const bool in_list = xw_active_field(panel_) == kList;
  qvioAttachments* attachments = in_list && row_attachments_ ? row_attachments_.get() : customer_attachments_.get();
  bool found = false;
  if (attachments && attachments->Fetch() == XIO_OK) found = !attachments->IsNull();
  if (icon_) xw_clr_icon(panel_, icon_);
  icon_ = xw_draw_icon(panel_, kIconRow, kIconColumn, found ? kIconAttachments : kIconNoAttachments,
                       attachments ? 0 : 1, 0);
}

// ---- buttons ---------------------------------------------------------------------------------

void arAdjustMainWindow::UpdateButtons() {
  // Works out each button anew from the selected row, mode, active field and customer, so it has
  // to be called after any of these change. With no row selected, the actions on a row are
  // disabled.
  if (!panel_) return;
  const arAdjustRow* row = SelectedRow();
  const bool activity_list = mode_ > AR_ADJUST_ALL_INVOICES;
  const bool usable = row && !row->inactive;
  const bool invoice_status = row && row->status_type == AR_STATUS_INVOICE;
  const bool payment = row && row->kind == AR_ROW_PAYMENT;
  const bool deposit_closed =
      row && (row->deposit_state == AR_DEPOSIT_CLEARED || row->deposit_state == AR_DEPOSIT_RECONCILED);
  // The adjusted test is made only for a usable payment, so moving through other rows does not pay
  // for it.
  const bool adjusted = usable && payment && PaymentAdjusted();
  const bool unapply = row && row->payment_type == AR_PAYMENT_INVOICE && row->kind == AR_ROW_PAYMENT;
  // Redraws the button only when its meaning changes. With Apply showing, a payment of type
  // AR_PAYMENT_INVOICE makes this true != false, and the label becomes Unapply. RunAction goes by
  // the same flag.
  if (unapply != !apply_label_) {
    apply_label_ = !unapply;
    xw_draw_button(panel_, kApplyButton, apply_label_ ? "A~pply..." : "Una~pply...", 0, 0, 0);
  }
  const auto set = [&](short button, bool enabled) {
    if (enabled) xw_enable_button(panel_, button);
    else xw_disable_button(panel_, button);
  };
  // Applying and changing a payment's customer are not offered by this window yet.
  const bool adjust = usable && (invoice_status || activity_list);
  set(kAdjustButton, adjust);
  if (adjust && xw_active_field(panel_) == kList) xw_highlight_button(panel_, kAdjustButton);
  else xw_unhighlight_button(panel_, kAdjustButton);
  // Testing `usable` first also protects the reads of row in these conditions, since it is false
  // when no row is selected. Adjustments are left to the next condition, which allows only types 6
  // and 7.
  const bool edit_entry = usable && !adjusted && !deposit_closed && row->kind != AR_ROW_ADJUSTMENT &&
                          (invoice_status || activity_list);
  const bool edit_adjustment = usable && !deposit_closed && activity_list && row->kind == AR_ROW_ADJUSTMENT &&
                               (row->adjustment_type == 6 || row->adjustment_type == 7);
  set(kEditButton, edit_entry || edit_adjustment);
  const bool credit = row && activity_list && row->status_type == AR_STATUS_UNAPPLIED && row->adjustment_type != 8 &&
                      row->adjustment_type != 9;
  set(kApplyButton, usable && !adjusted && (apply_label_ ? credit : unapply));
  set(kChangeCustomerButton, usable && payment);
  set(kFilterButton, mode_ == AR_ADJUST_FILTER_ACTIVITY);
  set(kVoidButton, usable && !adjusted && (invoice_status || activity_list) && !(payment && deposit_closed));
  set(kListButton, xw_active_field(panel_) == kCustomer);
  set(kAttachButton, customer_attachments_ != nullptr);
}

bool arAdjustMainWindow::PaymentAdjusted() {
  const arAdjustRow* row = SelectedRow();
  return row && PaymentAdjusted(*row);
}

bool arAdjustMainWindow::PaymentAdjusted(const arAdjustRow& row) {
  return ar_payment_adjusted(session_, customer_, row);
}

// The lock goes first, as the stored action no longer needs it, and the list is then read again
// with the new amounts, near the same line.
void arAdjustMainWindow::ActionStored() {
  ReleaseRow();
  BuildList(true);
  // The information lines of the edit list count as entries; reading them must not clear them.
  if (session_.Context()->batch->HasEntries() ||
      zp_print_file_has_lines(session_.PrintFile(ZP_ADDITIONAL_INFORMATION)->handle)) {
    // Close is exchanged for Finish only at the first entry; later actions find the flag set and
    // leave the buttons alone. The flag also makes OnMessage refuse a close request.
    if (!entries_made_) {
      xw_clr_button(panel_, kCloseButton);
      xw_draw_button(panel_, kFinishButton, "~Finish", 0, 0, 0);
    }
    entries_made_ = true;
  }
  UpdateButtons();
  ShowRowInfo();
}

// The batch is reached through the session's context, so it is released before Free ends the
// session.
void arAdjustMainWindow::Close() {
  zc_set_prog_status(session_.Task().ID(), 2);
  session_.Context()->batch->Release();
  session_.Free();
}

// Builds the selection from nothing each time, because other methods leave their own records
// selected in the same list. The customer comes first, so the window can open even without a row.
void arAdjustMainWindow::Attach() {
  arAttachmentList* list = session_.Attachments();
  if (!list) return;
  const arActivityInfo& context = *session_.Context();
  list->ClearSelection();
  list->Select(context.master_file, 1);
  const arAdjustRow* row = SelectedRow();
  // A row adds its records only if attachments were found for it. The status record is included in
  // every mode, and the activity record only in the activity lists; a record that cannot be read
  // is left out.
  if (row && row_attachments_) {
    const short file = context.activity_file;
    const arStatusKey key = ar_row_key(customer_, *row);
    ar_put_item_key(file, AR_STATUS_RECORD, key);
    if (xio_rd_record(file, AR_STATUS_RECORD, 0, 0) == XIO_OK) {
      list->Select(file, AR_STATUS_RECORD);
      session_.SelectJobAttachments(AR_STATUS_RECORD);
    }
    if (mode_ > AR_ADJUST_ALL_INVOICES && ReadRowRecord(0) == XIO_OK) {
      list->Select(file, AR_ACTIVITY_RECORD);
      session_.SelectJobAttachments(AR_ACTIVITY_RECORD);
    }
  }
  list->OpenWindow(static_cast<short>(session_.Task().ID()));
}

/*
 * Runs the rows of a deposit's items: it reads item records into the grid, turns an edited row
 * back into a record and stores or removes it with its applications. The working copy is item_:
 * LoadItemFromRecord fills it from the file, FillTranDef from the cells, and the validating,
 * storing and deleting steps read it, so one of the two must have run first. ValidateRow does the
 * actual storing; the DeleteRow(0) and WriteRow of the commit then only move the deposit's
 * counters. The application lists live in entry_, shared with the selection window and the payment
 * grid.
 */
#include "payments/deposit_grid.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "app/activity.h"
#include "app/binding.h"
#include "app/settings.h"
#include "entry/activity_records.h"
#include "entry/invoice_selection.h"
#include "entry/views.h"
#include "payments/grid_columns.h"
#include "payments/payment_dist_grid.h"
#include "platform/base/date.h"
#include "platform/io/io.h"
#include "platform/print/print_file.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace {

// Numbers of texts looked up through wklRCString. Three of them (deleting, creating, changing) are
// wait texts, the rest are messages or questions to the user.
enum : int {
  kMsgItemOutOfBalance = 10207,
  kMsgDeletingItem = 10220,
  kMsgCreatingItem = 10221,
  kMsgChangingItem = 10222,
  kMsgOutOfBalanceDeposits = 10226,
  kMsgRequired = 10235,
  kMsgNegative = 10236,
  kMsgDepositFull = 10348,
};

// The code identifies a column wherever the view places it, so the switches below work on codes
// and not on grid positions.
struct ItemColumn {
  const char* name;
  short code;
  short column_id;
  short option_a;
};
constexpr ItemColumn kColumns[] = {
    {"PPTYPEA", DI_TYPE, 100, 0},         {"PCUST", DI_CUSTOMER, 101, 0},     {"PCONT", DI_CONTACT, 102, 1},
    {"PAYMENT", DI_PAYMENT, 103, -1},     {"PAMT", DI_AMOUNT, 104, -1},       {"PCUSDAT", DI_CUSTOMER_DATE, 105, 1},
    {"PBNKCDE", DI_BANK_CODE, 106, 1},    {"PREF", DI_REFERENCE, 107, 0},     {"PDESC", DI_DESCRIPTION, 108, 0},
};

x_value_def number_value(double number) {
  x_value_def v{};
  v.number = number;
  return v;
}

// Record fields have a fixed width and may fill it without a terminating zero, so the length is
// bounded by the array size.
template <size_t N>
std::string text_of(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

}  // namespace

// The deposit, the entry context and the lists are held as plain pointers and are not deleted
// here, so they must outlive the grid. A null gl is allowed: StoreContext then reports the ledger
// as not active.
depositGrid::depositGrid(short application_id, short screen, short button_window, const char* library,
                         const char* header_panel, const char* grid_panel, short grid_option, arActivityInfo* entry,
                         arGlUpdateContext* gl, arJcUpdateContext* jc, arCurrentDeposit* deposit, void* edit_list_201,
                         void* edit_list_202, short payments_gl_journal, ContractInterface* contracts, bool automatic,
                         short list_order)
    : arRecordGrid(application_id, C3_FILE_MODE, screen, button_window, library, header_panel, grid_panel, grid_option, entry,
             gl, jc, contracts, nullptr, edit_list_201),
      deposit_(deposit),
      edit_list_202_(edit_list_202),
      payments_gl_journal_(payments_gl_journal),
      automatic_(automatic),
      list_order_(list_order) {
  cb_->append_line = 1;  // the entry line of the next item
}

depositGrid::~depositGrid() = default;

// --- columns -------------------------------------------------------------------------------

void depositGrid::SetupColumns(VIEW_RECORD& view) {
  // The view decides which columns appear and in what order; names that kColumns lacks are
  // skipped. A column may therefore be absent, which is why callers test ColumnPosition for 0.
  DisplayPanels(0);
  info_->SetFieldRange(0, 0, 17);
  const short activity = entry_->activity_file;
  view.ResetColumnCursor();
  while (view.NextColumn(true)) {
    std::string name = view.GetCurrentColumnName();
    // The view may name the type PTYPE, but the table and the record field use PPTYPEA, so the
    // name is mapped before the lookup.
    if (name == "PTYPE") name = "PPTYPEA";
    for (const ItemColumn& c : kColumns) {
      if (name != c.name) continue;
      const bool customer = c.code == DI_CUSTOMER, contact = c.code == DI_CONTACT;
      // Only the customer and the contact are linked to another file. When entry_ has no standard
      // file the contact gets 0, and ListField then offers no list for it.
      const short linked = customer ? entry_->master_file : contact ? entry_->standard_file : 0;
      AddFileColumn(activity, AR_DEPOSIT_ITEM_RECORD, c.name, c.column_id, linked, linked ? 1 : 0, c.option_a, nullptr,
                    0, 0, 0);
      if (customer) info_->AddFileField(activity, "PCUST", 1);
      if (contact && entry_->standard_file) info_->AddFileField(activity, "PCONT", 2);
    }
  }
  info_->AddField("REMITEM", "Remaining items", 3);
  info_->AddField("REMAMT", "Remaining amount", 4);
  DisplayGrid();
}

short depositGrid::ColumnIndex(short column) const { return ar_column_code(Column(column), kColumns, "depositGrid"); }

short depositGrid::ColumnPosition(short code) { return ar_column_of_code(*this, code); }

// Reads the current row's cell by column code. A column the view left out gives the
// zero-initialized value, so an absent customer reads as an empty one.
x_value_def depositGrid::GetColumnValue(short code) {
  x_value_def value{};
  if (const short column = ColumnPosition(code)) GetRowField(column, &value);
  return value;
}

void depositGrid::SetWindowTitle() {
  xw_chg_title(cb_->button_window, nullptr, wklRepTermCode("<399PI>").c_str());
}

void depositGrid::AddDetailItems() {
  auto* list = static_cast<zp_print_file_def*>(edit_list_);
  if (!list) return;
  short item = 0;
  for (short c = 1; c <= cb_->column_count; ++c) {
    // A bound field that is not found in the item record adds nothing and uses up no item number:
    // with fields 12, none and 15 in three columns, the list gets item 1 for 12 and item 2 for 15.
    const short field = xio_num(entry_->activity_file, 2, AR_DEPOSIT_ITEM_RECORD, Column(c)->bound_field);
    if (field > 0) zp_add_detail_item(list->handle, ++item, field, 0, 0);
  }
}

// --- the deposit's items -------------------------------------------------------------------

arDepositKey depositGrid::DepositKey() const {
  // Built anew on each call from the deposit window's current deposit, so reads and stores follow
  // a change of deposit without any key to refresh here.
  arDepositKey key{};
  ar_put_fixed(key.bank, deposit_->CurrentBank());
  key.date = deposit_->CurrentDate();
  ar_put_fixed(key.id, deposit_->CurrentDepositId());
  return key;
}

arDepositItemStore depositGrid::StoreContext() const {
  arDepositItemStore store;
  store.deposit = DepositKey();
  ar_put_fixed(store.cash_account, deposit_->CashAccount());
  store.accounting_method = ar_get_accounting_method();
  store.ledger_active = gl_ != nullptr;
  store.gl_journal = payments_gl_journal_;
  xd_get_date(&store.today);
  store.edit_list = edit_list_202_;
  return store;
}

void depositGrid::ShowCounters() {
  info_->SetFieldValue("REMITEM", number_value(deposit_->RemainingItems()));
  info_->SetFieldValue("REMAMT", number_value(deposit_->RemainingAmount()));
}

void depositGrid::LoadDeposit() {
  SetWindowTitle();
  // Must be cleared before the rows are filled, because LoadItemFromRecord only ever raises it; a
  // number left from the previous deposit would carry over into this one.
  highest_sequence_ = 0;
  ResetGrid();
  FillGrid();
  ReadNext();
  SetActiveField();
  ShowCounters();
}

short depositGrid::RecordBelongsToGrid() { return ar_item_of_deposit(entry_->activity_file, DepositKey()); }

short depositGrid::ReadFirst() {
  ar_read_deposit_item(entry_->activity_file, DepositKey(), 0, 0);  // positions the key
  // Sequence 0 puts the key at the start of the deposit, and this read takes the first item at or
  // after it. That may be another deposit's item, so the caller must also ask RecordBelongsToGrid,
  // as DeleteAllItems does.
  return xio_rd_ge(entry_->activity_file, AR_DEPOSIT_ITEM_RECORD, 0, 0) == XIO_OK;
}

short depositGrid::ReadLast() {
  const short file = entry_->activity_file;
  // Positions on the highest possible sequence of the deposit, moves past it and steps back one
  // record to land on the last item.
  ar_read_deposit_item(file, DepositKey(), AR_LAST_DEPOSIT_ITEM, 0);
  xio_rd_gt(file, AR_DEPOSIT_ITEM_RECORD, 0, 0);
  return xio_rd_previous(file, AR_DEPOSIT_ITEM_RECORD, 0, 0) == XIO_OK;
}

short depositGrid::ReadNext() { return xio_rd_next(entry_->activity_file, AR_DEPOSIT_ITEM_RECORD, 0, 0) == XIO_OK; }
short depositGrid::ReadPrevious() {
  return xio_rd_previous(entry_->activity_file, AR_DEPOSIT_ITEM_RECORD, 0, 0) == XIO_OK;
}

void depositGrid::LoadItemFromRecord() {
  ar_get_deposit_item(entry_->activity_file, &item_);
  highest_sequence_ = std::max(highest_sequence_, item_.PDEPSEQ);
  // Keeps the amount the deposit's counters already include. Editing the row changes item_.PAMT
  // but not this, so DeleteRow can take the old amount out.
  stored_amount_ = item_.PAMT;
}

void depositGrid::SpecialLoadRow() {
  LoadItemFromRecord();
  for (short c = 1; c <= cb_->column_count; ++c) {
    x_value_def value{};
    switch (ColumnIndex(c)) {
      case DI_TYPE: x_set_alpha(value, text_of(item_.PPTYPEA)); break;
      case DI_CUSTOMER: x_set_alpha(value, text_of(item_.PCUST)); break;
      case DI_CONTACT: x_set_alpha(value, text_of(item_.PCONT)); break;
      case DI_PAYMENT: x_set_alpha(value, text_of(item_.PAYMENT)); break;
      case DI_AMOUNT: value.number = item_.PAMT; break;
      case DI_CUSTOMER_DATE: value.date = item_.PCUSDAT; break;
      case DI_BANK_CODE: x_set_alpha(value, text_of(item_.PBNKCDE)); break;
      case DI_REFERENCE: x_set_alpha(value, text_of(item_.PREF)); break;
      case DI_DESCRIPTION: x_set_alpha(value, text_of(item_.PDESC)); break;
      default: continue;
    }
    PutRowField(c, value);
  }
}

void depositGrid::FillTranDef(double /*amount1*/, double /*amount2*/) {
  // A new line starts from a cleared item that keeps only the miscellaneous flag. Its sequence is
  // provisional: StoreItem gives it the next one when it is stored.
  if (cb_->new_line) {
    const short miscellaneous = item_.PMISC;
    item_ = arDepositItem{};
    item_.PMISC = miscellaneous;
    item_.PDEPSEQ = highest_sequence_;
    stored_amount_ = 0;
  } else {
    // A stored item keeps its sequence, which identifies its record, and its miscellaneous flag,
    // which picks the loader of its applications. Neither comes from a cell, so clearing them
    // would lose them.
    const arDepositItem kept = item_;
    item_ = arDepositItem{};
    item_.PDEPSEQ = kept.PDEPSEQ;
    item_.PMISC = kept.PMISC;
  }
  for (short c = 1; c <= cb_->column_count; ++c) {
    x_value_def value{};
    GetRowField(c, &value);
    switch (ColumnIndex(c)) {
      case DI_TYPE: {
        ar_put_fixed(item_.PPTYPEA, value.alpha);
        // The item number of the text among the field's items.
        const short file = entry_->activity_file;
        const short field = xio_num(file, 2, AR_DEPOSIT_ITEM_RECORD, "PPTYPEA");
        char text[AR_LONG_TEXT_LEN];
        // Compares without regard to case and counts items from 1: a text equal to the third item
        // gives PPTYPEN 3. Empty or unmatched text leaves it 0 from the clearing above.
        for (short i = 1; value.alpha[0] && xio_get_item_alpha(file, field, i, text, sizeof text) == XIO_OK; ++i)
          if (strcasecmp(text, value.alpha) == 0) item_.PPTYPEN = i;
        break;
      }
      case DI_CUSTOMER: ar_put_fixed(item_.PCUST, value.alpha); break;
      case DI_CONTACT: ar_put_fixed(item_.PCONT, value.alpha); break;
      case DI_PAYMENT: ar_put_fixed(item_.PAYMENT, value.alpha); break;
      case DI_AMOUNT: item_.PAMT = value.number; break;
      case DI_CUSTOMER_DATE: item_.PCUSDAT = value.date; break;
      case DI_BANK_CODE: ar_put_fixed(item_.PBNKCDE, value.alpha); break;
      case DI_REFERENCE: ar_put_fixed(item_.PREF, value.alpha); break;
      case DI_DESCRIPTION: ar_put_fixed(item_.PDESC, value.alpha); break;
      default: break;
    }
  }
}

short depositGrid::ValidateField(short linked_file, short window, short field, short format) {
  if (ColumnIndex(CurrentColumn()) == DI_CUSTOMER) {
    x_value_def value{};
    xw_get_field(window, field, &value);
    if (!value.alpha[0]) return 1;
  }
  return arGrid::ValidateField(linked_file, window, field, format);
}

short depositGrid::ListField() {
  const short column = CurrentColumn();
  const c3GridColumn* c = Column(column);
  if (!c || ColumnIndex(column) != DI_CONTACT) return arGrid::ListField();
  if (!c->linked_file) return 1;
  // The contacts of the row's customer.
  x_value_def value{};
  GetRowField(column, &value);
  char code[AR_DOCUMENT_LEN] = {};
  // Copies at most one byte less than the buffer, which was zeroed, so the code stays terminated
  // even when the cell's text is longer.
  std::memcpy(code, value.alpha, strnlen(value.alpha, sizeof code - 1));
  const x_value_def customer = GetColumnValue(DI_CUSTOMER);
  const short chosen = AR_LIST_CONTACTS_BY_CUSTOMER(entry_->command_id, c->linked_file, customer.alpha, code,
                                                    xg_field_num(cb_->grid, 0, column), 0);
  // The buffer went in with the cell's code and is put back into the value here, so that
  // TakeChosen gets the code as the list left it.
  x_set_alpha(value, code);
  return TakeChosen(column, value, chosen);
}

short depositGrid::AfterFieldChange(short column, short how) {
  // Checked only when the user changed the amount. 0 is answered with the status message and -5
  // with the stop message; both return 0, so the base class's handling is not reached.
  if (how == ZG_EXIT_CHANGED && ColumnIndex(column) == DI_AMOUNT) {
    x_value_def value{};
    GetGridField(column, &value);
    if (value.number == 0) {
      wklRCString().Display(XW_MSG_STATUS, kMsgRequired);
      return 0;
    }
    if (value.number < 0) {
      wklRCString().Display(XW_MSG_STOP, kMsgNegative);
      return 0;
    }
  }
  return arGrid::AfterFieldChange(column, how);
}

void depositGrid::UpdateRowOutput() {
  // The customer can be entered only on a new line; on a stored item the column is output only.
  if (const short customer = ColumnPosition(DI_CUSTOMER))
    zg_set_output(cb_, customer, customer, cb_->new_line ? 0 : 1);
}

// --- the item's applications ---------------------------------------------------------------

bool depositGrid::ApplicationsLoaded() const { return entry_->current != nullptr || entry_->previous != nullptr; }

// Tests the lists in memory against item_.PAMT, so both the applications and item_ must be loaded
// before the answer means anything.
bool depositGrid::ItemBalances() const {
  return ar_deposit_item_memory_test(*entry_, item_.PAMT) == AR_ITEM_CONSISTENT;
}

short depositGrid::LoadItemApplications(bool with_balances) {
  // Miscellaneous items keep lines of another kind, so the flag picks the loader. The cursor is
  // then set to the first node, because ValidateRow walks from entry_->current without rewinding.
  const short status = item_.PMISC
                           ? ar_load_item_miscellaneous_lines(entry_, DepositKey(), item_.PDEPSEQ)
                           : ar_load_item_applications(entry_, DepositKey(), item_.PDEPSEQ, with_balances);
  entry_->current = ar_first_activity(entry_->current);
  return status;
}

void depositGrid::DefaultReferences() {
  for (arActivityNode* a = ar_first_activity(entry_->current); a; a = a->next) {
    if (!a->AREF[0]) ar_put_fixed(a->AREF, item_.PREF);
    if (!a->ADESC[0]) ar_put_fixed(a->ADESC, item_.PDESC);
  }
}

void depositGrid::ResumeAfterApplications(bool save) {
  cb_->busy = 0;
  // The save is posted as a press of the Save button in the field where the line was left, not
  // called directly. It leads to ValidateRow again, which now finds the applications loaded and
  // goes on to store. Busy must be cleared first so that the grid takes the event.
  if (save) xw_post_message(waiting_window_, XW_MSG_FIELD_EVENT, waiting_field_, XW_EVENT_BUTTON, C3_BUTTON_SAVE, 0, 0);
}

void depositGrid::RefreshCustomerColumn() {
  const short column = ColumnPosition(DI_CUSTOMER);
  if (!column) return;
  const bool loaded = ApplicationsLoaded();
  // Fills only an empty customer cell, from the application the cursor is on; a code the user
  // entered is not replaced.
  if (loaded && !GetColumnValue(DI_CUSTOMER).alpha[0] && entry_->current) {
    x_value_def customer{};
    x_set_alpha(customer, text_of(entry_->current->ACUST));
    PutCellValue(column, customer);
  }
  zg_set_output(cb_, column, column, loaded ? 1 : 0);
  // The cursor cannot stay in a column that has just become output only. It moves one column
  // right, or left when the customer is the last column: from 2 to 3 of 9, but from 9 to 8.
  if (loaded && CurrentColumn() == column)
    SetGridDefField(column < cb_->column_count ? static_cast<short>(column + 1) : static_cast<short>(column - 1));
}

void depositGrid::ClearCustomerOfMiscellaneous() {
  const short column = ColumnPosition(DI_CUSTOMER);
  if (!column || !ApplicationsLoaded()) return;
  // One application that is not miscellaneous is enough to keep the customer.
  for (const arActivityNode* a = ar_first_activity(entry_->current); a; a = a->next)
    if (!ar_miscellaneous_payment(a->APMTTYP)) return;
  PutCellValue(column, x_value_def{});
  cb_->edit_states[column] = ZG_EDIT_USER;
}

void depositGrid::AfterPaymentGrid() {
  // Anything in the previous list counts as a change by itself, even when the nodes in the current
  // list are all unchanged.
  bool changed = entry_->previous != nullptr;
  for (const arActivityNode* a = ar_first_activity(entry_->current); a && !changed; a = a->next)
    changed = a->state != AR_NODE_UNCHANGED;
  if (!changed) BeforeCancelLine();
  else if (!cb_->line_in_edit) BeginLineEdit();
}

// Besides Cancel Line, this runs after a successful store, before a removal and when the payment
// grid changed nothing, so that no lists of one item are taken for those of the next.
void depositGrid::BeforeCancelLine() {
  AR_FREE_ACTIVITY_TRANSACTIONS(&entry_->current, 1);
  AR_FREE_ACTIVITY_TRANSACTIONS(&entry_->previous, 1);
}

short depositGrid::ValidateRow() {
  const bool new_line = cb_->new_line != 0;
  // Checked before the applications are gathered, so that the user does not choose invoices for an
  // item that can get no number.
  if (new_line && !ar_next_deposit_item_sequence(highest_sequence_)) {
    wklRCString().Display(XW_MSG_STOP, kMsgDepositFull);
    return 0;
  }
  if (new_line && !ApplicationsLoaded()) {
    // The item's applications are gathered first; the line is saved again after.
    waiting_window_ = xw_active_window();
    waiting_field_ = xw_active_field(waiting_window_);
    // The selection window needs a customer and an amount to apply. Without both, the payment grid
    // is requested just as its button would do it, and the exit status is dropped because no
    // button event is waiting for it.
    if (item_.PCUST[0] && item_.PAMT != 0) {
      arSelectionRequest request;
      request.caller_window = cb_->button_window;
      request.screen = screen_;
      request.mode = AR_SELECT_FOR_NEW_PAYMENT;
      request.customer = text_of(item_.PCUST);
      request.amount = item_.PAMT;
      request.date = deposit_->CurrentDate();
      request.automatic = automatic_;
      request.list_order = list_order_;
      arInvoiceSelection::Open(request, entry_, gl_, jc_, contracts_);
    } else {
      short status = C3_EXIT_STAY;
      OnButton(DI_APPLICATIONS_BUTTON, &status);
    }
    // Holds the grid until ResumeAfterApplications. The 0 returned here means the line is not
    // saved yet, not that it was refused.
    cb_->busy = 1;
    return 0;
  }
  if (!ApplicationsLoaded()) {
    if (LoadItemApplications(true) != XIO_OK) return 0;
    for (arActivityNode* a = entry_->current; a; a = a->next) {
      // Freshly loaded applications and their lines are raised from unchanged to changed, so the
      // store handles them along with the edited item. Other states are left as they are.
      if (a->state == AR_NODE_UNCHANGED) a->state = AR_NODE_CHANGED;
      for (arTransactionNode* l = ar_first_line(a->lines); l; l = l->next)
        if (l->state == AR_LINE_UNCHANGED) l->state = AR_LINE_CHANGED;
    }
  }
  if (!ItemBalances()) {
    wklRCString().Display(XW_MSG_STOP, kMsgItemOutOfBalance);
    return 0;
  }
  return StoreItem(!new_line);
}

short depositGrid::StoreItem(bool existing) {
  xw_start_wait(wklRCString().Get(existing ? kMsgChangingItem : kMsgCreatingItem).c_str());
  const arDepositItemStore store = StoreContext();
  // The number must be set before the stamping, which receives the item, and before the store.
  // highest_sequence_ itself rises only after success, so a failed attempt uses up no number.
  if (!existing) item_.PDEPSEQ = ar_next_deposit_item_sequence(highest_sequence_);
  ar_stamp_applications(entry_, store, &item_);
  const arDepositItemResult result = ar_store_deposit_item(entry_, store, item_, existing);
  xw_stop_wait();
  if (result.status == XIO_OK) {
    highest_sequence_ = std::max(highest_sequence_, item_.PDEPSEQ);
    BeforeCancelLine();
    // Tells WriteRow that the record is already in the file. WriteRow clears the flag as it reads
    // it, so each store allows one WriteRow, and a call without a store returns 0.
    stored_by_validate_ = true;
    return 1;
  }
  if (result.check != AR_ITEM_CONSISTENT) {
    // Nothing of the attempt was kept: the line goes back to what is stored.
    CancelLine();
    SetGridDefField(1);
    xg_set_active_field(cb_->grid);
    ar_show_inconsistency_message(result.check, existing);
    ar_log_inconsistency(application_id_, result.check, existing, store.deposit, item_.PDEPSEQ);
  }
  return 0;
}

short depositGrid::WriteRow() {
  if (!std::exchange(stored_by_validate_, false)) return 0;
  // For an edited item this completes DeleteRow(0): with 100 stored and 120 entered,
  // ItemRemoved(100) and ItemAdded(120) change the deposit by 20. stored_amount_ is updated only
  // now, since DeleteRow needs the old value.
  deposit_->ItemAdded(item_.PAMT);
  stored_amount_ = item_.PAMT;
  ShowCounters();
  return 1;
}

short depositGrid::DeleteRow(short by_user) {
  if (by_user) {
    if (!deleting_deposit_) xw_start_wait(wklRCString().Get(kMsgDeletingItem).c_str());
    BeforeCancelLine();
    // The lists are released first, so the removal does not work on applications still held for
    // editing; what it leaves in the previous list is freed after it. A failure returns before the
    // counters are touched.
    const short status = ar_remove_deposit_item(entry_, StoreContext(), item_);
    if (!deleting_deposit_) xw_stop_wait();
    AR_FREE_ACTIVITY_TRANSACTIONS(&entry_->previous, 1);
    if (status != XIO_OK) return 0;
  }
  // Within the commit the item was already stored anew: only the counters follow.
  deposit_->ItemRemoved(stored_amount_);
  ShowCounters();
  return 1;
}

bool depositGrid::DeleteAllItems() {
  deleting_deposit_ = true;
  xw_start_wait("Deleting deposit");
  bool all = true;
  // Walks the file and not the visible rows. LoadItemFromRecord has to come before DeleteRow,
  // which takes the item and its counted amount from the members.
  for (short read = ReadFirst(); read && RecordBelongsToGrid(); read = ReadNext()) {
    LoadItemFromRecord();
    // Removing an item uses the same file, so the position is saved and restored around it;
    // otherwise ReadNext might not go on from the removed item.
    const short position = SavePosition();
    const short removed = DeleteRow(1);
    RestorePosition(position);
    if (!removed) {
      // Items removed before the failure stay removed and are already taken out of the counters.
      all = false;
      break;
    }
  }
  deleting_deposit_ = false;
  xw_stop_wait();
  return all;
}

// --- buttons -------------------------------------------------------------------------------

void depositGrid::DrawHeaderButton() {
  xw_draw_button(cb_->button_window, C3_BUTTON_HEADER, "De~posit...", 0, 0, 0);
  if (cb_->line_in_edit) xw_disable_button(cb_->button_window, C3_BUTTON_HEADER);
  else xw_enable_button(cb_->button_window, C3_BUTTON_HEADER);
}

void depositGrid::OnHeaderButton() { deposit_->Open(cb_->button_window); }

short depositGrid::ConfirmFinish() {
  const short state = deposit_->DepositState();
  // Only states 1 and 2 include unbalanced deposits and ask the question; 0, 3 and 4 finish
  // without it. Any answer but yes keeps the window open.
  if (state != 1 && state != 2) return 1;
  return wklRCString().Display(XW_MSG_YES_NO_DEFAULT_NO, kMsgOutOfBalanceDeposits) == 1 ? 1 : 0;
}

short depositGrid::CanFinish() { return deposit_->ConfirmEmptyDeposits() ? 1 : 0; }

short depositGrid::HasEntries(short with_second, short /*arg*/) {
  auto has_lines = [](void* list) {
    auto* file = static_cast<zp_print_file_def*>(list);
    // A list that was not supplied counts as having no lines. The second list is looked at only
    // when the caller asks for it.
    return file && zp_print_file_has_lines(file->handle);
  };
  return deposit_->DepositState() > 0 || has_lines(edit_list_) || (with_second && has_lines(edit_list_202_));
}

void depositGrid::DrawExtraButtons() {
  const std::string caption = wklRepTermCode("<307PI>...");
  xw_draw_button(cb_->button_window, DI_APPLICATIONS_BUTTON, caption.c_str(), 0, 0, 0);
  // On a new line the button stays disabled until applications exist; before that, saving the line
  // is the way to them.
  if (!cb_->new_line || ApplicationsLoaded()) xw_enable_button(cb_->button_window, DI_APPLICATIONS_BUTTON);
  else xw_disable_button(cb_->button_window, DI_APPLICATIONS_BUTTON);
}

void depositGrid::OnButton(short id, short* exit_status) {
  if (id != DI_APPLICATIONS_BUTTON) return;
  // A stored item's applications are read before the request is set, so that the payment grid
  // opens on them. The request stays set until the session calls ClearPaymentGridRequest.
  if (!cb_->new_line && !ApplicationsLoaded()) LoadItemApplications(true);
  *exit_status = C3_EXIT_STAY;
  payment_grid_request_ = DI_PAYMENT_GRID_REQUESTED;
  xw_clr_button(cb_->button_window, 0);
}

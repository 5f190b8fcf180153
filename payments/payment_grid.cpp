/*
 * Edits the applications of one deposit item as rows, with edited_ as the buffer between the cells
 * and the list. SpecialLoadRow copies a node into the buffer, FillTranDef moves the cells into it,
 * ValidateRow checks it, and WriteRow links it into the list and gives up ownership. The buffer of
 * a loaded row shares its distribution lines with the list node, so freeing it must spare lines a
 * list still holds. A new miscellaneous receipt takes a detour: it is linked early, distributed in
 * the other grid, then taken back by ReturnFromDistributions and saved again. SetDepositItem must
 * precede LoadApplications, which starts the remainder from the item's amount.
 */
#include "payments/payment_grid.h"

#include <strings.h>

#include <cstring>
#include <utility>
#include <string>

#include "app/activity.h"
#include "app/binding.h"
#include "app/gl_account_helper.h"
#include "app/settings.h"
#include "entry/activity_records.h"
#include "entry/invoice_selection.h"
#include "entry/views.h"
#include "payments/deposit_grid_store.h"
#include "payments/grid_columns.h"
#include "payments/payment_dist_grid.h"
#include "platform/base/date.h"
#include "platform/base/memory.h"
#include "platform/io/io.h"
#include "platform/text/format.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace {

enum : int {
  kMsgOutOfBalance = 10208,
  kMsgCustomerRequired = 10209,
  kMsgMoreThanOutstanding = 10210,
  kMsgUseSelect = 10211,
  kMsgPrepaymentAccountBlank = 10212,
  kMsgPrepaymentAccountInvalid = 10213,
  kMsgOnAccountAccountBlank = 10214,
  kMsgOnAccountAccountInvalid = 10215,
  kMsgCannotMix = 10218,
  kMsgCustomerColumnRequired = 10229,
  kMsgJcMiscellaneous = 10233,
  kMsgGlMiscellaneous = 10234,
  kMsgRequired = 10235,
  kMsgNoDistributions = 10263,
  kMsgUntaxedTaxIds = 10336,
  kMsgTaxIdsWithoutGroup = 10340,
  kMsgDuplicateTaxIds = 10341,
};

// Default accounts of the helper: prepayment liability and revenue, customer payment on account.
constexpr short kPrepaymentAccount = 2, kOnAccountAccount = 3, kPrepaymentCashAccount = 24,
                kOnAccountCashAccount = 25;
constexpr short kRowIcon = 10000;

struct PaymentColumn {
  const char* name;
  short code;
};
// The names are compared with the field each column is bound to, so they must match what
// SetupColumns binds. That is why the amount is listed as TAMT although the view calls it PAMT.
constexpr PaymentColumn kColumns[] = {
    {"TPMTTYP", PG_TYPE},   {"PCUST", PG_CUSTOMER}, {"TCNTRT", PG_CONTRACT},  {"TINV", PG_INVOICE},
    {"TDRAW", PG_DRAW},     {"POUTAMT", PG_BALANCE}, {"TAMT", PG_AMOUNT},     {"PREF", PG_REFERENCE},
    {"PDESC", PG_DESCRIPTION},
};

x_value_def number_value(double number) {
  x_value_def v{};
  v.number = number;
  return v;
}

x_value_def text_value(std::string_view text) {
  x_value_def v{};
  x_set_alpha(v, std::string(text));
  return v;
}

// Relies on the customer types being numbered from 1 up to on account. Type 0, a row without a
// type, is not a customer type.
bool customer_type(short type) { return type >= 1 && type <= AR_PAYMENT_ON_ACCOUNT; }

template <size_t N>
std::string text_of(const char (&field)[N]) {
  // Record fields may fill their array without a terminator, so the length is capped at the array
  // size.
  return std::string(field, strnlen(field, N));
}

}  // namespace

double ar_application_total(const arActivityNode& application) {
  // A prepayment of 500 keeps AAMT at 0 and APPAMT at 500, so its total is still 500.
  return application.AAMT + application.ARETHLD + application.APPAMT;
}

bool ar_application_balances(const arActivityNode& application) {
  // Lines are summed with the distribution grid's own function, so both grids agree on credit
  // signs and retainage. An application without lines balances only when its total is 0.
  double lines = 0;
  for (const arTransactionNode* line = ar_first_line(application.lines); line; line = line->next)
    lines += ar_payment_line_total(*line, application.APMTTYP);
  return lines == ar_application_total(application);
}

paymentGrid::paymentGrid(short application_id, short screen, short button_window, const char* library,
                         const char* header_panel, const char* grid_panel, short grid_option, arActivityInfo* entry,
                         arGlUpdateContext* gl, arJcUpdateContext* jc, ContractInterface* contracts,
                         JcInterface* jc_interface, arGLAccountHelper* helper, const arPaymentGridSettings& settings)
    : arListGrid(application_id, C3_FILE_MODE, screen, button_window, library, header_panel, grid_panel, grid_option, entry,
             gl, jc, contracts, jc_interface, nullptr),
      helper_(helper),
      settings_(settings) {
  cb_->append_line = 1;  // the entry line of the item's next application
}

paymentGrid::~paymentGrid() { FreeEdited(); }

bool paymentGrid::HeldByAList(const arTransactionNode* lines) const {
  if (!lines) return false;
  // Both sides are taken back to their first line before comparing, because a node or the buffer
  // may point into the middle of the same chain.
  lines = ar_first_line(const_cast<arTransactionNode*>(lines));
  for (const arActivityNode* list : {entry_->current, entry_->previous})
    for (const arActivityNode* a = ar_first_activity(const_cast<arActivityNode*>(list)); a; a = a->next)
      if (ar_first_line(a->lines) == lines || ar_first_line(a->second_lines) == lines) return true;
  return false;
}

void paymentGrid::FreeEdited() {
  if (!edited_) return;
  // The buffer of a loaded row shares its lines with the row's node.
  if (HeldByAList(edited_->lines)) edited_->lines = nullptr;
  if (HeldByAList(edited_->second_lines)) edited_->second_lines = nullptr;
  // SpecialLoadRow copies the neighbour links along with the node. They are cleared so that the
  // free cannot follow them into the list.
  edited_->previous = edited_->next = nullptr;
  AR_FREE_ACTIVITY_TRANSACTIONS(&edited_, 1);
  edited_ = nullptr;
}

// --- columns -------------------------------------------------------------------------------

void paymentGrid::SetupColumns(VIEW_RECORD& view) {
  DisplayPanels(0);
  info_->SetFieldRange(0, 0, 17);
  // ValidateRow runs the tax checks only when the view has this column.
  view_has_tax_group_ = view.FindColumn("TTAXGP") != 0;
  const short activity = entry_->activity_file, transaction = entry_->transaction_file;
  // An answer of 1 leaves the type out of the list: neither type 1 nor a prepayment can be picked
  // for a new row.
  const arComboItemFilter no_carried_types = [](const arComboFilterRecord& r) -> short {
    return r.item == 1 || r.item == AR_PAYMENT_PREPAYMENT ? 1 : 0;
  };
  AddFileColumn(transaction, 1, "TPMTTYP", 200, 0, 0, 0, no_carried_types, 0, 0, 0);
  // The type column always comes first; the others follow in the view's order. View columns not
  // named below are skipped, since ColumnIndex reports a field outside its table as a programming
  // error.
  view.ResetColumnCursor();
  while (view.NextColumn(true)) {
    const std::string name = view.GetCurrentColumnName();
    if (name == "PCUST") {
      AddFileColumn(activity, AR_DEPOSIT_ITEM_RECORD, "PCUST", 201, entry_->master_file, 1, 0, nullptr, 0, 0, 0);
      info_->AddFileField(activity, "PCUST", 1);
    } else if (name == "TCNTRT") {
      AddFileColumn(transaction, 1, "TCNTRT", 202, 0, 0, 0, nullptr, 0, 0, 0);
      info_->AddFileField(transaction, "TCNTRT", 2);
    } else if (name == "TINV") {
      AddFileColumn(transaction, 1, "TINV", 203, 0, 0, -1, nullptr, 0, 0, 0);
    } else if (name == "TDRAW") {
      AddFileColumn(transaction, 1, "TDRAW", 208, 0, 0, -1, nullptr, 0, 0, 0);
    } else if (name == "PAMT") {
      const short amount = AddFileColumn(transaction, 1, "TAMT", 205, 0, 0, -1, nullptr, 0, 0, 0);
      // The outstanding column is tied to the amount column, so a view without PAMT gets neither.
      if (amount) AddOutstandingColumn(amount, 204);
    } else if (name == "PREF" || name == "PDESC") {
      AddFileColumn(activity, AR_DEPOSIT_ITEM_RECORD, name.c_str(), name == "PREF" ? 206 : 207, 0, 0, 0, nullptr, 0,
                    0, 0);
    }
  }
  info_->AddField("DIAMT", "Deposit item amt", 5);
  info_->AddField("REMAMT", "Remaining amount", 4);
  DisplayGrid();
}

short paymentGrid::ColumnIndex(short column) const { return ar_column_code(Column(column), kColumns, "paymentGrid"); }

short paymentGrid::ColumnPosition(short code) { return ar_column_of_code(*this, code); }

void paymentGrid::SetWindowTitle() {
  xw_chg_title(cb_->button_window, nullptr, wklRepTermCode("<307PI>").c_str());
}

x_value_def paymentGrid::Cell(short code) {
  // A code without a column gives a zeroed value, so callers read 0 or an empty text and need no
  // check of their own.
  x_value_def value{};
  if (const short column = ColumnPosition(code)) GetRowField(column, &value);
  return value;
}

void paymentGrid::PutCell(short code, const x_value_def& value) {
  if (const short column = ColumnPosition(code)) PutCellValue(column, value);
}

void paymentGrid::SetOutput(short code, short output) {
  if (const short column = ColumnPosition(code)) zg_set_output(cb_, column, column, output);
}

// A stored row keeps its type (the type list leaves some types out); a new row has the typed one.
short paymentGrid::CurrentType() {
  if (!cb_->new_line && edited_) return edited_->APMTTYP;
  return static_cast<short>(Cell(PG_TYPE).number);
}

void paymentGrid::ShowAmounts() {
  info_->SetFieldValue("DIAMT", number_value(item_amount_));
  info_->SetFieldValue("REMAMT", number_value(remaining_));
}

// --- the applications ----------------------------------------------------------------------

void paymentGrid::SetDepositItem(const char* customer, double amount, const char* reference,
                                 const char* description) {
  // Only stored here; the remainder and the rows follow in LoadApplications. An empty customer
  // means the item has none, which changes the type proposed for a new row.
  item_customer_ = customer;
  item_amount_ = amount;
  item_reference_ = reference;
  item_description_ = description;
}

void paymentGrid::LoadApplications() {
  List() = ar_first_activity(List());
  // An item of 1000 with applications of 600 and 250 leaves 150. The remainder goes negative when
  // the applications exceed the item.
  remaining_ = item_amount_;
  for (const arActivityNode* a = List(); a; a = a->next) remaining_ -= ar_application_total(*a);
  ShowAmounts();
  // CurrentType trusts the buffer on a stored row, so one left from an earlier load must not
  // survive the refill.
  FreeEdited();
  ResetPositions();
  xw_start_wait("");
  ResetGrid();
  FillGrid();
  ReadNext();
  SetActiveField();
  xw_stop_wait();
  if (List()) xw_send_message(cb_->header_window, 107, 1, 1, 20, 0, 0);
}

double paymentGrid::CurrentRowAmount() { return ColumnPosition(PG_AMOUNT) ? Cell(PG_AMOUNT).number : 0; }

short paymentGrid::IsRowNoteEntry(short entry) { return entry == 0; }

void paymentGrid::SpecialLoadRow() {
  const arActivityNode* node = List();
  if (!node) return;
  if (!edited_) edited_ = ar_new_activity_node();
  // A shallow copy: the buffer and the node now point to the same distribution lines. HeldByAList
  // exists to recognise this when the buffer is freed or reused.
  std::memcpy(static_cast<void*>(edited_), node, sizeof *edited_);
  for (short c = 1; c <= cb_->column_count; ++c) {
    x_value_def value{};
    switch (ColumnIndex(c)) {
      case PG_TYPE: value.number = node->APMTTYP; break;
      case PG_CUSTOMER: x_set_alpha(value, text_of(node->ACUST)); break;
      case PG_CONTRACT: x_set_alpha(value, text_of(node->ACNTRT)); break;
      case PG_INVOICE: x_set_alpha(value, text_of(node->AINV)); break;
      case PG_DRAW: x_set_alpha(value, text_of(node->ADRAW)); break;
      case PG_BALANCE: value.number = node->balance; break;
      // The cell shows the whole total, retainage and prepayment included; FillTranDef takes those
      // parts off again on the way back.
      case PG_AMOUNT: value.number = ar_application_total(*node); break;
      case PG_REFERENCE: x_set_alpha(value, text_of(node->AREF)); break;
      case PG_DESCRIPTION: x_set_alpha(value, text_of(node->ADESC)); break;
      default: continue;
    }
    PutRowField(c, value);
  }
}

void paymentGrid::FillTranDef(double /*amount1*/, double /*amount2*/) {
  const bool new_row = cb_->new_line != 0;
  if (!edited_) {
    edited_ = ar_new_activity_node();
  } else {
    // A stored row keeps its type, since its cell is closed. A new row starts at 0 and takes the
    // type from its cell below.
    if (new_row) edited_->APMTTYP = 0;
    // These fields are emptied first because only columns present in the grid refill them.
    edited_->ACUST[0] = edited_->ACNTRT[0] = edited_->ADRAW[0] = edited_->AINV[0] = '\0';
    edited_->balance = edited_->AAMT = 0;
    edited_->AREF[0] = edited_->ADESC[0] = '\0';
    // A new row's buffer may still hold the lines of another node: they stay with that node.
    if (new_row && HeldByAList(edited_->lines)) edited_->lines = nullptr;
  }
  arActivityNode& node = *edited_;
  for (short c = 1; c <= cb_->column_count; ++c) {
    x_value_def value{};
    GetRowField(c, &value);
    switch (ColumnIndex(c)) {
      case PG_TYPE:
        if (new_row) node.APMTTYP = static_cast<short>(value.number);
        break;
      case PG_CUSTOMER: ar_put_fixed(node.ACUST, value.alpha); break;
      case PG_CONTRACT: ar_put_fixed(node.ACNTRT, value.alpha); break;
      case PG_INVOICE: ar_put_fixed(node.AINV, value.alpha); break;
      case PG_DRAW: ar_put_fixed(node.ADRAW, value.alpha); break;
      case PG_BALANCE: node.balance = value.number; break;
      // The inverse of ar_application_total: a cell of 500 on a node with retainage 50 and no
      // prepayment gives an AAMT of 450.
      case PG_AMOUNT: node.AAMT = value.number - node.ARETHLD - node.APPAMT; break;
      case PG_REFERENCE: ar_put_fixed(node.AREF, value.alpha); break;
      case PG_DESCRIPTION: ar_put_fixed(node.ADESC, value.alpha); break;
      default: break;
    }
  }
  // Like the applications of the selection, a row without its own takes the item's reference
  // and description.
  if (!node.AREF[0]) ar_put_fixed(node.AREF, item_reference_);
  if (!node.ADESC[0]) ar_put_fixed(node.ADESC, item_description_);
  node.ATYPE = AR_ACTIVITY_PAYMENT;
  switch (node.APMTTYP) {
    case AR_PAYMENT_PREPAYMENT: {
      // A prepayment holds its amount as its prepayment.
      const double amount = node.AAMT + node.APPAMT;
      node.ASTYPE = AR_STATUS_PREPAYMENT;
      BuildAccountLine(new_row);
      node.lines->TAMT = amount;
      node.APPAMT = amount;
      // The amount now sits in APPAMT, and leaving it here as well would count it twice in the
      // total.
      node.AAMT = 0;
      break;
    }
    case AR_PAYMENT_ON_ACCOUNT:
      node.ASTYPE = AR_STATUS_UNAPPLIED;
      BuildAccountLine(new_row);
      // The single line follows the typed amount, which keeps the row in balance without opening
      // the distributions.
      node.lines->TAMT = node.AAMT;
      break;
    case AR_PAYMENT_GL_MISCELLANEOUS:
    case AR_PAYMENT_JC_MISCELLANEOUS:
      if (new_row) {
        node.state = AR_NODE_ADDED;
        // Lines left from another type would not fit a receipt; tax lines are kept and the rest
        // become miscellaneous.
        for (arTransactionNode* line = ar_first_line(node.lines); line; line = line->next)
          if (line->TATYPE != AR_AMOUNT_MISCELLANEOUS && line->TATYPE != AR_AMOUNT_TAX)
            line->TATYPE = AR_AMOUNT_MISCELLANEOUS;
      }
      break;
    default: break;
  }
}

void paymentGrid::BuildAccountLine(bool new_row) {
  arActivityNode& node = *edited_;
  const short method = ar_get_accounting_method();
  // Set when the line is created or wiped, so that it is marked as added at the end; a stored line
  // keeps its state for WriteRow to update.
  bool fresh = false;
  if (!node.lines) {
    node.lines = ar_new_transaction_node();
    fresh = true;
  } else if (new_row) {
    arTransactionNode* line = ar_first_line(node.lines);
    // Wiping the reused line removes accounts and amounts of the row entered before it.
    std::memset(static_cast<void*>(line), 0, sizeof *line);
    node.lines = line;
    fresh = true;
  }
  if (new_row) {
    // The buffer may have been copied from a stored application, so its dates, sequence numbers
    // and job fields are cleared before the row gets today's date.
    node.ADATE = node.AINVDAT = node.ADUEDAT = node.ADISDAT = x_date_type{};
    node.ASSEQ = node.ASEQ = 0;
    node.ACNTRTI[0] = node.AJOB[0] = node.APHASE[0] = '\0';
    xd_get_date(&node.ADATE);
  }
  arTransactionNode& line = *ar_first_line(node.lines);
  // Customer, contract and type are repeated on the line on each pass, so they follow later
  // changes to the row's cells.
  std::memcpy(line.TCUST, node.ACUST, sizeof line.TCUST);
  line.TYPE = AR_TRAN_PAYMENT;
  line.TATYPE = node.APMTTYP == AR_PAYMENT_PREPAYMENT ? AR_AMOUNT_PREPAYMENT : AR_AMOUNT_ON_ACCOUNT;
  line.TPMTTYP = node.APMTTYP;
  std::memcpy(line.TCNTRT, node.ACNTRT, sizeof line.TCNTRT);
  line.RSTYPE = node.ASTYPE;
  if (gl_ && helper_) {
    // The customer's own prefix before the default one.
    arAccountText prefix{}, default_prefix{};
    helper_->GetDefaultPrefix(default_prefix);
    const short master = entry_->master_file;
    // The record is cleared before the key is set, so nothing of the customer read before remains
    // in it. If the read fails, the prefix is empty and the default one remains to choose from.
    xio_clr_record(master, 1);
    ar_put_record_text(master, 1, "CUST", node.ACUST);
    const std::string own = xio_rd_record(master, 1, 0, 0) == XIO_OK ? ar_record_value(master, 1, "CGLPREF").alpha : "";
    helper_->ChoosePrefix3(own.c_str(), default_prefix, "", prefix);
    auto take = [&](char (&to)[AR_ACCOUNT_LEN], short index) {
      arAccountText account{};
      helper_->GetDefaultAccount(index, prefix, true, account, nullptr);
      // An account that cannot be found is stored as a marker instead of a blank, because
      // CheckAccounts skips blank accounts and would let the row pass.
      ar_put_fixed(to, account[0] ? account : PG_BAD_ACCOUNT);
    };
    const bool prepayment = node.APMTTYP == AR_PAYMENT_PREPAYMENT;
    // Method 2 uses no accrual credit. A prepayment's account is looked up on each pass, while an
    // on-account line keeps the one it already has.
    if (method != 2 && (prepayment || !line.TCA[0])) take(line.TCA, prepayment ? kPrepaymentAccount : kOnAccountAccount);
    if (method != 1) take(line.TCA2, prepayment ? kPrepaymentCashAccount : kOnAccountCashAccount);
  }
  if (fresh) line.state = AR_LINE_ADDED;
}

short paymentGrid::WriteRow() {
  if (!edited_) return 0;
  arActivityNode* node = edited_;
  const bool new_row = cb_->new_line != 0;
  // A state already set stays as it is: a row added in this run and edited again is still added,
  // not changed.
  if (node->state == AR_NODE_UNCHANGED) {
    node->state = new_row ? AR_NODE_ADDED : AR_NODE_CHANGED;
    if (!new_row)
      for (arTransactionNode* line = ar_first_line(node->lines); line; line = line->next)
        if (line->state == AR_LINE_UNCHANGED) line->state = AR_LINE_CHANGED;
  }
  // Linking hands the buffer over to the list. The pointer is dropped below without freeing,
  // otherwise the next row would overwrite the node just stored.
  LinkRow(node, new_row);
  remaining_ -= ar_application_total(*node);
  ShowAmounts();
  edited_ = nullptr;
  return 1;
}

short paymentGrid::DeleteRow(short by_user) {
  arActivityNode* node = List();
  if (!node) return 0;
  // Taken back while the node still exists. When an edited row is committed, an old total of 300
  // returns here and WriteRow then takes off the new one, say 250.
  remaining_ += ar_application_total(*node);
  ShowAmounts();
  UnlinkRow(node);
  // On a user's delete the lines are about to be freed or moved, so the buffer must not keep
  // pointing to them.
  if (by_user && edited_ && ar_first_line(edited_->lines) == ar_first_line(node->lines)) edited_->lines = nullptr;
  if (by_user && node->state != AR_NODE_ADDED) {
    // The stored application is removed with the item; only its stored lines go with it.
    arTransactionNode* line = ar_first_line(node->lines);
    // The chain is taken apart and rebuilt: each line's links are cut before it is relinked or
    // freed, with the next line read beforehand.
    node->lines = nullptr;
    while (line) {
      arTransactionNode* next = line->next;
      line->previous = line->next = nullptr;
      // A nonzero TRUN marks a stored line. Lines added since then exist only in memory and are
      // freed.
      if (line->TRUN != 0) ar_link_line(&node->lines, line);
      else x_free(line);
      line = next;
    }
    // The node moves to the previous list as replaced, so that its stored records can still be
    // removed.
    node->state = AR_NODE_REPLACED;
    ar_link_activity(&entry_->previous, node);
  } else if (by_user) {
    AR_FREE_ACTIVITY_TRANSACTIONS(&node, 1);
  } else {
    // The commit replaces the row: the edit buffer keeps the lines.
    x_free(node);
  }
  return 1;
}

void paymentGrid::BeforeCancelLine() {
  // While a new receipt waits in the list for its distributions, cancelling must leave it alone;
  // ReturnFromDistributions still needs it.
  if (linked_for_distributions_) return;
  FreeEdited();
}

// --- cells ---------------------------------------------------------------------------------

short paymentGrid::OnEnterCell() {
  const short column = CurrentColumn();
  const short code = ColumnIndex(column);
  if (!cb_->new_line) {
    // The type of a stored row cannot be changed, so the cursor is sent on to the first column
    // instead.
    if (code == PG_TYPE) SetGridDefField(zg_first_column(cb_->grid));
    return 1;
  }
  // Only a cell still waiting for user input gets a proposal; values already filled are left as
  // they are.
  if (cb_->edit_states[column] != ZG_EDIT_USER) return 1;
  x_value_def value{};
  switch (code) {
    case PG_TYPE: {
      const arActivityNode* first = ar_first_activity(List());
      const short type = first ? first->APMTTYP : 1;
      // A new row repeats the first row's type, for example 6 after a 6. With no rows yet, or
      // after a type 1, an item with a customer proposes on account and one without proposes a
      // general ledger receipt.
      value.number = type != 1 ? type : !item_customer_.empty() ? AR_PAYMENT_ON_ACCOUNT : AR_PAYMENT_GL_MISCELLANEOUS;
      break;
    }
    case PG_CUSTOMER: x_set_alpha(value, item_customer_); break;
    case PG_AMOUNT: value.number = remaining_; break;
    case PG_REFERENCE: x_set_alpha(value, item_reference_); break;
    case PG_DESCRIPTION: x_set_alpha(value, item_description_); break;
    default: return 1;
  }
  PutCellValue(column, value);
  // The other columns depend on the type, so they are opened or closed as soon as it is proposed.
  if (code == PG_TYPE) UpdateColumnOutput(column);
  return 1;
}

void paymentGrid::UpdateColumnOutput(short column) {
  if (ColumnIndex(column) != PG_TYPE) return;
  const short type = CurrentType();
  const short customer = ColumnPosition(PG_CUSTOMER);
  if (customer) {
    if (type == AR_PAYMENT_PREPAYMENT || type == AR_PAYMENT_ON_ACCOUNT) {
      // The item's customer is forced on the row and closed for typing. If the item has none, the
      // column is left as it is.
      if (!item_customer_.empty()) {
        zg_set_output(cb_, customer, customer, 1);
        x_value_def value = text_value(item_customer_);
        Format(customer, &value);
        PutCellValue(customer, value);
      }
    } else {
      // The other types take no typed customer: the column is closed and any value from an earlier
      // choice is blanked.
      zg_set_output(cb_, customer, customer, 1);
      if (Cell(PG_CUSTOMER).alpha[0] || !item_customer_.empty()) PutCellValue(customer, text_value(""));
    }
  }
  if (const short contract = ColumnPosition(PG_CONTRACT)) {
    // Only a prepayment can name a contract; for other types a contract already entered is
    // removed, so it cannot be stored from a closed cell.
    zg_set_output(cb_, contract, contract, type == AR_PAYMENT_PREPAYMENT ? 0 : 1);
    if (type != AR_PAYMENT_PREPAYMENT && Cell(PG_CONTRACT).alpha[0]) PutCellValue(contract, text_value(""));
  }
  if (type == AR_PAYMENT_ON_ACCOUNT)
    for (short code : {PG_AMOUNT, PG_REFERENCE, PG_DESCRIPTION}) SetOutput(code, 0);
}

void paymentGrid::UpdateRowOutput() {
  SetOutput(PG_TYPE, cb_->new_line ? 0 : 1);
  // These columns start closed on each row; UpdateColumnOutput opens what the chosen type needs.
  for (short code : {PG_CUSTOMER, PG_CONTRACT, PG_INVOICE, PG_DRAW, PG_BALANCE}) SetOutput(code, 1);
  if (CurrentType() == AR_PAYMENT_ON_ACCOUNT && (!cb_->new_line || cb_->line_in_edit))
    for (short code : {PG_AMOUNT, PG_REFERENCE, PG_DESCRIPTION}) SetOutput(code, 0);
}

short paymentGrid::AfterFieldChange(short column, short how) {
  if (how == ZG_EXIT_CHANGED) {
    x_value_def value{};
    GetGridField(column, &value);
    const short code = ColumnIndex(column);
    // The tests run in order and the first failure returns 0, which keeps the user in the type
    // cell.
    if (code == PG_TYPE && cb_->new_line) {
      const short type = static_cast<short>(value.number);
      const arActivityNode* first = ar_first_activity(List());
      const std::string payment = wklRepTermCode("<307>");
      if (customer_type(type) && !ColumnPosition(PG_CUSTOMER)) {
        wklRCString().Display(XW_MSG_STOP, kMsgCustomerColumnRequired);
        return 0;
      }
      // Comparing with the first row keeps customer payments and miscellaneous receipts apart:
      // after a type 5 row, a 6 passes this test but on account is refused.
      if (first && customer_type(type) != customer_type(first->APMTTYP)) {
        wklRCString().Display(XW_MSG_STOP, kMsgCannotMix);
        return 0;
      }
      // Invoice payments come from the Select button, which brings the invoices with their
      // balances, and are not typed in.
      if (type == AR_PAYMENT_INVOICE) {
        wklRCString().Display(XW_MSG_STATUS, kMsgUseSelect);
        xw_beep();
        return 0;
      }
      if (type == AR_PAYMENT_GL_MISCELLANEOUS && !gl_) {
        wklRCString().Display(XW_MSG_WARNING, kMsgGlMiscellaneous);
        return 0;
      }
      // A job cost receipt needs both the job cost link and a job column to enter the jobs in.
      if (type == AR_PAYMENT_JC_MISCELLANEOUS && (!jc_ || !settings_.job_column)) {
        wklRCString().Display(XW_MSG_WARNING, kMsgJcMiscellaneous);
        return 0;
      }
    } else if (code == PG_AMOUNT && value.number == 0) {
      // A zero amount would make a row that applies nothing, so it is refused at the cell.
      wklRCString().Display(XW_MSG_STOP, kMsgRequired);
      return 0;
    }
  }
  return arGrid::AfterFieldChange(column, how);
}

// --- accepting a row -----------------------------------------------------------------------

bool paymentGrid::HasDuplicateManualTaxIds() const {
  if (!edited_) return false;
  for (const arTransactionNode* a = ar_first_line(edited_->lines); a; a = a->next) {
    // A tax line with no taxable amount counts as entered by hand. It is compared, ignoring case,
    // with every other tax line, so a manual "ca" clashes with a calculated "CA". Two calculated
    // lines alone are not reported.
    if (a->TATYPE != AR_AMOUNT_TAX || a->TTAXABL != 0) continue;
    for (const arTransactionNode* b = ar_first_line(edited_->lines); b; b = b->next)
      if (b != a && b->TATYPE == AR_AMOUNT_TAX && strcasecmp(a->TTAXID, b->TTAXID) == 0) return true;
  }
  return false;
}

short paymentGrid::CheckTaxes() {
  if (HasDuplicateManualTaxIds()) {
    wklRCString().Display(XW_MSG_STOP, kMsgDuplicateTaxIds);
    xw_beep();
    return 0;
  }
  if (!edited_->lines) return 1;
  char bad_ids[AR_TAX_ID_LIST_LEN] = {};
  const short found = AR_CHECK_AND_COMPUTE_TAXABLE(ar_first_line(edited_->lines), settings_.tax_file, bad_ids, 1);
  // The result is a set of bits, each with its own question, and any answer but yes refuses the
  // row. With 3 both questions come up, the second only after a yes to the first.
  if ((found & 1) && wklRCString().Display(XW_MSG_YES_NO, kMsgTaxIdsWithoutGroup, bad_ids) != 1) return 0;
  if ((found & 2) && wklRCString().Display(XW_MSG_YES_NO, kMsgUntaxedTaxIds) != 1) return 0;
  return 1;
}

short paymentGrid::CheckAccounts() {
  const short type = edited_->APMTTYP;
  // Only these two types have the single line that BuildAccountLine fills; the accounts of other
  // types are not checked here.
  if ((type != AR_PAYMENT_PREPAYMENT && type != AR_PAYMENT_ON_ACCOUNT) || !edited_->lines) return 1;
  const bool prepayment = type == AR_PAYMENT_PREPAYMENT;
  const arTransactionNode& line = *ar_first_line(edited_->lines);
  short passed = 1;
  for (const auto& [account, role] : {std::pair{line.TCA, "Liability"}, std::pair{line.TCA2, "Revenue"}}) {
    // A blank account is skipped: the accounting method may need only one of the two.
    if (!account[0]) continue;
    // The marker left by BuildAccountLine is tested before validation, so a missing default
    // account gets its own message and not one about an invalid account.
    if (std::strcmp(account, PG_BAD_ACCOUNT) == 0) {
      wklRCString().Display(XW_MSG_WARNING, prepayment ? kMsgPrepaymentAccountBlank : kMsgOnAccountAccountBlank, role);
      passed = 0;
    } else if (helper_ && !helper_->ValidateAccount(account, 1, 0)) {
      std::string shown = account;
      xk_format_field(XK_GL_ACCOUNT, XK_WHOLE, &shown);
      wklRCString().Display(XW_MSG_WARNING, prepayment ? kMsgPrepaymentAccountInvalid : kMsgOnAccountAccountInvalid,
                            role, shown);
      passed = 0;
    }
  }
  return passed;
}

short paymentGrid::ValidateRow() {
  // The flag is read and cleared at once, so it covers a single pass. If this pass fails further
  // down, the next save goes through the distributions again.
  const bool accept_pending = std::exchange(pending_accept_, false);
  if (!edited_) return 0;
  const short type = edited_->APMTTYP;
  const bool miscellaneous = ar_miscellaneous_payment(type);
  if (cb_->new_line && miscellaneous && !accept_pending) {
    // A new miscellaneous receipt gets its distributions before it is accepted.
    focus_window_ = xw_active_window();
    focus_field_ = xw_active_field(focus_window_);
    if (const short column = ColumnPosition(PG_TYPE)) zg_set_output(cb_, column, column, 1);
    // The buffer becomes a real list node for the time being, since the distribution grid works on
    // the context's current activity. edited_ is cleared so that the row has one owner.
    linked_for_distributions_ = edited_;
    edited_ = nullptr;
    arActivityNode* last = ar_first_activity(List());
    while (last && last->next) last = last->next;
    linked_for_distributions_->previous = last;
    linked_for_distributions_->next = nullptr;
    if (last) last->next = linked_for_distributions_;
    List() = linked_for_distributions_;
    short status = C3_EXIT_STAY;
    OnButton(PG_DISTRIBUTIONS_BUTTON, &status);
    // Stays set until ReturnFromDistributions clears it. The 0 returned next means the row is not
    // accepted yet.
    cb_->busy = 1;
    return 0;
  }
  if (view_has_tax_group_ && miscellaneous && !CheckTaxes()) return 0;
  // This holds for every type. The lines of prepayments and on-account rows follow the amount, but
  // an invoice row can drift when its amount is changed without its distributions.
  if (!ar_application_balances(*edited_)) {
    wklRCString().Display(XW_MSG_STOP, kMsgOutOfBalance);
    return 0;
  }
  if (customer_type(type) && !edited_->ACUST[0]) {
    wklRCString().Display(XW_MSG_STATUS, kMsgCustomerRequired);
    xw_beep();
    if (const short column = ColumnPosition(PG_CUSTOMER)) SetGridDefField(column);
    return 0;
  }
  // With 80 outstanding a total of 80 passes and 100 is refused; the cursor then goes back to the
  // amount.
  if (type == AR_PAYMENT_INVOICE && edited_->balance < ar_application_total(*edited_)) {
    wklRCString().Display(XW_MSG_STOP, kMsgMoreThanOutstanding);
    if (const short column = ColumnPosition(PG_AMOUNT)) SetGridDefField(column);
    return 0;
  }
  return CheckAccounts();
}

// --- buttons and the distributions ---------------------------------------------------------

void paymentGrid::DrawExtraButtons() {
  const short window = cb_->button_window;
  xw_clr_button(window, C3_BUTTON_AUTOSET);
  xw_draw_button(window, PG_DISTRIBUTIONS_BUTTON, "D~istributions", 0, 0, 0);
  if (ColumnPosition(PG_CUSTOMER)) {
    xw_draw_button(window, PG_SELECT_BUTTON, "Sele~ct...", 0, 0, 0);
    // Selecting invoices starts rows of its own, so it is open only while the new line is
    // untouched or still on its type.
    if (cb_->new_line && (!cb_->line_in_edit || ColumnIndex(CurrentColumn()) == PG_TYPE))
      xw_enable_button(window, PG_SELECT_BUTTON);
    else
      xw_disable_button(window, PG_SELECT_BUTTON);
  }
  if (!cb_->line_in_edit) {
    xw_draw_button(window, C3_BUTTON_FINISH, wklRepTermCode("~Finish <307PI>").c_str(), 0, 0, 0);
    xw_draw_button(window, C3_BUTTON_CANCEL, "Cancel", 0, 0, 0);
  }
  const short type = CurrentType();
  const short type_column = ColumnPosition(PG_TYPE);
  const bool loaded = !cb_->new_line && type_column && cb_->edit_states[type_column] == ZG_EDIT_LOADED;
  // Only a loaded row can be opened for distributions. A prepayment never is, as its line follows
  // its amount, and an invoice payment only when the setting allows changes.
  if (loaded && type != AR_PAYMENT_PREPAYMENT && (type != AR_PAYMENT_INVOICE || settings_.distributions_changeable))
    xw_enable_button(window, PG_DISTRIBUTIONS_BUTTON);
  else
    xw_disable_button(window, PG_DISTRIBUTIONS_BUTTON);
}

void paymentGrid::OnButton(short id, short* exit_status) {
  if (id == PG_DISTRIBUTIONS_BUTTON) {
    const arActivityNode* node = List();
    // An empty application may open only if its type lets the user add lines; otherwise there
    // would be nothing to show or enter.
    if ((node && node->lines) || (node && TypeAllowsNewLines(node->APMTTYP))) {
      FreezeForDistributions();
      // The grid does not open the distributions itself: it closes its columns, raises this flag
      // and clears its buttons. ReturnFromDistributions undoes all three.
      distributions_open_ = PG_DISTRIBUTIONS_OPEN;
      xw_clr_button(cb_->button_window, 0);
    } else {
      wklRCString().Display(XW_MSG_STOP, kMsgNoDistributions);
    }
    *exit_status = C3_EXIT_STAY;
  } else if (id == PG_SELECT_BUTTON) {
    arSelectionRequest request;
    request.caller_window = cb_->button_window;
    request.screen = screen_;
    request.mode = AR_SELECT_FROM_PAYMENT_GRID;
    request.customer = item_customer_;
    // The selection takes off what the item's applications hold already.
    request.amount = item_amount_;
    xd_get_date(&request.date);
    request.automatic = settings_.automatic;
    request.list_order = settings_.list_order;
    arInvoiceSelection::Open(request, entry_, gl_, jc_, contracts_);
    *exit_status = C3_EXIT_STAY;
  }
}

void paymentGrid::FreezeForDistributions() {
  zg_set_output(cb_, 1, cb_->column_count, 1);
  xg_grid_def d{};
  xg_get_def(cb_->grid, &d);
  // The icon marks the row being distributed; one already drawn is kept, so a second call cannot
  // lose its handle.
  if (!icon_) icon_ = xw_draw_icon(cb_->grid_window, d.current_row, 1, kRowIcon, 0, 0);
}

void paymentGrid::ThawAfterDistributions() {
  for (short code : {PG_AMOUNT, PG_REFERENCE, PG_DESCRIPTION}) SetOutput(code, 0);
  if (cb_->new_line) SetOutput(PG_TYPE, 0);
  // The handle is reset in the same step, so a later freeze draws a new icon.
  if (icon_) xw_clr_icon(cb_->grid_window, std::exchange(icon_, 0));
}

void paymentGrid::ReturnFromDistributions(short check) {
  ThawAfterDistributions();
  distributions_open_ = 0;
  cb_->busy = 0;
  if (linked_for_distributions_) {
    arActivityNode* node = std::exchange(linked_for_distributions_, nullptr);
    // The early link is undone, as WriteRow will link the row itself and the node would otherwise
    // be in the list twice. With no earlier application the current one becomes null.
    if (node->previous) node->previous->next = nullptr;
    List() = node->previous;
    node->previous = nullptr;
    FreeEdited();
    edited_ = node;
    // If the user left the lines out of balance, the row simply returns to the edit buffer with
    // its entries kept. If they balance, the save is repeated by a posted message, and the flag
    // lets ValidateRow go past the detour.
    if (check && ar_application_balances(*node)) {
      pending_accept_ = true;
      xw_post_message(focus_window_, 107, focus_field_, 13, C3_BUTTON_SAVE, 0, 0);
    }
  } else if (arActivityNode* node = List()) {
    if (!edited_) SpecialLoadRow();
    // The distribution grid may have added or removed lines, so the buffer takes the node's
    // current pointers; its old ones could refer to freed lines.
    edited_->lines = node->lines;
    edited_->second_lines = node->second_lines;
    // Second lines, or no lines at all, already count as a change. Otherwise a single line with a
    // new state is enough, except an added one with no amount and no retainage, which is an entry
    // line left empty.
    bool changed = node->second_lines != nullptr || node->lines == nullptr;
    for (const arTransactionNode* line = ar_first_line(node->lines); line && !changed; line = line->next)
      changed = line->state != AR_LINE_UNCHANGED &&
                !(line->state == AR_LINE_ADDED && line->TAMT == 0 && line->retainage == 0);
    // Starting an edit makes the user accept the row again, so that changed distributions pass
    // ValidateRow before they are stored.
    if (!cb_->line_in_edit && changed) BeginLineEdit();
  }
  zg_set_notes(cb_->grid, cb_, 0, 0);
  // Opening the distributions cleared the buttons, so they are drawn again here on both paths.
  DrawButtons(cb_->button_window);
}

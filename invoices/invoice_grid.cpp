/*
 * Runs the grid in which invoices are entered, one row per invoice, from the first proposed number
 * to the stored, re-keyed or deleted record. A small code per column ties the parts together: the
 * column table gives the code of a grid column, and FieldOf gives the activity field of that code,
 * so rows and activities are copied in loops. Changed cells are checked first, then dependent
 * cells are recalculated; FillTranDef copies the row into the current activity and its lines,
 * ValidateRow judges the result, and WriteRow stores it. The customer and contract defaults, the
 * computed due date and the re-key flag carry state between these steps.
 */
#include "invoices/invoice_grid.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/activity.h"
#include "app/billing.h"
#include "app/contracts.h"
#include "app/doc_number.h"
#include "app/helpers.h"
#include "app/messages.h"
#include "entry/views.h"
#include "platform/framework/application.h"
#include "platform/base/date.h"
#include "platform/base/memory.h"
#include "platform/batch/batch.h"
#include "platform/io/io.h"
#include "platform/print/print_file.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/base/money.h"
#include "platform/print/print_file.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace {

// Billing could not be asked whether it issued an invoice id.
constexpr int kMsgBillingUnchecked = 11060;

// The invoice columns: bound field, code, the file that holds it (transaction or activity),
// column id and option a.
struct InvoiceColumn {
  const char* name;
  short code;
  bool in_transaction;
  short column_id;
  short option_a;
};
// SetupColumns takes the customer and the contract from this table by position, as entries 0 and
// 4, so a new entry has to go behind them or those two indexes must change as well.
constexpr InvoiceColumn kColumns[] = {
    {"ACUST", IG_CUSTOMER, false, 100, 0},       {"AINV", IG_INVOICE, false, 101, -1},
    {"ADRAW", IG_DRAW, false, 115, -1},          {"AINVDAT", IG_INVOICE_DATE, false, 102, 0},
    {"TCNTRT", IG_CONTRACT, true, 103, 0},       {"TAMT", IG_AMOUNT, true, 108, -1},
    {"ARETHLD", IG_RETAINAGE_HELD, false, 109, -1}, {"ARETBLD", IG_RETAINAGE_BILLED, false, 110, -1},
    {"APPAMT", IG_PREPAYMENT, false, 111, -1},   {"AREF", IG_REFERENCE, false, 112, 0},
    {"ADESC", IG_DESCRIPTION, false, 113, 0},    {"ADUEDAT", IG_DUE_DATE, false, 114, 0},
};

// The node's field of a code: a text of a width, an amount or a date.
struct NodeField {
  // At most one of text, number and date is set. With all three null the code has no field in the
  // node, and Store and ValueOf then do nothing for it.
  char* text = nullptr;
  // The whole size of the array, including the byte for the terminating zero.
  size_t width = 0;
  double* number = nullptr;
  x_date_type* date = nullptr;
};

// The array size is deduced from the field itself, so the width follows along when the declaration
// of a field changes.
template <size_t N>
NodeField Text(char (&text)[N]) {
  return {text, N};
}

// Two codes are held under another name here than in the grid: the contract column is bound to
// TCNTRT but lives in ACNTRT, and the amount column is bound to TAMT but lives in AAMT. An unknown
// code, such as the 0 of a column that is not in the table, gives an empty NodeField.
NodeField FieldOf(arActivityNode& node, short code) {
  switch (code) {
    case IG_CUSTOMER: return Text(node.ACUST);
    case IG_INVOICE: return Text(node.AINV);
    case IG_DRAW: return Text(node.ADRAW);
    case IG_INVOICE_DATE: return {nullptr, 0, nullptr, &node.AINVDAT};
    case IG_CONTRACT: return Text(node.ACNTRT);
    case IG_AMOUNT: return {nullptr, 0, &node.AAMT};
    case IG_RETAINAGE_HELD: return {nullptr, 0, &node.ARETHLD};
    case IG_RETAINAGE_BILLED: return {nullptr, 0, &node.ARETBLD};
    case IG_PREPAYMENT: return {nullptr, 0, &node.APPAMT};
    case IG_REFERENCE: return Text(node.AREF);
    case IG_DESCRIPTION: return Text(node.ADESC);
    case IG_DUE_DATE: return {nullptr, 0, nullptr, &node.ADUEDAT};
    case IG_DISCOUNT_DATE: return {nullptr, 0, nullptr, &node.ADISDAT};
    default: return {};
  }
}

// The length is limited to the field's width, so a text that fills its array without a terminating
// zero is still read correctly.
x_value_def ValueOf(const NodeField& f) {
  x_value_def value{};
  if (f.text) x_set_alpha(value, std::string(f.text, strnlen(f.text, f.width)));
  if (f.number) value.number = *f.number;
  if (f.date) value.date = *f.date;
  return value;
}

// The field is zeroed before the copy, so nothing of a longer earlier text stays behind the new
// one. Copying at most width - 1 characters keeps the last byte zero: a field of 10 bytes takes 9
// characters and the rest is cut off.
void Store(const NodeField& f, const x_value_def& value) {
  if (f.text) {
    std::memset(f.text, 0, f.width);
    std::strncpy(f.text, value.alpha, f.width - 1);
  }
  if (f.number) *f.number = value.number;
  if (f.date) *f.date = value.date;
}

void Clear(const NodeField& f) { Store(f, x_value_def{}); }

// A date counts as entered when its year is not zero; the same test stands for an empty date
// throughout the grid.
bool HasValue(const x_value_def& v) { return v.alpha[0] != '\0' || v.number != 0 || v.date.year != 0; }

bool SameDate(const x_date_type& a, const x_date_type& b) { return xd_compare_dates(&a, &b) == 0; }

// Cuts the source to N - 1 characters and fills the rest with zeros, so the target is terminated
// whatever the length of the source.
template <size_t N>
void CopyCode(char (&to)[N], const char* from) {
  std::memset(to, 0, N);
  std::memcpy(to, from, strnlen(from, N - 1));
}

// Both arrays must have the same size, because N is deduced from each of them. The comparison is
// exact, including upper and lower case.
template <size_t N>
bool SameText(const char (&a)[N], const char (&b)[N]) {
  return std::strncmp(a, b, N) == 0;
}

}  // namespace

InvoiceGrid::InvoiceGrid(short application_id, short storage_mode, short screen, short button_window,
                         const char* library, const char* header_panel, const char* grid_panel, short grid_option,
                         arActivityInfo* entry, arGlUpdateContext* gl, arJcUpdateContext* jc,
                         ContractInterface* contracts, JcInterface* jc_interface, zp_print_file_def* edit_list_201,
                         zp_print_file_def* edit_list_202, short invoices_gl_journal, short tax_file)
    : arRecordGrid(application_id, storage_mode, screen, button_window, library, header_panel, grid_panel, grid_option, entry,
             gl, jc, contracts, jc_interface, edit_list_201),
      invoices_gl_journal_(invoices_gl_journal),
      tax_file_(tax_file),
      edit_list_201_(edit_list_201),
      edit_list_202_(edit_list_202) {
  cb_->append_line = 1;  // the entry line of the next invoice
}

InvoiceGrid::~InvoiceGrid() { AR_FREE_ACTIVITY_TRANSACTIONS(&kept_activity_, 1); }

// The task is looked up again at each call and is null while there is no application object.
qvTask* InvoiceGrid::Task() const {
  const qvMainApp* app = QVGetApp();
  return app ? app->FindTask(static_cast<unsigned short>(application_id_)) : nullptr;
}

// --- columns -------------------------------------------------------------------------------

void InvoiceGrid::SetupColumns(VIEW_RECORD& view) {
  DisplayPanels(0);
  info_->SetFieldRange(1, 2, 17);
  const short activity = entry_->activity_file, transaction = entry_->transaction_file;
  auto add = [&](const InvoiceColumn& c, short linked_file, short linked_type) {
    AddFileColumn(c.in_transaction ? transaction : activity, c.in_transaction ? 1 : 2, c.name, c.column_id,
                  linked_file, linked_type, c.option_a, nullptr, 0, 0, 0);
  };
  // The customer becomes the first column whatever the view says, since the defaults for many
  // other cells come from it.
  info_->AddFileField(activity, "ACUST", 0);
  add(kColumns[0], entry_->master_file, 1);
  // The contract comes directly after the customer, but only if the view has it and the contract
  // interface is active.
  if (view.FindColumn("TCNTRT") && contracts_ && contracts_->InterfaceActive()) {
    info_->AddFileField(transaction, "TCNTRT", 0);
    add(kColumns[4], 0, 0);
  }
  // CompleteTranDef reads this flag: without the column the user cannot enter an accounting date,
  // and the lines then take the invoice date.
  view_has_accounting_date_ = view.FindColumn("TADATE") != 0;
  view.ResetColumnCursor();
  // The other columns follow in the order of the view. Customer and contract are passed over
  // because they were dealt with above; a contract column left out there because the interface is
  // inactive is therefore not added here either.
  while (view.NextColumn(true)) {
    const std::string& name = view.GetCurrentColumnName();
    for (const InvoiceColumn& c : kColumns)
      if (c.code != IG_CUSTOMER && c.code != IG_CONTRACT && name == c.name) add(c, 0, 0);
  }
  // The map from codes to columns belongs to the old layout. Emptying it makes ColumnOfCode build
  // it again on its next call; otherwise cells would be read from and written to the wrong
  // columns.
  code_columns_.clear();
  DisplayGrid();
}

// Gives the code of a column, not a position, by comparing the field the column is bound to with
// the table. The result is 0 for a column that does not exist or is not in the table, which the
// switches on codes treat as their default case.
short InvoiceGrid::ColumnIndex(short column) const {
  if (const c3GridColumn* c = Column(column))
    for (const InvoiceColumn& entry : kColumns)
      if (std::strcmp(entry.name, c->bound_field) == 0) return entry.code;
  return 0;
}

// Builds the map on first use and answers from it afterwards. Columns count from 1, so 0 is free
// to mean that the grid does not show the code. With the columns ACUST, TCNTRT and AINV, for
// instance, IG_INVOICE gives 3 and IG_DRAW gives 0.
short InvoiceGrid::ColumnOfCode(short code) {
  if (code_columns_.empty())
    for (short c = 1; c <= cb_->column_count; ++c) code_columns_.emplace(ColumnIndex(c), c);
  const auto it = code_columns_.find(code);
  return it == code_columns_.end() ? 0 : it->second;
}

void InvoiceGrid::AddDetailItems() {
  if (!edit_list_201_) return;
  short item = 0;
  for (short c = 1; c <= cb_->column_count; ++c) {
    const short code = ColumnIndex(c);
    const short file = code == IG_CONTRACT || code == IG_AMOUNT ? entry_->transaction_file : entry_->activity_file;
    const short field = xio_num(file, 0, 0, Column(c)->bound_field);
    // The item number grows only when a field is found, so the items stay numbered without gaps:
    // if the third column has no field in its file, the fourth column becomes item 3.
    if (field > 0) zp_add_detail_item(edit_list_201_->handle, ++item, field, 0, 0);
  }
}

void InvoiceGrid::SetWindowTitle() { xw_chg_title(cb_->button_window, nullptr, wklRepTermCode("<306PI>").c_str()); }

// --- cells ---------------------------------------------------------------------------------

x_value_def InvoiceGrid::Cell(short code) {
  // Reads the value held in the row; the checks of a changed cell get what the user has just typed
  // from GetGridField instead. A column the grid does not show gives an empty value, so callers
  // that must tell missing from empty ask Has first.
  x_value_def value{};
  if (const short column = ColumnOfCode(code)) GetRowField(column, &value);
  return value;
}

x_value_def InvoiceGrid::NodeValue(arActivityNode& node, short code) { return ValueOf(FieldOf(node, code)); }

std::string InvoiceGrid::CodeText(short code) { return Cell(code).alpha; }

double InvoiceGrid::Amount(short code) { return Cell(code).number; }

// Does nothing when the grid has no column for the code, so callers may put values without asking
// whether the column is shown.
void InvoiceGrid::PutCell(short code, const x_value_def& value) {
  if (const short column = ColumnOfCode(code)) PutCellValue(column, value);
}

short InvoiceGrid::EditState(short code) {
  const short column = ColumnOfCode(code);
  return column ? cb_->edit_states[column] : 0;
}

// False also when one of the two columns is missing, so a rule that depends on the order of entry
// does not apply then.
bool InvoiceGrid::ColumnBefore(short first, short second) {
  const short a = ColumnOfCode(first), b = ColumnOfCode(second);
  return a != 0 && b != 0 && a < b;
}

// A refused cell: the message (type 111), a beep, the cursor on the column of the code.
short InvoiceGrid::FailField(int message, short code) {
  wklRCString().Display(111, message);
  xw_beep();
  if (const short column = ColumnOfCode(code)) SetGridDefField(column);
  // The 0 lets a check pass the refusal straight on as its own result.
  return 0;
}

void InvoiceGrid::ShowWait(const char* verb) {
  // The term is data: it is put after the verb, never read as a format.
  std::string text = std::string(verb) + " " + (defaults_ ? defaults_->invoice_term : "");
  // The wait text stays up until xw_stop_wait, so each path after this call has to reach that
  // call.
  ar_cut_text(text, 29);
  xw_start_wait(text.c_str());
}

// --- entering cells ------------------------------------------------------------------------

short InvoiceGrid::OnEnterCell() {
  // Values are proposed only in a new row. Every path returns 1: a missing number or date leaves
  // the cell empty but does not keep the user out of it.
  if (!cb_->new_line || !defaults_) return 1;
  const short column = CurrentColumn();
  const short code = ColumnIndex(column);
  if (code == IG_INVOICE) {
    const short customer = ColumnOfCode(IG_CUSTOMER), contract = ColumnOfCode(IG_CONTRACT);
    // This has to run before the edit state is tested below, because it can change the very state
    // that test reads. It applies while the row has no invoice id and the customer, and the
    // contract if shown, are set automatically.
    if (customer && zg_autoset_column(cb_->grid, customer) && !HasValue(Cell(IG_INVOICE)) &&
        (!contract || zg_autoset_column(cb_->grid, contract)))
      cb_->edit_states[column] = ZG_EDIT_USER;
  }
  // A column without a code has nothing to propose, and a cell whose edit state has reached
  // ZG_EDIT_PROGRAM keeps its value.
  if (code == 0 || cb_->edit_states[column] >= ZG_EDIT_PROGRAM) return 1;
  x_value_def value{};
  switch (code) {
    case IG_INVOICE: {
      // An id the user typed stays, also one refused: the user corrects it, and no number is taken.
      x_value_def shown{};
      GetGridField(column, &shown);
      if (shown.alpha[0]) return 1;
      arDocumentText id{};
      if (!invoices_ || !invoices_->Next(id) || !id[0]) return 1;
      x_set_alpha(value, id);
      break;
    }
    case IG_DRAW: {
      arDocumentText draw{};
      if (!draws_) return 1;
      // With the contract interface open, the draw number is asked for the contract and customer
      // that the interface currently holds; otherwise the next general number is taken.
      if (contracts_ && contracts_->IsOpen())
        draws_->NextFor(draw, contracts_->GetContract().c_str(), contracts_->GetCustomer().c_str());
      else
        draws_->Next(draw);
      if (!draw[0]) return 1;
      x_set_alpha(value, draw);
      // Remembers that the number came from the numbering and not from the user. CheckContract
      // replaces it on a change of contract only while this is set.
      defaults_->draw_number_issued = true;
      break;
    }
    case IG_INVOICE_DATE: xd_get_date(&value.date); break;
    case IG_DUE_DATE: {
      const x_value_def date = Cell(IG_INVOICE_DATE);
      // A due date can only be derived from an invoice date, so the cell stays empty until there
      // is one.
      if (date.date.year == 0) return 1;
      value.date = date.date;
      // Unlike SetDueDate, this also proposes a date when CDAYDUE is 0; the due date is then the
      // invoice date itself.
      xd_offset_date(&value.date, 0, defaults_->CDAYDUE);
      break;
    }
    default: return 1;
  }
  PutCellValue(column, value);
  return 1;
}

void InvoiceGrid::DefaultCell() {
  const short code = ColumnIndex(CurrentColumn());
  // Only these two texts take the default of the base class. For the other columns the request is
  // ignored, so their values come from OnEnterCell or from the user.
  if (code == IG_REFERENCE || code == IG_DESCRIPTION) arGrid::DefaultCell();
}

// --- checks of a changed cell --------------------------------------------------------------

short InvoiceGrid::ValidateField(short linked_file, short window, short field, short format) {
  // An empty customer passes here without the lookup of the base class; CheckCustomer refuses it
  // with its own message when the change is processed.
  if (ColumnIndex(CurrentColumn()) == IG_CUSTOMER) {
    x_value_def typed{};
    xw_get_field(window, field, &typed);
    if (!typed.alpha[0]) return 1;
  }
  return arGrid::ValidateField(linked_file, window, field, format);
}

// Checks a changed cell by the code of its column. A failed check returns 0 before the base class
// hears of the change; a cell that was left unchanged, or a code without a check, goes straight to
// the base class.
short InvoiceGrid::AfterFieldChange(short column, short how) {
  if (how == ZG_EXIT_CHANGED && defaults_) {
    short passed = 1;
    switch (ColumnIndex(column)) {
      case IG_CUSTOMER: passed = CheckCustomer(); break;
      case IG_INVOICE: passed = CheckInvoiceId(); break;
      case IG_DRAW: {
        x_value_def typed{};
        GetGridField(column, &typed);
        if (typed.alpha[0] && draws_) {
          x_value_def issued{};
          draws_->GetNumber(issued);
          // Compares the typed draw with the number last issued. If 12 was issued and the user
          // types 15, the flag is cleared and 12 is given back for later use; if the user types 12
          // again, the number counts as issued and is kept.
          defaults_->draw_number_issued = std::strcmp(typed.alpha, issued.alpha) == 0;
          if (!defaults_->draw_number_issued) draws_->Rollback();
        }
        break;
      }
      case IG_INVOICE_DATE: {
        x_value_def typed{};
        GetGridField(column, &typed);
        if (typed.date.year == 0) {
          wklRCString().Display(111, 10304);
          passed = 0;
        }
        break;
      }
      case IG_CONTRACT: passed = CheckContract(); break;
      case IG_RETAINAGE_HELD: {
        x_value_def typed{};
        GetGridField(column, &typed);
        // The typed retainage is held against the amount in the row, as the amount is not the cell
        // being edited here.
        passed = ar_check_retainage_against_amount(Amount(IG_AMOUNT), typed.number, 0);
        break;
      }
      case IG_RETAINAGE_BILLED: passed = CheckRetainageBilled(); break;
      case IG_PREPAYMENT: passed = CheckPrepayment(); break;
      default: break;
    }
    if (!passed) return 0;
  }
  return arGrid::AfterFieldChange(column, how);
}

short InvoiceGrid::CheckCustomer() {
  const short column = ColumnOfCode(IG_CUSTOMER);
  x_value_def typed{};
  GetGridField(column, &typed);
  // The grid field holds the customer as displayed; the formatting must be removed before the code
  // can be compared or used as a key.
  Unformat(column, &typed);
  if (!typed.alpha[0]) {
    wklRCString().Display(111, 10304);
    xw_beep();
    return 0;
  }
  LoadCustomerDefaults(typed.alpha);
  if (const short contract = ColumnOfCode(IG_CONTRACT); contract && HasValue(Cell(IG_CONTRACT)))
    cb_->edit_states[contract] = ZG_EDIT_USER;
  arActivityNode* activity = Activity();
  // The question is needed only when distributions exist that were made for another customer.
  // Without lines, or with the same customer, the change simply stands.
  if (activity && activity->ACUST[0] && activity->lines && std::strcmp(activity->ACUST, typed.alpha) != 0) {
    const std::string term = wklRepTermCode("<300>");
    if (wklRCString().Display(108, 10325, term, term) == 1) {
      DiscardDistributions();
    } else {
      x_value_def stored{};
      x_set_alpha(stored, activity->ACUST);
      // The row gets the bare code and the grid field the formatted one, so the order matters: the
      // value is written to the row before Format changes it in place.
      PutRowField(column, stored);
      Format(column, &stored);
      PutGridField(column, stored);
      xg_wr_part(cb_->grid, column, column);
      RecomputeDueDate();
    }
  }
  return 1;
}

short InvoiceGrid::CheckInvoiceId() {
  const short column = ColumnOfCode(IG_INVOICE);
  x_value_def typed{};
  GetGridField(column, &typed);
  const x_value_def stored = Cell(IG_INVOICE);
  if (!typed.alpha[0]) {
    wklRCString().Display(111, 10304);
    PutGridField(column, stored);
    xg_wr_part(cb_->grid, column, column);
    return 0;
  }
  // In a stored row, retyping the same id, even with other capitals, is no change and needs no
  // check. In a new row this shortcut does not apply, so each typed id is checked.
  if (!cb_->new_line && strcasecmp(typed.alpha, stored.alpha) == 0) return 1;
  x_value_def issued{};
  if (invoices_) invoices_->GetNumber(issued);
  // The user chose an id of their own, so the number issued for this row is given back and can be
  // issued again.
  if (invoices_ && std::strcmp(typed.alpha, issued.alpha) != 0) invoices_->Rollback();
  if (!defaults_->duplicate_invoices) {
    // A new row's id is asked of Billing when the row is saved.
    const short use =
        Activity() ? IsDuplicateInvoiceId(typed.alpha)
        : AR_DUPLICATE_INVOICE(Task(), entry_->activity_file,
                               defaults_->search_history ? entry_->history_activity_file : 0, typed.alpha) != 0
            ? short{AR_BILLING_INVOICE_USED}
            : short{AR_BILLING_INVOICE_FREE};
    if (use == AR_BILLING_INVOICE_UNCHECKED) return RefuseUncheckedInvoiceId(typed.alpha);
    if (use == AR_BILLING_INVOICE_USED) {
      wklRCString().Display(111, 10333);
      return 0;
    }
  }
  if (strcasecmp(typed.alpha, issued.alpha) != 0) AR_UPDATE_INVOICE_ID(entry_->master_file, typed.alpha);
  return 1;
}

short InvoiceGrid::CheckContract() {
  const short column = ColumnOfCode(IG_CONTRACT);
  x_value_def typed{};
  GetGridField(column, &typed);
  Unformat(column, &typed);
  arActivityNode* activity = Activity();
  if (activity && activity->lines && std::strcmp(activity->ACNTRT, typed.alpha) != 0) {
    const std::string term = wklRepTermCode("<303>");
    if (wklRCString().Display(108, 10325, term, term) == 1) {
      DiscardDistributions();
    } else {
      // After a refusal the old contract replaces the typed one in the variable as well, so the
      // draw number and the defaults below are fetched for the contract that really stands in the
      // row.
      x_set_alpha(typed, activity->ACNTRT);
      PutRowField(column, typed);
      // A copy is formatted for display because the bare code is still needed as a key further
      // down.
      x_value_def shown = typed;
      Format(column, &shown);
      PutGridField(column, shown);
      xg_wr_part(cb_->grid, column, column);
    }
  }
  // An issued draw number may belong to the old contract. In this mode it is given back first and
  // a number for the new contract is taken afterwards; a draw typed by the user is left alone,
  // since the flag is not set for it.
  if (defaults_->draw_number_issued && draws_ && draws_->Mode() == 2) {
    draws_->Rollback();
    arDocumentText draw{};
    if (contracts_ && contracts_->IsOpen()) draws_->NextFor(draw, typed.alpha, contracts_->GetCustomer().c_str());
    else draws_->Next(draw);
    x_value_def value{};
    x_set_alpha(value, draw);
    PutCell(IG_DRAW, value);
  }
  LoadContractDefaults(typed.alpha);
  return 1;
}

short InvoiceGrid::CheckRetainageBilled() {
  x_value_def typed{};
  GetGridField(ColumnOfCode(IG_RETAINAGE_BILLED), &typed);
  const double billed = typed.number;
  // Without billed retainage there is no balance to exceed.
  if (billed == 0) return 1;
  if (Has(IG_CONTRACT) && !CodeText(IG_CONTRACT).empty()) {
    // Loads the balances of the row's contract again right before the comparison, since the
    // defaults may still hold those of another contract.
    LoadContractDefaults(CodeText(IG_CONTRACT));
    if (billed > defaults_->contract_retainage_balance) {
      wklRCString().Display(102, 10305);
      return 0;
    }
  }
  // This limit applies in addition to that of the contract. With a contract balance of 500 and a
  // customer balance of 300, billing 400 passes the first test and is refused here.
  if (!CodeText(IG_CUSTOMER).empty() && billed > defaults_->customer_retainage_balance) {
    wklRCString().Display(102, 10306);
    return 0;
  }
  return 1;
}

short InvoiceGrid::CheckPrepayment() {
  x_value_def typed{};
  GetGridField(ColumnOfCode(IG_PREPAYMENT), &typed);
  const double prepayment = typed.number;
  if (prepayment == 0) return 1;
  // A prepayment can cover only what is due now: with an amount of 1,000 and 100 of it held as
  // retainage, 900 is accepted and 901 is refused.
  if (Amount(IG_AMOUNT) - Amount(IG_RETAINAGE_HELD) < prepayment) {
    wklRCString().Display(102, 10307);
    return 0;
  }
  // Here the limit of the contract takes the place of the customer's limit, while
  // CheckRetainageBilled applies both. The customer's balance counts only for an invoice without a
  // contract.
  if (Has(IG_CONTRACT) && !CodeText(IG_CONTRACT).empty()) {
    LoadContractDefaults(CodeText(IG_CONTRACT));
    if (prepayment > defaults_->contract_prepayment_balance) {
      wklRCString().Display(102, 10308);
      return 0;
    }
  } else if (!CodeText(IG_CUSTOMER).empty() && prepayment > defaults_->customer_prepayment_balance) {
    wklRCString().Display(102, 10309);
    return 0;
  }
  return 1;
}

// --- follow-ups of a change ----------------------------------------------------------------

void InvoiceGrid::RecalculateRow(short column) {
  if (!defaults_) return;
  switch (ColumnIndex(column)) {
    case IG_CUSTOMER:
      // The due date needs both the customer's terms and the invoice date. Whichever of the two
      // columns comes later in the grid triggers the calculation, because only then can both be
      // known.
      if (ColumnBefore(IG_INVOICE_DATE, IG_CUSTOMER)) SetDueDate(Cell(IG_INVOICE_DATE).date);
      break;
    case IG_INVOICE_DATE:
      if (ColumnBefore(IG_CUSTOMER, IG_INVOICE_DATE)) SetDueDate(Cell(IG_INVOICE_DATE).date);
      break;
    case IG_AMOUNT: {
      const double amount = Amount(IG_AMOUNT);
      // Retainage is proposed only for an amount that differs from the one in the activity, so a
      // retainage changed by hand survives when the amount is entered again unchanged. The
      // customer must stand before the amount, as the percentage comes from the customer.
      if ((Activity() && Activity()->AAMT == amount) || !ColumnBefore(IG_CUSTOMER, IG_AMOUNT)) return;
      if (defaults_->CRETG == 0) return;
      // CRETG is the percent times 1,000; amounts are whole cents.
      x_value_def retainage{};
      // The hundredth of the percentage and the hundred cents of the unit cancel out, so the
      // product is already in cents. A CRETG of 10,000 is 10 percent; with an amount of 250,000
      // cents this gives 10 * 2,500 = 25,000 cents.
      retainage.number = zc_round((defaults_->CRETG / 1000.0) * (amount / 100.0));
      PutCell(IG_RETAINAGE_HELD, retainage);
      break;
    }
    default: break;
  }
}

void InvoiceGrid::SetDueDate(const x_date_type& date) {
  if (defaults_->CDAYDUE == 0 || date.year == 0) return;
  // The date is kept in the member as well as in the cell, because the grid may have no due date
  // column; CompleteTranDef then takes it from here.
  computed_due_date_ = date;
  xd_offset_date(&computed_due_date_, 0, defaults_->CDAYDUE);
  x_value_def due{};
  due.date = computed_due_date_;
  PutCell(IG_DUE_DATE, due);
}

void InvoiceGrid::RecomputeDueDate() {
  const x_value_def date = Cell(IG_INVOICE_DATE);
  if (date.date.year != 0) SetDueDate(date.date);
}

void InvoiceGrid::UpdateRowOutput() {
  // Output is switched off for all columns first and then set again for the prepayment where
  // needed. In the opposite order the setting of the prepayment would be lost.
  zg_set_output(cb_, 1, cb_->column_count, 0);
  UpdateColumnOutput(ColumnOfCode(IG_CONTRACT));
}

void InvoiceGrid::UpdateColumnOutput(short column) {
  if (column == 0 || ColumnIndex(column) != IG_CONTRACT) return;
  if (const short prepayment = ColumnOfCode(IG_PREPAYMENT)) {
    const bool contract = !CodeText(IG_CONTRACT).empty();
    // The prepayment is made an output column when the row names a contract but the contract
    // interface is not open, for then LoadContractDefaults cannot fetch the balance that limits
    // it.
    zg_set_output(cb_, prepayment, prepayment, contract && !(contracts_ && contracts_->IsOpen()));
  }
}

// --- the row into the activity -------------------------------------------------------------

void InvoiceGrid::FillTranDef(double /*amount1*/, double /*amount2*/) {
  arActivityNode* activity = Activity();
  if (activity) {
    // These fields are emptied without asking whether the grid shows them. The ones in the next
    // loop are emptied only if their column is shown: for a hidden column the row has no value to
    // put back, and the stored one would be lost.
    for (short code : {IG_CUSTOMER, IG_INVOICE, IG_DRAW, IG_INVOICE_DATE, IG_AMOUNT}) Clear(FieldOf(*activity, code));
    for (short code : {IG_CONTRACT, IG_RETAINAGE_HELD, IG_RETAINAGE_BILLED, IG_PREPAYMENT, IG_REFERENCE, IG_DESCRIPTION,
                       IG_DUE_DATE})
      if (Has(code)) Clear(FieldOf(*activity, code));
  } else {
    activity = ar_new_activity_node();
    ar_link_activity(&entry_->current, activity);
  }
  // Only an unchanged node gets a new state. One that was added stays added however often the row
  // is edited, so it is not mistaken for a stored invoice.
  if (activity->state == AR_NODE_UNCHANGED) activity->state = cb_->new_line ? AR_NODE_ADDED : AR_NODE_CHANGED;
  for (short c = 1; c <= cb_->column_count; ++c) {
    x_value_def value{};
    GetRowField(c, &value);
    // A column without a code gives an empty NodeField, which Store ignores, so the loop needs no
    // test for it.
    Store(FieldOf(*activity, ColumnIndex(c)), value);
  }
  activity->ASTYPE = AR_STATUS_INVOICE;
  // ADATE is part of the key that HasLaterActivity builds, together with ACUST. Changing the
  // invoice date or the customer therefore moves the record to another key, which is why DeleteRow
  // has such an invoice stored anew.
  activity->ADATE = activity->AINVDAT;
  activity->ATYPE = AR_ACTIVITY_INVOICE;
  activity->AACTDAT = activity->AINVDAT;
  // A status that is already set is kept; only a node without one becomes unposted.
  if (activity->ASTAT == 0) activity->ASTAT = AR_ACTIVITY_UNPOSTED;
  // Has to come last, as it copies the finished fields of the activity to the lines.
  CompleteTranDef();
}

void InvoiceGrid::CompleteTranDef() {
  arActivityNode* activity = Activity();
  if (!activity) return;
  // Without a due date column, or with an empty cell, the date worked out by SetDueDate is used.
  if (activity->ADUEDAT.year == 0 || !Has(IG_DUE_DATE)) activity->ADUEDAT = computed_due_date_;
  arTransactionNode* first = ar_first_line(activity->lines);
  // The lines repeat the header of the invoice, and the first one is compared on behalf of all. If
  // it differs, each unchanged line is marked as changed, since the loop below passes over
  // unchanged lines. Changing the reference of a stored invoice with three lines therefore
  // rewrites all three.
  if (!cb_->new_line && first &&
      (!SameText(activity->ACUST, first->TCUST) || !SameDate(activity->AINVDAT, first->TREFDAT) ||
       !SameText(activity->AINV, first->TINV) || !SameText(activity->ADRAW, first->TDRAW) ||
       !SameDate(activity->ADUEDAT, first->due_date) || !SameText(activity->ACNTRT, first->TCNTRT) ||
       std::strncmp(activity->ADESC, first->TDESC, sizeof first->TDESC) != 0 ||
       !SameText(activity->AREF, first->TREF)))
    for (arTransactionNode* line = first; line; line = line->next)
      if (line->state == AR_LINE_UNCHANGED) line->state = AR_LINE_CHANGED;
  x_date_type today{};
  xd_get_date(&today);
  for (arTransactionNode* line = first; line; line = line->next) {
    if (line->state == AR_LINE_UNCHANGED) continue;
    CopyCode(line->TCUST, activity->ACUST);
    // Lines of a changed invoice keep their entry day; in the other states they get today's.
    // DeleteRow compares this day with today to decide whether the stored invoice needs a new key.
    if (activity->state != AR_NODE_CHANGED) line->TDATE = today;
    line->TREFDAT = activity->AINVDAT;
    line->TYPE = AR_TRAN_INVOICE;
    CopyCode(line->TINV, activity->AINV);
    CopyCode(line->TDRAW, activity->ADRAW);
    line->due_date = activity->ADUEDAT;
    CopyCode(line->TCNTRT, activity->ACNTRT);
    CopyCode(line->TREF, activity->AREF);
    CopyCode(line->TDESC, activity->ADESC);
    // A date entered by the user is kept only while the view shows that column; otherwise the
    // accounting date follows each change of the invoice date.
    if (line->TADATE.year == 0 || !view_has_accounting_date_) line->TADATE = activity->AINVDAT;
    line->TGLJRN = invoices_gl_journal_;
    // A line added to a stored invoice belongs to the invoice's row.
    if (cb_->new_line) line->TENTLIN = entry_->next_entry_line;
    else if (line->TENTLIN <= 0) line->TENTLIN = current_entry_line_;
  }
}

// --- checks of the row ---------------------------------------------------------------------

short InvoiceGrid::ValidateRow() {
  arActivityNode* activity = Activity();
  // A result of 0 keeps the user in the row, and 1 allows it to be stored. The checks run on the
  // activity, so FillTranDef must have copied the row into it before.
  if (!defaults_ || !activity) return 0;
  // An entry line the batch's key cannot hold would be unreachable: refused before anything is
  // written; the row stays as the user left it.
  if (cb_->new_line && entry_->next_entry_line > IG_LAST_ENTRY_LINE) {
    wklRCString().Display(103, 10343);
    return 0;
  }
  if (defaults_->unsaved_distribution_row) {
    wklRCString().Display(102, 10329);
    return 0;
  }
  if (!ar_check_retainage_against_amount(activity->AAMT, activity->ARETHLD, 0)) return 0;
  // An invoice cannot be stored without distributions. The grid is anchored on the current row,
  // the distributions button is carried out as if the user had pressed it, and the 0 holds the row
  // back; it is validated again once the lines exist.
  if (!activity->lines) {
    xg_grid_def d{};
    xg_get_def(cb_->grid, &d);
    d.anchor = d.current_row;
    xg_put_def(cb_->grid, &d);
    short status = 0;
    OnButton(IG_DISTRIBUTIONS_BUTTON, &status);
    cb_->busy = 1;
    return 0;
  }
  if (!activity->ACUST[0]) return FailField(10304, IG_CUSTOMER);
  if (!activity->AINV[0]) return FailField(10304, IG_INVOICE);
  // This repeats the check made when the id was typed, because that one may have run without
  // asking Billing, and because another invoice may have taken the id in the meantime.
  if (!defaults_->duplicate_invoices) {
    const short use = IsDuplicateInvoiceId(activity->AINV);
    if (use == AR_BILLING_INVOICE_USED) return FailField(10333, IG_INVOICE);
    if (use == AR_BILLING_INVOICE_UNCHECKED) {
      if (const short column = ColumnOfCode(IG_INVOICE)) SetGridDefField(column);
      return RefuseUncheckedInvoiceId(activity->AINV);
    }
  }
  if (defaults_->taxes_used && HasDuplicateManualTaxIds()) {
    wklRCString().Display(103, 10339);
    xw_beep();
    return 0;
  }
  if (activity->AINVDAT.year == 0) return FailField(10304, IG_INVOICE_DATE);
  // A draw number is required only when at least one line has a job; other invoices may leave it
  // empty.
  if (!activity->ADRAW[0] && ar_any_line_has_job(ar_first_line(activity->lines))) {
    wklRCString().Display(103, 10334);
    if (const short column = ColumnOfCode(IG_DRAW)) SetGridDefField(column);
    return 0;
  }
  if (defaults_->taxes_used) {
    char bad_ids[AR_TAX_ID_LIST_LEN] = {};
    const short flags = AR_CHECK_AND_COMPUTE_TAXABLE(ar_first_line(activity->lines), tax_file_, bad_ids, 1);
    // The two flags are independent questions. With flags of 3 both are asked in turn, and any
    // answer other than 1 returns the user to the row; the first message also lists the tax ids
    // concerned.
    if ((flags & 1) && wklRCString().Display(104, 10335, bad_ids) != 1) return 0;
    if ((flags & 2) && wklRCString().Display(104, 10336) != 1) return 0;
  }
  short flags = 0;
  if (IsInBalance(&flags)) return 1;
  const short answer = defaults_->balance.ShowMessage(flags);
  // Only an answer from 0 up to, but not including, AR_BALANCE_BACK accepts the distributed
  // amounts; anything else leads back to the row.
  if (answer < 0 || answer >= AR_BALANCE_BACK) return 0;
  defaults_->balance.AcceptDistributedAmounts();
  for (short code : {IG_AMOUNT, IG_RETAINAGE_HELD, IG_RETAINAGE_BILLED, IG_PREPAYMENT}) {
    // After the acceptance the amounts are copied from the activity back into the row, so that the
    // grid shows what will be stored.
    PutCell(code, NodeValue(*activity, code));
  }
  return activity->lines != nullptr;
}

bool InvoiceGrid::IsInBalance(short* flags) {
  // The totals must be calculated first, as the flags would otherwise describe the lines before
  // the last change.
  defaults_->balance.Recalculate();
  *flags = defaults_->balance.DifferenceFlags();
  return *flags == 0;
}

bool InvoiceGrid::HasDuplicateManualTaxIds() const {
  const arActivityNode* activity = Activity();
  if (!activity) return false;
  for (const arTransactionNode* line = ar_first_line(activity->lines); line; line = line->next) {
    // The outer loop picks tax lines with a taxable amount of zero; the inner one compares them
    // with every other tax line, whatever its taxable amount. A line TX1 with 0 and a line tx1
    // with 5,000 are duplicates, while two lines TX1 that both have a taxable amount are not.
    if (line->TATYPE != AR_AMOUNT_TAX || line->TTAXABL != 0) continue;
    for (const arTransactionNode* other = ar_first_line(activity->lines); other; other = other->next)
      if (other != line && other->TATYPE == AR_AMOUNT_TAX && strcasecmp(other->TTAXID, line->TTAXID) == 0) return true;
  }
  return false;
}

// Another invoice holds the id: an open item with SINV = id in the current activity file, or in
// the history activity file when the settings ask for it, that is not this row's own; otherwise
// Billing decides.
short InvoiceGrid::IsDuplicateInvoiceId(const char* id) {
  if (IsOtherInvoice(entry_->activity_file, id)) return AR_BILLING_INVOICE_USED;
  if (defaults_->search_history && entry_->history_activity_file &&
      IsOtherInvoice(entry_->history_activity_file, id))
    return AR_BILLING_INVOICE_USED;
  // Billing is connected only when the files did not settle the question, and the connection is
  // kept for later rows. Its answer is passed on as it is, so callers must also handle an
  // unchecked id.
  if (!billing_) {
    billing_ = std::make_unique<IBillings>();
    billing_->Initialize();
  }
  return billing_->ValidateInvoice(Task(), id);
}

// An id Billing may have issued is not taken unchecked: Billing would issue it a second time.
short InvoiceGrid::RefuseUncheckedInvoiceId(const char* id) {
  wklRCString().Display(XW_MSG_STOP, kMsgBillingUnchecked, id);
  xw_beep();
  return 0;
}

bool InvoiceGrid::IsOtherInvoice(short activity_file, const char* id) {
  const short customer = xio_num(activity_file, 2, 1, "SCUST"), type = xio_num(activity_file, 2, 1, "STYPE");
  const short date = xio_num(activity_file, 2, 1, "SDATE"), sequence = xio_num(activity_file, 2, 1, "SSEQ");
  x_value_def key{};
  x_set_alpha(key, id);
  xio_clr_record(activity_file, 1);
  xio_put_field(activity_file, 1, xio_num(activity_file, 2, 1, "SINV"), &key);
  if (xio_rd_record(activity_file, 1, 10, 0) != XIO_OK) return false;
  const arActivityNode* activity = Activity();
  // An item in the history file cannot be this row's own, and without an activity there is nothing
  // to compare it with; in both cases the id counts as taken.
  if (!activity || activity_file != entry_->activity_file) return true;
  x_value_def s_customer{}, s_type{}, s_date{}, s_sequence{};
  xio_get_field(activity_file, 1, customer, &s_customer);
  xio_get_field(activity_file, 1, type, &s_type);
  xio_get_field(activity_file, 1, date, &s_date);
  xio_get_field(activity_file, 1, sequence, &s_sequence);
  // The row as stored (its line copy while in edit) names its open item too: a changed customer
  // or date is not yet the stored key.
  x_value_def stored_customer{}, stored_date{};
  if (const short column = ColumnOfCode(IG_CUSTOMER)) GetSavedRowField(column, &stored_customer);
  if (const short column = ColumnOfCode(IG_INVOICE_DATE)) GetSavedRowField(column, &stored_date);
  const x_value_def typed_customer = Cell(IG_CUSTOMER), typed_date = Cell(IG_INVOICE_DATE);
  // Customer and date may each match the activity, the row or the saved row. If a stored invoice
  // of customer A is being changed to B, the item found under A is still its own. Type and
  // sequence must match the activity itself, which tells it apart from other invoices of the same
  // customer and day.
  const bool own = (strcasecmp(s_customer.alpha, activity->ACUST) == 0 ||
                    strcasecmp(s_customer.alpha, typed_customer.alpha) == 0 ||
                    strcasecmp(s_customer.alpha, stored_customer.alpha) == 0) &&
                   static_cast<short>(s_type.number) == activity->ASTYPE &&
                   (SameDate(s_date.date, activity->ADATE) || SameDate(s_date.date, typed_date.date) ||
                    SameDate(s_date.date, stored_date.date)) &&
                   static_cast<short>(s_sequence.number) == activity->ASSEQ;
  return !own;
}

// Builds the full key of the activity and reads the next record behind it. If that record agrees
// in everything but ASEQ, it belongs to the same invoice and came later: after sequence 1 with
// ASEQ 1, a record with sequence 1 and ASEQ 2 gives true, one with sequence 2 gives false. An ASEQ
// of 0 means the activity has no record yet.
bool InvoiceGrid::HasLaterActivity(const arActivityNode& activity) {
  if (activity.ASEQ == 0) return false;
  const short file = entry_->activity_file;
  auto put = [&](const char* name, const x_value_def& value) { xio_put_field(file, 2, xio_num(file, 2, 2, name), &value); };
  x_value_def customer{}, type{}, date{}, status_sequence{}, sequence{};
  x_set_alpha(customer, activity.ACUST);
  type.number = activity.ASTYPE;
  date.date = activity.ADATE;
  status_sequence.number = activity.ASSEQ;
  sequence.number = activity.ASEQ;
  // Cleared before the key is put together, so that no field of the record read last gets into the
  // search.
  xio_clr_record(file, 2);
  put("ACUST", customer);
  put("ASTYPE", type);
  put("ADATE", date);
  put("ASSEQ", status_sequence);
  put("ASEQ", sequence);
  if (xio_rd_gt(file, 2, 0, 0) != XIO_OK) return false;
  x_value_def next_customer{}, next_type{}, next_date{}, next_sequence{};
  xio_get_field(file, 2, xio_num(file, 2, 2, "ACUST"), &next_customer);
  xio_get_field(file, 2, xio_num(file, 2, 2, "ASTYPE"), &next_type);
  xio_get_field(file, 2, xio_num(file, 2, 2, "ADATE"), &next_date);
  xio_get_field(file, 2, xio_num(file, 2, 2, "ASSEQ"), &next_sequence);
  return std::strcmp(next_customer.alpha, activity.ACUST) == 0 &&
         static_cast<short>(next_type.number) == activity.ASTYPE && SameDate(next_date.date, activity.ADATE) &&
         static_cast<short>(next_sequence.number) == activity.ASSEQ;
}

// --- storing and removing ------------------------------------------------------------------

short InvoiceGrid::WriteRow() {
  arActivityNode* activity = Activity();
  // The flag is read and reset in one step, so it spares just this one store; the next change of
  // the row is written normally.
  if (std::exchange(rekeyed_, false)) {
    // DeleteRow (0) stored the row under its new key already: the node stays as stored.
    if (activity) {
      activity->state = AR_NODE_UNCHANGED;
      for (arTransactionNode* line = ar_first_line(activity->lines); line; line = line->next)
        line->state = AR_LINE_UNCHANGED;
    }
    return 1;
  }
  if (!activity) return 0;
  ShowWait("Accepting");
  short stored = 0;
  // An invoice with later activity must not be rewritten underneath it. The user gets a message
  // and the row stays unsaved.
  if (HasLaterActivity(*activity)) {
    xw_beep();
    ar_message_box_id(10338, ar_message_type_flags(103), 2, 44);
  } else {
    // Noted before the store, so that the steps after it still go by the state in which the row
    // was entered.
    const bool adding = cb_->new_line != 0;
    stored = ar_store_entry(entry_, adding, edit_list_202_) == 0;
    if (stored) {
      if (adding) ClearRowDefaults();
      NotifyRowDone();
    }
  }
  xw_stop_wait();
  return stored;
}

short InvoiceGrid::DeleteRow(short by_user) {
  arActivityNode* activity = Activity();
  // The list may be pointing at a line in the middle; it is set to the first one because the code
  // below reads and walks it from there.
  if (activity) activity->lines = ar_first_line(activity->lines);
  // Without the user's request this is the step before a changed row is written. An invoice not
  // stored yet needs nothing, and one whose key stays the same is left for WriteRow to update in
  // place.
  if (!by_user) {
    if (!activity || activity->state == AR_NODE_ADDED) return 1;
    x_value_def saved_customer{}, saved_date{};
    if (const short column = ColumnOfCode(IG_CUSTOMER)) GetSavedRowField(column, &saved_customer);
    if (const short column = ColumnOfCode(IG_INVOICE_DATE)) GetSavedRowField(column, &saved_date);
    x_date_type today{};
    xd_get_date(&today);
    // The entry day counts as well: an invoice whose first line was entered yesterday gets a new
    // key when it is edited today, even if customer and invoice date are the same.
    const bool rekey = std::strcmp(Cell(IG_CUSTOMER).alpha, saved_customer.alpha) != 0 ||
                       !SameDate(Cell(IG_INVOICE_DATE).date, saved_date.date) ||
                       (activity->lines && !SameDate(activity->lines->TDATE, today));
    return rekey ? RekeyStoredInvoice() : 1;
  }
  if (!cb_->new_line) {
    // The numbers the invoice took go back once it is gone: an invoice id still in use is kept.
    x_value_def draw{}, id{};
    if (activity && draws_) draws_->GetNumber(draw);
    if (activity && invoices_) invoices_->GetNumber(id);
    // Both comparisons must be made before the removal, which frees the activity they read. Only
    // the number issued last can go back: if 57 was the last, deleting invoice 56 returns nothing.
    // The flags can be true only if the numbering object exists, so the calls below need no test
    // for null.
    const bool last_draw = activity && draw.alpha[0] && std::strcmp(draw.alpha, activity->ADRAW) == 0;
    const bool last_invoice = activity && id.alpha[0] && std::strcmp(id.alpha, activity->AINV) == 0;
    ShowWait("Deleting");
    const short removed = RemoveStoredInvoice();
    xw_stop_wait();
    if (removed != 0) return 0;
    if (last_draw) draws_->Rollback();
    if (last_invoice) invoices_->Rollback();
    NotifyRowDone();
  }
  ClearRowDefaults();
  return 1;
}

short InvoiceGrid::RemoveStoredInvoice() {
  // With the current activity gone and the stored one read back as the previous, the update has
  // only something to remove and nothing to store in its place.
  AR_FREE_ACTIVITY_TRANSACTIONS(&entry_->current, 1);
  short status = ReadStoredAsPrevious();
  if (status == XIO_OK) status = AR_UPDATE_ARA_INFORMATION(entry_, 0, edit_list_202_, 0, 0);
  AR_FREE_ACTIVITY_TRANSACTIONS(&entry_->previous, 1);
  return status;
}

short InvoiceGrid::ReadStoredAsPrevious() {
  AR_FREE_ACTIVITY_TRANSACTIONS(&entry_->previous, 1);
  // ReadActivity delivers its result in entry_->current. The edited activity is therefore set
  // aside during the read and put back afterwards, whether the read succeeded or not.
  arActivityNode* kept = std::exchange(entry_->current, nullptr);
  short status = PositionOnStoredRow();
  if (status == XIO_OK) status = ReadActivity();
  arActivityNode* stored = std::exchange(entry_->current, kept);
  if (status != XIO_OK) return status;
  stored->previous = stored->next = nullptr;
  entry_->previous = stored;
  // This guards both deleting and re-keying. The activity read remains in entry_->previous when -1
  // is returned; both callers free it there.
  if (HasLaterActivity(*stored)) {
    xw_beep();
    ar_message_box_id(10338, ar_message_type_flags(103), 2, 44);
    return -1;
  }
  return XIO_OK;
}

// The invoice's key changed (customer, invoice date or entry day): one store of the library removes
// the stored invoice (read back as the previous activity) and stores the edited one, with every
// line as a new line, under its new key. On any failure nothing is written and the edited
// activity and its lines are as they were.
short InvoiceGrid::RekeyStoredInvoice() {
  arActivityNode* edited = std::exchange(entry_->current, nullptr);
  edited->lines = ar_first_line(edited->lines);
  // Each line is kept as a pointer with a full copy of its contents. The lines are changed in
  // place below, and these copies, links included, bring them back if the store fails.
  std::vector<std::pair<arTransactionNode*, arTransactionNode>> line_images;
  for (arTransactionNode* line = edited->lines; line; line = line->next) line_images.emplace_back(line, *line);

  ShowWait("Deleting");
  short status = ReadStoredAsPrevious();
  if (status == XIO_OK) {
    FillTranDef(0, 0);  // a fresh node from the row: new status and activity sequences
    arActivityNode* node = entry_->current;
    // FillTranDef marked the node as changed, because this is not a new row. The state must be set
    // to added before CompleteTranDef runs, or the lines would keep their old entry day.
    node->state = AR_NODE_ADDED;
    node->attachments = edited->attachments;
    // From here on both nodes point to the same lines and attachments. Before either node is
    // freed, its pointers must be set to null, or the other one would be left with freed memory.
    node->lines = edited->lines;
    for (arTransactionNode* line = node->lines; line; line = line->next) {
      line->state = AR_LINE_ADDED;
      // These values come from the records of the stored invoice, which is being removed; the
      // lines start without them, as newly entered ones do.
      line->RSTYPE = line->RSSEQ = line->RASEQ = line->RDSEQ = 0;
      line->RDATE = x_date_type{};
      line->TRUN = line->TSEQ = 0;
    }
    // The call inside FillTranDef ran before the lines were attached, so it is repeated here to
    // fill in their customer, dates and numbers.
    CompleteTranDef();
    status = AR_UPDATE_ARA_INFORMATION(entry_, 0, edit_list_202_, 0, 0);
  }
  xw_stop_wait();
  AR_FREE_ACTIVITY_TRANSACTIONS(&entry_->previous, 1);

  arActivityNode* node = entry_->current;
  if (status == XIO_OK) {
    // The lines now belong to the stored node; the edited node's shell and its removed lines go.
    edited->lines = nullptr;
    edited->attachments = nullptr;
    edited->previous = edited->next = nullptr;
    AR_FREE_ACTIVITY_TRANSACTIONS(&edited, 1);
    node->state = AR_NODE_UNCHANGED;
    for (arTransactionNode* line = node->lines; line; line = line->next) line->state = AR_LINE_UNCHANGED;
    // Tells the WriteRow that follows that the invoice is stored already; without it the same row
    // would be written twice.
    rekeyed_ = true;
    NotifyRowDone();
    return 1;
  }
  // The node exists only if the stored invoice could be read. It is emptied before it is freed,
  // since its lines and attachments still belong to the edited activity.
  if (node) {
    node->lines = nullptr;
    node->attachments = nullptr;
    AR_FREE_ACTIVITY_TRANSACTIONS(&entry_->current, 1);
  }
  for (auto& [line, image] : line_images) *line = image;
  entry_->current = edited;
  return 0;
}

void InvoiceGrid::BeforeCancelLine() {
  if (cb_->new_line) {
    AR_FREE_ACTIVITY_TRANSACTIONS(&entry_->current, 1);
    // The draw number goes back only if its cell's edit state is above ZG_EDIT_USER, while the
    // invoice number is given back without such a condition.
    if (draws_ && EditState(IG_DRAW) > ZG_EDIT_USER) draws_->Rollback();
    if (invoices_) invoices_->Rollback();
    NotifyRowDone();
    ClearRowDefaults();
  } else {
    // Changes to a stored row are dropped by loading its activity again.
    LoadRowActivity();
  }
}

// --- defaults ------------------------------------------------------------------------------

void InvoiceGrid::LoadCustomerDefaults(const std::string& customer) {
  if (customer.empty() || !defaults_) return;
  const short file = entry_->master_file;
  // The field numbers are looked up through a cache that is created once and then serves every
  // customer entered in this grid.
  if (!master_fields_) master_fields_ = std::make_unique<arFieldNumberCache>(file, 2, 1);
  auto field = [&](short type, const char* name) { return master_fields_->Lookup(2, type, name); };
  auto get = [&](short type, const char* name) {
    x_value_def value{};
    xio_get_field(file, type, field(type, name), &value);
    return value;
  };
  x_value_def key{};
  x_set_alpha(key, customer);
  xio_clr_record(file, 1);
  xio_put_field(file, 1, field(1, "CUST"), &key);
  if (xio_rd_record(file, 1, 0, 0) == XIO_OK) {
    defaults_->CRETG = get(1, "CRETG").number;
    defaults_->CCRDLMT = get(1, "CCRDLMT").number;
    defaults_->CDAYDUE = static_cast<short>(get(1, "CDAYDUE").number);
    CopyCode(defaults_->CGLPREF, get(1, "CGLPREF").alpha);
    CopyCode(defaults_->CTXGR, get(1, "CTXGR").alpha);
    // Pointers to whole arrays keep the size of 21 in the type, so CopyCode can limit and
    // terminate each tax group by itself.
    const std::pair<char (*)[21], const char*> groups[] = {
        {&defaults_->CTXGRTB, "CTXGRTB"}, {&defaults_->CTXGRPL, "CTXGRPL"}, {&defaults_->CTXGRPM, "CTXGRPM"},
        {&defaults_->CTXGRPS, "CTXGRPS"}, {&defaults_->CTXGRPE, "CTXGRPE"}, {&defaults_->CTXGRPO, "CTXGRPO"},
        {&defaults_->CTXGRPT, "CTXGRPT"}};
    for (const auto& [group, name] : groups) CopyCode(*group, get(1, name).alpha);
  }
  xio_clr_record(file, 2);
  xio_put_field(file, 2, field(2, "CTCUST"), &key);
  if (xio_rd_record(file, 2, 0, 0) == XIO_OK) {
    // What is left to apply is the difference of the two totals: 900 less 250 gives 650, the limit
    // CheckPrepayment uses for an invoice without a contract.
    defaults_->customer_prepayment_balance = get(2, "CTCUPPB").number - get(2, "CTCNPPB").number;
    defaults_->customer_retainage_balance = get(2, "CTCRETB").number;
  }
}

// The contract's GL prefix and its limits for retainage billed and prepayments applied.
void InvoiceGrid::LoadContractDefaults(const std::string& contract) {
  if (!defaults_ || contract.empty() || !contracts_ || !contracts_->IsOpen()) return;
  // The current prefix goes in as the starting value, so it stays as it is if the call leaves the
  // string alone.
  std::string prefix = defaults_->contract_gl_prefix;
  contracts_->ContractPrefix(contract, &prefix);
  CopyCode(defaults_->contract_gl_prefix, prefix.c_str());
  contracts_->ContractBalances(contract, &defaults_->contract_retainage_balance,
                               &defaults_->contract_prepayment_balance);
}

void InvoiceGrid::DiscardDistributions() {
  arActivityNode* activity = Activity();
  if (!activity) return;
  if (cb_->new_line) {
    AR_FREE_ACTIVITY_TRANSACTIONS(&entry_->current, 0);
  } else {
    // Stored lines go to the removed lines, so that the update removes their records; lines
    // added in this entry have none and are freed.
    for (arTransactionNode* line = ar_first_line(std::exchange(activity->lines, nullptr)); line;) {
      // Taken before the line is freed or linked into the other list, as its own pointer is no
      // longer usable after that.
      arTransactionNode* next = line->next;
      if (line->state == AR_LINE_ADDED) {
        x_free(line);
      } else {
        // Each line is appended behind the one removed before it, and second_lines moves along to
        // the newest. After removing A and then B it points to B, whose previous is A, so the list
        // has to be read backwards from there.
        line->previous = activity->second_lines;
        line->next = nullptr;
        if (activity->second_lines) activity->second_lines->next = line;
        activity->second_lines = line;
      }
      line = next;
    }
    // Marks the invoice for an update even if no field of its header changes.
    activity->state = AR_NODE_CHANGED;
  }
  NotifyRowDone();
}

void InvoiceGrid::ClearRowDefaults() {
  computed_due_date_ = x_date_type{};
  // The customer defaults are cleared only in a new row; the computed due date goes in either
  // case, so it cannot reach the next invoice through CompleteTranDef.
  if (cb_->new_line && defaults_) defaults_->ClearCustomer();
  if (defaults_) defaults_->saved_invoice_row = 0;
}

bool InvoiceGrid::CheckRowRetainage() {
  x_value_def amount{}, retainage{};
  const short amount_column = ColumnOfCode(IG_AMOUNT), retainage_column = ColumnOfCode(IG_RETAINAGE_HELD);
  // Reads both values as they stand in the edit fields, which may be newer than the row. A column
  // that is not shown counts as zero.
  if (amount_column) GetGridField(amount_column, &amount);
  if (retainage_column) GetGridField(retainage_column, &retainage);
  if (ar_check_retainage_against_amount(amount.number, retainage.number, 0)) return true;
  // The cursor is set on the retainage first and then activated, so the user lands on the cell to
  // correct.
  if (retainage_column) SetGridDefField(retainage_column);
  SetActiveField();
  return false;
}

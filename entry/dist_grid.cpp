/*
 * Edits the distribution lines of one activity in a grid, with the columns taken from a view. Each
 * column's bound field is turned into a code, and the code into a pointer to the member of the
 * line, so the same lookup serves both loading and storing. SpecialLoadRow copies the line at the
 * cursor into the work line work_ and from there into the row. FillTranDef brings the row back
 * into work_, and WriteRow must follow it to hand the work line to the list. Tax codes are checked
 * and described through the shared record buffer of the tax file.
 */
#include "entry/dist_grid.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <utility>

#include "app/activity.h"
#include "app/binding.h"
#include "platform/base/memory.h"
#include "platform/io/io.h"
#include "platform/print/print_file.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"
#include "suite/interfaces/tx_types.h"

namespace {

// The catalogue of distribution columns: bound field name and field code.
struct Catalogued {
  // Compared with the field a grid column is bound to, not with the name in the view: a view's
  // PAMT is bound to TAMT and so is found here as TAMT.
  const char* name;
  short code;
};
constexpr Catalogued kCatalogue[] = {
    {"RTYPE", DG_AMOUNT_TYPE},
    {"TCNTRT", DG_CONTRACT},
    {"TCNTRTI", DG_CONTRACT_ITEM},
    {"TJOB", DG_JOB},
    {"TEXTRA", DG_EXTRA},
    {"TPHASE", DG_COST_CODE},
    {"TCAT", DG_CATEGORY},
    {"TTAXGP", DG_TAX_GROUP},
    {"TTAXID", DG_TAX},
    {"TTAXEX", DG_TAX_EXEMPT},
    {"TVEND", DG_VENDOR},
    {"TAPINV", DG_VENDOR_INVOICE},
    {"TAPID", DG_VENDOR_INVOICE_NUMBER},
    {"TCA", DG_CREDIT_ACCOUNT},
    {"TCA2", DG_CASH_CREDIT_ACCOUNT},
    {"POUTAMT", DG_OUTSTANDING},
    {"POUTRET", DG_OUTSTANDING_RETAINAGE},
    {"TAMT", DG_AMOUNT},
    {"OUTUNIT", DG_OUTSTANDING_UNITS},
    {"RUNTBIL", DG_UNITS},
    {"TADATE", DG_ACCOUNTING_DATE},
    {"TDA", DG_DEBIT_ACCOUNT},
    {"ARETHLD", DG_RETAINAGE},
    {"ARETBLD", DG_RETAINAGE_BILLED},
    {"TTAXABL", DG_TAXABLE},
};

// The line's field of a code: a whole number, a text of a width, a double or a date.
struct LineField {
  // FieldOf sets at most one of the four pointers, and the one that is set tells which member of
  // an x_value_def carries the value. With none set the code has no field in the line.
  short* whole = nullptr;
  char* text = nullptr;
  // Full size of the array, terminating byte included; used with text only.
  size_t width = 0;
  double* number = nullptr;
  x_date_type* date = nullptr;
};

// Takes the array by reference so that N is its real size; a plain pointer would lose the width
// that Clear and the copies depend on.
template <size_t N>
LineField Text(char (&text)[N]) {
  return {nullptr, text, N};
}

// The result points into the line itself: writing through it changes the line, and it must not
// outlive it. The initialisers go by position, so the order of LineField's members matters;
// DG_AMOUNT, for instance, skips whole, text and width to reach number.
LineField FieldOf(arTransactionNode& line, short code) {
  switch (code) {
    case DG_AMOUNT_TYPE: return {&line.TATYPE};
    case DG_CONTRACT: return Text(line.TCNTRT);
    case DG_CONTRACT_ITEM: return Text(line.TCNTRTI);
    case DG_JOB: return Text(line.TJOB);
    case DG_EXTRA: return Text(line.TEXTRA);
    case DG_COST_CODE: return Text(line.TPHASE);
    case DG_CATEGORY: return Text(line.TCAT);
    case DG_TAX_GROUP: return Text(line.TTAXGP);
    case DG_TAX: return Text(line.TTAXID);
    case DG_TAX_EXEMPT: return Text(line.TTAXEX);
    case DG_VENDOR: return Text(line.TVEND);
    case DG_VENDOR_INVOICE: return Text(line.TAPINV);
    case DG_VENDOR_INVOICE_NUMBER: return {&line.TAPID};
    case DG_CREDIT_ACCOUNT: return Text(line.TCA);
    case DG_CASH_CREDIT_ACCOUNT: return Text(line.TCA2);
    case DG_OUTSTANDING: return {nullptr, nullptr, 0, &line.outstanding};
    case DG_OUTSTANDING_RETAINAGE: return {nullptr, nullptr, 0, &line.outstanding_retainage};
    case DG_AMOUNT: return {nullptr, nullptr, 0, &line.TAMT};
    case DG_OUTSTANDING_UNITS: return {nullptr, nullptr, 0, &line.outstanding_units};
    case DG_UNITS: return {nullptr, nullptr, 0, &line.RUNTBIL};
    case DG_ACCOUNTING_DATE: return {nullptr, nullptr, 0, nullptr, &line.TADATE};
    case DG_DEBIT_ACCOUNT: return Text(line.TDA);
    case DG_RETAINAGE: return {nullptr, nullptr, 0, &line.retainage};
    case DG_TAXABLE: return {nullptr, nullptr, 0, &line.TTAXABL};
    default: return {};
  }
}

bool Known(const LineField& f) { return f.whole || f.text || f.number || f.date; }

void Clear(const LineField& f) {
  if (f.whole) *f.whole = 0;
  if (f.text) std::memset(f.text, 0, f.width);
  if (f.number) *f.number = 0;
  if (f.date) *f.date = x_date_type{};
}

void Programmer(const char* where) {
  xw_wr_message(0, 103, (std::string("PROGRAMMER!! - Correct problem in distGrid::") + where).c_str(), 0);
}

// Lines are handled as raw bytes, allocated without a constructor and copied or zeroed as a block.
// A member that needs construction or destruction would break this.
arTransactionNode* NewLine() { return static_cast<arTransactionNode*>(x_alloc(sizeof(arTransactionNode))); }

}  // namespace

distGrid::distGrid(short application_id, short screen, short button_window, const char* library,
                   const char* header_panel, const char* grid_panel, short grid_option, arActivityInfo* entry,
                   arGlUpdateContext* gl, arJcUpdateContext* jc, ContractInterface* contracts,
                   JcInterface* jc_interface, void* edit_list, void* distribution_edit_list, short tax_file)
    : arListGrid(application_id, C3_FILE_MODE, screen, button_window, library, header_panel, grid_panel, grid_option, entry,
             gl, jc, contracts, jc_interface, edit_list),
      distribution_edit_list_(distribution_edit_list),
      tax_file_(tax_file) {}

// The work line is always the grid's own copy: the list never holds it.
distGrid::~distGrid() { FreeWorkLine(); }

// The pointer is reset because SpecialLoadRow and FillTranDef take a null work_ as the sign to
// allocate a new line.
void distGrid::FreeWorkLine() {
  x_free(work_);
  work_ = nullptr;
}

// Columns follow the order of the view, after RTYPE, which is added whatever the view holds. A
// view name that is not in kColumns adds no column and gives no message.
void distGrid::SetupColumns(VIEW_RECORD& view) {
  DisplayPanels(0);
  std::strncpy(cb_->name, "distribution", ZG_NAME_LEN);
  // Without a ledger or job context the file number is 0, the same value the table gives to
  // columns with no linked file.
  const short gl_file = gl_ ? gl_->master_file : 0;
  const short jc_file = jc_ ? jc_->master_file : 0;
  info_->SetFieldRange(1, 2, 17);
  const short activity = entry_->activity_file, transaction = entry_->transaction_file;
  arComboItemFilter filter = nullptr;
  GetColumnItemFilter("RTYPE", &filter);
  AddFileColumn(activity, 3, "RTYPE", 1000, 0, 0, -1, filter, 0, 0, 0);
  struct FromView {
    const char* name;
    short file, record_type;
    const char* bound;
    short column_id, linked_file, linked_type;
    // True for columns whose field is also registered with the info panel, ahead of adding the
    // column.
    bool panel_item;
  };
  // name is what the view calls the column and bound is the field it edits. The tax links use
  // record type 2 for the group and 1 for the tax, the same types ValidateTaxCode reads.
  const FromView kColumns[] = {
      {"TCNTRTI", transaction, 1, "TCNTRTI", 1002, 0, 0, true},
      {"TJOB", transaction, 1, "TJOB", 1003, jc_file, 1, true},
      {"TEXTRA", transaction, 1, "TEXTRA", 1004, jc_file, 2, true},
      {"TPHASE", transaction, 1, "TPHASE", 1005, jc_file, 3, true},
      {"TCAT", transaction, 1, "TCAT", 1006, jc_file, 4, true},
      {"TTAXGP", transaction, 1, "TTAXGP", 1022, tax_file_, 2, true},
      {"TTAXID", transaction, 1, "TTAXID", 1007, tax_file_, 1, true},
      {"TCA", transaction, 1, "TCA", 1011, gl_file, 1, true},
      {"TCA2", transaction, 1, "TCA2", 1012, gl_file, 1, true},
      {"TDA", transaction, 1, "TDA", 1017, gl_file, 1, true},
      {"TTAXEX", transaction, 1, "TTAXEX", 1023, 0, 0, false},
      {"TTAXABL", transaction, 1, "TTAXABL", 1025, 0, 0, false},
      {"TVEND", transaction, 1, "TVEND", 1008, 0, 0, false},
      {"TAPINV", transaction, 1, "TAPINV", 1009, 0, 0, false},
      {"TAPID", transaction, 1, "TAPID", 1010, 0, 0, false},
      {"TADATE", transaction, 1, "TADATE", 1016, 0, 0, false},
      {"PAMT", transaction, 1, "TAMT", 1014, 0, 0, false},
      {"TAMT", transaction, 1, "TAMT", 1014, 0, 0, false},
      {"RUNTBIL", activity, 3, "RUNTBIL", 1015, 0, 0, false},
      {"ARETHLD", activity, 2, "ARETHLD", 1018, 0, 0, false},
      {"ARETBLD", activity, 2, "ARETBLD", 1019, 0, 0, false},
  };
  // The view keeps the position of the walk itself, so the walk starts by resetting it.
  view.ResetColumnCursor();
  while (view.NextColumn(true)) {
    const std::string& name = view.GetCurrentColumnName();
    // Cleared for each column so that a filter found for one cannot carry over to the next.
    filter = nullptr;
    GetColumnItemFilter(name.c_str(), &filter);
    for (const FromView& c : kColumns) {
      if (name != c.name) continue;
      if (c.panel_item) info_->AddFileField(c.file, c.bound, 0);
      AddFileColumn(c.file, c.record_type, c.bound, c.column_id, c.linked_file, c.linked_type, -1, filter, 0, 0, 0);
      break;
    }
  }
}

// Starts the grid again from the first line. Whatever is in the work line is dropped, so an edit
// that has not gone through WriteRow is lost.
void distGrid::ResetLines() {
  if (Cursor()) SetCursor(ar_first_line(Cursor()));
  FreeWorkLine();
  ResetPositions();
  xw_start_wait("");
  ResetGrid();
  FillGrid();
  if (cb_->append_line) {
    ReadNext();
    // The line to be appended starts blank, whatever ReadNext left in the work line.
    if (work_) std::memset(static_cast<void*>(work_), 0, sizeof *work_);
  }
  // With no line and no appending there is no row in which a field could be active.
  if (Cursor() || cb_->append_line) SetActiveField();
  xw_stop_wait();
}

void distGrid::RestoreLineState() { FreeWorkLine(); }

// --- loading and storing lines -------------------------------------------------------------

short distGrid::ColumnIndex(short column) const {
  const c3GridColumn* c = Column(column);
  // The code comes from the bound field and not from the position, so a view may place its columns
  // in any order.
  if (c)
    for (const Catalogued& entry : kCatalogue)
      if (std::strcmp(entry.name, c->bound_field) == 0) return entry.code;
  Programmer("ColumnIndex");
  return 0;
}

// Gives the column that shows a code, or 0 when none does; columns count from 1, so 0 is free for
// this.
short distGrid::ColumnOfField(short code) {
  // Filled at the first call, so the columns must be set up before it. If two columns share a
  // code, emplace keeps the first.
  if (field_columns_.empty())
    for (short c = 1; c <= cb_->column_count; ++c) field_columns_.emplace(ColumnIndex(c), c);
  const auto it = field_columns_.find(code);
  return it == field_columns_.end() ? 0 : it->second;
}

// The row shows a copy of the line, so edits do not reach the list before WriteRow. Without a
// current line the row is loaded from a zeroed one.
void distGrid::SpecialLoadRow() {
  if (!work_) work_ = NewLine();
  if (Cursor()) std::memcpy(static_cast<void*>(work_), Cursor(), sizeof *work_);
  else std::memset(static_cast<void*>(work_), 0, sizeof *work_);
  for (short c = 1; c <= cb_->column_count; ++c) {
    const LineField f = FieldOf(*work_, ColumnIndex(c));
    if (!Known(f)) {
      Programmer("SpecialLoadRow");
      continue;
    }
    x_value_def value{};
    if (f.whole) value.number = *f.whole;
    // A text that fills its whole width has no terminating byte, hence the bounded length.
    if (f.text) x_set_alpha(value, std::string(f.text, strnlen(f.text, f.width)));
    if (f.number) value.number = *f.number;
    if (f.date) value.date = *f.date;
    PutRowField(c, value);
  }
}

void distGrid::FillTranDef(double /*amount1*/, double /*amount2*/) {
  if (work_) {
    // These four are cleared whether or not they have a column; those in the next list only when
    // they have one. A hidden field there keeps the line's value: without a TJOB column, the job
    // of a loaded line survives the edit.
    for (short code : {DG_AMOUNT_TYPE, DG_OUTSTANDING, DG_AMOUNT, DG_OUTSTANDING_RETAINAGE})
      Clear(FieldOf(*work_, code));
    for (short code : {DG_RETAINAGE, DG_CONTRACT, DG_CONTRACT_ITEM, DG_JOB, DG_EXTRA, DG_COST_CODE, DG_CATEGORY, DG_TAX,
                       DG_VENDOR, DG_VENDOR_INVOICE, DG_VENDOR_INVOICE_NUMBER, DG_CREDIT_ACCOUNT,
                       DG_CASH_CREDIT_ACCOUNT, DG_UNITS, DG_DEBIT_ACCOUNT})
      if (ColumnOfField(code)) Clear(FieldOf(*work_, code));
  } else {
    work_ = NewLine();
  }
  for (short c = 1; c <= cb_->column_count; ++c) {
    const LineField f = FieldOf(*work_, ColumnIndex(c));
    if (!Known(f)) {
      Programmer("FillTranDef");
      continue;
    }
    x_value_def value{};
    GetRowField(c, &value);
    // The cell holds a double; any fraction is dropped.
    if (f.whole) *f.whole = static_cast<short>(value.number);
    if (f.text) {
      std::memset(f.text, 0, f.width);
      // Together with the clearing before it, the width less one keeps the text terminated: a
      // field of 11 bytes takes at most 10 characters.
      std::strncpy(f.text, value.alpha, f.width - 1);
    }
    if (f.number) *f.number = value.number;
    if (f.date) *f.date = value.date;
  }
  CompleteTranDef();
}

// Returns 0 and changes nothing when there is no activity or no work line.
short distGrid::WriteRow() {
  arActivityNode* activity = Activity();
  if (!activity || !work_) return 0;
  const bool new_line = cb_->new_line != 0;
  // Only an unchanged line gets a new state. A line added earlier and edited again stays
  // AR_LINE_ADDED, which DeleteRow relies on to tell whether it must be kept.
  if (work_->state == AR_LINE_UNCHANGED) work_->state = new_line ? AR_LINE_ADDED : AR_LINE_CHANGED;
  if (activity->state == AR_NODE_UNCHANGED) activity->state = AR_NODE_CHANGED;
  arTransactionNode* line = work_;
  LinkRow(line, new_line);
  // LinkRow has been given the work line itself, so the grid must let go of it. A new line just
  // leaves work_ null; after a change work_ becomes a fresh copy, and later edits or FreeWorkLine
  // cannot touch the linked line.
  if (new_line) {
    work_ = nullptr;
  } else {
    work_ = NewLine();
    std::memcpy(static_cast<void*>(work_), line, sizeof *work_);
  }
  return 1;
}

short distGrid::DeleteRow(short by_user) {
  arActivityNode* activity = Activity();
  arTransactionNode* line = Cursor();
  if (!activity || !line) return 0;
  // Comes first because keeping the line overwrites its own links.
  UnlinkRow(line);
  // A line the user deletes is kept on the activity unless it was added and never left that state.
  // With by_user zero the line is freed whatever its state, and the activity is not marked.
  if (by_user && line->state != AR_LINE_ADDED) {
    // second_lines points at the line deleted last, and the chain runs back through previous.
    // After deleting A and then B, second_lines is B, B's previous is A and A's next is B.
    line->previous = activity->second_lines;
    line->next = nullptr;
    if (activity->second_lines) activity->second_lines->next = line;
    activity->second_lines = line;
    activity->state = AR_NODE_CHANGED;
  } else {
    x_free(line);
  }
  return 1;
}

// --- the window ----------------------------------------------------------------------------

short distGrid::AfterFieldChange(short column, short /*how*/) {
  const c3GridColumn* c = Column(column);
  if (c) UpdateInfoPanel(column, c->bound_field, 1);
  return 1;
}

void distGrid::DrawExtraButtons() {
  const short buttons = cb_->button_window;
  xw_clr_button(buttons, C3_BUTTON_AUTOSET);
  // While a line is being edited, Finish and Cancel are left as they are. Otherwise Finish is
  // offered once rows have been accepted, and Cancel before that.
  if (!cb_->line_in_edit) {
    if (cb_->rows_accepted) {
      xw_draw_button(buttons, C3_BUTTON_FINISH, "~Finish Distributions", 0, 0, XW_BUTTON_DEFAULT);
    } else {
      xw_clr_button(buttons, C3_BUTTON_FINISH);
      xw_draw_button(buttons, C3_BUTTON_CANCEL, "Cancel", 0, 0, 0);
    }
  }
  if (!cb_->append_line) xw_disable_button(buttons, C3_BUTTON_DELETE);
}

void distGrid::OnWindowChange(short /*window*/, short other, short /*type*/, short id, long /*a5*/, long /*a6*/) {
  if (id != 0 && zg_other_grid_window(cb_->grid, other)) ResetGrid();
}

// Checks a tax code when tax is true, otherwise a tax group. Returns 1 when the code is accepted
// or there is nothing to check, and 0 when it is refused or the tax's fields cannot be loaded.
short distGrid::ValidateTaxCode(short linked_file, short window, short field, bool tax, short amount_type,
                                bool tax_retainage, arTaxRecordFields& fields) {
  // Done ahead of the early return, so that emptying the group also removes the state of the
  // former one.
  if (!tax) fields.TSTATE[0] = '\0';
  x_value_def value{};
  xw_get_field(window, field, &value);
  // No check is made without a tax file or with an empty field. A tax code is also let through
  // unchecked when it has no linked file or the line's amount type is neither of the two tax
  // types.
  if (tax_file_ <= 0 || !value.alpha[0] ||
      (tax && (!linked_file || (amount_type != AR_AMOUNT_TAX && amount_type != AR_AMOUNT_TAX_RETAINAGE_BILLED))))
    return 1;
  txRequest request{application_id_, tax_file_, {}};
  ar_put_text(request.code, value.alpha);
  const short record_type = tax ? 1 : 2;
  if (!((tax ? TX_VALID_TAX(&request, window, field, 1) : TX_VALID_TAX_GROUP(&request, window, field, 1)) & TX_VALID))
    return 0;
  // The record found is the module's: its own spelling goes into the cell and the field.
  x_value_def found{};
  xio_get_field(tax_file_, record_type, xio_num(tax_file_, 2, record_type, tax ? "TAX" : "GROUP"), &found);
  xw_put_field(window, field, &found);
  PutGridField(CurrentColumn(), found);
  if (tax) return ar_load_tax_fields(tax_file_, tax_retainage, fields) ? 1 : 0;
  x_value_def state{};
  // Read from the group record still in the tax file's buffer, so no other read of that record
  // type may come between the check and this line.
  xio_get_field(tax_file_, 2, xio_num(tax_file_, 2, 2, "GSTATE"), &state);
  ar_put_text(fields.TSTATE, state.alpha);
  return 1;
}

void distGrid::TellOwnerFocusLeft(short window, short other, short type, short id, long a5, long a6) {
  // The same test as in OnWindowChange, but the button window is told instead of the grid being
  // reset.
  if (id != 0 && zg_other_grid_window(cb_->grid, other))
    xw_send_message(cb_->button_window, AR_MSG_LEFT_DISTRIBUTIONS, window, type, id, a5, a6);
}

// Reads the tax by its code and so replaces the current type 1 record of the tax file; a caller
// that still needs fields of the former record must take them first.
std::string distGrid::TaxDescription(const char* tax) {
  x_value_def value{};
  xio_clr_record(tax_file_, 1);
  // Only the first six characters form the key: "ABCDEFGH" is looked up as "ABCDEF".
  x_set_alpha(value, std::string(tax).substr(0, 6));
  xio_put_field(tax_file_, 1, xio_num(tax_file_, 2, 1, "TAX"), &value);
  if (xio_rd_record(tax_file_, 1, 0, 0) == XIO_OK) {
    xio_get_field(tax_file_, 1, xio_num(tax_file_, 2, 1, "TDESC"), &value);
    return value.alpha;
  }
  std::string term = xk_description(36, 0);
  // The cast matters because toupper is undefined for negative char values. A term "abc" gives
  // "Abc not found".
  if (!term.empty()) term[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(term[0])));
  return term + " not found";
}

void distGrid::UpdateInfoPanel(short column, const char* field_name, short from_screen) {
  const x_value_def value = ColumnValue(column, from_screen);
  // The first letter of the field name is skipped and case is ignored, so TTAXID matches whatever
  // prefix letter it carries.
  if (value.alpha[0] && tax_file_ && strcasecmp(field_name + 1, "TAXID") == 0) {
    x_value_def description{};
    x_set_alpha(description, TaxDescription(value.alpha));
    info_->SetFieldValue(field_name, description);
  }
  // Runs for the tax column too, after its description has been set.
  arGrid::UpdateInfoPanel(column, field_name, from_screen);
}

void distGrid::SetFieldOutput(short code, short output) {
  // A field the view does not show has column 0 and is passed over silently.
  if (const short column = ColumnOfField(code)) zg_set_output(cb_, column, column, output);
}

void distGrid::SetDistributionsTitle() { xw_chg_title(cb_->button_window, nullptr, "Distributions"); }

void distGrid::PutEditListInfo() {
  const auto* list = static_cast<const zp_print_file_def*>(distribution_edit_list_);
  if (!list) return;
  // Room for the three keys of the activity and the contract item; a further put would run past
  // the end. The zeroed entries keep the copied values terminated.
  std::array<zp_info_key, 4> keys{};
  short count = 0;
  auto put = [&]<size_t N>(short term, const char (&value)[N]) {
    zp_info_key& key = keys[static_cast<size_t>(count++)];
    std::memcpy(key.value, value, std::min(strnlen(value, N), sizeof key.value - 1));
    key.term = term;
    key.shown = 1;
  };
  if (const arActivityNode* node = Activity()) {
    put(300, node->ACUST);
    put(306, node->AINV);
    put(303, node->ACNTRT);
  } else {
    // Only one place is skipped, not three: without an activity the item becomes the second key
    // and count is 2, against 4 with both.
    ++count;  // the activity's place stays empty
  }
  if (work_ && work_->TCNTRTI[0]) put(304, work_->TCNTRTI);
  wklRCString text;
  zp_put_info(list->handle, 1, keys.data(), count, text.Get(10331));
}

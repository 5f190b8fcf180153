/*
 * Ties the grid toolkit's control block to a c3Grid object and to the rows and columns it owns.
 * Window messages and numbered callbacks arrive in static functions, which find the object through
 * a stored pointer and pass the call to its methods. Set-up has an order: the constructor makes
 * the control block, DisplayPanels the windows and the grid, then columns are added, InitNotes
 * reads those columns, and DisplayGrid and FillGrid show the result. A list column's cells hold
 * positions in its list, while the Get and Put field methods deal in item numbers; AsItem and
 * AsPosition convert between the two.
 */
#include "entry/grid.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/framework/task.h"
#include "platform/base/fatal.h"
#include "platform/io/io.h"
#include "platform/print/print_file.h"
#include "platform/text/format.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace {

// strncpy leaves no terminator when the text fills the buffer, so the last byte is set by hand;
// longer text is cut and null becomes empty.
void CopyName(char* to, const char* from, size_t size) {
  std::strncpy(to, from ? from : "", size - 1);
  to[size - 1] = '\0';
}

short Procedure(short window, short message, short field, short type, short id, long a5, long a6) {
  auto* grid = static_cast<c3Grid*>(xw_get_data(window));
  return grid ? grid->OnWindowMessage(window, message, field, type, id, a5, a6) : 1;
}

}  // namespace

// --- the row store -------------------------------------------------------------------------

void c3GridRow::CopyCells(const c3GridRow& from) {
  // The links are left alone, so a copy stays outside the list its source belongs to. Attachments
  // are duplicated because each row owns its own.
  cells = from.cells;
  is_new = from.is_new;
  changed = from.changed;
  attachments = from.attachments ? std::make_unique<qvioAttachments>(*from.attachments) : nullptr;
}

void c3GridPages::Free() {
  // The exchange moves row on to its successor before the old row is deleted, so next is never
  // read from freed memory.
  auto free_list = [](c3GridRow* row) {
    while (row) delete std::exchange(row, row->next);
  };
  free_list(head);
  free_list(removed);
  // The pending row and the line copy are not linked into either list, so they are deleted apart.
  // The current and saved pointers own nothing and are only cleared.
  delete pending;
  delete line_copy;
  head = current = pending = line_copy = removed = nullptr;
  saved.fill(nullptr);
  saved_line_in_edit = 0;
  past_end = false;
}

c3GridRow* c3GridPages::Last() const {
  c3GridRow* row = head;
  while (row && row->next) row = row->next;
  return row;
}

// The pending row's previous pointer alone marks its place: with rows A and C, a pending B whose
// previous is A gives A, B, C. Taking the row out of pending hands its ownership to the list, and
// a second call finds nothing to link.
void c3GridPages::LinkPending() {
  c3GridRow* row = std::exchange(pending, nullptr);
  if (!row) return;
  if (c3GridRow* before = row->previous) {
    row->next = before->next;
    if (row->next) row->next->previous = row;
    before->next = row;
  } else {
    // No row before it means the pending row becomes the first, also in an empty list.
    row->next = head;
    if (head) head->previous = row;
    head = row;
  }
}

// Moves the row to the removed list, which keeps it until Free. The current pointer is not
// touched, so a caller that removes the current row has to move it.
void c3GridPages::Remove(c3GridRow* row) {
  if (row->previous) row->previous->next = row->next;
  if (row->next) row->next->previous = row->previous;
  if (head == row) head = row->next;
  // A pending row waiting behind the removed one is tied to the row before it; otherwise
  // LinkPending would link it behind a row that has left the list.
  if (pending && pending->previous == row) pending->previous = row->previous;
  for (c3GridRow*& slot : saved)
    if (slot == row) slot = nullptr;
  row->previous = nullptr;
  // The next pointer now chains the removed rows, so this has to follow the unlinking above, which
  // still needs the old value.
  row->next = removed;
  removed = row;
}

// --- columns -------------------------------------------------------------------------------

std::string c3GridColumn::Heading() const {
  std::string heading = def.heading1;
  // FieldColumnDef drops the blank at which it splits a description, and this puts one back.
  if (def.heading2[0]) heading += std::string(" ") + def.heading2;
  return heading;
}

x_value_def c3GridColumn::AsItem(x_value_def cell) const {
  // Position 0 means no choice and passes through unconverted.
  if (list && cell.number != 0) cell.number = list->PositionToItem(static_cast<short>(cell.number));
  return cell;
}

x_value_def c3GridColumn::AsPosition(x_value_def value) const {
  if (list && value.number != 0) {
    const short position = list->ItemToPosition(static_cast<short>(value.number));
    // An item that is not in the list shows as the column's default, so storing the cell again
    // writes the default item and not the old one.
    value.number = position == -1 ? default_position : position;
  }
  return value;
}

// The cell is converted first, so the record receives the item number and not the list position.
short c3GridColumn::PutIntoRecord(const x_value_def& cell) const {
  const x_value_def value = AsItem(cell);
  return xio_put_field(bound_file, bound_record_type, xio_num(bound_file, 2, bound_record_type, bound_field), &value);
}

// --- the callback table --------------------------------------------------------------------

struct c3GridCallbacks {
  // The toolkit's table holds plain function pointers that are not told their slot, so each slot
  // gets its own instance of this template with the slot fixed in it. Arguments a method does not
  // need are dropped.
  template <short Slot>
  static short Call(void* owner, short a, short b) {
    auto* g = static_cast<c3Grid*>(owner);
    switch (Slot) {
      case ZG_FIELD_EXIT: return g->OnFieldExit(a, b);
      case ZG_NEW_ROW: return g->OnNewRow(a);
      case ZG_DELETE_ROW: return g->OnDeleteRow();
      case ZG_DISPLAY_ROW: return g->DisplayRow();
      case ZG_RETURN_FOCUS: return g->OnReturnFocus(a, b);
      case ZG_FIRST_ROW: return g->OnFirstRow();
      case ZG_LAST_ROW: return g->OnLastRow();
      case ZG_LIST: return g->ListField();
      case ZG_LOAD_ROW: return g->OnLoadRow();
      case ZG_HAS_PENDING_LINE: return g->OnHasPendingLine();
      case ZG_NEXT_ROW: return g->OnNextRow();
      case ZG_PREVIOUS_ROW: return g->OnPreviousRow();
      case ZG_APPEND_ROW: return g->OnAppendRow();
      case ZG_RESTORE_POSITION: return g->OnRestorePosition(a);
      case ZG_LEAVE_LINE: return g->OnLeaveLine();
      case ZG_SAVE_POSITION: return g->OnSavePosition();
      case ZG_DISCARD_POSITION: return g->OnDiscardPosition(a);
      case ZG_NOTE_ENTRY_IS_ROW: return g->IsRowNoteEntry(a);
      case ZG_NOTE_ENTRY_CHECK: return g->OnNoteEntryCheck(a);
      case ZG_NOTE_ENTRY_KEY: return g->OnNoteEntryKey(a);
      default: return 0;
    }
  }

  // Index and template argument have to name the same slot. A new callback needs a line here and a
  // case in Call; without the case it would answer 0.
  static void Register(zg_control_block* cb) {
    cb->callbacks[ZG_FIELD_EXIT] = &Call<ZG_FIELD_EXIT>;
    cb->callbacks[ZG_NEW_ROW] = &Call<ZG_NEW_ROW>;
    cb->callbacks[ZG_DELETE_ROW] = &Call<ZG_DELETE_ROW>;
    cb->callbacks[ZG_DISPLAY_ROW] = &Call<ZG_DISPLAY_ROW>;
    cb->callbacks[ZG_RETURN_FOCUS] = &Call<ZG_RETURN_FOCUS>;
    cb->callbacks[ZG_FIRST_ROW] = &Call<ZG_FIRST_ROW>;
    cb->callbacks[ZG_LAST_ROW] = &Call<ZG_LAST_ROW>;
    cb->callbacks[ZG_LIST] = &Call<ZG_LIST>;
    cb->callbacks[ZG_LOAD_ROW] = &Call<ZG_LOAD_ROW>;
    cb->callbacks[ZG_HAS_PENDING_LINE] = &Call<ZG_HAS_PENDING_LINE>;
    cb->callbacks[ZG_NEXT_ROW] = &Call<ZG_NEXT_ROW>;
    cb->callbacks[ZG_PREVIOUS_ROW] = &Call<ZG_PREVIOUS_ROW>;
    cb->callbacks[ZG_APPEND_ROW] = &Call<ZG_APPEND_ROW>;
    cb->callbacks[ZG_RESTORE_POSITION] = &Call<ZG_RESTORE_POSITION>;
    cb->callbacks[ZG_LEAVE_LINE] = &Call<ZG_LEAVE_LINE>;
    cb->callbacks[ZG_SAVE_POSITION] = &Call<ZG_SAVE_POSITION>;
    cb->callbacks[ZG_DISCARD_POSITION] = &Call<ZG_DISCARD_POSITION>;
    cb->callbacks[ZG_NOTE_ENTRY_IS_ROW] = &Call<ZG_NOTE_ENTRY_IS_ROW>;
    cb->callbacks[ZG_NOTE_ENTRY_CHECK] = &Call<ZG_NOTE_ENTRY_CHECK>;
    cb->callbacks[ZG_NOTE_ENTRY_KEY] = &Call<ZG_NOTE_ENTRY_KEY>;
  }
};

// --- construction and set-up ---------------------------------------------------------------

c3Grid::c3Grid(short application_id, short storage_mode, short screen, short button_window, const char* library,
               const char* header_panel, const char* grid_panel, short grid_option, void* edit_list)
    : storage_mode_(storage_mode),
      application_id_(application_id),
      screen_(screen),
      grid_option_(grid_option),
      edit_list_(edit_list) {
  // The names are copied because DisplayPanels uses them later, when the caller's strings may be
  // gone.
  CopyName(library_, library, sizeof library_);
  CopyName(header_panel_, header_panel, sizeof header_panel_);
  CopyName(grid_panel_, grid_panel, sizeof grid_panel_);
  zg_initialize(&cb_);
  cb_->owner = this;
  cb_->button_window = button_window;
  c3GridCallbacks::Register(cb_);
  cb_->column_count = 0;
}

// The panels outlive the control block here, and a panel is closed only while its data still
// points to this grid, so a window that now holds other data is left alone.
c3Grid::~c3Grid() {
  if (!MemoryMode() && EditList()) zp_free_detail_items(EditList());
  // Skipped when TerminateGrid has already ended the control block.
  if (!terminated_) zg_terminate_grid(&cb_);
  // Without a control block the panels' procedure passes every message on.
  for (short window : panels_)
    if (window && xw_get_data(window) == this) xw_cls_window(window);
  pages_.Free();
  for (c3GridColumn*& column : columns_) delete std::exchange(column, nullptr);
}

// Ends the control block ahead of the destructor; the flag keeps the destructor from ending it
// again. Methods that use the block must not be called afterwards.
short c3Grid::TerminateGrid() {
  zg_terminate_grid(&cb_);
  terminated_ = 1;
  return 1;
}

void c3Grid::DisplayPanels(short height_change) {
  if (header_panel_[0])
    cb_->header_window = xw_display_panel(screen_, library_, header_panel_, application_id_, Procedure, this);
  cb_->grid_window = xw_display_panel(screen_, library_, grid_panel_, application_id_, Procedure, this);
  // The whole definition is read and written back so that only the height changes.
  if (height_change != 0) {
    xw_window_def def{};
    xw_get_window_def(cb_->grid_window, &def);
    def.height = static_cast<short>(def.height + height_change);
    xw_chg_window(cb_->grid_window, &def);
  }
  // The object keeps its own window numbers because the destructor needs them after the control
  // block is gone.
  panels_ = {cb_->header_window, cb_->grid_window};
  cb_->grid = xg_initialize(cb_->button_window, cb_->header_window, cb_->grid_window, grid_option_, 1);
  delete_result_ = 0;
}

// Builds a column's type, headings and widths from the file's field definition. An unknown field
// is logged and answers false, with def and field_def left as they were.
bool c3Grid::FieldColumnDef(short file, short record_type, const char* field_name, xg_column_def* def,
                            xio_fld_def* field_def) const {
  const short field = xio_num(file, 2, record_type, field_name);
  xio_fld_def fld{};
  if (field <= 0 || xio_get_fld_def(file, field, &fld) != XIO_OK) {
    x_log("GRID", "no field " + std::string(field_name) + " in record type " + std::to_string(record_type));
    return false;
  }
  *def = xg_column_def{};
  switch (fld.type) {
    case XIO_CURRENCY: def->value_type = XG_AMOUNT; break;
    case XIO_NUMBER:
    case XIO_RATE: def->value_type = XG_DOUBLE; break;
    case XIO_SHORT:
    case XIO_LONG:
    case XIO_BOOL: def->value_type = XG_SHORT; break;
    case XIO_DATE: def->value_type = XG_DATE; break;
    case XIO_TEXT: def->value_type = XG_TEXT; break;
    case XIO_CHOICE: def->value_type = XG_LIST; break;
    default: def->value_type = XG_ALPHA; break;
  }
  def->decimals = fld.decimals;
  def->format_code = fld.format;
  // Headings from the field's description: one line in style 1, else split in two.
  const std::string description = fld.description;
  if (grid_option_ == 1 || description.size() <= XG_HEADING_LEN) {
    CopyName(def->heading1, description.c_str(), sizeof def->heading1);
  } else {
    // The search starts at the limit itself, so a blank just past a full first line still counts.
    // If the limit were 12, "Outstanding Units" would be cut at its blank, index 11, into
    // "Outstanding" and "Units". With no blank in reach the word is cut at the limit.
    size_t cut = description.rfind(' ', XG_HEADING_LEN);
    if (cut == std::string::npos) cut = XG_HEADING_LEN;
    CopyName(def->heading1, description.substr(0, cut).c_str(), sizeof def->heading1);
    // The blank at the cut is skipped, so the second line does not start with it.
    CopyName(def->heading2, description.substr(cut + (description[cut] == ' ' ? 1 : 0)).c_str(),
             sizeof def->heading2);
  }
  short width = fld.length;
  // A formatted value can be wider than the stored one, so the section widths are added up and the
  // larger total wins.
  if (fld.format != 0 && xk_multi_section(fld.format)) {
    short formatted = 0;
    for (short section = 1; section <= 9; ++section)
      formatted = static_cast<short>(formatted + xk_width(fld.format, section));
    if (formatted > width) width = formatted;
  }
  // A length of 9 becomes 9 + 3 + 1 = 13, enough for nine digits with two group separators and a
  // sign.
  if (def->value_type == XG_AMOUNT || def->value_type == XG_DOUBLE) width = static_cast<short>(width + width / 3 + 1);
  // Ten characters hold a date with a four-digit year and two separators.
  if (def->value_type == XG_DATE && width < 10) width = 10;
  if (width <= 0) width = 10;
  def->display_width = width;
  def->heading_width = static_cast<short>(std::max(std::strlen(def->heading1), std::strlen(def->heading2)));
  if (field_def) *field_def = fld;
  return true;
}

// Answers the new column's number, or 0 when the field is unknown or the column is refused.
short c3Grid::AddFileColumn(short file, short record_type, const char* field_name, short column_id, short linked_file,
                            short linked_record_type, short option_a, arComboItemFilter filter, short option_b,
                            short option_c, short no_entry) {
  xg_column_def def{};
  xio_fld_def fld{};
  if (!FieldColumnDef(file, record_type, field_name, &def, &fld)) return 0;
  def.column_id = column_id;
  def.option_a = option_a;
  def.option_b = option_b;
  def.option_c = option_c;
  def.no_entry = no_entry;
  const short number = AddColumn(file, record_type, def, field_name, linked_file, linked_record_type);
  if (!number) return 0;
  c3GridColumn& column = *columns_[static_cast<size_t>(number)];
  column.key = fld.key;
  // The list needs the column's window, so it can be made only after AddColumn has placed the
  // column.
  if (def.value_type == XG_LIST) {
    column.list = std::make_unique<ComboFld>(file, xio_num(file, 2, record_type, field_name),
                                             xg_column_window(cb_->grid, number), 0, filter, 0);
    column.list->FillList();
    // An initial item missing from the list gives -1, which is raised to 0, no choice.
    column.default_position = std::max<short>(0, column.list->ItemToPosition(static_cast<short>(fld.initial.number)));
  }
  return number;
}

// Columns are numbered from 1, and the number advances only on success, so a refused column leaves
// no gap.
short c3Grid::AddColumn(short file, short record_type, const xg_column_def& def, const char* field_name,
                        short linked_file, short linked_record_type) {
  if (next_column_ > XG_MAX_COLUMNS) return 0;
  auto* column = new c3GridColumn;
  column->number = next_column_;
  column->def = def;
  column->linked_file = linked_file;
  column->linked_record_type = linked_record_type;
  column->bound_file = file;
  column->bound_record_type = record_type;
  CopyName(column->bound_field, field_name, sizeof column->bound_field);
  // With a header panel, the first column goes there even when its definition does not ask for it.
  column->def.header_column = static_cast<short>(def.header_column || (column->number == 1 && cb_->header_window));
  if (xg_ins_column(cb_->grid, &column->def) == 0) {
    delete column;
    return 0;
  }
  // From here the array owns the column, and the destructor deletes it.
  columns_[static_cast<size_t>(next_column_)] = column;
  cb_->column_count = next_column_;
  return next_column_++;
}

// Ignores case and answers the first match when two columns show the same field.
short c3Grid::FindColumnByFieldName(const char* name) const {
  for (short c = 1; c <= cb_->column_count; ++c)
    if (strcasecmp(columns_[static_cast<size_t>(c)]->bound_field, name) == 0) return c;
  return 0;
}

void c3Grid::InitNotes(short note_code1, short note_code2, short own_file, short own_record_type,
                       const char* own_label) {
  zg_notes_def& notes = cb_->notes;
  // Starting from an empty definition drops the entries of an earlier call.
  notes = zg_notes_def{};
  notes.application_id = application_id_;
  notes.note_code1 = note_code1;
  notes.note_code2 = note_code2;
  notes.kind = 15;
  auto label = [](zg_note_entry& entry, const std::string& text) {
    CopyName(entry.label, text.c_str(), sizeof entry.label);
  };
  // Entry 0 is the row's own, left empty when the rows keep no notes of their own.
  short last = 0;
  if (own_file) {
    zg_note_entry& own = notes.entries[0];
    own.linked_file = own_file;
    own.linked_record_type = own_record_type;
    label(own, own_label ? own_label : "");
  }
  // Linked columns take entries from 1 on, even when entry 0 stays empty. The test on last + 1
  // stops before the table is full, and further columns then get no entry.
  for (short c = 1; c <= cb_->column_count && last + 1 < ZG_MAX_NOTE_ENTRIES; ++c) {
    const c3GridColumn& column = *columns_[static_cast<size_t>(c)];
    xio_rec_def record{};
    // A column gets an entry only if it has a format code and links to a record type that keeps
    // notes.
    if (!column.def.format_code || !column.linked_file || !column.linked_record_type ||
        xio_get_rec_def(column.linked_file, column.linked_record_type, &record) != XIO_OK || record.notes != 1)
      continue;
    zg_note_entry& entry = notes.entries[++last];
    entry.column = c;
    entry.linked_file = column.linked_file;
    entry.linked_record_type = column.linked_record_type;
    label(entry, column.Heading());
  }
  notes.last_entry = last;
  if (own_file || last > 0) notes.button_window = cb_->button_window;
}

// Null for a number outside the columns, which Format and Unformat take as nothing to do.
const c3GridColumn* c3Grid::Column(short column) const {
  return column > 0 && column <= cb_->column_count ? columns_[static_cast<size_t>(column)] : nullptr;
}

void c3Grid::DisplayGrid() {
  if (!MemoryMode() && edit_list_) AddDetailItems();
  xg_display_grid(cb_->grid);
  FillListCells(1);
}

// Refills each list column from from_line down to the last visible line; a start below that line
// does nothing.
void c3Grid::FillListCells(short from_line) {
  xg_grid_def d{};
  xg_get_def(cb_->grid, &d);
  for (short c = 1; c <= cb_->column_count; ++c)
    if (ComboFld* list = columns_[static_cast<size_t>(c)]->list.get())
      for (short line = from_line; line <= d.visible_rows; ++line)
        list->SetFieldAndRefill(xg_field_num(cb_->grid, line, c));
}

// Shows the end of the data: it goes to the last row, steps back by up to a screenful, then loads
// forward. With 10 visible lines and an append line, rows is 9, so it steps back at most 8 times
// and loads up to 9 rows. It does nothing when the list already has rows.
void c3Grid::FillGrid() {
  if (pages_.head) return;
  if (MemoryMode()) BeforeFill();
  if (OnLastRow()) {
    cb_->new_line = 0;
    xg_grid_def d{};
    xg_get_def(cb_->grid, &d);
    // One line is kept free for the new row added below.
    const short rows = static_cast<short>(d.visible_rows - (cb_->append_line ? 1 : 0));
    for (short back = 0; back < rows - 1 && OnPreviousRow(); ++back) {
    }
    zg_set_field_edits(cb_, ZG_EDIT_LOADED);
    do {
      xg_add_row(cb_->grid);
      OnLoadRow();
      DisplayRow();
    } while (OnNextRow());
    // The loop ends on a failed step forward, so the position is set on the last row again before
    // a new row is started.
    OnLastRow();
  }
  if (cb_->append_line) {
    xg_add_row(cb_->grid);
    OnNewRow(1);
    DisplayRow();
  }
  cb_->rows_accepted = 0;
  if (HasNotes()) {
    // The notes borrow the current row's attachments; the row still owns them.
    cb_->notes.attachments = pages_.current ? pages_.current->attachments.get() : nullptr;
    zg_set_notes(cb_->grid, cb_, 0, 0);
  }
  xg_find_first_column(cb_->grid, 1);
  zg_set_slider(cb_->grid_window);
}

// The row is appended with empty cells for the caller to fill, and the current row does not move.
// Because FillGrid returns at once when rows exist, a memory grid's rows have to be added from
// BeforeFill for it to show them.
c3GridRow* c3Grid::AddStoredRow() {
  auto* row = new c3GridRow;
  row->is_new = 0;
  if (c3GridRow* last = pages_.Last()) {
    last->next = row;
    row->previous = last;
  } else {
    pages_.head = row;
  }
  return row;
}

void c3Grid::SelectGrid() { xg_select_grid(cb_->grid_window); }
void c3Grid::SetActiveField() { xg_set_active_field(cb_->grid); }
void c3Grid::ResizeGrid(short rows) {
  if (!cb_->grid) return;
  xg_grid_def before{};
  xg_get_def(cb_->grid, &before);
  xg_resize_grid(cb_->grid, rows);
  // Only lines the grid gained have no lists yet.
  FillListCells(static_cast<short>(before.visible_rows + 1));
}

// --- cells ---------------------------------------------------------------------------------

x_value_def c3Grid::RowCell(short column) const {
  // Without a current row the answer is an empty value. A list column's cell comes back as a
  // position, unconverted.
  return pages_.current ? pages_.current->cells.at(static_cast<size_t>(column)) : x_value_def{};
}

void c3Grid::StoreGridCell(short column) {
  x_value_def v{};
  xg_get_field(cb_->grid, column, &v);
  // The row keeps the text without its format characters. List positions go in as they are, since
  // the row's cells hold positions too.
  Unformat(column, &v);
  if (pages_.current) pages_.current->cells.at(static_cast<size_t>(column)) = v;
}

void c3Grid::GetRowField(short column, x_value_def* value) const {
  *value = columns_.at(static_cast<size_t>(column))->AsItem(RowCell(column));
}

// Changes only the stored row, not the screen; without a current row the value is dropped.
void c3Grid::PutRowField(short column, const x_value_def& value) {
  if (pages_.current)
    pages_.current->cells.at(static_cast<size_t>(column)) = columns_.at(static_cast<size_t>(column))->AsPosition(value);
}

// Reads the line copy and not the current row; without a copy the value is empty.
void c3Grid::GetSavedRowField(short column, x_value_def* value) const {
  *value =
      pages_.line_copy
          ? columns_.at(static_cast<size_t>(column))->AsItem(pages_.line_copy->cells.at(static_cast<size_t>(column)))
          : x_value_def{};
}

void c3Grid::GetGridField(short column, x_value_def* value) const {
  xg_get_field(cb_->grid, column, value);
  *value = columns_.at(static_cast<size_t>(column))->AsItem(*value);
}

// Changes only the screen; StoreGridCell carries the value into the row.
void c3Grid::PutGridField(short column, const x_value_def& value) {
  const x_value_def cell = columns_.at(static_cast<size_t>(column))->AsPosition(value);
  xg_put_field(cb_->grid, column, &cell);
}

void c3Grid::Unformat(short column, x_value_def* value) const {
  const c3GridColumn* c = Column(column);
  // Only formats with several sections are handled, so other columns keep their value unchanged.
  if (!c || c->def.format_code == 0 || !xk_multi_section(c->def.format_code)) return;
  std::string text = value->alpha;
  xk_unformat_field(c->def.format_code, 0, &text);
  x_set_alpha(*value, text);
}

void c3Grid::Format(short column, x_value_def* value) const {
  const c3GridColumn* c = Column(column);
  if (!c || c->def.format_code == 0 || !xk_multi_section(c->def.format_code)) return;
  std::string text = value->alpha;
  xk_format_field(c->def.format_code, 0, &text);
  x_set_alpha(*value, text);
}

bool c3Grid::FieldEnterable(short window, short field) const {
  xw_field_def def{};
  // A field whose definition cannot be read counts as not enterable.
  return xw_get_field_def(window, field, &def) == XW_OK && !def.output_only && !def.protect;
}

// Asks the toolkit each time, so the answer follows the focus without a copy to keep in step.
short c3Grid::CurrentColumn() const {
  xg_grid_def d{};
  xg_get_def(cb_->grid, &d);
  return d.current_column;
}

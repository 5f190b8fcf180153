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

void CopyName(char* to, const char* from, size_t size) {
  std::strncpy(to, from ? from : "", size - 1);
  to[size - 1] = '\0';
}

// Copies a row's values, flags and notes, keeping the target's place in its list.
void CopyCells(c3GridRow& to, const c3GridRow& from) {
  to.cells = from.cells;
  to.is_new = from.is_new;
  to.changed = from.changed;
  to.attachments = from.attachments ? std::make_unique<qvioAttachments>(*from.attachments) : nullptr;
}

short Procedure(short window, short message, short field, short type, short id, long a5, long a6) {
  auto* grid = static_cast<c3Grid*>(xw_get_data(window));
  return grid ? grid->OnWindowMessage(window, message, field, type, id, a5, a6) : 1;
}

}  // namespace

// --- the row store -------------------------------------------------------------------------

void c3GridPages::Free() {
  auto free_list = [](c3GridRow* row) {
    while (row) delete std::exchange(row, row->next);
  };
  free_list(head);
  free_list(removed);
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

void c3GridPages::LinkPending() {
  c3GridRow* row = std::exchange(pending, nullptr);
  if (!row) return;
  if (c3GridRow* before = row->previous) {
    row->next = before->next;
    if (row->next) row->next->previous = row;
    before->next = row;
  } else {
    row->next = head;
    if (head) head->previous = row;
    head = row;
  }
}

void c3GridPages::Remove(c3GridRow* row) {
  if (row->previous) row->previous->next = row->next;
  if (row->next) row->next->previous = row->previous;
  if (head == row) head = row->next;
  if (pending && pending->previous == row) pending->previous = row->previous;
  for (c3GridRow*& slot : saved)
    if (slot == row) slot = nullptr;
  row->previous = nullptr;
  row->next = removed;
  removed = row;
}

// --- columns -------------------------------------------------------------------------------

std::string c3GridColumn::Heading() const {
  std::string heading = def.heading1;
  if (def.heading2[0]) heading += std::string(" ") + def.heading2;
  return heading;
}

x_value_def c3GridColumn::AsItem(x_value_def cell) const {
  if (list && cell.number != 0) cell.number = list->PositionToItem(static_cast<short>(cell.number));
  return cell;
}

x_value_def c3GridColumn::AsPosition(x_value_def value) const {
  if (list && value.number != 0) {
    const short position = list->ItemToPosition(static_cast<short>(value.number));
    value.number = position == -1 ? default_position : position;
  }
  return value;
}

short c3GridColumn::PutIntoRecord(const x_value_def& cell) const {
  const x_value_def value = AsItem(cell);
  return xio_put_field(bound_file, bound_record_type, xio_num(bound_file, 2, bound_record_type, bound_field), &value);
}

// --- the callback table --------------------------------------------------------------------

struct c3GridCallbacks {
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
  CopyName(library_, library, sizeof library_);
  CopyName(header_panel_, header_panel, sizeof header_panel_);
  CopyName(grid_panel_, grid_panel, sizeof grid_panel_);
  zg_initialize(&cb_);
  cb_->owner = this;
  cb_->button_window = button_window;
  c3GridCallbacks::Register(cb_);
  cb_->column_count = 0;
}

c3Grid::~c3Grid() {
  if (!MemoryMode() && EditList()) zp_free_detail_items(EditList());
  if (!terminated_) zg_terminate_grid(&cb_);
  // Without a control block the panels' procedure passes every message on.
  for (short window : panels_)
    if (window && xw_get_data(window) == this) xw_cls_window(window);
  pages_.Free();
  for (c3GridColumn*& column : columns_) delete std::exchange(column, nullptr);
}

short c3Grid::TerminateGrid() {
  zg_terminate_grid(&cb_);
  terminated_ = 1;
  return 1;
}

void c3Grid::DisplayPanels(short height_change) {
  if (header_panel_[0])
    cb_->header_window = xw_display_panel(screen_, library_, header_panel_, application_id_, Procedure, this);
  cb_->grid_window = xw_display_panel(screen_, library_, grid_panel_, application_id_, Procedure, this);
  if (height_change != 0) {
    xw_window_def def{};
    xw_get_window_def(cb_->grid_window, &def);
    def.height = static_cast<short>(def.height + height_change);
    xw_chg_window(cb_->grid_window, &def);
  }
  panels_ = {cb_->header_window, cb_->grid_window};
  cb_->grid = xg_initialize(cb_->button_window, cb_->header_window, cb_->grid_window, grid_option_, 1);
  delete_result_ = 0;
}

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
    size_t cut = description.rfind(' ', XG_HEADING_LEN);
    if (cut == std::string::npos) cut = XG_HEADING_LEN;
    CopyName(def->heading1, description.substr(0, cut).c_str(), sizeof def->heading1);
    CopyName(def->heading2, description.substr(cut + (description[cut] == ' ' ? 1 : 0)).c_str(),
             sizeof def->heading2);
  }
  short width = fld.length;
  if (fld.format != 0 && xk_multi_section(fld.format)) {
    short formatted = 0;
    for (short section = 1; section <= 9; ++section)
      formatted = static_cast<short>(formatted + xk_width(fld.format, section));
    if (formatted > width) width = formatted;
  }
  if (def->value_type == XG_AMOUNT || def->value_type == XG_DOUBLE) width = static_cast<short>(width + width / 3 + 1);
  if (def->value_type == XG_DATE && width < 10) width = 10;
  if (width <= 0) width = 10;
  def->display_width = width;
  def->heading_width = static_cast<short>(std::max(std::strlen(def->heading1), std::strlen(def->heading2)));
  if (field_def) *field_def = fld;
  return true;
}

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
  if (def.value_type == XG_LIST) {
    column.list = std::make_unique<ComboFld>(file, xio_num(file, 2, record_type, field_name),
                                             xg_column_window(cb_->grid, number), 0, filter, 0);
    column.list->FillList();
    column.default_position = std::max<short>(0, column.list->ItemToPosition(static_cast<short>(fld.initial.number)));
  }
  return number;
}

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
  column->def.header_column = static_cast<short>(def.header_column || (column->number == 1 && cb_->header_window));
  if (xg_ins_column(cb_->grid, &column->def) == 0) {
    delete column;
    return 0;
  }
  columns_[static_cast<size_t>(next_column_)] = column;
  cb_->column_count = next_column_;
  return next_column_++;
}

short c3Grid::FindColumnByFieldName(const char* name) const {
  for (short c = 1; c <= cb_->column_count; ++c)
    if (strcasecmp(columns_[static_cast<size_t>(c)]->bound_field, name) == 0) return c;
  return 0;
}

void c3Grid::InitNotes(short note_code1, short note_code2, short own_file, short own_record_type,
                       const char* own_label) {
  zg_notes_def& notes = cb_->notes;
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
  for (short c = 1; c <= cb_->column_count && last + 1 < ZG_MAX_NOTE_ENTRIES; ++c) {
    const c3GridColumn& column = *columns_[static_cast<size_t>(c)];
    xio_rec_def record{};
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

const c3GridColumn* c3Grid::Column(short column) const {
  return column > 0 && column <= cb_->column_count ? columns_[static_cast<size_t>(column)] : nullptr;
}

void c3Grid::DisplayGrid() {
  if (!MemoryMode() && edit_list_) AddDetailItems();
  xg_display_grid(cb_->grid);
  FillListCells(1);
}

void c3Grid::FillListCells(short from_line) {
  xg_grid_def d{};
  xg_get_def(cb_->grid, &d);
  for (short c = 1; c <= cb_->column_count; ++c)
    if (ComboFld* list = columns_[static_cast<size_t>(c)]->list.get())
      for (short line = from_line; line <= d.visible_rows; ++line)
        list->SetFieldAndRefill(xg_field_num(cb_->grid, line, c));
}

void c3Grid::FillGrid() {
  if (pages_.head) return;
  if (MemoryMode()) BeforeFill();
  if (OnLastRow()) {
    cb_->new_line = 0;
    xg_grid_def d{};
    xg_get_def(cb_->grid, &d);
    const short rows = static_cast<short>(d.visible_rows - (cb_->append_line ? 1 : 0));
    for (short back = 0; back < rows - 1 && OnPreviousRow(); ++back) {
    }
    zg_set_field_edits(cb_, ZG_EDIT_LOADED);
    do {
      xg_add_row(cb_->grid);
      OnLoadRow();
      DisplayRow();
    } while (OnNextRow());
    OnLastRow();
  }
  if (cb_->append_line) {
    xg_add_row(cb_->grid);
    OnNewRow(1);
    DisplayRow();
  }
  cb_->rows_accepted = 0;
  if (HasNotes()) {
    cb_->notes.attachments = pages_.current ? pages_.current->attachments.get() : nullptr;
    zg_set_notes(cb_->grid, cb_, 0, 0);
  }
  xg_find_first_column(cb_->grid, 1);
  zg_set_slider(cb_->grid_window);
}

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
  return pages_.current ? pages_.current->cells.at(static_cast<size_t>(column)) : x_value_def{};
}

void c3Grid::StoreGridCell(short column) {
  x_value_def v{};
  xg_get_field(cb_->grid, column, &v);
  Unformat(column, &v);
  if (pages_.current) pages_.current->cells.at(static_cast<size_t>(column)) = v;
}

void c3Grid::GetRowField(short column, x_value_def* value) const {
  *value = columns_.at(static_cast<size_t>(column))->AsItem(RowCell(column));
}

void c3Grid::PutRowField(short column, const x_value_def& value) {
  if (pages_.current)
    pages_.current->cells.at(static_cast<size_t>(column)) = columns_.at(static_cast<size_t>(column))->AsPosition(value);
}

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

void c3Grid::PutGridField(short column, const x_value_def& value) {
  const x_value_def cell = columns_.at(static_cast<size_t>(column))->AsPosition(value);
  xg_put_field(cb_->grid, column, &cell);
}

void c3Grid::Unformat(short column, x_value_def* value) const {
  const c3GridColumn* c = Column(column);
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
  return xw_get_field_def(window, field, &def) == XW_OK && !def.output_only && !def.protect;
}

short c3Grid::CurrentColumn() const {
  xg_grid_def d{};
  xg_get_def(cb_->grid, &d);
  return d.current_column;
}

// --- the callbacks -------------------------------------------------------------------------

short c3Grid::OnNewRow(short with_edits) {
  if (MemoryMode()) {
    pages_.past_end = false;
    pages_.LinkPending();
    auto* row = new c3GridRow;
    row->previous = pages_.current;
    pages_.pending = pages_.current = row;
  } else {
    if (!pages_.head) pages_.head = new c3GridRow;
    pages_.head->Clear();
    pages_.current = pages_.head;
  }
  if (!with_edits) return 1;
  cb_->line_in_edit = 0;
  cb_->new_line = 1;
  CopyGridLineToRow();
  zg_set_field_edits(cb_, ZG_EDIT_USER);
  xg_find_first_column(cb_->grid, XW_KEY_ENTER);
  xg_grid_def d{};
  xg_get_def(cb_->grid, &d);
  if (d.edit_column != zg_first_column(cb_->grid))
    zg_full_edit_range(cb_->grid, cb_, 1, static_cast<short>(d.edit_column - 1));
  return 1;
}

void c3Grid::CopyGridLineToRow() {
  for (short c = 1; c <= cb_->column_count; ++c) {
    xg_column_def def{};
    xg_get_column_def(cb_->grid, c, &def);
    if (!def.carry || def.option_a != 0 || def.no_entry != 0) continue;
    StoreGridCell(c);
    cb_->edit_states[c] = ZG_EDIT_PROGRAM;
  }
}

short c3Grid::OnDeleteRow() {
  if (MemoryMode()) {
    if (!pages_.current || pages_.current == pages_.pending) return 0;
    pages_.Remove(pages_.current);
    delete_result_ = 1;
    return 1;
  }
  PutDeletedDetail();
  delete_result_ = DeleteRow(1);
  return delete_result_;
}

short c3Grid::DisplayRow() {
  for (short c = 1; c <= cb_->column_count; ++c) {
    const c3GridColumn* column = columns_[static_cast<size_t>(c)];
    x_value_def v = RowCell(c);
    // An untouched list cell of a new line shows the list's default.
    if (cb_->new_line && column->list && cb_->edit_states[c] == ZG_EDIT_USER && v.number == 0)
      v.number = column->default_position;
    BeforeDisplayCell(c, column->bound_field);
    Format(c, &v);
    xg_put_field(cb_->grid, c, &v);
  }
  xg_wr_part(cb_->grid, 1, cb_->column_count);
  UpdateRowOutput();
  if (!HasNotes()) return 0;
  cb_->notes.attachments = pages_.current ? pages_.current->attachments.get() : nullptr;
  return zg_set_notes(cb_->grid, cb_, 0, 0);
}

short c3Grid::OnReturnFocus(short a, short b) {
  xw_send_message(focus_window_, XW_MSG_FIELD_EVENT, focus_field_, XW_EVENT_EXIT, 0, b, a);
  focus_window_ = focus_field_ = focus_grid_ = 0;
  return 1;
}

short c3Grid::OnFirstRow() {
  if (MemoryMode()) {
    pages_.past_end = false;
    pages_.current = pages_.head;
    return pages_.head != nullptr;
  }
  return Positioned(ReadFirst());
}

short c3Grid::OnLastRow() {
  if (MemoryMode()) {
    pages_.past_end = false;
    c3GridRow* last = pages_.Last();
    if (!last) return 0;
    pages_.current = last;
    return 1;
  }
  return Positioned(ReadLast());
}

short c3Grid::OnLoadRow() {
  if (MemoryMode()) {
    if (!cb_->new_line) zg_set_field_edits(cb_, ZG_EDIT_LOADED);
    return 1;
  }
  if (!pages_.head) pages_.head = new c3GridRow;
  pages_.head->Clear();
  pages_.head->is_new = 0;
  pages_.current = pages_.head;
  SpecialLoadRow();
  zg_set_field_edits(cb_, ZG_EDIT_LOADED);
  return 1;
}

short c3Grid::OnHasPendingLine() {
  if (MemoryMode()) return pages_.pending && pages_.pending != pages_.current;
  return pages_.pending != nullptr;
}

short c3Grid::OnNextRow() {
  if (MemoryMode()) {
    if (!pages_.current || !pages_.current->next) {
      pages_.past_end = cb_->append_line && pages_.current && pages_.current != pages_.pending;
      return 0;
    }
    pages_.current = pages_.current->next;
    return 1;
  }
  if (Positioned(ReadNext())) return 1;
  if (!cb_->append_line) ReadPrevious();
  return 0;
}

short c3Grid::OnPreviousRow() {
  if (MemoryMode()) {
    if (std::exchange(pages_.past_end, false)) return 1;
    if (!pages_.current || !pages_.current->previous) return 0;
    pages_.current = pages_.current->previous;
    return 1;
  }
  if (Positioned(ReadPrevious())) return 1;
  // Before the first row, or past the last one: step forward again to tell which.
  if (Positioned(ReadNext())) return 0;
  return Positioned(ReadLast());
}

short c3Grid::OnAppendRow() {
  if (MemoryMode()) {
    pages_.past_end = false;
    pages_.current = pages_.pending;
  } else {
    ReadLast();
    ReadNext();
    if (!pages_.head) pages_.head = new c3GridRow;
    if (pages_.pending) CopyCells(*pages_.head, *pages_.pending);
    delete std::exchange(pages_.pending, nullptr);
    pages_.current = pages_.head;
    cb_->line_in_edit = pages_.saved_line_in_edit;
  }
  zg_copy_field_edits(cb_, cb_->edit_states, saved_edit_states_.data());
  RestoreLineState();
  return 1;
}

short c3Grid::OnRestorePosition(short slot) {
  if (!MemoryMode()) {
    RestorePosition(slot);
    return 1;
  }
  if (slot <= 0 || slot >= C3_SAVED_POSITIONS) return 0;
  pages_.past_end = false;
  pages_.current = std::exchange(pages_.saved[static_cast<size_t>(slot)], nullptr);
  return pages_.current != nullptr;
}

short c3Grid::OnLeaveLine() {
  if (MemoryMode()) {
    c3GridRow* current = std::exchange(pages_.current, pages_.pending);
    CopyGridLineToRow();
    pages_.current = current;
  } else {
    CopyGridLineToRow();
    if (!pages_.pending) pages_.pending = new c3GridRow;
    if (pages_.head) CopyCells(*pages_.pending, *pages_.head);
    pages_.saved_line_in_edit = cb_->line_in_edit;
  }
  zg_copy_field_edits(cb_, saved_edit_states_.data(), cb_->edit_states);
  SaveLineState();
  return 1;
}

short c3Grid::OnSavePosition() {
  if (!MemoryMode()) return SavePosition();
  for (size_t slot = 1; slot < C3_SAVED_POSITIONS; ++slot)
    if (!pages_.saved[slot]) {
      pages_.saved[slot] = pages_.current;
      return static_cast<short>(slot);
    }
  x_log("GRID", "no free position slot");
  return 0;
}

short c3Grid::OnDiscardPosition(short slot) {
  if (!MemoryMode()) {
    DiscardPosition(slot);
    return 1;
  }
  if (slot > 0 && slot < C3_SAVED_POSITIONS) pages_.saved[static_cast<size_t>(slot)] = nullptr;
  return 1;
}

short c3Grid::OnNoteEntryCheck(short entry) {
  if (entry < 0 || entry >= ZG_MAX_NOTE_ENTRIES) return 1;
  const short column = cb_->notes.entries[entry].column;
  if (column == 0) return 0;
  // A code the user has not settled yet names no record to attach notes to.
  const x_value_def cell = RowCell(column);
  const bool has_value = cell.alpha[0] || cell.number != 0 || cell.date.year != 0;
  return cb_->edit_states[column] == ZG_EDIT_LOADED && has_value ? 0 : 1;
}

short c3Grid::OnNoteEntryKey(short entry) {
  if (entry < 0 || entry >= ZG_MAX_NOTE_ENTRIES) return 0;
  zg_note_entry& e = cb_->notes.entries[entry];
  if (e.image) xio_unsave_record(e.linked_file, static_cast<short>(e.image));
  e.image = 0;
  e.own_row = static_cast<short>(IsRowNoteEntry(entry) ? 1 : 0);
  if (e.own_row) {
    if (!pages_.current) return 0;
    if (!pages_.current->attachments)
      pages_.current->attachments =
          std::make_unique<qvioAttachments>(qvioDataFileReference(e.linked_file), e.linked_record_type);
    cb_->notes.attachments = pages_.current->attachments.get();
    return 1;
  }
  if (e.column) {
    xio_init_record(e.linked_file, e.linked_record_type);
    FillNoteRecordKey(Column(e.column)->def.format_code, e.column, entry);
    e.image = xio_save_record(e.linked_file, e.linked_record_type);
  }
  return 1;
}

void c3Grid::ProcessNotes(bool menu) {
  const short was_in_edit = cb_->line_in_edit;
  cb_->notes.attachments = pages_.current ? pages_.current->attachments.get() : nullptr;
  if (menu) {
    zg_process_notes_menu(cb_->grid, cb_);
  } else {
    OnNoteEntryKey(0);
    zg_process_notes(cb_->grid, cb_, 0);
  }
  if (!was_in_edit && cb_->line_in_edit) {
    SaveLineCopy();
    DrawButtons(cb_->grid_window);
  }
}

void c3Grid::LoadRowAttachments(std::unique_ptr<qvioAttachments>* attachments) {
  const zg_note_entry& own = cb_->notes.entries[0];
  attachments->reset();
  if (!HasNotes() || own.linked_file == 0) return;
  auto stored = std::make_unique<qvioAttachments>(qvioDataFileReference(own.linked_file), own.linked_record_type);
  if (stored->Find() != XIO_OK || stored->Fetch() != XIO_OK || stored->IsNull()) return;
  *attachments = std::move(stored);
}

void c3Grid::WriteRowAttachments(const qvioAttachments* attachments) {
  if (!attachments) return;
  // A fresh object: the record just written, not the old version the notes were read from.
  const zg_note_entry& own = cb_->notes.entries[0];
  qvioAttachments written(qvioDataFileReference(own.linked_file), own.linked_record_type);
  written.SetNotes(attachments->Notes());
  written.SetFileLinks(attachments->FileLinks());
  if (const short status = written.Write(); status != XIO_OK)
    xw_wr_message(cb_->button_window, 103, xio_io_error(own.linked_file, status).c_str(), 0);
}

short c3Grid::EditList() const { return edit_list_ ? static_cast<const zp_print_file_def*>(edit_list_)->handle : 0; }

void c3Grid::PutEditedImages(short file, short record_type, short before_image) {
  const short list = EditList();
  if (!list || !before_image) return;
  const short now = xio_save_record(file, record_type);
  xio_restore_record(file, before_image, 0, 0);
  zp_put_edited_detail(list, 1);
  xio_restore_record(file, now);
  zp_put_edited_detail(list, 0);
  xio_unsave_record(file, now);
}

void c3Grid::UpdateColumnOutput(short column) {
  if (column == 1) zg_set_output(cb_, 2, cb_->column_count, 0);
}

// --- window messages -----------------------------------------------------------------------

short c3Grid::OnWindowMessage(short window, short message, short field, short type, short id, long a5, long a6) {
  if (!cb_ || cb_->grid == 0) return 1;
  const short grid = cb_->grid;
  if (message == XW_MSG_FIELD_EVENT && type == XW_EVENT_KEY) {
    if (id == XW_KEY_CTRL_DOWN) id = XW_KEY_DOWN;
    if (id == XW_KEY_CTRL_UP) id = XW_KEY_UP;
  }
  if (!zg_preprocess_message(cb_, window, message, field, &type, &id, a5, a6)) return 1;
  const short answer = xg_process_message(grid, window, message, field, type, id, a5, a6);
  xg_grid_def d{};
  xg_get_def(grid, &d);
  switch (message) {
    case XW_MSG_SLIDER: zg_set_slider(cb_->grid_window); break;
    case XW_MSG_CLOSE_REQUEST: xw_beep(); break;
    case XW_MSG_ACTIVATED: {
      focus_grid_ = 0;
      if (id != 0 && field != cb_->header_window && field != cb_->grid_window) {
        const bool no_active_field =
            xw_active_field(cb_->grid_window) == 0 && (!cb_->header_window || xw_active_field(cb_->header_window) == 0);
        if (id == 2 && no_active_field) {
          xw_set_active_window(cb_->button_window);
        } else if (d.current_row != d.edit_row) {
          cb_->leaving_line = 1;
          zg_process_key(grid, cb_, 0, XW_EVENT_EXIT, 0, 0, window, answer);
          xg_set_active_field(grid);
        } else if (id == 2 && type == XW_EVENT_EXIT) {
          zg_process_key(grid, cb_, 0, XW_EVENT_EXIT, 0, 0, window, answer);
          xg_set_active_field(grid);
          OnGridFocus(field);
        }
      }
      if (exit_status_ == C3_EXIT_CANCEL || exit_status_ == C3_EXIT_DONE || exit_status_ == C3_EXIT_CONFIRMED)
        xw_set_active_window(cb_->button_window);
      break;
    }
    case XW_MSG_DEACTIVATED:
      if (id != 0 && !zg_same_window_group(window, field)) {
        focus_grid_ = grid;
        focus_window_ = window;
        focus_field_ = xw_active_field(window);
      }
      OnWindowChange(window, field, type, id, a5, a6);
      break;
    case XW_MSG_FIELD_ENTERED:
      if (OnEnterCell()) {
        DrawButtons(window);
        DefaultCell();
      } else {
        zg_stay_on_cur_fld(grid);
      }
      break;
    case XW_MSG_FIELD_EVENT: {
      if (cb_->busy || d.busy) break;
      if (!PreviewKey(window, message, field, type, id, a5, a6) || !zg_edit_fields(grid, cb_, type, id, answer)) {
        zg_stay_on_cur_fld(grid);
        break;
      }
      if (!ProcessEvent(field, type, id, a5, a6, answer) && !cb_->busy) zg_stay_on_cur_fld(grid);
      break;
    }
    case XW_MSG_VALUE_CHANGING: {
      if (FieldEnterable(window, field)) {
        BeginLineEdit();
        break;
      }
      x_value_def v = RowCell(d.current_column);
      Format(d.current_column, &v);
      xw_put_field(window, field, &v);
      xw_wr_fields(window, field, field);
      xw_wr_message(window, 102, "Change not allowed", 0);
      return 0;
    }
    case XW_MSG_CLOSING: exit_status_ = exit_status_ == C3_EXIT_FINISHED ? C3_EXIT_CONFIRMED : C3_EXIT_DONE; break;
    default: break;
  }
  return 1;
}

// --- events, commit and buttons ------------------------------------------------------------

short c3Grid::ProcessEvent(short field, short type, short id, long a5, long a6, short answer) {
  exit_status_ = cb_->grid_active ? C3_EXIT_STAY : C3_EXIT_ACTIVATE_GRID;
  short result = 1;
  if (cb_->leaving_line) {
    result = CommitLeavingLine();
    if (!result) return 0;
  }
  const short grid = cb_->grid;
  if (type == XW_EVENT_BUTTON) {
    switch (id) {
      case C3_BUTTON_CANCEL: CancelLine(); break;
      case C3_BUTTON_STAY: exit_status_ = C3_EXIT_STAY; break;
      case C3_BUTTON_SAVE: SaveLine(); break;
      case C3_BUTTON_LIST: ListField(); break;
      case C3_BUTTON_FINISH: Finish(); break;
      case C3_BUTTON_ATTACH:
        if (HasNotes()) ProcessNotes(true);
        break;
      case C3_BUTTON_DELETE: DeleteLine(); break;
      case C3_BUTTON_AUTOSET: zg_toggle_autoset(grid); break;
      case C3_BUTTON_HEADER:
        OnHeaderButton();
        exit_status_ = C3_EXIT_STAY;
        break;
      default: OnButton(id, &exit_status_); break;
    }
  } else if (type == XW_EVENT_COMMAND) {
    OnCommand(id, &exit_status_);
  } else {
    zg_process_key(grid, cb_, field, type, id, a5, a6, answer);
    if (cb_->header_window) {
      xw_prime_window(cb_->header_window);
      xw_refresh();
    }
    if (type == XW_EVENT_SCROLL && id == XW_KEY_DOWN) {
      UpdateRowOutput();
      xg_find_first_column(grid, 1);
    } else if (type == XW_EVENT_KEY && (id == XW_KEY_DOWN || id == XW_KEY_UP)) {
      const short column = CurrentColumn();
      const c3GridColumn* c = Column(column);
      if (c && (c->def.no_entry || !FieldEnterable(xg_column_window(grid, column), xg_field_num(grid, 0, column))))
        xg_find_first_column(grid, 1);
    }
  }
  if (cb_->leaving_line) {
    ResetFieldEdits();
    cb_->leaving_line = 0;
  }
  switch (exit_status_) {
    case C3_EXIT_CANCEL:
    case C3_EXIT_DONE:
    case C3_EXIT_NOTHING_ENTERED:
    case C3_EXIT_FINISHED: xw_set_active_window(cb_->button_window); break;
    case C3_EXIT_ACTIVATE_GRID: xg_set_active_field(grid); break;
    default: break;
  }
  return result;
}

void c3Grid::ResetFieldEdits() {
  if (MemoryMode()) {
    zg_set_field_edits(cb_, cb_->new_line ? ZG_EDIT_USER : ZG_EDIT_LOADED);
    cb_->line_in_edit = 0;
  } else if (!cb_->new_line) {
    zg_set_field_edits(cb_, ZG_EDIT_LOADED);
    cb_->line_in_edit = 0;
  }
}

short c3Grid::CommitLeavingLine() {
  if (MemoryMode()) {
    c3GridRow* row = pages_.current;
    if (pages_.line_copy && row && !row->is_new) {
      // A changed key makes the row a new record; the old one goes at write-back.
      bool key_changed = false;
      for (short c = 1; c <= cb_->column_count && columns_[static_cast<size_t>(c)]->key; ++c)
        if (strcasecmp(row->cells[static_cast<size_t>(c)].alpha,
                       pages_.line_copy->cells[static_cast<size_t>(c)].alpha)) {
          key_changed = true;
          break;
        }
      if (key_changed) {
        row->is_new = 1;
        c3GridRow* old = std::exchange(pages_.line_copy, nullptr);
        old->next = pages_.removed;
        old->previous = nullptr;
        pages_.removed = old;
      }
    }
    delete std::exchange(pages_.line_copy, nullptr);
    if (cb_->line_in_edit && row) {
      cb_->rows_accepted = 1;
      row->changed = row->is_new && cb_->new_line ? cb_->new_line_filled : 1;
    }
    return 1;
  }
  if (cb_->new_line ? !cb_->new_line_filled : !cb_->line_in_edit) return 1;
  const short result = AcceptRow();
  if (result) {
    cb_->rows_accepted = 1;
    cb_->line_in_edit = 0;
    delete std::exchange(pages_.line_copy, nullptr);
  }
  return result;
}

short c3Grid::AcceptRow() {
  double amount1 = 0.0, amount2 = 0.0;
  short image = 0;
  std::unique_ptr<qvioAttachments> attachments;
  const bool existing = cb_->new_line == 0;
  if (existing) {
    if (WantsBeforeImage(&amount1, &amount2)) image = SaveBeforeImage();
    LoadRowAttachments(&attachments);
  }
  FillTranDef(amount1, amount2);
  short result = ValidateRow();
  if (result && existing) result = DeleteRow(0);
  if (result) {
    FillTranDef(amount1, amount2);
    result = WriteRow();
  }
  if (result) {
    if (existing) {
      WriteRowAttachments(attachments.get());
    } else if (HasNotes() && pages_.current && pages_.current->attachments) {
      // Only a row that was written gets its notes: a refused commit leaves none behind.
      cb_->notes.attachments = pages_.current->attachments.get();
      if (!cb_->notes.attachments->IsNull()) zg_update_notes_record(cb_->grid, cb_, 0);
    }
    if (image) PutEditedDetail(image);
    cb_->rows_accepted = 1;
  }
  if (image) DiscardBeforeImage(image);
  return result;
}

short c3Grid::ExitField(short column, short how) {
  if (how == ZG_EXIT_CHANGED) {
    const c3GridColumn* c = Column(column);
    if (c) {
      const short window = c->def.header_column ? cb_->header_window : cb_->grid_window;
      xg_grid_def d{};
      xg_get_def(cb_->grid, &d);
      if (!ValidateField(c->linked_file, window, xg_field_num(cb_->grid, d.current_row, column), c->def.format_code))
        return 0;
    }
  }
  return AfterFieldChange(column, how);
}

short c3Grid::OnFieldExit(short column, short how) {
  const short result = ExitField(column, how);
  if (result) StoreGridCell(column);
  if (how == ZG_EXIT_CHANGED) {
    RecalculateRow(column);
    UpdateColumnOutput(column);
    if (cb_->new_line && !cb_->line_in_edit && zg_autoset_column(cb_->grid, column) == 0) BeginLineEdit();
  }
  return result;
}

short c3Grid::BeginLineEdit() {
  if (!cb_->line_in_edit) {
    cb_->line_in_edit = 1;
    SaveLineCopy();
    DrawButtons(cb_->grid_window);
  }
  const short column = CurrentColumn();
  if (column > 0 && column <= XG_MAX_COLUMNS) cb_->edit_states[column] = ZG_EDIT_USER;
  return column;
}

void c3Grid::SaveLineCopy() {
  if (!pages_.current) return;
  if (!pages_.line_copy) pages_.line_copy = new c3GridRow;
  CopyCells(*pages_.line_copy, *pages_.current);
}

void c3Grid::SaveLine() {
  if (MemoryMode() && !cb_->line_in_edit) {
    if (WriteBackRows()) exit_status_ = C3_EXIT_DONE;
    return;
  }
  if (cb_->new_line) {
    // An entry line with nothing in it stays where it is.
    if (!cb_->new_line_filled) return;
    if (MemoryMode()) {
      if (pages_.current) pages_.current->changed = 1;
    } else {
      xw_set_origin(cb_->grid_window, 1, 1);
    }
    xg_grid_def d{};
    xg_get_def(cb_->grid, &d);
    zg_next_line(cb_->grid, cb_, d.current_row == d.visible_rows);
    AfterSaveLine();
    return;
  }
  zg_stay_on_cur_fld(cb_->grid);
  cb_->line_in_edit = 0;
  DrawButtons(cb_->grid_window);
}

void c3Grid::CancelLine() {
  BeforeCancelLine();
  if (!cb_->line_in_edit) {
    exit_status_ = C3_EXIT_CANCEL;
    return;
  }
  xw_set_origin(cb_->grid_window, 1, 1);
  if (cb_->new_line) CancelNewLine();
  else RestoreLine();
}

void c3Grid::CancelNewLine() {
  if (MemoryMode() && pages_.pending) {
    pages_.current = pages_.pending->previous;
    delete std::exchange(pages_.pending, nullptr);
  }
  delete std::exchange(pages_.line_copy, nullptr);
  OnNewRow(1);
  cb_->new_line_filled = 0;
  DisplayRow();
  // OnNewRow looked for the first empty cell while the line still showed what was cancelled:
  // the emptied line starts again at its first column, where the cursor is.
  xg_find_first_column(cb_->grid, 1);
  xg_set_active_field(cb_->grid);
  cb_->line_in_edit = 0;
}

void c3Grid::RestoreLine() {
  zg_set_field_edits(cb_, ZG_EDIT_LOADED);
  cb_->line_in_edit = 0;
  if (pages_.current && pages_.line_copy) CopyCells(*pages_.current, *pages_.line_copy);
  delete std::exchange(pages_.line_copy, nullptr);
  DisplayRow();
}

void c3Grid::DeleteLine() {
  delete_result_ = 0;
  zg_delete_row(cb_->grid, cb_);
  if (!delete_result_) return;
  xg_grid_def d{};
  xg_get_def(cb_->grid, &d);
  d.edit_row = d.current_row;
  d.edit_column = 1;
  xg_put_def(cb_->grid, &d);
  xg_set_active_field(cb_->grid);
  delete_result_ = 0;
}

c3Grid::TaskStep c3Grid::NextTaskStep(short id) {
  switch (exit_status_) {
    case C3_EXIT_CANCEL:
    case C3_EXIT_DONE:
    case C3_EXIT_NOTHING_ENTERED:
    case C3_EXIT_CONFIRMED:
      return TaskStep::Leave;
    case C3_EXIT_FINISHED:
      if (id == 1) return TaskStep::Finish;
      exit_status_ = C3_EXIT_STAY;
      SetActiveField();
      return TaskStep::FinishTakenBack;
    default:
      return TaskStep::Stay;
  }
}

void c3Grid::Finish() {
  if (!CanFinish()) {
    exit_status_ = C3_EXIT_STAY;
    return;
  }
  if (MemoryMode() && !WriteBackRows()) {
    exit_status_ = C3_EXIT_STAY;
    return;
  }
  cb_->rows_accepted = 0;
  cb_->line_in_edit = 0;
  if (!HasEntries(1, 0)) {
    exit_status_ = C3_EXIT_NOTHING_ENTERED;
    zc_set_prog_status(static_cast<unsigned short>(application_id_), 2);
    return;
  }
  const short confirmed = ConfirmFinish();
  exit_status_ = !HasEntries(0, 1) || confirmed ? C3_EXIT_FINISHED : C3_EXIT_STAY;
}

short c3Grid::OnCommand(short /*id*/, short* exit_status) {
  if (HasNotes()) ProcessNotes(false);
  *exit_status = C3_EXIT_STAY;
  return 0;
}

bool c3Grid::WriteBackRows() {
  const c3GridColumn* first = Column(1);
  if (!first) return true;
  const short file = first->bound_file, type = first->bound_record_type;
  // Reads the record under the row's key columns into the record buffer.
  auto read_by_key = [&](const c3GridRow& row) {
    xio_clr_record(file, type);
    for (short c = 1; c <= cb_->column_count; ++c)
      if (columns_[static_cast<size_t>(c)]->key)
        columns_[static_cast<size_t>(c)]->PutIntoRecord(row.cells[static_cast<size_t>(c)]);
    // Unlocked: the transaction keeps other writers out, and a rollback leaves no lock behind.
    return xio_rd_record(file, type, 0, 0);
  };
  short status = xio_start_transaction();
  // The records of removed rows go first, so that a key given up can be taken by another row.
  for (c3GridRow* row = pages_.removed; status == XIO_OK && row; row = row->next) {
    if (row->is_new) continue;
    status = read_by_key(*row);
    if (status == XIO_OK) status = xio_del_record(file, type);
    else if (status == XIO_NO_RECORD) status = XIO_OK;  // gone already: nothing to delete
  }
  for (c3GridRow* row = pages_.head; status == XIO_OK && row; row = row->next) {
    if (!row->changed) continue;
    if (row->is_new) {
      xio_clr_record(file, type);
    } else {
      status = read_by_key(*row);
      if (status != XIO_OK) break;
    }
    for (short c = 1; c <= cb_->column_count; ++c) {
      const c3GridColumn* column = columns_[static_cast<size_t>(c)];
      if (row->is_new || !column->key) column->PutIntoRecord(row->cells[static_cast<size_t>(c)]);
    }
    BeforeWriteRecord(file, type);
    status = row->is_new ? xio_wr_record(file, type) : xio_rep_record(file, type);
    if (status == XIO_OK && row->is_new && row->attachments && HasNotes()) {
      cb_->notes.attachments = row->attachments.get();
      status = zg_update_notes_record(cb_->grid, cb_, 0);
    }
  }
  if (status == XIO_OK) status = xio_commit_transaction();
  else xio_rollback_transaction();
  if (status != XIO_OK) {
    // Nothing was written: the rows stay as the user left them, to be written again.
    xw_wr_message(cb_->button_window, 103, xio_io_error(file, status).c_str(), 0);
    return false;
  }
  for (c3GridRow* row = std::exchange(pages_.removed, nullptr); row;) delete std::exchange(row, row->next);
  for (c3GridRow* row = pages_.head; row; row = row->next) row->changed = row->is_new = 0;
  cb_->rows_accepted = 0;
  cb_->line_in_edit = 0;
  return true;
}

void c3Grid::DrawButtons(short /*window*/) {
  const short buttons = cb_->button_window;
  xw_draw_button(buttons, C3_BUTTON_LIST, "~List...", 0, 0, 0);
  if (HasNotes()) xw_draw_button(buttons, C3_BUTTON_ATTACH, "~Attach...", 0, 0, 0);
  else xw_clr_button(buttons, C3_BUTTON_ATTACH);
  xw_draw_button(buttons, C3_BUTTON_DELETE, "~Delete Line", 0, 0, 0);
  xw_draw_button(buttons, C3_BUTTON_AUTOSET, "A~utoset", 0, 0, 0);
  if (cb_->line_in_edit) {
    xw_draw_button(buttons, C3_BUTTON_CANCEL, "Cancel Line", 0, 0, 0);
    xw_draw_button(buttons, C3_BUTTON_SAVE, "~Save Line", 0, 0, XW_BUTTON_DEFAULT);
    xw_disable_button(buttons, C3_BUTTON_DELETE);
    if (!MemoryMode()) xw_clr_button(buttons, C3_BUTTON_FINISH);
    DrawHeaderButton();
  } else {
    if (!MemoryMode()) {
      xw_clr_button(buttons, C3_BUTTON_SAVE);
      if (cb_->rows_accepted || HasEntries(1, 0)) {
        xw_clr_button(buttons, C3_BUTTON_CANCEL);
        xw_draw_button(buttons, C3_BUTTON_FINISH, "~Finish...", 0, 0, XW_BUTTON_DEFAULT);
      } else {
        xw_clr_button(buttons, C3_BUTTON_FINISH);
        xw_draw_button(buttons, C3_BUTTON_CANCEL, "Cancel", 0, 0, 0);
      }
    } else {
      xw_draw_button(buttons, C3_BUTTON_SAVE, "~OK", 0, 0, XW_BUTTON_DEFAULT);
      xw_draw_button(buttons, C3_BUTTON_CANCEL, "Cancel", 0, 0, 0);
    }
    DrawHeaderButton();
    if (cb_->new_line) xw_disable_button(buttons, C3_BUTTON_DELETE);
    else xw_enable_button(buttons, C3_BUTTON_DELETE);
  }
  const short column = CurrentColumn();
  const c3GridColumn* c = Column(column);
  const bool has_list = c && ((c->def.format_code && c->linked_file) || ColumnHasList(column));
  const short active = xw_active_window();
  if (has_list && FieldEnterable(active, xg_field_num(cb_->grid, 0, 0))) xw_enable_button(buttons, C3_BUTTON_LIST);
  else xw_disable_button(buttons, C3_BUTTON_LIST);
  if (zg_autoset_allowed(cb_->grid, column)) xw_enable_button(buttons, C3_BUTTON_AUTOSET);
  else xw_disable_button(buttons, C3_BUTTON_AUTOSET);
  DrawExtraButtons();
}

/*
 * Fills, checks and looks up the cells of a receivables entry grid and shows descriptions of the
 * current line's codes in a panel beside it. When a cell is displayed or changed, its code is read
 * from the row or the screen, looked up in its master file and handed to the panel; customer,
 * contract and item codes also go to the contracts interface. Later columns depend on earlier
 * ones, because a phase is described under the job and extra left in the job-cost context and an
 * item under the current contract. The ledger, job-cost, contracts and entry pointers may be null,
 * so the code tests them before use.
 */
#include "entry/ar_grid.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/binding.h"
#include "app/contracts.h"
#include "app/panel_fields.h"
#include "platform/base/date.h"
#include "platform/batch/batch.h"
#include "platform/io/io.h"
#include "platform/text/format.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/record_list.h"
#include "platform/ui/window.h"

namespace {

// A value counts as filled when its text, number, date year or flags is set, so the caller need
// not know the column's type. A number of 0 counts as empty.
bool HasValue(const x_value_def& v) { return v.alpha[0] != '\0' || v.number != 0 || v.date.year != 0 || v.flags != 0; }

// Keeps at most size - 1 bytes and then terminates the text, so size 11 holds 10 characters of a
// longer code. The size must be at least 1, since size - 1 is unsigned and would wrap at 0.
void CopyText(char* to, size_t size, std::string_view from) {
  const size_t n = std::min(size - 1, from.size());
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

}  // namespace

// --- the information panel -----------------------------------------------------------------

void arGridInfoPanel::SetFieldRange(short first, short count, short label_width) {
  // Once a range with fields exists a second call is ignored, because items may already hold field
  // numbers from it.
  if (fields_ != 0) return;
  first_ = first;
  fields_ = count;
  // First 20 with count 4 gives the range 20 to 23, both ends included.
  last_ = static_cast<short>(first + count - 1);
  label_width_ = label_width;
  next_free_ = count > 0 ? first : 0;
}

// When the table is full the item is dropped and the caller is not told. A panel field of 0 puts
// the item in the shared range, where it waits without a place until SetFieldValue gives it one.
void arGridInfoPanel::AddField(const char* name, const char* label, short panel_field) {
  if (count_ >= AR_INFO_PANEL_ITEMS) return;
  auto item = std::make_unique<Item>();
  item->name = name;
  item->label = std::string(label) + ":";
  // The width includes the colon: at width 15 a label of 14 characters keeps it, while one of 15
  // grows to 16 and is cut back to its own letters.
  if (static_cast<short>(item->label.size()) > label_width_) item->label.resize(static_cast<size_t>(label_width_));
  item->field = panel_field;
  item->persistent = panel_field != 0;
  items_[static_cast<size_t>(count_++)] = std::move(item);
}

void arGridInfoPanel::AddFileField(short file, const char* name, short panel_field) {
  xio_fld_def def{};
  // The field may live in a record type the caller doesn't name, so types 1 to 9 are tried and the
  // first with a readable definition wins. If no type knows the name, the item is still added and
  // its label is just the colon.
  for (short type = 1; type <= 9; ++type) {
    const short field = xio_num(file, 2, type, name);
    if (field > 0 && xio_get_fld_def(file, field, &def) == XIO_OK) break;
  }
  AddField(name, def.description, panel_field);
}

// The search ignores case and returns the first match, so a second item added under the same name
// is not reached by name.
arGridInfoPanel::Item* arGridInfoPanel::Find(const char* name) {
  for (short i = 0; i < count_; ++i)
    if (strcasecmp(items_[static_cast<size_t>(i)]->name.c_str(), name) == 0)
      return items_[static_cast<size_t>(i)].get();
  return nullptr;
}

const arGridInfoPanel::Item* arGridInfoPanel::Find(const char* name) const {
  // The search changes nothing itself, so the const form can borrow it and hand the result back as
  // const.
  return const_cast<arGridInfoPanel*>(this)->Find(name);
}

// False for an unknown name and also for an item of the range that has no place at the moment.
bool arGridInfoPanel::HasPanelField(const char* name) const {
  const Item* item = Find(name);
  return item && item->field != 0;
}

// The definition is read first and written back with only the hidden flags and the label changed,
// so the field's other settings survive. Hiding also puts an empty value, otherwise the old text
// would still be in the field when it is shown again.
void arGridInfoPanel::Show(const Item& item, bool shown) {
  xw_field_def def{};
  if (xw_get_field_def(window_, item.field, &def) != XW_OK) return;
  def.hidden = def.label_hidden = static_cast<short>(!shown);
  CopyText(def.label, sizeof def.label, shown ? item.label : "");
  xw_chg_field(window_, item.field, &def);
  x_value_def value = shown ? item.value : x_value_def{};
  xw_put_field(window_, item.field, &value);
  xw_wr_fields(window_, item.field, item.field);
}

void arGridInfoPanel::SetFieldValue(const char* name, const x_value_def& value) {
  Item* item = Find(name);
  if (!item) return;
  // Stored before a field is looked for, so the value is kept even if the item gets no place;
  // Redraw works from these stored values.
  item->value = value;
  if (item->field == 0) {
    if (next_free_ != 0) {
      item->field = next_free_;
      // 0 is the sign of a full range. With fields 20 to 23, giving out 22 leaves 23 as the next,
      // and giving out 23 leaves 0.
      next_free_ = next_free_ < last_ ? static_cast<short>(next_free_ + 1) : 0;
    } else if (fields_ > 0) {
      // The range is full: its items move up one field and the named one takes the last.
      for (short i = 0; i < count_; ++i) {
        Item& other = *items_[static_cast<size_t>(i)];
        if (other.persistent || other.field == 0) continue;
        // With the range 20 to 23 full, the items in 20, 21, 22 and 23 end up in 0, 20, 21 and 22,
        // and 23 becomes free for the new item. The one that drops to 0 leaves the panel but keeps
        // its value. Persistent items must be skipped, as their fields are not part of the shift.
        other.field = other.field > first_ ? static_cast<short>(other.field - 1) : 0;
      }
      item->field = last_;
      // Every field of the range now has another owner, so all are drawn again, the new item among
      // them. That is why the branch returns without the single Show at the end.
      for (short f = first_; f <= last_; ++f) {
        const Item* shown = nullptr;
        for (short i = 0; i < count_; ++i)
          if (!items_[static_cast<size_t>(i)]->persistent && items_[static_cast<size_t>(i)]->field == f)
            shown = items_[static_cast<size_t>(i)].get();
        if (shown) Show(*shown, true);
      }
      return;
    } else {
      return;
    }
  }
  Show(*item, true);
}

// Items give up their places but keep their stored values.
void arGridInfoPanel::ClearRange() {
  for (short i = 0; i < count_; ++i) {
    Item& item = *items_[static_cast<size_t>(i)];
    if (!item.persistent) item.field = 0;
  }
  // A nameless item carrying just the field number is enough to hide a field. Without the test of
  // fields_ an unset range, where first and last are both 0, would run once for field 0.
  for (short f = first_; fields_ > 0 && f <= last_; ++f) Show(Item{"", "", f, {}, false}, false);
  next_free_ = fields_ > 0 ? first_ : 0;
}

void arGridInfoPanel::Clear() {
  for (short i = 0; i < count_; ++i) {
    const Item& item = *items_[static_cast<size_t>(i)];
    // Hidden through a temporary item, so the real one keeps its label and value for Redraw.
    if (item.persistent) Show(Item{item.name, "", item.field, {}, true}, false);
  }
  ClearRange();
}

void arGridInfoPanel::Redraw() {
  for (short i = 0; i < count_; ++i)
    if (items_[static_cast<size_t>(i)]->persistent) Show(*items_[static_cast<size_t>(i)], true);
  // After Clear the range items have no fields, so SetFieldValue places them afresh in the order
  // they were added. Items without text are passed over and use up no field.
  for (short i = 0; i < count_; ++i) {
    const Item& item = *items_[static_cast<size_t>(i)];
    if (!item.persistent && item.value.alpha[0] != '\0') SetFieldValue(item.name.c_str(), item.value);
  }
}

// --- the grid ------------------------------------------------------------------------------

arGrid::arGrid(short application_id, short storage_mode, short screen, short button_window, const char* library,
               const char* header_panel, const char* grid_panel, short grid_option, arActivityInfo* entry,
               arGlUpdateContext* gl, arJcUpdateContext* jc, ContractInterface* contracts, JcInterface* jc_interface,
               void* edit_list)
    : c3Grid(application_id, storage_mode, screen, button_window, library, header_panel, grid_panel, grid_option,
             edit_list),
      entry_(entry),
      gl_(gl),
      jc_(jc),
      contracts_(contracts),
      jc_interface_(jc_interface),
      info_(std::make_unique<arGridInfoPanel>(button_window)) {}

arGrid::~arGrid() = default;

short arGrid::CloseGrid(short keep_window) {
  if (!keep_window && cb_) cb_->button_window = 0;
  zg_terminate_grid(&cb_);
  terminated_ = 1;
  return 1;
}

// Screen text carries the column's display format and the row does not, so only the screen value
// is unformatted. Callers get the bare code either way and can use it as a key.
x_value_def arGrid::ColumnValue(short column, short from_screen) const {
  x_value_def value{};
  if (from_screen) {
    GetGridField(column, &value);
    Unformat(column, &value);
  } else {
    GetRowField(column, &value);
  }
  return value;
}

// Chooses the master file by the field's name, looks the code up there and shows the answer under
// that name. Names it doesn't know, or whose context is missing, leave the panel untouched and
// take no free field.
void arGrid::UpdateInfoPanel(short column, const char* field_name, short from_screen) {
  x_value_def value = ColumnValue(column, from_screen);
  // The first letter is dropped and up to 7 more are kept, so TJOB gives JOB whatever letter
  // stands in front. An empty name has to start at 0, since substr from 1 would throw.
  const std::string key = std::string(field_name).substr(field_name[0] ? 1 : 0, 7);
  if (value.alpha[0] == '\0') {
    // An empty code blanks a field the item already has, but does not use up a free one.
    if (info_->HasPanelField(field_name)) info_->SetFieldValue(field_name, value);
    return;
  }
  // The lookups below write their answer over value, so the code is set aside first.
  const std::string code = value.alpha;
  if (key == "CUST" && entry_) {
    AR_GET_CUSTOMER_NAME(entry_->master_file, code.c_str(), &value);
  } else if ((key == "CNTRT" || key == "CNTRTI") && contracts_ && contracts_->IsOpen()) {
    std::string text;
    // An item's text is found under the interface's current contract, so the contract column must
    // have been handled before the item column.
    if (key == "CNTRT") contracts_->ContractDescription(code, &text);
    else contracts_->ItemDescriptionText(contracts_->GetContract(), code, &text);
    x_set_alpha(value, text);
  } else if (key == "CONT" && entry_ && entry_->standard_file) {
    AR_GET_CONTACT_NAME(entry_->standard_file, code.substr(0, 15).c_str(), &value);
  } else if ((key == "JOB" || key == "EXTRA" || key == "PHASE" || key == "CAT") && jc_ && jc_->master_file) {
    // Each part stays in the job-cost context after its own lookup because the next ones need it:
    // a category is found by job, extra, cost code and category together. The columns therefore
    // have to come in that order. The sizes 11, 13 and 4 include the terminator, leaving 10, 12
    // and 3 characters.
    if (key == "JOB") {
      CopyText(jc_->job, 11, code);
      JC_GET_JOB_DESCRIPTION(jc_->master_file, jc_->job, &value);
    } else if (key == "EXTRA") {
      CopyText(jc_->extra, 11, code);
      JC_GET_EXTRA_DESCRIPTION(jc_->master_file, jc_->job, jc_->extra, &value);
    } else if (key == "PHASE") {
      CopyText(jc_->cost_code, 13, code);
      JC_GET_PHASE_DESCRIPTION(jc_->master_file, jc_->job, jc_->extra, jc_->cost_code, &value);
    } else {
      CopyText(jc_->category, 4, code);
      JC_GET_CATEGORY_DESCRIPTION(jc_->master_file, jc_->job, jc_->extra, jc_->cost_code, jc_->category, &value);
    }
  } else if ((key == "DA" || key == "CA" || key == "RETACT" || key == "TXRTA" || key == "DA2" || key == "CA2" ||
              key == "RTBLA" || key == "ADA" || key == "ACA" || key == "CDA" || key == "CCA") &&
             gl_ && gl_->master_file) {
    const short file = gl_->master_file;
    // The cleared record gets the account as its key and is read by it; the ledger's second field
    // then replaces the code in value. When the read fails the panel stays as it was.
    xio_clr_record(file, 1);
    xio_put_field(file, 1, GLM_NUM(file, 2, 1, 1), &value);
    if (xio_rd_record(file, 1, 0, 0) != XIO_OK) return;
    xio_get_field(file, 1, GLM_NUM(file, 2, 1, 2), &value);
  } else {
    return;
  }
  info_->SetFieldValue(field_name, value);
}

void arGrid::BeforeDisplayCell(short column, const char* field_name) {
  // Column 1 opens a line, so the range is released before the line's first code asks for a place.
  if (column == 1) info_->ClearRange();
  // With the range full, a column that has no field yet is skipped, so displaying a line never
  // scrolls the panel and saves the file reads. AfterFieldChange has no such test, so a typed code
  // can scroll it.
  if (info_->HasFreeField() || info_->HasPanelField(field_name)) UpdateInfoPanel(column, field_name, 0);
  // Done even when the panel was skipped, because later contract and item columns rely on the
  // context.
  SetContractContext(column, 0);
}

void arGrid::SetContractContext(short column, short from_screen) {
  const c3GridColumn* c = Column(column);
  if (!contracts_ || !c) return;
  // An empty cell is handed on as empty text and not skipped.
  const x_value_def value = ColumnValue(column, from_screen);
  switch (c->def.format_code) {
    case 300: contracts_->SetCustomer(value.alpha); break;
    case 303: contracts_->SetContract(value.alpha); break;
    case 304: contracts_->SetItem(value.alpha); break;
    default: break;
  }
}

short arGrid::AfterFieldChange(short column, short /*how*/) {
  const c3GridColumn* c = Column(column);
  if (!c) return 1;
  // Both calls read the cell on the screen, so the panel and the contract context follow what was
  // just typed and not what the row holds.
  UpdateInfoPanel(column, c->bound_field, 1);
  SetContractContext(column, 1);
  return 1;
}

void arGrid::DefaultCell() {
  const short column = CurrentColumn();
  const c3GridColumn* c = Column(column);
  if (!c) return;
  x_value_def value{};
  GetGridField(column, &value);
  // A cell that already shows something is left alone, except in a list column, which goes on to
  // the tests below.
  if (c->def.value_type != XG_LIST && HasValue(value)) return;
  // Defaults go only into enterable cells of a new line that neither the program nor the user has
  // filled. The state set at the end of this method stops a second visit here, so a default is
  // applied once.
  if (cb_->edit_states[column] >= ZG_EDIT_PROGRAM || c->def.no_entry || !cb_->new_line || c->def.option_a != 0) return;
  xg_grid_def d{};
  xg_get_def(cb_->grid, &d);
  // The first row has no line above to copy from, so only date columns get a value there.
  if (d.current_row == 1) {
    if (c->def.value_type != XG_DATE) return;
    value = x_value_def{};
    xd_get_date(&value.date);
    xg_put_field(cb_->grid, column, &value);
  } else {
    // The copy reaches only the grid cell, in display format. It is read back and unformatted
    // because the row keeps the bare value.
    xg_copy_column(cb_->grid, column);
    GetGridField(column, &value);
    Unformat(column, &value);
  }
  PutRowField(column, value);
  xg_wr_part(cb_->grid, column, column);
  cb_->edit_states[column] = ZG_EDIT_PROGRAM;
}

short arGrid::ValidateField(short linked_file, short window, short field, short format) {
  xw_field_def def{};
  xw_get_field_def(window, field, &def);
  switch (format) {
    case 9: {
      if (!gl_ || gl_->master_file == 0) return 1;
      short status = 0;
      // The checks answer in bits and the lowest one means accepted, so an answer of 5 becomes 1
      // and an answer of 4 becomes 0.
      return GL_VALID_ACCOUNT(gl_, window, field, "", 0, 1, &status) & 1;
    }
    case 12: return jc_ ? JC_VALID_CATEGORY(jc_, window, field, 1, 0) & 1 : 1;
    case 15:
    case 16:
    case 18: {
      if (!jc_) return 1;
      const short gl_file = gl_ ? gl_->master_file : 0;
      char text[AR_COST_CODE_LEN] = {};
      // Two bits of the answer matter here: 1 accepts the code, and 4 leaves the field as typed.
      // So 1 goes on to rewrite the field, 5 accepts it at once and 0 refuses it.
      const short answer = format == 15   ? JC_VALID_EXTRA(jc_, window, field, 1, 0, 0)
                           : format == 16 ? JC_VALID_JOB(jc_, window, field, gl_file, 1, 0, text, 0)
                                          : JC_VALID_PHASE(jc_, window, field, gl_file, 1, 0, text, 0, 0);
      if (!(answer & 1)) return 0;
      // Tested before the field is rewritten, so a refused job still stands as it was typed.
      if (format == 16 && !JobMatchesContractItem(window, field)) return 0;
      if (answer & 4) return 1;
      // The code as the job-cost master spells it.
      const short type = format == 16 ? 1 : format == 15 ? 2 : 3;
      const char* name = format == 16 ? "JOB" : format == 15 ? "EXTRA" : "PHASE";
      x_value_def code{};
      // Taken from the record the job-cost file currently holds for this type, so nothing may read
      // another record of the type between the check and this line.
      xio_get_field(jc_->master_file, type, xio_num(jc_->master_file, 2, type, name), &code);
      std::string formatted = code.alpha;
      xk_format_field(format, 0, &formatted);
      x_set_alpha(code, formatted);
      xw_put_field(window, field, &code);
      xw_wr_fields(window, field, field);
      return 1;
    }
    case 300:
    case 301: {
      if (!linked_file) return 1;
      char text[AR_DOCUMENT_LEN] = {};
      return (format == 300 ? AR_VALID_CUSTOMER(linked_file, window, field, nullptr, 1, 0, text, 0, 0)
                            : AR_VALID_CONTACT(linked_file, window, field, nullptr, 1, 0, text)) &
             1;
    }
    case 303:
    case 304: {
      if (!contracts_ || !contracts_->IsOpen()) return 1;
      std::string code;
      const std::string customer = contracts_->GetCustomer(), contract = contracts_->GetContract();
      // The contract checks are compared with 1 and not masked, so another nonzero answer refuses
      // the code. An item is checked under the customer and contract the interface holds at this
      // moment.
      return (format == 303 ? contracts_->ValidateContract(window, field, customer.c_str(), &code, false, true)
                            : contracts_->ValidateItem(window, field, customer.c_str(), contract.c_str(), &code, false,
                                                       true)) == 1;
    }
    default: return 1;
  }
}

// Passes whenever there is nothing to compare: no open contracts, no current contract or item, an
// item that can't be read, or an item without a job.
bool arGrid::JobMatchesContractItem(short window, short field) {
  if (!contracts_ || !contracts_->IsOpen() || contracts_->GetContract().empty() || contracts_->GetItem().empty())
    return true;
  x_value_def item_job{};
  if (!contracts_->ReadItem(contracts_->GetContract(), contracts_->GetItem(), "JOB", &item_job) || !item_job.alpha[0])
    return true;
  x_value_def typed{};
  xw_get_field(window, field, &typed);
  std::string job = typed.alpha;
  // The item's job is in stored form, so the typed one is unformatted before the comparison, which
  // is exact and heeds case. For the message the item's job is formatted again.
  xk_unformat_field(16, 0, &job);
  if (job == item_job.alpha) return true;
  std::string shown = item_job.alpha;
  xk_format_field(16, 0, &shown);
  wklRCString().Display(102, 10436, shown);
  return false;
}

// The row's code goes into the lookup through value and the pick comes back in the same place. If
// nothing is picked, TakeChosen ignores whatever value then holds.
short arGrid::ListField() {
  const short column = CurrentColumn();
  const c3GridColumn* c = Column(column);
  if (!c) return 0;
  const short field = xg_field_num(cb_->grid, 0, column);
  x_value_def value{};
  GetRowField(column, &value);
  const short command = entry_ ? entry_->command_id : 0;
  const char* job = jc_ ? jc_->job : "";
  const char* extra = jc_ ? jc_->extra : "";
  short chosen = 1;
  switch (c->def.format_code) {
    // Returns directly because ListAccount makes its own call to TakeChosen; going on would store
    // the value twice.
    case 9: return ListAccount(GL_KIND_BALANCE_SHEET);
    case 12: chosen = jc_ ? JC_LIST_CATEGORIES(jc_, job, extra, jc_->cost_code, &value, field, 1) : 0; break;
    case 15: chosen = JC_LIST_EXTRAS(command, c->linked_file, job, &value, field); break;
    case 16: chosen = JC_LIST_JOBS(command, c->linked_file, &value, field, 0); break;
    case 18: chosen = jc_ ? JC_LIST_PHASES(jc_, job, extra, &value, field, 0) : 0; break;
    case 36: chosen = ListTaxIds(c->linked_file, column, &value); break;
    case 37: chosen = TX_LIST_TAX_GROUPS(command, c->linked_file, &value, field); break;
    case 300:
    case 301: {
      if (!c->linked_file) return 1;
      char code[AR_DOCUMENT_LEN] = {};
      // The lookup rewrites the code in place, so it needs its own buffer. The copy stops one
      // short of the size and the buffer starts zeroed, so the text is terminated.
      std::memcpy(code, value.alpha, strnlen(value.alpha, sizeof code - 1));
      chosen = c->def.format_code == 300 ? AR_LIST_CUSTOMERS(command, c->linked_file, code, field, 0)
                                         : AR_LIST_CONTACTS(command, c->linked_file, code, field, 0);
      x_set_alpha(value, code);
      break;
    }
    case 303:
    case 304: {
      if (!contracts_ || !contracts_->IsOpen()) return 0;
      std::string code = value.alpha;
      if (c->def.format_code == 303) xk_unformat_field(303, 0, &code);
      const std::string customer = contracts_->GetCustomer(), contract = contracts_->GetContract();
      chosen = c->def.format_code == 303 ? contracts_->LookupContract(customer.c_str(), &code, field)
                                         : contracts_->LookupItemCode(customer.c_str(), contract.c_str(), &code, field);
      // Only an answer of 1 counts as a pick here, while the other lookups count any nonzero
      // answer.
      chosen = chosen == 1;
      x_set_alpha(value, code);
      break;
    }
    default: return 1;
  }
  return TakeChosen(column, value, chosen);
}

short arGrid::ListAccount(short kinds) {
  const short column = CurrentColumn();
  const c3GridColumn* c = Column(column);
  if (!c) return 0;
  x_value_def value{};
  GetRowField(column, &value);
  // TakeChosen takes value by reference, so it sees the account that the list call in the same
  // argument list writes through the pointer. Passed by value, the result would depend on the
  // order in which the arguments are evaluated.
  return TakeChosen(column, value,
                    GL_LIST_ACCOUNTS(application_id_, c->linked_file, &value, xg_field_num(cb_->grid, 0, column),
                                     kinds, 1));
}

short arGrid::TakeChosen(short column, const x_value_def& value, short chosen) {
  if (chosen) {
    PutRowField(column, value);
    BeginLineEdit();
  }
  return chosen;
}

short arGrid::AddOutstandingColumn(short amount_column, short column_id) {
  const c3GridColumn* amount = Column(amount_column);
  if (!amount) return 0;
  // Starts as a full copy of the amount column, so format and width agree, and then changes only
  // what must differ. The second heading is emptied, or the amount's own would remain under the
  // new one.
  xg_column_def def = amount->def;
  def.column_id = column_id;
  def.no_entry = 1;
  std::snprintf(def.heading1, sizeof def.heading1, "%s", "Outstanding Amount");
  def.heading2[0] = '\0';
  return AddColumn(0, 0, def, "POUTAMT", 0, 0);
}

short arGrid::ListTaxIds(short tax_file, short column, x_value_def* value) {
  if (!tax_file) return 0;
  const short tax = xio_num(tax_file, 2, 1, "TAX");
  x_value_def typed{};
  GetGridField(column, &typed);
  xio_clr_record(tax_file, 1);
  xio_put_field(tax_file, 1, tax, &typed);
  std::string title = xk_description(36, 1);
  // The cast matters because toupper is undefined for a negative char, which letters beyond ASCII
  // can be.
  if (!title.empty()) title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
  if (xl_list_records(application_id_, tax_file, 1, 0, "TAX", "TDESC", title.c_str(), 10) != 1) return 0;
  x_value_def picked{};
  // After a pick the file's record type 1 holds the chosen record, so the id is read from there.
  xio_get_field(tax_file, 1, tax, &picked);
  x_set_alpha(*value, picked.alpha);
  const short window = xg_column_window(cb_->grid, column), field = xg_field_num(cb_->grid, 0, column);
  ar_set_field_changed(window, field, value);
  return 1;
}

// Judges the record the transaction file currently holds, so it must have been read before the
// call. Without a batch no record belongs.
short arGrid::RecordBelongsToGrid() {
  if (!entry_ || !entry_->batch || !entry_->batch_info) return 0;
  const short file = entry_->transaction_file;
  x_value_def application{}, batch{}, source{};
  xio_get_field(file, 1, xio_num(file, 2, 1, "TAPPL"), &application);
  xio_get_field(file, 1, xio_num(file, 2, 1, "TBATCH"), &batch);
  xio_get_field(file, 1, xio_num(file, 2, 1, "TSOURCE"), &source);
  // The application is compared on 4 characters without regard to case, the batch id exactly, and
  // the source as a whole number.
  return strncasecmp(application.alpha, entry_->batch_info->application, 4) == 0 &&
         std::strcmp(batch.alpha, entry_->batch->BatchID()) == 0 &&
         static_cast<short>(source.number) == entry_->batch_info->source;
}

void arGrid::DrawHeaderButton() {
  // A batch of type 1 gets no button, nor does an entry without a batch.
  if (!entry_ || !entry_->batch || entry_->batch->Type() == 1) return;
  std::string term = xk_description(1, 0);
  if (!term.empty()) term[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(term[0])));
  xw_draw_button(cb_->button_window, C3_BUTTON_HEADER, ("~" + term + "...").c_str(), 0, 0, 0);
}

void arGrid::OnHeaderButton() {
  if (entry_ && entry_->batch) entry_->batch->ChangeBatchInfo();
}

short arGrid::ConfirmFinish() {
  if (!entry_ || !entry_->batch) return 1;
  const short answer = entry_->batch->HostInBalance(108);
  // Both 1 and 2 let the entry finish; other answers hold it back. Without a batch there is
  // nothing to ask.
  return answer == 1 || answer == 2;
}

short arGrid::ColumnHasList(short column) {
  const c3GridColumn* c = Column(column);
  if (!c || !contracts_ || !contracts_->IsOpen()) return 0;
  return (c->def.format_code == 303 || c->def.format_code == 304) && contracts_->HasStatus("CNC", "Active");
}

void arGrid::PutCellValue(short column, const x_value_def& value) {
  const c3GridColumn* c = Column(column);
  if (!c) return;
  // Only the part of the value that fits the column's type is copied, so leftovers in the other
  // parts don't reach the row.
  x_value_def cell{};
  switch (c->def.value_type) {
    case XG_ALPHA:
    case XG_TEXT: std::memcpy(cell.alpha, value.alpha, sizeof cell.alpha); break;
    case XG_DATE: cell.date = value.date; break;
    case XG_LIST:
      // A list column with a format code holds a text code; one without holds a number.
      if (c->def.format_code) std::memcpy(cell.alpha, value.alpha, sizeof cell.alpha);
      else cell.number = value.number;
      break;
    default: cell.number = value.number; break;
  }
  // The row must get the cell before Format turns it into display text. In the other order the row
  // would store the formatted text.
  PutRowField(column, cell);
  Format(column, &cell);
  PutGridField(column, cell);
  xg_wr_part(cb_->grid, column, column);
  cb_->edit_states[column] = ZG_EDIT_PROGRAM;
}

void arGrid::ResetGrid() {
  xg_init_grid(cb_->grid);
  // Grid and stored pages are emptied together so that the screen can't show rows that are gone;
  // the refresh comes last.
  pages_.Free();
  xw_refresh();
}

void arGrid::SetGridDefField(short column) {
  // The whole definition is read and written back so that only the current and the edit column
  // change; both move together.
  xg_grid_def d{};
  xg_get_def(cb_->grid, &d);
  d.current_column = d.edit_column = column;
  xg_put_def(cb_->grid, &d);
}

// An amount of 100 with retainage 120 fails the size test, as does -100 with -120, while 100 with
// -10 fails only the sign test. For an amount of 0 the sign test passes, but a retainage of 5 is
// refused as larger than the amount.
bool ar_check_retainage_against_amount(double amount, double retainage, short amount_type) {
  bool fits = true;
  if ((retainage < 0 && amount > 0) || (retainage > 0 && amount < 0)) {
    wklRCString().Display(102, 10327, amount > 0 ? "positive" : "negative");
    fits = false;
  }
  if (amount_type != AR_AMOUNT_RETAINAGE_OVERBILLED && amount_type != AR_AMOUNT_TAX_RETAINAGE_OVERBILLED &&
      ((amount < 0 && retainage < amount) || (amount >= 0 && retainage > amount))) {
    wklRCString().Display(102, 10315);
    fits = false;
  }
  return fits;
}

// Only fills key fields in the record buffer of the linked file and reads nothing. An entry
// without a linked file is left alone.
void arGrid::FillNoteRecordKey(short format, short column, short entry) {
  const zg_note_entry& e = cb_->notes.entries[entry];
  const short file = e.linked_file, type = e.linked_record_type;
  if (file == 0) return;
  x_value_def value{};
  GetRowField(column, &value);
  auto put = [&](short field, const char* text) {
    x_value_def part{};
    x_set_alpha(part, text);
    // A field number of 0 means the name or key part was not found, and nothing is written.
    if (field) xio_put_field(file, type, field, &part);
  };
  auto put_named = [&](const char* name) { put(xio_num(file, 2, type, name), value.alpha); };
  // The parts of a job-cost key above the column's own come from the current job, extra, cost code.
  auto put_jc = [&](short own_part) {
    const char* parts[] = {jc_ ? jc_->job : "", jc_ ? jc_->extra : "", jc_ ? jc_->cost_code : ""};
    // For a phase (own part 3) parts 1 and 2 come from the context and part 3 from the cell. A
    // category uses 4, the highest own part, so the index stays within the three context parts.
    for (short part = 1; part < own_part; ++part) put(JCM_NUM(file, 2, type, part), parts[part - 1]);
    put(JCM_NUM(file, 2, type, own_part), value.alpha);
  };
  switch (format) {
    case 9: put(GLM_NUM(file, 2, type, 1), value.alpha); break;
    case 16: put_jc(1); break;
    case 15: put_jc(2); break;
    case 18: put_jc(3); break;
    case 12: put_jc(4); break;
    case 300: put_named("CUST"); break;
    case 301: put_named("COCONT"); break;
    case 303: put_named("CONTRCT"); break;
    case 304: put_named("ITEM"); break;
    default: break;
  }
}

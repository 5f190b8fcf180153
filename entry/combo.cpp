/*
 * Offers the items of an enumerated file field in a combo and translates between item numbers and
 * combo positions. Walk reads the items, drops the excluded ones and builds both maps; Fill sends
 * the texts straight to the screen, while FillList keeps them for InsertListIntoCombo to write
 * later. GetValue and PutValue depend on those maps, so the object must be bound with Init and
 * filled before values are exchanged.
 */
#include "entry/combo.h"

#include <algorithm>
#include <iterator>

#include "platform/io/io.h"
#include "platform/text/terms.h"
#include "platform/ui/window.h"

void ComboFld::Init(short file, short field, short window, short screen_field, arComboItemFilter filter,
                    long user_value) {
  filter_record_ = arComboFilterRecord{file, field, window, screen_field, 0, user_value};
  std::fill(std::begin(excluded_), std::end(excluded_), 0);
  file_ = file;
  field_ = field;
  window_ = window;
  screen_field_ = screen_field;
  user_value_ = user_value;
  filter_ = filter;
  item_to_position_.clear();
  position_to_item_.clear();
  bound_ = true;
}

void ComboFld::Init(short file, std::string_view field_name, short window, short screen_field, arComboItemFilter filter,
                    long user_value) {
  // The name is only looked up here; from then on the field number is used.
  field_name_ = field_name;
  Init(file, xio_num(file, 0, 0, field_name), window, screen_field, filter, user_value);
}

// The maps are built during Walk, so new exclusions show only after the next Fill or FillList.
void ComboFld::SetExcluded(const short (&items)[AR_COMBO_EXCLUSIONS]) {
  std::copy(std::begin(items), std::end(items), std::begin(excluded_));
}

short ComboFld::IsExcluded(short item) {
  // Unused slots of excluded_ hold 0, so item 0 must not be searched for.
  if (item != 0 && std::find(std::begin(excluded_), std::end(excluded_), item) != std::end(excluded_)) return 1;
  if (!filter_) return 0;
  filter_record_.item = item;
  return filter_(filter_record_) ? 1 : 0;
}

template <class Add>
short ComboFld::Walk(Add add) {
  xio_fld_def def;
  // A failed read leaves the maps and the default number as they were.
  if (const short status = xio_get_fld_def(file_, field_, &def)) return status;
  default_number_ = static_cast<short>(def.initial.number);
  item_to_position_.clear();
  position_to_item_.clear();
  short position = 1;
  for (short item = 1; item <= def.items; ++item) {
    if (IsExcluded(item)) {
      // Left-out items take no position: with item 2 of 4 excluded, items 1, 3 and 4 get positions
      // 1, 2 and 3, and item 2 gets -1.
      item_to_position_[item] = -1;
      continue;
    }
    char text[X_ALPHA_LEN + 1] = "";
    xio_get_item_alpha(file_, field_, item, text, sizeof text);
    add(position, wklRepTermCode(text));
    item_to_position_[item] = position;
    position_to_item_[position] = item;
    ++position;
  }
  return XIO_OK;
}

short ComboFld::Fill() {
  const short status = Walk(
      [&](short position, const std::string& text) { xw_ins_combo(window_, screen_field_, position, text.c_str()); });
  if (status == XIO_OK) filled_ = true;
  return status;
}

short ComboFld::FillList() {
  // The empty entry 0 makes a text's index equal its position. If Walk fails, it is all the list
  // holds.
  list_.assign(1, std::string());
  return Walk([&](short, const std::string& text) { list_.push_back(text); });
}

void ComboFld::InsertListIntoCombo() {
  for (size_t position = 1; position < list_.size(); ++position)
    xw_ins_combo(window_, screen_field_, static_cast<short>(position), list_[position].c_str());
  xw_field_def def;
  if (xw_get_field_def(window_, screen_field_, &def) == XW_OK) {
    // Three texts give a height of 4, twelve give 10.
    def.height = static_cast<short>(std::min<size_t>(list_.size(), AR_COMBO_LINES_SHOWN));
    xw_chg_field(window_, screen_field_, &def);
  }
  filled_ = true;
}

void ComboFld::SetFieldAndRefill(short screen_field) {
  screen_field_ = screen_field;
  // The filter is told the screen field too, so its record must follow the change.
  filter_record_.screen_field = screen_field;
  InsertListIntoCombo();
}

short ComboFld::ItemToPosition(short item) const {
  const auto found = item_to_position_.find(item);
  return found == item_to_position_.end() ? 0 : found->second;
}

short ComboFld::PositionToItem(short position) const {
  const auto found = position_to_item_.find(position);
  return found == position_to_item_.end() ? 0 : found->second;
}

short ComboFld::GetValue(x_value_def* value) const {
  x_value_def shown;
  x_clear_value(shown);
  xw_get_field(window_, screen_field_, &shown);
  const short item = PositionToItem(static_cast<short>(shown.number));
  if (value) value->number = item;
  return item;
}

short ComboFld::PutValue(short item) const {
  const short position = ItemToPosition(item);
  x_value_def value;
  x_clear_value(value);
  // An item the maps do not know has position 0, and 0 is what gets written.
  value.number = position == -1 ? default_number_ : position;
  return xw_put_field(window_, screen_field_, &value);
}

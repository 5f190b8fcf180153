// List columns: a combo field (of a panel, or of a grid column) bound to an enumerated field of
// a data file, whose items are numbered 1, 2, 3 ... with texts. The combo offers the items that
// are not excluded, at dense positions from 1; ComboFld translates between the item numbers the
// records hold and the positions the combo shows.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/value.h"

// What an item filter is asked about: the bound field and combo, the item and the user value.
struct arComboFilterRecord {
  short file = 0;
  short field = 0;
  short window = 0;
  short screen_field = 0;
  short item = 0;
  long user_value = 0;
};

// Answers nonzero to leave the item out.
using arComboItemFilter = short (*)(const arComboFilterRecord& record);

inline constexpr int AR_COMBO_EXCLUSIONS = 10;
// Most lines of a combo's list shown at a time.
inline constexpr short AR_COMBO_LINES_SHOWN = 10;

class ComboFld {
 public:
  ComboFld() = default;
  ComboFld(short file, short field, short window, short screen_field, arComboItemFilter filter, long user_value) {
    Init(file, field, window, screen_field, filter, user_value);
  }
  virtual ~ComboFld() = default;

  // Binds: the numbers, the filter (may be null) and the user value; the exclusions and maps
  // are cleared.
  void Init(short file, short field, short window, short screen_field, arComboItemFilter filter, long user_value);
  // Binds to the field of that name (xio_num over the whole file).
  void Init(short file, std::string_view field_name, short window, short screen_field, arComboItemFilter filter,
            long user_value);
  // Replaces the excluded items (after binding, which clears them); 0 is no item.
  void SetExcluded(const short (&items)[AR_COMBO_EXCLUSIONS]);
  // 1 when the item is excluded, or else when the filter leaves it out.
  short IsExcluded(short item);

  // Fills the screen combo from the field's items.
  short Fill();
  // Builds the list of texts and both maps without the screen (a grid column, whose combo is on
  // every grid line).
  short FillList();
  // The list into the combo at positions 1 to n; the combo shows as many lines as the list has
  // with its empty entry 0, at most AR_COMBO_LINES_SHOWN.
  void InsertListIntoCombo();
  void SetFieldAndRefill(short screen_field);

  // -1 for an item left out; 0 for an item or position that has none.
  short ItemToPosition(short item) const;
  short PositionToItem(short position) const;
  // The combo's position as its item, into value->number; answers the item.
  short GetValue(x_value_def* value) const;
  // The item's position into the combo; an item left out writes the field's default number.
  short PutValue(short item) const;
  short PutValue(const x_value_def& value) const { return PutValue(static_cast<short>(value.number)); }

  bool Filled() const { return filled_; }
  bool Bound() const { return bound_; }
  // Entry 0 is empty; entries 1 to n the texts of the offered items in position order.
  const std::vector<std::string>& List() const { return list_; }
  const std::string& FieldName() const { return field_name_; }

 private:
  // Reads the items; add gets each offered item's text, its position from 1.
  template <class Add>
  short Walk(Add add);

  short file_ = 0;
  short field_ = 0;
  short window_ = 0;
  short screen_field_ = 0;
  short excluded_[AR_COMBO_EXCLUSIONS] = {};
  long user_value_ = 0;
  short default_number_ = 0;
  bool filled_ = false;
  bool bound_ = false;
  std::map<short, short> item_to_position_;
  std::map<short, short> position_to_item_;
  arComboItemFilter filter_ = nullptr;
  arComboFilterRecord filter_record_;
  std::vector<std::string> list_;
  std::string field_name_;
};

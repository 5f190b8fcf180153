// What the customer and contact windows share: values of panel fields and record fields by name,
// labels from field descriptions, and the address-book warning after a delete.
#pragma once

#include <string>
#include <string_view>

// A panel field's value.
std::string ar_panel_alpha(short panel, short field);
double ar_panel_number(short panel, short field);
void ar_put_panel_number(short panel, short field, double number);
// Enables or disables a panel field.
void ar_enable_field(short panel, short field, bool enabled);

// A record field's value, by the field's name.
std::string ar_record_alpha(short file, short record_type, const char* name);
double ar_record_number(short file, short record_type, const char* name);
void ar_put_record_alpha(short file, short record_type, const char* name, std::string_view text);

// Writes a field's label from the description of a record field: the description and ":", at
// most 26 characters.
void ar_write_field_description_label(short panel, short field, short file, short record_type, const char* name);

// The warning after a delete that the address book keeps its entity: shown once the delete is
// committed (never while its transaction holds the company), until the user ticks it off for the
// rest of the window's life.
class arDeleteWarning {
 public:
  // The delete went through: the warning is due unless ticked off.
  void Due() { pending_ = !suppressed_; }
  // Shows panel ABWARN of the library when due, and waits for it.
  void ShowIfDue(short screen, const char* library, short task_id);

 private:
  static short OnPanel(short panel, short message, short field, short type, short id, long a5, long a6);
  bool suppressed_ = false;
  bool pending_ = false;
};

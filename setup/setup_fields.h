// What the customer and contact windows share: their context's task and screen file, record
// fields by name, labels from field descriptions, and the address-book warning after a delete.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/record_setup.h"

// Enables or disables a panel field.
void ar_enable_field(short panel, short field, bool enabled);

// A record field's value, by the field's name.
std::string ar_record_alpha(short file, short record_type, const char* name);
double ar_record_number(short file, short record_type, const char* name);
void ar_put_record_alpha(short file, short record_type, const char* name, std::string_view text);

// The customer list over the master file, opening on the code typed: a customer picked is
// chosen (its CUST), else nothing.
short ar_lookup_customer(x_setup_info* info, short master, std::string_view typed);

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

// The part of a setup window's context that lives from its creation to its close: the task runs
// (started here, ended with status 0 when the context goes) and the context has its own handle
// on the screen file "AR".
class arSetupContext {
 public:
  explicit arSetupContext(short task_id);
  virtual ~arSetupContext();
  arSetupContext(const arSetupContext&) = delete;
  arSetupContext& operator=(const arSetupContext&) = delete;

  short Screen() const { return screen_; }

 protected:
  short task_id_;
  short screen_ = 0;
};

// A record-setup definition of the task: its title (term codes replaced), the task id split into
// application and task numbers, the prenamed file, the record type and named pages, the context.
x_setup_def ar_setup_definition(const char* title, short task_id, const char* file_name, short record_type,
                                short named_pages, arSetupContext* context);

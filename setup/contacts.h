// Contact Setup (4004): the contacts of the standard file in the platform's record-setup window
// (platform/ui/record_setup.h), with the module's callbacks: the contact's customer listed and
// checked against the master file, the e-mail button and the address-book warning after a delete.
// One arContactSetup per window, from Open to Close; its task runs from the context's creation
// to Close.
#pragma once

#include "platform/app/task.h"
#include "platform/ui/record_setup.h"
#include "setup/setup_fields.h"

void ar_run_contact_setup(short task_id);

class arContactSetup {
 public:
  explicit arContactSetup(short task_id);
  ~arContactSetup();
  arContactSetup(const arContactSetup&) = delete;
  arContactSetup& operator=(const arContactSetup&) = delete;

  short Screen() const { return screen_; }

  static short Open(x_setup_info* info);
  static short Close(x_setup_info* info);
  static short PageName(x_setup_info* info);
  static short AfterDelete(x_setup_info* info);
  static short BuildPage(x_setup_info* info);
  static short PageRefresh(x_setup_info* info);
  static short ValidateField(x_setup_info* info);
  static short Lookup(x_setup_info* info);

 private:
  static arContactSetup& Of(const x_setup_info* info) { return *static_cast<arContactSetup*>(info->context); }
  void SendMail(const x_setup_info* info);

  short task_id_;
  short screen_ = 0;
  short master_ = 0;
  bool mail_enabled_ = false;
  arDeleteWarning warning_;
};

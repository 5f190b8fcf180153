// Contact Setup (4004): the contacts of the standard file in the platform's record-setup window
// (platform/ui/record_setup.h), with the module's callbacks: the contact's customer listed and
// checked against the master file, the e-mail button and the address-book warning after a delete.
// One arContactSetup per window, from Open to Close; its task runs from the context's creation
// to Close.
#pragma once

#include <string>

#include "platform/framework/task.h"
#include "platform/ui/record_setup.h"
#include "setup/address_book_link.h"
#include "setup/setup_fields.h"

void ar_run_contact_setup(short task_id);

class arContactSetup : public arSetupContext {
 public:
  explicit arContactSetup(short task_id);

  static short Open(x_setup_info* info);
  static short Close(x_setup_info* info);
  static short PageName(x_setup_info* info);
  static short BeforeDelete(x_setup_info* info);
  static short AfterDelete(x_setup_info* info);
  static short RecordRead(x_setup_info* info);
  static short WindowBuilt(x_setup_info* info);
  static short BeforeWrite(x_setup_info* info);
  static short AfterWrite(x_setup_info* info);
  static short OnWindowMessage(x_setup_info* info);
  static short PageRefresh(x_setup_info* info);
  static short ValidateField(x_setup_info* info);
  static short Lookup(x_setup_info* info);

 private:
  static arContactSetup& Of(const x_setup_info* info) { return *static_cast<arContactSetup*>(info->context); }
  void SendMail(const x_setup_info* info);
  // The customers naming the contact (CCONT1 to CCONT10, CBCONT) no longer name it; false, with
  // the reason shown, when a customer could not be changed.
  bool ClearCustomerReferences(const std::string& contact);
  // The address book's person (address_book_link.h).
  void CopyRecordToPerson(short file) { link_.CopyRecordToEntity(file, 1); }
  bool CopyPersonToPanel(const x_setup_info* info) { return link_.CopyToPanel(info); }
  bool PushFieldToPerson(const x_setup_info* info) { return link_.PushField(info); }

  short master_ = 0;
  bool mail_enabled_ = false;
  std::string deleting_;  // the contact being deleted
  arDeleteWarning warning_;
  arEntityLink link_;
};

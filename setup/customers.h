// Customer Setup (4001): the customers of the master file in the platform's record-setup window
// (platform/ui/record_setup.h), with the module's callbacks: files opened beside the master file,
// page names and layouts, a new customer's defaults, look-ups and checks, the finance-charge rule,
// the refusal to delete a customer with open totals or open items, the clean-up of its totals and
// history records in the delete's own transaction, the e-mail button and the totals window.
//
// One arCustomerSetup per window, from Open to Close. Its task runs from the context's creation
// to Close. While the totals window is open the customer window is hidden:
//
//   Browsing --button 11, totals read--> Totals --totals window gone (205/206)--> Browsing
#pragma once

#include <memory>
#include <string>

#include "app/billing.h"
#include "platform/framework/task.h"
#include "platform/ui/record_setup.h"
#include "setup/address_book_link.h"
#include "setup/setup_fields.h"

void ar_run_customer_setup(qvTask* task);

// Deletes a customer's totals and history records from the master file, as a delete of the
// customer does in its transaction; the first status other than XIO_OK (XIO_OK when all went).
short ar_delete_customer_records(short master, const std::string& customer);

class arCustomerSetup : public arSetupContext {
 public:
  enum class State { Browsing, Totals };

  explicit arCustomerSetup(qvTask* task);

  // The window's callbacks (x_setup_callback), each on the context in info->context.
  static short Open(x_setup_info* info);
  static short Close(x_setup_info* info);
  static short PageName(x_setup_info* info);
  static short RecordRead(x_setup_info* info);
  static short WindowBuilt(x_setup_info* info);
  static short BeforeWrite(x_setup_info* info);
  static short AfterWrite(x_setup_info* info);
  static short OnWindowMessage(x_setup_info* info);
  static short BeforeDelete(x_setup_info* info);
  static short AfterDelete(x_setup_info* info);
  static short BuildPage(x_setup_info* info);
  static short ShowPage(x_setup_info* info);
  static short PageRefresh(x_setup_info* info);
  static short ValidateField(x_setup_info* info);
  static short Lookup(x_setup_info* info);
  static short FieldChanged(x_setup_info* info);
  // The totals window's.
  static short TotalsPageName(x_setup_info* info);
  static short BuildTotalsPage(x_setup_info* info);
  static short TotalsPageShown(x_setup_info* info);

 private:
  static arCustomerSetup& Of(const x_setup_info* info) { return *static_cast<arCustomerSetup*>(info->context); }

  void ShowContactName(short panel, short field);
  void ShowTaxGroupName(short panel, short field);
  void ShowGLTitle(short panel, short field);
  // Writes a field's label again from its record field's description (fields labelled so).
  void WriteDescribedLabel(short panel, short page, short field);
  // Enables the finance-charge fields of the Billing page by the rule; clearing also zeroes
  // the amounts the rate type leaves out.
  void UpdateFinanceChargeFields(const x_setup_info* info, bool clearing);
  void UpdateButtons(const x_setup_info* info);
  void SendMail(const x_setup_info* info);
  void ShowTotals(const x_setup_info* info, const std::string& customer, const std::string& name);
  static short OnTotalsOwner(short panel, short message, short field, short type, short id, long a5, long a6);
  // The totals window went: the customer window shows again.
  void TotalsGone();
  // The address book's company (address_book_link.h).
  void CopyRecordToCompany(short file) { link_.CopyRecordToEntity(file, 1); }
  bool CopyCompanyToPanel(const x_setup_info* info) { return link_.CopyToPanel(info); }
  void PushFieldToCompany(const x_setup_info* info) { link_.PushField(info); }
  // Whether the company has locked properties; with lock set their fields are disabled too.
  bool ApplyAddressBookLocks(const x_setup_info* info, bool lock);
  void LockAddressBookField(const x_setup_info* info, const std::string& property);
  void UnlockAddressBookFields(const x_setup_info* info);

  // The billing code tables of a field of the Billing and Tables pages: its kind, 0 none.
  short BillingTable(short page, short field) const;
  bool PickBillingCode(const x_setup_info* info);
  bool ValidBillingCode(short panel, short page, short field);

  // What keeps the customer open though its totals are zero: an item not posted yet or still
  // open, or an entry not posted, as a sentence naming its invoice; "" when nothing does.
  std::string OpenItem(const std::string& customer);

  short master_ = 0;
  short standard_ = 0;
  short tax_ = 0;
  short gl_ = 0;
  short gl_sections_ = 0;
  bool taxes_used_ = true;
  bool finance_charges_used_ = true;
  bool billing_installed_ = false;
  qvTask* task_;
  std::unique_ptr<IBillings> billings_;
  bool mail_enabled_ = false;
  arDeleteWarning warning_;
  arEntityLink link_;
  bool locked_fields_ = false;
  State state_ = State::Browsing;
  // While the totals window is open: the customer window, the owner panel and the name shown.
  short customer_key_panel_ = 0, customer_page_panel_ = 0, owner_panel_ = 0;
  std::string totals_name_;
  bool totals_page_hidden_ = false;
};

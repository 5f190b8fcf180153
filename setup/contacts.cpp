/*
 * Runs the contact setup window: a setup definition is filled with static callbacks, and each
 * finds its window's object through info->context. Open must come first, as it opens the master
 * file and the address-book link; Close ends both and frees the object. Record, name, page and
 * write events go on to link_, which ties the contact to a person in the address book. A delete
 * takes two callbacks: one notes the contact's code, the other clears that code from the customers
 * naming it. While master_ is 0 the window works without the customer list, the customer check and
 * this clearing.
 */
#include "setup/contacts.h"

#include <cstdio>

#include "app/binding.h"
#include "app/panel_fields.h"
#include "platform/framework/mail.h"
#include "platform/io/io.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"
#include "platform/ui/model.h"
#include "platform/ui/window.h"
#include "setup/tasks.h"
#include "suite/interfaces/address_book.h"
#include "suite/interfaces/wire.h"

namespace {

constexpr short kContactRecord = 1;
constexpr short kCustomerRecord = 1;  // of the master file
constexpr short kGeneral = 1;
constexpr short kCustomerField = 2;
constexpr short kEmailField = 18;
constexpr short kList = 5;
constexpr short kMail = 11;

// A page field without a row here, such as 5 or 17, is not sent to the person: PushField finds no
// match and accepts it. Leaving field 13 sends its text as BusinessPhone.
constexpr arEntityProperty kPersonProperties[] = {
    {"CONAME", "Name", 0},
    {"COTITLE", "JobTitle", 3}, {"CODEPT", "Department", 4},
    {"COADD1", "BusinessAddress1", 6}, {"COADD2", "BusinessAddress2", 7}, {"COADD3", "BusinessAddress3", 8},
    {"COADD4", "BusinessAddress4", 9}, {"COCITY", "BusinessCity", 10}, {"COSTATE", "BusinessState", 11},
    {"COZIP", "BusinessPostalCode", 12}, {"COPHONE", "BusinessPhone", 13}, {"COFAX", "BusinessFax", 14},
    {"COCPHN", "MobilePhone", 15}, {"COPAGER", "Pager", 16}, {"COEMAIL", "EmailAddress", 18},
};
// The message numbers stand in the order of arEntityKind: in use, one match, matches, rename, save
// failed. The closing true makes a page field fail its check when the person refuses the value.
const arEntityKind kPerson = {AB_PERSON, "ars", 5, "COCONT", "CONAME", "COPERID", 35,
                              10684, 10685, 10686, 10687, 10698, "JobTitle", kPersonProperties, 18, true};

}  // namespace

// link_ keeps a reference to kPerson, not a copy, so the table must outlive each window; its
// static storage sees to that.
arContactSetup::arContactSetup(short task_id) : arSetupContext(task_id), link_(kPerson) {}

void ContactSetupTask::Start() { ar_run_contact_setup(static_cast<short>(ID())); }

void ar_run_contact_setup(short task_id) {
  // Ownership passes to the window: Close deletes the object, so nothing here may use it once
  // x_setup_file has been called.
  auto* context = new arContactSetup(task_id);
  x_setup_def def = ar_setup_definition("<301I> Setup", task_id, "ars", kContactRecord, 1, context);
  def.words[0] = def.words[4] = 1;
  def.callbacks[X_SETUP_OPEN] = arContactSetup::Open;
  def.callbacks[X_SETUP_CLOSE] = arContactSetup::Close;
  def.callbacks[X_SETUP_PAGE_NAME] = arContactSetup::PageName;
  def.callbacks[X_SETUP_BEFORE_DELETE] = arContactSetup::BeforeDelete;
  def.callbacks[X_SETUP_AFTER_DELETE] = arContactSetup::AfterDelete;
  def.callbacks[X_SETUP_RECORD_READ] = arContactSetup::RecordRead;
  def.callbacks[X_SETUP_WINDOW_BUILT] = arContactSetup::WindowBuilt;
  def.callbacks[X_SETUP_BEFORE_WRITE] = arContactSetup::BeforeWrite;
  def.callbacks[X_SETUP_AFTER_WRITE] = arContactSetup::AfterWrite;
  def.callbacks[X_SETUP_WINDOW_MESSAGE] = arContactSetup::OnWindowMessage;
  def.callbacks[X_SETUP_PAGE_REFRESH] = arContactSetup::PageRefresh;
  def.callbacks[X_SETUP_FIELD_CHECK] = arContactSetup::ValidateField;
  def.callbacks[X_SETUP_LOOKUP] = arContactSetup::Lookup;
  // A window that did not open has run its close callback, which freed the context.
  x_setup_file(&def);
}

short arContactSetup::Open(x_setup_info* info) {
  arContactSetup& s = Of(info);
  arFileOpenRequest request{};
  request.command_id = info->task_id;
  s.master_ = ar_opened_file(AR_OPEN_MASTER_FILE(&request, 1, 0), request);
  s.mail_enabled_ = wklMail::isEnabled();
  s.link_.Open();
  return 1;
}

short arContactSetup::WindowBuilt(x_setup_info* info) {
  Of(info).link_.WindowBuilt(info->key_panel);
  return 1;
}

short arContactSetup::RecordRead(x_setup_info* info) {
  Of(info).link_.Read(info);
  return 1;
}

// A 0 from the link stops the write: another contact holds the person and the user agreed to
// select a different one.
short arContactSetup::BeforeWrite(x_setup_info* info) { return Of(info).link_.BeforeWrite(info); }

short arContactSetup::AfterWrite(x_setup_info* info) { return Of(info).link_.AfterWrite(info); }

short arContactSetup::OnWindowMessage(x_setup_info* info) {
  Of(info).link_.OnWindowMessage(info);
  return 0;
}

// Deleting the object also destroys link_, which releases the person and closes its look-up file;
// only the master file has to be closed here.
short arContactSetup::Close(x_setup_info* info) {
  arContactSetup* s = &Of(info);
  if (s->master_) xio_cls_file(s->master_);
  delete s;
  return 1;
}

short arContactSetup::PageName(x_setup_info* info) {
  // Page 1 is "General"; page 2 becomes "Information 2".
  info->name = info->page == kGeneral ? "General" : "Information " + std::to_string(info->page);
  return 1;
}

// Reads the code while the record is still there; AfterDelete needs it once the record is gone.
short arContactSetup::BeforeDelete(x_setup_info* info) {
  Of(info).deleting_ = ar_record_alpha(info->file, kContactRecord, "COCONT");
  return 1;
}

// In the delete's transaction: a customer left naming the contact would point at nothing.
short arContactSetup::AfterDelete(x_setup_info* info) {
  arContactSetup& s = Of(info);
  // The warning becomes due only when the clearing succeeded; PageRefresh shows it later.
  if (!s.ClearCustomerReferences(s.deleting_)) return 0;
  s.warning_.Due();
  return 1;
}

// Walks through the customers and rewrites only those naming the contact in one of the eleven
// fields. An empty code must be turned away first, since it would match each blank field.
bool arContactSetup::ClearCustomerReferences(const std::string& contact) {
  static constexpr const char* kContactFields[] = {"CCONT1", "CCONT2", "CCONT3", "CCONT4", "CCONT5",  "CCONT6",
                                                   "CCONT7", "CCONT8", "CCONT9", "CCONT10", "CBCONT"};
  if (!master_ || contact.empty()) return true;
  short status = xio_rd_first(master_, kCustomerRecord, 0, 0);
  for (; status == XIO_OK; status = xio_rd_next(master_, kCustomerRecord, 0, 0)) {
    bool names = false;
    for (const char* field : kContactFields) names = names || ar_record_alpha(master_, kCustomerRecord, field) == contact;
    if (!names) continue;
    const std::string customer = ar_record_alpha(master_, kCustomerRecord, "CUST");
    status = xio_lock_record(master_, kCustomerRecord);
    if (status == XIO_OK) {
      // One customer may name the contact in several fields, say CCONT2 and CBCONT: each is
      // blanked, then the record is replaced once.
      for (const char* field : kContactFields)
        if (ar_record_alpha(master_, kCustomerRecord, field) == contact)
          ar_put_record_alpha(master_, kCustomerRecord, field, "");
      status = xio_rep_record(master_, kCustomerRecord);
    }
    // The first customer that cannot be changed ends the walk. Those before it are already
    // rewritten, so the caller has to report failure for the whole delete.
    if (status != XIO_OK) {
      const std::string why = status == XIO_LOCKED ? "It is being changed by another user."
                                                   : xio_io_error(master_, status);
      xw_wr_message(0, XW_MSG_STOP,
                    wklRepTermCode("The <301> cannot be deleted: <300> " + customer + " names it.  " + why).c_str(), 0);
      return false;
    }
  }
  // Running out of customers, or having none, is the normal end; any other status is a read error.
  if (status == XIO_END || status == XIO_EMPTY || status == XIO_NO_RECORD) return true;
  xw_wr_message(0, XW_MSG_STOP, xio_io_error(master_, status).c_str(), 0);
  return false;
}

short arContactSetup::PageRefresh(x_setup_info* info) {
  arContactSetup& s = Of(info);
  const short panel = info->page_panel;
  if (panel) {
    // The list button works only while the cursor is in the customer field and there is a master
    // file to list from.
    const bool list = info->event_panel == panel && info->current_field == kCustomerField && s.master_;
    if (list) xw_enable_button(panel, kList);
    else xw_disable_button(panel, kList);
    const ui::Window* w = ui::FindWindow(panel);
    if (info->page_shown != kGeneral || info->no_buttons) xw_clr_button(panel, kMail);
    else if (s.mail_enabled_ && w && !w->FindButton(kMail)) xw_draw_button(panel, kMail, "~Mail...", 0, 0, 0);
  }
  // Outside the panel test, because a person chosen earlier may still have to go into the record.
  s.link_.Refresh(info);
  s.warning_.ShowIfDue(s.screen_, "SS", info->task_id);
  return 1;
}

// Answers 0 to refuse a field. Buttons and the key panel are always accepted. On page 1 the
// customer is checked against the master file, and other fields are offered to the person.
short arContactSetup::ValidateField(x_setup_info* info) {
  arContactSetup& s = Of(info);
  if (info->button) {
    if (info->button == kMail) s.SendMail(info);
    return 1;
  }
  if (info->page == 0) {
    if (info->field == 2) s.link_.NameLeft(info);
    return 1;
  }
  if (info->page == kGeneral && info->field != kCustomerField && !s.PushFieldToPerson(info)) return 0;
  if (info->page == kGeneral && info->field == kCustomerField && s.master_) {
    char text[AR_CODE_LEN + 1] = {};
    // Only the lowest bit of the answer counts: 3 would accept the customer, 2 would refuse it.
    if ((AR_VALID_CUSTOMER(s.master_, info->event_panel, kCustomerField, nullptr, 1, 1, text, 0, 0) & 1) == 0) return 0;
  }
  return 1;
}

short arContactSetup::Lookup(x_setup_info* info) {
  arContactSetup& s = Of(info);
  if (info->page != kGeneral || info->field != kCustomerField || !s.master_) return X_SETUP_NO_LIST;
  return ar_lookup_customer(info, s.master_, ar_field_value(info->event_panel, kCustomerField).alpha);
}

void arContactSetup::SendMail(const x_setup_info* info) {
  // On page 1 the address comes from the panel, so one typed but not yet written is used;
  // elsewhere the record supplies it.
  const std::string address = info->page_shown == kGeneral ? std::string(ar_field_value(info->page_panel, kEmailField).alpha)
                                                            : ar_record_alpha(info->file, kContactRecord, "COEMAIL");
  wklMail mail(address, "", "", 9);
  if (!mail.Sent()) xw_wr_message(0, XW_MSG_STOP, mail.Error().c_str(), 0);
}

/*
 * Runs the customer setup window and its totals window as static callbacks over one heap-allocated
 * context. ar_run_customer_setup creates the context, Open fills it with file handles and feature
 * flags, and Close closes the files and deletes it. In between, reading and writing a customer
 * also go through link_, the tie to an address book company, whose locked properties disable
 * fields here. A handle of 0 means that file is not in use, so the code tests handles before
 * relying on them. state_ tells whether the customer window or the totals window has control, and
 * it must return to Browsing before totals can be shown again.
 */
#include "setup/customers.h"

#include "setup/tasks.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/binding.h"
#include "app/gl_titles.h"
#include "app/panel_fields.h"
#include "app/suite_session.h"
#include "platform/framework/mail.h"
#include "platform/base/date.h"
#include "platform/base/stop_point.h"
#include "platform/control/control.h"
#include "platform/io/io.h"
#include "platform/text/rcstring.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"
#include "platform/ui/model.h"
#include "platform/text/format.h"
#include "platform/ui/window.h"
#include "suite/interfaces/address_book.h"
#include "suite/interfaces/gl_types.h"
#include "suite/interfaces/wire.h"

namespace {

constexpr short kCustomerRecord = 1;
// The totals record is keyed by CTCUST and the history records by CHCUST. They live in the same
// file as the customer and are removed together with it by ar_delete_customer_records.
constexpr short kTotalsRecord = 2;
constexpr short kHistoryRecord = 3;

// Pages of the customer window.
enum : short {
  // Numbering starts at 1 and kNamedPages equals the last named page, 9. Page 10 and up take the
  // generated "Information" names, and UpdateButtons treats page 10, kNamedPages + 1, specially.
  kGeneral = 1, kStatus, kContacts, kBilling, kTables, kTaxes, kChecklist, kText1, kText2, kNamedPages = kText2
};
// Fields of the pages the program handles.
enum : short {
  // Field numbers are counted per panel, so values repeat: kKeyName on the key panel and kTaxGroup
  // on the tax page are both 2. A field number means nothing until the page or panel has been
  // tested too.
  kKeyName = 2,
  kGlPrefix = 3,
  kBillingEmail = 8, kBillingContact = 9, kBillingCode = 10, kReportPath = 11,
  kExempt = 16, kRateType = 17, kPercent = 18, kFlat = 19,
  kTaxGroup = 2,
  kGeneralFax = 13, kGeneralEmail = 14,
};
enum : short { kCancel = 1, kSave = 3, kTotals = 11, kMail = 12, kRelabel = 100 };
// Relabelling can arrive as button 100 or as key 104. The button acts on the active field of the
// page, the key on the field named in the callback's info.
constexpr short kRelabelKey = 104;

// Finance-charge rate types.
enum : short { kRateNone = 1, kRatePercent = 2, kRateFlat = 3, kRateBoth = 4 };

// The last column is the field number on page 1, and it agrees with kLockedFields and with
// kGeneralFax and kGeneralEmail. The name has 0 because it sits on the key panel. ValidateField
// passes on field 1 and fields 5 to 14, the numbers used here, so a renumbered page must be
// changed in all these places.
constexpr arEntityProperty kCompanyProperties[] = {
    {"CNAME", "Name", 0},
    {"CADD1", "StreetAddress1", 5}, {"CADD2", "StreetAddress2", 6}, {"CADD3", "StreetAddress3", 7},
    {"CADD4", "StreetAddress4", 8}, {"CCITY", "StreetCity", 9}, {"CSTATE", "StreetState", 10},
    {"CZIP", "StreetPostalCode", 11}, {"CPHONE", "PrimaryPhone", 12}, {"CFAX", "PrimaryFax", 13},
    {"CEMAIL", "EmailAddress", 14}, {nullptr, "CompanyType", 1},
};
const arEntityKind kCompany = {AB_COMPANY, "arm", 11, "CUST", "CNAME", "CCOMPID", 80,
                               10688, 10689, 10690, 10691, 10697, "Location", kCompanyProperties, 14, false};

// The page-1 fields of the company's locked properties.
struct LockedField {
  const char* property;
  short field;
};
// Name is left out because its field is on the key panel, where LockAddressBookField and
// UnlockAddressBookFields handle it separately.
constexpr LockedField kLockedFields[] = {
    {"StreetAddress1", 5}, {"StreetAddress2", 6}, {"StreetAddress3", 7}, {"StreetAddress4", 8},
    {"StreetCity", 9},     {"StreetState", 10},   {"StreetPostalCode", 11},
};

}  // namespace

// Opens nothing: the files, flags and billing tables are set up later in Open, once the framework
// has the customer file ready.
arCustomerSetup::arCustomerSetup(qvTask* task)
    : arSetupContext(static_cast<short>(task->ID())), task_(task), link_(kCompany) {}

void CustomerSetupTask::Start() { ar_run_customer_setup(this); }

void ar_run_customer_setup(qvTask* task) {
  const short task_id = static_cast<short>(task->ID());
  // Ownership passes to the setup window. Close deletes the context, so nothing here may touch it
  // after x_setup_file has been called.
  auto* context = new arCustomerSetup(task);
  x_setup_def def = ar_setup_definition("<300I> Setup", task_id, "arm", kCustomerRecord, kNamedPages, context);
  def.callbacks[X_SETUP_OPEN] = arCustomerSetup::Open;
  def.callbacks[X_SETUP_CLOSE] = arCustomerSetup::Close;
  def.callbacks[X_SETUP_PAGE_NAME] = arCustomerSetup::PageName;
  def.callbacks[X_SETUP_RECORD_READ] = arCustomerSetup::RecordRead;
  def.callbacks[X_SETUP_WINDOW_BUILT] = arCustomerSetup::WindowBuilt;
  def.callbacks[X_SETUP_BEFORE_WRITE] = arCustomerSetup::BeforeWrite;
  def.callbacks[X_SETUP_AFTER_WRITE] = arCustomerSetup::AfterWrite;
  def.callbacks[X_SETUP_WINDOW_MESSAGE] = arCustomerSetup::OnWindowMessage;
  def.callbacks[X_SETUP_BEFORE_DELETE] = arCustomerSetup::BeforeDelete;
  def.callbacks[X_SETUP_AFTER_DELETE] = arCustomerSetup::AfterDelete;
  def.callbacks[X_SETUP_PAGE_BUILT] = arCustomerSetup::BuildPage;
  def.callbacks[X_SETUP_PAGE_SHOWN] = arCustomerSetup::ShowPage;
  def.callbacks[X_SETUP_PAGE_REFRESH] = arCustomerSetup::PageRefresh;
  def.callbacks[X_SETUP_FIELD_CHECK] = arCustomerSetup::ValidateField;
  def.callbacks[X_SETUP_LOOKUP] = arCustomerSetup::Lookup;
  def.callbacks[X_SETUP_FIELD_CHANGED] = arCustomerSetup::FieldChanged;
  // A window that did not open has run its close callback, which freed the context.
  x_setup_file(&def);
}

// Returning 0 abandons the window. The close callback still runs then, so files opened before a
// cancelled one are closed there and need no clean-up here.
short arCustomerSetup::Open(x_setup_info* info) {
  arCustomerSetup& s = Of(info);
  s.master_ = info->file;
  // The two flags come from the file's header record, where the value 1 means in use. They are
  // read first because the tax file is opened only when taxes_used_ is set.
  if (xio_rd_header(s.master_, 2, 0) == XIO_OK) {
    x_value_def v{};
    xio_get_field(s.master_, 0, xio_num(s.master_, 1, 2, "STAXES"), &v);
    s.taxes_used_ = v.number == 1;
    xio_get_field(s.master_, 0, xio_num(s.master_, 1, 2, "SFCS"), &v);
    s.finance_charges_used_ = v.number == 1;
    xio_free_header(s.master_, 2);
  }
  arFileOpenRequest request{};
  request.command_id = info->task_id;
  request.read_write = 1;
  short status = AR_OPEN_STANDARD_FILE(&request, 1, 0);
  // Only a cancelled open stops the window. Any other status goes to ar_opened_file, and if the
  // handle ends up 0, features such as contact names and contact checks are skipped.
  if (status == XIO_CANCELLED) return 0;
  s.standard_ = ar_opened_file(status, request);
  if (s.taxes_used_) {
    arFileOpenRequest tax{};
    tax.command_id = info->task_id;
    status = TX_OPEN_MASTER_FILE(&tax, 0, 0);
    if (status == XIO_CANCELLED) return 0;
    s.tax_ = ar_opened_file(status, tax);
  }
  // Zero sections stands for both no ledger interface and no account sections. The ledger file
  // then stays unopened, and BuildPage hides the GL prefix field.
  s.gl_sections_ = zc_interface_active("AR", "GL") ? xk_num_sections(XK_GL_ACCOUNT) : 0;
  if (s.gl_sections_) {
    arFileOpenRequest gl{};
    gl.command_id = info->task_id;
    status = GL_OPEN_MASTER_FILE(&gl, 0, 0);
    if (status == XIO_CANCELLED) return 0;
    s.gl_ = ar_opened_file(status, gl);
  }
  s.billing_installed_ = xa_appl_installed("BL") == 1;
  if (s.billing_installed_) {
    constexpr short kTablesLevel = 10;
    s.billings_ = std::make_unique<IBillings>();
    s.billings_->Initialize();
    s.billings_->OpenTables(s.task_, kTablesLevel);
  }
  s.mail_enabled_ = wklMail::isEnabled();
  s.link_.Open();
  // When a company is copied into the customer, its locks must take effect at once, without
  // waiting for a record read. Capturing s by reference works because link_ is a member of that
  // same context.
  s.link_.OnCopied([&s](const x_setup_info* copied) { s.locked_fields_ = s.ApplyAddressBookLocks(copied, true); });
  return 1;
}

short arCustomerSetup::WindowBuilt(x_setup_info* info) {
  Of(info).link_.WindowBuilt(info->key_panel);
  return 1;
}

// master_ is not closed here because it was taken from info->file and not opened by this context.
// The context is gone after the delete, so no later step may use it.
short arCustomerSetup::Close(x_setup_info* info) {
  arCustomerSetup* s = &Of(info);
  if (s->standard_) xio_cls_file(s->standard_);
  if (s->tax_) xio_cls_file(s->tax_);
  if (s->gl_) xio_cls_file(s->gl_);
  delete s;
  return 1;
}

// Tables and Taxes get an empty name when billing is not installed or taxes are not used. Page
// numbers stay fixed either way, so page 7 is Checklist in both cases.
short arCustomerSetup::PageName(x_setup_info* info) {
  const arCustomerSetup& s = Of(info);
  switch (info->page) {
    case kGeneral: info->name = "General"; break;
    case kStatus: info->name = "Status"; break;
    case kContacts: info->name = wklRepTermCode("<301IP>"); break;
    case kBilling: info->name = "Billing"; break;
    case kTables: info->name = s.billing_installed_ ? "Tables" : ""; break;
    case kTaxes: info->name = s.taxes_used_ ? "Taxes" : ""; break;
    case kChecklist: info->name = "Checklist"; break;
    case kText1: info->name = "Text 1"; break;
    case kText2: info->name = "Text 2"; break;
    default: info->name = "Information " + std::to_string(info->page); break;
  }
  return 1;
}

// A new customer starts with today's date in CESTDT and its own code copied into CLSTINT. These go
// into the record buffer before link_ reads it.
short arCustomerSetup::RecordRead(x_setup_info* info) {
  arCustomerSetup& s = Of(info);
  if (info->new_record) {
    x_value_def today{};
    xd_get_date(&today.date);
    xio_put_field(info->file, kCustomerRecord, xio_num(info->file, 2, kCustomerRecord, "CESTDT"), &today);
    ar_put_record_alpha(info->file, kCustomerRecord, "CLSTINT", ar_record_alpha(info->file, kCustomerRecord, "CUST"));
  }
  s.link_.Read(info);
  // Passing false only finds out whether locks exist. Disabling the fields is left to PageRefresh,
  // which runs with the page on screen. If the company has no locked properties, fields still
  // disabled for an earlier customer are enabled by this call.
  s.locked_fields_ = s.link_.Linked() && s.ApplyAddressBookLocks(info, false);
  return 1;
}

// The link's own result is returned here and in AfterWrite, so the address book side can decide
// the outcome of the write. OnWindowMessage below ignores the link's result and returns 1.
short arCustomerSetup::BeforeWrite(x_setup_info* info) { return Of(info).link_.BeforeWrite(info); }

short arCustomerSetup::AfterWrite(x_setup_info* info) { return Of(info).link_.AfterWrite(info); }

short arCustomerSetup::OnWindowMessage(x_setup_info* info) {
  Of(info).link_.OnWindowMessage(info);
  return 1;
}

// Returns true when the company has at least one locked property, and disables fields only if lock
// is true. With no company, neither linked nor chosen, or with a failed query, it returns false
// and leaves the fields as they are. An empty list of names is different: it is a definite answer,
// so the fields are enabled again.
bool arCustomerSetup::ApplyAddressBookLocks(const x_setup_info* info, bool lock) {
  IABRecordEntity* company = link_.Entity();
  if (!company || (!link_.Linked() && !link_.Chosen())) return false;
  arComRef<IABEntity> entity;
  arComRef<IABLockedProperties> locks;
  if (FAILED(company->QueryInterface(IID_IABLockedProperties, locks.out_void()))) return false;
  int type = 0;
  BSTR id, names;
  if (FAILED(company->QueryInterface(IID_IABEntity, entity.out_void())) || FAILED(entity->GetType(&type)) ||
      FAILED(company->GetId(&id)) || FAILED(locks->GetLocked(id, type, &names)))
    return false;
  if (names.empty()) {
    UnlockAddressBookFields(info);
    return false;
  }
  if (lock) {
    std::string list = names.str();
    // Walks a comma-separated list. For "Name,StreetCity" the first comma is at 4, giving "Name";
    // start becomes 5, no further comma is found, end is the length 15, giving "StreetCity"; start
    // becomes 16 and the loop ends. The min turns npos into the length, which keeps end + 1 from
    // wrapping to 0.
    for (size_t start = 0; start <= list.size();) {
      const size_t end = std::min(list.find(',', start), list.size());
      LockAddressBookField(info, list.substr(start, end - start));
      start = end + 1;
    }
  }
  return true;
}

// The name can be disabled at any time because the key panel stays available. Address fields exist
// only while page 1 is shown, so a lock met on another page is applied when PageRefresh calls
// again on page 1.
void arCustomerSetup::LockAddressBookField(const x_setup_info* info, const std::string& property) {
  if (ar_same_code(property, "Name")) ar_enable_field(info->key_panel, kKeyName, false);
  if (info->page_shown != kGeneral || !info->page_panel) return;
  for (const LockedField& locked : kLockedFields)
    if (ar_same_code(property, locked.property)) ar_enable_field(info->page_panel, locked.field, false);
}

// Enables every field that LockAddressBookField can disable, whichever ones were locked. A field
// added to one of the two methods must be added to the other.
void arCustomerSetup::UnlockAddressBookFields(const x_setup_info* info) {
  ar_enable_field(info->key_panel, kKeyName, true);
  if (info->page_shown != kGeneral || !info->page_panel) return;
  for (const LockedField& locked : kLockedFields) ar_enable_field(info->page_panel, locked.field, true);
}

// Maps a field to the kind of billing table behind it, or 0 for a plain field. On the Tables page,
// fields 1 to 6 give 13, field 7 gives 12 and field 8 gives 7; the billing code on the Billing
// page gives 10. It is also 0 when billing is absent or lacks that table, so such a field has no
// list and accepts any value.
short arCustomerSetup::BillingTable(short page, short field) const {
  constexpr short kTable8 = 7, kTable10 = 10, kTable3 = 12, kTable4 = 13;
  short kind = 0;
  if (page == kBilling && field == kBillingCode) kind = kTable10;
  if (page == kTables) kind = field >= 1 && field <= 6 ? kTable4 : field == 7 ? kTable3 : field == 8 ? kTable8 : 0;
  return kind && billings_ && billings_->HasTable(kind) ? kind : 0;
}

// Billing's pick writes the chosen code into the field itself.
bool arCustomerSetup::PickBillingCode(const x_setup_info* info) {
  const short panel = info->event_panel, field = info->field;
  // The case numbers are the kinds returned by BillingTable and must match its constants, here and
  // in ValidBillingCode.
  switch (BillingTable(info->page, field)) {
    case 10: return billings_->PickCode1(panel, field);
    case 7: return billings_->PickCode2(panel, field);
    case 12: return billings_->PickCode3(panel, field);
    // Six fields share this kind, so the field number is passed as well to say which of the six is
    // meant.
    case 13: return billings_->PickCode4(panel, field, qvChoice(field));
    default: return false;
  }
}

bool arCustomerSetup::ValidBillingCode(short panel, short page, short field) {
  switch (BillingTable(page, field)) {
    case 10: return billings_->ValidateCode1(panel, field, nullptr, false, true);
    case 7: return billings_->ValidateCode2(panel, field, nullptr, false, true);
    case 12: return billings_->ValidateCode3(panel, field, nullptr, false, true);
    case 13: return billings_->ValidateCode4(qvChoice(field), panel, field, nullptr, false, true);
    // A field without a billing table has nothing to be checked against and is accepted.
    default: return true;
  }
}

// Returns a sentence saying which item or entry still holds the customer, or an empty string when
// none is found. BeforeDelete relies on empty meaning no hold. The activity file is opened for
// this call and closed again before returning.
std::string arCustomerSetup::OpenItem(const std::string& customer) {
  arFileOpenRequest request{};
  request.command_id = task_id_;
  const short activity = ar_opened_file(AR_OPEN_ACTIVITY_FILE(&request, 0, 0), request);
  if (activity == 0) return "";
  // The first of the customer's records of that type (keyed by the customer first) that holds.
  const auto first = [&](short type, const char* customer_field, const auto& holds) {
    // Clearing the record leaves the rest of the key at its lowest, so the read for greater or
    // equal lands on the customer's first record. Keys are sorted by customer, so the scan can
    // stop at the first record with another code.
    xio_clr_record(activity, type);
    ar_put_record_alpha(activity, type, customer_field, customer);
    for (short status = xio_rd_ge(activity, type, 0, 0);
         status == XIO_OK && ar_record_alpha(activity, type, customer_field) == customer;
         status = xio_rd_next(activity, type, 0, 0))
      if (holds()) return true;
    return false;
  };
  constexpr short kStatusRecord = 1, kActivityRecord = 2;
  std::string why;
  // An unposted item holds the customer whatever its balance. An unpaid or held item does so only
  // with a balance other than 0, which includes a negative one. An unpaid item of 0.00 is passed
  // over and the scan goes on.
  const bool item_open = first(kStatusRecord, "SCUST", [&] {
        const double item = ar_record_number(activity, kStatusRecord, "SSTAT");
        const std::string invoice = ar_record_alpha(activity, kStatusRecord, "SINV");
        if (item == AR_ITEM_UNPOSTED) why = "<306F> " + invoice + " is not posted yet.";
        else if ((item == AR_ITEM_UNPAID || item == AR_ITEM_HELD) &&
                 ar_record_number(activity, kStatusRecord, "SBALAMT") != 0)
          why = "<306F> " + invoice + " is still open.";
        // The message doubles as the test: as soon as a record has filled it, the scan stops, so
        // the first item found is the one reported.
        return !why.empty();
      });
  // Activity entries are scanned only if no status record holds the customer, otherwise their
  // message would replace the one already found.
  if (!item_open)
    first(kActivityRecord, "ACUST", [&] {
      if (ar_record_number(activity, kActivityRecord, "ASTAT") != AR_ACTIVITY_UNPOSTED) return false;
      why = "An entry of <306> " + ar_record_alpha(activity, kActivityRecord, "AINV") + " is not posted yet.";
      return true;
    });
  xio_cls_file(activity);
  return wklRepTermCode(why);
}

// Refuses the delete with 0 while the customer has totals, open items or unposted entries. The key
// is read from the key panel, as in AfterDelete, so both act on the same customer.
short arCustomerSetup::BeforeDelete(x_setup_info* info) {
  arCustomerSetup& s = Of(info);
  const std::string customer = std::string(ar_field_value(info->key_panel, 1).alpha);
  ar_put_record_alpha(s.master_, kTotalsRecord, "CTCUST", customer);
  bool active = false;
  // A customer without a totals record is not active on that account. One non-zero total of the
  // three is enough, and they are tested one by one because a sum could cancel out, for example 50
  // and -50.
  if (xio_rd_record(s.master_, kTotalsRecord, 0, 0) == XIO_OK)
    for (const char* total : {"CTARTOT", "CTRETBL", "CTTRTBL"})
      if (ar_record_number(s.master_, kTotalsRecord, total) != 0) active = true;
  // Totals are kept by the ageing and the posting: open items and entries not posted yet count
  // as well, and the message says which holds the customer.
  const std::string open_item = active ? "" : s.OpenItem(customer);
  if (active) {
    wklRCString().Display(XW_MSG_STOP, 4003);
    return 0;
  }
  if (!open_item.empty()) {
    const std::string text = wklRCString().Get(4003) + "\n\n" + open_item;
    xw_wr_message(0, XW_MSG_STOP, text.c_str(), 0);
    return 0;
  }
  return 1;
}

// Removes the totals record first and then the history, and returns XIO_OK or the first error. It
// takes the file handle and not a context, so it can be called without a customer window.
short ar_delete_customer_records(short master, const std::string& customer) {
  ar_put_record_alpha(master, kTotalsRecord, "CTCUST", customer);
  short status = xio_rd_record(master, kTotalsRecord, 0, 1);
  if (status == XIO_OK) status = xio_del_record(master, kTotalsRecord);
  // A customer who never had totals has no record to delete, which is not an error. Any other
  // status stops before the history is touched.
  if (status != XIO_OK && status != XIO_NO_RECORD) return status;
  // Keys are case-sensitive: only this customer's own history records go.
  xio_clr_record(master, kHistoryRecord);
  ar_put_record_alpha(master, kHistoryRecord, "CHCUST", customer);
  // Starts at the customer's first history record. The code is compared again after each read
  // because a read for greater or equal can land on the next customer.
  status = xio_rd_ge(master, kHistoryRecord, 0, 0);
  while (status == XIO_OK && ar_record_alpha(master, kHistoryRecord, "CHCUST") == customer) {
    status = xio_del_record(master, kHistoryRecord);
    x_stop_point("history", "AR_CUSTOMER_STOP_AT", "AR_CUSTOMER_STOP_FD");
    // The next record is read only after a successful delete, so a failed delete keeps its status,
    // ends the loop and reaches the caller.
    if (status == XIO_OK) status = xio_rd_next(master, kHistoryRecord, 0, 0);
  }
  // Running off the end of the file is the normal finish when the customer's history is the last
  // in it.
  return status == XIO_END ? XIO_OK : status;
}

// Runs inside the delete's transaction: a failure here undoes the delete of the customer too.
short arCustomerSetup::AfterDelete(x_setup_info* info) {
  arCustomerSetup& s = Of(info);
  const short status = ar_delete_customer_records(s.master_, std::string(ar_field_value(info->key_panel, 1).alpha));
  if (status != XIO_OK) {
    xw_wr_message(0, XW_MSG_STOP, xio_io_error(s.master_, status).c_str(), 0);
    return 0;
  }
  // Only marks the warning as due. It is shown by the next PageRefresh, outside the delete's
  // transaction.
  s.warning_.Due();
  s.locked_fields_ = false;
  s.UnlockAddressBookFields(info);
  return 1;
}

// Runs when a page's panel has been built and does the work that depends on the installation:
// labels, boxes and hidden fields. Values from other files are filled in by ShowPage.
short arCustomerSetup::BuildPage(x_setup_info* info) {
  arCustomerSetup& s = Of(info);
  const short panel = info->page_panel;
  switch (info->page_shown) {
    case kGeneral:
      s.WriteDescribedLabel(panel, kGeneral, kGeneralFax);
      break;
    case kStatus:
      if (!s.gl_sections_) wklHideFieldWithText(panel, kGlPrefix, 1);  // no ledger sections: no GL prefix
      break;
    case kContacts:
      for (short field = 1; field <= 10; ++field) s.WriteDescribedLabel(panel, kContacts, field);
      xw_draw_box(panel, 3, 6, 25, 150, "<301FP>");
      break;
    case kBilling:
      if (s.billing_installed_) {
        xw_draw_box(panel, 3, 111, 9, 172, "<19F> ID format");
      } else {
        // These fields have no use without billing. The casts give the list a single type, as it
        // mixes an enum value with plain integers.
        for (short field : {short(kBillingCode), short(12), short(14), short(15)}) wklHideFieldWithText(panel, field, 1);
      }
      if (!zc_interface_active("SM", "AR")) wklHideFieldWithText(panel, kReportPath, 1);
      xw_draw_box(panel, 17, 111, 29, 180, "<311F>");
      break;
    case kText1:
    case kText2:
      for (short field = 1; field <= 3; ++field) s.WriteDescribedLabel(panel, info->page_shown, field);
      break;
    default:
      break;
  }
  return 1;
}

namespace {

// The record field whose description labels a page's field; "" for a field labelled otherwise.
std::string described_field(short page, short field) {
  if (page == kGeneral && field == kGeneralFax) return "CFAX";
  if (page == kContacts && field >= 1 && field <= 10) return "CCONT" + std::to_string(field);
  if ((page == kText1 || page == kText2) && field >= 1 && field <= 3)
    return "CTEXT" + std::to_string(field + (page == kText2 ? 3 : 0));
  return {};
}

}  // namespace

// Does nothing for a field without a described label, so the relabel button and key can call it
// for whatever field is active.
void arCustomerSetup::WriteDescribedLabel(short panel, short page, short field) {
  const std::string name = described_field(page, field);
  if (!name.empty()) ar_write_field_description_label(panel, field, master_, kCustomerRecord, name.c_str());
}

void arCustomerSetup::ShowContactName(short panel, short field) {
  if (!standard_) return;
  // The old name is cleared before the empty check, otherwise emptying the field would leave the
  // previous contact's name beside it.
  xw_clr_text(panel, field, 35);
  const std::string contact = std::string(ar_field_value(panel, field).alpha);
  if (contact.empty()) return;
  ar_put_record_alpha(standard_, 1, "COCONT", contact);
  const std::string text = xio_rd_record(standard_, 1, 0, 0) == XIO_OK ? ar_record_alpha(standard_, 1, "CONAME")
                                                                         : wklRepTermCode("<301I> not found");
  xw_wr_text(panel, field, text.c_str());
}

void arCustomerSetup::ShowGLTitle(short panel, short field) {
  constexpr short kTitleEnd = 90;
  if (gl_) ar_show_account_title(gl_, XK_PREFIX, panel, field, kTitleEnd);
}

void arCustomerSetup::ShowTaxGroupName(short panel, short field) {
  if (!tax_) return;
  // As with contact names, clearing comes first so that an emptied group leaves no description
  // behind.
  xw_clr_text(panel, field, 30);
  const std::string group = std::string(ar_field_value(panel, field).alpha);
  if (group.empty()) return;
  constexpr short kGroupRecord = 2;
  ar_put_record_alpha(tax_, kGroupRecord, "GROUP", group);
  const std::string text = xio_rd_record(tax_, kGroupRecord, 0, 0) == XIO_OK ? ar_record_alpha(tax_, kGroupRecord, "GDESC")
                                                                              : wklRepTermCode("<37I> not found");
  xw_wr_text(panel, field, text.c_str());
}

// Enables the finance charge fields step by step: nothing if charges are not used, only the
// exemption if the customer is exempt, otherwise the rate type and the amounts it needs. With
// clearing set, amounts the rate type does not use are set to zero as well.
void arCustomerSetup::UpdateFinanceChargeFields(const x_setup_info* info, bool clearing) {
  const short panel = info->page_panel;
  if (!finance_charges_used_ || !master_) {
    for (short field = kExempt; field <= kFlat; ++field) ar_enable_field(panel, field, false);
    return;
  }
  ar_enable_field(panel, kExempt, true);
  if (ar_field_value(panel, kExempt).number != 0) {
    for (short field = kRateType; field <= kFlat; ++field) ar_enable_field(panel, field, false);
    return;
  }
  ar_enable_field(panel, kRateType, true);
  const short rate = static_cast<short>(ar_field_value(panel, kRateType).number);
  // Type 2 enables the percentage, 3 the flat amount, 4 both and 1 neither. Changing from 4 to 2
  // with clearing on therefore keeps the percentage and zeroes the flat amount.
  const bool percent = rate == kRatePercent || rate == kRateBoth;
  const bool flat = rate == kRateFlat || rate == kRateBoth;
  ar_enable_field(panel, kPercent, percent);
  ar_enable_field(panel, kFlat, flat);
  // ShowPage passes false, so merely looking at a customer does not change the record. The exempt
  // return above comes earlier, so marking a customer exempt keeps the stored amounts.
  if (!clearing) return;
  x_value_def zero{};
  if (!percent) ar_set_field_changed(panel, kPercent, &zero);
  if (!flat) ar_set_field_changed(panel, kFlat, &zero);
}

// Fills in the names that are looked up in other files and are not stored with the customer. The
// fields must hold their values by now, since the lookups read them from the panel.
short arCustomerSetup::ShowPage(x_setup_info* info) {
  arCustomerSetup& s = Of(info);
  const short panel = info->page_panel;
  switch (info->page_shown) {
    case kStatus:
      s.ShowGLTitle(panel, kGlPrefix);
      break;
    case kContacts:
      for (short field = 1; field <= 10; ++field) s.ShowContactName(panel, field);
      break;
    case kBilling:
      s.ShowContactName(panel, kBillingContact);
      s.UpdateFinanceChargeFields(info, false);
      break;
      break;
    case kTaxes:
      s.ShowTaxGroupName(panel, kTaxGroup);
      break;
    default:
      break;
  }
  return 1;
}

// Called on every refresh, so it has to give the same result when repeated: buttons are drawn only
// if the window does not have them yet.
void arCustomerSetup::UpdateButtons(const x_setup_info* info) {
  const short panel = info->page_panel;
  if (!panel) return;
  if (info->page_shown == kNamedPages + 1 || info->no_buttons) {
    xw_clr_button(panel, kTotals);
    xw_clr_button(panel, kMail);
  } else {
    const ui::Window* w = ui::FindWindow(panel);
    if (w && !w->FindButton(kTotals)) xw_draw_button(panel, kTotals, "~Totals...", 0, 0, 0);
    if (w && mail_enabled_ && !w->FindButton(kMail)) xw_draw_button(panel, kMail, "~Mail...", 0, 0, 0);
  }
  bool list = false;
  // The list button is enabled only while the cursor is in a field of this page for which Lookup
  // has a list. These conditions mirror those in Lookup and must be changed together with them.
  if (info->event_panel == panel) {
    const short field = info->current_field;
    switch (info->page_shown) {
      case kStatus: list = field == kGlPrefix && gl_; break;
      case kContacts: list = standard_ && field >= 1 && field <= 10; break;
      case kBilling:
        list = (field == kBillingContact && standard_) || field == kReportPath || BillingTable(kBilling, field);
        break;
      case kTables: list = BillingTable(kTables, field) != 0; break;
      case kTaxes: list = field == kTaxGroup && tax_; break;
      default: break;
    }
  }
  if (list) xw_enable_button(panel, 5);
  else xw_disable_button(panel, 5);
}

short arCustomerSetup::PageRefresh(x_setup_info* info) {
  arCustomerSetup& s = Of(info);
  s.UpdateButtons(info);
  const bool in_name = info->event_panel == info->key_panel && info->current_field == kKeyName;
  s.link_.SetButtonIcon(in_name ? AR_AB_ICON_IN_NAME : AR_AB_ICON_BUTTON);
  s.link_.Refresh(info);
  // Panels may have been rebuilt or re-enabled since the locks were last applied, so they are
  // applied again on each refresh of page 1. Without locks, going back to the customer code
  // enables the name, which an earlier customer may have left disabled.
  if (info->page == kGeneral && s.locked_fields_) s.ApplyAddressBookLocks(info, true);
  else if (info->event_panel == info->key_panel && info->current_field == 1) ar_enable_field(info->key_panel, kKeyName, true);
  s.warning_.ShowIfDue(s.screen_, "SM", info->task_id);
  return 1;
}

// Handles both buttons and leaving a field; 1 accepts and 0 keeps the user in the field. Every
// button but Save ends after its own action, without checking the field.
short arCustomerSetup::ValidateField(x_setup_info* info) {
  arCustomerSetup& s = Of(info);
  const short panel = info->event_panel;
  if (info->button) {
    switch (info->button) {
      case kTotals:
        s.ShowTotals(info, std::string(ar_field_value(info->key_panel, 1).alpha), std::string(ar_field_value(info->key_panel, kKeyName).alpha));
        break;
      case kMail:
        s.SendMail(info);
        break;
      case kCancel:
        s.UnlockAddressBookFields(info);
        s.link_.SetLinkIcon(AR_AB_ICON_LINKED);
        break;
      case kRelabel:
        if (info->page_panel) s.WriteDescribedLabel(info->page_panel, info->page_shown, xw_active_field(info->page_panel));
        break;
      case kSave:
        // The window is cleared after the write: no company's locks hold there.
        s.locked_fields_ = false;
        s.UnlockAddressBookFields(info);
        break;
      default:
        break;
    }
    // Save goes on to the checks below, so a wrong value in the field being edited still stops it.
    if (info->button != kSave) return 1;
  }
  const short field = info->field;
  if (info->key == kRelabelKey) {
    s.WriteDescribedLabel(panel, info->page, field);
    return 1;
  }
  if (info->page == 0) {
    // The link is told about the name only when the field is really left, not when a save passes
    // through here. The link may have changed the company, so known locks are applied again.
    if (field == kKeyName && !info->button) {
      s.link_.NameLeft(info);
      if (s.locked_fields_) s.ApplyAddressBookLocks(info, true);
    }
    return 1;
  }
  // Comes before the switch because billing fields lie on two pages. When no table stands behind
  // the field, it falls through to the normal checks of its page.
  if (s.BillingTable(info->page, field)) return s.ValidBillingCode(panel, info->page, field) ? 1 : 0;
  switch (info->page) {
    case kGeneral:
      // Field 1 and fields 5 to 14 are the ones kCompanyProperties ties to the company, so their
      // new values are passed on to it.
      if (field == 1 || (field >= 5 && field <= kGeneralEmail)) s.PushFieldToCompany(info);
      return 1;
    case kStatus: {
      if (field != kGlPrefix || !s.gl_) return 1;
      arGlUpdateContext request{};
      request.command_id = info->task_id;
      request.master_file = s.gl_;
      short status = 0;
      const short answer = GL_VALID_SECTION(&request, XK_PREFIX, panel, field, "", 0, &status);
      // Only two answers are accepted: a valid section that was found, or an empty one. A section
      // that is well formed but not found is refused.
      if (answer != (GL_VALID | GL_FOUND) && answer != (GL_VALID | GL_EMPTY)) return 0;
      s.ShowGLTitle(panel, field);
      return 1;
    }
    case kContacts:
      if (field < 1 || field > 10) return 1;
      // Contact fields share the contact check at the end of the Billing case. The tests before it
      // look at the page as well, so they do not catch contact fields.
      [[fallthrough]];
    case kBilling:
      if (info->page == kBilling && field == kReportPath) {
        std::string path;
        xw_get_text(panel, field, &path);
        std::error_code error;
        // The overload with an error code does not throw. A path that cannot be examined counts as
        // missing and is refused, while an empty path is allowed.
        if (!path.empty() && !std::filesystem::exists(path, error)) {
          xw_wr_message(0, XW_MSG_STOP, "Invalid report format.", 0);
          return 0;
        }
        return 1;
      }
      if (info->page == kBilling && field != kBillingContact) return 1;
      if (s.standard_) {
        char text[AR_DOCUMENT_LEN + 1] = {};
        if ((AR_VALID_CONTACT(s.standard_, panel, field, nullptr, 1, 0, text) & 1) == 0) return 0;
        s.ShowContactName(panel, field);
      }
      return 1;
    case kTaxes: {
      if (field != kTaxGroup || !s.tax_) return 1;
      const std::string group = std::string(ar_field_value(panel, field).alpha);
      // An empty group means that none is assigned and is accepted without a search.
      if (group.empty()) return 1;
      ar_put_record_alpha(s.tax_, 2, "GROUP", group);
      if (xio_find_record(s.tax_, 2, 0) != XIO_OK) {
        const std::string text = "Tax group " + group + " not set up.";
        xw_wr_message(0, XW_MSG_WARNING, text.c_str(), 0);
        return 0;
      }
      s.ShowTaxGroupName(panel, field);
      return 1;
    }
    default:
      return 1;
  }
}

// Offers a list for the current field. For a choice from a record, it tells the framework the
// file, record type and field to take the value from. Fields that the list fills in itself return
// X_SETUP_NO_LIST, since there is nothing left to copy.
short arCustomerSetup::Lookup(x_setup_info* info) {
  arCustomerSetup& s = Of(info);
  const short panel = info->event_panel;
  const short field = info->field;
  if (info->key == kRelabelKey) {
    s.WriteDescribedLabel(panel, info->page, field);
    return 1;
  }
  if (info->page == 0) {
    if (field != 1) return X_SETUP_NO_LIST;
    return ar_lookup_customer(info, s.master_, ar_field_value(panel, 1).alpha);
  }
  const std::string customer = std::string(ar_field_value(info->key_panel, 1).alpha);
  if ((info->page == kContacts && field >= 1 && field <= 10) || (info->page == kBilling && field == kBillingContact)) {
    if (!s.standard_) return X_SETUP_NO_LIST;
    char value[AR_DOCUMENT_LEN + 1] = {};
    // Both lists show contacts for the customer on the key panel: the Contacts page lists them by
    // customer, the billing contact by type.
    const short chosen = info->page == kContacts
                             ? AR_LIST_CONTACTS_BY_CUSTOMER(info->task_id, s.standard_, customer.c_str(), value, 0, 0)
                             : AR_LIST_CONTACTS_BY_TYPE(info->task_id, s.standard_, customer.c_str(), value, 0, 0);
    if (chosen != 1) return X_SETUP_NOTHING_CHOSEN;
    info->chosen_file = s.standard_;
    info->chosen_record_type = 1;
    info->chosen_field = "COCONT";
    return X_SETUP_CHOSEN;
  }
  if (s.BillingTable(info->page, field)) {
    s.PickBillingCode(info);
    return X_SETUP_NO_LIST;
  }
  if (info->page == kStatus && field == kGlPrefix && s.gl_) {
    // The deepest prefix level's record holds the prefix chosen.
    static const char* const kPrefixFields[] = {"PAPRFX", "PBPRFX", "PCPRFX"};
    // The level is limited to 1 to 3 to stay within kPrefixFields. With 2 sections the record type
    // is 4 and the field PBPRFX; with 5 sections the level is 3, giving type 5 and PCPRFX.
    const short level = std::clamp<short>(s.gl_sections_, 1, 3);
    x_value_def value = ar_field_value(panel, field);
    if (GL_LIST_SECTIONS(info->task_id, s.gl_, XK_PREFIX, &value, field, 0) != 1) return X_SETUP_NOTHING_CHOSEN;
    info->chosen_file = s.gl_;
    info->chosen_record_type = static_cast<short>(2 + level);
    info->chosen_field = kPrefixFields[level - 1];
    return X_SETUP_CHOSEN;
  }
  if (info->page == kBilling && field == kReportPath) {
    std::string path;
    xw_get_text(panel, field, &path);
    const std::string title = wklRepTermCode("SM <707F> Format Path");
    if (xw_file_dialog(info->task_id, title.c_str(), "Report Files (*.rpt)|*.rpt||", 1, &path) == 1) {
      // The path is cut to 256 characters before it goes into the field.
      if (path.size() > 256) path.resize(256);
      xw_put_text(panel, field, path);
      xw_field_def def{};
      xw_get_field_def(panel, field, &def);
      // The text was put in by the program and not typed, so the field is marked as changed by
      // hand.
      def.changed = 1;
      xw_chg_field(panel, field, &def);
    }
    return X_SETUP_NO_LIST;
  }
  if (info->page == kTaxes && field == kTaxGroup && s.tax_) {
    x_value_def value{};
    xw_get_field(panel, field, &value);
    if (TX_LIST_TAX_GROUPS(info->task_id, s.tax_, &value, 2) != 1) return X_SETUP_NOTHING_CHOSEN;
    info->chosen_file = s.tax_;
    info->chosen_record_type = 2;
    info->chosen_field = "GROUP";
    return X_SETUP_CHOSEN;
  }
  return X_SETUP_NO_LIST;
}

short arCustomerSetup::FieldChanged(x_setup_info* info) {
  arCustomerSetup& s = Of(info);
  // Tests stop a process here, the record's lock taken.
  x_stop_point("changed", "AR_CUSTOMER_STOP_AT", "AR_CUSTOMER_STOP_FD");
  const short panel = info->event_panel;
  if (info->page == kBilling && (info->field == kExempt || info->field == kRateType)) {
    // Amounts are cleared only when the rate type changes. A change of the exemption just enables
    // or disables fields.
    s.UpdateFinanceChargeFields(info, info->field == kRateType);
  } else if (info->page == kChecklist && info->field % 2 == 1 && ar_field_value(panel, info->field).number != 0) {
    const short date_field = static_cast<short>(info->field + 1);
    x_value_def date{};
    xw_get_field(panel, date_field, &date);
    if (date.flags & X_VALUE_NULL || date.date.year == 0) {
      date = {};
      xd_get_date(&date.date);
      ar_set_field_changed(panel, date_field, &date);
    }
  }
  return 1;
}

// On the Billing and General pages the address comes from the field on screen, so an edited value
// is used. The other pages do not show it, and there CEMAIL is taken from the record.
void arCustomerSetup::SendMail(const x_setup_info* info) {
  std::string address;
  if (info->page_shown == kBilling) address = std::string(ar_field_value(info->page_panel, kBillingEmail).alpha);
  else if (info->page_shown == kGeneral) address = std::string(ar_field_value(info->page_panel, kGeneralEmail).alpha);
  else address = ar_record_alpha(master_, kCustomerRecord, "CEMAIL");
  wklMail mail(address, "", "", 9);
  if (!mail.Sent()) xw_wr_message(0, XW_MSG_STOP, mail.Error().c_str(), 0);
}

// --- The totals window -----------------------------------------------------------------------

short arCustomerSetup::TotalsPageName(x_setup_info* info) {
  static const char* const kNames[] = {"Aging", "Balances", "Other Billings", "Miscellaneous"};
  // Pages count from 1 and the array from 0, so page 2 gives "Balances". Higher pages get a
  // numbered name.
  info->name = info->page >= 1 && info->page <= 4 ? kNames[info->page - 1] : "Page " + std::to_string(info->page);
  return 1;
}

short arCustomerSetup::BuildTotalsPage(x_setup_info* info) {
  arCustomerSetup& s = Of(info);
  if (info->page_shown == 1) xw_wr_text_at(info->key_panel, 2, 31, s.totals_name_.c_str());
  return 1;
}

short arCustomerSetup::TotalsPageShown(x_setup_info* info) {
  arCustomerSetup& s = Of(info);
  // The customer windows are hidden only once page 1 of the totals is on screen. The flag keeps
  // this from being repeated on each return to page 1, and ShowTotals resets it.
  if (info->page_shown == 1 && !s.totals_page_hidden_) {
    s.totals_page_hidden_ = true;
    xw_hide_window(s.customer_key_panel_);
    if (s.customer_page_panel_) xw_hide_window(s.customer_page_panel_);
    xw_set_active_window(info->key_panel);
  }
  return 1;
}

// Opens totals as a second setup window on the same file and context. The customer's panels are
// remembered here, hidden by TotalsPageShown and brought back by TotalsGone.
void arCustomerSetup::ShowTotals(const x_setup_info* info, const std::string& customer, const std::string& name) {
  x_setup_def def{};
  std::snprintf(def.title, sizeof def.title, "%s", wklRepTermCode("<300I> Totals").c_str());
  def.task_id = info->task_id;
  std::snprintf(def.file_name, sizeof def.file_name, "arm");
  def.words[2] = kTotalsRecord;
  def.words[3] = 4;
  def.screen = screen_;
  // The context is shared with the customer window. No close callback is set for totals, because
  // Close would delete the context while the customer window still needs it.
  def.context = this;
  def.callbacks[X_SETUP_PAGE_NAME] = TotalsPageName;
  def.callbacks[X_SETUP_PAGE_BUILT] = BuildTotalsPage;
  def.callbacks[X_SETUP_PAGE_SHOWN] = TotalsPageShown;
  xio_clr_record(master_, kTotalsRecord);
  ar_put_record_alpha(master_, kTotalsRecord, "CTCUST", customer);
  const short status = xio_rd_record(master_, kTotalsRecord, 0, 0);
  if (status != XIO_OK && status != XIO_NO_RECORD) {
    xw_wr_message(0, XW_MSG_STOP, xio_io_error(master_, status).c_str(), 0);
    return;
  }
  if (status == XIO_NO_RECORD) {
    // A customer without totals gets a fresh record. The key is put in again because it must be
    // set in the initialised record, and the record is then passed to x_setup_record as new.
    xio_init_record(master_, kTotalsRecord);
    ar_put_record_alpha(master_, kTotalsRecord, "CTCUST", customer);
  }
  customer_key_panel_ = info->key_panel;
  customer_page_panel_ = info->page_panel;
  // The hidden owner panel is how the end of the totals window is noticed: its messages go to
  // OnTotalsOwner, which finds the context through the panel's data.
  owner_panel_ = xw_display_panel(screen_, "SM", "OWNER2", info->task_id, OnTotalsOwner, this);
  if (owner_panel_) xw_hide_window(owner_panel_);
  totals_name_ = name.substr(0, 80);
  totals_page_hidden_ = false;
  assert(state_ == State::Browsing);
  // The state is set before the totals window starts, because TotalsGone does nothing in any other
  // state. It is called directly if the window cannot start, so the customer window is usable
  // again.
  state_ = State::Totals;
  if (x_setup_record(&def, master_, info->word, status == XIO_NO_RECORD ? 1 : 0, info->task_id, owner_panel_) == 0)
    TotalsGone();
}

short arCustomerSetup::OnTotalsOwner(short panel, short message, short, short, short, long, long) {
  if (message != XW_MSG_CONDITIONS_ACCEPTED && message != XW_MSG_CONDITIONS_ENDED) return 1;
  if (auto* s = static_cast<arCustomerSetup*>(xw_get_data(panel))) s->TotalsGone();
  return 1;
}

// Brings the customer window back and may be called more than once. The state is reset before the
// owner panel is closed, so a message sent during the closing finds nothing left to do.
void arCustomerSetup::TotalsGone() {
  if (state_ != State::Totals) return;
  state_ = State::Browsing;
  if (owner_panel_) xw_cls_window(owner_panel_);
  owner_panel_ = 0;
  xw_show_window(customer_key_panel_);
  if (customer_page_panel_) xw_show_window(customer_page_panel_);
  // The page gets the focus if there was one, otherwise the key panel, which is present either
  // way.
  xw_set_active_window(customer_page_panel_ ? customer_page_panel_ : customer_key_panel_);
}

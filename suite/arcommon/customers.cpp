// Settings checks, customers and contacts: validation and the lists to pick them from.
#include <cstring>
#include <optional>
#include <string>

#include "platform/base/date.h"
#include "platform/base/fatal.h"
#include "platform/text/format.h"
#include "platform/ui/record_list.h"
#include "platform/ui/window.h"
#include "suite/arcommon/arcommon.h"
#include "suite/arcommon/messages.h"
#include "suite/arcommon/records.h"
#include "suite/arcommon/settings.h"

namespace arc {

namespace {

// Customer statuses (CSTATUS); 1 is active.
constexpr short kInactive = 2, kOnHold = 3;

// Validation flags.
constexpr short kValid = 0x1, kKeptAsTyped = 0x2, kFound = 0x8, kNotFound = 0x10, kInactiveFlag = 0x400,
                kOnHoldFlag = 0x800;

// Reads the record of a code by its primary key, trying the code as typed, then in upper and in
// lower case; true with the record in the buffer.
bool find_code(Record& record, int code_field, const std::string& code) {
  for (const std::string& form : code_spellings(code)) {
    record.clear();
    record.put(code_field, form);
    const short read = record.read(kPrimaryKey);
    if (read == XIO_OK) return true;
    if (read != XIO_NO_RECORD && read != XIO_EMPTY) throw IoFailure{read};
  }
  return false;
}

std::string code_of(const char* text, size_t width) { return text ? std::string(text, strnlen(text, width)) : ""; }

void copy_out(char* text, size_t width, const std::string& value) {
  if (!text) return;
  const size_t n = std::min(value.size(), width - 1);
  std::memcpy(text, value.data(), n);
  text[n] = '\0';
}

// The code in a panel field, in its stored form (the field's format taken off); nothing when
// the panel has no such field.
std::optional<std::string> panel_code(short panel, short field) {
  x_value_def value;
  xw_field_def def{};
  if (panel <= 0 || field <= 0 || xw_get_field(panel, field, &value) != XW_OK ||
      xw_get_field_def(panel, field, &def) != XW_OK)
    return std::nullopt;
  std::string code = value.alpha;
  xk_unformat_field(def.format, XK_WHOLE, &code);  // a code that does not fit the mask stays as typed
  return code;
}

// Shows a code in a panel field in the field's format; mark_changed flags the field as changed
// by the user, as a code picked from a list is.
void put_panel_code(short panel, short field, const std::string& code, bool mark_changed) {
  xw_field_def def{};
  if (xw_get_field_def(panel, field, &def) != XW_OK) return;
  std::string shown = code;
  xk_format_field(def.format, XK_WHOLE, &shown);
  x_value_def value;
  x_clear_value(value);
  x_set_alpha(value, shown);
  xw_put_field(panel, field, &value);
  xw_wr_fields(panel, field, field);
  if (mark_changed) {
    def.changed = 1;
    xw_chg_field(panel, field, &def);
  }
}

// The code a validation works on: from the panel field when a panel is given, else the text.
struct Typed {
  std::string code;
  bool from_panel;
};
Typed typed_code(short panel, short field, const char* text, size_t width) {
  if (std::optional<std::string> code = panel_code(panel, field)) return {*code, true};
  return {code_of(text, width), false};
}

// Gives the stored spelling of a code found back to the caller: in the text and in the panel
// field it came from.
void give_spelling(const Typed& typed, short panel, short field, char* text, size_t width, const std::string& stored) {
  copy_out(text, width, stored);
  if (typed.from_panel && stored != typed.code) put_panel_code(panel, field, stored, false);
}

// Where a code picked from a list goes: the caller's value and a field of the window that was
// active when the list was asked for.
class Pick {
 public:
  Pick(char* value, size_t width, short field)
      : value_(value), width_(width), window_(field > 0 ? xw_active_window() : 0), field_(field) {}
  // The code the list opens on: the value given, else the code in the field.
  std::string typed() const {
    if (value_ && value_[0]) return code_of(value_, width_);
    return panel_code(window_, field_).value_or("");
  }
  void put(const std::string& code) const {
    copy_out(value_, width_, code);
    if (window_ > 0) put_panel_code(window_, field_, code, true);
  }

 private:
  char* value_;
  size_t width_;
  short window_;
  short field_;
};

// A pick list of the records of a file's record type, in the order of a key (the key's fields
// shown, then the extra field), limited by a condition set when one is given.
struct PickList {
  short key;
  const char* key_fields;
  const char* extra_field;
  const char* title;
  int code_field;  // of the record, as Record numbers it
  short conditions = 0;
};

// Shows the list, opening on the record the buffer is set to by position. A record picked
// becomes the file's current record and its code goes where pick says; otherwise the buffer is
// as it was. 1 picked, 0 not.
template <class Position>
short pick_from(short command_id, Record& record, const PickList& list, const Pick& pick, Position&& position) {
  const short saved = xio_save_record(record.file(), record.type());
  if (saved == 0) return 0;
  record.clear();
  position(record);
  const short picked = xl_list_records(command_id, record.file(), record.type(), list.key, list.key_fields,
                                       list.extra_field, list.title, 0, list.conditions);
  if (picked == 1) pick.put(record.text(list.code_field));
  else xio_restore_record(record.file(), saved, 1, 0);
  xio_unsave_record(record.file(), saved);
  return picked == 1 ? 1 : 0;
}

constexpr PickList kCustomers{kPrimaryKey, "CUST", "CNAME", "<300IP>", customer::CUST};
constexpr PickList kContacts{kPrimaryKey, "COCONT", "CONAME", "<301IP>", contact::COCONT};
constexpr short kContactCustomerKey = 1;  // COCUST, COCONT
constexpr PickList kContactsInCustomerOrder{kContactCustomerKey, "COCUST,COCONT", "CONAME", "<301IP>", contact::COCONT};

void put_name(x_value_def* name, const std::string& text) {
  if (!name) return;
  x_clear_value(*name);
  x_set_alpha(*name, text);
}

// Runs a validation or a list; a failure to read answers 0 (nothing valid, nothing picked).
template <class Body>
short or_nothing(const char* export_name, Body&& body) {
  try {
    return body();
  } catch (const IoFailure& failure) {
    log_failure(export_name, status_text(failure.status));
  } catch (const x_fatal_error&) {
    throw;
  } catch (const std::exception& e) {
    log_failure(export_name, e.what());
  }
  return 0;
}

}  // namespace

bool customer_on_file(short master_file, const std::string& code) {
  Record customer(master_file, kCustomerRecord, customer_names());
  return find_code(customer, customer::CUST, code);
}

}  // namespace arc

using namespace arc;

extern "C" bool AR_VALIDATE_DATE(short master_file, x_date_type date) {
  if (!xd_valid_date(date)) return false;
  x_value_def year_end;
  if (!read_setting(master_file, "SYED", &year_end) || xd_empty_date(year_end.date)) return true;
  x_date_type limit = year_end.date;
  xd_offset_date(&limit, 12, 0);
  if (xd_compare_dates(&date, &limit) <= 0) return true;
  show_message(102, kMsgDateBeyondYear, xd_to_iso(date));
  return false;
}

extern "C" short AR_USING_FINCHG(short master_file, short) { return setting_number(master_file, "SFCS", 0) != 0; }

extern "C" short AR_USING_TAXES(short master_file, short) { return setting_number(master_file, "STAXES", 0) != 0; }

extern "C" short AR_GET_SETTINGS_VALUE(short master_file, const char* field, x_value_def* value, short) {
  if (!field || !value) return 0;
  return read_setting(master_file, field, value) ? 1 : 0;
}

extern "C" short AR_VALID_CUSTOMER(short master_file, short panel, short field, void*, short message_flag, short,
                                   char* text, short, short) {
  return or_nothing("AR_VALID_CUSTOMER", [&]() -> short {
    const Typed typed = typed_code(panel, field, text, AR_CODE_LEN);
    Record customer(master_file, kCustomerRecord, customer_names());
    if (typed.code.empty() || !find_code(customer, customer::CUST, typed.code)) {
      if (message_flag) show_message(102, kMsgCustomerNotFound, typed.code);
      return kNotFound;
    }
    const std::string stored = customer.text(customer::CUST);
    give_spelling(typed, panel, field, text, AR_CODE_LEN, stored);
    switch (customer.whole(customer::CSTATUS)) {
      case kInactive:
        if (message_flag) show_message(102, kMsgCustomerInactive, stored);
        return kFound | kInactiveFlag;
      case kOnHold:
        if (message_flag) show_message(102, kMsgCustomerOnHold, stored);
        return kValid | kFound | kOnHoldFlag;
      default: return kValid | kFound;
    }
  });
}

extern "C" short AR_VALID_CONTACT(short standard_file, short panel, short field, void*, short, short, char* text) {
  return or_nothing("AR_VALID_CONTACT", [&]() -> short {
    const Typed typed = typed_code(panel, field, text, AR_DOCUMENT_LEN);
    Record contact(standard_file, kContactRecord, contact_names());
    // A contact that is not on file is kept as the text typed (a name).
    if (typed.code.empty() || !find_code(contact, contact::COCONT, typed.code)) return kValid | kKeptAsTyped;
    give_spelling(typed, panel, field, text, AR_DOCUMENT_LEN, contact.text(contact::COCONT));
    return kValid | kFound;
  });
}

extern "C" short AR_LIST_CUSTOMERS(short command_id, short master_file, char* value, short field, short) {
  return or_nothing("AR_LIST_CUSTOMERS", [&]() -> short {
    Record customer(master_file, kCustomerRecord, customer_names());
    const Pick pick(value, AR_CODE_LEN, field);
    return pick_from(command_id, customer, kCustomers, pick,
                     [&](Record& r) { r.put(customer::CUST, pick.typed()); });
  });
}

extern "C" short AR_LIST_CONTACTS(short command_id, short standard_file, char* value, short field, short) {
  return or_nothing("AR_LIST_CONTACTS", [&]() -> short {
    Record contact(standard_file, kContactRecord, contact_names());
    const Pick pick(value, AR_DOCUMENT_LEN, field);
    return pick_from(command_id, contact, kContacts, pick, [&](Record& r) { r.put(contact::COCONT, pick.typed()); });
  });
}

extern "C" short AR_LIST_CONTACTS_BY_CUSTOMER(short command_id, short standard_file, const char* customer, char* value,
                                              short field, short) {
  return or_nothing("AR_LIST_CONTACTS_BY_CUSTOMER", [&]() -> short {
    Record contact(standard_file, kContactRecord, contact_names());
    const short conditions = xc_init_conditions(command_id, standard_file, kContactRecord);
    if (conditions == 0) return 0;
    struct End {
      short conditions;
      ~End() { xc_term_conditions(conditions); }
    } end{conditions};
    x_value_def owner;
    x_clear_value(owner);
    x_set_alpha(owner, code_of(customer, AR_CODE_LEN));
    check(xc_put_condition(conditions, "COCUST", XC_EQUAL, &owner, XC_AND));
    PickList list = kContacts;
    list.conditions = conditions;
    const Pick pick(value, AR_DOCUMENT_LEN, field);
    return pick_from(command_id, contact, list, pick, [&](Record& r) { r.put(contact::COCONT, pick.typed()); });
  });
}

extern "C" short AR_LIST_CONTACTS_BY_TYPE(short command_id, short standard_file, const char* customer, char* value,
                                          short field, short) {
  return or_nothing("AR_LIST_CONTACTS_BY_TYPE", [&]() -> short {
    Record contact(standard_file, kContactRecord, contact_names());
    const Pick pick(value, AR_DOCUMENT_LEN, field);
    return pick_from(command_id, contact, kContactsInCustomerOrder, pick, [&](Record& r) {
      r.put(contact::COCUST, code_of(customer, AR_CODE_LEN));
      r.put(contact::COCONT, pick.typed());
    });
  });
}

extern "C" void AR_GET_CUSTOMER_NAME(short master_file, const char* customer, x_value_def* name) {
  guarded("AR_GET_CUSTOMER_NAME", [&]() -> short {
    Record record(master_file, kCustomerRecord, customer_names());
    const std::string code = code_of(customer, AR_CODE_LEN);
    put_name(name, !code.empty() && find_code(record, customer::CUST, code) ? record.text(customer::CNAME) : "");
    return XIO_OK;
  });
}

extern "C" void AR_GET_CONTACT_NAME(short standard_file, const char* contact, x_value_def* name) {
  guarded("AR_GET_CONTACT_NAME", [&]() -> short {
    Record record(standard_file, kContactRecord, contact_names());
    const std::string code = code_of(contact, AR_DOCUMENT_LEN);
    put_name(name, !code.empty() && find_code(record, contact::COCONT, code) ? record.text(contact::CONAME) : "");
    return XIO_OK;
  });
}

extern "C" void AR_SETUP_CUST_CORRESPONDENCE(short) { show_message(102, kMsgCorrespondence); }

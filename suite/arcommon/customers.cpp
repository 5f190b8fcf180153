// Settings checks, customers and contacts.
#include <cctype>
#include <cstring>
#include <string>

#include "platform/base/date.h"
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

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Reads the record of a code by its primary key, trying the code as typed, then in upper and in
// lower case; true with the record in the buffer.
bool find_code(Record& record, int code_field, const std::string& code) {
  for (const std::string& form : {code, upper(code), lower(code)}) {
    record.clear();
    record.put(code_field, form);
    const short read = record.read(kPrimaryKey);
    if (read == XIO_OK) return true;
    if (read != XIO_NO_RECORD && read != XIO_EMPTY) throw IoFailure{read};
  }
  return false;
}

// The code a validation works on: the text given (the panel's field is the window system's).
std::string code_of(const char* text, size_t width) { return text ? std::string(text, strnlen(text, width)) : ""; }

void copy_out(char* text, size_t width, const std::string& value) {
  if (!text) return;
  const size_t n = std::min(value.size(), width - 1);
  std::memcpy(text, value.data(), n);
  text[n] = '\0';
}

void put_name(x_value_def* name, const std::string& text) {
  if (!name) return;
  x_clear_value(*name);
  x_set_alpha(*name, text);
}

// Runs a validation; a failure to read gives no flags at all (not valid, not found).
template <class Body>
short validation(const char* export_name, Body&& body) {
  try {
    return body();
  } catch (const IoFailure& failure) {
    log_failure(export_name, status_text(failure.status).c_str());
  } catch (const std::exception& e) {
    log_failure(export_name, e.what());
  }
  return 0;
}

}  // namespace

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

extern "C" short AR_VALID_CUSTOMER(short master_file, short, short, void*, short message_flag, short, char* text, short,
                                   short) {
  return validation("AR_VALID_CUSTOMER", [&]() -> short {
    const std::string code = code_of(text, AR_CODE_LEN);
    Record customer(master_file, kCustomerRecord, customer_names());
    if (code.empty() || !find_code(customer, customer::CUST, code)) {
      if (message_flag) show_message(102, kMsgCustomerNotFound, code);
      return kNotFound;
    }
    copy_out(text, AR_CODE_LEN, customer.text(customer::CUST));
    switch (customer.whole(customer::CSTATUS)) {
      case kInactive:
        if (message_flag) show_message(102, kMsgCustomerInactive, code);
        return kFound | kInactiveFlag;
      case kOnHold:
        if (message_flag) show_message(102, kMsgCustomerOnHold, code);
        return kValid | kFound | kOnHoldFlag;
      default: return kValid | kFound;
    }
  });
}

extern "C" short AR_VALID_CONTACT(short standard_file, short, short, void*, short, short, char* text) {
  return validation("AR_VALID_CONTACT", [&]() -> short {
    const std::string code = code_of(text, AR_DOCUMENT_LEN);
    Record contact(standard_file, kContactRecord, contact_names());
    // A contact that is not on file is kept as the text typed (a name).
    if (code.empty() || !find_code(contact, contact::COCONT, code)) return kValid | kKeptAsTyped;
    copy_out(text, AR_DOCUMENT_LEN, contact.text(contact::COCONT));
    return kValid | kFound;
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

// Invoice numbers: a counter in the settings (SLSTINV), advanced under the settings header's
// lock. A number at or below the counter is never issued again, and a number that is stored
// in the activity file is never issued at all.
#include <charconv>
#include <cstring>
#include <cstdio>
#include <string>

#include "suite/arcommon/arcommon.h"
#include "suite/arcommon/messages.h"
#include "suite/arcommon/records.h"
#include "suite/arcommon/settings.h"

namespace arc {

namespace {

constexpr double kLargestNumber = 999999999999999.0;  // 15 digits: the width of an invoice number

// The whole number an invoice id stands for; -1 when it is not all digits.
double number_of(std::string_view id) {
  if (id.empty() || id.size() > 15) return -1;
  long long n = 0;
  const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), n);
  return error == std::errc() && end == id.data() + id.size() && n >= 0 ? static_cast<double>(n) : -1;
}

std::string text_of_number(double n) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", n);
  return text;
}

// 1 when an activity file has an open item with the invoice id, 0 when not.
bool invoice_in(short activity_file, const std::string& id) {
  if (activity_file <= 0) return false;
  StatusRecord status(activity_file);
  status.clear();
  status.put(status::SINV, id);
  const short read = status.read(kStatusInvoiceKey);
  if (read == XIO_NO_RECORD || read == XIO_EMPTY) return false;
  check(read);
  return true;
}

// The company's current activity file, opened for a look and closed again.
class CurrentActivity {
 public:
  CurrentActivity() {
    xio_open_def def;
    if (xio_open_prenamed_def(&def, "ARA", 1, XIO_READ_ONLY) == XIO_OK &&
        xio_open_prenamed_file(&def, false) == XIO_OK)
      file_ = def.file;
  }
  ~CurrentActivity() {
    if (file_ > 0) xio_cls_file(file_);
  }
  CurrentActivity(const CurrentActivity&) = delete;
  CurrentActivity& operator=(const CurrentActivity&) = delete;
  bool used(const std::string& id) const { return invoice_in(file_, id); }

 private:
  short file_ = 0;
};

// The settings header read with its lock; released unless written. Another user holds the lock
// only while a counter moves, so a lock held elsewhere is waited for a little.
class LockedSettings {
 public:
  explicit LockedSettings(short master) : master_(master), field_(header_field(master, kSettingsHeader, "SLSTINV")) {
    check(xio_rd_header_waiting(master, kSettingsHeader));
    locked_ = true;
  }
  ~LockedSettings() {
    if (locked_) xio_free_header(master_, kSettingsHeader);
  }
  LockedSettings(const LockedSettings&) = delete;
  LockedSettings& operator=(const LockedSettings&) = delete;

  double last() const {
    x_value_def value;
    check(xio_get_field(master_, 0, field_, &value));
    return value.number;
  }
  void write(double last) {
    x_value_def value;
    x_clear_value(value);
    value.number = last;
    check(xio_put_field(master_, 0, field_, &value));
    check(xio_wr_header(master_, kSettingsHeader));
    locked_ = false;
  }

 private:
  short master_;
  short field_;
  bool locked_ = false;
};

}  // namespace

}  // namespace arc

using namespace arc;

extern "C" short AR_NEXT_INVOICE_ID(short master_file, char* invoice) {
  if (!invoice) return 0;
  invoice[0] = '\0';
  const short status = guarded("AR_NEXT_INVOICE_ID", [&]() -> short {
    const CurrentActivity activity;  // opened before the lock: the lock is held only while the counter moves
    LockedSettings settings(master_file);
    double next = settings.last() + 1;
    while (next <= kLargestNumber && activity.used(text_of_number(next))) ++next;
    if (next > kLargestNumber) throw IoFailure{XIO_BAD_VALUE};
    settings.write(next);
    const std::string text = text_of_number(next);
    std::memcpy(invoice, text.c_str(), text.size() + 1);
    return XIO_OK;
  });
  switch (status) {
    case XIO_OK: break;
    case XIO_LOCKED: show_message(102, kMsgNumbersInUse); break;
    case XIO_BAD_VALUE: show_message(102, kMsgNumbersUsedUp); break;
    case XIO_NOT_OPEN:
    case XIO_NO_SUCH_FIELD: show_message(102, kMsgNumbersNotOpen); break;  // not the settings file
    default: show_message(102, kMsgNumbersFailed, status_text(status)); break;
  }
  return status == XIO_OK ? 1 : 0;
}

extern "C" short AR_UPDATE_INVOICE_ID(short master_file, const char* invoice) {
  if (!invoice) return 1;
  return guarded("AR_UPDATE_INVOICE_ID", [&]() -> short {
    const double typed = number_of(invoice);
    if (typed < 0) return XIO_OK;  // not a number: the counter does not count it
    LockedSettings settings(master_file);
    if (typed > settings.last()) settings.write(typed);
    return XIO_OK;
  });
}

extern "C" short AR_ROLLBACK_INVOICE_ID(short master_file, const char* invoice) {
  if (!invoice) return 1;
  const short status = guarded("AR_ROLLBACK_INVOICE_ID", [&]() -> short {
    const double issued = number_of(invoice);
    if (issued <= 0) return XIO_NO_RECORD;
    LockedSettings settings(master_file);
    if (settings.last() != issued || CurrentActivity().used(invoice)) return XIO_NO_RECORD;
    settings.write(issued - 1);
    return XIO_OK;
  });
  return status == XIO_OK ? 0 : 1;
}

extern "C" short AR_DUPLICATE_INVOICE(qvTask*, short activity_file, short history_activity_file, const char* invoice) {
  if (!invoice) return 1;
  const short status = guarded("AR_DUPLICATE_INVOICE", [&]() -> short {
    const std::string id(invoice, strnlen(invoice, AR_DOCUMENT_LEN));
    return invoice_in(activity_file, id) || invoice_in(history_activity_file, id) ? 1 : 0;
  });
  return status == 0 ? 0 : 1;
}

// Invoice numbers: a counter in the settings (SLSTINV), advanced under the settings header's
// lock, in the caller's transaction when there is one (see move_counter). A number at or below
// the counter is never issued again, and a number that is stored in the activity file is never
// issued at all.
#include <charconv>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/db/company.h"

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

// The settings header under its lock, taken inside a transaction level; released unless written.
class LockedSettings {
 public:
  explicit LockedSettings(short master) : master_(master), field_(header_field(master, kSettingsHeader, "SLSTINV")) {}
  ~LockedSettings() {
    if (locked_) xio_free_header(master_, kSettingsHeader);
  }
  LockedSettings(const LockedSettings&) = delete;
  LockedSettings& operator=(const LockedSettings&) = delete;

  // 0, or 7 while another user holds the lock.
  short lock() {
    const short status = xio_rd_header(master_, kSettingsHeader, 1);
    if (status != XIO_LOCKED) check(status);
    locked_ = status == XIO_OK;
    return status;
  }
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

// Moves the invoice counter: body reads it and may write it under the settings header's lock, in
// a level of the one transaction scope. Inside the caller's transaction the counter moves with
// the caller's writes (an invoice's store) and goes back with their rollback, in the caller's one
// commit; outside one it takes a transaction of its own, one commit. The lock is taken and
// released inside the level, so that no other user ever sees it held by a counter. A lock another
// user holds (a draw or adjustment number moving) is waited for between tries, each level ended
// before the pause so that the holder can write meanwhile; inside the caller's transaction it is
// not (the holder waits for that transaction): 7, and the caller's writes go back.
template <class Body>
void move_counter(short master, Body&& body) {
  const bool inside = db::Company::database().depth() > 0;
  bool moved = false;
  const auto attempt = [&](std::chrono::milliseconds pause) {
    {
      db::Scope writes = sib::begin_writes();
      {
        LockedSettings settings(master);
        moved = settings.lock() == XIO_OK;
        if (moved) body(settings);
      }  // the lock is released inside the level
      sib::keep(writes);
    }
    if (moved || inside) return true;
    std::this_thread::sleep_for(pause);
    return false;
  };
  if (inside)
    attempt(std::chrono::milliseconds(0));
  else
    db::wait_for_others(attempt);
  if (!moved) throw IoFailure{XIO_LOCKED};
}
}  // namespace

}  // namespace arc

using namespace arc;

extern "C" short AR_NEXT_INVOICE_ID(short master_file, char* invoice) {
  if (!invoice) return 0;
  invoice[0] = '\0';
  const short status = guarded("AR_NEXT_INVOICE_ID", [&]() -> short {
    const CurrentActivity activity;  // opened before the lock: the lock is held only while the counter moves
    double next = 0;
    move_counter(master_file, [&](LockedSettings& settings) {
      next = settings.last() + 1;
      while (next <= kLargestNumber && activity.used(text_of_number(next))) ++next;
      if (next > kLargestNumber) throw IoFailure{XIO_BAD_VALUE};
      settings.write(next);
    });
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
    move_counter(master_file, [&](LockedSettings& settings) {
      if (typed > settings.last()) settings.write(typed);
    });
    return XIO_OK;
  });
}

extern "C" short AR_ROLLBACK_INVOICE_ID(short master_file, const char* invoice) {
  if (!invoice) return 1;
  const short status = guarded("AR_ROLLBACK_INVOICE_ID", [&]() -> short {
    const double issued = number_of(invoice);
    if (issued <= 0) return XIO_NO_RECORD;
    const CurrentActivity activity;
    bool given_back = false;
    move_counter(master_file, [&](LockedSettings& settings) {
      given_back = settings.last() == issued && !activity.used(invoice);
      if (given_back) settings.write(issued - 1);
    });
    return given_back ? XIO_OK : XIO_NO_RECORD;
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

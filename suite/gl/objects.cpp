// The objects of "GLCOMMON": the fiscal entity, the account builder and the account lister.
#include <algorithm>
#include <string>

#include "platform/base/date.h"
#include "platform/base/fatal.h"
#include "platform/modules/server.h"
#include "platform/text/format.h"
#include "suite/gl/gl.h"
#include "suite/gl/internal.h"

namespace gl {

// Gives callers three kinds of object through the factory functions at the end: one answers
// questions about a ledger's periods and settings, one splits and joins account texts by the
// account format, one opens the account list. A caller owns the object it gets, asks it for its
// interface and ends it with Release. Only the fiscal entity keeps anything between questions,
// namely the file given to Select, so Select comes first. It reads the calendar and settings anew
// for each question, so the answers follow changes in the file.
short list_accounts(short command_id, short file, x_value_def* value, short field, short kinds);

namespace {

const qvpoInterfaceID kFiscalEntityId{"GL", 2};
const qvpoInterfaceID kAccountBuilderId{"GL", 4};
const qvpoInterfaceID kAccountListerId{"GL", 15};

// An object of one interface. It counts among the library's live objects, so that the library
// stays loaded while a caller holds one.
template <class Interface>
class Object : public qvpoObject, public Interface {
 public:
  explicit Object(const qvpoInterfaceID& id) : id_(id) { ++qv_server_live_objects; }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  // The cast to Interface is needed because the object has two bases: the Interface part can lie
  // at another address than the object itself. An id other than the object's own sets the pointer
  // to null and answers false.
  bool QueryInterface(const qvpoInterfaceID& id, void** interface) override {
    if (!interface) return false;
    *interface = id == id_ ? static_cast<Interface*>(this) : nullptr;
    return *interface != nullptr;
  }
  // References are not counted, and QueryInterface adds none. One Release ends the object for
  // every pointer obtained from it.
  void Release() override { delete this; }

 protected:
  // Protected, so that holders end the object through Release; the count falls here, matching the
  // constructor.
  virtual ~Object() { --qv_server_live_objects; }

 private:
  qvpoInterfaceID id_;
};

class FiscalEntity final : public Object<glFiscalEntity> {
 public:
  FiscalEntity() : Object(kFiscalEntityId) {}

  bool Select(short file, const char* account, short) override {
    // The file is kept before the account is looked up. An unknown account answers false, yet the
    // period questions work afterwards; a file that is no ledger sets 0 and turns them off.
    file_ = is_ledger(file) ? file : 0;
    return file_ != 0 && account && sib::reading(kModule, "Select", false, [&] { return find_account(file_, account).has_value(); });
  }

  // Callers know a period by its end date. For a period from 1 to 31 March, 10 March gives 31
  // March, the value PeriodNumber expects. When no period holds the date, the out value stays
  // untouched.
  bool FindPeriod(const x_date_type* date, x_date_type* period) override {
    const auto found = date ? period_at(*date) : std::nullopt;
    if (found && period) *period = found->end;
    return found.has_value();
  }

  // Everything but a future period answers present: open, closed, and also a date outside the
  // calendar or no selected file.
  short PeriodKind(const x_date_type* period) override {
    const auto found = period ? period_at(*period) : std::nullopt;
    return found && found->status == kFuture ? GL_PERIOD_FUTURE : GL_PERIOD_PRESENT;
  }

  // The number is the period's place in the whole calendar, counted from 1, not its FPERIOD. With
  // twelve periods a year, the first period of the second year is 13. PeriodStatus takes the same
  // number.
  short PeriodNumber(const x_date_type* period, short with_message, char* message) override {
    if (message) message[0] = '\0';
    if (!period || file_ == 0) return 0;
    return sib::reading(kModule, "PeriodNumber", short{0}, [&]() -> short {
      const std::vector<Period> periods = calendar(file_);
      for (size_t i = 0; i < periods.size(); ++i) {
        // Matches the end date exactly; a date in the middle of a period gives 0.
        if (!(periods[i].end == *period)) continue;
        // An open period leaves the message empty, since explain has nothing to say about it.
        if (with_message && message) sib::copy_out(message, GL_MESSAGE_LEN, explain(periods[i], ledger_of(file_)));
        return static_cast<short>(i + 1);
      }
      return 0;
    });
  }

  short PrefixFormatType() override {
    return file_ == 0 ? 0 : sib::reading(kModule, "PrefixFormatType", short{0}, [&] { return ledger_of(file_).prefix_type; });
  }

  short PeriodStatus(short period_number) override {
    if (file_ == 0) return GL_STATUS_REFUSED;
    return sib::reading(kModule, "PeriodStatus", GL_STATUS_REFUSED, [&]() -> short {
      const std::vector<Period> periods = calendar(file_);
      if (period_number < 1 || period_number > static_cast<short>(periods.size())) return GL_STATUS_REFUSED;
      const Period& period = periods[period_number - 1];
      // A future period is reported as open here; PeriodKind is what tells the two apart.
      if (period.status != kClosed) return GL_STATUS_OPEN;
      return postable(period, ledger_of(file_)) ? GL_STATUS_CLOSED : GL_STATUS_REFUSED;
    });
  }

  bool ClosedPeriodsPostable() override {
    return file_ != 0 && sib::reading(kModule, "ClosedPeriodsPostable", false, [&] { return ledger_of(file_).closed_postable; });
  }

  bool FirstDateOfYear(x_date_type* date) override { return year_bound(date, true); }
  bool LastDateOfYear(x_date_type* date) override { return year_bound(date, false); }

 private:
  std::optional<Period> period_at(const x_date_type& date) {
    if (file_ == 0) return std::nullopt;
    return sib::reading(kModule, "FindPeriod", std::optional<Period>(), [&] { return period_of(calendar(file_), date); });
  }

  static std::string explain(const Period& period, const Ledger& ledger) {
    int message = 0;
    if (period.status == kFuture) message = kMsgPeriodFuture;
    if (period.status == kClosed) message = postable(period, ledger) ? kMsgPeriodClosed : kMsgPeriodRefused;
    if (message == 0) return {};
    return sib::message_text(kModule, message, std::to_string(period.number), std::to_string(period.year),
                             xk_format_date(period.start) + " to " + xk_format_date(period.end));
  }

  // Depends on the calendar's order: the first matching period gives the start, while for the end
  // each later match overwrites the one before, so the last remains. A year without periods
  // answers false and leaves the date as it was.
  bool year_bound(x_date_type* date, bool first) {
    if (!date || file_ == 0) return false;
    return sib::reading(kModule, "YearBounds", false, [&] {
      const short year = ledger_of(file_).current_year;
      bool found = false;
      for (const Period& p : calendar(file_)) {
        if (p.year != year) continue;
        if (first && !found) *date = p.start;
        if (!first) *date = p.end;
        found = true;
      }
      return found;
    });
  }

  short file_ = 0;
};

// The positions of the account format's base part.
size_t base_positions() {
  xk_format_def format;
  if (!xk_get_format(XK_GL_ACCOUNT, &format)) return 0;
  // Counts the mask's character positions and leaves out separators: 99-9999 has six.
  const auto total = static_cast<size_t>(std::count_if(format.mask.begin(), format.mask.end(),
                                                       [](char c) { return c == '9' || c == 'A' || c == 'X'; }));
  std::string prefix;
  // Splitting a dummy account of full length shows how long the prefix part is. If it takes two of
  // six zeros, the base has four positions.
  xk_get_section(XK_GL_ACCOUNT, XK_PREFIX, std::string(total, '0'), &prefix);
  return total - prefix.size();
}

class AccountBuilder final : public Object<glAccountBuilder> {
 public:
  AccountBuilder() : Object(kAccountBuilderId) {}

  void FirstPrefixSection(const char* account, char* out) override { section(account, 1, out); }
  void SecondPrefixSection(const char* account, char* out) override { section(account, 2, out); }
  void ThirdPrefixSection(const char* account, char* out) override { section(account, 3, out); }

  // The parts are joined in stored form, without separators, and a null part adds nothing: 01, 20
  // and null give 0120.
  void JoinPrefix(const char* first, const char* second, const char* third, char* out) override {
    std::string prefix;
    for (const char* part : {first, second, third}) {
      std::string text = part ? part : "";
      xk_unformat_field(XK_GL_ACCOUNT, XK_WHOLE, &text);
      prefix += text;
    }
    sib::copy_out(out, GL_TEXT_LEN, prefix);
  }

  bool ApplyPrefix(short, const char* prefix, const char* base, short prefix_is_whole, char* out) override {
    // Emptied first, so that a refusal leaves no old text in out.
    sib::copy_out(out, GL_TEXT_LEN, "");
    std::string head = prefix ? prefix : "", tail;
    // With prefix_is_whole set, the text is the prefix itself and only loses its format; otherwise
    // it is an account from which the prefix part is cut.
    if (prefix_is_whole) xk_unformat_field(XK_GL_ACCOUNT, XK_WHOLE, &head);
    else xk_get_section(XK_GL_ACCOUNT, XK_PREFIX, head, &head);
    // Without a prefix the base is passed on unformatted and complete, even when it is a whole
    // account, and the section check below is skipped.
    if (head.empty()) {
      tail = base ? base : "";
      xk_unformat_field(XK_GL_ACCOUNT, XK_WHOLE, &tail);
      sib::copy_out(out, GL_TEXT_LEN, tail);
      return true;
    }
    // The base is a base part, or a whole account whose base part is taken.
    tail = base ? base : "";
    xk_unformat_field(XK_GL_ACCOUNT, XK_WHOLE, &tail);
    // The length tells the two forms apart. With a base of four positions, 4000 stays as it is,
    // while 014000 is cut to 4000.
    if (tail.size() > base_positions()) xk_get_section(XK_GL_ACCOUNT, XK_BASE, tail, &tail);
    // The parts must land in their own sections again: a prefix longer than the prefix part
    // would push its characters into the base.
    std::string prefix_part, base_part;
    const std::string account = head + tail;
    xk_get_section(XK_GL_ACCOUNT, XK_PREFIX, account, &prefix_part);
    xk_get_section(XK_GL_ACCOUNT, XK_BASE, account, &base_part);
    // Also catches a prefix that is too short. With two prefix positions, 1 and 4000 join to
    // 14000, whose prefix part is 14, so the answer is false.
    if (prefix_part != head || base_part != tail) return false;
    sib::copy_out(out, GL_TEXT_LEN, account);
    return true;
  }

 private:
  // The section numbers 1 to 3 go straight to the format library; a null account is split as an
  // empty text.
  static void section(const char* account, short number, char* out) {
    std::string part;
    xk_get_section(XK_GL_ACCOUNT, number, account ? account : "", &part);
    sib::copy_out(out, GL_TEXT_LEN, part);
  }
};

class AccountLister final : public Object<glAccountLister> {
 public:
  AccountLister() : Object(kAccountListerId) {}
  short List(short command_id, short file, x_value_def* value, short field, short kinds, short) override {
    return sib::flagged(kModule, "List", nullptr, [&] { return list_accounts(command_id, file, value, field, kinds); });
  }
};

}  // namespace

}  // namespace gl

// The new object counts as live at once and holds the library loaded until the caller releases it.
extern "C" qvpoObject* _gl_new_fiscal_entity() { return new gl::FiscalEntity; }
extern "C" qvpoObject* _gl_new_account_builder() { return new gl::AccountBuilder; }
extern "C" qvpoObject* _gl_new_account_lister() { return new gl::AccountLister; }

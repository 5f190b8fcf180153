// Updates: journal entries from the other modules' posting, and the register of update runs.
#include <cmath>
#include <cstring>

#include "platform/base/date.h"
#include "platform/text/format.h"
#include "suite/gl/gl.h"
#include "suite/gl/internal.h"

namespace gl {

namespace {

constexpr short kStop = 103;
constexpr double kMaxCents = 1e15;

template <size_t N>
std::string text_of(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

bool whole_cents(double amount) {
  return std::isfinite(amount) && amount >= 0 && amount <= kMaxCents && amount == std::floor(amount);
}

// Why an entry cannot be written; 0 when it can. The reason has been shown.
short refusal(short file, const arGlEntry& entry, const std::vector<Period>& periods, const Ledger& ledger) {
  const std::string batch = text_of(entry.batch_id);
  if (entry.line_count < 0 || (entry.line_count > 0 && !entry.lines)) return XIO_BAD_VALUE;
  double debits = 0, credits = 0;
  for (int i = 0; i < entry.line_count; ++i) {
    const arGlEntryLine& line = entry.lines[i];
    if (!whole_cents(line.debit) || !whole_cents(line.credit)) {
      sib::show(kModule, kStop, kMsgBadAmount, batch);
      return XIO_BAD_VALUE;
    }
    const std::string account = text_of(line.account);
    const auto found = find_account(file, account);
    if (!found || !found->active) {
      sib::show(kModule, kStop, kMsgEntryAccount, account, batch);
      return XIO_BAD_VALUE;
    }
    debits += line.debit;
    credits += line.credit;
  }
  if (debits != credits) {
    sib::show(kModule, kStop, kMsgUnbalanced, batch, xk_format_amount(debits), xk_format_amount(credits));
    return XIO_BAD_VALUE;
  }
  const auto period = period_of(periods, entry.date);
  if (!period) {
    sib::show(kModule, kStop, kMsgNoPeriod, xk_format_date(entry.date), batch);
    return XIO_BAD_VALUE;
  }
  if (!postable(*period, ledger)) {
    sib::show(kModule, kStop, kMsgClosedPeriod, xk_format_date(entry.date), batch);
    return XIO_BAD_VALUE;
  }
  return XIO_OK;
}

void write_entry(short file, int run, int number, const arGlEntry& entry, const Period& period) {
  sib::Record record(file, kEntryRecord);
  record.clear();
  record.put("ENUM", number);
  record.put("ERUN", run);
  record.put("EJRN", entry.journal);
  record.put("EDATE", entry.date);
  record.put("EYEAR", period.year);
  record.put("EPERIOD", period.number);
  record.put("EBASIS", entry.basis == AR_BASIS_CASH ? 2 : 1);
  record.put("EAPPL", text_of(entry.application));
  record.put("EBATCH", text_of(entry.batch_id));
  record.put("ESOURCE", entry.source);
  record.write();
  sib::Record line(file, kLineRecord);
  for (int i = 0; i < entry.line_count; ++i) {
    const arGlEntryLine& l = entry.lines[i];
    line.clear();
    line.put("LNUM", number);
    line.put("LSEQ", i + 1);
    line.put("LACCT", find_account(file, text_of(l.account))->code);
    line.put("LDEBIT", l.debit);
    line.put("LCREDIT", l.credit);
    line.put("LCUST", text_of(l.customer));
    line.put("LDOC", text_of(l.document));
    line.put("LDESC", text_of(l.description));
    line.write();
  }
}

}  // namespace

}  // namespace gl

using namespace gl;

extern "C" short GL_INIT_UPDATE(arGlUpdateContext* context) {
  if (!context) return 4;
  context->ready = 0;
  set_run(*context, 0);
  if (!context->create_entries) return 1;
  const short answer = sib::guarded(kModule, "GL_INIT_UPDATE", [&]() -> short {
    const short file = context->master_file;
    if (!is_ledger(file)) {
      sib::show(kModule, kStop, kMsgNotOpen);
      return 2;
    }
    const Ledger ledger = ledger_of(file);
    bool has_year = false;
    for (const Period& p : calendar(file)) has_year = has_year || p.year == ledger.current_year;
    if (!has_year) {
      sib::show(kModule, kStop, kMsgNotSetUp, std::to_string(ledger.current_year));
      return 2;
    }
    sib::Header runs(file, kRunHeader);
    const short read = runs.read(1);
    if (read == XIO_LOCKED) {
      sib::show(kModule, kStop, kMsgInUse);
      return 2;
    }
    sib::check(read);
    const int run = static_cast<int>(runs.number("GLLSTRUN")) + 1;
    runs.put("GLLSTRUN", run);
    runs.write();
    set_run(*context, run);
    context->ready = 1;
    return 1;
  });
  return answer == 1 || answer == 2 ? answer : 4;
}

extern "C" short GL_POST_AR_ENTRIES(arGlUpdateContext* context, const arGlEntry* entries, int count) {
  if (!context || count < 0 || (count > 0 && !entries)) return XIO_BAD_VALUE;
  return sib::guarded(kModule, "GL_POST_AR_ENTRIES", [&]() -> short {
    const short file = context->master_file;
    if (!context->ready || run_of(*context) == 0 || !is_ledger(file)) {
      sib::show(kModule, kStop, kMsgNotStarted);
      return XIO_NOT_OPEN;
    }
    const std::vector<Period> periods = calendar(file);
    const Ledger ledger = ledger_of(file);
    // Every entry is checked before anything is written.
    for (int e = 0; e < count; ++e)
      if (const short refused = refusal(file, entries[e], periods, ledger)) return refused;
    sib::WriteScope scope;
    sib::Header numbers(file, kRunHeader);
    sib::check(numbers.read(1));
    int number = static_cast<int>(numbers.number("GLLSTENT"));
    for (int e = 0; e < count; ++e)
      write_entry(file, run_of(*context), ++number, entries[e], *period_of(periods, entries[e].date));
    numbers.put("GLLSTENT", number);
    numbers.write();
    scope.commit();
    return XIO_OK;
  });
}

extern "C" short GL_UPDATE(arGlUpdateContext* context) {
  if (!context) return 4;
  if (!context->ready) return 1;
  const short answer = sib::guarded(kModule, "GL_UPDATE", [&]() -> short {
    const short file = context->master_file;
    const int run = run_of(*context);
    sib::Record entry(file, kEntryRecord), line(file, kLineRecord);
    long count = 0;
    double debits = 0, credits = 0;
    entry.clear();
    entry.put("ERUN", run);
    for (short read = entry.read_ge(kEntriesOfRunKey); read == XIO_OK && entry.number("ERUN") == run;
         read = entry.read_next(kEntriesOfRunKey)) {
      ++count;
      const double number = entry.number("ENUM");
      line.clear();
      line.put("LNUM", number);
      for (short l = line.read_ge(); l == XIO_OK && line.number("LNUM") == number; l = line.read_next()) {
        debits += line.number("LDEBIT");
        credits += line.number("LCREDIT");
      }
    }
    x_date_type today{};
    xd_get_date(&today);
    sib::Record record(file, kRunRecord);
    record.clear();
    record.put("URUN", run);
    record.put("UCMD", context->command_id);
    record.put("UDATE", today);
    record.put("UENTRIES", static_cast<double>(count));
    record.put("UDEBITS", debits);
    record.put("UCREDITS", credits);
    record.write();
    return 1;
  });
  return answer == 1 ? 1 : 4;
}

extern "C" void GL_TERM_UPDATE(arGlUpdateContext* context) {
  if (!context) return;
  context->ready = 0;
  set_run(*context, 0);
}

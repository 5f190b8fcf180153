// Updates: journal entries from the other modules' posting, and the register of update runs.
#include "platform/base/money.h"
#include "platform/text/format.h"
#include "suite/gl/gl.h"
#include "suite/gl/internal.h"

namespace gl {

namespace {

using sib::kStop;
using sib::text_of;

// Writes the journal entries handed over by a posting and keeps one record per update run with
// their count and totals. GL_INIT_UPDATE starts the run and marks the context ready,
// GL_POST_AR_ENTRIES may then be called repeatedly, GL_UPDATE registers the run and GL_TERM_UPDATE
// clears the context. The run number and the ready flag in the context are all that links these
// calls. Each posting call checks its whole set first, then writes the entries and adds their
// totals to the run's record.
constexpr sib::UpdateRuns kRuns{kModule,       kRunHeader, "GLLSTRUN", "GLLSTENT", kEntryRecord,
                                kEntriesOfRunKey, "ERUN",   kRunRecord, kMsgInUse};

// A debit or credit: whole cents, not negative.
bool debit_or_credit(double amount) { return zc_whole_cents(amount) && amount >= 0; }

// Why an entry cannot be written; 0 when it can. The reason has been shown.
short refusal(short file, const arGlEntry& entry, const std::vector<Period>& periods, const Ledger& ledger) {
  const std::string batch = text_of(entry.batch_id);
  // A malformed entry is refused without a message. No lines at all is allowed, and then the
  // pointer may be null.
  if (entry.line_count < 0 || (entry.line_count > 0 && !entry.lines)) return XIO_BAD_VALUE;
  if (entry.line_count > AR_GL_MAX_ENTRY_LINES) {
    sib::show(kModule, kStop, kMsgTooManyLines, batch, std::to_string(entry.line_count),
              std::to_string(AR_GL_MAX_ENTRY_LINES));
    return XIO_BAD_VALUE;
  }
  double debits = 0, credits = 0;
  for (int i = 0; i < entry.line_count; ++i) {
    const arGlEntryLine& line = entry.lines[i];
    if (!debit_or_credit(line.debit) || !debit_or_credit(line.credit)) {
      sib::show(kModule, kStop, kMsgBadAmount, batch, xk_amount_range_reason());
      return XIO_BAD_VALUE;
    }
    const std::string account = text_of(line.account);
    const auto found = find_account(file, account);
    // An inactive account is refused with the same message as an unknown one.
    if (!found || !found->active) {
      sib::show(kModule, kStop, kMsgEntryAccount, account, batch);
      return XIO_BAD_VALUE;
    }
    debits += line.debit;
    credits += line.credit;
  }
  // Compared without tolerance: debits of 60 and 40 match a credit of 100. An entry without lines
  // passes as 0 against 0.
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

// Expects an entry that refusal has passed, and the period found for its date. The year and period
// stored come from that period, so they follow the fiscal calendar and not the date's own month.
void write_entry(short file, int run, int number, const arGlEntry& entry, const Period& period) {
  sib::Record record(file, kEntryRecord);
  record.clear();
  record.put("ENUM", number);
  record.put("ERUN", run);
  record.put("EJRN", entry.journal);
  record.put("EDATE", entry.date);
  record.put("EYEAR", period.year);
  record.put("EPERIOD", period.number);
  // Any basis other than cash is stored as accrual.
  record.put("EBASIS", entry.basis == AR_BASIS_CASH ? AR_BASIS_CASH : AR_BASIS_ACCRUAL);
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
    // Stores the chart's own code instead of the text received. The result is used without a test
    // because refusal has already found this account.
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
  // Cleared before anything can fail, so a context whose start was refused is turned away by
  // GL_POST_AR_ENTRIES and passed over by GL_UPDATE.
  context->ready = 0;
  sib::set_run(context->work, 0);
  // Answers 1 although ready stays 0: no entries are wanted, and GL_UPDATE will then also answer 1
  // without doing anything.
  if (!context->create_entries) return 1;
  const short answer = sib::guarded(kModule, "GL_INIT_UPDATE", [&]() -> short {
    const short file = context->master_file;
    if (!is_ledger(file)) {
      sib::show(kModule, kStop, kMsgNotOpen);
      return 2;
    }
    const Ledger ledger = ledger_of(file);
    bool has_year = false;
    // One period of the current year is enough; without any, no run is started.
    for (const Period& p : calendar(file)) has_year = has_year || p.year == ledger.current_year;
    if (!has_year) {
      sib::show(kModule, kStop, kMsgNotSetUp, std::to_string(ledger.current_year));
      return 2;
    }
    const int run = sib::start_run(kRuns, file);
    if (run == 0) return 2;
    // The run number is stored before ready is set, since posting needs both.
    sib::set_run(context->work, run);
    context->ready = 1;
    return 1;
  });
  // Any other answer from the guarded part becomes 4, so callers see only 1, 2 or 4.
  return answer == 1 || answer == 2 ? answer : 4;
}

extern "C" short GL_POST_AR_ENTRIES(arGlUpdateContext* context, const arGlEntry* entries, int count) {
  if (!context || count < 0 || (count > 0 && !entries)) return XIO_BAD_VALUE;
  return sib::guarded(kModule, "GL_POST_AR_ENTRIES", [&]() -> short {
    const short file = context->master_file;
    const int run = sib::run_of(context->work);
    if (!context->ready || run == 0 || !is_ledger(file)) {
      sib::show(kModule, kStop, kMsgNotStarted);
      return XIO_NOT_OPEN;
    }
    // Read once for the whole call, so that checking and writing judge each entry by the same
    // periods and settings.
    const std::vector<Period> periods = calendar(file);
    const Ledger ledger = ledger_of(file);
    // Every entry is checked before anything is written.
    for (int e = 0; e < count; ++e)
      if (const short refused = refusal(file, entries[e], periods, ledger)) return refused;
    // The entries and their run's record go together: a run is never without its entries' totals.
    db::Scope writes = sib::begin_writes();
    // The period is taken without a test because refusal found one for this date in the same list.
    sib::write_entries(kRuns, file, count, [&](int number, int e) {
      write_entry(file, run, number, entries[e], *period_of(periods, entries[e].date));
    });
    double debits = 0, credits = 0;
    for (int e = 0; e < count; ++e)
      for (int i = 0; i < entries[e].line_count; ++i) {
        debits += entries[e].lines[i].debit;
        credits += entries[e].lines[i].credit;
      }
    // Adds to what earlier calls left in the record: UDEBITS at 500 and 120 posted now give 620.
    sib::change_run(kRuns, file, run, context->command_id, [&](sib::Record& record) {
      record.put("UENTRIES", record.number("UENTRIES") + count);
      record.put("UDEBITS", record.number("UDEBITS") + debits);
      record.put("UCREDITS", record.number("UCREDITS") + credits);
    });
    sib::keep(writes);
    return XIO_OK;
  });
}

// The run's record was kept with its entries as they were posted; the update registers the run
// once more from its entries, which changes nothing then, and registers a run without entries.
extern "C" short GL_UPDATE(arGlUpdateContext* context) {
  if (!context) return 4;
  // Nothing was started, so there is nothing to register, and this counts as success.
  if (!context->ready) return 1;
  const short answer = sib::guarded(kModule, "GL_UPDATE", [&]() -> short {
    const short file = context->master_file;
    sib::Record line(file, kLineRecord);
    // Shared by the two functions below: the first adds up the lines of each entry, the second
    // stores the sums. They replace the record's totals instead of adding to them, so a repeated
    // registration does not double them.
    double debits = 0, credits = 0;
    sib::register_run(
        kRuns, file, sib::run_of(context->work), context->command_id,
        [&](const sib::Record& entry) {
          const double number = entry.number("ENUM");
          line.clear();
          line.put("LNUM", number);
          // Starts at the first line at or after the entry's number and stops when LNUM changes.
          // For entry 7 with two lines it reads both and ends at the first line of entry 8; an
          // entry without lines ends at once.
          for (short l = line.read_ge(); l == XIO_OK && line.number("LNUM") == number; l = line.read_next()) {
            debits += line.number("LDEBIT");
            credits += line.number("LCREDIT");
          }
        },
        [&](sib::Record& record) {
          record.put("UDEBITS", debits);
          record.put("UCREDITS", credits);
        });
    return 1;
  });
  return answer == 1 ? 1 : 4;
}

// Writes nothing to the file. Afterwards the context is refused for posting until GL_INIT_UPDATE
// succeeds again.
extern "C" void GL_TERM_UPDATE(arGlUpdateContext* context) {
  if (!context) return;
  context->ready = 0;
  sib::set_run(context->work, 0);
}

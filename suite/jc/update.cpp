// Updates: billings from the receivables' posting and the register of update runs.
#include <cmath>
#include <cstring>

#include "platform/base/date.h"
#include "platform/text/format.h"
#include "platform/text/terms.h"
#include "suite/jc/internal.h"

namespace jc {

namespace {

constexpr short kStop = 103;
constexpr double kMaxCents = 1e15;

template <size_t N>
std::string text_of(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

bool whole_cents(double amount) {
  return std::isfinite(amount) && std::fabs(amount) <= kMaxCents && amount == std::floor(amount);
}

// Why a billing cannot be written; 0 when it can. The reason has been shown.
short refusal(short file, const arJcEntry& entry) {
  const std::string batch = text_of(entry.batch_id), job = text_of(entry.job), extra = text_of(entry.extra),
                    phase = text_of(entry.cost_code);
  if (!whole_cents(entry.amount) || !whole_cents(entry.retainage) || !std::isfinite(entry.units)) {
    sib::show(kModule, kStop, kMsgBadAmount, batch);
    return XIO_BAD_VALUE;
  }
  sib::Record job_record(file, kJobRecord), extra_record(file, kExtraRecord), phase_record(file, kPhaseRecord);
  const char* missing = nullptr;
  if (!find_job(job_record, job)) missing = "<16F>";
  else if (!extra.empty() && !find_extra(extra_record, job, extra)) missing = "<15F>";
  else if (!phase.empty() && !find_phase(phase_record, job, extra, phase)) missing = "<18F>";
  if (missing) {
    sib::show(kModule, kStop, kMsgEntryCode, wklRepTermCode(missing),
              job + (extra.empty() ? "" : " " + extra) + (phase.empty() ? "" : " " + phase), batch);
    return XIO_BAD_VALUE;
  }
  return XIO_OK;
}

// Adds to the billed-to-date totals of a record read with its lock.
void add_to(sib::Record& record, const char* field, double amount) {
  record.put(field, record.number(field) + amount);
  record.replace();
}

// Reads a code's record again with its lock, to add to its totals.
void lock(sib::Record& record) { sib::check(record.read(0, 1)); }

void write_entry(short file, int run, int number, const arJcEntry& entry) {
  const std::string job = text_of(entry.job), extra = text_of(entry.extra), phase = text_of(entry.cost_code);
  sib::Record job_record(file, kJobRecord), extra_record(file, kExtraRecord), phase_record(file, kPhaseRecord);
  find_job(job_record, job);
  const bool with_extra = !extra.empty() && find_extra(extra_record, job, extra);
  const bool with_phase = !phase.empty() && find_phase(phase_record, job, extra, phase);

  sib::Record record(file, kEntryRecord);
  record.clear();
  record.put("XNUM", number);
  record.put("XRUN", run);
  record.put("XJOB", job_record.text("JOB"));
  record.put("XEXTRA", with_extra ? extra_record.text("EXTRA") : "");
  record.put("XPHASE", with_phase ? phase_record.text("PHASE") : "");
  record.put("XCAT", text_of(entry.category));
  record.put("XDATE", entry.date);
  record.put("XAMT", entry.amount);
  record.put("XRET", entry.retainage);
  record.put("XUNITS", entry.units);
  record.put("XCUST", text_of(entry.customer));
  record.put("XDOC", text_of(entry.document));
  record.put("XAPPL", text_of(entry.application));
  record.put("XBATCH", text_of(entry.batch_id));
  record.put("XSOURCE", entry.source);
  record.write();

  lock(job_record);
  job_record.put("JRETHLD", job_record.number("JRETHLD") + entry.retainage);
  add_to(job_record, "JBILLED", entry.amount);
  if (with_extra) {
    lock(extra_record);
    add_to(extra_record, "EBILLED", entry.amount);
  }
  if (with_phase) {
    lock(phase_record);
    add_to(phase_record, "PBILLED", entry.amount);
  }
}

}  // namespace

}  // namespace jc

using namespace jc;

extern "C" short JC_INIT_UPDATE(arJcUpdateContext* context) {
  if (!context) return 4;
  context->ready = 0;
  set_run(*context, 0);
  if (!context->create_entries) return 1;
  const short answer = sib::guarded(kModule, "JC_INIT_UPDATE", [&]() -> short {
    const short file = context->master_file;
    if (!is_job_cost(file)) {
      sib::show(kModule, kStop, kMsgNotOpen);
      return 2;
    }
    sib::Header runs(file, kRunHeader);
    const short read = runs.read(1);
    if (read == XIO_LOCKED) {
      sib::show(kModule, kStop, kMsgInUse);
      return 2;
    }
    sib::check(read);
    const int run = static_cast<int>(runs.number("CLSTRUN")) + 1;
    runs.put("CLSTRUN", run);
    runs.write();
    set_run(*context, run);
    context->ready = 1;
    return 1;
  });
  return answer == 1 || answer == 2 ? answer : 4;
}

extern "C" short JC_POST_AR_ENTRIES(arJcUpdateContext* context, const arJcEntry* entries, int count) {
  if (!context || count < 0 || (count > 0 && !entries)) return XIO_BAD_VALUE;
  return sib::guarded(kModule, "JC_POST_AR_ENTRIES", [&]() -> short {
    const short file = context->master_file;
    if (!context->ready || run_of(*context) == 0 || !is_job_cost(file)) {
      sib::show(kModule, kStop, kMsgNotStarted);
      return XIO_NOT_OPEN;
    }
    for (int e = 0; e < count; ++e)
      if (const short refused = refusal(file, entries[e])) return refused;
    sib::WriteScope scope;
    sib::Header numbers(file, kRunHeader);
    sib::check(numbers.read(1));
    int number = static_cast<int>(numbers.number("CLSTENT"));
    for (int e = 0; e < count; ++e) write_entry(file, run_of(*context), ++number, entries[e]);
    numbers.put("CLSTENT", number);
    numbers.write();
    scope.commit();
    return XIO_OK;
  });
}

extern "C" short JC_UPDATE(arJcUpdateContext* context, short, short, short, short, short) {
  if (!context) return 4;
  if (!context->ready) return 1;
  const short answer = sib::guarded(kModule, "JC_UPDATE", [&]() -> short {
    const short file = context->master_file;
    const int run = run_of(*context);
    sib::Record entry(file, kEntryRecord);
    long count = 0;
    double amount = 0;
    entry.clear();
    entry.put("XRUN", run);
    for (short read = entry.read_ge(kEntriesOfRunKey); read == XIO_OK && entry.number("XRUN") == run;
         read = entry.read_next(kEntriesOfRunKey)) {
      ++count;
      amount += entry.number("XAMT");
    }
    x_date_type today{};
    xd_get_date(&today);
    sib::Record record(file, kRunRecord);
    record.clear();
    record.put("URUN", run);
    record.put("UCMD", context->command_id);
    record.put("UDATE", today);
    record.put("UENTRIES", static_cast<double>(count));
    record.put("UAMOUNT", amount);
    record.write();
    return 1;
  });
  return answer == 1 ? 1 : 4;
}

extern "C" void JC_TERM_UPDATE(arJcUpdateContext* context) {
  if (!context) return;
  context->ready = 0;
  set_run(*context, 0);
}

// Updates: billings from the receivables' posting and the register of update runs.
#include <cmath>

#include "platform/base/money.h"
#include "platform/text/format.h"
#include "platform/text/terms.h"
#include "suite/jc/internal.h"

namespace jc {

namespace {

using sib::kStop;
using sib::text_of;

// Starting a run, writing its entries and registering it all take this one description, so the
// three steps agree on the header fields, the record types and the key that they use.
constexpr sib::UpdateRuns kRuns{kModule,       kRunHeader, "CLSTRUN",  "CLSTENT", kEntryRecord,
                                kEntriesOfRunKey, "XRUN",   kRunRecord, kMsgInUse};

// Why a billing cannot be written; 0 when it can. The reason has been shown.
short refusal(short file, const arJcEntry& entry) {
  const std::string batch = text_of(entry.batch_id), job = text_of(entry.job), extra = text_of(entry.extra),
                    phase = text_of(entry.cost_code);
  // The amounts are tested before any record is read. Amount and retainage must be whole cents;
  // units may have any fraction but must not be infinite or NaN.
  if (!zc_whole_cents(entry.amount) || !zc_whole_cents(entry.retainage) || !std::isfinite(entry.units)) {
    sib::show(kModule, kStop, kMsgBadAmount, batch, xk_amount_range_reason());
    return XIO_BAD_VALUE;
  }
  sib::Record job_record(file, kJobRecord), extra_record(file, kExtraRecord), phase_record(file, kPhaseRecord);
  // Stays null when the codes given are on file. The tests run from job to extra to phase and stop
  // at the first failure, so one code is named; a blank extra or phase is not looked up.
  const char* missing = nullptr;
  if (!find_job(job_record, job)) missing = "<16F>";
  else if (!extra.empty() && !find_extra(extra_record, job, extra)) missing = "<15F>";
  else if (!phase.empty() && !find_phase(phase_record, job, extra, phase)) missing = "<18F>";
  if (missing) {
    // The codes are joined with blanks, leaving out empty ones: job "100" without an extra and
    // with phase "20" reads "100 20".
    sib::show(kModule, kStop, kMsgEntryCode, wklRepTermCode(missing),
              job + (extra.empty() ? "" : " " + extra) + (phase.empty() ? "" : " " + phase), batch);
    return XIO_BAD_VALUE;
  }
  return XIO_OK;
}

// Adds to the billed-to-date totals of a record read with its lock.
void add_to(sib::Record& record, const char* field, double amount) {
  // Relies on the caller having just read the record with its lock. A total of 100.00 and an
  // amount of 25.50 give 125.50; a negative amount lowers the total.
  record.put(field, record.number(field) + amount);
  record.replace();
}

// Reads a code's record again with its lock, to add to its totals.
void lock(sib::Record& record) { sib::check(record.read(0, 1)); }

void write_entry(short file, int run, int number, const arJcEntry& entry) {
  const std::string job = text_of(entry.job), extra = text_of(entry.extra), phase = text_of(entry.cost_code);
  sib::Record job_record(file, kJobRecord), extra_record(file, kExtraRecord), phase_record(file, kPhaseRecord);
  // The result is not tested because refusal has already looked up the codes of each entry before
  // the first one is written.
  find_job(job_record, job);
  const bool with_extra = !extra.empty() && find_extra(extra_record, job, extra);
  const bool with_phase = !phase.empty() && find_phase(phase_record, job, extra, phase);

  sib::Record record(file, kEntryRecord);
  // Empties the buffer, so that no value of an earlier entry is carried into this one.
  record.clear();
  record.put("XNUM", number);
  record.put("XRUN", run);
  // Job, extra and phase are stored as their own records spell them, not as the billing spelled
  // them.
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

  // Read afresh under the lock, because the totals may have changed since find_job; adding to the
  // earlier copy would lose another task's posting.
  lock(job_record);
  // Must stand before add_to, which writes the record back: both totals then go out in that one
  // replace.
  job_record.put("JRETHLD", job_record.number("JRETHLD") + entry.retainage);
  add_to(job_record, "JBILLED", entry.amount);
  // The same amount counts at each level: 500.00 on a job with an extra raises both JBILLED and
  // EBILLED by 500.00. Retainage is kept on the job only.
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
  // Reset before anything can fail, so a start that does not succeed leaves a context with which
  // JC_POST_AR_ENTRIES refuses to work.
  context->ready = 0;
  sib::set_run(context->reserved, 0);
  // Without entries to create, the answer is 1 but the context stays not ready, and JC_UPDATE then
  // returns 1 without registering a run.
  if (!context->create_entries) return 1;
  const short answer = sib::guarded(kModule, "JC_INIT_UPDATE", [&]() -> short {
    const short file = context->master_file;
    if (!is_job_cost(file)) {
      sib::show(kModule, kStop, kMsgNotOpen);
      return 2;
    }
    const int run = sib::start_run(kRuns, file);
    if (run == 0) return 2;
    sib::set_run(context->reserved, run);
    context->ready = 1;
    return 1;
  });
  // Any other value, such as a file status coming out of sib::guarded, is turned into 4.
  return answer == 1 || answer == 2 ? answer : 4;
}

extern "C" short JC_POST_AR_ENTRIES(arJcUpdateContext* context, const arJcEntry* entries, int count) {
  // A null list is accepted only with a count of 0.
  if (!context || count < 0 || (count > 0 && !entries)) return XIO_BAD_VALUE;
  return sib::guarded(kModule, "JC_POST_AR_ENTRIES", [&]() -> short {
    const short file = context->master_file;
    const int run = sib::run_of(context->reserved);
    if (!context->ready || run == 0 || !is_job_cost(file)) {
      sib::show(kModule, kStop, kMsgNotStarted);
      return XIO_NOT_OPEN;
    }
    // The whole list is checked before the first write, so one bad entry turns the list away with
    // nothing written.
    for (int e = 0; e < count; ++e)
      if (const short refused = refusal(file, entries[e])) return refused;
    sib::write_entries(kRuns, file, count, [&](int number, int e) { write_entry(file, run, number, entries[e]); });
    return XIO_OK;
  });
}

extern "C" short JC_UPDATE(arJcUpdateContext* context, short, short, short, short, short) {
  if (!context) return 4;
  if (!context->ready) return 1;
  const short answer = sib::guarded(kModule, "JC_UPDATE", [&]() -> short {
    const short file = context->master_file;
    double amount = 0;
    // The first function adds up XAMT over the entries handed to it; the second stores the sum in
    // UAMOUNT, so it depends on being called after the first has seen them.
    sib::register_run(
        kRuns, file, sib::run_of(context->reserved), context->command_id,
        [&](const sib::Record& entry) { amount += entry.number("XAMT"); },
        [&](sib::Record& record) { record.put("UAMOUNT", amount); });
    return 1;
  });
  return answer == 1 ? 1 : 4;
}

extern "C" void JC_TERM_UPDATE(arJcUpdateContext* context) {
  if (!context) return;
  // Further postings with this context are refused until JC_INIT_UPDATE has started a new run.
  context->ready = 0;
  sib::set_run(context->reserved, 0);
}

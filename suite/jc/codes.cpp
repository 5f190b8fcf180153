// Jobs, extras, cost codes and categories: the master file, lists, validations, descriptions.
#include "platform/text/format.h"
#include "platform/text/terms.h"
#include "platform/ui/record_list.h"
#include "suite/jc/internal.h"

namespace jc {

namespace {

// Looks up, lists, checks and describes job cost codes at four levels: job, extra, cost code and
// category, where a lower level is keyed by the stored codes above it. Typed text becomes an
// unformatted key in code_key; the find functions then resolve the parents, fill the parent key
// fields and search. The validations put the stored spelling back into the caller's buffer and
// answer in JC_ flags. Below the job level they read the parent codes from the context, so those
// must be set first. The lists build a condition set, and pick_in ends it once the pick is over.
constexpr short kReport = 102;
constexpr short kFormatNone = 0;

// Shows a refusal when asked to and keeps its text.
void refuse(bool report, std::string* error, int id, std::string_view a1, std::string_view a2 = wklReplacementNotSet) {
  // The text is built even when nothing is shown, because a caller may want only the error string.
  const std::string text = sib::message_text(kModule, id, a1, a2);
  if (error) *error = text;
  if (report) sib::show(kModule, kReport, id, a1, a2);
}

// Flags of a code found with a status.
short found_flags(short status) { return status == kActive ? JC_VALID | JC_FOUND : JC_FOUND | JC_INACTIVE; }

// Active codes, and those under a job (and extra and cost code), as a condition set.
short conditions(short command_id, short file, short type, std::initializer_list<std::pair<const char*, std::string>> equal,
                 const char* status) {
  // The set belongs to the caller, who must end it; the lists here do so by handing it to pick_in.
  const short set = xc_init_conditions(command_id, file, type);
  x_value_def value;
  for (const auto& [name, text] : equal) {
    value = sib::text_value(text);
    xc_put_condition(set, name, XC_EQUAL, &value, XC_AND);
  }
  // A null status field leaves the set open to records of any status, which the category list
  // relies on.
  if (status) {
    // The loop may have left a text code in value, or with an empty list not assigned it at all,
    // so it is cleared before the number goes in.
    x_clear_value(value);
    value.number = kActive;
    xc_put_condition(set, status, XC_EQUAL, &value, XC_AND);
  }
  return set;
}

// Takes over the condition set in the list. The set has to last until the pick returns and is
// ended here, so the caller must not use it again.
short pick_in(const sib::PickList& list, const x_value_def& start, x_value_def* value, short field) {
  const short chosen = sib::pick(list, start, value, field);
  xc_term_conditions(list.conditions);
  return chosen;
}

// A null pointer and a code that can't be unformatted both come out as "", so the lists open
// without refusing bad input.
std::string key_or_empty(short format, const char* typed) { return code_key(format, typed ? typed : "").value_or(""); }

// The caller's text is filled either way: a code that wasn't found gets the "missing" message in
// place of a description.
void describe(x_value_def* text, bool found, const std::string& description, int missing) {
  sib::put_value(text, found ? description : sib::message_text(kModule, missing));
}

}  // namespace

// A file counts as job cost when xio_num gives a nonzero number for CLSTRUN in its run header. The
// lists, validations and account lookup ask this before they touch a record.
bool is_job_cost(short file) { return xio_num(file, 1, kRunHeader, "CLSTRUN") != 0; }

// No value means the text could not be unformatted. Blank input can still give an empty key, so
// the find functions test for both.
std::optional<std::string> code_key(short format, std::string_view typed) {
  std::string key(typed);
  if (xk_unformat_field(format, XK_WHOLE, &key) != XK_OK) return std::nullopt;
  return key;
}

// The record is cleared even when the key turns out unusable, so after a false result it no longer
// holds the job read before.
bool find_job(sib::Record& job, std::string_view typed) {
  const auto key = code_key(XK_JOB, typed);
  job.clear();
  return key && !key->empty() && sib::find_code(job, "JOB", *key);
}

namespace {

// The stored spellings of the codes a child record is keyed by, so that its key matches
// whatever case the codes were typed in ("" for a code not on file).
std::string stored_job(short file, std::string_view typed) {
  // A record of its own is used for the lookup, separate from the child record the caller is about
  // to fill.
  sib::Record job(file, kJobRecord);
  return find_job(job, typed) ? job.text("JOB") : std::string();
}

std::string stored_extra(short file, std::string_view job, std::string_view typed) {
  // No extra is a normal case, a cost code directly under the job, so it is answered without a
  // search.
  if (typed.empty()) return {};
  sib::Record extra(file, kExtraRecord);
  return find_extra(extra, job, typed) ? extra.text("EXTRA") : std::string();
}

}  // namespace

bool find_extra(sib::Record& extra, std::string_view job, std::string_view typed) {
  const auto key = code_key(kFormatNone, typed);
  const std::string job_code = stored_job(extra.file(), job);
  extra.clear();
  // EJOB has to follow the clear, which would wipe it, and precede the search, which is given only
  // the EXTRA key and takes the job from the record.
  extra.put("EJOB", job_code);
  return key && !key->empty() && !job_code.empty() && sib::find_code(extra, "EXTRA", *key);
}

bool find_phase(sib::Record& phase, std::string_view job, std::string_view extra, std::string_view typed) {
  const auto key = code_key(XK_COST_CODE, typed);
  const std::string job_code = stored_job(phase.file(), job);
  const std::string extra_code = stored_extra(phase.file(), job_code, extra);
  // stored_extra gives "" both for no extra and for one not on file, so this tells them apart.
  // With extra "X9" not on file, going on would set PEXTRA to "" and could find a cost code of the
  // same name directly under the job. On that early return the record is not cleared and keeps its
  // old contents.
  const bool extra_given = !code_key(kFormatNone, extra).value_or("").empty();
  if (job_code.empty() || (extra_given && extra_code.empty())) return false;
  phase.clear();
  phase.put("PJOB", job_code);
  phase.put("PEXTRA", extra_code);
  return key && !key->empty() && sib::find_code(phase, "PHASE", *key);
}

bool find_category(sib::Record& category, std::string_view job, std::string_view extra, std::string_view phase,
                   std::string_view typed) {
  const auto key = code_key(kFormatNone, typed);
  sib::Record cost_code(category.file(), kPhaseRecord);
  // The cost code must exist first, so a blank one never finds a category. The parent keys below
  // are copied from the record found, not from the arguments, which gives them their stored
  // spelling.
  if (!find_phase(cost_code, job, extra, phase)) return false;
  category.clear();
  category.put("GJOB", cost_code.text("PJOB"));
  category.put("GEXTRA", cost_code.text("PEXTRA"));
  category.put("GPHASE", cost_code.text("PHASE"));
  return key && !key->empty() && sib::find_code(category, "CAT", *key);
}

bool extras_tracked(short file) {
  sib::Header control(file, kControlHeader);
  // The control header is read afresh on each call, so a changed setting takes effect at once; the
  // read is checked before the field is used.
  sib::check(control.read(0));
  return control.whole("CEXTRA") == 2;
}

bool categories_used(short file) {
  sib::Header control(file, kControlHeader);
  sib::check(control.read(0));
  return control.whole("CCATUSE") == 1;
}

// Spelling and error may be null. Error is emptied first and then filled on a refusal whether or
// not report is set; spelling is written only when the job is found. Throws sib::IoFailure when
// the file is not job cost, so callers run it inside a wrapper such as sib::flagged.
short check_job(short file, std::string_view typed, bool report, std::string* spelling, std::string* error) {
  if (error) error->clear();
  // A blank job passes before the file is looked at, so it is accepted even with no job cost file
  // open.
  if (typed.empty()) return JC_VALID | JC_NO_FURTHER_CHECK;
  if (!is_job_cost(file)) throw sib::IoFailure{XIO_NOT_OPEN};
  sib::Record job(file, kJobRecord);
  if (!find_job(job, typed)) {
    refuse(report, error, kMsgJobNotFound, typed);
    return JC_NOT_FOUND;
  }
  const std::string code = job.text("JOB");
  // Set before the status test, so an inactive or closed job also gets its stored spelling.
  if (spelling) *spelling = code;
  const short status = job.whole("JSTATUS");
  // Closed and otherwise inactive jobs differ only in the message; both return JC_FOUND with
  // JC_INACTIVE and without JC_VALID.
  if (status != kActive)
    refuse(report, error, status == kClosed ? kMsgJobClosed : kMsgJobInactive, sib::formatted(XK_JOB, code));
  return found_flags(status);
}

}  // namespace jc

using namespace jc;

extern "C" short JC_OPEN_MASTER_FILE(arFileOpenRequest* request, short create) {
  // Only a create value of exactly 1 asks for a new file; other nonzero values just open.
  return sib::guarded(kModule, "JC_OPEN_MASTER_FILE",
                      [&] { return sib::open_master_file(kMasterFile, request, create == 1); });
}

extern "C" short JCM_NUM(short file, short kind, short n, short position) { return sib::field_at(file, kind, n, position); }

extern "C" short JC_RD_CNTL_HEADER(short, short file, short) {
  // The wrong kind of file is reported as a returned status here, not thrown as in the
  // validations.
  if (!is_job_cost(file)) return XIO_NOT_OPEN;
  return xio_rd_header(file, kControlHeader, 0);
}

extern "C" short JC_LIST_JOBS(short command_id, short file, x_value_def* value, short field, short) {
  return sib::flagged(kModule, "JC_LIST_JOBS", nullptr, [&]() -> short {
    if (!is_job_cost(file)) return 0;
    // The list opens at the code already in value, or at the beginning when there is none.
    const std::string start = value ? key_or_empty(XK_JOB, value->alpha) : "";
    return pick_in({command_id, file, kJobRecord, "JOB", "JOB", "JDESC", wklRepTermCode("<16IP>"),
                    conditions(command_id, file, kJobRecord, {}, "JSTATUS")},
                   sib::text_value(start), value, field);
  });
}

extern "C" short JC_LIST_EXTRAS(short command_id, short file, const char* job, x_value_def* value, short field) {
  return sib::flagged(kModule, "JC_LIST_EXTRAS", nullptr, [&]() -> short {
    if (!is_job_cost(file)) return 0;
    const std::string job_key = key_or_empty(XK_JOB, job);
    // The Record object is gone after this statement, so only what put leaves behind in the file
    // can reach the pick below.
    sib::Record(file, kExtraRecord).put("EJOB", job_key);
    const std::string start = value ? key_or_empty(kFormatNone, value->alpha) : "";
    return pick_in({command_id, file, kExtraRecord, "EXTRA", "EXTRA", "EDESC", wklRepTermCode("<15IP>"),
                    conditions(command_id, file, kExtraRecord, {{"EJOB", job_key}}, "ESTATUS")},
                   sib::text_value(start), value, field);
  });
}

extern "C" short JC_LIST_PHASES(arJcUpdateContext* context, const char* job, const char* extra, x_value_def* value,
                                short field, short code_info) {
  return sib::flagged(kModule, "JC_LIST_PHASES", nullptr, [&]() -> short {
    if (!context || !is_job_cost(context->master_file)) return 0;
    const short file = context->master_file;
    // A null or blank extra becomes "" and is still put in as a condition, so the list then shows
    // only cost codes directly under the job, not those of its extras.
    const std::string job_key = key_or_empty(XK_JOB, job), extra_key = key_or_empty(kFormatNone, extra);
    sib::Record phase(file, kPhaseRecord);
    phase.put("PJOB", job_key);
    phase.put("PEXTRA", extra_key);
    // Built ahead of the pick so that the billing condition can still be added; pick_in ends it.
    const short set = conditions(context->command_id, file, kPhaseRecord, {{"PJOB", job_key}, {"PEXTRA", extra_key}},
                                 "PSTATUS");
    // Keeps the list in step with JC_VALID_PHASE, which refuses a cost code for billing unless its
    // PLEVEL is 2. Change the two together.
    if (code_info == JC_CODES_BILLING) {
      x_value_def level;
      x_clear_value(level);
      level.number = 2;
      xc_put_condition(set, "PLEVEL", XC_EQUAL, &level, XC_AND);
    }
    const std::string start = value ? key_or_empty(XK_COST_CODE, value->alpha) : "";
    return pick_in({context->command_id, file, kPhaseRecord, "PHASE", "PHASE", "PDESC", wklRepTermCode("<18IP>"), set},
                   sib::text_value(start), value, field);
  });
}

extern "C" short JC_LIST_CATEGORIES(arJcUpdateContext* context, const char* job, const char* extra, const char* phase,
                                    x_value_def* value, short field, short) {
  return sib::flagged(kModule, "JC_LIST_CATEGORIES", nullptr, [&]() -> short {
    if (!context || !is_job_cost(context->master_file)) return 0;
    const short file = context->master_file;
    const std::string job_key = key_or_empty(XK_JOB, job), extra_key = key_or_empty(kFormatNone, extra),
                      phase_key = key_or_empty(XK_COST_CODE, phase);
    sib::Record category(file, kCategoryRecord);
    category.put("GJOB", job_key);
    category.put("GEXTRA", extra_key);
    category.put("GPHASE", phase_key);
    const std::string start = value ? key_or_empty(kFormatNone, value->alpha) : "";
    // Categories are filtered by their three parent keys alone; no status field is passed.
    return pick_in({context->command_id, file, kCategoryRecord, "CAT", "CAT", "GDESC", wklRepTermCode("<12IP>"),
                    conditions(context->command_id, file, kCategoryRecord,
                               {{"GJOB", job_key}, {"GEXTRA", extra_key}, {"GPHASE", phase_key}}, nullptr)},
                   sib::text_value(start), value, field);
  });
}

extern "C" short JC_VALID_JOB(arJcUpdateContext* context, short panel, short field, short, short report, short,
                              char* text, short) {
  return sib::flagged(kModule, "JC_VALID_JOB", nullptr, [&]() -> short {
    const std::string typed = sib::code_from(panel, field, text, AR_CODE_LEN);
    std::string spelling;
    // With no context the file number is 0, which still lets a blank job through, since check_job
    // accepts blanks before it uses the file.
    const short flags = check_job(context ? context->master_file : 0, typed, report != 0, &spelling, nullptr);
    // Tests JC_FOUND rather than JC_VALID: an inactive job is respelled too, while a blank or
    // unknown one leaves the text as typed.
    if (flags & JC_FOUND) sib::copy_out(text, AR_CODE_LEN, spelling);
    return flags;
  });
}

extern "C" short JC_VALID_EXTRA(arJcUpdateContext* context, short panel, short field, short report, short, short) {
  return sib::flagged(kModule, "JC_VALID_EXTRA", nullptr, [&]() -> short {
    if (!context) return 0;
    const std::string typed = sib::code_from(panel, field, context->extra, AR_CODE_LEN);
    // Blank is accepted before the tracking test, so leaving the extra empty is valid even where
    // extras are not tracked.
    if (typed.empty()) return JC_VALID | JC_NO_FURTHER_CHECK;
    const short file = context->master_file;
    if (!is_job_cost(file)) throw sib::IoFailure{XIO_NOT_OPEN};
    if (!extras_tracked(file)) {
      if (report) sib::show(kModule, kReport, kMsgExtrasNotTracked);
      return JC_NOT_TRACKED;
    }
    const std::string job = sib::code_from(0, 0, context->job, AR_CODE_LEN);
    sib::Record extra(file, kExtraRecord);
    if (!find_extra(extra, job, typed)) {
      if (report) sib::show(kModule, kReport, kMsgExtraNotFound, typed, job);
      return JC_NOT_FOUND;
    }
    // Writes into the context itself, so a later cost code or category check on it works from the
    // stored spelling.
    sib::copy_out(context->extra, AR_CODE_LEN, extra.text("EXTRA"));
    const short status = extra.whole("ESTATUS");
    if (status != kActive && report) sib::show(kModule, kReport, kMsgExtraInactive, extra.text("EXTRA"));
    return found_flags(status);
  });
}

extern "C" short JC_VALID_PHASE(arJcUpdateContext* context, short panel, short field, short, short report,
                                short code_info, char* text, short, short) {
  return sib::flagged(kModule, "JC_VALID_PHASE", nullptr, [&]() -> short {
    if (!context) return 0;
    const std::string typed = sib::code_from(panel, field, text, AR_COST_CODE_LEN);
    if (typed.empty()) return JC_VALID | JC_NO_FURTHER_CHECK;
    const short file = context->master_file;
    if (!is_job_cost(file)) throw sib::IoFailure{XIO_NOT_OPEN};
    const std::string job = sib::code_from(0, 0, context->job, AR_CODE_LEN);
    sib::Record phase(file, kPhaseRecord);
    // A job or extra that isn't on file also ends here, reported as a cost code not found.
    if (!find_phase(phase, job, sib::code_from(0, 0, context->extra, AR_CODE_LEN), typed)) {
      if (report) sib::show(kModule, kReport, kMsgPhaseNotFound, typed, job);
      return JC_NOT_FOUND;
    }
    const std::string code = phase.text("PHASE");
    sib::copy_out(text, AR_COST_CODE_LEN, code);
    const short status = phase.whole("PSTATUS");
    // Status is judged before level, so an inactive cost code at the wrong level is reported only
    // as inactive.
    if (status != kActive) {
      if (report) sib::show(kModule, kReport, kMsgPhaseInactive, sib::formatted(XK_COST_CODE, code));
      return found_flags(status);
    }
    // For billing, a cost code with PLEVEL 1 returns JC_FOUND with JC_WRONG_LEVEL, and one with
    // PLEVEL 2 goes on to JC_VALID. For other uses the level is not looked at.
    if (code_info == JC_CODES_BILLING && phase.whole("PLEVEL") != 2) {
      if (report) sib::show(kModule, kReport, kMsgPhaseWrongLevel, sib::formatted(XK_COST_CODE, code));
      return JC_FOUND | JC_WRONG_LEVEL;
    }
    return JC_VALID | JC_FOUND;
  });
}

extern "C" short JC_VALID_CATEGORY(arJcUpdateContext* context, short panel, short field, short report, short) {
  return sib::flagged(kModule, "JC_VALID_CATEGORY", nullptr, [&]() -> short {
    if (!context) return 0;
    const std::string typed = sib::code_from(panel, field, context->category, AR_CATEGORY_LEN);
    if (typed.empty()) return JC_VALID | JC_NO_FURTHER_CHECK;
    const short file = context->master_file;
    if (!is_job_cost(file)) throw sib::IoFailure{XIO_NOT_OPEN};
    if (!categories_used(file)) {
      if (report) sib::show(kModule, kReport, kMsgCategoriesNotUsed);
      return JC_NOT_TRACKED;
    }
    sib::Record category(file, kCategoryRecord);
    // All three parents come from the context, and the cost code must be filled in: find_category
    // fails without one.
    if (!find_category(category, sib::code_from(0, 0, context->job, AR_CODE_LEN),
                       sib::code_from(0, 0, context->extra, AR_CODE_LEN),
                       sib::code_from(0, 0, context->cost_code, AR_COST_CODE_LEN), typed)) {
      if (report) sib::show(kModule, kReport, kMsgCategoryNotFound, typed);
      return JC_NOT_FOUND;
    }
    sib::copy_out(context->category, AR_CATEGORY_LEN, category.text("CAT"));
    // No status is read for a category, so one that is found is valid.
    return JC_VALID | JC_FOUND;
  });
}

extern "C" void JC_GET_JOB_DESCRIPTION(short file, const char* job, x_value_def* text) {
  sib::guarded(kModule, "JC_GET_JOB_DESCRIPTION", [&]() -> short {
    sib::Record record(file, kJobRecord);
    // The null test must come first, as a string_view can't be made from a null pointer. Status
    // plays no part: an inactive job is described like an active one.
    const bool found = job && find_job(record, job);
    describe(text, found, found ? record.text("JDESC") : "", kMsgJobDescriptionMissing);
    return XIO_OK;
  });
}

extern "C" void JC_GET_EXTRA_DESCRIPTION(short file, const char* job, const char* extra, x_value_def* text) {
  sib::guarded(kModule, "JC_GET_EXTRA_DESCRIPTION", [&]() -> short {
    sib::Record record(file, kExtraRecord);
    const bool found = job && extra && find_extra(record, job, extra);
    describe(text, found, found ? record.text("EDESC") : "", kMsgExtraDescriptionMissing);
    return XIO_OK;
  });
}

extern "C" void JC_GET_PHASE_DESCRIPTION(short file, const char* job, const char* extra, const char* phase,
                                         x_value_def* text) {
  sib::guarded(kModule, "JC_GET_PHASE_DESCRIPTION", [&]() -> short {
    sib::Record record(file, kPhaseRecord);
    // A null extra means none and is allowed, while a null job or cost code counts as not found.
    const bool found = job && phase && find_phase(record, job, extra ? extra : "", phase);
    describe(text, found, found ? record.text("PDESC") : "", kMsgPhaseDescriptionMissing);
    return XIO_OK;
  });
}

extern "C" void JC_GET_CATEGORY_DESCRIPTION(short file, const char* job, const char* extra, const char* phase,
                                            const char* category, x_value_def* text) {
  sib::guarded(kModule, "JC_GET_CATEGORY_DESCRIPTION", [&]() -> short {
    sib::Record record(file, kCategoryRecord);
    // A null cost code is passed on as "", which find_phase rejects, so the result is the missing
    // message.
    const bool found = job && category && find_category(record, job, extra ? extra : "", phase ? phase : "", category);
    describe(text, found, found ? record.text("GDESC") : "", kMsgCategoryDescriptionMissing);
    return XIO_OK;
  });
}

extern "C" short JC_GET_COST_ACCOUNT(arJcUpdateContext* context, char* account, short size, short) {
  // Emptied before anything can fail, so the caller has a terminated string whatever the outcome.
  if (account && size > 0) account[0] = '\0';
  return sib::flagged(kModule, "JC_GET_COST_ACCOUNT", nullptr, [&]() -> short {
    if (!context || !account || size <= 0 || !is_job_cost(context->master_file)) return 0;
    const short file = context->master_file;
    const std::string job = sib::code_from(0, 0, context->job, AR_CODE_LEN);
    sib::Record record(file, kJobRecord);
    // The job must exist; for an unknown one the default account is not offered.
    if (!find_job(record, job)) return 0;
    std::string cost_account;
    sib::Record phase(file, kPhaseRecord);
    // A cost code that isn't found is no error here: the account stays empty and the default is
    // tried.
    if (find_phase(phase, job, sib::code_from(0, 0, context->extra, AR_CODE_LEN),
                   sib::code_from(0, 0, context->cost_code, AR_COST_CODE_LEN)))
      cost_account = phase.text("PCOSTACT");
    // Covers both a missing cost code and one whose PCOSTACT is blank. For example, a known job
    // with no cost code in the context gets CCOSTACT from the control header.
    if (cost_account.empty()) {
      sib::Header control(file, kControlHeader);
      sib::check(control.read(0));
      cost_account = control.text("CCOSTACT");
    }
    sib::copy_out(account, static_cast<size_t>(size), cost_account);
    // Returns 1 only when there is an account to use; 0 with an empty buffer means neither source
    // had one.
    return cost_account.empty() ? 0 : 1;
  });
}

/*
 * Passes job questions to the job-cost object through three interfaces that are fetched on first
 * use and kept until destruction. Create has to run first: until it has made the object, Held
 * gives null and the operations return their neutral values. ValidateJobEntry is the one operation
 * of several steps, all made on the same entry interface, from setting the job to reading the
 * flags.
 */
#include "app/jc_interface.h"

#include <cstring>

#include "platform/control/control.h"
#include "platform/text/format.h"

JcInterface::JcInterface() : active_(zc_interface_active("AR", "JC") == 1) {}

// Gives back only the interfaces that were obtained, and the object they came from last.
JcInterface::~JcInterface() {
  if (job_) job_->Release();
  if (lookup_) lookup_->Release();
  if (entry_) entry_->Release();
  if (object_) object_->Release();
}

// A second call keeps the object already made instead of leaking it.
short JcInterface::Create() {
  if (active_ && !object_) object_ = CreateInstance(CLSID_JobCost, "JC");
  return 1;
}

template <class Interface>
Interface* JcInterface::Held(Interface*& held, const IID& iid) {
  // A refused interface is set back to null, so callers need to test only the pointer, and the
  // next call asks again.
  if (!held && object_ && FAILED(object_->QueryInterface(iid, reinterpret_cast<void**>(&held)))) held = nullptr;
  return held;
}

short JcInterface::CheckJobStatus(short master, const char* job) {
  short status = 1;
  if (IjcJob* jobs = Held(job_, IID_IjcJob)) jobs->CheckJobStatus(master, job, &status);
  return status;
}

short JcInterface::QueryJob(short master, const char* job) {
  short level = 1;
  if (IjcJob* jobs = Held(job_, IID_IjcJob)) jobs->QueryJob(master, job, &level);
  return level;
}

short JcInterface::QueryJobCodeInfo(short job_answer) {
  short info = 0;
  if (IjcJob* jobs = Held(job_, IID_IjcJob)) jobs->QueryJobCodeInfo(job_answer, &info);
  return info;
}

std::string JcInterface::GetJobText5(short master, const char* job) {
  BSTR text;
  if (IjcJob* jobs = Held(job_, IID_IjcJob)) jobs->GetGlPrefix(master, job, &text);
  return text.str();
}

std::string JcInterface::GetJobText8(short master, const char* job) {
  BSTR text;
  if (IjcJob* jobs = Held(job_, IID_IjcJob)) jobs->GetRevenueAccount(master, job, &text);
  return text.str();
}

std::string JcInterface::GetJobText9(short master, const char* job) {
  BSTR text;
  if (IjcJob* jobs = Held(job_, IID_IjcJob)) jobs->GetTaxGroup(master, job, &text);
  return text.str();
}

double JcInterface::GetJobValue(short master, const char* job) {
  double value = 0.0;
  if (IjcJob* jobs = Held(job_, IID_IjcJob)) jobs->GetRetainagePercent(master, job, &value);
  return value;
}

short JcInterface::ListJobs(short command_id, short master, x_value_def* value, short field, short reserved,
                            short mode) {
  short chosen = 1;
  if (IjcLookup* lookup = Held(lookup_, IID_IjcLookup))
    lookup->ListJobs(command_id, master, value, field, reserved, mode, &chosen);
  return chosen;
}

std::string JcInterface::GetErrorText() {
  BSTR text;
  if (IjcJobEntry* entry = Held(entry_, IID_IjcJobEntry)) entry->GetErrorText(&text, 0);
  return text.str();
}

short JcInterface::ValidateJobEntry(short master, short panel, short field, char* job, short value, short command_id,
                                    short message_flag, short, short, short, short contract_state,
                                    short print_channel, short print_id) {
  IjcJobEntry* entry = Held(entry_, IID_IjcJobEntry);
  if (!entry) return 1;
  // The text may fill its AR_CODE_LEN bytes without a terminating zero, so the length is bounded.
  // The copy also keeps the spelling as given for the comparison with the unformatted job below.
  const std::string given = job ? std::string(job, strnlen(job, AR_CODE_LEN)) : std::string();
  if (job) entry->SetJob(master, given);
  else entry->SetJobFromPanel(master, panel, field);
  if (command_id != 0) entry->SetEditList(command_id, value, print_channel, print_id);
  entry->Validate(1, 1, message_flag);
  if (contract_state != 0) entry->SetContractState(contract_state);
  short flags = 0;
  entry->Flags(&flags);
  // The caller's text is rewritten only when bit 0 is set and bit 2 is not: flags 1 rewrites it,
  // flags 5 leaves it as given.
  if (job && !given.empty() && (flags & 1) != 0 && (flags & 4) == 0) {
    std::string unformatted = given;
    xk_unformat_field(XK_JOB, XK_WHOLE, &unformatted);
    BSTR spelling;
    entry->FormattedJob(unformatted != given, &spelling);
    // One byte stays free for the terminating zero; a longer spelling is cut.
    const size_t n = std::min(spelling.Length(), static_cast<size_t>(AR_CODE_LEN - 1));
    std::memcpy(job, spelling.c_str(), n);
    job[n] = '\0';
  }
  return flags;
}

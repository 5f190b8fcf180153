// The module's client of the job-cost object: job look-ups, the job check of a distribution line
// through job cost's entry logic, and the job texts of the information panel. When the AR-JC
// interface is off, or the object cannot be made or refuses an interface, every operation gives
// its neutral answer and entry goes on without job checks; it shows no message itself.
#pragma once

#include <string>

#include "platform/base/value.h"
#include "suite/interfaces/wire.h"
#include "suite/interfaces/jc_types.h"

class JcInterface {
 public:
  JcInterface();
  virtual ~JcInterface();
  JcInterface(const JcInterface&) = delete;
  JcInterface& operator=(const JcInterface&) = delete;

  // Makes the job-cost object when the interface is active; 1 in every case.
  short Create();

  // Neutral answers in brackets.
  short CheckJobStatus(short master, const char* job);          // [1] 2: lines must name the contract's job
  short QueryJob(short master, const char* job);                // [1] the job's billing level
  short QueryJobCodeInfo(short job_answer);                     // [0] for JC_VALID_PHASE, JC_LIST_PHASES
  std::string GetJobText5(short master, const char* job);       // [""] the job's GL prefix
  std::string GetJobText8(short master, const char* job);       // [""] its revenue account
  std::string GetJobText9(short master, const char* job);       // [""] its tax group
  double GetJobValue(short master, const char* job);            // [0] its retainage percent times 1,000
  // [1] 0 when nothing was chosen; mode 2 for a line with a contract.
  short ListJobs(short command_id, short master, x_value_def* value, short field, short reserved, short mode);
  std::string GetErrorText();                                   // [""] why the last check refused

  // [1] The job of a line through job cost's entry logic: the job text (AR_CODE_LEN bytes) or,
  // with a null text, the panel's field; messages to the task's edit list when a command id is
  // given; the contract state (1 no contract on the line, 2 one) when not 0. Answers the flags
  // (bit 0 valid, bit 2 no further job checks); a valid job text is replaced by the job's
  // formatted spelling.
  short ValidateJobEntry(short master, short panel, short field, char* job, short value, short command_id,
                         short message_flag, short reserved1, short reserved2, short reserved3, short contract_state,
                         short print_channel, short print_id);

 private:
  // The interface iid of the object, asked for once and kept; null without one.
  template <class Interface>
  Interface* Held(Interface*& held, const IID& iid);

  IUnknown* object_ = nullptr;
  IjcJob* job_ = nullptr;
  IjcLookup* lookup_ = nullptr;
  IjcJobEntry* entry_ = nullptr;
  bool active_;
};

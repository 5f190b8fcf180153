// The task of Adjust Receivables (command 3100) as the shell's catalogue constructs it.
#pragma once

#include "app/task.h"

class AdjustmentsTask : public arTask {
 public:
  using arTask::arTask;
  // Builds the session, runs its set-up chain and selects the batch; a step that fails frees the
  // session, which ends the task.
  void Start() override;
};

// The task of Adjust Receivables (command 3100) as the shell's catalogue constructs it.
#pragma once

#include "app/task.h"

class arAdjustSession;

class AdjustmentsTask : public arTask {
 public:
  using arTask::arTask;
  // Builds the session, runs its set-up chain, selects the batch and opens the main window; a step
  // that fails frees the session, which ends the task.
  void Start() override;

 private:
  void OpenMainWindow(arAdjustSession& session);
};

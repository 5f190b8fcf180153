// The tasks of periodic processing, constructed by the shell from its catalogue.
#pragma once

#include "app/task.h"

// Post Entries (3203).
class PostTask : public arTask {
 public:
  using arTask::arTask;
  void Start() override;
};

// Age Receivable Balances (3200).
class AgeBalancesTask : public arTask {
 public:
  using arTask::arTask;
  void Start() override;
};

// Close Year (3204).
class CloseYearTask : public arTask {
 public:
  using arTask::arTask;
  void Start() override;
};

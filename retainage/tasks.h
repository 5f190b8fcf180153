// The tasks of retainage billing, each constructed by the shell from its catalogue row.
#pragma once

#include "app/task.h"

// Create Retainage Released Transactions (7046): the one-time conversion of older releases.
class CreateRetainageReleasedTransactionsTask : public arTask {
 public:
  using arTask::arTask;
  void Start() override;
};

// Bill Retainage (3202): billing invoices of held retainage, one per Bill.
class BillRetainageTask : public arTask {
 public:
  using arTask::arTask;
  void Start() override;
};

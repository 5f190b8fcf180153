// The set-up tasks: the records and settings the other tasks work with. The shell's catalogue
// constructs them (shell/catalogue.cpp).
#pragma once

#include "app/task.h"

// Correspondence (3205): the common library runs it.
class CorrespondenceTask : public arTask {
 public:
  using arTask::arTask;
  void Start() override;
};

// Tax Rates (4009): the tax module runs it.
class arSetupTaxRatesTask : public arTask {
 public:
  using arTask::arTask;
  void Start() override;
};

// Tax Groups (4010): the tax module runs it.
class arSetupTaxGroupsTask : public arTask {
 public:
  using arTask::arTask;
  void Start() override;
};

// Customer Setup (4001): the record-setup window over the customers (setup/customers.h).
class CustomerSetupTask : public arTask {
 public:
  using arTask::arTask;
  void Start() override;
};

// Contact Setup (4004): the record-setup window over the contacts (setup/contacts.h).
class ContactSetupTask : public arTask {
 public:
  using arTask::arTask;
  void Start() override;
};

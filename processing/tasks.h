// The tasks of periodic processing, each constructed by the shell from its catalogue row.
#pragma once

#include "app/task.h"
#include "processing/import_format.h"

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

// Current to History (7041): moves paid and void items to the history files.
class MoveInvCurrentHistoryTask : public arTask {
 public:
  using arTask::arTask;
  void Start() override;
};

// History to Current (7043): moves them back.
class MoveInvHistoryCurrentTask : public arTask {
 public:
  using arTask::arTask;
  void Start() override;
};

// Generate Finance Charges (3201): registered only while SFCS is set.
class GenerateFinanceChargesTask : public arTask {
 public:
  using arTask::arTask;
  void Start() override;
};

// Import Template (7950): prints the layout of the invoice import's template; also started by the import window.
class ImportFileFormatTask : public arTask {
 public:
  explicit ImportFileFormatTask(const arTaskInfo& info);
  void Start() override;
  // The import window, hidden while the format prints and shown again after (0: none).
  void SetImportWindow(short window) { import_window_ = window; }

 private:
  short import_window_ = 0;
};

// Import Invoices (7045): the import window prepares, a background run imports.
class ImportInvoicesTask : public arTask {
 public:
  using arTask::arTask;
  void Start() override;
};

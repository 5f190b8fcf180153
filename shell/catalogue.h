// The task catalogue: every task of the module that exists from the start, one row each, in the
// order they are registered. A row names the task (arTaskInfo) and how it is constructed: the
// class of its task folder, or a stand-in while its work is not written.
#pragma once

#include <span>

#include "app/task.h"

struct arCatalogueRow {
  arTaskInfo info;
  arTask* (*construct)(const arTaskInfo& info);
};

// Constructs (and so registers) a task of class Task.
template <class Task>
arTask* ar_construct(const arTaskInfo& info) {
  return new Task(info);
}

std::span<const arCatalogueRow> ar_catalogue();
// Constructs the task of the row of id; null when no row has it.
arTask* ar_construct_task(unsigned short id);

// A task that is a setting shown in the task list (Allow Quick Add): nothing to run.
class arSettingTask : public arTask {
 public:
  using arTask::arTask;
  void Start() override {}
};

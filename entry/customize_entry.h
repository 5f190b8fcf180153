// Customize Entry: the editors of the payment views (7025) and the invoice views (7030). The user
// names a view in the key window, picks its columns from the entry-field list of the columns
// window and saves or deletes it; the application then rebuilds the views' tasks and menus.
//
// States of a run (arCustomizeEntrySession::mode_):
//   naming   the key window is active: a view is named, listed or stepped to; the entry-field
//            list is disabled and the columns window refuses the focus
//   editing  the columns window is active: fields are added and erased, the view saved,
//            cancelled or deleted (each of these three returns to naming); its options (the
//            menu access key and the journal design) are set in the options window, a modal
//            read from which the run returns to editing
//   ended    the windows are closed and the files too; the session is freed next
// naming -> editing when a name is entered or a view is chosen; ended is reached from either.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/task.h"
#include "entry/views.h"

class arCustomizeEntrySession;

// The task of both editors: the command id picks the kind of view.
class arCustomizeEntryTask : public arTask {
 public:
  explicit arCustomizeEntryTask(const arTaskInfo& info);
  ~arCustomizeEntryTask() override;
  void Start() override;
  // The session says it is done: it is freed and the task ends.
  void Finish();

 private:
  std::unique_ptr<arCustomizeEntrySession> session_;
};

class CustomizePaymentEntryTask : public arCustomizeEntryTask {
 public:
  using arCustomizeEntryTask::arCustomizeEntryTask;
};

class CustomizeInvoiceEntryTask : public arCustomizeEntryTask {
 public:
  using arCustomizeEntryTask::arCustomizeEntryTask;
};

// The columns a field brings when it is added to a view that has `columns` (TAMT for ARETHLD,
// the rest of the contract, job or tax group), in the order they are placed; empty when the
// field may not be added (it is a column already). The settings decide the job and tax groups.
std::vector<std::string> ar_view_field_group(const VIEW_RECORD& view, const arViewSettings& settings,
                                             std::string_view field);

/*
 * Builds the names, descriptions and enabling rule of the module's tasks. The constructors load
 * the texts from string ids and keep those ids, so that ApplyNames can later load them again, and
 * SetView can rename a view's task without the catalogue row.
 */
#include "app/task.h"

#include "app/application.h"
#include "app/messages.h"
#include "platform/framework/application.h"
#include "platform/text/rcstring.h"

namespace {

std::string view_task_name(int name_id, std::string_view view_name) {
  return ar_load_custom_text(name_id) + " - " + std::string(view_name);
}

// A loaded name of 20 bytes and the separator leave 7 of the 30 for the view name.
std::string cut_view_task_name(int name_id, std::string_view view_name) {
  return view_task_name(name_id, view_name).substr(0, AR_VIEW_TASK_NAME_LEN);
}

}  // namespace

arTask::arTask(const arTaskInfo& info)
    : qvTask(ar_load_custom_text(info.name_id), info.flags, info.id, info.bitmap, "",
             ar_load_custom_text(info.background_name_id)),
      name_id_(info.name_id),
      background_name_id_(info.background_name_id),
      enabling_(info.enabling) {
  SetDescription(ar_load_string(info.id));
}

arTask::arTask(const arTaskInfo& info, unsigned short id, std::string_view view_name, short access_key_position)
    : qvTask(cut_view_task_name(info.name_id, view_name), info.flags, id, info.bitmap, "",
             ar_load_custom_text(info.background_name_id)),
      name_id_(info.name_id),
      background_name_id_(info.background_name_id),
      enabling_(info.enabling),
      view_name_(view_name),
      access_key_position_(access_key_position) {
  SetDescription(ar_runs_without_windows() ? "" : wklRCString().Get(info.id));
}

bool arTask::IsEnabled() {
  const qvMainApp* app = QVGetApp();
  // The count of running tasks matters only under WhileNoTaskRuns; without an application object
  // no task counts as running.
  return qvTask::IsEnabled() && (enabling_ == arEnabling::Framework || !app || app->ActiveTasks() == 0);
}

void arTask::SetView(std::string_view view_name, short access_key_position) {
  // Stored uncut, because ApplyNames builds the full name from it.
  view_name_ = view_name;
  access_key_position_ = access_key_position;
  SetName(cut_view_task_name(name_id_, view_name_));
}

void arTask::ApplyNames() {
  // An empty view name marks a task that belongs to no view.
  SetName(view_name_.empty() ? ar_load_custom_text(name_id_) : view_task_name(name_id_, view_name_));
  SetBackgroundName(ar_load_custom_text(background_name_id_));
}

#include "platform/app/progress.h"

#include <algorithm>

#include "platform/app/application.h"
#include "platform/app/task.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"
#include "platform/ui/model.h"

namespace {

bool with_user() {
  const qvMainApp* app = QVGetApp();
  return !ui::InBackground() && !(app && app->InBackground());
}

}  // namespace

wklPercentageComplete::wklPercentageComplete(qvTask* task, std::string_view text, long total) : task_(task) {
  Restart(text, total);
}

wklPercentageComplete::~wklPercentageComplete() {
  if (with_user()) ui::EndProgress();
}

void wklPercentageComplete::Restart(std::string_view text, long total) {
  text_ = wklRepTermCode(std::string(text));
  total_ = std::max(0L, total);
  done_ = 0;
  shown_ = -1;
  Show();
}

short wklPercentageComplete::Percent() const {
  if (total_ == 0) return 0;
  return static_cast<short>(std::min(100L, done_ * 100 / total_));
}

bool wklPercentageComplete::Advance() { return MoveTo(done_ + 1); }

bool wklPercentageComplete::MoveTo(long done) {
  done_ = done;
  if (Percent() != shown_) Show();
  // Asking the user's input after every record costs a look at the window system each time:
  // every 64 records is soon enough.
  // A run without a task cannot be cancelled: the user's Escape stays for what comes after it.
  if (task_ && with_user() && (done_ % 64 == 0 || done_ == total_) && ui::TakeCancel() &&
      (terminate_prompt_.empty() ||
       xw_wr_message(0, XW_MSG_YES_NO_DEFAULT_NO, terminate_prompt_.c_str(), 0) == XW_ANSWER_YES))
    task_->SetStatus(QV_STATUS_CANCELLED);
  return !task_ || task_->Status() != QV_STATUS_CANCELLED;
}

void wklPercentageComplete::SetTerminatePromptText(std::string_view text) { terminate_prompt_ = wklRepTermCode(text); }

void wklPercentageComplete::Show() {
  shown_ = Percent();
  if (with_user()) {
    ui::ShowProgress({task_ ? task_->Name() : std::string(), text_, shown_});
  } else if (task_) {
    task_->UpdateBackgroundStatus(shown_, text_);
  }
}

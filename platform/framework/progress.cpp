/*
 * Shows how far a long run has got, in a progress window when a user is present and otherwise
 * through the task's background status. wklPercentageComplete turns a count into a percentage,
 * redraws when it changes and turns the user's cancel into the task's cancelled status.
 * ccProgressDialog maps a range of positions onto such a counter, which exists only after Create;
 * texts and ranges set earlier are kept and applied then.
 */
#include "platform/framework/progress.h"

#include <algorithm>

#include "platform/framework/application.h"
#include "platform/framework/task.h"
#include "platform/io/io.h"
#include "platform/text/terms.h"
#include "platform/ui/message_box.h"
#include "platform/ui/model.h"

namespace {

// Either the window layer or the application can declare the run a background one; without an
// application object only the former counts.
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
  moves_ = 0;
  shown_ = -1;
  Show();
}

short wklPercentageComplete::Percent() const {
  if (total_ == 0) return 0;
  // With a total of 300, 100 done gives 33; 400 done is held at 100.
  return static_cast<short>(std::min(100L, done_ * 100 / total_));
}

bool wklPercentageComplete::Advance() { return MoveTo(done_ + 1); }

bool wklPercentageComplete::MoveTo(long done) {
  done_ = done;
  if (Percent() != shown_) Show();
  // Asking the user's input after every record costs a look at the window system each time:
  // every 64 records is soon enough.
  // A run without a task cannot be cancelled: the user's Escape stays for what comes after it.
  if (task_ && with_user() && (++moves_ % 64 == 0 || done_ == total_) && ui::TakeCancel() &&
      (terminate_prompt_.empty() ||
       xw_wr_message(0, XW_MSG_YES_NO_DEFAULT_NO, terminate_prompt_.c_str(), 0) == XW_ANSWER_YES))
    task_->SetStatus(QV_STATUS_CANCELLED);
  // False tells the caller to stop. The status is read afresh, so a cancellation set elsewhere
  // also stops the loop.
  return !task_ || task_->Status() != QV_STATUS_CANCELLED;
}

void wklPercentageComplete::SetTerminatePromptText(std::string_view text) { terminate_prompt_ = wklRepTermCode(text); }

void wklPercentageComplete::SetTitle(std::string_view title) {
  title_ = wklRepTermCode(title);
  Show();
}

void wklPercentageComplete::Show() {
  shown_ = Percent();
  if (with_user()) {
    // The title falls back to the task's name, then to an empty one.
    ui::ShowProgress({!title_.empty() ? title_ : task_ ? task_->Name() : std::string(), text_, shown_});
  } else if (task_) {
    task_->UpdateBackgroundStatus(shown_, text_);
  }
}

void ccProgressDialog::SetWindowTitle(std::string_view title) {
  title_ = title;
  if (shown_) shown_->SetTitle(title_);
}

void ccProgressDialog::SetText(std::string_view text) {
  text_ = text;
  position_ = low_;
  // Zeroing both counters makes RecordRead start over with its first look at record 64.
  records_ = next_look_ = 0;
  if (shown_) shown_->Restart(text_, high_ - low_);
}

void ccProgressDialog::SetRange(long low, long high) {
  low_ = low;
  high_ = std::max(low, high);
  position_ = low_;
  records_ = next_look_ = 0;
  if (shown_) shown_->Restart(text_, high_ - low_);
}

void ccProgressDialog::Create() {
  position_ = low_;
  records_ = next_look_ = 0;
  shown_.emplace(task_, text_, high_ - low_);
  if (!title_.empty()) shown_->SetTitle(title_);
  if (!terminate_prompt_.empty()) shown_->SetTerminatePromptText(terminate_prompt_);
}

void ccProgressDialog::Progress(long position) {
  // Ignored before Create, and for a step backwards when the dialog only moves forward.
  if (!shown_ || (forward_only_ && position < position_)) return;
  position_ = std::clamp(position, low_, high_);
  // The counter starts at 0, so for a range of 50 to 150 position 100 is passed on as 50 of 100,
  // shown as 50 percent.
  shown_->MoveTo(position_ - low_);
}

void ccTerminatableProgressDialog::SetTerminatePromptText(std::string_view text) {
  terminate_prompt_ = text;
  if (shown_) shown_->SetTerminatePromptText(terminate_prompt_);
}

void ccProgressDialog::RecordRead(short file, short record_type) {
  constexpr long kFewest = 64;  // records between two looks
  if (++records_ < std::max(next_look_, kFewest)) return;
  const long position = xio_get_relative_position(file, record_type);
  Progress(position);
  // Until a percent has passed, the records between looks double.
  const long percents = position - low_;
  // Spaces the looks at about one per step of position. At record 1024 with 2 steps passed, a step
  // takes 512 records, so the next look is at 1536; with none passed it would be at 2048.
  next_look_ = records_ + std::max(kFewest, percents > 0 ? records_ / percents : records_);
}

bool ccTerminatableProgressDialog::CheckTerminate() {
  // Repeats the current position: nothing is redrawn, but the call counts as a move, so a loop
  // that only calls this still gets its cancel checks.
  if (shown_) return !shown_->MoveTo(position_ - low_);
  return task_->Status() == QV_STATUS_CANCELLED;
}

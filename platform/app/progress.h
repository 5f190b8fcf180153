// The progress of a long run (wklPercentageComplete): a step's text and how much of its records
// are done. With a user it shows as a progress dialog whose Cancel sets the task's status to 3
// (cancelled), which the run reads between records; a background run reports it as the task's
// background status (qvTask::UpdateBackgroundStatus). The dialog goes with the object.
#pragma once

#include <string>
#include <string_view>

class qvTask;

class wklPercentageComplete {
 public:
  // `total` is the number of Advance calls that make 100 percent (0: the bar stays at 0). Without
  // a task the run only shows how far it is: it cannot be cancelled.
  wklPercentageComplete(qvTask* task, std::string_view text, long total);
  ~wklPercentageComplete();
  wklPercentageComplete(const wklPercentageComplete&) = delete;
  wklPercentageComplete& operator=(const wklPercentageComplete&) = delete;

  // A new step over `total` records, from 0 again.
  void Restart(std::string_view text, long total);
  // One record more is done. False when the user has cancelled (the task's status is 3).
  bool Advance();
  // A run that must not stop by a slip of the hand: the user's Cancel asks this question
  // (yes/no, No the default) and only Yes cancels.
  // The run stands at `done` of its total: a position read from the data rather than counted.
  // False when the user has cancelled.
  bool MoveTo(long done);
  void SetTerminatePromptText(std::string_view text);
  short Percent() const;

 private:
  void Show();

  qvTask* task_;
  std::string text_;
  long total_ = 0;
  long done_ = 0;
  short shown_ = -1;  // the percentage shown last
  std::string terminate_prompt_;
};

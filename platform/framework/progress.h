// The progress of a long run (wklPercentageComplete): a step's text and how much of its records
// are done. With a user it shows as a progress dialog whose Cancel sets the task's status to 3
// (cancelled), which the run reads between records; a background run reports it as the task's
// background status (qvTask::UpdateBackgroundStatus). The dialog goes with the object.
#pragma once

#include <optional>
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
  // The run stands at `done` of its total: a position read from the data rather than counted.
  // False when the user has cancelled.
  bool MoveTo(long done);
  // A run that must not stop by a slip of the hand: the user's Cancel asks this question
  // (yes/no, No the default) and only Yes cancels.
  void SetTerminatePromptText(std::string_view text);
  // The dialog's title; the task's name when none is given.
  void SetTitle(std::string_view title);
  short Percent() const;

 private:
  void Show();

  qvTask* task_;
  std::string text_;
  long total_ = 0;
  long done_ = 0;
  long moves_ = 0;    // since the step began: the user's input is looked at every 64th
  short shown_ = -1;  // the percentage shown last
  std::string terminate_prompt_;
  std::string title_;
};

// The progress dialogs of the accounting library, thin forms of the one above for runs that
// follow a position in a range (a cursor's relative position in its file, 0 to 100) rather than
// a count. The dialog shows from Create until Close or its end.
class ccProgressDialog {
 public:
  ccProgressDialog() = default;
  virtual ~ccProgressDialog() = default;
  ccProgressDialog(const ccProgressDialog&) = delete;
  ccProgressDialog& operator=(const ccProgressDialog&) = delete;

  void SetWindowTitle(std::string_view title);
  // The step shown under the title.
  void SetText(std::string_view text);
  // The positions of the start and the end of the run.
  void SetRange(long low, long high);
  // Shows the dialog at the start of its range.
  void Create();
  void Progress(long position);
  // One record more of a scan whose range is relative positions in a file (0 to 100). Where the
  // file stands costs two counts of its records: it is asked about once per percent the scan
  // is expected to take, judged from the records that took it this far.
  void RecordRead(short file, short record_type);
  void Close() { shown_.reset(); }

 protected:
  // A dialog whose Cancel stops the task's run.
  explicit ccProgressDialog(qvTask* task) : task_(task) {}

  qvTask* task_ = nullptr;
  std::string title_, text_, terminate_prompt_;
  long low_ = 0, high_ = 100, position_ = 0;
  long records_ = 0, next_look_ = 0;  // of RecordRead: read since the range began, and when to look
  bool forward_only_ = false;
  std::optional<wklPercentageComplete> shown_;
};

// A progress dialog with Cancel: the user's Cancel asks the terminate prompt (yes/no, No the
// default) and only Yes stops the task's run (its status becomes 3, cancelled).
class ccTerminatableProgressDialog : public ccProgressDialog {
 public:
  explicit ccTerminatableProgressDialog(qvTask& task) : ccProgressDialog(&task) {}
  // A position behind the one shown (a new scan starting over) leaves the bar where it is.
  void SuppressBackwardProgress() { forward_only_ = true; }
  // Message boxes carry the application's name as their caption.
  void SetTerminatePromptText(std::string_view text);
  // Looks at the user's Cancel; true when the run is to stop. Polled after every record.
  bool CheckTerminate();
};

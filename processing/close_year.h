// Close Year: every customer's next-year totals become its this-year totals, the next-year
// totals become 0 and the settings take the new year-end date (SYED), all in one data-file
// transaction: the pass does not run without one, and an I/O failure or a cancel rolls the whole
// close back. The user confirms a backup of the master file first in every run with windows.
// Tests kill a run at the points named "customer" (a customer rolled) and "commit"
// (AR_CLOSE_STOP_AT).
//
// States of a run (checked in debug builds):
//   Starting  constructed; the backup question, the files and the year end now
//   Ready     the hub runs, waiting for the new year-end date
//   Closing   the print callback closes the year
//   Ended     the working object is being freed: the task ends
// Starting -> Ready -> Closing -> Ended; Starting | Ready -> Ended.
#pragma once

#include "platform/base/value.h"
#include "platform/print/hub.h"

class arTask;

class arCloseYear {
 public:
  enum class Stage { Starting, Ready, Closing, Ended };
  // The run's status.
  enum Status : short { kRunning = 1, kCancelled = 2, kFailed = 3 };

  explicit arCloseYear(arTask& task);
  arCloseYear(const arCloseYear&) = delete;
  arCloseYear& operator=(const arCloseYear&) = delete;
  // Closes the master file and ends the task: 0 when the run went through, else its status.
  ~arCloseYear();

  // The backup question (in every run with windows), then OpenMaster; false when either stops.
  bool Start();
  // The master file and the year end now (SYED).
  bool OpenMaster();
  void RunHub();
  // The hub's callbacks.
  short Dialog(short window, short step);
  short Close(xh_print_def* print);
  void End(short hub_result);
  void Free();

  // Whether the new year end may replace the old one: an earlier one is refused (10752), the
  // same one asked about (10753; No without windows).
  bool AcceptDate(const x_date_type& date);
  // The pass over the totals and the new SYED in one transaction; false (nothing changed) when
  // it could not start, failed or was cancelled.
  bool RollYear();

  void SetNewYearEnd(const x_date_type& date) { new_year_end_ = date; }
  const x_date_type& OldYearEnd() const { return old_year_end_; }
  short RunStatus() const { return status_; }

 private:
  void SetStage(Stage stage);
  void Fail(short io_status);

  arTask& task_;
  Stage stage_ = Stage::Starting;
  x_date_type old_year_end_{};
  x_date_type new_year_end_{};
  short status_ = kRunning;
  short master_file_ = 0;
};

short ar_close_dialog(void* close, short window, short step);
short ar_close_print(void* close, xh_print_def* print);
void ar_close_done(void* close, short hub_result);

// Fields of the panel "CLOSE"/"HUB".
inline constexpr short AR_CLOSE_FIELD_OLD = 5, AR_CLOSE_FIELD_NEW = 6;

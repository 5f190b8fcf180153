// Create Retainage Released Transactions: the one-time conversion of older data, which kept a
// release of retainage only as distribution records (amount types 13 and 20). Every such
// distribution gets its transaction in a batch of source 5 of the transaction file of its
// generation; on the way the conversion takes back the "Upgrade" transactions of an earlier run,
// removes released distributions whose billing is gone and repairs due dates and blank
// accounting dates. It ends by setting RRTCRT in header 1 of the master file.
//
// The whole run, RRTCRT included, is one data-file transaction: a failure, a cancel or a kill
// leaves the files as they were, and the run can simply start again. It needs the receivables
// to itself: no other task of this program, no other user working in a batch or in the master
// file's header.
//
// Stages of a run (checked in debug builds):
//   Starting  constructed; the start chain opens and checks the files
//   Ready     the hub runs
//   Running   the run callback converts
//   Ended     the working object is being freed: the task ends
// Starting -> Ready | Running (a run without the hub) | Ended; Ready -> Running | Ended;
// Running -> Ended.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/value.h"
#include "platform/print/hub.h"
#include "suite/interfaces/wire.h"

class ccTerminatableProgressDialog;
class qvTask;

class arReleasedConversion {
 public:
  enum class Stage { Starting, Ready, Running, Ended };

  // Starts the task.
  explicit arReleasedConversion(qvTask& task);
  arReleasedConversion(const arReleasedConversion&) = delete;
  arReleasedConversion& operator=(const arReleasedConversion&) = delete;
  // Closes the files and ends the task: 0 when converted (or converted before), else 3. The
  // application is told that the settings header changed when RRTCRT is set.
  ~arReleasedConversion();

  // The start chain: the master file, RRTCRT (10755 when set), the question 10725, the activity
  // and transaction files of both generations (10726 to 10731). True when the hub may run.
  bool Start();
  // The chain's steps: the master file and RRTCRT; the activity and transaction files.
  bool OpenMaster();
  bool OpenFiles();
  void RunHub();
  // The run callback of the hub: the conversion with its journal on printer (0: none). False
  // when nothing was changed (the user was told why).
  bool Convert(short printer);
  // The end callback: frees the object.
  void Finish();

  // What the run did.
  struct Counts {
    int created = 0;   // transactions written
    int removed = 0;   // released distributions removed
    int repaired = 0;  // accounting dates and due dates put right
    int cleared = 0;   // "Upgrade" transactions of an earlier run taken back
  };
  const Counts& Done() const { return counts_; }

 private:
  struct Files {
    short activity = 0;
    short transaction = 0;
  };

  void SetStage(Stage stage);
  // Another task, or another user in a batch or the master file's header: the reason, else "".
  std::string OtherWork();
  // One generation: its earlier "Upgrade" transactions taken back, then its releases.
  bool Pass(const Files& files, const Files& other, bool current, short printer);
  bool Clear(const Files& files, bool current);
  bool Process(const Files& files, const Files& other);
  bool SetConverted();
  // An INFO or ERROR entry of texts and a record's key, in the log and on the journal.
  void Entry(short printer, const char* prefix, std::vector<int> ids, const std::string& key);
  void Line(short printer, const std::string& text, short advance);
  void Fail(const std::string& what);

  qvTask& task_;
  Stage stage_ = Stage::Starting;
  short master_ = 0;
  Files current_, history_;
  short printer_ = 0;
  bool converted_ = false;  // RRTCRT is set: by this run, or before it
  bool failed_ = false;
  std::string failure_;
  Counts counts_;
  // Shown while the run converts; its Cancel asks 10769 first.
  std::unique_ptr<ccTerminatableProgressDialog> progress_;
};

short ar_released_conversion_run(void* conversion, xh_print_def* print);
void ar_released_conversion_end(void* conversion, short hub_result);

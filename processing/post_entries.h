// Post Entries: posts the batches that were entered but not posted. The user narrows the batch
// records of the transaction file by ranges in the processing hub; the print callback hands the
// batches within them to the receivables' posting (AR_POST), each batch in a data-file
// transaction of its own, and then to the general ledger, job cost and contracts: only the
// batches the receivables posted go on to them. The report lists each batch with its outcome;
// a batch left unposted ends the task with status 3. Where the application hands work to
// background runs, the interactive run lists the batches within the ranges and hands them over
// (options 2 and on, with the files); the background run posts those of them still waiting, and
// nothing when it was handed no list. Tests kill a background run at the posting's stop points
// (AR_POST_STOP_AT).
//
// States of a session (checked in debug builds):
//   Starting  constructed; the files open and the modules' updates are initialised
//   Ready     the hub runs, waiting for the user
//   Posting   the print callback posts
//   Ended     the session is being freed: every update begun is terminated, the task ends
// Starting -> Ready -> Posting -> Ended; Starting | Ready -> Ended.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/print/hub.h"
#include "suite/interfaces/wire.h"

class arCMInterface;
class arEntryPosting;
class arTask;
class ContractInterface;

class arPostSession {
 public:
  enum class Stage { Starting, Ready, Posting, Ended };

  // Starts the task and builds the context (with its batch object) and the update contexts.
  explicit arPostSession(arTask& task);
  arPostSession(const arPostSession&) = delete;
  arPostSession& operator=(const arPostSession&) = delete;
  // Terminates the updates begun, closes the files, frees the contexts and ends the task: 3 when
  // the start or a posting failed, else 0.
  ~arPostSession();

  // Opens the files and initialises the updates; false at the first failure (the modules said
  // why; a batch part that cannot be added shows "Unable to initialize post").
  bool Start();
  // Runs the hub; its end callback frees the session.
  void RunHub();
  // The hub's print callback: builds the batch list from the batch records within the ranges,
  // posts it and prints what became of each batch. 0 done, 1 when the report could not be printed.
  short Print(xh_print_def* print);
  // The hub's end: a report that could not be written fails the task; the session is deleted.
  void End(short hub_result);
  // Deletes the session.
  void Free();

  Stage CurrentStage() const { return stage_; }
  // The batch ids left unposted by the last posting.
  const std::vector<std::string>& Unposted() const { return unposted_; }

 private:
  struct Batch {
    std::string application, id, date, description;
    short source = 0;
    std::string location;
  };
  void SetStage(Stage stage);
  bool OpenFiles();
  bool AddBatchParts();
  std::vector<Batch> BatchesInRanges(short ranges) const;
  // The interactive run's part of a hand-over: the files when the hub starts, the batch list
  // when the user prints.
  void PrepareBackgroundRun();
  void HandOver(const std::vector<Batch>& batches) const;
  // In a background run: the batches handed over that are still waiting; false when no list was
  // handed.
  bool KeepHanded(std::vector<Batch>* batches) const;
  void PrintReport(short printer, const std::vector<Batch>& batches, bool handed) const;

  arTask& task_;
  Stage stage_ = Stage::Starting;
  arActivityInfo* context_ = nullptr;
  arJcUpdateContext* jc_update_ = nullptr;
  arGlUpdateContext* gl_update_ = nullptr;
  std::unique_ptr<ContractInterface> contracts_;
  std::unique_ptr<arCMInterface> cash_management_;
  std::unique_ptr<arEntryPosting> posting_;
  bool failed_ = false;
  bool parts_failed_ = false;
  std::vector<std::string> unposted_;
};

// The hub's callbacks; the context is the session.
short ar_post_print(void* session, xh_print_def* print);
void ar_post_done(void* session, short hub_result);

// Posting the batches of an entry run from its journal hub: the init calls of the receivables,
// the general ledger, job cost and contracts before the journal is printed, AR_POST over the
// batch list with the modules' updates after it, and the term calls whenever the receivables'
// init took the batch. One object serves one hub run; the entry tasks make it in their print
// callback.
#pragma once

#include <string>
#include <vector>

#include "suite/interfaces/wire.h"

class ContractInterface;

class arEntryPosting {
 public:
  // The contexts are the run's (not owned); gl, jc and contracts may be null.
  arEntryPosting(unsigned short task, arActivityInfo* context, arGlUpdateContext* gl, arJcUpdateContext* jc,
                 ContractInterface* contracts);
  ~arEntryPosting();
  arEntryPosting(const arEntryPosting&) = delete;
  arEntryPosting& operator=(const arEntryPosting&) = delete;

  // The hub's printer goes to the contexts, with whether the ledger and job cost take entries.
  void TakePrinter(short printer);
  // The init calls in order; false (logged, nothing posted) when a module cancelled.
  bool Init();
  // Asks whether to post the run's batch now (answer: 1 yes, 2 no, 4 cancel); on yes the update
  // interfaces are checked and Init runs. False when the run goes back to its window: the user
  // cancelled or a module refused.
  bool AskToPost(short& answer);
  // Adds a batch of the run's application to the batch lists of the receivables, the ledger and
  // job cost.
  void AddBatch(const char* batch_id, short source, const char* location);
  // AR_POST over the batch lists (the ledger's and job cost's parts added to the context's batch
  // for it), then the updates of the modules for the batches it posted: a batch it left unposted
  // goes to none of them, and its id to *unposted when given. The lists are freed either way. The
  // cash-management application object, when given, registers the posted deposits. A module
  // whose update fails after the receivables posted is named to the user and in print file 202.
  // True when every batch was posted. Tests kill a posting just before AR_POST at the stop point
  // "post" and just after it at "posted" (AR_POST_STOP_AT, platform/base/stop_point.h).
  bool Post(short printer, void* cash_management, std::vector<std::string>* unposted = nullptr);
  // The term calls for the modules whose init took the batch, when the receivables' init did.
  void Term();

 private:
  void FreeBatchLists();
  void ReportUpdate(const char* module, bool updated);

  unsigned short task_;
  arActivityInfo* context_;
  arGlUpdateContext* gl_;
  arJcUpdateContext* jc_;
  ContractInterface* contracts_;
  // Answers of the init calls (0 not called).
  short init_ar_ = 0, init_gl_ = 0, init_jc_ = 0, init_cn_ = 0;
};

// Hands the files of an entry run to the background run being prepared (xm_add_file): the
// activity, master and transaction files, and the masters of the ledger and job cost when open
// (0 none).
void ar_hand_entry_files(unsigned short task, const arActivityInfo& context, short ledger, short job_cost);

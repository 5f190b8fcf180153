// Batches. The entries a task writes are grouped in a batch of the application's transaction
// file: a batch record (record type 2, key 1 BAPPL, BATCH, BSOURCE) names it, and every
// transaction of the batch carries the same three values (TAPPL, TBATCH, TSOURCE). A task
// selects a batch (an open one of its application, source and type, or the next new one), owns
// it while it runs (the batch record is locked, so that no other user selects it), and releases
// it at the end.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/value.h"
#include "platform/batch/batch_info.h"

// Answers of zzBatch::Select.
enum : short {
  ZZ_SELECT_FAILED = 0,   // the batch cannot be selected or created (logged)
  ZZ_SELECT_CHOSEN = 2,   // a batch is selected
  ZZ_SELECT_CANCELLED = 3,  // the user closed the selection
};

// Select flags.
enum : short {
  ZZ_SELECT_NEW = 0,           // always a new batch
  ZZ_SELECT_OPEN_OR_NEW = 1000,  // an open batch of the application, source and type, or a new one
};

// Batch statuses (BSTATUS).
enum : short { ZZ_BATCH_OPEN = 1 };

// One application's part of a batch: the file that holds its entries.
class zzBatchPart {
 public:
  explicit zzBatchPart(std::string application) : application_(std::move(application)) {}
  virtual ~zzBatchPart() = default;
  const std::string& Application() const { return application_; }
  void SetFileNumber(short file) { file_ = file; }
  short FileNumber() const { return file_; }

 private:
  std::string application_;
  short file_ = 0;
};

class zzBatch {
 public:
  // A batch of `application` for the task `task`; `flag` is 0.
  zzBatch(const char* application, unsigned short task, short flag);
  zzBatch(const zzBatch&) = delete;
  zzBatch& operator=(const zzBatch&) = delete;
  ~zzBatch();

  // With the old release method the batch record stays when the batch is released empty;
  // otherwise releasing an empty batch deletes its record.
  void SetOldReleaseMethod(bool old) { old_release_ = old; }
  void FillBatchStruct(zzBatchInfo* info) const;

  void SetSource(short source) { source_ = source; }
  void SetType(short type) { type_ = type; }
  short Source() const { return source_; }
  short Type() const { return type_; }
  const char* BatchID() const { return batch_id_.c_str(); }
  const char* BatchAppl() const { return application_.c_str(); }
  unsigned short Task() const { return task_; }

  // The part of an application: the batch's own application always has one (its file is the
  // transaction file); other applications have one after AddAlienPart. Null otherwise.
  zzBatchPart* ApplPart(const char* application);
  // 1 when the part was added, 0 when the batch has it already.
  short AddAlienPart(const char* application);
  short RemoveAlienPart(const char* application);

  // Selects the batch of this run. Interactively with ZZ_SELECT_OPEN_OR_NEW the user chooses
  // an open batch of the application, source and type or a new one; a background run takes
  // the batch its interactive run worked in; otherwise a new batch is made: its number is the
  // field `last_field` of header `header` of `master_file` plus one, written back in the same
  // transaction as the new batch record. The selected batch's record is locked until Release.
  short Select(short master_file, short header, const char* last_field, short flags);
  // Selects the open batch `batch_id` of the application and source: ZZ_SELECT_CHOSEN, or
  // ZZ_SELECT_FAILED (logged) when it does not exist or another user works in it.
  short SelectExisting(const char* batch_id);
  // Reads the batch record into the batch's date, description, location and amount.
  short LoadInfo();
  // Lets the user change the batch's date and description in a window; 1 when changed and
  // written, 0 when cancelled or the batch record cannot be written (the user is told).
  short ChangeBatchInfo();
  // 1 when the host part's entries total the batch amount (or the batch has no amount); else
  // asks with `message_type` whether to go on: 2 yes, 0 no.
  short HostInBalance(short message_type);
  // Asks whether to post the `noun` now: 1 yes, 2 no (they can be posted later with the task
  // `post_task`), 4 cancel.
  short AskPost(unsigned short task, const char* noun, unsigned short post_task);
  // 1 when the host part's file holds transactions of the batch.
  bool HasEntries() const;
  // Unlocks the batch record (deleting it when empty under the new release method).
  void Release();
  // Releases the batch and drops its parts.
  void Terminate();

 private:
  short CreateBatch(short master_file, short header, const char* last_field);
  // The selection window: the open batches of the application, source and type, and "New".
  short Choose(short master_file, short header, const char* last_field);
  // Takes date, description, location and amount from the batch record buffer.
  void TakeRecord();

  std::string application_;
  unsigned short task_;
  short source_ = 0;
  short type_ = 0;
  bool old_release_ = false;
  std::string batch_id_;
  short master_file_ = 0;
  x_date_type date_{};
  std::string description_;
  std::string location_;
  double amount_ = 0;
  bool locked_ = false;
  std::vector<std::unique_ptr<zzBatchPart>> parts_;  // the host part first
};

// Asks whether to post, for a task that holds its batch information only: as zzBatch::AskPost.
short zu_ask_update(unsigned short task, const zzBatchInfo* info, const char* noun,
                    unsigned short post_task, short flags);

// Lists of batches to post (zzBatchListEntry). After posting, zb_edit_batch_list keeps in `list`
// the batches that were posted (their batch record in `transaction_file` is gone) and moves the
// others, in their order, to the end of `left`, so that no module updates a batch the receivables
// did not post; it answers how many were moved. zb_free_batch_list frees a list and empties it.
short zb_edit_batch_list(short transaction_file, zzBatchListEntry** list, zzBatchListEntry** left);
void zb_free_batch_list(zzBatchListEntry** list);

// The transaction file's last run number (header 1, LASTRUN) raised by `increment` under the
// header's lock; answers the new number, 0 when the header cannot be read or written (logged).
double zc_increment_lastrun(unsigned short task, short transaction_file, short increment);

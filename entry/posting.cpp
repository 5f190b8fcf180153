/*
 * Takes an entry run's batches through posting in the receivables and then in the modules the run
 * has. Init asks each module in turn and keeps its answer, AddBatch fills one batch list per
 * context, Post consumes those lists, and Term reads the kept answers to close just what was
 * opened. The contexts are shared with the run and changed in place, so they must outlive the
 * object, whose destructor frees the lists through them.
 */
#include "entry/posting.h"

#include <cstring>
#include <string>

#include <fmt/format.h>

#include "app/binding.h"
#include "app/contracts.h"
#include "app/task.h"
#include "platform/base/fatal.h"
#include "platform/framework/application.h"
#include "platform/framework/options.h"
#include "platform/framework/task.h"
#include "platform/base/memory.h"
#include "platform/base/stop_point.h"
#include "platform/batch/batch.h"
#include "platform/control/control.h"
#include "platform/print/print_file.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace {

arBatchListEntry* new_batch_entry(const arBatchInfo& batch, const char* batch_id, short source, const char* location) {
  // Nothing here sets next or the last byte of the two texts, so the list walk and the ends of the
  // texts depend on x_alloc handing over zeroed memory.
  auto* entry = static_cast<arBatchListEntry*>(x_alloc(sizeof(arBatchListEntry)));
  std::memcpy(entry->application, batch.application, sizeof entry->application);
  std::strncpy(entry->batch_id, batch_id, sizeof entry->batch_id - 1);
  entry->source = source;
  std::strncpy(entry->location, location, sizeof entry->location - 1);
  return entry;
}

// Walks the link fields, not the entries, so an empty list needs no case of its own and batches
// keep the order they were added in.
void append(arBatchListEntry** list, arBatchListEntry* entry) {
  while (*list) list = &(*list)->next;
  *list = entry;
}

}  // namespace

arEntryPosting::arEntryPosting(unsigned short task, arActivityInfo* context, arGlUpdateContext* gl,
                               arJcUpdateContext* jc, ContractInterface* contracts)
    : task_(task), context_(context), gl_(gl), jc_(jc), contracts_(contracts) {}

arEntryPosting::~arEntryPosting() { FreeBatchLists(); }

void arEntryPosting::TakePrinter(short printer) {
  *static_cast<short*>(context_->print_record) = printer;
  if (gl_) {
    gl_->print_channel = printer;
    gl_->create_entries = zc_create_entries("AR", "GL");
  }
  if (jc_) {
    *static_cast<short*>(jc_->print_record) = printer;
    jc_->create_entries = zc_create_entries("AR", "JC");
  }
}

// Each init runs only while nothing has cancelled, so a module after the refusing one keeps answer
// 0. With the receivables at 1 and the ledger at 4, job cost and contracts are not called, and
// Term still has to run to close the receivables.
bool arEntryPosting::Init() {
  bool cancelled = false;
  init_ar_ = AR_INIT_POST(context_);
  if (init_ar_ == 2) {
    cancelled = true;
  } else if (init_ar_ == 4) {
    cancelled = true;
    zc_set_prog_status(task_, 1);
    context_->posting_flag = 1;
  }
  if (cancelled) x_log(std::to_string(task_), fmt::format("AR cannot post the batch now (answer {}).", init_ar_));
  // A module refuses (4), or cannot take its entries now (2) while the interface creates entries
  // in it.
  const auto judge = [&](const char* module, short answer, bool cannot_take) {
    if (answer == 4) {
      cancelled = true;
      zc_set_prog_status(task_, 1);
    } else if (answer == 2 && cannot_take) {
      // Answer 2 alone does not cancel: a module that takes no entries from the receivables cannot
      // hold up the posting.
      cancelled = true;
    }
    if (cancelled)
      x_log(std::to_string(task_), fmt::format("{} cannot take the batch now (answer {}): nothing is posted.", module, answer));
  };
  if (!cancelled && gl_) {
    init_gl_ = GL_INIT_UPDATE(gl_);
    // ready is read after GL_INIT_UPDATE has returned, so the test sees the context as the init
    // call left it.
    judge("GL", init_gl_, zc_create_entries("AR", "GL") && gl_->ready == 0);
  }
  if (!cancelled && jc_) {
    init_jc_ = JC_INIT_UPDATE(jc_);
    judge("JC", init_jc_, zc_create_entries("AR", "JC") && jc_->ready == 0);
  }
  if (!cancelled && contracts_) {
    init_cn_ = contracts_->BeginBatch(static_cast<short>(task_));
    judge("CN", init_cn_, zc_create_entries("AR", "CN") && !contracts_->HasStatus("CNT", "Active"));
  }
  return !cancelled;
}

bool arEntryPosting::AskToPost(short& answer) {
  answer = context_->batch->AskPost(task_, "entries", AR_ID_POST);
  if (answer == 4) return false;
  // Init runs only on answer 1 and after the interface check has passed. Answer 2 also gives true,
  // so the caller must look at answer before it posts.
  return answer != 1 || (wklCheckUpdateInterfaces(task_, AR_ID_SETTINGS, nullptr) && Init());
}

void arEntryPosting::AddBatch(const char* batch_id, short source, const char* location) {
  const arBatchInfo& info = *context_->batch_info;
  // Each context gets an entry of its own, because Post filters and frees the lists separately.
  append(&context_->batch_list, new_batch_entry(info, batch_id, source, location));
  if (jc_) append(&jc_->batch_list, new_batch_entry(info, batch_id, source, location));
  if (gl_) append(&gl_->batch_list, new_batch_entry(info, batch_id, source, location));
}

bool arEntryPosting::Post(short printer, void* cash_management, std::vector<std::string>* unposted) {
  zzBatch& batch = *context_->batch;
  // The parts must be in the batch before FillBatchStruct, which fills batch_info for AR_POST from
  // it. Term takes them out again.
  if (jc_ && jc_->master_file > 0 && batch.AddAlienPart("JC")) batch.ApplPart("JC")->SetFileNumber(jc_->master_file);
  if (gl_ && gl_->master_file > 0 && batch.AddAlienPart("GL")) batch.ApplPart("GL")->SetFileNumber(gl_->master_file);
  if (cash_management) batch.AddAlienPart("CM");
  batch.FillBatchStruct(context_->batch_info);
  x_stop_point("post", "AR_POST_STOP_AT", "AR_POST_STOP_FD");
  AR_POST(context_, jc_, gl_, contracts_ ? static_cast<void*>(contracts_->batch) : nullptr, cash_management);
  x_stop_point("posted", "AR_POST_STOP_AT", "AR_POST_STOP_FD");
  // A batch whose record is still there was not posted: no module is told of it.
  const short file = context_->transaction_file;
  arBatchListEntry* left = nullptr;
  // Splits the list: with batches A, B and C and the record of B still there, batch_list keeps A
  // and C, left holds B, and Post answers false.
  zb_edit_batch_list(file, &context_->batch_list, &left);
  for (arBatchListEntry** list : {gl_ ? &gl_->batch_list : nullptr, jc_ ? &jc_->batch_list : nullptr}) {
    if (!list) continue;
    arBatchListEntry* not_posted = nullptr;
    zb_edit_batch_list(file, list, &not_posted);
    zb_free_batch_list(&not_posted);
  }
  // With no batch posted the list is empty and the modules' updates are skipped.
  if (context_->batch_list) {
    if (gl_) ReportUpdate("the general ledger", GL_UPDATE(gl_) == 1);
    if (jc_) ReportUpdate("job cost", JC_UPDATE(jc_, 0, 0, 0, 0, 0) == 1);
    if (contracts_) {
      const cnReportRequest report{1, printer};
      ReportUpdate("contracts", contracts_->SendBatchKeys(context_->batch_list, &report) == 1);
    }
  }
  // Settled before left is freed below; a run without batches counts as all posted.
  const bool all = left == nullptr;
  // strnlen keeps the copy inside the field even when an id fills it without a terminating null.
  for (const arBatchListEntry* entry = left; unposted && entry; entry = entry->next)
    unposted->emplace_back(entry->batch_id, strnlen(entry->batch_id, sizeof entry->batch_id));
  zb_free_batch_list(&left);
  FreeBatchLists();
  return all;
}

void arEntryPosting::ReportUpdate(const char* module, bool updated) {
  if (updated) return;
  // The receivables posted the batch: the module's part of it must be brought in by hand, so the
  // user is told which batch, and the additional-information list keeps the line.
  const std::string text = fmt::format("Batch {} was posted, but {} was not updated from it.",
                                       context_->batch ? context_->batch->BatchID() : "", module);
  x_log(std::to_string(task_), text);
  if (context_->print_channel) zp_put_info(context_->print_channel, 1, nullptr, 0, text);
  xw_wr_message(0, XW_MSG_WARNING, text.c_str(), 0);
}

// Only an answer of 1 is closed, so this may follow a failed Init. The answers are not reset here,
// so a second call would repeat the term calls.
void arEntryPosting::Term() {
  if (init_ar_ != 1) return;
  zzBatch& batch = *context_->batch;
  if (init_gl_ == 1) {
    if (batch.ApplPart("GL")) batch.RemoveAlienPart("GL");
    GL_TERM_UPDATE(gl_);
  }
  if (init_jc_ == 1) {
    if (batch.ApplPart("JC")) batch.RemoveAlienPart("JC");
    JC_TERM_UPDATE(jc_);
  }
  if (init_cn_ == 1) contracts_->EndBatch();
  if (batch.ApplPart("CM")) batch.RemoveAlienPart("CM");
  AR_TERM_POST(context_);
  // Filled again now that the modules' parts are gone, so batch_info does not go on describing
  // them.
  batch.FillBatchStruct(context_->batch_info);
}

// Runs at the end of Post and again from the destructor, which covers batches that were added but
// not posted.
void arEntryPosting::FreeBatchLists() {
  if (gl_) zb_free_batch_list(&gl_->batch_list);
  if (jc_) zb_free_batch_list(&jc_->batch_list);
  zb_free_batch_list(&context_->batch_list);
}

void ar_hand_entry_files(unsigned short task, const arActivityInfo& context, short ledger, short job_cost) {
  xm_add_file(task, context.activity_file, 1111);
  xm_add_file(task, context.master_file, 1120);
  xm_add_file(task, context.transaction_file, 1131);
  if (ledger > 0) xm_add_file(task, ledger, 310);
  if (job_cost > 0) xm_add_file(task, job_cost, 410);
}

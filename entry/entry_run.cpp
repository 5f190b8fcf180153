/*
 * Gives the entry tasks the steps they take around their windows: opening files, choosing the
 * batch, making the update contexts, and opening, printing and closing the edit lists. The
 * job-cost and general ledger contexts share the activity context's batch info pointer, so what
 * ar_select_run_batch puts there shows through them too. The contexts have to exist before the
 * job-cost master file or the edit lists are opened, because both steps store their numbers in
 * them. Closing the lists does not clear the copies of the additional list's handle that the
 * contexts hold.
 */
#include "entry/entry_run.h"

#include <cstdio>
#include <utility>

#include "app/binding.h"
#include "platform/framework/application.h"
#include "platform/base/debug.h"
#include "platform/base/memory.h"
#include "platform/batch/batch.h"
#include "platform/control/control.h"
#include "platform/io/io.h"
#include "platform/print/printer.h"

namespace {

constexpr short kBatchNumberHeader = 1;  // the master file's header with LASTBAT
constexpr short kJobCostWorkAreaSize = 43;  // its first short is the run's printer
constexpr short kEditListColumns = 132;

// Zero and negative numbers count as not open, and the number is zeroed, so a second call does
// nothing.
void close_file(short* file) {
  if (*file > 0) xio_cls_file(*file);
  *file = 0;
}

// Answers 0 on success, the reverse of the two functions that call it.
short open_edit_list(unsigned short task, short number, zp_print_file_def* list) {
  *list = {2, static_cast<short>(task), number, kEditListColumns, 0};
  return zp_open_print_file(list);
}

}  // namespace

// Each check reads as "if the target is X, the start must be allowed", so a step is judged by its
// target: Printing to Printing fails the last check, while Ended to Ended passes them all.
void ar_check_entry_stage(arEntryStage from, arEntryStage to) {
  using S = arEntryStage;
  X_DEBUG_CHECK(to == S::Ended || from != S::Ended, "an ended session does nothing more");
  X_DEBUG_CHECK(to != S::SettingUp, "the set-up runs once");
  X_DEBUG_CHECK(to != S::Entering || from == S::SettingUp || from == S::Printing,
                "the window opens after the set-up, or again after a cancelled print run");
  X_DEBUG_CHECK(to != S::Printing || from == S::SettingUp || from == S::Entering, "one print run at a time");
}

bool ar_entry_run_interactive() {
  const qvMainApp* app = QVGetApp();
  return !app || !app->InBackground();
}

short ar_open_entry_file(short (*opener)(arFileOpenRequest*, short, short), short command_id, short kind, short flag,
                         short* status) {
  arFileOpenRequest request{};
  request.command_id = command_id;
  request.kind = kind;
  *status = opener(&request, flag, 0);
  return ar_opened_file(*status, request);
}

void ar_new_update_contexts(unsigned short task, arActivityInfo* context, arJcUpdateContext** jc,
                            arGlUpdateContext** gl) {
  *jc = nullptr;
  *gl = nullptr;
  if (zc_interface_active("AR", "JC")) {
    *jc = static_cast<arJcUpdateContext*>(x_alloc(sizeof(arJcUpdateContext)));
    (*jc)->command_id = static_cast<short>(task);
    (*jc)->print_record = x_alloc(kJobCostWorkAreaSize);
    (*jc)->batch_info = context->batch_info;
  }
  if (zc_interface_active("AR", "GL")) {
    *gl = static_cast<arGlUpdateContext*>(x_alloc(sizeof(arGlUpdateContext)));
    (*gl)->command_id = static_cast<short>(task);
    (*gl)->batch_info = context->batch_info;
  }
}

short ar_open_job_cost_master(arJcUpdateContext* jc, short* extras) {
  arFileOpenRequest request{};
  request.command_id = jc->command_id;
  const short status = JC_OPEN_MASTER_FILE(&request, 0);
  const short file = ar_opened_file(status, request);
  if (file <= 0) {
    *extras = 1;
    // An opener that reports success without a file number still has to fail here, since the
    // caller goes by the status.
    return status == XIO_OK ? XIO_NOT_FOUND : status;
  }
  jc->master_file = file;
  // When the header cannot be read, *extras keeps the caller's value and the answer is still
  // XIO_OK, so the caller has to set it first.
  if (JC_RD_CNTL_HEADER(jc->command_id, file, 0) == 0) {
    x_value_def value{};
    xio_get_field(file, 0, JCM_NUM(file, 1, 2, 6), &value);
    *extras = static_cast<short>(value.number);
    xio_free_header(file, 2);
  }
  return XIO_OK;
}

void ar_free_update_contexts(arJcUpdateContext** jc, arGlUpdateContext** gl) {
  if (*jc) {
    close_file(&(*jc)->master_file);
    // The work area goes first, because its pointer lives in the context freed next.
    x_free((*jc)->print_record);
    x_free(*jc);
    *jc = nullptr;
  }
  if (*gl) {
    close_file(&(*gl)->master_file);
    x_free(*gl);
    *gl = nullptr;
  }
}

short ar_open_edit_lists(unsigned short task, arActivityInfo* context, arJcUpdateContext* jc, arGlUpdateContext* gl,
                         zp_print_file_def* edited, zp_print_file_def* additional, zp_print_file_def* recap) {
  // The first failure ends the loop, and lists opened before it stay open for ar_close_edit_lists.
  // That function tests each handle, so the caller has to pass lists whose handles start at 0.
  for (const auto& [list, number] : {std::pair{edited, ZP_EDITED_TRANSACTIONS},
                                     std::pair{additional, ZP_ADDITIONAL_INFORMATION}, std::pair{recap, ZP_RECAP}})
    if (open_edit_list(task, number, list) != 0) return 0;
  context->print_channel = additional->handle;
  context->print_id = ZP_ADDITIONAL_INFORMATION;
  if (jc) {
    jc->print_channel = additional->handle;
    jc->print_id = ZP_ADDITIONAL_INFORMATION;
  }
  if (gl) {
    gl->print_file = additional->handle;
    gl->print_file_id = ZP_ADDITIONAL_INFORMATION;
  }
  return 1;
}

short ar_open_recap_list(unsigned short task, zp_print_file_def* recap) {
  return open_edit_list(task, ZP_RECAP, recap) == 0 ? 1 : 0;
}

void ar_close_edit_lists(zp_print_file_def* edited, zp_print_file_def* additional, zp_print_file_def* recap) {
  for (zp_print_file_def* list : {additional, edited, recap}) {
    if (list->handle) zp_cls_print_file(list->handle);
    list->handle = 0;
  }
}

short ar_print_edit_lists(unsigned short task, short printer) {
  xp_set_num_columns(printer, kEditListColumns);
  return zp_print_edit_lists(static_cast<short>(task), printer);
}

short ar_select_batch(zzBatch& batch, short master_file, short transaction_file, const arBatchRequest& request) {
  batch.SetSource(request.source);
  batch.SetType(request.type);
  batch.ApplPart("AR")->SetFileNumber(transaction_file);
  // Taking an existing batch uses neither the master file nor the mode; a null or empty id falls
  // through to Select.
  if (request.existing && *request.existing) return batch.SelectExisting(request.existing);
  return batch.Select(master_file, kBatchNumberHeader, "LASTBAT", request.mode);
}

short ar_select_run_batch(const arActivityInfo& context, void* owner, const arBatchRequest& request) {
  arBatchInfo& info = *context.batch_info;
  // These fields are set before the selection, so they stay changed even when no batch is chosen;
  // only FillBatchStruct waits for the answer.
  info.owner = owner;
  info.source = request.source;
  info.type = request.type;
  info.master_file = context.master_file;
  const short answer = ar_select_batch(*context.batch, context.master_file, context.transaction_file, request);
  if (answer == ZZ_SELECT_CHOSEN) context.batch->FillBatchStruct(&info);
  return answer;
}

xh_hub_def ar_journal_hub(qvTask& task, const std::string& title, xh_run_callback run, xh_end_callback end,
                          void* context) {
  xh_hub_def hub;
  std::snprintf(hub.setup.title, sizeof hub.setup.title, "%s", title.c_str());
  // Both bits of 0x41 are on whatever the user's preferences hold: 0x02 becomes 0x43.
  hub.setup.preferences = static_cast<unsigned short>(xp_get_preferences(0) | 0x41);
  hub.application_id = static_cast<short>(task.ID());
  hub.task = task.Name();
  hub.run = run;
  hub.end = end;
  hub.context = context;
  return hub;
}

// What the runs of the entry tasks (Enter Invoices, Enter Payments) share beside their windows:
// the stages of a session with their checks, the update contexts of job cost and the general
// ledger, and the run's edit lists 201 (edited transactions), 202 (additional information) and
// 203 (recap).
#pragma once

#include <string>

#include "platform/print/hub.h"
#include "platform/print/print_file.h"
#include "suite/interfaces/wire.h"

class qvTask;
class zzBatch;

// The stages of an entry session (checked in debug builds):
//   SettingUp  constructed; the set-up chain runs
//   Entering   the window is open (interactive runs)
//   Printing   the journal hub runs
//   Ended      the session is being freed: the task ends
// SettingUp -> Entering | Printing; Entering -> Printing; Printing -> Entering (a cancelled print
// run); any -> Ended.
enum class arEntryStage { SettingUp, Entering, Printing, Ended };
void ar_check_entry_stage(arEntryStage from, arEntryStage to);

// True unless the application runs in the background.
bool ar_entry_run_interactive();

// Opens a file through an opener of a sibling module (file kind and flag as the opener takes
// them): the file number, 0 when it did not open; the opener's status in *status.
short ar_open_entry_file(short (*opener)(arFileOpenRequest*, short, short), short command_id, short kind, short flag,
                         short* status);

// What a run asks of its batch: its source and type, how it is chosen (ZZ_SELECT_NEW, or
// ZZ_SELECT_OPEN_OR_NEW to let the user take an open one) and, when given and not empty, the id
// of the open batch to take instead.
struct arBatchRequest {
  short source;
  short type;
  short mode;
  const char* existing = nullptr;
};

// Selects a batch of the request into `batch`: its host part in `transaction_file`, a new one
// numbered by LASTBAT of the first header of `master_file`. The answer of zzBatch::Select.
short ar_select_batch(zzBatch& batch, short master_file, short transaction_file, const arBatchRequest& request);
// The same for the run's own batch (context.batch); once chosen, context.batch_info describes it
// for `owner`, the working object of the run.
short ar_select_run_batch(const arActivityInfo& context, void* owner, const arBatchRequest& request);

// The hub that prints a run's journal (and posts): its title, the user's print preferences, the
// task's id and name, and the run's callbacks with their context.
xh_hub_def ar_journal_hub(qvTask& task, const std::string& title, xh_run_callback run, xh_end_callback end,
                          void* context);

// The update contexts of job cost and the general ledger for the task's run, each made only when
// the interface from AR to that module is active (else null), with the context's batch info.
void ar_new_update_contexts(unsigned short task, arActivityInfo* context, arJcUpdateContext** jc,
                            arGlUpdateContext** gl);
// Opens the job-cost master file into the job-cost update context and reads the extras setting
// (field 6 of job cost's control header 2) into *extras, 1 when the file did not open. The
// opener's status (13: the user cancelled).
short ar_open_job_cost_master(arJcUpdateContext* jc, short* extras);
// Closes their files and frees them; both become null.
void ar_free_update_contexts(arJcUpdateContext** jc, arGlUpdateContext** gl);

// Opens the run's edit lists 201, 202 and 203 in that order, each only when the one before
// opened; 202 becomes the print file of the context and of the update contexts (either may be
// null). 0 when one cannot be opened.
short ar_open_edit_lists(unsigned short task, arActivityInfo* context, arJcUpdateContext* jc, arGlUpdateContext* gl,
                         zp_print_file_def* edited, zp_print_file_def* additional, zp_print_file_def* recap);
// Opens the recap list 203 alone, for a run that keeps no other edit list. 0 when it cannot be
// opened.
short ar_open_recap_list(unsigned short task, zp_print_file_def* recap);
// Closes those that are open.
void ar_close_edit_lists(zp_print_file_def* edited, zp_print_file_def* additional, zp_print_file_def* recap);
// Prints the edit lists the task holds open after its journal, at their width; the answer of
// zp_print_edit_lists.
short ar_print_edit_lists(unsigned short task, short printer);

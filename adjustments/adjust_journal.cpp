// The journal hub of Adjust Receivables: the memos of the invoice adjustments, the journal of the
// batch and the edit lists, and posting when the user agrees.
#include <cstdio>
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "adjustments/adjust_session.h"
#include "app/binding.h"
#include "app/cashmgmt.h"
#include "app/constants.h"
#include "app/contracts.h"
#include "app/helpers.h"
#include "app/task.h"
#include "entry/posting.h"
#include "platform/framework/application.h"
#include "platform/base/date.h"
#include "platform/base/fatal.h"
#include "platform/batch/batch.h"
#include "platform/print/print_file.h"
#include "platform/control/control.h"
#include "platform/print/printer.h"
#include "platform/print/ranges.h"
#include "platform/text/rcstring.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace {

constexpr short kTransactionRecord = 1, kActivityRecord = 2;
constexpr short kEntryKey = 1;     // TAPPL, TBATCH, TSOURCE, TENTLIN
constexpr short kActivityKey = 0;  // ACUST, ASTYPE, ADATE, ASSEQ, ASEQ
constexpr int kMsgDesignUnreadable = 10361;

// What each report needs of its design.
constexpr arJournalNeeds kJournalNeeds{"ART", kTransactionRecord, kEntryKey, 10376, "transaction",
                                       "appl, batch, source entry", 7};
constexpr arJournalNeeds kMemoNeeds{"ARA", kActivityRecord, kActivityKey, 10375, "activity",
                                    "<300>, status type, status date, status seq", 6};

}  // namespace

short arAdjustSession::InitDesign(const char* design_name) {
  design_def_ = {};
  std::snprintf(design_def_.name, sizeof design_def_.name, "%s", design_name);
  // Only a plain name of the design folder is taken, wherever the name came from.
  if (!wklValidateDesignNameAndAddPath(design_def_.name, 1)) return 0;
  design_def_.task = static_cast<short>(task_.ID());
  design_def_.kind = 1;
  const std::pair<short, const char*> files[] = {{context_->activity_file, "ARA"},
                                                 {context_->master_file, "ARM"},
                                                 {context_->transaction_file, "ART"},
                                                 {LedgerFile(), "GLM"}};
  int used = 0;
  for (const auto& [file, code] : files) {
    if (file <= 0) continue;
    design_def_.files[used] = file;
    std::memcpy(design_def_.codes[used], code, 4);
    ++used;
  }
  return tr_init_design(&design_def_);
}

bool arAdjustSession::ValidateJournalDesign(short design, bool terminate) {
  return ValidateDesign(design, journal_design_name_, kJournalNeeds, terminate);
}

bool arAdjustSession::ValidateMemoDesign(short design, bool terminate) {
  return ValidateDesign(design, memo_design_name_, kMemoNeeds, terminate);
}

bool arAdjustSession::ValidateDesign(short design, const char* name, const arJournalNeeds& needs, bool terminate) {
  if (design == 0) {
    // A design that is not there, or named by anything but a plain name of the design folder.
    x_log(std::to_string(task_.ID()), fmt::format("The design \"{}\" cannot be read.", ar_loggable(name)));
    if (Interactive()) wklRCString().Display(XW_MSG_STOP, kMsgDesignUnreadable, name);
    return false;
  }
  const bool valid = !Interactive() || ar_check_journal_design(design, design_def_, name, needs) == 1;
  if (terminate) tr_term_design(design);
  return valid;
}

short arAdjustSession::RunJournalHub() {
  SetStage(Stage::Printing);
  // A hub closed without printing goes back to the main window.
  status_ = Interactive() ? 2 : 1;
  xh_hub_def hub =
      ar_journal_hub(task_, ar_adjust_journal_title, ar_adjust_print_and_post, ar_adjust_hub_done, this);
  const short journal = InitDesign(journal_design_name_);
  bool designs_valid = ValidateJournalDesign(journal, false);
  if (designs_valid) tr_setup_user_hub(journal, &hub.setup);
  if (journal) tr_term_design(journal);
  if (designs_valid && !memo_keys_.empty()) {
    // The hub names what it printed: memos and journal together are the printout.
    hub.report_noun = hub.noun;
    designs_valid = ValidateMemoDesign(InitDesign(memo_design_name_), true);
  }
  if (!designs_valid) {
    // Nothing is printed or posted: the user stays in the main window.
    if (!Interactive()) status_ = 3;
    HubDone(XH_FAILED);
    return XH_FAILED;
  }
  SaveBackgroundOptions();
  // The end callback may free the session: nothing of it is used after the hub.
  return xh_process_hub(&hub);
}

bool arAdjustSession::PrintAndPost(xh_print_def* print) {
  const unsigned short id = task_.ID();
  zc_set_prog_status(id, 1);
  arEntryPosting posting(id, context_, gl_update_, jc_update_, contracts_.get());
  posting.TakePrinter(print->printer);
  status_ = 1;
  // An empty batch is printed without the question and posts nothing.
  short answer = 2;
  if (context_->batch->HasEntries() && !posting.AskToPost(answer)) status_ = 2;
  if (status_ == 1) {
    if (Interactive()) AR_PRINT_RECAP(context_, &recap_list_);
    // Only posting goes to a background run: what the user does not post is not handed over. The
    // edit lists are this run's: they print here either way.
    const bool posted_later = Interactive() && task_.AllowBackground();
    if (posted_later && answer != 1) task_.TermBackground();
    PrintReports(print, Interactive());
    if (status_ == 1 && answer == 1 && !posted_later) {
      posting.AddBatch(context_->batch_info->batch_id, AR_SOURCE_ADJUSTMENTS, "");
      // A background run that did not post fails, so that its job is kept.
      if (!posting.Post(print->printer, cash_management_->Application()) && !Interactive()) status_ = 3;
    }
  }
  posting.Term();
  return status_ != 2;
}

void arAdjustSession::PrintReports(xh_print_def* print, bool edit_lists) {
  const short printer = print->printer;
  bool printed = memo_keys_.empty() || PrintDesign(print, memo_design_name_, AR_ADJUST_MEMO_REPORT);
  printed = printed && PrintDesign(print, journal_design_name_, AR_ADJUST_JOURNAL_REPORT);
  if (printed && edit_lists && xp_status(printer) == XP_READY) {
    ar_print_edit_lists(task_.ID(), printer);
  }
  if (!printed || xp_status(printer) != XP_READY) {
    x_log(std::to_string(task_.ID()), "The journal could not be printed; nothing is posted.");
    status_ = 3;
  }
}

bool arAdjustSession::PrintDesign(xh_print_def* print, const char* design_name, short report_number) {
  const bool memo = report_number == AR_ADJUST_MEMO_REPORT;
  // Never a report of the whole file: without the ranges of this batch nothing is printed.
  if ((memo ? SetMemoRanges(print) : SetJournalRanges(print)) == 0) return false;
  const short design = InitDesign(design_name);
  short printed = 1;
  if (design != 0) {
    design_def_.printer = print->printer;
    design_def_.ranges = print->ranges;
    printed = tr_print_design(design, &design_def_);
    tr_term_design(design);
  }
  xr_term_ranges(print->ranges);
  print->ranges = design_def_.ranges = 0;
  return printed == 0;
}

short arAdjustSession::SetMemoRanges(xh_print_def* print) {
  print->ranges = 0;
  const short ranges =
      xr_init_ranges(context_->activity_file, kActivityRecord, kActivityKey, "ACUST,ASTYPE,ADATE,ASSEQ,ASEQ", 1);
  if (ranges == 0) return 0;
  for (const arAdjustMemoKey& key : memo_keys_) {
    const std::string values[] = {key.customer, std::to_string(key.status_type), xd_to_iso(key.status_date),
                                  std::to_string(key.status_sequence), std::to_string(key.activity_sequence)};
    for (short field = 1; field <= 5; ++field) xr_put_field(ranges, field, values[field - 1], values[field - 1]);
    xr_put_range(ranges);
  }
  xr_reset_ranges(ranges);
  print->ranges = ranges;
  return ranges;
}

short arAdjustSession::SetJournalRanges(xh_print_def* print) {
  // The source too: batch ids of other sources never join this journal.
  print->ranges = ar_batch_journal_ranges(context_->transaction_file, kEntryKey, "TAPPL,TBATCH,TSOURCE",
                                          context_->batch->BatchID(), AR_SOURCE_ADJUSTMENTS);
  return print->ranges;
}

void arAdjustSession::HubDone(short hub_result) {
  background_posted_ = !Interactive() && status_ == 1 && hub_result == XH_DONE;
  // Cancelling the print selection is a cancel too: nothing was printed or posted.
  if (hub_result == XH_CANCELLED && status_ == 1 && Interactive()) status_ = 2;
  if (status_ == 2 && Interactive() && main_window_ != 0) {
    if (task_.AllowBackground()) task_.TermBackground();
    status_ = 1;
    SetStage(Stage::Entering);
    return;
  }
  Free();
}

short ar_adjust_print_and_post(void* session, xh_print_def* print) {
  return static_cast<arAdjustSession*>(session)->PrintAndPost(print) ? 0 : 1;
}

void ar_adjust_hub_done(void* session, short hub_result) { static_cast<arAdjustSession*>(session)->HubDone(hub_result); }

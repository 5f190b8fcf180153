// The journal hub of Adjust Receivables: the memos of the invoice adjustments, the journal of the
// batch and the edit lists, and posting when the user agrees.
#include <cstdio>
#include <cstring>
#include <string>

#include "adjustments/adjust_session.h"
#include "app/cashmgmt.h"
#include "app/contracts.h"
#include "app/task.h"
#include "entry/journal_design.h"
#include "entry/posting.h"
#include "platform/app/application.h"
#include "platform/base/date.h"
#include "platform/base/fatal.h"
#include "platform/batch/batch.h"
#include "platform/control/control.h"
#include "platform/print/printer.h"
#include "platform/print/ranges.h"
#include "platform/ui/window.h"

namespace {

constexpr short kTransactionRecord = 1, kActivityRecord = 2;
constexpr short kEntryKey = 1;     // TAPPL, TBATCH, TSOURCE, TENTLIN
constexpr short kActivityKey = 0;  // ACUST, ASTYPE, ADATE, ASSEQ, ASEQ
constexpr short kEditListColumns = 132;

// What each report needs of its design.
constexpr arJournalNeeds kJournalNeeds{"ART", kTransactionRecord, kEntryKey, 10376, "transaction",
                                       "appl, batch, source entry", 7};
constexpr arJournalNeeds kMemoNeeds{"ARA", kActivityRecord, kActivityKey, 10375, "activity",
                                    "<300>, status type, status date, status seq", 6};

}  // namespace

short arAdjustSession::InitDesign(const char* design_name, short report_number) {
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
  (void)report_number;
  return tr_init_design(&design_def_);
}

bool arAdjustSession::ValidateJournalDesign(short design, bool terminate) {
  if (design == 0) return false;
  const bool valid =
      !Interactive() || ar_check_journal_design(design, design_def_, journal_design_name_, kJournalNeeds) == 1;
  if (terminate) tr_term_design(design);
  return valid;
}

bool arAdjustSession::ValidateMemoDesign(short design, bool terminate) {
  if (design == 0) return false;
  const bool valid = !Interactive() || ar_check_journal_design(design, design_def_, memo_design_name_, kMemoNeeds) == 1;
  if (terminate) tr_term_design(design);
  return valid;
}

short arAdjustSession::RunJournalHub() {
  return 0;
}

short arAdjustSession::SetMemoRanges(xh_print_def* print) {
  print->ranges = 0;
  return 0;
}

short arAdjustSession::SetJournalRanges(xh_print_def* print) {
  print->ranges = 0;
  return 0;
}

bool arAdjustSession::PrintAndPost(xh_print_def* /*print*/) { return false; }

void arAdjustSession::HubDone(short /*hub_result*/) { Free(); }

short ar_adjust_print_and_post(void* session, xh_print_def* print) {
  return static_cast<arAdjustSession*>(session)->PrintAndPost(print) ? 0 : 1;
}

void ar_adjust_hub_done(void* session, short hub_result) { static_cast<arAdjustSession*>(session)->HubDone(hub_result); }

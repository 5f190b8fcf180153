// What the adjustment windows share of the session: the distribution lines of the loaded activity,
// the two activity lists, the scan for later activity of an item, the tax checks, the job-cost
// attachments and the account check of the lines before they are stored.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "adjustments/adjust_session.h"
#include "app/activity.h"
#include "app/binding.h"
#include "app/gl_account_helper.h"
#include "entry/activity_records.h"
#include "entry/attachment_list.h"
#include "platform/base/date.h"
#include "platform/base/memory.h"
#include "platform/io/io.h"
#include "platform/io/qvio.h"
#include "platform/text/rcstring.h"
#include "platform/ui/message_box.h"

namespace {

constexpr short kActivityKey = 0;      // ACUST, ASTYPE, ADATE, ASSEQ, ASEQ
constexpr short kDistributionKey = 0;  // RCUST, RSTYPE, RDATE, RSSEQ, RASEQ, RDSEQ
constexpr int kMsgInvalidAccount = 10319;

// The attachments need delete, and x_free releases only the node's memory without running a
// destructor, so they have to go first.
void free_line(arTransactionNode* line) {
  delete line->attachments;
  x_free(line);
}

// Frees the lines from `line` forward.
void free_lines_from(arTransactionNode* line) {
  // The next pointer is read before its node is freed. Lines before the given one are not touched,
  // so a caller that wants the whole list gone must pass its first line.
  while (line) {
    arTransactionNode* next = line->next;
    free_line(line);
    line = next;
  }
}

// Frees a list from its last node backward, each node with its lines and attachments.
void free_list(arActivityNode** list, arActivityNode* last) {
  // The walk only goes backward, so `last` must be the end of the list or the nodes after it would
  // leak. A node's two line pointers may stand anywhere in their lists and are taken back to the
  // first line before freeing.
  for (arActivityNode* node = last; node;) {
    arActivityNode* previous = node->previous;
    free_lines_from(ar_first_line(node->lines));
    free_lines_from(ar_first_line(node->second_lines));
    delete node->attachments;
    x_free(node);
    node = previous;
  }
  *list = nullptr;
}

// The list pointer ends on the last activity, not the first, and that node is returned; an empty
// list gives null. With rewind_lines the walk starts at the first activity and sets every node's
// lines back to their first line. Without it the walk goes forward from the current node and
// leaves the lines alone.
arActivityNode* rewind_list(arActivityNode** list, bool rewind_lines) {
  if (!*list) return nullptr;
  arActivityNode* node = rewind_lines ? ar_first_activity(*list) : *list;
  for (;; node = node->next) {
    if (rewind_lines) node->lines = ar_first_line(node->lines);
    if (!node->next) break;
  }
  *list = node;
  return node;
}

// Positions the job-cost master on the job (record type 1) or on the job's extra (type 2).
bool find_job_record(short job_file, const std::string& job, const std::string& extra) {
  // The extra decides the record: job "100" without an extra is read as type 1 by JOB, and with
  // extra "A" as type 2 by EJOB and EXTRA. Clearing the record first keeps values of an earlier
  // read out of the key.
  const short record_type = extra.empty() ? 1 : 2;
  xio_clr_record(job_file, record_type);
  ar_put_record_text(job_file, record_type, extra.empty() ? "JOB" : "EJOB", job);
  if (!extra.empty()) ar_put_record_text(job_file, record_type, "EXTRA", extra);
  return xio_rd_record(job_file, record_type, 0, 0) == XIO_OK;
}

bool same_text(const char* a, const char* b) { return std::string_view(a) == std::string_view(b); }

// The casts to unsigned char are needed because std::tolower is undefined for negative values,
// which a plain char may hold for characters outside ASCII.
bool same_text_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

// ---- distribution lines ----------------------------------------------------------------------

void arAdjustSession::LoadDistributions(bool use_session_date) {
  // The current activity's lines are freed and read again from the file, so pointers into the old
  // list are invalid afterwards. SeekDistributions finds the starting record, then each pass
  // checks the key, fills the node and links it, until a record of another activity or the end of
  // the file.
  arActivityNode* activity = context_->current;
  if (!activity) return;
  free_lines_from(ar_first_line(activity->lines));
  activity->lines = nullptr;
  if (work_line_) free_line(work_line_);
  work_line_ = nullptr;
  const short file = context_->activity_file;
  if (SeekDistributions()) {
    for (;;) {
      if (!ReadDistributionKey()) break;
      FillTransactionNode(use_session_date);
      ar_link_line(&activity->lines, work_line_);
      // The list owns the node now. Clearing the pointer makes ReadDistributionKey allocate a new
      // one; otherwise it would zero the line just linked.
      work_line_ = nullptr;
      if (xio_rd_next(file, AR_DISTRIBUTION_RECORD, kDistributionKey, 0) != XIO_OK) break;
    }
  }
  // When the loop ends on a record of another activity, the node holding that record's key was
  // never linked and is freed here.
  if (work_line_) free_line(work_line_);
  work_line_ = nullptr;
  activity->lines = ar_first_line(activity->lines);
}

// RDSEQ stays cleared, so the greater-or-equal read lands on the activity's lowest distribution
// sequence. If the activity has no distributions it may land on a record of another one, so
// success here does not prove a match; ReadDistributionKey makes that check.
bool arAdjustSession::SeekDistributions() {
  const arActivityNode& activity = *context_->current;
  const short file = context_->activity_file;
  xio_clr_record(file, AR_DISTRIBUTION_RECORD);
  ar_put_record_text(file, AR_DISTRIBUTION_RECORD, "RCUST", activity.ACUST);
  ar_put_record_number(file, AR_DISTRIBUTION_RECORD, "RSTYPE", activity.ASTYPE);
  x_value_def date;
  x_clear_value(date);
  date.date = activity.ADATE;
  xio_put_field(file, AR_DISTRIBUTION_RECORD, xio_num(file, 2, AR_DISTRIBUTION_RECORD, "RDATE"), &date);
  ar_put_record_number(file, AR_DISTRIBUTION_RECORD, "RSSEQ", activity.ASSEQ);
  ar_put_record_number(file, AR_DISTRIBUTION_RECORD, "RASEQ", activity.ASEQ);
  return xio_rd_ge(file, AR_DISTRIBUTION_RECORD, kDistributionKey, 0) == XIO_OK;
}

// Compares the five key fields that name the activity; RDSEQ is read but not compared, as it
// differs from line to line. The node stays in work_line_ even when the result is false, and the
// caller has to free it.
bool arAdjustSession::ReadDistributionKey() {
  if (work_line_) std::memset(static_cast<void*>(work_line_), 0, sizeof *work_line_);
  else work_line_ = ar_new_transaction_node();
  const short file = context_->activity_file;
  const auto value = [&](const char* name) { return ar_record_value(file, AR_DISTRIBUTION_RECORD, name); };
  ar_take_value(work_line_->TCUST, value("RCUST"));
  ar_take_value(work_line_->RSTYPE, value("RSTYPE"));
  ar_take_value(work_line_->RDATE, value("RDATE"));
  ar_take_value(work_line_->RSSEQ, value("RSSEQ"));
  ar_take_value(work_line_->RASEQ, value("RASEQ"));
  ar_take_value(work_line_->RDSEQ, value("RDSEQ"));
  const arActivityNode& activity = *context_->current;
  return same_text(work_line_->TCUST, activity.ACUST) && work_line_->RSTYPE == activity.ASTYPE &&
         xd_compare_dates(&work_line_->RDATE, &activity.ADATE) == 0 && work_line_->RSSEQ == activity.ASSEQ &&
         work_line_->RASEQ == activity.ASEQ;
}

void arAdjustSession::FillTransactionNode(bool use_session_date) {
  arTransactionNode& line = *work_line_;
  const arActivityNode& activity = *context_->current;
  const short file = context_->activity_file;
  // The distribution record is read before the activity's values are copied, so that where both
  // set a field the activity's value stands.
  ar_read_distribution_line(file, line);
  std::memcpy(line.TCUST, activity.ACUST, sizeof line.TCUST);
  xd_get_date(&line.TDATE);
  line.TREFDAT = line.TDATE;
  switch (activity.ATYPE) {
    case AR_ACTIVITY_INVOICE: line.TYPE = AR_TRAN_INVOICE; break;
    case AR_ACTIVITY_PAYMENT: line.TYPE = AR_TRAN_PAYMENT; break;
    default:
      // Types below 8 and type 10 are plain adjustments: 7 and 10 give AR_TRAN_ADJUSTMENT, while
      // 8, 9 and 11 give AR_TRAN_OTHER_ADJUSTMENT.
      line.TYPE = activity.AADJTYN < 8 || activity.AADJTYN == 10 ? AR_TRAN_ADJUSTMENT : AR_TRAN_OTHER_ADJUSTMENT;
  }
  std::memcpy(line.TINV, activity.AINV, sizeof line.TINV);
  std::memcpy(line.TDRAW, activity.ADRAW, sizeof line.TDRAW);
  line.due_date = activity.ADUEDAT;
  line.discount_date = activity.ADISDAT;
  line.TDEPTYN = activity.deposit_type;
  std::memcpy(line.TDEPTYA, activity.deposit_type_text, sizeof line.TDEPTYA);
  line.TPMTTYP = activity.APMTTYP;
  std::memcpy(line.TPMT, activity.APMT, sizeof line.TPMT);
  std::memcpy(line.TBANK, activity.APMTBNK, sizeof line.TBANK);
  line.TDEPDAT = activity.APMTDDT;
  std::memcpy(line.TDEPID, activity.APMTDID, sizeof line.TDEPID);
  line.TDEPSEQ = activity.APMTDIM;
  line.adjustment_kind = activity.AADJTA;
  line.TADJTYN = activity.AADJTYN;
  std::memcpy(line.adjustment_type_text, activity.AADJTYA, sizeof line.adjustment_type_text);
  std::memcpy(line.adjustment_id, activity.AADJ, sizeof line.adjustment_id);
  std::memcpy(line.TREF, activity.AREF, sizeof line.TREF);
  std::memcpy(line.TDESC, activity.ADESC, sizeof line.TDESC);
  // Method 2 keeps cash books only, so the accrual and retainage accounts are emptied; method 1
  // keeps accrual books only, so the cash accounts are. Any other method keeps both sets.
  // ValidateLineAccounts relies on the same meaning of 1 and 2.
  const short method = defaults_.accounting_method;
  if (method == 2) {
    line.TDA[0] = line.TCA[0] = line.RRETA[0] = line.RTXRTA[0] = '\0';
  } else if (method == 1) {
    line.TDA2[0] = line.TCA2[0] = '\0';
  }
  line.TADATE = use_session_date ? session_date_ : ar_record_value(file, AR_DISTRIBUTION_RECORD, "RADATE").date;
  // With the session date in use, this holds the session date too and not the one stored in the
  // record.
  line.original_accounting_date = line.TADATE;
  line.state = AR_LINE_UNCHANGED;
  // The records hold receivable terms, a node's lines entry terms.
  const int sign = ar_line_sign(line, activity);
  if (line.TYPE == AR_TRAN_INVOICE || line.TYPE == AR_TRAN_ADJUSTMENT) {
    line.RUNTBIL = sign * ar_record_value(file, AR_DISTRIBUTION_RECORD, "RUNTBIL").number;
    line.outstanding_units = line.RUNTBIL;
  }
  const arDistributionOpen open = ar_read_distribution_open(file);
  // Prepayment counts as part of the open amount: with 100 open, 20 prepaid and a sign of -1 the
  // line shows -120. Retainage is kept apart, under the same sign.
  line.outstanding = sign * (open.amount + open.prepayment);
  line.outstanding_retainage = sign * open.retainage;
}

// Starts at the line the activity points to, so the pointer must stand on the first line, as
// LoadDistributions leaves it. The target is overwritten, not added to, and the source is zeroed.
// A line with amount 100 and outstanding 80 becomes 80 and 0 when moving to amounts; moving back
// gives amount 0 and outstanding 80, and the 100 is lost.
void arAdjustSession::MoveOutstandingToAmounts(bool to_amounts) {
  if (!context_->current) return;
  for (arTransactionNode* line = context_->current->lines; line; line = line->next) {
    if (to_amounts) {
      line->TAMT = line->outstanding;
      line->retainage = line->outstanding_retainage;
      line->outstanding = line->outstanding_retainage = 0;
    } else {
      line->outstanding = line->TAMT;
      line->outstanding_retainage = line->retainage;
      line->TAMT = line->retainage = 0;
    }
  }
}

// ---- the activity lists ----------------------------------------------------------------------

arActivityNode* arAdjustSession::RewindActivityList(bool rewind_lines) {
  return rewind_list(&context_->current, rewind_lines);
}

arActivityNode* arAdjustSession::RewindPreviousList(bool rewind_lines) {
  return rewind_list(&context_->previous, rewind_lines);
}

// Rewinding with the lines returns the last node, which is where free_list has to start. An empty
// list returns null and nothing is freed.
void arAdjustSession::FreeActivityLists() {
  free_list(&context_->current, RewindActivityList(true));
  free_list(&context_->previous, RewindPreviousList(true));
}

// The file must stand on the current activity's record, because the scan reads on from there in
// key order. Records with the same customer, status type, date and status sequence belong to the
// same item and differ only in ASEQ; the first that differs in any of those ends the scan.
short arAdjustSession::LaterActivityState() {
  const arActivityNode& activity = *context_->current;
  const short file = context_->activity_file;
  // The scan moves through the file, so the caller's record is saved here and put back at the end.
  const short saved = xio_save_record(file, AR_ACTIVITY_RECORD);
  bool later = false, hidden = false;
  while (!later && xio_rd_next(file, AR_ACTIVITY_RECORD, kActivityKey, 0) == XIO_OK) {
    const auto value = [&](const char* name) { return ar_record_value(file, AR_ACTIVITY_RECORD, name); };
    const x_date_type date = value("ADATE").date;
    if (!same_text_ignoring_case(value("ACUST").alpha, activity.ACUST) ||
        static_cast<short>(value("ASTYPE").number) != activity.ASTYPE || xd_compare_dates(&date, &activity.ADATE) != 0 ||
        static_cast<short>(value("ASSEQ").number) != activity.ASSEQ)
      break;
    // A hidden record does not end the scan, since a visible one may follow and outranks it:
    // hidden then visible gives AR_LATER_ACTIVITY, hidden alone gives AR_LATER_HIDDEN_ACTIVITY.
    if (static_cast<short>(value("ASTAT").number) == AR_ACTIVITY_HIDDEN) hidden = true;
    else later = true;
  }
  if (saved != 0) {
    xio_restore_record(file, saved, 1, 0);
    xio_unsave_record(file, saved);
  }
  return later ? AR_LATER_ACTIVITY : hidden ? AR_LATER_HIDDEN_ACTIVITY : AR_NO_LATER_ACTIVITY;
}

// ---- taxes, attachments, prepayments -----------------------------------------------------

bool arAdjustSession::TaxesNotUsed() { return AR_USING_TAXES(context_->master_file, 0) == 0; }

// Tax on retainage billed or overbilled counts as tax too. The search begins at the first line
// wherever the activity's pointer stands.
bool arAdjustSession::HasTaxLines() {
  if (!context_->current) return false;
  for (const arTransactionNode* line = ar_first_line(context_->current->lines); line; line = line->next)
    if (line->TATYPE == AR_AMOUNT_TAX || line->TATYPE == AR_AMOUNT_TAX_RETAINAGE_BILLED ||
        line->TATYPE == AR_AMOUNT_TAX_RETAINAGE_OVERBILLED)
      return true;
  return false;
}

// Record type 1 takes the job from the status record and any other value from the activity record;
// that record must already be read, as only its current fields are used here.
void arAdjustSession::SelectJobAttachments(short record_type) {
  const short job_file = JobCostFile();
  if (job_file <= 0 || !attachments_) return;
  // Earlier selections are dropped before the job is looked at, so an item without a job does not
  // keep the attachments of the one before it.
  for (short type : {1, 2, 3}) attachments_->Unselect(job_file, type);
  const short file = context_->activity_file;
  const short source = record_type == 1 ? AR_STATUS_RECORD : AR_ACTIVITY_RECORD;
  const std::string job = ar_record_value(file, source, record_type == 1 ? "SCJOB" : "AJOB").alpha;
  if (job.empty()) return;
  ar_put_fixed(jc_update_->job, job);
  // The lookup has to come first, as it positions the job file on the record whose attachments are
  // selected. A job that is not on file gets no selection, though its extra is still tried.
  if (find_job_record(job_file, job, "")) attachments_->Select(job_file, 1);
  const std::string extra = ar_record_value(file, source, record_type == 1 ? "SCEXTRA" : "AEXTRA").alpha;
  if (extra.empty()) return;
  ar_put_fixed(jc_update_->extra, extra);
  if (find_job_record(job_file, job, extra)) attachments_->Select(job_file, 2);
}

bool arAdjustSession::ConfirmPrepaymentExcess(int /*message_id*/) { return true; }

// ---- the lines' accounts before they are stored --------------------------------------------

bool arAdjustSession::ValidateLineAccounts() {
  if (!account_helper_) return true;
  const short method = defaults_.accounting_method;
  for (const arActivityNode* node = ar_first_activity(context_->current); node; node = node->next) {
    for (const arTransactionNode* line = ar_first_line(node->lines); line; line = line->next) {
      // An unchanged line is skipped only in an activity that already exists; in an added activity
      // every line is checked, whatever its state.
      if (line->state == AR_LINE_UNCHANGED && node->state != AR_NODE_ADDED) continue;
      if (LedgerFile() > 0) {
        // Accrual accounts unless the company keeps cash books only, cash accounts unless it keeps
        // accrual books only; the retainage accounts only as far as they are given (a write-off
        // empties them). A line billing retainage takes it out of the retainage account: it has
        // no accrual credit account.
        const struct {
          const char* account;
          const char* kind;
          bool required;
        } accounts[] = {{line->TDA, "accrual debit", method != 2},
                        {line->TCA, "accrual credit", method != 2 && line->TATYPE != AR_AMOUNT_RETAINAGE_BILLED},
                        {line->TDA2, "cash debit", method != 1},
                        {line->TCA2, "cash credit", method != 1},
                        {line->RRETA, "retainage", false},
                        {line->RTXRTA, "tax retainage", false}};
        for (const auto& [account, kind, required] : accounts) {
          // An empty account passes only when it is not required, while one that is filled in is
          // validated even if optional. Under method 1 an empty cash debit passes, but a wrong one
          // is still refused.
          if (account[0] == '\0' ? !required : account_helper_->ValidateAccount(account, 0, 0)) continue;
          wklRCString().Display(XW_MSG_STOP, kMsgInvalidAccount, kind, account);
          return false;
        }
      }
      // This second check covers the six accounts together on the line's accounting date, and it
      // runs even when there is no ledger file.
      const std::vector<std::string> accounts{line->TDA, line->TCA, line->TDA2, line->TCA2, line->RRETA, line->RTXRTA};
      if (account_helper_->ValidateAccountList(accounts, line->TADATE, false) == 0) return false;
    }
  }
  return true;
}

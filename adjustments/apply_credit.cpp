/*
 * Applies one unapplied credit to the items chosen in the selection window. The constructor loads
 * the credit's lines, moves the credit to the context's previous list and opens the selection,
 * which fills the current list with applications. Commit then has Apply complete these from the
 * credit, reduce or consume the credit, and store everything as one list headed by the credit.
 * Commit may run only once and only after the selection opened, and it frees the lists whatever
 * the outcome.
 */
#include "adjustments/apply_credit.h"

#include <cmath>
#include <cstring>

#include "adjustments/adjust_session.h"
#include "app/activity.h"
#include "app/binding.h"
#include "entry/activity_records.h"
#include "entry/invoice_selection.h"
#include "platform/base/date.h"
#include "platform/base/debug.h"
#include "platform/io/io.h"
#include "platform/text/custom_lists.h"
#include "platform/text/rcstring.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace {

enum : int { kMsgNothingApplied = 10394 };
// The adjustment kind and line mark of what an application writes.
constexpr short kApplicationKind = 2, kApplicationMark = 2;
// An unapplied credit's adjustment type and the type of its applications.
constexpr short kUnappliedCredit = 6, kUnappliedCreditAccount = 7, kCreditAdjustment = 3, kDebitAdjustment = 4;
constexpr short kAdjustmentPaymentType = 1;

// Amounts are compared as whole numbers, so that tiny fractions in the doubles cannot spoil an
// equality test. Nothing is scaled: 29999.9999 becomes 30000.
long long cents(double amount) { return std::llround(amount); }

}  // namespace

arApplyCredit::arApplyCredit(arAdjustSession& session, short conditions) : session_(session) {
  arActivityInfo& context = *session_.Context();
  arActivityNode* credit = context.current;
  // Without a current activity the state stays Ended, so Opened answers false.
  if (!credit) return;
  // Its lines in entry terms, as the loader gives them.
  session_.LoadDistributions(true);
  session_.MoveOutstandingToAmounts(true);
  // The applications the selection builds become the current list; the credit waits aside.
  context.previous = credit;
  context.current = nullptr;

  arSelectionRequest request;
  request.caller_window = session_.MainWindow();
  request.screen = session_.Screen();
  request.mode = AR_SELECT_FOR_ADJUSTMENT;
  request.customer = credit->ACUST;
  request.amount = credit->AAMT;
  request.date = session_.SessionDate();
  request.credit_account = credit->AADJTYN == kUnappliedCreditAccount;
  request.automatic = session_.AutoApplyCash();
  request.list_order = session_.CashOrder();
  request.conditions = conditions;
  if (arInvoiceSelection::Open(request, &context, session_.LedgerUpdate(), session_.JobCostUpdate(),
                               session_.Contracts()) == 0) {
    // The credit is on the previous list by now, so it is freed here as well and the caller must
    // not use it afterwards.
    session_.FreeActivityLists();
    return;
  }
  state_ = State::Selecting;
}

void arApplyCredit::Commit(bool accepted) {
  X_DEBUG_CHECK(state_ == State::Selecting, "a credit is committed once, after its selection");
  state_ = State::Ended;
  // Accepting without an application leaves the current list empty; the user is told, and the
  // credit is not changed or stored.
  if (accepted && !session_.Context()->current) {
    wklRCString().Display(XW_MSG_INFORMATION, kMsgNothingApplied);
  } else if (accepted) {
    xw_start_wait("");
    const bool stored = Apply();
    xw_stop_wait();
    if (stored && session_.MainWindow()) xw_send_message(session_.MainWindow(), XW_MSG_PROGRAM, 0, 0, 0, 0, 0);
  }
  session_.FreeActivityLists();
}

bool arApplyCredit::Apply() {
  arActivityInfo& context = *session_.Context();
  arActivityNode* credit = context.previous;
  const arTransactionNode* credit_line = ar_first_line(credit->lines);
  const bool adjustment = credit->ATYPE == AR_ACTIVITY_ADJUSTMENT;
  // A credit of type 6 gets applications of type 3, and one of type 7 gets type 4; any other type
  // is passed on unchanged.
  const short application_type = credit->AADJTYN == kUnappliedCredit ? kCreditAdjustment
                                  : credit->AADJTYN == kUnappliedCreditAccount ? kDebitAdjustment
                                                                                : credit->AADJTYN;
  std::string type_text;
  if (adjustment) {
    std::string list;
    cListContainer types;
    // When the list cannot be read the text stays empty, while the type number is still written.
    if (xk_get_custom_list(XK_ADJUSTMENT_TYPES, &list) && cl_string_to_cListContainer(list, &types))
      type_text = cl_entry_text(types, application_type);
  }
  x_date_type today{};
  xd_get_date(&today);

  arActivityNode* first = ar_first_activity(session_.RewindActivityList(true));
  long long total = 0;
  for (arActivityNode* node = first; node; node = node->next) {
    total += cents(node->APPAMT + node->AAMT + node->ARETHLD);
    node->ATYPE = credit->ATYPE;
    node->AACTDAT = credit->AACTDAT;
    std::memcpy(node->APMT, credit->APMT, sizeof node->APMT);
    std::memcpy(node->APMTBNK, credit->APMTBNK, sizeof node->APMTBNK);
    node->APMTDDT = credit->APMTDDT;
    std::memcpy(node->APMTDID, credit->APMTDID, sizeof node->APMTDID);
    node->APMTDIM = credit->APMTDIM;
    std::memcpy(node->AREF, credit->AREF, sizeof node->AREF);
    std::memcpy(node->ADESC, credit->ADESC, sizeof node->ADESC);
    if (adjustment) {
      node->APMTTYP = kAdjustmentPaymentType;
      node->AADJTA = kApplicationKind;
      node->AADJDAT = credit->AADJDAT;
      node->AADJTYN = application_type;
      ar_put_fixed(node->AADJTYA, type_text);
      std::memcpy(node->AADJ, credit->AADJ, sizeof node->AADJ);
    }
    for (arTransactionNode* line = ar_first_line(node->lines); line; line = line->next) {
      // Today is the day of entry and the reference date; the accounting date, TADATE below, is
      // the session's date and may differ.
      line->TDATE = line->TREFDAT = today;
      std::memcpy(line->TPMT, credit->APMT, sizeof line->TPMT);
      std::memcpy(line->TBANK, credit->APMTBNK, sizeof line->TBANK);
      line->TDEPDAT = credit->APMTDDT;
      std::memcpy(line->TDEPID, credit->APMTDID, sizeof line->TDEPID);
      line->TDEPSEQ = credit->APMTDIM;
      std::memcpy(line->TREF, credit->AREF, sizeof line->TREF);
      std::memcpy(line->TDESC, credit->ADESC, sizeof line->TDESC);
      // For a credit without lines, TDA and TDA2 stay as the selection built them.
      if (credit_line) {
        std::memcpy(line->TDA, credit_line->TDA, sizeof line->TDA);
        std::memcpy(line->TDA2, credit_line->TDA2, sizeof line->TDA2);
      }
      line->TADATE = session_.SessionDate();
      line->TGLJRN = session_.AdjustmentJournal();
      if (adjustment) {
        line->TYPE = AR_TRAN_ADJUSTMENT;
        line->TPMTTYP = kAdjustmentPaymentType;
        line->adjustment_kind = kApplicationKind;
        line->TADJTYN = application_type;
        ar_put_fixed(line->adjustment_type_text, type_text);
        std::memcpy(line->adjustment_id, credit->AADJ, sizeof line->adjustment_id);
      }
      line->line_mark = kApplicationMark;
    }
  }

  // The credit: consumed when all of it went out, else it keeps the rest on its first line.
  const bool consumed = cents(credit->APPAMT + credit->AAMT) == total;
  credit->state = consumed ? AR_NODE_REPLACED : AR_NODE_ADJUSTED;
  double others = 0;
  for (arTransactionNode* line = ar_first_line(credit->lines); line; line = line->next) {
    if (adjustment) line->TYPE = AR_TRAN_ADJUSTMENT;
    line->TADATE = session_.SessionDate();
    line->TGLJRN = session_.AdjustmentJournal();
    line->line_mark = kApplicationMark;
    line->state = consumed ? AR_LINE_CONSUMED : AR_LINE_ADJUSTED;
    // Only the first line changes.
    if (!consumed && line != credit_line) others += line->TAMT;
  }
  if (!consumed) {
    // In the second case AAMT goes from 50000 to 20000. With credit lines of 45000 and 5000,
    // others is 5000 and the first line becomes 15000, so the lines still add up to AAMT.
    credit->AAMT = static_cast<double>(cents(credit->AAMT) - total);
    if (arTransactionNode* line = ar_first_line(credit->lines)) line->TAMT = credit->AAMT - others;
  }
  // The credit is stored before its applications, in place.
  context.previous = nullptr;
  credit->previous = nullptr;
  // The credit has left the previous list and now heads the current one, so it can be reached from
  // one list only when Commit frees them.
  credit->next = first;
  if (first) first->previous = credit;
  context.current = credit;
  return session_.UpdateActivity(false) == XIO_OK;
}

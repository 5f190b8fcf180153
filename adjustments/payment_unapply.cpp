#include "adjustments/payment_unapply.h"

#include <cstring>
#include <string>

#include "adjustments/adjust_session.h"
#include "app/activity.h"
#include "app/binding.h"
#include "app/gl_account_helper.h"
#include "entry/activity_records.h"
#include "platform/base/date.h"
#include "platform/io/io.h"
#include "platform/text/format.h"
#include "platform/text/rcstring.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

namespace {

enum : int { kMsgAccountBlank = 10214, kMsgAccountInvalid = 10215, kMsgSureToUnapply = 10392 };

// The default accounts of unapplied payments: the liability, and the revenue of a cash basis.
constexpr short kUnappliedPaymentAccount = 3, kUnappliedRevenueAccount = 25;
// The lines of an unapplied payment and of the application it replaces.
constexpr short kUnapplyMark = 2;

// The default account of an index with the customer's prefix; false, with the user told, when it
// is blank or the ledger refuses it.
bool default_account(const arGLAccountHelper& helper, const char* prefix, short index, const char* name,
                     arAccountText& account) {
  helper.GetDefaultAccount(index, prefix, true, account, nullptr);
  if (account[0] == '\0') {
    wklRCString().Display(XW_MSG_WARNING, kMsgAccountBlank, name);
    return false;
  }
  if (!helper.ValidateAccount(account, 1, 0)) {
    std::string shown = account;
    xk_format_field(XK_GL_ACCOUNT, XK_WHOLE, &shown);
    wklRCString().Display(XW_MSG_WARNING, kMsgAccountInvalid, name, shown);
    return false;
  }
  return true;
}

}  // namespace

arPaymentUnapply::arPaymentUnapply(arAdjustSession& session) : session_(session) {
  if (wklRCString().Display(XW_MSG_YES_NO_DEFAULT_NO, kMsgSureToUnapply) != 1) return;
  xw_start_wait("");
  stored_ = Unapply();
  xw_stop_wait();
  const short main_window = session_.MainWindow();
  if (main_window) xw_send_message(main_window, XW_MSG_PROGRAM, 0, 0, 0, 0, 0);
}

bool arPaymentUnapply::Unapply() {
  arActivityInfo& context = *session_.Context();
  arActivityNode* payment = context.current;
  if (!payment) return false;
  // The application taken back: what it left open, reversed, in the adjustment journal.
  session_.LoadDistributions(true);
  session_.MoveOutstandingToAmounts(true);
  ar_reverse_tran_sign(payment->lines);
  for (arTransactionNode* line = payment->lines; line; line = line->next) {
    line->TGLJRN = session_.AdjustmentJournal();
    line->line_mark = kUnapplyMark;
  }
  const arTransactionNode* first = payment->lines;

  // The unapplied payment: an item of its own, dated as the payment, on none of the invoice's
  // keys; it carries the retainage the payment paid as well, so that nothing drops out.
  arActivityNode* unapplied = ar_new_activity_node();
  *unapplied = *payment;
  unapplied->previous = unapplied->next = nullptr;
  unapplied->lines = unapplied->second_lines = nullptr;
  unapplied->attachments = nullptr;
  unapplied->ASTYPE = AR_STATUS_UNAPPLIED;
  unapplied->ADATE = payment->AACTDAT;
  unapplied->ASSEQ = unapplied->ASEQ = 0;
  unapplied->AINV[0] = unapplied->ADRAW[0] = '\0';
  unapplied->AINVDAT = unapplied->ADUEDAT = unapplied->ADISDAT = x_date_type{};
  unapplied->ACNTRT[0] = unapplied->ACNTRTI[0] = unapplied->AJOB[0] = unapplied->AEXTRA[0] = unapplied->APHASE[0] = '\0';
  unapplied->APMTTYP = AR_PAYMENT_ON_ACCOUNT;
  unapplied->AAMT = payment->AAMT + payment->ARETHLD;
  unapplied->ARETHLD = 0;
  unapplied->state = AR_NODE_ADDED;

  arTransactionNode* line = ar_new_transaction_node();
  std::memcpy(line->TCUST, payment->ACUST, sizeof line->TCUST);
  xd_get_date(&line->TDATE);
  line->TREFDAT = line->TDATE;
  // A payment line (TYPE 3, not the other-adjustment type 5): posting debits its first account
  // (the cash the payment brought) and credits the unapplied-payment account, and the ledger's
  // posting and the books take a payment's lines by that type.
  line->TYPE = AR_TRAN_PAYMENT;
  line->TATYPE = AR_AMOUNT_ON_ACCOUNT;
  line->TPMTTYP = AR_PAYMENT_ON_ACCOUNT;
  line->TDEPTYN = payment->deposit_type;
  std::memcpy(line->TDEPTYA, payment->deposit_type_text, sizeof line->TDEPTYA);
  std::memcpy(line->TPMT, payment->APMT, sizeof line->TPMT);
  std::memcpy(line->TBANK, payment->APMTBNK, sizeof line->TBANK);
  line->TDEPDAT = payment->APMTDDT;
  std::memcpy(line->TDEPID, payment->APMTDID, sizeof line->TDEPID);
  line->TDEPSEQ = payment->APMTDIM;
  std::memcpy(line->TCNTRT, payment->ACNTRT, sizeof line->TCNTRT);
  std::memcpy(line->TREF, payment->AREF, sizeof line->TREF);
  std::memcpy(line->TDESC, payment->ADESC, sizeof line->TDESC);
  line->RSTYPE = AR_STATUS_UNAPPLIED;
  line->line_mark = kUnapplyMark;
  line->TADATE = session_.SessionDate();
  line->TGLJRN = session_.AdjustmentJournal();
  line->TAMT = unapplied->AAMT;
  line->state = AR_LINE_ADDED;
  const short method = session_.Defaults().accounting_method;
  bool accounts = true;
  if (session_.LedgerUpdate() && session_.AccountHelper()) {
    const arGLAccountHelper& helper = *session_.AccountHelper();
    const short master = context.master_file;
    xio_clr_record(master, 1);
    ar_put_record_text(master, 1, "CUST", payment->ACUST);
    const std::string customer_prefix =
        xio_rd_record(master, 1, 0, 0) == XIO_OK ? ar_record_value(master, 1, "CGLPREF").alpha : "";
    arAccountText prefix{}, account{};
    helper.ChoosePrefix3(customer_prefix.c_str(), "", "", prefix);
    if (method != 2) {
      if (first) std::memcpy(line->TDA, first->TDA, sizeof line->TDA);
      accounts = default_account(helper, prefix, kUnappliedPaymentAccount, "Liability", account);
      ar_put_fixed(line->TCA, account);
    }
    if (accounts && method != 1) {
      if (first) std::memcpy(line->TDA2, first->TDA2, sizeof line->TDA2);
      accounts = default_account(helper, prefix, kUnappliedRevenueAccount, "Revenue", account);
      ar_put_fixed(line->TCA2, account);
    }
  }
  ar_link_line(&unapplied->lines, line);
  unapplied->lines = ar_first_line(unapplied->lines);

  // The payment as stored is replaced by the unapplied payment.
  payment->state = AR_NODE_REPLACED;
  context.current = nullptr;
  ar_link_activity(&context.previous, payment);
  ar_link_activity(&context.current, unapplied);
  return accounts && session_.UpdateActivity(false) == XIO_OK;
}

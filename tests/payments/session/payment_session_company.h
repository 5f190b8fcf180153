// The small company with a bank FIRST of cash management, a payment view "Standard" and its
// Enter Payments task (3002); sessions are made on the task and their deposits entered through
// the deposit window's steps, their items stored straight through the AR common library as the
// deposit-item grid stores them. Today is 15 March 2024.
#pragma once

#include "app/cashmgmt.h"
#include "app/panel_fields.h"
#include "entry/write_off.h"
#include "payments/deposit_window.h"
#include "payments/payment_session.h"
#include "platform/ui/window.h"
#include "tests/invoices/session/session_company.h"

namespace sessiontest {

inline constexpr unsigned short kPayments = 3002;
inline const arTaskInfo kPaymentViews{AR_ID_FIRST_PAYMENT_VIEW, 10001, 10101, QV_FLAG_VARIABLE_ID | QV_FLAG_BACKGROUND,
                                      3001};

template <class App = apptest::ModuleApp>
class PaymentSession : public SessionCompany<App> {
 protected:
  const char* Fixture() const override { return PAYMENTS_COMPANY; }

  void SetUp() override {
    SessionCompany<App>::SetUp();
    if (this->HasFatalFailure()) return;
    this->add_views(AR_PAYMENT_VIEW, {{"Standard"}, {"Second"}});
  }

  // The task of the payment view "Standard" (3002), or of the view "Second" (3003).
  PaymentsTask& Payments(unsigned short id = kPayments) {
    if (!qvFindCommand(id)) new PaymentsTask(kPaymentViews, id, id == kPayments ? "Standard" : "Second", 0);
    return *dynamic_cast<PaymentsTask*>(qvFindCommand(id));
  }

  // A session set up with its window and the deposit window open.
  arPaymentEntrySession* OpenSession(unsigned short id = kPayments) {
    auto* session = new arPaymentEntrySession(Payments(id), 0);
    EXPECT_EQ(session->SetUp(), 1);
    session->OpenMainWindow();
    return session;
  }

  // Types a deposit's key into the deposit window and leaves the key fields.
  static bool LookUp(arDepositWindow& window, const char* bank, const char* id, x_date_type date = D(2024, 3, 15)) {
    ar_put_field_text(window.Window(), arDepositWindow::kBank, bank);
    ar_put_field_date(window.Window(), arDepositWindow::kDate, date);
    ar_put_field_text(window.Window(), arDepositWindow::kId, id);
    window.KeyChanging(arDepositWindow::kId);
    return window.LookUpDeposit();
  }
  static void Expect(arDepositWindow& window, double items, double amount) {
    ar_put_field_number(window.Window(), arDepositWindow::kExpectedItems, items);
    ar_put_field_number(window.Window(), arDepositWindow::kRemainingItems, items);
    ar_put_field_number(window.Window(), arDepositWindow::kExpectedAmount, amount);
    ar_put_field_number(window.Window(), arDepositWindow::kRemainingAmount, amount);
  }

  // A new deposit of bank FIRST looked up, given its expected items and amount, and accepted.
  static bool Accept(arDepositWindow& window, const char* id, double items, double amount) {
    if (!LookUp(window, "FIRST", id)) return false;
    Expect(window, items, amount);
    return window.AcceptDeposit();
  }

  // Writes off cents of invoice 1001 into the current deposit's batch, as the selection window does.
  static short WriteOff(arPaymentEntrySession* session, double cents) {
    arStatusKey item{};
    put_text(item.customer, "ACME");
    item.status_type = AR_STATUS_INVOICE;
    item.status_date = D(2024, 3, 1);
    item.status_sequence = 1;
    return arWriteOff(D(2024, 3, 15), session->Context()).WriteOff(item, cents, 0);
  }

  // Stores a payment of invoice 1001 into the current deposit's batch, as the deposit-item grid
  // stores an item, and counts it against the deposit.
  void StorePayment(arPaymentEntrySession* session, const char* check, double amount) {
    arActivityInfo* context = session->Context();
    arDepositWindow& deposits = *session->Deposits();
    arActivityNode* node = ar_new_activity_node();
    put_text(node->ACUST, "ACME");
    node->ATYPE = AR_ACTIVITY_PAYMENT;
    node->ASTYPE = AR_STATUS_INVOICE;
    node->ADATE = D(2024, 3, 1);
    node->ASSEQ = 1;
    node->APMTTYP = AR_PAYMENT_INVOICE;
    node->AACTDAT = deposits.CurrentDate();
    node->APMTDDT = deposits.CurrentDate();
    put_text(node->AINV, "1001");
    put_text(node->APMT, check);
    put_text(node->APMTBNK, deposits.CurrentBank());
    arTransactionNode* line = ar_new_transaction_node();
    std::memcpy(line->TCUST, node->ACUST, sizeof line->TCUST);
    line->TYPE = AR_TRAN_PAYMENT;
    line->TATYPE = 1;
    line->TPMTTYP = AR_PAYMENT_INVOICE;
    line->RDSEQ = 1;
    std::memcpy(line->TINV, node->AINV, sizeof line->TINV);
    std::memcpy(line->TPMT, node->APMT, sizeof line->TPMT);
    std::memcpy(line->TBANK, node->APMTBNK, sizeof line->TBANK);
    put_text(line->TDEPID, deposits.CurrentDepositId());
    line->TDEPDAT = node->APMTDDT;
    line->TREFDAT = line->TADATE = node->AACTDAT;
    line->TAMT = amount;
    put_text(line->TDA, "1000-00");
    put_text(line->TCA, "1200-00");
    line->TGLJRN = session->PaymentsJournal();
    line->state = AR_LINE_ADDED;
    node->AAMT = amount;
    node->state = AR_NODE_ADDED;
    ar_link_line(&node->lines, line);
    ar_link_activity(&context->current, node);
    if (context->next_entry_line < 1) context->next_entry_line = 1;
    ASSERT_EQ(ar_store_entry(context, true, nullptr), 0);
    deposits.ItemAdded(amount);
  }

  std::vector<Row> Deposits() { return artest::rows(this->ActivityFile(), AR_DEPOSIT_RECORD); }
  std::vector<Row> BatchesOf(const char* bank) {
    std::vector<Row> found;
    for (const Row& row : artest::rows(this->TransactionFile(), 2, 1))
      if (row.text("BBANK") == bank) found.push_back(row);
    return found;
  }

  // The set-up of a new session, which is freed; the task's end status.
  short SetUpOnly() {
    auto* session = new arPaymentEntrySession(Payments(), 0);
    const short answer = session->SetUp();
    session->Free();
    EXPECT_FALSE(Payments().IsActive());
    return answer == 1 ? short{QV_TASK_SUCCEEDED} : Payments().LastStatus();
  }
};

}  // namespace sessiontest

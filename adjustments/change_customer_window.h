// Change customer: the modal window "ADJUST"/"CHGCUST" moves a whole deposit item (one received
// payment and every activity it made) from its customer to another one. Every activity of the
// deposit item is voided as a void does it, one unapplied payment of the deposit item's whole
// amount is made for the new customer and the deposit item's customer is rewritten; every line
// carries the deposit date as its accounting date (or the date the closed-period question gave).
// All of it is written in one data-file transaction, or nothing: without a transaction the change
// is refused. Between the activities' update and the deposit item's rewrite the change stops at
// the point "deposit item" (AR_CHGCUST_STOP_AT, platform/base/stop_point.h) for the tests that
// kill it there.
#pragma once

#include <string>
#include <vector>

#include "suite/interfaces/wire.h"

class arAdjustSession;

// A data-file transaction that a scope may start, commit or take back.
//   Idle     no transaction of its own
//   Active   started, neither committed nor rolled back
//   Busy     the last start was refused for now (XIO_RETRY)
// Idle/Busy -> Active   Start answered 0;  Idle/Busy -> Busy   Start answered XIO_RETRY
// Active -> Idle        Commit or Rollback; any other answer of Start -> Idle
class arTransactionGuard {
 public:
  enum class State : short { Idle = 0, Active = 1, Busy = 2 };
  arTransactionGuard() = default;
  // A transaction left active is taken back.
  ~arTransactionGuard() { Rollback(); }
  arTransactionGuard(const arTransactionGuard&) = delete;
  arTransactionGuard& operator=(const arTransactionGuard&) = delete;

  // The platform's answer; 0 without doing anything while active.
  short Start();
  // Only while active; else 0.
  short Commit();
  short Rollback();
  State Current() const { return state_; }

 private:
  State state_ = State::Idle;
};

class arChangeCustomerWindow {
 public:
  enum : short { kCustomer = 1, kBank = 2, kDepositDate = 3, kDepositId = 4, kPayment = 5, kAmount = 6 };
  enum : short { kCancelButton = 1, kOkButton = 3, kListButton = 5 };

  // Works on the payment the main window loaded into the session's context, of the customer whose
  // list it shows; saves the master file's current customer record.
  arChangeCustomerWindow(arAdjustSession& session, std::string list_customer);
  arChangeCustomerWindow(const arChangeCustomerWindow&) = delete;
  arChangeCustomerWindow& operator=(const arChangeCustomerWindow&) = delete;

  // Displays the panel; the object then belongs to the panel, which deletes it when destroyed.
  // False when the panel could not be displayed: the caller still owns the object.
  bool Open();
  short Panel() const { return panel_; }
  void SetPanel(short window) { panel_ = window; }
  short OnMessage(short message, short field, short type, short id);

  void Init();
  void DrawButtons(short field);
  // The new customer: another customer than the payment's, and a valid one.
  bool ValidateCustomer();
  void ListCustomers();
  void PutDepositItemKey();
  // Reads the payment's deposit item (with a record lock when asked); false, with the user told,
  // when it is locked or missing.
  bool ReadDepositItem(bool lock);
  bool UpdateDepositItemCustomer();
  // Voids the context's current activity, just loaded, into the lists.
  void VoidActivity();
  // The new customer's unapplied payment of the deposit item; false when a step failed (the user
  // was told). The node is handed out in every case.
  bool CreatePayment(arActivityNode*& payment);
  // The periods of every account of the lines built take the date (or the date the user chose
  // instead, then given to every line); false when refused.
  bool CheckPeriods(const x_date_type& date);
  // Moves the deposit item; true when everything was written. On failure nothing is written and
  // the main window's payment is the context's current activity again.
  bool ChangeCustomer();
  void Release();

 private:
  bool Change(arActivityNode* payment, arActivityNode*& created);
  void Close();

  arAdjustSession& session_;
  // The customer of the main window's list, the key of the rows the deposit item's activities are.
  std::string list_customer_;
  short panel_ = 0;
  // The payment the main window loaded, without its lists: its customer and deposit key.
  arActivityNode payment_{};
  double deposit_amount_ = 0;
  short saved_customer_ = 0;
  std::vector<std::string> accounts_;
};

// The procedure of the panel "ADJUST"/"CHGCUST"; its data is the window object.
short ar_chgcust_proc(short window, short message, short field, short type, short id, long a5, long a6);

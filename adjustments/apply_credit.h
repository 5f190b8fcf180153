// Apply: an unapplied credit of a customer (an unapplied payment, or an unapplied-credit
// adjustment) is applied to the customer's open items through the open-item selection window in
// adjustment mode. Each item chosen gets an application (a payment application, or a credit
// adjustment for an adjustment credit) dated and keyed as the credit; the credit keeps what was
// not applied, or, applied in full, is consumed (its lines in state AR_LINE_CONSUMED).
//
// States (checked in debug builds):
//   Selecting   the selection window is open; the credit waits on the context's previous list
//   Ended       Commit ran: stored or not, the activity lists are freed
// Selecting -> Ended   the selection window reported its end (Commit)
#pragma once

class arAdjustSession;

class arApplyCredit {
 public:
  // The credit is the session context's current activity, its lines freed; conditions is the
  // main window's filter as record conditions, or 0. Opens the selection window.
  arApplyCredit(arAdjustSession& session, short conditions);
  arApplyCredit(const arApplyCredit&) = delete;
  arApplyCredit& operator=(const arApplyCredit&) = delete;

  // Whether the selection window opened; when not, the lists were freed.
  bool Opened() const { return state_ == State::Selecting; }
  // The selection window ended (accepted or not): the applications it built are completed and
  // stored with the credit; the activity lists are freed in every case.
  void Commit(bool accepted);

 private:
  enum class State { Selecting, Ended };
  // Completes the applications and the credit and stores them; false when nothing was stored.
  bool Apply();

  arAdjustSession& session_;
  State state_ = State::Ended;
};

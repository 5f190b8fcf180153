// Void: the confirmation window "ADJUST"/"VOID" ("VOIDSM" for an invoice from service
// management) and the void of the entry the main window loaded. The entry is voided in place
// (its activity hidden, its lines reversed into the adjustment batch) or reversed by a new
// activity when the settings ask for reversals or later hidden activity of the item needs one;
// an NSF charge is reversed with it. The receivables' records and the void in Billing or service
// management are written in one data-file transaction: all of it or nothing. A Billing void stops
// between the receivables' update and Billing's draw at the point "billing" (AR_VOID_STOP_AT,
// platform/base/stop_point.h) for the tests that kill it there.
#pragma once

class arAdjustSession;

class arVoidWindow {
 public:
  enum : short { kVoidInSource = 1 };
  enum : short { kVoidButton = 11, kCancelButton = 12 };

  // later_state is LaterActivityState's answer for an invoice, else 0.
  arVoidWindow(arAdjustSession& session, short later_state, bool billing_invoice, bool service_invoice);
  arVoidWindow(const arVoidWindow&) = delete;
  arVoidWindow& operator=(const arVoidWindow&) = delete;

  // Displays the panel; the object then belongs to the panel, which deletes it when destroyed.
  // False when the panel could not be displayed: the caller still owns the object.
  bool Open();
  short Panel() const { return panel_; }
  void SetPanel(short window) { panel_ = window; }
  short OnMessage(short message, short field, short type, short id);

  // Whether the void reverses the entry (settings or later hidden activity) instead of voiding
  // it in place.
  bool Reverses() const;
  // Voids the loaded entry: 0 when written, else the status that stopped it (nothing written).
  short Void();

 private:
  void Build();
  void Close();

  arAdjustSession& session_;
  short panel_ = 0;
  short later_state_;
  bool billing_invoice_;
  bool service_invoice_;
};

// The procedure of the panels "ADJUST"/"VOID" and "VOIDSM"; its data is the window object.
short ar_void_proc(short window, short message, short field, short type, short id, long a5, long a6);

// Void: the confirmation window "ADJUST"/"VOID" ("VOIDSM" for an invoice from service
// management) and the void of the entry the main window loaded.
#pragma once

class arAdjustSession;

class arVoidWindow {
 public:
  // later_state is LaterActivityState's answer for an invoice, else 0.
  arVoidWindow(arAdjustSession& session, short later_state, bool billing_invoice, bool service_invoice);
  arVoidWindow(const arVoidWindow&) = delete;
  arVoidWindow& operator=(const arVoidWindow&) = delete;

  // Displays the panel; the object then belongs to the panel, which deletes it when destroyed.
  // False when the panel could not be displayed: the caller still owns the object.
  bool Open();
  short Panel() const { return panel_; }

 private:
  arAdjustSession& session_;
  short panel_ = 0;
  short later_state_;
  bool billing_invoice_;
  bool service_invoice_;
};

// The procedure of the panels "ADJUST"/"VOID" and "VOIDSM"; its data is the window object.
short ar_void_proc(short window, short message, short field, short type, short id, long a5, long a6);

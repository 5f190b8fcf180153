// The main window of Adjust Receivables, the panel "ADJUST"/"MAIN": the customer's invoices or
// activity, and the actions on the selected row.
#pragma once

class arAdjustSession;

class arAdjustMainWindow {
 public:
  // Stores the session; the list shows unpaid invoices and the fields are empty.
  explicit arAdjustMainWindow(arAdjustSession& session);
  arAdjustMainWindow(const arAdjustMainWindow&) = delete;
  arAdjustMainWindow& operator=(const arAdjustMainWindow&) = delete;

  // Displays the panel; the object then belongs to the panel, which deletes it when destroyed.
  // False when the panel could not be displayed: the caller still owns the object.
  bool Open();
  short Panel() const { return panel_; }

 private:
  arAdjustSession& session_;
  short panel_ = 0;
};

// The procedure of the panel "ADJUST"/"MAIN"; its data is the window object.
short ar_adjust_main_proc(short window, short message, short field, short type, short id, long a5, long a6);

// Adjust invoice, the panel "ADJUST"/"INVADJ": one adjustment of the invoice the main window
// loaded, spread over its distributions.
#pragma once

class arAdjustSession;

class arInvoiceAdjustWindow {
 public:
  // flag is the main window's billing-invoice mark.
  arInvoiceAdjustWindow(arAdjustSession& session, short flag);
  arInvoiceAdjustWindow(const arInvoiceAdjustWindow&) = delete;
  arInvoiceAdjustWindow& operator=(const arInvoiceAdjustWindow&) = delete;

  // Displays the panel; the object then belongs to the panel, which deletes it when destroyed.
  // False when the panel could not be displayed: the caller still owns the object.
  bool Open();
  short Panel() const { return panel_; }

 private:
  arAdjustSession& session_;
  short panel_ = 0;
};

// The procedure of the panel "ADJUST"/"INVADJ"; its data is the window object.
short ar_invadj_proc(short window, short message, short field, short type, short id, long a5, long a6);

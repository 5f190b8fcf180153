/*
 * Binds the members of the two cursors to the named fields of their records. Each Initialize must
 * run before the cursor is read, and SetKey then fills the key members a positioning read uses.
 */
#include "entry/cursors.h"

void StatusCursor::Initialize() {
  AttachColumn("SCUST", customer_);
  AttachColumn("STYPE", status_type_);
  AttachColumn("SDATE", status_date_);
  AttachColumn("SSEQ", status_sequence_);
  AttachColumn("SSTAT", status_);
  AttachColumn("SINVAMT", invoice_amount_);
  AttachColumn("SPMTAMT", payment_amount_);
  AttachColumn("SADJAMT", adjustment_amount_);
  AttachColumn("SRETHLD", retainage_held_);
  AttachColumn("SRETBLD", retainage_billed_);
  AttachColumn("SDISAMT", discount_amount_);
  AttachColumn("SFCAMT", finance_charge_amount_);
  AttachColumn("SPPAMT", prepayment_amount_);
  AttachColumn("SBALAMT", balance_);
  AttachColumn("SBALFC", finance_charge_balance_);
}

void StatusCursor::SetKey(const char* customer, short status_type, const x_date_type& status_date,
                          short status_sequence) {
  // A null customer becomes an empty key value.
  customer_.Set(customer ? customer : "");
  status_type_.Set(status_type);
  status_date_.Set(status_date);
  status_sequence_.Set(status_sequence);
}

// The base version is not called: the inherited members are attached to the activity's own field
// names instead. SetKey therefore fills ACUST, ASTYPE, ADATE and ASSEQ here, while ASEQ needs
// SetActivitySequence.
void ActivityCursor::Initialize() {
  AttachColumn("ACUST", customer_);
  AttachColumn("ASTYPE", status_type_);
  AttachColumn("ADATE", status_date_);
  AttachColumn("ASSEQ", status_sequence_);
  AttachColumn("ASEQ", activity_sequence_);
  AttachColumn("ASTAT", status_);
  AttachColumn("ATYPE", activity_type_);
  AttachColumn("AADJTA", adjustment_type_);
  AttachColumn("AINV", invoice_);
  AttachColumn("ADRAW", draw_);
  AttachColumn("AINVDAT", invoice_date_);
  AttachColumn("ADUEDAT", due_date_);
  AttachColumn("AAMT", invoice_amount_);
  AttachColumn("AFCAMT", finance_charge_amount_);
  AttachColumn("ARETHLD", retainage_held_);
  AttachColumn("ARETBLD", retainage_billed_);
  AttachColumn("APPAMT", prepayment_amount_);
  AttachColumn("ADISAMT", discount_amount_);
}

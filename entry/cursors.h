// Record cursors over the activity file: a StatusCursor binds the fields of a status (open item)
// record, an ActivityCursor those of an activity record. The owner makes one on a data-file
// reference with the record type and key number, calls Initialize, fills the key members and
// positions with the qvioCursor reads.
#pragma once

#include "platform/base/typed.h"
#include "platform/io/qvio.h"

class StatusCursor : public qvioCursor {
 public:
  StatusCursor(const qvioDataFileReference& file, short record_type, short key) : qvioCursor(file, record_type, key) {}
  // SCUST, STYPE, SDATE, SSEQ, SSTAT and the ten amounts of the status record.
  void Initialize() override;

  const qvAlpha& GetCustomer() const { return customer_; }
  const qvChoice& GetStatusType() const { return status_type_; }
  const qvDate& GetStatusDate() const { return status_date_; }
  // The status sequence (ASSEQ in an activity cursor).
  const qvNum<short int>& GetSequence() const { return status_sequence_; }
  const qvChoice& GetStatus() const { return status_; }
  const qvDouble& GetInvoiceAmount() const { return invoice_amount_; }
  const qvDouble& GetFinanceChargeAmount() const { return finance_charge_amount_; }
  const qvDouble& GetDiscountAmount() const { return discount_amount_; }
  const qvDouble& GetAdjustmentAmount() const { return adjustment_amount_; }
  const qvDouble& GetPaymentAmount() const { return payment_amount_; }
  const qvDouble& GetPrepaymentAmount() const { return prepayment_amount_; }
  const qvDouble& GetRetainageHeld() const { return retainage_held_; }
  const qvDouble& GetRetainageBilled() const { return retainage_billed_; }
  const qvDouble& GetBalance() const { return balance_; }
  const qvDouble& GetFinanceChargeBalance() const { return finance_charge_balance_; }

  // The key members a positioning read takes.
  void SetKey(const char* customer, short status_type, const x_date_type& status_date, short status_sequence);

 protected:
  qvAlpha customer_;
  qvChoice status_type_{1};
  qvDate status_date_;
  qvNum<short int> status_sequence_{0};
  qvChoice status_{1};
  qvDouble invoice_amount_{0.0};
  qvDouble finance_charge_amount_{0.0};
  qvDouble discount_amount_{0.0};
  qvDouble adjustment_amount_{0.0};
  qvDouble payment_amount_{0.0};
  qvDouble prepayment_amount_{0.0};
  qvDouble retainage_held_{0.0};
  qvDouble retainage_billed_{0.0};
  qvDouble balance_{0.0};
  qvDouble finance_charge_balance_{0.0};
};

// The activity record's fields on the status cursor's key and amount members, and its own. The
// adjustment, payment, balance and finance-charge-balance members stay unbound.
class ActivityCursor : public StatusCursor {
 public:
  using StatusCursor::StatusCursor;
  // ACUST, ASTYPE, ADATE, ASSEQ, ASEQ, ASTAT, ATYPE, AADJTA, AINV, ADRAW, AINVDAT, ADUEDAT and
  // the amounts AAMT, AFCAMT, ARETHLD, ARETBLD, APPAMT, ADISAMT.
  void Initialize() override;

  const qvNum<short int>& GetActivitySequence() const { return activity_sequence_; }
  const qvChoice& GetActivityType() const { return activity_type_; }
  const qvChoice& GetAdjustmentType() const { return adjustment_type_; }
  const qvAlpha& GetInvoice() const { return invoice_; }
  const qvAlpha& GetDraw() const { return draw_; }
  const qvDate& GetInvoiceDate() const { return invoice_date_; }
  const qvDate& GetDueDate() const { return due_date_; }
  void SetActivitySequence(short sequence) { activity_sequence_.Set(sequence); }

 private:
  qvNum<short int> activity_sequence_{0};
  qvChoice activity_type_{1};
  qvChoice adjustment_type_{1};
  qvAlpha invoice_;
  qvAlpha draw_;
  qvDate invoice_date_;
  qvDate due_date_;
};
